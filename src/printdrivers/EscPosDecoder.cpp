/*
 * Interprets ESC/POS printer bytes into a list of items: text lines, barcodes, QR codes, bit
 * images, logos, cuts, drawer pulses, and notes about unknown or truncated commands. It then
 * renders those items either as a text listing or as a preview picture 576 dots wide. Decoder
 * reads the bytes once. Step dispatches each byte; ESC and GS commands change the current style,
 * alignment, spacing and barcode settings, while printable bytes collect in a line buffer. That
 * buffer keeps the style and alignment of its first character until a line feed, a full line, or
 * an item printed at once ends it. EscPosText and EscPosPreview both take the decoded items, with
 * Paper and ItemPicture rendering one item each.
 */
#include "printdrivers/EscPosDecoder.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/CodePage.h"
#include "printdrivers/BarcodeGenerator.h"

namespace zqrp {

namespace {

constexpr unsigned char LF = 0x0A;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char HT = 0x09;
constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
constexpr int kCodePage858 = 858;
// 576 dots hold 48 cells of 12 dots in font A, or 64 cells of 9 in font B, matching the cell
// widths in TextPicture.
constexpr int kPaperDots = 576;
constexpr int kColumnsFontA = 48;
constexpr int kColumnsFontB = 64;
constexpr int kDefaultSpacing = 30;
constexpr int kNarrowSpacing = 24;

std::string Hex(unsigned char aByte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", aByte);
  return text;
}

int Columns(const EscPosStyle& aStyle) {
  // For example, font A at width 2 gives 24 columns, and font B at width 3 gives 64 / 3 = 21.
  return (aStyle.fontB ? kColumnsFontB : kColumnsFontA) / aStyle.width;
}

class Decoder {
 public:
  explicit Decoder(std::string_view aBytes) : fBytes(aBytes) {}

  std::vector<EscPosItem> Run() {
    // A job with no ESC or GS byte counts as plain text, so a missing final line feed is not noted
    // for it.
    fPlain = fBytes.find_first_of("\x1b\x1d") == std::string_view::npos;
    while (fPos < fBytes.size()) Step();
    if (!fLine.empty()) {
      EndLine();
      // A printer keeps such text in its buffer until a line feed comes.
      if (!fPlain) Note("no line feed at the end of the job");
    }
    // fItems is moved out, so Run serves a single pass.
    return std::move(fItems);
  }

 private:
  void Step() {
    const auto byte = static_cast<unsigned char>(fBytes[fPos++]);
    switch (byte) {
      case LF:
        EndLine();
        return;
      case CR:
        // CR is ignored, so CR LF ends one line, not two.
        return;
      case HT:
        Tab();
        return;
      case ESC:
        Esc();
        return;
      case GS:
        Gs();
        return;
      default:
        break;
    }
    // Other control bytes only produce a note.
    if (byte < 0x20) return Note("unknown " + Hex(byte));
    // A character beyond a full line prints that line and starts the next; a line feed after a
    // full line only prints it.
    if (!fLine.empty() && static_cast<int>(fLine.size()) >= Columns(fLineStyle)) EndLine();
    // Style and alignment are taken at the first character, so changes in mid-line affect only the
    // next line.
    if (fLine.empty()) {
      fLineStyle = fStyle;
      fLineAlign = fAlign;
    }
    fLine += static_cast<char>(byte);
  }

  // Answers whether aCount more bytes are there; notes a truncated command otherwise.
  bool Need(std::size_t aCount, const std::string& aCommand) {
    // On failure the position jumps to the end, so Run's loop stops; each caller returns at once.
    if (fPos + aCount <= fBytes.size()) return true;
    Note("truncated " + aCommand);
    fPos = fBytes.size();
    return false;
  }
  unsigned char Next() { return static_cast<unsigned char>(fBytes[fPos++]); }

