#include "SchemaCheck.h"

namespace zqrp_abi {

namespace {

zqrp::validate::SchemaChecker& Checker() {
  static zqrp::validate::SchemaChecker checker(std::string(ZQRP_SOURCE_DIR) + "/schemas");
  return checker;
}

}  // namespace

bool HasSchemas(const std::string& aExport) {
  return zqrp::validate::SchemaChecker::HasSchemas(aExport);
}

std::string RequestSchemaErrors(const std::string& aExport, const std::string& aRequest,
                                RequestReader aReader) {
  return zqrp::validate::ProblemsText(Checker().RequestProblems(aExport, aRequest, aReader));
}

std::string ResultSchemaErrors(const std::string& aExport, const std::string& aOutput) {
  return zqrp::validate::ProblemsText(Checker().ResultProblems(aExport, aOutput));
}

std::string LayoutSchemaErrors(const std::string& aRoot, const std::string& aLayout) {
  return zqrp::validate::ProblemsText(Checker().LayoutProblems(aRoot, aLayout));
}

}  // namespace zqrp_abi
