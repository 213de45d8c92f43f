/*
 * Reads a StyleLayout XML document into named styles, each with an alignment and a font.
 * Deserialize checks the root element and walks the Style elements under Styles in document order.
 * Each style needs a Name that no earlier style has, ignoring case. It may start as a copy of an
 * earlier style named in Inherits, and its Align and Font elements then override that copy. The
 * static conversions map words to enum values without regard to case.
 */
#include "layout/StyleLayouts.h"

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "layout/DocumentLayoutSource.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

// Keeps only the low eight bits as a signed byte: 300 gives 44 and 200 gives -56.
std::int8_t LowByte(std::int32_t aValue) {
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(aValue & 0xFF));
}

// Only elements that are present overwrite their field, so an inherited font keeps whatever its
// Font element leaves out.
void ReadFont(const pugi::xml_node& aFont, kStyleFont& aTarget) {
  if (const pugi::xml_node name = layout::FirstElement(aFont, "Name")) {
    aTarget.fName = layout::ElementText(name);
  }
  if (const pugi::xml_node height = layout::FirstElement(aFont, "Height")) {
    aTarget.fHeight = LowByte(krptUtil::TextToInteger(layout::ElementText(height)));
  }
  if (const pugi::xml_node width = layout::FirstElement(aFont, "Width")) {
    aTarget.fWidth = LowByte(krptUtil::TextToInteger(layout::ElementText(width)));
  }
  if (const pugi::xml_node attributes = layout::FirstElement(aFont, "Attributes")) {
    // A present Attributes element replaces the inherited set, and empty text leaves it empty.
    aTarget.fAttributes.Clear();
    const std::string text = layout::ElementText(attributes);
    if (!text.empty()) {
      std::size_t start = 0;
      while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part = std::string_view(text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start);
        // Empty or unknown fields add fa_none and reading goes on, so "bold,,italic" gives bold,
        // fa_none and italic.
        aTarget.fAttributes.Include(kStyleLayouts::StringToFontAttribute(part));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
  }
  if (const pugi::xml_node color = layout::FirstElement(aFont, "Color")) {
    aTarget.fColor = kStyleLayouts::StringToFontColor(layout::ElementText(color));
  }
}

}  // namespace

bool kStyleLayouts::Deserialize(std::string_view aXml) {
  // Clearing comes first, so a later throw leaves only the styles read before it.
  fStyles.Clear();
  const auto document = layout::ParseLayoutXml(aXml);
  const pugi::xml_node root = document->document_element();
  if (std::string_view(root.name()) != "StyleLayout") {
    throw Exception("Document is not a StyleLayout Document");
  }
  const pugi::xml_node styles = layout::FirstElement(root, "Styles");
  // Without a Styles element the document is valid and holds no styles.
  if (!styles) return true;
  for (pugi::xml_node node = styles.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element || std::string_view(node.name()) != "Style") continue;
    const pugi::xml_node nameNode = layout::FirstElement(node, "Name");
    if (!nameNode) throw Exception("Style Name missing");
    std::string name = layout::ElementText(nameNode);
    std::string key = LowerCase(name);
    // The lower-cased key makes "Bold" and "bold" duplicates.
    if (fStyles.Find(key)) throw Exception("Style Name [" + name + "] already present");
    std::unique_ptr<kStyleLayout> style;
    if (const pugi::xml_node inherits = layout::FirstElement(node, "Inherits")) {
      const std::string baseName = layout::ElementText(inherits);
      // Only styles already added are searched, so a base must come earlier in the document and a
      // style cannot inherit itself.
      const kStyleLayout* base = Find(baseName);
      if (!base) throw Exception("Inherited Style [" + baseName + "] not found");
      style = CloneStyle(*base, std::move(name));
    } else {
      style = std::make_unique<kStyleLayout>(std::move(name));
    }
    if (const pugi::xml_node align = layout::FirstElement(node, "Align")) {
      style->fAlign = StringToAlign(layout::ElementText(align));
    }
    if (const pugi::xml_node font = layout::FirstElement(node, "Font"))
      ReadFont(font, style->fFont);
    // The key and the owned style move into the dictionary, which keeps document order.
    fStyles.Add(std::move(key), std::move(style));
  }
  return true;
}

std::unique_ptr<kStyleLayout> kStyleLayouts::CloneStyle(const kStyleLayout& aSource,
                                                        std::string aDestName) {
  // Only the alignment and the font are copied; the new style takes its own name.
  auto style = std::make_unique<kStyleLayout>(std::move(aDestName));
  style->fAlign = aSource.fAlign;
  style->fFont = aSource.fFont;
  return style;
}

// The names are compared in any case, without a lower-cased copy of the text.
zqStyleAlign kStyleLayouts::StringToAlign(std::string_view aText) {
  if (SameText("left", aText)) return sa_left;
  if (SameText("center", aText)) return sa_center;
  if (SameText("right", aText)) return sa_right;
  return sa_none;
}

zqStyleFontAttribute kStyleLayouts::StringToFontAttribute(std::string_view aText) {
  if (SameText("bold", aText)) return fa_bold;
  if (SameText("underline", aText)) return fa_underline;
  if (SameText("italic", aText)) return fa_italic;
  return fa_none;
}

zqStyleFontAttributes kStyleLayouts::StringToFontAttributes(std::string_view aText) {
  zqStyleFontAttributes result;
  std::size_t start = 0;
  // Allowing start to equal the size lets a trailing comma reach the empty-field break.
  while (start <= aText.size()) {
    const std::size_t comma = aText.find(',', start);
    const std::string_view field = aText.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // Reading stops at the first empty field: "bold,,italic" gives only bold, and ",bold" gives
    // nothing.
    if (field.empty()) break;
    const zqStyleFontAttribute attribute = StringToFontAttribute(field);
    if (attribute != fa_none) result.Include(attribute);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return result;
}

zqStyleFontColor kStyleLayouts::StringToFontColor(std::string_view aText) {
  if (SameText("black", aText)) return fc_black;
  if (SameText("white", aText)) return fc_white;
  // The message shows the text lower-cased, not as written.
  throw Exception("Invalid Font Color [" + LowerCase(aText) + "]");
}

}  // namespace zqrp
