#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zqrp::validate {

// What a file was found to be.
enum class FileKind { Request, DocumentLayout, StyleLayout, Unknown };

// A problem of a file, at a place of it (line and column from 1; 0 when the problem is the whole
// file's).
struct Problem {
  int line = 0;
  int column = 0;
  std::string message;
};

struct Report {
  FileKind kind = FileKind::Unknown;
  std::string exportName;  // of a request
  std::vector<Problem> problems;
  std::string text;  // as read, its placeholders filled
};

// aProblem's line with the column of its first character that is not blank, for a problem
// known by its line only.
Problem AtLine(const std::string& aText, int aLine, std::string aMessage);

// Checks the file aPath: a request (of the export aExport, or of the one its content shows: its
// Method element, else its document element such as Receipt or Connection; without either, its
// device part), a document layout or a style layout. The file is read as the library reads it,
// with the library's own readers (every element and value they take, for a document layout
// also its style layout and formats). The placeholders of zqrp call are filled first: each
// {{NAME}} of aValues, and {{HANDLE}} with 1.
Report ValidateFile(const std::string& aPath, const std::string& aExport = "",
                    const std::vector<std::pair<std::string, std::string>>& aValues = {});

// Checks a text as ValidateFile checks a file's, its placeholders already filled. aPath names
// the file the text stands for: a document layout's style layout is found beside it.
Report ValidateText(std::string aText, const std::string& aPath, const std::string& aExport = "");

// "FILE:LINE:COLUMN: message" (or "FILE: message" for the whole file).
std::string FormatProblem(const std::string& aPath, const Problem& aProblem);

}  // namespace zqrp::validate
