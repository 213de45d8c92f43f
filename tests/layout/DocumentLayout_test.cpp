/*
 * Checks how kDocumentLayout and kDocumentLayoutContent turn DocumentLayout XML into styles, font
 * maps, constants and formats of typed items. Small helpers build a minimal layout around given
 * Format elements, capture the message a failed parse throws, write files under the configured
 * home folder and downcast items with a checked cast. The tests cover the built-in resource
 * layout, each parse error message, constant substitution, item attributes, where an Else may
 * stand, loading and caching from files, and the decoding of layout text.
 */
#include "layout/DocumentLayout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "platform/Settings.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;

// A single font map, enough for a layout to get past the FontMaps check.
constexpr const char* kFontMaps =
    "<FontMaps><Font Name=\"A\" MapKey=\"ePOS\">font_a</Font></FontMaps>";

// Wraps the formats in a layout that uses the StyleLayout style set, so style names such as Head
// and Price resolve; aAspectExtra goes inside Aspect before the font maps and aConsts inside
// Consts.
std::string Layout(const std::string& aFormats, const std::string& aAspectExtra = "",
                   const std::string& aConsts = "") {
  return "<DocumentLayout><Aspect><Styles>StyleLayout</Styles>" + aAspectExtra + kFontMaps +
         "</Aspect><Consts>" + aConsts + "</Consts><Formats>" + aFormats +
         "</Formats></DocumentLayout>";
}

// Returns what ErrorOf reports for Parse on a fresh content object; "memory" is only the source
// name handed to Parse.
std::string ParseError(const std::string& aXml) {
  return ErrorOf([&] {
    kDocumentLayoutContent content;
    content.Parse(aXml, "memory");
  });
}

void WriteFile(const fs::path& aPath, const std::string& aText) {
  fs::create_directories(aPath.parent_path());
  // Binary mode writes the bytes exactly as given, including a leading mark; creating the parent
  // folders first lets a test write into a tree it has just removed.
  std::ofstream(aPath, std::ios::binary) << aText;
}

// A folder of its own under ZQRP_HOME.
fs::path TestFolder() {
  // Load resolves relative names against this home folder, as LoadFromFiles shows with
  // layout_test\sub\Layout.xml.
  return fs::path(platform::Settings::Current().home) / "layout_test";
}

template <class T>
const T& As(const std::unique_ptr<kDocumentFormatItem>& aItem) {
  // A wrong class throws instead of producing a reference through a null pointer, so the test
  // reports an exception rather than crashing.
  const T* item = dynamic_cast<const T*>(aItem.get());
  if (!item) throw std::runtime_error("unexpected item class");
  return *item;
}

