/*
 * Turns an ePOS-Print XML request into the PaperItem list a printer would put on paper. Run parses
 * the text, finds epos-print (the root or inside an Envelope's Body) and hands each child element
 * to a handler chosen by its local name. Every problem becomes a note item in the same list, and
 * decoding goes on. Text gathers in a line buffer (its code points plus the style and alignment at
 * its first character) along with pending horizontal rules, and EndLine emits both on a feed or
 * when the line fills. Barcodes, symbols, images, logos and cuts flush that buffer first.
 * Alignment set by any command stays in force afterwards.
 */
#include "printer/EPosDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "base/Base64.h"
#include "base/Xml.h"
#include "platform/CodePage.h"

namespace zqrp::printer {

namespace {

// Tab stops fall on every multiple of this many cells.
constexpr int kTabWidth = 8;
// Pictures beyond these sizes are not drawn: a printer's raster is 576 dots wide, and the
// preview stops at 30000 dots of paper.
constexpr int kMaxImageWidth = 2048;
// Larger pictures are refused with a note rather than drawn.
constexpr int kMaxImageHeight = 30000;

// Drops any prefix, so "s:Envelope" gives "Envelope".
std::string_view LocalName(const pugi::xml_node& aNode) {
  const std::string_view name = aNode.name();
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The namespace of aElement: the declaration of its prefix on itself or its nearest ancestor.
std::string_view NamespaceOf(const pugi::xml_node& aElement) {
  // An unprefixed name looks up the default declaration "xmlns". The walk climbs through elements
  // only and stops at the document node, giving empty when nothing is declared.
  const std::string_view name = aElement.name();
  const auto colon = name.find(':');
  const std::string declaration =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
  for (pugi::xml_node node = aElement; node.type() == pugi::node_element; node = node.parent()) {
    if (const pugi::xml_attribute attribute = node.attribute(declaration.c_str())) {
      return attribute.value();
    }
  }
  return {};
}

// Matches on the local name only, whatever the prefix. A null parent has no children and gives a
// null node, so calls can be chained.
pugi::xml_node ChildNamed(const pugi::xml_node& aParent, std::string_view aLocalName) {
  for (const pugi::xml_node child : aParent.children()) {
    if (child.type() == pugi::node_element && LocalName(child) == aLocalName) return child;
  }
  return {};
}

// The commands of the request: epos-print in the body of the envelope, or the document itself.
pugi::xml_node CommandsOf(const pugi::xml_document& aDocument) {
  // The Envelope and Body are recognised by local name alone; their namespace is not checked.
  const pugi::xml_node root = aDocument.document_element();
  if (LocalName(root) == "epos-print") return root;
  if (LocalName(root) != "Envelope") return {};
  return ChildNamed(ChildNamed(root, "Body"), "epos-print");
}

// Formats a byte as "0x" followed by two upper-case hex digits.
std::string Hex(unsigned char aByte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", aByte);
  return text;
}

template <typename T>
using Choices = std::initializer_list<std::pair<std::string_view, T>>;

// Holds the state of one decoding. Run moves fItems out, so each Decoder decodes only once.
class Decoder {
 public:
  std::vector<PaperItem> Run(std::string_view aRequest) {
    std::unique_ptr<pugi::xml_document> document;
    // A request that is not well-formed XML gives a single note and nothing else.
    try {
      document = ParseXmlDocument(aRequest);
    } catch (const std::exception& e) {
      Note(e.what());
      return std::move(fItems);
    }
    const pugi::xml_node commands = CommandsOf(*document);
    if (!commands) {
      Note("no epos-print element");
      return std::move(fItems);
    }
    // A wrong namespace is only noted, and the commands are still decoded.
    if (NamespaceOf(commands) != kEPosNamespace) {
      Note("epos-print outside the ePOS-Print namespace");
    }
    // Comments and processing instructions are skipped; loose text is noted, not printed.
    for (const pugi::xml_node node : commands.children()) {
      if (node.type() == pugi::node_element) {
        Command(node);
      } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        Note("text outside a command");
      }
    }
    // Text or rules still in the buffer are printed as a last line, then noted, because no feed
    // ended them.
    if (fLineCells > 0 || !fRules.empty()) {
      EndLine();
      // A printer keeps such text in its buffer until a feed comes.
      Note("no feed at the end of the job");
    }
    return std::move(fItems);
  }

 private:
  // An unknown element is noted and otherwise skipped, so later commands still run.
  void Command(const pugi::xml_node& aElement) {
    const std::string_view name = LocalName(aElement);
    if (name == "text") return Text(aElement);
    if (name == "feed") return Feed(aElement);
    if (name == "barcode") return Barcode(aElement);
    if (name == "symbol") return Symbol(aElement);
    if (name == "image") return Image(aElement);
    if (name == "logo") return Logo(aElement);
    if (name == "hline") return HLine(aElement);
    if (name == "cut") return Cut(aElement);
    if (name == "pulse") return Pulse(aElement);
    Note("unknown element " + std::string(name));
  }

  // Items.

  void Add(PaperItem aItem) {
    // Stamps the alignment in force. Note below does not stamp it, and neither flushes the buffer,
    // so a note written in the middle of a line comes before that line's item.
    aItem.align = fAlign;
    fItems.push_back(std::move(aItem));
  }
  void Note(std::string aText) {
    PaperItem item;
    item.kind = PaperItem::Kind::kNote;
    item.text = std::move(aText);
    fItems.push_back(std::move(item));
  }

  // Prints the line waiting in the buffer, with the horizontal lines drawn on it.
  void EndLine(int aSpacing = -1) {
    // -1 means the current linespc. Feed's unit passes its dot count instead.
    const int spacing = aSpacing >= 0 ? aSpacing : fSpacing;
    // A line item is emitted when there is text, or when there are no rules, so a feed on an empty
    // buffer gives a blank line. A buffer holding only rules gives just the rules, which take the
    // current style and alignment.
    if (fLineCells > 0 || fRules.empty()) {
      PaperItem item;
      item.kind = PaperItem::Kind::kLine;
      item.style = fLineCells > 0 ? fLineStyle : fStyle;
      item.align = fLineCells > 0 ? fLineAlign : fAlign;
      item.lineSpacing = spacing;
      item.text = std::move(fLine);
      fItems.push_back(std::move(item));
    }
    // The rules take the spacing of the line they were drawn on.
    for (PaperItem& rule : fRules) {
      rule.lineSpacing = spacing;
      fItems.push_back(std::move(rule));
    }
    fRules.clear();
    fLine.clear();
    fLineCells = 0;
  }
  // Prints the text waiting in the buffer before something that is printed at once.
  void FlushLine() {
    // Does nothing on an empty buffer, so flushing never adds a blank line.
    if (fLineCells > 0 || !fRules.empty()) EndLine();
  }

  // Attribute values: a bad one is noted and answers nothing.

  void BadValue(const pugi::xml_node& aElement, const pugi::xml_attribute& aAttribute) {
    // Gives notes such as: bad text width="9".
    Note("bad " + std::string(LocalName(aElement)) + " " + aAttribute.name() + "=\"" +
         aAttribute.value() + "\"");
  }
  void Missing(const pugi::xml_node& aElement, const char* aAttribute) {
    Note(std::string(LocalName(aElement)) + " without " + aAttribute);
  }

  // Notes the attributes of aElement outside aKnown, namespace declarations aside.
  void CheckAttributes(const pugi::xml_node& aElement,
                       std::initializer_list<std::string_view> aKnown) {
    // Namespace declarations are skipped; every other attribute outside aKnown is noted, not
    // rejected.
    for (const pugi::xml_attribute attribute : aElement.attributes()) {
      const std::string_view name = attribute.name();
      if (name == "xmlns" || name.starts_with("xmlns:")) continue;
      if (std::find(aKnown.begin(), aKnown.end(), name) == aKnown.end()) {
        Note("unknown attribute " + std::string(name) + " of " + std::string(LocalName(aElement)));
      }
    }
  }

  template <typename T>
  std::optional<T> Choice(const pugi::xml_node& aElement, const pugi::xml_attribute& aAttribute,
                          Choices<T> aChoices) {
    // Values must match exactly, case included; "Center" is a bad value.
    for (const auto& [text, value] : aChoices) {
      if (text == aAttribute.value()) return value;
    }
    BadValue(aElement, aAttribute);
    return std::nullopt;
  }
  // Whether the value of aAttribute is one of aValues.
  bool OneOf(const pugi::xml_node& aElement, const pugi::xml_attribute& aAttribute,
             std::initializer_list<std::string_view> aValues) {
    if (std::find(aValues.begin(), aValues.end(), aAttribute.value()) != aValues.end()) return true;
    BadValue(aElement, aAttribute);
    return false;
  }
  std::optional<bool> Bool(const pugi::xml_node& aElement, const pugi::xml_attribute& aAttribute) {
    return Choice<bool>(aElement, aAttribute, {{"true", true}, {"false", false}});
  }
  // Only unsigned decimal digits are accepted, at most 9 of them, so the value cannot overflow. A
  // sign makes it bad, and "007" gives 7.
  std::optional<int> Number(const pugi::xml_node& aElement, const pugi::xml_attribute& aAttribute,
                            int aMin, int aMax) {
    const std::string_view text = aAttribute.value();
    long value = 0;
    bool valid = !text.empty() && text.size() <= 9;
    for (const char c : text) {
      valid = valid && std::isdigit(static_cast<unsigned char>(c));
      if (valid) value = value * 10 + (c - '0');
    }
    if (valid && value >= aMin && value <= aMax) return static_cast<int>(value);
    BadValue(aElement, aAttribute);
    return std::nullopt;
  }
  // The value of an attribute that sets the alignment, kept for what follows.
  void Align(const pugi::xml_node& aElement) {
    // A bad align value is noted and the previous alignment stays.
    if (const pugi::xml_attribute attribute = aElement.attribute("align")) {
      fAlign = Choice<PaperAlign>(aElement, attribute,
                                  {{"left", PaperAlign::kLeft},
                                   {"center", PaperAlign::kCenter},
                                   {"right", PaperAlign::kRight}})
                   .value_or(fAlign);
    }
  }

  // The text of aElement: its character data.
  std::string Content(const pugi::xml_node& aElement) {
    // The text of nested elements is dropped after a note.
    std::string content;
    for (const pugi::xml_node child : aElement.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        content += child.value();
      } else if (child.type() == pugi::node_element) {
        Note("element " + std::string(LocalName(child)) + " inside " +
             std::string(LocalName(aElement)));
      }
    }
    return content;
  }

