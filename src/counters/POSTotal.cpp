/*
 * Keeps one till's sales, refund and void totals in an XML file and folds them into grand totals
 * at each day close. kPOSTotal::Update sends each receipt to one of the three daily elements, and
 * kPOSTotalElement::Add sums all four fields into a temporary, so a failed sum leaves the element
 * untouched. ToXml and FromXml turn the whole object into the document and back; Save and Archive
 * write that document, and Load reads it. DayClose holds the lock while it reloads, adds the daily
 * totals to the grand totals, raises the Z-report number, archives, clears the daily totals and
 * saves, in that order.
 */
#include "counters/POSTotal.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/Exception.h"
#include "base/Xml.h"
#include "platform/AtomicFile.h"
#include "platform/Utf8Path.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

constexpr const char* kKind = "POSTotal";
constexpr const char* kRoot = "POSTotals";

// Used for receipt counts and the Z-report number. INT32_MAX plus 1 is reported as overflow by the
// GCC/Clang builtin and throws, so a count never wraps to a negative number.
std::int32_t AddCount(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) throw Exception("Count out of range");
  return sum;
}

// Refunds and voids may arrive with either sign. Both -12.50 and 12.50 are stored as 12.50, so
// those totals only grow.
Currency Absolute(Currency aValue) {
  return aValue < 0 ? CurrencyNegate(aValue) : aValue;
}

// ReadElement reads this text back through counters::ReadAmount, so the writing and reading sides
// must change together.
std::string AmountText(Currency aValue) {
  return ZeroPaddedNumber(aValue, 0, 2, ".", false);
}

void WriteElement(pugi::xml_node aParent, const char* aName, const kPOSTotalElement& aElement) {
  pugi::xml_node node = aParent.append_child(aName);
  krptUtil::AddNode(node, "Amount", AmountText(aElement.fAmount));
  krptUtil::AddNode(node, "TaxAmount", AmountText(aElement.fTaxAmount));
  krptUtil::AddNode(node, "TipAmount", AmountText(aElement.fTipAmount));
  krptUtil::AddNode(node, "Count", std::to_string(aElement.fCount));
}

void WriteElements(pugi::xml_node aParent, const char* aName, const kPOSTotalElements& aTotals) {
  pugi::xml_node node = aParent.append_child(aName);
  WriteElement(node, "Sales", aTotals.fSales);
  WriteElement(node, "Refunds", aTotals.fRefunds);
  WriteElement(node, "Voids", aTotals.fVoids);
}

// A missing kind of receipt counts as zero.
kPOSTotalElement ReadElement(const pugi::xml_node& aParent, const char* aName) {
  kPOSTotalElement element;
  const pugi::xml_node node = aParent.child(aName);
  if (!node) return element;
  const kXmlLookup lookup(node);
  element.fAmount = counters::ReadAmount(lookup, "Amount");
  element.fTaxAmount = counters::ReadAmount(lookup, "TaxAmount");
  element.fTipAmount = counters::ReadAmount(lookup, "TipAmount");
  element.fCount = krptUtil::GetNodeValueAsInteger(lookup, "Count");
  return element;
}

// A missing Sales, Refunds or Voids element reads as zero, but a missing DailyTotals or
// GrandTotals block throws with the block's name. A file without them fails to load rather than
// loading as zeros.
kPOSTotalElements ReadElements(const pugi::xml_node& aRoot, const char* aName) {
  const pugi::xml_node node = aRoot.child(aName);
  if (!node) throw Exception(std::string(kKind) + " element [" + aName + "] is missing");
  kPOSTotalElements totals;
  totals.fSales = ReadElement(node, "Sales");
  totals.fRefunds = ReadElement(node, "Refunds");
  totals.fVoids = ReadElement(node, "Voids");
  return totals;
}

constexpr const char* kSequenceReceipts = "SequenceReceipts";

void WriteSequenceReceipts(pugi::xml_node aRoot, const std::vector<kPOSSequenceReceipt>& aItems) {
  // Absent when empty: files without numbered receipts stay as they always were.
  if (aItems.empty()) return;
  pugi::xml_node node = aRoot.append_child(kSequenceReceipts);
  // Entries are written in vector order, and ReadSequenceReceipts keeps document order, so the
  // newest-first order survives a save and load.
  for (const kPOSSequenceReceipt& item : aItems) {
    pugi::xml_node sequence = node.append_child("Sequence");
    krptUtil::AddNode(sequence, "Name", item.fSequenceName);
    krptUtil::AddNode(sequence, "ReceiptCounter", std::to_string(item.fReceiptCounter));
  }
}

// Missing in files of older versions: then none.
std::vector<kPOSSequenceReceipt> ReadSequenceReceipts(const pugi::xml_node& aRoot) {
  std::vector<kPOSSequenceReceipt> items;
  // In pugixml, child() of an absent block yields an empty node whose children range is empty, so
  // a file without the block gives an empty vector.
  for (const pugi::xml_node sequence : aRoot.child(kSequenceReceipts).children("Sequence")) {
    const kXmlLookup lookup(sequence);
    items.push_back({krptUtil::GetNodeValueAsString(lookup, "Name"),
                     krptUtil::GetNodeValueAsInteger(lookup, "ReceiptCounter")});
  }
  return items;
}

