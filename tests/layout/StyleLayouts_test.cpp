/*
 * Checks how kStyleLayouts reads style documents: the built-in STYLELAYOUT resource, the
 * text-to-value conversions, the messages raised by bad documents, and how styles inherit from one
 * another and fall back to defaults. Each test deserializes XML into a kStyleLayouts and reads the
 * styles back two ways. Find takes a lower-cased name. Styles().InOrder() keeps the order of the
 * document. Both give the same style objects, and a failed load keeps whatever it read before the
 * failure.
 */
#include "layout/StyleLayouts.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "base/TextFunctions.h"
#include "platform/EmbeddedResources.h"

namespace zqrp {
namespace {

using test::ErrorOf;

// Wraps style elements in the StyleLayout and Styles root that Deserialize requires.
std::string Doc(const std::string& aStyles) {
  return "<StyleLayout><Styles>" + aStyles + "</Styles></StyleLayout>";
}

TEST(StyleLayouts, BuiltInStyleLayout) {
  const auto text = platform::FindResource("STYLELAYOUT");
  ASSERT_TRUE(text.has_value());
  // The resource text carries no XML declaration, only the StyleLayout element.
  EXPECT_EQ(text->find("<?xml"), std::string_view::npos);
  kStyleLayouts styles;
  ASSERT_TRUE(styles.Deserialize(*text));
  struct Row {
    const char* name;
    zqStyleAlign align;
    int height;
    bool bold;
  };
  // Expected styles in document order. Every one uses font "A", width 1 and black, so only the
  // alignment, height and bold flag vary between rows.
  const Row rows[] = {{"HeadB", sa_center, 1, true},
                      {"Head", sa_center, 1, false},
                      {"Head_StoreSign", sa_center, 2, false},
                      {"Line_Default", sa_left, 1, false},
                      {"Line_GiftCardSale", sa_left, 1, false},
                      {"Price", sa_right, 1, false},
                      {"Footer", sa_center, 1, false}};
  ASSERT_EQ(styles.Count(), std::size(rows));
  std::size_t index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // index walks InOrder() alongside rows, so the order of the built-in styles is checked too.
    const kStyleLayout& style = *styles.Styles().InOrder()[index++];
    EXPECT_EQ(style.fName, row.name);
    // The name lookup must return the very object held in the ordered list, not an equal copy.
    EXPECT_EQ(styles.Find(LowerCase(row.name)), &style);
    EXPECT_EQ(style.fAlign, row.align);
    EXPECT_EQ(style.fFont.fName, "A");
    EXPECT_EQ(style.fFont.fHeight, row.height);
    EXPECT_EQ(style.fFont.fWidth, 1);
    EXPECT_EQ(style.fFont.fAttributes,
              row.bold ? zqStyleFontAttributes{fa_bold} : zqStyleFontAttributes{});
    EXPECT_EQ(style.fFont.fColor, fc_black);
  }
}

TEST(StyleLayouts, TextConversions) {
  // Matching ignores case but is otherwise exact: the spelling "Centre", a leading blank and an
  // empty text all give sa_none.
  EXPECT_EQ(kStyleLayouts::StringToAlign("LEFT"), sa_left);
  EXPECT_EQ(kStyleLayouts::StringToAlign("Center"), sa_center);
  EXPECT_EQ(kStyleLayouts::StringToAlign("right"), sa_right);
  EXPECT_EQ(kStyleLayouts::StringToAlign("Centre"), sa_none);
  EXPECT_EQ(kStyleLayouts::StringToAlign(" left"), sa_none);
  EXPECT_EQ(kStyleLayouts::StringToAlign(""), sa_none);
  EXPECT_EQ(kStyleLayouts::StringToFontAttribute("ITALIC"), fa_italic);
  EXPECT_EQ(kStyleLayouts::StringToFontAttribute("strike"), fa_none);
  struct Row {
    const char* text;
    zqStyleFontAttributes expected;
  };
  // As these rows show, an empty part ends the list, so ",bold" gives nothing and "bold,,italic"
  // stops after bold. A part that is not an exact attribute name, such as "strike" or " underline"
  // with its blank, is dropped and the rest is still read.
  const Row rows[] = {{"Bold,UNDERLINE", {fa_bold, fa_underline}},
                      {"bold, underline", {fa_bold}},
                      {"italic,bold", {fa_italic, fa_bold}},
                      {"bold,,italic", {fa_bold}},
                      {",bold", {}},
                      {"", {}},
                      {"strike,bold", {fa_bold}}};
  for (const Row& row : rows) {
    EXPECT_EQ(kStyleLayouts::StringToFontAttributes(row.text), row.expected) << row.text;
  }
  EXPECT_EQ(kStyleLayouts::StringToFontColor("BLACK"), fc_black);
  EXPECT_EQ(kStyleLayouts::StringToFontColor("White"), fc_white);
  // Unlike alignment and attributes, an unknown color throws, and the message shows the name
  // lower-cased.
  EXPECT_EQ(ErrorOf([] { kStyleLayouts::StringToFontColor("Red"); }), "Invalid Font Color [red]");
}

TEST(StyleLayouts, Failures) {
  struct Row {
    const char* xml;
    const char* message;
  };
  // Names are compared without case, so "Head" then "HEAD" is a duplicate. Inherits can only name
  // a style read earlier: A names B, which comes after it, and fails.
  const Row rows[] = {
      {"<Layout/>", "Document is not a StyleLayout Document"},
      {"<StyleLayout><Styles><Style><Align>left</Align></Style></Styles></StyleLayout>",
       "Style Name missing"},
      {"<StyleLayout><Styles><Style><Name>Head</Name></Style><Style><Name>HEAD</Name></Style>"
       "</Styles></StyleLayout>",
       "Style Name [HEAD] already present"},
      {"<StyleLayout><Styles><Style><Name>A</Name><Inherits>B</Inherits></Style>"
       "<Style><Name>B</Name></Style></Styles></StyleLayout>",
       "Inherited Style [B] not found"},
      {"<StyleLayout><Styles><Style><Name>A</Name><Font><Color>Red</Color></Font></Style>"
       "</Styles></StyleLayout>",
       "Invalid Font Color [red]"},
      {"<StyleLayout><Styles><Style><Name>A</Name><Font><Height>x</Height></Font></Style>"
       "</Styles></StyleLayout>",
       "'x' is not a valid integer value"},
  };
  for (const Row& row : rows) {
    kStyleLayouts styles;
    EXPECT_EQ(ErrorOf([&] { styles.Deserialize(row.xml); }), row.message) << row.xml;
  }
  kStyleLayouts styles;
  // A truncated document fails in the XML parser; only the message prefix is fixed, so only that
  // is checked.
  EXPECT_EQ(ErrorOf([&] { styles.Deserialize("<StyleLayout><Styles>"); }).rfind("XML parse", 0),
            0u);
  // The styles read before the failing one stay.
  ErrorOf([&] {
    // The second style repeats the first name in other case, so the load throws after "One" is
    // stored.
    styles.Deserialize(Doc("<Style><Name>One</Name></Style><Style><Name>ONE</Name></Style>"));
  });
  EXPECT_EQ(styles.Count(), 1u);
  // A new document replaces everything.
  ASSERT_TRUE(styles.Deserialize("<StyleLayout/>"));
  EXPECT_EQ(styles.Count(), 0u);
}

TEST(StyleLayouts, InheritanceAndDefaults) {
  kStyleLayouts styles;
  // Base sets every field. Tall inherits through "BASE", so the lookup ignores case, and overrides
  // only the height. Plain inherits too, but its unknown "Centre" alignment and empty Attributes
  // replace Base's values. Spaced and Bare inherit nothing.
  ASSERT_TRUE(styles.Deserialize(
      Doc("<Style><Name>Base</Name><Align>right</Align><Font><Name>B</Name><Height>2</Height>"
          "<Width>3</Width><Attributes>bold,italic</Attributes><Color>black</Color></Font></Style>"
          "<!-- derived -->"
          "<Style><Name>Tall</Name><Inherits>BASE</Inherits><Font><Height>4</Height></Font></Style>"
          "<Style><Name>Plain</Name><Inherits>Base</Inherits><Align>Centre</Align>"
          "<Font><Attributes/></Font></Style>"
          "<Style><Name>Spaced</Name><Font><Attributes>bold, underline</Attributes>"
          "<Width>300</Width></Font></Style>"
          "<Style><Name>Bare</Name></Style>")));
  const kStyleLayout* tall = styles.Find("tall");
  ASSERT_NE(tall, nullptr);
  EXPECT_EQ(tall->fName, "Tall");
  EXPECT_EQ(tall->fAlign, sa_right);
  EXPECT_EQ(tall->fFont.fName, "B");
  EXPECT_EQ(tall->fFont.fHeight, 4);
  EXPECT_EQ(tall->fFont.fWidth, 3);
  EXPECT_EQ(tall->fFont.fAttributes, (zqStyleFontAttributes{fa_bold, fa_italic}));
  EXPECT_EQ(tall->fFont.fColor, fc_black);

  const kStyleLayout* plain = styles.Find("PLAIN");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->fAlign, sa_none);
  EXPECT_TRUE(plain->fFont.fAttributes.Empty());
  // Plain still takes Base's height, since its Font element overrides only the attributes.
  EXPECT_EQ(plain->fFont.fHeight, 2);

