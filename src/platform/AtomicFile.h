#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zqrp::platform {

// Replaces the file aPath by aContents so that a reader, a crash or a power cut sees either the
// old file or the new one whole: the text goes to a temporary file in the same folder, which is
// flushed to the disk, renamed over aPath, and the folder is flushed too. The folder must exist.
// Raises Exception "Unable to write [path]: <system message>" and leaves the old file as it was
// (a full disk, a read-only folder).
void WriteFileAtomically(const std::filesystem::path& aPath, std::string_view aContents);

// As WriteFileAtomically, but never replaces a file: answers false, writing nothing, when aPath
// already exists (the check and the placing are one step, so two writers cannot both win).
// With aDurable false nothing is flushed to the disk: a reader and a crash of the process still
// see the file whole or not at all, but a power cut may lose a file of the last seconds (or
// leave it empty); each flush costs milliseconds on a virtual disk.
bool WriteNewFileAtomically(const std::filesystem::path& aPath, std::string_view aContents,
                            bool aDurable = true);

// The whole contents of a file; raises Exception "Unable to read [path]: <system message>".
std::string ReadWholeFile(const std::filesystem::path& aPath);

}  // namespace zqrp::platform
