#pragma once

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <unistd.h>
#include <sstream>
#include <string>

#include "base/Exception.h"

namespace zqrp::test {

// The message of the Exception a call raises, or "(no error)".
inline std::string ErrorOf(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no error)";
}

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::filesystem::path& aPath, const std::string& aText) {
  std::ofstream(aPath, std::ios::binary | std::ios::trunc) << aText;
}

// A folder of the running test (named after the process and the test), emptied when the test
// starts and removed when it ends.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& aPrefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fPath = std::filesystem::temp_directory_path() /
            (aPrefix + std::to_string(::getpid()) + "_" + info->name());
    std::filesystem::remove_all(fPath);
  }
  ~TemporaryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& Path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

}  // namespace zqrp::test
