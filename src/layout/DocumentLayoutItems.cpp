/*
 * Builds the items of a document format from their XML elements and copies them. Each subclass's
 * Create first runs the base Create, which picks the style and takes the leading text as the
 * value, and then reads its own attributes. Every attribute passes through the owner's ApplyConst
 * before it is used. A Type or Source attribute that holds "{{" is kept as formula text instead of
 * being turned into an enum. Duplicate builds a new object of the item's own class with its copy
 * constructor, and the If item's copy constructor rebuilds both child lists.
 */
#include "layout/DocumentLayoutItems.h"

#include <array>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "layout/DocumentLayout.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

std::string Attribute(const kDocumentFormat& aFormat, const pugi::xml_node& aNode,
                      const char* aName) {
  // An absent attribute gives pugixml's empty string, so ApplyConst receives "" for it and callers
  // treat "" as "not given".
  return aFormat.fOwner->ApplyConst(aNode.attribute(aName).value());
}

bool HasPlaceholder(std::string_view aText) {
  return aText.find("{{") != std::string_view::npos;
}

std::int8_t LowByte(std::int32_t aValue) {
  // Keeps only the low eight bits, read as signed: 300 (0x12C) gives 44, and 200 (0xC8) gives -56.
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(aValue & 0xFF));
}

template <class T>
std::unique_ptr<kDocumentFormatItem> Copy(const T& aItem) {
  // T must be the exact dynamic class of aItem, so that no subclass fields are sliced off. For the
  // If item this runs its deep-copying constructor.
  return std::make_unique<T>(aItem);
}

}  // namespace

void kDocumentFormatItem::Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode) {
  const std::string style = Attribute(aFormat, aNode, "Style");
  // No Style attribute means the item inherits the format's own style.
  if (style.empty()) {
    fStyle = aFormat.fStyle;
  } else {
    fStyle = aFormat.fOwner->GetStyle(style);
    if (!fStyle) throw Exception("Style name [" + style + "] not found");
  }
  // Only a text node that is the very first child gives a value. A leading comment or element
  // leaves fValue empty, even when text follows it.
  const pugi::xml_node first = aNode.first_child();
  fValue =
      first.type() == pugi::node_pcdata ? aFormat.fOwner->ApplyConst(first.value()) : std::string();
}

void kDocumentFormatItemText::Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode) {
  kDocumentFormatItem::Create(aFormat, aNode);
  fPicture = Attribute(aFormat, aNode, "Picture");
  fCol = Attribute(aFormat, aNode, "Col");
  // Only "false", in any case, turns NewLine off. An absent attribute gives "", which keeps it on.
  fNewLine = LowerCase(Attribute(aFormat, aNode, "NewLine")) != "false";
}

std::unique_ptr<kDocumentFormatItem> kDocumentFormatItemText::Duplicate() const {
  return Copy(*this);
}

zqBarcodeType kDocumentFormatItemBarcode::StringToBarcodeType(std::string_view aText) {
  // The position in this list is the enumerator value, so the order must follow zqBarcodeType:
  // "upca" is index 4, which is bt_UPCA.
  static constexpr std::array<std::string_view, 8> kNames = {
      "ean8", "ean13", "code128", "code39", "upca", "upce", "interleaved2of5", "qrcode"};
  const std::string text = LowerCase(aText);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (text == kNames[i]) return static_cast<zqBarcodeType>(i);
  }
  throw Exception("Barcode type [" + std::string(aText) + "] is invalid");
}

void kDocumentFormatItemBarcode::Create(const kDocumentFormat& aFormat,
                                        const pugi::xml_node& aNode) {
  kDocumentFormatItem::Create(aFormat, aNode);
  const std::string type = Attribute(aFormat, aNode, "Type");
  // A placeholder cannot be checked yet, so the text is kept and fBarcodeType stays at its
  // default.
  if (HasPlaceholder(type)) {
    fBarcodeTypeFormula = type;
  } else {
    fBarcodeType = StringToBarcodeType(type);
  }
  fHRI = LowerCase(Attribute(aFormat, aNode, "HRI")) != "false";
  std::int32_t version = 0;
  // A missing or unparsable version, or 0, becomes 1. Any other value is kept as given.
  if (!krptUtil::TryTextToInteger(Attribute(aFormat, aNode, "QRCodeMinVersion"), version) ||
      version == 0) {
    version = 1;
  }
  fQRCodeMinVersion = version;
}

