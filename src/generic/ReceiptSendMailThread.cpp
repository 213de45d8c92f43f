#include "generic/ReceiptSendMailThread.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/Exception.h"
#include "base/Xml.h"
#include "generic/ReceiptPdf.h"
#include "platform/AtomicFile.h"
#include "platform/HttpClient.h"
#include "platform/NamedLock.h"
#include "platform/ProcessEnd.h"
#include "platform/Utf8Path.h"
#include "receipt/Receipt.h"

namespace zqrp {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kPostGrace{800};

// A failure caused by a receipt's own queue files: trying again cannot help.
class kMailFileFault : public Exception {
 public:
  using Exception::Exception;
};

// The senders of this process, so that queueing can wake them and unloading can stop them.
class kMailSenderRegistry {
 public:
  static kMailSenderRegistry& Instance() {
    static kMailSenderRegistry registry;
    return registry;
  }
  void Add(kReceiptSendMailThread* aSender) {
    std::lock_guard lock(fMutex);
    fSenders.push_back(aSender);
  }
  void Remove(kReceiptSendMailThread* aSender) {
    std::lock_guard lock(fMutex);
    fSenders.erase(std::remove(fSenders.begin(), fSenders.end(), aSender), fSenders.end());
  }
  std::vector<kReceiptSendMailThread*> Senders() {
    std::lock_guard lock(fMutex);
    return fSenders;
  }

 private:
  std::mutex fMutex;
  std::vector<kReceiptSendMailThread*> fSenders;
};

std::string TodayFolder() {
  const DateTime::Parts p = DateTime::Now().Decode();
  auto two = [](int aValue) { return (aValue < 10 ? "0" : "") + std::to_string(aValue); };
  return std::to_string(p.year) + "/" + two(p.month) + "/" + two(p.day);
}

constexpr const char* kQueueExtensions[] = {".rcpt", ".txt", ".pdf"};

// A base name for a receipt's files in aFolder that none of its files there has yet: aBaseName,
// else aBaseName + "_2", "_3"... (a name used again in ToSend, once the first receipt of that
// name has left it, must not replace that receipt's files).
std::string FreeBaseName(const fs::path& aFolder, const std::string& aBaseName) {
  std::string name = aBaseName;
  for (int attempt = 2;; ++attempt) {
    bool taken = false;
    std::error_code error;
    for (const char* extension : kQueueExtensions) {
      taken = taken || fs::exists(aFolder / (name + extension), error);
    }
    if (!taken) return name;
    name = aBaseName + "_" + std::to_string(attempt);
  }
}

// Moves aFrom into aFolder under the base name aBaseName; false when it could not (a missing
// file counts as moved).
bool MoveInto(const fs::path& aFrom, const fs::path& aFolder, const std::string& aBaseName) {
  std::error_code error;
  if (!fs::exists(aFrom, error)) return true;
  fs::rename(aFrom, aFolder / (aBaseName + platform::PathText(aFrom.extension())), error);
  return !error;
}

}  // namespace

kReceiptSendMailThread::kReceiptSendMailThread(kMailQueueFolders aFolders,
                                               std::string aReceiptServerURL,
                                               kMailSenderTiming aTiming)
    : fFolders(std::move(aFolders)),
      fReceiptServerURL(std::move(aReceiptServerURL)),
      fTiming(aTiming),
      fThread([this] { Execute(); }) {
  kMailSenderRegistry::Instance().Add(this);
}

kReceiptSendMailThread::~kReceiptSendMailThread() {
  Terminate();
  kMailSenderRegistry::Instance().Remove(this);
}

void kReceiptSendMailThread::Wake() {
  std::lock_guard lock(fMutex);
  fWoken = true;
  fWakeUp.notify_all();
}

void kReceiptSendMailThread::Terminate() {
  if (platform::ProcessIsEnding()) {
    // The system has stopped the thread already; what it left in the queue is sent by the next
    // sender.
    if (fThread.joinable()) fThread.detach();
    AbandonThreadSync(fSync);
    return;
  }
  std::unique_lock lock(fMutex);
  fTerminated = true;
  fWakeUp.notify_all();
  // A post under way may finish (the server may have taken the receipt already: cancelling then
  // would send it again later); one that takes longer is cancelled, so that closing a device
  // never waits more than about a second.
  if (!fWakeUp.wait_for(lock, kPostGrace, [this] { return fFinished; })) fCancel = true;
  lock.unlock();
  if (fThread.joinable()) fThread.join();
}

