#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/Render.h"

namespace zqrp::designer {

// What the page asks to see.
struct RedrawInput {
  std::string layout;      // the document layout's text
  std::string style;       // the style layout's text
  std::string request;     // the request's text
  std::string exportName;  // PRINTFR, PRINTNFR, PRINTXR or PRINTZR
  int lineLength = 0;      // the device's line length; 0: the default
  std::string codePage;    // the request's CP parameter ("gr"); empty: none
};

// A problem of one of the texts, at a line and column from 1 (0: the whole text's).
struct RedrawProblem {
  std::string source;  // "layout", "style" or "request"
  int line = 0;
  int column = 0;
  std::string message;
};

struct RedrawResult {
  std::vector<RedrawProblem> problems;  // none when the receipt was drawn
  int lineLength = 0;
  std::string pagePng;     // the page bitmap of the image protocol, as PNG
  std::string escPosPng;   // the ESC/POS job as the virtual printer prints it, as PNG
  std::string escPosText;  // and as its text
};

// Draws the receipt of a request through the layouts being edited, as the library prints it:
// the texts are checked by the library's readers (each problem at its line), then written to a
// private folder and printed from there by the generic driver with the image and the ESC/POS
// protocols, to no printer. The request prints through the edited layout whatever layout it
// names; reports use a totals store of the folder's own, emptied for each. Not thread-safe.
class Redrawer {
 public:
  // aFolder: an empty private folder, left with the last texts drawn.
  explicit Redrawer(std::string aFolder);
  RedrawResult Redraw(const RedrawInput& aInput);

 private:
  std::string fFolder;
  render::DocumentRenderer fRenderer;
};

}  // namespace zqrp::designer
