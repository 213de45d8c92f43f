/*
 * Holds the process-wide application state: version information parsed from a line-per-id string
 * table, a store of named values, log routing, message lookup with "%s" filling, a stack of timers
 * and command-line switch lookup. Library() parses the built-in table once, and both the
 * constructor and GetVersionString read that shared result. The constructor takes the debug and
 * test flags from the command line while building the object.
 */
#include "base/Application.h"

#include <filesystem>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "platform/EmbeddedResources.h"
#include "platform/Settings.h"
#include "platform/Utf8Path.h"

namespace zqrp {

namespace fs = std::filesystem;

namespace {

// Load stops after this many empty lines in a row; until then each empty line is just an id
// without a string.
constexpr int kMaxEmptyIds = 11;

// A part of "dd/mm/yyyy" that is not a number counts as 1.
int DatePart(std::string_view aText, std::size_t aPos, std::size_t aLength) {
  // A part past the end also counts as 1, so the date must be zero-padded: "05/03/2020" gives day
  // 5, month 3, year 2020, but "5/3/2020" gives 1 for every part.
  if (aPos + aLength > aText.size()) return 1;
  int value = 0;
  for (std::size_t i = aPos; i < aPos + aLength; ++i) {
    if (aText[i] < '0' || aText[i] > '9') return 1;
    value = value * 10 + (aText[i] - '0');
  }
  return value;
}

bool HasSwitch(std::string_view aCommandLine, std::string_view aName) {
  bool found = false;
  tZQ_Application::FindSwitch(aCommandLine, aName, &found);
  return found;
}

}  // namespace

void tZQ_ApplicationInfo::Load(std::string_view aStringTable) {
  tZQ_ApplicationHistory* current = nullptr;
  int emptyIds = 0;
  std::size_t start = 0;
  // Using <= lets the text after the last '\n' be read as a line; then end equals the size, start
  // becomes size + 1 and the loop ends.
  while (start <= aStringTable.size() && emptyIds < kMaxEmptyIds) {
    auto end = aStringTable.find('\n', start);
    if (end == std::string_view::npos) end = aStringTable.size();
    std::string_view line = aStringTable.substr(start, end - start);
    // Strips the CR of CRLF line ends so keys and values compare cleanly.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    if (line.empty()) {
      ++emptyIds;
      continue;
    }
    emptyIds = 0;
    const std::string key = UpperCase(GetToken(line, 1, '='));
    const std::string value = GetToken(line, 2, '=', true);
    if (key == "$APPDESCRIPTION") {
      fDescription = value;
    } else if (key == "$COPYRIGHT") {
      fCopyright = value;
    } else if (key == "$VERSION") {
      fVersion = value;
      // Each $VERSION opens a new history entry, and the release date, author and text keys that
      // follow attach to it.
      fHistory.push_back({value, {}, {}, {}});
      current = &fHistory.back();
    } else if (!current) {
      continue;
    } else if (key == "$RELEASEDATE") {
      current->fReleaseDate =
          DateTime::FromDate(DatePart(value, 6, 4), DatePart(value, 3, 2), DatePart(value, 0, 2));
      fReleaseDate = current->fReleaseDate;
    } else if (key == "$AUTHOR") {
      current->fAuthor = value;
    } else if (key == "$PTEXT" || key == "$TEXT") {
      current->fText.push_back(value);
    }
  }
  // The overall date is that of the last entry, even when that entry had no $RELEASEDATE and keeps
  // a default date.
  if (!fHistory.empty()) fReleaseDate = fHistory.back().fReleaseDate;
}

const tZQ_ApplicationInfo& tZQ_ApplicationInfo::Library() {
  // A function-local static is initialised once, on first call, and C++ makes that initialisation
  // thread-safe.
  static const tZQ_ApplicationInfo info = [] {
    tZQ_ApplicationInfo loaded;
    try {
      if (const auto table = platform::FindResource("version.txt")) loaded.Load(*table);
    } catch (const Exception&) {
      // A broken release date keeps what was read before it.
    }
    return loaded;
  }();
  return info;
}

// Adds the name with an empty value only when no entry matches it in any case; an existing value
// is never overwritten.
void tZQ_Setup::Define(std::string_view aName) {
  for (const auto& entry : fEntries) {
    if (SameText(entry.fName, aName)) return;
  }
  fEntries.push_back({std::string(aName), {}});
}

void tZQ_Setup::SetValue(std::string_view aName, std::string aValue) {
  for (auto& entry : fEntries) {
    if (SameText(entry.fName, aName)) {
      entry.fValue = std::move(aValue);
      return;
    }
  }
  // A name not yet defined is appended, so SetValue needs no prior Define.
  fEntries.push_back({std::string(aName), std::move(aValue)});
}

