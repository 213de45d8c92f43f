/*
 * Reads a request. kDeviceHandler parses the XML and the device part, and then each requested
 * document kind deserialises itself from that same parsed document.
 */
#include "device/ReceiptPrinterHandler.h"

namespace zqrp {

kReceiptPrinterHandler::kReceiptPrinterHandler() : fReceipt(std::make_unique<kReceipt>()) {}

void kReceiptPrinterHandler::Deserialize(std::string_view aXml,
                                         zqReceiptHandlerDocumentTypes aDocumentTypes) {
  // Set on every call, before the base class parses the device part.
  fConnection.SetConnectTimeout(1000);
  const auto document = kDeviceHandler::Deserialize(aXml);
  const pugi::xml_document& xml = *document;
  // Only the requested kinds are read, in this fixed order.
  const auto wanted = [aDocumentTypes](zqReceiptHandlerDocumentType aType) {
    return (aDocumentTypes & aType) != 0;
  };
  // The receipt is parsed into the current fReceipt. The other accessors create their document on
  // first use, so kinds that were not requested stay unmade.
  if (wanted(dt_Receipt)) fReceipt->Deserialize(xml);
  if (wanted(dt_NFReceipt)) NFReceipt().Deserialize(xml);
  if (wanted(dt_Display)) CustomerDisplay().Deserialize(xml);
  if (wanted(dt_Drawer)) Drawer().Deserialize(xml);
  if (wanted(dt_EJReport)) EJReport().Deserialize(xml);
  if (wanted(dt_VatTable)) VATTable().Deserialize(xml);
  if (wanted(dt_XReport)) XReport().Deserialize(xml);
  if (wanted(dt_ZReport)) ZReport().Deserialize(xml);
  if (wanted(dt_DeptTable)) {
    // One bit fills two documents: the kEconomicActivityTable first, then the department table.
    EATable().Deserialize(xml);
    DeptTable().Deserialize(xml);
  }
  if (wanted(dt_Pay)) PaymentReceipt().Deserialize(xml);
  if (wanted(dt_ReceiptReference)) ReceiptReference().Deserialize(xml);
  if (wanted(dt_EJFilesRequest)) EJFilesRequest().Deserialize(xml);
}

void kReceiptPrinterHandler::ClearReceipt() {
  fReceipt = std::make_unique<kReceipt>();
}

}  // namespace zqrp
