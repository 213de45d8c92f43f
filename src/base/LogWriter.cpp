#include "base/LogWriter.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/DateTime.h"
#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "platform/ProcessEnd.h"
#include "platform/Settings.h"
#include "platform/Utf8Path.h"

namespace zqrp {

namespace fs = std::filesystem;

namespace {

// The name part of a path written with "/" or "\".
std::string NamePart(std::string_view aPath) {
  const auto slash = aPath.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? aPath : aPath.substr(slash + 1));
}

std::string Stamp(const char* aFormat, const DateTime::Parts& p) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, aFormat, p.year, p.month, p.day, p.hour, p.minute, p.second,
                p.millisecond);
  return buffer;
}

// Rotates aFileName aside once it is larger than aMaxBytes, then appends the lines, each with
// CR LF, through one opening of the file; lines that cannot be written (after the folder was
// made) are dropped.
template <typename Lines>
void AppendLogLines(const std::string& aFileName, const Lines& aLines, std::int64_t aMaxBytes) {
  const fs::path file = platform::Utf8Path(aFileName);
  std::error_code sizeError;
  const auto size = fs::file_size(file, sizeError);
  if (!sizeError && static_cast<std::int64_t>(size) > aMaxBytes) {
    fs::path rotated = file;
    rotated.replace_extension();
    const std::string stamp = Stamp("%04d%02d%02d%02d%02d%02d%03d", DateTime::Now().Decode());
    std::error_code ec;
    fs::rename(file, platform::Utf8Path(platform::PathText(rotated) + "_" + stamp + ".log"),
               ec);  // a failure is ignored
  }
  // The folder is made when the first line is written (nothing is created for a log never
  // written). Lines that cannot be written are dropped at once: waiting and trying again would
  // stall whoever waits for the log (a device's CLOSE, the unload), and a disk that refuses a
  // line refuses the next too.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (out) {
      for (const std::string* line : aLines) out << *line << "\r\n";
      out.flush();
      return;
    }
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
  }
}

}  // namespace

tZQ_LogThread::tZQ_LogThread() : fThread([queue = fQueue] { Execute(queue); }) {}

