// Per-call costs of the request path: parsing the device part, formatting results, amounts.
#include <benchmark/benchmark.h>

#include "api/Results.h"
#include "base/Currency.h"
#include "base/Xml.h"
#include "device/ReceiptImage.h"
#include "device/ReceiptPrinterHandler.h"
#include "receipt/Receipt.h"
#include "rtserver/RTServerEpson.h"

namespace {

// The device part of a request with no receipt in it (driver, handle, a TCP connection and two
// parameters), parsed with kind 0, as the render benchmarks' opener parses its device part.
const char* const kRequest =
    "<ReceiptPrinterManager><Driver>ZQRP_GENERIC_10</Driver><Handle>1</Handle>"
    "<Connection><Type>TCP</Type><Address>127.0.0.1</Address><Port>9100</Port></Connection>"
    "<Parameters><HexLog>false</HexLog><GetReceiptText>true</GetReceiptText></Parameters>"
    "</ReceiptPrinterManager>";

// A fresh handler is built and destroyed on every iteration, so the timing covers construction and
// destruction as well as the parse.
void BM_DeserializeDevicePart(benchmark::State& state) {
  for (auto _ : state) {
    zqrp::kReceiptPrinterHandler handler;
    handler.Deserialize(kRequest, 0);
    // Using the parsed handle stops the compiler from dropping the Deserialize call as having no
    // effect.
    benchmark::DoNotOptimize(handler.fDeviceHandle);
  }
}
BENCHMARK(BM_DeserializeDevicePart);

// The 2000-character text gives the formatted result a receipt-sized body, so the measured cost
// includes handling text of that length and not only the short fields.
void BM_FormatPrintFrResult(benchmark::State& state) {
  // Value-initialised, so every field not set below starts from zero or empty.
  zqrp::_int_PRINTFR_result result{};
  result.ReceiptNumber = "0001-0042";
  result.ReceiptText = std::string(2000, 'x');
  for (auto _ : state) benchmark::DoNotOptimize(zqrp::FormatResult(result));
}
BENCHMARK(BM_FormatPrintFrResult);

// A PRINTFR request with a receipt of aLines product lines, taxes, payments and messages.
std::string ReceiptRequest(int aLines) {
  // Only the sale lines depend on aLines; the taxes, payments and trailer below stay the same for
  // any count.
  std::string xml =
      "<ReceiptPrinterManager><Driver>ZQRP_GENERIC_10</Driver><Handle>1</Handle>"
      "<Parameters><GetReceiptText>true</GetReceiptText></Parameters><Receipt><Type>Sale</Type>"
      "<StoreCode>0042</StoreCode><TillCode>01</TillCode><Number>0001-0042</Number>"
      "<DateTime>2025-03-07T10:15:00</DateTime><TotalAmount>0</TotalAmount>"
      "<OperatorCode>7</OperatorCode><Lines>";
  // i % 10 makes the codes cycle through ten endings, while the descriptions carry i itself; with
  // aLines 50 that gives descriptions 0 to 49 and each code used five times.
  for (int i = 0; i < aLines; ++i) {
    xml += "<ProductSale><Code>800123456789" + std::to_string(i % 10) +
           "</Code><Description>ARTICOLO DI PROVA " + std::to_string(i) +
           "</Description><Quantity>1</Quantity><Department>1</Department><TaxCode>2200"
           "</TaxCode><Price>1.99</Price><Amount>1.99</Amount></ProductSale>";
  }
  // These totals fit only 50 lines: 50 × 1.99 = 99.50, which equals TaxableAmount 81.56 +
  // TaxAmount 17.94; cash 100 less change 0.5 also gives 99.50.
  xml +=
      "</Lines><Taxes><Tax><Type>VAT</Type><Code>2200</Code><Rate>22</Rate><TaxableAmount>81.56"
      "</TaxableAmount><TaxAmount>17.94</TaxAmount><TotalAmount>99.5</TotalAmount></Tax></Taxes>"
      "<Payments><Payment><Type>Cash</Type><Amount>100</Amount></Payment><Payment><Type>Change"
      "</Type><Amount>0.5</Amount></Payment></Payments><TrailerMessages><Text><Value>GRAZIE"
      "</Value><Alignment>center</Alignment></Text></TrailerMessages></Receipt>"
      "</ReceiptPrinterManager>";
  return xml;
}

// This times handler construction, the XML parse and the receipt's deserialisation together;
// BM_ParseReceiptXmlOnly parses the same text, so the difference between the two is the cost
// beyond the XML parse.
void BM_ParseReceiptRequest(benchmark::State& state) {
  // The request is built once, outside the loop, so string building is not timed.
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

// Of 200 lines, every twentieth (i = 19, 39, …, 199) is a subtotal discount of 10000 and the other
// 190 are sales of 19900 + i; because i = 199 is a discount, Lines.back() is a discount line.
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
  // The total is taken from the lines once, before timing, so every iteration recomputes the net
  // amounts against the same TotalAmount.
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

// BENCHMARK_MAIN only defines main; the BENCHMARK registrations below still run, because they
// register through static initialisers wherever they appear in the file.
BENCHMARK_MAIN();

namespace {

// The RT-server document of a 30-line receipt: sales, a weighed item, discounts, a subtotal,
// a text line and two payments.
void BM_BuildXMLReceipt(benchmark::State& state) {
  // Branches are tested in order: i % 10 == 4 gives discounts at 4, 14 and 24; then 15 is weighed,
  // 27 a subtotal, 28 a text line; the remaining 24 are sales.
  zqrp::kReceipt receipt;
  receipt.CurrencyCode = "EUR";
  receipt.LotteryIdCode = "AB12CD34";
  for (int i = 0; i < 30; ++i) {
    if (i % 10 == 4) {
      auto discount = std::make_unique<zqrp::kReceiptLineDiscountPercentage>(&receipt);
      discount->Description = "SCONTO 10%";
      discount->Percentage = 100000;
      discount->Amount = 1990;
      receipt.Lines.push_back(std::move(discount));
    } else if (i == 15) {
      auto weighted = std::make_unique<zqrp::kReceiptLineWeightedProductSale>(&receipt);
      weighted->Description = "MELE GOLDEN";
      weighted->Quantity = 12500;
      weighted->UOM = "KG";
      weighted->TaxCode = "0400";
      weighted->Price = 35000;
      weighted->Amount = 43800;
      receipt.Lines.push_back(std::move(weighted));
    } else if (i == 27) {
      receipt.Lines.push_back(std::make_unique<zqrp::kReceiptLineSubtotal>(&receipt));
    } else if (i == 28) {
      auto text = std::make_unique<zqrp::kReceiptLineText>(&receipt);
      text->Description = "PUNTI ACCUMULATI 120";
      receipt.Lines.push_back(std::move(text));
    } else {
      auto sale = std::make_unique<zqrp::kReceiptLineProductSale>(&receipt);
      sale->Code = "800123456789" + std::to_string(i % 10);
      sale->Description = "ARTICOLO DI PROVA " + std::to_string(i);
      sale->Quantity = 20000;
      // One sale in three (i divisible by 3) takes tax code 1000, so both rates appear in the
      // document.
      sale->TaxCode = i % 3 == 0 ? "1000" : "2200";
      sale->Price = 19900;
      sale->Amount = 39800;
      receipt.Lines.push_back(std::move(sale));
    }
  }
  // Two payment lines, one cash and one change, with the same description and amount.
  for (const zqrp::zqReceiptPaymentType type : {zqrp::rpt_Cash, zqrp::Rpt_Change}) {
    auto payment = std::make_unique<zqrp::kReceiptPaymentLine>(&receipt);
    payment->PaymentType = type;
    payment->Description = "CONTANTI";
    payment->Amount = 1000000;
    receipt.PaymentLines.push_back(std::move(payment));
  }
  // The server is built once; BuildXMLReceipt's result is not kept, so ClobberMemory is what makes
  // its writes count as observed.
  zqrp::kRTServer_Epson server;
  for (auto _ : state) {
    server.BuildXMLReceipt(receipt);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildXMLReceipt);

}  // namespace

namespace {

// The receipt image of a 40-line receipt text: drawing, JPEG and Base64.
void BM_ReceiptImage(benchmark::State& state) {
  // 40 lines, each ending in CR LF.
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text += "ARTICOLO DI PROVA " + std::to_string(i) + "            1,99 B\r\n";
  }
  benchmark::DoNotOptimize(zqrp::RenderReceiptImage(text));  // fonts are loaded once
  for (auto _ : state) benchmark::DoNotOptimize(zqrp::RenderReceiptImage(text));
}
BENCHMARK(BM_ReceiptImage);

}  // namespace

// The receipt counters: one number drawn and consumed (Init, Allocate, Commit with the totals
// update, every file flushed to the disk) in a local folder, and four processes drawing from one
// sequence at once.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "counters/POSSequence.h"

namespace {

// The process id keeps concurrent runs apart. For pid 4242 and "cycle" this gives
// <temp>/zqrp_bench_4242_cycle/VeltoCounters; callers remove parent_path() so the whole per-run
// folder goes.
std::filesystem::path BenchCountersFolder(const char* aName) {
  return std::filesystem::temp_directory_path() /
         ("zqrp_bench_" + std::to_string(::getpid()) + "_" + aName) / "VeltoCounters";
}

// Init, Allocate and Commit run in that order, once per number; Commit repeats the store "001" and
// till "02" passed to Init.
void DrawNumber(zqrp::kPOSSequence& aSequence) {
  aSequence.Init({zqrp::cr_Store, zqrp::cr_Till, zqrp::cr_Day}, "001", "02");
  aSequence.Allocate();
  aSequence.Commit("001", "02", "1", zqrp::rt_Sale, 10000, 1800, 0);
}

// The inner block destroys the sequence before its folder is removed.
void BM_CounterCycle(benchmark::State& state) {
  const std::filesystem::path folder = BenchCountersFolder("cycle");
  std::filesystem::remove_all(folder.parent_path());
  {
    zqrp::kPOSSequence sequence(folder);
    for (auto _ : state) DrawNumber(sequence);
  }
  std::filesystem::remove_all(folder.parent_path());
}
BENCHMARK(BM_CounterCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration: four processes draw 100 numbers each; numbers_per_s counts all of them.
void BM_CounterCycle4Processes(benchmark::State& state) {
  // Each iteration forks 4 children drawing 100 numbers each, so 400 numbers per iteration.
  constexpr int kProcesses = 4;
  constexpr int kEach = 100;
  const std::filesystem::path folder = BenchCountersFolder("processes");
  std::filesystem::remove_all(folder.parent_path());
  for (auto _ : state) {
    std::vector<pid_t> tills;
    for (int p = 0; p < kProcesses; ++p) {
      const pid_t pid = ::fork();
      // In the child, any exception becomes exit status 1. _exit ends the child without running
      // atexit handlers or flushing stdio buffers inherited from the parent.
      if (pid == 0) {
        int status = 0;
        try {
          zqrp::kPOSSequence sequence(folder);
          for (int i = 0; i < kEach; ++i) DrawNumber(sequence);
        } catch (...) {
          status = 1;
        }
        ::_exit(status);
      }
      // A failed fork (pid < 0) is recorded as well, and the wait loop reports it as a failed
      // till.
      tills.push_back(pid);
    }
    for (const pid_t pid : tills) {
      int status = 0;
      // Any till that does not exit normally with status 0 marks the run as failed; several
      // failures in one iteration each call SkipWithError.
      if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
          WEXITSTATUS(status) != 0) {
        state.SkipWithError("a till failed");
      }
    }
  }
  // kIsRate divides the count by the elapsed time: with 5 iterations that is 5 × 4 × 100 = 2000
  // numbers over the run.
  state.counters["numbers_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kProcesses * kEach, benchmark::Counter::kIsRate);
  std::filesystem::remove_all(folder.parent_path());
}
// Fixed at 5 iterations, because each one forks four processes that write to the disk.
BENCHMARK(BM_CounterCycle4Processes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

// ESC/POS bytes of a 50-line receipt of text calls, and the raster of a full-width picture.
#include "printdrivers/PrintDriverEscPos.h"

namespace {

// One driver serves every iteration; each iteration opens a document and a page, adds 50 copies of
// the same 46-character line in font "A" and ends the page.
void BM_EscPosReceiptText(benchmark::State& state) {
  zqrp::kPrintDriverEscPos driver;
  const std::string line = "ARTICOLO DI PROVA N. 12        1 x 1,99   1,99";
  for (auto _ : state) {
    driver.BeginDocument();
    driver.BeginPage();
    for (int i = 0; i < 50; ++i) {
      driver.AddText(0, 0, zqrp::pdl_mm, line, "A", 1, 1, 0, zqrp::pdc_Black, zqrp::pdj_left, {},
                     true);
    }
    driver.EndPage();
    benchmark::DoNotOptimize(driver.RawBytes().size());
  }
}
BENCHMARK(BM_EscPosReceiptText);

// 576 × 400 bitmap with one pixel set at every third column, on row x % 400: x = 402 lands on row
// 2, and x = 0, 3, …, 573 gives 192 pixels.
void BM_EscPosRaster(benchmark::State& state) {
  zqrp::platform::Bitmap image(576, 400);
  for (int x = 0; x < 576; x += 3) image.SetPixel(x, x % 400, zqrp::platform::kBlack);
  for (auto _ : state) benchmark::DoNotOptimize(zqrp::kPrintDriverEscPos::Raster(image));
}
BENCHMARK(BM_EscPosRaster);

}  // namespace

// Barcode pictures: a QR code of a receipt link and a Code 128 with its text.
#include "printdrivers/BarcodeGenerator.h"

namespace {

// The fields are set directly and the generator is returned by value; the background is white.
zqrp::kBarcodeGenerator BenchBarcodeGenerator(int aWidth, int aHeight) {
  zqrp::kBarcodeGenerator generator;
  generator.fWidth = aWidth;
  generator.fHeight = aHeight;
  generator.fBackColor = zqrp::platform::kWhite;
  return generator;
}

// A 300 × 300 picture of a link-length QR payload.
void BM_BarcodeQRCode(benchmark::State& state) {
  const zqrp::kBarcodeGenerator generator = BenchBarcodeGenerator(300, 300);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        generator.CreateBarcode(zqrp::bct_QRCode, "https://zqrp.example/r/0042-0001-20250307"));
  }
}
BENCHMARK(BM_BarcodeQRCode)->Unit(benchmark::kMicrosecond);

// A wider-than-tall 400 × 120 picture for a linear code.
void BM_BarcodeCode128(benchmark::State& state) {
  const zqrp::kBarcodeGenerator generator = BenchBarcodeGenerator(400, 120);
  for (auto _ : state) {
    benchmark::DoNotOptimize(generator.CreateBarcode(zqrp::bct_Code128, "0042-0001-20250307"));
  }
}
BENCHMARK(BM_BarcodeCode128)->Unit(benchmark::kMicrosecond);

}  // namespace

// Document layouts: the first load of the built-in layout (parsed), and a repeated load of the
// unchanged layout (shared from the cache).
#include <filesystem>
#include <fstream>

#include "layout/DocumentLayout.h"
#include "platform/EmbeddedResources.h"

namespace {

// The cache is cleared on every iteration, so each Load parses the layout instead of sharing a
// cached copy.
void BM_LayoutLoadBuiltInFirst(benchmark::State& state) {
  for (auto _ : state) {
    zqrp::kDocumentLayout::ClearCache();
    zqrp::kDocumentLayout layout;
    benchmark::DoNotOptimize(layout.Load("DocumentLayout"));
  }
}
BENCHMARK(BM_LayoutLoadBuiltInFirst)->Unit(benchmark::kMicrosecond);

// The first Load, outside the loop, fills the cache; the loop then times a repeated Load together
// with a format lookup.
void BM_LayoutLoadBuiltInRepeated(benchmark::State& state) {
  zqrp::kDocumentLayout layout;
  layout.Load("DocumentLayout");
  for (auto _ : state) {
    benchmark::DoNotOptimize(layout.Load("DocumentLayout"));
    benchmark::DoNotOptimize(layout.GetFormat("Line"));
  }
}
BENCHMARK(BM_LayoutLoadBuiltInRepeated);

// A layout file (styles from the built-in resource): a repeated load checks the file's stamp.
void BM_LayoutLoadFileRepeated(benchmark::State& state) {
  // The embedded layout is written to a temporary file; the untimed Load reads it once, and every
  // timed Load sees the same file unchanged.
  const auto path = std::filesystem::temp_directory_path() / "zqrp_bench_layout.xml";
  const auto text = zqrp::platform::FindResource("DOCUMENTLAYOUT");
  std::ofstream(path, std::ios::binary) << *text;
  zqrp::kDocumentLayout layout;
  layout.Load(path.string());
  for (auto _ : state) benchmark::DoNotOptimize(layout.Load(path.string()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_LayoutLoadFileRepeated);

}  // namespace

// Template evaluation: placeholders of a sale line and the pictures of its amounts.
#include "layout/Pictures.h"
#include "layout/Substitute.h"

namespace {

// Six variables are set, and the line refers to names among them; VatCode and Currency are not
// referenced, so the list holds more entries than the line looks up.
void BM_SubstituteVariablesFourPlaceholders(benchmark::State& state) {
  zqrp::layout::VariableList variables;
  variables.Set("Description", "CAFFE ESPRESSO");
  variables.Set("Qty", "2");
  variables.Set("Price", "1.50");
  variables.Set("Amount", "3.00");
  variables.Set("VatCode", "A");
  variables.Set("Currency", "EUR");
  const std::string line = "{{Description:1:20}} {{Qty}} x {{Price}} = {{amount}}";
  for (auto _ : state) {
    benchmark::DoNotOptimize(zqrp::layout::SubstituteVariables(line, variables));
  }
}
BENCHMARK(BM_SubstituteVariablesFourPlaceholders);

void BM_NumberPicture(benchmark::State& state) {
  const auto italian = zqrp::platform::RegionalSettings::Italian();
  // Declared outside the loop, so the output parameter's storage is reused from one iteration to
  // the next.
  std::string text;
  for (auto _ : state) {
    zqrp::layout::TryFormatNumberPicture("-1234567.891", "#,##0.00;(#,##0.00);'zero'", italian,
                                         text);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_NumberPicture);

void BM_AmountPicture(benchmark::State& state) {
  const auto italian = zqrp::platform::RegionalSettings::Italian();
  for (auto _ : state) {
    // The amount is passed as an integer, not as a string as in BM_NumberPicture.
    benchmark::DoNotOptimize(zqrp::layout::FormatNumberPicture(12345000, "#,##0.00", italian));
  }
}
BENCHMARK(BM_AmountPicture);

void BM_ApplyDateTimePicture(benchmark::State& state) {
  const auto italian = zqrp::platform::RegionalSettings::Italian();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        zqrp::layout::ApplyPicture("2025-03-07T10:15:00", "dd/mm/yyyy hh:nn", italian));
  }
}
BENCHMARK(BM_ApplyDateTimePicture);

}  // namespace

#include "layout/TemplateEvaluator.h"
#include "printdrivers/PrintDriverText.h"

namespace {

// A sale line of five Text items (four columns and a picture) rendered through the text driver.
class BenchTemplateHost : public zqrp::kTemplateHost {
 public:
  // The host the evaluator draws from: the shared layout, its own variables and text driver, no
  // separate text driver, empty protocol and model names, a line length of 46, and logging that is
  // dropped.
  explicit BenchTemplateHost(std::shared_ptr<const zqrp::kDocumentLayoutContent> aLayout)
      : fLayout(std::move(aLayout)) {}
  const zqrp::kDocumentLayoutContent& Layout() const override { return *fLayout; }
  const zqrp::layout::VariableList& Variables() const override { return fVars; }
  zqrp::kPrintDriver& PrintDriver() override { return fDriver; }
  zqrp::kPrintDriver* TextDriver() override { return nullptr; }
  std::string ProtocolName() const override { return ""; }
  std::string DeviceModel() const override { return ""; }
  int DefaultLineLength() const override { return 46; }
  void LogInfo(std::string_view, std::string_view) override {}

  std::shared_ptr<const zqrp::kDocumentLayoutContent> fLayout;
  zqrp::layout::VariableList fVars;
  zqrp::kPrintDriverText fDriver;
};

void BM_TemplateEvaluatorFiveTextItems(benchmark::State& state) {
  auto layout = std::make_shared<zqrp::kDocumentLayoutContent>();
  // The columns leave one-character gaps and end at 31 + 16 − 1 = 46, the host's
  // DefaultLineLength; "memory" is passed as the name of the layout's source.
  layout->Parse(
      "<DocumentLayout><Aspect><Styles>StyleLayout</Styles><DefaultStyle>Line_Default"
      "</DefaultStyle><FontMaps/></Aspect><Formats><Format Name=\"Line\">"
      "<Text NewLine=\"false\" Col=\"1:20\">{{Description}}</Text>"
      "<Text NewLine=\"false\" Col=\"21:5:R\">{{Qty}}</Text>"
      "<Text NewLine=\"false\" Col=\"27:4:C\">{{VatCode}}</Text>"
      "<Text Col=\"31:16:R\" Picture=\"#,##0.00\">{{Amount}}</Text>"
      "<Text Style=\"Footer\">{{Note}}</Text>"
      "</Format></Formats></DocumentLayout>",
      "memory");
  BenchTemplateHost host(layout);
  host.fVars.Set("Description", "CAFFE ESPRESSO");
  host.fVars.Set("Qty", "2");
  host.fVars.Set("VatCode", "A");
  host.fVars.Set("Amount", "1234.5");
  host.fVars.Set("Note", "Grazie");
  // The evaluator is given the host, which is declared before it and so outlives it.
  zqrp::kTemplateEvaluator evaluator(host);
  for (auto _ : state) {
    host.fDriver.BeginDocument();
    // "Line" names the single Format in the parsed layout; its last Text item has no Col and takes
    // the Footer style.
    evaluator.PrintFormat("Line", "");
    benchmark::DoNotOptimize(host.fDriver.ContentText().data());
  }
}
BENCHMARK(BM_TemplateEvaluatorFiveTextItems);

}  // namespace
