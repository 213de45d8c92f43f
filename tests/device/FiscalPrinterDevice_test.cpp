#include "device/FiscalPrinterDevice.h"

#include <gtest/gtest.h>

#include "RecordingDevice.h"

namespace zqrp {
namespace {

// A recording device on a port where nothing listens.
std::unique_ptr<test::RecordingDevice> MakeDevice() {
  kReceiptPrinterHandler handler;
  handler.Deserialize(
      "<r><Driver>ZQRP_TEST_DRIVER</Driver><LogId>unit</LogId><Connection><Type>TCP</Type>"
      "<Address>127.0.0.1</Address><Port>9</Port></Connection></r>",
      0);
  return std::make_unique<test::RecordingDevice>(handler);
}

TEST(kFiscalPrinterDevice, FitText) {
  struct Case {
    const char* text;
    int width;
    const char* fitted;
  };
  const Case cases[] = {{"abc", 5, "abc  "},
                        {"abcdef", 4, "abcd"},
                        {"", 2, "  "},
                        {"caff\xC3\xA8", 6, "caff\xC3\xA8 "},
                        {"caff\xC3\xA8", 5, "caff\xC3\xA8"},
                        {"abc", 0, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(kFiscalPrinterDevice::FitText(c.text, c.width), c.fitted) << c.text << c.width;
  }
}

TEST(kFiscalPrinterDevice, WeightedSaleIsAWeighingAndASaleOfOne) {
  auto device = MakeDevice();
  device->fRegional = platform::RegionalSettings::Italian();
  kReceipt receipt;
  receipt.SupportSpecialChars = true;
  receipt.CurrencyCode = "EUR";
  kReceiptLineWeightedProductSale line(&receipt);
  line.Code = "2001";
  line.Description = "Mele";
  line.Quantity = 12500;
  line.UOM = "KG";
  line.Price = 129000;
  line.Amount = 161300;
  line.FreeOfCharge = true;
  ASSERT_TRUE(device->PrintWeightedProductSale(receipt, line));
  EXPECT_EQ(device->fCalls, (std::vector<std::string>{"PrintTextLine: 1,250 kg x EUR 12,90/kg",
                                                      "PrintProductSale:Mele 1 16.13"}));
  device->fRegional.thousandSeparator = ".";
  line.Quantity = 12345000;
  device->fCalls.clear();
  device->PrintWeightedProductSale(receipt, line);
  EXPECT_EQ(device->fCalls.front(), "PrintTextLine: 1.234,500 kg x EUR 12,90/kg");
}

TEST(kFiscalPrinterDevice, PrintSequenceHasEachSectionOnce) {
  auto device = MakeDevice();
  EXPECT_EQ(device->fPrintSequence, (std::vector<zqFiscalPrinterPrintSection>{
                                        fpps_Lines, fpps_Payments, fpps_TrailerMessages}));
  EXPECT_EQ(device->fIOHandler->Version().rfind("Version 1.46 - ", 0), 0u);
  EXPECT_FALSE(device->fRTServerActive);
}

}  // namespace
}  // namespace zqrp
