/*
 * Keeps receipt numbering sequences, each in an XML file of the counters folder named from the
 * store, till and date parts its rules choose, shared by tills under a lock file beside it. Init
 * names the sequence and creates its file under the lock; Allocate takes the lock, loads the file
 * and reserves the next number; Commit writes that number together with the receipt's totals
 * marked pending in one atomic write, then adds them to the till's totals, writes the file again
 * without them and releases the lock. A receipt left pending by a stopped till is added by the
 * next Allocate or CompletePendingTotals, and with period rules the files of earlier periods are
 * searched for such receipts first. The totals record the last receipt they took from each
 * sequence, so a pending receipt they already hold is not added again.
 */
#include "counters/POSSequence.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "base/Xml.h"
#include "platform/AtomicFile.h"
#include "platform/Utf8Path.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

constexpr const char* kKind = "POSSequence";
constexpr const char* kRoot = "POSSequence";

// Index i is the ordinal of zqPOSCounterRule, so both tables must stay in the enum's order;
// kRuleIn is compared with lower-cased input, kRuleOut is what is written.
constexpr std::array<const char*, 5> kRuleIn = {"store", "till", "day", "month", "year"};
constexpr std::array<const char*, 5> kRuleOut = {"Store", "Till", "Day", "Month", "Year"};

// Pads with leading zeros up to aWidth and never cuts a longer value: Digits(7, 2) gives "07",
// Digits(2024, 2) stays "2024".
std::string Digits(int aValue, std::size_t aWidth) {
  std::string text = std::to_string(aValue);
  if (text.size() < aWidth) text.insert(0, aWidth - text.size(), '0');
  return text;
}

// The name and the period are built with a "-" after each part; this drops the last one, and
// leaves empty text empty.
void RemoveLastDash(std::string& aText) {
  if (!aText.empty() && aText.back() == '-') aText.pop_back();
}

constexpr const char* kPendingTotals = "PendingTotals";

void WritePendingTotals(pugi::xml_node aRoot, const kPOSPendingTotals& aPending) {
  pugi::xml_node node = aRoot.append_child(kPendingTotals);
  krptUtil::AddNode(node, "ReceiptCounter", std::to_string(aPending.fReceiptCounter));
  krptUtil::AddNode(node, "Store", aPending.fStore);
  krptUtil::AddNode(node, "Till", aPending.fTill);
  krptUtil::AddNode(node, "ReceiptType", krptUtil::EncodeReceiptType(aPending.fType));
  // Every decimal kept: the totals round as they always did when the receipt is added.
  krptUtil::AddNode(node, "Amount", CurrencyToText(aPending.fAmount));
  krptUtil::AddNode(node, "TaxAmount", CurrencyToText(aPending.fTaxAmount));
  krptUtil::AddNode(node, "TipAmount", CurrencyToText(aPending.fTipAmount));
}

// No PendingTotals element means nothing is pending; missing amounts read as zero.
std::optional<kPOSPendingTotals> ReadPendingTotals(const pugi::xml_node& aRoot) {
  const pugi::xml_node node = aRoot.child(kPendingTotals);
  if (!node) return std::nullopt;
  const kXmlLookup lookup(node);
  kPOSPendingTotals pending;
  pending.fReceiptCounter = krptUtil::GetNodeValueAsInteger(lookup, "ReceiptCounter");
  pending.fStore = krptUtil::GetNodeValueAsString(lookup, "Store");
  pending.fTill = krptUtil::GetNodeValueAsString(lookup, "Till");
  pending.fType =
      krptUtil::DecodeReceiptType(krptUtil::GetNodeValueAsString(lookup, "ReceiptType"));
  pending.fAmount = counters::ReadAmount(lookup, "Amount");
  pending.fTaxAmount = counters::ReadAmount(lookup, "TaxAmount");
  pending.fTipAmount = counters::ReadAmount(lookup, "TipAmount");
  return pending;
}

