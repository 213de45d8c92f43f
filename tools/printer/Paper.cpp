/*
 * Renders a list of PaperItem two ways: as a text listing of 48 columns with a style column, and
 * as a bitmap preview 576 dots wide. PaperText joins Flags and Marker for each item. Marker places
 * text and markers by alignment through Placed and maps a rule's dots to columns through RuleText.
 * PaperPreview turns each item into a band the paper's width through ItemPicture and stacks the
 * bands below a margin. TextPicture draws one glyph per cell so that preview columns match the
 * printer's, and barcodes come from kBarcodeGenerator with a caption as fallback.
 */
#include "printer/Paper.h"

#include <algorithm>
#include <exception>

#include "platform/CodePage.h"
#include "printdrivers/BarcodeGenerator.h"

namespace zqrp::printer {

namespace {

// 576 / 48 = 12 dots per font-A column.
constexpr int kDotsPerColumn = kPaperDots / kColumnsFontA;

std::string Flags(const PaperItem& aItem) {
  const PaperStyle& s = aItem.style;
  // The column is always 10 characters: bold at 2x1 gives "[B   2x1] ", and a plain line or any
  // other item gives ten spaces.
  if (aItem.kind != PaperItem::Kind::kLine ||
      (!s.bold && !s.underline && !s.reverse && s.width == 1 && s.height == 1)) {
    return std::string(10, ' ');
  }
  std::string flags = "[";
  flags += s.bold ? 'B' : ' ';
  flags += s.underline ? 'U' : ' ';
  flags += s.reverse ? 'R' : ' ';
  flags += ' ';
  flags += s.width == 1 && s.height == 1 ? std::string("   ")
                                         : std::to_string(s.width) + "x" + std::to_string(s.height);
  return flags + "] ";
}

std::size_t CodePoints(const std::string& aUtf8) {
  std::size_t count = 0;
  // Relies on NextCodePoint moving pos past one code point, so each character counts as one cell
  // whatever its UTF-8 length.
  for (std::size_t pos = 0; pos < aUtf8.size(); ++count) platform::NextCodePoint(aUtf8, pos);
  return count;
}

// aText of aCells cells of aCellWidth columns placed on the paper.
std::string Placed(const std::string& aText, int aCells, int aCellWidth, PaperAlign aAlign) {
  // Padding is whole cells. Right-aligning 10 cells of width 2 leaves 28 free columns, 14 cells,
  // and a pad of 28; centring them gives 14 / 2 * 2 = 14. Text wider than 48 columns gets no pad.
  const int free = std::max(kColumnsFontA - aCells * aCellWidth, 0);
  const int cellsFree = free / aCellWidth;
  const int pad = aAlign == PaperAlign::kRight    ? cellsFree * aCellWidth
                  : aAlign == PaperAlign::kCenter ? cellsFree / 2 * aCellWidth
                                                  : 0;
  return std::string(static_cast<std::size_t>(pad), ' ') + aText;
}

// The columns a rule covers: from the one holding x1 to the one holding the dot before x2.
std::string RuleText(const PaperItem& aItem) {
  // For x1 = 100 and x2 = 476: first = 8 and end = 487 / 12 = 40, so 32 dashes after 8 spaces. The
  // clamp keeps at least one character even when x2 <= x1.
  const int first = std::clamp(aItem.x1 / kDotsPerColumn, 0, kColumnsFontA - 1);
  const int end =
      std::clamp((aItem.x2 + kDotsPerColumn - 1) / kDotsPerColumn, first + 1, kColumnsFontA);
  return std::string(static_cast<std::size_t>(first), ' ') +
         std::string(static_cast<std::size_t>(end - first), aItem.doubleRule ? '=' : '-');
}

std::string Marker(const PaperItem& aItem) {
  using Kind = PaperItem::Kind;
  std::string marker;
  switch (aItem.kind) {
    case Kind::kLine: {
      const auto cells = static_cast<int>(CodePoints(aItem.text));
      if (aItem.style.fontB) {
        // 64 characters on 48 columns: placed by the share of the paper they take.
        const int columns = (cells * aItem.style.width * 3 + 3) / 4;
        return Placed(aItem.text, columns, 1, aItem.align);
      }
      return Placed(aItem.text, cells, aItem.style.width, aItem.align);
    }
    case Kind::kBarcode:
      marker = "<" + aItem.symbology + " " + aItem.text + ">";
      break;
    case Kind::kQRCode:
      marker = "<QR " + aItem.text + ">";
      break;
    case Kind::kImage:
      marker = "<image " + std::to_string(aItem.image.Width()) + " x " +
               std::to_string(aItem.image.Height()) + ">";
      break;
    case Kind::kLogo:
      marker = "<logo " + std::to_string(aItem.key1) + " " + std::to_string(aItem.key2) + ">";
      break;
    case Kind::kRule:
      return RuleText(aItem);
    case Kind::kCut:
      return "----- cut -----";
    case Kind::kDrawer:
      return "<drawer>";
    case Kind::kNote:
      return "<" + aItem.text + ">";
  }
  // Markers count one column per code point; rules, cuts, drawers and notes are not aligned.
  return Placed(marker, static_cast<int>(CodePoints(marker)), 1, aItem.align);
}

// Preview.

constexpr const char* kPreviewFont = "DejaVu Sans Mono";

int AlignedX(int aWidth, PaperAlign aAlign) {
  // A picture as wide as the paper or wider starts at the left edge. Centring one of 200 dots puts
  // it at (576 - 200) / 2 = 188.
  if (aWidth >= kPaperDots) return 0;
  return aAlign == PaperAlign::kRight    ? kPaperDots - aWidth
         : aAlign == PaperAlign::kCenter ? (kPaperDots - aWidth) / 2
                                         : 0;
}

// A band of the paper holding aPicture placed by aAlign.
platform::Bitmap OnPaper(const platform::Bitmap& aPicture, PaperAlign aAlign, int aHeight) {
  // The band is at least aHeight tall, so a text line also takes its line spacing; 0 makes the
  // band exactly the picture's height.
  platform::Bitmap band(kPaperDots, std::max(aHeight, aPicture.Height()));
  band.Paste(aPicture, AlignedX(aPicture.Width(), aAlign), 0);
  return band;
}

int CellHeight(const PaperStyle& aStyle) {
  return aStyle.fontB ? 17 : 24;
}

platform::Bitmap TextPicture(const std::string& aText, const PaperStyle& aStyle) {
  // Cells of 12 dots for font A and 9 for font B both fill 576 dots at 48 and 64 characters.
  const int cellWidth = aStyle.fontB ? 9 : 12;
  const int cellHeight = CellHeight(aStyle);
  const double pixelSize = aStyle.fontB ? 15 : 20;
  const double baseline = aStyle.fontB ? 13 : 19;
  const auto cells = static_cast<int>(CodePoints(aText));
  const platform::Rgb ink = aStyle.reverse ? platform::kWhite : platform::kBlack;
  // Width is at least 1 so that empty text still gives a valid bitmap; reverse swaps background
  // and ink.
  platform::Bitmap text(std::max(cells * cellWidth, 1), cellHeight,
                        aStyle.reverse ? platform::kBlack : platform::kWhite);
  // One character a cell, so that the columns stay those of the printer.
  std::size_t pos = 0;
  for (int cell = 0; cell < cells; ++cell) {
    std::string character;
    platform::AppendUtf8(character, platform::NextCodePoint(aText, pos));
    // Spaces need no glyph, since the background is already filled.
    if (character == " ") continue;
    const double x = cell * cellWidth;
    text.DrawText(x, baseline, character, kPreviewFont, pixelSize, ink);
    if (aStyle.bold) text.DrawText(x + 1, baseline, character, kPreviewFont, pixelSize, ink);
  }
  if (aStyle.underline) text.FillRect(0, cellHeight - 2, text.Width(), cellHeight, ink);
  // The width and height multipliers stretch whole cells, so width 2 gives 24-dot font-A cells.
  return text.Stretched(text.Width() * aStyle.width, cellHeight * aStyle.height);
}

platform::Bitmap Caption(const std::string& aText) {
  return TextPicture(aText, PaperStyle{});
}

platform::Bitmap BarcodePicture(const PaperItem& aItem) {
  kBarcodeGenerator generator;
  generator.fBackColor = platform::kWhite;
  generator.fBarColor = platform::kBlack;
  generator.fFontName = kPreviewFont;
  if (aItem.kind == PaperItem::Kind::kQRCode) {
    const int modules = kBarcodeGenerator::QRModules(aItem.text, 1) + 8;
    // The side is modules times module size, with a size below 1 taken as 1, capped at the paper's
    // width.
    const int side = std::min(modules * std::max(aItem.moduleSize, 1), kPaperDots);
    generator.fWidth = side;
    generator.fHeight = side;
    return generator.CreateBarcode(bct_QRCode, aItem.text);
  }
  struct Symbology {
    const char* name;
    kbc_BarcodeType type;
  };
  static constexpr Symbology kTypes[] = {{"UPC-A", bct_UPCA},     {"UPC-E", bct_UPCE},
                                         {"EAN13", bct_Ean13},    {"EAN8", bct_Ean8},
                                         {"CODE39", bct_Code39},  {"ITF", bct_Interleaved2Of5},
                                         {"CODE128", bct_Code128}};
  const auto found = std::find_if(std::begin(kTypes), std::end(kTypes),
                                  [&](const Symbology& s) { return aItem.symbology == s.name; });
  // An unknown symbology is drawn as its text marker.
  if (found == std::end(kTypes)) return Caption("<" + aItem.symbology + " " + aItem.text + ">");
  // Roughly the modules of the symbol with its quiet zones.
  const auto characters = static_cast<int>(aItem.text.size());
  int modules = 0;
  switch (found->type) {
    case bct_Ean13:
    case bct_UPCA:
      modules = 113;
      break;
    case bct_Ean8:
      modules = 81;
      break;
    case bct_UPCE:
      modules = 69;
      break;
    case bct_Code39:
      // For example, CODE39 "12345" gives (5 + 3) * 13 + 20 = 124 modules, 372 dots at module size
      // 3.
      modules = (characters + 3) * 13 + 20;
      break;
    case bct_Interleaved2Of5:
    default:
      modules = (characters + 2) * 9 + 30;
      break;
  }
  // CODE128 passes through the default branch and is replaced here.
  if (found->type == bct_Code128) modules = (characters + 3) * 11 + 22;
  // Human-readable text is drawn for positions 2 and 3 (below, both), adding 30 dots of height.
  generator.fShowCode = aItem.hriPosition >= 2;
  generator.fWidth = std::min(modules * aItem.moduleSize, kPaperDots);
  generator.fHeight = aItem.barHeight + (generator.fShowCode ? 30 : 0);
  return generator.CreateBarcode(found->type, aItem.text);
}

platform::Bitmap CutPicture() {
  platform::Bitmap cut(kPaperDots, 24);
  // Dashes 8 dots long every 16 dots, 2 dots thick, in the middle of a 24-dot band.
  for (int x = 0; x < kPaperDots; x += 16) cut.FillRect(x, 11, x + 8, 13, platform::kBlack);
  return cut;
}

platform::Bitmap LogoPicture(const PaperItem& aItem) {
  // A 240 x 96 frame with 2-dot borders and the keys centred as a caption.
  platform::Bitmap logo(240, 96);
  logo.FillRect(0, 0, 240, 2, platform::kBlack);
  logo.FillRect(0, 94, 240, 96, platform::kBlack);
  logo.FillRect(0, 0, 2, 96, platform::kBlack);
  logo.FillRect(238, 0, 240, 96, platform::kBlack);
  const platform::Bitmap caption =
      Caption("logo " + std::to_string(aItem.key1) + " " + std::to_string(aItem.key2));
  logo.Paste(caption, (240 - caption.Width()) / 2, 36);
  return logo;
}

// The rule across the middle of its line; a double rule is two lines a thickness apart.
platform::Bitmap RulePicture(const PaperItem& aItem) {
  const int thickness = std::clamp(aItem.thickness, 1, 8);
  const int total = aItem.doubleRule ? 3 * thickness : thickness;
  platform::Bitmap band(kPaperDots, std::max(aItem.lineSpacing, total));
  const int left = std::clamp(aItem.x1, 0, kPaperDots);
  const int right = std::clamp(aItem.x2, left, kPaperDots);
  // For thickness 2, double, and spacing 30: total = 6 and top = 12, so the lines fill rows 12-14
  // and 16-18.
  const int top = (band.Height() - total) / 2;
  band.FillRect(left, top, right, top + thickness, platform::kBlack);
  if (aItem.doubleRule)
    band.FillRect(left, top + total - thickness, right, top + total, platform::kBlack);
  return band;
}

platform::Bitmap ItemPicture(const PaperItem& aItem) {
  using Kind = PaperItem::Kind;
  switch (aItem.kind) {
    case Kind::kLine:
      // An empty line shows no underline or reverse, only its height.
      if (aItem.text.empty()) {
        return platform::Bitmap(
            kPaperDots, std::max(aItem.lineSpacing, CellHeight(aItem.style) * aItem.style.height));
      }
      return OnPaper(TextPicture(aItem.text, aItem.style), aItem.align, aItem.lineSpacing);
    case Kind::kBarcode:
    case Kind::kQRCode:
      try {
        return OnPaper(BarcodePicture(aItem), aItem.align, 0);
      } catch (const std::exception&) {
        // Any exception from the barcode generator falls back to the item's text marker as a
        // caption.
        return OnPaper(Caption(Marker(aItem)), aItem.align, 0);
      }
    case Kind::kImage:
      return OnPaper(aItem.image, aItem.align, 0);
    case Kind::kLogo:
      return OnPaper(LogoPicture(aItem), aItem.align, 0);
    case Kind::kRule:
      return RulePicture(aItem);
    case Kind::kCut:
      return CutPicture();
    case Kind::kDrawer:
    case Kind::kNote:
      return OnPaper(Caption(Marker(aItem)), PaperAlign::kLeft, kDefaultLineSpacing);
  }
  return {};
}

}  // namespace

int Columns(const PaperStyle& aStyle) {
  // A width below 1 is taken as 1; font A at width 2 gives 24 characters.
  return (aStyle.fontB ? kColumnsFontB : kColumnsFontA) / std::max(aStyle.width, 1);
}

std::string PaperText(const std::vector<PaperItem>& aItems) {
  std::string text;
  for (const PaperItem& item : aItems) {
    std::string line = Flags(item) + Marker(item);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

platform::Bitmap PaperPreview(const std::vector<PaperItem>& aItems) {
  // The largest picture the PNG writer handles comfortably; the rest is left out.
  constexpr int kMaxHeight = 30000;
  constexpr int kMargin = 8;
  std::vector<platform::Bitmap> bands;
  int height = 2 * kMargin;
  for (const PaperItem& item : aItems) {
    platform::Bitmap band = ItemPicture(item);
    // Empty bitmaps take no space and are skipped.
    if (band.Empty()) continue;
    // The first band that would pass the limit, margins included, ends the preview; later items
    // are dropped even when smaller.
    if (height + band.Height() > kMaxHeight) break;
    height += band.Height();
    bands.push_back(std::move(band));
  }
  platform::Bitmap paper(kPaperDots, height);
  // The 8-dot margin is kept at the top, and at the bottom through the starting height.
  int top = kMargin;
  for (const platform::Bitmap& band : bands) {
    paper.Paste(band, 0, top);
    top += band.Height();
  }
  return paper;
}

}  // namespace zqrp::printer
