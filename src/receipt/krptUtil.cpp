#include "receipt/krptUtil.h"

#include <array>
#include <charconv>
#include <limits>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "platform/CodePage.h"
#include "platform/Settings.h"

namespace zqrp {

namespace {

// The ordinal whose text equals the lower-cased input; raises aMessage (with "%s" replaced by
// the lower-cased input) when none does.
template <typename Enum, std::size_t N>
Enum Decode(std::string_view aText, const std::array<const char*, N>& aTexts,
            const char* aMessage) {
  const std::string lower = LowerCase(aText);
  for (std::size_t i = 0; i < N; ++i) {
    if (lower == aTexts[i]) return static_cast<Enum>(i);
  }
  throw Exception(ReplaceAll(aMessage, "%s", lower));
}

template <std::size_t N>
std::string Encode(int aValue, const std::array<const char*, N>& aTexts) {
  return aValue >= 0 && static_cast<std::size_t>(aValue) < N
             ? aTexts[static_cast<std::size_t>(aValue)]
             : std::string();
}

constexpr std::array<const char*, 5> kReceiptTypeIn = {"sale", "refund", "void", "invoicesale",
                                                       "invoicesalefromreceipt"};
constexpr std::array<const char*, 5> kReceiptTypeOut = {"Sale", "Refund", "Void", "InvoiceSale",
                                                        "InvoiceSaleFromReceipt"};
constexpr std::array<const char*, 18> kLineTypes = {"productsale",
                                                    "productreturn",
                                                    "weightedproductsale",
                                                    "vouchersale",
                                                    "voucherredeem",
                                                    "giftcardsale",
                                                    "giftcardredeem",
                                                    "subtotal",
                                                    "text",
                                                    "discountamount",
                                                    "discountpercentage",
                                                    "discountamountonsubtotal",
                                                    "discountpercentageonsubtotal",
                                                    "markupamount",
                                                    "markuppercentage",
                                                    "markupamountonsubtotal",
                                                    "markuppercentageonsubtotal",
                                                    "collectamount"};
constexpr std::array<const char*, 12> kPaymentTypes = {
    "cash",    "cheque",           "creditcard",       "debitcard",
    "credit",  "creditonproducts", "creditonservices", "giftcard",
    "voucher", "mealvoucher",      "nhscard",          "change"};
constexpr std::array<const char*, 2> kTaxTypeIn = {"vat", "salestax"};
constexpr std::array<const char*, 2> kTaxTypeOut = {"VAT", "SalesTax"};
constexpr std::array<const char*, 4> kReferenceTypeOut = {"OriginalReceipt", "EFTReceipt",
                                                          "NotAvailable", "Empties"};
constexpr std::array<const char*, 3> kCustomerIdTypes = {"", "passport", "nationalid"};
constexpr std::array<const char*, 4> kAlignments = {"", "right", "center", "left"};
constexpr std::array<const char*, 8> kBarcodeTypes = {
    "ean13", "ean8", "code39", "code128", "qrcode", "upca", "upce", "interleaved2of5"};
constexpr std::array<const char*, 8> kEffects = {"bold",         "italic",      "underline",
                                                 "doubleheight", "doublewidth", "doublesize",
                                                 "invertcolors", "condensed"};
constexpr std::array<const char*, 2> kImageSources = {"resource", "filesystem"};
constexpr std::array<const char*, 5> kEJReportTypes = {"zreport", "fiscalreceipt",
                                                       "nonfiscalreceipt", "creditnote", "invoice"};
constexpr std::array<const char*, 2> kEJDestinations = {"printer", "memory"};
constexpr std::array<const char*, 1> kEJRequestTypes = {"xml"};

// The text of the first child element aName: absent → nullopt-like flag; raises the cause
// "element content" when it holds elements.
struct ChildText {
  bool present = false;
  bool hasText = false;
  std::string text;
};

// Appends the text of an element; false when it holds child elements.
bool AppendText(const pugi::xml_node& aElement, std::string& aText, bool& aHasText) {
  // The usual case: one text node.
  const pugi::xml_node first = aElement.first_child();
  if (first && !first.next_sibling() && first.type() == pugi::node_pcdata) {
    aText += first.value();
    aHasText = true;
    return true;
  }
  for (const pugi::xml_node part : aElement.children()) {
    if (part.type() == pugi::node_element) return false;
    if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) {
      aText += part.value();
      aHasText = true;
    }
  }
  return true;
}

constexpr const char* kElementContent = "The element holds child elements instead of text";

ChildText ReadChild(const kXmlLookup& aParent, const char* aName, const char* aKind) {
  ChildText result;
  const pugi::xml_node child = aParent.child(aName);
  if (!child) return result;
  result.present = true;
  if (!AppendText(child, result.text, result.hasText)) {
    throw Exception(std::string("Error in processing node ") + aName + " as " + aKind + ".\r\n" +
                    kElementContent);
  }
  result.hasText = result.hasText && !result.text.empty();
  return result;
}

[[noreturn]] void Fail(const char* aName, const char* aKind, const std::string& aCause) {
  throw Exception(std::string("Error in processing node ") + aName + " as " + aKind + ".\r\n" +
                  aCause);
}

// Walks the subtree without recursion, so that deeply nested input cannot exhaust the stack.
void ChangeEncoding(pugi::xml_node aNode, bool aGreek, int aAnsiCodePage) {
  pugi::xml_node node = aNode.first_child();
  while (node) {
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    if (*node.value() != '\0') {
      const std::string bytes = platform::EncodeToCodePage(node.value(), aAnsiCodePage);
      node.set_value(platform::DecodeFromCodePage(bytes, aGreek ? 1253 : aAnsiCodePage).c_str());
    }
    while (node && node != aNode && !node.next_sibling()) node = node.parent();
    if (!node || node == aNode) break;
    node = node.next_sibling();
  }
}

}  // namespace