// DayClose uses this to add a day's totals to the grand totals, one kind of receipt at a time.
void AddElements(kPOSTotalElements& aTo, const kPOSTotalElements& aFrom) {
  aTo.fSales.Add(aFrom.fSales);
  aTo.fRefunds.Add(aFrom.fRefunds);
  aTo.fVoids.Add(aFrom.fVoids);
}

}  // namespace

void kPOSTotalElement::Update(Currency aAmount, Currency aTaxAmount, Currency aTipAmount) {
  // Each call counts as one receipt. For example, a sale of 10.00 with tax 2.20 and no tip takes
  // fSales from (0, 0, 0, 0) to (10.00, 2.20, 0, 1).
  Add({aAmount, aTaxAmount, aTipAmount, 1});
}

void kPOSTotalElement::Add(const kPOSTotalElement& aOther) {
  // Everything is computed before anything changes.
  kPOSTotalElement sum;
  sum.fAmount = CurrencyAdd(fAmount, aOther.fAmount);
  sum.fTaxAmount = CurrencyAdd(fTaxAmount, aOther.fTaxAmount);
  sum.fTipAmount = CurrencyAdd(fTipAmount, aOther.fTipAmount);
  sum.fCount = AddCount(fCount, aOther.fCount);
  *this = sum;
}

kPOSTotal::kPOSTotal(std::string aStore, std::string aTill, std::filesystem::path aFolder)
    : fStore(std::move(aStore)), fTill(std::move(aTill)), fFolder(std::move(aFolder)) {
  // The codes are checked before any path is built from them, so the file, lock and journal paths
  // can rely on them.
  counters::CheckFileNameCode("Store code", fStore);
  counters::CheckFileNameCode("Till code", fTill);
}

std::filesystem::path kPOSTotal::FilePath() const {
  // The store and till codes are both part of the name, so each till of each store has its own
  // file in the shared folder: store 001, till 02 gives 001-02.VeltoTot.
  return fFolder / platform::Utf8Path(fStore + "-" + fTill + ".VeltoTot");
}

std::string kPOSTotal::GetFileName() const {
  return platform::PathText(FilePath());
}

std::filesystem::path kPOSTotal::LockFilePath() const {
  return fFolder / platform::Utf8Path(fStore + "-" + fTill + "_Lock.VeltoTot");
}

std::string kPOSTotal::GetLockFileName() const {
  return platform::PathText(LockFilePath());
}

std::filesystem::path kPOSTotal::ArchiveFilePath() const {
  std::string number = std::to_string(fZReportNumber);
  // Z-report 7 becomes "0007". For 12345 only the last four digits, "2345", are kept, so journal
  // names repeat every 10000 closes.
  if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
  number = number.substr(number.size() - 4);
  return fFolder / "Journal" / platform::Utf8Path(fStore) / platform::Utf8Path(fTill) /
         platform::Utf8Path(fStore + "-" + fTill + "_" + number + ".VeltoTot");
}

std::string kPOSTotal::GetArchiveFileName() const {
  return platform::PathText(ArchiveFilePath());
}

bool kPOSTotal::Load() {
  const std::filesystem::path path = FilePath();
  // A missing file is not an error: the object starts as a new till. FromXml throws on a bad file
  // before it changes anything.
  if (counters::FileExists(path)) {
    FromXml(platform::ReadWholeFile(path));
  } else {
    fZReportNumber = 0;
    fDailyTotal.Reset();
    fGrandTotal.Reset();
    fUpdatedDateTime = DateTime();
    fCreatedDateTime = DateTime::Now();
    fSequenceReceipts.clear();
  }
  return true;
}

bool kPOSTotal::Update(zqReceiptType aType, Currency aAmount, Currency aTaxAmount,
                       Currency aTipAmount) {
  // Receipt types not listed change no total, but the update time below still changes.
  switch (aType) {
    case rt_Sale:
    case rt_InvoiceSale:
    case rt_InvoiceSaleFromReceipt:
      fDailyTotal.fSales.Update(aAmount, aTaxAmount, aTipAmount);
      break;
    case rt_Refund:
      fDailyTotal.fRefunds.Update(Absolute(aAmount), Absolute(aTaxAmount), Absolute(aTipAmount));
      break;
    case rt_Void:
      fDailyTotal.fVoids.Update(Absolute(aAmount), Absolute(aTaxAmount), Absolute(aTipAmount));
      break;
  }
  fUpdatedDateTime = DateTime::Now();
  return true;
}

