#include "soak/SoakCheck.h"

#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "soak/SoakTill.h"

namespace zqrp::soak {

namespace {

// "Documento N: zzzz-nnnn" keeps the last four digits of the number.
constexpr std::int32_t kDigitsShown = 10000;

// The text after aMark on the line holding it, up to the line's end.
std::optional<std::string> LineAfter(const std::string& aJob, const std::string& aMark) {
  const auto at = aJob.find(aMark);
  if (at == std::string::npos) return std::nullopt;
  const auto start = at + aMark.size();
  return aJob.substr(start, aJob.find("\r\n", start) - start);
}

// "1234.56" as cents; -1 when it is not such a text.
std::int64_t Cents(const std::string& aText) {
  const auto dot = aText.find('.');
  if (dot == std::string::npos || aText.size() != dot + 3) return -1;
  try {
    return std::stoll(aText.substr(0, dot)) * 100 + std::stoll(aText.substr(dot + 1));
  } catch (const std::exception&) {
    return -1;
  }
}

void Problem(SoakFigures& aFigures, const std::string& aText) {
  // A few examples are enough to start looking.
  if (aFigures.problems.size() < 20) aFigures.problems.push_back(aText);
}

// One sequence file of the store: one for the whole run, or one a day across midnight.
struct Sequence {
  std::string name;
  std::int32_t lastNumber = 0;
  std::int32_t number = 0;                        // the number of the last job given to it
  std::map<std::int32_t, std::int64_t> consumed;  // the receipt that consumed each number
  std::map<std::int32_t, int> answers;            // how often each number was answered
};

// The store's sequence files ("<store>.VeltoSeq", "<store>-yyyymmdd.VeltoSeq"), oldest first.
std::vector<Sequence> ReadSequences(const std::filesystem::path& aCounters, SoakFigures& aFigures) {
  std::vector<Sequence> sequences;
  std::error_code error;
  for (std::filesystem::directory_iterator it(aCounters, error), end; !error && it != end;
       it.increment(error)) {
    const std::string file = it->path().filename().string();
    const std::string store = kStore;
    if (file.rfind(store, 0) != 0 || file.find("_Lock") != std::string::npos ||
        it->path().extension() != ".VeltoSeq") {
      continue;
    }
    pugi::xml_document document;
    if (!document.load_file(it->path().c_str())) {
      Problem(aFigures, "cannot read " + it->path().string());
      continue;
    }
    const pugi::xml_node root = document.child("POSSequence");
    Sequence sequence;
    sequence.name = it->path().stem().string();
    sequence.lastNumber = root.child("LastReceiptCounter").text().as_int();
    if (root.child("PendingTotals")) aFigures.pendingLeft = true;
    sequences.push_back(std::move(sequence));
  }
  std::sort(sequences.begin(), sequences.end(),
            [](const Sequence& a, const Sequence& b) { return a.name < b.name; });
  return sequences;
}

// The sequence a printed job belongs to and its number. Within a sequence the jobs come in lock
// order and each shows the number after the last consumed one: the same number as the job before
// (not consumed) or the next, so a job's number is the first from the sequence's last one that
// ends in its digits. Across midnight a new sequence starts; before its tills start (aNewDay
// false) every job is of the older ones. After, a job that continues the newest sequence is of
// it (the older ones have no till left, but for a receipt on its way at midnight); otherwise the
// older one it continues with the smallest step. No sequence prints a number beyond the one after
// its last consumed one.
std::pair<Sequence*, std::int32_t> Place(std::vector<Sequence>& aSequences,
                                         std::int32_t aLastDigits, bool aNewDay) {
  const auto stepOf = [aLastDigits](const Sequence& aSequence) {
    return ((aLastDigits - aSequence.number) % kDigitsShown + kDigitsShown) % kDigitsShown;
  };
  if (aNewDay && aSequences.size() > 1) {
    Sequence& newest = aSequences.back();
    const std::int32_t step = stepOf(newest);
    if (step <= 1 && newest.number + step <= newest.lastNumber + 1) {
      return {&newest, newest.number + step};
    }
  }
  const std::size_t usable =
      !aNewDay && aSequences.size() > 1 ? aSequences.size() - 1 : aSequences.size();
  Sequence* best = nullptr;
  std::int32_t bestStep = 0;
  for (std::size_t i = 0; i < usable; ++i) {
    Sequence& sequence = aSequences[i];
    const std::int32_t step = stepOf(sequence);
    if (sequence.number + step > sequence.lastNumber + 1) continue;
    if (best != nullptr && step >= bestStep) continue;
    best = &sequence;
    bestStep = step;
  }
  return {best, best != nullptr ? best->number + bestStep : 0};
}

void ReadTotals(const std::filesystem::path& aFile, SoakFigures& aFigures) {
  pugi::xml_document document;
  if (!document.load_file(aFile.c_str())) {
    Problem(aFigures, "cannot read " + aFile.string());
    return;
  }
  const pugi::xml_node sales = document.child("POSTotals").child("DailyTotals").child("Sales");
  aFigures.totalsCount = sales.child("Count").text().as_int();
  aFigures.totalsCents = Cents(sales.child("Amount").text().get());
}

}  // namespace

std::optional<PrintedReceipt> ReadReceipt(const std::string& aJob) {
  const auto number = LineAfter(aJob, "Documento N: ");
  const auto till = LineAfter(aJob, "SOAK ");
  if (!number || !till) return std::nullopt;
  PrintedReceipt receipt;
  std::istringstream line(*till);
  if (!(line >> receipt.pid >> receipt.cents)) return std::nullopt;
  try {
    receipt.lastDigits = std::stoi(number->substr(number->rfind('-') + 1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return receipt;
}

int TillOf(const std::string& aJob) {
  const auto till = LineAfter(aJob, "SOAK ");
  int pid = 0;
  if (till) std::istringstream(*till) >> pid;
  return pid;
}

int CountLines(const std::filesystem::path& aFolder, const std::string& aText) {
  int count = 0;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(aFolder, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (line.find(aText) != std::string::npos) ++count;
    }
  }
  return count;
}

SoakFigures Check(const std::vector<std::string>& aJobs,
                  const std::vector<std::filesystem::path>& aJournals,
                  const std::filesystem::path& aCounters, std::size_t aNewDayJob) {
  SoakFigures figures;
  std::vector<Sequence> sequences = ReadSequences(aCounters, figures);
  figures.sequences = static_cast<int>(sequences.size());
  for (const Sequence& sequence : sequences) figures.lastNumber += sequence.lastNumber;
  ReadTotals(aCounters / (std::string(kStore) + "-" + kTill + ".VeltoTot"), figures);
  if (sequences.empty()) {
    Problem(figures, "no sequence file");
    return figures;
  }

  // The receipt that consumed each number: the last one printed with it.
  for (std::size_t job = 0; job < aJobs.size(); ++job) {
    const auto receipt = ReadReceipt(aJobs[job]);
    if (!receipt) continue;
    ++figures.printedReceipts;
    auto [sequence, number] = Place(sequences, receipt->lastDigits, job >= aNewDayJob);
    if (sequence == nullptr) {
      Problem(figures, "a receipt shows number ..." + std::to_string(receipt->lastDigits) +
                           ", which follows no sequence");
      continue;
    }
    sequence->number = number;
    if (number > sequence->lastNumber) continue;  // reserved by a till killed before
    sequence->consumed[number] = receipt->cents;
  }
  for (const Sequence& sequence : sequences) {
    for (std::int32_t n = 1; n <= sequence.lastNumber; ++n) {
      const auto found = sequence.consumed.find(n);
      if (found == sequence.consumed.end()) {
        ++figures.gaps;
        Problem(figures, sequence.name + ": number " + std::to_string(n) +
                             " was consumed but never printed");
      } else {
        figures.expectedCents += found->second;
      }
    }
  }

  for (const auto& path : aJournals) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("F ", 0) == 0) {
        ++figures.failedCalls;
        continue;
      }
      std::istringstream fields(line);
      std::int32_t number = 0;
      std::int64_t cents = 0;
      if (!(fields >> number >> cents)) {
        Problem(figures, path.filename().string() + ": unreadable line [" + line + "]");
        continue;
      }
      ++figures.answered;
      // The sequence whose number this receipt consumed (the answer does not name it).
      Sequence* owner = nullptr;
      for (Sequence& sequence : sequences) {
        const auto found = sequence.consumed.find(number);
        if (found != sequence.consumed.end() && found->second == cents &&
            (owner == nullptr || sequence.answers.count(number) == 0)) {
          owner = &sequence;
        }
      }
      if (owner == nullptr) {
        ++figures.wrongAnswers;
        Problem(figures, "number " + std::to_string(number) + " was answered for a receipt of " +
                             std::to_string(cents) + " cents that did not consume it");
        continue;
      }
      if (++owner->answers[number] == 2) {
        ++figures.duplicates;
        Problem(figures,
                owner->name + ": number " + std::to_string(number) + " was answered twice");
      }
    }
  }
  for (const Sequence& sequence : sequences) {
    for (std::int32_t n = 1; n <= sequence.lastNumber; ++n) {
      if (sequence.answers.find(n) == sequence.answers.end()) ++figures.unanswered;
    }
  }

  if (figures.lastNumber == 0) Problem(figures, "no receipt was numbered");
  if (figures.totalsCount != figures.lastNumber || figures.totalsCents != figures.expectedCents) {
    Problem(figures, "the totals hold " + std::to_string(figures.totalsCount) + " receipts of " +
                         std::to_string(figures.totalsCents) + " cents instead of " +
                         std::to_string(figures.lastNumber) + " of " +
                         std::to_string(figures.expectedCents));
  }
  return figures;
}

}  // namespace zqrp::soak
