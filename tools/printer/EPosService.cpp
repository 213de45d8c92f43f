/*
 * Builds the HTTP answer of the virtual printer's ePOS-Print service. IsEPosJob picks out a POST
 * to the service path, and EPosAnswer answers it with a SOAP response envelope that
 * ResponseEnvelope fills with the success flag, the escaped fail code and a fixed ready status.
 * Other methods on that path get 405, and other paths get 404.
 */
#include "printer/EPosService.h"

#include "base/Xml.h"
#include "printer/EPosDecoder.h"

namespace zqrp::printer {

namespace {

// The status of a printer that is online and ready, with its cover closed and paper in.
constexpr std::string_view kReadyStatus = "251658262";

std::string ResponseEnvelope(std::string_view aFailCode) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
      "<response xmlns=\"";
  text += kEPosNamespace;
  // An empty fail code gives success="true" with an empty code attribute; any other code gives
  // success="false".
  text += aFailCode.empty() ? "\" success=\"true\" code=\"" : "\" success=\"false\" code=\"";
  AppendEscapedXml(text, aFailCode);
  text += "\" status=\"";
  text += kReadyStatus;
  text += "\" battery=\"0\"/></s:Body></s:Envelope>";
  return text;
}

}  // namespace

bool IsEPosJob(const HttpRequest& aRequest) {
  return aRequest.method == "POST" && aRequest.Path() == kEPosServicePath;
}

HttpAnswer EPosAnswer(const HttpRequest& aRequest, std::string_view aFailCode) {
  HttpAnswer answer;
  if (IsEPosJob(aRequest)) {
    answer.contentType = "text/xml; charset=utf-8";
    answer.body = ResponseEnvelope(aFailCode);
  } else if (aRequest.Path() == kEPosServicePath) {
    answer.status = 405;
    answer.reason = "Method Not Allowed";
    answer.contentType = "text/plain; charset=utf-8";
    answer.body = "Method Not Allowed\n";
    answer.headers.emplace_back("Allow", "POST");
  } else {
    answer.status = 404;
    answer.reason = "Not Found";
    answer.contentType = "text/plain; charset=utf-8";
    answer.body = "Not Found\n";
  }
  return answer;
}

}  // namespace zqrp::printer
