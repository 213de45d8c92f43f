// `zqrp designer` as a browser meets it: over HTTP on loopback, in a process of its own.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "LoopbackHttpClient.h"

namespace {

namespace fs = std::filesystem;

// zqrp designer on a free port, editing a copy of the built-in layout; ended with SIGTERM.
class Designer {
 public:
  explicit Designer(const std::string& aName)
      : fDir(fs::path(::testing::TempDir()) / (aName + "_" + std::to_string(getpid()))) {
    fs::remove_all(fDir);
    fs::create_directories(fDir);
    fs::copy_file(fs::path(ZQRP_SOURCE_DIR) / "resources" / "DocumentLayout.xml",
                  fDir / "layout.xml");
    int output[2];
    if (pipe(output) != 0) return;
    fChild = fork();
    if (fChild == 0) {
      dup2(output[1], STDOUT_FILENO);
      close(output[0]);
      close(output[1]);
      const std::string layout = (fDir / "layout.xml").string();
      execl(ZQRP_ZQRP_PATH, ZQRP_ZQRP_PATH, "designer", layout.c_str(), nullptr);
      _exit(127);
    }
    close(output[1]);
    std::string line;
    char c = 0;
    while (line.empty() || line.back() != '\n') {
      pollfd entry{output[0], POLLIN, 0};
      if (poll(&entry, 1, 20000) <= 0 || read(output[0], &c, 1) != 1) break;
      line += c;
    }
    close(output[0]);
    std::sscanf(line.c_str(), "open http://127.0.0.1:%d/?token=", &fPort);
    const auto at = line.find("token=");
    if (at != std::string::npos) fToken = line.substr(at + 6, 32);
  }
  ~Designer() {
    Stop();
    fs::remove_all(fDir);
  }
  Designer(const Designer&) = delete;
  Designer& operator=(const Designer&) = delete;

  // The exit status after SIGTERM.
  int Stop() {
    if (fChild <= 0) return -1;
    kill(fChild, SIGTERM);
    int status = 0;
    waitpid(fChild, &status, 0);
    fChild = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Port() const { return fPort; }
  const std::string& Token() const { return fToken; }
  const fs::path& Dir() const { return fDir; }

 private:
  fs::path fDir;
  pid_t fChild = -1;
  int fPort = 0;
  std::string fToken;
};

TEST(Designer, RefusesOverHttpWhatIsNotItsPage) {
  Designer designer("designer_refusals");
  ASSERT_GT(designer.Port(), 0);
  zqrp::test::LoopbackHttpClient client(designer.Port());
  const std::string state = "/api/state?token=" + designer.Token();
  EXPECT_EQ(client.Exchange("GET", "/api/state").status, 403);
  EXPECT_EQ(client.Exchange("GET", state, {}, "attacker.example").status, 403);
  EXPECT_EQ(client.Exchange("GET", state).status, 200);
  // A body over 4 MiB is refused from its length, before it is read.
  const zqrp::test::HttpReply large =
      client.Exchange("POST", "/api/render?token=" + designer.Token(), std::string(5 << 20, 'a'));
  EXPECT_EQ(large.status, 413);
  EXPECT_EQ(large.body, "Payload Too Large\n");
  // Saving another file writes nothing.
  zqrp::test::LoopbackHttpClient other(designer.Port());
  const fs::path target = designer.Dir() / "other.xml";
  EXPECT_EQ(other
                .Exchange("POST", "/api/save?token=" + designer.Token(),
                          "file=" + zqrp::test::FormEscaped(target.string()) + "&text=x")
                .status,
            403);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(designer.Stop(), 0);
}

}  // namespace
