// The rendering of a 30-line receipt to the Epson ePOS-Print request (no send): from the request
// parsed into the device's receipt to the request text ready to post. Also the driver alone,
// drawing the lines of such a receipt.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "api/Results.h"
#include "device/ReceiptPrinterHandler.h"
#include "generic/GenericDriver.h"
#include "printdrivers/PrintDriverePos.h"

namespace {

// The receipt of BM_PrintFRRenderOnly: 27 sales in two VAT rates, a line discount, a subtotal
// discount, cash and card payments with change, a trailer message; no layout, so the sales
// document is printed; PrintReceipt false, so nothing is sent.
std::string Receipt() {
  std::string xml =
      "<Receipt><Type>Sale</Type><StoreCode>0042</StoreCode><TillCode>01</TillCode>"
      "<Number>128</Number><DateTime>2025-03-07T10:15:00</DateTime>"
      "<Headers><Line>BOTTEGA DEL CAFFE</Line><Line>Via Roma 1 - Milano</Line>"
      "</Headers><PrintReceipt>false</PrintReceipt><Lines>";
  for (int i = 0; i < 27; ++i) {
    xml += "<ProductSale><Code>80012345678" + std::to_string(i % 10) +
           "</Code><Description>ARTICOLO DI PROVA " + std::to_string(i) +
           "</Description><Quantity>1</Quantity><TaxCode>" + (i % 3 ? "2200" : "1000") +
           "</TaxCode><Price>1.99</Price><Amount>1.99</Amount></ProductSale>";
  }
  xml +=
      "<DiscountAmount><Description>Sconto fedelta</Description><Amount>0.5</Amount>"
      "</DiscountAmount><Subtotal><Amount>53.23</Amount></Subtotal><DiscountAmountOnSubtotal>"
      "<Description>Sconto cassa</Description><Amount>1.23</Amount></DiscountAmountOnSubtotal>"
      "</Lines><Taxes><Tax><Type>VAT</Type><Code>2200</Code><Rate>22</Rate><TaxableAmount>28.75"
      "</TaxableAmount><TaxAmount>6.33</TaxAmount><TotalAmount>35.08</TotalAmount></Tax><Tax>"
      "<Type>VAT</Type><Code>1000</Code><Rate>10</Rate><TaxableAmount>15.38</TaxableAmount>"
      "<TaxAmount>1.54</TaxAmount><TotalAmount>16.92</TotalAmount></Tax></Taxes><Payments>"
      "<Payment><Type>CreditCard</Type><Description>Carta</Description><Amount>20</Amount>"
      "</Payment><Payment><Type>Cash</Type><Description>Contanti</Description><Amount>40"
      "</Amount></Payment><Payment><Type>Change</Type><Description>Resto</Description>"
      "<Amount>8</Amount></Payment></Payments><TrailerMessages><Text><Value>GRAZIE</Value>"
      "<Alignment>center</Alignment></Text></TrailerMessages></Receipt>";
  return xml;
}

// Layout and driver together, as BM_PrintFRRenderOnly measures them for ESC/POS. The parsing is
// not timed.
void BM_PrintFRRenderOnlyEpos(benchmark::State& state) {
  const std::string device =
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>render</LogId><Connection><Type>TCP</Type>"
      "<Address>127.0.0.1</Address><Port>9</Port></Connection><Parameters><Protocol>epos"
      "</Protocol><LineLength>48</LineLength></Parameters>";
  zqrp::kReceiptPrinterHandler opener;
  opener.Deserialize(device + "</r>", 0);
  zqrp::kFiscalPrinter_GENERIC driver(opener);
  const std::string request = device + Receipt() + "</r>";
  // Requests are parsed (and freed) in batches outside the timed part.
  constexpr std::size_t kBatch = 64;
  std::vector<std::unique_ptr<zqrp::kReceiptPrinterHandler>> handlers;
  std::size_t next = kBatch;
  for (auto _ : state) {
    if (next == kBatch) {
      state.PauseTiming();
      handlers.clear();
      for (std::size_t i = 0; i < kBatch; ++i) {
        handlers.push_back(std::make_unique<zqrp::kReceiptPrinterHandler>());
        handlers.back()->Deserialize(request, zqrp::dt_Receipt);
      }
      next = 0;
      state.ResumeTiming();
    }
    zqrp::_int_PRINTFR_result result;
    driver.Pub_PrintReceipt(*handlers[next++], result);
    if (result.Error) {
      state.SkipWithError(result.ErrorText.c_str());
      break;
    }
    benchmark::DoNotOptimize(driver.MainDriver().RawText().data());
  }
  const auto& text = driver.MainDriver().RawText();
  state.counters["request_bytes"] = text.empty() ? 0.0 : static_cast<double>(text.front().size());
}
BENCHMARK(BM_PrintFRRenderOnlyEpos)->Unit(benchmark::kMicrosecond);

// The driver alone: a document of 40 text lines, a barcode and a rule.
void BM_EposDriverDocument(benchmark::State& state) {
  zqrp::kPrintDriverePos driver;
  for (auto _ : state) {
    driver.BeginDocument();
    driver.BeginPage();
    driver.SetPrintMode(zqrp::pdpm_cutter);
    for (int i = 0; i < 40; ++i) {
      driver.AddText(0, 0, zqrp::pdl_mm, "ARTICOLO DI PROVA 12                      1.99", "font_a",
                     1, 1, 0, zqrp::pdc_Black, zqrp::pdj_left, {}, true);
    }
    driver.AddBarcode(0, 0, zqrp::pdl_mm, 2, 12, zqrp::pdbt_Code128, "0042011282025030710", true, 0,
                      zqrp::pdj_center, 0);
    driver.AddLine(0, 0, 800, 0, zqrp::pdl_dots, 1, zqrp::pdc_Black);
    driver.EndPage();
    benchmark::DoNotOptimize(driver.RawText().data());
  }
}
BENCHMARK(BM_EposDriverDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
