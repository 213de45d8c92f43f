#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "base/LogWriter.h"
#include "base/ThreadSync.h"
#include "generic/ReceiptMailQueue.h"
#include "platform/AtomicFile.h"

namespace zqrp {

// How long the sender waits, and how often it tries.
struct kMailSenderTiming {
  std::chrono::milliseconds fIdleWait{5000};           // between looks at an empty queue
  std::chrono::milliseconds fFirstRetryWait{1000};     // after the first failed attempt,
  std::chrono::milliseconds fLongestRetryWait{60000};  // doubling up to this
  std::chrono::milliseconds fLockPoll{100};            // between tries of the senders' lock
  int fFileAttempts = 5;  // failures caused by a receipt's own files before it goes to Failed
  long fConnectTimeoutMs = 10000;
  long fTimeoutMs = 60000;
};

// The e-mail sender of a driver object: a thread that takes the oldest receipt of the queue,
// makes its PDF and its e-receipt request document, and posts both to the e-receipt server.
// One sender of all processes works at a time (a lock file of the queue root, held for a whole
// round), so a receipt is posted once however many drivers run. A server that is down is tried
// again and again, waiting longer each time; a receipt whose own files can never be sent is
// moved to Failed so that it does not hold up the ones behind it.
class kReceiptSendMailThread {
 public:
  // Starts the thread. aReceiptServerURL empty: the URL of the "ZQRP_GENERIC_10.cfg" file of the
  // current folder, read at each post.
  kReceiptSendMailThread(kMailQueueFolders aFolders, std::string aReceiptServerURL,
                         kMailSenderTiming aTiming = {});
  // Stops and joins the thread.
  ~kReceiptSendMailThread();
  kReceiptSendMailThread(const kReceiptSendMailThread&) = delete;
  kReceiptSendMailThread& operator=(const kReceiptSendMailThread&) = delete;

  // A receipt was queued: an idle sender looks at the queue now rather than at its next round.
  void Wake();
  // Asks the thread to end, cancelling a post under way, and waits for it (well within a second).
  void Terminate();

  // Creates the registry of this process's senders: at library load, so that it is freed after
  // TerminateAll has run at unload.
  static void CreateRegistry();
  // Wakes every sender of this process (a receipt was queued by one of them).
  static void WakeAll();
  // Stops every sender of this process: the library is being unloaded.
  static void TerminateAll();

  const std::string& ServerURL() const { return fReceiptServerURL; }
  const kMailQueueFolders& Folders() const { return fFolders; }

  // Posts the request document and the PDF; raises Exception when the post fails.
  bool SendMailRequest(const std::filesystem::path& aXmlFileName,
                       const std::filesystem::path& aDocFileName);

 private:
  void Execute();
  // The rounds of the thread, until it is asked to end.
  void Run();
  // Waits up to aTime; false when the thread was asked to end. aWakeable: a Wake ends the wait.
  bool WaitFor(std::chrono::milliseconds aTime, bool aWakeable);
  bool Terminated();
  // Sends the receipt of aReceiptFile and moves its files to Sent.
  void SendReceipt(const std::filesystem::path& aReceiptFile);
  void MoveToSent(const std::string& aBaseName);
  void MoveToFailed(const std::string& aBaseName);
  // The oldest .rcpt of ToSend (names begin with their time stamp); empty when there is none.
  std::filesystem::path FirstQueued() const;

  kMailQueueFolders fFolders;
  std::string fReceiptServerURL;
  kMailSenderTiming fTiming;
  std::unique_ptr<tZQ_LogWriter> fLogger;
  // Failures caused by a receipt's own files, by base name.
  std::map<std::string, int> fFileFailures;
  bool fLockNoted = false;  // the lock's note is in the log
  // Removes the temporary files of killed writers from the queue's folders.
  platform::TemporaryFileSweeper fSweeper;
  // Receipts posted whose .rcpt could be neither moved nor deleted: never posted again.
  std::set<std::string> fPosted;

  std::unique_ptr<tZQ_ThreadSync> fSync = std::make_unique<tZQ_ThreadSync>();
  std::mutex& fMutex = fSync->fMutex;
  std::condition_variable& fWakeUp = fSync->fWake;
  bool fTerminated = false;
  bool fWoken = false;
  bool fFinished = false;  // the thread has left its rounds
  std::atomic<bool> fCancel{false};
  std::thread fThread;  // last: started once every other member is ready
};

}  // namespace zqrp
