#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "base/LogWriter.h"

namespace zqrp {

// One released version of the library with its change notes.
struct tZQ_ApplicationHistory {
  std::string fVersion;
  DateTime fReleaseDate;
  std::string fAuthor;
  std::vector<std::string> fText;
};

// Version information read from the library's string table ("$KEY=value" strings).
struct tZQ_ApplicationInfo {
  std::string fDescription;
  std::string fCopyright;
  std::string fVersion;
  DateTime fReleaseDate;
  std::vector<tZQ_ApplicationHistory> fHistory;

  // Reads a string table given as one string per line, the first line being id 10000; an empty
  // line is an id without a string, and reading stops after 11 of them in a row. Raises
  // Exception on a release date that is no valid date.
  void Load(std::string_view aStringTable);

  // The information of this library, loaded once from the built-in "version.txt".
  static const tZQ_ApplicationInfo& Library();
};

// An ordered list of named values; names compare without regard to case.
class tZQ_Setup {
 public:
  void Define(std::string_view aName);
  void SetValue(std::string_view aName, std::string aValue);
  std::string GetValue(std::string_view aName) const;

 private:
  struct tZQ_SetupEntry {
    std::string fName;
    std::string fValue;
  };
  std::vector<tZQ_SetupEntry> fEntries;
};

// The application object of the process: its log, version information, settings store,
// messages and timers. A library has no desktop, so it always runs in batch mode and user
// messages go to the log.
class tZQ_Application {
 public:
  // aLogDirectory: the "LogFiles" folder; aLogBaseName: the host executable's name.
  tZQ_Application(const std::string& aLogDirectory, std::string_view aLogBaseName,
                  std::string_view aCommandLine);

  void Log(tZQ_MessageType aType, std::string_view aMessage);
  // A relative folder goes under the "LogFiles" folder, an absolute one is used as is.
  void ChangeLogDirectory(const std::string& aDirectory);
  void ChangeLogFilename(std::string_view aFileName) { fLogger->SetFileName(aFileName); }
  std::string GetLogDirectory() const { return fLogger->GetDirectory(); }
  std::string GetLogFileName() const { return fLogger->GetFileName(); }

  // The text stored under language + "." + id, else id + "." + default language, else the id;
  // each "%s" of it is then filled with the next value.
  std::string GetMessage(std::string_view aId, const std::vector<std::string>& aValues = {}) const;
  void SetMessage(std::string aKey, std::string aText) {
    fMessages[std::move(aKey)] = std::move(aText);
  }

  void StartTimer();
  // Removes the newest timer; elapsed milliseconds of the day since it started.
  int StopTimer();
  int GetTimerValue() const;
  std::size_t GetTimerCount() const { return fTimers.size(); }

  // A user message: to the log, since there is no desktop.
  void ShowMessage(std::string_view aText) { Log(let_info, aText); }
  void ForceIsBatch() { fIsBatch = true; }

  // The parameter that matches "/NAME" ("/NAME", "/NAME:value", "/NAME=value", any case):
  // the text after the separator, or the whole parameter; empty when absent. aFound tells.
  static std::string FindSwitch(std::string_view aCommandLine, std::string_view aName,
                                bool* aFound = nullptr);

  tZQ_Setup fSetup;
  std::string fLastError;
  bool fIsBatch = true;
  bool fIsDebug = false;
  bool fIsTest = false;
  bool fTerminateOnExceptionIfBatch = true;
  std::string fDefaultLanguage;
  std::string fLanguage;
  const tZQ_ApplicationInfo& fInfo;

 private:
  std::string fLogRoot;
  std::unique_ptr<tZQ_LogWriter> fLogger;
  std::map<std::string, std::string> fMessages;
  std::vector<DateTime> fTimers;
};

// "[" + version + " - " + release date in the host's short date format + "]".
std::string GetVersionString();

}  // namespace zqrp
