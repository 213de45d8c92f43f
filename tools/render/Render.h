#pragma once

#include <string>

namespace zqrp::render {

// What `zqrp render` makes of a request: the document of a PRINTFR or PRINTNFR request drawn by
// the generic driver with a protocol, without a printer.
struct RenderOptions {
  std::string exportName;          // PRINTFR or PRINTNFR
  std::string protocol = "image";  // image (a PNG of the page) or escpos (the bytes)
  int lineLength = 0;              // the device's LineLength; 0: the driver's default
};

// The PNG file of the page (image) or the command bytes (escpos). Raises Exception with the
// request's or the driver's message when the document cannot be drawn.
std::string RenderDocument(const RenderOptions& aOptions, std::string aRequest);

}  // namespace zqrp::render
