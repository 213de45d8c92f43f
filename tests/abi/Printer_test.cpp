#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Library.h"
#include "ToolProcess.h"

namespace {

using namespace std::string_literals;
using zqrp_abi::ReadFileBytes;

// `zqrp printer` in a child process with the given options (on a free loopback port unless they
// hold --pty), writing into a folder of this process, ended with SIGTERM.
class VirtualPrinter {
 public:
  VirtualPrinter(const std::string& aName, const std::vector<std::string>& aOptions)
      : fDir(std::filesystem::path(::testing::TempDir()) /
             (aName + "_" + std::to_string(getpid()))),
        fProcess(Arguments(fDir, aOptions)) {
    const std::string line = Line();
    const std::string prefix = "listening on ";
    if (line.starts_with(prefix))
      fWhere = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    std::sscanf(fWhere.c_str(), "127.0.0.1:%d", &fPort);
  }
  ~VirtualPrinter() {
    fProcess.Stop();
    std::filesystem::remove_all(fDir);
  }
  VirtualPrinter(const VirtualPrinter&) = delete;
  VirtualPrinter& operator=(const VirtualPrinter&) = delete;

  int Port() const { return fPort; }
  // What the printer listens on: HOST:PORT, or the path of its pseudo-terminal.
  const std::string& Where() const { return fWhere; }
  const std::filesystem::path& Dir() const { return fDir; }
  // The next line the printer prints; empty when none comes within 20 s.
  std::string Line() { return fProcess.Line(); }
  // Ends the printer; answers its wait status.
  int Stop() { return fProcess.Stop(); }

 private:
  // The command line of a printer writing into aDir, which is emptied first.
  static std::vector<std::string> Arguments(const std::filesystem::path& aDir,
                                            const std::vector<std::string>& aOptions) {
    std::filesystem::remove_all(aDir);
    std::vector<std::string> arguments = {ZQRP_ZQRP_PATH, "printer", "--out", aDir.string()};
    if (std::find(aOptions.begin(), aOptions.end(), "--pty") == aOptions.end()) {
      arguments.insert(arguments.end(), {"--listen", "127.0.0.1:0"});
    }
    arguments.insert(arguments.end(), aOptions.begin(), aOptions.end());
    return arguments;
  }