std::unique_ptr<kDocumentFormatItem> kDocumentFormatItemBarcode::Duplicate() const {
  return Copy(*this);
}

zqDocumentSource kDocumentFormatItemImage::StringToSource(std::string_view aText) {
  const std::string text = LowerCase(aText);
  if (text == "resource") return ds_resource;
  if (text == "filesystem") return ds_filesystem;
  throw Exception("Image Source [" + std::string(aText) + "] is invalid");
}

void kDocumentFormatItemImage::Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode) {
  kDocumentFormatItem::Create(aFormat, aNode);
  const std::string source = Attribute(aFormat, aNode, "Source");
  if (HasPlaceholder(source)) {
    fSourceFormula = source;
  } else {
    fSource = StringToSource(source);
  }
}

std::unique_ptr<kDocumentFormatItem> kDocumentFormatItemImage::Duplicate() const {
  return Copy(*this);
}

void kDocumentFormatItemNVImage::Create(const kDocumentFormat& aFormat,
                                        const pugi::xml_node& aNode) {
  kDocumentFormatItem::Create(aFormat, aNode);
  // Each key keeps only its low byte, so 257 is stored as 1.
  fKey1 = LowByte(krptUtil::TextToInteger(Attribute(aFormat, aNode, "Key1")));
  fKey2 = LowByte(krptUtil::TextToInteger(Attribute(aFormat, aNode, "Key2")));
}

std::unique_ptr<kDocumentFormatItem> kDocumentFormatItemNVImage::Duplicate() const {
  return Copy(*this);
}

void kDocumentFormatItemLine::Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode) {
  kDocumentFormatItem::Create(aFormat, aNode);
  std::int32_t size = 1;
  // A missing or unparsable Size gives 1. Sizes above 127 wrap through LowByte.
  if (!krptUtil::TryTextToInteger(Attribute(aFormat, aNode, "Size"), size)) size = 1;
  fSize = LowByte(size);
}

std::unique_ptr<kDocumentFormatItem> kDocumentFormatItemLine::Duplicate() const {
  return Copy(*this);
}

kDocumentFormatItemIf::kDocumentFormatItemIf(const kDocumentFormatItemIf& aOther)
    : kDocumentFormatItem(aOther),
      fValue1(aOther.fValue1),
      fOperator(aOther.fOperator),
      fValue2(aOther.fValue2) {
  // Each child is copied through its own Duplicate, so nested If items are deep-copied too and the
  // copy shares no child with aOther.
  fItemsTrue.reserve(aOther.fItemsTrue.size());
  for (const auto& item : aOther.fItemsTrue) fItemsTrue.push_back(item->Duplicate());
  fItemsFalse.reserve(aOther.fItemsFalse.size());
  for (const auto& item : aOther.fItemsFalse) fItemsFalse.push_back(item->Duplicate());
}

zqDocumentFormatOperator kDocumentFormatItemIf::StringToOperator(std::string_view aText) {
  // The order must match zqDocumentFormatOperator, because the index is cast to it: "in" is 6,
  // which is fc_in.
  static constexpr std::array<std::string_view, 8> kNames = {"eq", "ne", "gt", "ge",
                                                             "lt", "le", "in", "ni"};
  const std::string text = LowerCase(aText);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (text == kNames[i]) return static_cast<zqDocumentFormatOperator>(i);
  }
  // Unlike the barcode and image messages, this one shows the lower-cased text.
  throw Exception("Operator [" + text + "] is invalid");
}

void kDocumentFormatItemIf::Create(const kDocumentFormat& aFormat, const pugi::xml_node& aNode) {
  kDocumentFormatItem::Create(aFormat, aNode);
  fValue1 = Attribute(aFormat, aNode, "Value1");
  // The operator has no placeholder form, so an unknown operator raises during Create. The two
  // operands are kept as text.
  fOperator = StringToOperator(Attribute(aFormat, aNode, "Operator"));
  fValue2 = Attribute(aFormat, aNode, "Value2");
}

std::unique_ptr<kDocumentFormatItem> kDocumentFormatItemIf::Duplicate() const {
  return Copy(*this);
}

}  // namespace zqrp