// How long after its end a period's file may still be written: by a till that was numbering at
// the change of period, or whose clock is behind.
constexpr std::int64_t kPeriodGraceMs = 60 * 60 * 1000;

// Whether aText has the form of aPeriod: a digit where it has a digit, its other characters
// where it has them.
bool SamePeriodForm(std::string_view aText, std::string_view aPeriod) {
  // Text of another length never matches, so a lock file's "<period>_Lock" is never taken for a
  // period. Example: "20240304" matches the form of "20240305", "2024030x" does not.
  if (aText.size() != aPeriod.size()) return false;
  for (std::size_t i = 0; i < aText.size(); ++i) {
    const bool digit = aPeriod[i] >= '0' && aPeriod[i] <= '9';
    if (digit ? aText[i] < '0' || aText[i] > '9' : aText[i] != aPeriod[i]) return false;
  }
  return true;
}

// When a period ends: its first part (yyyymmdd, yyyymm or yyyy) gives its day, month or year.
// Zero for a part that is no date.
DateTime PeriodEnd(std::string_view aPeriod) {
  // Example: the period "20240305-202403-2024" of the Day, Month and Year rules gives "20240305";
  // without a "-" the whole period is taken.
  const std::string_view first = aPeriod.substr(0, aPeriod.find('-'));
  const auto number = [&](std::size_t aStart, std::size_t aLength) {
    int value = 0;
    for (const char c : first.substr(aStart, aLength)) value = value * 10 + (c - '0');
    return value;
  };
  // A first part of any other length has no date, and the end is zero.
  if (first.size() != 4 && first.size() != 6 && first.size() != 8) return {};
  const int year = number(0, 4);
  // For a year alone, December 1 only serves the validity check below.
  const int month = first.size() >= 6 ? number(4, 2) : 12;
  const int day = first.size() == 8 ? number(6, 2) : 1;
  // A year of 9999 or more gives zero too, so year + 1 below never goes past 9999.
  if (!DateTime::IsValidDate(year, month, day) || year >= 9999) return {};
  // A day ends at the next midnight: 20240131 gives 2024-02-01 00:00.
  if (first.size() == 8) {
    constexpr std::int64_t kDayMs = 24 * 60 * 60 * 1000;
    return DateTime::FromMilliseconds(DateTime::FromDate(year, month, day).Milliseconds() + kDayMs);
  }
  // 202401 gives 2024-02-01; December and a year alone fall through: 202412 and 2024 both give
  // 2025-01-01.
  if (first.size() == 6 && month < 12) return DateTime::FromDate(year, month + 1, 1);
  return DateTime::FromDate(year + 1, 1, 1);
}

}  // namespace

