#pragma once

// A TLS server in front of a plain loopback server, for tests of HTTPS clients: a certificate
// of its own for "localhost" and 127.0.0.1 (self-signed, so a client trusts it only when told
// to), made with the openssl command, and socat ending the TLS connections.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "LoopbackListener.h"

namespace zqrp::test {

class TlsFront {
 public:
  TlsFront(const std::filesystem::path& aFolder, int aBackendPort)
      : fKey(aFolder / "key.pem"), fCertificate(aFolder / "cert.pem") {
    std::filesystem::create_directories(aFolder);
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -addext "
        "subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
        fKey.string() + "' -out '" + fCertificate.string() + "' >/dev/null 2>&1";
    fReady = std::system(make.c_str()) == 0;
    close(OpenLoopbackListener(fPort));
    const std::string socat = "exec socat OPENSSL-LISTEN:" + std::to_string(fPort) +
                              ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert='" +
                              fCertificate.string() + "',key='" + fKey.string() +
                              "' TCP:127.0.0.1:" + std::to_string(aBackendPort) + " 2>/dev/null";
    fProcess = fork();
    if (fProcess == 0) {
      execlp("sh", "sh", "-c", socat.c_str(), nullptr);
      _exit(127);
    }
    const std::string probe =
        "socat -u /dev/null TCP:127.0.0.1:" + std::to_string(fPort) + " 2>/dev/null";
    for (int i = 0; i < 250 && std::system(probe.c_str()) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~TlsFront() {
    if (fProcess > 0) {
      kill(fProcess, SIGTERM);
      waitpid(fProcess, nullptr, 0);
    }
  }
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;

  // Whether the certificate could be made.
  bool Ready() const { return fReady; }
  int Port() const { return fPort; }
  const std::filesystem::path& CertificateFile() const { return fCertificate; }

 private:
  std::filesystem::path fKey, fCertificate;
  bool fReady = false;
  int fPort = 0;
  pid_t fProcess = -1;
};

}  // namespace zqrp::test
