/*
 * Builds the transport object for a device's connection type. It first checks that the log file
 * name, taken from the request's Driver and LogId, stays a plain name inside the log folder. Each
 * transport gets the connection settings, the log folder and that name, and its hex logging
 * follows the HexLog parameter.
 */
#include <algorithm>

#include "base/Exception.h"
#include "device/DeviceHandler.h"
#include "io/IOHandlerCom.h"
#include "io/IOHandlerDll.h"
#include "io/IOHandlerHTTP.h"
#include "io/IOHandlerOPOS.h"
#include "io/IOHandlerSerial.h"
#include "io/IOHandlerSpool.h"
#include "io/IOHandlerTCP.h"

namespace zqrp {

std::unique_ptr<kIOHandler> kDeviceHandler::CreateIOHandler(const std::string& aLogDir) const {
  // The log name comes from the request: it must stay a plain file name inside the log folder,
  // without control characters (which no Windows file name holds, and which hide in listings).
  const std::string name = fDriver + "_" + fLogId;
  // Bytes 0x00 to 0x1F and 0x7F count as control characters; bytes from 0x80 up pass this test.
  const bool control = std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  // Example: Driver "Epson" with LogId "../x" gives "Epson_../x", which holds both "/" and "..",
  // so it is refused before any handler or file is made.
  if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos ||
      control) {
    throw Exception("Log file name [" + name +
                    "] is not valid: Driver and LogId must not contain \"/\", \"\\\", \"..\" "
                    "or control characters");
  }
  std::unique_ptr<kIOHandler> handler;
  switch (fConnection.fConnectionType) {
    case zqConnectionType::TCP:
      handler = std::make_unique<kIOHandler_TCP>(fConnection, aLogDir, name);
      break;
    case zqConnectionType::HTTP:
      handler = std::make_unique<kIOHandler_HTTP>(fConnection, aLogDir, name);
      break;
    case zqConnectionType::Spool:
      handler = std::make_unique<kIOHandler_Spool>(fConnection, aLogDir, name);
      break;
    case zqConnectionType::Serial:
      handler = std::make_unique<kIOHandler_Serial>(fConnection, aLogDir, name);
      break;
    case zqConnectionType::Com:
      handler = std::make_unique<kIOHandler_Com>(fConnection, aLogDir, name);
      break;
    case zqConnectionType::DLL:
      handler = std::make_unique<kIOHandler_Dll>(fConnection, aLogDir, name);
      break;
    case zqConnectionType::OPOS:
      handler = std::make_unique<kIOHandler_OPOS>(fConnection, aLogDir, name);
      break;
  }
  // Set after construction from the device's parameters; only "true" in any case turns hex logging
  // on.
  handler->SetHexLog(GetBooleanParameter("HexLog"));
  return handler;
}

}  // namespace zqrp