std::string tZQ_Setup::GetValue(std::string_view aName) const {
  for (const auto& entry : fEntries) {
    if (SameText(entry.fName, aName)) return entry.fValue;
  }
  // An unknown name reads the same as a defined name with no value: empty.
  return {};
}

tZQ_Application::tZQ_Application(const std::string& aLogDirectory, std::string_view aLogBaseName,
                                 std::string_view aCommandLine)
    : fIsDebug(HasSwitch(aCommandLine, "DEBUG")),
      fIsTest(HasSwitch(aCommandLine, "TEST")),
      fInfo(tZQ_ApplicationInfo::Library()),
      fLogRoot(aLogDirectory),
      fLogger(std::make_unique<tZQ_LogWriter>(aLogBaseName, aLogDirectory, 0, false)) {}

void tZQ_Application::Log(tZQ_MessageType aType, std::string_view aMessage) {
  // Only errors update fLastError, and this happens before the write.
  if (aType == let_error) fLastError = aMessage;
  fLogger->Write(aType, aMessage);
}

void tZQ_Application::ChangeLogDirectory(const std::string& aDirectory) {
  const fs::path path = platform::Utf8Path(aDirectory);
  // A relative folder is joined under the log root given to the constructor.
  fLogger->SetDirectory(
      path.is_absolute() ? aDirectory : platform::PathText(platform::Utf8Path(fLogRoot) / path));
}

std::string tZQ_Application::GetMessage(std::string_view aId,
                                        const std::vector<std::string>& aValues) const {
  std::string text(aId);
  const std::string id(aId);
  // The two lookups use different key orders: for language "en" and id "E1" it tries "en.E1", then
  // "E1." plus the default language.
  if (auto it = fMessages.find(fLanguage + "." + id); it != fMessages.end()) {
    text = it->second;
  } else if (it = fMessages.find(id + "." + fDefaultLanguage); it != fMessages.end()) {
    text = it->second;
  }
  std::size_t next = 0;
  std::size_t pos = 0;
  // The search resumes after the inserted value, so a "%s" inside a value is not filled again;
  // leftover "%s" stay when values run out, and extra values are ignored.
  while (next < aValues.size() && (pos = text.find("%s", pos)) != std::string::npos) {
    text.replace(pos, 2, aValues[next]);
    pos += aValues[next++].size();
  }
  return text;
}

void tZQ_Application::StartTimer() {
  fTimers.push_back(DateTime::Now());
}

int tZQ_Application::StopTimer() {
  const int elapsed = GetTimerValue();
  // With no timer running, StopTimer returns 0 and removes nothing.
  if (!fTimers.empty()) fTimers.pop_back();
  return elapsed;
}

int tZQ_Application::GetTimerValue() const {
  if (fTimers.empty()) return 0;
  return DateTime::Now().TimeOfDayMilliseconds() - fTimers.back().TimeOfDayMilliseconds();
}

std::string tZQ_Application::FindSwitch(std::string_view aCommandLine, std::string_view aName,
                                        bool* aFound) {
  if (aFound) *aFound = false;
  std::string name = "/";
  name += UpperCase(aName);
  // Parameters are separated by NUL (as /proc/self/cmdline gives them) or blanks.
  std::size_t start = 0;
  while (start < aCommandLine.size()) {
    // The explicit length 2 keeps the NUL in the separator set. Empty parameters from adjacent
    // separators never match and are skipped.
    auto end = aCommandLine.find_first_of(std::string_view("\0 ", 2), start);
    if (end == std::string_view::npos) end = aCommandLine.size();
    const std::string_view parameter = aCommandLine.substr(start, end - start);
    start = end + 1;
    const std::string upper = UpperCase(parameter);
    if (upper == name) {
      if (aFound) *aFound = true;
      return std::string(parameter);
    }
    // Only ':' or '=' may follow the name, so "/DEBUGX" does not match DEBUG. The value keeps its
    // original case and is cut only at the first separator: "/log:C:\x" gives "C:\x".
    if (upper.size() > name.size() && upper.compare(0, name.size(), name) == 0 &&
        (upper[name.size()] == ':' || upper[name.size()] == '=')) {
      if (aFound) *aFound = true;
      return std::string(parameter.substr(name.size() + 1));
    }
  }
  return {};
}

std::string GetVersionString() {
  const tZQ_ApplicationInfo& info = tZQ_ApplicationInfo::Library();
  return "[" + info.fVersion + " - " +
         FormatShortDate(info.fReleaseDate, platform::Settings::Current().regional) + "]";
}

}  // namespace zqrp
