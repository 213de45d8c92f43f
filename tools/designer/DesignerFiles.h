#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zqrp::designer {

// A text the designer shows: a layout it edits, or the request it was started with.
struct EditedFile {
  std::string name;  // what the page calls it: the file's name, or the built-in layout's
  std::string path;  // the absolute file it is saved to; empty for a built-in layout
  std::string text;  // UTF-8
};

// What `zqrp designer` edits and shows first.
struct DesignerFiles {
  EditedFile layout;
  EditedFile style;
  std::optional<EditedFile> request;
};

// The layouts named on the command line, as the library would read them (a byte-order mark or
// UTF-16 decoded; the ANSI code page for a text that is not UTF-8):
// - aLayout: that file; a file that does not exist yet starts from the built-in document layout
//   and is created by the first Save; empty: the built-in document layout (not saved);
// - aStyle: that file, likewise from the built-in style layout; empty: the file the document
//   layout's Aspect/Styles names (beside it, ".veltos" added), or the built-in style layout when
//   it names that one or the document layout is the built-in one;
// - aRequest: that request, read once; empty: none.
// Raises Exception when a named file that exists cannot be read.
DesignerFiles LoadDesignerFiles(const std::string& aLayout, const std::string& aStyle,
                                const std::string& aRequest);

// Writes aText to aPath, the file there first copied to aPath + ".bak"; each file is replaced
// whole or not at all. Raises Exception with the system's reason.
void SaveWithBackup(const std::string& aPath, std::string_view aText);

}  // namespace zqrp::designer
