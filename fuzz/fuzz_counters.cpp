// The files tills share: a numbering sequence file as a till takes a number from it (adding the
// totals of a receipt it names as pending), the same text as the file of an earlier day of a
// daily sequence as a report finds it, and a totals file read, written back and read again (the
// second writing equals the first).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "counters/POSSequence.h"
#include "counters/POSTotal.h"

namespace {

std::filesystem::path Folder() {
  return std::filesystem::temp_directory_path() /
         ("zqrp_fuzz_counters_" + std::to_string(::getpid()));
}

// The folder goes with the process.
const struct FolderRemover {
  ~FolderRemover() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
  }
} gFolderRemover;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace zqrp;
  static std::unique_ptr<kPOSSequence> sequence;
  static std::unique_ptr<kPOSSequence> daily;
  static int runs = 0;
  // Pending totals name tills of their own: the folder starts again now and then.
  if (runs++ % 1000 == 0) {
    sequence.reset();
    daily.reset();
    std::filesystem::remove_all(Folder());
    sequence = std::make_unique<kPOSSequence>(Folder());
    sequence->Init({cr_Store, cr_Till}, "001", "02");
    daily = std::make_unique<kPOSSequence>(Folder());
    daily->Init({cr_Store, cr_Day}, "001", "02");
  }
  const std::string_view text = fuzz::Text(aData, aSize);
  std::ofstream(sequence->GetFileName(), std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  fuzz::Answer([&] {
    sequence->Allocate();
    sequence->Deallocate();
  });
  std::ofstream(Folder() / "001-20200131.VeltoSeq", std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  fuzz::Answer([&] { daily->CompletePendingTotals(); });

  fuzz::Answer([&] {
    kPOSTotal first("001", "02", Folder());
    first.FromXml(text);
    const std::string written = first.ToXml();
    kPOSTotal second("001", "02", Folder());
    second.FromXml(written);
    if (second.ToXml() != written) std::abort();
  });
  return 0;
}
