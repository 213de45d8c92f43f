#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Currency.h"

namespace zqrp {

// An owning list of table entries in insertion order, looked up by Code or by Index.
template <typename Entry>
class kTable {
 public:
  // Appends a new empty entry and returns it.
  Entry& Add() { return Add(std::make_unique<Entry>()); }
  Entry& Add(std::unique_ptr<Entry> aEntry) {
    Items.push_back(std::move(aEntry));
    return *Items.back();
  }
  std::size_t Count() const { return Items.size(); }
  void Clear() { Items.clear(); }

  // The first entry whose Code equals aCode exactly; nullptr when none does.
  Entry* Get(std::string_view aCode) const {
    for (const auto& item : Items) {
      if (item->Code == aCode) return item.get();
    }
    return nullptr;
  }
  // The first entry whose Index equals aIndex; nullptr when none does.
  Entry* GetByIndex(std::int32_t aIndex) const {
    for (const auto& item : Items) {
      if (item->Index == aIndex) return item.get();
    }
    return nullptr;
  }

  std::vector<std::unique_ptr<Entry>> Items;
};

// A VAT rate of the printer. Rate is a percentage.
class kVat {
 public:
  std::int32_t Index = 0;
  std::string Code;
  std::string Description;
  Currency Rate = 0;
};

class kVatTable : public kTable<kVat> {
 public:
  // Replaces the entries with the children of the VATTable element, whatever their names;
  // raises "VATTable node not found" without it.
  void Deserialize(const pugi::xml_document& aXmlDocument);

  // One more than the largest Index among the entries with a rate other than 0; 1 when none.
  std::int32_t GetFirstAvailableIndex() const;
};

enum zqDepartmentSalesType { st_Product, st_Service };

// A department of the printer.
class kDepartment {
 public:
  std::int32_t Index = 0;
  std::string Code;
  std::string Description;
  std::string VATCode;
  zqDepartmentSalesType SalesType = st_Product;
  std::string EACode;
};

class kDeptTable : public kTable<kDepartment> {
 public:
  // Replaces the entries with the children of the DeptTable element, whatever their names;
  // raises "DeptTable node not found" without it.
  void Deserialize(const pugi::xml_document& aXmlDocument);
};

// An economic activity (ATECO code) the departments refer to. With Ventilazione, VAT is
// apportioned over the activity's sales.
class kEconomicActivity {
 public:
  std::int32_t Index = 0;
  std::string Code;
  std::string Description;
  bool Ventilazione = false;
};

class kEconomicActivityTable : public kTable<kEconomicActivity> {
 public:
  // Replaces the entries with the distinct, non-empty EACode of the DeptTable children, in order
  // of first appearance and numbered from 1; raises "DeptTable node not found" without it.
  void Deserialize(const pugi::xml_document& aXmlDocument);
};

}  // namespace zqrp
