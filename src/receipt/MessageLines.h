#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "receipt/ReceiptEnums.h"

namespace zqrp {

class kReceipt;
class kNFReceipt;

// A free line printed before or after a receipt body, in a non-fiscal receipt or on the
// customer display. Owner and NFOwner are back references; a line has at most one of them.
class kReceiptMessageLine {
 public:
  virtual ~kReceiptMessageLine() = default;
  kReceiptMessageLine(const kReceiptMessageLine&) = delete;
  kReceiptMessageLine& operator=(const kReceiptMessageLine&) = delete;

  kReceipt* const Owner;
  kNFReceipt* const NFOwner;
  zqReceiptMessageLineAlignment Alignment = la_none;

  // The text or the barcode data (text lines apply the text rule).
  virtual std::string Value() const { return fValue; }
  // The value as stored.
  const std::string& RawValue() const { return fValue; }
  void SetValue(std::string aValue) { fValue = std::move(aValue); }

 protected:
  kReceiptMessageLine(kReceipt* aOwner, kNFReceipt* aNFOwner) : Owner(aOwner), NFOwner(aNFOwner) {}

 private:
  std::string fValue;
};

class kReceiptMessageTextLine : public kReceiptMessageLine {
 public:
  explicit kReceiptMessageTextLine(kReceipt* aOwner) : kReceiptMessageLine(aOwner, nullptr) {}
  explicit kReceiptMessageTextLine(kNFReceipt* aOwner) : kReceiptMessageLine(nullptr, aOwner) {}
  // A display line has no owner.
  kReceiptMessageTextLine() : kReceiptMessageLine(nullptr, nullptr) {}

  // Unchanged when the owner (or the non-fiscal owner) supports special characters,
  // normalised otherwise.
  std::string Value() const override;
  // Value without a copy when the text is kept (else aStorage holds it).
  std::string_view ValueView(std::string& aStorage) const;

  zqReceiptSection Section = rs_lead;
  std::int32_t Size = 0;
  zqReceiptMessageLineEffectSet Effects;
};

class kReceiptMessageBarcodeLine : public kReceiptMessageLine {
 public:
  explicit kReceiptMessageBarcodeLine(kReceipt* aOwner) : kReceiptMessageLine(aOwner, nullptr) {}
  explicit kReceiptMessageBarcodeLine(kNFReceipt* aOwner) : kReceiptMessageLine(nullptr, aOwner) {}

  zqReceiptSection Section = rs_lead;
  zqReceiptMessageBarcodeType BarcodeType = bt_EAN13;
  bool HRI = false;
  std::int32_t QRCodeMinVersion = 1;
};

class kReceiptMessageImageLine : public kReceiptMessageLine {
 public:
  explicit kReceiptMessageImageLine(kReceipt* aOwner) : kReceiptMessageLine(aOwner, nullptr) {}
  explicit kReceiptMessageImageLine(kNFReceipt* aOwner) : kReceiptMessageLine(nullptr, aOwner) {}

  zqReceiptSection Section = rs_lead;
  zqReceiptMessageImageSource Source = is_Resource;
};

// An owning list of message lines in insertion order.
using kReceiptMessageLines = std::vector<std::unique_ptr<kReceiptMessageLine>>;

}  // namespace zqrp
