#include "printer/Toshiba4610Decoder.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "platform/CodePage.h"
#include "printer/ByteDecoder.h"

namespace zqrp::printer {

namespace {

constexpr unsigned char LF = 0x0A;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
constexpr int kCodePage858 = 858;
constexpr int kCodePageGreek = 1253;
constexpr unsigned char kGreekTable = 0x14;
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
    const bool plain = fBytes.find_first_of("\x1b\x1d") == std::string_view::npos;
    while (fPos < fBytes.size()) Step();
    if (fCells > 0) {
      EndLine();
      // A printer keeps such text in its buffer until the line ends.
      if (!plain) Note("no carriage return at the end of the job");
    }
    return std::move(fItems);
  }

 private:
  void Step() {
    const auto byte = static_cast<unsigned char>(fBytes[fPos++]);
    const bool afterCr = std::exchange(fAfterCr, byte == CR);
    switch (byte) {
      case CR:
        return EndLine();
      case LF:
        // CR LF ends one line, not two.
        if (!afterCr) EndLine();
        return;
      case ESC:
        return Esc();
      case GS:
        return Gs();
      default:
        break;
    }
    if (byte < 0x20) return Note("unknown " + Hex(byte));
    // A character beyond a full line prints that line and starts the next; a CR after a full
    // line only prints it.
    if (fCells > 0 && fCells >= Columns(fLineStyle)) EndLine();
    if (fCells == 0) {
      fLineStyle = fStyle;
      fLineAlign = fAlign;
    }
    fLineBytes += static_cast<char>(byte);
    ++fCells;
  }

  // The bytes up to the next NUL, which is passed over; nothing when there is none.
  std::optional<std::string> Terminated(const std::string& aCommand) {
    const std::size_t end = fBytes.find('\0', fPos);
    if (end == std::string_view::npos) {
      Note("truncated " + aCommand);
      fPos = fBytes.size();
      return std::nullopt;
    }
    std::string data(fBytes.substr(fPos, end - fPos));
    fPos = end + 1;
    return data;
  }

  // The characters of the line so far in UTF-8: those taken before a change of code table are
  // already converted, the others are still bytes of the current table.
  std::string LineText() const {
    return fLineText + platform::DecodeFromCodePage(fLineBytes, fCodePage);
  }

  void EndLine() {
    PaperItem item;
    item.kind = PaperItem::Kind::kLine;
    item.style = fCells > 0 ? fLineStyle : fStyle;
    item.lineSpacing = fSpacing;
    item.text = LineText();
    fItems.push_back(std::move(item));
    fItems.back().align = fCells > 0 ? fLineAlign : fAlign;
    fLineText.clear();
    fLineBytes.clear();
    fCells = 0;
  }
  // Prints text waiting in the buffer before something that is printed at once.
  void FlushLine() {
    if (fCells > 0) EndLine();
  }

  void SetCodePage(int aCodePage) {
    fLineText = LineText();
    fLineBytes.clear();
    fCodePage = aCodePage;
  }

  void ResetSettings() {
    fStyle = {};
    fAlign = PaperAlign::kLeft;
    fSpacing = kDefaultLineSpacing;
    fModuleSize = 3;
    fBarHeight = 162;
    fHriPosition = 0;
    fQRModuleSize = 3;
    SetCodePage(kCodePage858);
  }

  void Esc() {
    if (!Need(1, "ESC")) return;
    const unsigned char command = Next();
    const std::string name = "ESC " + Hex(command);
    // Commands without a parameter.
    switch (command) {
      case 0x40:  // @ initialise
        FlushLine();
        return ResetSettings();
      case 0x31:  // 1: narrow line spacing
        fSpacing = kNarrowSpacing;
        return;
      case 0x32:  // 2: default line spacing
        fSpacing = kDefaultLineSpacing;
        return;
      case 0x69:  // i: cut
        FlushLine();
        return Event(PaperItem::Kind::kCut);
      case 0x70:  // p m t1 t2: drawer pulse
        if (!Need(3, name)) return;
        fPos += 3;
        return Event(PaperItem::Kind::kDrawer);
      case 0x2A:  // * m w h d...: raster
        return Raster(name);
      default:
        break;
    }
    // Commands of one parameter byte.
    static constexpr unsigned char kOneByte[] = {0x33, 0x64, 0x74, 0x61, 0x21,
                                                 0x68, 0x57, 0x48, 0x2D, 0x47};
    if (std::find(std::begin(kOneByte), std::end(kOneByte), command) == std::end(kOneByte)) {
      return Note("unknown " + name);
    }
    if (!Need(1, name)) return;
    const unsigned char n = Next();
    switch (command) {
      case 0x33:  // 3 n: line spacing
        fSpacing = n;
        return;
      case 0x64:  // d n: print and feed n lines, the line waiting being the first
        return Feed(n);
      case 0x74:  // t n: code table
        if (n == kGreekTable) return SetCodePage(kCodePageGreek);
        if (n == 0x01) return SetCodePage(kCodePage858);
        return Note("unknown code table " + Hex(n));
      case 0x61:  // a n: alignment
        switch (n) {
          case 0x00:
          case 0x30:
            fAlign = PaperAlign::kLeft;
            return;
          case 0x01:
          case 0x31:
            fAlign = PaperAlign::kCenter;
            return;
          case 0x02:
          case 0x32:
            fAlign = PaperAlign::kRight;
            return;
          default:
            return Note("unknown alignment " + Hex(n));
        }
      case 0x21:  // ! n: font
        fStyle.fontB = (n & 0x02) != 0;
        return;
      case 0x68:  // h n: double height
        fStyle.height = (n & 1) != 0 ? 2 : 1;
        return;
      case 0x57:  // W n: double width
        fStyle.width = (n & 1) != 0 ? 2 : 1;
        return;
      case 0x48:  // H n: reverse
        fStyle.reverse = (n & 1) != 0;
        return;
      case 0x2D:  // - n: underline
        fStyle.underline = n != 0 && n != '0';
        return;
      case 0x47:  // G n: bold
        fStyle.bold = (n & 1) != 0;
        return;
      default:
        return;
    }
  }

