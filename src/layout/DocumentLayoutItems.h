#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "layout/StyleLayouts.h"

namespace zqrp {

enum zqDocumentSource : std::uint8_t { ds_filesystem, ds_resource };
// Scoped: the receipt model already has unscoped bt_* values of its own barcode type.
enum class zqBarcodeType : std::uint8_t {
  bt_EAN8,
  bt_EAN13,
  bt_Code128,
  bt_Code39,
  bt_UPCA,
  bt_UPCE,
  bt_Interleaved2of5,
  bt_QRCODE
};
enum zqDocumentFormatOperator : std::uint8_t {
  fc_eq,
  fc_ne,
  fc_gt,
  fc_ge,
  fc_lt,
  fc_le,
  fc_in,
  fc_ni
};
// The class of an item, for the evaluator's choice of processor and callback.
enum zqDocumentFormatItemKind : std::uint8_t {
  dfik_Text,
  dfik_Barcode,
  dfik_Image,
  dfik_NVImage,
  dfik_Line,
  dfik_If
};

class kDocumentFormat;
class kDocumentFormatItem;
using kDocumentFormatItems = std::vector<std::unique_ptr<kDocumentFormatItem>>;

// One item of a format. Items refer to styles of their layout's aspect, never own them.
class kDocumentFormatItem {
 public:
  virtual ~kDocumentFormatItem() = default;

  // Reads the item from its element: style and value here, own attributes in the subclasses.
  // aFormat (with its owner) gives the constants, the styles and the format's style.
  virtual void Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode);
  // A copy made by the item's own class (If items copy both lists, item by item).
  virtual std::unique_ptr<kDocumentFormatItem> Duplicate() const = 0;
  virtual zqDocumentFormatItemKind Kind() const = 0;
  // "kDocumentFormatItemText" and so on.
  virtual const char* ClassName() const = 0;

  const kStyleLayout* fStyle = nullptr;
  std::string fValue;

 protected:
  kDocumentFormatItem() = default;
  kDocumentFormatItem(const kDocumentFormatItem&) = default;
  kDocumentFormatItem& operator=(const kDocumentFormatItem&) = default;
};

class kDocumentFormatItemText : public kDocumentFormatItem {
 public:
  void Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode) override;
  std::unique_ptr<kDocumentFormatItem> Duplicate() const override;
  zqDocumentFormatItemKind Kind() const override { return dfik_Text; }
  const char* ClassName() const override { return "kDocumentFormatItemText"; }

  std::string fPicture;
  std::string fCol;
  bool fNewLine = true;
};

class kDocumentFormatItemBarcode : public kDocumentFormatItem {
 public:
  void Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode) override;
  std::unique_ptr<kDocumentFormatItem> Duplicate() const override;
  zqDocumentFormatItemKind Kind() const override { return dfik_Barcode; }
  const char* ClassName() const override { return "kDocumentFormatItemBarcode"; }

  // "ean8" ... "qrcode" in any case; raises "Barcode type [text] is invalid".
  static zqBarcodeType StringToBarcodeType(std::string_view aText);

  zqBarcodeType fBarcodeType = zqBarcodeType::bt_EAN8;
  std::string fBarcodeTypeFormula;  // set when the type holds a placeholder
  bool fHRI = true;
  std::int32_t fQRCodeMinVersion = 1;
};

class kDocumentFormatItemImage : public kDocumentFormatItem {
 public:
  void Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode) override;
  std::unique_ptr<kDocumentFormatItem> Duplicate() const override;
  zqDocumentFormatItemKind Kind() const override { return dfik_Image; }
  const char* ClassName() const override { return "kDocumentFormatItemImage"; }

  // "resource" or "filesystem" in any case; raises "Image Source [text] is invalid".
  static zqDocumentSource StringToSource(std::string_view aText);

  zqDocumentSource fSource = ds_filesystem;
  std::string fSourceFormula;  // set when the source holds a placeholder
};

class kDocumentFormatItemNVImage : public kDocumentFormatItem {
 public:
  void Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode) override;
  std::unique_ptr<kDocumentFormatItem> Duplicate() const override;
  zqDocumentFormatItemKind Kind() const override { return dfik_NVImage; }
  const char* ClassName() const override { return "kDocumentFormatItemNVImage"; }

  std::int8_t fKey1 = 0;
  std::int8_t fKey2 = 0;
};

class kDocumentFormatItemLine : public kDocumentFormatItem {
 public:
  void Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode) override;
  std::unique_ptr<kDocumentFormatItem> Duplicate() const override;
  zqDocumentFormatItemKind Kind() const override { return dfik_Line; }
  const char* ClassName() const override { return "kDocumentFormatItemLine"; }

  std::int8_t fSize = 1;
};

class kDocumentFormatItemIf : public kDocumentFormatItem {
 public:
  kDocumentFormatItemIf() = default;
  kDocumentFormatItemIf(const kDocumentFormatItemIf& aOther);
  kDocumentFormatItemIf& operator=(const kDocumentFormatItemIf&) = delete;

  void Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode) override;
  std::unique_ptr<kDocumentFormatItem> Duplicate() const override;
  zqDocumentFormatItemKind Kind() const override { return dfik_If; }
  const char* ClassName() const override { return "kDocumentFormatItemIf"; }

  // "eq", "ne", "gt", "ge", "lt", "le", "in", "ni" in any case; raises
  // "Operator [lower-cased text] is invalid".
  static zqDocumentFormatOperator StringToOperator(std::string_view aText);

  std::string fValue1;
  zqDocumentFormatOperator fOperator = fc_eq;
  std::string fValue2;
  kDocumentFormatItems fItemsTrue;
  kDocumentFormatItems fItemsFalse;
};

}  // namespace zqrp
