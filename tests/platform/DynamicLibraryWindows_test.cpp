// The Windows loader: a plug-in beside the test program loads and answers; a missing library, a
// file that is no library and a missing entry point give the system's codes.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/CodePage.h"
#include "platform/DynamicLibrary.h"

namespace zqrp::platform {
namespace {

// The path of aName in the test program's folder, in UTF-8.
std::string Beside(const std::string& aName) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::u16string folder(path, path + wcslen(path));
  folder.erase(folder.find_last_of(u"\\/") + 1);
  std::string text;
  Utf16ToUtf8(folder, text);
  return text + aName;
}

TEST(DynamicLibraryWindows, LoadsCallsAndTellsTheSystemsCodes) {
  DynamicLibrary plugin;
  ASSERT_TRUE(plugin.Load(Beside("zqrp_test_plugin.dll"))) << plugin.Error();
  using Answer = int (*)();
  const auto answer = reinterpret_cast<Answer>(plugin.Symbol("ANSWER"));
  ASSERT_NE(answer, nullptr) << plugin.Error();
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(plugin.Symbol("MISSING"), nullptr);
  EXPECT_EQ(plugin.Error(), "127");

  DynamicLibrary missing;
  EXPECT_FALSE(missing.Load(Beside("no_such_plugin.dll")));
  EXPECT_EQ(missing.Error(), "126");

  std::ofstream(Beside("not_a_library.dll"), std::ios::binary) << "not a library";
  DynamicLibrary text;
  EXPECT_FALSE(text.Load(Beside("not_a_library.dll")));
  EXPECT_EQ(text.Error(), "193");
}

}  // namespace
}  // namespace zqrp::platform
