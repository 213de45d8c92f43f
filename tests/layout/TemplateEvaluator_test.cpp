/*
 * Tests kTemplateEvaluator, which walks the items of a named format in a parsed
 * kDocumentLayoutContent and draws them through a host's print driver. FakeHost supplies the
 * layout, the variables, the drivers, Italian regional settings and a log. RecordingDriver is a
 * text driver that records each drawing call as a string while still building text lines, so a
 * test can compare both the calls and ContentText. A second driver, the text copy, is offered only
 * when the host has a protocol name. The cases cover text placement on the line, driver arguments
 * taken from styles and variables, If and Else, barcodes, images and lines, failures, and format
 * lookup with variants.
 */
#include "layout/TemplateEvaluator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/Settings.h"
#include "printdrivers/PrintDriverText.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;
using Vars = std::vector<std::pair<std::string, std::string>>;

// Most tests use this aspect: lines of 46 characters and Line_Default for items with no style.
constexpr const char* kAspect =
    "<DefaultStyle>Line_Default</DefaultStyle><LineLength>46</LineLength>";
// Font "A" is mapped per key: one entry for the ePOS protocol, one for ePOS on the TM-T88 model,
// and one for image output.
constexpr const char* kFontMaps =
    "<FontMaps><Font Name=\"A\" MapKey=\"ePOS\">font_a</Font>"
    "<Font Name=\"A\" MapKey=\"ePOS.TM-T88\">font_b</Font>"
    "<Font Name=\"A\" MapKey=\"Image\">Courier New</Font></FontMaps>";

// Builds a whole DocumentLayout around the given formats, with the StyleLayout styles, the aspect,
// the font maps and the PicPrice constant that Picture="@PicPrice" refers to.
std::shared_ptr<kDocumentLayoutContent> Parse(const std::string& aFormats,
                                              const std::string& aAspect = kAspect) {
  auto content = std::make_shared<kDocumentLayoutContent>();
  content->Parse("<DocumentLayout><Aspect><Styles>StyleLayout</Styles>" + aAspect + kFontMaps +
                     "</Aspect><Consts><Const PicPrice=\"#,##0.00\"/></Consts><Formats>" +
                     aFormats + "</Formats></DocumentLayout>",
                 "memory");
  return content;
}

std::string Blanks(std::size_t aCount) {
  return std::string(aCount, ' ');
}

