#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap.h"

namespace zqrp {

// Reads back the ESC/POS bytes of one print job, as a printer of 576 dots (48 characters of
// font A, 64 of font B) would print them: the printed lines and the events between them. Text
// is taken in code page 858.

enum class EscPosAlign { kLeft, kCenter, kRight };

struct EscPosStyle {
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  int width = 1;  // character size multipliers, 1 to 8
  int height = 1;
  bool fontB = false;
};

struct EscPosItem {
  enum class Kind {
    kLine,     // a printed line of text (possibly empty)
    kBarcode,  // symbology and data
    kQRCode,   // data
    kImage,    // a bit image, bands of ESC * joined
    kLogo,     // a stored logo printed by its keys
    kCut,
    kDrawer,
    kNote,  // something the printer would not print as expected: an unknown or truncated
            // command, a last line without line feed
  };
  Kind kind = Kind::kLine;
  EscPosAlign align = EscPosAlign::kLeft;
  EscPosStyle style;       // kLine
  int lineSpacing = 30;    // kLine: the feed after it, in dots
  std::string text;        // kLine: UTF-8; kBarcode, kQRCode: the data; kNote: the note
  std::string symbology;   // kBarcode: "EAN13", "CODE128", ...
  int moduleSize = 3;      // kBarcode: GS w; kQRCode: the module size
  int barHeight = 162;     // kBarcode: GS h
  int hriPosition = 0;     // kBarcode: GS H
  platform::Bitmap image;  // kImage
  int key1 = 0;            // kLogo
  int key2 = 0;
};

// Never fails: what it cannot read becomes a kNote item. Text left without line feed at the
// end is printed, with a note unless the job is plain text (no ESC or GS byte).
std::vector<EscPosItem> DecodeEscPos(std::string_view aBytes);

// One text line per item: a column of 10 characters, "[BUR WxH] " for a line in bold,
// underlined, reverse or of size W x H (blank for a plain line and for the other items), then
// the paper: the line placed on the 48 columns by its alignment (a character of width W taking
// W columns), "<EAN13 data>", "<QR data>", "<image W x H>", "<logo K1 K2>", "----- cut -----",
// "<drawer>" or the note in angle brackets. Trailing spaces are dropped.
std::string EscPosText(const std::vector<EscPosItem>& aItems);

// A picture of the paper, 576 pixels wide, one dot a pixel.
platform::Bitmap EscPosPreview(const std::vector<EscPosItem>& aItems);

}  // namespace zqrp
