#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Currency.h"
#include "base/DateTime.h"
#include "counters/CounterFiles.h"
#include "counters/POSTotal.h"
#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "receipt/ReceiptEnums.h"

namespace zqrp {

// What a numbering sequence is shared by: the tills of a store, one till, and the day, month or
// year it restarts in.
enum zqPOSCounterRule { cr_Store, cr_Till, cr_Day, cr_Month, cr_Year };

// A set of rules: bit n for ordinal n.
class zqPOSCounterRules {
 public:
  constexpr zqPOSCounterRules() = default;
  constexpr zqPOSCounterRules(std::initializer_list<zqPOSCounterRule> aItems) {
    for (auto item : aItems) Include(item);
  }
  constexpr void Include(zqPOSCounterRule aRule) {
    fBits = static_cast<std::uint8_t>(fBits | (1u << aRule));
  }
  constexpr void Exclude(zqPOSCounterRule aRule) {
    fBits = static_cast<std::uint8_t>(fBits & ~(1u << aRule));
  }
  constexpr bool Contains(zqPOSCounterRule aRule) const { return (fBits & (1u << aRule)) != 0; }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr std::uint8_t Bits() const { return fBits; }
  friend constexpr bool operator==(zqPOSCounterRules, zqPOSCounterRules) = default;

 private:
  std::uint8_t fBits = 0;
};

// The parts of aText between commas, each lower-cased and compared exactly (no blanks are
// trimmed) with "store", "till", "day", "month" and "year"; other parts are left out.
zqPOSCounterRules StringToCounterRules(std::string_view aText);
// "Store", "Till", "Day", "Month", "Year" of the members, in that order, joined with ",".
std::string CounterRulesToString(zqPOSCounterRules aRules);

// A consumed number's receipt on its way to the totals of its till. It is written to the sequence
// file in the same atomic write as the number, and removed once the totals hold it: a till stopped
// in between (killed, a full disk) leaves it to the next till that takes the lock, which adds it
// unless the totals already name it as the sequence's last receipt (kPOSTotal::SequenceReceipt).
struct kPOSPendingTotals {
  std::int32_t fReceiptCounter = 0;
  std::string fStore;
  std::string fTill;
  zqReceiptType fType = rt_Sale;
  Currency fAmount = 0;
  Currency fTaxAmount = 0;
  Currency fTipAmount = 0;
};

// A receipt numbering sequence kept in a file of the counters folder, shared by the tills (and
// processes) that use the same rules, under a lock file beside it:
//   Init      names the sequence after its rules and creates its file when missing;
//   Allocate  takes the lock (waiting up to about 10.5 s for another till) and reserves the
//             number after the last one;
//   Commit    consumes the reserved number: writes it to the file with the receipt's totals
//             pending, adds them to the till's totals, marks them done and releases the lock;
//   Deallocate gives the reserved number back (releases the lock; the file is unchanged).
// A new sequence starts from 1. Files are written atomically and flushed to the disk. One user
// at a time per object; tills in other objects and processes are kept apart by the lock.
class kPOSSequence {
 public:
  explicit kPOSSequence(std::filesystem::path aFolder = counters::DefaultFolder());
  kPOSSequence(const kPOSSequence&) = delete;
  kPOSSequence& operator=(const kPOSSequence&) = delete;

  zqPOSCounterRules fSequenceRules;
  std::string fSequenceName;
  std::string fStore;
  std::string fTill;
  std::string fPeriod;
  DateTime fCreatedDateTime;
  std::int32_t fFirstReceiptCounter = 0;
  std::string fFirstReceiptNo;
  DateTime fFirstReceiptDateTime;
  std::int32_t fLastReceiptCounter = 0;
  std::string fLastReceiptNo;
  DateTime fLastReceiptDateTime;
  // A receipt whose totals may not have been added yet (element PendingTotals, absent when none).
  std::optional<kPOSPendingTotals> fPendingTotals;
  // The number Allocate reserved; not stored.
  std::int32_t fCurrentReceiptCounter = 0;
  std::string fCurrentReceiptNo;
  DateTime fCurrentReceiptDateTime;

  const std::filesystem::path& Folder() const { return fFolder; }
  // <folder>/<name>.VeltoSeq
  std::string GetFileName() const;
  std::filesystem::path FilePath() const;
  // <folder>/<name>_Lock.VeltoSeq
  std::string GetLockFileName() const;
  std::filesystem::path LockFilePath() const;
  // Whether a number is reserved (the lock is held).
  bool IsAllocated() const { return fLock.IsLocked(); }

