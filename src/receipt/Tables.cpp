/*
 * Loads the VAT, department and economic activity tables from XML request documents. Each
 * Deserialize requires its root element, clears the table and appends one entry per element child,
 * reading fields by name with the krptUtil readers. The economic activity table is built from the
 * same DeptTable document as the departments and keeps only distinct activity codes.
 */
#include "receipt/Tables.h"

#include <algorithm>

#include "base/TextFunctions.h"
#include "receipt/DocumentReaders.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

// Only service, in any case, gives st_Service; empty, absent or unknown text falls back to
// st_Product without raising.
zqDepartmentSalesType DecodeSalesType(std::string_view aText) {
  return LowerCase(aText) == "service" ? st_Service : st_Product;
}

}  // namespace

void kVatTable::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node table = RequireDocumentNode(aXmlDocument, "VATTable");
  // Clear runs after the root lookup, so a missing root raises and leaves the old entries in
  // place.
  Clear();
  for (const pugi::xml_node child : table.children()) {
    // Whitespace, comments and other non-element children are skipped; element names are not
    // checked.
    if (child.type() != pugi::node_element) continue;
    // Index is not read here, so it stays 0 on each entry this loads.
    kVat& vat = Add();
    vat.Code = krptUtil::GetNodeValueAsString(child, "Code");
    vat.Description = krptUtil::GetNodeValueAsString(child, "Description");
    vat.Rate = krptUtil::GetNodeValueAsCurrency(child, "Rate");
  }
}

std::int32_t kVatTable::GetFirstAvailableIndex() const {
  std::int32_t largest = 0;
  for (const auto& item : Items) {
    // Entries with a rate of 0 are ignored, and largest starts at 0. Indexes 1 (rate 22), 2 (rate
    // 0) and 3 (rate 10) give 4; a table with only rate-0 entries gives 1.
    if (item->Rate != 0) largest = std::max(largest, item->Index);
  }
  return largest + 1;
}

void kDeptTable::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node table = RequireDocumentNode(aXmlDocument, "DeptTable");
  Clear();
  for (const pugi::xml_node child : table.children()) {
    if (child.type() != pugi::node_element) continue;
    kDepartment& department = Add();
    department.Code = krptUtil::GetNodeValueAsString(child, "Code");
    department.Description = krptUtil::GetNodeValueAsString(child, "Description");
    department.VATCode = krptUtil::GetNodeValueAsString(child, "VATCode");
    department.SalesType = DecodeSalesType(krptUtil::GetNodeValueAsString(child, "SalesType"));
    department.EACode = krptUtil::GetNodeValueAsString(child, "EACode");
  }
}

void kEconomicActivityTable::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node table = RequireDocumentNode(aXmlDocument, "DeptTable");
  Clear();
  for (const pugi::xml_node child : table.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string code = krptUtil::GetNodeValueAsString(child, "EACode");
    // Get scans the entries added so far, so the first department naming a code sets its
    // description and mode, and later duplicates are dropped.
    if (code.empty() || Get(code) != nullptr) continue;
    kEconomicActivity& activity = Add();
    // Count is taken after Add, so the first activity gets Index 1.
    activity.Index = static_cast<std::int32_t>(Count());
    activity.Code = std::move(code);
    activity.Description = krptUtil::GetNodeValueAsString(child, "EADescription");
    // Only the exact text 1 sets it; true, 0 or empty leave it false.
    activity.Ventilazione = krptUtil::GetNodeValueAsString(child, "EAVATMode") == "1";
  }
}

}  // namespace zqrp