// A text driver that also records every drawing call with its arguments.
class RecordingDriver : public kPrintDriverText {
 public:
  void AddText(double aX, double aY, zqPDUOM aUOM, const std::string& aText,
               const std::string& aFontName, int aCharHeight, int aCharWidth, int aDegrees,
               zqPDColor aTextColor, zqPDJustification aJustification, zqPDTextEffectSet aEffects,
               bool aAddCR) override {
    // While AddBarcode runs, the base draws the readable barcode text through AddText, and that
    // text is kept out of calls.
    if (!inBarcode)
      calls.push_back(TextCall(aFontName, aCharHeight, aCharWidth, aTextColor, aJustification,
                               aEffects, aAddCR));
    kPrintDriverText::AddText(aX, aY, aUOM, aText, aFontName, aCharHeight, aCharWidth, aDegrees,
                              aTextColor, aJustification, aEffects, aAddCR);
  }
  // Builds one comparable string per text call: effects in the fixed order b, i, u, the color only
  // as white or black, and the justification as its number.
  static std::string TextCall(const std::string& aFontName, int aCharHeight, int aCharWidth,
                              zqPDColor aTextColor, zqPDJustification aJustification,
                              zqPDTextEffectSet aEffects, bool aAddCR) {
    std::string effects;
    if (aEffects.Contains(pdte_bold)) effects += "b";
    if (aEffects.Contains(pdte_italic)) effects += "i";
    if (aEffects.Contains(pdte_underline)) effects += "u";
    return "Text " + aFontName + " " + std::to_string(aCharHeight) + "x" +
           std::to_string(aCharWidth) + (aTextColor == pdc_White ? " white" : " black") + " j" +
           std::to_string(aJustification) + " [" + effects + "]" + (aAddCR ? " cr" : "");
  }
  void AddBarcode(double aX, double aY, zqPDUOM aUOM, int aWidth, double aHeight,
                  zqPDBarcodeType aType, const std::string& aValue, bool aPrintText, int aDegrees,
                  zqPDJustification aJustification, int aQRCodeMinVersion) override {
    calls.push_back("Barcode t" + std::to_string(aType) + " " + aValue +
                    (aPrintText ? " hri" : " nohri") + " j" + std::to_string(aJustification) +
                    " v" + std::to_string(aQRCodeMinVersion) + " " + std::to_string(aWidth) + "x" +
                    std::to_string(static_cast<int>(aHeight)));
    // The base prints the readable text through AddText: not a call of its own.
    inBarcode = true;
    kPrintDriverText::AddBarcode(aX, aY, aUOM, aWidth, aHeight, aType, aValue, aPrintText, aDegrees,
                                 aJustification, aQRCodeMinVersion);
    // Cleared once the base returns, so text drawn afterwards is recorded again.
    inBarcode = false;
  }
  // The base is not called, so images add no text lines; the record shows the requested size
  // followed by the image's own size.
  void AddBitmap(double, double, zqPDUOM, int aWidth, double aHeight,
                 const platform::Bitmap& aImage, zqPDJustification aJustification) override {
    calls.push_back("Bitmap " + std::to_string(aWidth) + "x" +
                    std::to_string(static_cast<int>(aHeight)) + " " +
                    std::to_string(aImage.Width()) + "x" + std::to_string(aImage.Height()) + " j" +
                    std::to_string(aJustification));
  }
  void AddNVImage(int aKey1, int aKey2) override {
    calls.push_back("NVImage " + std::to_string(aKey1) + " " + std::to_string(aKey2));
  }
  // The base is called here, so a line also shows in the text output, as 46 dashes in the test
  // that draws one.
  void AddLine(double aX1, double aY1, double aX2, double aY2, zqPDUOM aUOM, int aThickness,
               zqPDColor aColor) override {
    calls.push_back("Line");
    kPrintDriverText::AddLine(aX1, aY1, aX2, aY2, aUOM, aThickness, aColor);
  }

  std::vector<std::string> calls;
  bool inBarcode = false;
};

// Host for the evaluator; tests change its public fields directly between calls.
class FakeHost : public kTemplateHost {
 public:
  explicit FakeHost(std::shared_ptr<const kDocumentLayoutContent> aLayout,
                    std::string aProtocol = "")
      : layout(std::move(aLayout)), protocol(std::move(aProtocol)) {}

  const kDocumentLayoutContent& Layout() const override { return *layout; }
  const layout::VariableList& Variables() const override { return vars; }
  kPrintDriver& PrintDriver() override { return printer; }
  // With a protocol set, every item is drawn on both printer and text, and the DriverArguments
  // test expects the same call on each.
  kPrintDriver* TextDriver() override { return protocol.empty() ? nullptr : &text; }
  std::string ProtocolName() const override { return protocol; }
  std::string DeviceModel() const override { return model; }
  int DefaultLineLength() const override { return 46; }
  const platform::RegionalSettings& Regional() const override { return regional; }
  void LogInfo(std::string_view aTag, std::string_view aText) override {
    log.push_back(std::string(aTag) + ": " + std::string(aText));
  }

  // Adds to the current variables without clearing them; BuiltInLayoutDocument calls Clear before
  // each step.
  void Set(const Vars& aVars) {
    for (const auto& [name, value] : aVars) vars.Set(name, value);
  }

  // Hands out the layout only when share is set; FoundFormatsFollowTheLayout runs both ways.
  std::shared_ptr<const kDocumentLayoutContent> SharedLayout() const override {
    return share ? layout : nullptr;
  }

