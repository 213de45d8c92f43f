/*
 * Lays out receipts through named layout formats and sends them to a printer that has no fiscal
 * memory. The constructor reads the handler's parameters, builds the print driver for the protocol
 * and adapts HTTP and spool handlers to it. A non-fiscal receipt runs BeginNonFiscal, then one
 * print call per message line, then EndNonFiscal. Each line call sets variables, prints a format
 * through the evaluator and removes the variables again. EndNonFiscal ends the page and passes the
 * output to SendDocument, which picks the transport by the I/O handler's type. GetReceiptText
 * reads the text driver: the main driver under the text protocol, a second text driver otherwise.
 */
#include "generic/GenericDriver.h"

#include <charconv>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "io/IOHandlerHTTP.h"
#include "io/IOHandlerSerial.h"
#include "io/IOHandlerSpool.h"
#include "io/IOHandlerTCP.h"
#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "platform/Utf8Path.h"
#include "printdrivers/EPosResponse.h"
#include "printdrivers/PrintDriverEscPos.h"
#include "printdrivers/PrintDriverImage.h"
#include "printdrivers/PrintDriverToshiba4610.h"
#include "printdrivers/PrintDriverePos.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

// The decimal text of an integer, as std::to_string writes it, held on the stack.
class DecimalText {
 public:
  // The text is not null-terminated, so View takes its length from fEnd. For -2147483648, to_chars
  // writes 11 characters and fEnd points at fText + 11.
  explicit DecimalText(std::int32_t aValue)
      : fEnd(std::to_chars(fText, fText + sizeof fText, aValue).ptr) {}
  // The view points into this object, so it is valid only while the object lives. In SetVar(...,
  // DecimalText(n).View()) the temporary lasts until SetVar returns.
  std::string_view View() const { return {fText, static_cast<std::size_t>(fEnd - fText)}; }

 private:
  char fText[12];  // a sign and ten digits
  char* fEnd;
};

// Used when the LineLength parameter is empty and the layout sets no positive length.
constexpr std::int32_t kDefaultLineLength = 46;
// The longest line a document may have: lines are padded and cut to the line length, so a length
// of millions of characters would make every line that long.
constexpr std::int32_t kMaxLineLength = 1000;
// The formats of message lines by section (lead, body, trail), of non-fiscal and fiscal receipts.
constexpr const char* kNonFiscalMessageFormats[] = {"NFLeadMessage", "NFLine", "NFTrailMessage"};
// Both tables are indexed by a message line's Section, so the section must be 0, 1 or 2.
constexpr const char* kFiscalMessageFormats[] = {"LeadMessage", "Line", "TrailMessage"};
// Error code recorded when the print driver could not deliver the document.
constexpr std::int32_t kSendErrorCode = -1;

// Matching ignores case, so "EscPos" gives pr_ESCPOS. An unknown name throws, and the message
// quotes the spelling as given.
zqGeneric_Protocol DecodeProtocol(const std::string& aValue) {
  const std::string lower = LowerCase(aValue);
  if (lower == "epos") return pr_ePOS;
  if (lower == "escpos") return pr_ESCPOS;
  if (lower == "image") return pr_Image;
  if (lower == "toshiba4610") return pr_Toshiba4610;
  if (lower == "text") return pr_Text;
  throw Exception("Protocol [" + aValue + "] not supported");
}

// The print driver of a protocol in its output mode.
std::unique_ptr<kPrintDriver> CreatePrintDriver(zqGeneric_Protocol aProtocol) {
  std::unique_ptr<kPrintDriver> driver;
  // ePOS, text and image drivers produce a string, while ESC/POS and Toshiba produce bytes.
  // SendDocument depends on this: HTTP accepts only string output.
  switch (aProtocol) {
    case pr_ePOS:
      driver = std::make_unique<kPrintDriverePos>();
      driver->SetOutputMode(omString);
      break;
    case pr_ESCPOS:
      driver = std::make_unique<kPrintDriverEscPos>();
      driver->SetOutputMode(omBytes);
      break;
    case pr_Text:
      driver = std::make_unique<kPrintDriverText>();
      driver->SetOutputMode(omString);
      break;
    case pr_Image:
      driver = std::make_unique<kPrintDriverImage>();
      driver->SetOutputMode(omString);
      break;
    case pr_Toshiba4610:
      driver = std::make_unique<kPrintDriverToshiba4610>();
      driver->SetOutputMode(omBytes);
      break;
  }
  return driver;
}

}  // namespace

