#pragma once

// A CUPS scheduler of the tests' own and a loopback printer for its queues.
//
// CupsServer starts /usr/sbin/cupsd as a child process with every folder it writes (its
// configuration, spool, cache, state, logs and printcap) in a temporary folder of its own, and
// with one listening address: a free loopback port. Nothing of a system scheduler is used or
// touched. Queues are made with lpadmin; the page log tells which jobs completed under which
// title. The scheduler is stopped (killed if it does not end) when the object ends, and it gets
// SIGTERM when the thread that made the object ends (make it in a thread that outlives it).
//
// JobListener is the printer behind a queue's "socket://" device: it records the bytes of each
// connection as one job.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace zqrp::test {

namespace cups_detail {

using Clock = std::chrono::steady_clock;

[[noreturn]] inline void Fail(const std::string& aWhat) {
  throw std::runtime_error(aWhat + (errno ? std::string(": ") + std::strerror(errno) : ""));
}

// A socket listening on 127.0.0.1 at a port the system picks.
inline int ListenOnLoopback(int& aPort) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) Fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener);
    Fail("listen on loopback");
  }
  aPort = ntohs(address.sin_port);
  return listener;
}

// A loopback port that was free a moment ago.
inline int FreeLoopbackPort() {
  int port = 0;
  ::close(ListenOnLoopback(port));
  return port;
}

inline bool Answers(int aPort) {
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(aPort));
  const bool connected =
      ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(client);
  return connected;
}

inline std::string ReadText(const std::filesystem::path& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts aArgs[0] (a full path) with the process's environment, its standard output and error
// going to aOutput; answers its process id. The child is sent SIGTERM when the thread that
// started it ends, so a test that crashes leaves no scheduler behind.
inline pid_t Spawn(const std::vector<std::string>& aArgs, const std::filesystem::path& aOutput) {
  // Everything the child needs is made before fork: it only makes system calls.
  std::vector<char*> argv;
  for (const auto& arg : aArgs) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::string output = aOutput.string();
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) Fail("cannot start " + aArgs[0]);
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(out, STDERR_FILENO) < 0 || ::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 ||
        ::getppid() != parent) {
      ::_exit(126);
    }
    ::close_range(3, ~0U, 0);  // no descriptor of the tests lives on in the child
    ::execve(argv[0], argv.data(), environ);
    ::_exit(127);
  }
  return pid;
}

// Runs a command to its end; raises with its output when it fails.
inline void Run(const std::vector<std::string>& aArgs, const std::filesystem::path& aOutput) {
  const pid_t pid = Spawn(aArgs, aOutput);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const auto& arg : aArgs) command += (command.empty() ? "" : " ") + arg;
    errno = 0;
    Fail(command + " failed: " + ReadText(aOutput));
  }
}

}  // namespace cups_detail

// A printer on a loopback port that takes jobs one connection after the other and records the
// bytes of each connection, once the sender has closed its side, as one job. CUPS's socket
// backend waits for the printer to close the connection; the listener does so at the end of the
// data.
class JobListener {
 public:
  JobListener() {
    fListener = cups_detail::ListenOnLoopback(fPort);
    fThread = std::thread([this] { Serve(); });
  }
  ~JobListener() {
    fStop = true;
    fThread.join();
    ::close(fListener);
  }
  JobListener(const JobListener&) = delete;
  JobListener& operator=(const JobListener&) = delete;

  int Port() const { return fPort; }
  // The device URI of a queue that prints here.
  std::string DeviceUri() const { return "socket://127.0.0.1:" + std::to_string(fPort); }

  std::vector<std::string> Jobs() const {
    std::lock_guard lock(fMutex);
    return fJobs;
  }
  // Waits until aCount jobs have arrived, or aGuard has passed (a guard against hangs, not a
  // time limit under test); answers the jobs that arrived.
  std::vector<std::string> WaitForJobs(
      std::size_t aCount, std::chrono::milliseconds aGuard = std::chrono::seconds(30)) const {
    std::unique_lock lock(fMutex);
    fArrived.wait_for(lock, aGuard, [&] { return fJobs.size() >= aCount; });
    return fJobs;
  }

