#pragma once

// The stand-in automation control of the tests (tests/plugins/StandInOposAutomation.cpp, built as
// ZQRP_PLUGIN_DIR/StandInOposAutomation.dll) registered under a ProgID for the life of a test,
// through the DLL's own DllRegisterServer and DllUnregisterServer (Windows).
#include <windows.h>

#include <filesystem>
#include <string>

#include "PortableEnvironment.h"

namespace standin {

inline constexpr const char* kStandInProgId = "ZQRP.StandInOpos";

class AutomationRegistration {
 public:
  explicit AutomationRegistration(std::string aProgId = kStandInProgId)
      : fProgId(std::move(aProgId)), fResult(CallServer("DllRegisterServer")) {}
  ~AutomationRegistration() { CallServer("DllUnregisterServer"); }
  AutomationRegistration(const AutomationRegistration&) = delete;
  AutomationRegistration& operator=(const AutomationRegistration&) = delete;

  // What DllRegisterServer answered.
  HRESULT Result() const { return fResult; }

 private:
  HRESULT CallServer(const char* aExport) const {
    const std::filesystem::path server =
        std::filesystem::path(ZQRP_PLUGIN_DIR) / "StandInOposAutomation.dll";
    setenv("ZQRP_STANDIN_OPOS_PROGID", fProgId.c_str(), 1);
    HRESULT result = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    if (HMODULE library = LoadLibraryW(server.wstring().c_str())) {
      using Entry = HRESULT(STDAPICALLTYPE*)();
      const auto entry =
          reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, aExport)));
      result = entry ? entry() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
      FreeLibrary(library);
    }
    unsetenv("ZQRP_STANDIN_OPOS_PROGID");
    return result;
  }

  std::string fProgId;
  HRESULT fResult;
};

}  // namespace standin