TEST(DocumentLayout, BuiltInLayout) {
  // The built-in layout is found by its name in any letter case and with or without .xml, and
  // DocumentName keeps the spelling that was asked for.
  for (const char* name : {"DocumentLayout", "DOCUMENTLAYOUT", "documentlayout.xml"}) {
    SCOPED_TRACE(name);
    kDocumentLayout layout;
    ASSERT_TRUE(layout.Load(name));
    EXPECT_EQ(layout.DocumentName(), name);
    EXPECT_EQ(layout.DocumentSource(), ds_resource);
    const kDocumentLayoutAspect& aspect = layout.Aspect();
    EXPECT_EQ(aspect.fStyles.Count(), 7u);
    ASSERT_NE(aspect.fDefaultStyle, nullptr);
    EXPECT_EQ(aspect.fDefaultStyle->fName, "Line_Default");
    EXPECT_EQ(aspect.fLineLength, 0);
    EXPECT_EQ(aspect.fCharset, "");
    EXPECT_EQ(aspect.fFontMaps.Count(), 10u);
    EXPECT_EQ(aspect.FindFontMap("epos-c")->fFontMappedName, "font_c");
    EXPECT_EQ(aspect.FindFontMap("Image-E")->fFontMappedName, "Courier New");
    EXPECT_EQ(aspect.FindFontMap("escpos-a"), nullptr);
    ASSERT_EQ(layout.Consts().size(), 1u);
    EXPECT_EQ(layout.Consts()[0], "picprice=#,##0.00");
    EXPECT_EQ(layout.Formats().Count(), 29u);
    EXPECT_EQ(layout.Formats().InOrder().front()->fName, "NFReceiptH");
    EXPECT_EQ(layout.Formats().InOrder().back()->fName, "ReceiptF");
  }
  kDocumentLayout layout;
  layout.Load("DocumentLayout");
  struct Row {
    const char* format;
    const char* style;
    std::size_t items;
  };
  // Each row names a format, looked up ignoring case (nfline.barcode), with its expected style and
  // item count; the inner loop checks that every item carries its format's style.
  const Row rows[] = {{"NFReceiptH", "Head", 1},     {"NFLeadMessagesH", "Head", 0},
                      {"nfline.barcode", "Head", 1}, {"Line", "Line_Default", 1},
                      {"TrailMessage", "Footer", 1}, {"ReceiptF", "Footer", 0}};
  for (const Row& row : rows) {
    const kDocumentFormat* format = layout.GetFormat(row.format);
    ASSERT_NE(format, nullptr) << row.format;
    EXPECT_EQ(format->fStyle->fName, row.style);
    EXPECT_EQ(format->fItems.size(), row.items);
    for (const auto& item : format->fItems) EXPECT_EQ(item->fStyle, format->fStyle);
  }
  const auto& logo = As<kDocumentFormatItemNVImage>(layout.GetFormat("ReceiptH")->fItems[0]);
  EXPECT_EQ(logo.fKey1, 32);
  EXPECT_EQ(logo.fKey2, 32);
  const auto& barcode =
      As<kDocumentFormatItemBarcode>(layout.GetFormat("TrailMessage.Barcode")->fItems[0]);
  EXPECT_EQ(barcode.fBarcodeType, zqBarcodeType::bt_EAN13);
  // A fixed Type leaves the formula empty; the next format takes its barcode type from a
  // placeholder instead.
  EXPECT_EQ(barcode.fBarcodeTypeFormula, "");
  EXPECT_EQ(barcode.fValue, "{{Barcode}}");
  const auto& formula =
      As<kDocumentFormatItemBarcode>(layout.GetFormat("NFLeadMessage.Barcode")->fItems[0]);
  EXPECT_EQ(formula.fBarcodeTypeFormula, "{{BarcodeType}}");
  const auto& image =
      As<kDocumentFormatItemImage>(layout.GetFormat("NFTrailMessage.Image")->fItems[0]);
  EXPECT_EQ(image.fSourceFormula, "{{Source}}");
  EXPECT_EQ(image.fValue, "{{Value}}");
  const auto& text = As<kDocumentFormatItemText>(layout.GetFormat("NFReceiptF")->fItems[0]);
  EXPECT_EQ(text.fValue, "{{ReceiptDateTime}}");
  EXPECT_TRUE(text.fNewLine);
  EXPECT_EQ(layout.GetFormat("Missing"), nullptr);
  // Style lookup ignores letter case as well.
  EXPECT_EQ(layout.GetStyle("PRICE")->fAlign, sa_right);
}

