#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

#include "base/Currency.h"
#include "base/DateTime.h"
#include "base/XmlLookup.h"
#include "receipt/ReceiptEnums.h"

namespace zqrp {

// Codecs of the request enumerations, typed readers of child-element text, and the text
// repairs shared by every reader and writer of request documents.
class krptUtil {
 public:
  krptUtil() = delete;

  static zqReceiptType DecodeReceiptType(std::string_view aText);
  static std::string EncodeReceiptType(zqReceiptType aValue);
  static zqReceiptLineType DecodeLineType(std::string_view aText);
  static std::string EncodeLineType(zqReceiptLineType aValue);
  static zqReceiptPaymentType DecodePaymentType(std::string_view aText);
  static std::string EncodePaymentType(zqReceiptPaymentType aValue);
  static zqReceiptTaxType DecodeTaxType(std::string_view aText);
  static std::string EncodeTaxType(zqReceiptTaxType aValue);
  static zqReceiptReferenceType DecodeReferenceType(std::string_view aText);
  static std::string EncodeReferenceType(zqReceiptReferenceType aValue);
  static zqReceiptCustomerIdType DecodeCustomerIdType(std::string_view aText);
  static std::string EncodeCustomerIdType(zqReceiptCustomerIdType aValue);
  static zqReceiptLineAttribute DecodeLineAttribute(std::string_view aText);
  static zqReceiptMessageLineAlignment DecodeAlignment(std::string_view aText);
  // la_none has no text: the output is left as it was.
  static void EncodeAlignment(zqReceiptMessageLineAlignment aValue, std::string& aOutput);
  static std::string EncodeAlignment(zqReceiptMessageLineAlignment aValue);
  // The text of EncodeAlignment without a copy (empty for la_none).
  static std::string_view AlignmentText(zqReceiptMessageLineAlignment aValue);
  static zqReceiptMessageBarcodeType DecodeBarcodeType(std::string_view aText);
  static std::string EncodeBarcodeType(zqReceiptMessageBarcodeType aValue);
  static zqReceiptMessageLineEffect DecodeEffect(std::string_view aText);
  static std::string EncodeEffect(zqReceiptMessageLineEffect aValue);
  static zqReceiptMessageLineEffectSet DecodeEffects(std::string_view aText);
  static std::string EncodeEffects(zqReceiptMessageLineEffectSet aValue);
  static zqReceiptMessageImageSource DecodeImageSource(std::string_view aText);
  static std::string EncodeImageSource(zqReceiptMessageImageSource aValue);
  static zqEJReportType DecodeEJReportType(std::string_view aText);
  static zqEJReportDestination DecodeEJReportDestination(std::string_view aText);
  static zqEJFilesRequestType DecodeEJRequestType(std::string_view aText);

  // Readers of the text of the first child element named aName (exact match). The parent is an
  // element, or an indexed lookup of one when many values of it are read.
  static std::string GetNodeValueAsString(const kXmlLookup& aParent, const char* aName);
  static bool GetNodeValueAsBoolean(const kXmlLookup& aParent, const char* aName,
                                    bool aDefaultValue);
  static std::int32_t GetNodeValueAsInteger(const kXmlLookup& aParent, const char* aName);
  static Currency GetNodeValueAsCurrency(const kXmlLookup& aParent, const char* aName);
  static DateTime GetNodeValueAsDate(const kXmlLookup& aParent, const char* aName);
  static DateTime GetNodeValueAsDateTime(const kXmlLookup& aParent, const char* aName);

  // Readers of the text of an element the caller has found; aName names it in the errors
  // (text holding elements, a value that is not of the kind). Empty text reads as 0 for numbers
  // and amounts; booleans and dates must be valid.
  static void ElementAsString(const pugi::xml_node& aElement, const char* aName,
                              std::string& aValue);
  static bool ElementAsBoolean(const pugi::xml_node& aElement, const char* aName);
  static std::int32_t ElementAsInteger(const pugi::xml_node& aElement, const char* aName);
  static Currency ElementAsCurrency(const pugi::xml_node& aElement, const char* aName);
  static DateTime ElementAsDate(const pugi::xml_node& aElement, const char* aName);
  static DateTime ElementAsDateTime(const pugi::xml_node& aElement, const char* aName);

  // The text of an element; raises the string reader's error when it holds elements.
  static std::string GetElementText(const pugi::xml_node& aElement);

  // Appends an element named aNodeName holding aNodeValue as the last child of aParentNode.
  static pugi::xml_node AddNode(pugi::xml_node aParentNode, const char* aNodeName,
                                std::string_view aNodeValue);

  // Maps a few capital accented letters and the euro sign to ASCII, "TOTALE" to "TOT." and every
  // other character outside printable ASCII to a blank.
  static std::string NormalizeText(std::string_view aText);
  // Whether NormalizeText gives aText back as it is: printable ASCII (0x20 to 0x7F) without
  // "TOTALE", as nearly every text is. Far cheaper than its passes and copies.
  static bool IsNormalized(std::string_view aText);

  // Re-reads every text of the subtree as Greek (aCharset "gr") or in the ANSI code page: each
  // value is turned into bytes of the ANSI code page and decoded again.
  static void ChangeXMLEncoding(pugi::xml_node aNode, std::string_view aCharset);
  static void ChangeXMLEncoding(pugi::xml_node aNode, std::string_view aCharset, int aAnsiCodePage);

  // Text forms.
  static std::string BooleanToText(bool aValue) { return aValue ? "True" : "False"; }
  // "true"/"false" in any case or a number (0 false); false when the text is neither.
  static bool TryTextToBoolean(std::string_view aText, bool& aValue);
  // A decimal 32-bit integer with optional sign; false when malformed or out of range.
  static bool TryTextToInteger(std::string_view aText, std::int32_t& aValue);
  // As TryTextToInteger; raises "'text' is not a valid integer value".
  static std::int32_t TextToInteger(std::string_view aText);
  // The integer of aText, or aDefault when it is not one.
  static std::int32_t TextToIntegerDef(std::string_view aText, std::int32_t aDefault = 0) {
    std::int32_t value = 0;
    return TryTextToInteger(aText, value) ? value : aDefault;
  }
};

}  // namespace zqrp
