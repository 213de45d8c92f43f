#include "printdrivers/PrintDriverePos.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "base/Base64.h"
#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "base/Xml.h"
#include "printdrivers/EPosResponse.h"

namespace zqrp {

namespace {

// The request up to the opening tag of `epos-print`, where the commands go.
constexpr std::string_view kRequestHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header>"
    "<parameter xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\">"
    "<devid>TMT30</devid><timeout>10000</timeout></parameter></s:Header><s:Body>"
    "<epos-print xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\">";
constexpr std::string_view kEnvelopeTail = "</s:Body></s:Envelope>";
// Enough for a receipt of a few dozen lines; the text keeps its storage from one document to the
// next, so a larger request grows it only the first time.
constexpr std::size_t kRequestCapacity = 16384;

constexpr std::string_view kNoResponse = "The printer's answer holds no ePOS-Print response";

void AppendInteger(std::string& aOut, long long aValue) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, aValue);
  aOut.append(digits, result.ptr);
}

std::string_view BooleanText(bool aValue) {
  return aValue ? "true" : "false";
}

// A coordinate truncated toward zero, kept within the range of an int.
long long Truncated(double aValue) {
  constexpr double kLimit = std::numeric_limits<int>::max();
  if (std::isnan(aValue)) return 0;
  return static_cast<long long>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, aValue))));
}

// Appends aText escaped for XML. Most texts of a receipt have nothing to escape: a table test of
// each byte finds that faster than the escaping itself, and such a text is copied at once.
void AppendText(std::string& aOut, std::string_view aText) {
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> special{};
    for (const unsigned char c : {'&', '<', '>', '"', '\''}) special[c] = true;
    return special;
  }();
  for (const char c : aText) {
    if (kSpecial[static_cast<unsigned char>(c)]) {
      AppendEscapedXml(aOut, aText);
      return;
    }
  }
  aOut += aText;
}

// Ends an element: its content (aRaw as it is, then aText escaped) and the closing tag, or "/>"
// when it has no content.
void AppendContent(std::string& aOut, std::string_view aElement, std::string_view aRaw,
                   std::string_view aText) {
  if (aRaw.empty() && aText.empty()) {
    aOut += "/>";
    return;
  }
  aOut += '>';
  aOut += aRaw;
  AppendText(aOut, aText);
  aOut += "</";
  aOut += aElement;
  aOut += '>';
}

// The `type` of a 1D barcode; empty for a type the printer has no name for.
std::string_view BarcodeTypeName(zqPDBarcodeType aType) {
  switch (aType) {
    case pdbt_Ean13:
      return "ean13";
    case pdbt_Ean8:
      return "ean8";
    case pdbt_Code128:
      return "code128";
    case pdbt_Code39:
      return "code39";
    case pdbt_UpcA:
      return "upc_a";
    case pdbt_UpcE:
      return "upc_e";
    case pdbt_Interleaved2of5:
      return "itf";
    case pdbt_QrCode:
    case pdbt_DataMatrix:
      break;
  }
  return {};
}