TEST(DocumentLayout, Failures) {
  // Opening tag shared by the rows that test a single item inside format F.
  const std::string format = "<Format Name=\"F\">";
  struct Row {
    std::string xml;
    const char* message;
  };
  // Each row breaks one rule, and the messages are compared exactly, so details such as the blank
  // before the bracket in the Style Name messages matter. The If operator is reported in lower
  // case ([like]). Else is refused both as the first item and after a non-If item. Two font maps
  // clash when name and key match ignoring case.
  const Row rows[] = {
      {"<Layout/>", "Document is not a DocumentLayout Document"},
      {"<DocumentLayout><Formats/></DocumentLayout>", "Aspect Node missing"},
      {"<DocumentLayout><Aspect/><Formats/></DocumentLayout>", "Styles Node missing"},
      {"<DocumentLayout><Aspect><Styles>StyleLayout</Styles></Aspect><Formats/></DocumentLayout>",
       "FontMaps Node missing"},
      {Layout("", "<DefaultStyle>Nope</DefaultStyle>"), "Default Style Name [Nope ] not found"},
      {"<DocumentLayout><Aspect><Styles>StyleLayout</Styles>" + std::string(kFontMaps) +
           "</Aspect></DocumentLayout>",
       "Formats Node missing"},
      {Layout("<Format Style=\"Head\"/>"), "Format Name is mandatory"},
      {Layout("<Format Name=\"F\" Style=\"Nope\"/>"), "Style Name [Nope ] not found"},
      {Layout("<Format Name=\"Line\"/><Format Name=\"LINE\"/>"), "Format [LINE] is not unique"},
      {Layout(format + "<Text Style=\"Nope\">x</Text></Format>"), "Style name [Nope] not found"},
      {Layout(format + "<Barcode Type=\"EAN-13\"/></Format>"), "Barcode type [EAN-13] is invalid"},
      {Layout(format + "<Barcode/></Format>"), "Barcode type [] is invalid"},
      {Layout(format + "<Image Source=\"Web\"/></Format>"), "Image Source [Web] is invalid"},
      {Layout(format + "<Image/></Format>"), "Image Source [] is invalid"},
      {Layout(format + "<If Value1=\"a\" Operator=\"LIKE\"/></Format>"),
       "Operator [like] is invalid"},
      {Layout(format + "<NVImage Key1=\"x\" Key2=\"1\"/></Format>"),
       "'x' is not a valid integer value"},
      {Layout(format + "<Else/><Text/></Format>"), "Else without a preceding If in Format [F]"},
      {Layout(format + "<Text/><Else/></Format>"), "Else without a preceding If in Format [F]"},
      {"<DocumentLayout><Aspect><Styles>StyleLayout</Styles><FontMaps>"
       "<Font Name=\"A\" MapKey=\"ePOS\">x</Font><Font Name=\"a\" MapKey=\"EPOS\">y</Font>"
       "</FontMaps></Aspect><Formats/></DocumentLayout>",
       "Duplicates not allowed"},
      {"<DocumentLayout><Aspect><Styles>Nope</Styles></Aspect><Formats/></DocumentLayout>",
       "Document Nope.veltos does not exist"},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseError(row.xml), row.message) << row.xml;
  // Malformed XML yields a message that starts with XML parse; only that prefix is checked.
  EXPECT_EQ(ParseError("<DocumentLayout>").rfind("XML parse", 0), 0u);
}

