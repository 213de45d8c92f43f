#include "soak/SoakCheck.h"

#include <pugixml.hpp>

#include <fstream>
#include <map>
#include <sstream>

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

void ReadSequence(const std::filesystem::path& aFile, SoakFigures& aFigures) {
  pugi::xml_document document;
  if (!document.load_file(aFile.c_str())) {
    Problem(aFigures, "cannot read " + aFile.string());
    return;
  }
  const pugi::xml_node root = document.child("POSSequence");
  aFigures.lastNumber = root.child("LastReceiptCounter").text().as_int();
  aFigures.pendingLeft = static_cast<bool>(root.child("PendingTotals"));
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
                  const std::filesystem::path& aCounters) {
  SoakFigures figures;
  ReadSequence(aCounters / (std::string(kStore) + ".VeltoSeq"), figures);
  ReadTotals(aCounters / (std::string(kStore) + "-" + kTill + ".VeltoTot"), figures);

  // The receipt that consumed each number: the last one printed with it.
  std::map<std::int32_t, std::int64_t> consumed;
  std::int32_t number = 0;
  for (const std::string& job : aJobs) {
    const auto receipt = ReadReceipt(job);
    if (!receipt) continue;
    ++figures.printedReceipts;
    number += ((receipt->lastDigits - number) % kDigitsShown + kDigitsShown) % kDigitsShown;
    if (number > figures.lastNumber) continue;  // reserved by a till killed before
    consumed[number] = receipt->cents;
  }
  for (std::int32_t n = 1; n <= figures.lastNumber; ++n) {
    const auto found = consumed.find(n);
    if (found == consumed.end()) {
      ++figures.gaps;
      Problem(figures, "number " + std::to_string(n) + " was consumed but never printed");
    } else {
      figures.expectedCents += found->second;
    }
  }

  std::map<std::int32_t, int> answers;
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
      if (++answers[number] == 2) {
        ++figures.duplicates;
        Problem(figures, "number " + std::to_string(number) + " was answered twice");
      }
      const auto found = consumed.find(number);
      if (found == consumed.end() || found->second != cents) {
        ++figures.wrongAnswers;
        Problem(figures, "number " + std::to_string(number) + " was answered for a receipt of " +
                             std::to_string(cents) + " cents that did not consume it");
      }
    }
  }
  for (std::int32_t n = 1; n <= figures.lastNumber; ++n) {
    if (answers.find(n) == answers.end()) ++figures.unanswered;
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
