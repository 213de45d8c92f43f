#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zqrp::render {

// What `zqrp render` makes of a request: the document of a PRINTFR or PRINTNFR request (and, for
// a renderer with a totals folder, of a PRINTXR or PRINTZR request) drawn by the generic driver
// with a protocol, without a printer.
struct RenderOptions {
  std::string exportName;   // PRINTFR, PRINTNFR, PRINTXR or PRINTZR
  std::string protocol;     // image (a PNG of the page) or escpos (the bytes); empty: the OPEN
                            // request's, else image
  int lineLength = 0;       // the device's LineLength; 0: the OPEN request's, else the default
  std::string openRequest;  // an OPEN request whose parameters the device takes; may be empty
};

struct RenderedDocument {
  std::string bytes;   // the PNG file of the page (image) or the command bytes (escpos)
  int lineLength = 0;  // the line length the receipt was laid out in
  std::string protocol;
};

// Draws documents one after the other. The driver sends each document to a listener of its own
// on loopback that keeps nothing (no printer is involved); the picture or the bytes are taken
// from the driver. Reports read and close the day of a totals store in aTotalsFolder, never the
// till's; without one, only PRINTFR and PRINTNFR requests are drawn.
class DocumentRenderer {
 public:
  explicit DocumentRenderer(std::string aTotalsFolder = {});
  ~DocumentRenderer();
  DocumentRenderer(const DocumentRenderer&) = delete;
  DocumentRenderer& operator=(const DocumentRenderer&) = delete;

  // Raises Exception with the request's or the driver's message when the document cannot be
  // drawn.
  RenderedDocument Render(const RenderOptions& aOptions, std::string aRequest);

 private:
  class Sink;
  std::unique_ptr<Sink> fSink;
  std::string fTotalsFolder;
};

// One document drawn by a renderer of its own.
RenderedDocument RenderDocument(const RenderOptions& aOptions, std::string aRequest);

}  // namespace zqrp::render