  // Add stamps the current alignment. EndLine pushes directly instead, so it can use the alignment
  // taken at the line's first character.
  void Add(EscPosItem aItem) {
    aItem.align = fAlign;
    fItems.push_back(std::move(aItem));
  }
  void Note(std::string aText) {
    EscPosItem item;
    item.kind = EscPosItem::Kind::kNote;
    item.text = std::move(aText);
    Add(std::move(item));
  }
  void Event(EscPosItem::Kind aKind) {
    EscPosItem item;
    item.kind = aKind;
    Add(std::move(item));
  }

  void EndLine() {
    // The line feed that follows an ESC * band, with no text between them, is consumed without
    // yielding an empty line.
    if (fLine.empty() && fBandOnLine) {
      // The line feed that prints a band of a bit image.
      fBandOnLine = false;
      return;
    }
    EscPosItem item;
    item.kind = EscPosItem::Kind::kLine;
    // A bare line feed gives an empty line in the current style and alignment, so its preview
    // height follows the current size and spacing.
    item.style = fLine.empty() ? fStyle : fLineStyle;
    item.lineSpacing = fSpacing;
    // Bytes are always decoded as code page 858, because ESC t and ESC R only skip their argument.
    item.text = platform::DecodeFromCodePage(fLine, kCodePage858);
    fItems.push_back(std::move(item));
    fItems.back().align = fLine.empty() ? fAlign : fLineAlign;
    fLine.clear();
    fBandOnLine = false;
  }
  // Prints text waiting in the buffer before something that is printed at once.
  void FlushLine() {
    if (!fLine.empty()) EndLine();
  }

  void Tab() {
    const auto column = static_cast<int>(fLine.size());
    for (const int stop : fTabs) {
      // The first stop past the current column and inside the line's width is used; with no such
      // stop, the tab does nothing. For example, at column 5 with the default stops, 3 spaces are
      // added. At font A width 2 (24 columns), only stops 8 and 16 qualify.
      if (stop > column && stop < Columns(fLine.empty() ? fStyle : fLineStyle)) {
        if (fLine.empty()) {
          fLineStyle = fStyle;
          fLineAlign = fAlign;
        }
        fLine.append(static_cast<std::size_t>(stop - column), ' ');
        return;
      }
    }
  }

  void ResetSettings() {
    fStyle = {};
    fAlign = EscPosAlign::kLeft;
    fSpacing = kDefaultSpacing;
    fModuleSize = 3;
    fBarHeight = 162;
    fHriPosition = 0;
    fTabs = DefaultTabs();
  }
  static std::vector<int> DefaultTabs() {
    std::vector<int> tabs;
    // The default stops are 8, 16, 24, 32, 40, 48 and 56.
    for (int stop = 8; stop < kColumnsFontB; stop += 8) tabs.push_back(stop);
    return tabs;
  }

  void Esc() {
    if (!Need(1, "ESC")) return;
    const unsigned char command = Next();
    const std::string name = "ESC " + Hex(command);
    switch (command) {
      case 0x40:  // @ initialize
        // Text waiting in the buffer is printed in its old style before the settings reset. The
        // stored QR data and the open-image state are kept.
        FlushLine();
        ResetSettings();
        return;
      case 0x70:  // p m t1 t2: drawer pulse
        if (!Need(3, name)) return;
        fPos += 3;
        return Event(EscPosItem::Kind::kDrawer);
      case 0x52:  // R n: international character set
      case 0x74:  // t n: character code table
        if (Need(1, name)) ++fPos;
        return;
      case 0x33:  // 3 n: line spacing
        if (Need(1, name)) fSpacing = Next();
        return;
      case 0x31:  // 1: narrow line spacing
        fSpacing = kNarrowSpacing;
        return;
      case 0x32:  // 2: default line spacing
        fSpacing = kDefaultSpacing;
        return;
      case 0x61:  // a n: justification
        if (!Need(1, name)) return;
        // Both the value and its ASCII digit are accepted, here and for ESC M and ESC -.
        switch (Next()) {
          case 1:
          case '1':
            fAlign = EscPosAlign::kCenter;
            break;
          case 2:
          case '2':
            fAlign = EscPosAlign::kRight;
            break;
          default:
            fAlign = EscPosAlign::kLeft;
            break;
        }
        return;
      case 0x4D:  // M n: font
        if (!Need(1, name)) return;
        {
          const unsigned char font = Next();
          fStyle.fontB = font == 1 || font == '1';
        }
        return;
      case 0x2D:  // - n: underline
        if (!Need(1, name)) return;
        {
          const unsigned char mode = Next();
          fStyle.underline = mode != 0 && mode != '0';
        }
        return;
      case 0x45:  // E n: emphasized
        // Only the lowest bit of n counts.
        if (Need(1, name)) fStyle.bold = (Next() & 1) != 0;
        return;
      case 0x2A:  // * m nL nH d...: a band of a bit image
        return BitImage(name);
      case 0x44:  // D n1 ... NUL: tab positions
        fTabs.clear();
        while (fPos < fBytes.size() && fBytes[fPos] != 0) fTabs.push_back(Next());
        if (Need(1, name)) ++fPos;
        return;
      default:
        return Note("unknown " + name);
    }
  }

