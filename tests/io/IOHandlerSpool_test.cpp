/*
 * Tests the spool transport handler at three levels: the pure page-placement arithmetic, the calls
 * that need no print server, and real jobs sent through a CUPS scheduler the test starts itself.
 * The helpers draw a framed receipt page, read the width and height from a PNG's IHDR chunk, and
 * find the box of black pixels in a decoded job picture. With these, the tests compare what the
 * listener behind a queue receives against the bytes or pixels expected. Normal output renders the
 * bitmap as a page and throws on failure. Raw output sends the bytes or code-page text as given
 * and records the error instead.
 */
#include "io/IOHandlerSpool.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CupsServer.h"
#include "PngPicture.h"
#include "TestSupport.h"
#include "base/Exception.h"
#include "platform/MonoBitmap.h"

namespace zqrp {
namespace {

using platform::MonoBitmap;
using test::CupsCompletedJob;
using test::CupsServer;
using test::ErrorOf;
using test::JobListener;

constexpr char kRawTitle[] = "Velto Receipt";
constexpr char kNormalTitle[] = "Tillora Spool Output";

// Builds a Spool-type connection for the given queue name; every handler in these tests is made
// from one.
kConnection SpoolConnection(const std::string& aPrinterName) {
  kConnection connection;
  connection.fConnectionType = zqConnectionType::Spool;
  connection.fPrinterName = aPrinterName;
  connection.SetConnectTimeout(5000);
  return connection;
}

std::string Upper(std::string aText) {
  // The cast to unsigned char keeps bytes above 0x7F from reaching toupper as negative values,
  // which it does not accept.
  for (char& c : aText) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return aText;
}

// Reads four bytes at aAt as one big-endian number; the caller must make sure aAt + 4 is within
// aBytes.
std::uint32_t BigEndian(const std::string& aBytes, std::size_t aAt) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(aBytes[aAt + i]);
  return value;
}

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PngSize&) const = default;
};

// The size a PNG file states in its IHDR chunk; 0 x 0 when the bytes are no PNG file.
PngSize SizeOfPng(const std::string& aPng) {
  // The first eight bytes are the PNG signature and the last four the chunk type IHDR, compared
  // separately because the four length bytes lie between them in a file.
  static const std::string kSignature("\x89PNG\r\n\x1a\nIHDR", 12);
  // 24 bytes cover the signature, the first chunk's length and type, and the width and height that
  // follow at offsets 16 and 20.
  if (aPng.size() < 24 || aPng.compare(0, 8, kSignature, 0, 8) != 0 ||
      aPng.compare(12, 4, kSignature, 8, 4) != 0) {
    return {};
  }
  return {BigEndian(aPng, 16), BigEndian(aPng, 20)};
}

