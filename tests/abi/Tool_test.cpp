#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Library.h"
#include "ShellCommand.h"

namespace {

using zqrp_abi::ReadFileBytes;

// Runs the zqrp command with aArguments; its status and its output with its error output.
zqrp::test::CommandResult RunTool(const std::string& aArguments) {
  // LeakSanitizer's count of the suppressions it used would follow the command's own output.
  return zqrp::test::RunCommand(
      "LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\" '" +
      std::string(ZQRP_ZQRP_PATH) + "' " + aArguments + " 2>&1");
}

TEST(ZqrpTool, CallsRunInOrderAndTheLastStatusDecides) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "zqrp_tool";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "name.txt") << "X\n";
  std::ofstream(dir / "status.xml") << "<r><Handle>{{HANDLE}}</Handle></r>";
  const zqrp::test::CommandResult failing =
      RunTool("call VERSION '" + (dir / "name.txt").string() + "' GETSTATUS '" +
              (dir / "status.xml").string() + "'");
  EXPECT_EQ(failing.status, 1);
  EXPECT_NE(failing.output.find("== VERSION: status 0"), std::string::npos);
  EXPECT_NE(failing.output.find("== GETSTATUS: status -1"), std::string::npos);
  EXPECT_NE(failing.output.find("-- error: Fiscal Printer has not previously opened"),
            std::string::npos);
  EXPECT_LT(failing.output.find("VERSION"), failing.output.find("GETSTATUS"));

  const zqrp::test::CommandResult passing =
      RunTool("call GETSTATUS '" + (dir / "status.xml").string() + "' VERSION '" +
              (dir / "name.txt").string() + "'");
  EXPECT_EQ(passing.status, 0);

  const zqrp::test::CommandResult stdinRun =
      RunTool("call GETSTATUS - < '" + (dir / "status.xml").string() + "'");
  EXPECT_EQ(stdinRun.status, 1);
  EXPECT_NE(stdinRun.output.find("<DayOpened>False</DayOpened>"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(ZqrpTool, HelpAndUsageErrors) {
  const zqrp::test::CommandResult help = RunTool("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("zqrp call [--set NAME=VALUE ...] EXPORT FILE"), std::string::npos);
  EXPECT_NE(help.output.find("zqrp --version"), std::string::npos);
  // A usage error names the mistake in one line, and nothing runs.
  const std::string samples = std::string(ZQRP_SOURCE_DIR) + "/samples/";
  const std::string open = samples + "demo-open.xml", close = samples + "demo-close.xml";
  const struct {
    std::string arguments, message;
  } errors[] = {
      {"", "a command is needed: call, printer, render, validate, designer, --version or --help"},
      {"bogus", "unknown command bogus"},
      {"call", "call needs EXPORT FILE pairs"},
      {"call OPEN", "export OPEN has no request FILE"},
      {"call OPEN /no/such/file.xml", "cannot read /no/such/file.xml"},
      {"call --set PORT", "--set needs NAME=VALUE, not PORT"},
      {"call --set", "--set needs NAME=VALUE"},
      {"call --set HANDLE=3 CLOSE " + close,
       "{{HANDLE}} is the handle OPEN answers; it cannot be set"},
      // Every call is checked before the first: OPEN does not run.
      {"call --set PORT=9 OPEN " + open + " BOGUS " + close, "unknown export BOGUS"},
      {"call --set PORT=9 OPEN " + open + " CLOSE /no/such.xml", "cannot read /no/such.xml"},
      {"call OPEN " + open, open + " holds {{PORT}}: give it with --set PORT=VALUE"},
      {"call GETSTATUS - CLOSE -", "standard input (-) can be read only once"},
      {"printer --out", "--out needs a value"},
      {"printer --colour", "printer does not take --colour"},
      {"printer --listen 9100", "bad address 9100 (HOST:PORT)"},
      {"printer --protocol star", "unknown protocol star (escpos or toshiba4610)"},
      {"printer --pty --epos", "--pty goes with neither --listen nor --epos"},
      {"render", "render needs PRINTFR or PRINTNFR and a request FILE"},
      {"render PRINTFR", "render needs a request FILE after PRINTFR"},
      {"render PRINTFR x.xml --line-length 0 --out x.png", "bad line length 0 (1 to 200)"},
      {"render PRINTFR x.xml --out", "--out needs a value"},
      {"render PRINTFR x.xml --open", "--open needs a value"},
      {"validate", "validate needs a FILE"},
      {"validate --export", "--export needs an export name"},
      {"validate --set PORT x.xml", "--set needs NAME=VALUE"},
      {"validate --colour x.xml", "validate does not take --colour"},
      {"designer --colour", "designer does not take --colour"},
      {"designer a.xml b.xml", "designer edits one LAYOUT"},
      {"designer --port", "--port needs a value"},
      {"designer --port 70000", "bad port 70000"},
  };
  for (const auto& error : errors) {
    const zqrp::test::CommandResult run = RunTool(error.arguments + " < /dev/null");
    EXPECT_EQ(run.status, 2) << error.arguments;
    EXPECT_EQ(run.output, "zqrp: " + error.message + "; see zqrp --help\n") << error.arguments;
  }
}

TEST(ZqrpTool, SetFillsPlaceholders) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "zqrp_tool_set";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "name.txt") << "{{DRIVER}}_{{VERSION_2}}\n";
  const zqrp::test::CommandResult run =
      RunTool("call --set DRIVER=ZQRP_GENERIC --set VERSION_2=10 VERSION '" +
              (dir / "name.txt").string() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "== VERSION: status 0\n" + zqrp_abi::ExpectedVersionText() + "\n");
  std::filesystem::remove_all(dir);
}

TEST(ZqrpTool, ValidateTellsWhatEachFileIsAndItsProblems) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "zqrp_tool_validate";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bad.xml")
      << "<r>\n<Handle>1</Handle><Receipt><Type>Sael</Type>\n  <Tpye/></Receipt></r>";
  const std::string source = ZQRP_SOURCE_DIR;
  const std::string good = source + "/examples/requests/printfr.xml " + source +
                           "/examples/requests/open.xml " + source + "/resources/StyleLayout.xml";
  const zqrp::test::CommandResult valid = RunTool("validate --set ADDRESS=a --set PORT=9 " + good);
  EXPECT_EQ(valid.status, 0);
  EXPECT_EQ(valid.output, source + "/examples/requests/printfr.xml: valid request PRINTFR\n" +
                              source + "/examples/requests/open.xml: valid request OPEN\n" +
                              source + "/resources/StyleLayout.xml: valid style layout\n");
  const std::string bad = (dir / "bad.xml").string();
  const zqrp::test::CommandResult invalid =
      RunTool("validate --set PORT=9 '" + bad + "' " + source + "/examples/requests/close.xml");
  EXPECT_EQ(invalid.status, 1);
  // Against the schema first (which also names what the library would ignore), then with the
  // library's readers.
  EXPECT_EQ(invalid.output,
            bad + ":2:1: Element 'Type': [facet 'pattern'] The value 'Sael' is not accepted.\n" +
                bad + ":3:3: Element 'Tpye': This element is not expected.\n" + bad +
                ":2:28: ReceiptType sael is invalid\n" + source +
                "/examples/requests/close.xml: valid request\n");
  // A layout against its schema: a value the reader would silently take as another.
  std::string styles = zqrp_abi::ReadFileBytes(source + "/resources/StyleLayout.xml");
  styles.replace(styles.find("<Align>center</Align>"), 21, "<Align>centre</Align>");
  std::ofstream(dir / "styles.xml") << styles;
  const std::string layout = (dir / "styles.xml").string();
  const zqrp::test::CommandResult misspelt = RunTool("validate '" + layout + "'");
  EXPECT_EQ(misspelt.status, 1);
  EXPECT_EQ(misspelt.output,
            layout +
                ":6:7: Element 'Align': [facet 'pattern'] The value 'centre' is not "
                "accepted.\n");
  std::filesystem::remove_all(dir);
}