tZQ_LogThread::~tZQ_LogThread() {
  if (platform::ProcessIsEnding()) {
    // The system has stopped the thread already (its queue stays allocated: destroying a
    // condition variable it waited on could wait forever): the lines it left are written here,
    // unless it was stopped holding the queue.
    if (fThread.joinable()) fThread.detach();
    const std::unique_lock lock(fQueue->fMutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    for (const tZQ_LogEntry& entry : fQueue->fEntries) {
      AppendLogLines(entry.fFileName, std::array{&entry.fLine}, entry.fMaxBytes);
    }
    fQueue->fEntries.clear();
    return;
  }
  std::unique_lock lock(fQueue->fMutex);
  fQueue->fTerminated = true;
  fQueue->fWake.notify_all();
  // The queue drains while lines get written; a write that does not return within kStall
  // (a disk that hangs) is not waited for.
  while (!fQueue->fFinished) {
    const std::uint64_t written = fQueue->fWritten;
    if (!fQueue->fWake.wait_for(lock, kStall,
                                [&] { return fQueue->fFinished || fQueue->fWritten != written; })) {
      lock.unlock();
      platform::KeepLibraryLoaded();  // the thread still runs the library's code
      fThread.detach();
      return;
    }
  }
  lock.unlock();
  fThread.join();
}

void tZQ_LogThread::Enqueue(std::string aFileName, std::string aLine, std::int64_t aMaxBytes) {
  bool wake = false;
  {
    std::lock_guard lock(fQueue->fMutex);
    fQueue->fEntries.push_back({std::move(aFileName), std::move(aLine), aMaxBytes});
    wake = fQueue->fSleeping;
  }
  // Waking a thread costs the caller a system call and the other core a switch: only a
  // sleeping thread is woken.
  if (wake) fQueue->fWake.notify_all();
}

void tZQ_LogThread::Execute(const std::shared_ptr<tZQ_LogQueue>& aQueue) {
  // How long the thread keeps looking for lines on its own before it sleeps until woken: lines
  // reach the file at most this late while the driver is busy.
  constexpr auto kAwake = std::chrono::milliseconds(20);
  tZQ_LogQueue& q = *aQueue;
  const auto ready = [&q] { return q.fTerminated || !q.fEntries.empty(); };
  std::unique_lock lock(q.fMutex);
  for (;;) {
    if (!q.fWake.wait_for(lock, kAwake, ready)) {
      q.fSleeping = true;
      q.fWake.wait(lock, ready);
      q.fSleeping = false;
    }
    if (q.fEntries.empty()) break;  // asked to stop and nothing left
    // The lines queued now, written without the lock and removed only afterwards (a process
    // that ends meanwhile still finds them). Lines queued meanwhile go to the back: the
    // elements taken stay where they are.
    std::vector<const tZQ_LogEntry*> batch;
    batch.reserve(q.fEntries.size());
    for (const tZQ_LogEntry& entry : q.fEntries) batch.push_back(&entry);
    lock.unlock();
    // One opening of a file for each run of lines bound for it.
    std::vector<const std::string*> lines;
    for (std::size_t first = 0; first < batch.size();) {
      const tZQ_LogEntry& head = *batch[first];
      lines.clear();
      std::size_t next = first;
      for (; next < batch.size() && batch[next]->fFileName == head.fFileName; ++next) {
        lines.push_back(&batch[next]->fLine);
      }
      AppendLogLines(head.fFileName, lines, head.fMaxBytes);
      first = next;
    }
    lock.lock();
    q.fEntries.erase(q.fEntries.begin(),
                     q.fEntries.begin() + static_cast<std::ptrdiff_t>(batch.size()));
    q.fWritten += batch.size();
    if (q.fTerminated) q.fWake.notify_all();  // the owner waits for the drain
  }
  q.fFinished = true;
  q.fWake.notify_all();
}

tZQ_LogWriter::tZQ_LogWriter(std::string_view aFileName, const std::string& aDirectory,
                             int aMaxMessageLength, bool aDaily)
    : fMaxMessageLength(aMaxMessageLength),
      fDaily(aDaily),
      fTimeSeparator(platform::Settings::Current().regional.timeSeparator) {
  std::string name = NamePart(aFileName);
  if (aDaily) name += "_" + Stamp("%04d%02d%02d", DateTime::Now().Decode());
  fFileName = name + ".log";
  SetDirectory(aDirectory);
}

tZQ_LogWriter::~tZQ_LogWriter() = default;

void tZQ_LogWriter::Write(tZQ_MessageType aEntryType, std::string_view aMessage) {
  WriteLine(aEntryType, {}, false, aMessage);
}

void tZQ_LogWriter::Write(tZQ_MessageType aEntryType, std::string_view aTitle,
                          std::string_view aMessage) {
  WriteLine(aEntryType, aTitle, true, aMessage);
}

void tZQ_LogWriter::WriteLine(tZQ_MessageType aEntryType, std::string_view aTitle, bool aTitled,
                              std::string_view aMessage) {
  // The file is the one current now, not when the thread gets to the line.
  std::string fileName = GetFileName();
  if (fileName.empty()) throw Exception("Log filename is empty ");
  const DateTime::Parts now = DateTime::Now().Decode();
  const std::string& ts = fTimeSeparator;
  // "yyyy-mm-dd hh:nn:ss:zzz" with the regional time separator.
  std::string line;
  line.reserve(40 + aTitle.size() + 1 + aMessage.size());
  AppendZeroPadded(line, now.year, 4);
  line += '-';
  AppendZeroPadded(line, now.month, 2);
  line += '-';
  AppendZeroPadded(line, now.day, 2);
  line += ' ';
  AppendZeroPadded(line, now.hour, 2);
  line += ts;
  AppendZeroPadded(line, now.minute, 2);
  line += ts;
  AppendZeroPadded(line, now.second, 2);
  line += ts;
  AppendZeroPadded(line, now.millisecond, 3);
  line += aEntryType == let_error ? " - ERROR - " : " - ";
  const std::size_t start = line.size();
  if (aTitled) line.append(aTitle).append(1, ':');
  line += aMessage;
  if (fMaxMessageLength > 0) {
    const std::string_view message = std::string_view(line).substr(start);
    line.resize(start +
                LeftCharacters(message, static_cast<std::size_t>(fMaxMessageLength)).size());
  }
  fThread.Enqueue(std::move(fileName), std::move(line),
                  static_cast<std::int64_t>(fMaxLogfileSize) * 1024);
}

std::int64_t tZQ_LogWriter::GetLogFileSize() const {
  std::error_code ec;
  const auto size = fs::file_size(platform::Utf8Path(GetFileName()), ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

void tZQ_LogWriter::SetDirectory(const std::string& aDirectory) {
  std::lock_guard lock(fNameMutex);
  fDirectory = aDirectory;
  fFileName =
      platform::PathText(platform::Utf8Path(aDirectory) / platform::Utf8Path(NamePart(fFileName)));
}

void tZQ_LogWriter::SetFileName(std::string_view aFileName) {
  std::lock_guard lock(fNameMutex);
  fFileName =
      platform::PathText(platform::Utf8Path(fDirectory) / platform::Utf8Path(NamePart(aFileName)));
}

std::string tZQ_LogWriter::GetFileName() const {
  std::lock_guard lock(fNameMutex);
  return fFileName;
}

std::string tZQ_LogWriter::GetDirectory() const {
  std::lock_guard lock(fNameMutex);
  return fDirectory;
}

}  // namespace zqrp