// Each field holds what Resolve gives for its name, fetched once here. The totals read the
// variables that exclude subtotal discounts, and each negated form is its own variable, named with
// a leading minus.
kFiscalPrinter_GENERIC::LineVariables::LineVariables(const layout::VariableList& aVars)
    : Code(aVars.Resolve("Code")),
      Description(aVars.Resolve("Description")),
      Quantity(aVars.Resolve("Quantity")),
      UOM(aVars.Resolve("UOM")),
      Price(aVars.Resolve("Price")),
      Amount(aVars.Resolve("Amount")),
      Department(aVars.Resolve("Department")),
      TaxCode(aVars.Resolve("TaxCode")),
      FreeOfCharge(aVars.Resolve("FreeOfCharge")),
      Total(aVars.Resolve("TotalNoSubtotalDiscounts")),
      TotalNegated(aVars.Resolve("-TotalNoSubtotalDiscounts")),
      Percentage(aVars.Resolve("TotalNoSubtotalDiscountsPercentage")),
      PercentageNegated(aVars.Resolve("-TotalNoSubtotalDiscountsPercentage")),
      NetAmount(aVars.Resolve("NetAmountNoSubTotalDiscounts")),
      Value(aVars.Resolve("Value")),
      Size(aVars.Resolve("Size")),
      Alignment(aVars.Resolve("Alignment")),
      Effects(aVars.Resolve("Effects")),
      Line(aVars.Resolve("#line")) {}

// Replaces the sequence the constructor made with one kept in aFolder; the previous sequence is
// dropped.
void kFiscalPrinter_GENERIC::UseTotalsFolder(const std::filesystem::path& aFolder) {
  fPOSSequence = std::make_unique<kPOSSequence>(aFolder);
}

// Parameters are read first, because the protocol chooses the driver and the line length must be
// known before the driver is sized.
kFiscalPrinter_GENERIC::kFiscalPrinter_GENERIC(kReceiptPrinterHandler& aHandler)
    : kFiscalPrinterDevice(aHandler), fEvaluator(*this) {
  fPOSSequence = std::make_unique<kPOSSequence>();
  fCapabilities = {};
  fCapabilities.Include(fpc_SupportSpecialChars);

  fDeviceModel = LowerCase(aHandler.GetParameter("DeviceModel"));
  fNumberingSequence = StringToCounterRules(aHandler.GetParameter("NumberingSequence"));
  fLocalXZReport = LowerCase(aHandler.GetParameter("XZReport")) == "true";
  fReceiptServerURL = aHandler.GetParameter("MailReceiptServerURL");
  fDialect = aHandler.GetParameter("Dialect");
  // A missing Protocol throws here; a protocol that is present but unknown throws in
  // DecodeProtocol.
  if (!aHandler.ParameterExists("Protocol")) throw Exception("Protocol not specified");
  const std::string protocol = aHandler.GetParameter("Protocol");
  fProtocol = DecodeProtocol(protocol);
  // An empty value gives 46. Any other value is taken as is; its range is checked only when a
  // document begins.
  const std::string lineLength = aHandler.GetParameter("LineLength");
  fDefaultLineLength =
      lineLength.empty() ? kDefaultLineLength : krptUtil::TextToInteger(lineLength);

  // The dialect is passed on once the driver exists. UpdateLineLength then sizes the image driver,
  // if there is one.
  fPrintDriver = CreatePrintDriver(fProtocol);
  fPrintDriver->SetDialect(fDialect);
  UpdateLineLength();

  fPrintDriverText = std::make_unique<kPrintDriverText>();
  // The display size is fixed at 2 lines of 20 characters; nothing reads it from the parameters.
  fDisplayLineCount = 2;
  fDisplayLineLength = 20;

  // An ePOS-Print printer takes its requests on its service path, as an XML body.
  if (auto* http = dynamic_cast<kIOHandler_HTTP*>(fIOHandler.get()); http && fProtocol == pr_ePOS) {
    http->SetURL(http->URL() + "/cgi-bin/epos/service.cgi");
    http->SetContentType("text/xml; charset=utf-8");
  }
  // A print queue takes the page bitmap of the image protocol, and the commands of the others
  // as they are.
  if (auto* spool = dynamic_cast<kIOHandler_Spool*>(fIOHandler.get());
      spool && fProtocol != pr_Image) {
    spool->SetOutputType(zqSpoolOutputType::Raw);
  }

  // Mail receipts are queued under the mailQueue folder from the current settings and delivered to
  // the MailReceiptServerURL parameter.
  fMailThread = std::make_unique<kReceiptSendMailThread>(
      kMailQueueFolders::FromRoot(platform::Utf8Path(platform::Settings::Current().mailQueue)),
      fReceiptServerURL);
}