// Example: "Store,Till,foo" gives Store and Till; " Day" with its blank matches nothing, empty
// text gives no rules, and a repeated rule just sets the same bit again.
zqPOSCounterRules StringToCounterRules(std::string_view aText) {
  zqPOSCounterRules rules;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = aText.find(',', start);
    // For the last part comma is npos, so the length is huge and substr takes the rest of the
    // text.
    const std::string part = LowerCase(aText.substr(start, comma - start));
    for (std::size_t i = 0; i < kRuleIn.size(); ++i) {
      if (part == kRuleIn[i]) rules.Include(static_cast<zqPOSCounterRule>(i));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return rules;
}

// Written in ordinal order, so StringToCounterRules reads back the same set.
std::string CounterRulesToString(zqPOSCounterRules aRules) {
  std::string text;
  for (std::size_t i = 0; i < kRuleOut.size(); ++i) {
    if (!aRules.Contains(static_cast<zqPOSCounterRule>(i))) continue;
    if (!text.empty()) text += ',';
    text += kRuleOut[i];
  }
  return text;
}

kPOSSequence::kPOSSequence(std::filesystem::path aFolder) : fFolder(std::move(aFolder)) {}

// Built from fSequenceName, so it means something only after Init or after the name is set, as
// CompleteEarlierPeriod does.
std::filesystem::path kPOSSequence::FilePath() const {
  return fFolder / platform::Utf8Path(fSequenceName + ".VeltoSeq");
}

std::string kPOSSequence::GetFileName() const {
  return platform::PathText(FilePath());
}

std::filesystem::path kPOSSequence::LockFilePath() const {
  return fFolder / platform::Utf8Path(fSequenceName + "_Lock.VeltoSeq");
}

std::string kPOSSequence::GetLockFileName() const {
  return platform::PathText(LockFilePath());
}

bool kPOSSequence::Init(zqPOSCounterRules aRules, const std::string& aStore,
                        const std::string& aTill) {
  // Checked before anything changes, so a refused code leaves the object as it was.
  counters::CheckFileNameCode("Store code", aStore);
  counters::CheckFileNameCode("Till code", aTill);
  Deallocate();

  // One reading of the clock for all date parts, so day, month and year cannot fall on different
  // sides of midnight.
  const DateTime now = DateTime::Now();
  const DateTime::Parts date = now.Decode();
  const std::string year = Digits(date.year, 4);
  const std::string month = year + Digits(date.month, 2);
  const std::string day = month + Digits(date.day, 2);
  std::string name;
  std::string period;
  // Example on 2024-03-05 with store "S1" and till "T2": Store, Till and Day give the name
  // "S1-T2-20240305" and the period "20240305"; Store, Month and Year give "S1-202403-2024" and
  // "202403-2024". The period is always the end of the name, which CompleteEarlierPeriods relies
  // on.
  if (aRules.Contains(cr_Store)) name += aStore + "-";
  if (aRules.Contains(cr_Till)) name += aTill + "-";
  for (const auto& [rule, part] :
       {std::pair{cr_Day, &day}, std::pair{cr_Month, &month}, std::pair{cr_Year, &year}}) {
    if (!aRules.Contains(rule)) continue;
    name += *part + "-";
    period += *part + "-";
  }
  RemoveLastDash(name);
  RemoveLastDash(period);

  fSequenceRules = aRules;
  fSequenceName = std::move(name);
  fStore = aStore;
  fTill = aTill;
  fPeriod = std::move(period);
  fCreatedDateTime = now;
  // Another sequence's receipts do not carry over: a new one starts from 1.
  fFirstReceiptCounter = fLastReceiptCounter = fCurrentReceiptCounter = 0;
  fFirstReceiptNo.clear();
  fLastReceiptNo.clear();
  fCurrentReceiptNo.clear();
  fFirstReceiptDateTime = fLastReceiptDateTime = fCurrentReceiptDateTime = DateTime();
  fPendingTotals.reset();

  // An existing file is not read here; Allocate loads it.
  if (counters::FileExists(FilePath())) return true;
  // Tills starting together would all find the file missing: the one holding the lock creates
  // it, the others find it there once they have the lock.
  counters::CreateFolder(fFolder);
  counters::LockWaiting(fLock, LockFilePath());
  // Another till created it while this one waited; the lock is released and the answer is true.
  if (counters::FileExists(FilePath())) return Deallocate();
  try {
    return SaveSequence(true);
  } catch (...) {
    Deallocate();
    throw;
  }
}

bool kPOSSequence::SaveSequence(bool aNew) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child(kRoot);
  krptUtil::AddNode(root, "SequenceRules", CounterRulesToString(fSequenceRules));
  krptUtil::AddNode(root, "SequenceName", fSequenceName);
  krptUtil::AddNode(root, "Store", fStore);
  krptUtil::AddNode(root, "Till", fTill);
  krptUtil::AddNode(root, "Period", fPeriod);
  krptUtil::AddNode(root, "CreatedDateTime", counters::DateTimeText(fCreatedDateTime));
  krptUtil::AddNode(root, "FirstReceiptCounter", std::to_string(fFirstReceiptCounter));
  krptUtil::AddNode(root, "FirstReceiptNo", fFirstReceiptNo);
  krptUtil::AddNode(root, "FirstReceiptDateTime", counters::DateTimeText(fFirstReceiptDateTime));
  krptUtil::AddNode(root, "LastReceiptCounter", std::to_string(fLastReceiptCounter));
  krptUtil::AddNode(root, "LastReceiptNo", fLastReceiptNo);
  krptUtil::AddNode(root, "LastReceiptDateTime", counters::DateTimeText(fLastReceiptDateTime));
  if (fPendingTotals) WritePendingTotals(root, *fPendingTotals);

  const std::filesystem::path file = FilePath();
  const std::string path = platform::PathText(file);
  // A new file is never written over; TryLock does not wait, so a lock held elsewhere ends in the
  // exception below.
  if (aNew) {
    if (counters::FileExists(file)) throw Exception("[" + path + "] already exists");
    counters::CreateFolder(fFolder);
    fLock.TryLock(LockFilePath());
  }
  if (!fLock.IsLocked()) {
    throw Exception("Stream for [" + path +
                    "] has not been created. Allocate Function probably not called");
  }
  // For a new file the lock is released whether the write works or fails; for an existing one it
  // stays held for Allocate or Commit to release.
  if (aNew) {
    try {
      platform::WriteFileAtomically(file, SerializeXmlDocument(document));
    } catch (...) {
      Deallocate();
      throw;
    }
    Deallocate();
  } else {
    // Written atomically: another till reads either the old file or the new one whole.
    platform::WriteFileAtomically(file, SerializeXmlDocument(document));
  }
  return true;
}