  // Commands.

  void Text(const pugi::xml_node& aElement) {
    CheckAttributes(aElement, {"lang", "font", "smooth", "dw", "dh", "width", "height", "reverse",
                               "ul", "em", "color", "align", "linespc", "x", "rotate"});
    // In document order, so that a later width or height overrides dw or dh.
    for (const pugi::xml_attribute attribute : aElement.attributes()) {
      const std::string_view name = attribute.name();
      if (name == "font") {
        fStyle.fontB = Choice<bool>(aElement, attribute, {{"font_a", false}, {"font_b", true}})
                           .value_or(fStyle.fontB);
      } else if (name == "dw") {
        if (const auto on = Bool(aElement, attribute)) fStyle.width = *on ? 2 : 1;
      } else if (name == "dh") {
        if (const auto on = Bool(aElement, attribute)) fStyle.height = *on ? 2 : 1;
      } else if (name == "width") {
        fStyle.width = Number(aElement, attribute, 1, 8).value_or(fStyle.width);
      } else if (name == "height") {
        fStyle.height = Number(aElement, attribute, 1, 8).value_or(fStyle.height);
      } else if (name == "reverse") {
        fStyle.reverse = Bool(aElement, attribute).value_or(fStyle.reverse);
      } else if (name == "ul") {
        fStyle.underline = Bool(aElement, attribute).value_or(fStyle.underline);
      } else if (name == "em") {
        fStyle.bold = Bool(aElement, attribute).value_or(fStyle.bold);
      } else if (name == "linespc") {
        fSpacing = Number(aElement, attribute, 0, 255).value_or(fSpacing);
      } else if (name == "smooth" || name == "rotate") {
        // smooth, rotate and x are only validated; they change nothing on the paper.
        Bool(aElement, attribute);
      } else if (name == "x") {
        Number(aElement, attribute, 0, 65535);
      }
    }
    // The alignment is read after the style, and it applies to characters put from here on.
    Align(aElement);
    const std::string content = Content(aElement);
    for (std::size_t pos = 0; pos < content.size();) {
      // NextCodePoint advances pos past the code point it reads.
      const char32_t c = platform::NextCodePoint(content, pos);
      if (c == U'\n') {
        EndLine();
      } else if (c == U'\t') {
        Tab();
      } else if (c < 0x20) {
        // A carriage return is dropped silently; every other control character is noted and not
        // printed.
        if (c != U'\r')
          Note("control character " + Hex(static_cast<unsigned char>(c)) + " in text");
      } else {
        Put(c);
      }
    }
  }

