#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/Exception.h"

struct _http_s;

namespace zqrp::platform {

// Sends aBytes as one RAW job named aTitle to the print queue aPrinterName (CUPS). Answers false
// with the reason in aError when the queue does not exist or the job fails.
bool PrintRawJob(const std::string& aPrinterName, const std::string& aTitle,
                 const std::string& aBytes, std::string& aError);

inline constexpr const char* kSpoolFormatRaw = "application/vnd.cups-raw";
inline constexpr const char* kSpoolFormatPng = "image/png";

// A failure of the print server, with its IPP status (ipp_status_t) and CUPS's message.
class SpoolError : public Exception {
 public:
  SpoolError(int aStatus, const std::string& aMessage) : Exception(aMessage), fStatus(aStatus) {}
  int Status() const { return fStatus; }

 private:
  int fStatus;
};

// What a queue declares about its pages. Lengths in hundredths of a millimetre.
struct PrintQueuePage {
  int resolution = 0;     // dots per inch across the page; 0 when the queue declares none
  bool hasMedia = false;  // false when the queue declares no default media (a raw queue)
  int mediaWidth = 0;     // the default sheet
  int mediaLength = 0;
  int leftMargin = 0;  // the unprintable borders of that sheet
  int rightMargin = 0;
  int topMargin = 0;
  int bottomMargin = 0;
};

// One connection to the CUPS server the environment names (CUPS_SERVER, client.conf), read
// again for every connection so that a change of server reaches a running process.
class PrintServer {
 public:
  // Raises SpoolError when the server does not answer within aConnectTimeoutMs.
  explicit PrintServer(int aConnectTimeoutMs);
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // "host:port", or the socket path, of the server.
  const std::string& Address() const { return fAddress; }

  // The name, as the server spells it, of the queue called aName without regard to case; empty
  // when the server has no such queue. Raises SpoolError when the server fails.
  std::string FindQueue(const std::string& aName);
  // The resolution and default media the queue aQueue declares (with the user's lpoptions
  // defaults). Raises SpoolError when the server fails or has no such queue.
  PrintQueuePage QueuePage(const std::string& aQueue);

  // Sends aData as one job of the document format aFormat (a MIME type) titled aTitle to the
  // queue aQueue, the name passed to the server unchanged. Answers the job id; raises SpoolError
  // with the server's message when the job is refused or fails.
  int SubmitJob(const std::string& aQueue, const std::string& aTitle, const char* aFormat,
                std::string_view aData);

 private:
  struct HttpClose {
    void operator()(_http_s* aHttp) const;
  };

  std::string fAddress;
  std::unique_ptr<_http_s, HttpClose> fHttp;
};

}  // namespace zqrp::platform
