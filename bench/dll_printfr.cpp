// The 30-line PRINTFR through the library's exports against a loopback printer, as a plain
// program for both systems (Linux, and Windows under Wine), so that the two builds are timed
// by the same code in one run:
//   zqrp_dll_bench LIBRARY [ROUNDS] [RECEIPTS]
// prints the median time of one receipt over the rounds, in microseconds, then every round's.
#ifdef _WIN32
#include <winsock2.h>
// after winsock2.h
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: zqrp_dll_bench LIBRARY [ROUNDS] [RECEIPTS]\n", stderr);
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const int receipts = argc > 3 ? std::atoi(argv[3]) : 300;
  const zqrp_bench::Library library(argv[1]);
  Sink printer;
  bool ok = false;
  const std::string opened = library.Call(
      "OPEN",
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Bench</LogId><Connection><Type>TCP</Type>"
      "<Address>127.0.0.1</Address><Port>" +
          std::to_string(printer.Port()) +
          "</Port></Connection><Parameters><Protocol>escpos</Protocol></Parameters></r>",
      ok);
  if (!ok) {
    std::fprintf(stderr, "OPEN failed: %s\n", opened.c_str());
    return 1;
  }
  const std::string handle = zqrp_bench::Between(opened, "<Handle>", "</Handle>");
  const std::string request =
      "<r><Handle>" + handle + "</Handle><Parameters/>" + zqrp_bench::Receipt() + "</r>";
  std::vector<double> perReceipt;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < receipts; ++i) {
      const std::string output = library.Call("PRINTFR", request, ok);
      if (!ok) {
        std::fprintf(stderr, "PRINTFR failed: %s\n", output.c_str());
        return 1;
      }
    }
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    perReceipt.push_back(elapsed.count() / receipts);
  }
  library.Call("CLOSE", "<r><Handle>" + handle + "</Handle></r>", ok);
  std::vector<double> sorted = perReceipt;
  std::sort(sorted.begin(), sorted.end());
  std::printf("%.1f", sorted[sorted.size() / 2]);
  for (const double value : perReceipt) std::printf(" %.1f", value);
  std::printf("\n");
  return 0;
}