TEST(DocumentLayout, AspectAndConstants) {
  kDocumentLayoutContent content;
  // Attribute values and text that start with @ are replaced by the constant of that name, matched
  // ignoring case: @FmtName takes Total from FMTNAME, @Style takes Price and @Value takes
  // {{Amount}}. Names with no constant, @Nope and @Other, stay as written.
  content.Parse(Layout("<Format Name=\"@FmtName\" Style=\"@Style\"><Text Picture=\"@PicPrice\" "
                       "Col=\"@Nope\">@Value</Text></Format><Format Name=\"@Other\"/>",
                       "<DefaultStyle></DefaultStyle><LineLength>abc</LineLength>"
                       "<Charset>el</Charset>",
                       "<Const FMTNAME=\"Total\" style=\"Price\"/><Const PicPrice=\"#,##0.00\" "
                       "fmtname=\"Second\" Value=\"{{Amount}}\"/>"),
                "memory");
  // An empty DefaultStyle gives a null default style rather than an error, and the format @Other,
  // which names no style, also ends with a null style.
  EXPECT_EQ(content.fAspect.fDefaultStyle, nullptr);
  // A LineLength that is not a number does not fail the parse.
  EXPECT_EQ(content.fAspect.fLineLength, 46);
  EXPECT_EQ(content.fAspect.fCharset, "el");
  EXPECT_EQ(content.GetConst("FmtName"), "Total");  // first match wins
  // Format lookup ignores case, so total finds the format named Total through its constant.
  const kDocumentFormat* total = content.GetFormat("total");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->fStyle->fName, "Price");
  const auto& text = As<kDocumentFormatItemText>(total->fItems[0]);
  EXPECT_EQ(text.fPicture, "#,##0.00");
  EXPECT_EQ(text.fCol, "@Nope");
  EXPECT_EQ(text.fValue, "{{Amount}}");
  EXPECT_EQ(text.fStyle->fName, "Price");
  const kDocumentFormat* other = content.GetFormat("@other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->fStyle, nullptr);

  kDocumentLayoutContent lengths;
  // Parse on an object already used replaces its aspect: 42 when LineLength is given, back to 0
  // when it is absent.
  lengths.Parse(Layout("", "<LineLength>42</LineLength>"), "memory");
  EXPECT_EQ(lengths.fAspect.fLineLength, 42);
  lengths.Parse(Layout(""), "memory");
  EXPECT_EQ(lengths.fAspect.fLineLength, 0);
}

TEST(DocumentLayout, ItemAttributes) {
  kDocumentLayoutContent content;
  // Eleven items, one per attribute variant, read back below in document order.
  content.Parse(
      Layout(
          "<Format Name=\"F\" Style=\"Head\">"
          "<Text NewLine=\"FALSE\" Style=\"price\">a</Text><Text NewLine=\"no\"><!-- c -->b</Text>"
          "<Barcode Type=\"QRCode\" HRI=\"False\" QRCodeMinVersion=\"5\">{{Url}}</Barcode>"
          "<Barcode Type=\"code39\" QRCodeMinVersion=\"0\"/>"
          "<Barcode Type=\"Interleaved2of5\" HRI=\"x\" QRCodeMinVersion=\"abc\"/>"
          "<Image Source=\"ReSource\">LOGO</Image><Image Source=\"filesystem\">c:\\a.bmp</Image>"
          "<NVImage Key1=\"300\" Key2=\"-1\"/><Line/><Line Size=\"3\"/><Line Size=\"x\"/>"
          "</Format>"),
      "memory");
  const auto& items = content.GetFormat("f")->fItems;
  ASSERT_EQ(items.size(), 11u);
  const auto& text1 = As<kDocumentFormatItemText>(items[0]);
  // NewLine and HRI are switched off by false in any letter case, while no and x leave them on. An
  // item's own Style overrides the format's and is matched ignoring case.
  EXPECT_FALSE(text1.fNewLine);
  EXPECT_EQ(text1.fStyle->fName, "Price");
  const auto& text2 = As<kDocumentFormatItemText>(items[1]);
  EXPECT_TRUE(text2.fNewLine);
  // A comment before the text leaves the item's value empty.
  EXPECT_EQ(text2.fValue, "");
  EXPECT_EQ(text2.fStyle->fName, "Head");
  const auto& qr = As<kDocumentFormatItemBarcode>(items[2]);
  EXPECT_EQ(qr.fBarcodeType, zqBarcodeType::bt_QRCODE);
  EXPECT_FALSE(qr.fHRI);
  EXPECT_EQ(qr.fQRCodeMinVersion, 5);
  EXPECT_EQ(qr.fValue, "{{Url}}");
  EXPECT_EQ(As<kDocumentFormatItemBarcode>(items[3]).fBarcodeType, zqBarcodeType::bt_Code39);
  // A QRCodeMinVersion of 0 or one that is not a number falls back to 1.
  EXPECT_EQ(As<kDocumentFormatItemBarcode>(items[3]).fQRCodeMinVersion, 1);
  const auto& itf = As<kDocumentFormatItemBarcode>(items[4]);
  EXPECT_EQ(itf.fBarcodeType, zqBarcodeType::bt_Interleaved2of5);
  EXPECT_TRUE(itf.fHRI);
  EXPECT_EQ(itf.fQRCodeMinVersion, 1);
  // Image Source names are matched ignoring case.
  EXPECT_EQ(As<kDocumentFormatItemImage>(items[5]).fSource, ds_resource);
  EXPECT_EQ(As<kDocumentFormatItemImage>(items[6]).fSource, ds_filesystem);
  EXPECT_EQ(As<kDocumentFormatItemImage>(items[6]).fValue, "c:\\a.bmp");
  // Key1 300 comes back as 44 (300 - 256), while Key2 keeps -1.
  EXPECT_EQ(As<kDocumentFormatItemNVImage>(items[7]).fKey1, 44);
  EXPECT_EQ(As<kDocumentFormatItemNVImage>(items[7]).fKey2, -1);
  // Line Size defaults to 1, and a Size that is not a number also gives 1.
  EXPECT_EQ(As<kDocumentFormatItemLine>(items[8]).fSize, 1);
  EXPECT_EQ(As<kDocumentFormatItemLine>(items[9]).fSize, 3);
  EXPECT_EQ(As<kDocumentFormatItemLine>(items[10]).fSize, 1);
  EXPECT_EQ(items[2]->Kind(), dfik_Barcode);
  EXPECT_STREQ(items[10]->ClassName(), "kDocumentFormatItemLine");

  // Duplicate copies the item's fields but keeps pointing at the same style object.
  const auto copy = items[2]->Duplicate();
  EXPECT_EQ(As<kDocumentFormatItemBarcode>(copy).fQRCodeMinVersion, 5);
  EXPECT_EQ(copy->fStyle, items[2]->fStyle);
}

