// Receipts on a Toshiba 4610 printer through the library: the bytes the printer receives for a
// non-fiscal receipt of the built-in layout, a fiscal receipt of a layout of its own and a Greek
// receipt, each checked whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Library.h"
#include "RecordingPrinter.h"

namespace zqrp_abi {
namespace {

using zqrp::test::RecordingPrinter;

constexpr std::size_t kLineLength = 46;

// Named Toshiba 4610 commands, so that expected byte streams read as commands.
std::string B(std::initializer_list<int> aBytes) {
  std::string bytes;
  for (const int b : aBytes) bytes += static_cast<char>(b);
  return bytes;
}
const std::string CR = "\r", CRLF = "\r\n";
const std::string INIT = B({0x1B, 0x40});
const std::string SPACING_DEFAULT = B({0x1B, 0x32}), SPACING_NARROW = B({0x1B, 0x31});
const std::string TABLE_LATIN = B({0x1B, 0x74, 0x01}), TABLE_GREEK = B({0x1B, 0x74, 0x14});
const std::string FEED_3 = B({0x1B, 0x64, 0x03}), CUT = B({0x1B, 0x69});
const std::string DRAWER = B({0x1B, 0x70, 0x30, 0x30, 0x30});
const std::string LEFT = B({0x1B, 0x61, 0x30}), CENTER = B({0x1B, 0x61, 0x31});
const std::string FONT_A = B({0x1B, 0x21, 0x00});
const std::string SIZE_1X1 = B({0x1D, 0x21, 0x00, 0x1B, 0x68, 0x00, 0x1B, 0x57, 0x00});
const std::string SIZE_2X1 = B({0x1D, 0x21, 0x00, 0x1B, 0x68, 0x01, 0x1B, 0x57, 0x00});
const std::string HRI_NONE = B({0x1D, 0x48, 0x00}), HRI_BELOW = B({0x1D, 0x48, 0x02});
// The generic driver's barcodes are 12 mm high: 94 dots at 200 dpi, less 30.
const std::string BARCODE_HEIGHT_12MM = B({0x1D, 0x68, 94 - 30});
const std::string MODULE_WIDTH_3 = B({0x1D, 0x77, 0x03});
const std::string QR_MODULE_1 = B({0x1D, 0x5F, 0x01});
std::string Code39(const std::string& aData) {
  return B({0x1D, 0x6B, 0x04}) + aData + B({0x00});
}
std::string QrCode(const std::string& aData) {
  return B({0x1D, 0x4F, 0x00, 0x02, 0x00}) + aData + B({0x00});
}
std::string Logo(int aKey) {
  return B({0x1B, 0x61, 0x31, 0x1D, 0x2F, 0x00, aKey});
}
// Characters of code page 858: "è", and "Ç", which the library prints for the euro sign.
const std::string E_GRAVE = B({0x8A}), EURO = B({0x80});

// What the generic driver sends before a document's first item, with the layout's charset.
std::string DocumentStart(const std::string& aTable = TABLE_LATIN) {
  return INIT + CRLF + SPACING_DEFAULT + SPACING_NARROW + aTable + aTable;
}

// A text line as the generic driver sends it: composed in the line buffer, printed left-aligned
// in font A.
struct Emphasis {
  bool doubleHeight = false, bold = false, underline = false, reverse = false;
};
std::string TextLine(const std::string& aText, Emphasis aEmphasis = {}) {
  return FONT_A + (aEmphasis.doubleHeight ? SIZE_2X1 : SIZE_1X1) + LEFT +
         B({0x1B, 0x48, aEmphasis.reverse}) + B({0x1B, 0x2D, aEmphasis.underline}) +
         B({0x1B, 0x47, aEmphasis.bold}) + aText + CR;
}
// Texts of one byte a character (code page 858 or 1253) placed on the line.
std::string Centred(const std::string& aText) {
  return std::string((kLineLength - aText.size()) / 2, ' ') + aText;
}
std::string RightAligned(const std::string& aText) {
  return std::string(kLineLength - aText.size(), ' ') + aText;
}
// A description in columns 1-30 and an amount right-aligned in columns 31-46.
std::string Row(const std::string& aLabel, const std::string& aAmount) {
  return aLabel + std::string(kLineLength - aLabel.size() - aAmount.size(), ' ') + aAmount;
}

class ToshibaThroughLibrary : public ::testing::Test {
 protected:
  void TearDown() override {
    if (fHandle >= 0) {
      EXPECT_EQ(Call("CLOSE", Request("")).status, 0);
    }
    std::filesystem::remove(fLayout);
  }
  void Open() {
    const Result result =
        Call("OPEN", "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>T4610-" +
                         std::to_string(fPrinter.Port()) +
                         "</LogId><Connection><Type>TCP</Type><Address>127.0.0.1</Address><Port>" +
                         std::to_string(fPrinter.Port()) +
                         "</Port><ConnectTimeout>2000</ConnectTimeout></Connection><Parameters>"
                         "<Protocol>Toshiba4610</Protocol></Parameters></r>");
    ASSERT_EQ(result.status, 0) << result.error;
    fHandle = std::stoi(Between(result.output, "<Handle>", "</Handle>"));
  }
  std::string Request(const std::string& aBody) const {
    return "<r><Handle>" + std::to_string(fHandle) + "</Handle><Parameters/>" + aBody + "</r>";
  }
  // Writes a document layout of the test, in UTF-8 with its byte-order mark unless aMark says
  // otherwise, and answers its path.
  const std::string& WriteLayout(const std::string& aXml,
                                 const std::string& aMark = "\xEF\xBB\xBF") {
    fLayout = (std::filesystem::path(::testing::TempDir()) /
               ("toshiba_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml"))
                  .string();
    std::ofstream(fLayout, std::ios::binary) << aMark << aXml;
    return fLayout;
  }
  // Calls an export that prints and answers the bytes of the printer's aJob-th job (the
  // connection OPEN made is the first).
  std::string Print(const char* aExport, const std::string& aBody, std::size_t aJob = 2) {
    const Result result = Call(aExport, Request(aBody));
    EXPECT_EQ(result.status, 0) << result.error;
    return fPrinter.WaitForJob(aJob);
  }