kFiscalPrinter_GENERIC::~kFiscalPrinter_GENERIC() = default;

// The text protocol gives an empty string, not "text", so DecodeProtocol cannot read this result
// back for it.
std::string kFiscalPrinter_GENERIC::ProtocolToText(zqGeneric_Protocol aProtocol) {
  switch (aProtocol) {
    case pr_ePOS:
      return "epos";
    case pr_ESCPOS:
      return "escpos";
    case pr_Image:
      return "image";
    case pr_Toshiba4610:
      return "toshiba4610";
    case pr_Text:
      break;
  }
  return {};
}

// Null under the text protocol: the main driver already is the text driver, so there is no second
// copy to feed.
kPrintDriver* kFiscalPrinter_GENERIC::TextDriver() {
  return fProtocol == pr_Text ? nullptr : fPrintDriverText.get();
}

// The driver whose content GetReceiptText returns; it matches the choice made in TextDriver.
const kPrintDriver& kFiscalPrinter_GENERIC::TextCopy() const {
  if (fProtocol == pr_Text) return *fPrintDriver;
  return *fPrintDriverText;
}

void kFiscalPrinter_GENERIC::LogInfo(std::string_view aTag, std::string_view aText) {
  fIOHandler->WriteLog(let_info, aTag, aText);
}

// A positive length in the layout overrides the parameter. For example, layout 0 and parameter 42
// give 42; layout 32 and parameter 42 give 32. Only the image driver is told the length.
void kFiscalPrinter_GENERIC::UpdateLineLength() {
  const std::int32_t layoutLength = fLayout.Aspect().fLineLength;
  fLineLength = layoutLength > 0 ? layoutLength : fDefaultLineLength;
  if (fProtocol == pr_Image) {
    static_cast<kPrintDriverImage&>(*fPrintDriver).SetCharsPerLine(fLineLength);
  }
}

void kFiscalPrinter_GENERIC::SetVar(std::string_view aName, std::string_view aValue) {
  fVars.Set(aName, aValue);
}

void kFiscalPrinter_GENERIC::PrintFormat(std::string_view aName, std::string_view aVariant) {
  fEvaluator.PrintFormat(aName, aVariant);
}

// The layout is loaded before the length is checked, because the layout may carry its own length.
void kFiscalPrinter_GENERIC::BeginPrintDocument(std::string_view aLayoutName) {
  fLayout.Load(aLayoutName);
  UpdateLineLength();
  // Checked before anything is drawn: a length below 1 would print every line empty.
  if (fLineLength < 1 || fLineLength > kMaxLineLength) {
    // With no layout length and a LineLength parameter of 0, the message reads "LineLength [0] is
    // not valid: a line holds 1 to 1000 characters". When the layout supplied the length, its name
    // is added.
    const std::string length = "LineLength [" + std::to_string(fLineLength) + "]";
    throw Exception(
        (fLayout.Aspect().fLineLength > 0 ? length + " of layout [" + fLayout.DocumentName() + "]"
                                          : length) +
        " is not valid: a line holds 1 to " + std::to_string(kMaxLineLength) + " characters");
  }
  // Drops the variables of the previous document so none of them reach the new one.
  fVars.Clear();
  if (fProtocol != pr_Text) fPrintDriverText->BeginDocument();
  fPrintDriver->BeginDocument();
  fPrintDriver->BeginPage();
  fPrintDriver->SetPrintMode(pdpm_cutter);
  fPrintDriver->SetLineSpacing(pdls_Narrow);
  // The layout's one charset name serves as both the character set and the code page.
  const std::string charset = fLayout.Aspect().fCharset;
  fPrintDriver->SetCharacterSet(charset);
  fPrintDriver->SetCodePage(charset);
}