  void BitImage(const std::string& aName) {
    if (!Need(3, aName)) return;
    const unsigned char mode = Next();
    const int columns = Next() | Next() << 8;
    if (mode != 0 && mode != 1 && mode != 32 && mode != 33) {
      return Note("unknown bit image mode " + Hex(mode));
    }
    // Modes 0 and 1 are 8 dots tall, one byte per column; modes 32 and 33 are 24 dots, three bytes
    // per column. The single-density modes 0 and 32 draw each column 2 dots wide. For example,
    // mode 0 with 100 columns gives a 200 x 8 band, and mode 33 with 100 columns needs 300 bytes
    // for a 100 x 24 band.
    const int rows = mode >= 32 ? 24 : 8;
    const int bytesPerColumn = rows / 8;
    const int stretch = (mode == 0 || mode == 32) ? 2 : 1;  // single density
    // The data length is checked before the buffer is flushed, so a truncated image leaves waiting
    // text in place.
    if (!Need(static_cast<std::size_t>(columns * bytesPerColumn), aName)) return;
    FlushLine();
    // A count of zero columns still gives a bitmap 1 dot wide.
    platform::Bitmap band(std::max(columns * stretch, 1), rows);
    for (int x = 0; x < columns; ++x) {
      for (int group = 0; group < bytesPerColumn; ++group) {
        const unsigned char bits = Next();
        for (int bit = 0; bit < 8; ++bit) {
          // The most significant bit is the top dot of its group of eight.
          if ((bits & (0x80 >> bit)) == 0) continue;
          band.FillRect(x * stretch, group * 8 + bit, (x + 1) * stretch, group * 8 + bit + 1,
                        platform::kBlack);
        }
      }
    }
    // Bands on successive lines make one picture.
    if (fImageOpen && !fItems.empty() && fItems.back().kind == EscPosItem::Kind::kImage &&
        fItems.back().image.Width() == band.Width()) {
      platform::Bitmap& image = fItems.back().image;
      const int top = image.Height();
      image = image.Extended(image.Width(), top + band.Height());
      image.Paste(band, 0, top);
    } else {
      EscPosItem item;
      item.kind = EscPosItem::Kind::kImage;
      item.image = std::move(band);
      Add(std::move(item));
    }
    fImageOpen = true;
    fBandOnLine = true;
  }