zqReceiptType krptUtil::DecodeReceiptType(std::string_view aText) {
  return Decode<zqReceiptType>(aText, kReceiptTypeIn, "ReceiptType %s is invalid");
}
std::string krptUtil::EncodeReceiptType(zqReceiptType aValue) {
  return Encode(aValue, kReceiptTypeOut);
}
zqReceiptLineType krptUtil::DecodeLineType(std::string_view aText) {
  return Decode<zqReceiptLineType>(aText, kLineTypes, "LineType %s is invalid");
}
std::string krptUtil::EncodeLineType(zqReceiptLineType aValue) {
  return Encode(aValue, kLineTypes);
}
zqReceiptPaymentType krptUtil::DecodePaymentType(std::string_view aText) {
  return Decode<zqReceiptPaymentType>(aText, kPaymentTypes, "PaymentType %s is invalid");
}
std::string krptUtil::EncodePaymentType(zqReceiptPaymentType aValue) {
  return Encode(aValue, kPaymentTypes);
}
zqReceiptTaxType krptUtil::DecodeTaxType(std::string_view aText) {
  return Decode<zqReceiptTaxType>(aText, kTaxTypeIn, "TaxType %s is invalid");
}
std::string krptUtil::EncodeTaxType(zqReceiptTaxType aValue) {
  return Encode(aValue, kTaxTypeOut);
}
zqReceiptReferenceType krptUtil::DecodeReferenceType(std::string_view aText) {
  const std::string lower = LowerCase(aText);
  if (lower == "eftreceipt") return rrt_EFTReceipt;
  if (lower == "notavailable") return rrt_NotAvailable;
  if (lower == "empties") return rrt_Empties;
  return rrt_OriginalReceipt;
}
std::string krptUtil::EncodeReferenceType(zqReceiptReferenceType aValue) {
  return Encode(aValue, kReferenceTypeOut);
}
zqReceiptCustomerIdType krptUtil::DecodeCustomerIdType(std::string_view aText) {
  if (LowerCase(aText) == "na") return cid_NA;
  return Decode<zqReceiptCustomerIdType>(aText, kCustomerIdTypes, "CustomerIdType %s is invalid");
}
std::string krptUtil::EncodeCustomerIdType(zqReceiptCustomerIdType aValue) {
  return Encode(aValue, kCustomerIdTypes);
}
zqReceiptLineAttribute krptUtil::DecodeLineAttribute(std::string_view aText) {
  return LowerCase(aText) == "product" ? rla_Product : rla_Service;
}
zqReceiptMessageLineAlignment krptUtil::DecodeAlignment(std::string_view aText) {
  if (aText.empty()) throw Exception("Alignment  is invalid");
  return Decode<zqReceiptMessageLineAlignment>(aText, kAlignments, "Alignment %s is invalid");
}
void krptUtil::EncodeAlignment(zqReceiptMessageLineAlignment aValue, std::string& aOutput) {
  if (aValue != la_none) aOutput = Encode(aValue, kAlignments);
}
std::string krptUtil::EncodeAlignment(zqReceiptMessageLineAlignment aValue) {
  std::string text;
  EncodeAlignment(aValue, text);
  return text;
}
zqReceiptMessageBarcodeType krptUtil::DecodeBarcodeType(std::string_view aText) {
  return Decode<zqReceiptMessageBarcodeType>(aText, kBarcodeTypes, "BarcodeType %s is invalid");
}
std::string krptUtil::EncodeBarcodeType(zqReceiptMessageBarcodeType aValue) {
  return Encode(aValue, kBarcodeTypes);
}
zqReceiptMessageLineEffect krptUtil::DecodeEffect(std::string_view aText) {
  return Decode<zqReceiptMessageLineEffect>(aText, kEffects, "Effect %s is invalid");
}
std::string krptUtil::EncodeEffect(zqReceiptMessageLineEffect aValue) {
  return Encode(aValue, kEffects);
}
zqReceiptMessageLineEffectSet krptUtil::DecodeEffects(std::string_view aText) {
  zqReceiptMessageLineEffectSet effects;
  for (int field = 1;; ++field) {
    const std::string item = GetToken(aText, field, ',');
    if (item.empty()) break;
    effects.Include(DecodeEffect(item));
  }
  return effects;
}
std::string krptUtil::EncodeEffects(zqReceiptMessageLineEffectSet aValue) {
  std::string text;
  for (std::size_t i = 0; i < kEffects.size(); ++i) {
    if (!aValue.Contains(static_cast<zqReceiptMessageLineEffect>(i))) continue;
    if (!text.empty()) text += ',';
    text += kEffects[i];
  }
  return text;
}
zqReceiptMessageImageSource krptUtil::DecodeImageSource(std::string_view aText) {
  if (aText.empty()) return is_FileSystem;
  return Decode<zqReceiptMessageImageSource>(aText, kImageSources, "Image Source %s is invalid");
}
std::string krptUtil::EncodeImageSource(zqReceiptMessageImageSource aValue) {
  return Encode(aValue, kImageSources);
}
zqEJReportType krptUtil::DecodeEJReportType(std::string_view aText) {
  return Decode<zqEJReportType>(aText, kEJReportTypes, "ReportType %s is invalid");
}
zqEJReportDestination krptUtil::DecodeEJReportDestination(std::string_view aText) {
  return Decode<zqEJReportDestination>(aText, kEJDestinations, "ReportDestination %s is invalid");
}
zqEJFilesRequestType krptUtil::DecodeEJRequestType(std::string_view aText) {
  return Decode<zqEJFilesRequestType>(aText, kEJRequestTypes, "ReferenceType %s is invalid");
}

