#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/IOHandler.h"
#include "platform/MonoBitmap.h"
#include "platform/Spooler.h"

namespace zqrp {

enum class zqSpoolOutputType { Raw, Normal };

// Where a page goes on the printable area.
using zqSpoolPlacement = platform::PagePlacement;

// The transport to a printer of the printing system (connection type Spool, printer named by
// PrinterName: a queue of CUPS on Linux, a printer of the spooler on Windows).
// Raw output sends the document's bytes or text as one raw job; normal output prints the page
// the image driver drew, scaled to the printer's resolution and centred on its printable area.
class kIOHandler_Spool : public kIOHandler {
 public:
  kIOHandler_Spool(const kConnection& aConnection, const std::string& aDirectory,
                   const std::string& aFileName);
  ~kIOHandler_Spool() override;

  bool GetConnected() override { return true; }
  bool Connect() override;
  bool Disconnect() override { return true; }
  void ClearBuffers() override {}
  // Normal: prints the page (aMessage is not used). Raw: sends aMessage as text.
  bool Write(const std::string& aMessage) override;
  // Sends the bytes as they are in one raw job.
  bool WriteBytes(const std::string& aBytes);
  std::string ReadUpTo(const std::vector<unsigned char>&) override { return {}; }
  std::string ReadChars(std::int32_t) override { return {}; }
  std::string ReadAll() override;
  std::string DecodeError(std::int32_t) override { return {}; }
  bool InputBufferContainsData() override;
  void SetParameter(const std::string&, const std::string&) override {}
  std::string ClassName() const override { return "kIOHandler_Spool"; }

  const std::string& PrinterName() const { return fPrinterName; }
  zqSpoolOutputType OutputType() const { return fOutputType; }
  void SetOutputType(zqSpoolOutputType aOutputType) { fOutputType = aOutputType; }
  // The page of normal output, drawn for 300 dots per inch; not owned, set before Write.
  void SetBitmap(const platform::MonoBitmap* aBitmap) { fBitmap = aBitmap; }
  const platform::MonoBitmap* Bitmap() const { return fBitmap; }

  // Scales a page drawn for 300 dots per inch to aResolution, shrinks it to fit the printable
  // area when it is larger, and centres it there. Without a printable area (a size of 0 or
  // less) the page is only scaled, at (0, 0).
  static zqSpoolPlacement PlacePage(int aPageWidth, int aPageHeight, int aResolution,
                                    int aPrintableWidth, int aPrintableHeight);

 protected:
  // The text in the handler's code page (else the ANSI code page) as one raw job. A failure is
  // recorded in the error state and answers false; raw output never raises.
  bool WriteRaw(const std::string& aMessage);
  // The page as one page job; raises on every failure.
  bool WriteNormal();

 private:
  bool SendRaw(const std::string& aBytes);

  std::string fPrinterName;
  zqSpoolOutputType fOutputType = zqSpoolOutputType::Normal;
  const platform::MonoBitmap* fBitmap = nullptr;
};

}  // namespace zqrp