bool kFiscalPrinter_GENERIC::SendDocument() {
  if (auto* tcp = dynamic_cast<kIOHandler_TCP*>(fIOHandler.get())) {
    // The driver's TCPPrint is given the host and port itself, so the handler's own open
    // connection is closed first.
    if (tcp->GetConnected()) tcp->Disconnect();
    const bool sent = fPrintDriver->TCPPrint(tcp->Host(), tcp->Port());
    if (!sent) fIOHandler->SetCustomError(kSendErrorCode, fPrintDriver->ErrorMessage());
    return sent;
  }
  if (auto* http = dynamic_cast<kIOHandler_HTTP*>(fIOHandler.get())) {
    // ESC/POS and Toshiba drivers produce bytes, so over HTTP they throw instead of returning
    // false.
    if (fPrintDriver->OutputMode() != omString) {
      throw Exception("HTTP does not support OutputMode=Bytes");
    }
    if (!http->Write(fPrintDriver->OutputText())) return false;
    // Only an ePOS answer is parsed. For the other protocols, a successful write counts as
    // printed.
    return fProtocol == pr_ePOS ? CheckEPOSResponse(http->Response()) : true;
  }
  if (auto* spool = dynamic_cast<kIOHandler_Spool*>(fIOHandler.get())) {
    // Byte output goes out as is, whatever the spool output type.
    if (fPrintDriver->OutputMode() == omBytes) return spool->WriteBytes(fPrintDriver->RawBytes());
    // The constructor switches every protocol except image to Raw, so Normal is expected with the
    // image driver. Its page is passed as the bitmap; any other driver passes null.
    if (spool->OutputType() == zqSpoolOutputType::Normal) {
      const auto* image = dynamic_cast<const kPrintDriverImage*>(fPrintDriver.get());
      spool->SetBitmap(image ? &image->Page() : nullptr);
      return spool->Write(fPrintDriver->OutputText());
    }
    // Raw text goes out in code page 1253, without its last line break.
    spool->SetCodePage(1253);
    std::string text = fPrintDriver->OutputText();
    // Only one final pair is cut: "A\r\nB\r\n" is sent as "A\r\nB", and a text without a final
    // "\r\n" is sent unchanged.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
      text.resize(text.size() - 2);
    return spool->Write(text);
  }
  // A serial printer gets what a TCP printer gets: the bytes, or the text in code page 858 with
  // a final line break. A write that fails or times out is the call's error.
  if (auto* serial = dynamic_cast<kIOHandler_Serial*>(fIOHandler.get())) {
    try {
      const bool sent = fPrintDriver->OutputMode() == omBytes
                            ? serial->WriteBytes(fPrintDriver->RawBytes())
                            : serial->WriteBytes(platform::EncodeToCodePage(
                                  fPrintDriver->OutputText() + "\r\n", 858));
      // A WriteBytes call that returns false is reported as a timeout.
      if (sent) return true;
      fIOHandler->SetCustomError(kSendErrorCode, "Write to com port timed out.");
    } catch (const std::exception& error) {
      fIOHandler->SetCustomError(kSendErrorCode, error.what());
    }
    return false;
  }
  // OPOS, COM and library connections do not take a printed document.
  return false;
}

