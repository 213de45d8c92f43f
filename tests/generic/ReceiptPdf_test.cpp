// The PDF copy of a receipt, read back with the poppler tools and qpdf and checked by qpdf.
#include "generic/ReceiptPdf.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/TextFunctions.h"
#include "platform/PdfWriter.h"

namespace zqrp {
namespace {

namespace fs = std::filesystem;

struct CommandOutput {
  int status = -1;
  std::string text;
};

// Runs a shell command; its exit status and standard output.
CommandOutput RunCommand(const std::string& aCommand) {
  CommandOutput out;
  FILE* pipe = ::popen(aCommand.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.text.append(buffer, n);
  }
  const int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string Quoted(const fs::path& aPath) {
  return "'" + aPath.string() + "'";
}

// Whether qpdf --check finds the file sound.
bool QpdfAccepts(const fs::path& aPdf) {
  return RunCommand("qpdf --check " + Quoted(aPdf) + " >/dev/null 2>&1").status == 0;
}

// Object aObject ("trailer" or a number) as qpdf shows it; with aOptions such as
// --filtered-stream-data, a stream's decoded bytes.
std::string QpdfObject(const fs::path& aPdf, const std::string& aObject,
                       const std::string& aOptions = "") {
  return RunCommand("qpdf --show-object=" + aObject + " " + aOptions + " " + Quoted(aPdf) +
                    " 2>/dev/null")
      .text;
}

// The number of the object that key aKey of aDictionary refers to, empty when it refers to none.
std::string Reference(const std::string& aDictionary, const std::string& aKey) {
  std::smatch match;
  if (!std::regex_search(aDictionary, match, std::regex("/" + aKey + " (\\d+) 0 R"))) return {};
  return match[1].str();
}

// aText with the object numbers of its references as "n".
std::string WithoutObjectNumbers(const std::string& aText) {
  return std::regex_replace(aText, std::regex("\\d+ 0 R"), "n 0 R");
}

std::uint32_t BigEndian32(const std::string& aBytes, std::size_t aAt) {
  std::uint32_t value = 0;
  for (std::size_t i = aAt; i < aAt + 4; ++i)
    value = value << 8 | static_cast<unsigned char>(aBytes[i]);
  return value;
}

// The "Name: value" lines of pdfinfo.
std::map<std::string, std::string> PdfInfo(const fs::path& aPdf, const std::string& aOptions = "") {
  std::map<std::string, std::string> info;
  std::istringstream lines(RunCommand("pdfinfo " + aOptions + " " + Quoted(aPdf)).text);
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto value = line.find_first_not_of(' ', colon + 1);
    info[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return info;
}

// The text of pages aFirst..aLast as pdftotext lays it out in columns of 4.2 points, the advance
// of 7-point Liberation Mono, from the left margin of 5 points: the receipt's own columns.
std::string PdfText(const fs::path& aPdf, int aFirst, int aLast) {
  return RunCommand("pdftotext -layout -fixed 4.2 -x 5 -y 0 -W 221 -H 842 -f " +
                    std::to_string(aFirst) + " -l " + std::to_string(aLast) + " " + Quoted(aPdf) +
                    " -")
      .text;
}

// Lines of a 42-column receipt, numbered, cycling through headings, items with accented letters
// and amounts in euro, an empty line and a character that code page 1252 lacks (Greek omega).
std::vector<std::string> ReceiptLines(int aCount) {
  static const char* const kPattern[] = {
      "BAR CAFFÈ CORVANE                 P.IVA 01", "Caffè €1,20 perché",
      "CORNETTO ALLA CREMA         1 x   € 1,50",   "",
      "  Sconto caffè               -€ 0,20",       "PIÙ GUSTI: Ω",
      "TOTALE COMPLESSIVO                € 2,50",
  };
  std::vector<std::string> lines;
  for (int i = 0; i < aCount; ++i) {
    const std::string pattern = kPattern[i % std::size(kPattern)];
    lines.push_back(pattern.empty() ? pattern : std::to_string(i + 1) + " " + pattern);
  }
  return lines;
}

// What pdftotext gives back for lines aFrom..aTo (1-based) of ReceiptLines: Ω as "?".
std::string ExpectedText(const std::vector<std::string>& aLines, std::size_t aFrom,
                         std::size_t aTo) {
  std::string text;
  for (std::size_t i = aFrom - 1; i < aTo; ++i) {
    text += ReplaceAll(aLines[i], "Ω", "?") + "\n";
  }
  return text + "\f";
}

class ReceiptPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    fFolder = fs::path(::testing::TempDir()) /
              ("zqrp_pdf_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(fFolder);
    fs::create_directories(fFolder);
    fReceipt.StoreCode = "0042";
    fReceipt.TillCode = "01";
    fReceipt.ReceiptDateTime = DateTime::FromParts({2025, 3, 7, 9, 5, 8, 0});
    fReceipt.ReceiptNumber = "0001-0042";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(fFolder, ec);
  }

  fs::path fFolder;
  kReceipt fReceipt;
};

TEST_F(ReceiptPdf, FiftyLinesMakeOnePdfAPageAsTallAsTheText) {
  const auto lines = ReceiptLines(50);
  const fs::path pdf = fFolder / "receipt.pdf";
  ASSERT_TRUE(GeneratePDF(lines, pdf, fReceipt));
  // Written through a temporary file, which is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(fFolder), fs::directory_iterator()), 1);

  auto info = PdfInfo(pdf);
  EXPECT_EQ(info["Title"], "0042-01-20250307090508-0001-0042");
  EXPECT_EQ(info["Author"], "Corvane srl");
  EXPECT_EQ(info["Creator"], "Corvane srl");
  EXPECT_EQ(info["Pages"], "1");
  EXPECT_EQ(info["Page size"], "226 x 520 pts");
  EXPECT_EQ(info["PDF version"], "1.4");
  EXPECT_EQ(info["Metadata Stream"], "yes");

  // The XMP metadata is read as such (no warning on standard error) and identifies PDF/A-1b.
  const std::string meta = RunCommand("pdfinfo -meta " + Quoted(pdf) + " 2>&1").text;
  EXPECT_EQ(meta.rfind("<?xpacket begin=", 0), 0u) << meta;
  EXPECT_NE(meta.find("pdfaid:part='1' pdfaid:conformance='B'"), std::string::npos) << meta;

  EXPECT_EQ(PdfText(pdf, 1, 1), ExpectedText(lines, 1, 50));

  // The only font is Liberation Mono, embedded as a subset, a simple TrueType font whose code page
  // 1252 glyph names give the characters back (no ToUnicode map); its object number left out.
  std::istringstream fonts(RunCommand("pdffonts " + Quoted(pdf)).text);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(fonts, line);) {
    std::istringstream words(line);
    rows.emplace_back(std::istream_iterator<std::string>(words),
                      std::istream_iterator<std::string>());
  }
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[2].size(), 8u);
  EXPECT_EQ(std::vector<std::string>(rows[2].begin(), rows[2].begin() + 6),
            (std::vector<std::string>{"HPDFAA+LiberationMono", "TrueType", "Custom", "yes", "yes",
                                      "no"}));

