#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zqrp {

enum class zqConnectionType { OPOS, TCP, HTTP, Serial, DLL, Com, Spool };
enum zqHTTPAuthType { at_None, at_Basic, at_Digest, at_Bearer };
enum class zqParity { None, Even, Odd };

// Text forms of the connection enumerations: read without regard to case, written upper-case.
zqConnectionType DecodeConnectionType(std::string_view aText);  // raises on an unknown text
std::string EncodeConnectionType(zqConnectionType aValue);
zqHTTPAuthType DecodeAuthType(std::string_view aText);  // an unknown text is at_None
std::string EncodeAuthType(zqHTTPAuthType aValue);
zqParity DecodeParity(std::string_view aText);  // raises on an unknown text
std::string EncodeParity(zqParity aValue);

// How the printer is reached; the IO handler copies what it needs when it is built.
class kConnection {
 public:
  std::string fAddress;
  std::int32_t fPort = 0;
  std::string fURL;
  zqHTTPAuthType fAuthType = at_None;
  std::string fUser;
  std::string fPassword;
  // HTTPS: check the server's certificate and host name ("TlsVerify" false turns it off for a
  // printer with a certificate of its own).
  bool fTlsVerify = true;
  std::string fSerialPort;
  std::int32_t fSpeed = 0;
  std::int32_t fDataBits = 0;
  zqParity fParity = zqParity::None;
  std::int32_t fStopBits = 0;
  std::string fDeviceName;
  // OPOS: the control library (parameter "OPOSControl"); empty for the built-in control.
  std::string fOposControl;
  // OPOS on Windows: the ProgID of the control's automation object (element "ProgID"); empty for
  // "OPOS.FiscalPrinter". Other systems have no such objects and leave it unused.
  std::string fProgId;
  std::string fLibraryName;
  std::string fPrinterName;
  zqConnectionType fConnectionType = zqConnectionType::OPOS;

  std::int32_t ConnectTimeout() const { return fConnectTimeout; }
  std::int32_t ReadTimeout() const { return fReadTimeout; }
  // Values of 0 or less are ignored, so the time-outs are always positive.
  void SetConnectTimeout(std::int32_t aMilliseconds) {
    if (aMilliseconds > 0) fConnectTimeout = aMilliseconds;
  }
  void SetReadTimeout(std::int32_t aMilliseconds) {
    if (aMilliseconds > 0) fReadTimeout = aMilliseconds;
  }

 private:
  std::int32_t fConnectTimeout = 1000;
  std::int32_t fReadTimeout = 1000;
};

}  // namespace zqrp