 private:
  void Serve() {
    while (!fStop) {
      pollfd listening{fListener, POLLIN, 0};
      if (::poll(&listening, 1, 20) <= 0) continue;
      const int client = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string job;
      bool ended = false;
      while (!fStop) {
        pollfd reading{client, POLLIN, 0};
        if (::poll(&reading, 1, 20) <= 0) continue;
        char chunk[65536];
        const ssize_t received = ::recv(client, chunk, sizeof chunk, 0);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) {
          ended = true;
          break;
        }
        job.append(chunk, static_cast<std::size_t>(received));
      }
      ::close(client);
      if (!ended) break;
      {
        std::lock_guard lock(fMutex);
        fJobs.push_back(std::move(job));
      }
      fArrived.notify_all();
    }
  }

  int fListener = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  mutable std::mutex fMutex;
  mutable std::condition_variable fArrived;
  std::vector<std::string> fJobs;
  std::thread fThread;
};

// What a page queue declares: its resolution and one page size, the default, with its printable
// area. Lengths in points (1/72 inch), as a PPD file states them; the printable area by its
// lower-left and upper-right corners, measured from the lower-left corner of the sheet.
struct CupsPageMedia {
  int resolution = 203;
  int width = 324;   // 4.5 inches
  int length = 612;  // 8.5 inches
  int left = 18;     // margins of 0.25 inches all round
  int bottom = 18;
  int right = 306;
  int top = 594;
  // Also passes PostScript through unfiltered (what Wine's printing makes of a page); the
  // resolution is then written as "203x203dpi", which Wine reads where it misreads "203dpi".
  bool postscript = false;
};

// A completed job as the scheduler's page log shows it.
struct CupsCompletedJob {
  int id = 0;
  std::string queue;
  std::string title;

  bool operator==(const CupsCompletedJob&) const = default;
};

class CupsServer {
 public:
  static constexpr const char* kCupsd = "/usr/sbin/cupsd";
  static constexpr const char* kLpadmin = "/usr/sbin/lpadmin";

  // Empty when a scheduler can be started here (root, the cups packages); else the reason.
  static std::string Unavailable() {
    if (::geteuid() != 0) return "cupsd runs its queues as root only";
    for (const char* tool : {kCupsd, kLpadmin}) {
      if (::access(tool, X_OK) != 0) return std::string(tool) + " is not installed";
    }
    return {};
  }