// A response that cannot be read records -1. A response with no ePOS-Print answer, or with a
// failed one, records -2.
bool kFiscalPrinter_GENERIC::CheckEPOSResponse(const std::string& aXml) {
  kEPosResponse response;
  try {
    response = ReadEPosResponse(aXml);
  } catch (const std::exception& error) {
    fIOHandler->SetCustomError(-1, error.what());
    return false;
  }
  // An answer that is not the service's (a proxy's page, another service) says nothing of the
  // document: it is not taken as printed.
  if (!response.fFound) {
    fIOHandler->SetCustomError(-2, "The printer's answer holds no ePOS-Print response");
    return false;
  }
  if (!response.fSuccess) {
    // The message comes from the device's error code, decoded by the ePOS driver.
    fIOHandler->SetCustomError(-2, kPrintDriverePos::DecodeError(response.fCode));
    return false;
  }
  return true;
}

// Non-fiscal receipt, display and drawer.

bool kFiscalPrinter_GENERIC::BeginNonFiscal(kNFReceipt& aNFReceipt) {
  aNFReceipt.SupportSpecialChars = fCapabilities.Contains(fpc_SupportSpecialChars);
  fEvaluator.ClearLineBuffer();
  // A receipt with no layout name uses "DocumentLayout".
  BeginPrintDocument(aNFReceipt.Layout.empty() ? "DocumentLayout" : aNFReceipt.Layout);
  fNoFiscalOpen = true;

  SetVar("StoreCode", aNFReceipt.StoreCode);
  SetVar("TillCode", aNFReceipt.TillCode);
  SetVar("Number", aNFReceipt.ReceiptNumber);
  SetVar("DateTime", FormatIsoDateTime(aNFReceipt.ReceiptDateTime));
  SetVar("CountryCode", aNFReceipt.CountryCode);
  SetVar("CompanyCode", aNFReceipt.CompanyCode);
  SetVar("OperatorCode", aNFReceipt.OperatorCode);

  // The header format sees line number 0, as do the heads and feet of message blocks.
  SetVar("#line", "0");
  PrintFormat("NFReceiptH");
  if (!aNFReceipt.HeaderLines.empty()) {
    PrintMessageBlock(aNFReceipt.HeaderLines, "NFLeadMessagesH", "NFLeadMessagesF");
  }
  // The lines header format must see no text styling still set from before.
  fVars.Remove("Effects");
  fVars.Remove("Alignment");
  fVars.Remove("Size");
  PrintFormat("NFLinesH");
  return true;
}

// #line counts the lines of the block from 1 and is reset to 0 around the head and foot formats.
void kFiscalPrinter_GENERIC::PrintMessageBlock(const kReceiptMessageLines& aLines,
                                               std::string_view aHeadFormat,
                                               std::string_view aFootFormat, bool aWithImages) {
  SetVar(fLineVars.Line, "0");
  PrintFormat(aHeadFormat);
  int position = 0;
  for (const auto& line : aLines) {
    // The count goes up before the line's kind is checked, so a skipped line still uses a number.
    // For text, image, text with images off, the lines print as 1 and 3.
    SetVar(fLineVars.Line, DecimalText(++position).View());
    // Text lines, the usual kind, are recognised first.
    if (auto* text = dynamic_cast<kReceiptMessageTextLine*>(line.get())) {
      PrintNonFiscalText(nullptr, *text);
    } else if (auto* barcode = dynamic_cast<kReceiptMessageBarcodeLine*>(line.get())) {
      PrintNonFiscalBarcode(nullptr, *barcode);
    } else if (auto* image = dynamic_cast<kReceiptMessageImageLine*>(line.get());
               image && aWithImages) {
      // Header and footer pictures (logos) of non-fiscal receipts are printed like body
      // pictures; those of fiscal receipts are passed over.
      PrintNonFiscalImage(nullptr, *image);
    }
  }
  SetVar(fLineVars.Line, "0");
  PrintFormat(aFootFormat);
}

