// The exported functions of the library: the request exports, VERSION and the UTF-8 convenience
// call (the BSTR helpers of the Linux library are in AbiBstrExports.cpp). Nothing here throws:
// every failure becomes a result.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZQRP_GENERIC_10.h"
#include "api/Wrappers.h"
#include "base/Bstr.h"
#include "platform/CodePage.h"

namespace {

// Stores a text as a new BSTR when the pointer is there.
void Store(BSTR* aTarget, const std::string& aText) {
  if (aTarget) *aTarget = zqrp::AllocBstr(zqrp::platform::Utf8ToUtf16(aText));
}

int16_t CallExport(const char* aName, BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage) noexcept {
  if (aOutput) *aOutput = nullptr;
  if (aErrorMessage) *aErrorMessage = nullptr;
  try {
    const zqrp::ExportInfo& info = *zqrp::FindExport(aName);
    const zqrp::CallOutcome outcome =
        zqrp::RunExport(info, [aXml] { return zqrp::RequestTextFromUtf16(zqrp::BstrView(aXml)); });
    Store(aOutput, outcome.fOutput);
    Store(aErrorMessage, outcome.fErrorMessage);
    return outcome.fStatus;
  } catch (...) {
    // Only memory exhaustion gets here.
    return -1;
  }
}

char* CopyToMalloc(const std::string& aText) {
  auto* copy = static_cast<char*>(std::malloc(aText.size() + 1));
  if (copy) std::memcpy(copy, aText.c_str(), aText.size() + 1);
  return copy;
}

}  // namespace

extern "C" {

#define ZQRP_REQUEST_EXPORT(NAME)                                         \
  int16_t ZQRP_CALL NAME(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage) { \
    return CallExport(#NAME, aXml, aOutput, aErrorMessage);               \
  }

ZQRP_REQUEST_EXPORT(PRINTFR)
ZQRP_REQUEST_EXPORT(PRINTXR)
ZQRP_REQUEST_EXPORT(PRINTZR)
ZQRP_REQUEST_EXPORT(PRINTNFR)
ZQRP_REQUEST_EXPORT(DISPLAY)
ZQRP_REQUEST_EXPORT(OPENDR)
ZQRP_REQUEST_EXPORT(GETSTATUS)
ZQRP_REQUEST_EXPORT(SETDATETIME)
ZQRP_REQUEST_EXPORT(OPEN)
ZQRP_REQUEST_EXPORT(CLOSE)
ZQRP_REQUEST_EXPORT(GETDRSTATUS)
ZQRP_REQUEST_EXPORT(SET)
ZQRP_REQUEST_EXPORT(EJREPORT)
ZQRP_REQUEST_EXPORT(GETVATTABLE)
ZQRP_REQUEST_EXPORT(SETVATTABLE)
ZQRP_REQUEST_EXPORT(GETDEPTTABLE)
ZQRP_REQUEST_EXPORT(SETDEPTTABLE)
ZQRP_REQUEST_EXPORT(PAY)
ZQRP_REQUEST_EXPORT(REPRINTFR)
ZQRP_REQUEST_EXPORT(GETLOTTERYRCPTSTATUS)
ZQRP_REQUEST_EXPORT(GETEJFILES)

#undef ZQRP_REQUEST_EXPORT

int16_t ZQRP_CALL VERSION(BSTR aDriverName, BSTR* aOutput, BSTR* aErrorMessage) {
  if (aOutput) *aOutput = nullptr;
  if (aErrorMessage) *aErrorMessage = nullptr;
  try {
    std::string name;
    zqrp::platform::Utf16ToUtf8(zqrp::BstrView(aDriverName), name);
    Store(aOutput, zqrp::DriverVersionText(name));
    Store(aErrorMessage, std::string());
  } catch (...) {
    // VERSION never fails; an exhausted memory leaves the outputs empty.
  }
  return 0;
}

int16_t ZQRP_CALL ZQRP_Call(const char* aExport, const char* aXml, char** aOutput,
                            char** aErrorMessage) {
  if (aOutput) *aOutput = nullptr;
  if (aErrorMessage) *aErrorMessage = nullptr;
  try {
    const std::string name = aExport ? aExport : "";
    if (name == "VERSION") {
      if (aOutput) *aOutput = CopyToMalloc(zqrp::DriverVersionText(aXml ? aXml : ""));
      if (aErrorMessage) *aErrorMessage = CopyToMalloc(std::string());
      return 0;
    }
    const zqrp::ExportInfo* info = zqrp::FindExport(name);
    if (!info) {
      if (aOutput) *aOutput = CopyToMalloc(std::string());
      if (aErrorMessage) *aErrorMessage = CopyToMalloc("Unknown export [" + name + "]");
      return -1;
    }
    const std::string_view xml = aXml ? std::string_view(aXml) : std::string_view();
    const zqrp::CallOutcome outcome =
        zqrp::RunExport(*info, [xml] { return zqrp::RequestTextFromUtf8(xml); });
    if (aOutput) *aOutput = CopyToMalloc(outcome.fOutput);
    if (aErrorMessage) *aErrorMessage = CopyToMalloc(outcome.fErrorMessage);
    return outcome.fStatus;
  } catch (...) {
    return -1;
  }
}

void ZQRP_CALL ZQRP_Free(char* p) {
  std::free(p);
}

}  // extern "C"
