#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zqrp::platform {

// Linear codes, encoded by zint.
enum class LinearSymbology { kEan, kUpcA, kUpcE, kCode39, kCode128, kInterleaved2Of5 };

struct LinearOptions {
  bool humanReadableText = true;  // the text under the bars
  bool checkCharacter = true;     // the optional one of Code 39 and Interleaved 2 of 5
  bool bearerBars = true;         // above and below the bars
  bool quietZones = true;         // the standard ones, left and right
  bool tallGuardBars = false;     // EAN/UPC guard bars reaching down into the text
};

enum class TextAlign { kCentre, kLeft, kRight };

// A linear code laid out in modules (the narrowest bar is 1 wide) from the top-left corner.
struct LinearSymbol {
  struct Box {
    double x = 0, y = 0, width = 0, height = 0;
  };
  struct Text {
    double x = 0;         // of the left end, the centre or the right end, as align says
    double baseline = 0;  // y
    double size = 0;      // em height
    double width = 0;     // the room the text has, or 0
    TextAlign align = TextAlign::kCentre;
    std::string text;  // UTF-8
  };
  double width = 0;
  double height = 0;
  std::vector<Box> bars;  // everything dark: bars and bearer bars
  std::vector<Text> texts;
};

// UTF-8 aValue as a code of aSymbology; kEan is EAN-8 for 7 or 8 digits, EAN-13 for 12 or 13.
// Check digits are computed by the encoder. Raises Exception with zint's message when zint
// refuses the value.
LinearSymbol EncodeLinear(LinearSymbology aSymbology, const std::string& aValue,
                          const LinearOptions& aOptions);

// A QR code by libqrencode: aBytes in byte mode, error correction level M, the smallest version
// from aMinVersion (1 to 40) up that holds them. Raises Exception when no version does.
struct QRSymbol {
  int version = 0;
  int modules = 0;                 // per side, without the quiet zone
  std::vector<std::uint8_t> dark;  // modules x modules, row after row: 1 dark, 0 light

  bool Dark(int aX, int aY) const {
    return dark[static_cast<std::size_t>(aY) * static_cast<std::size_t>(modules) +
                static_cast<std::size_t>(aX)] != 0;
  }
};
QRSymbol EncodeQR(std::string_view aBytes, int aMinVersion);

}  // namespace zqrp::platform