std::int32_t kPOSTotal::SequenceReceipt(const std::string& aName) const {
  // The search is linear over at most kSequenceReceiptsKept entries. Names are unique because
  // SetSequenceReceipt removes any earlier entry first.
  for (const kPOSSequenceReceipt& item : fSequenceReceipts) {
    if (item.fSequenceName == aName) return item.fReceiptCounter;
  }
  return 0;
}

void kPOSTotal::SetSequenceReceipt(const std::string& aName, std::int32_t aCounter) {
  // Removing the name first and then inserting at the front keeps one entry per name, newest
  // first. With 16 entries and a new name, the new entry goes first and the 17th, the least
  // recently set, is dropped. With a name already present, the size stays the same and that name
  // moves to the front.
  std::erase_if(fSequenceReceipts,
                [&](const kPOSSequenceReceipt& aItem) { return aItem.fSequenceName == aName; });
  fSequenceReceipts.insert(fSequenceReceipts.begin(), {aName, aCounter});
  if (fSequenceReceipts.size() > kSequenceReceiptsKept) {
    fSequenceReceipts.resize(kSequenceReceiptsKept);
  }
}

bool kPOSTotal::Save() {
  // The folder is created first, so the first save into a new folder succeeds.
  counters::CreateFolder(fFolder);
  platform::WriteFileAtomically(FilePath(), ToXml());
  return true;
}

bool kPOSTotal::Archive() {
  const std::filesystem::path path = ArchiveFilePath();
  counters::CreateFolder(path.parent_path());
  platform::WriteFileAtomically(path, ToXml());
  return true;
}

bool kPOSTotal::DayClose() {
  // If the caller already holds the lock, it is neither taken nor released here. This lets
  // DayClose run inside a locked sequence of the caller's own.
  const bool locked = IsLocked();
  if (!locked) Lock();
  try {
    // Reloading under the lock includes totals that other processes saved after this object last
    // read the file. When the file exists, its values replace those held in memory.
    const bool loaded = Load();
    AddElements(fGrandTotal, fDailyTotal);
    // The Z number is raised before Archive. The journal copy is therefore named for this close
    // and holds the closed day's totals next to the new grand totals.
    fZReportNumber = AddCount(fZReportNumber, 1);
    Archive();
    // The daily totals are cleared only after the archive is written. If Archive throws, Save is
    // not reached and the file still holds the day's totals.
    fDailyTotal.Reset();
    Save();
    if (!locked) Unlock();
    return loaded;
  } catch (...) {
    // Only a lock taken here is released, and the exception is rethrown to the caller.
    if (!locked) Unlock();
    throw;
  }
}

void kPOSTotal::Lock() {
  counters::CreateFolder(fFolder);
  // The folder is created so the lock file can be made before any totals file exists.
  counters::LockWaiting(fLock, LockFilePath());
}

std::string kPOSTotal::ToXml() const {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child(kRoot);
  krptUtil::AddNode(root, "Store", fStore);
  krptUtil::AddNode(root, "Till", fTill);
  krptUtil::AddNode(root, "CreatedDateTime", counters::DateTimeText(fCreatedDateTime));
  krptUtil::AddNode(root, "UpdatedDateTime", counters::DateTimeText(fUpdatedDateTime));
  krptUtil::AddNode(root, "ZReportNumber", std::to_string(fZReportNumber));
  WriteElements(root, "DailyTotals", fDailyTotal);
  WriteElements(root, "GrandTotals", fGrandTotal);
  WriteSequenceReceipts(root, fSequenceReceipts);
  return SerializeXmlDocument(document);
}

void kPOSTotal::FromXml(std::string_view aXml) {
  const auto document = counters::ParseCountersFile(aXml, kKind, kRoot);
  const pugi::xml_node root = document->document_element();
  const kXmlLookup lookup(root);
  const std::string store = krptUtil::GetNodeValueAsString(lookup, "Store");
  const std::string till = krptUtil::GetNodeValueAsString(lookup, "Till");
  // A file of another store or till is refused, with both pairs named in the message, rather than
  // being loaded into this object.
  if (store != fStore || till != fTill) {
    throw Exception(std::string(kKind) + " of store [" + store + "] till [" + till +
                    "] found instead of store [" + fStore + "] till [" + fTill + "]");
  }
  // Everything is read before anything changes.
  const DateTime created = counters::ReadDateTime(lookup, "CreatedDateTime");
  const DateTime updated = counters::ReadDateTime(lookup, "UpdatedDateTime");
  const std::int32_t zReportNumber = krptUtil::GetNodeValueAsInteger(lookup, "ZReportNumber");
  const kPOSTotalElements daily = ReadElements(root, "DailyTotals");
  const kPOSTotalElements grand = ReadElements(root, "GrandTotals");
  std::vector<kPOSSequenceReceipt> sequenceReceipts = ReadSequenceReceipts(root);
  fCreatedDateTime = created;
  fUpdatedDateTime = updated;
  fZReportNumber = zReportNumber;
  fDailyTotal = daily;
  fGrandTotal = grand;
  fSequenceReceipts = std::move(sequenceReceipts);
}

}  // namespace zqrp
