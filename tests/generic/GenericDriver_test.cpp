#include "generic/GenericDriver.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"

#include <memory>
#include <string>

#include "RecordingPrinter.h"
#include "TestSupport.h"
#include "api/Registry.h"
#include "device/ResultRecords.h"
#include "device/ReceiptPrinterHandler.h"

namespace zqrp {
namespace {

using test::ErrorOf;
using test::RecordingPrinter;

std::string DeviceXml(const std::string& aParameters, int aPort, const std::string& aBody = "") {
  return "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>generic</LogId><Connection><Type>TCP</Type>"
         "<Address>127.0.0.1</Address><Port>" +
         std::to_string(aPort) +
         "</Port><ConnectTimeout>2000</ConnectTimeout></Connection><Parameters>" + aParameters +
         "</Parameters>" + aBody + "</r>";
}

std::unique_ptr<kFiscalPrinter_GENERIC> MakeDriver(const std::string& aParameters, int aPort = 9) {
  kReceiptPrinterHandler handler;
  handler.Deserialize(DeviceXml(aParameters, aPort), 0);
  return std::make_unique<kFiscalPrinter_GENERIC>(handler);
}

std::string ConstructionError(const std::string& aParameters) {
  return ErrorOf([&] { MakeDriver(aParameters); });
}

_int_PRINTNFR_result PrintNF(kFiscalPrinter_GENERIC& aDriver, const std::string& aNFReceipt,
                             int aPort) {
  kReceiptPrinterHandler handler;
  handler.Deserialize(DeviceXml("", aPort, aNFReceipt), dt_NFReceipt);
  _int_PRINTNFR_result result;
  aDriver.Pub_PrintNFReceipt(handler, result);
  return result;
}

std::string ReceiptText(kFiscalPrinter_GENERIC& aDriver) {
  kReceiptReference reference;
  std::string text;
  EXPECT_TRUE(aDriver.GetReceiptText(reference, text));
  return text;
}

constexpr const char* kNFReceiptXml =
    "<NFReceipt><Header><Lines><Text><Value>HEAD</Value><Alignment>center</Alignment>"
    "</Text></Lines></Header><Lines><Text><Value>UNO</Value><Alignment>left</Alignment></Text>"
    "<Barcode><Value>1234567</Value><Type>ean8</Type><HRI>true</HRI></Barcode></Lines>"
    "<Footer><Lines><Text><Value>FOOT</Value><Alignment>left</Alignment></Text></Lines>"
    "</Footer></NFReceipt>";

TEST(GenericDriver, RegistersUnderItsName) {
  RegisterBuiltInDrivers();
  const auto found = kDriverRegistry::Instance().Find("ZQRP_GENERIC_10");
  ASSERT_NE(found, nullptr);
  kReceiptPrinterHandler handler;
  handler.Deserialize(DeviceXml("<Protocol>Text</Protocol>", 9), 0);
  const auto device = found->Create(handler);
  EXPECT_NE(dynamic_cast<kFiscalPrinter_GENERIC*>(device.get()), nullptr);
}

TEST(GenericDriver, ConstructionMessages) {
  EXPECT_EQ(ConstructionError(""), "Protocol not specified");
  EXPECT_EQ(ConstructionError("<Protocol>tcp</Protocol>"), "Protocol [tcp] not supported");
  EXPECT_EQ(ConstructionError("<Protocol>escpos</Protocol><LineLength>abc</LineLength>"),
            "'abc' is not a valid integer value");
  // Every protocol has its print driver, whatever the letter case.
  for (const char* protocol : {"epos", "ESCPOS", "image", "Toshiba4610", "text"}) {
    EXPECT_EQ(ConstructionError("<Protocol>" + std::string(protocol) + "</Protocol>"), "(no error)")
        << protocol;
  }
}

TEST(GenericDriver, ParametersAndProtocol) {
  auto driver = MakeDriver(
      "<Protocol>EscPos</Protocol><Dialect>Bixolon</Dialect><XZReport>TRUE</XZReport>"
      "<MailReceiptServerURL>http://mail</MailReceiptServerURL>");
  EXPECT_EQ(driver->Protocol(), pr_ESCPOS);
  EXPECT_EQ(driver->MainDriver().OutputMode(), omBytes);
  EXPECT_EQ(driver->MainDriver().Dialect(), "bixolon");
  EXPECT_TRUE(driver->LocalXZReport());
  EXPECT_EQ(driver->MailThread().ServerURL(), "http://mail");
  EXPECT_EQ(driver->fLineLength, 46);
  EXPECT_EQ(driver->fDisplayLineCount, 2);
  EXPECT_EQ(driver->fDisplayLineLength, 20);
  EXPECT_TRUE(driver->fCapabilities.Contains(fpc_SupportSpecialChars));
  EXPECT_FALSE(driver->fCapabilities.Contains(fpc_NoFiscalReceipt));

  auto text = MakeDriver("<Protocol>text</Protocol><LineLength>42</LineLength>");
  EXPECT_EQ(text->Protocol(), pr_Text);
  EXPECT_EQ(text->MainDriver().OutputMode(), omString);
  EXPECT_EQ(text->fLineLength, 42);
  EXPECT_EQ(kFiscalPrinter_GENERIC::ProtocolToText(pr_Text), "");
  EXPECT_EQ(kFiscalPrinter_GENERIC::ProtocolToText(pr_Toshiba4610), "toshiba4610");
}

TEST(GenericDriver, VariablesAreStoredWithoutRegardToCase) {
  auto driver = MakeDriver("<Protocol>text</Protocol>");
  driver->SetVar("StoreCode", "S1");
  EXPECT_EQ(driver->GetVar("storecode"), "S1");
  driver->SetVar("STORECODE", "");
  EXPECT_EQ(driver->GetVar("StoreCode"), "");
}

TEST(GenericDriver, NonFiscalReceiptReachesThePrinter) {
  RecordingPrinter printer;
  auto driver = MakeDriver("<Protocol>escpos</Protocol>", printer.Port());
  const auto result = PrintNF(*driver, kNFReceiptXml, printer.Port());
  ASSERT_FALSE(result.Error) << result.ErrorText;
  EXPECT_TRUE(driver->NoFiscalOpen());
  ASSERT_TRUE(printer.WaitFor("FOOT"));
  const std::string bytes = printer.Received();
  const auto head = bytes.find("HEAD");
  const auto body = bytes.find("UNO");
  const auto barcode = bytes.find("\x1d\x6b");
  const auto foot = bytes.find("FOOT");
  ASSERT_NE(head, std::string::npos);
  ASSERT_NE(barcode, std::string::npos);
  EXPECT_LT(head, body);
  EXPECT_LT(body, barcode);
  EXPECT_LT(barcode, foot);
  // The receipt ends with a cut.
  EXPECT_NE(bytes.find("\x1d\x56", foot), std::string::npos);

  const std::string text = ReceiptText(*driver);
  EXPECT_NE(text.find("HEAD"), std::string::npos);
  EXPECT_NE(text.find("UNO\r\n"), std::string::npos);
  EXPECT_NE(text.find("1234567"), std::string::npos);
  EXPECT_NE(text.find("FOOT\r\n"), std::string::npos);
}

TEST(GenericDriver, TextGoesOutInCodePage858) {
  RecordingPrinter printer;
  auto driver = MakeDriver("<Protocol>escpos</Protocol>", printer.Port());
  const auto result =
      PrintNF(*driver,
              "<NFReceipt><Lines><Text><Value>Caff\xC3\xA8 \xE2\x82\xAC 1</Value><Alignment>left"
              "</Alignment></Text></Lines></NFReceipt>",
              printer.Port());
  ASSERT_FALSE(result.Error) << result.ErrorText;
  ASSERT_TRUE(printer.WaitFor("Caff\x8a \xd5 1"));
  EXPECT_NE(ReceiptText(*driver).find("Caff\xC3\xA8 \xE2\x82\xAC 1\r\n"), std::string::npos);
}

TEST(GenericDriver, TextProtocolDrawsEveryLineOnce) {
  RecordingPrinter printer;
  auto driver = MakeDriver("<Protocol>text</Protocol>", printer.Port());
  const auto result = PrintNF(*driver, kNFReceiptXml, printer.Port());
  ASSERT_FALSE(result.Error) << result.ErrorText;
  const std::string text = ReceiptText(*driver);
  EXPECT_EQ(text.find("UNO"), text.rfind("UNO"));
  std::string joined;
  for (const auto& line : driver->MainDriver().ContentText()) joined += line + "\r\n";
  EXPECT_EQ(text, joined);
  // The printer receives that text in code page 858.
  ASSERT_TRUE(printer.WaitFor("UNO"));
  EXPECT_TRUE(printer.WaitFor(platform::EncodeToCodePage(text, 858) + "\r\n"));
}

TEST(GenericDriver, RefusedConnectionIsReported) {
  auto driver = MakeDriver("<Protocol>escpos</Protocol>", 9);
  const auto result = PrintNF(*driver, kNFReceiptXml, 9);
  EXPECT_TRUE(result.Error);
  EXPECT_NE(result.ErrorText.find("127.0.0.1"), std::string::npos) << result.ErrorText;
}

TEST(GenericDriver, DrawerDisplayAndStatus) {
  RecordingPrinter printer;
  auto driver = MakeDriver("<Protocol>escpos</Protocol>", printer.Port());
  kReceiptMessageLines lines;
  EXPECT_TRUE(driver->ClearDisplay());
  EXPECT_TRUE(driver->WriteDisplayLines(lines));
  bool open = true;
  EXPECT_TRUE(driver->GetDrawerStatus(1, open));
  EXPECT_FALSE(open);
  EXPECT_EQ(printer.Connections(), 0);

  EXPECT_TRUE(driver->OpenDrawer(2));
  ASSERT_TRUE(printer.WaitFor("\x1b\x70\x30"));
}

TEST(GenericDriver, MissingFormatIsSkipped) {
  RecordingPrinter printer;
  auto driver = MakeDriver("<Protocol>escpos</Protocol>", printer.Port());
  kNFReceipt receipt;
  ASSERT_TRUE(driver->BeginNonFiscal(receipt));
  EXPECT_NO_THROW(driver->PrintFormat("NoSuchFormat", "text"));
  EXPECT_TRUE(driver->EndNonFiscal(receipt));
}

}  // namespace
}  // namespace zqrp
