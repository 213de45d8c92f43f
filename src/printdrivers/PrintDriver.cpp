/*
 * Implements kPrintDriver's shared buffers and output routes. A concrete driver's drawing calls
 * feed either the text buffer (AddLineText) or the byte buffer (AddBytes, AddEncodedBytes), as the
 * output mode allows. Each output operation then encodes the finished buffer as its route needs
 * and sends it. BeginDocument starts each job: it clears the buffers and keeps the last document's
 * content lines as spare storage for NewContentLine. Send failures answer false with ErrorMessage
 * set, while PrintToFile and an unsupported encoding raise Exception.
 */
#include "printdrivers/PrintDriver.h"

#include <fstream>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "io/ZQHttpClient.h"
#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "platform/Spooler.h"
#include "platform/TcpClient.h"
#include "platform/Utf8Path.h"

namespace zqrp {

namespace {

constexpr int kCodePage858 = 858;
constexpr int kTcpConnectTimeoutMs = 5000;

}  // namespace

void kPrintDriver::SetCharacterSet(const std::string& aCharset) {
  fCharSet = LowerCase(aCharset);
}

void kPrintDriver::BeginDocument() {
  fRAWText.clear();
  // Caps the recycled storage, so one very long document does not keep its memory for every later
  // job.
  constexpr std::size_t kMaxSpareLines = 256;
  for (std::string& line : fContentText) {
    if (fSpareLines.size() == kMaxSpareLines) break;
    fSpareLines.push_back(std::move(line));
  }
  fContentText.clear();
  fRAWBytes.clear();
  // With true, the first chunk of the new document gets no leading CR LF.
  fContinueOnSameLine = true;
}

std::string kPrintDriver::NewContentLine() {
  if (fSpareLines.empty()) return {};
  std::string line = std::move(fSpareLines.back());
  fSpareLines.pop_back();
  // Only the text is dropped; the capacity stays, so filling the line reuses its allocation.
  line.clear();
  return line;
}

std::string kPrintDriver::Dialect() const {
  return LowerCase(fDialect);
}

int kPrintDriver::LengthInDots(zqPDUOM aUOM, double aValue) const {
  switch (aUOM) {
    case pdl_mm:
      // Example: 10 mm at 203 dpi gives 10 / 25.4 * 203 = 79.9, truncated to 79 dots.
      return static_cast<int>(aValue / 25.4 * fDPI);
    case pdl_in:
      return static_cast<int>(aValue * fDPI);
    case pdl_dots:
      return static_cast<int>(aValue);
  }
  return 0;
}

void kPrintDriver::AddBytes(std::string_view aBytes, bool aEndOfLine) {
  if (fOutputMode == omString) {
    throw Exception("OutputMode is set to string. You cannot add Bytes");
  }
  // The break for the previous chunk's end of line is written only now, so the buffer never ends
  // in a CR LF of its own.
  if (!fContinueOnSameLine) fRAWBytes += "\r\n";
  fRAWBytes += aBytes;
  fContinueOnSameLine = !aEndOfLine;
}

void kPrintDriver::AddEncodedBytes(std::string_view aUtf8, int aCodePage, bool aEndOfLine) {
  if (fOutputMode == omString) {
    throw Exception("OutputMode is set to string. You cannot add Bytes");
  }
  if (!fContinueOnSameLine) fRAWBytes += "\r\n";
  platform::AppendToCodePage(fRAWBytes, aUtf8, aCodePage);
  fContinueOnSameLine = !aEndOfLine;
}

void kPrintDriver::AddLineText(const std::string& aText, bool aEndOfLine) {
  if (fOutputMode == omBytes) {
    throw Exception("OutputMode is set to Bytes. You cannot add strings");
  }
  // An empty buffer always starts a new line, even when the previous chunk asked to continue.
  if (fContinueOnSameLine && !fRAWText.empty()) {
    fRAWText.back() += aText;
  } else {
    fRAWText.push_back(aText);
  }
  fContinueOnSameLine = !aEndOfLine;
}

std::string kPrintDriver::RawTextJoined() const {
  std::size_t size = 0;
  // Two extra bytes per line for the CR LF appended below, so the text is allocated once.
  for (const std::string& line : fRAWText) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : fRAWText) text.append(line).append("\r\n");
  return text;
}

std::string kPrintDriver::JobBytes(int aCodePage) const {
  // In byte mode aCodePage is ignored: the bytes were already encoded as they were added.
  if (fOutputMode == omBytes) return fRAWBytes;
  const std::string text = OutputText();
  return aCodePage == platform::kCodePageUtf8 ? text : platform::EncodeToCodePage(text, aCodePage);
}

bool kPrintDriver::Print(const std::string& aPrinterName, const std::string& aPrintTitle) {
  int codePage = platform::kCodePageUtf8;
  if (fCharsEncoding == pdce_ANSI) {
    // ANSI uses code page 1253 for the Greek character sets and 858 for every other one; any other
    // encoding value raises Exception before anything is sent.
    codePage = IsGreekCharset(fCharSet) ? 1253 : kCodePage858;
  } else if (fCharsEncoding != pdce_UTF8) {
    throw Exception("Chars Encoding not supported");
  }
  return platform::PrintRawJob(aPrinterName, aPrintTitle, JobBytes(codePage), fErrorMessage);
}

bool kPrintDriver::AnsiPrint(const std::string& aPrinterName, const std::string&) {
  // The printer name also serves as the job title.
  return platform::PrintRawJob(aPrinterName, aPrinterName,
                               JobBytes(platform::Settings::Current().ansiCodePage), fErrorMessage);
}

bool kPrintDriver::TCPPrint(const std::string& aHost, int aPort) {
  try {
    // The port is masked to 16 bits, so 65537 connects to port 1.
    platform::TcpClient client(aHost, static_cast<std::uint16_t>(aPort & 0xFFFF),
                               kTcpConnectTimeoutMs);
    if (!client.Connect()) {
      fErrorMessage = "Connect Timeout: " + aHost + ":" + std::to_string(aPort & 0xFFFF);
      return false;
    }
    if (fOutputMode == omString) {
      client.Write(platform::EncodeToCodePage(OutputText() + "\r\n", kCodePage858));
    } else if (!fRAWBytes.empty()) {
      client.Write(fRAWBytes);
    }
    client.Disconnect();
    return true;
  } catch (const std::exception& e) {
    fErrorMessage = e.what();
    return false;
  }
}

bool kPrintDriver::HTTPPrint(const std::string& aURL, zqHTTPAuthType aAuthType,
                             const std::string& aUser, const std::string& aPassword) {
  ZQ_HttpClient client;
  client.fAuthType = aAuthType;
  client.fUser = aUser;
  client.fPassword = aPassword;
  // The password also serves as the bearer token, for whichever authentication type is chosen.
  client.fBearer = aPassword;
  client.fContentType = "application/xml";
  const bool posted = client.Post(aURL, OutputText());
  if (!posted) {
    fErrorMessage =
        "Print Error " + std::to_string(client.fLastStatusCode) + "\r\n" + client.fLastStatusText;
  }
  fRAWResponse = client.fResponse;
  return posted;
}

void kPrintDriver::PrintToFile(const std::string& aFileName) {
  std::ofstream out(platform::Utf8Path(aFileName), std::ios::binary | std::ios::trunc);
  out << platform::EncodeToCodePage(OutputText(), platform::Settings::Current().ansiCodePage);
  // Flushing before the check lets a failed open and a failed write both raise.
  out.flush();
  if (!out) throw Exception("Unable to write [" + aFileName + "]");
}

}  // namespace zqrp
