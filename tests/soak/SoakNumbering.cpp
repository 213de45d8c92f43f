// The numbering soak: tills in processes of their own print receipts through the library, all
// from one sequence and into one totals file, to one loopback printer, while this supervisor
// kills them with SIGKILL at random moments (many just after a till's receipt was printed, while
// it consumes the number and writes the totals) and starts new ones. At the end a last till
// prints one receipt undisturbed, and every consumed number, every answer and the totals are
// checked (see SoakCheck.h).
//
// With --day-change 1 the tills number from the store's sequence of the day ("Store,Day") and
// their clocks reach midnight halfway through the run (a time zone chosen for it), so that
// receipts left pending by tills killed at the change of day wait in the file of a day no till
// numbers from again; the totals must hold them all the same.
//
//   zqrp_soak_numbering [--seconds N] [--tills N] [--library FILE] [--work DIR] [--seed N]
//                       [--day-change 0|1]
//   zqrp_soak_numbering till --library FILE --port N --journal FILE [--receipts N] [--seed N]
//                       [--sequence RULES]
//
// Exits with 0 when the check passes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "soak/SoakCheck.h"
#include "soak/SoakPrinter.h"
#include "soak/SoakTill.h"

extern char** environ;

extern "C" const char* __lsan_default_suppressions() {
  // fontconfig keeps its configuration through offsets LeakSanitizer cannot follow.
  return "leak:libfontconfig.so\n";
}