  // A line counts as full when its code points reach the columns of the line's own style. The
  // character that does not fit ends that line and starts the next one.
  void Put(char32_t aCharacter) {
    // A character beyond a full line prints that line and starts the next.
    if (fLineCells > 0 && fLineCells >= Columns(fLineStyle)) EndLine();
    // A line's style and alignment are fixed by its first character, so changes made later in the
    // same line apply to the next one.
    if (fLineCells == 0) {
      fLineStyle = fStyle;
      fLineAlign = fAlign;
    }
    platform::AppendUtf8(fLine, aCharacter);
    ++fLineCells;
  }

  void Tab() {
    const int columns = Columns(fLineCells == 0 ? fStyle : fLineStyle);
    // The next multiple of 8 after the current cell: from 5 cells the stop is 8 (three blanks),
    // and from 8 it is 16. When that stop is at or beyond the line's columns, the tab does
    // nothing.
    const int stop = (fLineCells / kTabWidth + 1) * kTabWidth;
    if (stop >= columns) return;
    while (fLineCells < stop) Put(U' ');
  }

  // Only the first of line, unit and pos, in that order, is used.
  void Feed(const pugi::xml_node& aElement) {
    CheckAttributes(aElement, {"line", "unit", "pos"});
    if (const pugi::xml_attribute attribute = aElement.attribute("line")) {
      const auto lines = Number(aElement, attribute, 0, 255);
      if (!lines) return;
      // line="0" prints any waiting text without adding a blank line.
      if (*lines == 0) return FlushLine();
      // line="3" ends the waiting line and then gives two blank ones.
      for (int line = 0; line < *lines; ++line) EndLine();
    } else if (const pugi::xml_attribute unit = aElement.attribute("unit")) {
      // A feed by dots ends one line with that many dots as its spacing.
      if (const auto dots = Number(aElement, unit, 0, 255)) EndLine(*dots);
    } else if (const pugi::xml_attribute position = aElement.attribute("pos")) {
      if (OneOf(aElement, position, {"peeling", "cutting", "current_tof", "next_tof"})) {
        FlushLine();
      }
    } else {
      // A bare feed ends the line, or gives a blank one on an empty buffer.
      EndLine();
    }
  }