  EXPECT_TRUE(QpdfAccepts(pdf));
}

// PDF/A-1 wants an output intent for the device gray text: the catalog's names a gray ICC
// profile.
TEST_F(ReceiptPdf, CatalogHasTheOutputIntentOfAGrayIccProfile) {
  const fs::path pdf = fFolder / "receipt.pdf";
  ASSERT_TRUE(GeneratePDF(ReceiptLines(3), pdf, fReceipt));

  const std::string root = Reference(QpdfObject(pdf, "trailer"), "Root");
  ASSERT_FALSE(root.empty());
  const std::string catalog = QpdfObject(pdf, root);
  EXPECT_EQ(WithoutObjectNumbers(catalog),
            "<< /Metadata n 0 R /OutputIntents [ << /DestOutputProfile n 0 R /Info (Gray gamma "
            "2.2) /OutputConditionIdentifier (Custom) /S /GTS_PDFA1 /Type /OutputIntent >> ] "
            "/Pages n 0 R /Type /Catalog >>\n");

  const std::string profile = Reference(catalog, "DestOutputProfile");
  ASSERT_FALSE(profile.empty()) << catalog;
  const std::string dictionary = QpdfObject(pdf, profile);
  EXPECT_EQ(WithoutObjectNumbers(dictionary),
            "Object is stream.  Dictionary:\n<< /Length n 0 R /N 1 >>\n");
  const std::string icc = QpdfObject(pdf, profile, "--filtered-stream-data");
  ASSERT_GE(icc.size(), 128u);
  EXPECT_EQ(QpdfObject(pdf, Reference(dictionary, "Length")), std::to_string(icc.size()) + "\n");
  // The header's size, class, colour space, connection space and signature.
  EXPECT_EQ(BigEndian32(icc, 0), icc.size());
  EXPECT_EQ(icc.substr(12, 4), "mntr");
  EXPECT_EQ(icc.substr(16, 4), "GRAY");
  EXPECT_EQ(icc.substr(20, 4), "XYZ ");
  EXPECT_EQ(icc.substr(36, 4), "acsp");
  const auto expected = platform::GrayIccProfile();
  EXPECT_EQ(icc, std::string(expected.begin(), expected.end()));

  EXPECT_TRUE(QpdfAccepts(pdf));
}

TEST_F(ReceiptPdf, LongTextGoesOnA4PagesOf83Lines) {
  struct Case {
    int lines;
    int pages;
  };
  // 83 lines fill the first page exactly: no empty page follows.
  for (const Case c : {Case{83, 1}, Case{90, 2}}) {
    SCOPED_TRACE(c.lines);
    const auto lines = ReceiptLines(c.lines);
    const fs::path pdf = fFolder / (std::to_string(c.lines) + ".pdf");
    ASSERT_TRUE(GeneratePDF(lines, pdf, fReceipt));

    auto info = PdfInfo(pdf, "-f 1 -l 9");
    EXPECT_EQ(info["Pages"], std::to_string(c.pages));
    for (int page = 1; page <= c.pages; ++page) {
      EXPECT_EQ(info["Page    " + std::to_string(page) + " size"], "226 x 842 pts");
      const std::size_t first = static_cast<std::size_t>(page - 1) * 83 + 1;
      const std::size_t last = std::min<std::size_t>(first + 82, lines.size());
      EXPECT_EQ(PdfText(pdf, page, page), ExpectedText(lines, first, last)) << page;
    }
    EXPECT_TRUE(QpdfAccepts(pdf));
  }
}

TEST_F(ReceiptPdf, EmptyTextMakesOneShortPage) {
  const fs::path pdf = fFolder / "empty.pdf";
  ASSERT_TRUE(GeneratePDF({}, pdf, fReceipt));
  auto info = PdfInfo(pdf);
  EXPECT_EQ(info["Pages"], "1");
  EXPECT_EQ(info["Page size"], "226 x 20 pts");
  EXPECT_EQ(PdfText(pdf, 1, 1), "\f");
  EXPECT_TRUE(QpdfAccepts(pdf));
}

TEST_F(ReceiptPdf, UnwritableFolderRaisesNamingTheFile) {
  const fs::path pdf = fFolder / "missing" / "receipt.pdf";
  EXPECT_EQ(test::ErrorOf([&] { GeneratePDF(ReceiptLines(3), pdf, fReceipt); }),
            "Unable to write [" + pdf.string() + "]: No such file or directory");
  EXPECT_FALSE(fs::exists(fFolder / "missing"));
}

}  // namespace
}  // namespace zqrp