bool kFiscalPrinter_GENERIC::PrintNonFiscalText(kReceipt*, kReceiptMessageTextLine& aLine) {
  // The texts are set from views: a message line copies none of them on the way.
  std::string normalized;
  SetVar(fLineVars.Value, aLine.ValueView(normalized));
  SetVar(fLineVars.Size, DecimalText(aLine.Size).View());
  SetVar(fLineVars.Alignment, krptUtil::AlignmentText(aLine.Alignment));
  SetVar(fLineVars.Effects, krptUtil::EncodeEffects(aLine.Effects));
  // NFOwner wins over Owner. A line with neither owner prints nothing, but its variables are still
  // set and removed.
  if (aLine.NFOwner) {
    PrintFormat(kNonFiscalMessageFormats[aLine.Section], "text");
  } else if (aLine.Owner) {
    PrintFormat(kFiscalMessageFormats[aLine.Section], "text");
  }
  // Removed so that the next line or format does not inherit this line's text or styling.
  fVars.Remove(fLineVars.Value);
  fVars.Remove(fLineVars.Size);
  fVars.Remove(fLineVars.Alignment);
  fVars.Remove(fLineVars.Effects);
  return true;
}

// Barcodes always use the non-fiscal format of their section, whichever receipt owns the line.
bool kFiscalPrinter_GENERIC::PrintNonFiscalBarcode(kReceipt*, kReceiptMessageBarcodeLine& aLine) {
  SetVar("Value", aLine.RawValue());
  SetVar("Alignment", krptUtil::EncodeAlignment(aLine.Alignment));
  SetVar("BarcodeType", krptUtil::EncodeBarcodeType(aLine.BarcodeType));
  SetVar("HRI", krptUtil::BooleanToText(aLine.HRI));
  SetVar("QRCodeMinVersion", std::to_string(aLine.QRCodeMinVersion));
  PrintFormat(kNonFiscalMessageFormats[aLine.Section], "barcode");
  fVars.Remove("HRI");
  fVars.Remove("Value");
  fVars.Remove("Alignment");
  fVars.Remove("BarcodeType");
  return true;
}

bool kFiscalPrinter_GENERIC::PrintNonFiscalImage(kReceipt*, kReceiptMessageImageLine& aLine) {
  SetVar("Value", aLine.Value());
  SetVar("Source", krptUtil::EncodeImageSource(aLine.Source));
  SetVar("Alignment", krptUtil::EncodeAlignment(aLine.Alignment));
  // Like barcodes, images always use the non-fiscal format of their section.
  PrintFormat(kNonFiscalMessageFormats[aLine.Section], "image");
  fVars.Remove("Value");
  fVars.Remove("Source");
  fVars.Remove("Alignment");
  return true;
}

bool kFiscalPrinter_GENERIC::EndNonFiscal(kNFReceipt& aNFReceipt) {
  if (!aNFReceipt.FooterLines.empty()) {
    PrintMessageBlock(aNFReceipt.FooterLines, "NFTrailMessagesH", "NFTrailMessagesF");
  }
  // The footer format sees line number 0, like the header.
  SetVar("#line", "0");
  PrintFormat("NFReceiptF");
  fPrintDriver->EndPage();
  // The receipt's result is whatever the transport reports; printing the formats does not change
  // it.
  return SendDocument();
}

// The drawer is opened by a separate one-page document in tear-off mode, sent on its own. The
// drawer number is ignored, and the text driver is not started.
bool kFiscalPrinter_GENERIC::OpenDrawer(std::int32_t) {
  fPrintDriver->SetPrintMode(pdpm_tearoff);
  fPrintDriver->BeginDocument();
  fPrintDriver->BeginPage();
  fPrintDriver->OpenDrawer();
  fPrintDriver->EndPage();
  return SendDocument();
}

// No drawer sensor is read: every drawer is reported closed.
bool kFiscalPrinter_GENERIC::GetDrawerStatus(std::int32_t, bool& aIsOpen) {
  aIsOpen = false;
  return true;
}

bool kFiscalPrinter_GENERIC::ClearDisplay() {
  return true;
}

bool kFiscalPrinter_GENERIC::WriteDisplayLines(kReceiptMessageLines&) {
  return true;
}

// The reference is ignored: the text is the last document held by the text driver, one "\r\n"
// after each line. An empty content gives an empty text.
bool kFiscalPrinter_GENERIC::GetReceiptText(kReceiptReference&, std::string& aText) {
  aText.clear();
  for (const std::string& line : TextCopy().ContentText()) aText.append(line).append("\r\n");
  return true;
}