  std::shared_ptr<const kDocumentLayoutContent> layout;
  bool share = false;
  std::string protocol;
  std::string model;
  layout::VariableList vars;
  RecordingDriver printer;
  RecordingDriver text;
  // Italian settings make the PicPrice picture turn 1234.5 into "1.234,50".
  platform::RegionalSettings regional = platform::RegionalSettings::Italian();
  std::vector<std::string> log;
};

struct PlacementCase {
  const char* name;
  std::string items;
  Vars vars;
  std::vector<std::string> lines;
  std::string aspect = kAspect;
};

TEST(TemplateEvaluatorText, PlacesTextOnTheLine) {
  const std::string fifty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  // Worked numbers on 46 columns. Right alignment of 10 characters gives 36 blanks. Centring 4
  // gives (46-4)/2 = 21. With a line length of 20, right gives 20-10 = 10. Col reads
  // start:length:alignment: "1:20" pads CAFFE to 20, and "21:26:R" right-aligns "1,50" in 26
  // characters, so 22 blanks. A longer first column is not cut; it pushes the second along.
  // "5:10:C" gives 4 blanks to reach column 5, then (10-2)/2 = 4. Text too long is cut at the end,
  // at the start or on both sides, by its alignment. "{{A}}" stays as written because a name needs
  // at least two characters. The picture "UC" upper-cases, but "uc" does nothing.
  const std::vector<PlacementCase> cases = {
      {"left", "<Text>{{Value}}</Text>", {{"Value", "CAFFE"}}, {"CAFFE"}},
      {"right",
       "<Text Style=\"Price\">{{Value}}</Text>",
       {{"Value", "ABCDEFGHIJ"}},
       {Blanks(36) + "ABCDEFGHIJ"}},
      {"centre",
       "<Text Style=\"Footer\">{{Value}}</Text>",
       {{"Value", "ABCD"}},
       {Blanks(21) + "ABCD"}},
      {"layout line length",
       "<Text Style=\"Price\">{{Value}}</Text>",
       {{"Value", "ABCDEFGHIJ"}},
       {Blanks(10) + "ABCDEFGHIJ"},
       "<LineLength>20</LineLength>"},
      {"columns",
       "<Text NewLine=\"false\" Col=\"1:20\">{{Desc}}</Text><Text Col=\"21:26:R\">{{Price}}</Text>",
       {{"Desc", "CAFFE"}, {"Price", "1,50"}},
       {"CAFFE" + Blanks(15) + Blanks(22) + "1,50"}},
      {"long first column pushes the second",
       "<Text NewLine=\"false\" Col=\"1:20\">{{Desc}}</Text><Text Col=\"21:26:R\">{{Price}}</Text>",
       {{"Desc", "CAPPUCCINO DECAFFEINATO"}, {"Price", "1,50"}},
       {"CAPPUCCINO DECAFFEINATO" + Blanks(22) + "1,50"}},
      {"centred column", "<Text Col=\"5:10:C\">AB</Text>", {}, {Blanks(4) + Blanks(4) + "AB"}},
      {"lines continue without NewLine",
       "<Text NewLine=\"false\">A</Text><Text NewLine=\"false\">B</Text><Text>C</Text>",
       {},
       {"ABC"}},
      {"left cut", "<Text>{{Value}}</Text>", {{"Value", fifty}}, {fifty.substr(0, 46)}},
      {"right cut",
       "<Text Style=\"Price\">{{Value}}</Text>",
       {{"Value", fifty}},
       {fifty.substr(4)}},
      {"centre cut",
       "<Text Style=\"Footer\">{{Value}}</Text>",
       {{"Value", fifty}},
       {fifty.substr(2, 46)}},
      {"Alignment variable",
       "<Text>{{Value}}</Text>",
       {{"Value", "XY"}, {"Alignment", "Right"}},
       {Blanks(44) + "XY"}},
      {"number picture",
       "<Text Picture=\"@PicPrice\">{{Price}}</Text>",
       {{"Price", "1234.5"}},
       {"1.234,50"}},
      {"date picture",
       "<Text Picture=\"dd/mm/yyyy\">{{When}}</Text>",
       {{"When", "2025-03-07T10:15:00"}},
       {"07/03/2025"}},
      {"upper case picture",
       "<Text Picture=\"UC\">abc</Text><Text Picture=\"uc\">abc</Text>",
       {},
       {"ABC", "abc"}},
      {"placeholders",
       "<Text>{{A}} {{Qty}} x {{Price}}</Text>",
       {{"Qty", "2"}, {"Price", "1,50"}},
       {"{{A}} 2 x 1,50"}},
      {"euro kept off Toshiba", "<Text>\xE2\x82\xAC 5</Text>", {}, {"\xE2\x82\xAC 5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host(Parse("<Format Name=\"F\">" + c.items + "</Format>", c.aspect));
    host.Set(c.vars);
    kTemplateEvaluator evaluator(host);
    evaluator.PrintFormat("F", "");
    // Every case ends its last item with a line break, so the evaluator keeps nothing in its line
    // buffer.
    EXPECT_EQ(host.printer.ContentText(), c.lines);
    EXPECT_TRUE(evaluator.LineBuffer().empty());
  }
}

