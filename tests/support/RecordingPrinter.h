#pragma once

// A printer on a loopback TCP port for tests: it accepts connections one after the other and
// records every byte it receives until it is stopped.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListener.h"

namespace zqrp::test {

class RecordingPrinter {
 public:
  RecordingPrinter() {
    fListener = OpenLoopbackListener(fPort);
    fThread = std::thread([this] { Run(); });
  }
  ~RecordingPrinter() {
    fStop = true;
    fThread.join();
    CloseTestSocket(fListener);
  }
  RecordingPrinter(const RecordingPrinter&) = delete;
  RecordingPrinter& operator=(const RecordingPrinter&) = delete;

  int Port() const { return fPort; }
  std::string Received() const {
    std::lock_guard lock(fMutex);
    return fReceived;
  }
  int Connections() const { return fConnections; }
  // The bytes of every connection that has ended, one job each, in order.
  std::vector<std::string> Jobs() const {
    std::lock_guard lock(fMutex);
    return fJobs;
  }
  // Waits (at most five seconds) until aCount connections have ended; answers the last job, or
  // the empty text when they did not.
  std::string WaitForJob(std::size_t aCount) const {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(fMutex);
        if (fJobs.size() >= aCount) return fJobs[aCount - 1];
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  // Waits (at most five seconds, a guard against hangs) until aText has been received.
  bool WaitFor(const std::string& aText) const {
    for (int i = 0; i < 500; ++i) {
      if (Received().find(aText) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  void Run() {
    TestSocket client = kNoTestSocket;
    while (!fStop) {
      TestPollFd fds[2] = {{fListener, POLLIN, 0}, {client, POLLIN, 0}};
      if (PollTestSockets(fds, client != kNoTestSocket ? 2 : 1, 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const TestSocket accepted = accept(fListener, nullptr, nullptr);
        if (accepted != kNoTestSocket) {
          if (client != kNoTestSocket) EndJob(client);
          client = accepted;
          ++fConnections;
        }
      }
      if (client != kNoTestSocket && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[4096];
        const auto n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
          EndJob(client);
          client = kNoTestSocket;
        } else {
          std::lock_guard lock(fMutex);
          fReceived.append(buffer, static_cast<std::size_t>(n));
          fCurrent.append(buffer, static_cast<std::size_t>(n));
        }
      }
    }
    if (client != kNoTestSocket) CloseTestSocket(client);
  }

  void EndJob(TestSocket aClient) {
    CloseTestSocket(aClient);
    std::lock_guard lock(fMutex);
    fJobs.push_back(std::move(fCurrent));
    fCurrent.clear();
  }

  TestSocket fListener = kNoTestSocket;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::atomic<int> fConnections{0};
  mutable std::mutex fMutex;
  std::string fReceived;
  std::string fCurrent;
  std::vector<std::string> fJobs;
  std::thread fThread;
};

}  // namespace zqrp::test
