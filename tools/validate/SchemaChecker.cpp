#include "validate/SchemaChecker.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace zqrp::validate {

namespace {

constexpr std::array<std::string_view, 21> kExports = {
    "PRINTFR",      "PRINTXR",      "PRINTZR",     "PRINTNFR",    "DISPLAY",
    "OPENDR",       "GETSTATUS",    "SETDATETIME", "OPEN",        "CLOSE",
    "GETDRSTATUS",  "SET",          "EJREPORT",    "GETVATTABLE", "SETVATTABLE",
    "GETDEPTTABLE", "SETDEPTTABLE", "PAY",         "REPRINTFR",   "GETLOTTERYRCPTSTATUS",
    "GETEJFILES"};

// Parameters only the recording test driver reads.
constexpr std::array<std::string_view, 4> kTestDriverParameters = {"TraceFile", "Refuse", "IOError",
                                                                   "Throw"};

std::string_view Name(const xmlNode* aNode) {
  return reinterpret_cast<const char*>(aNode->name);
}

bool SameText(std::string_view aLeft, std::string_view aRight) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return aLeft.size() == aRight.size() &&
         std::equal(aLeft.begin(), aLeft.end(), aRight.begin(),
                    [&](char a, char b) { return lower(a) == lower(b); });
}

std::vector<xmlNode*> Elements(xmlNode* aParent) {
  std::vector<xmlNode*> elements;
  for (xmlNode* child = aParent ? aParent->children : nullptr; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) elements.push_back(child);
  }
  return elements;
}

void Rename(xmlNode* aNode, std::string_view aName) {
  xmlNodeSetName(aNode, reinterpret_cast<const xmlChar*>(std::string(aName).c_str()));
}

struct DocumentFree {
  void operator()(xmlDoc* aDocument) const { xmlFreeDoc(aDocument); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// Collects libxml2's structured errors as problems (the pointer type of the error differs
// between libxml2 versions).
template <typename ErrorPointer>
void CollectError(void* aProblems, ErrorPointer aError) {
  std::string message = aError->message ? aError->message : "(no message)";
  while (!message.empty() && message.back() == '\n') message.pop_back();
  static_cast<std::vector<SchemaProblem>*>(aProblems)->push_back({aError->line, message});
}

// Parses a text as UTF-8 whatever its declaration says, as the library does.
Document Parse(const std::string& aText, std::vector<SchemaProblem>& aProblems) {
  Document document(
      xmlReadMemory(aText.data(), static_cast<int>(aText.size()), "document.xml", "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!document) {
    const auto* error = xmlGetLastError();
    std::string message = error && error->message ? error->message : "(no message)";
    while (!message.empty() && message.back() == '\n') message.pop_back();
    aProblems.push_back({error ? error->line : 0, "not parsed by libxml2: " + message});
  }
  return document;
}

}  // namespace

// The schemas, parsed once, and the names the library compares in any letter case, taken from
// common.xsd.
class SchemaSet {
 public:
  explicit SchemaSet(std::string aFolder) : fFolder(std::move(aFolder)) {
    if (!fFolder.empty() && fFolder.back() != '/') fFolder += '/';
    xmlInitParser();
    const std::string path = fFolder + "common.xsd";
    const Document common(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET));
    if (!common) return;
    fParameters = ElementNamesOf(xmlDocGetRootElement(common.get()), "Parameters");
    fLineTypes = ElementNamesOf(xmlDocGetRootElement(common.get()), "ReceiptLines");
  }
  ~SchemaSet() {
    for (auto& [file, entry] : fSchemas) xmlSchemaFree(entry.schema);
  }
  SchemaSet(const SchemaSet&) = delete;
  SchemaSet& operator=(const SchemaSet&) = delete;

  // The schema of a file of the folder, or null with the reason in aProblems.
  xmlSchema* Get(const std::string& aFile, std::vector<SchemaProblem>& aProblems) {
    auto found = fSchemas.find(aFile);
    if (found == fSchemas.end()) {
      std::vector<SchemaProblem> problems;
      xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt((fFolder + aFile).c_str());
      xmlStructuredErrorFunc handler = &CollectError;
      xmlSchemaSetParserStructuredErrors(parser, handler, &problems);
      xmlSchema* schema = xmlSchemaParse(parser);
      xmlSchemaFreeParserCtxt(parser);
      std::string reason = "the schema " + fFolder + aFile + " cannot be used";
      for (const SchemaProblem& problem : problems) reason += ": " + problem.message;
      found = fSchemas.emplace(aFile, Entry{schema, reason}).first;
    }
    if (!found->second.schema) aProblems.push_back({0, found->second.errors});
    return found->second.schema;
  }

  // The spelling the schemas use for a name the library compares in any letter case, or the
  // name itself when there is none.
  std::string_view Parameter(std::string_view aName) { return Canonical(fParameters, aName); }
  std::string_view LineType(std::string_view aName) { return Canonical(fLineTypes, aName); }

 private:
  struct Entry {
    xmlSchema* schema;
    std::string errors;
  };

  // The names of the elements declared in the complex type aType.
  static std::vector<std::string> ElementNamesOf(xmlNode* aSchema, std::string_view aType) {
    std::vector<std::string> names;
    for (xmlNode* type : Elements(aSchema)) {
      if (Name(type) != "complexType") continue;
      xmlChar* typeName = xmlGetProp(type, reinterpret_cast<const xmlChar*>("name"));
      const bool wanted = typeName && aType == reinterpret_cast<const char*>(typeName);
      xmlFree(typeName);
      if (!wanted) continue;
      std::vector<xmlNode*> pending = Elements(type);
      while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        if (Name(node) == "element") {
          xmlChar* name = xmlGetProp(node, reinterpret_cast<const xmlChar*>("name"));
          if (name) names.emplace_back(reinterpret_cast<const char*>(name));
          xmlFree(name);
        }
        const std::vector<xmlNode*> children = Elements(node);
        pending.insert(pending.end(), children.begin(), children.end());
      }
    }
    return names;
  }