  void Barcode(const pugi::xml_node& aElement) {
    CheckAttributes(aElement, {"type", "hri", "font", "width", "height", "align", "rotate"});
    // The alignment changes even when the barcode is dropped below.
    Align(aElement);
    PaperItem item;
    item.kind = PaperItem::Kind::kBarcode;
    // The module width and bar height used when width and height are absent or bad.
    item.moduleSize = 3;
    item.barHeight = 162;
    if (const pugi::xml_attribute hri = aElement.attribute("hri")) {
      // A bad hri value gives 0 (none), not the previous setting.
      item.hriPosition =
          Choice<int>(aElement, hri, {{"none", 0}, {"above", 1}, {"below", 2}, {"both", 3}})
              .value_or(0);
    }
    if (const pugi::xml_attribute font = aElement.attribute("font")) {
      // font is only validated; it does not change the item.
      OneOf(aElement, font, {"font_a", "font_b"});
    }
    if (const pugi::xml_attribute width = aElement.attribute("width")) {
      item.moduleSize = Number(aElement, width, 1, 6).value_or(item.moduleSize);
    }
    if (const pugi::xml_attribute height = aElement.attribute("height")) {
      item.barHeight = Number(aElement, height, 1, 255).value_or(item.barHeight);
    }
    if (const pugi::xml_attribute rotate = aElement.attribute("rotate")) Bool(aElement, rotate);
    item.text = Content(aElement);
    const pugi::xml_attribute type = aElement.attribute("type");
    // A missing or bad type, or empty data, gives a note and no barcode, and the buffer is not
    // flushed.
    if (!type) return Missing(aElement, "type");
    const auto symbology = Choice<std::string_view>(aElement, type,
                                                    {{"ean13", "EAN13"},
                                                     {"jan13", "EAN13"},
                                                     {"ean8", "EAN8"},
                                                     {"jan8", "EAN8"},
                                                     {"upc_a", "UPC-A"},
                                                     {"upc_e", "UPC-E"},
                                                     {"code39", "CODE39"},
                                                     {"itf", "ITF"},
                                                     {"codabar", "CODABAR"},
                                                     {"code93", "CODE93"},
                                                     {"code128", "CODE128"}});
    if (!symbology) return;
    if (item.text.empty()) return Note("barcode without data");
    item.symbology = *symbology;
    // Code 128 data starts with the code set.
    if (item.symbology == "CODE128" && item.text.size() >= 2 && item.text[0] == '{') {
      item.text.erase(0, 2);
    }
    FlushLine();
    Add(std::move(item));
  }