  RecordingPrinter fPrinter;
  int fHandle = -1;
  std::string fLayout;
};

TEST_F(ToshibaThroughLibrary, NonFiscalReceiptOfTheBuiltInLayout) {
  Open();
  const std::string printed =
      Print("PRINTNFR",
            "<NFReceipt><Header><Lines><Text><Value>BOTTEGA DEL CAFFE</Value><Alignment>center"
            "</Alignment><Effects>bold</Effects><Size>2</Size></Text></Lines></Header><Lines><Text>"
            "<Value>Caffè € 1,20</Value><Alignment>left</Alignment></Text><Barcode><Value>abc123"
            "</Value><Type>code128</Type><HRI>true</HRI></Barcode>"
            "<Barcode><Value>https://esempio.it/r?n=7</Value><Type>qrcode</Type><HRI>false</HRI>"
            "</Barcode><Text><Value>Ritiro</Value><Alignment>right</Alignment><Effects>"
            "underline,invertcolors</Effects></Text></Lines><Footer><Lines><Text><Value>GRAZIE"
            "</Value><Alignment>center</Alignment></Text></Lines></Footer></NFReceipt>");
  const std::string expected =
      DocumentStart() + Logo(32) +
      TextLine(Centred("BOTTEGA DEL CAFFE"), {.doubleHeight = true, .bold = true}) +
      TextLine("Caff" + E_GRAVE + " " + EURO + " 1,20") +
      // Code 128 is printed as Code 39, upper-cased. Barcode lines take the centred style of
      // the layout: a request gives them no alignment.
      CENTER + HRI_BELOW + BARCODE_HEIGHT_12MM + MODULE_WIDTH_3 + Code39("ABC123") + CENTER +
      HRI_NONE + QR_MODULE_1 + QrCode("https://esempio.it/r?n=7") +
      TextLine(RightAligned("Ritiro"), {.underline = true, .reverse = true}) +
      TextLine(Centred("GRAZIE")) +
      // The layout's closing line shows the variable ReceiptDateTime, which a non-fiscal
      // receipt does not set: a centred empty text.
      TextLine(Centred("")) + FEED_3 + CUT;
  EXPECT_EQ(printed, expected);
}

TEST_F(ToshibaThroughLibrary, FiscalReceiptOfALayout) {
  const std::string layout = WriteLayout(
      "<DocumentLayout><Aspect><Styles>StyleLayout</Styles><DefaultStyle>Line_Default"
      "</DefaultStyle><FontMaps><Font Name=\"A\" MapKey=\"ePOS\">font_a</Font></FontMaps>"
      "</Aspect><Formats>"
      "<Format Name=\"ReceiptH\" Style=\"Head\"><NVImage Key1=\"32\" Key2=\"32\"/></Format>"
      "<Format Name=\"LeadMessage\" Style=\"Head\"><Text>{{Value}}</Text></Format>"
      "<Format Name=\"Line\"><Text Col=\"1:30\" NewLine=\"false\">{{Description}}</Text>"
      "<Text Col=\"31:16:R\">{{Amount}}</Text></Format>"
      "<Format Name=\"Line.Text\"><Text>{{Description}}</Text></Format>"
      "<Format Name=\"LinesF\"><Line/></Format>"
      "<Format Name=\"TaxLine\"><Text>IVA {{Rate}}% {{TaxAmount}}</Text></Format>"
      "<Format Name=\"PaymentLine\"><Text Col=\"1:30\" NewLine=\"false\">{{Description}}</Text>"
      "<Text Col=\"31:16:R\">€ {{Amount}}</Text></Format>"
      "<Format Name=\"ReceiptF\" Style=\"HeadB\"><Text>TOTALE € {{TotalAmount}}</Text>"
      "<Barcode Type=\"code128\" HRI=\"true\">{{ReceiptBarcode}}</Barcode>"
      "<Barcode Type=\"qrcode\" HRI=\"false\">{{StoreCode}}-{{Number}}</Barcode></Format>"
      "</Formats></DocumentLayout>");
  Open();
  const std::string printed = Print(
      "PRINTFR",
      "<Receipt><Type>Sale</Type><Layout>" + layout +
          "</Layout><StoreCode>0042</StoreCode><TillCode>01</TillCode><Number>128</Number>"
          "<DateTime>2026-03-05T10:20:30</DateTime><ReceiptBarcode>r0042-128</ReceiptBarcode>"
          "<Headers><Line>BOTTEGA DEL CAFFE</Line><Line>Via Roma 1</Line></Headers><Lines>"
          "<ProductSale><Code>1</Code><Description>Caffè</Description><Quantity>2</Quantity>"
          "<Price>1.2</Price><Amount>2.4</Amount><TaxCode>1000</TaxCode></ProductSale><Text>"
          "<Description>Prezzi in €</Description></Text><DiscountAmount><Description>Sconto"
          "</Description><Amount>0.4</Amount></DiscountAmount></Lines><Taxes><Tax><Type>VAT"
          "</Type><Code>1000</Code><Rate>10</Rate><TaxableAmount>1.82</TaxableAmount><TaxAmount>"
          "0.18</TaxAmount><TotalAmount>2</TotalAmount></Tax></Taxes><Payments><Payment><Type>"
          "Cash</Type><Description>Contanti</Description><Amount>5</Amount></Payment></Payments>"
          "</Receipt>");
  const std::string expected =
      DocumentStart() + Logo(32) +
      // The receipt's headers: the first bold and double height, the others plain.
      TextLine(Centred("BOTTEGA DEL CAFFE"), {.doubleHeight = true, .bold = true}) +
      TextLine(Centred("Via Roma 1")) + TextLine(Row("Caff" + E_GRAVE, "2.4")) +
      TextLine("Prezzi in " + EURO) + TextLine(Row("Sconto", "-0.4")) +
      // The separator line of LinesF is not printed on this printer.
      TextLine("IVA 10% 0.18") + TextLine(Row("Contanti", EURO + " 5")) +
      TextLine(Centred("TOTALE " + EURO + " 2"), {.bold = true}) + CENTER + HRI_BELOW +
      BARCODE_HEIGHT_12MM + MODULE_WIDTH_3 + Code39("R0042-128") + CENTER + HRI_NONE + QR_MODULE_1 +
      QrCode("0042-128") +
      // Every printed receipt opens the drawer; then the page is fed and cut.
      DRAWER + FEED_3 + CUT;
  EXPECT_EQ(printed, expected);

  // The drawer alone: a document without layout, fed but not cut.
  const Result drawer = Call("OPENDR", Request("<Drawer><Number>1</Number></Drawer>"));
  EXPECT_EQ(drawer.status, 0) << drawer.error;
  EXPECT_EQ(fPrinter.WaitForJob(3), INIT + CRLF + SPACING_DEFAULT + DRAWER + FEED_3);
}

TEST_F(ToshibaThroughLibrary, GreekReceiptInCodePage1253) {
  const std::string layout = WriteLayout(
      "<DocumentLayout><Aspect><Styles>StyleLayout</Styles><DefaultStyle>Line_Default"
      "</DefaultStyle><Charset>el</Charset><FontMaps/></Aspect><Formats>"
      "<Format Name=\"NFLine\"><Text>{{Value}}</Text></Format>"
      "<Format Name=\"NFReceiptF\"><Text>ΕΥΧΑΡΙΣΤΟΥΜΕ</Text></Format></Formats></DocumentLayout>");
  Open();
  const std::string printed =
      Print("PRINTNFR", "<NFReceipt><Layout>" + layout +
                            "</Layout><Lines><Text><Value>ΣΥΝΟΛΟ € 3</Value><Alignment>left"
                            "</Alignment></Text></Lines></NFReceipt>");
  // Greek capitals in code page 1253 (Α is 0xC1), and its own euro sign, 0x80.
  const std::string total = B({0xD3, 0xD5, 0xCD, 0xCF, 0xCB, 0xCF, ' ', 0x80, ' ', '3'});
  const std::string thanks =
      B({0xC5, 0xD5, 0xD7, 0xC1, 0xD1, 0xC9, 0xD3, 0xD4, 0xCF, 0xD5, 0xCC, 0xC5});
  EXPECT_EQ(printed,
            DocumentStart(TABLE_GREEK) + TextLine(total) + TextLine(thanks) + FEED_3 + CUT);
}

TEST_F(ToshibaThroughLibrary, LayoutFilesWithoutAMark) {
  const std::string layout =
      "<DocumentLayout><Aspect><Styles>StyleLayout</Styles><DefaultStyle>Line_Default"
      "</DefaultStyle><FontMaps/></Aspect><Formats><Format Name=\"NFLine\"><Text>{{Value}}"
      "</Text></Format><Format Name=\"NFReceiptF\"><Text>Caff\xC3\xA8 \xE2\x82\xAC</Text>"
      "</Format></Formats></DocumentLayout>";
  std::string ansi = layout;  // the same text in code page 1252: "è" is 0xE8, "€" is 0x80
  ansi.replace(ansi.find("\xC3\xA8 \xE2\x82\xAC"), 6, "\xE8 \x80");
  // What ordinary editors write today (UTF-8 without a mark), and an ANSI file as before.
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"UTF-8", layout}, {"ANSI", ansi}};
  Open();
  std::size_t job = 2;
  for (const auto& file : files) {
    WriteLayout(file.bytes, "");
    const std::string printed =
        Print("PRINTNFR",
              "<NFReceipt><Layout>" + fLayout +
                  "</Layout><Lines><Text><Value>1</Value><Alignment>left</Alignment></Text>"
                  "</Lines></NFReceipt>",
              job++);
    EXPECT_EQ(printed, DocumentStart() + TextLine("1") + TextLine("Caff" + E_GRAVE + " " + EURO) +
                           FEED_3 + CUT)
        << file.name;
  }
}

}  // namespace
}  // namespace zqrp_abi
