/*
 * Exercises the generic driver end to end through the library's exported request functions, with a
 * RecordingPrinter acting as a local TCP device that captures every byte and connection it
 * receives. Each test opens a handle with OPEN, sends XML requests built by Request, and then
 * checks the captured bytes, the connection count, or the status and error text in the Result.
 * Every test that gets a handle releases it with CLOSE. SmallBmp builds an image file that the
 * raster test writes to disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include <string>

#include "Library.h"
#include "RecordingPrinter.h"

namespace zqrp_abi {
namespace {

using zqrp::test::RecordingPrinter;

int OpenGeneric(int aPort, const std::string& aParameters = "<Protocol>escpos</Protocol>") {
  const Result result =
      Call("OPEN", "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>G" + std::to_string(aPort) +
                       "</LogId><Connection><Type>TCP</Type><Address>127.0.0.1</Address><Port>" +
                       std::to_string(aPort) +
                       "</Port><ConnectTimeout>2000</ConnectTimeout></Connection><Parameters>" +
                       aParameters + "</Parameters></r>");
  EXPECT_EQ(result.status, 0) << result.error;
  return std::stoi(Between(result.output, "<Handle>", "</Handle>"));
}

// Every per-handle request below has this shape: the handle, an empty Parameters element, then the
// body.
std::string Request(int aHandle, const std::string& aBody) {
  return "<r><Handle>" + std::to_string(aHandle) + "</Handle><Parameters/>" + aBody + "</r>";
}

TEST(GenericDriverThroughLibrary, PrintsNonFiscalReceiptAndOpensTheDrawer) {
  RecordingPrinter printer;
  const int handle = OpenGeneric(printer.Port());
  const Result nf =
      Call("PRINTNFR",
           Request(handle,
                   "<NFReceipt><Header><Lines><Text><Value>TESTA</Value><Alignment>center"
                   "</Alignment></Text></Lines></Header><Lines><Text><Value>UNO</Value>"
                   "<Alignment>left</Alignment></Text><Barcode><Value>1234567</Value><Type>ean8"
                   "</Type></Barcode></Lines><Footer><Lines><Text><Value>CODA</Value><Alignment>"
                   "left</Alignment></Text></Lines></Footer></NFReceipt>"));
  EXPECT_EQ(nf.status, 0) << nf.error;
  // CODA is in the footer, so waiting for it ensures the whole receipt has arrived before Received
  // is read.
  ASSERT_TRUE(printer.WaitFor("CODA"));
  const std::string bytes = printer.Received();
  EXPECT_LT(bytes.find("TESTA"), bytes.find("UNO"));
  // 0x1d 0x6b is the ESC/POS GS k barcode command, so the checks require header, body line, then
  // barcode, in that order.
  EXPECT_LT(bytes.find("UNO"), bytes.find("\x1d\x6b"));

  const Result drawer = Call("OPENDR", Request(handle, "<Drawer><Number>1</Number></Drawer>"));
  EXPECT_EQ(drawer.status, 0) << drawer.error;
  // ESC p with m = 0x30 is the ESC/POS drawer pulse command.
  EXPECT_TRUE(printer.WaitFor("\x1b\x70\x30"));

  const Result status = Call("GETDRSTATUS", Request(handle, "<Drawer><Number>1</Number></Drawer>"));
  EXPECT_EQ(status.status, 0) << status.error;
  EXPECT_EQ(Between(status.output, "<IsOpen>", "</IsOpen>"), "False");

  const int before = printer.Connections();
  const Result display =
      Call("DISPLAY", Request(handle,
                              "<Display><Clear>true</Clear><Lines><Text><Value>CIAO"
                              "</Value><Alignment>left</Alignment></Text></Lines>"
                              "</Display>"));
  EXPECT_EQ(display.status, 0) << display.error;
  // An unchanged connection count shows that DISPLAY sent nothing to the printer.
  EXPECT_EQ(printer.Connections(), before);
  EXPECT_EQ(Call("CLOSE", Request(handle, "")).status, 0);
}

TEST(GenericDriverThroughLibrary, RefusedConnectionFailsTheReceipt) {
  // Nothing listens on local port 9, yet OPEN still succeeds, so the refused connection only
  // surfaces when printing.
  const int handle = OpenGeneric(9);
  const Result nf =
      Call("PRINTNFR", Request(handle,
                               "<NFReceipt><Lines><Text><Value>UNO</Value>"
                               "<Alignment>left</Alignment></Text></Lines></NFReceipt>"));
  EXPECT_EQ(nf.status, -1);
  EXPECT_NE(nf.error.find("127.0.0.1"), std::string::npos) << nf.error;
  Call("CLOSE", Request(handle, ""));
}

// A 24-bit BMP of 8 x 8 pixels: black left half, white right half.
std::string SmallBmp() {
  // Appends the low aBytes bytes of aValue, least significant first, as BMP header fields require.
  const auto le = [](std::string& aOut, std::uint32_t aValue, int aBytes) {
    for (int i = 0; i < aBytes; ++i) aOut += static_cast<char>((aValue >> (8 * i)) & 0xFF);
  };
  std::string bmp = "BM";
  // File size is 54 header bytes (14 file plus 40 info) plus 8 rows of 8 pixels times 3 bytes,
  // which is 54 + 192 = 246. A 24-byte row is already a multiple of 4, so no row padding is
  // needed.
  le(bmp, 54 + 8 * 24, 4);
  le(bmp, 0, 4);
  le(bmp, 54, 4);
  // Info header size 40, then width 8 and height 8. Every row is the same, so the bottom-up row
  // order does not matter.
  le(bmp, 40, 4);
  le(bmp, 8, 4);
  le(bmp, 8, 4);
  le(bmp, 1, 2);
  le(bmp, 24, 2);
  // No compression, 192 bytes of pixel data, 2835 pixels per metre on both axes, and no palette.
  le(bmp, 0, 4);
  le(bmp, 8 * 24, 4);
  le(bmp, 2835, 4);
  le(bmp, 2835, 4);
  le(bmp, 0, 4);
  le(bmp, 0, 4);
  for (int y = 0; y < 8; ++y) {
    // Each pixel is three bytes: zeros (black) for x below 4, 0xff (white) otherwise.
    for (int x = 0; x < 8; ++x) bmp += x < 4 ? std::string(3, '\0') : std::string(3, '\xff');
  }
  return bmp;
}

TEST(GenericDriverThroughLibrary, ImagesFromFilesArePrintedAsRasters) {
  RecordingPrinter printer;
  const int handle = OpenGeneric(printer.Port());
  const auto file =
      std::filesystem::path(::testing::TempDir()) / ("logo_" + std::to_string(::getpid()) + ".bmp");
  // The temporary stream is flushed and closed at the end of this statement, before PRINTNFR reads
  // the file.
  std::ofstream(file, std::ios::binary) << SmallBmp();
  const Result nf =
      Call("PRINTNFR",
           Request(handle, "<NFReceipt><Header><Lines><Image><Alignment>center</Alignment><Value>" +
                               file.string() +
                               "</Value><Source>filesystem</Source></Image></Lines></Header><Lines>"
                               "<Text><Value>DOPO</Value><Alignment>left</Alignment></Text></Lines>"
                               "</NFReceipt>"));
  EXPECT_EQ(nf.status, 0) << nf.error;
  ASSERT_TRUE(printer.WaitFor("DOPO"));
  const std::string bytes = printer.Received();
  // One band of 24 x 24 dots: the 8 x 8 picture padded with white.
  const auto band = bytes.find("\x1b\x2a\x21\x18\x00");
  ASSERT_NE(band, std::string::npos);
  EXPECT_EQ(static_cast<unsigned char>(bytes[band + 5]), 0xFF);       // column 0, rows 0-7 dark
  // Column 4 begins 3 * 4 = 12 bytes after the first column, and a zero byte there means white.
  EXPECT_EQ(static_cast<unsigned char>(bytes[band + 5 + 3 * 4]), 0);  // column 4 white
  EXPECT_LT(band, bytes.find("DOPO"));
  std::filesystem::remove(file);
  EXPECT_EQ(Call("CLOSE", Request(handle, "")).status, 0);
}

TEST(GenericDriverThroughLibrary, ReportsWithoutTotalsPrintNothing) {
  RecordingPrinter printer;
  const int handle = OpenGeneric(printer.Port());
  // Without XZReport or numbering the driver keeps no totals: its reports print nothing.
  // The connection made at OPEN is counted first.
  for (int i = 0; i < 100 && printer.Connections() == 0; ++i) usleep(10000);
  const int connections = printer.Connections();
  for (const char* report : {"PRINTXR", "PRINTZR"}) {
    const Result result = Call(report, Request(handle, ""));
    EXPECT_EQ(result.status, 0) << report << ": " << result.error;
  }
  // Both reports returned success but opened no further connection.
  EXPECT_EQ(printer.Connections(), connections);
  EXPECT_EQ(Call("CLOSE", Request(handle, "")).status, 0);
}

TEST(GenericDriverThroughLibrary, ConstructionFailuresAreReported) {
  // No Parameters element at all, so no protocol is given.
  const Result missing = Call("OPEN",
                              "<r><Driver>ZQRP_GENERIC_10</Driver><Connection><Type>TCP</Type>"
                              "<Address>127.0.0.1</Address><Port>9</Port></Connection></r>");
  EXPECT_EQ(missing.status, -1);
  EXPECT_EQ(missing.error, "Protocol not specified");
  const Result unsupported =
      Call("OPEN",
           "<r><Driver>ZQRP_GENERIC_10</Driver><Connection><Type>TCP</Type><Address>127.0.0.1"
           "</Address><Port>9</Port></Connection><Parameters><Protocol>tcp</Protocol>"
           "</Parameters></r>");
  EXPECT_EQ(unsupported.error, "Protocol [tcp] not supported");
}

TEST(GenericDriverThroughLibrary, VersionNamesTheRelease) {
  Library& library = Library::Instance();
  // Calls VERSION directly rather than through Call, to handle the BSTR arguments by hand; each
  // string is released afterwards with FreeBstr.
  auto exportVersion = library.Get<RequestExport>("VERSION");
  BSTR name = library.NewBstr(u"ZQRP_GENERIC_10");
  BSTR output = nullptr;
  BSTR error = nullptr;
  EXPECT_EQ(exportVersion(name, &output, &error), 0);
  const std::string text = Narrow(library.Text(output));
  EXPECT_EQ(text, ExpectedVersionText());
  library.FreeBstr(output);
  library.FreeBstr(error);
  library.FreeBstr(name);

  // The transport writes the same text into the device log when it connects.
  RecordingPrinter printer;
  const Result opened = Call(
      "OPEN", "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>V" + std::to_string(printer.Port()) +
                  "</LogId><Connection><Type>TCP</Type><Address>127.0.0.1</Address><Port>" +
                  std::to_string(printer.Port()) +
                  "</Port></Connection><Parameters><Protocol>escpos</Protocol></Parameters></r>");
  ASSERT_EQ(opened.status, 0) << opened.error;
  // OPEN reports the device log path. The file is read after CLOSE has returned.
  const std::string logFile = Between(opened.output, "<LogFileName>", "</LogFileName>");
  EXPECT_EQ(
      Call("CLOSE", Request(std::stoi(Between(opened.output, "<Handle>", "</Handle>")), "")).status,
      0);
  std::ifstream in(logFile, std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The version text must appear on its own log line, after " - " and ended by CRLF.
  EXPECT_NE(log.find(" - " + text + "\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace zqrp_abi
