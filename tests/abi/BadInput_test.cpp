// A catalogue of bad input through the exports of the built library, one row each: requests that
// cannot be read, numbers beyond every range, impossible dates, layout and picture files that lie,
// ids that would leave their folder, printers whose answer never ends. Every row answers its exact
// error (or its defined result) within the library's own time-outs; the process goes on, a valid
// round (OPEN, PRINTNFR, CLOSE) prints after it, and nothing appears outside the library's
// folders. The test runs with a home folder of its own (tests/CMakeLists.txt), so that what
// appears there is the rows' doing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestServer.h"
#include "Library.h"
#include "LoopbackListener.h"
#include "RecordingPrinter.h"

namespace zqrp_abi {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using zqrp::test::HttpRequest;
using zqrp::test::HttpResponse;
using zqrp::test::HttpTestServer;
using zqrp::test::RecordingPrinter;

const std::string kEscPos = "<Protocol>escpos</Protocol>";

// A printer on a loopback TCP port that misbehaves at every connection: it sends bytes without
// end (and reads nothing), or it never reads nor answers.
class EndlessPrinter {
 public:
  enum class Mode { kStreams, kNeverReads };

  explicit EndlessPrinter(Mode aMode) : fMode(aMode) {
    fListener = zqrp::test::OpenLoopbackListener(fPort);
    fThread = std::thread([this] { Run(); });
  }
  ~EndlessPrinter() {
    fStop = true;
    fThread.join();
    for (const TestSocket client : fClients) zqrp::test::CloseTestSocket(client);
    zqrp::test::CloseTestSocket(fListener);
  }
  EndlessPrinter(const EndlessPrinter&) = delete;
  EndlessPrinter& operator=(const EndlessPrinter&) = delete;

  int Port() const { return fPort; }

 private:
  void Run() {
    const std::string chatter(4096, '\x12');
    while (!fStop) {
      std::vector<zqrp::test::TestPollFd> entries{{fListener, POLLIN, 0}};
      if (fMode == Mode::kStreams) {
        for (const TestSocket client : fClients) entries.push_back({client, POLLOUT, 0});
      }
      if (zqrp::test::PollTestSockets(entries.data(), static_cast<unsigned>(entries.size()), 20) <=
          0) {
        continue;
      }
      if (entries[0].revents & POLLIN) {
        const TestSocket client = accept(fListener, nullptr, nullptr);
        if (client != zqrp::test::kNoTestSocket) fClients.push_back(client);
      }
      for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].revents == 0) continue;
        const bool closed = (entries[i].revents & (POLLERR | POLLHUP)) != 0;
        const auto sent = closed ? -1
                                 : send(entries[i].fd, chatter.data(), chatter.size(),
                                        zqrp::test::kNoSignal | zqrp::test::kDontWait);
        if (closed || (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          zqrp::test::CloseTestSocket(entries[i].fd);
          std::erase(fClients, entries[i].fd);
        }
      }
    }
  }

  using TestSocket = zqrp::test::TestSocket;

  Mode fMode;
  TestSocket fListener = zqrp::test::kNoTestSocket;
  int fPort = 0;
  std::vector<TestSocket> fClients;
  std::atomic<bool> fStop{false};
  std::thread fThread;
};

std::string Replaced(std::string aText, const std::string& aFrom, const std::string& aTo) {
  const auto at = aText.find(aFrom);
  EXPECT_NE(at, std::string::npos) << aFrom;
  if (at != std::string::npos) aText.replace(at, aFrom.size(), aTo);
  return aText;
}

std::string Repeated(const std::string& aText, std::size_t aCount) {
  std::string text;
  text.reserve(aText.size() * aCount);
  for (std::size_t i = 0; i < aCount; ++i) text += aText;
  return text;
}

std::string TextLine(const std::string& aValue, const std::string& aExtra = "") {
  return "<Text><Value>" + aValue + "</Value><Alignment>left</Alignment>" + aExtra + "</Text>";
}

std::string ImageLine(const fs::path& aFile) {
  return "<Image><Alignment>center</Alignment><Value>" + aFile.string() +
         "</Value><Source>filesystem</Source></Image>";
}