void kReceiptSendMailThread::CreateRegistry() {
  kMailSenderRegistry::Instance();
}

void kReceiptSendMailThread::WakeAll() {
  for (kReceiptSendMailThread* sender : kMailSenderRegistry::Instance().Senders()) sender->Wake();
}

void kReceiptSendMailThread::TerminateAll() {
  for (kReceiptSendMailThread* sender : kMailSenderRegistry::Instance().Senders()) {
    sender->Terminate();
  }
}

bool kReceiptSendMailThread::WaitFor(std::chrono::milliseconds aTime, bool aWakeable) {
  std::unique_lock lock(fMutex);
  if (aWakeable && fWoken) {
    fWoken = false;
    return !fTerminated;
  }
  fWakeUp.wait_for(lock, aTime, [&] { return fTerminated || (aWakeable && fWoken); });
  if (aWakeable) fWoken = false;
  return !fTerminated;
}

bool kReceiptSendMailThread::Terminated() {
  std::lock_guard lock(fMutex);
  return fTerminated;
}

void kReceiptSendMailThread::Execute() {
  // Nothing may escape a thread: it would end the host process.
  try {
    fLogger = std::make_unique<tZQ_LogWriter>("VeltoMailThread.log",
                                              platform::PathText(fFolders.fLogs), 5000, true);
    Run();
  } catch (...) {
  }
  std::lock_guard lock(fMutex);
  fFinished = true;
  fWakeUp.notify_all();
}

void kReceiptSendMailThread::Run() {
  int errors = 0;
  while (!Terminated()) {
    std::chrono::milliseconds wait{0};
    bool wakeable = false;
    platform::NamedLock lock(fFolders.fRoot, kMailQueueFolders::kSenderLockName);
    std::string current;  // base name of the receipt being sent
    try {
      // One sender of all processes at a time; the lock is held for the whole round, waits
      // included, and given up when the round ends.
      std::error_code ignored;
      fs::create_directories(fFolders.fRoot, ignored);
      while (!lock.TryLock()) {
        if (!WaitFor(fTiming.fLockPoll, false)) return;
      }
      if (!lock.Note().empty() && !fLockNoted) {
        fLogger->Write(let_info, lock.Note());
        fLockNoted = true;
      }
      // What tills and senders killed before their rename left in the queue's folders.
      fSweeper.Written(fFolders.fToSend);
      fSweeper.Written(fFolders.fTemp);
      const fs::path first = FirstQueued();
      if (first.empty()) {
        wait = fTiming.fIdleWait;
        wakeable = true;
      } else {
        current = platform::PathText(first.stem());
        SendReceipt(first);
        errors = 0;
      }
    } catch (const std::exception& error) {
      if (Terminated()) break;
      ++errors;
      fLogger->Write(let_error, "Attempt " + std::to_string(errors) + ": " + error.what());
      if (dynamic_cast<const kMailFileFault*>(&error)) {
        if (++fFileFailures[current] >= fTiming.fFileAttempts) MoveToFailed(current);
      }
      // 1 s, 2 s, 4 s ... up to a minute between attempts.
      wait = fTiming.fFirstRetryWait;
      for (int i = 1; i < errors && wait < fTiming.fLongestRetryWait; ++i) wait *= 2;
      wait = std::min(wait, fTiming.fLongestRetryWait);
    }
    if (wait.count() > 0 && !WaitFor(wait, wakeable)) break;
  }
}

fs::path kReceiptSendMailThread::FirstQueued() const {
  fs::path first;
  std::error_code error;
  for (fs::directory_iterator it(fFolders.fToSend, error), end; !error && it != end;
       it.increment(error)) {
    const fs::path& path = it->path();
    if (path.extension() != ".rcpt" || fPosted.count(platform::PathText(path.stem())) > 0) continue;
    if (first.empty() || path.filename() < first.filename()) first = path;
  }
  return first;
}

