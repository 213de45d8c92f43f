#include "api/Results.h"

#include <gtest/gtest.h>

namespace zqrp {
namespace {

TEST(Results, ShortAndLeadingElementResults) {
  _int_OPEN_result open = ResetResultRecord<_int_OPEN_result>();
  open.ErrorText = "a<b";
  EXPECT_EQ(FormatResult(open),
            "<Handle>0</Handle>\r\n<Error>True</Error>\r\n<ErrorText>a&lt;b</ErrorText>\r\n"
            "<LogFileName></LogFileName>");
  _int_CLOSE_result close{};
  close.LogFileName = "/logs/D_x'.log";
  EXPECT_EQ(FormatResult(close),
            "<Error>False</Error>\r\n<ErrorText></ErrorText>\r\n"
            "<LogFileName>/logs/D_x&apos;.log</LogFileName>");
  _int_SETDATETIME_result date{};
  date.DateTime = DateTime::FromParts({2025, 3, 7, 10, 15, 0, 999});
  EXPECT_EQ(FormatResult(date).substr(0, 42), "<DateTime>2025-03-07T10:15:00</DateTime>\r\n");
}

TEST(Results, PrintFrOrderAndEscaping) {
  _int_PRINTFR_result r{};
  r.ReceiptNumber = "A&B";
  r.ReceiptText = "TOTAL <1>";
  r.ServerSerialNumber = "S\"1";
  r.ReceiptDateTime = DateTime::FromParts({2025, 2, 5, 9, 8, 7, 0});
  EXPECT_EQ(FormatResult(r),
            "<ReceiptDateTime>2025-02-05T09:08:07</ReceiptDateTime>\r\n"
            "<ReceiptNumber>A&amp;B</ReceiptNumber>\r\n"
            "<DeviceSerialNumber></DeviceSerialNumber>\r\n"
            "<EJNumber></EJNumber>\r\n"
            "<EJClosingNumber></EJClosingNumber>\r\n"
            "<ServerSerialNumber>S&quot;1</ServerSerialNumber>\r\n"
            "<ReceiptText>TOTAL &lt;1&gt;</ReceiptText>\r\n"
            "<ReceiptImage></ReceiptImage>\r\n"
            "<InvoiceNumber></InvoiceNumber>\r\n"
            "<InvoiceDateTime>1899-12-30T00:00:00</InvoiceDateTime>\r\n"
            "<MessageText></MessageText>\r\n"
            "<Error>False</Error>\r\n"
            "<ErrorText></ErrorText>\r\n"
            "<LogFileName></LogFileName>");
}

// Every text of a result is escaped, whatever its field: a value that came from a request or a
// peer never makes the result malformed.
TEST(Results, EveryTextFieldIsEscaped) {
  const std::string value = "A&B<1>\"'";
  const std::string escaped = "A&amp;B&lt;1&gt;&quot;&apos;";
  const auto has = [&](const std::string& aResult, const std::string& aName) {
    return aResult.find("<" + aName + ">" + escaped + "</" + aName + ">") != std::string::npos;
  };
  _int_PRINTFR_result receipt{};
  receipt.ReceiptNumber = receipt.DeviceSerialNumber = receipt.EJNumber = value;
  receipt.EJClosingNumber = receipt.ReceiptImage = receipt.InvoiceNumber = value;
  const std::string fr = FormatResult(receipt);
  for (const char* name : {"ReceiptNumber", "DeviceSerialNumber", "EJNumber", "EJClosingNumber",
                           "ReceiptImage", "InvoiceNumber"}) {
    EXPECT_TRUE(has(fr, name)) << name << "\n" << fr;
  }
  _int_PRINTNFR_result nf{};
  nf.NFReceiptNumber = value;
  EXPECT_TRUE(has(FormatResult(nf), "NFReceiptNumber"));
  _int_PRINTXR_result x{};
  x.XReportNumber = x.DeviceSerialNumber = x.ServerSerialNumber = x.EJNumber = value;
  x.EJClosingNumber = value;
  const std::string xr = FormatResult(x);
  _int_PRINTZR_result z{};
  z.ZReportNumber = z.DeviceSerialNumber = z.ServerSerialNumber = z.EJNumber = value;
  z.EJClosingNumber = value;
  const std::string zr = FormatResult(z);
  for (const char* name :
       {"DeviceSerialNumber", "ServerSerialNumber", "EJNumber", "EJClosingNumber"}) {
    EXPECT_TRUE(has(xr, name)) << name << "\n" << xr;
    EXPECT_TRUE(has(zr, name)) << name << "\n" << zr;
  }
  EXPECT_TRUE(has(xr, "XReportNumber"));
  EXPECT_TRUE(has(zr, "ZReportNumber"));
  _int_GETDEPTTABLE_result dept{};
  dept.DeptTable = {{1, "R1", "", value, value, "", "", value}};
  const std::string dr = FormatResult(dept);
  for (const char* name : {"VATCode", "SalesType", "EAVATMode"}) {
    EXPECT_TRUE(has(dr, name)) << name << "\n" << dr;
  }
  _int_GETLOTTERYRCPTSTATUS_result lottery{};
  lottery.StatusCode = lottery.StatusDescription = lottery.ReferenceId = value;
  const std::string lr = FormatResult(lottery);
  for (const char* name : {"StatusCode", "StatusDescription", "ReferenceId"}) {
    EXPECT_TRUE(has(lr, name)) << name << "\n" << lr;
  }
}

TEST(Results, ZReportBreaksAndLines) {
  _int_PRINTZR_result r{};
  r.GrandTotalAmount = 1234500;
  r.DayDiscountsAmount = -32500;
  r.DayReceiptsNumber = 12;
  r.Text = "Z REPORT\r\nTOTAL <x>\nEND\r";
  EXPECT_EQ(FormatResult(r),
            "<ZReportDateTime>1899-12-30T00:00:00</ZReportDateTime>\r\n"
            "<ZReportNumber></ZReportNumber>\r\n"
            "<DeviceSerialNumber></DeviceSerialNumber>\r\n"
            "<ServerSerialNumber></ServerSerialNumber>\r\n"
            "<EJNumber></EJNumber>\r\n"
            "<EJClosingNumber></EJClosingNumber>\r\n"
            "<GrandTotalAmount>123.45</GrandTotalAmount><GrandTotalRefundsAmount>0"
            "</GrandTotalRefundsAmount><GrandTotalVoidsAmount>0</GrandTotalVoidsAmount>"
            "<DayTotalAmount>0</DayTotalAmount><DayDiscountsAmount>-3.25</DayDiscountsAmount>"
            "<DayReturnsAmount>0</DayReturnsAmount><DayRefundsAmount>0</DayRefundsAmount>"
            "<DayVoidsAmount>0</DayVoidsAmount><DayReceiptsNumber>12</DayReceiptsNumber>"
            "<DayRefundsNumber>0</DayRefundsNumber>"
            "<Text><Line>Z REPORT</Line><Line>TOTAL &lt;x&gt;</Line><Line>END</Line></Text>"
            "<Error>False</Error>\r\n<ErrorText></ErrorText>\r\n<LogFileName></LogFileName>");
  r.Text.clear();
  const std::string empty = FormatResult(r);
  EXPECT_NE(empty.find("</DayRefundsNumber><Text></Text><Error>False</Error>\r\n"),
            std::string::npos);
}

TEST(Results, EjReportLines) {
  _int_EJREPORT_result r{};
  r.Text = "one\r\n\r\ntwo&";
  EXPECT_EQ(FormatResult(r),
            "<Text><Line>one</Line>\r\n<Line></Line>\r\n<Line>two&amp;</Line>\r\n</Text>\r\n"
            "<Error>False</Error>\r\n<ErrorText></ErrorText>\r\n<LogFileName></LogFileName>");
}

TEST(Results, VatAndDepartmentTables) {
  _int_GETVATTABLE_result empty{};
  EXPECT_EQ(FormatResult(empty),
            "<VATTable>\r\n</VATTable>\r\n<Error>False</Error>\r\n<ErrorText></ErrorText>\r\n"
            "<LogFileName></LogFileName>");
  _int_GETVATTABLE_result vat{};
  vat.VATTable = {{1, "A", "IVA 22%", 220000}, {2, "B", "<4.5>", 45000}, {3, "C", "", 102500}};
  EXPECT_EQ(FormatResult(vat),
            "<VATTable>\r\n"
            "<VAT>\r\n<Index>1</Index>\r\n<Code>A</Code>\r\n<Description>IVA 22%</Description>\r\n"
            "<Rate>22</Rate>\r\n</VAT>\r\n"
            "<VAT>\r\n<Index>2</Index>\r\n<Code>B</Code>\r\n<Description>&lt;4.5&gt;</Description>"
            "\r\n<Rate>4.5</Rate>\r\n</VAT>\r\n"
            "<VAT>\r\n<Index>3</Index>\r\n<Code>C</Code>\r\n<Description></Description>\r\n"
            "<Rate>10.25</Rate>\r\n</VAT>\r\n"
            "</VATTable>\r\n<Error>False</Error>\r\n<ErrorText></ErrorText>\r\n"
            "<LogFileName></LogFileName>");
  _int_GETDEPTTABLE_result dept{};
  dept.DeptTable = {{1, "R1", "Food & drink", "A", "Product", "", "", ""}};
  EXPECT_EQ(FormatResult(dept),
            "<DeptTable>\r\n<Department>\r\n<Index>1</Index>\r\n<Code>R1</Code>\r\n"
            "<Description>Food &amp; drink</Description>\r\n<VATCode>A</VATCode>\r\n"
            "<SalesType>Product</SalesType>\r\n<EACode></EACode>\r\n"
            "<EADescription></EADescription>\r\n<EAVATMode></EAVATMode>\r\n</Department>\r\n"
            "</DeptTable>\r\n<Error>False</Error>\r\n<ErrorText></ErrorText>\r\n"
            "<LogFileName></LogFileName>");
}

TEST(Results, PayEnumerationsAndResetState) {
  const _int_PAY_result reset = ResetResultRecord<_int_PAY_result>();
  const std::string text = FormatResult(reset);
  EXPECT_NE(text.find("<PaymentNetwork>other</PaymentNetwork>\r\n"
                      "<TransactionType>OTHER</TransactionType>"),
            std::string::npos);
  EXPECT_NE(text.find("<Error>True</Error>"), std::string::npos);
  EXPECT_EQ(text.rfind("<DeviceId></DeviceId>\r\n<PaymentDateTime>1899-12-30T00:00:00", 0), 0u);
  EXPECT_EQ(EncodeTransactionType(ptt_Manual), "MANUAL");
  EXPECT_EQ(EncodeTransactionType(ptt_RFID), "");
  EXPECT_EQ(EncodeTransactionType(ptt_Token), "TOKEN");
  EXPECT_EQ(EncodePaymentNetwork(zqPaymentNetwork::NHS), "NHS");
  EXPECT_EQ(EncodePaymentNetwork(zqPaymentNetwork::Scalapay), "scalapay");
  EXPECT_EQ(EncodePaymentNetwork(zqPaymentNetwork::Nexi), "unrecognized");
  EXPECT_EQ(EncodePaymentNetwork(zqPaymentNetwork::Bank), "bank");
}

TEST(Results, StatusLotteryAndFilesResults) {
  _int_GETSTATUS_result status{};
  status.PaperNearEnd = true;
  status.FiscalMode = "RT";
  EXPECT_EQ(FormatResult(status),
            "<DayOpened>False</DayOpened>\r\n<DateTime>1899-12-30T00:00:00</DateTime>\r\n"
            "<PaperEnd>False</PaperEnd>\r\n<PaperNearEnd>True</PaperNearEnd>\r\n"
            "<CoverOpen>False</CoverOpen>\r\n<FiscalReceiptOpen>False</FiscalReceiptOpen>\r\n"
            "<ReceiptOpen>False</ReceiptOpen>\r\n<TrainingMode>False</TrainingMode>\r\n"
            "<FirmwareVersion></FirmwareVersion>\r\n<SerialNumber></SerialNumber>\r\n"
            "<FiscalMode>RT</FiscalMode>\r\n<Error>False</Error>\r\n<ErrorText></ErrorText>\r\n"
            "<LogFileName></LogFileName>");
  _int_GETLOTTERYRCPTSTATUS_result lottery{};
  lottery.CorrectlySent = true;
  lottery.StatusCode = "0";
  EXPECT_EQ(FormatResult(lottery),
            "<CorrectlySent>True</CorrectlySent>\r\n<StatusCode>0</StatusCode>\r\n"
            "<StatusDescription></StatusDescription>\r\n<ReferenceId></ReferenceId>\r\n"
            "<Error>False</Error>\r\n<ErrorText></ErrorText>\r\n<LogFileName></LogFileName>");
  _int_GETEJFILES_result files{};
  files.FilesCount = -2;
  EXPECT_EQ(FormatResult(files).substr(0, 27), "<FilesCount>-2</FilesCount>");
  _int_PRINTXR_result x{};
  x.XReportNumber = "5";
  EXPECT_EQ(FormatResult(x).rfind("<XReportDateTime>1899-12-30T00:00:00</XReportDateTime>\r\n"
                                  "<XReportNumber>5</XReportNumber>\r\n"
                                  "<DeviceSerialNumber></DeviceSerialNumber>\r\n"
                                  "<ServerSerialNumber></ServerSerialNumber>\r\n",
                                  0),
            0u);
  _int_PRINTNFR_result nf{};
  nf.NFReceiptNumber = "9";
  EXPECT_EQ(FormatResult(nf),
            "<NFReceiptDateTime>1899-12-30T00:00:00</NFReceiptDateTime>\r\n"
            "<NFReceiptNumber>9</NFReceiptNumber>\r\n<Error>False</Error>\r\n"
            "<ErrorText></ErrorText>\r\n<LogFileName></LogFileName>");
}

}  // namespace
}  // namespace zqrp