void kPOSSequence::LoadSequence() {
  const auto document =
      counters::ParseCountersFile(platform::ReadWholeFile(FilePath()), kKind, kRoot);
  // ParseCountersFile has already raised for text that is not a POSSequence document.
  const kXmlLookup lookup = kXmlLookup::Indexed(document->document_element());
  // Everything is read before anything changes.
  const std::string name = krptUtil::GetNodeValueAsString(lookup, "SequenceName");
  // The name is compared, never taken from the file: a file holding another sequence is refused.
  if (name != fSequenceName) {
    throw Exception(std::string(kKind) + " [" + GetFileName() + "] holds sequence [" + name +
                    "] instead of [" + fSequenceName + "]");
  }
  const zqPOSCounterRules rules =
      StringToCounterRules(krptUtil::GetNodeValueAsString(lookup, "SequenceRules"));
  std::string store = krptUtil::GetNodeValueAsString(lookup, "Store");
  std::string till = krptUtil::GetNodeValueAsString(lookup, "Till");
  std::string period = krptUtil::GetNodeValueAsString(lookup, "Period");
  const DateTime created = counters::ReadDateTime(lookup, "CreatedDateTime");
  const std::int32_t firstCounter = krptUtil::GetNodeValueAsInteger(lookup, "FirstReceiptCounter");
  std::string firstNo = krptUtil::GetNodeValueAsString(lookup, "FirstReceiptNo");
  const DateTime firstDateTime = counters::ReadDateTime(lookup, "FirstReceiptDateTime");
  const std::int32_t lastCounter = krptUtil::GetNodeValueAsInteger(lookup, "LastReceiptCounter");
  std::string lastNo = krptUtil::GetNodeValueAsString(lookup, "LastReceiptNo");
  const DateTime lastDateTime = counters::ReadDateTime(lookup, "LastReceiptDateTime");
  std::optional<kPOSPendingTotals> pending = ReadPendingTotals(document->document_element());

  fSequenceRules = rules;
  fStore = std::move(store);
  fTill = std::move(till);
  fPeriod = std::move(period);
  // A file without a creation date keeps the one Init set.
  if (!created.IsZero()) fCreatedDateTime = created;
  fFirstReceiptCounter = firstCounter;
  fFirstReceiptNo = std::move(firstNo);
  fFirstReceiptDateTime = firstDateTime;
  fLastReceiptCounter = lastCounter;
  fLastReceiptNo = std::move(lastNo);
  fLastReceiptDateTime = lastDateTime;
  fPendingTotals = std::move(pending);
}

