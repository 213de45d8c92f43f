/*
 * Runs the soak's printer: a TCP listener on a kernel-chosen loopback port, and one background
 * thread that polls it and every open connection, keeping each connection's bytes as a job in
 * accept order. The public calls read fJobs, fEnded and fOpen under fMutex and wait on fChanged,
 * which Read signals whenever a connection ends.
 */
#include "soak/SoakPrinter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace zqrp::soak {

namespace {

// Throws with whatever errno holds now, so callers must keep the failing call's errno until here.
[[noreturn]] void Fail(const char* aWhat) {
  throw std::system_error(errno, std::system_category(), aWhat);
}

}  // namespace

SoakPrinter::SoakPrinter() {
  fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fListener < 0) Fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address is zeroed, so port 0 asks the kernel for a free port; getsockname then writes it
  // back into address.
  socklen_t length = sizeof address;
  if (::bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fListener, 64) != 0 ||
      ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    ::close(fListener);
    errno = error;
    Fail("loopback listener");
  }
  fPort = ntohs(address.sin_port);
  fThread = std::thread([this] { Run(); });
}

SoakPrinter::~SoakPrinter() {
  fStop = true;
  fThread.join();
  ::close(fListener);
}

std::vector<std::string> SoakPrinter::Jobs() const {
  std::lock_guard lock(fMutex);
  return fJobs;
}

std::optional<std::string> SoakPrinter::LatestEndedJob(std::size_t& aSeen,
                                                       std::chrono::milliseconds aTimeout) {
  std::unique_lock lock(fMutex);
  // Only the connection that ended last is answered; any others that ended after aSeen are
  // skipped, because aSeen jumps to the full count.
  if (!fChanged.wait_for(lock, aTimeout, [&] { return fEnded.size() > aSeen; })) {
    return std::nullopt;
  }
  aSeen = fEnded.size();
  return fJobs[fEnded.back()];
}

bool SoakPrinter::WaitIdle(std::chrono::milliseconds aTimeout) {
  std::unique_lock lock(fMutex);
  return fChanged.wait_for(lock, aTimeout, [&] { return fOpen == 0; });
}

void SoakPrinter::AcceptAll(std::vector<Client>& aClients) {
  // The kernel hands connections over in the order they were made.
  for (;;) {
    // The listener is non-blocking, so accept4 fails once no connection is pending, and that ends
    // the loop.
    const int fd = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::lock_guard lock(fMutex);
    // The job index is the slot about to be added, so fJobs keeps accept order for every
    // connection, open or ended.
    aClients.push_back({fd, fJobs.size()});
    fJobs.emplace_back();
    ++fOpen;
  }
}

bool SoakPrinter::Read(const Client& aClient) {
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::recv(aClient.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count > 0) {
      std::lock_guard lock(fMutex);
      fJobs[aClient.job].append(buffer, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // The till closed the connection, or died.
    ::close(aClient.fd);
    {
      std::lock_guard lock(fMutex);
      fEnded.push_back(aClient.job);
      --fOpen;
    }
    fChanged.notify_all();
    return false;
  }
}

void SoakPrinter::Run() {
  std::vector<Client> clients;
  std::vector<pollfd> fds;
  while (!fStop) {
    // fds[0] is the listener and fds[i + 1] belongs to clients[i], the pairing the loop below
    // relies on.
    fds.assign(1, {fListener, POLLIN, 0});
    for (const Client& client : clients) fds.push_back({client.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    // Connections already accepted are read first: a job's bytes all arrived before the next
    // till could connect.
    std::vector<Client> open;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if ((fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || Read(clients[i])) {
        open.push_back(clients[i]);
      }
    }
    clients = std::move(open);
    if (fds[0].revents & POLLIN) AcceptAll(clients);
  }
  for (const Client& client : clients) ::close(client.fd);
}

}  // namespace zqrp::soak