  void Gs() {
    if (!Need(1, "GS")) return;
    const unsigned char command = Next();
    const std::string name = "GS " + Hex(command);
    switch (command) {
      case 0x21:  // ! n: character size
        if (!Need(1, name)) return;
        {
          const unsigned char size = Next();
          // The high nibble's lower three bits give the width and the low three bits the height,
          // each plus 1, so each ranges from 1 to 8. For example, 0x11 gives 2 x 2 and 0x10 gives
          // 2 x 1.
          fStyle.width = ((size >> 4) & 7) + 1;
          fStyle.height = (size & 7) + 1;
        }
        return;
      case 0x42:  // B n: reverse
        if (Need(1, name)) fStyle.reverse = (Next() & 1) != 0;
        return;
      case 0x48:  // H n: HRI position
        // Only positions 2 and 3 put the text under the bars in the preview.
        if (Need(1, name)) fHriPosition = Next() & 3;
        return;
      case 0x68:  // h n: barcode height
        if (Need(1, name)) fBarHeight = Next();
        return;
      case 0x77:  // w n: module width
        if (Need(1, name)) fModuleSize = Next();
        return;
      case 0x28:  // ( fn pL pH ...
        return Function(name);
      case 0x6B:  // k m ...: barcode
        return Barcode(name);
      case 0x56:  // V m [n]: cut
        if (!Need(1, name)) return;
        {
          const unsigned char mode = Next();
          // Modes 65 and 66 carry a feed byte, which is skipped. The cut flushes waiting text
          // first.
          if (mode == 65 || mode == 66) {
            if (!Need(1, name)) return;
            ++fPos;  // the feed before the cut
          } else if (mode != 0 && mode != 1 && mode != '0' && mode != '1') {
            return Note("unknown cut mode " + Hex(mode));
          }
        }
        FlushLine();
        return Event(EscPosItem::Kind::kCut);
      default:
        return Note("unknown " + name);
    }
  }

  void Function(const std::string& aName) {
    if (!Need(3, aName)) return;
    const unsigned char function = Next();
    const std::size_t length = Next() | static_cast<std::size_t>(Next()) << 8;
    const std::string name = "GS ( " + std::string(1, static_cast<char>(function));
    // The payload is cut out whole; at() reads 0 past its end, so short payloads are tested
    // without overrun.
    if (!Need(length, name)) return;
    const std::string_view payload = fBytes.substr(fPos, length);
    fPos += length;
    const auto at = [&](std::size_t aIndex) {
      return aIndex < payload.size() ? static_cast<unsigned char>(payload[aIndex]) : 0;
    };
    // For QR functions (cn 0x31), fn is at index 1. Model and error correction are ignored, and
    // the module size is at least 1.
    if (function == 'k' && at(0) == 0x31) {
      switch (at(1)) {
        case 0x41:  // model
        case 0x45:  // error correction
          return;
        case 0x43:  // module size
          fQRModuleSize = std::max<int>(at(2), 1);
          return;
        case 0x50:  // store the data
          // The data starts after cn, fn and m. A payload of 3 bytes or fewer clears it.
          fQRData = payload.size() > 3 ? std::string(payload.substr(3)) : std::string();
          return;
        // The stored data stays stored, so it can be printed again.
        case 0x51: {  // print the stored data
          FlushLine();
          EscPosItem item;
          item.kind = EscPosItem::Kind::kQRCode;
          item.text = platform::DecodeFromCodePage(fQRData, kCodePage858);
          item.moduleSize = fQRModuleSize;
          return Add(std::move(item));
        }
        default:
          break;
      }
    } else if (function == 'L' && at(1) == 0x45 && payload.size() >= 4) {
      FlushLine();
      EscPosItem item;
      item.kind = EscPosItem::Kind::kLogo;
      item.key1 = at(2);
      item.key2 = at(3);
      return Add(std::move(item));
    }
    // Every other function, including other QR functions, ends in a note.
    Note("unknown " + name + " " + Hex(at(0)) + " " + Hex(at(1)));
  }

