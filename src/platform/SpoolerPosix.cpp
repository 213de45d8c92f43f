#include "platform/Spooler.h"

#include <cups/cups.h>

#include <cmath>
#include <optional>
#include <vector>

namespace zqrp::platform {

namespace {

constexpr int kRawJobConnectTimeoutMs = 5000;

constexpr const char* kFormatRaw = "application/vnd.cups-raw";
constexpr const char* kFormatPng = "image/png";
constexpr int kHundredthsMmPerInch = 2540;

// What a queue declares about its pages. Lengths in hundredths of a millimetre.
struct QueueMedia {
  int resolution = 0;     // dots per inch across the page; 0 when the queue declares none
  bool hasMedia = false;  // false when the queue declares no default media (a raw queue)
  int mediaWidth = 0;     // the default sheet
  int mediaLength = 0;
  int leftMargin = 0;  // the unprintable borders of that sheet
  int rightMargin = 0;
  int topMargin = 0;
  int bottomMargin = 0;
};

struct DestsFree {
  int count = 0;
  cups_dest_t* dests = nullptr;
  DestsFree() = default;
  DestsFree(const DestsFree&) = delete;
  DestsFree& operator=(const DestsFree&) = delete;
  ~DestsFree() { cupsFreeDests(count, dests); }
};

struct DestFree {
  void operator()(cups_dest_t* aDest) const { cupsFreeDests(1, aDest); }
};

struct DestInfoFree {
  void operator()(cups_dinfo_t* aInfo) const { cupsFreeDestInfo(aInfo); }
};

struct IppFree {
  void operator()(ipp_t* aIpp) const { ippDelete(aIpp); }
};

bool Failed(ipp_status_t aStatus) {
  return aStatus > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// CUPS's text of the last failure of this thread, never empty.
std::string LastMessage() {
  const char* message = cupsLastErrorString();
  if (message && *message) return message;
  return std::string("IPP status ") + ippErrorString(cupsLastError());
}

[[noreturn]] void RaiseLastError() {
  throw SpoolError(cupsLastError(), LastMessage());
}

// The printer URI and the HTTP resource of a queue, its name percent-encoded.
struct QueueAddress {
  std::string uri;
  std::string resource;
};

QueueAddress AddressOf(const std::string& aQueue) {
  char uri[HTTP_MAX_URI];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                       "/printers/%s", aQueue.c_str()) != HTTP_URI_STATUS_OK) {
    throw SpoolError(IPP_STATUS_ERROR_BAD_REQUEST, "Printer name [" + aQueue + "] is not valid");
  }
  char scheme[32], user[256], host[256], resource[HTTP_MAX_URI];
  int port = 0;
  httpSeparateURI(HTTP_URI_CODING_NONE, uri, scheme, sizeof scheme, user, sizeof user, host,
                  sizeof host, &port, resource, sizeof resource);
  return {uri, resource};
}

int DotsPerInch(ipp_attribute_t* aResolution) {
  if (!aResolution || ippGetCount(aResolution) < 1) return 0;
  int yResolution = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  const int xResolution = ippGetResolution(aResolution, 0, &yResolution, &units);
  if (units == IPP_RES_PER_CM) return static_cast<int>(std::lround(xResolution * 2.54));
  return xResolution;
}

// One connection to the CUPS server the environment names (CUPS_SERVER, client.conf), read
// again for every connection so that a change of server reaches a running process.
class PrintServer {
 public:
  // Raises SpoolError when the server does not answer within aConnectTimeoutMs.
  explicit PrintServer(int aConnectTimeoutMs);
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // "host:port", or the socket path, of the server.
  const std::string& Address() const { return fAddress; }

  // The name, as the server spells it, of the queue called aName without regard to case; empty
  // when the server has no such queue. Raises SpoolError when the server fails.
  std::string FindQueue(const std::string& aName);
  // The resolution and default media the queue aQueue declares (with the user's lpoptions
  // defaults), lengths in hundredths of a millimetre. Raises SpoolError when the server fails
  // or has no such queue.
  QueueMedia QueuePage(const std::string& aQueue);

  // Sends aData as one job of the document format aFormat (a MIME type) titled aTitle to the
  // queue aQueue, the name passed to the server unchanged. Answers the job id; raises SpoolError
  // with the server's message when the job is refused or fails.
  int SubmitJob(const std::string& aQueue, const std::string& aTitle, const char* aFormat,
                std::string_view aData);