  static std::string_view Canonical(const std::vector<std::string>& aNames,
                                    std::string_view aName) {
    for (const std::string& name : aNames) {
      if (SameText(name, aName)) return name;
    }
    return aName;
  }

  std::string fFolder;
  std::map<std::string, Entry> fSchemas;
  std::vector<std::string> fParameters;
  std::vector<std::string> fLineTypes;
};

namespace {

// Element names as the library sees them: a namespace prefix is part of the name, and a
// default namespace is an attribute like any other.
void DropNamespaces(xmlNode* aNode) {
  std::vector<xmlNode*> pending = {aNode};
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    if (node->ns) {
      if (node->ns->prefix) {
        Rename(node, std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" +
                         std::string(Name(node)));
      }
      node->ns = nullptr;
    }
    const std::vector<xmlNode*> children = Elements(node);
    pending.insert(pending.end(), children.begin(), children.end());
  }
}

// Header lines and line types of a receipt element.
void PrepareReceipt(SchemaSet& aSchemas, xmlNode* aReceipt) {
  for (xmlNode* child : Elements(aReceipt)) {
    if (Name(child) == "Headers") {
      for (xmlNode* header : Elements(child)) Rename(header, "Line");
    } else if (Name(child) == "Lines") {
      for (xmlNode* line : Elements(child)) Rename(line, aSchemas.LineType(Name(line)));
    }
  }
}

