#pragma once

// Loads the built library as a POS application does (dlopen, or LoadLibraryW on Windows) and
// calls its exports with the BSTRs of the system (the library's own helpers on Linux, OleAut32 on
// Windows).
#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <oleauto.h>
#else
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "PortableEnvironment.h"
#include "ZQRP_GENERIC_10.h"

namespace zqrp_abi {

// Whether the test runs under Wine, whose security packages lack digest authentication (Windows
// answers digest challenges through its own package).
inline bool UnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// Paths as the requests carry them (UTF-8 texts) and back, alike on every system.
inline std::string PathUtf8(const std::filesystem::path& aPath) {
  const std::u8string text = aPath.u8string();
  return std::string(text.begin(), text.end());
}
inline std::filesystem::path Utf8Path(const std::string& aText) {
  return std::filesystem::path(std::u8string(aText.begin(), aText.end()));
}

// The library's home folder in this test process: ZQRP_HOME (the test main sets it to the
// build's test home unless the run names another).
inline std::filesystem::path TestHome() {
#ifdef _WIN32
  const wchar_t* home = _wgetenv(L"ZQRP_HOME");
  return home ? std::filesystem::path(home) : std::filesystem::path(ZQRP_TEST_HOME);
#else
  const char* home = std::getenv("ZQRP_HOME");
  return std::filesystem::path(home ? home : ZQRP_TEST_HOME);
#endif
}

// The file name ending of the plug-in libraries the tests build.
#ifdef _WIN32
inline constexpr const char* kPluginSuffix = ".dll";
#else
inline constexpr const char* kPluginSuffix = ".so";
#endif

using RequestExport = int16_t(ZQRP_CALL*)(BSTR, BSTR*, BSTR*);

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
#ifdef _WIN32
    auto* symbol = reinterpret_cast<void*>(GetProcAddress(fHandle, aName));
#else
    void* symbol = dlsym(fHandle, aName);
#endif
    EXPECT_NE(symbol, nullptr) << aName;
    return reinterpret_cast<Fn>(symbol);
  }

  // The system's BSTRs: a null text gives a null BSTR.
  BSTR NewBstr(const char16_t* aText) {
    return aText ? NewBstr(std::u16string_view(aText)) : nullptr;
  }
  BSTR NewBstr(std::u16string_view aText) {
#ifdef _WIN32
    return SysAllocStringLen(reinterpret_cast<const wchar_t*>(aText.data()),
                             static_cast<UINT>(aText.size()));
#else
    return Get<decltype(&SysAllocStringLen)>("SysAllocStringLen")(
        aText.data(), static_cast<uint32_t>(aText.size()));
#endif
  }
  void FreeBstr(BSTR aText) {
#ifdef _WIN32
    SysFreeString(aText);
#else
    Get<decltype(&SysFreeString)>("SysFreeString")(aText);
#endif
  }
  uint32_t BstrLength(BSTR aText) {
#ifdef _WIN32
    return SysStringLen(aText);
#else
    return Get<decltype(&SysStringLen)>("SysStringLen")(aText);
#endif
  }
  std::u16string Text(BSTR aText) {
    return aText ? std::u16string(reinterpret_cast<const char16_t*>(aText), BstrLength(aText))
                 : std::u16string();
  }

  // Calls a request export with a request in a BSTR of the system.
  Outcome CallWide(const char* aExport, const std::u16string& aXml, bool aNullRequest = false) {
    BSTR request = aNullRequest ? nullptr : NewBstr(std::u16string_view(aXml));
    BSTR output = reinterpret_cast<BSTR>(0x1);  // the library must overwrite both
    BSTR error = reinterpret_cast<BSTR>(0x1);
    Outcome outcome;
    outcome.status = Get<RequestExport>(aExport)(request, &output, &error);
    outcome.output = Text(output);
    outcome.error = Text(error);
    FreeBstr(output);
    FreeBstr(error);
    FreeBstr(request);
    return outcome;
  }

  const std::string& Path() const {
    return fPath;
  }

 private:
  explicit Library(const char* aPath) : fPath(aPath) {
#ifdef _WIN32
    fHandle = LoadLibraryW(std::filesystem::u8path(fPath).wstring().c_str());
    if (!fHandle) ADD_FAILURE() << "LoadLibraryW failed: " << GetLastError();
#else
    fHandle = dlopen(fPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!fHandle) ADD_FAILURE() << dlerror();
#endif
  }
  std::string fPath;
#ifdef _WIN32
  HMODULE fHandle = nullptr;
#else
  void* fHandle = nullptr;
#endif
};

// UTF-8 and UTF-16 for tests (BMP text and surrogate pairs).
std::u16string Wide(const std::string& aUtf8);
std::string Narrow(const std::u16string& aUtf16);

// Calls a request export with UTF-8 text through the BSTR exports. On Linux the result is
// checked against the export's result schema, and a request answered with success against its
// request schema (schemas/); a mismatch is a test failure at aWhere.
struct Result {
  int status;
  std::string output;
  std::string error;
};
Result Call(const char* aExport, const std::string& aXml,
            std::source_location aWhere = std::source_location::current());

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
Result Call(Library& aLibrary, const char* aExport, const std::string& aXml,
            std::source_location aWhere = std::source_location::current());

// The version text the library must answer: "Version " + the version of the last block of
// resources/version.txt + " - " + its release date in the "C" locale's short date (mm/dd/yy),
// the locale the test programs run in. Read from the source file, not from the library.
std::string ExpectedVersionText();

}  // namespace zqrp_abi
