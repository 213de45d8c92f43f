#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zqrp::designer {

struct DesignerOptions {
  std::string layout;      // the document layout file; empty: the built-in one
  std::string style;       // the style layout file; empty: the one the layout names
  std::string request;     // a request shown first; empty: the samples only
  std::uint16_t port = 0;  // on 127.0.0.1; 0 takes a free one
};

// `zqrp designer`: serves the designer's page on loopback until SIGTERM or SIGINT (or until
// aStop answers true, asked several times a second). aListening receives the line to show
// first, "open http://127.0.0.1:PORT/?token=TOKEN". The redraws work in a private folder of the
// system's temporary folder, removed at the end. Failures to start raise Exception.
void RunDesigner(const DesignerOptions& aOptions,
                 const std::function<void(const std::string&)>& aListening,
                 const std::function<bool()>& aStop = {});

}  // namespace zqrp::designer
