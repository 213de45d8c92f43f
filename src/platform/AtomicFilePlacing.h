#pragma once

// What the atomic writers of each system share (platform/AtomicFile.cpp) and what each gives.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/AtomicFile.h"

namespace zqrp::platform {

// The temporary file of a write to aPath, a name no other writer uses:
// "<file>.<aProcessId>.<number>.<aTag as 16 hex digits>.tmp", the number counting this process's
// writes. A process killed while it writes leaves its temporary file behind, and its process id
// comes back with another process: that one must not find the name taken. The sweep of
// abandoned temporary files knows them by this pattern.
std::filesystem::path TemporaryFileName(const std::filesystem::path& aPath,
                                        unsigned long aProcessId, std::uint64_t aTag);

// The system's part: writes aContents to a temporary file beside aPath, flushed to the disk as
// aDurability says, and puts it in place: over aPath, or with aReplace false under aPath only
// when no file has that name. Answers false when aPath exists and may not be replaced; raises
// "Unable to write [path]: <reason>" and leaves nothing behind on failure.
bool PlaceFile(const std::filesystem::path& aPath, std::string_view aContents, bool aReplace,
               FileDurability aDurability);

}  // namespace zqrp::platform