// The smallest rectangle holding every black pixel.
zqSpoolPlacement BlackBounds(const MonoBitmap& aPicture) {
  // The start values are beyond any pixel so the first black one sets all four; right staying -1
  // means no black pixel was seen.
  int left = aPicture.Width(), top = aPicture.Height(), right = -1, bottom = -1;
  for (int y = 0; y < aPicture.Height(); ++y) {
    for (int x = 0; x < aPicture.Width(); ++x) {
      if (!aPicture.Black(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  // Edges are inclusive, so a single black pixel at (3,5) gives {3, 5, 1, 1}.
  return {left, top, right - left + 1, bottom - top + 1};
}

bool SamePixels(const MonoBitmap& a, const MonoBitmap& b) {
  // Pictures of different sizes never match, so the pixel loop can index both with the same
  // bounds.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Black(x, y) != b.Black(x, y)) return false;
    }
  }
  return true;
}

// A receipt page as the image driver draws it: a one-pixel frame and a pattern inside.
MonoBitmap ReceiptPage(int aWidth, int aHeight) {
  MonoBitmap page(aWidth, aHeight);
  for (int y = 0; y < aHeight; ++y) {
    for (int x = 0; x < aWidth; ++x) {
      // The frame puts black pixels on all four edges, so BlackBounds of a drawn page gives
      // exactly where and how large it was placed.
      const bool frame = x == 0 || y == 0 || x == aWidth - 1 || y == aHeight - 1;
      // A stripe of 8 by 8 blocks, black where the block column plus block row is a multiple of 3:
      // blocks (0,0) and (3,0) black, (1,0) and (2,0) white.
      page.Set(x, y, frame || (x / 8 + y / 8) % 3 == 0);
    }
  }
  return page;
}

std::string PngText(const MonoBitmap& aPicture) {
  // The PNG bytes become a string so they compare directly with the bytes a job delivers.
  const auto png = aPicture.ToPng();
  return {reinterpret_cast<const char*>(png.data()), png.size()};
}

// Geometry: the page drawn for 300 dpi, scaled to the resolution, fitted and centred.

struct PlacementCase {
  const char* name;
  int pageWidth, pageHeight, resolution, printableWidth, printableHeight;
  zqSpoolPlacement expected;
};

TEST(IOHandlerSpoolPlacement, ScalesFitsAndCentresThePage) {
  // Sizes are truncated and offsets rounded down: at 203 dpi 576 x 1000 becomes 389 x 676, placed
  // at (609 - 389) / 2 = 110 and (3000 - 676) / 2 = 1162; 944 x 2000 fitted to height 600 is 283
  // wide, placed at (576 - 283) / 2 = 146.
  const PlacementCase cases[] = {
      {"300 dpi: drawn as it is", 576, 1000, 300, 576, 2000, {0, 500, 576, 1000}},
      {"203 dpi: 203/300 of the page", 576, 1000, 203, 609, 3000, {110, 1162, 389, 676}},
      {"wider than the page: fitted to its width", 944, 500, 300, 576, 2000, {0, 847, 576, 305}},
      {"then still too tall: fitted to its height", 944, 2000, 300, 576, 600, {146, 0, 283, 600}},
      {"600 dpi: twice the size", 944, 100, 600, 4000, 1000, {1056, 400, 1888, 200}},
      {"no printable area: scaled only", 944, 600, 203, 0, 0, {0, 0, 638, 406}},
      {"no printable area at 300 dpi", 944, 236, 300, 0, 0, {0, 0, 944, 236}},
  };
  // The case name goes into the failure message so a failing row can be told apart.
  for (const auto& c : cases) {
    EXPECT_EQ(kIOHandler_Spool::PlacePage(c.pageWidth, c.pageHeight, c.resolution, c.printableWidth,
                                          c.printableHeight),
              c.expected)
        << c.name;
  }
}

// The operations that need no print server.

TEST(IOHandlerSpoolOperations, AnswerAsATransportWithoutInput) {
  // Empty folder and name arguments, as in most tests here.
  kIOHandler_Spool handler(SpoolConnection("Receipts"), "", "");
  EXPECT_EQ(handler.ClassName(), "kIOHandler_Spool");
  EXPECT_EQ(handler.PrinterName(), "Receipts");
  EXPECT_EQ(handler.OutputType(), zqSpoolOutputType::Normal);
  EXPECT_EQ(handler.Bitmap(), nullptr);
  EXPECT_TRUE(handler.Connect());
  EXPECT_TRUE(handler.GetConnected());
  EXPECT_TRUE(handler.Disconnect());
  // Connected stays true after Disconnect; the handler reports itself as always connected.
  EXPECT_TRUE(handler.Connected());
  handler.ClearBuffers();
  handler.SetParameter("Name", "Value");
  EXPECT_EQ(handler.ReadChars(10), "");
  EXPECT_EQ(handler.ReadUpTo({'\n'}), "");
  EXPECT_EQ(handler.DecodeError(1030), "");
  // Reading whole input is not supported and fails with an error, while ReadChars and ReadUpTo
  // just return empty text.
  EXPECT_EQ(ErrorOf([&] { handler.ReadAll(); }), "ReadAll Unsupported");
  EXPECT_EQ(ErrorOf([&] { handler.InputBufferContainsData(); }),
            "InputBufferContainsData Unsupported");
  handler.SetOutputType(zqSpoolOutputType::Raw);
  EXPECT_EQ(handler.OutputType(), zqSpoolOutputType::Raw);
  EXPECT_FALSE(handler.ErrorFound());
}

TEST(IOHandlerSpoolOperations, AnEmptyPrinterNameIsAnError) {
  const MonoBitmap page = ReceiptPage(944, 236);
  // The bitmap is set so Normal mode reaches the printer-name check instead of stopping for want
  // of a page.
  kIOHandler_Spool handler(SpoolConnection(""), "", "");
  handler.SetBitmap(&page);
  // In Normal mode a missing printer name is raised as an error.
  EXPECT_EQ(ErrorOf([&] { handler.Write(""); }), "No printer name given for the Spool connection");
  handler.SetOutputType(zqSpoolOutputType::Raw);
  // In Raw mode the same failure returns false and is recorded instead.
  EXPECT_FALSE(handler.Write("text"));
  EXPECT_TRUE(handler.ErrorFound());
  EXPECT_EQ(handler.ErrorMessage(), "No printer name given for the Spool connection");
  handler.ResetCustomError();
  // After the reset the next write records the same error again.
  EXPECT_FALSE(handler.WriteBytes("bytes"));
  EXPECT_EQ(handler.ErrorMessage(), "No printer name given for the Spool connection");
}

// Through a scheduler of the test's own: one per test program, each test with queues and
// printers of its own.
class IOHandlerSpoolCups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a usable scheduler no server is started; SetUp then skips every test with the
    // reason.
    if (!CupsServer::Unavailable().empty()) return;
    fServer = std::make_unique<CupsServer>();
    fEnvironment = std::make_unique<test::CupsServerEnvironment>(fServer->Address());
  }
  static void TearDownTestSuite() {
    // The environment goes before the server it points at, the reverse of their creation order.
    fEnvironment.reset();
    fServer.reset();
  }
  void SetUp() override {
    const std::string reason = CupsServer::Unavailable();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }

  // A new queue name, so that every test sees only its own jobs.
  static std::string NewQueueName(const std::string& aKind) {
    // The static counter is incremented first, so names start at 1 and never repeat within one
    // test program.
    return aKind + "Queue" + std::to_string(++fQueues);
  }
  static inline std::unique_ptr<CupsServer> fServer;
  static inline std::unique_ptr<test::CupsServerEnvironment> fEnvironment;
  static inline int fQueues = 0;
};

