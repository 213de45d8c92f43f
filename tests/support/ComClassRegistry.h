#pragma once

// Registration of the in-process COM classes of the tests (Windows): the ProgID names the class,
// whose server is a DLL of apartment threading. Classes go machine-wide (HKLM\Software\Classes,
// the only place Wine's COM looks them up) when the process may write there, else to the
// current user's classes (HKCU\Software\Classes, which Windows reads first).
#include <windows.h>

#include <string>

namespace standin {

inline LONG WriteRegistryText(HKEY aRoot, const std::wstring& aKey, const wchar_t* aName,
                              const std::wstring& aValue) {
  return RegSetKeyValueW(aRoot, aKey.c_str(), aName, REG_SZ, aValue.c_str(),
                         static_cast<DWORD>((aValue.size() + 1) * sizeof(wchar_t)));
}

// aClassId in braces ("{...}"), aServer the DLL's path.
inline HRESULT RegisterComClass(const std::wstring& aProgId, const std::wstring& aClassId,
                                const std::wstring& aServer, const std::wstring& aDescription) {
  for (HKEY base : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY root = nullptr;
    LONG written = RegCreateKeyExW(base, L"Software\\Classes", 0, nullptr, 0, KEY_WRITE, nullptr,
                                   &root, nullptr);
    if (written == ERROR_SUCCESS) {
      struct Entry {
        std::wstring key;
        const wchar_t* name;  // null: the key's default value
        std::wstring value;
      };
      const std::wstring classKey = L"CLSID\\" + aClassId;
      const Entry entries[] = {
          {aProgId, nullptr, aDescription},
          {aProgId + L"\\CLSID", nullptr, aClassId},
          {classKey, nullptr, aDescription},
          {classKey + L"\\ProgID", nullptr, aProgId},
          {classKey + L"\\InprocServer32", nullptr, aServer},
          {classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      };
      for (const Entry& entry : entries) {
        if (written == ERROR_SUCCESS) {
          written = WriteRegistryText(root, entry.key, entry.name, entry.value);
        }
      }
      RegCloseKey(root);
    }
    if (written == ERROR_SUCCESS) return S_OK;
    if (written != ERROR_ACCESS_DENIED) return HRESULT_FROM_WIN32(written);
  }
  return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
}

// Removes the ProgID and the class wherever they were registered.
inline HRESULT UnregisterComClass(const std::wstring& aProgId, const std::wstring& aClassId) {
  for (HKEY base : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    RegDeleteTreeW(base, (L"Software\\Classes\\" + aProgId).c_str());
    RegDeleteTreeW(base, (L"Software\\Classes\\CLSID\\" + aClassId).c_str());
  }
  return S_OK;
}

}  // namespace standin
