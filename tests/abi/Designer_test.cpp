// `zqrp designer` as a browser meets it: over HTTP on loopback, in a process of its own.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "LoopbackHttpClient.h"
#include "ToolProcess.h"

namespace {

namespace fs = std::filesystem;

// zqrp designer on a free port, editing a copy of the built-in layout; ended with SIGTERM.
class Designer {
 public:
  explicit Designer(const std::string& aName)
      : fDir(fs::path(::testing::TempDir()) / (aName + "_" + std::to_string(getpid()))),
        fProcess({ZQRP_ZQRP_PATH, "designer", Layout(fDir)}) {
    const std::string line = fProcess.Line();
    std::sscanf(line.c_str(), "open http://127.0.0.1:%d/?token=", &fPort);
    const auto at = line.find("token=");
    if (at != std::string::npos) fToken = line.substr(at + 6, 32);
  }
  ~Designer() {
    fProcess.Stop();
    fs::remove_all(fDir);
  }
  Designer(const Designer&) = delete;
  Designer& operator=(const Designer&) = delete;

  // The exit status after SIGTERM.
  int Stop() {
    const int status = fProcess.Stop();
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Port() const { return fPort; }
  const std::string& Token() const { return fToken; }
  const fs::path& Dir() const { return fDir; }

 private:
  // The layout the designer edits: a copy of the built-in one in aDir, made afresh.
  static std::string Layout(const fs::path& aDir) {
    fs::remove_all(aDir);
    fs::create_directories(aDir);
    fs::copy_file(fs::path(ZQRP_SOURCE_DIR) / "resources" / "DocumentLayout.xml",
                  aDir / "layout.xml");
    return (aDir / "layout.xml").string();
  }

  fs::path fDir;
  zqrp::test::ToolProcess fProcess;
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
