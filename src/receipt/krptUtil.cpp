/*
 * Converts between receipt enums and their document texts, and reads typed values out of pugixml
 * elements. Each enum decodes through its own table: matching ignores case and the ordinal is the
 * table position. Encoding reads the table back by position and gives empty text out of range. The
 * element readers share TextOf, which collects an element's text and raises when it holds child
 * elements; the GetNodeValueAs readers return defaults for an absent child but raise through Fail
 * on text they cannot parse. The file also writes text children, flattens text to printable ASCII
 * and re-encodes a subtree's text through a code page.
 */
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

// The ordinal whose text equals the input in any case; raises aMessage (with "%s" replaced by
// the lower-cased input) when none does. The texts are views, whose lengths are known: most
// differ from the input in length and are passed over without reading them.
template <typename Enum, std::size_t N>
Enum Decode(std::string_view aText, const std::array<std::string_view, N>& aTexts,
            const char* aMessage) {
  // The table position is the enum ordinal, so each table's order must match its enum; the first
  // match wins.
  for (std::size_t i = 0; i < N; ++i) {
    if (SameText(aText, aTexts[i])) return static_cast<Enum>(i);
  }
  // The message carries the lower-cased input, for example ReceiptType with SALES raises
  // ReceiptType sales is invalid.
  throw Exception(ReplaceAll(aMessage, "%s", LowerCase(aText)));
}

// Negative or too-large ordinals give an empty string instead of reading past the table.
template <std::size_t N>
std::string Encode(int aValue, const std::array<std::string_view, N>& aTexts) {
  return aValue >= 0 && static_cast<std::size_t>(aValue) < N
             ? std::string(aTexts[static_cast<std::size_t>(aValue)])
             : std::string();
}

// The In tables are only decoded and the Out tables only encoded. Matching ignores case, so the In
// spelling does not matter, while the Out spelling is what goes into the output.
constexpr std::array<std::string_view, 5> kReceiptTypeIn = {"sale", "refund", "void", "invoicesale",
                                                            "invoicesalefromreceipt"};
constexpr std::array<std::string_view, 5> kReceiptTypeOut = {
    "Sale", "Refund", "Void", "InvoiceSale", "InvoiceSaleFromReceipt"};
// Used for both decoding and encoding, as kPaymentTypes is, so these names are written in lower
// case.
constexpr std::array<std::string_view, 18> kLineTypes = {"productsale",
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
constexpr std::array<std::string_view, 12> kPaymentTypes = {
    "cash",    "cheque",           "creditcard",       "debitcard",
    "credit",  "creditonproducts", "creditonservices", "giftcard",
    "voucher", "mealvoucher",      "nhscard",          "change"};
constexpr std::array<std::string_view, 2> kTaxTypeIn = {"vat", "salestax"};
constexpr std::array<std::string_view, 2> kTaxTypeOut = {"VAT", "SalesTax"};
// Has no In counterpart: DecodeReferenceType checks three names itself.
constexpr std::array<std::string_view, 4> kReferenceTypeOut = {"OriginalReceipt", "EFTReceipt",
                                                               "NotAvailable", "Empties"};
// The empty first entry lets empty text decode to ordinal 0 and ordinal 0 encode to empty text.
constexpr std::array<std::string_view, 3> kCustomerIdTypes = {"", "passport", "nationalid"};
// The empty first entry is never matched on decode, because DecodeAlignment rejects empty text
// first.
constexpr std::array<std::string_view, 4> kAlignments = {"", "right", "center", "left"};
constexpr std::array<std::string_view, 8> kBarcodeTypes = {
    "ean13", "ean8", "code39", "code128", "qrcode", "upca", "upce", "interleaved2of5"};
// Positions double as the effect ordinals that EncodeEffects tests in the set.
constexpr std::array<std::string_view, 8> kEffects = {"bold",         "italic",      "underline",
                                                      "doubleheight", "doublewidth", "doublesize",
                                                      "invertcolors", "condensed"};
constexpr std::array<std::string_view, 2> kImageSources = {"resource", "filesystem"};
constexpr std::array<std::string_view, 5> kEJReportTypes = {
    "zreport", "fiscalreceipt", "nonfiscalreceipt", "creditnote", "invoice"};
constexpr std::array<std::string_view, 2> kEJDestinations = {"printer", "memory"};
constexpr std::array<std::string_view, 1> kEJRequestTypes = {"xml"};

constexpr const char* kElementContent = "The element holds child elements instead of text";

// Marked noreturn so the catch blocks in ElementAsDate and ElementAsDateTime need no return after
// it. The message reads, for example, Error in processing node Qty as integer., then a CRLF, then
// the cause.
[[noreturn]] void Fail(const char* aName, const char* aKind, const std::string& aCause) {
  throw Exception(std::string("Error in processing node ") + aName + " as " + aKind + ".\r\n" +
                  aCause);
}

// The text of an element: the single text it usually holds, without a copy, or its text and
// CDATA parts joined in aJoined. A request parser may keep the first text in the element itself
// (it then comes before the parts held as child nodes). Raises the reader's error (aName as
// aKind) when the element holds elements.
std::string_view TextOf(const pugi::xml_node& aElement, const char* aName, const char* aKind,
                        std::string& aJoined) {
  const char* own = aElement.value();
  const pugi::xml_node first = aElement.first_child();
  if (!first) return own;
  // The usual case is no own text and a single text child, returned as a view into the document
  // with no copy. A lone CDATA child or any mix of parts takes the joining path.
  if (*own == '\0' && !first.next_sibling() && first.type() == pugi::node_pcdata) {
    return first.value();
  }
  // The joined text starts with the element's own text, then adds text and CDATA children in
  // document order; comments and processing instructions are skipped.
  aJoined = own;
  for (const pugi::xml_node part : aElement.children()) {
    // An element child raises even after text has already been joined, so text followed by a child
    // element still fails.
    if (part.type() == pugi::node_element) Fail(aName, aKind, kElementContent);
    if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) {
      aJoined += part.value();
    }
  }
  // The view points into aJoined, so it is valid only while the caller's string lives.
  return aJoined;
}

