// Document layouts read from memory (their style layout is the built-in one) and every format
// they hold printed on the text driver, with the variables of a receipt; the same text also read
// as a style layout.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "layout/DocumentLayout.h"
#include "layout/StyleLayouts.h"
#include "layout/Substitute.h"
#include "layout/TemplateEvaluator.h"
#include "platform/Regional.h"
#include "printdrivers/PrintDriverText.h"

namespace {

using namespace zqrp;

class TextHost : public kTemplateHost {
 public:
  explicit TextHost(const kDocumentLayoutContent& aLayout) : fLayout(aLayout) {
    for (const auto& [name, value] : {std::pair{"ReceiptNumber", "17"},
                                      {"ReceiptDateTime", "2026-12-13T10:11:12"},
                                      {"Description", "PANE"},
                                      {"Quantity", "1.5"},
                                      {"Price", "2.40"},
                                      {"Amount", "3.60"},
                                      {"TotalAmount", "3.60"},
                                      {"StoreCode", "001"},
                                      {"TillCode", "02"}}) {
      fVariables.Set(name, value);
    }
    fPrinter.BeginDocument();
    fPrinter.BeginPage();
  }
  const kDocumentLayoutContent& Layout() const override { return fLayout; }
  const layout::VariableList& Variables() const override { return fVariables; }
  kPrintDriver& PrintDriver() override { return fPrinter; }
  kPrintDriver* TextDriver() override { return nullptr; }
  std::string ProtocolName() const override { return {}; }
  std::string DeviceModel() const override { return {}; }
  int DefaultLineLength() const override { return 46; }
  const platform::RegionalSettings& Regional() const override { return fRegional; }
  void LogInfo(std::string_view, std::string_view) override {}

 private:
  const kDocumentLayoutContent& fLayout;
  layout::VariableList fVariables;
  kPrintDriverText fPrinter;
  platform::RegionalSettings fRegional = platform::RegionalSettings::Italian();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  const std::string_view text = fuzz::Text(aData, aSize);
  fuzz::Answer([&] {
    kDocumentLayoutContent content;
    content.Parse(text, "DocumentLayout.xml");
    TextHost host(content);
    kTemplateEvaluator evaluator(host);
    for (const auto& format : content.fFormats) {
      fuzz::Answer([&] { evaluator.PrintFormat(format->fName, ""); });
    }
  });
  fuzz::Answer([&] { kStyleLayouts().Deserialize(text); });
  return 0;
}
