#pragma once

#include <pugixml.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Currency.h"
#include "base/DateTime.h"
#include "base/XmlLookup.h"
#include "platform/FileLock.h"

// What the numbering sequences and the totals share: the folder, safe codes in file names, the
// lock of a counters file with its wait, and the readers and writers of their documents.
namespace zqrp::counters {

// ZQRP_HOME/VeltoCounters.
std::filesystem::path DefaultFolder();

// Raises Exception "<aWhat> [code] is not valid for a file name" when aCode could lead out of the
// counters folder or hide in a name: "..", "/", "\", control characters, exactly ".", or an end
// in "_lock" in any case (the name of a file would become that of another's lock file).
void CheckFileNameCode(std::string_view aWhat, std::string_view aCode);

// std::filesystem with its failures raised as Exception: "Unable to create folder [path]:
// <reason>", "Unable to check [path]: <reason>".
void CreateFolder(const std::filesystem::path& aFolder);
bool FileExists(const std::filesystem::path& aPath);

// The names of the files in aFolder (none when it does not exist); raises Exception "Unable to
// list [path]: <reason>".
std::vector<std::string> FileNames(const std::filesystem::path& aFolder);

// A counters lock is waited for this long before the operation gives up (21 waits of 500 ms).
inline constexpr std::chrono::milliseconds kLockTimeout{10500};

// Takes aLock on aLockFile, trying again every few milliseconds while another till holds it;
// after kLockTimeout raises Exception "Unable to lock [file]: held by another till (<reason>)".
void LockWaiting(platform::FileLock& aLock, const std::filesystem::path& aLockFile);

// The document of a counters file; aKind names it in the messages: "<kind> is not a valid XML
// file" when it has no root element, "<kind> RootNode [name] not valid. Must be [root]" when the
// root is another, the parser's message when the text is not well-formed.
std::unique_ptr<pugi::xml_document> ParseCountersFile(std::string_view aText, const char* aKind,
                                                      const char* aRoot);

// "yyyy-mm-ddThh:nn:ss", or the empty text for a zero date.
std::string DateTimeText(DateTime aValue);
// The date and time of a child element; zero when it is missing or empty.
DateTime ReadDateTime(const kXmlLookup& aParent, const char* aName);
// An amount of a child element: "." as decimal separator, "," thousands separators left out;
// zero when missing or empty.
Currency ReadAmount(const kXmlLookup& aParent, const char* aName);

}  // namespace zqrp::counters