 private:
  struct HttpClose {
    void operator()(http_t* aHttp) const { httpClose(aHttp); }
  };

  std::string fAddress;
  std::unique_ptr<http_t, HttpClose> fHttp;
};

}  // namespace

PrintServer::PrintServer(int aConnectTimeoutMs) {
  // libcups keeps the server a thread used first; forget it so that the environment is read again.
  cupsSetServer(nullptr);
  const std::string host = cupsServer();
  const int port = ippPort();
  fAddress = host.starts_with('/') ? host : host + ":" + std::to_string(port);
  fHttp.reset(httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           aConnectTimeoutMs, nullptr));
  if (!fHttp) {
    throw SpoolError(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE,
                     "Print server " + fAddress + " not reachable: " + LastMessage());
  }
}

std::string PrintServer::FindQueue(const std::string& aName) {
  if (aName.empty()) return std::string();
  DestsFree all;
  all.count = cupsGetDests2(fHttp.get(), &all.dests);
  // An empty list is answered "not found"; any other failure is the server's.
  if (all.count == 0 && Failed(cupsLastError()) && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
    RaiseLastError();
  }
  // Queue names compare as CUPS compares them: without regard to case.
  const cups_dest_t* destination = cupsGetDest(aName.c_str(), nullptr, all.count, all.dests);
  return destination ? std::string(destination->name) : std::string();
}

QueueMedia PrintServer::QueuePage(const std::string& aQueue) {
  const std::unique_ptr<cups_dest_t, DestFree> destination(
      cupsGetNamedDest(fHttp.get(), aQueue.c_str(), nullptr));
  if (!destination) {
    throw SpoolError(IPP_STATUS_ERROR_NOT_FOUND, "Printer " + aQueue + " not found");
  }
  const std::unique_ptr<cups_dinfo_t, DestInfoFree> info(
      cupsCopyDestInfo(fHttp.get(), destination.get()));
  if (!info) RaiseLastError();

  QueueMedia page;
  ipp_attribute_t* resolution =
      cupsFindDestDefault(fHttp.get(), destination.get(), info.get(), "printer-resolution");
  if (!resolution) {
    resolution =
        cupsFindDestSupported(fHttp.get(), destination.get(), info.get(), "printer-resolution");
  }
  page.resolution = DotsPerInch(resolution);

  cups_size_t size{};
  if (cupsGetDestMediaDefault(fHttp.get(), destination.get(), info.get(), CUPS_MEDIA_FLAGS_DEFAULT,
                              &size) &&
      size.width > 0 && size.length > 0) {
    page.hasMedia = true;
    page.mediaWidth = size.width;
    page.mediaLength = size.length;
    page.leftMargin = size.left;
    page.rightMargin = size.right;
    page.topMargin = size.top;
    page.bottomMargin = size.bottom;
  }
  return page;
}

int PrintServer::SubmitJob(const std::string& aQueue, const std::string& aTitle,
                           const char* aFormat, std::string_view aData) {
  const QueueAddress address = AddressOf(aQueue);
  // Create-Job by hand: the name goes to the server as given, and a refusal carries the
  // server's own message (cupsCreateJob answers a missing queue with a file-system text).
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               address.uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, aTitle.c_str());
  const std::unique_ptr<ipp_t, IppFree> response(
      cupsDoRequest(fHttp.get(), request, address.resource.c_str()));
  if (!response || Failed(cupsLastError())) RaiseLastError();
  ipp_attribute_t* jobId = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
  if (!jobId) throw SpoolError(IPP_STATUS_ERROR_INTERNAL, "The print server gave no job id");
  const int job = ippGetInteger(jobId, 0);

  http_status_t sent =
      cupsStartDocument(fHttp.get(), aQueue.c_str(), job, aTitle.c_str(), aFormat, 1);
  if (sent == HTTP_STATUS_CONTINUE && !aData.empty()) {
    sent = cupsWriteRequestData(fHttp.get(), aData.data(), aData.size());
  }
  std::string failure;
  int status = IPP_STATUS_OK;
  if (sent != HTTP_STATUS_CONTINUE) {
    status = cupsLastError();
    failure = LastMessage();
  }
  // Read the answer also after a failed write: it holds the server's reason.
  if (failure.empty() || sent != HTTP_STATUS_ERROR) {
    const ipp_status_t finished = cupsFinishDocument(fHttp.get(), aQueue.c_str());
    if (Failed(finished)) {
      status = finished;
      failure = LastMessage();
    }
  }
  if (!failure.empty()) {
    // A job without its document would wait on the queue for ever.
    cupsCancelJob2(fHttp.get(), aQueue.c_str(), job, 0);
    throw SpoolError(status, failure);
  }
  return job;
}

