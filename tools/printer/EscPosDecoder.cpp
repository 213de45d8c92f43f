/*
 * Turns a stream of ESC/POS bytes into paper items in one pass. Plain characters gather in a
 * pending line, while ESC and GS sequences change the current style, alignment, spacing, tabs and
 * barcode settings, or emit images, barcodes, QR codes, logos, cuts and drawer events. A line
 * takes the style and alignment in force at its first character. It is emitted by a line feed, by
 * overflowing its columns, or just before an item that prints at once. Unknown or truncated
 * commands become notes rather than failures.
 */
#include "printer/EscPosDecoder.h"

#include <algorithm>
#include <cstdio>

#include "platform/CodePage.h"
#include "printer/ByteDecoder.h"

namespace zqrp::printer {

namespace {

constexpr unsigned char LF = 0x0A;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char HT = 0x09;
constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
constexpr int kCodePage858 = 858;
constexpr int kDefaultSpacing = kDefaultLineSpacing;
constexpr int kNarrowSpacing = 24;

std::string Hex(unsigned char aByte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", aByte);
  return text;
}

class Decoder : ByteDecoder {
 public:
  explicit Decoder(std::string_view aBytes) : ByteDecoder(aBytes) {}

  std::vector<PaperItem> Run() {
    // A job with no ESC or GS byte at all counts as plain text, so a missing final line feed is
    // not noted there.
    fPlain = fBytes.find_first_of("\x1b\x1d") == std::string_view::npos;
    while (fPos < fBytes.size()) Step();
    if (!fLine.empty()) {
      EndLine();
      // A printer keeps such text in its buffer until a line feed comes.
      if (!fPlain) Note("no line feed at the end of the job");
    }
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
    // Other control bytes are dropped with a note; every byte from 0x20 up, including those above
    // 0x7F, joins the line.
    if (byte < 0x20) return Note("unknown " + Hex(byte));
    // A character beyond a full line prints that line and starts the next; a line feed after a
    // full line only prints it.
    if (!fLine.empty() && static_cast<int>(fLine.size()) >= Columns(fLineStyle)) EndLine();
    // The first character fixes the line's style and alignment, so an ESC a or style change made
    // mid-line only applies from the next line.
    if (fLine.empty()) {
      fLineStyle = fStyle;
      fLineAlign = fAlign;
    }
    fLine += static_cast<char>(byte);
  }

  void EndLine() {
    if (fLine.empty() && fBandOnLine) {
      // The line feed that prints a band of a bit image.
      fBandOnLine = false;
      return;
    }
    PaperItem item;
    item.kind = PaperItem::Kind::kLine;
    // A bare line feed has no first character, so the empty line takes the current style and
    // alignment.
    item.style = fLine.empty() ? fStyle : fLineStyle;
    // Spacing is the one in force when the line is printed, not when it started.
    item.lineSpacing = fSpacing;
    // Text is always decoded as code page 858; ESC R and ESC t do not change this.
    item.text = platform::DecodeFromCodePage(fLine, kCodePage858);
    fItems.push_back(std::move(item));
    fItems.back().align = fLine.empty() ? fAlign : fLineAlign;
    fLine.clear();
    // Only the first line feed after a band is swallowed; any printed line clears the flag.
    fBandOnLine = false;
  }
  // Prints text waiting in the buffer before something that is printed at once.
  void FlushLine() {
    if (!fLine.empty()) EndLine();
  }

