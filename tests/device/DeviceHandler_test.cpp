#include "device/ReceiptPrinterHandler.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/Exception.h"
#include "base/Xml.h"

namespace zqrp {
namespace {

std::string ErrorOf(const char* aXml) {
  kReceiptPrinterHandler handler;
  return test::ErrorOf([&] { handler.Deserialize(aXml, 0); });
}

TEST(kDeviceHandler, DefaultsWithoutConnection) {
  kReceiptPrinterHandler handler;
  handler.Deserialize("<Request><Driver>ZQRP_GENERIC_10</Driver></Request>", 0);
  EXPECT_EQ(handler.fDriver, "ZQRP_GENERIC_10");
  EXPECT_EQ(handler.fDeviceHandle, 0);
  EXPECT_EQ(handler.fConnection.fConnectionType, zqConnectionType::OPOS);
  EXPECT_EQ(handler.fConnection.ConnectTimeout(), 1000);
  EXPECT_EQ(handler.fConnection.ReadTimeout(), 1000);
  EXPECT_TRUE(handler.fParameters.empty());
}

TEST(kDeviceHandler, ReadsTheDevicePart) {
  kReceiptPrinterHandler handler;
  handler.Deserialize(
      "<Any><Type>Printer</Type><Driver>D</Driver><Method>Print</Method><Handle>7</Handle>"
      "<LogId>Till01</LogId><Connection><Type>Tcp</Type><Address>10.0.0.5</Address>"
      "<Port>9100</Port><URL>u</URL><AuthType>Digest</AuthType><User>me</User>"
      "<Password>pw</Password><ReadTimeout>3000</ReadTimeout><PrinterName>ignored</PrinterName>"
      "</Connection></Any>",
      0);
  EXPECT_EQ(handler.fType, "Printer");
  EXPECT_EQ(handler.fMethod, "Print");
  EXPECT_EQ(handler.fDeviceHandle, 7);
  EXPECT_EQ(handler.fLogId, "Till01");
  const kConnection& c = handler.fConnection;
  EXPECT_EQ(c.fConnectionType, zqConnectionType::TCP);
  EXPECT_EQ(c.fAddress, "10.0.0.5");
  EXPECT_EQ(c.fPort, 9100);
  EXPECT_EQ(c.fURL, "u");
  EXPECT_EQ(c.fAuthType, at_Digest);
  EXPECT_EQ(c.fUser, "me");
  EXPECT_EQ(c.fPassword, "pw");
  EXPECT_EQ(c.ReadTimeout(), 3000);
  EXPECT_EQ(c.fPrinterName, "");  // not read for TCP
}

TEST(kDeviceHandler, ConnectionTypesAndTheirElements) {
  kReceiptPrinterHandler serial;
  serial.Deserialize(
      "<r><Connection><Type>SERIAL</Type><SerialPort>COM2</SerialPort><Speed>9600</Speed>"
      "<DataBits>8</DataBits><Parity>even</Parity><StopBits>1</StopBits><AuthType>NTLM</AuthType>"
      "</Connection></r>",
      0);
  EXPECT_EQ(serial.fConnection.fConnectionType, zqConnectionType::Serial);
  EXPECT_EQ(serial.fConnection.fSerialPort, "COM2");
  EXPECT_EQ(serial.fConnection.fSpeed, 9600);
  EXPECT_EQ(serial.fConnection.fParity, zqParity::Even);
  EXPECT_EQ(serial.fConnection.fAuthType, at_None);

  kReceiptPrinterHandler spool;
  spool.Deserialize(
      "<r><Connection><Type>spool</Type><PrinterName>Receipts</PrinterName>"
      "<Address>x</Address></Connection></r>",
      0);
  EXPECT_EQ(spool.fConnection.fConnectionType, zqConnectionType::Spool);
  EXPECT_EQ(spool.fConnection.fPrinterName, "Receipts");
  EXPECT_EQ(spool.fConnection.fAddress, "");

  kReceiptPrinterHandler dll;
  dll.Deserialize(
      "<r><Connection><Type>Dll</Type><LibraryName>io.dll</LibraryName></Connection></r>", 0);
  EXPECT_EQ(dll.fConnection.fLibraryName, "io.dll");

  kReceiptPrinterHandler opos;
  opos.Deserialize("<r><Connection><Type>OPOS</Type><DeviceName>FP1</DeviceName></Connection></r>",
                   0);
  EXPECT_EQ(opos.fConnection.fDeviceName, "FP1");
  EXPECT_EQ(opos.fConnection.fOposControl, "");
  EXPECT_EQ(opos.fConnection.fProgId, "");

  kReceiptPrinterHandler progId;
  progId.Deserialize(
      "<r><Connection><Type>OPOS</Type><DeviceName>FP1</DeviceName><ProgID>Vendor.FiscalPrinter"
      "</ProgID></Connection></r>",
      0);
  EXPECT_EQ(progId.fConnection.fProgId, "Vendor.FiscalPrinter");
  // Written back only when named, and read again alike.
  const auto written = ParseXmlDocument(progId.Serialize());
  EXPECT_STREQ(written->document_element().child("Connection").child_value("ProgID"),
               "Vendor.FiscalPrinter");
  const auto unnamed = ParseXmlDocument(opos.Serialize());
  EXPECT_EQ(unnamed->document_element().child("Connection").child("ProgID"), pugi::xml_node());
  kReceiptPrinterHandler again;
  again.Deserialize(progId.Serialize(), 0);
  EXPECT_EQ(again.fConnection.fProgId, "Vendor.FiscalPrinter");
  // Another connection type has no ProgID.
  kReceiptPrinterHandler tcp;
  tcp.Deserialize(
      "<r><Connection><Type>TCP</Type><ProgID>Vendor.FiscalPrinter</ProgID>"
      "</Connection></r>",
      0);
  EXPECT_EQ(tcp.fConnection.fProgId, "");

  kReceiptPrinterHandler control;
  control.Deserialize(
      "<r><Connection><Type>OPOS</Type><DeviceName>FP1</DeviceName></Connection><Parameters>"
      "<DeviceName>FP2</DeviceName><OPOSControl>/opt/fp/control.so</OPOSControl></Parameters></r>",
      0);
  EXPECT_EQ(control.fConnection.fDeviceName, "FP2");
  EXPECT_EQ(control.fConnection.fOposControl, "/opt/fp/control.so");
}

TEST(kDeviceHandler, Failures) {
  struct Case {
    const char* xml;
    const char* message;
  };
  const Case cases[] = {
      {"<r><Connection><Type>USB</Type></Connection></r>", "Connection Type USB is not valid"},
      {"<r><Connection/></r>", "Connection Type  is not valid"},
      {"<r><Connection><Type>Serial</Type></Connection></r>", "Connection Parity  is not valid"},
      {"<r><Connection><Type>Serial</Type><Parity>Mark</Parity></Connection></r>",
       "Connection Parity Mark is not valid"},
      {"<r><Parameters><ConnectTimeout>abc</ConnectTimeout></Parameters></r>",
       "'abc' is not a valid integer value"},
      {"<r><Handle>99999999999</Handle></r>",
       "Error in processing node Handle as integer.\r\n'99999999999' is not a valid integer value"},
      {"<r><Connection><Type>TCP</Type><ReadTimeout>1e9</ReadTimeout></Connection></r>",
       "Error in processing node ReadTimeout as integer.\r\n'1e9' is not a valid integer value"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.xml), c.message) << c.xml;
  EXPECT_EQ(ErrorOf("<r><unclosed></r>").rfind("XML parse error", 0), 0u);
  EXPECT_EQ(ErrorOf("").rfind("XML parse error", 0), 0u);
}

TEST(kDeviceHandler, TimeOutsNeverDropToZero) {
  kReceiptPrinterHandler handler;
  handler.Deserialize(
      "<r><Connection><Type>TCP</Type><ConnectTimeout>0</ConnectTimeout>"
      "<ReadTimeout>-5</ReadTimeout></Connection></r>",
      0);
  EXPECT_EQ(handler.fConnection.ConnectTimeout(), 1000);
  EXPECT_EQ(handler.fConnection.ReadTimeout(), 1000);

  kReceiptPrinterHandler byParameter;
  byParameter.Deserialize(
      "<r><Connection><Type>TCP</Type><ConnectTimeout>0</ConnectTimeout></Connection>"
      "<Parameters><ConnectTimeout>2500</ConnectTimeout></Parameters></r>",
      0);
  EXPECT_EQ(byParameter.fConnection.ConnectTimeout(), 2500);

  kReceiptPrinterHandler negative;
  negative.Deserialize("<r><Parameters><ConnectTimeout>-1</ConnectTimeout></Parameters></r>", 0);
  EXPECT_EQ(negative.fConnection.ConnectTimeout(), 1000);
}

TEST(kDeviceHandler, Parameters) {
  kReceiptPrinterHandler handler;
  handler.Deserialize(
      "<r><Parameters><HexLog>True</HexLog><HEXLOG>false</HEXLOG><rtserverhost>10.1.1.1"
      "</rtserverhost><DeviceName>FP9</DeviceName><Empty/><Eq>a=b</Eq></Parameters></r>",
      0);
  EXPECT_EQ(handler.fParameters.front(), "hexlog=True");
  EXPECT_EQ(handler.fParameters.size(), 6u);
  EXPECT_EQ(handler.GetParameter("HexLog"), "True");  // the first one decides
  EXPECT_TRUE(handler.GetBooleanParameter("hexlog"));
  EXPECT_EQ(handler.GetParameter("RTServerHost"), "10.1.1.1");
  EXPECT_TRUE(handler.ParameterExists("EMPTY"));
  EXPECT_EQ(handler.GetParameter("Empty"), "");
  EXPECT_EQ(handler.GetParameter("Eq"), "a=b");
  EXPECT_FALSE(handler.ParameterExists("Missing"));
  EXPECT_EQ(handler.fConnection.fDeviceName, "FP9");

  handler.SetParameter("Eq", "c");
  EXPECT_EQ(handler.GetParameter("eq"), "c");
  handler.SetParameter("New", "1");
  EXPECT_EQ(handler.fParameters.back(), "new=1");
  handler.SetParameter("New", "");
  EXPECT_FALSE(handler.ParameterExists("new"));
}

TEST(kDeviceHandler, SerializeWritesTheDevicePart) {
  kReceiptPrinterHandler handler;
  handler.Deserialize(
      "<r><Driver>ZQRP_GENERIC_10</Driver><Method>Print</Method><Handle>3</Handle>"
      "<Connection><Type>Http</Type><Address>h</Address><Port>80</Port><AuthType>basic</AuthType>"
      "</Connection><Parameters><CP>gr</CP></Parameters></r>",
      0);
  const std::string xml = handler.Serialize();
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
  const auto document = ParseXmlDocument(xml);
  const pugi::xml_node root = document->document_element();
  EXPECT_STREQ(root.name(), "ReceiptPrinterManager");
  EXPECT_STREQ(root.attribute("Version").value(), "1.0");
  EXPECT_STREQ(root.child_value("Handle"), "3");
  EXPECT_STREQ(root.child("Connection").child_value("Type"), "HTTP");
  EXPECT_STREQ(root.child("Connection").child_value("AuthType"), "BASIC");
  EXPECT_STREQ(root.child("Connection").child_value("Parity"), "NONE");
  EXPECT_STREQ(root.child("Connection").child_value("ConnectTimeout"), "1000");
  EXPECT_STREQ(root.child("Parameters").child_value("cp"), "gr");
  // Reading the written form gives the same device part.
  kReceiptPrinterHandler again;
  again.Deserialize(xml, 0);
  EXPECT_EQ(again.fConnection.fAuthType, at_Basic);
  EXPECT_EQ(again.fDeviceHandle, 3);
  EXPECT_EQ(again.GetParameter("CP"), "gr");

  kReceiptPrinterHandler open;
  open.Deserialize("<r><Method>OPEN</Method><Handle>3</Handle></r>", 0);
  EXPECT_EQ(ParseXmlDocument(open.Serialize())->document_element().child("Handle"),
            pugi::xml_node());
}

TEST(kReceiptPrinterHandler, ClearReceiptReplacesTheReceipt) {
  kReceiptPrinterHandler handler;
  const kReceipt* before = handler.fReceipt.get();
  handler.ClearReceipt();
  ASSERT_NE(handler.fReceipt, nullptr);
  EXPECT_NE(handler.fReceipt.get(), before);
}

}  // namespace
}  // namespace zqrp