TEST(ZqrpTool, VersionIsTheLibrarysVersionText) {
  const zqrp::test::CommandResult version = RunTool("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, zqrp_abi::ExpectedVersionText() + "\n");
}

}  // namespace

namespace {

// The width, height, bit depth and colour type of a PNG file's header.
std::string PngHeader(const std::string& aPng) {
  if (aPng.size() < 26 || aPng.compare(1, 3, "PNG") != 0) return "(not a PNG)";
  const auto number = [&](std::size_t aAt) {
    return (static_cast<unsigned char>(aPng[aAt]) << 24) |
           (static_cast<unsigned char>(aPng[aAt + 1]) << 16) |
           (static_cast<unsigned char>(aPng[aAt + 2]) << 8) |
           static_cast<unsigned char>(aPng[aAt + 3]);
  };
  return std::to_string(number(16)) + "x" + std::to_string(number(20)) + " depth " +
         std::to_string(static_cast<int>(aPng[24])) + " type " +
         std::to_string(static_cast<int>(aPng[25]));
}

TEST(ZqrpTool, RenderDrawsAReceiptWithoutAPrinter) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "zqrp_render";
  std::filesystem::create_directories(dir);
  const std::string receipt = std::string(ZQRP_SOURCE_DIR) + "/samples/demo-receipt.xml";
  const std::string nf = std::string(ZQRP_SOURCE_DIR) + "/samples/demo-nfreceipt.xml";

