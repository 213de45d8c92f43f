#pragma once

// Checks requests and results against the XML schemas of the source's schemas/ folder (libxml2;
// Linux builds only), through the checker zqrp validate uses.

#include <string>

#include "validate/SchemaChecker.h"

namespace zqrp_abi {

using zqrp::validate::RequestReader;

// Whether an export has schemas (every request export; VERSION takes a driver name instead).
bool HasSchemas(const std::string& aExport);

// The problems of a request against schemas/requests/<export>.xsd: one "line L: message" a
// line, or empty when it is valid.
std::string RequestSchemaErrors(const std::string& aExport, const std::string& aRequest,
                                RequestReader aReader = RequestReader::kShippedLibrary);

// The problems of a result text, wrapped in <Result>, against schemas/results/<export>.xsd;
// empty when it is valid.
std::string ResultSchemaErrors(const std::string& aExport, const std::string& aOutput);

// The problems of a layout file against schemas/layouts/<aRoot>.xsd; empty when it is valid.
std::string LayoutSchemaErrors(const std::string& aRoot, const std::string& aLayout);

}  // namespace zqrp_abi
