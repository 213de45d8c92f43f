// The schemas of schemas/: the sample and example requests are valid, the checker finds what
// is wrong, and the schemas' value types accept exactly what the library's readers accept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Library.h"
#include "SchemaCheck.h"

namespace zqrp_abi {
namespace {

const std::filesystem::path kSource = ZQRP_SOURCE_DIR;
constexpr const char* kNotOpened = "Fiscal Printer has not previously opened";

std::string ReplaceAll(std::string aText, const std::string& aFrom, const std::string& aTo) {
  for (auto at = aText.find(aFrom); at != std::string::npos; at = aText.find(aFrom, at)) {
    aText.replace(at, aFrom.size(), aTo);
    at += aTo.size();
  }
  return aText;
}

// The export each request file is written for (the scripts and examples send them so).
const std::map<std::string, std::string> kRequestFiles = {
    {"samples/demo-open.xml", "OPEN"},          {"samples/demo-receipt.xml", "PRINTFR"},
    {"samples/demo-nfreceipt.xml", "PRINTNFR"}, {"samples/demo-drawer.xml", "OPENDR"},
    {"samples/demo-close.xml", "CLOSE"},        {"samples/open.xml", "OPEN"},
    {"examples/requests/open.xml", "OPEN"},     {"examples/requests/printfr.xml", "PRINTFR"},
    {"examples/requests/close.xml", "CLOSE"},
};

TEST(SchemaSamples, EveryRequestFileIsValidForItsExport) {
  std::vector<std::string> found;
  for (const char* folder : {"samples", "examples/requests"}) {
    for (const std::string& name : FileNames(kSource / folder)) {
      if (std::filesystem::path(name).extension() == ".xml")
        found.push_back(std::string(folder) + "/" + name);
    }
  }
  std::vector<std::string> listed;
  for (const auto& [file, exportName] : kRequestFiles) listed.push_back(file);
  std::sort(found.begin(), found.end());
  // A new request file needs its export here.
  EXPECT_EQ(found, listed);
  for (const auto& [file, exportName] : kRequestFiles) {
    std::string request = ReadFileBytes(kSource / file);
    ASSERT_FALSE(request.empty()) << file;
    // The values the scripts and examples put in.
    request = ReplaceAll(request, "{{HANDLE}}", "1");
    request = ReplaceAll(request, "{{PORT}}", "9100");
    request = ReplaceAll(request, "{{ADDRESS}}", "127.0.0.1");
    EXPECT_EQ(request.find("{{"), std::string::npos) << file << ": a placeholder left";
    EXPECT_EQ(RequestSchemaErrors(exportName, request), "") << file << " for " << exportName;
  }
}

TEST(SchemaSamples, VersionSampleNamesTheDriver) {
  // VERSION takes a driver name, not XML: it has no schema.
  EXPECT_FALSE(HasSchemas("VERSION"));
  std::string name = ReadFileBytes(kSource / "samples/version.txt");
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  EXPECT_EQ(name, "ZQRP_GENERIC_10");
  EXPECT_EQ(Call("VERSION", name).output, ExpectedVersionText());
}

// What the checker lets through and what it flags.
TEST(SchemaChecker, TakesAnyRootAndTheSpellingsTheLibraryTakes) {
  EXPECT_EQ(RequestSchemaErrors("OPEN",
                                "<r><Driver>ZQRP_GENERIC_10</Driver><Parameters><protocol>escpos"
                                "</protocol><LINELENGTH>42</LINELENGTH></Parameters></r>"),
            "");
  EXPECT_EQ(RequestSchemaErrors(
                "PRINTFR",
                "<x:Anything xmlns:x=\"urn:x\" Version=\"1.0\"><Handle>1</Handle><Receipt>"
                "<Type>sale</Type><Headers><Shop>A</Shop></Headers><Lines><productsale><Amount>1"
                "</Amount></productsale><TEXT><Description>B</Description></TEXT></Lines><Taxes/>"
                "<Payments/></Receipt></x:Anything>"),
            "");
  // The root itself may be the receipt.
  EXPECT_EQ(RequestSchemaErrors("PRINTFR",
                                "<Receipt><Handle>1</Handle><Type>Refund</Type><Lines/><Taxes/>"
                                "<Payments/></Receipt>"),
            "");
  // Entries of the tables whatever their names; order free, repeats allowed.
  EXPECT_EQ(RequestSchemaErrors("SETVATTABLE",
                                "<r><VATTable><Rate1><Rate>22</Rate><Code>A</Code><Code>B</Code>"
                                "</Rate1><V><Rate>10</Rate></V></VATTable><Handle>1</Handle></r>"),
            "");
  // The test driver's own parameters only for the test library.
  const std::string traced = "<r><Parameters><TraceFile>t</TraceFile></Parameters></r>";
  EXPECT_EQ(RequestSchemaErrors("CLOSE", traced, RequestReader::kTestDriver), "");
  EXPECT_NE(RequestSchemaErrors("CLOSE", traced), "");
}

TEST(SchemaChecker, FlagsUnknownElementsAndValuesTheLibraryRefuses) {
  const auto flags = [](const std::string& aExport, const std::string& aRequest,
                        const std::string& aExpected) {
    const std::string errors = RequestSchemaErrors(aExport, aRequest);
    EXPECT_NE(errors.find(aExpected), std::string::npos) << aRequest << "\n" << errors;
  };
  flags("PRINTFR", "<r><Receipt><Type>Sale</Type><Lnes/></Receipt></r>",
        "line 1: Element 'Lnes': This element is not expected.");
  flags("OPEN", "<r><Parameters><Protocl>escpos</Protocl></Parameters></r>",
        "line 1: Element 'Protocl': This element is not expected.");
  // CP is looked up in that spelling only.
  flags("PRINTFR", "<r><Parameters><cp>gr</cp></Parameters></r>",
        "line 1: Element 'cp': This element is not expected.");
  flags("PRINTFR", "<r><Receipt><Lines><Sale/></Lines></Receipt></r>",
        "line 1: Element 'Sale': This element is not expected.");
  flags("DISPLAY", "<r>\n<Display><Clear>yes</Clear></Display></r>",
        "line 2: Element 'Clear': 'yes' is not a valid value of the union type 'Boolean'.");
  flags("CLOSE", "<r><Handle><Value>1</Value></Handle></r>", "line 1: Element 'Handle'");
  // The elements of one export are unknown to another.
  flags("CLOSE", "<r><Drawer/></r>", "line 1: Element 'Drawer': This element is not expected.");
  flags("PAY", "<r><Payment><PrintLocation>ecr</PrintLocation></Payment></r>",
        "line 1: Element 'PrintLocation': [facet 'enumeration'] The value 'ecr' is not an "
        "element of the set {'', 'ECR', 'EFT'}.");
  EXPECT_EQ(RequestSchemaErrors("CLOSE", "<r><Handle>1</Handle>"),
            "line 1: not parsed by libxml2: Premature end of data in tag r line 1\n");
}

TEST(SchemaChecker, ChecksResultsInTheirOrder) {
  EXPECT_EQ(ResultSchemaErrors("OPEN",
                               "<Handle>3</Handle>\r\n<Error>False</Error>\r\n<ErrorText>"
                               "</ErrorText>\r\n<LogFileName>/l.log</LogFileName>"),
            "");
  EXPECT_NE(ResultSchemaErrors("OPEN",
                               "<Error>False</Error><Handle>3</Handle><ErrorText></ErrorText>"
                               "<LogFileName></LogFileName>"),
            "");
  EXPECT_NE(ResultSchemaErrors("GETDRSTATUS",
                               "<IsOpen>true</IsOpen><Error>False</Error><ErrorText></ErrorText>"
                               "<LogFileName></LogFileName>"),
            "");
}

// A value of one kind in a request whose answer tells whether the library took it: the
// readers run before the device is looked up, so an accepted value meets the missing device.
struct ValueCase {
  const char* kind;
  std::string value;
  bool accepted;
};

struct Probe {
  const char* exportName;
  std::string before;
  std::string after;
  std::string acceptedError;
};

const std::map<std::string, Probe> kProbes = {
    {"Integer", {"OPENDR", "<r><Drawer><Number>", "</Number></Drawer></r>", kNotOpened}},
    {"Amount",
     {"PAY", "<r><Payment><Amount>", "</Amount></Payment></r>",
      "Fiscal Printer Driver [] not registered."}},
    {"Boolean", {"DISPLAY", "<r><Display><Clear>", "</Clear></Display></r>", kNotOpened}},
    {"DateTime",
     {"PRINTNFR", "<r><NFReceipt><DateTime>", "</DateTime></NFReceipt></r>", kNotOpened}},
    {"Date",
     {"PRINTFR", "<r><Receipt><Type>Sale</Type><CustomerDateOfBirth>",
      "</CustomerDateOfBirth><Lines/><Taxes/><Payments/></Receipt></r>", kNotOpened}},
    {"Effects",
     {"PRINTNFR", "<r><NFReceipt><Lines><Text><Alignment>left</Alignment><Effects>",
      "</Effects></Text></Lines></NFReceipt></r>", kNotOpened}},
    {"ConnectionType", {"CLOSE", "<r><Connection><Type>", "</Type></Connection></r>", kNotOpened}},
    {"OptionalDateTime",
     {"GETEJFILES", "<r><EJRequest><RequestType>xml</RequestType><StartDate>",
      "</StartDate></EJRequest></r>", kNotOpened}},
};

class SchemaValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SchemaValues, AcceptWhatTheLibraryAccepts) {
  const ValueCase& c = GetParam();
  const Probe& probe = kProbes.at(c.kind);
  const std::string request = probe.before + c.value + probe.after;
  const Result result = Call(probe.exportName, request);
  EXPECT_EQ(result.error == probe.acceptedError, c.accepted)
      << c.kind << " [" << c.value << "]: " << result.error;
  EXPECT_EQ(RequestSchemaErrors(probe.exportName, request).empty(), c.accepted)
      << c.kind << " [" << c.value << "]: " << RequestSchemaErrors(probe.exportName, request);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SchemaValues,
    ::testing::Values(
        ValueCase{"Integer", "7", true}, ValueCase{"Integer", "", true},
        ValueCase{"Integer", " -7 ", true}, ValueCase{"Integer", "+-7", true},
        ValueCase{"Integer", "0002147483647", true}, ValueCase{"Integer", "-2147483648", true},
        ValueCase{"Integer", "2147483648", false}, ValueCase{"Integer", "7.0", false},
        ValueCase{"Integer", "\t7", false}, ValueCase{"Integer", "++7", false},
        ValueCase{"Integer", " ", false}, ValueCase{"Amount", "12.5", true},
        ValueCase{"Amount", "", true}, ValueCase{"Amount", "5.", true},
        ValueCase{"Amount", ".5", true}, ValueCase{"Amount", "1e3", true},
        ValueCase{"Amount", " -1.5E+2 ", true}, ValueCase{"Amount", "123456789012345.12345", true},
        ValueCase{"Amount", ".", false}, ValueCase{"Amount", "1,5", false},
        ValueCase{"Amount", "1e", false}, ValueCase{"Amount", "- 5", false},
        ValueCase{"Boolean", "TRUE", true}, ValueCase{"Boolean", "fAlSe", true},
        ValueCase{"Boolean", "0", true}, ValueCase{"Boolean", "2.5", true},
        ValueCase{"Boolean", "", false}, ValueCase{"Boolean", " true", false},
        ValueCase{"Boolean", "yes", false}, ValueCase{"DateTime", "2026-12-12T10:30:00", true},
        ValueCase{"DateTime", "2026-12-12 10:30:00", true},
        ValueCase{"DateTime", "2026x12y12z10a30b00", true},
        ValueCase{"DateTime", "2024-02-29T23:59:59", true},
        ValueCase{"DateTime", "2026-12-12T10:30:00.5+01:00", true},
        ValueCase{"DateTime", "2026-02-29T00:00:00", false},
        ValueCase{"DateTime", "2026-12-12T24:00:00", false},
        ValueCase{"DateTime", "2026-12-12", false}, ValueCase{"DateTime", "", false},
        ValueCase{"DateTime", " 2026-12-12T10:30:00", false}, ValueCase{"Date", "1990-05-17", true},
        ValueCase{"Date", "1990/05/17", true}, ValueCase{"Date", "2000-02-29T10:00:00", true},
        ValueCase{"Date", "1900-02-29", false}, ValueCase{"Date", "0000-01-01", false},
        ValueCase{"Date", "2026-04-31", false}, ValueCase{"Date", "", false},
        ValueCase{"Effects", "bold,ITALIC", true}, ValueCase{"Effects", "", true},
        ValueCase{"Effects", "bold,,x", true}, ValueCase{"Effects", ",x", true},
        ValueCase{"Effects", "bold, italic", false}, ValueCase{"Effects", "x", false},
        ValueCase{"ConnectionType", "tcp", true}, ValueCase{"ConnectionType", "Spool", true},
        ValueCase{"ConnectionType", "", false}, ValueCase{"ConnectionType", "TCP ", false},
        ValueCase{"OptionalDateTime", "", true},
        ValueCase{"OptionalDateTime", "2026-12-12T10:30:00", true},
        ValueCase{"OptionalDateTime", "2026-12-12", false}));

}  // namespace
}  // namespace zqrp_abi
