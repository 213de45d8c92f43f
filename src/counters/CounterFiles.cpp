/*
 * File helpers for the counter files: their default folder, a check that a code may be used in a
 * file name, and folder creation, existence tests and listings that raise Exception on error. It
 * also waits for a file lock with growing pauses and reads a counters XML file with its dates and
 * amounts. DateTimeText and ReadDateTime work as a pair, writing a zero date as empty text and
 * reading empty text back as zero.
 */
#include "counters/CounterFiles.h"

#include <algorithm>
#include <thread>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "base/Xml.h"
#include "platform/Settings.h"
#include "platform/Utf8Path.h"
#include "receipt/krptUtil.h"

namespace zqrp::counters {

namespace {

using Clock = std::chrono::steady_clock;

// Between attempts the wait grows from 1 ms to this, so a lock freed at once is taken at once
// and several waiting tills do not keep the file busy.
constexpr std::chrono::milliseconds kLongestPause{20};

}  // namespace

std::filesystem::path DefaultFolder() {
  return platform::Utf8Path(platform::Settings::Current().home) / "VeltoCounters";
}

// Refuses ".", any "..", a trailing "_lock" in any case ("A_LOCK" too), slashes, backslashes,
// control bytes and DEL. Bytes from 0x80, UTF-8 included, pass.
void CheckFileNameCode(std::string_view aWhat, std::string_view aCode) {
  constexpr std::string_view kLockSuffix = "_lock";
  const bool lockName = aCode.size() >= kLockSuffix.size() &&
                        LowerCase(aCode.substr(aCode.size() - kLockSuffix.size())) == kLockSuffix;
  const bool unsafe = aCode == "." || aCode.find("..") != std::string_view::npos || lockName ||
                      std::any_of(aCode.begin(), aCode.end(), [](char c) {
                        const auto byte = static_cast<unsigned char>(c);
                        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
                      });
  if (unsafe) {
    throw Exception(std::string(aWhat) + " [" + std::string(aCode) +
                    "] is not valid for a file name");
  }
}

void CreateFolder(const std::filesystem::path& aFolder) {
  std::error_code error;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(aFolder, error);
  if (error) {
    throw Exception("Unable to create folder [" + platform::PathText(aFolder) +
                    "]: " + error.message());
  }
}

bool FileExists(const std::filesystem::path& aPath) {
  std::error_code error;
  const bool exists = std::filesystem::exists(aPath, error);
  // A failed test is raised rather than taken as absence.
  if (error)
    throw Exception("Unable to check [" + platform::PathText(aPath) + "]: " + error.message());
  return exists;
}

std::vector<std::string> FileNames(const std::filesystem::path& aFolder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(aFolder, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(platform::PathText(it->path().filename()));
  }
  // A missing folder lists as empty. Any other error, including one while stepping through
  // entries, is raised and the names read so far are discarded.
  if (error && error != std::errc::no_such_file_or_directory) {
    throw Exception("Unable to list [" + platform::PathText(aFolder) + "]: " + error.message());
  }
  return names;
}

void LockWaiting(platform::FileLock& aLock, const std::filesystem::path& aLockFile) {
  if (aLock.TryLock(aLockFile)) return;
  const Clock::time_point deadline = Clock::now() + kLockTimeout;
  // Pauses run 1, 2, 4, 8, 16 ms and then 20 ms each. The last one is cut to the deadline, so one
  // more try comes at kLockTimeout.
  std::chrono::milliseconds pause{1};
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
    if (aLock.TryLock(aLockFile)) return;
    pause = std::min(pause * 2, kLongestPause);
  }
  throw Exception("Unable to lock [" + platform::PathText(aLockFile) + "]: held by another till (" +
                  aLock.LastError() + ")");
}

std::unique_ptr<pugi::xml_document> ParseCountersFile(std::string_view aText, const char* aKind,
                                                      const char* aRoot) {
  std::unique_ptr<pugi::xml_document> document;
  try {
    document = ParseXmlDocument(aText);
  } catch (const Exception&) {
    // A text in which pugixml finds no element at all, such as an empty file, gets a short message
    // naming aKind. Any other parse error is rethrown with its line and column.
    pugi::xml_document probe;
    if (probe.load_buffer(aText.data(), aText.size()).status == pugi::status_no_document_element) {
      throw Exception(std::string(aKind) + " is not a valid XML file");
    }
    throw;
  }
  const std::string_view root = document->document_element().name();
  // The root name must match exactly, letter case included.
  if (root != aRoot) {
    throw Exception(std::string(aKind) + " RootNode [" + std::string(root) +
                    "] not valid. Must be [" + aRoot + "]");
  }
  return document;
}

std::string DateTimeText(DateTime aValue) {
  // A zero date is written as empty text, which ReadDateTime reads back as zero.
  return aValue.IsZero() ? std::string() : FormatIsoDateTime(aValue);
}

DateTime ReadDateTime(const kXmlLookup& aParent, const char* aName) {
  // A missing or empty node gives the zero date instead of a parse error.
  if (krptUtil::GetNodeValueAsString(aParent, aName).empty()) return {};
  return krptUtil::GetNodeValueAsDateTime(aParent, aName);
}

Currency ReadAmount(const kXmlLookup& aParent, const char* aName) {
  std::string text = krptUtil::GetNodeValueAsString(aParent, aName);
  // Commas are removed first, so "1,234.50" is read as "1234.50". A missing or empty value gives
  // 0.
  std::erase(text, ',');
  if (text.empty()) return 0;
  Currency value = 0;
  if (!TryParseCurrency(text, value)) {
    throw Exception(std::string("Error in processing node ") + aName + " as currency.\r\n'" + text +
                    "' is not a valid currency value");
  }
  return value;
}

}  // namespace zqrp::counters
