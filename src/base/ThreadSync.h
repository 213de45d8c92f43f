#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace zqrp {

// The mutex and condition variable of a background thread, on the heap so that its owner can
// abandon them when the process ends: Windows has then stopped the thread, maybe inside a wait,
// and destroying a condition variable with such a waiter can wait forever.
struct tZQ_ThreadSync {
  std::mutex fMutex;
  std::condition_variable fWake;
};

// Leaves aSync allocated (the process is ending: its memory goes with it).
inline void AbandonThreadSync(std::unique_ptr<tZQ_ThreadSync>& aSync) {
  static_cast<void>(aSync.release());
}

}  // namespace zqrp
