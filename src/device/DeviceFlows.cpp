// The public operations that print documents: receipts, reports and non-fiscal receipts.
#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "device/FiscalPrinterDevice.h"
#include "device/ReceiptImage.h"

namespace zqrp {

// The line is cast by its LineType, so each line's LineType must match the class it was created
// as. Any type not listed returns false, which ends the lines section in PrintReceiptBody.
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
  // The sections run in the order fPrintSequence gives them, and ok carries from one section to
  // the next: a refused line skips any payments or trailer section that comes after it.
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
        // A failed payment throws instead of returning false, so the receipt never reaches
        // EndFiscalReceipt.
        if (!ok) break;
        for (const auto& payment : aReceipt.PaymentLines) {
          if (!PrintPayment(aReceipt, *payment)) throw Exception("Error while processing Payments");
        }
        break;
      case fpps_TrailerMessages:
        if (!ok) break;
        for (const auto& message : aReceipt.TrailerMessages) {
          // Messages that are neither text nor barcode are skipped and leave ok as it was.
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

void kFiscalPrinterDevice::FillMissingTotal(kReceipt& aReceipt) {
  // A zero total is taken as missing and replaced by the amount the receipt calculates from
  // itself. A nonzero total is kept as sent.
  if (aReceipt.TotalAmount == 0) aReceipt.TotalAmount = aReceipt.GetCalculatedAmount();
}

// Three exclusive paths decide how the receipt is handled: an active RT server signs it, an active
// processor rewrites the request, or else the device prints it directly. The printing block is
// shared, and the result is filled for each path separately.
void kFiscalPrinterDevice::Pub_PrintReceipt(kReceiptPrinterHandler& aHandler,
                                            _int_PRINTFR_result& aResult) {
  Prologue("PrintReceipt", aResult);
  // Readiness only gates printing; the server signing below runs whether or not the device is
  // ready.
  bool ok = IsReady();
  FillMissingTotal(*aHandler.fReceipt);
  bool signedByServer = false;
  if (fRTServerActive) {
    // The server till is opened on first use, so callers need not open it before the first
    // receipt.
    if (!fRTServer->TillOpened()) OpenRTServerTill(aHandler);
    fRTServer->BuildXMLReceipt(*aHandler.fReceipt);
    fIOHandler->Debug(let_info, "RTServer:SignReceipt");
    signedByServer = fRTServer->SignReceipt();
    if (signedByServer) {
      fRTServerReceiptInfo = fRTServer->ReceiptInfo;
    } else {
      ok = false;  // nothing is printed without a signature
      LogRTServerFailure("SignReceipt");
      if (!fRTServer->AnswerError().empty()) {
        fIOHandler->Debug(let_error,
                          "RTServer:SignReceipt answer not read: " + fRTServer->AnswerError());
      }
    }
  } else if (fProcessor->fActive) {
    std::string rewritten = fXmlString;
    const bool processed = fProcessor->ProcessReceipt(fXmlString, rewritten);
    // fXmlString takes the processor's output before the outcome is checked. On failure the call
    // returns with the processor's message, and nothing is printed.
    fXmlString = rewritten;
    if (!processed) {
      aResult.Error = true;
      aResult.ErrorText = fProcessor->fErrorMessage;
      return;
    }
    ReadRewrittenReceipt(aHandler);
    // The rewritten receipt is read anew: a total it leaves out is the sale's, as for a request.
    FillMissingTotal(*aHandler.fReceipt);
  }
  kReceipt& receipt = *aHandler.fReceipt;
  {
    // ReceiptScope lives only for the printing steps in this block, so it has ended before any
    // result is read.
    const ReceiptScope scope(*this);
    // Each step runs only if the one before it succeeded. EndFiscalReceipt's answer is not kept;
    // device errors are found afterwards through fIOHandler->ErrorFound.
    if (ok) ok = BeginFiscalReceipt(receipt);
    if (ok) ok = PrintReceiptBody(receipt);
    if (ok) EndFiscalReceipt(receipt);
  }

  if (fRTServerActive) {
    // On the server path the outcome comes from the signing, not the device. The error fields are
    // reset first and set again if no document was produced.
    aResult.Error = false;
    aResult.ErrorText.clear();
    // A document number of zero counts as no document, even after a successful signing.
    if (!signedByServer || fRTServerReceiptInfo.RTnDoc == 0) {
      // A failed signing reports no document, not the one of the previous receipt.
      aResult.Error = true;
      aResult.ErrorText = "Errore nella generazione del documento commerciale.";
      return;
    }
    const kRTServerReceiptInfo& info = fRTServerReceiptInfo;
    aResult.ReceiptDateTime = DateTime::Now();
    aResult.ReceiptNumber = std::to_string(info.RTnDoc);
    // The journal number is fixed at "0", and the closing number is the server's Z-report number.
    aResult.EJNumber = "0";
    aResult.EJClosingNumber = std::to_string(info.RTzRep);
    aResult.DeviceSerialNumber = info.RTTillId;
    aResult.ServerSerialNumber = info.RTServerSerialNumber;
    // Error stays false here; a printing fault only adds the error and message texts.
    if (fIOHandler->ErrorFound()) {
      // The sale is registered with the server; only the printout failed.
      aResult.ErrorText = fIOHandler->ErrorMessage();
      aResult.MessageText =
          "La transazione di vendita \xC3\xA8 stata registrata correttamente ma non \xC3\xA8 stato "
          "possibile stamparla.";
    }
    return;
  }
  // On the device path a printing error clears the number and date, so no earlier document is
  // reported.
  if (fIOHandler->ErrorFound()) {
    aResult.ReceiptNumber.clear();
    aResult.ReceiptDateTime = {};
    aResult.Error = true;
    aResult.ErrorText = fIOHandler->ErrorMessage();
    return;
  }
  // The number, serial and journal fields are read from the device's last document after printing.
  GetLastDocumentInfo(aResult.ReceiptDateTime, aResult.ReceiptNumber, aResult.DeviceSerialNumber,
                      aResult.EJClosingNumber, aResult.EJNumber);
  aResult.InvoiceNumber = receipt.InvoiceNumber;
  aResult.InvoiceDateTime = receipt.InvoiceDateTime;
  // The receipt text is fetched for either option, because the image is rendered from that text.
  const bool wantsImage = aHandler.GetBooleanParameter("GetReceiptImage");
  if (wantsImage || aHandler.GetBooleanParameter("GetReceiptText")) {
    kReceiptReference reference;
    reference.ReceiptDateTime = aResult.ReceiptDateTime;
    reference.ReceiptNumber = aResult.ReceiptNumber;
    reference.EJNumber = aResult.EJNumber;
    reference.EJClosingNumber = aResult.EJClosingNumber;
    reference.DeviceSerialNumber = aResult.DeviceSerialNumber;
    GetReceiptText(reference, aResult.ReceiptText);
  }
  // An empty text skips the image without an error.
  if (wantsImage && !aResult.ReceiptText.empty()) {
    // The receipt is printed and numbered: a picture that cannot be made must not fail it.
    try {
      aResult.ReceiptImage = RenderReceiptImage(aResult.ReceiptText);
    } catch (const std::exception& e) {
      fIOHandler->Debug(let_error, std::string("Receipt image: ") + e.what());
    }
  }
  aResult.Error = false;
  aResult.ErrorText.clear();
}

void kFiscalPrinterDevice::Pub_PrintXReport(kReceiptPrinterHandler& aHandler,
                                            _int_PRINTXR_result& aResult) {
  Prologue("PrintXReport", aResult);
  // The paths are tried in the same order as for receipts: server, then processor, then device.
  if (fRTServerActive) {
    if (!fRTServer->TillOpened()) OpenRTServerTill(aHandler);
    fIOHandler->Debug(let_info, "RTServer:XReport");
    if (!fRTServer->XReport()) {
      LogRTServerFailure("XReport");
      return;  // Error stays True, with no text
    }
    fRTServerTillReportInfo = fRTServer->TillReportInfo;
    PrintRTServerReport("X");
    const kRTServerTillReportInfo& info = fRTServerTillReportInfo;
    // The server path always reports X-report number "1" and the current time; only the closing
    // number comes from the server's Z-report number.
    aResult.XReportNumber = "1";
    aResult.XReportDateTime = DateTime::Now();
    aResult.EJNumber = "0";
    aResult.EJClosingNumber = std::to_string(info.zRepNumber);
    aResult.DeviceSerialNumber = info.TillSerialNumber;
    aResult.ServerSerialNumber = info.ServerSerialNumber;
    aResult.Error = false;
    return;
  }
  if (fProcessor->fActive) {
    // ProcessXReport fills fCounters, which the printout and every result field below read. On
    // failure only ErrorText is set here.
    if (!fProcessor->ProcessXReport(fXmlString, fCounters)) {
      aResult.ErrorText = fProcessor->fErrorMessage;
      return;
    }
    fProcessor->PrintReport(fCounters.Text, "", *this);
    // The X-report number reported is the counters' Z-report number.
    aResult.XReportNumber = std::to_string(fCounters.ZReportNumber);
    aResult.XReportDateTime = fCounters.ZReportDateTime;
    aResult.EJNumber = "0";
    aResult.EJClosingNumber = std::to_string(fCounters.ZReportNumber);
    aResult.DeviceSerialNumber = fSerialNumber;
    aResult.ServerSerialNumber.clear();
    aResult.Error = false;
    return;
  }
  // The device prints only when ready, and its outcome is read through fIOHandler, not from a
  // return value.
  if (IsReady()) PrintXReport(aHandler.XReport());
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

namespace {

// The amounts and day numbers of a Z report.
void CopyCounters(const zqFiscalCounters& c, _int_PRINTZR_result& aResult) {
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
}

}  // namespace

void kFiscalPrinterDevice::Pub_PrintZReport(kReceiptPrinterHandler& aHandler,
                                            _int_PRINTZR_result& aResult) {
  Prologue("PrintZReport", aResult);
  if (fRTServerActive) {
    if (!fRTServer->TillOpened()) OpenRTServerTill(aHandler);
    fIOHandler->Debug(let_info, "RTServer:CloseTill");
    if (!fRTServer->CloseTill()) {
      LogRTServerFailure("CloseTill");
      return;  // Error stays True, with no text
    }
    fRTServerTillReportInfo = fRTServer->TillReportInfo;
    PrintRTServerReport("Z");
    const kRTServerTillReportInfo& info = fRTServerTillReportInfo;
    aResult.ZReportNumber = std::to_string(info.zRepNumber);
    aResult.ZReportDateTime = info.zRepDateTime;
    aResult.EJNumber = "0";
    aResult.EJClosingNumber = std::to_string(info.zRepNumber);
    aResult.DeviceSerialNumber = info.TillSerialNumber;
    aResult.ServerSerialNumber = info.ServerSerialNumber;
    aResult.DayTotalAmount = info.DailyAmount;
    aResult.DayRefundsAmount = info.RefundsAmount;
    aResult.DayVoidsAmount = info.VoidsAmount;
    aResult.DayReceiptsNumber = info.nRecNumber;
    // This is the text PrintRTServerReport has just built, so the returned text matches what was
    // printed.
    aResult.Text = fCounters.Text;
    aResult.Error = false;
    return;
  }
  if (fProcessor->fActive) {
    if (!fProcessor->ProcessZReport(fXmlString, fCounters)) {
      aResult.ErrorText = fProcessor->fErrorMessage;
      return;
    }
    // The results are set before PrintReport runs and do not depend on it.
    aResult.ZReportNumber = std::to_string(fCounters.ZReportNumber);
    aResult.EJClosingNumber = aResult.ZReportNumber;
    aResult.ZReportDateTime = fCounters.ZReportDateTime;
    aResult.EJNumber = "0";
    aResult.DeviceSerialNumber = fSerialNumber;
    aResult.ServerSerialNumber.clear();
    CopyCounters(fCounters, aResult);
    aResult.Text = fCounters.Text;
    aResult.Error = false;
    // The request's Z layout is passed through, whereas the X report passes an empty layout.
    fProcessor->PrintReport(fCounters.Text, aHandler.ZReport().Layout, *this);
    return;
  }
  if (IsReady()) PrintZReport(aHandler.ZReport());
  if (fIOHandler->ErrorFound()) {
    aResult.ZReportNumber.clear();
    aResult.ZReportDateTime = {};
    aResult.RemainingFiscalMemory = 0;
    aResult.Error = true;
    aResult.ErrorText = fIOHandler->ErrorMessage();
    return;
  }
  // The device's last document number is discarded; the Z number comes from fCounters below.
  std::string unusedNumber;
  GetLastDocumentInfo(aResult.ZReportDateTime, unusedNumber, aResult.DeviceSerialNumber,
                      aResult.EJClosingNumber, aResult.EJNumber);
  GetRemainingFiscalMemory(aResult.RemainingFiscalMemory);
  CopyCounters(fCounters, aResult);
  aResult.ZReportNumber = std::to_string(fCounters.ZReportNumber);
  // The counters' date is used only when the device returned a zero date.
  if (aResult.ZReportDateTime.IsZero()) aResult.ZReportDateTime = fCounters.ZReportDateTime;
  aResult.Text = fCounters.Text;
  aResult.Error = false;
}

bool kFiscalPrinterDevice::PrintRTServerReport(const std::string& aType) {
  // The text is cleared so that fCounters.Text holds only this report's lines, each one preceded
  // by CRLF.
  fCounters.Text.clear();
  kNFReceipt report;
  report.Layout = "DocumentLayout";
  bool first = true;
  // The headers come from the last signed receipt's info, not from the till report. The first is
  // printed at size 2 and the rest at size 1, followed by one blank size-1 line.
  for (const std::string& header : fRTServerReceiptInfo.Headers) {
    auto line = std::make_unique<kReceiptMessageTextLine>(&report);
    line->SetValue(header);
    line->Size = first ? 2 : 1;
    first = false;
    report.HeaderLines.push_back(std::move(line));
  }
  auto spacer = std::make_unique<kReceiptMessageTextLine>(&report);
  spacer->Size = 1;
  report.HeaderLines.push_back(std::move(spacer));
  BeginNonFiscal(report);

  const auto print = [&](const std::string& aText, zqReceiptMessageLineAlignment aAlignment,
                         bool aBold) {
    kReceiptMessageTextLine line(&report);
    line.SetValue(aText);
    line.Size = 1;
    line.Section = rs_body;
    line.Alignment = aAlignment;
    if (aBold) line.Effects.Include(le_bold);
    // No fiscal receipt is passed, and each printed line is also appended to fCounters.Text.
    PrintNonFiscalText(nullptr, line);
    fCounters.Text += "\r\n" + aText;
  };
  const auto left = [&](const std::string& aText) { print(aText, la_left, false); };
  const auto amount = [&](const std::string& aLabel, Currency aValue) {
    const std::string value = FormatDecimal(aValue, 2, fRegional, false);
    const auto width = static_cast<std::int32_t>(CharacterCount(value));
    // The label is fitted to the line width minus the value's character count, and the value
    // follows it: on a 40-character line, "123.45" leaves 34 characters for the label.
    left(FitText(FitText(aLabel, fLineLength), fLineLength - width) + value);
  };
  const kRTServerTillReportInfo& info = fRTServerTillReportInfo;
  print(aType + "-REPORT", la_center, true);
  // Only a Z report adds the closing date and number. Both report types show the same server,
  // till, document count and amounts.
  if (aType == "Z") {
    left("");
    left("Data Chiusura:    " +
         FormatDatePicture(info.zRepDateTime, "dd-mm-yyyy hh:nn", fRegional));
    left("Numero Chiusura:  " + std::to_string(info.zRepNumber));
  }
  left("");
  left("Server:           " + info.ServerSerialNumber);
  left("Cassa:            " + info.TillSerialNumber);
  left("");
  left("Documenti Emessi: " + std::to_string(info.nRecNumber));
  left("");
  print("EURO", la_right, false);
  amount("Totale Giorno", info.DailyAmount);
  left("");
  amount("Totale Vendite", info.SalesAmount);
  amount("Totale Resi", info.RefundsAmount);
  amount("Totale Annulli", info.VoidsAmount);
  left("");
  print(FormatDatePicture(DateTime::Now(), "dd-mm-yyyy hh:nn:ss", fRegional), la_center, false);
  left("");
  EndNonFiscal(report);
  return true;
}

void kFiscalPrinterDevice::Pub_PrintNFReceipt(kReceiptPrinterHandler& aHandler,
                                              _int_PRINTNFR_result& aResult) {
  Prologue("PrintNFReceipt", aResult);
  kNFReceipt& nf = aHandler.NFReceipt();
  kReceipt* receipt = aHandler.fReceipt.get();
  // The document is opened only when the device is ready. The lines stop at the first refusal, and
  // the document is ended only if every line was printed.
  if (IsReady() && BeginNonFiscal(nf)) {
    bool ok = true;
    for (const auto& line : nf.Lines) {
      // Lines of any other kind are skipped and leave ok unchanged.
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
  // Non-fiscal documents get no number; the date comes from the device clock when no error was
  // found.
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
  // The unit is lowercased in both places it appears: for 1.250 "KG" at 4.00 the text reads "
  // 1.250 kg x EUR 4.00/kg", given a point as the regional separator and EUR as the receipt's
  // currency code.
  const std::string uom = LowerCase(aLine.UOM);
  kReceiptLineText weighing(&aReceipt);
  weighing.Description = " " + FormatDecimal(aLine.Quantity, 3, regional) + " " + uom + " x " +
                         aReceipt.CurrencyCode + " " + FormatDecimal(aLine.Price, 2, regional) +
                         "/" + uom;
  // If the description line is refused, no sale is printed.
  if (!PrintTextLine(aReceipt, weighing)) return false;
  kReceiptLineWeightedProductSale sale(&aReceipt);
  sale.Code = aLine.Code;
  sale.Description = aLine.Description;
  sale.Department = aLine.Department;
  sale.TaxCode = aLine.TaxCode;
  // The sale carries the line's Amount as both price and amount, with kCurrencyScale as its
  // quantity. The weight and unit price appear only in the text line above.
  sale.Quantity = kCurrencyScale;
  sale.Price = aLine.Amount;
  sale.Amount = aLine.Amount;
  sale.FreeOfCharge = aLine.FreeOfCharge;
  return PrintProductSale(aReceipt, sale);
}

}  // namespace zqrp