  std::filesystem::path fDir;
  zqrp::test::ToolProcess fProcess;
  std::string fWhere;
  int fPort = 0;
};

// A TCP client of the printer.
class Client {
 public:
  explicit Client(int aPort) : fSocket(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(aPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    fConnected = connect(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { close(fSocket); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Send(const std::string& aBytes) {
    return fConnected &&
           write(fSocket, aBytes.data(), aBytes.size()) == static_cast<ssize_t>(aBytes.size());
  }
  // One HTTP answer: its head and the body of its Content-Length; empty when none comes.
  std::string Answer() {
    while (fBuffer.find("\r\n\r\n") == std::string::npos && Receive()) {
    }
    const auto headEnd = fBuffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) return {};
    const auto length = fBuffer.find("Content-Length: ");
    const std::size_t size =
        length < headEnd ? std::stoul(fBuffer.substr(length + 16)) : std::size_t{0};
    while (fBuffer.size() < headEnd + 4 + size && Receive()) {
    }
    const std::string answer = fBuffer.substr(0, headEnd + 4 + size);
    fBuffer.erase(0, answer.size());
    return answer;
  }
  // Whether the printer closed the connection (within 10 s) with nothing more to read.
  bool Closed() { return fBuffer.empty() && !Receive(); }

 private:
  bool Receive() {
    pollfd entry{fSocket, POLLIN, 0};
    if (poll(&entry, 1, 10000) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fSocket, buffer, sizeof buffer);
    if (n <= 0) return false;
    fBuffer.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fSocket;
  bool fConnected = false;
  std::string fBuffer;
};

bool SendJob(int aPort, const std::string& aBytes) {
  Client client(aPort);
  return client.Send(aBytes);
}

std::string Hex(std::size_t aNumber) {
  char text[32];
  std::snprintf(text, sizeof text, "%zx", aNumber);
  return text;
}

bool IsPng(const std::filesystem::path& aPath) {
  return ReadFileBytes(aPath).substr(0, 8) == "\x89PNG\r\n\x1A\n";
}

TEST(ZqrpPrinter, RecordsAndDecodesEachJob) {
  VirtualPrinter printer("zqrp_printer", {});
  ASSERT_NE(printer.Port(), 0);

  const std::string receipt =
      "\x1B@\r\n\x1D!\x11\x1B\x61\x31\x1B\x45\x01TOTALE\r\n\x1D!\x00\x1B\x45\x00\x1B\x61\x30"
      "Caff\x8A\r\n\x1D\x6B\x43\x0C"
      "800123456789\r\n\x1Bp000\x1DVA2"s;
  ASSERT_TRUE(SendJob(printer.Port(), receipt));
  EXPECT_EQ(printer.Line(), "job 1: " + std::to_string(receipt.size()) + " bytes\n");
  ASSERT_TRUE(SendJob(printer.Port(), "RIGA 1\r\nRIGA 2\r\n"));
  EXPECT_EQ(printer.Line(), "job 2: 16 bytes\n");

  const int status = printer.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto& dir = printer.Dir();
  EXPECT_EQ(ReadFileBytes(dir / "job-1.bin"), receipt);
  EXPECT_EQ(ReadFileBytes(dir / "job-1.txt"),
            "\n[B   2x2]                   TOTALE\n"
            "          Caff\xC3\xA8\n"
            "          <EAN13 800123456789>\n\n"
            "          <drawer>\n"
            "          ----- cut -----\n");
  EXPECT_EQ(ReadFileBytes(dir / "job-2.txt"), "          RIGA 1\n          RIGA 2\n");
  for (const char* name : {"job-1.png", "job-2.png"}) EXPECT_TRUE(IsPng(dir / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(dir / "job-3.bin"));
}

TEST(ZqrpPrinter, ListensOnAHostName) {
  // A later --listen replaces the loopback address the fixture gives.
  VirtualPrinter printer("zqrp_printer_name", {"--listen", "localhost:0"});
  ASSERT_TRUE(printer.Where().starts_with("localhost:")) << printer.Where();
  const int port = std::stoi(printer.Where().substr(10));
  ASSERT_TRUE(SendJob(port, "RIGA 1\r\n"));  // to 127.0.0.1
  EXPECT_EQ(printer.Line(), "job 1: 8 bytes\n");
  EXPECT_EQ(ReadFileBytes(printer.Dir() / "job-1.txt"), "          RIGA 1\n");
}

TEST(ZqrpPrinter, ToshibaJobsOverTcp) {
  VirtualPrinter printer("zqrp_printer_toshiba", {"--protocol", "toshiba4610"});
  ASSERT_NE(printer.Port(), 0);
  const std::string receipt =
      "\x1B@\r\n\x1B\x32\x1B\x74\x01"
      "\x1B\x61\x31\x1D\x21\x00\x1B\x68\x01\x1B\x57\x01\x1B\x47\x01TOTALE\r"
      "\x1B\x61\x30\x1D\x21\x00\x1B\x68\x00\x1B\x57\x00\x1B\x47\x00"
      "Caff\x8A\r\x1B\x74\x14\xCA\xC1\xCB\xC7\r"
      "\x1D\x48\x02\x1D\x68\x40\x1D\x77\x03\x1D\x6B\x02"
      "800123456789\x00\x1B\x70\x30\x30\x30\x1B\x64\x03\x1B\x69"s;
  ASSERT_TRUE(SendJob(printer.Port(), receipt));
  EXPECT_EQ(printer.Line(), "job 1: " + std::to_string(receipt.size()) + " bytes\n");
  // No HTTP is looked for.
  const std::string request = "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
  ASSERT_TRUE(SendJob(printer.Port(), request));
  EXPECT_EQ(printer.Line(), "job 2: " + std::to_string(request.size()) + " bytes\n");

  const int status = printer.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto& dir = printer.Dir();
  EXPECT_EQ(ReadFileBytes(dir / "job-1.bin"), receipt);
  EXPECT_EQ(ReadFileBytes(dir / "job-1.txt"),
            "\n[B   2x2]                   TOTALE\n"
            "          Caff\xC3\xA8\n"
            "          \xCE\x9A\xCE\x91\xCE\x9B\xCE\x97\n"
            "          <EAN13 800123456789>\n"
            "          <drawer>\n\n\n\n"
            "          ----- cut -----\n");
  EXPECT_EQ(ReadFileBytes(dir / "job-2.txt"),
            "          POST / HTTP/1.1\n          Content-Length: 0\n\n");
  EXPECT_TRUE(IsPng(dir / "job-1.png"));
}

// Writes aBytes to the pseudo-terminal at aPath, opened as a program opens a serial port (its
// line settings left as they are), and closes it unless aKeepOpen; answers the descriptor kept
// open, or 0.
int WriteToTerminal(const std::string& aPath, const std::string& aBytes, bool aKeepOpen = false) {
  const int fd = open(aPath.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  const bool written =
      write(fd, aBytes.data(), aBytes.size()) == static_cast<ssize_t>(aBytes.size());
  if (aKeepOpen && written) return fd;
  close(fd);
  return written ? 0 : -1;
}

TEST(ZqrpPrinter, PseudoTerminalJobsEndAtACutOrAfterAGap) {
  VirtualPrinter printer("zqrp_printer_pty", {"--pty"});
  ASSERT_TRUE(printer.Where().starts_with("/dev/")) << printer.Where();
  // Every byte a terminal line would translate or take as a control character.
  const std::string first = "\x1B@RI\x11\x13\xFFGA\r\n\x1DVA\x03"s;
  const std::string second = "SECONDA\r\n";
  const int fd = WriteToTerminal(printer.Where(), first + second, true);
  ASSERT_GT(fd, 0);
  EXPECT_EQ(printer.Line(), "job 1: " + std::to_string(first.size()) + " bytes\n");
  EXPECT_EQ(printer.Line(), "job 2: " + std::to_string(second.size()) + " bytes\n");
  close(fd);
  // Opened again, and closed at once after the job.
  const std::string third = "TERZA\r\n";
  ASSERT_EQ(WriteToTerminal(printer.Where(), third), 0);
  EXPECT_EQ(printer.Line(), "job 3: " + std::to_string(third.size()) + " bytes\n");

  const int status = printer.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto& dir = printer.Dir();
  EXPECT_EQ(ReadFileBytes(dir / "job-1.bin"), first);
  EXPECT_EQ(ReadFileBytes(dir / "job-1.txt"),
            "          <unknown 0x11>\n"
            "          <unknown 0x13>\n"
            "          RI\xC2\xA0GA\n"
            "          ----- cut -----\n");
  EXPECT_EQ(ReadFileBytes(dir / "job-2.bin"), second);
  EXPECT_EQ(ReadFileBytes(dir / "job-2.txt"), "          SECONDA\n");
  EXPECT_EQ(ReadFileBytes(dir / "job-3.bin"), third);
  EXPECT_EQ(ReadFileBytes(dir / "job-3.txt"), "          TERZA\n");
  for (const char* name : {"job-1.png", "job-2.png", "job-3.png"}) {
    EXPECT_TRUE(IsPng(dir / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "job-4.bin"));
}

TEST(ZqrpPrinter, PseudoTerminalToshibaJobs) {
  VirtualPrinter printer("zqrp_printer_pty_toshiba", {"--pty", "--protocol", "toshiba4610"});
  ASSERT_TRUE(printer.Where().starts_with("/dev/")) << printer.Where();
  // The raster's data holds the bytes of a cut command, which end nothing.
  const std::string first =
      "\x1B@\r\n\x1B\x32RIGA\r\x1B\x2A\x00\x01\x01\x1B\x69\x1B\x69\x1B\x69\x1B\x69\r\n"
      "\x1B\x64\x03\x1B\x69"s;
  const std::string second = "DOPO\r";
  ASSERT_EQ(WriteToTerminal(printer.Where(), first + second), 0);
  EXPECT_EQ(printer.Line(), "job 1: " + std::to_string(first.size()) + " bytes\n");
  EXPECT_EQ(printer.Line(), "job 2: " + std::to_string(second.size()) + " bytes\n");
  printer.Stop();
  EXPECT_EQ(ReadFileBytes(printer.Dir() / "job-1.bin"), first);
  EXPECT_EQ(ReadFileBytes(printer.Dir() / "job-1.txt"),
            "\n          RIGA\n          <image 8 x 8>\n\n\n\n          ----- cut -----\n");
  EXPECT_EQ(ReadFileBytes(printer.Dir() / "job-2.txt"), "          DOPO\n");
}

TEST(ZqrpPrinter, OptionsThatDoNotGoTogether) {
  const std::vector<std::vector<std::string>> cases = {
      {"--pty", "--epos"},
      {"--pty", "--listen", "127.0.0.1:0"},
      {"--protocol", "toshiba4610", "--epos"},
      {"--protocol", "star"},
  };
  for (const auto& options : cases) {
    VirtualPrinter printer("zqrp_printer_bad_options", options);
    EXPECT_EQ(printer.Where(), "") << options[1];
    const int status = printer.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << options[1] << " " << status;
  }
}

// ePOS-Print.

const std::string kServicePath = "/cgi-bin/epos/service.cgi";

std::string EPosRequest(const std::string& aCommands) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header>"
         "<parameter xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\">"
         "<devid>TMT30</devid><timeout>10000</timeout></parameter></s:Header><s:Body>"
         "<epos-print xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\">" +
         aCommands + "</epos-print></s:Body></s:Envelope>";
}

std::string Post(const std::string& aPath, const std::string& aBody,
                 const std::string& aHeaders = "") {
  return "POST " + aPath +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
         "Content-Length: " +
         std::to_string(aBody.size()) + "\r\n" + aHeaders + "\r\n" + aBody;
}

std::string EPosAnswer(const std::string& aSuccess, const std::string& aCode,
                       const std::string& aConnection = "") {
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
      "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><response "
      "xmlns=\"http://www.epson-pos.com/schemas/2011/03/epos-print\" success=\"" +
      aSuccess + "\" code=\"" + aCode +
      "\" status=\"251658262\" battery=\"0\"/></s:Body></s:Envelope>";
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + aConnection + "\r\n" + body;
}

const std::string kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
    "10\r\n\r\nNot Found\n";

const std::string kTextAttributes =
    "lang=\"\" font=\"font_a\" smooth=\"true\" dw=\"false\" dh=\"false\" width=\"1\" "
    "height=\"1\" reverse=\"false\" em=\"false\" ul=\"false\" align=\"left\"";

TEST(ZqrpPrinter, EPosRequestsOnOneConnection) {
  VirtualPrinter printer("zqrp_printer_epos", {"--epos"});
  ASSERT_NE(printer.Port(), 0);
  const std::string first = EPosRequest(
      "<text " + kTextAttributes +
      ">Caff\xC3\xA8</text><feed/>"
      "<text lang=\"\" font=\"font_a\" smooth=\"true\" dw=\"false\" dh=\"false\" width=\"2\" "
      "height=\"2\" reverse=\"false\" em=\"true\" ul=\"false\" align=\"center\">TOTALE</text>"
      "<feed/><barcode type=\"ean13\" hri=\"below\" font=\"font_a\" width=\"3\" height=\"65\" "
      "align=\"center\" rotate=\"false\">800123456789</barcode><feed/>"
      "<symbol type=\"qrcode_model_2\" width=\"7\" height=\"65\" align=\"center\" "
      "rotate=\"false\">https://x.it/?a=1</symbol><feed/>"
      "<hline x1=\"0\" x2=\"576\" style=\"thin\"/><feed/>"
      "<image width=\"16\" height=\"16\" align=\"left\">"
      "wAPAAwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=</image>"
      "<logo key1=\"32\" key2=\"33\" align=\"center\"/>"
      "<pulse drawer=\"drawer_1\" time=\"pulse_100\"/><cut type=\"feed\"/>");
  const std::string second = EPosRequest("<text " + kTextAttributes + ">RIGA</text><feed/>");
  {
    Client client(printer.Port());
    ASSERT_TRUE(client.Send(Post(kServicePath, first)));
    EXPECT_EQ(client.Answer(), EPosAnswer("true", ""));
    EXPECT_EQ(printer.Line(), "job 1: " + std::to_string(first.size()) + " bytes\n");
    // The same connection, with the query a browser's ePOS-Print client adds.
    ASSERT_TRUE(client.Send(Post(kServicePath + "?devid=local_printer&timeout=10000", second)));
    EXPECT_EQ(client.Answer(), EPosAnswer("true", ""));
    EXPECT_EQ(printer.Line(), "job 2: " + std::to_string(second.size()) + " bytes\n");
    ASSERT_TRUE(client.Send(Post("/other", second)));
    EXPECT_EQ(client.Answer(), kNotFound);
    // Chunked, and the end of the connection.
    ASSERT_TRUE(client.Send("POST " + kServicePath +
                            " HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n"
                            "\r\n5\r\n" +
                            second.substr(0, 5) + "\r\n" + Hex(second.size() - 5) + "\r\n" +
                            second.substr(5) + "\r\n0\r\n\r\n"));
    EXPECT_EQ(client.Answer(), EPosAnswer("true", "", "Connection: close\r\n"));
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(printer.Line(), "job 3: " + std::to_string(second.size()) + " bytes\n");
  }
  const int status = printer.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  const auto& dir = printer.Dir();
  EXPECT_EQ(ReadFileBytes(dir / "job-1.xml"), first);
  EXPECT_EQ(ReadFileBytes(dir / "job-1.txt"),
            "          Caff\xC3\xA8\n"
            "[B   2x2]                   TOTALE\n"
            "                        <EAN13 800123456789>\n"
            "[B   2x2]\n"
            "                       <QR https://x.it/?a=1>\n"
            "[B   2x2]\n"
            "          ------------------------------------------------\n"
            "          <image 16 x 16>\n"
            "                            <logo 32 33>\n"
            "          <drawer>\n"
            "          ----- cut -----\n");
  EXPECT_EQ(ReadFileBytes(dir / "job-2.xml"), second);
  EXPECT_EQ(ReadFileBytes(dir / "job-2.txt"), "          RIGA\n");
  EXPECT_EQ(ReadFileBytes(dir / "job-3.xml"), second);
  for (const char* name : {"job-1.png", "job-2.png", "job-3.png"}) {
    EXPECT_TRUE(IsPng(dir / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "job-1.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "job-4.xml"));
}

TEST(ZqrpPrinter, EPosFailureCode) {
  VirtualPrinter printer("zqrp_printer_epos_fail", {"--epos", "--epos-fail", "EPTR_COVER_OPEN"});
  ASSERT_NE(printer.Port(), 0);
  const std::string request = EPosRequest("<text>A</text><feed/>");
  Client client(printer.Port());
  ASSERT_TRUE(client.Send(Post(kServicePath, request)));
  EXPECT_EQ(client.Answer(), EPosAnswer("false", "EPTR_COVER_OPEN"));
  EXPECT_EQ(printer.Line(), "job 1: " + std::to_string(request.size()) + " bytes\n");
  EXPECT_EQ(ReadFileBytes(printer.Dir() / "job-1.txt"), "          A\n");
}

TEST(ZqrpPrinter, EPosAndEscPosOnTheSamePort) {
  VirtualPrinter printer("zqrp_printer_both", {});
  ASSERT_NE(printer.Port(), 0);
  ASSERT_TRUE(SendJob(printer.Port(), "RIGA 1\r\n"));
  EXPECT_EQ(printer.Line(), "job 1: 8 bytes\n");
  const std::string request = EPosRequest("<text>RIGA 2</text><feed/>");
  {
    Client client(printer.Port());
    ASSERT_TRUE(client.Send(Post("/", "") + Post(kServicePath, request)));
    EXPECT_EQ(client.Answer(), kNotFound);
    EXPECT_EQ(client.Answer(), EPosAnswer("true", ""));
    EXPECT_EQ(printer.Line(), "job 2: " + std::to_string(request.size()) + " bytes\n");
  }
  // A kept-alive connection gives way to the next client.
  Client idle(printer.Port());
  ASSERT_TRUE(idle.Send(Post(kServicePath, request)));
  EXPECT_EQ(idle.Answer(), EPosAnswer("true", ""));
  EXPECT_EQ(printer.Line(), "job 3: " + std::to_string(request.size()) + " bytes\n");
  ASSERT_TRUE(SendJob(printer.Port(), "RIGA 3\r\n"));
  EXPECT_EQ(printer.Line(), "job 4: 8 bytes\n");
  EXPECT_TRUE(idle.Closed());

  const auto& dir = printer.Dir();
  EXPECT_EQ(ReadFileBytes(dir / "job-1.txt"), "          RIGA 1\n");
  EXPECT_EQ(ReadFileBytes(dir / "job-2.txt"), "          RIGA 2\n");
  EXPECT_EQ(ReadFileBytes(dir / "job-4.bin"), "RIGA 3\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "job-2.bin"));
}

TEST(ZqrpPrinter, EPosMalformedRequests) {
  VirtualPrinter printer("zqrp_printer_epos_bad", {"--epos"});
  ASSERT_NE(printer.Port(), 0);
  {
    // Not XML: a job all the same, whose text says so.
    Client client(printer.Port());
    ASSERT_TRUE(client.Send(Post(kServicePath, "<epos-print>")));
    EXPECT_EQ(client.Answer(), EPosAnswer("true", ""));
    EXPECT_EQ(printer.Line(), "job 1: 12 bytes\n");
  }
  EXPECT_EQ(ReadFileBytes(printer.Dir() / "job-1.txt"),
            "          <XML parse error: Start-end tags mismatch (line 1, column 12)>\n");
  {
    Client client(printer.Port());
    ASSERT_TRUE(client.Send("\x1B@RIGA\r\n"));
    EXPECT_EQ(client.Answer(),
              "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
              "Content-Length: 12\r\nConnection: close\r\n\r\nBad Request\n");
    EXPECT_TRUE(client.Closed());
  }
  EXPECT_FALSE(std::filesystem::exists(printer.Dir() / "job-2.txt"));
}

}  // namespace
