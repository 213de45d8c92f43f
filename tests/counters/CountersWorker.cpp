// A till of the multi-process tests of the counters, as a program of its own:
//   CountersWorker draw <folder> <count> <output-file>
//     draws <count> numbers of store 001, till 02 (Init, Allocate, Commit of a 1.00 sale each)
//     and writes them to <output-file>, one a line;
//   CountersWorker hold <folder> <seconds> <ready-file>
//     reserves a number and keeps it <seconds>; <ready-file> gets the number once it is held;
//   CountersWorker lock <folder> <name> <seconds> <ready-file>
//     takes the machine-wide lock <name> (the e-mail senders' kind) and keeps it <seconds>;
//     <ready-file> appears once it is held.
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "counters/POSSequence.h"
#include "platform/NamedLock.h"

namespace {

const zqrp::zqPOSCounterRules kRules = {zqrp::cr_Store, zqrp::cr_Till};

int Draw(const std::string& aFolder, int aCount, const std::string& aOutput) {
  zqrp::kPOSSequence sequence(aFolder);
  std::vector<std::int32_t> numbers;
  numbers.reserve(static_cast<std::size_t>(aCount));
  for (int i = 0; i < aCount; ++i) {
    sequence.Init(kRules, "001", "02");
    sequence.Allocate();
    numbers.push_back(sequence.fCurrentReceiptCounter);
    sequence.Commit("001", "02", "1", zqrp::rt_Sale, zqrp::kCurrencyScale, 0, 0);
  }
  std::ofstream out(aOutput, std::ios::trunc);
  for (const std::int32_t number : numbers) out << number << '\n';
  return out.flush() ? 0 : 1;
}

int Hold(const std::string& aFolder, int aSeconds, const std::string& aReady) {
  zqrp::kPOSSequence sequence(aFolder);
  sequence.Init(kRules, "001", "02");
  sequence.Allocate();
  {
    std::ofstream ready(aReady + ".part", std::ios::trunc);
    ready << sequence.fCurrentReceiptCounter << '\n';
  }
  std::rename((aReady + ".part").c_str(), aReady.c_str());
  std::this_thread::sleep_for(std::chrono::seconds(aSeconds));
  return 0;
}

int Lock(const std::string& aFolder, const std::string& aName, int aSeconds,
         const std::string& aReady) {
  zqrp::platform::NamedLock lock(aFolder, aName);
  if (!lock.TryLock()) return 3;
  std::ofstream(aReady + ".part", std::ios::trunc) << "held\n";
  std::rename((aReady + ".part").c_str(), aReady.c_str());
  std::this_thread::sleep_for(std::chrono::seconds(aSeconds));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "draw") {
      return Draw(args[1], std::stoi(args[2]), args[3]);
    }
    if (args.size() == 4 && args[0] == "hold") {
      return Hold(args[1], std::stoi(args[2]), args[3]);
    }
    if (args.size() == 5 && args[0] == "lock") {
      return Lock(args[1], args[2], std::stoi(args[3]), args[4]);
    }
    std::cerr << "usage: CountersWorker draw <folder> <count> <output-file>\n"
                 "       CountersWorker hold <folder> <seconds> <ready-file>\n"
                 "       CountersWorker lock <folder> <name> <seconds> <ready-file>\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "CountersWorker: " << e.what() << '\n';
    return 1;
  }
}