  void Barcode(const std::string& aName) {
    static constexpr const char* kSymbologies[] = {"UPC-A", "UPC-E",   "EAN13",  "EAN8",   "CODE39",
                                                   "ITF",   "CODABAR", "CODE93", "CODE128"};
    if (!Need(1, aName)) return;
    const unsigned char system = Next();
    std::string data;
    int index = 0;
    // Systems 0 to 6 end at a NUL, and 65 to 73 carry a length byte. Both map into kSymbologies:
    // for example, 2 and 67 both give EAN13, and 73 gives CODE128.
    if (system <= 6) {
      index = system;
      const std::size_t end = fBytes.find('\0', fPos);
      if (end == std::string_view::npos) {
        fPos = fBytes.size();
        return Note("truncated " + aName);
      }
      data = fBytes.substr(fPos, end - fPos);
      fPos = end + 1;
    } else if (system >= 65 && system <= 73) {
      index = system - 65;
      if (!Need(1, aName)) return;
      const std::size_t length = Next();
      if (!Need(length, aName)) return;
      data = fBytes.substr(fPos, length);
      fPos += length;
    } else {
      return Note("unknown barcode system " + Hex(system));
    }
    // Code 128 data starts with the code set.
    if (index == 8 && data.size() >= 2 && data[0] == '{') data.erase(0, 2);
    FlushLine();
    EscPosItem item;
    item.kind = EscPosItem::Kind::kBarcode;
    item.symbology = kSymbologies[index];
    item.text = platform::DecodeFromCodePage(data, kCodePage858);
    // The settings are kept at least 1 so the preview sizes stay positive.
    item.moduleSize = std::max(fModuleSize, 1);
    item.barHeight = std::max(fBarHeight, 1);
    item.hriPosition = fHriPosition;
    Add(std::move(item));
  }