// Brings a request to the form the schemas describe (schemas/README.md): the root named
// Request (or kept as Receipt where the root may be the receipt), names the library takes
// whatever they are fixed, names it compares in any letter case spelt as in the schemas.
void PrepareRequest(SchemaSet& aSchemas, const std::string& aExport, xmlNode* aRoot,
                    RequestReader aReader) {
  DropNamespaces(aRoot);
  const bool rootIsReceipt =
      (aExport == "PRINTFR" || aExport == "REPRINTFR") && Name(aRoot) == "Receipt";
  if (!rootIsReceipt) Rename(aRoot, "Request");
  if (rootIsReceipt) PrepareReceipt(aSchemas, aRoot);
  for (xmlNode* child : Elements(aRoot)) {
    const std::string_view name = Name(child);
    if (name == "Receipt") {
      PrepareReceipt(aSchemas, child);
    } else if (name == "VATTable") {
      for (xmlNode* entry : Elements(child)) Rename(entry, "VAT");
    } else if (name == "DeptTable") {
      for (xmlNode* entry : Elements(child)) Rename(entry, "Dept");
    } else if (name == "Parameters") {
      for (xmlNode* parameter : Elements(child)) {
        const std::string_view given = Name(parameter);
        const bool testOnly =
            aReader == RequestReader::kTestDriver &&
            std::any_of(kTestDriverParameters.begin(), kTestDriverParameters.end(),
                        [&](std::string_view aOwn) { return SameText(aOwn, given); });
        if (testOnly) {
          xmlUnlinkNode(parameter);
          xmlFreeNode(parameter);
          continue;
        }
        const std::string_view canonical = aSchemas.Parameter(given);
        // CP is looked up in this spelling only.
        if (canonical != "CP" && canonical != given) Rename(parameter, canonical);
      }
    }
  }
}

std::vector<SchemaProblem> Validate(SchemaSet& aSchemas, const std::string& aFile,
                                    xmlDoc* aDocument) {
  std::vector<SchemaProblem> problems;
  xmlSchema* schema = aSchemas.Get(aFile, problems);
  if (!schema) return problems;
  xmlSchemaValidCtxt* validation = xmlSchemaNewValidCtxt(schema);
  xmlStructuredErrorFunc handler = &CollectError;
  xmlSchemaSetValidStructuredErrors(validation, handler, &problems);
  const int outcome = xmlSchemaValidateDoc(validation, aDocument);
  xmlSchemaFreeValidCtxt(validation);
  if (outcome != 0 && problems.empty()) {
    problems.push_back(
        {0, "validation failed (" + std::to_string(outcome) + ") without a message"});
  }
  return problems;
}

}  // namespace

SchemaChecker::SchemaChecker(const std::string& aFolder)
    : fSchemas(std::make_unique<SchemaSet>(aFolder)) {}

SchemaChecker::~SchemaChecker() = default;

bool SchemaChecker::HasSchemas(const std::string& aExport) {
  return std::find(kExports.begin(), kExports.end(), aExport) != kExports.end();
}

std::vector<SchemaProblem> SchemaChecker::RequestProblems(const std::string& aExport,
                                                          const std::string& aRequest,
                                                          RequestReader aReader) {
  if (!HasSchemas(aExport)) return {{0, "no schema for " + aExport}};
  const std::lock_guard lock(fMutex);
  std::vector<SchemaProblem> problems;
  const Document document = Parse(aRequest, problems);
  if (!document) return problems;
  PrepareRequest(*fSchemas, aExport, xmlDocGetRootElement(document.get()), aReader);
  return Validate(*fSchemas, "requests/" + aExport + ".xsd", document.get());
}

std::vector<SchemaProblem> SchemaChecker::ResultProblems(const std::string& aExport,
                                                         const std::string& aOutput) {
  if (!HasSchemas(aExport)) return {{0, "no schema for " + aExport}};
  const std::lock_guard lock(fMutex);
  std::vector<SchemaProblem> problems;
  const Document document = Parse("<Result>" + aOutput + "</Result>", problems);
  if (!document) return problems;
  return Validate(*fSchemas, "results/" + aExport + ".xsd", document.get());
}

std::vector<SchemaProblem> SchemaChecker::LayoutProblems(const std::string& aRoot,
                                                         const std::string& aLayout) {
  if (aRoot != "DocumentLayout" && aRoot != "StyleLayout") return {{0, "no schema for " + aRoot}};
  const std::lock_guard lock(fMutex);
  std::vector<SchemaProblem> problems;
  const Document document = Parse(aLayout, problems);
  if (!document) return problems;
  return Validate(*fSchemas, "layouts/" + aRoot + ".xsd", document.get());
}

std::string ProblemsText(const std::vector<SchemaProblem>& aProblems) {
  std::string text;
  for (const SchemaProblem& problem : aProblems) {
    text += "line " + std::to_string(problem.line) + ": " + problem.message + "\n";
  }
  return text;
}

}  // namespace zqrp::validate
