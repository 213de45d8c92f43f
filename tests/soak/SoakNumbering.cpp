// The numbering soak: tills in processes of their own print receipts through the library, all
// from one sequence and into one totals file, to one loopback printer, while this supervisor
// kills them with SIGKILL at random moments (many just after a till's receipt was printed, while
// it consumes the number and writes the totals) and starts new ones. At the end a last till
// prints one receipt undisturbed, and every consumed number, every answer and the totals are
// checked (see SoakCheck.h).
//
//   zqrp_soak_numbering [--seconds N] [--tills N] [--library FILE] [--work DIR] [--seed N]
//   zqrp_soak_numbering till --library FILE --port N --journal FILE [--receipts N] [--seed N]
//
// Exits with 0 when the check passes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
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
};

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
                                     "--seed",         std::to_string(fOptions.seed)};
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

int Supervise(const SoakOptions& aOptions) {
  const fs::path home = aOptions.work / "home";
  fs::remove_all(aOptions.work);
  fs::create_directories(home);
  ::setenv("ZQRP_HOME", home.c_str(), 1);
  std::mt19937_64 random(aOptions.seed);
  const auto chance = [&](int aLow, int aHigh) {
    return std::uniform_int_distribution<int>(aLow, aHigh)(random);
  };

  SoakPrinter printer;
  Tills tills(aOptions, printer.Port());
  for (int i = 0; i < aOptions.tills; ++i) tills.Start();
  int afterPrinting = 0;
  std::size_t seen = 0;
  const auto end = Clock::now() + std::chrono::seconds(aOptions.seconds);
  while (Clock::now() < end) {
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

  const SoakFigures figures = Check(printer.Jobs(), tills.Journals(), home / "VeltoCounters");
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
            << CountLines(home, "left pending by a till that stopped, added") << "\n"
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
    if (!flags.empty()) throw std::invalid_argument("--" + flags.begin()->first);
    std::cout << "seed " << options.seed << ", work folder " << options.work.string() << std::endl;
    return Supervise(options);
  } catch (const std::exception& e) {
    std::cerr << "zqrp_soak_numbering: " << e.what() << "\n"
              << "usage: zqrp_soak_numbering [--seconds N] [--tills N] [--library FILE] "
                 "[--work DIR] [--seed N]\n"
                 "       zqrp_soak_numbering till --library FILE --port N --journal FILE "
                 "[--receipts N] [--seed N]\n";
    return 2;
  }
}
