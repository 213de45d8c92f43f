// The BSTR helpers the Linux library exports with OLE semantics, so that callers and plug-ins
// make and free the library's strings (on Windows the system's OleAut32 has them).
#include <string>

#include "ZQRP_GENERIC_10.h"
#include "base/Bstr.h"

extern "C" {

BSTR SysAllocString(const char16_t* psz) {
  if (!psz) return nullptr;
  return zqrp::AllocBstr(psz, std::char_traits<char16_t>::length(psz));
}

BSTR SysAllocStringLen(const char16_t* strIn, uint32_t ui) {
  return zqrp::AllocBstr(strIn, ui);
}

uint32_t SysStringLen(BSTR bstr) {
  return zqrp::BstrLength(bstr);
}

uint32_t SysStringByteLen(BSTR bstr) {
  return zqrp::BstrByteLength(bstr);
}

void SysFreeString(BSTR bstrString) {
  zqrp::FreeBstr(bstrString);
}

}  // extern "C"