namespace {

namespace fs = std::filesystem;
using namespace zqrp::soak;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct SoakOptions {
  int seconds = 20;
  int tills = 8;
  std::string library = ZQRP_LIBRARY_PATH;
  fs::path work;
  std::uint64_t seed = 0;
  bool dayChange = false;
};

// The NumberingSequence of the tills.
std::string SequenceRules(const SoakOptions& aOptions) {
  return aOptions.dayChange ? "Store,Day" : "Store";
}

// A time zone (POSIX TZ) whose midnight comes aDelay from now.
std::string TimeZoneWithMidnightIn(std::chrono::seconds aDelay) {
  const auto now = std::chrono::system_clock::now() + aDelay;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
  // Hours west of UTC: local time = UTC - offset, a whole day at the moment wanted.
  const long long offset = seconds.count() % 86400;
  char zone[32];
  std::snprintf(zone, sizeof zone, "ZQR+%02lld:%02lld:%02lld", offset / 3600, offset / 60 % 60,
                offset % 60);
  return zone;
}

// "--name value" pairs after the first aSkip arguments.
std::map<std::string, std::string> Flags(int argc, char** argv, int aSkip) {
  std::map<std::string, std::string> flags;
  for (int i = aSkip; i < argc; ++i) {
    const std::string name = argv[i];
    if (name.rfind("--", 0) != 0 || i + 1 >= argc) throw std::invalid_argument(name);
    flags[name.substr(2)] = argv[++i];
  }
  return flags;
}

std::string Take(std::map<std::string, std::string>& aFlags, const std::string& aName,
                 const std::string& aDefault) {
  const auto found = aFlags.find(aName);
  if (found == aFlags.end()) return aDefault;
  std::string value = found->second;
  aFlags.erase(found);
  return value;
}

int WaitFor(pid_t aPid) {
  int status = 0;
  while (::waitpid(aPid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The till processes: started from this program, killed, replaced, and the journals they wrote.
class Tills {
 public:
  Tills(const SoakOptions& aOptions, int aPort) : fOptions(aOptions), fPort(aPort) {}
  ~Tills() {
    for (const pid_t pid : fRunning) Kill(pid);
  }
  Tills(const Tills&) = delete;
  Tills& operator=(const Tills&) = delete;

  pid_t Start(int aReceipts = 0) {
    const fs::path journal = fOptions.work / ("journal-" + std::to_string(fJournals.size()));
    fJournals.push_back(journal);
    std::vector<std::string> args = {"/proc/self/exe", "till",
                                     "--library",      fOptions.library,
                                     "--port",         std::to_string(fPort),
                                     "--journal",      journal.string(),
                                     "--receipts",     std::to_string(aReceipts),
                                     "--seed",         std::to_string(fOptions.seed),
                                     "--sequence",     SequenceRules(fOptions)};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int error =
            posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
        error != 0) {
      throw std::system_error(error, std::system_category(), "cannot start a till");
    }
    ++fStarted;
    if (aReceipts == 0) fRunning.push_back(pid);
    return pid;
  }
  // Kills a running till and starts another in its place.
  void Replace(pid_t aPid) {
    Kill(aPid);
    std::erase(fRunning, aPid);
    ++fKilled;
    Start();
  }
  void KillAll() {
    for (const pid_t pid : fRunning) Kill(pid);
    fKilled += static_cast<int>(fRunning.size());
    fRunning.clear();
  }
  // Kills a running till without starting another.
  void Stop(pid_t aPid) {
    Kill(aPid);
    std::erase(fRunning, aPid);
    ++fKilled;
  }
  // Starts tills until aCount run.
  void StartUpTo(int aCount) {
    while (static_cast<int>(fRunning.size()) < aCount) Start();
  }
  const std::vector<pid_t>& Running() const { return fRunning; }
  const std::vector<fs::path>& Journals() const { return fJournals; }
  int Started() const { return fStarted; }
  int Killed() const { return fKilled; }

 private:
  static void Kill(pid_t aPid) {
    ::kill(aPid, SIGKILL);
    WaitFor(aPid);
  }

  const SoakOptions& fOptions;
  int fPort;
  std::vector<pid_t> fRunning;
  std::vector<fs::path> fJournals;
  int fStarted = 0;
  int fKilled = 0;
};

// The tills' date (their time zone is this process's), as the sequence of the day names it.
std::string TillsDate(std::chrono::system_clock::time_point aWhen) {
  const std::time_t time = std::chrono::system_clock::to_time_t(aWhen);
  std::tm local{};
  localtime_r(&time, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", &local);
  return date;
}

// Whether a sequence file holds a receipt pending whose totals are not in the totals file yet
// (they name the sequence's last receipt they hold).
bool TotalsPending(const fs::path& aSequenceFile, const fs::path& aTotalsFile) {
  pugi::xml_document sequence;
  if (!sequence.load_file(aSequenceFile.c_str())) return false;
  const pugi::xml_node pending = sequence.child("POSSequence").child("PendingTotals");
  if (!pending) return false;
  const std::string name = sequence.child("POSSequence").child("SequenceName").text().get();
  pugi::xml_document totals;
  totals.load_file(aTotalsFile.c_str());
  for (const pugi::xml_node entry :
       totals.child("POSTotals").child("SequenceReceipts").children("Sequence")) {
    if (name == entry.child("Name").text().get()) {
      return entry.child("ReceiptCounter").text().as_int() !=
             pending.child("ReceiptCounter").text().as_int();
    }
  }
  return true;
}

// The second before the tills' midnight: one till is left of the ending day, and it is killed
// between the number and the totals of a receipt (stopped just after the receipt was printed,
// and killed when the day's sequence file shows the receipt pending, let go on otherwise), so
// that the receipt waits in a file no till numbers from after midnight. Waits for midnight;
// whether the receipt was left so.
bool LeavePendingAtMidnight(Tills& aTills, SoakPrinter& aPrinter, std::size_t& aSeen,
                            Clock::time_point aMidnight, const fs::path& aDayFile,
                            const fs::path& aTotalsFile, std::mt19937_64& aRandom) {
  while (aTills.Running().size() > 1) aTills.Stop(aTills.Running().front());
  bool left = false;
  while (!left && Clock::now() + milliseconds(20) < aMidnight) {
    const pid_t last = aTills.Running().front();
    const auto job = aPrinter.LatestEndedJob(aSeen, milliseconds(50));
    if (!job || TillOf(*job) != last) continue;
    std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<int>(0, 6)(aRandom)));
    ::kill(last, SIGSTOP);
    left = TotalsPending(aDayFile, aTotalsFile);
    if (left) {
      aTills.Stop(last);
    } else {
      ::kill(last, SIGCONT);
    }
  }
  std::this_thread::sleep_until(aMidnight + milliseconds(100));
  return left;
}

int Supervise(const SoakOptions& aOptions) {
  const fs::path home = aOptions.work / "home";
  fs::remove_all(aOptions.work);
  fs::create_directories(home);
  ::setenv("ZQRP_HOME", home.c_str(), 1);
  std::mt19937_64 random(aOptions.seed);
  const auto chance = [&](int aLow, int aHigh) {
    return std::uniform_int_distribution<int>(aLow, aHigh)(random);
  };

  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(aOptions.seconds);
  // The tills' clocks reach midnight halfway.
  const auto midnight = start + std::chrono::seconds(aOptions.seconds) / 2;
  if (aOptions.dayChange) {
    const std::string zone = TimeZoneWithMidnightIn(std::chrono::seconds(aOptions.seconds) / 2);
    ::setenv("TZ", zone.c_str(), 1);
    std::cout << "tills in time zone " << zone << ": midnight after " << aOptions.seconds / 2
              << " s" << std::endl;
  }
  SoakPrinter printer;
  Tills tills(aOptions, printer.Port());
  for (int i = 0; i < aOptions.tills; ++i) tills.Start();
  int afterPrinting = 0;
  std::size_t seen = 0;
  bool dayChanged = !aOptions.dayChange;
  bool leftAtMidnight = false;
  std::size_t newDayJob = SIZE_MAX;
  while (Clock::now() < end) {
    if (!dayChanged && midnight - Clock::now() < std::chrono::milliseconds(1500)) {
      const auto wallMidnight = std::chrono::system_clock::now() + (midnight - Clock::now());
      const fs::path dayFile = home / "VeltoCounters" /
                               (std::string(kStore) + "-" +
                                TillsDate(wallMidnight - std::chrono::seconds(1)) + ".VeltoSeq");
      leftAtMidnight = LeavePendingAtMidnight(
          tills, printer, seen, midnight, dayFile,
          home / "VeltoCounters" / (std::string(kStore) + "-" + kTill + ".VeltoTot"), random);
      newDayJob = printer.Jobs().size();
      tills.StartUpTo(aOptions.tills);
      dayChanged = true;
      continue;
    }
    const milliseconds pause{chance(20, 300)};
    if (chance(0, 1) == 0) {
      // The till whose receipt was just printed is consuming its number and writing the totals:
      // killed a few milliseconds later, anywhere in that.
      const auto job = printer.LatestEndedJob(seen, pause);
      const pid_t pid = job ? TillOf(*job) : 0;
      const auto& running = tills.Running();
      if (std::find(running.begin(), running.end(), pid) == running.end()) continue;
      std::this_thread::sleep_for(milliseconds(chance(0, 12)));
      tills.Replace(pid);
      ++afterPrinting;
    } else {
      std::this_thread::sleep_for(pause);
      tills.Replace(tills.Running()[static_cast<std::size_t>(chance(0, aOptions.tills - 1))]);
    }
  }
  tills.KillAll();
  // A last receipt undisturbed: it also completes totals a killed till may have left pending.
  const int last = WaitFor(tills.Start(1));
  if (!printer.WaitIdle(milliseconds(10000))) std::cout << "the printer still has connections\n";

  const SoakFigures figures =
      Check(printer.Jobs(), tills.Journals(), home / "VeltoCounters", newDayJob);
  std::cout << "soak: " << aOptions.seconds << " s, " << aOptions.tills << " tills, "
            << tills.Started() << " started, " << tills.Killed() << " killed (" << afterPrinting
            << " just after printing a receipt)\n"
            << "receipts: " << figures.lastNumber << " numbered, " << figures.printedReceipts
            << " printed, " << figures.answered << " answered, " << figures.unanswered
            << " numbered for a till killed before the answer, " << figures.failedCalls
            << " failed calls\n"
            << "duplicates: " << figures.duplicates << "\n"
            << "gaps: " << figures.gaps << "\n"
            << "wrong answers: " << figures.wrongAnswers << "\n"
            << "totals: " << figures.totalsCount << " receipts of " << figures.totalsCents
            << " cents found, " << figures.lastNumber << " of " << figures.expectedCents
            << " expected\n"
            << "totals left pending by a killed till and added by the next: "
            << CountLines(home, "left pending by a till that stopped, added") << " (of an "
            << "earlier day: " << CountLines(home, "of sequence [") << ")\n"
            << "sequence files: " << figures.sequences
            << (aOptions.dayChange ? std::string(", a receipt left pending at midnight: ") +
                                         (leftAtMidnight ? "yes" : "no")
                                   : std::string())
            << "\n"
            << "pending totals left in the sequence file: " << (figures.pendingLeft ? "yes" : "no")
            << "\n";
  for (const std::string& problem : figures.problems) std::cout << "  " << problem << "\n";
  if (last != 0) std::cout << "the last till failed (status " << last << ")\n";
  const bool passed = figures.Passed() && last == 0;
  std::cout << "result: " << (passed ? "PASS" : "FAIL") << std::endl;
  if (passed) fs::remove_all(aOptions.work);
  return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 2 && std::string(argv[1]) == "till") {
      auto flags = Flags(argc, argv, 2);
      TillOptions options;
      options.library = Take(flags, "library", ZQRP_LIBRARY_PATH);
      options.port = std::stoi(Take(flags, "port", "0"));
      options.journal = Take(flags, "journal", "");
      options.receipts = std::stoi(Take(flags, "receipts", "0"));
      options.seed = std::stoull(Take(flags, "seed", "0"));
      options.sequence = Take(flags, "sequence", options.sequence);
      if (!flags.empty() || options.port == 0 || options.journal.empty()) {
        throw std::invalid_argument("till needs --port and --journal");
      }
      return RunTill(options);
    }
    auto flags = Flags(argc, argv, 1);
    SoakOptions options;
    options.seconds = std::stoi(Take(flags, "seconds", "20"));
    options.tills = std::max(1, std::stoi(Take(flags, "tills", "8")));
    options.library = Take(flags, "library", options.library);
    options.work =
        Take(flags, "work",
             (fs::temp_directory_path() / ("zqrp_soak_" + std::to_string(::getpid()))).string());
    options.seed = std::stoull(Take(flags, "seed", std::to_string(std::random_device()())));
    options.dayChange = Take(flags, "day-change", "0") == "1";
    if (!flags.empty()) throw std::invalid_argument("--" + flags.begin()->first);
    std::cout << "seed " << options.seed << ", work folder " << options.work.string() << std::endl;
    return Supervise(options);
  } catch (const std::exception& e) {
    std::cerr << "zqrp_soak_numbering: " << e.what() << "\n"
              << "usage: zqrp_soak_numbering [--seconds N] [--tills N] [--library FILE] "
                 "[--work DIR] [--seed N] [--day-change 0|1]\n"
                 "       zqrp_soak_numbering till --library FILE --port N --journal FILE "
                 "[--receipts N] [--seed N] [--sequence RULES]\n";
    return 2;
  }
}