  void Tab() {
    // Moves to the first stop in fTabs beyond the current column that still fits the line. For
    // example, at column 3 with the default stops 8, 16 and so on, five spaces are added. With no
    // such stop, the tab is ignored.
    const auto column = static_cast<int>(fLine.size());
    for (const int stop : fTabs) {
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

  // fQRModuleSize, fQRData and the image flags are left as they are.
  void ResetSettings() {
    fStyle = {};
    fAlign = PaperAlign::kLeft;
    fSpacing = kDefaultSpacing;
    fModuleSize = 3;
    fBarHeight = 162;
    fHriPosition = 0;
    fTabs = DefaultTabs();
  }
  // Stops every eight columns starting at 8, all below kColumnsFontB.
  static std::vector<int> DefaultTabs() {
    std::vector<int> tabs;
    for (int stop = 8; stop < kColumnsFontB; stop += 8) tabs.push_back(stop);
    return tabs;
  }

  void Esc() {
    if (!Need(1, "ESC")) return;
    const unsigned char command = Next();
    const std::string name = "ESC " + Hex(command);
    switch (command) {
      case 0x40:  // @ initialize
        // Text pending before ESC @ is printed in the settings it was started with.
        FlushLine();
        ResetSettings();
        return;
      case 0x70:  // p m t1 t2: drawer pulse
        if (!Need(3, name)) return;
        fPos += 3;
        return Event(PaperItem::Kind::kDrawer);
      case 0x52:  // R n: international character set
      case 0x74:  // t n: character code table
        // The parameter is skipped.
        if (Need(1, name)) ++fPos;
        return;
      case 0x33:  // 3 n: line spacing
        // n is taken as is for the spacing.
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
        // Both the binary and the ASCII digit forms are accepted; any other value, 0 and '0'
        // included, means left.
        switch (Next()) {
          case 1:
          case '1':
            fAlign = PaperAlign::kCenter;
            break;
          case 2:
          case '2':
            fAlign = PaperAlign::kRight;
            break;
          default:
            fAlign = PaperAlign::kLeft;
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
          // Any value but 0 and '0' turns underline on, so 2 does too.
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
    const int rows = mode >= 32 ? 24 : 8;
    const int bytesPerColumn = rows / 8;
    // Modes 0 and 32 draw each column two dots wide. For example, mode 0 with 100 columns gives a
    // band 200 wide and 8 high, while mode 33 with 320 columns needs 960 data bytes and gives a
    // band 320 by 24.
    const int stretch = (mode == 0 || mode == 32) ? 2 : 1;  // single density
    if (!Need(static_cast<std::size_t>(columns * bytesPerColumn), aName)) return;
    FlushLine();
    // A count of zero columns still makes a band one dot wide.
    platform::Bitmap band(std::max(columns * stretch, 1), rows);
    for (int x = 0; x < columns; ++x) {
      for (int group = 0; group < bytesPerColumn; ++group) {
        const unsigned char bits = Next();
        for (int bit = 0; bit < 8; ++bit) {
          // The top bit of each byte is the top dot of its group of eight.
          if ((bits & (0x80 >> bit)) == 0) continue;
          band.FillRect(x * stretch, group * 8 + bit, (x + 1) * stretch, group * 8 + bit + 1,
                        platform::kBlack);
        }
      }
    }
    // Bands on successive lines make one picture.
    if (fImageOpen && !fItems.empty() && fItems.back().kind == PaperItem::Kind::kImage &&
        fItems.back().image.Width() == band.Width()) {
      platform::Bitmap& image = fItems.back().image;
      // The picture grows by the band's height and the band is pasted below it, so two 24-dot
      // bands of width 320 make one 320 by 48 image. A band of another width starts a new picture.
      const int top = image.Height();
      image = image.Extended(image.Width(), top + band.Height());
      image.Paste(band, 0, top);
    } else {
      PaperItem item;
      item.kind = PaperItem::Kind::kImage;
      item.image = std::move(band);
      Add(std::move(item));
    }
    fImageOpen = true;
    // The next line feed on an empty line only ends this band, as handled in EndLine.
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
          // Bits 4 to 6 give the width and bits 0 to 2 the height, each plus one; 0x11 gives
          // double width and height, and 0x00 normal size.
          fStyle.width = ((size >> 4) & 7) + 1;
          fStyle.height = (size & 7) + 1;
        }
        return;
      case 0x42:  // B n: reverse
        if (Need(1, name)) fStyle.reverse = (Next() & 1) != 0;
        return;
      case 0x48:  // H n: HRI position
        // Only the two low bits are kept, so the position is 0 to 3.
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
          // Modes 65 and 66 carry a feed byte, which is skipped. 0, 1, '0' and '1' cut directly;
          // any other mode is noted and nothing is cut.
          if (mode == 65 || mode == 66) {
            if (!Need(1, name)) return;
            ++fPos;  // the feed before the cut
          } else if (mode != 0 && mode != 1 && mode != '0' && mode != '1') {
            return Note("unknown cut mode " + Hex(mode));
          }
        }
        // Pending text is printed first so it lands above the cut.
        FlushLine();
        return Event(PaperItem::Kind::kCut);
      default:
        return Note("unknown " + name);
    }
  }

  void Function(const std::string& aName) {
    if (!Need(3, aName)) return;
    const unsigned char function = Next();
    const std::size_t length = Next() | static_cast<std::size_t>(Next()) << 8;
    const std::string name = "GS ( " + std::string(1, static_cast<char>(function));
    // The whole payload must be present; fPos then moves past it whatever it holds, so an unknown
    // function is skipped as a whole.
    if (!Need(length, name)) return;
    const std::string_view payload = fBytes.substr(fPos, length);
    fPos += length;
    // Reads payload bytes by index, giving 0 past its end so that short payloads are never
    // overrun.
    const auto at = [&](std::size_t aIndex) {
      return aIndex < payload.size() ? static_cast<unsigned char>(payload[aIndex]) : 0;
    };
    // Function k with cn 0x31 is the QR code group, and the next byte selects the step.
    if (function == 'k' && at(0) == 0x31) {
      switch (at(1)) {
        case 0x41:  // model
        case 0x45:  // error correction
          return;
        case 0x43:  // module size
          // A module size of 0 becomes 1.
          fQRModuleSize = std::max<int>(at(2), 1);
          return;
        case 0x50:  // store the data
          // The first three payload bytes precede the data. The data is kept until replaced, so a
          // further 0x51 prints it again.
          fQRData = payload.size() > 3 ? std::string(payload.substr(3)) : std::string();
          return;
        case 0x51: {  // print the stored data
          FlushLine();
          PaperItem item;
          item.kind = PaperItem::Kind::kQRCode;
          item.text = platform::DecodeFromCodePage(fQRData, kCodePage858);
          item.moduleSize = fQRModuleSize;
          return Add(std::move(item));
        }
        default:
          break;
      }
    } else if (function == 'L' && at(1) == 0x45 && payload.size() >= 4) {
      FlushLine();
      PaperItem item;
      item.kind = PaperItem::Kind::kLogo;
      item.key1 = at(2);
      item.key2 = at(3);
      return Add(std::move(item));
    }
    // Any other function, or an unknown QR step, is noted by its first two payload bytes.
    Note("unknown " + name + " " + Hex(at(0)) + " " + Hex(at(1)));
  }

  void Barcode(const std::string& aName) {
    static constexpr const char* kSymbologies[] = {"UPC-A", "UPC-E",   "EAN13",  "EAN8",   "CODE39",
                                                   "ITF",   "CODABAR", "CODE93", "CODE128"};
    if (!Need(1, aName)) return;
    const unsigned char system = Next();
    std::string data;
    int index = 0;
    // Systems 0 to 6 take data up to a NUL, and systems 65 to 73 take a length byte. Both map onto
    // kSymbologies, so 73 is CODE128.
    if (system <= 6) {
      index = system;
      const std::size_t end = fBytes.find('\0', fPos);
      if (end == std::string_view::npos) {
        // Without a NUL, the rest of the job counts as consumed.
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
    // For Code 128 data "{BABC", the first two bytes are dropped and ABC is printed. Pending text
    // is printed before the barcode.
    FlushLine();
    PaperItem item;
    item.kind = PaperItem::Kind::kBarcode;
    item.symbology = kSymbologies[index];
    item.text = platform::DecodeFromCodePage(data, kCodePage858);
    // A module width or bar height of 0 becomes 1.
    item.moduleSize = std::max(fModuleSize, 1);
    item.barHeight = std::max(fBarHeight, 1);
    item.hriPosition = fHriPosition;
    Add(std::move(item));
  }

  // Set once at the start of Run.
  bool fPlain = false;
  std::string fLine;  // bytes waiting for the line feed
  PaperStyle fStyle;
  PaperStyle fLineStyle;  // as at the first character of the line
  PaperAlign fLineAlign = PaperAlign::kLeft;
  int fSpacing = kDefaultSpacing;
  int fModuleSize = 3;
  int fBarHeight = 162;
  int fHriPosition = 0;
  // Kept apart from fModuleSize: it is set only by the QR module size step, not by GS w.
  int fQRModuleSize = 3;
  std::string fQRData;
  std::vector<int> fTabs = DefaultTabs();
  bool fImageOpen = false;  // the last item is a picture that a further band extends
  // Set by each bit image band, and cleared when a line is printed or a line feed is swallowed.
  bool fBandOnLine = false;
};

}  // namespace

std::vector<PaperItem> DecodeEscPos(std::string_view aBytes) {
  // A fresh Decoder per call, so no state carries over from one job to the next.
  return Decoder(aBytes).Run();
}

}  // namespace zqrp::printer