  // Names the sequence: the store code, the till code, the date as yyyymmdd, yyyymm and yyyy for
  // the rules in that order, joined with "-" (the date parts alone make the period). A number
  // still reserved is given back and the receipt fields are cleared. Creates the file of a new
  // sequence (waiting for the lock while another till may be creating it), answering
  // SaveSequence's answer; True when it exists (it is not read). Raises for a store or till
  // code that could lead out of the folder.
  bool Init(zqPOSCounterRules aRules, const std::string& aStore, const std::string& aTill);
  // Writes the fields to the file. A new one must not exist yet ("[file] already exists"); the
  // lock is taken without waiting and released afterwards. Otherwise the lock must be held
  // ("Stream for [file] has not been created. Allocate Function probably not called"). True.
  bool SaveSequence(bool aNew);
  // Reads the file into the fields; raises, leaving them as they were, when it cannot be read,
  // is not a sequence file or belongs to another sequence.
  void LoadSequence();
  // Reserves the number after the last one (see above); a reservation left open is given back
  // first, and a receipt left pending is added to its totals before. On failure (also when the
  // pending receipt's totals cannot be written) nothing stays reserved and the error is raised.
  // True.
  bool Allocate();
  // Consumes the reserved number (the first of the sequence also becomes its first receipt) and
  // adds the receipt to the totals of aStore and aTill. When the sequence file cannot be written
  // the number is not consumed: the fields are as before, the lock is released and the error is
  // raised. When the totals cannot be written the number stays consumed with the receipt pending
  // in the sequence file, for the next till to add (see kPOSPendingTotals): the answer is false
  // and TotalsError tells why. The operator is not used. True otherwise.
  bool Commit(const std::string& aStore, const std::string& aTill, const std::string& aOperator,
              zqReceiptType aType, Currency aAmount, Currency aTaxAmount, Currency aTipAmount);
  // Why the last Commit left its receipt's totals pending, or the last UpdateTotals or DayClose
  // failed; empty when they did not.
  const std::string& TotalsError() const { return fTotalsError; }
  // The counter of the receipt left pending by another till whose totals the last Allocate or
  // CompletePendingTotals added; 0 when they added none.
  std::int32_t AddedPendingReceipt() const { return fAddedPendingReceipt; }
  // Under the lock (waiting for it), adds a receipt left pending in the sequence file to its
  // totals and releases the lock; raises on failure. Nothing to do when the sequence is not named
  // yet (Init) or a number is reserved (Allocate has done it). True.
  bool CompletePendingTotals();
  // A receipt left pending in the file of an earlier period of the sequence (Day, Month or Year
  // rules): a till stopped at the change of period leaves it in a file no till numbers from
  // again, so Allocate and CompletePendingTotals add those too, first.
  struct kEarlierPendingReceipt {
    std::string fSequenceName;
    std::int32_t fReceiptCounter = 0;
  };
  // The receipts of earlier periods whose totals the last Allocate or CompletePendingTotals
  // added.
  const std::vector<kEarlierPendingReceipt>& AddedEarlierReceipts() const { return fAddedEarlier; }
  // Releases the lock; the lock file stays. True.
  bool Deallocate();

  // Adds a receipt to the totals of a till of the sequence's folder, under their lock; false on
  // any failure (TotalsError tells why).
  bool UpdateTotals(const std::string& aStore, const std::string& aTill,
                    const std::string& aOperator, zqReceiptType aType, Currency aAmount,
                    Currency aTaxAmount, Currency aTipAmount);
  // The totals of a till, loaded after CompletePendingTotals; raises on failure.
  std::unique_ptr<kPOSTotal> GetTotals(const std::string& aStore, const std::string& aTill,
                                       const std::string& aOperator);
  // Closes the day of a till's totals after CompletePendingTotals; false on any failure
  // (TotalsError tells why).
  bool DayClose(const std::string& aStore, const std::string& aTill);

 private:
  // With the lock held and the file loaded: adds fPendingTotals to its totals unless they hold it
  // already, then writes the file without it (a failure of that write is left: the totals name
  // the receipt, so it is never added twice). Raises when the totals cannot be written. Whether
  // it added them.
  bool AddPendingTotals();
  // At the start of Allocate and CompletePendingTotals: a pending receipt of another till added.
  void CompleteLoadedPendingTotals();
  // With period rules: adds the receipts left pending in the files of earlier periods of the
  // sequence. The files are listed once a period (again with aWait, for the reports); a file is
  // read until it is known to stay as it is: no receipt pending an hour after its period ended
  // (a till numbering at the change, or whose clock is behind, may still write it until then).
  // aWait: waits for a file another till holds, where Allocate passes it over until its next
  // number. Raises when totals cannot be written.
  void CompleteEarlierPeriods(bool aWait);
  // One earlier period's file; whether it is known to stay as it is.
  bool CompleteEarlierPeriod(const std::string& aName, bool aWait, DateTime aNow);

  std::filesystem::path fFolder;
  platform::FileLock fLock;
  // Removes what writers killed before their rename left in the folders written.
  platform::TemporaryFileSweeper fSweeper;
  std::string fTotalsError;
  std::int32_t fAddedPendingReceipt = 0;
  std::vector<kEarlierPendingReceipt> fAddedEarlier;
  // The files of earlier periods that may still change, listed for the sequence fEarlierOf.
  std::string fEarlierOf;
  std::vector<std::string> fEarlierPeriods;
};

}  // namespace zqrp