TEST_F(IOHandlerSpoolCups, RawBytesArriveByteForByteInOneTitledJob) {
  JobListener printer;
  const std::string queue = NewQueueName("Raw");
  fServer->AddRawQueue(queue, printer.DeviceUri());
  std::string bytes;
  // Every byte value from 0 to 255, plus control bytes, shows nothing is translated or dropped on
  // the way.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += "\x1b@ESC/POS\x1dV\x01";

  kIOHandler_Spool handler(SpoolConnection(queue), "", "");
  handler.SetOutputType(zqSpoolOutputType::Raw);
  ASSERT_TRUE(handler.WriteBytes(bytes)) << handler.ErrorMessage();
  EXPECT_FALSE(handler.ErrorFound());
  EXPECT_EQ(printer.WaitForJobs(1), std::vector<std::string>{bytes});
  const auto jobs = fServer->WaitForCompletedJobs(1, queue);
  ASSERT_EQ(jobs.size(), 1u);
  // Raw jobs carry the raw title; page jobs carry kNormalTitle instead.
  EXPECT_EQ(jobs[0].title, kRawTitle);
}

TEST_F(IOHandlerSpoolCups, AnEmptyRawDocumentMakesNoJob) {
  JobListener printer;
  const std::string queue = NewQueueName("Empty");
  fServer->AddRawQueue(queue, printer.DeviceUri());
  kIOHandler_Spool handler(SpoolConnection(queue), "", "");
  handler.SetOutputType(zqSpoolOutputType::Raw);
  // Empty writes succeed without submitting anything.
  EXPECT_TRUE(handler.WriteBytes(""));
  EXPECT_TRUE(handler.Write(""));
  // This job shows the queue works, so any job from the empty writes would have come before it.
  ASSERT_TRUE(handler.WriteBytes("x"));
  EXPECT_FALSE(handler.ErrorFound());
  // Jobs of one queue complete in order: the one job is the last.
  EXPECT_EQ(printer.WaitForJobs(1), std::vector<std::string>{"x"});
  EXPECT_EQ(fServer->WaitForCompletedJobs(1, queue).size(), 1u);
}

