#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zqrp::soak {

// The one loopback printer of every till of the soak. It takes any number of connections at
// once and keeps the bytes of each as a job, numbered in the order the connections were
// accepted. A till connects for a receipt only while it holds the sequence lock, so that order is
// the order in which the tills held the lock: of the jobs showing a number, the last one is the
// receipt that consumed it.
class SoakPrinter {
 public:
  SoakPrinter();
  ~SoakPrinter();
  SoakPrinter(const SoakPrinter&) = delete;
  SoakPrinter& operator=(const SoakPrinter&) = delete;

  int Port() const { return fPort; }
  // Every job so far, in accept order (those still connected with the bytes they sent so far).
  std::vector<std::string> Jobs() const;
  // Waits at most aTimeout until more than aSeen connections have ended; answers the bytes of the
  // one that ended last and sets aSeen to the number ended.
  std::optional<std::string> LatestEndedJob(std::size_t& aSeen, std::chrono::milliseconds aTimeout);
  // Waits at most aTimeout until every accepted connection has ended; whether they have.
  bool WaitIdle(std::chrono::milliseconds aTimeout);

 private:
  struct Client {
    int fd;
    std::size_t job;
  };
  void Run();
  void AcceptAll(std::vector<Client>& aClients);
  // Reads what a client sent; false once it has closed.
  bool Read(const Client& aClient);

  int fListener = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  std::vector<std::string> fJobs;
  std::vector<std::size_t> fEnded;  // job indexes in the order their connections ended
  std::size_t fOpen = 0;
  std::thread fThread;
};

}  // namespace zqrp::soak