  const zqrp::test::CommandResult image =
      RunTool("render PRINTFR '" + receipt + "' --out '" + (dir / "receipt.png").string() + "'");
  EXPECT_EQ(image.status, 0) << image.output;
  const std::string png = ReadFileBytes(dir / "receipt.png");
  EXPECT_EQ(image.output, (dir / "receipt.png").string() + ": " + std::to_string(png.size()) +
                              " bytes, image, 46 characters a line\n");
  // The page is 944 dots wide, 1-bit grey; its length follows the receipt.
  const std::string header = PngHeader(png);
  EXPECT_EQ(header.substr(0, 4), "944x") << header;
  EXPECT_EQ(header.substr(header.find(' ')), " depth 1 type 0") << header;
  EXPECT_GT(std::stoi(header.substr(4)), 1000) << header;

  const zqrp::test::CommandResult bytes = RunTool(
      "render PRINTNFR '" + nf + "' --protocol escpos --out '" + (dir / "nf.bin").string() + "'");
  EXPECT_EQ(bytes.status, 0) << bytes.output;
  const std::string escpos = ReadFileBytes(dir / "nf.bin");
  EXPECT_EQ(escpos.substr(0, 2), "\x1b\x40");
  EXPECT_NE(escpos.find("Buono sconto"), std::string::npos);

  struct Case {
    std::string arguments, message;
    int status;
  };
  const Case failures[] = {
      {"render PRINTXR '" + receipt + "' --out x.png",
       "zqrp: Only PRINTFR and PRINTNFR requests can be rendered\n", 1},
      {"render PRINTFR '" + receipt + "' --protocol epos --out x.png",
       "zqrp: Protocol [epos] cannot be rendered (image or escpos)\n", 1},
      {"render PRINTFR '" + receipt + "'", "zqrp: render needs --out FILE; see zqrp --help\n", 2},
      {"render PRINTFR '" + receipt + "' --open '" + std::string(ZQRP_SOURCE_DIR) +
           "/samples/version.txt' --out x.png",
       "zqrp: XML parse error: ", 1},
  };
  for (const Case& c : failures) {
    const zqrp::test::CommandResult run = RunTool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.output.substr(0, c.message.size()), c.message) << run.output;
  }
  // The device of an OPEN request: its line length and protocol apply, options override them.
  const std::string open = std::string(ZQRP_SOURCE_DIR) + "/samples/demo-open.xml";
  const struct {
    std::string options, line;
  } devices[] = {
      {"--open '" + open + "'", "escpos, 48 characters a line"},
      {"--open '" + open + "' --protocol image", "image, 48 characters a line"},
      {"--open '" + open + "' --line-length 32", "escpos, 32 characters a line"},
  };
  for (const auto& device : devices) {
    const std::string out = (dir / "device.out").string();
    const zqrp::test::CommandResult run =
        RunTool("render PRINTFR '" + receipt + "' " + device.options + " --out '" + out + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, out + ": " + std::to_string(ReadFileBytes(out).size()) + " bytes, " +
                              device.line + "\n");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
