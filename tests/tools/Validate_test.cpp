// zqrp validate's checking: what each file is, and each problem with its place.
#include "validate/Validate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace zqrp::validate {
namespace {

std::string Layout() {
  return test::ReadFile(std::string(ZQRP_SOURCE_DIR) + "/resources/DocumentLayout.xml");
}

std::string Replaced(std::string aText, const std::string& aFrom, const std::string& aTo) {
  const auto at = aText.find(aFrom);
  EXPECT_NE(at, std::string::npos) << aFrom;
  if (at != std::string::npos) aText.replace(at, aFrom.size(), aTo);
  return aText;
}

TEST(Validate, KindsAndProblemsWithTheirPlaces) {
  struct Case {
    std::string name, content, exportName;
    FileKind kind;
    std::string reportedExport;
    std::vector<std::string> problems;  // as printed
  };
  const std::string examples = std::string(ZQRP_SOURCE_DIR) + "/examples/requests/";
  const Case cases[] = {
      {"receipt.xml",
       test::ReadFile(examples + "printfr.xml"),
       "",
       FileKind::Request,
       "PRINTFR",
       {}},
      {"close.xml", test::ReadFile(examples + "close.xml"), "", FileKind::Request, "", {}},
      {"status.xml", "<r><Handle>3</Handle></r>", "getstatus", FileKind::Request, "GETSTATUS", {}},
      {"layout.xml", Layout(), "", FileKind::DocumentLayout, "", {}},
      {"styles.xml",
       test::ReadFile(std::string(ZQRP_SOURCE_DIR) + "/resources/StyleLayout.xml"),
       "",
       FileKind::StyleLayout,
       "",
       {}},
      {"broken.xml",
       "<r><Handle>1</Handle>\n<Receipt>",
       "",
       FileKind::Unknown,
       "",
       {"broken.xml:2:9: XML parse error: Start-end tags mismatch"}},
      {"handle.xml",
       "<r>\n  <Handle>x</Handle></r>",
       "",
       FileKind::Request,
       "",
       {"handle.xml:2:3: Error in processing node Handle as integer. 'x' is not a valid integer "
        "value"}},
      {"type.xml",
       "<r><Handle>1</Handle>\n<Receipt><Type>Sael</Type></Receipt></r>",
       "",
       FileKind::Request,
       "PRINTFR",
       {"type.xml:2:10: ReceiptType sael is invalid"}},
      {"date.xml",
       "<r>\n <Handle>1</Handle>\n <Receipt>\n  <Type>Sale</Type>\n"
       "  <DateTime>2025-02-31T10:00:00</DateTime>\n </Receipt>\n</r>",
       "",
       FileKind::Request,
       "PRINTFR",
       {"date.xml:5:3: Error in processing node DateTime as datetime. DateTime Format invalid: "
        "[2025-02-31T10:00:00]"}},
      {"style.xml",
       Replaced(Layout(), "<Format Name=\"NFReceiptH\" Style=\"Head\">",
                "<Format Name=\"NFReceiptH\" Style=\"NoSuchStyle\">"),
       "",
       FileKind::DocumentLayout,
       "",
       {"style.xml:23:5: Style Name [NoSuchStyle ] not found"}},
      {"if.xml",
       Replaced(Layout(), "<Format Name=\"NFReceiptH\" Style=\"Head\">",
                "<Format Name=\"NFReceiptH\" Style=\"Head\"><If Value1=\"{{X}}\" "
                "Operator=\"almost\" Value2=\"1\"><Text>x</Text></If>"),
       "",
       FileKind::DocumentLayout,
       "",
       {"if.xml:23:44: Operator [almost] is invalid"}},
      {"export.xml",
       "<r/>",
       "PRINTQR",
       FileKind::Request,
       "PRINTQR",
       {"export.xml: no export is called PRINTQR"}},
  };
  test::TemporaryFolder folder("zqrp_validate_");
  std::filesystem::create_directories(folder.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder.Path() / c.name).string();
    std::ofstream(path, std::ios::binary) << c.content;
    const Report report = ValidateFile(path, c.exportName);
    EXPECT_EQ(report.kind, c.kind);
    EXPECT_EQ(report.exportName, c.reportedExport);
    std::vector<std::string> printed;
    for (const Problem& problem : report.problems) {
      printed.push_back(FormatProblem(path, problem).substr(folder.Path().string().size() + 1));
    }
    EXPECT_EQ(printed, c.problems);
  }
}

TEST(Validate, PlaceholdersAreFilledAsTheCallCommandFillsThem) {
  test::TemporaryFolder folder("zqrp_validate_");
  std::filesystem::create_directories(folder.Path());
  const std::string path = (folder.Path() / "open.xml").string();
  std::ofstream(path) << test::ReadFile(std::string(ZQRP_SOURCE_DIR) +
                                        "/examples/requests/open.xml");
  EXPECT_EQ(ValidateFile(path).problems.size(), 1u);  // {{PORT}} is no number
  const Report filled = ValidateFile(path, "", {{"ADDRESS", "127.0.0.1"}, {"PORT", "9100"}});
  EXPECT_TRUE(filled.problems.empty()) << filled.problems.front().message;
  EXPECT_EQ(filled.exportName, "OPEN");
}

}  // namespace
}  // namespace zqrp::validate
