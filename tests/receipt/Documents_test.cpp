/*
 * Checks how each request document type reads itself from a parsed XML request. Every type looks
 * for one named child of the document element, fills its fields from that child's elements, falls
 * back to defaults for missing ones and reports bad values as exceptions. Read builds a fresh
 * object for each call, and ErrorOfRead turns the outcome into text: the exception message, or
 * "(no error)" as the expectations show. The table types are also checked for lookup by code and
 * index, for the index they hand out next, and for replacing rather than appending their entries
 * when read again.
 */
#include "receipt/Documents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/Exception.h"
#include "base/Xml.h"

namespace zqrp {
namespace {

using test::ErrorOf;

// Reads a new document of type T from aXml.
template <typename T>
T Read(const std::string& aXml) {
  // Starting from a default-constructed object means every expectation reflects a single read; the
  // repeated-read tests below manage their own objects instead.
  T document;
  document.Deserialize(*ParseXmlDocument(aXml));
  return document;
}

template <typename T>
std::string ErrorOfRead(const std::string& aXml) {
  // The read result is discarded. Only whether and how it throws reaches the caller, as a string,
  // so it can be compared with EXPECT_EQ.
  return ErrorOf([&] { Read<T>(aXml); });
}

DateTime At(int aYear, int aMonth, int aDay, int aHour = 0, int aMinute = 0, int aSecond = 0) {
  // The time parts default to midnight and the last part given to FromParts is fixed at 0, so
  // At(2024, 3, 1) equals a parsed 2024-03-01T00:00:00.
  return DateTime::FromParts({aYear, aMonth, aDay, aHour, aMinute, aSecond, 0});
}

TEST(Documents, RequireTheirElement) {
  struct Case {
    // A plain function pointer works because every ErrorOfRead instantiation has the same
    // signature, so one table can hold all document types.
    std::string (*read)(const std::string&);
    const char* message;
  };
  // kXReport and kZReport expect no error even though their element is absent.
  // kEconomicActivityTable reports the DeptTable element because it reads department entries, as
  // its own test below shows.
  const Case cases[] = {
      {ErrorOfRead<kCustomerDisplay>, "Display node not found"},
      {ErrorOfRead<kDrawer>, "Drawer node not found"},
      {ErrorOfRead<kEJReport>, "EJReport node not found"},
      {ErrorOfRead<kVatTable>, "VATTable node not found"},
      {ErrorOfRead<kDeptTable>, "DeptTable node not found"},
      {ErrorOfRead<kEconomicActivityTable>, "DeptTable node not found"},
      {ErrorOfRead<kPaymentReceipt>, "Payment node not found"},
      {ErrorOfRead<kReceiptReference>, "ReceiptReference node not found"},
      {ErrorOfRead<kEJFilesRequest>, "EJRequest node not found"},
      {ErrorOfRead<kXReport>, "(no error)"},
      {ErrorOfRead<kZReport>, "(no error)"},
  };
  // Names are case-sensitive and only children of the document element count.
  const std::string xml =
      "<Request><display/><drawer/><ejreport/><VatTable/><depttable/><payment/>"
      "<Receiptreference/><EJrequest/><Nested><Display/><Drawer/><EJReport/><VATTable/>"
      "<DeptTable/><Payment/><ReceiptReference/><EJRequest/></Nested></Request>";
  for (const Case& c : cases) EXPECT_EQ(c.read(xml), c.message);
}

TEST(kCustomerDisplay, KeepsOnlyTextLines) {
  // A display keeps only Text lines: the Barcode is dropped, and the Size of 2 and the bold effect
  // in the XML come back as 0 and an empty set.
  const auto display = Read<kCustomerDisplay>(
      "<Request><Display><Clear>true</Clear><Lines>"
      "<Barcode><Value>123</Value><Type>ean13</Type></Barcode>"
      "<Text><Value>Totale 12,50</Value><Alignment>Center</Alignment><Size>2</Size>"
      "<Effects>bold</Effects></Text></Lines></Display></Request>");
  EXPECT_TRUE(display.Clear);
  ASSERT_EQ(display.Lines.size(), 1u);
  // dynamic_cast yields null if the kept line is not a text line, and ASSERT_NE then stops the
  // test before the dereferences below.
  const auto* line = dynamic_cast<const kReceiptMessageTextLine*>(display.Lines[0].get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->RawValue(), "Totale 12,50");
  EXPECT_EQ(line->Alignment, la_center);
  // Display lines belong to neither a receipt nor a non-fiscal receipt, and they are placed in the
  // lead section.
  EXPECT_EQ(line->Owner, nullptr);
  EXPECT_EQ(line->NFOwner, nullptr);
  EXPECT_EQ(line->Size, 0);
  EXPECT_EQ(line->Section, rs_lead);
  EXPECT_TRUE(line->Effects.Empty());
}

TEST(kCustomerDisplay, DefaultsAndFailures) {
  const auto display = Read<kCustomerDisplay>("<Request><Display/></Request>");
  EXPECT_FALSE(display.Clear);
  EXPECT_TRUE(display.Lines.empty());
  // The doubled space in the message is where the empty Alignment value is printed. A Text line
  // without Alignment is rejected rather than defaulted.
  EXPECT_EQ(ErrorOfRead<kCustomerDisplay>(
                "<Request><Display><Lines><Text><Value>x</Value></Text></Lines></Display>"
                "</Request>"),
            "Alignment  is invalid");
}

TEST(kDrawer, ReadsTheNumber) {
  EXPECT_EQ(Read<kDrawer>("<Request><Drawer><Number>2</Number></Drawer></Request>").Number, 2);
  // A missing Number reads as 0, while non-numeric text throws. The message puts the node name and
  // the bad text on separate lines joined by CRLF.
  EXPECT_EQ(Read<kDrawer>("<Request><Drawer/></Request>").Number, 0);
  EXPECT_EQ(ErrorOfRead<kDrawer>("<Request><Drawer><Number>two</Number></Drawer></Request>"),
            "Error in processing node Number as integer.\r\n'two' is not a valid integer value");
}

TEST(kXReport, ReadsTheCodes) {
  const auto report = Read<kXReport>(
      "<Request><XReport><StoreCode>S1</StoreCode><TillCode>T2</TillCode></XReport></Request>");
  EXPECT_EQ(report.StoreCode, "S1");
  EXPECT_EQ(report.TillCode, "T2");
  // Unlike most documents here, an X report reads without its element and leaves both codes empty.
  const auto empty = Read<kXReport>("<Request/>");
  EXPECT_EQ(empty.StoreCode, "");
  EXPECT_EQ(empty.TillCode, "");
}

TEST(kZReport, ReadsTheFields) {
  const auto report = Read<kZReport>(
      "<Request><ZReport><StoreCode>S1</StoreCode><TillCode>T2</TillCode>"
      "<PrintText>True</PrintText><Layout>Closure</Layout><Text>Line 1\r\nLine 2\n</Text>"
      "</ZReport></Request>");
  EXPECT_EQ(report.StoreCode, "S1");
  EXPECT_EQ(report.TillCode, "T2");
  EXPECT_TRUE(report.PrintText);
  EXPECT_EQ(report.Layout, "Closure");
  // Text is split on CRLF as well as LF, and the trailing line break yields no empty final entry.
  EXPECT_EQ(report.Text, (std::vector<std::string>{"Line 1", "Line 2"}));

  // Without a ZReport element the flag stays false and the layout and text stay empty, with no
  // error.
  const auto empty = Read<kZReport>("<Request/>");
  EXPECT_FALSE(empty.PrintText);
  EXPECT_EQ(empty.Layout, "");
  EXPECT_TRUE(empty.Text.empty());
}

TEST(kEJReport, ReadsTheFields) {
  const auto report = Read<kEJReport>(
      "<Request><EJReport><ReportType>NonFiscalReceipt</ReportType>"
      "<ReportDestination>Memory</ReportDestination><StartDate>2024-03-01T00:00:00</StartDate>"
      "<EndDate>2024-03-31T23:59:59</EndDate><StartNumber>12</StartNumber>"
      "<EndNumber>abc</EndNumber></EJReport></Request>");
  EXPECT_EQ(report.ReportType, ejrt_NonFiscalReceipt);
  EXPECT_EQ(report.Destination, rd_Memory);
  EXPECT_EQ(report.StartDate, At(2024, 3, 1));
  EXPECT_EQ(report.EndDate, At(2024, 3, 31, 23, 59, 59));
  EXPECT_EQ(report.StartNumber, 12);
  // EndNumber text that is not a number reads as 0 here, instead of throwing as the drawer Number
  // does.
  EXPECT_EQ(report.EndNumber, 0);
}

TEST(kEJReport, RejectsMissingOrInvalidFields) {
  const std::string dates =
      "<StartDate>2024-03-01T00:00:00</StartDate><EndDate>2024-03-01T00:00:00</EndDate>";
  struct Case {
    std::string fields;
    const char* message;
  };
  // Checks run in field order: type, then destination, then both dates. The message shows the bad
  // value lower-cased (Receipt becomes receipt), an empty value leaves two spaces, both dates are
  // required, and a date without its time part is rejected.
  const Case cases[] = {
      {"<ReportDestination>printer</ReportDestination>" + dates, "ReportType  is invalid"},
      {"<ReportType>Receipt</ReportType><ReportDestination>printer</ReportDestination>" + dates,
       "ReportType receipt is invalid"},
      {"<ReportType>ZReport</ReportType>" + dates, "ReportDestination  is invalid"},
      {"<ReportType>ZReport</ReportType><ReportDestination>printer</ReportDestination>"
       "<StartNumber>1</StartNumber><EndNumber>5</EndNumber>",
       "DateTime Format invalid: []"},
      {"<ReportType>ZReport</ReportType><ReportDestination>printer</ReportDestination>"
       "<StartDate>2024-03-01T00:00:00</StartDate><EndDate/>",
       "DateTime Format invalid: []"},
      {"<ReportType>ZReport</ReportType><ReportDestination>printer</ReportDestination>"
       "<StartDate>2024-03-01</StartDate><EndDate>2024-03-01T00:00:00</EndDate>",
       "DateTime Format invalid: [2024-03-01]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOfRead<kEJReport>("<Request><EJReport>" + c.fields + "</EJReport></Request>"),
              c.message)
        << c.fields;
  }
}

TEST(kVatTable, ReadsEveryChildElement) {
  const auto table = Read<kVatTable>(
      "<Request><VATTable><VAT><Code>A</Code><Description>22%</Description><Rate>22</Rate>"
      "</VAT><!-- reduced --><Rate><Code>B</Code><Rate>4.5</Rate></Rate><Exempt/></VATTable>"
      "</Request>");
  // Every child of VATTable becomes an entry whatever its name, so VAT, Rate and Exempt give three
  // entries, while the XML comment is not counted.
  ASSERT_EQ(table.Count(), 3u);
  EXPECT_EQ(table.Items[0]->Code, "A");
  EXPECT_EQ(table.Items[0]->Description, "22%");
  // Index is not taken from the XML; the first entry reads with 0.
  EXPECT_EQ(table.Items[0]->Rate, 22 * kCurrencyScale);
  EXPECT_EQ(table.Items[0]->Index, 0);
  EXPECT_EQ(table.Items[1]->Code, "B");
  // Rates are fixed-point currency with four decimals, so 4.5 is stored as 45000.
  EXPECT_EQ(table.Items[1]->Rate, 45000);
  EXPECT_EQ(table.Items[2]->Code, "");
  EXPECT_EQ(table.Items[2]->Rate, 0);
  EXPECT_EQ(table.Get("B"), table.Items[1].get());
  // Lookup by code is case-sensitive.
  EXPECT_EQ(table.Get("b"), nullptr);
  // A bad rate is wrapped with the node name and the currency kind, in the same CRLF form as
  // integer errors.
  EXPECT_EQ(ErrorOfRead<kVatTable>("<Request><VATTable><VAT><Rate>x</Rate></VAT></VATTable>"
                                   "</Request>"),
            "Error in processing node Rate as currency.\r\n'x' is not a valid currency value");
}

TEST(kVatTable, LooksUpByCodeAndIndex) {
  kVatTable table;
  for (const auto& [index, code] : {std::pair{1, "A"}, {2, "B"}, {2, "C"}}) {
    kVat& vat = table.Add();
    vat.Index = index;
    vat.Code = code;
  }
  EXPECT_EQ(table.Get("A"), table.Items[0].get());
  EXPECT_EQ(table.Get("Z"), nullptr);
  // With two entries at index 2, GetByIndex returns the first one added (B); an unused index gives
  // nullptr.
  EXPECT_EQ(table.GetByIndex(2), table.Items[1].get());
  EXPECT_EQ(table.GetByIndex(3), nullptr);
}

TEST(kVatTable, FirstAvailableIndexSkipsZeroRates) {
  struct Case {
    std::vector<std::pair<int, Currency>> entries;
    int expected;
  };
  // The expected values are one more than the highest index among entries with a non-zero rate, or
  // 1 when there is none. {1, 2, 5 at zero} gives 3, a lone zero-rated 3 gives 1, and {4, 2} gives
  // 5 even though 1 is unused.
  const Case cases[] = {
      {{}, 1},
      {{{1, 220000}, {2, 100000}, {5, 0}}, 3},
      {{{3, 0}}, 1},
      {{{4, 40000}, {2, 50000}}, 5},
  };
  for (const Case& c : cases) {
    kVatTable table;
    for (const auto& [index, rate] : c.entries) {
      kVat& vat = table.Add();
      vat.Index = index;
      vat.Rate = rate;
    }
    // Streaming the entry count identifies the failing case.
    EXPECT_EQ(table.GetFirstAvailableIndex(), c.expected) << c.entries.size();
  }
}

TEST(kDeptTable, ReadsEveryChildElement) {
  const auto table = Read<kDeptTable>(
      "<Request><DeptTable><Dept><Code>R1</Code><Description>Food</Description>"
      "<VATCode>A</VATCode><SalesType>Service</SalesType><EACode>461000</EACode></Dept>"
      "<Other><Code>R2</Code></Other></DeptTable></Request>");
  // Any child of DeptTable is read as a department, including Other, whose missing SalesType
  // becomes st_Product.
  ASSERT_EQ(table.Count(), 2u);
  const kDepartment& first = *table.Items[0];
  EXPECT_EQ(first.Index, 0);
  EXPECT_EQ(first.Code, "R1");
  EXPECT_EQ(first.Description, "Food");
  EXPECT_EQ(first.VATCode, "A");
  EXPECT_EQ(first.SalesType, st_Service);
  EXPECT_EQ(first.EACode, "461000");
  EXPECT_EQ(table.Get("R2"), table.Items[1].get());
  EXPECT_EQ(table.Items[1]->SalesType, st_Product);
}

TEST(kDeptTable, SalesTypeNeverFails) {
  struct Case {
    const char* text;
    zqDepartmentSalesType expected;
  };
  // SalesType matches without regard to case, and empty or unknown text such as goods falls back
  // to st_Product instead of throwing.
  const Case cases[] = {
      {"", st_Product},        {"product", st_Product}, {"PRODUCT", st_Product},
      {"service", st_Service}, {"SeRvIcE", st_Service}, {"goods", st_Product},
  };
  for (const Case& c : cases) {
    const auto table = Read<kDeptTable>(std::string("<Request><DeptTable><Dept><SalesType>") +
                                        c.text + "</SalesType></Dept></DeptTable></Request>");
    EXPECT_EQ(table.Items.at(0)->SalesType, c.expected) << c.text;
  }
}

TEST(kEconomicActivityTable, CollectsDistinctCodes) {
  const auto table = Read<kEconomicActivityTable>(
      "<Request><DeptTable>"
      "<Dept><EACode>461000</EACode><EADescription>Trade</EADescription>"
      "<EAVATMode>1</EAVATMode></Dept>"
      "<Dept><EACode/></Dept>"
      "<Dept><EACode>461000</EACode><EADescription>Other</EADescription></Dept>"
      "<Dept><EACode>562000</EACode><EADescription>Catering</EADescription>"
      "<EAVATMode>0</EAVATMode></Dept>"
      "<Dept><EACode>471100</EACode><EAVATMode>true</EAVATMode></Dept>"
      "</DeptTable></Request>");
  // Five departments give three activities: the empty EACode is skipped and the repeated 461000
  // keeps its first description, Trade. Entries are numbered from 1 in first-seen order, so
  // GetByIndex(0) finds nothing. EAVATMode 1 sets Ventilazione, while 0, a missing value and the
  // text true all leave it false.
  ASSERT_EQ(table.Count(), 3u);
  const kEconomicActivity& trade = *table.Items[0];
  EXPECT_EQ(trade.Index, 1);
  EXPECT_EQ(trade.Code, "461000");
  EXPECT_EQ(trade.Description, "Trade");
  EXPECT_TRUE(trade.Ventilazione);
  EXPECT_EQ(table.Items[1]->Index, 2);
  EXPECT_EQ(table.Items[1]->Code, "562000");
  EXPECT_EQ(table.Items[1]->Description, "Catering");
  EXPECT_FALSE(table.Items[1]->Ventilazione);
  EXPECT_EQ(table.Items[2]->Index, 3);
  EXPECT_FALSE(table.Items[2]->Ventilazione);
  EXPECT_EQ(table.Get("562000"), table.Items[1].get());
  EXPECT_EQ(table.GetByIndex(3), table.Items[2].get());
  EXPECT_EQ(table.GetByIndex(0), nullptr);
}

TEST(Tables, ReadingAgainReplacesTheEntries) {
  const auto document = ParseXmlDocument(
      "<Request><VATTable><VAT/></VATTable><DeptTable><Dept><EACode>1</EACode></Dept>"
      "</DeptTable></Request>");
  kVatTable vats;
  kDeptTable departments;
  kEconomicActivityTable activities;
  // Reading the same document twice into each table must replace the entries, and the activity
  // numbering restarts at 1 instead of continuing.
  for (int i = 0; i < 2; ++i) {
    vats.Deserialize(*document);
    departments.Deserialize(*document);
    activities.Deserialize(*document);
  }
  EXPECT_EQ(vats.Count(), 1u);
  EXPECT_EQ(departments.Count(), 1u);
  EXPECT_EQ(activities.Count(), 1u);
  EXPECT_EQ(activities.Items[0]->Index, 1);
}

TEST(kPaymentReceipt, ReadsTheFields) {
  const auto payment = Read<kPaymentReceipt>(
      "<Request><Payment><StoreCode>S1</StoreCode><TillCode>T1</TillCode>"
      "<Reference>R-9</Reference><Amount>12.50</Amount><Currency>EUR</Currency>"
      "<PrintLocation>EFT</PrintLocation><Copies>2</Copies><ReceiptId>77</ReceiptId>"
      "</Payment></Request>");
  EXPECT_EQ(payment.StoreCode, "S1");
  EXPECT_EQ(payment.TillCode, "T1");
  EXPECT_EQ(payment.Reference, "R-9");
  // 12.50 is held with four decimals as 125000. ReceiptLines and RawResponse are not read from the
  // XML and stay empty.
  EXPECT_EQ(payment.Amount, 125000);
  EXPECT_EQ(payment.Currency, "EUR");
  EXPECT_EQ(payment.PrintLocation, pl_EFT);
  EXPECT_EQ(payment.Copies, 2);
  EXPECT_EQ(payment.ReceiptId, "77");
  EXPECT_TRUE(payment.ReceiptLines.empty());
  EXPECT_EQ(payment.RawResponse, "");
}

TEST(kPaymentReceipt, PrintLocationAndCopies) {
  struct Case {
    const char* fields;
    ZqPrintLocation location;
    int copies;
    const char* message;
  };
  // PrintLocation defaults to ECR when it is missing or empty, and it must match ECR or EFT
  // exactly, unlike the case-insensitive values elsewhere. The message keeps the original
  // spelling, and a negative Copies reads as 0.
  const Case cases[] = {
      {"", pl_ECR, 0, "(no error)"},
      {"<PrintLocation/><Copies>-3</Copies>", pl_ECR, 0, "(no error)"},
      {"<PrintLocation>ECR</PrintLocation><Copies>1</Copies>", pl_ECR, 1, "(no error)"},
      {"<PrintLocation>EFT</PrintLocation>", pl_EFT, 0, "(no error)"},
      {"<PrintLocation>eft</PrintLocation>", pl_ECR, 0,
       "Payment Location eft invalid. Allowed values are: ECR,EFT."},
      {"<PrintLocation>POS</PrintLocation>", pl_ECR, 0,
       "Payment Location POS invalid. Allowed values are: ECR,EFT."},
  };
  for (const Case& c : cases) {
    const std::string xml = std::string("<Request><Payment>") + c.fields + "</Payment></Request>";
    EXPECT_EQ(ErrorOfRead<kPaymentReceipt>(xml), c.message) << c.fields;
    // Only cases that read without error are read again to check the fields.
    if (std::string(c.message) != "(no error)") continue;
    const auto payment = Read<kPaymentReceipt>(xml);
    EXPECT_EQ(payment.PrintLocation, c.location) << c.fields;
    EXPECT_EQ(payment.Copies, c.copies) << c.fields;
  }
}

TEST(kReceiptReference, ReadsTheFields) {
  const auto reference = Read<kReceiptReference>(
      "<Request><ReceiptReference><ReceiptType>Refund</ReceiptType><EJNumber>0012</EJNumber>"
      "<EJClosingNumber>0034</EJClosingNumber>"
      "<ReceiptDateTime>2024-02-29T18:05:00</ReceiptDateTime>"
      "<ReceiptNumber>0012-0034</ReceiptNumber><DeviceSerialNumber>99MEY012345</DeviceSerialNumber>"
      "</ReceiptReference></Request>");
  EXPECT_EQ(reference.ReceiptType, rt_Refund);
  // These numbers stay strings, so leading zeros survive, and the leap day 2024-02-29 parses.
  EXPECT_EQ(reference.EJNumber, "0012");
  EXPECT_EQ(reference.EJClosingNumber, "0034");
  EXPECT_EQ(reference.ReceiptDateTime, At(2024, 2, 29, 18, 5, 0));
  EXPECT_EQ(reference.ReceiptNumber, "0012-0034");
  EXPECT_EQ(reference.DeviceSerialNumber, "99MEY012345");
}

TEST(kReceiptReference, OptionalFieldsMayBeMissing) {
  const auto reference = Read<kReceiptReference>(
      "<Request><ReceiptReference><ReceiptType>void</ReceiptType><ReceiptDateTime/>"
      "</ReceiptReference></Request>");
  // ReceiptType matches without regard to case (void). An empty ReceiptDateTime reads as a zero
  // DateTime instead of failing as it would in kEJReport.
  EXPECT_EQ(reference.ReceiptType, rt_Void);
  EXPECT_EQ(reference.EJNumber, "");
  EXPECT_EQ(reference.EJClosingNumber, "");
  EXPECT_TRUE(reference.ReceiptDateTime.IsZero());
  EXPECT_EQ(reference.ReceiptNumber, "");
  EXPECT_EQ(reference.DeviceSerialNumber, "");

  // ReceiptType is required, and an empty value leaves two spaces in the message.
  EXPECT_EQ(ErrorOfRead<kReceiptReference>("<Request><ReceiptReference/></Request>"),
            "ReceiptType  is invalid");
  // Unparseable date text is wrapped with the node name and the datetime kind, in the same form as
  // integer and currency errors.
  EXPECT_EQ(ErrorOfRead<kReceiptReference>(
                "<Request><ReceiptReference><ReceiptType>Sale</ReceiptType>"
                "<ReceiptDateTime>yesterday</ReceiptDateTime></ReceiptReference></Request>"),
            "Error in processing node ReceiptDateTime as datetime.\r\n"
            "DateTime Format invalid: [yesterday]");
}

TEST(kEJFilesRequest, DatesAreOptional) {
  const auto full = Read<kEJFilesRequest>(
      "<Request><EJRequest><RequestType>XML</RequestType>"
      "<StartDate>2024-01-01T00:00:00</StartDate><EndDate>2024-01-31T00:00:00</EndDate>"
      "<OutputDir>/tmp/ej</OutputDir></EJRequest></Request>");
  // RequestType XML and xml both map to ej_xml.
  EXPECT_EQ(full.ReqType, ej_xml);
  EXPECT_EQ(full.StartDate, At(2024, 1, 1));
  EXPECT_EQ(full.EndDate, At(2024, 1, 31));
  EXPECT_EQ(full.OutputDir, "/tmp/ej");

  const auto bare = Read<kEJFilesRequest>(
      "<Request><EJRequest><RequestType>xml</RequestType><StartDate/></EJRequest></Request>");
  // Missing or empty dates leave zero values here, while kEJReport requires both.
  EXPECT_TRUE(bare.StartDate.IsZero());
  EXPECT_TRUE(bare.EndDate.IsZero());
  EXPECT_EQ(bare.OutputDir, "");

  // The message names ReferenceType, with the given RequestType value placed between the two
  // spaces.
  EXPECT_EQ(ErrorOfRead<kEJFilesRequest>("<Request><EJRequest/></Request>"),
            "ReferenceType  is invalid");
  EXPECT_EQ(ErrorOfRead<kEJFilesRequest>(
                "<Request><EJRequest><RequestType>json</RequestType></EJRequest></Request>"),
            "ReferenceType json is invalid");
}

}  // namespace
}  // namespace zqrp