  void Feed(int aLines) {
    if (fCells > 0 && aLines > 0) {
      EndLine();
      --aLines;
    }
    for (int line = 0; line < aLines; ++line) EndLine();
  }

  // ESC * 0 w h, then h × 8 rows of w bytes, the leftmost pixel in the most significant bit,
  // then CR LF.
  void Raster(const std::string& aName) {
    if (!Need(3, aName)) return;
    const unsigned char mode = Next();
    const int rowBytes = Next();
    const int height = Next() * 8;
    if (mode != 0) return Note("unknown raster mode " + Hex(mode));
    if (!Need(static_cast<std::size_t>(rowBytes * height), aName)) return;
    FlushLine();
    if (rowBytes == 0 || height == 0) {
      fPos += static_cast<std::size_t>(rowBytes * height);
      Note("empty raster");
    } else {
      platform::Bitmap image(rowBytes * 8, height);
      for (int y = 0; y < height; ++y) {
        for (int column = 0; column < rowBytes; ++column) {
          const unsigned char bits = Next();
          for (int bit = 0; bit < 8; ++bit) {
            if ((bits & (0x80 >> bit)) != 0) image.SetPixel(column * 8 + bit, y, platform::kBlack);
          }
        }
      }
      PaperItem item;
      item.kind = PaperItem::Kind::kImage;
      item.image = std::move(image);
      Add(std::move(item));
    }
    // The raster's own line end.
    if (fPos < fBytes.size() && static_cast<unsigned char>(fBytes[fPos]) == CR) ++fPos;
    if (fPos < fBytes.size() && static_cast<unsigned char>(fBytes[fPos]) == LF) ++fPos;
  }

  void Gs() {
    if (!Need(1, "GS")) return;
    const unsigned char command = Next();
    const std::string name = "GS " + Hex(command);
    switch (command) {
      case 0x4F:  // O 0 2 0 data NUL: QR code
        return QRCode(name);
      case 0x6B:  // k m data NUL: barcode
        return Barcode(name);
      case 0x2F:  // / 0 k1: stored logo
        return Logo(name);
      case 0x21:  // ! n: character size
      case 0x48:  // H n: barcode text position
      case 0x68:  // h n: barcode height
      case 0x77:  // w n: barcode module width
      case 0x5F:  // _ n: QR module size
        break;
      default:
        return Note("unknown " + name);
    }
    if (!Need(1, name)) return;
    const unsigned char n = Next();
    switch (command) {
      case 0x21:
        fStyle.width = ((n >> 4) & 7) + 1;
        fStyle.height = (n & 7) + 1;
        return;
      case 0x48:
        fHriPosition = n & 3;
        return;
      case 0x68:
        fBarHeight = n;
        return;
      case 0x77:
        fModuleSize = n;
        return;
      default:
        fQRModuleSize = n;
        return;
    }
  }

  void QRCode(const std::string& aName) {
    if (!Need(3, aName)) return;
    fPos += 3;
    const auto data = Terminated(aName);
    if (!data) return;
    FlushLine();
    PaperItem item;
    item.kind = PaperItem::Kind::kQRCode;
    item.text = platform::DecodeFromCodePage(*data, fCodePage);
    item.moduleSize = std::max(fQRModuleSize, 1);
    Add(std::move(item));
  }

  void Barcode(const std::string& aName) {
    static constexpr const char* kSymbologies[] = {"UPC-A",  "UPC-E", "EAN13",  "EAN8",
                                                   "CODE39", "ITF",   "CODABAR"};
    if (!Need(1, aName)) return;
    const unsigned char system = Next();
    if (system >= std::size(kSymbologies)) return Note("unknown barcode system " + Hex(system));
    const auto data = Terminated(aName);
    if (!data) return;
    FlushLine();
    PaperItem item;
    item.kind = PaperItem::Kind::kBarcode;
    item.symbology = kSymbologies[system];
    item.text = platform::DecodeFromCodePage(*data, fCodePage);
    item.moduleSize = std::max(fModuleSize, 1);
    item.barHeight = std::max(fBarHeight, 1);
    item.hriPosition = fHriPosition;
    Add(std::move(item));
  }

  void Logo(const std::string& aName) {
    if (!Need(2, aName)) return;
    const unsigned char mode = Next();
    const unsigned char key = Next();
    if (mode != 0) return Note("unknown logo mode " + Hex(mode));
    FlushLine();
    PaperItem item;
    item.kind = PaperItem::Kind::kLogo;
    item.key1 = key;
    Add(std::move(item));
  }

  std::string fLineText;   // UTF-8 of the line's characters taken in an earlier code table
  std::string fLineBytes;  // the line's characters since, in fCodePage
  int fCells = 0;          // the characters of the line
  PaperStyle fStyle;
  PaperStyle fLineStyle;  // as at the first character of the line
  PaperAlign fLineAlign = PaperAlign::kLeft;
  int fSpacing = kDefaultLineSpacing;
  int fModuleSize = 3;
  int fBarHeight = 162;
  int fHriPosition = 0;
  int fQRModuleSize = 3;
  int fCodePage = kCodePage858;
  bool fAfterCr = false;  // the last byte was a CR that ended a line
};

}  // namespace

std::vector<PaperItem> DecodeToshiba4610(std::string_view aBytes) {
  return Decoder(aBytes).Run();
}

}  // namespace zqrp::printer
