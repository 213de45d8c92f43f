#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Currency.h"
#include "base/DateTime.h"
#include "counters/CounterFiles.h"
#include "platform/FileLock.h"
#include "receipt/ReceiptEnums.h"

namespace zqrp {

// What one kind of receipt added up to.
struct kPOSTotalElement {
  Currency fAmount = 0;
  Currency fTaxAmount = 0;
  Currency fTipAmount = 0;
  std::int32_t fCount = 0;

  void Reset() { *this = kPOSTotalElement(); }
  // Adds the amounts and one receipt; raises "Amount out of range" instead of wrapping around.
  void Update(Currency aAmount, Currency aTaxAmount, Currency aTipAmount);
  // Adds another total, its count included.
  void Add(const kPOSTotalElement& aOther);
};

struct kPOSTotalElements {
  kPOSTotalElement fSales;
  kPOSTotalElement fRefunds;
  kPOSTotalElement fVoids;

  void Reset() { *this = kPOSTotalElements(); }
};

// The last receipt of a numbering sequence that went into a till's totals: with it a receipt whose
// totals were left pending in the sequence file is added once, never twice.
struct kPOSSequenceReceipt {
  std::string fSequenceName;
  std::int32_t fReceiptCounter = 0;
};

// The totals of one till of a store since its last day close (daily) and for ever (grand), kept
// in <folder>/<store>-<till>.VeltoTot; every day close leaves a copy in the journal folder.
// The file is written whole and atomically. Changes that read, add up and write it back take the
// lock of the till's totals first (Lock), so that tills and day closes sharing the file do not
// lose each other's work; DayClose does so by itself.
class kPOSTotal {
 public:
  // Raises when a code could lead out of the folder ("Store code [..] is not valid for a file
  // name").
  kPOSTotal(std::string aStore, std::string aTill,
            std::filesystem::path aFolder = counters::DefaultFolder());

  std::string fStore;
  std::string fTill;
  std::int32_t fZReportNumber = 0;
  DateTime fCreatedDateTime;
  DateTime fUpdatedDateTime;
  kPOSTotalElements fDailyTotal;
  kPOSTotalElements fGrandTotal;
  // The last receipt added of each numbering sequence, the latest first (at most
  // kSequenceReceiptsKept).
  std::vector<kPOSSequenceReceipt> fSequenceReceipts;

  // A pending receipt is looked up only until the till that left it or the next one of its
  // sequence completes it, so a few recent sequences are enough.
  static constexpr std::size_t kSequenceReceiptsKept = 16;

  const std::filesystem::path& Folder() const { return fFolder; }
  // <folder>/<store>-<till>.VeltoTot
  std::string GetFileName() const;
  std::filesystem::path FilePath() const;
  // <folder>/<store>-<till>_Lock.VeltoTot
  std::string GetLockFileName() const;
  std::filesystem::path LockFilePath() const;
  // <folder>/Journal/<store>/<till>/<store>-<till>_<nnnn>.VeltoTot: the last four digits of the
  // Z-report number, zero-padded.
  std::string GetArchiveFileName() const;
  std::filesystem::path ArchiveFilePath() const;

  // Reads the file when it exists; otherwise every total, the Z-report number and the update
  // time are zero and the creation time is now. Raises when the file cannot be read or is not a
  // totals file, and then the object is left as it was. True.
  bool Load();
  // Adds a receipt: sales and invoices (signs kept) to the daily sales, refunds and voids (as
  // absolute values) to their totals; the update time becomes now. True.
  bool Update(zqReceiptType aType, Currency aAmount, Currency aTaxAmount, Currency aTipAmount);
  // The counter of the last receipt of sequence aName added to these totals; 0 when none.
  std::int32_t SequenceReceipt(const std::string& aName) const;
  // Records receipt aCounter of sequence aName as the last one added (see fSequenceReceipts).
  void SetSequenceReceipt(const std::string& aName, std::int32_t aCounter);
  // Writes the file (creating the folder). True.
  bool Save();
  // Writes the same document to the journal copy of the current Z-report number. True.
  bool Archive();
  // Under the lock: Load, add the daily totals to the grand totals, count the Z report, Archive,
  // zero the daily totals, Save. Load's answer.
  bool DayClose();

  // Waits for the lock of the till's totals (see kPOSSequence::Allocate for the wait).
  void Lock();
  void Unlock() { fLock.Unlock(); }
  bool IsLocked() const { return fLock.IsLocked(); }

  // The document of the file, and the totals read from one (as Load does, without the file).
  std::string ToXml() const;
  void FromXml(std::string_view aXml);

 private:
  std::filesystem::path fFolder;
  platform::FileLock fLock;
};

}  // namespace zqrp
