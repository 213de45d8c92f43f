// Per-call costs of the request path: parsing the device part, formatting results, amounts.
#include <benchmark/benchmark.h>

#include "api/Results.h"
#include "base/Currency.h"
#include "base/Xml.h"
#include "device/ReceiptPrinterHandler.h"
#include "receipt/Receipt.h"

namespace {

const char* const kRequest =
    "<ReceiptPrinterManager><Driver>ZQRP_GENERIC_10</Driver><Handle>1</Handle>"
    "<Connection><Type>TCP</Type><Address>127.0.0.1</Address><Port>9100</Port></Connection>"
    "<Parameters><HexLog>false</HexLog><GetReceiptText>true</GetReceiptText></Parameters>"
    "</ReceiptPrinterManager>";

void BM_DeserializeDevicePart(benchmark::State& state) {
  for (auto _ : state) {
    zqrp::kReceiptPrinterHandler handler;
    handler.Deserialize(kRequest, 0);
    benchmark::DoNotOptimize(handler.fDeviceHandle);
  }
}
BENCHMARK(BM_DeserializeDevicePart);

void BM_FormatPrintFrResult(benchmark::State& state) {
  zqrp::_int_PRINTFR_result result{};
  result.ReceiptNumber = "0001-0042";
  result.ReceiptText = std::string(2000, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(zqrp::FormatResult(result));
}
BENCHMARK(BM_FormatPrintFrResult);

// A PRINTFR request with a receipt of aLines product lines, taxes, payments and messages.
std::string ReceiptRequest(int aLines) {
  std::string xml =
      "<ReceiptPrinterManager><Driver>ZQRP_GENERIC_10</Driver><Handle>1</Handle>"
      "<Parameters><GetReceiptText>true</GetReceiptText></Parameters><Receipt><Type>Sale</Type>"
      "<StoreCode>0042</StoreCode><TillCode>01</TillCode><Number>0001-0042</Number>"
      "<DateTime>2025-03-07T10:15:00</DateTime><TotalAmount>0</TotalAmount>"
      "<OperatorCode>7</OperatorCode><Lines>";
  for (int i = 0; i < aLines; ++i) {
    xml += "<ProductSale><Code>800123456789" + std::to_string(i % 10) +
           "</Code><Description>ARTICOLO DI PROVA " + std::to_string(i) +
           "</Description><Quantity>1</Quantity><Department>1</Department><TaxCode>2200"
           "</TaxCode><Price>1.99</Price><Amount>1.99</Amount></ProductSale>";
  }
  xml +=
      "</Lines><Taxes><Tax><Type>VAT</Type><Code>2200</Code><Rate>22</Rate><TaxableAmount>81.56"
      "</TaxableAmount><TaxAmount>17.94</TaxAmount><TotalAmount>99.5</TotalAmount></Tax></Taxes>"
      "<Payments><Payment><Type>Cash</Type><Amount>100</Amount></Payment><Payment><Type>Change"
      "</Type><Amount>0.5</Amount></Payment></Payments><TrailerMessages><Text><Value>GRAZIE"
      "</Value><Alignment>center</Alignment></Text></TrailerMessages></Receipt>"
      "</ReceiptPrinterManager>";
  return xml;
}

void BM_ParseReceiptRequest(benchmark::State& state) {
  const std::string request = ReceiptRequest(50);
  for (auto _ : state) {
    zqrp::kReceiptPrinterHandler handler;
    handler.Deserialize(request, zqrp::dt_Receipt);
    benchmark::DoNotOptimize(handler.fReceipt->Lines.size());
  }
}
BENCHMARK(BM_ParseReceiptRequest);

void BM_ParseReceiptXmlOnly(benchmark::State& state) {
  const std::string request = ReceiptRequest(50);
  for (auto _ : state) benchmark::DoNotOptimize(zqrp::ParseXmlDocument(request));
}
BENCHMARK(BM_ParseReceiptXmlOnly);

void BM_CalcLinesNetAmount(benchmark::State& state) {
  zqrp::kReceipt receipt;
  for (int i = 0; i < 200; ++i) {
    if (i % 20 == 19) {
      auto discount = std::make_unique<zqrp::kReceiptLineDiscountAmountOnSubTotal>(&receipt);
      discount->Amount = 10000;
      receipt.Lines.push_back(std::move(discount));
    } else {
      auto sale = std::make_unique<zqrp::kReceiptLineProductSale>(&receipt);
      sale->Amount = 19900 + i;
      receipt.Lines.push_back(std::move(sale));
    }
  }
  receipt.TotalAmount = receipt.GetCalculatedAmount();
  for (auto _ : state) {
    receipt.CalcLinesNetAmount();
    benchmark::DoNotOptimize(receipt.Lines.back()->NetAmount());
  }
}
BENCHMARK(BM_CalcLinesNetAmount);

void BM_ParseCurrency(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zqrp::ParseCurrency("12345.6789"));
}
BENCHMARK(BM_ParseCurrency);

}  // namespace

BENCHMARK_MAIN();
