#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace zqrp::platform {

// The font of the PDF documents: Liberation Mono Regular, the metric-compatible free face of
// Courier New, from the first font folder that has it; raises Exception naming the expected file
// when none has.
std::filesystem::path PdfFontFile();

// The ICC profile of the documents' output intent, which PDF/A-1 wants for the device gray of
// their text: an ICC version 2 monochrome display profile described as "Gray gamma 2.2".
std::span<const unsigned char> GrayIccProfile();

// A PDF/A-1b document built page by page: text lines in the embedded monospaced font, the
// document information, saved in one piece. Every failure raises Exception, after which the
// document is not to be used further.
//
// Text is written through the font's code page 1252 encoding (a simple TrueType font with the
// Windows ANSI glyph names), not libharu's UTF-8 encoder: text extractors map those names back
// to the same characters, accented letters and the euro sign included, while the ToUnicode map
// libharu writes for its UTF-8 encoder is malformed. Characters code page 1252 lacks become "?".
class PdfWriter {
 public:
  // A document with the font PdfFontFile(), or with the TrueType file aFontFile.
  PdfWriter();
  explicit PdfWriter(std::filesystem::path aFontFile);
  ~PdfWriter();
  PdfWriter(PdfWriter&&) noexcept;
  PdfWriter& operator=(PdfWriter&&) noexcept;
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // The document information, repeated in the XMP metadata. libharu writes both from the same
  // bytes, so only printable ASCII other than "&", "<" and ">" is kept; the rest becomes "?".
  void SetInfo(std::string_view aTitle, std::string_view aAuthor, std::string_view aCreator,
               const LocalTime& aCreated);
  // Starts a new page, which becomes the current one; sizes in points.
  void AddPage(double aWidthPt, double aHeightPt);
  // The font size of the current page's text, in points; the leading is the same.
  void SetFont(double aSizePt);
  // Writes one line of UTF-8 text on the current page with its baseline starting at (x, y),
  // in points from the page's bottom left corner.
  void TextAt(double aXPt, double aYPt, std::string_view aUtf8);
  int PageCount() const;

  // The whole PDF file. The XMP metadata with the PDF/A identification is made from the
  // information set so far (the creation time is now when SetInfo was not called), and the
  // catalog gets the output intent with GrayIccProfile(); a document is saved once.
  std::string SaveToMemory();
  // Writes the PDF to aPath atomically (see WriteFileAtomically); raises Exception
  // "Unable to write [path]: ..." when it cannot.
  void SaveTo(const std::filesystem::path& aPath);

 private:
  struct Document;
  std::unique_ptr<Document> fDocument;
};

}  // namespace zqrp::platform
