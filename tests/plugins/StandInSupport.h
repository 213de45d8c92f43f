#pragma once

// Shared pieces of the stand-in plug-ins: UTF-8 <-> BSTR, the script of answers (a file of
// "key=value" lines named by an environment variable) and a record of the calls.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "Utf16Text.h"
#include "ZQRP_PLUGINS.h"

// An entry point of a stand-in: exported (undecorated on Windows, where the link drops the @N
// of the standard calling convention).
#ifdef _WIN32
#define STANDIN_EXPORT __declspec(dllexport)
#else
#define STANDIN_EXPORT __attribute__((visibility("default")))
#endif

namespace standin {

// The BSTR unit type of the system as UTF-16 (wchar_t is of 16 bits on Windows).
using BstrUnit = std::remove_pointer_t<BSTR>;
static_assert(sizeof(BstrUnit) == sizeof(char16_t));

inline std::string Narrow(BSTR aText) {
  return zqrp::test::Narrow(reinterpret_cast<const char16_t*>(aText),
                            zqrp_plugin_bstr_length(aText));
}

inline BSTR Wide(const std::string& aUtf8) {
  const std::u16string text = zqrp::test::Wide(aUtf8);
  return zqrp_plugin_alloc_bstr(reinterpret_cast<const BstrUnit*>(text.data()),
                                static_cast<uint32_t>(text.size()));
}

// The script: key=value lines of the file named by aVariable; "\n" in a value is a line break.
inline std::map<std::string, std::string> Script(const char* aVariable) {
  std::map<std::string, std::string> script;
  const char* path = std::getenv(aVariable);
  if (!path) return script;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    for (std::size_t p = value.find("\\n"); p != std::string::npos; p = value.find("\\n", p)) {
      value.replace(p, 2, "\n");
    }
    script[line.substr(0, equals)] = value;
  }
  return script;
}

inline std::string Get(const std::map<std::string, std::string>& aScript, const std::string& aKey,
                       const std::string& aDefault = "") {
  const auto it = aScript.find(aKey);
  return it == aScript.end() ? aDefault : it->second;
}

// Appends a call to the record file of the script ("record" key).
inline void Record(const std::map<std::string, std::string>& aScript, const std::string& aEntry) {
  const std::string path = Get(aScript, "record");
  if (!path.empty()) std::ofstream(path, std::ios::app | std::ios::binary) << aEntry << "\n";
}

// The same for an entry of a label and a text, joined only when there is a record file.
inline void Record(const std::map<std::string, std::string>& aScript, std::string_view aLabel,
                   std::string_view aText) {
  const std::string path = Get(aScript, "record");
  if (!path.empty()) {
    std::ofstream(path, std::ios::app | std::ios::binary) << aLabel << aText << "\n";
  }
}

}  // namespace standin