  const kStyleLayout* spaced = styles.Find("Spaced");
  ASSERT_NE(spaced, nullptr);
  EXPECT_TRUE(spaced->fFont.fAttributes.Contains(fa_bold));
  // " underline" with its blank is dropped, as in StringToFontAttributes.
  EXPECT_FALSE(spaced->fFont.fAttributes.Contains(fa_underline));
  EXPECT_EQ(spaced->fFont.fWidth, 44);  // low 8 bits of 300

  const kStyleLayout* bare = styles.Find("bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->fAlign, sa_none);
  // A style with no Font element defaults to white, zero height and width, and an empty font name.
  EXPECT_EQ(bare->fFont.fColor, fc_white);
  EXPECT_EQ(bare->fFont.fHeight, 0);
  EXPECT_EQ(bare->fFont.fWidth, 0);
  EXPECT_TRUE(bare->fFont.fName.empty());

  // CloneStyle copies every field under the new name but does not add the copy to the collection.
  const auto clone = kStyleLayouts::CloneStyle(*tall, "Copy");
  EXPECT_EQ(clone->fName, "Copy");
  EXPECT_EQ(clone->fFont.fHeight, 4);
  EXPECT_EQ(clone->fAlign, sa_right);
  EXPECT_EQ(styles.Find("copy"), nullptr);
}

}  // namespace
}  // namespace zqrp