// Text with NewLine="false" stays in the evaluator's buffer across PrintFormat calls. Col="3:4"
// puts AB after two blanks. ClearLineBuffer drops the pending text, so the last line is only "CD".
TEST(TemplateEvaluatorText, LineBufferCarriesAcrossFormats) {
  FakeHost host(
      Parse("<Format Name=\"Open\"><Text NewLine=\"false\" Col=\"3:4\">AB</Text></Format>"
            "<Format Name=\"Close\"><Text>CD</Text></Format>"));
  kTemplateEvaluator evaluator(host);
  evaluator.PrintFormat("Open", "");
  EXPECT_TRUE(host.printer.ContentText().empty());
  EXPECT_EQ(evaluator.LineBuffer(), "  AB");
  evaluator.PrintFormat("Close", "");
  EXPECT_EQ(host.printer.ContentText(), std::vector<std::string>{"  ABCD"});
  evaluator.PrintFormat("Open", "");
  evaluator.ClearLineBuffer();
  evaluator.PrintFormat("Close", "");
  EXPECT_EQ(host.printer.ContentText().back(), "CD");
}

struct DriverCase {
  const char* name;
  std::string protocol;
  std::string item;
  Vars vars;
  std::string call;
  std::string line;
};

TEST(TemplateEvaluatorText, DriverArguments) {
  // escpos draws font "A" as the layout names it, while epos and image map it through FontMaps.
  // HeadB centres one character after (46-1)/2 = 22 blanks. The Size variable sets the height even
  // over the style's 2, and a value that is not a number, or 0, gives 1. The Effects variable
  // replaces the style's bold. InvertColors draws white. For toshiba4610 the euro text is changed
  // in the line, while with no protocol it is kept.
  const std::vector<DriverCase> cases = {
      {"plain", "escpos", "<Text>X</Text>", {}, "Text A 1x1 black j0 [] cr", "X"},
      {"ePOS font", "epos", "<Text>X</Text>", {}, "Text font_a 1x1 black j0 [] cr", "X"},
      {"image font", "image", "<Text>X</Text>", {}, "Text Courier New 1x1 black j0 [] cr", "X"},
      {"bold style",
       "escpos",
       "<Text Style=\"HeadB\">X</Text>",
       {},
       "Text A 1x1 black j0 [b] cr",
       Blanks(22) + "X"},
      {"store sign",
       "escpos",
       "<Text Style=\"Head_StoreSign\">X</Text>",
       {},
       "Text A 2x1 black j0 [] cr",
       Blanks(22) + "X"},
      {"Size", "escpos", "<Text>X</Text>", {{"Size", "2"}}, "Text A 2x1 black j0 [] cr", "X"},
      {"Size not a number",
       "escpos",
       "<Text Style=\"Head_StoreSign\">X</Text>",
       {{"Size", "big"}},
       "Text A 1x1 black j0 [] cr",
       Blanks(22) + "X"},
      {"Size 0", "escpos", "<Text>X</Text>", {{"Size", "0"}}, "Text A 1x1 black j0 [] cr", "X"},
      {"Effects",
       "escpos",
       "<Text Style=\"HeadB\">X</Text>",
       {{"Effects", "underline,italic"}},
       "Text A 1x1 black j0 [iu] cr",
       Blanks(22) + "X"},
      {"invertcolors",
       "escpos",
       "<Text>X</Text>",
       {{"Effects", "bold,InvertColors"}},
       "Text A 1x1 white j0 [b] cr",
       "X"},
      {"Toshiba euro",
       "toshiba4610",
       "<Text>\xE2\x82\xAC 5</Text>",
       {},
       "Text A 1x1 black j0 [] cr",
       "\xC3\x87 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host(Parse("<Format Name=\"F\">" + c.item + "</Format>"), c.protocol);
    host.Set(c.vars);
    kTemplateEvaluator(host).PrintFormat("F", "");
    EXPECT_EQ(host.printer.calls, std::vector<std::string>{c.call});
    // The text copy receives the same call as the printer.
    EXPECT_EQ(host.text.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(host.text.ContentText(), std::vector<std::string>{c.line});
  }
}