// The values of the items of a list.
std::string Values(const kDocumentFormatItems& aItems) {
  std::string out;
  // A comma goes before every item except the first, which is found by address; an item with an
  // empty value still takes a slot, so a list that starts with an If reads as ,o1.
  for (const auto& item : aItems) out += (&item == &aItems.front() ? "" : ",") + item->fValue;
  return out;
}

TEST(DocumentLayout, ElseInsideAndAfterIf) {
  // The same format written two ways: Else as the last child of If, or as the sibling right after
  // it. Both must give one If whose true list is t1,t2 and false list f1, after the plain Text a.
  // The operator name is read ignoring case.
  const std::string inside =
      "<Format Name=\"F\"><Text>a</Text><If Value1=\"{{X}}\" Operator=\"EQ\" Value2=\"1\">"
      "<Text>t1</Text><Text>t2</Text><Else/><Text>f1</Text></If></Format>";
  const std::string after =
      "<Format Name=\"F\"><Text>a</Text><If Value1=\"{{X}}\" Operator=\"eq\" Value2=\"1\">"
      "<Text>t1</Text><Text>t2</Text></If><Else/><Text>f1</Text></Format>";
  for (const std::string& formats : {inside, after}) {
    kDocumentLayoutContent content;
    content.Parse(Layout(formats), "memory");
    const auto& items = content.GetFormat("F")->fItems;
    ASSERT_EQ(items.size(), 2u);
    const auto& condition = As<kDocumentFormatItemIf>(items[1]);
    EXPECT_EQ(condition.fValue1, "{{X}}");
    EXPECT_EQ(condition.fOperator, fc_eq);
    EXPECT_EQ(condition.fValue2, "1");
    EXPECT_EQ(Values(condition.fItemsTrue), "t1,t2");
    EXPECT_EQ(Values(condition.fItemsFalse), "f1");
  }
  // An Else inside a nested If feeds the outermost If of the format.
  kDocumentLayoutContent nested;
  // The Else inside the inner If switches the outer If to its false list: n2 becomes the outer
  // false branch, and the inner If keeps n1 with an empty false list. o1, after the inner If
  // closes, still lands in the outer true list.
  nested.Parse(Layout("<Format Name=\"F\"><If Value1=\"a\" Operator=\"in\"><If Value1=\"b\" "
                      "Operator=\"ni\"><Text>n1</Text><Else/><Text>n2</Text></If><Text>o1</Text>"
                      "</If></Format>"),
               "memory");
  const auto& outer = As<kDocumentFormatItemIf>(nested.GetFormat("F")->fItems[0]);
  const auto& inner = As<kDocumentFormatItemIf>(outer.fItemsTrue[0]);
  EXPECT_EQ(inner.fOperator, fc_ni);
  EXPECT_EQ(Values(inner.fItemsTrue), "n1");
  EXPECT_TRUE(inner.fItemsFalse.empty());
  EXPECT_EQ(Values(outer.fItemsFalse), "n2");
  EXPECT_EQ(Values(outer.fItemsTrue), ",o1");

  // Duplicate copies both lists, item by item.
  const auto copy = nested.GetFormat("F")->fItems[0]->Duplicate();
  const auto& copied = As<kDocumentFormatItemIf>(copy);
  ASSERT_EQ(copied.fItemsTrue.size(), 2u);
  EXPECT_NE(copied.fItemsTrue[0].get(), outer.fItemsTrue[0].get());
  EXPECT_EQ(As<kDocumentFormatItemIf>(copied.fItemsTrue[0]).fItemsTrue[0]->fValue, "n1");
  EXPECT_EQ(Values(copied.fItemsFalse), "n2");
}

