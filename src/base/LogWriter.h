#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/ThreadSync.h"

namespace zqrp {

enum tZQ_MessageType { let_info = 0, let_error = 1 };

// The background thread that appends queued lines to their files, one at a time. The thread
// owns what it touches (the queue and its lock), so that it can be left behind when a write
// never returns (a hung network disk): closing a device or unloading the library then goes on.
class tZQ_LogThread {
 public:
  tZQ_LogThread();
  // Lets the queue drain, then ends the thread; a thread whose write has not returned for
  // kStall is left to finish on its own (the library then stays loaded until its process ends).
  ~tZQ_LogThread();
  tZQ_LogThread(const tZQ_LogThread&) = delete;
  tZQ_LogThread& operator=(const tZQ_LogThread&) = delete;

  // Queues aLine for the file aFileName, which is renamed aside first once it is larger than
  // aMaxBytes.
  void Enqueue(std::string aFileName, std::string aLine, std::int64_t aMaxBytes);

  static constexpr std::chrono::milliseconds kStall{100};

 private:
  struct tZQ_LogEntry {
    std::string fFileName;
    std::string fLine;
    std::int64_t fMaxBytes = 0;
  };
  struct tZQ_LogQueue : tZQ_ThreadSync {
    std::deque<tZQ_LogEntry> fEntries;
    bool fTerminated = false;
    // The thread sleeps until woken: it has found no line for a while. While it is not sleeping
    // it looks for lines on its own, so callers need not wake it for every line.
    bool fSleeping = false;
    bool fFinished = false;
    std::uint64_t fWritten = 0;  // lines written (or dropped) so far
  };

  static void Execute(const std::shared_ptr<tZQ_LogQueue>& aQueue);

  std::shared_ptr<tZQ_LogQueue> fQueue = std::make_shared<tZQ_LogQueue>();
  std::thread fThread;
};

// Writes time-stamped lines to a log file without blocking the caller: Write queues the line and
// the thread appends it, renaming the file aside once it grows past fMaxLogfileSize kilobytes.
class tZQ_LogWriter {
 public:
  // aFileName is a base name (its folder part is ignored); the file is aFileName + "_yyyymmdd"
  // + ".log" when aDaily, else aFileName + ".log", in aDirectory (created with its parents when
  // the first line is written).
  tZQ_LogWriter(std::string_view aFileName, const std::string& aDirectory, int aMaxMessageLength,
                bool aDaily);
  ~tZQ_LogWriter();
  tZQ_LogWriter(const tZQ_LogWriter&) = delete;
  tZQ_LogWriter& operator=(const tZQ_LogWriter&) = delete;

  // Formats "yyyy-mm-dd hh:mm:ss:zzz - message" (" - ERROR - " for errors) and queues it for
  // the current file: a later SetDirectory or SetFileName does not move it to another file.
  void Write(tZQ_MessageType aEntryType, std::string_view aMessage);
  // Writes aTitle, ":" and aMessage as one message, without joining them first.
  void Write(tZQ_MessageType aEntryType, std::string_view aTitle, std::string_view aMessage);

  // Size in bytes of the current file, -1 when it cannot be read.
  std::int64_t GetLogFileSize() const;
  void SetDirectory(const std::string& aDirectory);
  void SetFileName(std::string_view aFileName);
  std::string GetFileName() const;
  std::string GetDirectory() const;

  // Rotation limit in kilobytes.
  std::int32_t fMaxLogfileSize = 5000;

 private:
  // The message with the time in front, the title and ":" before it when aTitled, queued for
  // the file current now.
  void WriteLine(tZQ_MessageType aEntryType, std::string_view aTitle, bool aTitled,
                 std::string_view aMessage);
  mutable std::mutex fNameMutex;
  std::string fDirectory;
  std::string fFileName;
  std::int32_t fMaxMessageLength = 0;
  bool fDaily = false;
  std::string fTimeSeparator;
  tZQ_LogThread fThread;  // last: started after every other member is ready
};

}  // namespace zqrp