// This aspect has no DefaultStyle.
TEST(TemplateEvaluatorText, FontMapsAndMissingStyles) {
  FakeHost host(Parse("<Format Name=\"F\"><Text>X</Text></Format>", "<LineLength>46</LineLength>"),
                "epos");
  kTemplateEvaluator evaluator(host);
  // The font name is matched without case; a name with no map is returned unchanged.
  EXPECT_EQ(evaluator.MapFontName("a"), "font_a");
  EXPECT_EQ(evaluator.MapFontName("Z"), "Z");
  host.model = "tm-t88";
  // With model "tm-t88" the model-specific entry wins over the plain ePOS one, so the model is
  // matched without case.
  EXPECT_EQ(evaluator.MapFontName("A"), "font_b");
  // No item, format or default style: font "a", 1 x 1, black, left.
  evaluator.PrintFormat("F", "");
  EXPECT_EQ(host.printer.calls, std::vector<std::string>{"Text font_b 1x1 black j0 [] cr"});
}

TEST(TemplateEvaluatorIf, Compare) {
  struct Case {
    const char* value1;
    zqDocumentFormatOperator op;
    const char* value2;
    bool result;
  };
  // Two numbers compare as numbers, so "1.0" equals "1" and "1e2" equals "100". Otherwise the
  // texts compare byte by byte with case: "A" < "a", and "10" > "9a" is false since '1' comes
  // before '9'. "in" and "ni" test the value against a comma-separated list, each entry compared
  // the same way, and an empty value is in no list.
  const std::vector<Case> cases = {
      {"-1.50", fc_lt, "0", true},
      {"10", fc_gt, "9", true},
      {"10", fc_gt, "9a", false},
      {"1.0", fc_eq, "1", true},
      {"1.0", fc_ne, "1", false},
      {"2", fc_ge, "2", true},
      {"2", fc_le, "1.5", false},
      {"abc", fc_eq, "abc", true},
      {"abc", fc_eq, "ABC", false},
      {"B", fc_gt, "A", true},
      {"A", fc_lt, "a", true},
      {"1e2", fc_eq, "100", true},
      {"VISA", fc_in, "VISA,MASTERCARD", true},
      {"AMEX", fc_in, "VISA,MASTERCARD", false},
      {"", fc_in, "VISA", false},
      {"", fc_ni, "VISA", true},
      {"1", fc_in, "1.0", true},
      {"VISA", fc_ni, "VISA,MASTERCARD", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value1) + " " + std::to_string(c.op) + " " + c.value2);
    EXPECT_EQ(kTemplateEvaluator::Compare(c.value1, c.op, c.value2), c.result);
  }
}

