#pragma once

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

class tZQ_LogWriter;

// The background thread that appends queued lines to the writer's file, one at a time.
class tZQ_LogThread {
 public:
  explicit tZQ_LogThread(tZQ_LogWriter& aWriter);
  // Lets the queue drain, then ends the thread.
  ~tZQ_LogThread();
  tZQ_LogThread(const tZQ_LogThread&) = delete;
  tZQ_LogThread& operator=(const tZQ_LogThread&) = delete;

  // Queues aLine for the file aFileName.
  void Enqueue(std::string aFileName, std::string aLine);
  void Terminate();

 private:
  struct tZQ_LogEntry {
    std::string fFileName;
    std::string fLine;
  };

  void Execute();

  tZQ_LogWriter& fWriter;
  std::unique_ptr<tZQ_ThreadSync> fSync = std::make_unique<tZQ_ThreadSync>();
  std::mutex& fMutex = fSync->fMutex;
  std::condition_variable& fWake = fSync->fWake;
  std::deque<tZQ_LogEntry> fQueue;
  bool fTerminated = false;
  // The thread sleeps until woken: it has found no line for a while. While it is not sleeping it
  // looks for lines on its own, so callers need not wake it for every line.
  bool fSleeping = false;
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

  bool CheckLogfileSize() const { return fCounter % 20 == 0; }
  // Size in bytes of the current file, -1 when it cannot be read.
  std::int64_t GetLogFileSize() const;
  void SetDirectory(const std::string& aDirectory);
  void SetFileName(std::string_view aFileName);
  std::string GetFileName() const;
  std::string GetDirectory() const;

  // Rotation limit in kilobytes.
  std::int32_t fMaxLogfileSize = 5000;

 private:
  friend class tZQ_LogThread;
  // Thread side: rotates aFileName when needed, then appends the line with CR LF; a line that
  // cannot be written (after its folder was made) is dropped.
  void WriteLine(const std::string& aFileName, const std::string& aLine);

  mutable std::mutex fNameMutex;
  std::string fDirectory;
  std::string fFileName;
  std::int32_t fMaxMessageLength = 0;
  bool fDaily = false;
  std::int32_t fCounter = 0;
  std::string fTimeSeparator;
  tZQ_LogThread fThread;  // last: started after every other member is ready
};

}  // namespace zqrp
