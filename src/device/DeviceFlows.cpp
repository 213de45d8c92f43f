// The public operations that print documents: receipts, reports and non-fiscal receipts.
#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "device/FiscalPrinterDevice.h"

namespace zqrp {

bool kFiscalPrinterDevice::PrintReceiptLine(kReceipt& aReceipt, kReceiptLine& aLine) {
  switch (aLine.LineType) {
    case rlt_ProductSale:
      return PrintProductSale(aReceipt, static_cast<kReceiptLineProductSale&>(aLine));
    case rlt_ProductReturn:
      return PrintProductReturn(aReceipt, static_cast<kReceiptLineProductReturn&>(aLine));
    case rlt_WeightedProductSale:
      return PrintWeightedProductSale(aReceipt,
                                      static_cast<kReceiptLineWeightedProductSale&>(aLine));
    case rlt_VoucherSale:
      return PrintVoucherSale(aReceipt, static_cast<kReceiptLineVoucherSale&>(aLine));
    case rlt_VoucherRedeem:
      return PrintVoucherRedeem(aReceipt, static_cast<kReceiptLineVoucherRedeem&>(aLine));
    case rlt_GiftCardSale:
      return PrintGiftCardSale(aReceipt, static_cast<kReceiptLineGiftCardSale&>(aLine));
    case rlt_GiftCardRedeem:
      return PrintGiftCardRedeem(aReceipt, static_cast<kReceiptLineGiftCardRedeem&>(aLine));
    case rlt_SubTotal:
      return PrintSubtotal(aReceipt, static_cast<kReceiptLineSubtotal&>(aLine));
    case rlt_Text:
      return PrintTextLine(aReceipt, static_cast<kReceiptLineText&>(aLine));
    case rlt_DiscountAmount:
      return PrintDiscountAmount(aReceipt, static_cast<kReceiptLineDiscountAmount&>(aLine));
    case rlt_DiscountPercentage:
      return PrintDiscountPercentage(aReceipt, static_cast<kReceiptLineDiscountPercentage&>(aLine));
    case rlt_DiscountAmountOnSubtotal:
      return PrintDiscountAmountOnSubTotal(
          aReceipt, static_cast<kReceiptLineDiscountAmountOnSubTotal&>(aLine));
    case rlt_DiscountPercentageOnSubTotal:
      return PrintDiscountPercentageOnSubTotal(
          aReceipt, static_cast<kReceiptLineDiscountPercentageOnSubTotal&>(aLine));
    case rlt_MarkupAmount:
      return PrintMarkupAmount(aReceipt, static_cast<kReceiptLineMarkupAmount&>(aLine));
    case rlt_MarkupPercentage:
      return PrintMarkupPercentage(aReceipt, static_cast<kReceiptLineMarkupPercentage&>(aLine));
    case rlt_MarkupAmountOnSubtotal:
      return PrintMarkupAmountOnSubTotal(aReceipt,
                                         static_cast<kReceiptLineMarkupAmountOnSubTotal&>(aLine));
    case rlt_MarkupPercentageOnSubTotal:
      return PrintMarkupPercentageOnSubTotal(
          aReceipt, static_cast<kReceiptLineMarkupPercentageOnSubTotal&>(aLine));
    case rlt_CollectAmount:
      return PrintCollectAmount(aReceipt, static_cast<kReceiptLineCollectAmount&>(aLine));
  }
  return false;
}

bool kFiscalPrinterDevice::PrintReceiptBody(kReceipt& aReceipt) {
  bool ok = true;
  for (const zqFiscalPrinterPrintSection section : fPrintSequence) {
    switch (section) {
      case fpps_Lines:
        // The lines start whatever went before them; the first refusal stops them.
        ok = true;
        for (const auto& line : aReceipt.Lines) {
          ok = PrintReceiptLine(aReceipt, *line);
          if (!ok) break;
        }
        break;
      case fpps_Payments:
        if (!ok) break;
        for (const auto& payment : aReceipt.PaymentLines) {
          if (!PrintPayment(aReceipt, *payment)) throw Exception("Error while processing Payments");
        }
        break;
      case fpps_TrailerMessages:
        if (!ok) break;
        for (const auto& message : aReceipt.TrailerMessages) {
          if (auto* text = dynamic_cast<kReceiptMessageTextLine*>(message.get())) {
            ok = PrintTrailerText(aReceipt, *text);
          } else if (auto* barcode = dynamic_cast<kReceiptMessageBarcodeLine*>(message.get())) {
            ok = PrintTrailerBarcode(aReceipt, *barcode);
          }
          if (!ok) break;
        }
        break;
    }
  }
  return ok;
}

void kFiscalPrinterDevice::Pub_PrintReceipt(kReceiptPrinterHandler& aHandler,
                                            _int_PRINTFR_result& aResult) {
  Prologue("PrintReceipt", aResult);
  kReceipt& receipt = *aHandler.fReceipt;
  bool ok = IsReady();
  if (receipt.TotalAmount == 0) receipt.TotalAmount = receipt.GetCalculatedAmount();
  if (ok) ok = BeginFiscalReceipt(receipt);
  if (ok) ok = PrintReceiptBody(receipt);
  if (ok) EndFiscalReceipt(receipt);

  if (fIOHandler->ErrorFound()) {
    aResult.ReceiptNumber.clear();
    aResult.ReceiptDateTime = {};
    aResult.Error = true;
    aResult.ErrorText = fIOHandler->ErrorMessage();
    return;
  }
  GetLastDocumentInfo(aResult.ReceiptDateTime, aResult.ReceiptNumber, aResult.DeviceSerialNumber,
                      aResult.EJClosingNumber, aResult.EJNumber);
  aResult.InvoiceNumber = receipt.InvoiceNumber;
  aResult.InvoiceDateTime = receipt.InvoiceDateTime;
  if (aHandler.GetBooleanParameter("GetReceiptText") ||
      aHandler.GetBooleanParameter("GetReceiptImage")) {
    kReceiptReference reference;
    reference.ReceiptDateTime = aResult.ReceiptDateTime;
    reference.ReceiptNumber = aResult.ReceiptNumber;
    reference.EJNumber = aResult.EJNumber;
    reference.EJClosingNumber = aResult.EJClosingNumber;
    reference.DeviceSerialNumber = aResult.DeviceSerialNumber;
    GetReceiptText(reference, aResult.ReceiptText);
  }
  aResult.Error = false;
  aResult.ErrorText.clear();
}

void kFiscalPrinterDevice::Pub_PrintXReport(kReceiptPrinterHandler& aHandler,
                                            _int_PRINTXR_result& aResult) {
  Prologue("PrintXReport", aResult);
  if (IsReady()) PrintXReport(*aHandler.fXReport);
  if (fIOHandler->ErrorFound()) {
    aResult.XReportNumber.clear();
    aResult.XReportDateTime = {};
    aResult.Error = true;
    aResult.ErrorText = fIOHandler->ErrorMessage();
    return;
  }
  GetLastDocumentInfo(aResult.XReportDateTime, aResult.XReportNumber, aResult.DeviceSerialNumber,
                      aResult.EJClosingNumber, aResult.EJNumber);
  aResult.Error = false;
}

void kFiscalPrinterDevice::Pub_PrintZReport(kReceiptPrinterHandler& aHandler,
                                            _int_PRINTZR_result& aResult) {
  Prologue("PrintZReport", aResult);
  if (IsReady()) PrintZReport(*aHandler.fZReport);
  if (fIOHandler->ErrorFound()) {
    aResult.ZReportNumber.clear();
    aResult.ZReportDateTime = {};
    aResult.RemainingFiscalMemory = 0;
    aResult.Error = true;
    aResult.ErrorText = fIOHandler->ErrorMessage();
    return;
  }
  std::string unusedNumber;
  GetLastDocumentInfo(aResult.ZReportDateTime, unusedNumber, aResult.DeviceSerialNumber,
                      aResult.EJClosingNumber, aResult.EJNumber);
  GetRemainingFiscalMemory(aResult.RemainingFiscalMemory);
  const zqFiscalCounters& c = fCounters;
  aResult.GrandTotalAmount = c.GrandTotalAmount;
  aResult.GrandTotalRefundsAmount = c.GrandTotalRefundsAmount;
  aResult.GrandTotalVoidsAmount = c.GrandTotalVoidsAmount;
  aResult.DayTotalAmount = c.DayTotalAmount;
  aResult.DayDiscountsAmount = c.DayDiscountsAmount;
  aResult.DayReturnsAmount = c.DayReturnsAmount;
  aResult.DayRefundsAmount = c.DayRefundsAmount;
  aResult.DayVoidsAmount = c.DayVoidsAmount;
  aResult.DayReceiptsNumber = c.DayReceiptsNumber;
  aResult.DayRefundsNumber = c.DayRefundsNumber;
  aResult.ZReportNumber = std::to_string(c.ZReportNumber);
  if (aResult.ZReportDateTime.IsZero()) aResult.ZReportDateTime = c.ZReportDateTime;
  aResult.Text = c.Text;
  aResult.Error = false;
}

void kFiscalPrinterDevice::Pub_PrintNFReceipt(kReceiptPrinterHandler& aHandler,
                                              _int_PRINTNFR_result& aResult) {
  Prologue("PrintNFReceipt", aResult);
  kNFReceipt& nf = *aHandler.fNFReceipt;
  kReceipt* receipt = aHandler.fReceipt.get();
  if (IsReady() && BeginNonFiscal(nf)) {
    bool ok = true;
    for (const auto& line : nf.Lines) {
      if (auto* text = dynamic_cast<kReceiptMessageTextLine*>(line.get())) {
        ok = PrintNonFiscalText(receipt, *text);
      } else if (auto* barcode = dynamic_cast<kReceiptMessageBarcodeLine*>(line.get())) {
        ok = PrintNonFiscalBarcode(receipt, *barcode);
      } else if (auto* image = dynamic_cast<kReceiptMessageImageLine*>(line.get())) {
        ok = PrintNonFiscalImage(receipt, *image);
      }
      if (!ok) break;
    }
    if (ok) EndNonFiscal(nf);
  }
  aResult.NFReceiptNumber.clear();
  if (fIOHandler->ErrorFound()) {
    aResult.NFReceiptDateTime = {};
    aResult.Error = true;
    aResult.ErrorText = fIOHandler->ErrorMessage();
    return;
  }
  GetDateTime(aResult.NFReceiptDateTime);
  aResult.Error = false;
}

bool kFiscalPrinterDevice::PrintWeightedProductSale(kReceipt& aReceipt,
                                                    kReceiptLineWeightedProductSale& aLine) {
  const platform::RegionalSettings& regional = fRegional;
  const std::string uom = LowerCase(aLine.UOM);
  kReceiptLineText weighing(&aReceipt);
  weighing.Description = " " + FormatDecimal(aLine.Quantity, 3, regional) + " " + uom + " x " +
                         aReceipt.CurrencyCode + " " + FormatDecimal(aLine.Price, 2, regional) +
                         "/" + uom;
  if (!PrintTextLine(aReceipt, weighing)) return false;
  kReceiptLineWeightedProductSale sale(&aReceipt);
  sale.Code = aLine.Code;
  sale.Description = aLine.Description;
  sale.Department = aLine.Department;
  sale.TaxCode = aLine.TaxCode;
  sale.Quantity = kCurrencyScale;
  sale.Price = aLine.Amount;
  sale.Amount = aLine.Amount;
  sale.FreeOfCharge = aLine.FreeOfCharge;
  return PrintProductSale(aReceipt, sale);
}

}  // namespace zqrp