bool kPOSSequence::Allocate() {
  // Releases a reservation left open and clears the previous call's report before anything else.
  Deallocate();
  fAddedEarlier.clear();
  // Runs before this sequence's lock is taken, without waiting for earlier files other tills hold.
  CompleteEarlierPeriods(false);
  try {
    counters::LockWaiting(fLock, LockFilePath());
    LoadSequence();
    // The totals are made whole before another receipt can leave a receipt of its own pending.
    CompleteLoadedPendingTotals();
    // The counter after the largest int32 would overflow.
    if (fLastReceiptCounter == std::numeric_limits<std::int32_t>::max()) {
      throw Exception(std::string(kKind) + " [" + GetFileName() + "] has no numbers left");
    }
    fCurrentReceiptCounter = fLastReceiptCounter + 1;
    // The receipt number is the counter in decimal: 42 gives "42".
    fCurrentReceiptNo = std::to_string(fCurrentReceiptCounter);
    // The time of the reservation becomes the receipt's time at Commit.
    fCurrentReceiptDateTime = DateTime::Now();
  } catch (...) {
    Deallocate();
    throw;
  }
  return true;
}

bool kPOSSequence::Commit(const std::string& aStore, const std::string& aTill,
                          const std::string& /*aOperator*/, zqReceiptType aType, Currency aAmount,
                          Currency aTaxAmount, Currency aTipAmount) {
  // Copies of every field changed below, put back when the sequence file cannot be written.
  const std::int32_t firstCounter = fFirstReceiptCounter;
  std::string firstNo = fFirstReceiptNo;
  const DateTime firstDateTime = fFirstReceiptDateTime;
  const std::int32_t lastCounter = fLastReceiptCounter;
  std::string lastNo = fLastReceiptNo;
  const DateTime lastDateTime = fLastReceiptDateTime;
  std::optional<kPOSPendingTotals> pending = fPendingTotals;

  // A zero date means the sequence has no receipt yet, so this one also becomes its first.
  if (fFirstReceiptDateTime.IsZero()) {
    fFirstReceiptCounter = fCurrentReceiptCounter;
    fFirstReceiptNo = fCurrentReceiptNo;
    fFirstReceiptDateTime = fCurrentReceiptDateTime;
  }
  fLastReceiptCounter = fCurrentReceiptCounter;
  fLastReceiptNo = fCurrentReceiptNo;
  fLastReceiptDateTime = fCurrentReceiptDateTime;
  // The number and the receipt's totals are one write: a till stopped before the totals file is
  // written leaves them to the next till (Allocate).
  fPendingTotals = kPOSPendingTotals{
      fCurrentReceiptCounter, aStore, aTill, aType, aAmount, aTaxAmount, aTipAmount};
  fTotalsError.clear();
  try {
    // Without the lock from Allocate this raises, and the fields are put back.
    SaveSequence(false);
  } catch (...) {
    // The number is not consumed: the fields match the file again.
    fFirstReceiptCounter = firstCounter;
    fFirstReceiptNo = std::move(firstNo);
    fFirstReceiptDateTime = firstDateTime;
    fLastReceiptCounter = lastCounter;
    fLastReceiptNo = std::move(lastNo);
    fLastReceiptDateTime = lastDateTime;
    fPendingTotals = std::move(pending);
    Deallocate();
    throw;
  }
  // A totals failure is kept, not raised: the number stays consumed and the file written above
  // still holds the receipt pending.
  try {
    AddPendingTotals();
  } catch (const std::exception& e) {
    fTotalsError = e.what();
  }
  // The lock is released only after both writes, so the next till sees the receipt either pending
  // or added.
  Deallocate();
  fSweeper.Written(fFolder);
  return fTotalsError.empty();
}

