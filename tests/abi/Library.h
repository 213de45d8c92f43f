#pragma once

// Loads the built library with dlopen, as a POS application does, and calls its exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ZQRP_GENERIC_10.h"

namespace zqrp_abi {

using RequestExport = int16_t (*)(BSTR, BSTR*, BSTR*);

struct Outcome {
  int status = 0;
  std::u16string output;
  std::u16string error;
};

class Library {
 public:
  // The library as shipped.
  static Library& Instance() {
    static Library library(ZQRP_LIBRARY_PATH);
    return library;
  }
  // The same library with the recording test driver "ZQRP_TEST_DRIVER" registered.
  static Library& WithTestDriver() {
    static Library library(ZQRP_TEST_LIBRARY_PATH);
    return library;
  }

  template <typename Fn>
  Fn Get(const char* aName) {
    void* symbol = dlsym(fHandle, aName);
    EXPECT_NE(symbol, nullptr) << aName;
    return reinterpret_cast<Fn>(symbol);
  }

  // Calls a request export with a request built by the library's own BSTR helpers.
  Outcome CallWide(const char* aExport, const std::u16string& aXml, bool aNullRequest = false) {
    auto sysAllocStringLen = Get<decltype(&SysAllocStringLen)>("SysAllocStringLen");
    auto sysFreeString = Get<decltype(&SysFreeString)>("SysFreeString");
    auto sysStringLen = Get<decltype(&SysStringLen)>("SysStringLen");
    BSTR request =
        aNullRequest ? nullptr : sysAllocStringLen(aXml.data(), static_cast<uint32_t>(aXml.size()));
    BSTR output = reinterpret_cast<BSTR>(0x1);  // the library must overwrite both
    BSTR error = reinterpret_cast<BSTR>(0x1);
    Outcome outcome;
    outcome.status = Get<RequestExport>(aExport)(request, &output, &error);
    if (output) outcome.output.assign(output, sysStringLen(output));
    if (error) outcome.error.assign(error, sysStringLen(error));
    sysFreeString(output);
    sysFreeString(error);
    sysFreeString(request);
    return outcome;
  }

  const std::string& Path() const { return fPath; }

 private:
  explicit Library(const char* aPath) : fPath(aPath) {
    fHandle = dlopen(fPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!fHandle) ADD_FAILURE() << dlerror();
  }
  std::string fPath;
  void* fHandle = nullptr;
};

// UTF-8 and UTF-16 for tests (BMP text and surrogate pairs).
std::u16string Wide(const std::string& aUtf8);
std::string Narrow(const std::u16string& aUtf16);

// Calls a request export with UTF-8 text through the BSTR exports.
struct Result {
  int status;
  std::string output;
  std::string error;
};
Result Call(const char* aExport, const std::string& aXml);

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names of a folder's entries, sorted; none when it cannot be read.
inline std::vector<std::string> FileNames(const std::filesystem::path& aFolder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(aFolder, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The text between aOpen and the next aClose (an element's text in a result), or "(absent)".
inline std::string Between(const std::string& aText, const std::string& aOpen,
                           const std::string& aClose) {
  const auto start = aText.find(aOpen);
  if (start == std::string::npos) return "(absent)";
  const auto end = aText.find(aClose, start);
  return aText.substr(start + aOpen.size(), end - start - aOpen.size());
}
Result Call(Library& aLibrary, const char* aExport, const std::string& aXml);

// The version text the library must answer: "Version " + the version of the last block of
// resources/version.txt + " - " + its release date in the "C" locale's short date (mm/dd/yy),
// the locale the test programs run in. Read from the source file, not from the library.
std::string ExpectedVersionText();

}  // namespace zqrp_abi
