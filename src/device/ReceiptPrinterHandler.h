#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "device/DeviceHandler.h"
#include "receipt/RequestDocuments.h"

namespace zqrp {

enum zqReceiptHandlerDocumentType : std::uint32_t {
  dt_Receipt = 0x1,
  dt_NFReceipt = 0x2,
  dt_Display = 0x4,
  dt_Drawer = 0x8,
  dt_EJReport = 0x10,
  dt_VatTable = 0x20,
  dt_DeptTable = 0x40,
  dt_Pay = 0x80,
  dt_ReceiptReference = 0x100,
  dt_EJFilesRequest = 0x200,
  dt_XReport = 0x400,
  dt_ZReport = 0x800
};
// A set of document kinds: the OR of their bits.
using zqReceiptHandlerDocumentTypes = std::uint32_t;

// The request container: the device part and one document of each kind; an export parses only
// the kinds it asks for.
class kReceiptPrinterHandler : public kDeviceHandler {
 public:
  kReceiptPrinterHandler();

  void Deserialize(std::string_view aXml, zqReceiptHandlerDocumentTypes aDocumentTypes);
  // Replaces the receipt with a new empty one (before the receipt is read a second time).
  void ClearReceipt();

  std::unique_ptr<kReceipt> fReceipt;

  // The other kinds are made when first read or asked for: most calls use one kind.
  kNFReceipt& NFReceipt() { return Made(fNFReceipt); }
  kCustomerDisplay& CustomerDisplay() { return Made(fCustomerDisplay); }
  kDrawer& Drawer() { return Made(fDrawer); }
  kEJReport& EJReport() { return Made(fEJReport); }
  kVatTable& VATTable() { return Made(fVATTable); }
  kDeptTable& DeptTable() { return Made(fDeptTable); }
  kEconomicActivityTable& EATable() { return Made(fEATable); }
  kPaymentReceipt& PaymentReceipt() { return Made(fPaymentReceipt); }
  kReceiptReference& ReceiptReference() { return Made(fReceiptReference); }
  kEJFilesRequest& EJFilesRequest() { return Made(fEJFilesRequest); }
  kXReport& XReport() { return Made(fXReport); }
  kZReport& ZReport() { return Made(fZReport); }

 private:
  template <typename T>
  static T& Made(std::unique_ptr<T>& aDocument) {
    if (!aDocument) aDocument = std::make_unique<T>();
    return *aDocument;
  }

  std::unique_ptr<kNFReceipt> fNFReceipt;
  std::unique_ptr<kCustomerDisplay> fCustomerDisplay;
  std::unique_ptr<kDrawer> fDrawer;
  std::unique_ptr<kEJReport> fEJReport;
  std::unique_ptr<kVatTable> fVATTable;
  std::unique_ptr<kDeptTable> fDeptTable;
  std::unique_ptr<kEconomicActivityTable> fEATable;
  std::unique_ptr<kPaymentReceipt> fPaymentReceipt;
  std::unique_ptr<kReceiptReference> fReceiptReference;
  std::unique_ptr<kEJFilesRequest> fEJFilesRequest;
  std::unique_ptr<kXReport> fXReport;
  std::unique_ptr<kZReport> fZReport;
};

}  // namespace zqrp