// The picture's pixels one bit each, row after row, the leftmost pixel in the most significant
// bit, both dimensions rounded up to multiples of 8 (the added pixels are white, no bit).
std::vector<unsigned char> ImageRaster(const platform::Bitmap& aImage, int aWidth, int aHeight) {
  const auto rowBytes = static_cast<std::size_t>(aWidth / 8);
  std::vector<unsigned char> raster(rowBytes * static_cast<std::size_t>(aHeight), 0);
  const std::uint8_t* pixel = aImage.Data().data();
  for (int y = 0; y < aImage.Height(); ++y) {
    unsigned char* row = raster.data() + static_cast<std::size_t>(y) * rowBytes;
    for (int x = 0; x < aImage.Width(); ++x, pixel += 3) {
      // Black where trunc(0.3 r + 0.59 g + 0.11 b) < 127.
      if (30 * pixel[0] + 59 * pixel[1] + 11 * pixel[2] < 12700) {
        row[x / 8] = static_cast<unsigned char>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
  return raster;
}

}  // namespace

kPrintDriverePos::kPrintDriverePos() {
  fDPI = 203;
  fOutputMode = omString;
  StartRequest();
}

void kPrintDriverePos::StartRequest() {
  fXmlRequest.clear();
  fXmlRequest.reserve(kRequestCapacity);
  fXmlRequest += kRequestHead;
}

void kPrintDriverePos::AppendAlign(zqPDJustification aJustification) {
  fXmlRequest += aJustification == pdj_left    ? " align=\"left\""
                 : aJustification == pdj_right ? " align=\"right\""
                                               : " align=\"center\"";
}

void kPrintDriverePos::AppendFeed() {
  fXmlRequest += "<feed/>";
}

void kPrintDriverePos::BeginPage() {
  StartRequest();
}

void kPrintDriverePos::EndPage() {
  if (fAutoCut) fXmlRequest += "<cut type=\"feed\"/>";
  // The closing tags are added for the text buffer only: the request stays open to commands, as
  // a document tree would.
  const std::size_t open = fXmlRequest.size();
  const bool noCommands = open == kRequestHead.size();
  if (noCommands) {
    // `epos-print` is then an empty element: its opening tag becomes "<epos-print .../>".
    fXmlRequest.back() = '/';
    fXmlRequest += '>';
  } else {
    fXmlRequest += "</epos-print>";
  }
  fXmlRequest += kEnvelopeTail;
  RawCommand(fXmlRequest);
  fXmlRequest.resize(open);
  if (noCommands) fXmlRequest.back() = '>';
}

void kPrintDriverePos::SetPrintMode(zqPDPrintMode aPrintMode) {
  fAutoCut = aPrintMode == pdpm_cutter || aPrintMode == pdpm_delayedcut;
}

void kPrintDriverePos::SetCodePage(const std::string& aCodePage) {
  fLanguage = aCodePage;
}

void kPrintDriverePos::AddText(double, double, zqPDUOM, const std::string& aText,
                               const std::string& aFontName, int aCharHeight, int aCharWidth, int,
                               zqPDColor aTextColor, zqPDJustification aJustification,
                               zqPDTextEffectSet aEffects, bool aAddCR) {
  std::string& out = fXmlRequest;
  out += "<text lang=\"";
  AppendText(out, fLanguage);
  out += "\" font=\"";
  AppendText(out, aFontName);
  out += "\" smooth=\"true\" dw=\"false\" dh=\"false\" width=\"";
  AppendInteger(out, aCharWidth == 0 ? 1 : aCharWidth);
  out += "\" height=\"";
  AppendInteger(out, aCharHeight == 0 ? 1 : aCharHeight);
  out += "\" reverse=\"";
  out += BooleanText(aTextColor == pdc_White);
  out += "\" em=\"";
  out += BooleanText(aEffects.Contains(pdte_bold));
  out += "\" ul=\"";
  out += BooleanText(aEffects.Contains(pdte_underline));
  out += '"';
  AppendAlign(aJustification);
  AppendContent(out, "text", {}, aText);
  if (aAddCR) AppendFeed();
}

void kPrintDriverePos::AddBarcode(double, double, zqPDUOM aUOM, int, double aHeight,
                                  zqPDBarcodeType aBarcodeType, const std::string& aBarcodeValue,
                                  bool aPrintText, int, zqPDJustification aJustification, int) {
  std::string& out = fXmlRequest;
  const bool qrCode = aBarcodeType == pdbt_QrCode;
  int width = 3;
  if (qrCode) {
    width = 7;
  } else if (aBarcodeType == pdbt_Code128) {
    const std::size_t characters = CharacterCount(aBarcodeValue);
    if (characters > 20) {
      width = 1;
    } else if (characters > 12) {
      width = 2;
    }
  }
  const std::string_view element = qrCode ? "symbol" : "barcode";
  out += '<';
  out += element;
  if (qrCode) {
    out += " type=\"qrcode_model_2\"";
  } else {
    if (const std::string_view type = BarcodeTypeName(aBarcodeType); !type.empty()) {
      out += " type=\"";
      out += type;
      out += '"';
    }
    out += aPrintText ? " hri=\"below\"" : " hri=\"none\"";
    out += " font=\"font_a\"";
  }
  out += " width=\"";
  AppendInteger(out, width);
  out += "\" height=\"";
  AppendInteger(out, LengthInDots(aUOM, aHeight) - 30);
  out += '"';
  AppendAlign(aJustification);
  out += " rotate=\"false\"";
  AppendContent(out, element, aBarcodeType == pdbt_Code128 ? "{B" : "", aBarcodeValue);
  AppendFeed();
}

void kPrintDriverePos::AddBitmap(double, double, zqPDUOM, int, double,
                                 const platform::Bitmap& aImage, zqPDJustification aJustification) {
  const auto multipleOf8 = [](int aSize) { return (aSize + 7) / 8 * 8; };
  const int width = multipleOf8(aImage.Width());
  const int height = multipleOf8(aImage.Height());
  std::string& out = fXmlRequest;
  out += "<image width=\"";
  AppendInteger(out, width);
  out += "\" height=\"";
  AppendInteger(out, height);
  out += '"';
  AppendAlign(aJustification);
  // Base64 needs no escaping.
  AppendContent(out, "image", Base64Encode(ImageRaster(aImage, width, height)), "");
}

void kPrintDriverePos::AddLine(double aX1, double, double aX2, double, zqPDUOM,
                               int aBorderThickness, zqPDColor) {
  std::string& out = fXmlRequest;
  out += "<hline x1=\"";
  AppendInteger(out, Truncated(aX1));
  out += "\" x2=\"";
  AppendInteger(out, Truncated(aX2));
  out += aBorderThickness == 1 ? "\" style=\"thin\"/>" : "\" style=\"thick\"/>";
  AppendFeed();
}

void kPrintDriverePos::AddNVImage(int aKey1, int aKey2) {
  std::string& out = fXmlRequest;
  out += "<logo key1=\"";
  AppendInteger(out, aKey1);
  out += "\" key2=\"";
  AppendInteger(out, aKey2);
  out += "\" align=\"center\"/>";
}

void kPrintDriverePos::OpenDrawer() {
  fXmlRequest += "<pulse drawer=\"drawer_1\" time=\"pulse_100\"/>";
}

bool kPrintDriverePos::Print(const std::string&, const std::string&) {
  throw Exception("Print is not supported with ePOS");
}

bool kPrintDriverePos::AnsiPrint(const std::string&, const std::string&) {
  throw Exception("AnsiPrint is not supported with ePOS");
}

bool kPrintDriverePos::TCPPrint(const std::string&, int) {
  throw Exception("TCP Print is not supported with ePOS");
}

void kPrintDriverePos::PrintToFile(const std::string&) {
  throw Exception("Print To File is not supported with ePOS");
}

bool kPrintDriverePos::HTTPPrint(const std::string& aURL, zqHTTPAuthType aAuthType,
                                 const std::string& aUser, const std::string& aPassword) {
  return kPrintDriver::HTTPPrint(aURL, aAuthType, aUser, aPassword) && ProcessResponse();
}

bool kPrintDriverePos::ProcessResponse() {
  kEPosResponse response;
  try {
    response = ReadEPosResponse(fRAWResponse);
  } catch (const Exception& e) {
    fErrorMessage = std::string("Error in parsing XML Response: ") + e.what();
    return false;
  }
  // An answer that is XML but no ePOS-Print response (a proxy's page, another service) does
  // not tell that the document was printed.
  if (!response.fFound) {
    fErrorMessage = kNoResponse;
    return false;
  }
  if (response.fSuccess) {
    fErrorMessage.clear();
    return true;
  }
  fErrorMessage = DecodeError(response.fCode);
  return false;
}

std::string kPrintDriverePos::DecodeError(const std::string& aCode) {
  static constexpr struct {
    std::string_view code;
    std::string_view message;
  } kErrors[] = {
      {"EPTR_NOT_FOUND", "The device was not found."},
      {"EPTR_NOT_OPEN", "Failed to open the device."},
      {"EPTR_INVALID_WINDOW", "An unregistered window was specified."},
      {"EPTR_SYSTEM_ERROR", "An unexpected error occurred."},
      {"EPTR_SCHEMA_ERROR", "An XML structural error occurred."},
      {"EX_BADPORT", "An internal communication error with the device occurred."},
      {"EX_TIMEOUT", "A timeout error occurred during communication with the device."},
      {"EX_INVALID_VALUE", "Invalid parameter was detected."},
      {"EPTR_UNRECOVERABLE", "Unrecoverable error occurred."},
      {"EPTR_CUTTER", "Auto cutter error occurred."},
      {"EPTR_MECHANICAL", "Mechanical error occurred."},
      {"EPTR_COVER_OPEN", "Cover open error occurred."},
      {"EPTR_REC_EMPTY", "No paper is left in the roll paper end detector."},
      {"EPTR_AUTOMATICAL", "Automatic recovery error occurred."},
  };
  std::string_view message = "Unknown error";
  for (const auto& error : kErrors) {
    if (error.code == aCode) {
      message = error.message;
      break;
    }
  }
  std::string text = aCode;
  text.append(" - ").append(message);
  return text;
}

}  // namespace zqrp