std::string SubmitRawJob(const std::string& aPrinterName, const std::string& aTitle,
                         std::string_view aBytes, int aConnectTimeoutMs) {
  PrintServer server(aConnectTimeoutMs);
  const int job = server.SubmitJob(aPrinterName, aTitle, kFormatRaw, aBytes);
  return "Job " + std::to_string(job) + " on " + aPrinterName + " at " + server.Address();
}

bool PrintRawJob(const std::string& aPrinterName, const std::string& aTitle,
                 const std::string& aBytes, std::string& aError) {
  try {
    PrintServer server(kRawJobConnectTimeoutMs);
    const std::string queue = server.FindQueue(aPrinterName);
    if (queue.empty()) {
      aError = "Printer [" + aPrinterName + "] not found";
      return false;
    }
    server.SubmitJob(queue, aTitle, kFormatRaw, aBytes);
    return true;
  } catch (const SpoolError& error) {
    aError = error.what();
    return false;
  }
}

struct PagePrinter::System {
  explicit System(int aConnectTimeoutMs) : server(aConnectTimeoutMs) {}
  PrintServer server;
  std::optional<PrinterPage> page;  // once read
};

PagePrinter::PagePrinter(int aConnectTimeoutMs)
    : fSystem(std::make_unique<System>(aConnectTimeoutMs)),
      fWhere(" at " + fSystem->server.Address()) {}

PagePrinter::~PagePrinter() = default;

bool PagePrinter::Find(const std::string& aName) {
  fName = fSystem->server.FindQueue(aName);
  return !fName.empty();
}

PrinterPage PagePrinter::Page() {
  const QueueMedia media = fSystem->server.QueuePage(fName);
  PrinterPage& page = fSystem->page.emplace();
  page.resolution = media.resolution;
  if (!media.hasMedia) return page;
  page.hasPage = true;
  // Hundredths of a millimetre in dots, rounded down as a page's device size is.
  const int resolution = media.resolution > 0 ? media.resolution : 300;
  const auto dots = [resolution](std::int64_t aHundredthsMm) {
    return static_cast<int>(aHundredthsMm * resolution / kHundredthsMmPerInch);
  };
  page.printableWidth = dots(std::int64_t{media.mediaWidth} - media.leftMargin - media.rightMargin);
  page.printableHeight =
      dots(std::int64_t{media.mediaLength} - media.topMargin - media.bottomMargin);
  page.offsetX = dots(media.leftMargin);
  page.offsetY = dots(media.topMargin);
  return page;
}

std::string PagePrinter::Print(const std::string& aTitle, const MonoBitmap& aPage,
                               const PagePlacement& aPlacement) {
  const bool unscaled = aPlacement.width == aPage.Width() && aPlacement.height == aPage.Height();
  std::vector<std::uint8_t> png;
  const PrinterPage page = fSystem->page ? *fSystem->page : Page();
  if (page.hasPage) {
    // The whole printable area, the page on it where placed.
    MonoBitmap picture(page.printableWidth, page.printableHeight);
    if (unscaled) {
      picture.Paste(aPage, aPlacement.x, aPlacement.y);
    } else {
      picture.Paste(aPage.Scaled(aPlacement.width, aPlacement.height), aPlacement.x, aPlacement.y);
    }
    png = picture.ToPng();
  } else {
    png = unscaled ? aPage.ToPng() : aPage.Scaled(aPlacement.width, aPlacement.height).ToPng();
  }
  const int job = fSystem->server.SubmitJob(
      fName, aTitle, kFormatPng,
      std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  return "Job " + std::to_string(job) + " on " + fName + ": " + std::to_string(png.size()) +
         " bytes of PNG";
}

}  // namespace zqrp::platform