  // All three QR types give the same kQRCode item, and only width sets its module size.
  void Symbol(const pugi::xml_node& aElement) {
    CheckAttributes(aElement, {"type", "level", "width", "height", "size", "align", "rotate"});
    Align(aElement);
    PaperItem item;
    item.kind = PaperItem::Kind::kQRCode;
    item.moduleSize = 3;
    if (const pugi::xml_attribute width = aElement.attribute("width")) {
      item.moduleSize = Number(aElement, width, 1, 16).value_or(item.moduleSize);
    }
    if (const pugi::xml_attribute height = aElement.attribute("height")) {
      // height and size are only validated.
      Number(aElement, height, 0, 255);
    }
    if (const pugi::xml_attribute size = aElement.attribute("size")) {
      Number(aElement, size, 0, 65535);
    }
    if (const pugi::xml_attribute rotate = aElement.attribute("rotate")) Bool(aElement, rotate);
    if (const pugi::xml_attribute level = aElement.attribute("level")) {
      OneOf(aElement, level, {"level_l", "level_m", "level_q", "level_h", "default"});
    }
    item.text = Content(aElement);
    const pugi::xml_attribute type = aElement.attribute("type");
    if (!type) return Missing(aElement, "type");
    if (!OneOf(aElement, type, {"qrcode_model_1", "qrcode_model_2", "qrcode_micro"})) {
      return;
    }
    if (item.text.empty()) return Note("symbol without data");
    FlushLine();
    Add(std::move(item));
  }

