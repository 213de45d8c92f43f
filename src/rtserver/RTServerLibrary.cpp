// The calls into the RT-server library and the answer documents it returns.

// The entry points' types only: the library makes its strings with base/Bstr.h.
#define ZQRP_PLUGIN_TYPES_ONLY
#include "ZQRP_PLUGINS.h"
#include "base/Bstr.h"
#include "base/Exception.h"
#include "base/Xml.h"
#include "platform/Settings.h"
#include "receipt/krptUtil.h"
#include "rtserver/RTServerEpson.h"

namespace zqrp {

namespace {

// Used when the constructor gets an empty name; platform::LibraryPathFor turns the name into the
// path that is loaded.
constexpr const char* kDefaultLibrary = "ZQRS_EPSRT90_20.dll";

// A required element of an answer document.
pugi::xml_node Required(const pugi::xml_node& aRoot, const char* aName) {
  // This checks only that the element is present; a missing one raises an Exception naming it,
  // e.g. "RT server answer without TillId".
  const pugi::xml_node node = aRoot.child(aName);
  if (!node) throw Exception("RT server answer without " + std::string(aName));
  return node;
}

std::string RequiredText(const pugi::xml_node& aRoot, const char* aName) {
  // Presence is checked first, so a missing element raises the Exception instead of being left to
  // the krptUtil reader, which then looks the element up again by name.
  Required(aRoot, aName);
  return krptUtil::GetNodeValueAsString(aRoot, aName);
}

std::int32_t RequiredInteger(const pugi::xml_node& aRoot, const char* aName) {
  Required(aRoot, aName);
  return krptUtil::GetNodeValueAsInteger(aRoot, aName);
}

Currency RequiredAmount(const pugi::xml_node& aRoot, const char* aName) {
  Required(aRoot, aName);
  return krptUtil::GetNodeValueAsCurrency(aRoot, aName);
}

}  // namespace

struct kRTServer_Epson::EntryPoints {
  tRTServer_OPENTILL openTill = nullptr;
  tRTServer_SIGNRECEIPT signReceipt = nullptr;
  tRTServer_CLOSETILL closeTill = nullptr;
  tRTServer_XREPORT xReport = nullptr;
};

bool kRTServerReceiptInfo::DeSerialize(const std::string& aXml) {
  const auto document = ParseXmlDocument(aXml);
  const pugi::xml_node root = document->document_element();
  // Fields are assigned in reading order, so when a later element is missing the earlier fields
  // already hold this answer's values when the Exception leaves.
  VATTotal = RequiredAmount(root, "VATTotal");
  RTServerSerialNumber = RequiredText(root, "ServerSerialNumber");
  RTTillId = RequiredText(root, "TillId");
  RTSignature = RequiredText(root, "Signature");
  RTnDoc = RequiredInteger(root, "nDoc");
  RTzRep = RequiredInteger(root, "zRep");
  // When there is no Headers element, the previous list stays. When there is one, the list is
  // refilled with the text of each child element, and non-element children such as comments are
  // skipped.
  if (const pugi::xml_node headers = root.child("Headers")) {
    Headers.clear();
    for (const pugi::xml_node header : headers.children()) {
      if (header.type() == pugi::node_element) Headers.push_back(krptUtil::GetElementText(header));
    }
  }
  return true;
}

bool kRTServerTillReportInfo::DeSerialize(const std::string& aXml) {
  const auto document = ParseXmlDocument(aXml);
  const pugi::xml_node root = document->document_element();
  TillSerialNumber = RequiredText(root, "TillSerialNumber");
  ServerSerialNumber = RequiredText(root, "ServerSerialNumber");
  nRecNumber = RequiredInteger(root, "nRecNumber");
  zRepNumber = RequiredInteger(root, "zRepNumber");
  // The date has no Required helper of its own, so presence is checked here before the value is
  // read as a DateTime.
  Required(root, "zRepDateTime");
  zRepDateTime = krptUtil::GetNodeValueAsDateTime(root, "zRepDateTime");
  DailyAmount = RequiredAmount(root, "DailyTotal");
  SalesAmount = RequiredAmount(root, "DailySales");
  VoidsAmount = RequiredAmount(root, "DailyVoids");
  RefundsAmount = RequiredAmount(root, "DailyRefunds");
  return true;
}

// Here fEntryPoints holds only null pointers, so OpenTill, SignReceipt and CloseTill return false,
// and XReport sets its own message.
kRTServer_Epson::kRTServer_Epson()
    : fRegional(platform::Settings::Current().regional),
      fEntryPoints(std::make_unique<EntryPoints>()) {}

// Delegating first creates fEntryPoints, so the resolved pointers have somewhere to go.
kRTServer_Epson::kRTServer_Epson(const std::string& aDLLName) : kRTServer_Epson() {
  const std::string name = aDLLName.empty() ? kDefaultLibrary : aDLLName;
  const std::string path = platform::LibraryPathFor(name);
  if (!fLibrary.Load(path)) {
    throw Exception("Unable to load library " + path + ". Error code: [" + fLibrary.Error() + "]");
  }
  // The casts rely on the types in ZQRP_PLUGINS.h matching the library's exports.
  fEntryPoints->openTill = reinterpret_cast<tRTServer_OPENTILL>(fLibrary.Symbol("OPENTILL"));
  if (!fEntryPoints->openTill)
    throw Exception("OPENTILL function not found in ZQRS_EPSRT90_20.dll");
  fEntryPoints->signReceipt =
      reinterpret_cast<tRTServer_SIGNRECEIPT>(fLibrary.Symbol("SIGNRECEIPT"));
  if (!fEntryPoints->signReceipt) {
    throw Exception("SIGNRECEIPT function not found in ZQRS_EPSRT90_20.dll");
  }
  fEntryPoints->closeTill = reinterpret_cast<tRTServer_CLOSETILL>(fLibrary.Symbol("CLOSETILL"));
  if (!fEntryPoints->closeTill) {
    throw Exception("CLOSETILL function not found in ZQRS_EPSRT90_20.dll");
  }
  // Unlike the other three, a missing XREPORT raises nothing; XReport then fails with its own
  // message.
  fEntryPoints->xReport = reinterpret_cast<tRTServer_XREPORT>(fLibrary.Symbol("XREPORT"));
}

// The library stays loaded for the life of the process: a plug-in may keep threads or state.
kRTServer_Epson::~kRTServer_Epson() {
  fLibrary.Detach();
}

bool kRTServer_Epson::Failed(std::int16_t aStatus, const kOwnedBstr& aError) {
  // Each library call passes through here, so LastStatus and ErrorMessage hold the last call's
  // status and error text, even after a success with status 0.
  fLastStatus = aStatus;
  fErrorMessage = aError.Text();
  return aStatus != 0;
}

bool kRTServer_Epson::OpenTill(const std::string& aBaseAddress, std::int32_t aPort,
                               const std::string& aUserName, const std::string& aPassword,
                               const std::string& aTillId) {
  // Without the entry point this returns false and leaves LastStatus and ErrorMessage as they
  // were.
  if (!fEntryPoints->openTill) return false;
  const kOwnedBstr address(aBaseAddress), user(aUserName), password(aPassword), till(aTillId);
  kOwnedBstr error;
  if (Failed(fEntryPoints->openTill(address.get(), aPort, user.get(), password.get(), till.get(),
                                    error.out()),
             error)) {
    return false;
  }
  fTillOpened = true;
  return true;
}

bool kRTServer_Epson::SignReceipt() {
  // This is cleared first, so AnswerError never describes an earlier signing.
  fAnswerError.clear();
  if (!fEntryPoints->signReceipt) return false;
  // This sends the last built document, so BuildXMLReceipt must run first; before a build or after
  // a failed one, fXml is empty.
  const kOwnedBstr receipt(fXml);
  kOwnedBstr info, error;
  if (Failed(fEntryPoints->signReceipt(receipt.get(), info.out(), error.out()), error)) {
    // The answer of a refused signing is not used, and a failing library seldom gives a whole
    // one: what cannot be read must not hide the refusal.
    try {
      ReceiptInfo.DeSerialize(info.Text());
    } catch (const std::exception& e) {
      fAnswerError = e.what();
    }
    return false;
  }
  // After a successful call, an unreadable answer raises out of SignReceipt instead of returning
  // false.
  ReceiptInfo.DeSerialize(info.Text());
  return true;
}

bool kRTServer_Epson::CloseTill() {
  if (!fEntryPoints->closeTill) return false;
  kOwnedBstr info, error;
  if (Failed(fEntryPoints->closeTill(info.out(), error.out()), error)) return false;
  // The till is marked closed before the report is read, so an unreadable report raises with the
  // till already closed.
  fTillOpened = false;
  TillReportInfo.DeSerialize(info.Text());
  return true;
}

bool kRTServer_Epson::XReport() {
  if (!fEntryPoints->xReport) {
    // Status 0 with a message tells a missing entry point apart from a refusal by the library,
    // which sets a non-zero status.
    fLastStatus = 0;
    fErrorMessage = "The RT-server library has no XREPORT";
    return false;
  }
  kOwnedBstr info, error;
  if (Failed(fEntryPoints->xReport(info.out(), error.out()), error)) return false;
  // As with CloseTill, a successful X report marks the till closed before its answer is read.
  fTillOpened = false;
  TillReportInfo.DeSerialize(info.Text());
  return true;
}

}  // namespace zqrp
