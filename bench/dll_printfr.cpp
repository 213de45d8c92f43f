// The 30-line PRINTFR through the library's exports against a loopback printer, as a plain
// program for both systems (Linux, and Windows under Wine), so that the two builds are timed
// by the same code in one run:
//   zqrp_dll_bench LIBRARY [ROUNDS] [RECEIPTS]
// prints the median time of one receipt over the rounds, in microseconds, then every round's.
// With ZQRP_BENCH_TRANSPORT naming a connection library (the tests' stand-in transport, which
// takes the bytes and drops them) the receipts go through it instead of a socket: the
// library's own work, without the system's network.
// The printer is a thread of the program, or the one of ZQRP_BENCH_PRINTER_PORT when it is set:
//   zqrp_dll_bench --printer
// runs such a printer alone, printing its port, so that both builds can be timed against the
// same native printer (under Wine a printer thread's own socket calls would be timed too).
//   zqrp_dll_bench --connections [ROUNDS] [COUNT]
// times, in the same way, the bare connection a receipt costs the system (a non-blocking
// socket, connect, wait, error check, no delay, a 2 KB send, close: the library's own calls
// without the library), so that the system's share of a receipt can be told from the library's.
#ifdef _WIN32
#include <winsock2.h>
// after winsock2.h
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace {

#ifdef _WIN32
using Socket = SOCKET;
void CloseSocket(Socket aSocket) {
  closesocket(aSocket);
}
#else
using Socket = int;
void CloseSocket(Socket aSocket) {
  close(aSocket);
}
#endif

// A printer on a loopback port that takes one connection after the other and drops the bytes.
class Sink {
 public:
  Sink() {
#ifdef _WIN32
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
    fListener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fListener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fListener, SOMAXCONN) != 0 ||
        getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    fPort = ntohs(address.sin_port);
    fThread = std::thread([this] {
      char buffer[65536];
      for (;;) {
        const Socket client = accept(fListener, nullptr, nullptr);
        if (fStop) {
          CloseSocket(client);
          return;
        }
        while (recv(client, buffer, sizeof buffer, 0) > 0) {
        }
        CloseSocket(client);
      }
    });
  }
  ~Sink() {
    fStop = true;
    // Wake the accept with a last connection.
    const Socket wake = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(fPort));
    connect(wake, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fThread.join();
    CloseSocket(wake);
    CloseSocket(fListener);
  }
  int Port() const {
    return fPort;
  }

 private:
  Socket fListener;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::thread fThread;
};

// One connection as the library makes it for a receipt, without the library.
bool BareConnection(int aPort, const std::string& aJob) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(aPort));
  const int on = 1;
#ifdef _WIN32
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  WSAPOLLFD poll{s, POLLOUT, 0};
  WSAPoll(&poll, 1, 1000);
  int error = 0;
  int length = sizeof error;
#else
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  pollfd wait{s, POLLOUT, 0};
  ::poll(&wait, 1, 1000);
  int error = 0;
  socklen_t length = sizeof error;
#endif
  getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  const bool sent =
      send(s, aJob.data(), static_cast<int>(aJob.size()), 0) == static_cast<int>(aJob.size());
  CloseSocket(s);
  return error == 0 && sent;
}

// Prints the median time of one unit of work over the rounds, then every round's.
template <typename Work>
bool TimeRounds(int aRounds, int aCount, Work aWork) {
  std::vector<double> perUnit;
  for (int round = 0; round < aRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < aCount; ++i) {
      if (!aWork()) return false;
    }
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    perUnit.push_back(elapsed.count() / aCount);
  }
  std::vector<double> sorted = perUnit;
  std::sort(sorted.begin(), sorted.end());
  std::printf("%.1f", sorted[sorted.size() / 2]);
  for (const double value : perUnit) std::printf(" %.1f", value);
  std::printf("\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: zqrp_dll_bench LIBRARY [ROUNDS] [RECEIPTS] | --printer\n", stderr);
    return 2;
  }
  if (std::string(argv[1]) == "--printer") {
    Sink printer;
    std::printf("%d\n", printer.Port());
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const int receipts = argc > 3 ? std::atoi(argv[3]) : 300;
#ifdef _WIN32
  WSADATA data{};
  WSAStartup(MAKEWORD(2, 2), &data);
#endif
  const char* printerPort = std::getenv("ZQRP_BENCH_PRINTER_PORT");
  std::optional<Sink> ownPrinter;
  if (!printerPort) ownPrinter.emplace();
  const int port = printerPort ? std::atoi(printerPort) : ownPrinter->Port();
  if (std::string(argv[1]) == "--connections") {
    const std::string job(2048, 'x');
    return TimeRounds(rounds, receipts, [&] { return BareConnection(port, job); }) ? 0 : 1;
  }
  const zqrp_bench::Library library(argv[1]);
  bool ok = false;
  const char* transport = std::getenv("ZQRP_BENCH_TRANSPORT");
  const std::string connection =
      transport
          ? "<Type>DLL</Type><LibraryName>" + std::string(transport) + "</LibraryName>"
          : "<Type>TCP</Type><Address>127.0.0.1</Address><Port>" + std::to_string(port) + "</Port>";
  const std::string opened = library.Call(
      "OPEN",
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Bench</LogId><Connection>" + connection +
          "</Connection><Parameters><Protocol>escpos</Protocol></Parameters></r>",
      ok);
  if (!ok) {
    std::fprintf(stderr, "OPEN failed: %s\n", opened.c_str());
    return 1;
  }
  const std::string handle = zqrp_bench::Between(opened, "<Handle>", "</Handle>");
  const std::string request =
      "<r><Handle>" + handle + "</Handle><Parameters/>" + zqrp_bench::Receipt() + "</r>";
  std::string failure;
  const bool timed = TimeRounds(rounds, receipts, [&] {
    const std::string output = library.Call("PRINTFR", request, ok);
    if (!ok) failure = output;
    return ok;
  });
  if (!timed) {
    std::fprintf(stderr, "PRINTFR failed: %s\n", failure.c_str());
    return 1;
  }
  library.Call("CLOSE", "<r><Handle>" + handle + "</Handle></r>", ok);
  return 0;
}
