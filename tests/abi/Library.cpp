#include "Library.h"

#include <fstream>

#include "Utf16Text.h"
#ifndef _WIN32
#include "SchemaCheck.h"
#endif

namespace zqrp_abi {

#ifndef _WIN32
namespace {

// A document as a failure shows it: huge ones cut short.
std::string Shown(const std::string& aDocument) {
  constexpr std::size_t kShown = 8000;
  if (aDocument.size() <= kShown) return aDocument;
  return aDocument.substr(0, kShown) + "... (" + std::to_string(aDocument.size() - kShown) +
         " more bytes)";
}

// Every result against the export's result schema; a request the library answered with success
// against its request schema (requests it refused may be broken on purpose).
void CheckAgainstSchemas(const Library& aLibrary, const std::string& aExport,
                         const std::string& aXml, const Result& aResult,
                         const std::source_location& aWhere) {
  if (!HasSchemas(aExport)) return;
  const std::string resultErrors = ResultSchemaErrors(aExport, aResult.output);
  if (!resultErrors.empty()) {
    ADD_FAILURE_AT(aWhere.file_name(), static_cast<int>(aWhere.line()))
        << "The result of " << aExport << " does not match schemas/results/" << aExport << ".xsd:\n"
        << resultErrors << "The result:\n"
        << Shown(aResult.output);
  }
  if (aResult.status != 0) return;
  const RequestReader reader = aLibrary.Path() == ZQRP_TEST_LIBRARY_PATH
                                   ? RequestReader::kTestDriver
                                   : RequestReader::kShippedLibrary;
  const std::string requestErrors = RequestSchemaErrors(aExport, aXml, reader);
  if (!requestErrors.empty()) {
    ADD_FAILURE_AT(aWhere.file_name(), static_cast<int>(aWhere.line()))
        << "The request of " << aExport
        << " (answered with success) does not match schemas/requests/" << aExport << ".xsd:\n"
        << requestErrors << "The request:\n"
        << Shown(aXml);
  }
}

}  // namespace
#endif

std::u16string Wide(const std::string& aUtf8) {
  return zqrp::test::Wide(aUtf8);
}

std::string Narrow(const std::u16string& aUtf16) {
  return zqrp::test::Narrow(aUtf16);
}

Result Call(Library& aLibrary, const char* aExport, const std::string& aXml,
            [[maybe_unused]] std::source_location aWhere) {
  const Outcome outcome = aLibrary.CallWide(aExport, Wide(aXml));
  Result result{outcome.status, Narrow(outcome.output), Narrow(outcome.error)};
#ifndef _WIN32
  CheckAgainstSchemas(aLibrary, aExport, aXml, result, aWhere);
#endif
  return result;
}

Result Call(const char* aExport, const std::string& aXml, std::source_location aWhere) {
  return Call(Library::Instance(), aExport, aXml, aWhere);
}

std::string ExpectedVersionText() {
  std::ifstream in(std::string(ZQRP_SOURCE_DIR) + "/resources/version.txt");
  EXPECT_TRUE(in) << "resources/version.txt";
  std::string line;
  std::string version;
  std::string date;  // dd/mm/yyyy
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("$VERSION=", 0) == 0) version = line.substr(9);
    if (line.rfind("$RELEASEDATE=", 0) == 0) date = line.substr(13);
  }
  EXPECT_EQ(date.size(), 10u) << date;
  if (date.size() != 10) return {};
  return "Version " + version + " - " + date.substr(3, 2) + "/" + date.substr(0, 2) + "/" +
         date.substr(8, 2);
}

}  // namespace zqrp_abi
