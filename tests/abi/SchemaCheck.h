#pragma once

// Checks requests and results against the XML schemas of schemas/ (libxml2; Linux builds only).
// See schemas/README.md for how a document is prepared before it is validated.

#include <string>

namespace zqrp_abi {

// Who reads a request: the library as shipped, or the test library whose recording driver also
// reads parameters of its own (TraceFile, Refuse, IOError, Throw), left out before validation.
enum class RequestReader { kShippedLibrary, kTestDriver };

// Whether an export has schemas (every request export; VERSION takes a driver name instead).
bool HasSchemas(const std::string& aExport);

// The problems of a request against schemas/requests/<export>.xsd: one "line L: message" a
// line, or empty when it is valid.
std::string RequestSchemaErrors(const std::string& aExport, const std::string& aRequest,
                                RequestReader aReader = RequestReader::kShippedLibrary);

// The problems of a result text, wrapped in <Result>, against schemas/results/<export>.xsd;
// empty when it is valid.
std::string ResultSchemaErrors(const std::string& aExport, const std::string& aOutput);

}  // namespace zqrp_abi
