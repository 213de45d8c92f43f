// The PDF writer's document information, XMP metadata and gray ICC profile, read from the bytes
// it makes (the metadata and profile streams are never compressed), and its failures. The text
// itself is read back through the receipt's PDF (tests/generic/ReceiptPdf_test.cpp).
#include "platform/PdfWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "TestSupport.h"

namespace zqrp::platform {
namespace {

// The process's time zone set to a POSIX rule for the scope: offsets known without the time
// zone database.
class TimeZone {
 public:
  explicit TimeZone(const char* aRule) {
    if (const char* old = std::getenv("TZ")) fOld = old;
    ::setenv("TZ", aRule, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (fOld) {
      ::setenv("TZ", fOld->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> fOld;
};

// The XMP packet of a PDF file, empty when there is none.
std::string XmpOf(const std::string& aPdf) {
  const std::string end = "<?xpacket end='w'?>";
  const auto begin = aPdf.find("<?xpacket begin=");
  const auto stop = aPdf.find(end, begin);
  if (begin == std::string::npos || stop == std::string::npos) return {};
  return aPdf.substr(begin, stop + end.size() - begin);
}

// The bytes written in hexadecimal digits, spaces ignored.
std::string FromHex(std::string_view aHex) {
  std::string bytes;
  for (std::size_t i = 0; i < aHex.size(); ++i) {
    if (aHex[i] == ' ') continue;
    bytes += static_cast<char>(std::stoi(std::string(aHex.substr(i, 2)), nullptr, 16));
    ++i;
  }
  return bytes;
}

std::string ProfileBytes() {
  const auto profile = GrayIccProfile();
  return std::string(profile.begin(), profile.end());
}

TEST(PdfWriter, GrayIccProfileIsAVersion2MonochromeDisplayProfile) {
  const std::string zero4(4, '\0');
  const std::string expected =
      // Header: size 360, CMM 0, version 2.1.0, 'mntr', 'GRAY', 'XYZ ', 2025-01-01 00:00:00,
      // 'acsp', platform, flags, manufacturer, model, attributes (8), intent 0, D50 illuminant
      // (0.9642, 1.0, 0.8249), creator 0, 44 reserved bytes.
      FromHex(
          "00000168 00000000 02100000 6d6e7472 47524159 58595a20 07e9 0001 0001 0000 0000 0000"
          "61637370") +
      std::string(28, '\0') + FromHex("0000f6d6 00010000 0000d32d") + std::string(48, '\0') +
      // Tag table: 4 tags, each signature, offset and size.
      FromHex(
          "00000004 64657363 000000b4 00000069 63707274 00000120 00000021"
          "77747074 00000144 00000014 6b545243 00000158 0000000e") +
      // 'desc' at 180: ASCII count 15 with the text and its NUL, empty Unicode and ScriptCode
      // texts, 3 bytes of padding.
      "desc" + zero4 + FromHex("0000000f") + std::string("Gray gamma 2.2\0", 15) +
      std::string(4 + 4 + 2 + 1 + 67 + 3, '\0') +
      // 'cprt' at 288: the text and its NUL, 3 bytes of padding.
      "text" + zero4 + std::string("No copyright, use freely\0\0\0\0", 28) +
      // 'wtpt' at 324: D50.
      "XYZ " + zero4 + FromHex("0000f6d6 00010000 0000d32d") +
      // 'kTRC' at 344: one entry, gamma 2.2 as u8Fixed8, 2 bytes of padding.
      "curv" + zero4 + FromHex("00000001 0233 0000");
  ASSERT_EQ(expected.size(), 360u);
  EXPECT_EQ(ProfileBytes(), expected);
}

TEST(PdfWriter, MetadataRepeatsTheInformationAndIdentifiesPdfA1b) {
  struct Case {
    const char* zone;
    LocalTime created;
    const char* infoDate;
    const char* xmpDate;
  };
  const Case cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3",
       {2025, 3, 7, 9, 5, 8, 0},
       "20250307090508+01'00'",
       "2025-03-07T09:05:08+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3",
       {2025, 7, 14, 23, 59, 59, 999},
       "20250714235959+02'00'",
       "2025-07-14T23:59:59+02:00"},
      {"EST5EDT,M3.2.0,M11.1.0",
       {2025, 1, 2, 3, 4, 5, 0},
       "20250102030405-05'00'",
       "2025-01-02T03:04:05-05:00"},
      {"IST-5:30", {2025, 1, 2, 3, 4, 5, 0}, "20250102030405+05'30'", "2025-01-02T03:04:05+05:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xmpDate);
    const TimeZone zone(c.zone);
    PdfWriter pdf;
    // Markup characters and letters outside ASCII become "?" in both places.
    pdf.SetInfo("Bar & Caffè <Roma>", "Corvane srl", "Corvane srl", c.created);
    pdf.AddPage(226, 40);
    pdf.SetFont(7);
    pdf.TextAt(5, 30, "Caffè €1,20 perché");
    EXPECT_EQ(pdf.PageCount(), 1);
    const std::string bytes = pdf.SaveToMemory();

    EXPECT_EQ(bytes.rfind("%PDF-1.4\n", 0), 0u);
    EXPECT_NE(bytes.find("/Title (Bar ? Caff? ?Roma?)"), std::string::npos);
    EXPECT_NE(bytes.find("/Author (Corvane srl)"), std::string::npos);
    EXPECT_NE(bytes.find("/Creator (Corvane srl)"), std::string::npos);
    EXPECT_NE(bytes.find(std::string("/CreationDate (D:") + c.infoDate + ")"), std::string::npos);
    EXPECT_NE(bytes.find("/Subtype /XML"), std::string::npos);
    EXPECT_EQ(bytes.find("/SubType"), std::string::npos);
    // The output intent's profile, once (its dictionary is read back in ReceiptPdf_test.cpp).
    const auto profile = bytes.find(ProfileBytes());
    EXPECT_NE(profile, std::string::npos);
    EXPECT_EQ(bytes.find(ProfileBytes(), profile + 1), std::string::npos);
    EXPECT_NE(bytes.find("/S /GTS_PDFA1\n"), std::string::npos);
    EXPECT_EQ(
        XmpOf(bytes),
        std::string(
            "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/' "
            "x:xmptk='XMP toolkit 2.9.1-13, framework 1.6'><rdf:RDF "
            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
            "xmlns:iX='http://ns.adobe.com/iX/1.0/'><rdf:Description "
            "xmlns:dc='http://purl.org/dc/elements/1.1/' rdf:about=''><dc:title><rdf:Alt><rdf:li "
            "xml:lang=\"x-default\">Bar ? Caff? ?Roma?</rdf:li></rdf:Alt></dc:title><dc:creator>"
            "<rdf:Seq><rdf:li>Corvane srl</rdf:li></rdf:Seq></dc:creator></rdf:Description>"
            "<rdf:Description xmlns:xmp='http://ns.adobe.com/xap/1.0/' rdf:about=''>"
            "<xmp:CreatorTool>Corvane srl</xmp:CreatorTool><xmp:CreateDate>") +
            c.xmpDate +
            "</xmp:CreateDate></rdf:Description><rdf:Description "
            "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' rdf:about=''><pdf:Producer>Haru Free PDF "
            "Library 2.3.0</pdf:Producer></rdf:Description><rdf:Description rdf:about='' "
            "xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/' pdfaid:part='1' "
            "pdfaid:conformance='B'/></rdf:RDF></x:xmpmeta><?xpacket end='w'?>");
  }
}

TEST(PdfWriter, FailuresRaiseExceptions) {
  const std::filesystem::path missingFolder =
      std::filesystem::path(::testing::TempDir()) /
      ("zqrp_pdfwriter_" + std::to_string(::getpid()) + "_missing") / "a.pdf";
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const Case cases[] = {
      {[] { PdfWriter pdf("/nonexistent/LiberationMono-Regular.ttf"); },
       "PDF font file missing [/nonexistent/LiberationMono-Regular.ttf]"},
      // A file that is not a TrueType font, as libharu reports it.
      {[] {
         PdfWriter pdf("/etc/passwd");
         pdf.AddPage(226, 40);
         pdf.SetFont(7);
       },
       "PDF error loading the font: invalid TrueType font (libharu 0x105F/0)"},
      {[] { PdfWriter().AddPage(226, 2); },
       "PDF error sizing a page: page size out of range (libharu 0x1054/0)"},
      {[] { PdfWriter().SetFont(7); }, "PDF error setting the font: no page"},
      {[] {
         PdfWriter pdf;
         pdf.AddPage(226, 40);
         pdf.SetFont(601);
       },
       "PDF error setting the font: font size out of range (libharu 0x1050/601)"},
      {[] { PdfWriter().TextAt(5, 5, "x"); }, "PDF error writing text: no page"},
      {[] {
         PdfWriter pdf;
         pdf.AddPage(226, 40);
         pdf.TextAt(5, 5, "x");
       },
       "PDF error writing text: no font"},
      {[] {
         PdfWriter().SetInfo("t", "a", "c", {2025, 13, 1, 0, 0, 0, 0});
       },
       "PDF error setting the document information: invalid date or time (libharu 0x1022/0)"},
      {[] {
         PdfWriter pdf;
         pdf.SaveToMemory();
         pdf.SaveToMemory();
       },
       "PDF error saving the document: saved already"},
      {[&] { PdfWriter().SaveTo(missingFolder); },
       "Unable to write [" + missingFolder.string() + "]: No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(test::ErrorOf(c.call), c.message);
}

}  // namespace
}  // namespace zqrp::platform