// A 24-bit BMP of aWidth x aHeight pixels by its header, followed by aDataBytes white bytes;
// aFileSize is the file size the header claims.
std::string Bmp(std::int32_t aWidth, std::int32_t aHeight, std::uint32_t aDataBytes,
                std::uint32_t aFileSize) {
  const auto le = [](std::string& aOut, std::uint32_t aValue, int aBytes) {
    for (int i = 0; i < aBytes; ++i) aOut += static_cast<char>((aValue >> (8 * i)) & 0xFF);
  };
  std::string bmp = "BM";
  le(bmp, aFileSize, 4);
  le(bmp, 0, 4);
  le(bmp, 54, 4);
  le(bmp, 40, 4);
  le(bmp, static_cast<std::uint32_t>(aWidth), 4);
  le(bmp, static_cast<std::uint32_t>(aHeight), 4);
  le(bmp, 1, 2);
  le(bmp, 24, 2);
  le(bmp, 0, 4);
  le(bmp, aDataBytes, 4);
  le(bmp, 2835, 4);
  le(bmp, 2835, 4);
  le(bmp, 0, 4);
  le(bmp, 0, 4);
  bmp.append(aDataBytes, '\xff');
  return bmp;
}

// A document layout with the built-in styles (unless aStyles names others) whose format NFLine
// prints each text line of a non-fiscal receipt.
std::string Layout(const std::string& aStyles = "StyleLayout", const std::string& aAspect = "",
                   const std::string& aLineFormat = "<Text>{{Value}}</Text>") {
  return "<DocumentLayout><Aspect><Styles>" + aStyles +
         "</Styles><DefaultStyle>Line_Default</DefaultStyle>" + aAspect +
         "<FontMaps/></Aspect><Formats><Format Name=\"NFLine\">" + aLineFormat +
         "</Format></Formats></DocumentLayout>";
}

// aText as a result shows it: escaped, the control characters XML 1.0 cannot hold as "?".
std::string XmlText(const std::string& aText) {
  std::string text;
  for (const char c : aText) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      text += '?';
    } else if (c == '&') {
      text += "&amp;";
    } else if (c == '<') {
      text += "&lt;";
    } else if (c == '>') {
      text += "&gt;";
    } else if (c == '"') {
      text += "&quot;";
    } else if (c == '\'') {
      text += "&apos;";
    } else {
      text += c;
    }
  }
  return text;
}