TEST(TemplateEvaluatorIf, ProcessesTheChosenBranch) {
  // Else is an item of its own, placed after the If it belongs to in the same item list. In
  // "Inside" it follows the outer If, and the nested If has no Else; in "After" both sit at the
  // top level.
  const std::string formats =
      "<Format Name=\"Inside\"><If Value1=\"{{Amount}}\" Operator=\"lt\" Value2=\"0\">"
      "<Text>NEG {{Amount}}</Text><If Value1=\"{{Card}}\" Operator=\"in\" Value2=\"VISA,AMEX\">"
      "<Text>CARD {{Card}}</Text></If><Else/><Text>POS</Text></If><Text>END</Text></Format>"
      "<Format Name=\"After\"><If Value1=\"{{Amount}}\" Operator=\"ge\" Value2=\"0\">"
      "<Text>POS</Text></If><Else/><Text>NEG</Text></Format>";
  struct Case {
    const char* format;
    Vars vars;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"Inside", {{"Amount", "-1.50"}, {"Card", "VISA"}}, {"NEG -1.50", "CARD VISA", "END"}},
      {"Inside", {{"Amount", "-1.50"}}, {"NEG -1.50", "END"}},
      {"Inside", {{"Amount", "2"}}, {"POS", "END"}},
      {"After", {{"Amount", "0"}}, {"POS"}},
      {"After", {{"Amount", "-0.01"}}, {"NEG"}},
  };
  const auto layout = Parse(formats);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format + std::string(" ") + (c.vars.empty() ? "" : c.vars[0].second));
    FakeHost host(layout);
    host.Set(c.vars);
    kTemplateEvaluator(host).PrintFormat(c.format, "");
    EXPECT_EQ(host.printer.ContentText(), c.lines);
  }
  // The layout itself is never changed by the substitutions.
  const auto& item =
      static_cast<const kDocumentFormatItemIf&>(*layout->GetFormat("After")->fItems[0]);
  EXPECT_EQ(item.fValue1, "{{Amount}}");
}