TEST_F(IOHandlerSpoolCups, RawTextGoesOutInTheCodePage) {
  struct Case {
    int codePage;
    std::string expected;
  };
  // "€ è Ω": the euro sign, e grave and capital omega, each where the code page has it.
  const Case cases[] = {
      {858, "\xD5 \x8A ?\r\n"},
      {1253, "\x80 ? \xD9\r\n"},
      {1252, "\x80 \xE8 ?\r\n"},
  };
  JobListener printer;
  const std::string queue = NewQueueName("Text");
  fServer->AddRawQueue(queue, printer.DeviceUri());
  kIOHandler_Spool handler(SpoolConnection(queue), "", "");
  handler.SetOutputType(zqSpoolOutputType::Raw);
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // One handler serves all cases; only the code page changes between writes.
    handler.SetCodePage(c.codePage);
    // The same UTF-8 text is sent each time; characters a code page lacks arrive as '?'.
    ASSERT_TRUE(handler.Write("\xE2\x82\xAC \xC3\xA8 \xCE\xA9\r\n")) << handler.ErrorMessage();
    expected.push_back(c.expected);
    // One at a time: jobs of one queue arrive in order.
    EXPECT_EQ(printer.WaitForJobs(expected.size()), expected) << c.codePage;
  }
}

TEST_F(IOHandlerSpoolCups, RawTextWithoutCodePageUsesTheAnsiCodePage) {
  JobListener printer;
  const std::string queue = NewQueueName("Ansi");
  fServer->AddRawQueue(queue, printer.DeviceUri());
  // The name goes to the scheduler as given; it compares queue names without regard to case.
  kIOHandler_Spool handler(SpoolConnection(Upper(queue)), "", "");
  handler.SetOutputType(zqSpoolOutputType::Raw);
  // Code page 0 means none was set.
  ASSERT_EQ(handler.CodePage(), 0);
  ASSERT_TRUE(handler.Write("\xE2\x82\xAC")) << handler.ErrorMessage();
  // The tests run with the default ANSI code page, 1252.
  EXPECT_EQ(printer.WaitForJobs(1), std::vector<std::string>{"\x80"});
}

TEST_F(IOHandlerSpoolCups, APageOnA203DpiQueueIsScaledAndCentredOnThePrintableArea) {
  JobListener printer;
  const std::string queue = NewQueueName("Page");
  // 4.5 x 8.5 inches with margins of 0.25 inches: 4 x 8 inches printable, 812 x 1624 dots.
  fServer->AddPageQueue(queue, printer.DeviceUri(), test::CupsPageMedia{});
  // 944 x 600 at 300 dpi, scaled to the queue's 203 dpi.
  const MonoBitmap page = ReceiptPage(944, 600);

  test::TemporaryFolder logs("zqrp_spool_");
  // The queue's name in another letter case is found.
  auto handler = std::make_unique<kIOHandler_Spool>(SpoolConnection(Upper(queue)),
                                                    logs.Path().string(), "Spool");
  handler->SetBitmap(&page);
  // With a bitmap set, Normal mode prints the page; the text given to Write does not appear in the
  // job.
  ASSERT_TRUE(handler->Write("not printed")) << handler->ErrorMessage();
  EXPECT_FALSE(handler->ErrorFound());
  // The log file name is taken while the handler exists, and the log is read only after it is
  // destroyed.
  const std::string logFile = handler->GetLogFileName();
  handler.reset();

  const auto jobs = printer.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  // 4 x 8 inches at 203 dpi is 812 x 1624 dots.
  EXPECT_EQ(SizeOfPng(jobs[0]), (PngSize{812, 1624}));
  // 203/300 of 944 x 600 is 638 x 406, centred: (812 - 638) / 2 and (1624 - 406) / 2.
  const MonoBitmap picture = test::ReadPngPicture(jobs[0]);
  EXPECT_EQ(BlackBounds(picture), (zqSpoolPlacement{87, 609, 638, 406}));
  MonoBitmap expected(812, 1624);
  // The expected picture is the scaled page pasted at the centred offset on a blank printable
  // area.
  expected.Paste(page.Scaled(638, 406), 87, 609);
  EXPECT_TRUE(SamePixels(picture, expected));

  const auto completed = fServer->WaitForCompletedJobs(1, queue);
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0].title, kNormalTitle);

  const std::string log = test::ReadFile(logFile);
  for (const std::string& line :
       {"Printer=" + queue + " at " + fServer->Address(), std::string("Resolution=203 dpi"),
        std::string("Printable area=812x1624 at 50,50"),
        std::string("Page=944x600 drawn 638x406 at 87,609")}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
}

