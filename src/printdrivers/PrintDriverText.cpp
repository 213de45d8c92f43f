/*
 * Turns each text, printed barcode value and horizontal line into one plain-text line in
 * fContentText. Wide characters are spread with blanks, and right or centred text is padded
 * against fCharsPerLine. OutputText joins the raw text with those lines.
 */
#include "printdrivers/PrintDriverText.h"

#include "base/TextFunctions.h"
#include "platform/CodePage.h"

namespace zqrp {

void kPrintDriverText::AddText(double, double, zqPDUOM, const std::string& aText,
                               const std::string&, int, int aCharWidth, int, zqPDColor,
                               zqPDJustification aJustification, zqPDTextEffectSet, bool) {
  std::string line = NewContentLine();
  if (aCharWidth >= 2) {
    // Wide characters: aCharWidth blanks between each two characters.
    for (std::size_t pos = 0; pos < aText.size();) {
      // A blank run goes before every code point but the first, so "AB" with aCharWidth 2 becomes
      // "A  B".
      if (pos > 0) line.append(static_cast<std::size_t>(aCharWidth), ' ');
      platform::AppendUtf8(line, platform::NextCodePoint(aText, pos));
    }
  } else {
    line.assign(aText);
  }
  const auto length = static_cast<int>(CharacterCount(line));
  if (aJustification == pdj_right && length < fCharsPerLine) {
    line.insert(0, static_cast<std::size_t>(fCharsPerLine - length), ' ');
  } else if (aJustification == pdj_center && (fCharsPerLine - length) / 2 > 0) {
    line.insert(0, static_cast<std::size_t>((fCharsPerLine - length) / 2), ' ');
  }
  fContentText.push_back(std::move(line));
}

void kPrintDriverText::AddBarcode(double aX, double aY, zqPDUOM aUOM, int, double, zqPDBarcodeType,
                                  const std::string& aBarcodeValue, bool aPrintText, int,
                                  zqPDJustification aJustification, int) {
  if (aPrintText) {
    AddText(aX, aY, aUOM, aBarcodeValue, "", 1, 1, 0, pdc_Black, aJustification, {}, false);
  }
}

void kPrintDriverText::AddLine(double, double aY1, double, double aY2, zqPDUOM, int, zqPDColor) {
  // Only horizontal lines (equal Y) become a row of fCharsPerLine dashes; others add nothing.
  if (aY1 == aY2) fContentText.emplace_back(static_cast<std::size_t>(fCharsPerLine), '-');
}

std::string kPrintDriverText::OutputText() const {
  std::string text = RawTextJoined();
  for (const std::string& line : fContentText) text.append(line).append("\r\n");
  return text;
}

}  // namespace zqrp