void kReceiptSendMailThread::SendReceipt(const fs::path& aReceiptFile) {
  const std::string name = platform::PathText(aReceiptFile.stem());
  const fs::path textFile = fFolders.fToSend / (name + ".txt");
  const fs::path pdfFile = fFolders.fToSend / (name + ".pdf");
  const fs::path xmlFile = fFolders.fTemp / (name + ".xml");

  kReceipt receipt;
  std::vector<std::string> lines;
  try {
    const std::unique_ptr<pugi::xml_document> document =
        ParseXmlDocument(platform::ReadWholeFile(aReceiptFile));
    receipt.Deserialize(*document);
    lines = ReadMailReceiptLines(textFile);
    if (lines.empty()) throw Exception("its text is empty");
  } catch (const Exception& error) {
    throw kMailFileFault("Receipt [" + name + "] cannot be read: " + error.what());
  }
  GeneratePDF(lines, pdfFile, receipt);
  std::error_code ignored;
  fs::create_directories(fFolders.fTemp, ignored);
  platform::WriteFileAtomically(xmlFile, BuildEReceiptRequest(receipt, lines));

  fLogger->Write(let_info,
                 "Sending receipt " + receipt.ReceiptNumber + " to " + receipt.EmailRecipients);
  SendMailRequest(xmlFile, pdfFile);
  fs::remove(xmlFile, ignored);
  fFileFailures.erase(name);
  MoveToSent(name);
}

void kReceiptSendMailThread::MoveToSent(const std::string& aBaseName) {
  const fs::path folder = fFolders.fSent / TodayFolder();
  std::error_code error;
  fs::create_directories(folder, error);
  const std::string target = FreeBaseName(folder, aBaseName);
  // The .rcpt goes first: once it has left ToSend the receipt is never posted again.
  const fs::path receiptFile = fFolders.fToSend / (aBaseName + ".rcpt");
  if (!MoveInto(receiptFile, folder, target) && !fs::remove(receiptFile, error)) {
    fPosted.insert(aBaseName);
    fLogger->Write(let_error, "Receipt [" + aBaseName + "] was sent but cannot leave " +
                                  platform::PathText(fFolders.fToSend));
  }
  MoveInto(fFolders.fToSend / (aBaseName + ".txt"), folder, target);
  MoveInto(fFolders.fToSend / (aBaseName + ".pdf"), folder, target);
}

void kReceiptSendMailThread::MoveToFailed(const std::string& aBaseName) {
  std::error_code error;
  fs::create_directories(fFolders.fFailed, error);
  const std::string target = FreeBaseName(fFolders.fFailed, aBaseName);
  bool moved = true;
  for (const char* extension : kQueueExtensions) {
    moved = MoveInto(fFolders.fToSend / (aBaseName + extension), fFolders.fFailed, target) && moved;
  }
  fFileFailures.erase(aBaseName);
  if (moved) {
    fLogger->Write(let_error, "Receipt [" + aBaseName + "] moved to " +
                                  platform::PathText(fFolders.fFailed) + " after " +
                                  std::to_string(fTiming.fFileAttempts) + " failed attempts");
  } else {
    fPosted.insert(aBaseName);  // left where it is, but no longer in the way
    fLogger->Write(let_error, "Receipt [" + aBaseName + "] cannot be moved to " +
                                  platform::PathText(fFolders.fFailed) + ": it is passed over");
  }
}

bool kReceiptSendMailThread::SendMailRequest(const fs::path& aXmlFileName,
                                             const fs::path& aDocFileName) {
  const std::string url =
      fReceiptServerURL.empty() ? ReadReceiptServerURL("ZQRP_GENERIC_10.cfg") : fReceiptServerURL;
  const platform::HttpAnswer answer =
      platform::HttpPostFiles(url,
                              {{"xml", platform::PathText(aXmlFileName), "application/xml"},
                               {"document", platform::PathText(aDocFileName), "application/pdf"}},
                              fTiming.fConnectTimeoutMs, fTiming.fTimeoutMs, &fCancel);
  if (!answer.ok) {
    fLogger->Write(let_error, "XmlFileName=" + platform::PathText(aXmlFileName) +
                                  "\r\nDocFileName=" + platform::PathText(aDocFileName) +
                                  "\r\nEndPoint:" + platform::URLForLog(url));
    if (!answer.error.empty()) {
      throw Exception(answer.error == answer.errorDetail
                          ? answer.error
                          : answer.error + ": " + answer.errorDetail);
    }
    throw Exception("HTTP error " + std::to_string(answer.status) + " " + answer.statusText);
  }
  return true;
}

}  // namespace zqrp