TEST(DocumentLayout, LoadFromFiles) {
  const fs::path folder = TestFolder();
  // Starting from an empty folder keeps files from an earlier run from changing the results.
  fs::remove_all(folder);
  const std::string styles =
      "<StyleLayout><Styles><Style><Name>Mine</Name><Align>right</Align></Style></Styles>"
      "</StyleLayout>";
  // The style file sits beside the layout; the layout names it without extension and it is found
  // with .veltos added.
  WriteFile(folder / "sub" / "MyStyles.veltos", styles);
  const std::string text =
      "<DocumentLayout><Aspect><Styles>MyStyles</Styles>"
      "<DefaultStyle>mine</DefaultStyle>" +
      std::string(kFontMaps) +
      "</Aspect><Formats><Format Name=\"Only\"/></Formats></DocumentLayout>";
  // The layout file begins with a UTF-8 byte-order mark, which must be stripped before parsing.
  WriteFile(folder / "sub" / "Layout.xml", "\xEF\xBB\xBF" + text);
  // A file named like the built-in layout does not hide it.
  WriteFile(folder / "DocumentLayout", text);

  kDocumentLayout layout;
  // A relative name written with backslashes resolves under the home folder and is read from the
  // file system.
  ASSERT_TRUE(layout.Load("layout_test\\sub\\Layout.xml"));
  EXPECT_EQ(layout.DocumentSource(), ds_filesystem);
  // Named with the system's separator throughout (the test's home may be written with "/").
  EXPECT_EQ(layout.DocumentName(), (folder / "sub" / "Layout.xml").make_preferred().string());
  EXPECT_EQ(layout.Aspect().fDefaultStyle->fAlign, sa_right);
  EXPECT_NE(layout.GetFormat("only"), nullptr);

  kDocumentLayout absolute;
  ASSERT_TRUE(absolute.Load((folder / "sub" / "Layout.xml").string()));
  // Loading the same file by its absolute path returns the same content object, so both spellings
  // reach one cached copy.
  EXPECT_EQ(absolute.Content(), layout.Content());  // shared while unchanged

  // A changed style file is read again.
  WriteFile(folder / "sub" / "MyStyles.veltos",
            "<StyleLayout><Styles><Style><Name>Mine</Name><Align>center</Align></Style>"
            "</Styles></StyleLayout>");
  // Rewriting only the style file is enough for the next Load to build new content.
  ASSERT_TRUE(absolute.Load((folder / "sub" / "Layout.xml").string()));
  EXPECT_EQ(absolute.Aspect().fDefaultStyle->fAlign, sa_center);
  EXPECT_EQ(layout.Aspect().fDefaultStyle->fAlign, sa_right);  // the old copy stays valid

  const std::string missing = (folder / "nope.xml").make_preferred().string();
  // Missing files are reported by their full resolved path. A folder also counts as missing, and a
  // name containing NUL is shown with ? in its place.
  EXPECT_EQ(ErrorOf([&] { kDocumentLayout().Load("layout_test/nope.xml"); }),
            "Document " + missing + " does not exist");
  EXPECT_EQ(ErrorOf([&] { kDocumentLayout().Load(folder.string()); }),
            "Document " + fs::path(folder).make_preferred().string() + " does not exist");
  EXPECT_EQ(ErrorOf([&] { kDocumentLayout().Load(std::string("a\0b", 3)); }), "Invalid path [a?b]");

  WriteFile(folder / "NoStyles.xml", "<DocumentLayout><Aspect><Styles>Gone</Styles>" +
                                         std::string(kFontMaps) +
                                         "</Aspect><Formats/></DocumentLayout>");
  // Loaded first with the built-in layout, then failing on a layout whose style file is gone: the
  // error names the expected .veltos path, and afterwards the object holds no formats.
  kDocumentLayout failed;
  failed.Load("DocumentLayout");
  EXPECT_EQ(ErrorOf([&] { failed.Load("layout_test/NoStyles.xml"); }),
            "Document " + (folder / "Gone").make_preferred().string() + ".veltos does not exist");
  EXPECT_EQ(failed.Formats().Count(), 0u);
  fs::remove_all(folder);
}

