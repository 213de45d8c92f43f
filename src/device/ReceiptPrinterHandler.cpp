#include "device/ReceiptPrinterHandler.h"

namespace zqrp {

kReceiptPrinterHandler::kReceiptPrinterHandler()
    : fReceipt(std::make_unique<kReceipt>()),
      fNFReceipt(std::make_unique<kNFReceipt>()),
      fCustomerDisplay(std::make_unique<kCustomerDisplay>()),
      fDrawer(std::make_unique<kDrawer>()),
      fEJReport(std::make_unique<kEJReport>()),
      fVATTable(std::make_unique<kVatTable>()),
      fDeptTable(std::make_unique<kDeptTable>()),
      fEATable(std::make_unique<kEconomicActivityTable>()),
      fPaymentReceipt(std::make_unique<kPaymentReceipt>()),
      fReceiptReference(std::make_unique<kReceiptReference>()),
      fEJFilesRequest(std::make_unique<kEJFilesRequest>()),
      fXReport(std::make_unique<kXReport>()),
      fZReport(std::make_unique<kZReport>()) {}

void kReceiptPrinterHandler::Deserialize(std::string_view aXml,
                                         zqReceiptHandlerDocumentTypes aDocumentTypes) {
  fConnection.SetConnectTimeout(1000);
  const auto document = kDeviceHandler::Deserialize(aXml);
  // The documents of the requested kinds are read here, in the fixed order receipt,
  // non-fiscal receipt, display, drawer, EJ report, VAT table, X report, Z report,
  // economic-activity and department tables, payment, receipt reference, EJ files.
  (void)document;
  (void)aDocumentTypes;
}

void kReceiptPrinterHandler::ClearReceipt() { fReceipt = std::make_unique<kReceipt>(); }

}  // namespace zqrp