TEST(TemplateEvaluatorItems, BarcodeImageLogoAndLine) {
  // The bitmap is written under the settings home, which the relative Value paths below are read
  // against.
  const fs::path folder = fs::path(platform::Settings::Current().home) / "template_test";
  fs::create_directories(folder);
  platform::Bitmap(3, 2).SaveBmp((folder / "logo.bmp").string(), 1);

  // Code uses the centred Footer style and Picture the right-aligned Price style; these show as j2
  // and j1 in the records.
  const std::string formats =
      "<Format Name=\"Code\" Style=\"Footer\"><Barcode Type=\"{{BarcodeType}}\">{{Value}}</Barcode>"
      "</Format>"
      "<Format Name=\"Ean\"><Barcode Type=\"ean13\" HRI=\"false\">{{Value}}</Barcode></Format>"
      "<Format Name=\"Picture\" Style=\"Price\"><Image Source=\"{{Source}}\">{{Value}}</Image>"
      "</Format>"
      "<Format Name=\"Logo\"><NVImage Key1=\"32\" Key2=\"7\"/><Line/></Format>";
  struct Case {
    const char* name;
    const char* format;
    Vars vars;
    std::vector<std::string> printer;
    std::vector<std::string> text;  // the text copy's lines
  };
  // QRCode records as t6 and takes its minimum version from QRCodeMinVersion; "x" falls back to
  // v1. Its readable text is centred: (46-9)/2 = 18 blanks. The HRI and Alignment variables
  // override the format, "True" even over HRI="false". Every barcode is recorded at 50x12.
  // Backslash separators are accepted. A missing file or resource gives an empty bitmap instead of
  // an error.
  const std::vector<Case> cases = {
      {"QR code",
       "Code",
       {{"BarcodeType", "QRCode"}, {"Value", "https://x"}, {"QRCodeMinVersion", "4"}},
       {"Barcode t6 https://x hri j2 v4 50x12"},
       {Blanks(18) + "https://x"}},
      {"HRI and Alignment variables",
       "Code",
       {{"BarcodeType", "code128"},
        {"Value", "ABC"},
        {"HRI", "FALSE"},
        {"Alignment", "left"},
        {"QRCodeMinVersion", "x"}},
       {"Barcode t2 ABC nohri j0 v1 50x12"},
       {}},
      {"HRI variable true",
       "Ean",
       {{"Value", "123"}, {"HRI", "True"}},
       {"Barcode t0 123 hri j0 v1 50x12"},
       {"123"}},
      {"EAN13 without HRI", "Ean", {{"Value", "123"}}, {"Barcode t0 123 nohri j0 v1 50x12"}, {}},
      {"file image",
       "Picture",
       {{"Source", "FileSystem"}, {"Value", "template_test/logo.bmp"}},
       {"Bitmap 3x2 3x2 j1"},
       {}},
      {"Windows separators",
       "Picture",
       {{"Source", "filesystem"}, {"Value", "template_test\\logo.bmp"}},
       {"Bitmap 3x2 3x2 j1"},
       {}},
      {"absolute file image",
       "Picture",
       {{"Source", "filesystem"},
        {"Value", (folder / "logo.bmp").string()},
        {"Alignment", "center"}},
       {"Bitmap 3x2 3x2 j2"},
       {}},
      {"missing file",
       "Picture",
       {{"Source", "filesystem"}, {"Value", "nothing.bmp"}},
       {"Bitmap 0x0 0x0 j1"},
       {}},
      {"missing resource",
       "Picture",
       {{"Source", "resource"}, {"Value", "NOLOGO"}},
       {"Bitmap 0x0 0x0 j1"},
       {}},
      {"logo and line", "Logo", {}, {"NVImage 32 7", "Line"}, {std::string(46, '-')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host(Parse(formats), "escpos");
    host.Set(c.vars);
    kTemplateEvaluator(host).PrintFormat(c.format, "");
    EXPECT_EQ(host.printer.calls, c.printer);
    EXPECT_EQ(host.text.ContentText(), c.text);
  }
  // Removes the bitmap folder so later runs start without it.
  fs::remove_all(folder);
}

// A bad barcode type, or an image Source left empty because its variable is unset, throws before
// anything is drawn.
TEST(TemplateEvaluatorItems, Failures) {
  const auto layout = Parse(
      "<Format Name=\"Code\"><Barcode Type=\"{{BarcodeType}}\">1</Barcode></Format>"
      "<Format Name=\"Picture\"><Image Source=\"{{Source}}\">x</Image></Format>");
  FakeHost host(layout, "escpos");
  kTemplateEvaluator evaluator(host);
  host.vars.Set("BarcodeType", "pdf417");
  EXPECT_EQ(ErrorOf([&] { evaluator.PrintFormat("Code", ""); }),
            "Barcode type [pdf417] is invalid");
  EXPECT_EQ(ErrorOf([&] { evaluator.PrintFormat("Picture", ""); }), "Image Source [] is invalid");
  EXPECT_TRUE(host.printer.calls.empty());

  // A class without a processor.
  class Foreign : public kDocumentFormatItemLine {
   public:
    zqDocumentFormatItemKind Kind() const override {
      return static_cast<zqDocumentFormatItemKind>(200);
    }
    const char* ClassName() const override { return "kForeign"; }
  };
  kDocumentFormatItems items;
  items.push_back(std::make_unique<Foreign>());
  EXPECT_EQ(ErrorOf([&] { evaluator.ProcessItems(items); }),
            "No Processor defined for class [kForeign]");
}

// Uses the built-in DocumentLayout resource. The variant "Barcode" selects the format
// NFLine.Barcode, and the format name is matched without case. An unknown variant falls back to
// the plain format. A missing format is logged and prints nothing.
TEST(TemplateEvaluatorFormats, VariantsAndMissingFormats) {
  kDocumentLayout layout;
  ASSERT_TRUE(layout.Load("DocumentLayout"));
  FakeHost host(layout.Content());
  host.Set({{"Value", "HELLO"}, {"BarcodeType", "code39"}});
  kTemplateEvaluator evaluator(host);
  evaluator.PrintFormat("NFLine", "Barcode");
  evaluator.PrintFormat("nfline", "Unknown");
  evaluator.PrintFormat("Nothing", "Barcode");
  EXPECT_EQ(host.printer.calls, (std::vector<std::string>{"Barcode t3 HELLO hri j2 v1 50x12",
                                                          "Text A 1x1 black j0 [] cr"}));
  EXPECT_EQ(host.log,
            std::vector<std::string>{"PrintFormat: Format [Nothing] not found in Layout.Formats"});
}

// Formats found in a layout are kept from one document to the next while the layout is the
// same, and looked up again in another one, shared by the host or not; a format missing in one
// layout is found in the next.
TEST(TemplateEvaluatorFormats, FoundFormatsFollowTheLayout) {
  // Runs once with the host sharing its layout and once without, and expects the same output both
  // ways.
  for (const bool share : {true, false}) {
    SCOPED_TRACE(share ? "shared" : "not shared");
    FakeHost host(Parse("<Format Name=\"Line\"><Text>FIRST</Text></Format>"));
    host.share = share;
    kTemplateEvaluator evaluator(host);
    const auto document = [&](const char* aVariant) {
      evaluator.ClearLineBuffer();
      evaluator.PrintFormat("Line", aVariant);
      evaluator.PrintFormat("Extra", "");
    };
    document("");
    document("sale");
    // In this layout "Line" has only the sale variant and "Extra" exists. document("sale") prints
    // SECOND and EXTRA, and document("") then prints only EXTRA. Earlier and later, "sale" is
    // missing and falls back to Line, while Extra is missing and prints nothing.
    host.layout = Parse(
        "<Format Name=\"Line.sale\"><Text>SECOND</Text></Format>"
        "<Format Name=\"Extra\"><Text>EXTRA</Text></Format>");
    document("sale");
    document("");
    host.layout = Parse("<Format Name=\"Line\"><Text>THIRD</Text></Format>");
    document("sale");
    EXPECT_EQ(host.printer.ContentText(),
              (std::vector<std::string>{"FIRST", "FIRST", "SECOND", "EXTRA", "EXTRA", "THIRD"}));
  }
}

TEST(TemplateEvaluatorFormats, BuiltInLayoutDocument) {
  kDocumentLayout layout;
  ASSERT_TRUE(layout.Load("DOCUMENTLAYOUT"));
  FakeHost host(layout.Content());
  kTemplateEvaluator evaluator(host);
  // Each step names a format, optionally with a variant after the dot, and the variables it prints
  // with.
  const std::vector<std::pair<std::string, Vars>> steps = {
      {"ReceiptH", {}},
      {"LeadMessage", {{"Value", "NEGOZIO"}}},
      {"Line", {{"Description", "CAFFE"}}},
      {"Line", {{"Description", "ACQUA"}}},
      {"TrailMessage", {{"Description", "GRAZIE"}}},
      {"TrailMessage.Barcode", {{"Barcode", "4006381333931"}}},
      {"ReceiptF", {}},
  };
  for (const auto& [format, vars] : steps) {
    // Clears first so variables from the previous step do not reach this one.
    host.vars.Clear();
    host.Set(vars);
    const auto dot = format.find('.');
    evaluator.PrintFormat(format.substr(0, dot),
                          dot == std::string::npos ? "" : format.substr(dot + 1));
  }
  // ReceiptH, ReceiptF and the two Line items give no centring, while the other lines are centred
  // on 46: (46-7)/2 = 19, (46-6)/2 = 20, (46-13)/2 = 16.
  EXPECT_EQ(host.printer.ContentText(),
            (std::vector<std::string>{Blanks(19) + "NEGOZIO", "CAFFE", "ACQUA",
                                      Blanks(20) + "GRAZIE", Blanks(16) + "4006381333931"}));
  EXPECT_EQ(host.printer.calls.front(), "NVImage 32 32");
  // No step named a format that the built-in layout lacks.
  EXPECT_TRUE(host.log.empty());
}

}  // namespace
}  // namespace zqrp
