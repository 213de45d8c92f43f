#pragma once

#include <cstdint>
#include <string>

namespace zqrp::soak {

// The store and till every process of the soak prints as: they share one sequence (rule
// "Store", or "Store,Day" for a run across midnight) and one totals file, so that each receipt
// waits for the same lock.
inline constexpr const char* kStore = "SOAK";
inline constexpr const char* kTill = "01";

struct TillOptions {
  std::string library;  // the library to load
  int port = 0;         // the loopback printer
  std::string journal;  // where each answered receipt is written as "number cents"
  int receipts = 0;     // receipts to print before exiting; 0: until killed
  std::uint64_t seed = 0;
  std::string sequence = "Store";  // the NumberingSequence of the device
};

// A till in this process: loads the library as a POS application does, opens a device numbering
// from the store's sequence, and prints sales of a random amount each (shown on the receipt as
// "SOAK <pid> <cents>"). After PRINTFR answers, its number and amount go to the journal in one
// write, or "F <error>" when it failed. Answers 0 when every call succeeded.
int RunTill(const TillOptions& aOptions);

}  // namespace zqrp::soak