bool krptUtil::TryTextToBoolean(std::string_view aText, bool& aValue) {
  const std::string lower = LowerCase(aText);
  if (lower == "true") return aValue = true, true;
  if (lower == "false") return aValue = false, true;
  Currency number = 0;
  if (!aText.empty() && TryParseCurrency(aText, number)) return aValue = number != 0, true;
  return false;
}

bool krptUtil::TryTextToInteger(std::string_view aText, std::int32_t& aValue) {
  std::string_view text = aText;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  aValue = value;
  return true;
}

std::int32_t krptUtil::TextToInteger(std::string_view aText) {
  std::int32_t value = 0;
  if (!TryTextToInteger(aText, value)) {
    throw Exception("'" + std::string(aText) + "' is not a valid integer value");
  }
  return value;
}

std::string krptUtil::GetNodeValueAsString(const kXmlLookup& aParent, const char* aName) {
  return ReadChild(aParent, aName, "string").text;
}

bool krptUtil::GetNodeValueAsBoolean(const kXmlLookup& aParent, const char* aName,
                                     bool aDefaultValue) {
  const ChildText child = ReadChild(aParent, aName, "boolean");
  if (!child.present) return aDefaultValue;
  bool value = false;
  if (!TryTextToBoolean(child.text, value)) {
    Fail(aName, "boolean", "'" + child.text + "' is not a valid boolean value");
  }
  return value;
}