bool kPOSSequence::CompletePendingTotals() {
  // Before Init there is no file; while a number is reserved, Allocate has already done this.
  if (fSequenceName.empty() || IsAllocated()) return true;
  fAddedEarlier.clear();
  fEarlierOf.clear();  // listed anew: a report misses nothing
  // Waits for earlier files other tills hold, where Allocate passes them over.
  CompleteEarlierPeriods(true);
  try {
    counters::LockWaiting(fLock, LockFilePath());
    LoadSequence();
    CompleteLoadedPendingTotals();
  } catch (...) {
    Deallocate();
    throw;
  }
  return Deallocate();
}

// Reset on each call so AddedPendingReceipt tells only about this one; the counter is copied first
// because AddPendingTotals clears fPendingTotals.
void kPOSSequence::CompleteLoadedPendingTotals() {
  fAddedPendingReceipt = 0;
  if (!fPendingTotals) return;
  const std::int32_t counter = fPendingTotals->fReceiptCounter;
  if (AddPendingTotals()) fAddedPendingReceipt = counter;
}

void kPOSSequence::CompleteEarlierPeriods(bool aWait) {
  // Nothing to do without date rules, or with a period not taken from this name.
  if (fPeriod.empty() || fPeriod.size() > fSequenceName.size()) return;
  // Listed again only for a new name, as after Init on a new day, or when CompletePendingTotals
  // cleared fEarlierOf.
  if (fEarlierOf != fSequenceName) {
    constexpr std::string_view kExtension = ".VeltoSeq";
    // Example: the name "S1-T2-20240305" with period "20240305" gives the prefix "S1-T2-";
    // "S1-T2-20240304.VeltoSeq" is listed, while the file itself and later periods are not, since
    // period < fPeriod.
    const std::string_view prefix =
        std::string_view(fSequenceName).substr(0, fSequenceName.size() - fPeriod.size());
    fEarlierPeriods.clear();
    for (const std::string& file : counters::FileNames(fFolder)) {
      std::string_view name = file;
      if (!name.ends_with(kExtension)) continue;
      name.remove_suffix(kExtension.size());
      if (!name.starts_with(prefix)) continue;
      const std::string_view period = name.substr(prefix.size());
      // Among texts of the same digit form, comparing text compares the dates.
      if (SamePeriodForm(period, fPeriod) && period < fPeriod) fEarlierPeriods.emplace_back(name);
    }
    // Sorted, so earlier periods are completed first.
    std::sort(fEarlierPeriods.begin(), fEarlierPeriods.end());
    fEarlierOf = fSequenceName;
  }
  const DateTime now = DateTime::Now();
  // Files known to stay as they are leave the list; the others are looked at again on the next
  // call.
  std::erase_if(fEarlierPeriods,
                [&](const std::string& aName) { return CompleteEarlierPeriod(aName, aWait, now); });
}

bool kPOSSequence::CompleteEarlierPeriod(const std::string& aName, bool aWait, DateTime aNow) {
  // A separate object with its own lock; only its name is set, so LoadSequence checks the file
  // against that name.
  kPOSSequence earlier(fFolder);
  earlier.fSequenceName = aName;
  const std::filesystem::path path = earlier.FilePath();
  // The file's period has the same form as fPeriod, so it is the last fPeriod.size() characters of
  // its name. A period with no date end counts as ended.
  const DateTime end = PeriodEnd(std::string_view(aName).substr(aName.size() - fPeriod.size()));
  // Example: the day 20240304 ends at 2024-03-05 00:00 and is known ended from 01:00.
  const bool ended = end.IsZero() || aNow.Milliseconds() >= end.Milliseconds() + kPeriodGraceMs;
  // Read without the lock: only a file with a receipt pending needs it. A file of another period
  // that cannot be read (damaged, not readable for now) must not stop the numbering of this one.
  std::string text;
  try {
    text = platform::ReadWholeFile(path);
  } catch (const Exception&) {
    std::error_code error;
    // An unreadable file leaves the list once its period has ended, or when it surely no longer
    // exists.
    return ended || (!std::filesystem::exists(path, error) && !error);
  }
  // Only a file with a receipt pending is locked and parsed.
  if (text.find("<PendingTotals>") != std::string::npos) {
    if (aWait) {
      counters::LockWaiting(earlier.fLock, earlier.LockFilePath());
    } else if (!earlier.fLock.TryLock(earlier.LockFilePath())) {
      return false;  // a till is numbering from it: its next write is looked at next time
    }
    try {
      try {
        earlier.LoadSequence();
      } catch (const Exception&) {
        earlier.Deallocate();
        // Returns ended, so an ended period's damaged file leaves the list.
        return ended;  // damaged: the reports look at it again
      }
      // Raises when the totals cannot be written; the lock is released and the error passed on.
      earlier.CompleteLoadedPendingTotals();
    } catch (...) {
      earlier.Deallocate();
      throw;
    }
    earlier.Deallocate();
    if (earlier.fAddedPendingReceipt != 0) {
      fAddedEarlier.push_back({aName, earlier.fAddedPendingReceipt});
    }
    // Kept in the list: the file is read again to see that no receipt is left pending, since its
    // rewrite may have failed.
    return false;
  }
  return ended;
}