// The numbers are returned as decimal text, and the serial number as stored.
bool kFiscalPrinter_GENERIC::GetLastDocumentInfo(DateTime& aDateTime, std::string& aNumber,
                                                 std::string& aSerialNumber,
                                                 std::string& aEJClosingNumber,
                                                 std::string& aEJNumber) {
  aDateTime = fLastReceiptDateTime;
  aNumber = std::to_string(fLastReceiptNumber);
  aSerialNumber = fSerialNumber;
  aEJClosingNumber = std::to_string(fLastReceiptEJClosingNumber);
  aEJNumber = std::to_string(fLastReceiptEJNumber);
  return true;
}

// Device operations without a device behind them.

bool kFiscalPrinter_GENERIC::Reconnect() {
  return true;
}
// There is no fiscal memory, so the call fails and leaves its output unset.
bool kFiscalPrinter_GENERIC::GetRemainingFiscalMemory(std::int32_t&) {
  return false;
}
// Only the date and time are filled in, with the current time; the other outputs are left as
// passed.
bool kFiscalPrinter_GENERIC::GetDeviceStatus(bool&, DateTime& aDateTime, std::string&, std::string&,
                                             std::string&, bool&, bool&, bool&, bool&, bool&,
                                             bool&) {
  aDateTime = DateTime::Now();
  return true;
}
bool kFiscalPrinter_GENERIC::GetDateTime(DateTime& aDateTime) {
  aDateTime = DateTime::Now();
  return true;
}
bool kFiscalPrinter_GENERIC::SetDateTime(DateTime) {
  return true;
}
bool kFiscalPrinter_GENERIC::SetTrainingMode(bool) {
  return true;
}
bool kFiscalPrinter_GENERIC::ReadVatTable() {
  return true;
}
bool kFiscalPrinter_GENERIC::WriteVatTable(kVatTable&) {
  return true;
}
bool kFiscalPrinter_GENERIC::ReadDeptTable() {
  return true;
}
bool kFiscalPrinter_GENERIC::WriteEATable(kEconomicActivityTable&) {
  return true;
}
bool kFiscalPrinter_GENERIC::ReadEATable() {
  return true;
}
bool kFiscalPrinter_GENERIC::WriteDeptTable(kDeptTable&) {
  return true;
}
bool kFiscalPrinter_GENERIC::ProcessPayment(kPaymentReceipt&) {
  // Payments throw instead of returning false, so callers see an exception.
  throw Exception("PAY is not supported");
}
bool kFiscalPrinter_GENERIC::EJReportZReports(zqEJReportDestination, DateTime, DateTime,
                                              std::string&) {
  return true;
}
bool kFiscalPrinter_GENERIC::EJReportFiscalReceipts(zqEJReportDestination, std::int32_t,
                                                    std::int32_t, DateTime, DateTime,
                                                    std::string&) {
  return true;
}
bool kFiscalPrinter_GENERIC::EJReportNonFiscalReceipts(zqEJReportDestination, std::int32_t,
                                                       std::int32_t, DateTime, DateTime,
                                                       std::string&) {
  return true;
}
bool kFiscalPrinter_GENERIC::EJReportCreditNotes(zqEJReportDestination, std::int32_t, std::int32_t,
                                                 DateTime, DateTime, std::string&) {
  return true;
}
bool kFiscalPrinter_GENERIC::EJReportInvoices(zqEJReportDestination, std::int32_t, std::int32_t,
                                              DateTime, DateTime, std::string&) {
  return true;
}
// No journal files exist: the count is set to 0 and the call reports failure.
bool kFiscalPrinter_GENERIC::GetEJFiles(zqEJFilesRequestType, DateTime, DateTime,
                                        const std::string&, std::int32_t& aFileCount) {
  aFileCount = 0;
  return false;
}
bool kFiscalPrinter_GENERIC::IsConnected() {
  return true;
}
// Fails without touching the reference.
bool kFiscalPrinter_GENERIC::ReadLotteryReceiptStatus(kReceiptReference&) {
  return false;
}
void kFiscalPrinter_GENERIC::Init() {}

}  // namespace zqrp