std::int32_t krptUtil::GetNodeValueAsInteger(const kXmlLookup& aParent, const char* aName) {
  const ChildText child = ReadChild(aParent, aName, "integer");
  if (!child.hasText) return 0;
  std::int32_t value = 0;
  if (!TryTextToInteger(child.text, value)) {
    Fail(aName, "integer", "'" + child.text + "' is not a valid integer value");
  }
  return value;
}

Currency krptUtil::GetNodeValueAsCurrency(const kXmlLookup& aParent, const char* aName) {
  const ChildText child = ReadChild(aParent, aName, "currency");
  if (!child.hasText) return 0;
  Currency value = 0;
  if (!TryParseCurrency(child.text, value)) {
    Fail(aName, "currency", "'" + child.text + "' is not a valid currency value");
  }
  return value;
}

DateTime krptUtil::GetNodeValueAsDate(const kXmlLookup& aParent, const char* aName) {
  const ChildText child = ReadChild(aParent, aName, "date");
  if (!child.present) return {};
  try {
    return ParseIsoDate(child.text);
  } catch (const Exception& e) {
    Fail(aName, "date", e.what());
  }
}

DateTime krptUtil::GetNodeValueAsDateTime(const kXmlLookup& aParent, const char* aName) {
  const ChildText child = ReadChild(aParent, aName, "datetime");
  if (!child.present) return {};
  try {
    return ParseIsoDateTime(child.text);
  } catch (const Exception& e) {
    Fail(aName, "datetime", e.what());
  }
}

std::string krptUtil::GetElementText(const pugi::xml_node& aElement) {
  std::string text;
  bool hasText = false;
  if (!AppendText(aElement, text, hasText)) Fail(aElement.name(), "string", kElementContent);
  return text;
}

pugi::xml_node krptUtil::AddNode(pugi::xml_node aParentNode, const char* aNodeName,
                                 std::string_view aNodeValue) {
  pugi::xml_node node = aParentNode.append_child(aNodeName);
  if (!aNodeValue.empty()) {
    node.append_child(pugi::node_pcdata).set_value(std::string(aNodeValue).c_str());
  }
  return node;
}

std::string krptUtil::NormalizeText(std::string_view aText) {
  std::string mapped;
  mapped.reserve(aText.size());
  for (std::size_t pos = 0; pos < aText.size();) {
    const char32_t c = platform::NextCodePoint(aText, pos);
    switch (c) {
      case 0x00C0:
        mapped += 'A';
        break;
      case 0x00D9:
        mapped += 'U';
        break;
      case 0x00C8:
      case 0x00C9:
        mapped += 'E';
        break;
      case 0x00D2:
      case 0x00D6:
        mapped += 'O';
        break;
      case 0x00C7:
        mapped += 'C';
        break;
      case 0x00CF:
      case 0x00CC:
        mapped += 'I';
        break;
      case 0x20AC:
        mapped += 'E';
        break;
      default:
        platform::AppendUtf8(mapped, c);
        break;
    }
  }
  mapped = ReplaceAll(std::move(mapped), "TOTALE", "TOT.");
  std::string result;
  result.reserve(mapped.size());
  for (std::size_t pos = 0; pos < mapped.size();) {
    const char32_t c = platform::NextCodePoint(mapped, pos);
    result += c < 0x20 || c >= 0x80 ? ' ' : static_cast<char>(c);
  }
  return result;
}

void krptUtil::ChangeXMLEncoding(pugi::xml_node aNode, std::string_view aCharset) {
  ChangeXMLEncoding(aNode, aCharset, platform::Settings::Current().ansiCodePage);
}

void krptUtil::ChangeXMLEncoding(pugi::xml_node aNode, std::string_view aCharset,
                                 int aAnsiCodePage) {
  ChangeEncoding(aNode, LowerCase(aCharset) == "gr", aAnsiCodePage);
}

}  // namespace zqrp
