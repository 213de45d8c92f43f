#include "base/LogWriter.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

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

}  // namespace

tZQ_LogThread::tZQ_LogThread(tZQ_LogWriter& aWriter)
    : fWriter(aWriter), fThread([this] { Execute(); }) {}

tZQ_LogThread::~tZQ_LogThread() {
  if (platform::ProcessIsEnding()) {
    // The system has stopped the thread already: the lines it left are written here, unless it
    // was stopped holding the queue.
    if (fThread.joinable()) fThread.detach();
    AbandonThreadSync(fSync);
    const std::unique_lock lock(fMutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    for (const tZQ_LogEntry& entry : fQueue) fWriter.WriteLine(entry.fFileName, entry.fLine);
    fQueue.clear();
    return;
  }
  Terminate();
  if (fThread.joinable()) fThread.join();
}

void tZQ_LogThread::Enqueue(std::string aFileName, std::string aLine) {
  bool wake = false;
  {
    std::lock_guard lock(fMutex);
    fQueue.push_back({std::move(aFileName), std::move(aLine)});
    wake = fSleeping;
  }
  // Waking a thread costs the caller a system call and the other core a switch: only a
  // sleeping thread is woken.
  if (wake) fWake.notify_one();
}

void tZQ_LogThread::Terminate() {
  {
    std::lock_guard lock(fMutex);
    fTerminated = true;
  }
  fWake.notify_one();
}

void tZQ_LogThread::Execute() {
  // How long the thread keeps looking for lines on its own before it sleeps until woken: lines
  // reach the file at most this late while the driver is busy.
  constexpr auto kAwake = std::chrono::milliseconds(20);
  const auto ready = [this] { return fTerminated || !fQueue.empty(); };
  std::unique_lock lock(fMutex);
  for (;;) {
    if (!fWake.wait_for(lock, kAwake, ready)) {
      fSleeping = true;
      fWake.wait(lock, ready);
      fSleeping = false;
    }
    if (fQueue.empty()) return;  // asked to stop and nothing left
    // Write a copy of the oldest line and remove it only afterwards.
    const tZQ_LogEntry entry = fQueue.front();
    lock.unlock();
    fWriter.WriteLine(entry.fFileName, entry.fLine);
    lock.lock();
    fQueue.pop_front();
  }
}

tZQ_LogWriter::tZQ_LogWriter(std::string_view aFileName, const std::string& aDirectory,
                             int aMaxMessageLength, bool aDaily)
    : fMaxMessageLength(aMaxMessageLength),
      fDaily(aDaily),
      fTimeSeparator(platform::Settings::Current().regional.timeSeparator),
      fThread(*this) {
  std::string name = NamePart(aFileName);
  if (aDaily) name += "_" + Stamp("%04d%02d%02d", DateTime::Now().Decode());
  fFileName = name + ".log";
  SetDirectory(aDirectory);
}

tZQ_LogWriter::~tZQ_LogWriter() = default;

void tZQ_LogWriter::Write(tZQ_MessageType aEntryType, std::string_view aMessage) {
  // The file is the one current now, not when the thread gets to the line.
  std::string fileName = GetFileName();
  if (fileName.empty()) throw Exception("Log filename is empty ");
  const DateTime::Parts now = DateTime::Now().Decode();
  const std::string& ts = fTimeSeparator;
  // "yyyy-mm-dd hh:nn:ss:zzz" with the regional time separator.
  std::string line;
  line.reserve(40 + aMessage.size());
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
  if (fMaxMessageLength > 0) {
    line += LeftCharacters(aMessage, static_cast<std::size_t>(fMaxMessageLength));
  } else {
    line += aMessage;
  }
  fThread.Enqueue(std::move(fileName), std::move(line));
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

void tZQ_LogWriter::WriteLine(const std::string& aFileName, const std::string& aLine) {
  const fs::path file = platform::Utf8Path(aFileName);
  std::error_code sizeError;
  const auto size = fs::file_size(file, sizeError);
  if (CheckLogfileSize() && !sizeError &&
      static_cast<std::int64_t>(size) > static_cast<std::int64_t>(fMaxLogfileSize) * 1024) {
    fs::path rotated = file;
    rotated.replace_extension();
    const std::string stamp = Stamp("%04d%02d%02d%02d%02d%02d%03d", DateTime::Now().Decode());
    std::error_code ec;
    fs::rename(file, platform::Utf8Path(platform::PathText(rotated) + "_" + stamp + ".log"),
               ec);  // a failure is ignored
  }
  // The folder is made when the first line is written (nothing is created for a log never
  // written). A line that cannot be written is dropped at once: waiting and trying again would
  // stall whoever waits for the log (a device's CLOSE, the unload), and a disk that refuses a
  // line refuses the next too.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (out) {
      out << aLine << "\r\n";
      out.flush();
      return;
    }
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
  }
}

}  // namespace zqrp