// Walks the subtree without recursion, so that deeply nested input cannot exhaust the stack.
void ChangeEncoding(pugi::xml_node aNode, bool aGreek, int aAnsiCodePage) {
  // Starts at the first child, so the value of aNode itself is left unchanged.
  pugi::xml_node node = aNode.first_child();
  while (node) {
    // Descends first, so only nodes without children are converted.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    // Empty values, such as those of empty leaf elements, are skipped.
    if (*node.value() != '\0') {
      // The value is narrowed to the ANSI code page and read back from that page, or from 1253
      // when aGreek is set.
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
  // Any other text, including empty text and OriginalReceipt itself, gives rrt_OriginalReceipt, so
  // this decoder never raises.
  if (SameText("eftreceipt", aText)) return rrt_EFTReceipt;
  if (SameText("notavailable", aText)) return rrt_NotAvailable;
  if (SameText("empties", aText)) return rrt_Empties;
  return rrt_OriginalReceipt;
}
std::string krptUtil::EncodeReferenceType(zqReceiptReferenceType aValue) {
  return Encode(aValue, kReferenceTypeOut);
}
zqReceiptCustomerIdType krptUtil::DecodeCustomerIdType(std::string_view aText) {
  // na in any case is accepted beside the table names; other text goes through the table and
  // raises when unknown.
  if (SameText("na", aText)) return cid_NA;
  return Decode<zqReceiptCustomerIdType>(aText, kCustomerIdTypes, "CustomerIdType %s is invalid");
}
std::string krptUtil::EncodeCustomerIdType(zqReceiptCustomerIdType aValue) {
  return Encode(aValue, kCustomerIdTypes);
}
zqReceiptLineAttribute krptUtil::DecodeLineAttribute(std::string_view aText) {
  // Only product in any case gives rla_Product; anything else, including empty text, gives
  // rla_Service.
  return SameText("product", aText) ? rla_Product : rla_Service;
}
zqReceiptMessageLineAlignment krptUtil::DecodeAlignment(std::string_view aText) {
  // Empty text is rejected before the table, whose empty first entry would otherwise match it; the
  // message is the same one Decode would build for empty input.
  if (aText.empty()) throw Exception("Alignment  is invalid");
  return Decode<zqReceiptMessageLineAlignment>(aText, kAlignments, "Alignment %s is invalid");
}
void krptUtil::EncodeAlignment(zqReceiptMessageLineAlignment aValue, std::string& aOutput) {
  // For la_none, aOutput is left as it was, not cleared, so text the caller put there survives.
  if (aValue != la_none) aOutput = Encode(aValue, kAlignments);
}
std::string krptUtil::EncodeAlignment(zqReceiptMessageLineAlignment aValue) {
  // Starts empty, so la_none gives an empty string.
  std::string text;
  EncodeAlignment(aValue, text);
  return text;
}
// Returns a view into the constant table, with no allocation; la_none and out-of-range values give
// an empty view.
std::string_view krptUtil::AlignmentText(zqReceiptMessageLineAlignment aValue) {
  return aValue > la_none && static_cast<std::size_t>(aValue) < kAlignments.size()
             ? kAlignments[static_cast<std::size_t>(aValue)]
             : std::string_view();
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
  // Fields are numbered from 1 and the loop stops at the first empty one. Each name goes through
  // DecodeEffect, so an unknown effect raises and no set is returned.
  for (int field = 1;; ++field) {
    const std::string item = GetToken(aText, field, ',');
    if (item.empty()) break;
    effects.Include(DecodeEffect(item));
  }
  return effects;
}
std::string krptUtil::EncodeEffects(zqReceiptMessageLineEffectSet aValue) {
  std::string text;
  // Follows table order, not the order effects were added: a set with italic and bold encodes as
  // bold,italic, with no spaces.
  for (std::size_t i = 0; i < kEffects.size(); ++i) {
    if (!aValue.Contains(static_cast<zqReceiptMessageLineEffect>(i))) continue;
    if (!text.empty()) text += ',';
    text += kEffects[i];
  }
  return text;
}
zqReceiptMessageImageSource krptUtil::DecodeImageSource(std::string_view aText) {
  // Empty text selects is_FileSystem before the table is searched, so an absent source means the
  // file system.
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

// Besides true and false in any case, any text TryParseCurrency accepts counts as a number: one
// that parses to 0 gives false, and 2 gives true. Empty text fails rather than reading as 0, and
// aValue changes only on success.
bool krptUtil::TryTextToBoolean(std::string_view aText, bool& aValue) {
  if (SameText(aText, "true")) return aValue = true, true;
  if (SameText(aText, "false")) return aValue = false, true;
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
  // aValue is written only after the whole text has parsed.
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

void krptUtil::ElementAsString(const pugi::xml_node& aElement, const char* aName,
                               std::string& aValue) {
  std::string joined;
  const std::string_view text = TextOf(aElement, aName, "string", joined);
  // TextOf returns a view either of the document or of joined; comparing data pointers tells
  // which, so the joined string is moved instead of copied.
  if (text.data() == joined.data()) {
    aValue = std::move(joined);
  } else {
    aValue.assign(text);
  }
}

bool krptUtil::ElementAsBoolean(const pugi::xml_node& aElement, const char* aName) {
  std::string joined;
  const std::string_view text = TextOf(aElement, aName, "boolean", joined);
  bool value = false;
  // Empty text is not a boolean, so an empty element raises, whereas integer and currency elements
  // read empty text as 0.
  if (!TryTextToBoolean(text, value)) {
    Fail(aName, "boolean", "'" + std::string(text) + "' is not a valid boolean value");
  }
  return value;
}

std::int32_t krptUtil::ElementAsInteger(const pugi::xml_node& aElement, const char* aName) {
  std::string joined;
  const std::string_view text = TextOf(aElement, aName, "integer", joined);
  // Empty text means 0; anything else must parse completely or the node name and kind are
  // reported.
  if (text.empty()) return 0;
  std::int32_t value = 0;
  if (!TryTextToInteger(text, value)) {
    Fail(aName, "integer", "'" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

Currency krptUtil::ElementAsCurrency(const pugi::xml_node& aElement, const char* aName) {
  std::string joined;
  const std::string_view text = TextOf(aElement, aName, "currency", joined);
  if (text.empty()) return 0;
  Currency value = 0;
  if (!TryParseCurrency(text, value)) {
    Fail(aName, "currency", "'" + std::string(text) + "' is not a valid currency value");
  }
  return value;
}

DateTime krptUtil::ElementAsDate(const pugi::xml_node& aElement, const char* aName) {
  std::string joined;
  const std::string_view text = TextOf(aElement, aName, "date", joined);
  try {
    // Parser errors are rethrown with the node name and kind; Fail never returns, so no value is
    // needed after the catch.
    return ParseIsoDate(text);
  } catch (const Exception& e) {
    Fail(aName, "date", e.what());
  }
}

DateTime krptUtil::ElementAsDateTime(const pugi::xml_node& aElement, const char* aName) {
  std::string joined;
  const std::string_view text = TextOf(aElement, aName, "datetime", joined);
  try {
    return ParseIsoDateTime(text);
  } catch (const Exception& e) {
    Fail(aName, "datetime", e.what());
  }
}

std::string krptUtil::GetNodeValueAsString(const kXmlLookup& aParent, const char* aName) {
  std::string value;
  // An absent child leaves the string empty; a present child that holds elements still raises.
  if (const pugi::xml_node child = aParent.child(aName)) ElementAsString(child, aName, value);
  return value;
}

bool krptUtil::GetNodeValueAsBoolean(const kXmlLookup& aParent, const char* aName,
                                     bool aDefaultValue) {
  const pugi::xml_node child = aParent.child(aName);
  // The default applies only when the element is absent; a present but empty element raises.
  return child ? ElementAsBoolean(child, aName) : aDefaultValue;
}

std::int32_t krptUtil::GetNodeValueAsInteger(const kXmlLookup& aParent, const char* aName) {
  const pugi::xml_node child = aParent.child(aName);
  // Absent and empty both give 0; only present, non-empty text that does not parse raises.
  return child ? ElementAsInteger(child, aName) : 0;
}

Currency krptUtil::GetNodeValueAsCurrency(const kXmlLookup& aParent, const char* aName) {
  const pugi::xml_node child = aParent.child(aName);
  return child ? ElementAsCurrency(child, aName) : 0;
}

DateTime krptUtil::GetNodeValueAsDate(const kXmlLookup& aParent, const char* aName) {
  const pugi::xml_node child = aParent.child(aName);
  // Absent gives a default-constructed DateTime; a present element, even an empty one, is always
  // passed to the parser.
  return child ? ElementAsDate(child, aName) : DateTime{};
}

DateTime krptUtil::GetNodeValueAsDateTime(const kXmlLookup& aParent, const char* aName) {
  const pugi::xml_node child = aParent.child(aName);
  return child ? ElementAsDateTime(child, aName) : DateTime{};
}

std::string krptUtil::GetElementText(const pugi::xml_node& aElement) {
  std::string text;
  // Error messages use the element's own name.
  ElementAsString(aElement, aElement.name(), text);
  return text;
}

pugi::xml_node krptUtil::AddNode(pugi::xml_node aParentNode, const char* aNodeName,
                                 std::string_view aNodeValue) {
  pugi::xml_node node = aParentNode.append_child(aNodeName);
  if (!aNodeValue.empty()) {
    // The view is copied into a string first because set_value needs a terminated C string, and a
    // view may not end in one.
    node.append_child(pugi::node_pcdata).set_value(std::string(aNodeValue).c_str());
  }
  return node;
}

bool krptUtil::IsNormalized(std::string_view aText) {
  for (const char c : aText) {
    const auto byte = static_cast<unsigned char>(c);
    // Any byte outside 0x20 to 0x7F, which includes every byte of a multi-byte UTF-8 sequence,
    // sends the text down the slow path; 0x7F itself passes.
    if (byte < 0x20 || byte >= 0x80) return false;
  }
  // Text containing TOTALE also takes the slow path, which shortens that word.
  return aText.find("TOTALE") == std::string_view::npos;
}

std::string krptUtil::NormalizeText(std::string_view aText) {
  // Text that is already clean is copied unchanged, skipping both passes.
  if (IsNormalized(aText)) return std::string(aText);
  std::string mapped;
  mapped.reserve(aText.size());
  for (std::size_t pos = 0; pos < aText.size();) {
    // Reads one code point and advances pos past all of its bytes.
    const char32_t c = platform::NextCodePoint(aText, pos);
    // Each listed code point becomes the single ASCII letter shown; any other code point is
    // written back as UTF-8 for the second pass.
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
  // This runs after the letter mapping, so a word completed by a mapped letter is shortened too:
  // TOTAL followed by 0x00C8 becomes TOTALE, then TOT.
  mapped = ReplaceAll(std::move(mapped), "TOTALE", "TOT.");
  std::string result;
  result.reserve(mapped.size());
  for (std::size_t pos = 0; pos < mapped.size();) {
    const char32_t c = platform::NextCodePoint(mapped, pos);
    // Each remaining code point outside 0x20 to 0x7F becomes one space, whatever its byte length:
    // TOTALE, a tab and 5 give TOT., a space and 5.
    result += c < 0x20 || c >= 0x80 ? ' ' : static_cast<char>(c);
  }
  return result;
}

void krptUtil::ChangeXMLEncoding(pugi::xml_node aNode, std::string_view aCharset) {
  // Takes the ANSI code page from the current settings.
  ChangeXMLEncoding(aNode, aCharset, platform::Settings::Current().ansiCodePage);
}

void krptUtil::ChangeXMLEncoding(pugi::xml_node aNode, std::string_view aCharset,
                                 int aAnsiCodePage) {
  // The charset is compared in lower case, so gr and GR both set aGreek; any other value keeps the
  // ANSI page for reading back.
  ChangeEncoding(aNode, LowerCase(aCharset) == "gr", aAnsiCodePage);
}

}  // namespace zqrp
