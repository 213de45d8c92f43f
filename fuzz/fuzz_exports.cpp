// Every export's request through the whole call frame, as a POS application calls it: the first
// byte chooses the export, the rest is the request's UTF-16 text (little-endian units, so that
// unpaired surrogates and code-page declarations come through as a caller can send them).
// Requests go to one device opened at start on a loopback printer that takes everything; a
// request naming handle 1 is given that device's handle, devices other inputs open are closed
// again, and the device is opened again when an input closed it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>

#include "ZQRP_GENERIC_10.h"

namespace {

using Export = int16_t (*)(BSTR, BSTR*, BSTR*);

constexpr std::array<Export, 21> kExports = {
    &PRINTFR,      &PRINTXR,      &PRINTZR,     &PRINTNFR,    &DISPLAY,
    &OPENDR,       &GETSTATUS,    &SETDATETIME, &OPEN,        &CLOSE,
    &GETDRSTATUS,  &SET,          &EJREPORT,    &GETVATTABLE, &SETVATTABLE,
    &GETDEPTTABLE, &SETDEPTTABLE, &PAY,         &REPRINTFR,   &GETLOTTERYRCPTSTATUS,
    &GETEJFILES};
constexpr std::size_t kOpen = 8;
constexpr std::size_t kClose = 9;
// The printer's port, also named by the seed requests.
constexpr int kPrinterPort = 45871;

// A printer on the loopback that reads whatever each connection sends until it closes.
void RunPrinter() {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kPrinterPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0) {
    ::close(listener);
    return;  // another printer has the port: requests then meet a printer off line
  }
  std::thread([listener] {
    for (;;) {
      const int connection = ::accept(listener, nullptr, nullptr);
      if (connection < 0) continue;
      std::thread([connection] {
        char buffer[4096];
        while (::read(connection, buffer, sizeof buffer) > 0) {
        }
        ::close(connection);
      }).detach();
    }
  }).detach();
}

// Calls an export; its result text, and the error text in aError when given.
std::u16string Call(Export aExport, const std::u16string& aRequest,
                    std::u16string* aError = nullptr) {
  BSTR request = SysAllocStringLen(aRequest.data(), static_cast<uint32_t>(aRequest.size()));
  BSTR output = nullptr;
  BSTR error = nullptr;
  aExport(request, &output, &error);
  std::u16string result = output ? std::u16string(output, SysStringLen(output)) : u"";
  if (aError) *aError = error ? std::u16string(error, SysStringLen(error)) : u"";
  SysFreeString(output);
  SysFreeString(error);
  SysFreeString(request);
  return result;
}

// The handle a result reports; 0 when none.
int HandleOf(const std::u16string& aResult) {
  const std::u16string open = u"<Handle>";
  const auto start = aResult.find(open);
  if (start == std::u16string::npos) return 0;
  int handle = 0;
  for (std::size_t i = start + open.size();
       i < aResult.size() && aResult[i] >= u'0' && aResult[i] <= u'9' && handle < 100000000; ++i) {
    handle = handle * 10 + (aResult[i] - u'0');
  }
  return handle;
}

std::u16string Ascii(const std::string& aText) {
  return std::u16string(aText.begin(), aText.end());
}

int OpenDevice() {
  return HandleOf(
      Call(&OPEN,
           Ascii("<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Fuzz</LogId><Connection><Type>TCP"
                 "</Type><Address>127.0.0.1</Address><Port>" +
                 std::to_string(kPrinterPort) +
                 "</Port></Connection><Parameters><Protocol>escpos</Protocol></Parameters></r>")));
}

int gHandle = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RunPrinter();
  gHandle = OpenDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize == 0) return 0;
  const std::size_t index = aData[0] % kExports.size();
  std::u16string request((aSize - 1) / 2, u'\0');
  std::memcpy(request.data(), aData + 1, request.size() * 2);
  const std::u16string named = u"<Handle>1</Handle>";
  const auto at = request.find(named);
  if (at != std::u16string::npos && gHandle != 1) {
    request.replace(at, named.size(), Ascii("<Handle>" + std::to_string(gHandle) + "</Handle>"));
  }
  const std::u16string result = Call(kExports[index], request);
  if (index == kOpen) {
    const int opened = HandleOf(result);
    if (opened > 0 && opened != gHandle) {
      Call(&CLOSE, Ascii("<r><Handle>" + std::to_string(opened) + "</Handle></r>"));
    }
  } else if (index == kClose) {
    std::u16string error;
    Call(&GETSTATUS, Ascii("<r><Handle>" + std::to_string(gHandle) + "</Handle></r>"), &error);
    if (error == u"Printer Handle not found") gHandle = OpenDevice();
  }
  return 0;
}
