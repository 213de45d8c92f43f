#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zqrp::soak {

// What a printed job shows: the receipt number of "Documento N: zzzz-nnnn" (its last four digits
// only) and the till's line "SOAK <pid> <cents>".
struct PrintedReceipt {
  std::int32_t lastDigits = 0;
  int pid = 0;
  std::int64_t cents = 0;
};
// Empty for a job that is not a whole receipt (a till's first connection, or one killed while
// it printed).
std::optional<PrintedReceipt> ReadReceipt(const std::string& aJob);
// The till's process id shown on a job; 0 when none.
int TillOf(const std::string& aJob);

struct SoakFigures {
  int sequences = 0;               // sequence files (one a day across midnight)
  std::int32_t lastNumber = 0;     // LastReceiptCounter of the sequence files, added up
  int printedReceipts = 0;         // jobs showing a number
  int answered = 0;                // numbers the tills were answered
  int unanswered = 0;              // consumed numbers whose till was killed before the answer
  int duplicates = 0;              // numbers answered more than once
  int gaps = 0;                    // numbers up to the last without a printed receipt
  int wrongAnswers = 0;            // answers that are not the receipt that consumed the number
  int failedCalls = 0;             // calls that answered an error
  bool pendingLeft = false;        // a sequence file still holds a receipt's pending totals
  std::int32_t totalsCount = -1;   // daily sales count of the totals file
  std::int64_t totalsCents = -1;   // daily sales amount of the totals file
  std::int64_t expectedCents = 0;  // the amounts of the receipts that consumed a number
  std::vector<std::string> problems;

  bool Passed() const { return problems.empty(); }
};

// How many lines of the files below aFolder hold aText.
int CountLines(const std::filesystem::path& aFolder, const std::string& aText);

// Checks what the soak left: the printer's jobs in accept order, the tills' journals and the
// counters folder. The jobs show the last four digits of their numbers: in lock order a number is
// the one before or the next, so each is the first from the one before that ends in its digits
// (across midnight, of the day's sequence it continues). For every number n up to the last
// consumed one of each sequence the last job showing n is the receipt that consumed it; there
// must be one (no gaps), no number may be answered twice or with another receipt's amount, and
// the totals must hold exactly those receipts, of every day. aNewDayJob: the first job printed
// once the tills of the new day started (past the last job for a run within one day).
SoakFigures Check(const std::vector<std::string>& aJobs,
                  const std::vector<std::filesystem::path>& aJournals,
                  const std::filesystem::path& aCounters, std::size_t aNewDayJob);

}  // namespace zqrp::soak
