#pragma once

#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace zqrp::printer {

// What a receipt printer of 576 dots (48 characters of font A, 64 of font B) puts on its paper,
// whichever command language asked for it: the printed lines and the events between them.

inline constexpr int kPaperDots = 576;
inline constexpr int kColumnsFontA = 48;
inline constexpr int kColumnsFontB = 64;
inline constexpr int kDefaultLineSpacing = 30;

enum class PaperAlign { kLeft, kCenter, kRight };

struct PaperStyle {
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  int width = 1;  // character size multipliers, 1 to 8
  int height = 1;
  bool fontB = false;
};

// The characters of a line of aStyle.
int Columns(const PaperStyle& aStyle);

struct PaperItem {
  enum class Kind {
    kLine,     // a printed line of text (possibly empty)
    kBarcode,  // symbology and data
    kQRCode,   // data
    kImage,    // a raster picture
    kLogo,     // a stored logo printed by its keys
    kRule,     // a horizontal line from x1 to x2
    kCut,
    kDrawer,
    kNote,  // something the printer would not print as expected: an unknown or truncated
            // command, a bad value, a last line without line feed
  };
  Kind kind = Kind::kLine;
  PaperAlign align = PaperAlign::kLeft;
  PaperStyle style;                       // kLine
  int lineSpacing = kDefaultLineSpacing;  // kLine, kRule: the feed after it, in dots
  std::string text;        // kLine: UTF-8; kBarcode, kQRCode: the data; kNote: the note
  std::string symbology;   // kBarcode: "EAN13", "CODE128", ...
  int moduleSize = 3;      // kBarcode: the module width; kQRCode: the module size
  int barHeight = 162;     // kBarcode: in dots
  int hriPosition = 0;     // kBarcode: 0 none, 1 above, 2 below, 3 both
  platform::Bitmap image;  // kImage
  int key1 = 0;            // kLogo
  int key2 = 0;
  int x1 = 0;  // kRule: the dots it spans, from the left edge of the paper
  int x2 = kPaperDots;
  int thickness = 1;        // kRule: in dots
  bool doubleRule = false;  // kRule: two lines
};

// One text line per item: a column of 10 characters, "[BUR WxH] " for a line in bold,
// underlined, reverse or of size W x H (blank for a plain line and for the other items), then
// the paper: the line placed on the 48 columns by its alignment (a character of width W taking
// W columns), "<EAN13 data>", "<QR data>", "<image W x H>", "<logo K1 K2>", a rule of "-" (of
// "=" when double) over the columns it spans, "----- cut -----", "<drawer>" or the note in
// angle brackets. Trailing spaces are dropped.
std::string PaperText(const std::vector<PaperItem>& aItems);

// A picture of the paper, 576 pixels wide, one dot a pixel.
platform::Bitmap PaperPreview(const std::vector<PaperItem>& aItems);

}  // namespace zqrp::printer