  // Starts the scheduler and waits until it answers; raises std::runtime_error (with its error
  // log) when it does not.
  CupsServer() {
    char folder[] = "/tmp/zqrp_cups_XXXXXX";
    if (!::mkdtemp(folder)) cups_detail::Fail("mkdtemp");
    fFolder = folder;
    try {
      // The scheduler's user (lp) runs the backends, which read the spooled files.
      ::chmod(folder, 0755);
      for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "ppd-source"}) {
        std::filesystem::create_directories(fFolder / sub);
      }
      // A port free a moment ago may be taken before the scheduler binds it: then try another.
      for (int attempt = 0; attempt < 3 && fPid <= 0; ++attempt) Launch();
      if (fPid <= 0) {
        errno = 0;
        cups_detail::Fail("cupsd did not start: " + ErrorLog());
      }
    } catch (...) {
      Stop();
      RemoveFolder();
      throw;
    }
  }
  ~CupsServer() {
    Stop();
    RemoveFolder();
  }
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // The value of CUPS_SERVER that reaches this scheduler.
  std::string Address() const { return "127.0.0.1:" + std::to_string(fPort); }
  int Port() const { return fPort; }
  const std::filesystem::path& Folder() const { return fFolder; }
  bool Running() const { return fPid > 0; }

  // A raw queue: jobs go to aDeviceUri as they are.
  void AddRawQueue(const std::string& aName, const std::string& aDeviceUri) {
    cups_detail::Run({kLpadmin, "-h", Address(), "-p", aName, "-E", "-v", aDeviceUri},
                     fFolder / "log" / "lpadmin.out");
  }

  // A queue that declares aMedia's resolution and page size, and passes PNG and raw jobs to
  // aDeviceUri unfiltered (no filter package is needed). SNMP supply queries are off, so a job
  // reaches the device at once.
  void AddPageQueue(const std::string& aName, const std::string& aDeviceUri,
                    const CupsPageMedia& aMedia = {}) {
    const auto ppd = fFolder / "ppd-source" / (aName + ".ppd");
    std::ofstream(ppd) << PageQueuePpd(aMedia);
    cups_detail::Run(
        {kLpadmin, "-h", Address(), "-p", aName, "-E", "-v", aDeviceUri, "-P", ppd.string()},
        fFolder / "log" / "lpadmin.out");
  }

  // The PPD file of AddPageQueue.
  static std::string PageQueuePpd(const CupsPageMedia& aMedia) {
    const std::string number = std::to_string(aMedia.resolution);
    const std::string dpi = (aMedia.postscript ? number + "x" + number : number) + "dpi";
    // With cupsFilter2 lines CUPS ignores cupsFilter ones: one form or the other.
    const std::string filters =
        aMedia.postscript
            ? "*cupsFilter2: \"image/png image/png 0 -\"\n"
              "*cupsFilter2: \"application/vnd.cups-raw application/vnd.cups-raw 0 -\"\n"
              "*cupsFilter2: \"application/postscript application/postscript 0 -\"\n"
            : "*cupsFilter: \"image/png 0 -\"\n"
              "*cupsFilter: \"application/vnd.cups-raw 0 -\"\n";
    // The PostScript that selects the sheet (a PostScript job carries it).
    const std::string pageSize = "<</PageSize[" + std::to_string(aMedia.width) + " " +
                                 std::to_string(aMedia.length) +
                                 "]/ImagingBBox null>>setpagedevice";
    std::ostringstream ppd;
    ppd << "*PPD-Adobe: \"4.3\"\n"
           "*FormatVersion: \"4.3\"\n"
           "*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"ZQRPPAGE.PPD\"\n"
           "*Manufacturer: \"ZQRP Tests\"\n"
           "*Product: \"(Page Printer)\"\n"
           "*ModelName: \"ZQRP Page Printer\"\n"
           "*ShortNickName: \"ZQRP Page Printer\"\n"
           "*NickName: \"ZQRP Page Printer\"\n"
           "*PSVersion: \"(3010.000) 0\"\n"
           "*LanguageLevel: \"3\"\n"
           "*ColorDevice: False\n"
           "*DefaultColorSpace: Gray\n"
           "*cupsVersion: 2.4\n"
           "*cupsSNMPSupplies: False\n"
        << filters
        << "*OpenUI *Resolution/Resolution: PickOne\n"
           "*OrderDependency: 10 AnySetup *Resolution\n"
           "*DefaultResolution: "
        << dpi << "\n*Resolution " << dpi << "/" << dpi
        << ": \"\"\n"
           "*CloseUI: *Resolution\n"
           "*OpenUI *PageSize/Media Size: PickOne\n"
           "*OrderDependency: 10 AnySetup *PageSize\n"
           "*DefaultPageSize: Roll\n"
           "*PageSize Roll/Roll: \""
        << pageSize
        << "\"\n"
           "*CloseUI: *PageSize\n"
           "*OpenUI *PageRegion/Media Size: PickOne\n"
           "*OrderDependency: 10 AnySetup *PageRegion\n"
           "*DefaultPageRegion: Roll\n"
           "*PageRegion Roll/Roll: \""
        << pageSize
        << "\"\n"
           "*CloseUI: *PageRegion\n"
           "*DefaultImageableArea: Roll\n"
           "*ImageableArea Roll/Roll: \""
        << aMedia.left << " " << aMedia.bottom << " " << aMedia.right << " " << aMedia.top
        << "\"\n"
           "*DefaultPaperDimension: Roll\n"
           "*PaperDimension Roll/Roll: \""
        << aMedia.width << " " << aMedia.length << "\"\n";
    return ppd.str();
  }

  // The completed jobs (of the queue aQueue, else of all), in the order of their ids.
  std::vector<CupsCompletedJob> CompletedJobs(const std::string& aQueue = {}) const {
    std::map<int, CupsCompletedJob> jobs;
    std::istringstream log(cups_detail::ReadText(fFolder / "log" / "page_log"));
    std::string line;
    while (std::getline(log, line)) {
      // "id|queue|title", one line or more per job.
      const auto first = line.find('|');
      const auto second = first == std::string::npos ? first : line.find('|', first + 1);
      if (second == std::string::npos) continue;
      CupsCompletedJob job;
      job.id = std::atoi(line.substr(0, first).c_str());
      job.queue = line.substr(first + 1, second - first - 1);
      job.title = line.substr(second + 1);
      if (aQueue.empty() || job.queue == aQueue) jobs.emplace(job.id, std::move(job));
    }
    std::vector<CupsCompletedJob> result;
    for (auto& [id, job] : jobs) result.push_back(std::move(job));
    return result;
  }
  // Waits until aCount jobs (of aQueue, else of all) have completed or aGuard has passed (a
  // guard against hangs); answers the completed jobs.
  std::vector<CupsCompletedJob> WaitForCompletedJobs(
      std::size_t aCount, const std::string& aQueue = {},
      std::chrono::milliseconds aGuard = std::chrono::seconds(30)) const {
    const auto end = cups_detail::Clock::now() + aGuard;
    auto jobs = CompletedJobs(aQueue);
    while (jobs.size() < aCount && cups_detail::Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      jobs = CompletedJobs(aQueue);
    }
    return jobs;
  }

  std::string ErrorLog() const {
    return cups_detail::ReadText(fFolder / "log" / "error_log") +
           cups_detail::ReadText(fFolder / "log" / "cupsd.out");
  }

  // Ends the scheduler: asks it to stop, kills it when it does not within ten seconds.
  void Stop() {
    if (fPid <= 0) return;
    ::kill(fPid, SIGTERM);
    const auto end = cups_detail::Clock::now() + std::chrono::seconds(10);
    bool ended = false;
    while (!ended && cups_detail::Clock::now() < end) {
      ended = ::waitpid(fPid, nullptr, WNOHANG) == fPid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      ::kill(fPid, SIGKILL);
      while (::waitpid(fPid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    fPid = 0;
  }

 private:
  // Writes the configuration for a fresh port and starts the scheduler; fPid stays 0 when it
  // ended before it answered.
  void Launch() {
    fPort = cups_detail::FreeLoopbackPort();
    const std::string root = fFolder.string();
    std::ofstream(fFolder / "cups-files.conf")
        << "ServerRoot " << root << "\nRequestRoot " << root << "/spool\nTempDir " << root
        << "/spool/tmp\nCacheDir " << root << "/cache\nStateDir " << root
        << "/state\nServerKeychain " << root << "/ssl\nCreateSelfSignedCerts no\nErrorLog " << root
        << "/log/error_log\nAccessLog " << root << "/log/access_log\nPageLog " << root
        << "/log/page_log\nPrintcap " << root
        << "/printcap\nLogFileGroup root\nSystemGroup root\n"
           "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
    std::ofstream(fFolder / "cupsd.conf")
        << "Listen 127.0.0.1:" << fPort
        << "\nLogLevel info\nMaxLogSize 0\nBrowsing No\nBrowseLocalProtocols none\n"
           "DefaultShared No\nWebInterface No\nDefaultAuthType None\n"
           "PageLogFormat %j|%p|%{job-name}\n"
           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
           "<Policy default>\n"
           "  JobPrivateAccess all\n  JobPrivateValues none\n"
           "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
           "  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
           "</Policy>\n";
    const pid_t pid = cups_detail::Spawn(
        {kCupsd, "-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"},
        fFolder / "log" / "cupsd.out");
    const auto end = cups_detail::Clock::now() + std::chrono::seconds(20);
    while (cups_detail::Clock::now() < end) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return;  // it ended: the port, or worse
      if (cups_detail::Answers(fPort)) {
        fPid = pid;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fPid = pid;  // stopped by the caller
    Stop();
  }

  void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(fFolder, ignored);
  }

  std::filesystem::path fFolder;
  int fPort = 0;
  pid_t fPid = 0;
};

// Points libcups at a scheduler (CUPS_SERVER) for the object's life, then restores the earlier
// value.
class CupsServerEnvironment {
 public:
  explicit CupsServerEnvironment(const std::string& aAddress) {
    if (const char* old = std::getenv("CUPS_SERVER")) fOld = old;
    ::setenv("CUPS_SERVER", aAddress.c_str(), 1);
  }
  ~CupsServerEnvironment() {
    if (fOld) {
      ::setenv("CUPS_SERVER", fOld->c_str(), 1);
    } else {
      ::unsetenv("CUPS_SERVER");
    }
  }
  CupsServerEnvironment(const CupsServerEnvironment&) = delete;
  CupsServerEnvironment& operator=(const CupsServerEnvironment&) = delete;

 private:
  std::optional<std::string> fOld;
};

}  // namespace zqrp::test