  std::string_view fBytes;
  std::size_t fPos = 0;
  bool fPlain = false;
  std::vector<EscPosItem> fItems;
  std::string fLine;  // bytes waiting for the line feed
  EscPosStyle fStyle;
  EscPosStyle fLineStyle;  // as at the first character of the line
  EscPosAlign fAlign = EscPosAlign::kLeft;
  EscPosAlign fLineAlign = EscPosAlign::kLeft;
  int fSpacing = kDefaultSpacing;
  int fModuleSize = 3;
  int fBarHeight = 162;
  int fHriPosition = 0;
  int fQRModuleSize = 3;
  std::string fQRData;
  std::vector<int> fTabs = DefaultTabs();
  // Set by every band and cleared by nothing shown here.
  bool fImageOpen = false;  // the last item is a picture that a further band extends
  // A band was printed since the last line feed.
  bool fBandOnLine = false;
};

std::string Flags(const EscPosItem& aItem) {
  const EscPosStyle& s = aItem.style;
  if (aItem.kind != EscPosItem::Kind::kLine ||
      (!s.bold && !s.underline && !s.reverse && s.width == 1 && s.height == 1)) {
    // Items without flags get 10 spaces, so the text column lines up with flagged lines.
    return std::string(10, ' ');
  }
  std::string flags = "[";
  flags += s.bold ? 'B' : ' ';
  flags += s.underline ? 'U' : ' ';
  flags += s.reverse ? 'R' : ' ';
  flags += ' ';
  // For example, a bold 2 x 2 line gives "[B   2x2] ", also 10 characters long.
  flags += s.width == 1 && s.height == 1 ? std::string("   ")
                                         : std::to_string(s.width) + "x" + std::to_string(s.height);
  return flags + "] ";
}

std::size_t CodePoints(const std::string& aUtf8) {
  std::size_t count = 0;
  // NextCodePoint advances pos past each sequence, so count ends as the number of code points.
  for (std::size_t pos = 0; pos < aUtf8.size(); ++count) platform::NextCodePoint(aUtf8, pos);
  return count;
}

// aText of aCells cells of aCellWidth columns placed on the paper.
std::string Placed(const std::string& aText, int aCells, int aCellWidth, EscPosAlign aAlign) {
  // For example, 10 cells of width 2 leave 28 columns, or 14 cells. Centred text is padded by 7
  // cells (14 spaces) and right-aligned text by 28. Text wider than the paper gets no padding.
  const int free = std::max(kColumnsFontA - aCells * aCellWidth, 0);
  const int cellsFree = free / aCellWidth;
  const int pad = aAlign == EscPosAlign::kRight    ? cellsFree * aCellWidth
                  : aAlign == EscPosAlign::kCenter ? cellsFree / 2 * aCellWidth
                                                   : 0;
  return std::string(static_cast<std::size_t>(pad), ' ') + aText;
}

std::string Paper(const EscPosItem& aItem) {
  using Kind = EscPosItem::Kind;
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
    case Kind::kCut:
      return "----- cut -----";
    case Kind::kDrawer:
      return "<drawer>";
    case Kind::kNote:
      return "<" + aItem.text + ">";
  }
  // A marker is placed as if each character took one column.
  return Placed(marker, static_cast<int>(CodePoints(marker)), 1, aItem.align);
}

// Preview.

constexpr const char* kPreviewFont = "DejaVu Sans Mono";

int AlignedX(int aWidth, EscPosAlign aAlign) {
  // A picture at least as wide as the paper is placed at the left. A centred one 200 wide starts
  // at (576 - 200) / 2 = 188.
  if (aWidth >= kPaperDots) return 0;
  return aAlign == EscPosAlign::kRight    ? kPaperDots - aWidth
         : aAlign == EscPosAlign::kCenter ? (kPaperDots - aWidth) / 2
                                          : 0;
}

// A band of the paper holding aPicture placed by aAlign.
platform::Bitmap OnPaper(const platform::Bitmap& aPicture, EscPosAlign aAlign, int aHeight) {
  // A line's band is at least its line spacing tall, even when its text picture is shorter.
  platform::Bitmap band(kPaperDots, std::max(aHeight, aPicture.Height()));
  band.Paste(aPicture, AlignedX(aPicture.Width(), aAlign), 0);
  return band;
}

platform::Bitmap TextPicture(const std::string& aText, const EscPosStyle& aStyle) {
  // These cells fit the printer's columns on 576 dots: 48 x 12 and 64 x 9.
  const int cellWidth = aStyle.fontB ? 9 : 12;
  const int cellHeight = aStyle.fontB ? 17 : 24;
  const double pixelSize = aStyle.fontB ? 15 : 20;
  const double baseline = aStyle.fontB ? 13 : 19;
  const auto cells = static_cast<int>(CodePoints(aText));
  const platform::Rgb ink = aStyle.reverse ? platform::kWhite : platform::kBlack;
  platform::Bitmap text(std::max(cells * cellWidth, 1), cellHeight,
                        aStyle.reverse ? platform::kBlack : platform::kWhite);
  // One character a cell, so that the columns stay those of the printer.
  std::size_t pos = 0;
  for (int cell = 0; cell < cells; ++cell) {
    std::string character;
    platform::AppendUtf8(character, platform::NextCodePoint(aText, pos));
    // Spaces are skipped, because the background already fills their cell.
    if (character == " ") continue;
    const double x = cell * cellWidth;
    text.DrawText(x, baseline, character, kPreviewFont, pixelSize, ink);
    // Bold is shown by drawing the character again one dot to the right.
    if (aStyle.bold) text.DrawText(x + 1, baseline, character, kPreviewFont, pixelSize, ink);
  }
  if (aStyle.underline) text.FillRect(0, cellHeight - 2, text.Width(), cellHeight, ink);
  // The size multipliers stretch the drawn picture; they do not enlarge the font.
  return text.Stretched(text.Width() * aStyle.width, cellHeight * aStyle.height);
}

platform::Bitmap Caption(const std::string& aText) {
  return TextPicture(aText, EscPosStyle{});
}

platform::Bitmap BarcodePicture(const EscPosItem& aItem) {
  kBarcodeGenerator generator;
  generator.fBackColor = platform::kWhite;
  generator.fBarColor = platform::kBlack;
  generator.fFontName = kPreviewFont;
  if (aItem.kind == EscPosItem::Kind::kQRCode) {
    // The 8 extra modules are the two quiet zones of 4. For example, 21 modules + 8 = 29, at
    // module size 3, gives a side of 87 dots, capped at the paper width.
    const int modules = kBarcodeGenerator::QRModules(aItem.text, 1) + 8;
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
  // CODABAR and CODE93 have no entry here, so they appear as a caption.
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
      // For example, the Code 39 value "12345" comes to (5 + 3) x 13 + 20 = 124 modules; at module
      // size 2 that is 248 dots.
      modules = (characters + 3) * 13 + 20;
      break;
    case bct_Interleaved2Of5:
    default:
      modules = (characters + 2) * 9 + 30;
      break;
  }
  // Code 128 passes through the default case and is then given its own estimate here.
  if (found->type == bct_Code128) modules = (characters + 3) * 11 + 22;
  generator.fShowCode = aItem.hriPosition >= 2;
  generator.fWidth = std::min(modules * aItem.moduleSize, kPaperDots);
  // 30 dots are added under the bars for the text.
  generator.fHeight = aItem.barHeight + (generator.fShowCode ? 30 : 0);
  return generator.CreateBarcode(found->type, aItem.text);
}

platform::Bitmap CutPicture() {
  platform::Bitmap cut(kPaperDots, 24);
  for (int x = 0; x < kPaperDots; x += 16) cut.FillRect(x, 11, x + 8, 13, platform::kBlack);
  return cut;
}

platform::Bitmap LogoPicture(const EscPosItem& aItem) {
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

platform::Bitmap ItemPicture(const EscPosItem& aItem) {
  using Kind = EscPosItem::Kind;
  switch (aItem.kind) {
    case Kind::kLine:
      return OnPaper(TextPicture(aItem.text, aItem.style), aItem.align, aItem.lineSpacing);
    case Kind::kBarcode:
    case Kind::kQRCode:
      // If the generator raises, for example for an EAN-13 with the wrong number of digits, the
      // item's text marker is shown instead.
      try {
        return OnPaper(BarcodePicture(aItem), aItem.align, 0);
      } catch (const std::exception&) {
        return OnPaper(Caption(Paper(aItem)), aItem.align, 0);
      }
    case Kind::kImage:
      return OnPaper(aItem.image, aItem.align, 0);
    case Kind::kLogo:
      return OnPaper(LogoPicture(aItem), aItem.align, 0);
    case Kind::kCut:
      return CutPicture();
    case Kind::kDrawer:
    case Kind::kNote:
      // Drawer and note items are always placed at the left.
      return OnPaper(Caption(Paper(aItem)), EscPosAlign::kLeft, kDefaultSpacing);
  }
  // Reached only for a kind value outside the enumerators.
  return {};
}

}  // namespace

std::vector<EscPosItem> DecodeEscPos(std::string_view aBytes) {
  return Decoder(aBytes).Run();
}

std::string EscPosText(const std::vector<EscPosItem>& aItems) {
  std::string text;
  for (const EscPosItem& item : aItems) {
    std::string line = Flags(item) + Paper(item);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

platform::Bitmap EscPosPreview(const std::vector<EscPosItem>& aItems) {
  // The largest picture the PNG writer handles comfortably; the rest is left out.
  constexpr int kMaxHeight = 30000;
  constexpr int kMargin = 8;
  std::vector<platform::Bitmap> bands;
  // The height starts with the top and bottom margins.
  int height = 2 * kMargin;
  for (const EscPosItem& item : aItems) {
    platform::Bitmap band = ItemPicture(item);
    if (band.Empty()) continue;
    // The first item that would pass the limit ends the picture; later items are left out even if
    // they are smaller.
    if (height + band.Height() > kMaxHeight) break;
    height += band.Height();
    bands.push_back(std::move(band));
  }
  platform::Bitmap paper(kPaperDots, height);
  int top = kMargin;
  for (const platform::Bitmap& band : bands) {
    // Every band is pasted at the left edge; OnPaper has already placed each one across the paper.
    paper.Paste(band, 0, top);
    top += band.Height();
  }
  return paper;
}

}  // namespace zqrp
