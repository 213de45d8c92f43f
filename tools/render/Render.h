#pragma once

#include <string>

namespace zqrp::render {

// What `zqrp render` makes of a request: the document of a PRINTFR or PRINTNFR request drawn by
// the generic driver with a protocol, without a printer.
struct RenderOptions {
  std::string exportName;   // PRINTFR or PRINTNFR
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

// Raises Exception with the request's or the driver's message when the document cannot be
// drawn.
RenderedDocument RenderDocument(const RenderOptions& aOptions, std::string aRequest);

}  // namespace zqrp::render