  void Image(const pugi::xml_node& aElement) {
    CheckAttributes(aElement, {"width", "height", "align", "color", "mode"});
    Align(aElement);
    if (const pugi::xml_attribute mode = aElement.attribute("mode")) {
      // Only mono pictures are accepted; any other mode drops the picture.
      if (!OneOf(aElement, mode, {"mono"})) return;
    }
    const pugi::xml_attribute widthAttribute = aElement.attribute("width");
    const pugi::xml_attribute heightAttribute = aElement.attribute("height");
    if (!widthAttribute) return Missing(aElement, "width");
    if (!heightAttribute) return Missing(aElement, "height");
    const auto width = Number(aElement, widthAttribute, 1, kMaxImageWidth);
    const auto height = Number(aElement, heightAttribute, 1, kMaxImageHeight);
    if (!width || !height) return;
    // Base64 as sent, line breaks and blanks aside.
    std::string base64 = Content(aElement);
    // Line breaks and blanks inside the element are removed before decoding.
    std::erase_if(base64, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    const auto raster = Base64Decode(base64);
    if (!raster) return Note("bad Base64 data of image");
    // Rows of whole bytes, the leftmost dot in the most significant bit.
    const std::size_t rowBytes = static_cast<std::size_t>(*width + 7) / 8;
    const std::size_t needed = rowBytes * static_cast<std::size_t>(*height);
    if (raster->size() != needed) {
      return Note("image of " + std::to_string(*width) + " x " + std::to_string(*height) +
                  " with " + std::to_string(raster->size()) + " bytes instead of " +
                  std::to_string(needed));
    }
    platform::Bitmap picture(*width, *height);
    for (int y = 0; y < *height; ++y) {
      for (int x = 0; x < *width; ++x) {
        // A set bit is a black dot, and unset dots stay as the Bitmap starts.
        const unsigned char bits = (*raster)[static_cast<std::size_t>(y) * rowBytes + x / 8];
        if ((bits & (0x80 >> (x % 8))) != 0) picture.SetPixel(x, y, platform::kBlack);
      }
    }
    FlushLine();
    PaperItem item;
    item.kind = PaperItem::Kind::kImage;
    item.image = std::move(picture);
    Add(std::move(item));
  }

  void Logo(const pugi::xml_node& aElement) {
    CheckAttributes(aElement, {"key1", "key2", "align"});
    Align(aElement);
    const pugi::xml_attribute key1 = aElement.attribute("key1");
    const pugi::xml_attribute key2 = aElement.attribute("key2");
    if (!key1) return Missing(aElement, "key1");
    if (!key2) return Missing(aElement, "key2");
    const auto first = Number(aElement, key1, 0, 255);
    const auto second = Number(aElement, key2, 0, 255);
    // Both keys must be numbers from 0 to 255, or no logo is printed.
    if (!first || !second) return;
    FlushLine();
    PaperItem item;
    item.kind = PaperItem::Kind::kLogo;
    item.key1 = *first;
    item.key2 = *second;
    Add(std::move(item));
  }

  // The rule is not printed now: it waits in fRules and is printed with the next line end. A
  // missing or bad style leaves PaperItem's own thickness.
  void HLine(const pugi::xml_node& aElement) {
    CheckAttributes(aElement, {"x1", "x2", "style"});
    PaperItem rule;
    rule.kind = PaperItem::Kind::kRule;
    if (const pugi::xml_attribute style = aElement.attribute("style")) {
      const auto shape = Choice<std::pair<int, bool>>(aElement, style,
                                                      {{"thin", {1, false}},
                                                       {"medium", {2, false}},
                                                       {"wide", {3, false}},
                                                       {"thick", {3, false}},
                                                       {"thin_double", {1, true}},
                                                       {"medium_double", {2, true}},
                                                       {"wide_double", {3, true}},
                                                       {"thick_double", {3, true}}});
      if (shape) std::tie(rule.thickness, rule.doubleRule) = *shape;
    }
    const pugi::xml_attribute x1 = aElement.attribute("x1");
    const pugi::xml_attribute x2 = aElement.attribute("x2");
    if (!x1) return Missing(aElement, "x1");
    if (!x2) return Missing(aElement, "x2");
    const auto from = Number(aElement, x1, 0, 65535);
    const auto to = Number(aElement, x2, 0, 65535);
    if (!from || !to) return;
    // Reversed ends are swapped, so x1="400" x2="100" draws from 100 to 400.
    rule.x1 = std::min(*from, *to);
    rule.x2 = std::max(*from, *to);
    fRules.push_back(std::move(rule));
  }

  void Cut(const pugi::xml_node& aElement) {
    CheckAttributes(aElement, {"type"});
    if (const pugi::xml_attribute type = aElement.attribute("type")) {
      // A bad type drops the cut entirely, without flushing. Every valid type gives the same kCut
      // item.
      if (!OneOf(aElement, type,
                 {"feed", "no_feed", "reserve", "full_cut_feed", "full_cut_no_feed",
                  "full_cut_reserve"})) {
        return;
      }
    }
    FlushLine();
    PaperItem item;
    item.kind = PaperItem::Kind::kCut;
    Add(std::move(item));
  }

  // Pulse does not flush, so the drawer event lands before any text still in the buffer.
  void Pulse(const pugi::xml_node& aElement) {
    CheckAttributes(aElement, {"drawer", "time"});
    if (const pugi::xml_attribute drawer = aElement.attribute("drawer")) {
      if (!OneOf(aElement, drawer, {"drawer_1", "drawer_2"})) return;
    }
    if (const pugi::xml_attribute time = aElement.attribute("time")) {
      if (!OneOf(aElement, time,
                 {"pulse_100", "pulse_200", "pulse_300", "pulse_400", "pulse_500"})) {
        return;
      }
    }
    PaperItem item;
    item.kind = PaperItem::Kind::kDrawer;
    Add(std::move(item));
  }

  std::vector<PaperItem> fItems;
  std::string fLine;  // UTF-8 text waiting for the feed
  // Code points in fLine, not bytes; the width check in Put and the tab stops use it.
  int fLineCells = 0;
  std::vector<PaperItem> fRules;  // horizontal lines waiting for the feed
  PaperStyle fStyle;
  PaperStyle fLineStyle;  // as at the first character of the line
  PaperAlign fAlign = PaperAlign::kLeft;
  PaperAlign fLineAlign = PaperAlign::kLeft;
  // Changed by linespc and kept for every later line.
  int fSpacing = kDefaultLineSpacing;
};

}  // namespace

// A fresh Decoder per call, so no state carries from one request to the next.
std::vector<PaperItem> DecodeEPos(std::string_view aRequest) {
  return Decoder().Run(aRequest);
}

}  // namespace zqrp::printer