bool HasControlCharacter(const std::string& aName) {
  return std::any_of(aName.begin(), aName.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

std::vector<fs::path> Listing(const fs::path& aFolder, bool aRecursive) {
  std::vector<fs::path> entries;
  std::error_code error;
  if (aRecursive) {
    for (auto it = fs::recursive_directory_iterator(aFolder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      entries.push_back(it->path());
    }
  } else {
    for (auto it = fs::directory_iterator(aFolder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
      entries.push_back(it->path());
    }
  }
  return entries;
}

// The folder of the files the rows make.
fs::path FilesFolder() {
  return fs::path(::testing::TempDir()) / ("badinput_" + std::to_string(getpid()));
}

// What the rows share: the printer of the valid rounds (and of the rows that print), the library's
// home and a folder of the files the rows make.
class Bench {
 public:
  Bench() : fHome(std::getenv("ZQRP_HOME")), fFiles(FilesFolder()) {
    fs::remove_all(fFiles);
    fs::create_directories(fFiles);
    StrayEntries();  // what is there before the first row
  }
  ~Bench() { fs::remove_all(fFiles); }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  RecordingPrinter& Printer() { return fPrinter; }
  const fs::path& Files() const { return fFiles; }

  static std::string Tcp(int aPort) {
    return "<Type>TCP</Type><Address>127.0.0.1</Address><Port>" + std::to_string(aPort) +
           "</Port><ConnectTimeout>2000</ConnectTimeout>";
  }
  std::string PrinterConnection() const { return Tcp(fPrinter.Port()); }
  static std::string OpenXml(const std::string& aConnection, const std::string& aParameters,
                             const std::string& aLogId = "BadInput") {
    return "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>" + aLogId + "</LogId><Connection>" +
           aConnection + "</Connection><Parameters>" + aParameters + "</Parameters></r>";
  }
  static std::string Request(int aHandle, const std::string& aBody) {
    return "<r><Handle>" + std::to_string(aHandle) + "</Handle>" + aBody + "</r>";
  }
  static std::string NFReceipt(int aHandle, const std::string& aLines,
                               const std::string& aBefore = "") {
    return Request(aHandle, "<NFReceipt>" + aBefore + "<Lines>" + aLines + "</Lines></NFReceipt>");
  }

  int Open(const std::string& aConnection, const std::string& aParameters) {
    const Result opened = Call("OPEN", OpenXml(aConnection, aParameters));
    EXPECT_EQ(opened.status, 0) << opened.error;
    return std::atoi(Between(opened.output, "<Handle>", "</Handle>").c_str());
  }
  void Close(int aHandle) {
    const Result closed = Call("CLOSE", Request(aHandle, ""));
    EXPECT_EQ(closed.status, 0) << closed.error;
  }
  // Opens a device, makes the row's call with its handle and closes the device.
  Result WithDevice(const std::string& aConnection, const std::string& aParameters,
                    const std::function<Result(int)>& aCall) {
    const int handle = Open(aConnection, aParameters);
    const Result result = aCall(handle);
    Close(handle);
    return result;
  }
  // The same on the test's printer with the ESC/POS protocol and aParameters.
  Result OnPrinter(const std::function<Result(int)>& aCall, const std::string& aParameters = "") {
    return WithDevice(PrinterConnection(), kEscPos + aParameters, aCall);
  }

  // A request of the samples folder with the handle filled in.
  static std::string Sample(const std::string& aName, int aHandle) {
    return Replaced(ReadFileBytes(fs::path(ZQRP_SOURCE_DIR) / "samples" / aName), "{{HANDLE}}",
                    std::to_string(aHandle));
  }

  // Writes a file of the rows into the folder of files, in pieces of aPiece repeated aCount times
  // after aHead (a file of many megabytes never sits whole in memory).
  fs::path MakeFile(const std::string& aName, const std::string& aHead,
                    const std::string& aPiece = "", std::size_t aCount = 0,
                    const std::string& aTail = "") {
    const fs::path path = fFiles / aName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << aHead;
    for (std::size_t i = 0; i < aCount; ++i) out << aPiece;
    out << aTail;
    fMade.insert(path);
    return path;
  }

  // OPEN, PRINTNFR and CLOSE on the test's printer: the library still works after the row.
  void ValidRound(const std::string& aRow) {
    const std::string mark = "VALID ROUND " + std::to_string(++fRounds);
    const int handle = Open(PrinterConnection(), kEscPos);
    const Result printed = Call("PRINTNFR", NFReceipt(handle, TextLine(mark)));
    EXPECT_EQ(printed.status, 0) << aRow << ": " << printed.error;
    EXPECT_TRUE(fPrinter.WaitFor(mark)) << aRow;
    Close(handle);
  }

  // The entries that appeared since the last look and have no place there: in the home anything
  // outside the library's log, counters and mail-queue folders or named with a control character,
  // beside the home anything at all, and among the rows' files anything the rows did not make.
  std::vector<std::string> StrayEntries() {
    std::vector<std::string> stray;
    const auto look = [&](const fs::path& aEntry, bool aAllowed) {
      if (fKnown.insert(aEntry).second && !aAllowed) stray.push_back(aEntry.string());
    };
    for (const fs::path& entry : Listing(fHome, true)) {
      const fs::path relative = entry.lexically_relative(fHome);
      const std::string top = relative.begin()->string();
      look(entry, (top == "LogFiles" || top == "VeltoCounters" || top == "VeltoMailQueue") &&
                      !HasControlCharacter(relative.string()));
    }
    for (const fs::path& entry : Listing(fHome.parent_path(), false)) look(entry, entry == fHome);
    for (const fs::path& entry : Listing(fFiles, true)) look(entry, fMade.contains(entry));
    return stray;
  }

 private:
  RecordingPrinter fPrinter;
  fs::path fHome;
  fs::path fFiles;
  std::set<fs::path> fMade;
  std::set<fs::path> fKnown;
  int fRounds = 0;
};

struct Row {
  std::string name;
  std::function<Result(Bench&)> run;
  int status;
  std::string error;
  // Further checks of the row's result, if any.
  std::function<void(Bench&, const Result&)> check = nullptr;
};

// A UTF-16 request through the BSTR exports, as a POS application sends it.
Result CallUtf16(const char* aExport, const std::u16string& aXml) {
  const Outcome outcome = Library::Instance().CallWide(aExport, aXml);
  return {outcome.status, Narrow(outcome.output), Narrow(outcome.error)};
}

// aBefore, the code unit aUnit and aAfter in UTF-16: aUnit is at the position of aBefore's
// length when aBefore is ASCII.
std::u16string WithUnit(const std::string& aBefore, char16_t aUnit, const std::string& aAfter) {
  return Wide(aBefore) + aUnit + Wide(aAfter);
}

std::vector<Row> Rows() {
  // A receipt of the samples with one change.
  const auto receipt = [](const std::string& aFrom, const std::string& aTo,
                          const std::string& aParameters = "") {
    return [=](Bench& aBench) {
      return aBench.OnPrinter(
          [&](int aHandle) {
            return Call("PRINTFR",
                        Replaced(Bench::Sample("demo-receipt.xml", aHandle), aFrom, aTo));
          },
          aParameters);
    };
  };
  // A non-fiscal receipt of these lines on the test's printer (with these OPEN parameters).
  const auto nonFiscal = [](const std::string& aLines, const std::string& aParameters = "",
                            const std::string& aBefore = "") {
    return [=](Bench& aBench) {
      return aBench.OnPrinter(
          [&](int aHandle) { return Call("PRINTNFR", Bench::NFReceipt(aHandle, aLines, aBefore)); },
          aParameters);
    };
  };
  // OPEN with this log id on the test's printer (closed again when it opens).
  const auto openWithLogId = [](const std::string& aLogId) {
    return [=](Bench& aBench) {
      const Result opened =
          Call("OPEN", Bench::OpenXml(aBench.PrinterConnection(), kEscPos, aLogId));
      if (opened.status == 0)
        aBench.Close(std::atoi(Between(opened.output, "<Handle>", "</Handle>").c_str()));
      return opened;
    };
  };
  // A non-fiscal receipt printed with a layout file of the rows.
  const auto withLayout = [](const std::string& aFile, const std::string& aHead,
                             const std::string& aPiece = "", std::size_t aCount = 0,
                             const std::string& aTail = "") {
    return [=](Bench& aBench) {
      const fs::path layout = aBench.MakeFile(aFile, aHead, aPiece, aCount, aTail);
      return aBench.OnPrinter([&](int aHandle) {
        return Call("PRINTNFR", Bench::NFReceipt(aHandle, TextLine("LAYOUT " + aFile),
                                                 "<Layout>" + layout.string() + "</Layout>"));
      });
    };
  };
  // A non-fiscal receipt whose first line is a picture file of the rows.
  const auto withPicture = [](const std::string& aFile, const std::string& aBytes) {
    return [=](Bench& aBench) {
      const fs::path picture = aBench.MakeFile(aFile, aBytes);
      return aBench.OnPrinter([&](int aHandle) {
        return Call("PRINTNFR",
                    Bench::NFReceipt(aHandle, ImageLine(picture) + TextLine("AFTER " + aFile)));
      });
    };
  };
  // The text line of NFLine inside aDepth nested If items that all hold.
  const auto nestedIfs = [](std::size_t aDepth) {
    return Repeated("<If Value1=\"a\" Operator=\"eq\" Value2=\"a\">", aDepth) +
           "<Text>{{Value}}</Text>" + Repeated("</If>", aDepth);
  };
  const auto pictureError = [](const std::string& aFile, const std::string& aReason) {
    return "Cannot read the BMP file " + (FilesFolder() / aFile).string() + ": " + aReason;
  };
  const std::string numbered =
      "<NumberingSequence>Store,Till</NumberingSequence><XZReport>true</XZReport>";
  const std::string badLogId = "Log file name [ZQRP_GENERIC_10_";
  const std::string badLogIdEnd =
      "] is not valid: Driver and LogId must not contain \"/\", \"\\\", \"..\" or control "
      "characters";
  // An ePOS-Print printer on the test HTTP server answering every request with aResponse.
  const auto eposPrinter = [](HttpResponse aResponse, int aReadTimeout) {
    return [=](Bench& aBench) {
      HttpTestServer server([=](const HttpRequest&) { return aResponse; });
      return aBench.WithDevice(
          "<Type>HTTP</Type><Address>127.0.0.1</Address><Port>" + std::to_string(server.Port()) +
              "</Port><ConnectTimeout>1000</ConnectTimeout><ReadTimeout>" +
              std::to_string(aReadTimeout) + "</ReadTimeout>",
          "<Protocol>epos</Protocol>", [](int aHandle) {
            return Call("PRINTNFR", Bench::NFReceipt(aHandle, TextLine("EPOS")));
          });
    };
  };
  const auto endlessPrinter = [](EndlessPrinter::Mode aMode) {
    return [=](Bench& aBench) {
      EndlessPrinter printer(aMode);
      return aBench.WithDevice(Bench::Tcp(printer.Port()), kEscPos, [](int aHandle) {
        return Call("PRINTNFR", Bench::NFReceipt(aHandle, TextLine("ENDLESS")));
      });
    };
  };
  // A request in UTF-16 with one code unit after a head of ASCII text.
  const std::string openHead = "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Bad";
  const std::string surrogateHead = "<r><NFReceipt><Lines><Text><Value>SUR";
  const auto surrogate = [surrogateHead](char16_t aUnit) {
    return [=](Bench& aBench) {
      return aBench.OnPrinter([&](int aHandle) {
        return CallUtf16("PRINTNFR",
                         WithUnit(surrogateHead, aUnit,
                                  "ROGATE</Value><Alignment>left</Alignment></Text></Lines>"
                                  "</NFReceipt><Handle>" +
                                      std::to_string(aHandle) + "</Handle></r>"));
      });
    };
  };
  HttpResponse endless;
  endless.stream = true;
  HttpResponse silent;
  silent.silent = true;
  HttpResponse trickle;
  trickle.stream = true;
  trickle.streamPause = std::chrono::milliseconds(50);

  return {
      // Request texts.
      {"a request of 20 MB",
       [](Bench& aBench) {
         return aBench.OnPrinter([](int aHandle) {
           return Call("PRINTNFR",
                       Bench::NFReceipt(aHandle, TextLine(std::string(20 * 1024 * 1024, 'x'))));
         });
       },
       0, "",
       [](Bench& aBench, const Result&) {
         // The text line is cut to the line's 46 characters.
         EXPECT_TRUE(aBench.Printer().WaitFor(std::string(46, 'x') + "\r\n"));
         EXPECT_EQ(aBench.Printer().Received().find(std::string(47, 'x')), std::string::npos);
       }},
      {"100,000 nested elements",
       nonFiscal("<Text><Value>" + Repeated("<a>", 100000) + "x" + Repeated("</a>", 100000) +
                 "</Value><Alignment>left</Alignment></Text>"),
       -1,
       "Error in processing node Value as string.\r\nThe element holds child elements instead of "
       "text"},
      {"a NUL character in the middle",
       [=](Bench& aBench) {
         return CallUtf16(
             "OPEN", WithUnit(openHead, u'\0',
                              "Input</LogId><Connection>" + aBench.PrinterConnection() +
                                  "</Connection><Parameters>" + kEscPos + "</Parameters></r>"));
       },
       -1,
       "The request text contains a NUL character at position " + std::to_string(openHead.size())},
      {"a request of only a byte-order mark", [](Bench&) { return CallUtf16("OPEN", u"\uFEFF"); },
       -1, "XML parse error: No document element found (line 1, column 2)"},
      {"an unpaired high surrogate", surrogate(0xD83D), -1,
       "The request text is not valid UTF-16: unpaired surrogate at position " +
           std::to_string(surrogateHead.size())},
      {"an unpaired low surrogate", surrogate(0xDE00), -1,
       "The request text is not valid UTF-16: unpaired surrogate at position " +
           std::to_string(surrogateHead.size())},

      // Numbers beyond their ranges.
      {"an amount beyond 64 bits",
       receipt("<Price>1.20</Price>", "<Price>99999999999999999999999</Price>"), -1,
       "Error in processing node Price as currency.\r\n'99999999999999999999999' is not a valid "
       "currency value"},
      {"amounts whose sum is beyond 64 bits",
       [](Bench& aBench) {
         return aBench.OnPrinter([](int aHandle) {
           std::string xml = Bench::Sample("demo-receipt.xml", aHandle);
           xml = Replaced(xml, "<Amount>2.40</Amount>", "<Amount>900000000000000</Amount>");
           xml = Replaced(xml, "<Amount>1.80</Amount>", "<Amount>900000000000000</Amount>");
           return Call("PRINTFR", xml);
         });
       },
       -1, "Amount out of range"},
      {"a quantity of 10^20",
       receipt("<Quantity>2</Quantity>", "<Quantity>100000000000000000000</Quantity>"), -1,
       "Error in processing node Quantity as currency.\r\n'100000000000000000000' is not a valid "
       "currency value"},
      {"a quantity of 1E20", receipt("<Quantity>2</Quantity>", "<Quantity>1E20</Quantity>"), -1,
       "Error in processing node Quantity as currency.\r\n'1E20' is not a valid currency value"},
      {"drawer number -1",
       [](Bench& aBench) {
         return aBench.OnPrinter([](int aHandle) {
           return Call("OPENDR", Bench::Request(aHandle, "<Drawer><Number>-1</Number></Drawer>"));
         });
       },
       0, "",
       // The generic driver has one drawer: any number opens it.
       [](Bench& aBench, const Result&) { EXPECT_TRUE(aBench.Printer().WaitFor("\x1bp0")); }},
      {"line length -2147483648",
       nonFiscal(TextLine("LINE"), "<LineLength>-2147483648</LineLength>"), -1,
       "LineLength [-2147483648] is not valid: a line holds 1 to 1000 characters"},
      {"line length 0", nonFiscal(TextLine("LINE"), "<LineLength>0</LineLength>"), -1,
       "LineLength [0] is not valid: a line holds 1 to 1000 characters"},
      {"line length 2147483647", nonFiscal(TextLine("LINE"), "<LineLength>2147483647</LineLength>"),
       -1, "LineLength [2147483647] is not valid: a line holds 1 to 1000 characters"},
      // The size goes to the printer as the low byte of width x 16 + height - 17.
      {"text size -2147483648", nonFiscal(TextLine("SIZE MIN", "<Size>-2147483648</Size>")), 0, "",
       [](Bench& aBench, const Result&) {
         EXPECT_TRUE(
             aBench.Printer().WaitFor("\x1d!\xff\x1bM\0\x1b"
                                      "a0\x1d"
                                      "B\0\x1b-\0\x1b"
                                      "E\0SIZE MIN"s));
       }},
      {"text size 2147483647", nonFiscal(TextLine("SIZE MAX", "<Size>2147483647</Size>")), 0, "",
       [](Bench& aBench, const Result&) {
         EXPECT_TRUE(
             aBench.Printer().WaitFor("\x1d!\xfe\x1bM\0\x1b"
                                      "a0\x1d"
                                      "B\0\x1b-\0\x1b"
                                      "E\0SIZE MAX"s));
       }},
      {"text size -2147483648 on a Toshiba printer",
       [](Bench& aBench) {
         return aBench.WithDevice(
             aBench.PrinterConnection(), "<Protocol>toshiba4610</Protocol>", [](int aHandle) {
               return Call(
                   "PRINTNFR",
                   Bench::NFReceipt(aHandle, TextLine("TOSHIBA MIN", "<Size>-2147483648</Size>")));
             });
       },
       0, "",
       [](Bench& aBench, const Result&) {
         EXPECT_TRUE(aBench.Printer().WaitFor("\x1d!\xff"s));
         EXPECT_TRUE(aBench.Printer().WaitFor("TOSHIBA MIN"));
       }},
      {"text size 2147483647 on a page printer",
       [](Bench& aBench) {
         return aBench.WithDevice(
             aBench.PrinterConnection(), "<Protocol>image</Protocol>", [](int aHandle) {
               return Call(
                   "PRINTNFR",
                   Bench::NFReceipt(aHandle, TextLine("PAGE MAX", "<Size>2147483647</Size>")));
             });
       },
       0, ""},

      // Impossible dates.
      {"31 February as a receipt's date", receipt("2026-12-12T10:30:00", "2026-02-31T10:30:00"), -1,
       "Error in processing node DateTime as datetime.\r\nDateTime Format invalid: "
       "[2026-02-31T10:30:00]"},
      {"29 February of a common year as a non-fiscal receipt's date",
       nonFiscal(TextLine("DATE"), "", "<DateTime>2025-02-29T09:00:00</DateTime>"), -1,
       "Error in processing node DateTime as datetime.\r\nDateTime Format invalid: "
       "[2025-02-29T09:00:00]"},
      {"30 February as a customer's date of birth",
       receipt("<CurrencyCode>EUR</CurrencyCode>",
               "<CurrencyCode>EUR</CurrencyCode><CustomerDateOfBirth>1990-02-30"
               "</CustomerDateOfBirth>"),
       -1,
       "Error in processing node CustomerDateOfBirth as date.\r\nDate Format invalid: "
       "[1990-02-30]"},
      {"31 April as the printer's date",
       [](Bench& aBench) {
         return aBench.OnPrinter([](int aHandle) {
           return Call("SETDATETIME", Bench::Request(aHandle,
                                                     "<Parameters><DateTime>2026-04-31T10:00:00"
                                                     "</DateTime></Parameters>"));
         });
       },
       -1, "DateTime Format invalid: [2026-04-31T10:00:00]"},
      {"31 June as the start of a journal report",
       [](Bench& aBench) {
         return aBench.OnPrinter([](int aHandle) {
           return Call("EJREPORT",
                       Bench::Request(aHandle,
                                      "<EJReport><ReportType>ZReport</ReportType>"
                                      "<ReportDestination>Printer</ReportDestination><StartDate>"
                                      "2026-06-31T00:00:00</StartDate><EndDate>"
                                      "2026-07-01T00:00:00</EndDate></EJReport>"));
         });
       },
       -1, "DateTime Format invalid: [2026-06-31T00:00:00]"},

      // Layout files.
      {"a layout that names itself as its styles", withLayout("self.veltos", Layout("self")), -1,
       "Document is not a StyleLayout Document"},
      {"a layout file of 50 MB",
       withLayout("large.xml", Replaced(Layout(), "</DocumentLayout>", ""),
                  "<!-- " + std::string(1024 * 1024, 'x') + " -->\n", 50, "</DocumentLayout>"),
       0, "",
       [](Bench& aBench, const Result&) {
         EXPECT_TRUE(aBench.Printer().WaitFor("LAYOUT large.xml"));
       }},
      {"a layout's line length 2147483647",
       withLayout("wide.xml", Layout("StyleLayout", "<LineLength>2147483647</LineLength>")), -1,
       "LineLength [2147483647] of layout [" + (FilesFolder() / "wide.xml").string() +
           "] is not valid: a line holds 1 to 1000 characters"},
      {"100 nested If items in a layout",
       withLayout("ifs100.xml", Layout("StyleLayout", "", nestedIfs(100))), 0, "",
       [](Bench& aBench, const Result&) {
         EXPECT_TRUE(aBench.Printer().WaitFor("LAYOUT ifs100.xml"));
       }},
      {"100,000 nested If items in a layout",
       withLayout("ifs.xml", Layout("StyleLayout", "", nestedIfs(100000))), -1,
       "If items of Format [NFLine] are nested deeper than 100 levels"},
      {"100,000 nested elements in a layout's styles name",
       withLayout("nested.xml",
                  Layout(Repeated("<a>", 100000) + "StyleLayout" + Repeated("</a>", 100000))),
       0, "",
       [](Bench& aBench, const Result&) {
         // The name is the text of the elements: the built-in styles.
         EXPECT_TRUE(aBench.Printer().WaitFor("LAYOUT nested.xml"));
       }},

      // Picture files.
      {"a picture file that is not a picture", withPicture("text.bmp", "GIF89a, or rather not"), -1,
       pictureError("text.bmp", "not a BMP file")},
      {"a BMP whose header claims 1000 x 1000 pixels in 300 bytes",
       withPicture("short.bmp", Bmp(1000, 1000, 300, 54 + 300)), -1,
       pictureError("short.bmp", "pixel data truncated")},
      {"a BMP whose header claims 30000 x 30000 pixels",
       withPicture("huge.bmp", Bmp(30000, 30000, 300, 54 + 300)), -1,
       pictureError("huge.bmp", "picture size 30000 x 30000 too large")},
      {"a BMP whose header claims a file of 2 GB",
       withPicture("long.bmp", Bmp(8, 8, 192, 0x7FFFFFFF)), 0, "",
       [](Bench& aBench, const Result&) {
         // The size field is not read: the picture is printed, then the line after it.
         EXPECT_TRUE(aBench.Printer().WaitFor("AFTER long.bmp"));
         const std::string received = aBench.Printer().Received();
         EXPECT_LT(received.rfind("\x1b\x2a\x21"), received.find("AFTER long.bmp"));
       }},

      // Ids that become file names.
      {"log id \"../x\"", openWithLogId("../x"), -1, badLogId + "../x" + badLogIdEnd},
      {"log id \"a/b\"", openWithLogId("a/b"), -1, badLogId + "a/b" + badLogIdEnd},
      {"log id \"a\\b\"", openWithLogId("a\\b"), -1, badLogId + "a\\b" + badLogIdEnd},
      {"log id \"..\"", openWithLogId(".."), -1, badLogId + ".." + badLogIdEnd},
      {"log id of a control character",
       openWithLogId("a\x01"
                     "b"),
       -1,
       badLogId +
           "a\x01"
           "b" +
           badLogIdEnd},
      {"log id of a line feed", openWithLogId("a&#10;b"), -1, badLogId + "a\nb" + badLogIdEnd},
      {"log id of a tab", openWithLogId("a\tb"), -1, badLogId + "a\tb" + badLogIdEnd},
      {"store code \"../x\"",
       receipt("<StoreCode>0042</StoreCode>", "<StoreCode>../x</StoreCode>", numbered), -1,
       "Store code [../x] is not valid for a file name"},
      {"till code \"a/b\"",
       receipt("<TillCode>01</TillCode>", "<TillCode>a/b</TillCode>", numbered), -1,
       "Till code [a/b] is not valid for a file name"},
      {"till code \"a\\b\"",
       receipt("<TillCode>01</TillCode>", "<TillCode>a\\b</TillCode>", numbered), -1,
       "Till code [a\\b] is not valid for a file name"},
      {"till code \".\"", receipt("<TillCode>01</TillCode>", "<TillCode>.</TillCode>", numbered),
       -1, "Till code [.] is not valid for a file name"},
      {"till code of a tab",
       receipt("<TillCode>01</TillCode>", "<TillCode>&#9;</TillCode>", numbered), -1,
       "Till code [\t] is not valid for a file name"},
      {"till code of a control character",
       receipt("<TillCode>01</TillCode>", "<TillCode>a&#1;b</TillCode>", numbered), -1,
       "Till code [a\x01"
       "b] is not valid for a file name"},
      {"store code \"..\" of a Z report",
       [numbered](Bench& aBench) {
         return aBench.OnPrinter(
             [](int aHandle) {
               return Call("PRINTZR",
                           Bench::Request(aHandle,
                                          "<ZReport><StoreCode>..</StoreCode><TillCode>01"
                                          "</TillCode></ZReport>"));
             },
             numbered);
       },
       -1, "Store code [..] is not valid for a file name"},

      // Printers whose answer never ends.
      {"an ePOS-Print printer that never answers", eposPrinter(silent, 500), -1,
       "Timeout was reached Unknown"},
      {"an ePOS-Print printer whose answer trickles without end", eposPrinter(trickle, 500), -1,
       "Timeout was reached"},
      {"an ePOS-Print printer whose answer streams without end", eposPrinter(endless, 60000), -1,
       "The answer is larger than 16 MB"},
      // Printing over TCP waits for no answer: the document is written and the connection closed.
      {"a TCP printer that sends without end", endlessPrinter(EndlessPrinter::Mode::kStreams), 0,
       ""},
      {"a TCP printer that never reads nor answers",
       endlessPrinter(EndlessPrinter::Mode::kNeverReads), 0, ""},
  };
}

TEST(BadInput, EveryRowAnswersAndTheLibraryGoesOn) {
  Bench bench;
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    const Result result = row.run(bench);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.error, row.error);
    EXPECT_EQ(Between(result.output, "<Error>", "</Error>"), row.status == 0 ? "False" : "True");
    EXPECT_EQ(Between(result.output, "<ErrorText>", "</ErrorText>"), XmlText(row.error));
    if (row.check) row.check(bench, result);
    bench.ValidRound(row.name);
    EXPECT_EQ(bench.StrayEntries(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zqrp_abi