TEST(DocumentLayout, TextEncodings) {
  using layout::DecodeLayoutText;
  // A leading mark selects the encoding and is dropped; both 16-bit forms come out as UTF-8.
  EXPECT_EQ(DecodeLayoutText("\xEF\xBB\xBF<a>\xC3\xA9</a>"), "<a>\xC3\xA9</a>");
  EXPECT_EQ(DecodeLayoutText(std::string("\xFF\xFE<\0\xE9\0", 6)), "<\xC3\xA9");
  EXPECT_EQ(DecodeLayoutText(std::string("\xFE\xFF\0<\x20\xAC", 6)), "<\xE2\x82\xAC");
  EXPECT_EQ(DecodeLayoutText("<a>\xE9\x80</a>"), "<a>\xC3\xA9\xE2\x82\xAC</a>");  // ANSI 1252
  // Without a mark: well-formed UTF-8 is UTF-8; anything else (an overlong form, a lone
  // continuation byte, a cut sequence) is ANSI.
  EXPECT_EQ(DecodeLayoutText("<a>\xC3\xA9\xE2\x82\xAC</a>"), "<a>\xC3\xA9\xE2\x82\xAC</a>");
  EXPECT_EQ(DecodeLayoutText("\xC1\xA9"), "\xC3\x81\xC2\xA9");
  EXPECT_EQ(DecodeLayoutText("a\xA9"), "a\xC2\xA9");
  EXPECT_EQ(DecodeLayoutText("\xE2\x82"), "\xC3\xA2\xE2\x80\x9A");
}

TEST(DocumentLayout, BuiltInNameWinsOverFile) {
  const fs::path file = fs::path(platform::Settings::Current().home) / "DocumentLayout";
  // A broken file with the built-in name sits in the home folder; loading by that name must still
  // use the resource and never parse the file.
  WriteFile(file, "<Broken");
  kDocumentLayout layout;
  ASSERT_TRUE(layout.Load("documentLayout"));
  EXPECT_EQ(layout.DocumentSource(), ds_resource);
  EXPECT_EQ(layout.Formats().Count(), 29u);
  fs::remove(file);
}

}  // namespace
}  // namespace zqrp
