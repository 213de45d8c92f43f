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
  const pugi::xml_document& xml = *document;
  // Only the requested kinds are read, in this fixed order.
  const auto wanted = [aDocumentTypes](zqReceiptHandlerDocumentType aType) {
    return (aDocumentTypes & aType) != 0;
  };
  if (wanted(dt_Receipt)) fReceipt->Deserialize(xml);
  if (wanted(dt_NFReceipt)) fNFReceipt->Deserialize(xml);
  if (wanted(dt_Display)) fCustomerDisplay->Deserialize(xml);
  if (wanted(dt_Drawer)) fDrawer->Deserialize(xml);
  if (wanted(dt_EJReport)) fEJReport->Deserialize(xml);
  if (wanted(dt_VatTable)) fVATTable->Deserialize(xml);
  if (wanted(dt_XReport)) fXReport->Deserialize(xml);
  if (wanted(dt_ZReport)) fZReport->Deserialize(xml);
  if (wanted(dt_DeptTable)) {
    fEATable->Deserialize(xml);
    fDeptTable->Deserialize(xml);
  }
  if (wanted(dt_Pay)) fPaymentReceipt->Deserialize(xml);
  if (wanted(dt_ReceiptReference)) fReceiptReference->Deserialize(xml);
  if (wanted(dt_EJFilesRequest)) fEJFilesRequest->Deserialize(xml);
}

void kReceiptPrinterHandler::ClearReceipt() {
  fReceipt = std::make_unique<kReceipt>();
}

}  // namespace zqrp