bool kPOSSequence::AddPendingTotals() {
  // Requires fPendingTotals to be set.
  const kPOSPendingTotals& pending = *fPendingTotals;
  bool added = false;
  {
    kPOSTotal totals(pending.fStore, pending.fTill, fFolder);
    totals.Lock();
    totals.Load();
    // Already there when the till that wrote them stopped before it could mark them done.
    if (totals.SequenceReceipt(fSequenceName) != pending.fReceiptCounter) {
      totals.Update(pending.fType, pending.fAmount, pending.fTaxAmount, pending.fTipAmount);
      totals.SetSequenceReceipt(fSequenceName, pending.fReceiptCounter);
      totals.Save();
      added = true;
    }
  }
  // Cleared in memory even when the write below fails.
  fPendingTotals.reset();
  try {
    SaveSequence(false);
  } catch (const std::exception&) {
    // The file still holds the receipt as pending; the totals name it, so it is not added again.
  }
  return added;
}

// Always true, so Init and CompletePendingTotals can answer with it.
bool kPOSSequence::Deallocate() {
  fLock.Unlock();
  return true;
}

// Adds without a sequence or a pending receipt; failures go to TotalsError instead of being
// raised.
bool kPOSSequence::UpdateTotals(const std::string& aStore, const std::string& aTill,
                                const std::string& /*aOperator*/, zqReceiptType aType,
                                Currency aAmount, Currency aTaxAmount, Currency aTipAmount) {
  fTotalsError.clear();
  try {
    kPOSTotal totals(aStore, aTill, fFolder);
    totals.Lock();
    totals.Load();
    totals.Update(aType, aAmount, aTaxAmount, aTipAmount);
    totals.Save();
    fSweeper.Written(fFolder);
    return true;
  } catch (const std::exception& e) {
    fTotalsError = e.what();
    return false;
  }
}

std::unique_ptr<kPOSTotal> kPOSSequence::GetTotals(const std::string& aStore,
                                                   const std::string& aTill,
                                                   const std::string& /*aOperator*/) {
  // Receipts left pending are added first, so the totals returned include them.
  CompletePendingTotals();
  auto totals = std::make_unique<kPOSTotal>(aStore, aTill, fFolder);
  // Read without calling Lock.
  totals->Load();
  return totals;
}

bool kPOSSequence::DayClose(const std::string& aStore, const std::string& aTill) {
  fTotalsError.clear();
  try {
    CompletePendingTotals();
    kPOSTotal totals(aStore, aTill, fFolder);
    const bool closed = totals.DayClose();
    fSweeper.Written(fFolder);
    // Both the totals folder and the archive folder are reported as written.
    fSweeper.Written(totals.ArchiveFilePath().parent_path());
    return closed;
  } catch (const std::exception& e) {
    fTotalsError = e.what();
    return false;
  }
}

}  // namespace zqrp