TEST_F(IOHandlerSpoolCups, APageOnARawQueueIsThePageAlone) {
  JobListener printer;
  const std::string queue = NewQueueName("RawPage");
  fServer->AddRawQueue(queue, printer.DeviceUri());
  const MonoBitmap page = ReceiptPage(944, 236);
  kIOHandler_Spool handler(SpoolConnection(queue), "", "");
  handler.SetBitmap(&page);
  ASSERT_TRUE(handler.Write("")) << handler.ErrorMessage();
  // No resolution stated: 300 dpi, the page as drawn; no media: nothing around it.
  EXPECT_EQ(printer.WaitForJobs(1), std::vector<std::string>{PngText(page)});
}

TEST_F(IOHandlerSpoolCups, AMissingQueueFailsInBothModes) {
  const MonoBitmap page = ReceiptPage(944, 236);
  test::TemporaryFolder logs("zqrp_spool_");
  auto handler = std::make_unique<kIOHandler_Spool>(SpoolConnection("NoSuchQueue"),
                                                    logs.Path().string(), "Spool");
  handler->SetBitmap(&page);
  // Normal mode raises the failure, naming the method and the queue.
  EXPECT_EQ(ErrorOf([&] { handler->Write(""); }),
            "kIOHandler_Spool.WriteNormal: Printer NoSuchQueue not found");

  handler->SetOutputType(zqSpoolOutputType::Raw);
  EXPECT_FALSE(handler->Write("text"));
  EXPECT_TRUE(handler->ErrorFound());
  // Raw mode records the scheduler's status and its message rather than raising.
  EXPECT_EQ(handler->ErrorCode(), 0x0406);  // client-error-not-found
  EXPECT_EQ(handler->ErrorMessage(), "The printer or class does not exist.");
  handler->ResetCustomError();
  EXPECT_FALSE(handler->WriteBytes("bytes"));
  EXPECT_EQ(handler->ErrorMessage(), "The printer or class does not exist.");

  const std::string logFile = handler->GetLogFileName();
  handler.reset();
  const std::string log = test::ReadFile(logFile);
  // Each write is logged, and each failure is logged with its message.
  for (const char* line :
       {"Write Error:kIOHandler_Spool.WriteNormal: Printer NoSuchQueue not found", "Write:text",
        "Write Error:The printer or class does not exist."}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
}

// A scheduler that has stopped: every write fails, raw ones with the error recorded.
TEST(IOHandlerSpoolStoppedCups, NoJobAnswersSuccess) {
  const std::string reason = CupsServer::Unavailable();
  // This test starts its own scheduler so that stopping it leaves the suite's server running.
  if (!reason.empty()) GTEST_SKIP() << reason;
  CupsServer server;
  const test::CupsServerEnvironment environment(server.Address());
  JobListener printer;
  server.AddRawQueue("Receipts", printer.DeviceUri());
  server.Stop();

  const std::string expected = "Print server " + server.Address() + " not reachable: ";
  const MonoBitmap page = ReceiptPage(944, 236);
  kIOHandler_Spool handler(SpoolConnection("Receipts"), "", "");
  handler.SetBitmap(&page);
  const std::string normal = ErrorOf([&] { handler.Write(""); });
  // rfind from position 0 checks only that the message starts with the expected text; what follows
  // it may vary.
  EXPECT_EQ(normal.rfind(expected, 0), 0u) << normal;

  handler.SetOutputType(zqSpoolOutputType::Raw);
  EXPECT_FALSE(handler.Write("text"));
  EXPECT_TRUE(handler.ErrorFound());
  // Raw mode records the very text Normal mode raised.
  EXPECT_EQ(handler.ErrorMessage(), normal);
  handler.ResetCustomError();
  EXPECT_FALSE(handler.WriteBytes("bytes"));
  EXPECT_EQ(handler.ErrorMessage(), normal);
  // No write reached the printer behind the stopped scheduler.
  EXPECT_TRUE(printer.Jobs().empty());
}

}  // namespace
}  // namespace zqrp
