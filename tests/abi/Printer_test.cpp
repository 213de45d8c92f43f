#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace std::string_literals;

std::string ReadAll(const std::filesystem::path& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SendJob(int aPort, const std::string& aBytes) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(aPort));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    write(fd, aBytes.data(), aBytes.size()) == static_cast<ssize_t>(aBytes.size());
  close(fd);
  return sent;
}

TEST(ZqrpPrinter, RecordsAndDecodesEachJob) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "zqrp_printer";
  std::filesystem::remove_all(dir);
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    execl(ZQRP_ZQRP_PATH, ZQRP_ZQRP_PATH, "printer", "--listen", "127.0.0.1:0", "--out",
          dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(output[1]);
  FILE* out = fdopen(output[0], "r");
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  int port = 0;
  ASSERT_EQ(std::sscanf(line, "listening on 127.0.0.1:%d", &port), 1) << line;

  const std::string receipt =
      "\x1B@\r\n\x1D!\x11\x1B\x61\x31\x1B\x45\x01TOTALE\r\n\x1D!\x00\x1B\x45\x00\x1B\x61\x30"
      "Caff\x8A\r\n\x1D\x6B\x43\x0C"
      "800123456789\r\n\x1Bp000\x1DVA2"s;
  ASSERT_TRUE(SendJob(port, receipt));
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_EQ(line, "job 1: " + std::to_string(receipt.size()) + " bytes\n");
  ASSERT_TRUE(SendJob(port, "RIGA 1\r\nRIGA 2\r\n"));
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_STREQ(line, "job 2: 16 bytes\n");

  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::fclose(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(ReadAll(dir / "job-1.bin"), receipt);
  EXPECT_EQ(ReadAll(dir / "job-1.txt"),
            "\n[B   2x2]                   TOTALE\n"
            "          Caff\xC3\xA8\n"
            "          <EAN13 800123456789>\n\n"
            "          <drawer>\n"
            "          ----- cut -----\n");
  EXPECT_EQ(ReadAll(dir / "job-2.txt"), "          RIGA 1\n          RIGA 2\n");
  for (const char* name : {"job-1.png", "job-2.png"}) {
    EXPECT_EQ(ReadAll(dir / name).substr(0, 8), "\x89PNG\r\n\x1A\n") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "job-3.bin"));
  std::filesystem::remove_all(dir);
}

}  // namespace
