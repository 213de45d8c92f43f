#pragma once

// Checks requests and results against the XML Schemas of a folder (schemas/ of the source, or
// where they are installed), with libxml2. See schemas/README.md for how a document is prepared
// before it is validated (the root renamed, names the library compares in any letter case spelt
// as the schemas spell them).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zqrp::validate {

// Who reads a request: the library as shipped, or the test library whose recording driver also
// reads parameters of its own (TraceFile, Refuse, IOError, Throw), left out before validation.
enum class RequestReader { kShippedLibrary, kTestDriver };

// A problem libxml2 found, at a line of the document (0 when it has none).
struct SchemaProblem {
  int line = 0;
  std::string message;
};

class SchemaSet;

// The schemas of aFolder, each parsed once, when first needed. Safe to use from several threads.
class SchemaChecker {
 public:
  explicit SchemaChecker(const std::string& aFolder);
  ~SchemaChecker();
  SchemaChecker(const SchemaChecker&) = delete;
  SchemaChecker& operator=(const SchemaChecker&) = delete;

  // Whether an export has schemas (every request export; VERSION takes a driver name instead).
  static bool HasSchemas(const std::string& aExport);

  // The problems of a request against requests/<export>.xsd; empty when it is valid.
  std::vector<SchemaProblem> RequestProblems(
      const std::string& aExport, const std::string& aRequest,
      RequestReader aReader = RequestReader::kShippedLibrary);
  // The problems of a layout file against layouts/<aRoot>.xsd (aRoot: DocumentLayout or
  // StyleLayout).
  std::vector<SchemaProblem> LayoutProblems(const std::string& aRoot, const std::string& aLayout);
  // The problems of a result text, wrapped in <Result>, against results/<export>.xsd.
  std::vector<SchemaProblem> ResultProblems(const std::string& aExport, const std::string& aOutput);

 private:
  std::mutex fMutex;
  std::unique_ptr<SchemaSet> fSchemas;
};

// "line L: message", one line each.
std::string ProblemsText(const std::vector<SchemaProblem>& aProblems);

}  // namespace zqrp::validate
