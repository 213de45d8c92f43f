// Serial ports and printers of the spooler that are not there: each answers a clear error, at
// OPEN or at the first print, never success, whatever the protocol. (Printing on real ones under
// Wine: tests/windows/WineDevices.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "Library.h"

namespace zqrp_abi {
namespace {

TEST(WindowsDevices, DevicesThatAreNotThereAnswerAClearError) {
  struct Case {
    std::string connection, protocol, openError, printError;
  };
  const std::string serial =
      "<Type>SERIAL</Type><SerialPort>COM40</SerialPort><Speed>19200</Speed><DataBits>8</DataBits>"
      "<Parity>NONE</Parity><StopBits>1</StopBits>";
  const std::string spool = "<Type>Spool</Type><PrinterName>NoPrinterByThisName</PrinterName>";
  const Case cases[] = {
      {serial, "escpos", "COM40 is not a valid COM port.", ""},
      {spool, "escpos", "", "Invalid printer name"},
      {spool, "image", "", "kIOHandler_Spool.WriteNormal: Printer NoPrinterByThisName not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connection + " " + c.protocol);
    const Result opened =
        Call("OPEN", "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Windows</LogId><Connection>" +
                         c.connection + "</Connection><Parameters><Protocol>" + c.protocol +
                         "</Protocol></Parameters></r>");
    EXPECT_EQ(opened.error, c.openError);
    if (!c.openError.empty()) {
      EXPECT_EQ(opened.status, -1);
      continue;
    }
    ASSERT_EQ(opened.status, 0);
    const std::string handle = Between(opened.output, "<Handle>", "</Handle>");
    const Result printed = Call("PRINTNFR", "<r><Handle>" + handle +
                                                "</Handle><NFReceipt><Lines><Text><Value>CIAO</"
                                                "Value><Alignment>left</Alignment></Text></Lines>"
                                                "</NFReceipt></r>");
    EXPECT_EQ(printed.status, -1);
    EXPECT_EQ(printed.error, c.printError);
    EXPECT_EQ(Between(printed.output, "<Error>", "</Error>"), "True");
    EXPECT_EQ(Call("CLOSE", "<r><Handle>" + handle + "</Handle></r>").status, 0);
  }
}

}  // namespace
}  // namespace zqrp_abi
