#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace zqrp::platform {

// Replaces the file aPath by aContents so that a reader, a crash or a power cut sees either the
// old file or the new one whole: the text goes to a temporary file in the same folder, which is
// flushed to the disk, renamed over aPath, and the folder is flushed too. The folder must exist.
// Raises Exception "Unable to write [path]: <system message>" and leaves the old file as it was
// (a full disk, a read-only folder).
void WriteFileAtomically(const std::filesystem::path& aPath, std::string_view aContents);

// What a write flushes to the disk before it returns. A reader and a crash of the process see a
// file whole or not at all whatever is flushed; a power cut may lose what is not flushed (a file
// of the last seconds, or its contents). Each flush costs milliseconds on a virtual disk.
enum class FileDurability {
  kNone,             // nothing
  kContents,         // the file's contents before it is placed; its name with the folder (below)
  kContentsAndName,  // the contents, then the folder that holds its new name
};

// As WriteFileAtomically, but never replaces a file: answers false, writing nothing, when aPath
// already exists (the check and the placing are one step, so two writers cannot both win).
bool WriteNewFileAtomically(const std::filesystem::path& aPath, std::string_view aContents,
                            FileDurability aDurability = FileDurability::kContentsAndName);

// Flushes a folder's entries to the disk, so that the names placed in it last survive a power
// cut. Raises Exception "Unable to write [folder]: <system message>".
void FlushFolder(const std::filesystem::path& aFolder);

// Removes from aFolder the temporary files of writers that stopped before they put their file in
// place (killed, a power cut): files named as the writes above name them ("<file>.<process>.
// <number>.<16 hex digits>.tmp") whose last change is older than aAge. A live writer's file is
// younger: it is put in place within milliseconds. Answers how many it removed; never raises.
int RemoveAbandonedTemporaryFiles(const std::filesystem::path& aFolder,
                                  std::chrono::seconds aAge = std::chrono::minutes(1));

// Sweeps a writer's folders of abandoned temporary files (above) when it writes them: at the
// first write, and then at most once an interval, so that the listing costs a receipt nothing.
class TemporaryFileSweeper {
 public:
  explicit TemporaryFileSweeper(std::chrono::seconds aInterval = std::chrono::minutes(10))
      : fInterval(aInterval) {}
  // Called after a write to aFolder.
  void Written(const std::filesystem::path& aFolder);

 private:
  std::chrono::seconds fInterval;
  std::map<std::filesystem::path, std::chrono::steady_clock::time_point> fNextSweep;
};

// The whole contents of a file; raises Exception "Unable to read [path]: <system message>".
std::string ReadWholeFile(const std::filesystem::path& aPath);

}  // namespace zqrp::platform
