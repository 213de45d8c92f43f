// Fiscal receipts of the generic driver through the library: what the printer receives (the
// text protocol sends the rendered lines), the result XML, the numbering and the totals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Library.h"
#include "RecordingPrinter.h"

namespace zqrp_abi {
namespace {

using zqrp::test::RecordingPrinter;

// Matches the LineLength 46 that Open passes, so Row and VatRow build lines as wide as the printed
// ones.
constexpr int kLineLength = 46;

// Strips only spaces, at both ends; a line of blanks becomes empty. For example "  Totale " gives
// "Totale".
std::string Trim(const std::string& aText) {
  const auto first = aText.find_first_not_of(' ');
  // An all-blank or empty line returns empty, not a substr with a negative length.
  if (first == std::string::npos) return {};
  return aText.substr(first, aText.find_last_not_of(' ') - first + 1);
}

// The lines of a text job, trimmed (centred lines carry blanks), "€" read from code page 858.
std::vector<std::string> JobLines(std::string aJob) {
  // Splits on CRLF only; a lone LF stays inside its line.
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A job ending in CRLF produces no trailing empty line, since start then equals the size;
  // "A\r\nB" gives {"A", "B"}.
  while (start < aJob.size()) {
    auto end = aJob.find("\r\n", start);
    if (end == std::string::npos) end = aJob.size();
    std::string line = aJob.substr(start, end - start);
    // The search restarts from the beginning after each replacement, which ends because the
    // replacement bytes never include 0xD5.
    for (auto euro = line.find('\xD5'); euro != std::string::npos; euro = line.find('\xD5')) {
      line.replace(euro, 1, "\xE2\x82\xAC");
    }
    lines.push_back(Trim(line));
    // Skips the two bytes of the CRLF; past the last line, start goes beyond the size and the loop
    // stops.
    start = end + 2;
  }
  return lines;
}

// A description and an amount in the columns of the sales document.
std::string Row(const std::string& aLabel, const std::string& aAmount) {
  // Label on the left, amount right-aligned to column 46: "Sconto" (6) and "-0.50" (5) leave 35
  // blanks. Label and amount must fit in 46 characters, or the size_t count wraps and the string
  // constructor throws.
  return aLabel + std::string(kLineLength - aLabel.size() - aAmount.size(), ' ') + aAmount;
}

// A line of the commercial document: description, VAT label and amount columns.
std::string VatRow(const std::string& aLabel, const std::string& aVat, const std::string& aAmount) {
  // Four columns, 29 + 1 + 6 + 10 = 46: the label padded to 29, a blank, the VAT label
  // left-aligned in 6, the amount right-aligned in 10. "Pane" gets 25 blanks, "22,00%" fills its
  // 6, and "3.00" gets 6 blanks in front.
  return aLabel + std::string(kLineLength - 17 - aLabel.size(), ' ') + " " + aVat +
         std::string(6 - aVat.size() + 10 - aAmount.size(), ' ') + aAmount;
}

std::string Product(const std::string& aDescription, const std::string& aQuantity,
                    const std::string& aPrice, const std::string& aAmount,
                    const std::string& aTaxCode, const std::string& aExtra = "") {
  // Code is always 1; aExtra goes after TaxCode inside ProductSale, e.g. FreeOfCharge.
  return "<ProductSale><Code>1</Code><Description>" + aDescription + "</Description><Quantity>" +
         aQuantity + "</Quantity><Price>" + aPrice + "</Price><Amount>" + aAmount +
         "</Amount><TaxCode>" + aTaxCode + "</TaxCode>" + aExtra + "</ProductSale>";
}

std::string Payment(const std::string& aType, const std::string& aDescription,
                    const std::string& aAmount) {
  // aType is the payment kind the driver understands (Cash, CreditCard, Change); aDescription is
  // the text printed for it.
  return "<Payment><Type>" + aType + "</Type><Description>" + aDescription +
         "</Description><Amount>" + aAmount + "</Amount></Payment>";
}

// A printer, a till of its own in the counters folder and a temporary folder per test.
class FiscalReceipts : public ::testing::Test {
 protected:
  // The pid in the store code keeps counter and journal files of concurrent runs apart, and
  // Cleanup removes only files with this prefix.
  void SetUp() override {
    fStore = "FR" + std::to_string(::getpid());
    fTill = "T1";
    fFolder = std::filesystem::path(::testing::TempDir()) /
              ("fiscal_" + fStore + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(fFolder);
    // Removes counters an earlier run with the same pid left, so numbering starts at 1, as
    // NumberingNeverLosesOrRepeatsANumber expects.
    Cleanup();
  }
  void TearDown() override {
    // Closes each handle Open returned before the counters are removed.
    for (const int handle : fHandles) Call("CLOSE", Request(handle, ""));
    Cleanup();
    std::filesystem::remove_all(fFolder);
  }
  void Cleanup() const {
    // The error_code overloads turn a missing counters or journal folder into no work instead of
    // an exception.
    const auto counters = TestHome() / "VeltoCounters";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(counters, error)) {
      // Counter files whose names start with this test's store code belong to this test.
      if (entry.path().filename().string().rfind(fStore, 0) == 0) {
        std::filesystem::remove(entry.path());
      }
    }
    // The per-store journal folder is created by a driver-kept Z report
    // (DriverKeptTotalsGiveTheXAndZReports).
    std::filesystem::remove_all(counters / "Journal" / fStore, error);
  }

  // aPort 0 means the recording printer's own port; the text protocol sends rendered lines, so
  // tests can compare them as strings.
  int Open(const std::string& aParameters = "", int aPort = 0) {
    const Result result =
        Call("OPEN", "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>" + fTill +
                         "</LogId><Connection><Type>TCP</Type><Address>127.0.0.1</Address><Port>" +
                         std::to_string(aPort ? aPort : fPrinter.Port()) +
                         "</Port><ConnectTimeout>2000</ConnectTimeout></Connection><Parameters>"
                         "<Protocol>text</Protocol><LineLength>46</LineLength>" +
                         aParameters + "</Parameters></r>");
    // A failing OPEN has no Handle in its output, and stoi then throws, ending the test.
    EXPECT_EQ(result.status, 0) << result.error;
    const int handle = std::stoi(Between(result.output, "<Handle>", "</Handle>"));
    // Recorded so TearDown closes it even when an assertion stops the test early.
    fHandles.push_back(handle);
    return handle;
  }
  static std::string Request(int aHandle, const std::string& aBody,
                             const std::string& aParameters = "") {
    return "<r><Handle>" + std::to_string(aHandle) + "</Handle><Parameters>" + aParameters +
           "</Parameters>" + aBody + "</r>";
  }
  // A receipt of this test's store and till.
  std::string Receipt(const std::string& aFields, const std::string& aLines,
                      const std::string& aPayments = "", const std::string& aTaxes = "") const {
    // Store and till codes go in every receipt, so numbering and totals are kept per store and
    // till in the counters folder.
    return "<Receipt><StoreCode>" + fStore + "</StoreCode><TillCode>" + fTill + "</TillCode>" +
           aFields + "<Lines>" + aLines + "</Lines><Taxes>" + aTaxes + "</Taxes><Payments>" +
           aPayments + "</Payments></Receipt>";
  }
  // Prints a receipt and answers the lines the printer received for it.
  std::vector<std::string> Print(int aHandle, const std::string& aReceipt,
                                 Result* aResult = nullptr, const std::string& aParameters = "") {
    // fJobs counts receipts printed through Print only, so the first Print waits for job 2. A test
    // that gets other jobs printed with Call waits on explicit job numbers, or numbers its Print
    // calls around them.
    const Result result = Call("PRINTFR", Request(aHandle, aReceipt, aParameters));
    EXPECT_EQ(result.status, 0) << result.error;
    if (aResult) *aResult = result;
    // The connection OPEN made is the first job.
    return JobLines(fPrinter.WaitForJob(static_cast<std::size_t>(++fJobs) + 1));
  }

  // Listens on its own port and keeps every job it receives, in order.
  RecordingPrinter fPrinter;
  std::string fStore, fTill;
  std::filesystem::path fFolder;
  std::vector<int> fHandles;
  // Receipts printed through Print on this fixture's printer.
  int fJobs = 0;
};

// Every kind of line in one receipt, each checked against the lines it prints, in request order.
TEST_F(FiscalReceipts, SalesDocumentShowsEveryLineKindWithItsAmount) {
  struct Case {
    std::string line;                  // the request's line
    std::vector<std::string> printed;  // what the sales document shows for it
  };
  const std::string long40 = "Cornetto integrale ai frutti di bosco XL";
  // Each case pairs a request line with the lines it prints; rows use Row's columns.
  const Case cases[] = {
      {Product("Acqua naturale", "1", "0.5", "0.5", "1000"), {Row("Acqua naturale", "0.50")}},
      // 40 characters on 46: the first 36 on a line of their own, the rest with the amount.
      {Product(long40, "1", "3.5", "3.5", "1000"),
       {long40.substr(0, 36), Row(long40.substr(36), "3.50")}},
      {"<DiscountAmount><Description>Sconto</Description><Amount>0.5</Amount></DiscountAmount>",
       {Row("Sconto", "-0.50")}},
      // Given free of charge: the sale, then a discount of its amount.
      {Product("Penna", "1", "2", "2", "2200", "<FreeOfCharge>true</FreeOfCharge>"),
       {Row("Penna", "2.00"), Row("OMAGGIO", "-2.00")}},
      // Percentage adjustments of an item show their description only.
      {"<DiscountPercentage><Description>Sconto 10%</Description><Percentage>10</Percentage>"
       "<Amount>0.35</Amount></DiscountPercentage>",
       {"Sconto 10%"}},
      {"<MarkupPercentage><Description>Magg 1%</Description><Percentage>1</Percentage>"
       "<Amount>0.05</Amount></MarkupPercentage>",
       {"Magg 1%"}},
      {"<MarkupAmount><Description>Servizio</Description><Amount>1</Amount></MarkupAmount>",
       {Row("Servizio", "1.00")}},
      {"<WeightedProductSale><Code>2</Code><Description>Mele</Description><Quantity>1.5"
       "</Quantity><UOM>KG</UOM><Price>2</Price><Amount>3</Amount><TaxCode>0400</TaxCode>"
       "</WeightedProductSale>",
       {"1.500 kg x EUR 2.00/kg", Row("Mele", "3.00")}},
      {"<VoucherSale><Description>Buono</Description><Price>5</Price><TaxCode>N2</TaxCode>"
       "</VoucherSale>",
       {Row("Buono", "5.00")}},
      {"<VoucherRedeem><Description>Buono usato</Description><Price>5</Price></VoucherRedeem>",
       {Row("Buono usato", "-5.00")}},
      {"<GiftCardSale><Description>Carta regalo</Description><Price>10</Price></GiftCardSale>",
       {Row("Carta regalo", "10.00")}},
      {"<GiftCardRedeem><Description>Carta usata</Description><Price>10</Price>"
       "</GiftCardRedeem>",
       {Row("Carta usata", "-10.00")}},
      {"<CollectAmount><Description>Deposito</Description><Amount>2</Amount></CollectAmount>",
       {Row("Deposito", "2.00")}},
      {"<ProductReturn><Description>Reso</Description><Quantity>1</Quantity><Price>1</Price>"
       "<Amount>1</Amount></ProductReturn>",
       {Row("Reso", "-1.00")}},
      {"<Subtotal><Amount>10.7</Amount></Subtotal>", {Row("Subtotale", "10.70")}},
      {"<DiscountAmountOnSubtotal><Description>Sconto sub</Description><Amount>1</Amount>"
       "</DiscountAmountOnSubtotal>",
       {Row("Sconto sub", "-1.00")}},
      {"<DiscountPercentageOnSubtotal><Description>Sconto 5%</Description><Percentage>5"
       "</Percentage><Amount>0.2</Amount></DiscountPercentageOnSubtotal>",
       {Row("Sconto 5%", "-0.20")}},
      {"<MarkupAmountOnSubtotal><Description>Magg sub</Description><Amount>0.3</Amount>"
       "</MarkupAmountOnSubtotal>",
       {Row("Magg sub", "0.30")}},
      {"<MarkupPercentageOnSubtotal><Description>Magg 2%</Description><Percentage>2"
       "</Percentage><Amount>0.1</Amount></MarkupPercentageOnSubtotal>",
       {Row("Magg 2%", "0.10")}},
      {"<Text><Description>Nota di servizio</Description></Text>", {"Nota di servizio"}},
  };
  // Expected output: the two headers, a blank, the title, then each case's lines, then totals.
  std::string lines;
  std::vector<std::string> expected = {"NEGOZIO", "Via Roma 1", "", "DOCUMENTO DI VENDITA"};
  for (const Case& c : cases) {
    lines += c.line;
    expected.insert(expected.end(), c.printed.begin(), c.printed.end());
  }
  // The total is what was paid less the change: 20 + 5 - 17.6 = 7.40.
  expected.insert(expected.end(), {Row("TOTALE COMPLESSIVO", "7.40"), Row("Contanti", "20.00"),
                                   Row("Carta", "5.00"), Row("Resto", "17.60"), ""});
  const int handle = Open();
  Result result;
  const auto printed =
      Print(handle,
            Receipt("<Type>Sale</Type><Number>17</Number><ZReportNumber>3</ZReportNumber>"
                    "<DateTime>2026-03-05T10:20:30</DateTime><CurrencyCode>EUR</CurrencyCode>"
                    "<Headers><Line>NEGOZIO</Line><Line>Via Roma 1</Line></Headers>"
                    "<TrailerMessages><Text><Value>FINE</Value><Alignment>center</Alignment>"
                    "</Text></TrailerMessages>",
                    lines,
                    Payment("Cash", "Contanti", "20") + Payment("CreditCard", "Carta", "5") +
                        Payment("Change", "Resto", "17.6")),
            &result, "<GetReceiptText>true</GetReceiptText>");
  // At least six more lines than expected: the date line and the five-line tail checked below.
  ASSERT_GT(printed.size(), expected.size() + 6);
  const std::vector<std::string> head(printed.begin(),
                                      printed.begin() + static_cast<long>(expected.size()));
  EXPECT_EQ(head, expected);
  // The date and time of printing, the document number, the till, then the request's trailer.
  EXPECT_TRUE(
      std::regex_match(printed[expected.size()], std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d)")))
      << printed[expected.size()];
  // Skips the date line, which holds the time of printing, not the request's DateTime.
  const std::vector<std::string> tail(printed.begin() + static_cast<long>(expected.size()) + 1,
                                      printed.end());
  // "0003-0017" is the request's ZReportNumber 3 and Number 17, each padded to four digits; the
  // centred FINE is compared after JobLines trimmed it.
  const std::vector<std::string> expectedTail = {"Documento N: 0003-0017", "Cassa: " + fTill, "",
                                                 "", "FINE"};
  EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + 5), expectedTail);

  // Without an RT server, the result carries the request's own number, date and ZReportNumber (as
  // EJClosingNumber), and the serial is store and till joined by "-".
  EXPECT_EQ(Between(result.output, "<ReceiptNumber>", "</ReceiptNumber>"), "17");
  EXPECT_EQ(Between(result.output, "<ReceiptDateTime>", "</ReceiptDateTime>"),
            "2026-03-05T10:20:30");
  EXPECT_EQ(Between(result.output, "<EJClosingNumber>", "</EJClosingNumber>"), "3");
  EXPECT_EQ(Between(result.output, "<EJNumber>", "</EJNumber>"), "0");
  EXPECT_EQ(Between(result.output, "<DeviceSerialNumber>", "</DeviceSerialNumber>"),
            fStore + "-" + fTill);
  // The receipt text is what was printed.
  const std::string text = Between(result.output, "<ReceiptText>", "</ReceiptText>");
  // Asked for with GetReceiptText, the text holds the same rendered lines as the job.
  EXPECT_NE(text.find("DOCUMENTO DI VENDITA"), std::string::npos);
  EXPECT_NE(text.find(Row("OMAGGIO", "-2.00")), std::string::npos);
}

TEST_F(FiscalReceipts, ReceiptWithoutPaymentsOrTrailerStillEndsTheDocument) {
  // A layout file whose name holds "è".
  const std::string layout = PathUtf8(fFolder / u8"plain-è.xml");
  // Utf8Path turns the UTF-8 name into a filesystem path, so the file is created under its "è"
  // name, while the request carries the UTF-8 string PathUtf8 gave.
  std::ofstream(Utf8Path(layout))
      << "<DocumentLayout><Aspect><Styles>StyleLayout</Styles><DefaultStyle>Line_Default"
         "</DefaultStyle><FontMaps><Font Name=\"A\" MapKey=\"ePOS\">font_a</Font></FontMaps>"
         "</Aspect><Formats><Format Name=\"Line\"><Text>{{Description}}</Text></Format>"
         "<Format Name=\"TrailMessagesH\"><Text>CHANGE {{ChangeAmount}}</Text></Format>"
         "<Format Name=\"TrailMessagesF\"><Text>TRAIL END</Text></Format>"
         "<Format Name=\"ReceiptF\"><Text>RECEIPT END</Text></Format></Formats></DocumentLayout>";
  const int handle = Open();
  // No payments and no trailer messages, and the layout has no TrailMessage format.
  const auto printed = Print(handle, Receipt("<Type>Sale</Type><Layout>" + layout + "</Layout>",
                                             Product("Pane", "1", "2.5", "2.5", "0400")));
  // With nothing paid, the change is 0 - 2.5 = -2.5; the trailer header, trailer footer and
  // receipt footer still print.
  const std::vector<std::string> expected = {"Pane", "CHANGE -2.5", "TRAIL END", "RECEIPT END"};
  EXPECT_EQ(std::vector<std::string>(printed.begin(), printed.begin() + 4), expected);
}

TEST_F(FiscalReceipts, LayoutModePrintsTheLayoutsFormatsWithTheirVariables) {
  // A layout file whose name holds "è".
  const std::string layout = PathUtf8(fFolder / u8"receipt-è.xml");
  // One format per section; Line.<kind> formats take precedence over the generic Line, which is
  // used for Subtotal here.
  std::ofstream(Utf8Path(layout))
      << "<DocumentLayout><Aspect><Styles>StyleLayout</Styles><DefaultStyle>Line_Default"
         "</DefaultStyle><FontMaps><Font Name=\"A\" MapKey=\"ePOS\">font_a</Font></FontMaps>"
         "</Aspect><Formats>"
         "<Format Name=\"ReceiptH\"><Text>{{ReceiptType}} N.{{Number}} {{DateTime}} "
         "{{BusinessDate}} {{IsReprint}}</Text></Format>"
         "<Format Name=\"LeadMessage\"><Text>{{#line}}:{{Value}}</Text></Format>"
         "<Format Name=\"Line.ProductSale\"><Text>{{Description}}|{{Quantity}}|{{Price}}|"
         "{{Amount}}|{{TaxCode}}|{{TotalNoSubtotalDiscountsPercentage}}|{{FreeOfCharge}}</Text>"
         "</Format>"
         "<Format Name=\"Line.DiscountAmount\"><Text>{{Description}}|{{Amount}}|{{-Amount}}"
         "</Text></Format>"
         "<Format Name=\"Line\"><Text>{{Description}}</Text></Format>"
         "<Format Name=\"TaxesH\"><Text>TAXES</Text></Format>"
         "<Format Name=\"TaxLine\"><Text>{{#line}}:{{Type}}:{{Code}}:{{Rate}}:{{TaxableAmount}}:"
         "{{TaxAmount}}</Text></Format>"
         "<Format Name=\"PaymentLine\"><Text>{{#line}}:{{Type}}:{{Description}}:{{Amount}}</Text>"
         "</Format>"
         "<Format Name=\"TrailMessagesH\"><Text>CHANGE {{ChangeAmount}}</Text></Format>"
         "<Format Name=\"TrailMessage\"><Text>{{Value}}</Text></Format>"
         "<Format Name=\"ReceiptF\"><Text>TOTAL {{TotalAmount}} NET {{TotalAmountNoTaxes}} "
         "TAX {{TotalAmountTaxes}} DUE {{TotalAmountDue}}</Text></Format>"
         "</Formats></DocumentLayout>";
  const int handle = Open();
  // TipAmount 1 and one cash payment of 10 against a total of 9.
  const auto printed = Print(
      handle,
      Receipt("<Type>Sale</Type><Layout>" + layout +
                  "</Layout><Number>5</Number><DateTime>2026-03-05T10:20:30</DateTime>"
                  "<TipAmount>1</TipAmount><Headers><Line>NEGOZIO</Line><Line>Via Roma 1</Line>"
                  "</Headers><LeaderLines><Text><Value>Benvenuti</Value><Alignment>left"
                  "</Alignment></Text></LeaderLines><TrailerMessages><Text><Value>FINE</Value>"
                  "<Alignment>left</Alignment></Text></TrailerMessages>",
              Product("Caffe", "2", "5", "10", "2200") +
                  "<DiscountAmount><Description>Sconto</Description><Amount>1</Amount>"
                  "</DiscountAmount><Subtotal><Amount>9</Amount></Subtotal>",
              Payment("Cash", "Contanti", "10"),
              "<Tax><Type>VAT</Type><Code>2200</Code><Rate>22</Rate><TaxableAmount>7.38"
              "</TaxableAmount><TaxAmount>1.62</TaxAmount><TotalAmount>9</TotalAmount></Tax>"));
  // BusinessDate is the date part of DateTime, and IsReprint prints False when the request omits
  // it. The payment type prints as "cash" while the tax type stays "VAT". CHANGE is 10 - 9 = 1,
  // and NET 7.38 plus TAX 1.62 is the total 9.
  const std::vector<std::string> expected = {
      "Sale N.5 2026-03-05T10:20:30 2026-03-05 False",
      // The header texts come in front of the request's own leader lines.
      "1:NEGOZIO", "2:Via Roma 1", "3:Benvenuti",
      // The item's own discount of 1 is 10% of its amount.
      "Caffe|2|5|10|2200|10|False", "Sconto|-1|1", "Subtotal", "TAXES", "1:VAT:2200:22:7.38:1.62",
      "1:cash:Contanti:10", "CHANGE 1",
      // The request's trailer messages are message lines like the leader's.
      "1:FINE", "TOTAL 9 NET 7.38 TAX 1.62 DUE 10"};
  EXPECT_EQ(std::vector<std::string>(printed.begin(),
                                     printed.begin() + static_cast<long>(expected.size())),
            expected);
}

// A layout is parsed once and kept while its file keeps its size and modification time; a file
// replaced with one of the same size (a new time), or with the same time (a new size), is read
// again for the next receipt.
TEST_F(FiscalReceipts, AKeptLayoutIsReadAgainWhenItsFileChanges) {
  namespace fs = std::filesystem;
  // Rewritten by the test between receipts to change what the kept layout should print.
  const fs::path layout = fFolder / "kept.xml";
  // Truncates and rewrites the whole file; the size depends only on aHeader: "HEAD ROMA" and "HEAD
  // RIMA" have 9 characters, "HEAD ROMANA" 11.
  const auto write = [&layout](const std::string& aHeader) {
    std::ofstream(layout, std::ios::binary | std::ios::trunc)
        << "<DocumentLayout><Aspect><Styles>StyleLayout</Styles><DefaultStyle>Line_Default"
           "</DefaultStyle><FontMaps><Font Name=\"A\" MapKey=\"ePOS\">font_a</Font></FontMaps>"
           "</Aspect><Formats><Format Name=\"ReceiptH\"><Text>"
        << aHeader
        << "</Text></Format><Format Name=\"Line\"><Text>{{Description}}</Text></Format>"
           "</Formats></DocumentLayout>";
  };
  const int handle = Open();
  // The first printed line is the ReceiptH header; an empty job gives an empty string instead of
  // reading front() of an empty vector.
  const auto header = [&] {
    const auto printed = Print(
        handle, Receipt("<Type>Sale</Type><Layout>" + layout.string() + "</Layout>",
                        Product("Caffe", "1", "1", "1", "2200"), Payment("Cash", "Contanti", "1")));
    return printed.empty() ? std::string() : printed.front();
  };
  write("HEAD ROMA");
  // Saved so later writes can be given chosen times, independent of the filesystem's timestamp
  // resolution and of how fast the writes follow each other.
  const fs::file_time_type first = fs::last_write_time(layout);
  EXPECT_EQ(header(), "HEAD ROMA");
  // An unchanged file prints the same header again.
  EXPECT_EQ(header(), "HEAD ROMA");

  write("HEAD RIMA");  // the same size
  // Same size as before, different time: the file has to be read again.
  fs::last_write_time(layout, first + std::chrono::seconds(2));
  EXPECT_EQ(header(), "HEAD RIMA");

  write("HEAD ROMANA");  // the same time as the version printed last
  // Same time as the version printed last, but 11 characters instead of 9: the size change alone
  // forces a new read.
  fs::last_write_time(layout, first + std::chrono::seconds(2));
  EXPECT_EQ(header(), "HEAD ROMANA");
}

// An item line's own discounts, their percentage of its amount and their opposites, and its
// amount after them: a sale with a discount of its own, a sale without one, a return.
TEST_F(FiscalReceipts, ItemLinesOfferTheirOwnDiscountsAndTheirOpposites) {
  // A layout file whose name holds "è".
  const std::string layout = PathUtf8(fFolder / u8"totals-è.xml");
  std::ofstream(Utf8Path(layout))
      << "<DocumentLayout><Aspect><Styles>StyleLayout</Styles><DefaultStyle>Line_Default"
         "</DefaultStyle><FontMaps/></Aspect><Formats>"
         "<Format Name=\"Line.ProductSale\"><Text>{{Description}}|{{TotalNoSubtotalDiscounts}}|"
         "{{-TotalNoSubtotalDiscounts}}|{{TotalNoSubtotalDiscountsPercentage}}|"
         "{{-TotalNoSubtotalDiscountsPercentage}}|{{NetAmountNoSubTotalDiscounts}}</Text></Format>"
         "<Format Name=\"Line.ProductReturn\"><Text>{{Description}}|{{TotalNoSubtotalDiscounts}}|"
         "{{-TotalNoSubtotalDiscounts}}|{{TotalNoSubtotalDiscountsPercentage}}|"
         "{{-TotalNoSubtotalDiscountsPercentage}}</Text></Format>"
         "<Format Name=\"Line\"><Text>{{Description}}</Text></Format>"
         "</Formats></DocumentLayout>";
  const int handle = Open();
  // A: 10 with its own discount of 1; B: 5 with no discount; C: a return of 4.
  const auto printed = Print(
      handle, Receipt("<Type>Sale</Type><Layout>" + layout + "</Layout>",
                      Product("A", "1", "10", "10", "2200") +
                          "<DiscountAmount><Description>Sconto</Description><Amount>1</Amount>"
                          "</DiscountAmount>" +
                          Product("B", "1", "5", "5", "2200") +
                          "<ProductReturn><Description>C</Description><Quantity>1</Quantity>"
                          "<Price>4</Price><Amount>4</Amount><TaxCode>2200</TaxCode>"
                          "</ProductReturn>",
                      Payment("Cash", "Contanti", "10")));
  // For A: its own discounts -1, their opposite 1, 1 of 10 is 10%, opposite -10, and 10 - 1 = 9
  // after them. B and the return C have no discounts of their own, so their values are 0 and B
  // keeps 5.
  const std::vector<std::string> expected = {"A|-1|1|10|-10|9", "Sconto", "B|0|0|0|0|5",
                                             "C|0|0|0|0"};
  ASSERT_GE(printed.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(printed.begin(),
                                     printed.begin() + static_cast<long>(expected.size())),
            expected);
}

TEST_F(FiscalReceipts, CommercialDocumentOfASaleSignedByTheRTServer) {
  const std::string script = (fFolder / "rt.txt").string();
  // headers gives the plug-in two header lines; the 64-character signature prints as two lines of
  // 32 in the tail.
  std::ofstream(script) << "headers=NEGOZIO RT|Via Milano 2\nsignature="
                        << std::string(32, 'A') + std::string(32, 'B') << "\n";
  // Set before Open, because OPEN already calls the RT plug-in to open the till.
  setenv("ZQRP_STANDIN_RT", script.c_str(), 1);
  const int handle = Open(std::string("<RTServer>True</RTServer><RTServerDriver>") +
                          ZQRP_PLUGIN_DIR + "/StandInRT</RTServerDriver>");
  Result result;
  // Pane: 2.5 x 1.2 = 3; the LotteryIdCode carries blanks around it.
  const auto printed = Print(
      handle,
      Receipt("<Type>Sale</Type><LotteryIdCode> ABC123 </LotteryIdCode>",
              Product("Pane", "2.5", "1.2", "3", "2200") +
                  "<DiscountAmount><Description>Sconto</Description><Amount>0.5</Amount>"
                  "</DiscountAmount>" +
                  Product("Gomma", "1", "1", "1", "N4") + Product("Matita", "1", "1", "1", "N4") +
                  "<DiscountAmountOnSubtotal><Description>Sconto sub</Description><Amount>0.5"
                  "</Amount></DiscountAmountOnSubtotal>",
              Payment("Cash", "Contanti", "10")),
      &result);
  // Total: 3 - 0.5 + 1 + 1 - 0.5 = 4.00; change: 10 - 4 = 6.00. The column heading is 11 + 19 + 16
  // = 46 characters wide.
  const std::vector<std::string> expected = {
      "NEGOZIO RT", "Via Milano 2", "", "DOCUMENTO  COMMERCIALE", "di vendita o prestazione", "",
      "DESCRIZIONE" + std::string(kLineLength - 16 - 11, ' ') + "IVA    Prezzo(\xE2\x82\xAC)",
      // A quantity other than one is shown on a line of its own.
      "2.500 x 1.20", VatRow("Pane", "22,00%", "3.00"),
      // A line discount has the tax code of its item; a subtotal discount has none.
      VatRow("Sconto", "22,00%", "-0.50"), VatRow("Gomma", "ES*", "1.00"),
      VatRow("Matita", "ES*", "1.00"), VatRow("Sconto sub", "", "-0.50"),
      Row("TOTALE COMPLESSIVO", "4.00"), Row("di cui IVA", "2.20"), "",
      Row("Pagamento contante", "10.00"), Row("Resto", "6.00"), Row("Importo pagato", "4.00"), "",
      // Two N4 lines, one legend entry.
      "*ES = Esente", ""};
  ASSERT_GT(printed.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(printed.begin(),
                                     printed.begin() + static_cast<long>(expected.size())),
            expected);
  // Skips one line after expected, the date and time of printing.
  const std::vector<std::string> tail(printed.begin() + static_cast<long>(expected.size()) + 1,
                                      printed.end());
  // The number comes from the signing: closing 7 and document 42. The lottery code prints without
  // the blanks the request gave it.
  const std::vector<std::string> expectedTail = {"Documento N: 0007-0042",
                                                 "Matricola Cassa: 99MEY012345",
                                                 "Matricola Server RT: 99SEY000111",
                                                 "",
                                                 "DETTAGLIO FORME DI PAGAMENTO",
                                                 Row("Contanti", "10.00"),
                                                 "",
                                                 "Codice Lotteria: ABC123",
                                                 "",
                                                 "----------- Firma Elettronica -----------",
                                                 std::string(32, 'A'),
                                                 std::string(32, 'B'),
                                                 ""};
  ASSERT_GE(tail.size(), expectedTail.size());
  EXPECT_EQ(
      std::vector<std::string>(tail.begin(), tail.begin() + static_cast<long>(expectedTail.size())),
      expectedTail);
  EXPECT_EQ(Between(result.output, "<ReceiptNumber>", "</ReceiptNumber>"), "42");
  EXPECT_EQ(Between(result.output, "<EJClosingNumber>", "</EJClosingNumber>"), "7");
  EXPECT_EQ(Between(result.output, "<DeviceSerialNumber>", "</DeviceSerialNumber>"), "99MEY012345");
  // Unset so later tests in the same process do not pick up this test's script.
  unsetenv("ZQRP_STANDIN_RT");
}

TEST_F(FiscalReceipts, CommercialRefundNamesItsOriginalAndListsOnlyTheFirstPayment) {
  const std::string script = (fFolder / "rt.txt").string();
  // headers=none: the commercial document starts without header lines, so the first printed line
  // is a blank.
  std::ofstream(script) << "headers=none\n";
  setenv("ZQRP_STANDIN_RT", script.c_str(), 1);
  const int handle = Open(std::string("<RTServer>True</RTServer><RTServerDriver>") +
                          ZQRP_PLUGIN_DIR + "/StandInRT</RTServerDriver>");
  const std::string references =
      "<References><OriginalReceipt><ReceiptDateTime>2025-03-05T09:00:00</ReceiptDateTime>"
      "<ReceiptNumber>17</ReceiptNumber><EJClosingNumber>3</EJClosingNumber>"
      "<DeviceSerialNumber>";
  const auto printed = Print(
      handle, Receipt("<Type>Refund</Type><TotalAmount>-4</TotalAmount>" + references +
                          "99MEY099999</DeviceSerialNumber><ServerSerialNumber>99SEY000111"
                          "</ServerSerialNumber></OriginalReceipt></References>",
                      "<ProductReturn><Description>Reso</Description><Quantity>1"
                      "</Quantity><Price>4</Price><Amount>4</Amount><TaxCode>2200</TaxCode>"
                      "</ProductReturn>",
                      Payment("Cash", "Contanti", "3") + Payment("CreditCard", "Carta", "1")));
  // The reference line joins the original's closing 3 and number 17 padded to four digits, with
  // its date as 05-03-2025. The next line gives the server serial, then the device serial.
  const std::vector<std::string> expected = {"",
                                             "DOCUMENTO  COMMERCIALE",
                                             "emesso  per RESO MERCE",
                                             "",
                                             "Documento di Riferimento",
                                             "N. 0003-0017 del 05-03-2025",
                                             "99SEY000111 - 99MEY099999",
                                             ""};
  ASSERT_GT(printed.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(printed.begin(),
                                     printed.begin() + static_cast<long>(expected.size())),
            expected);
  const auto has = [&](const std::string& aLine) {
    return std::find(printed.begin(), printed.end(), aLine) != printed.end();
  };
  // The return line keeps its tax code and shows a negative amount.
  EXPECT_TRUE(has(VatRow("Reso", "22,00%", "-4.00")));
  // The total is shown positive, without the breakdown of a sale.
  EXPECT_TRUE(has(Row("TOTALE COMPLESSIVO", "4.00")));
  // Refunds print no "Importo pagato" line.
  EXPECT_FALSE(has(Row("Importo pagato", "4.00")));
  // Only the first payment (cash 3) is listed; the card payment of 1 is not.
  EXPECT_TRUE(has(Row("Contanti", "3.00")));
  EXPECT_FALSE(has(Row("Carta", "1.00")));
  unsetenv("ZQRP_STANDIN_RT");
}

TEST_F(FiscalReceipts, NumberingNeverLosesOrRepeatsANumber) {
  // Numbering by store and till; both handles below share fStore and fTill, and so share the
  // counter.
  const std::string numbering = "<NumberingSequence>Store,Till</NumberingSequence>";
  const int handle = Open(numbering);
  const std::string sale = Receipt("<Type>Sale</Type>", Product("Pane", "1", "2.5", "2.5", "0400"),
                                   Payment("Cash", "Contanti", "2.5"));
  const auto number = [](const Result& aResult) {
    return Between(aResult.output, "<ReceiptNumber>", "</ReceiptNumber>");
  };
  Result result;
  Print(handle, sale, &result);
  EXPECT_EQ(number(result), "1");
  const auto second = Print(handle, sale, &result);
  EXPECT_EQ(number(result), "2");
  // Without a ZReportNumber in the request the closing part is 0000.
  EXPECT_NE(std::find(second.begin(), second.end(), "Documento N: 0000-0002"), second.end());

  // A printer off line: the call fails and the number it had reserved is not used.
  const int offline = Open(numbering, 9);
  // OPEN on port 9 succeeded, so the refused connection only shows at PRINTFR, as the error.
  const Result failed = Call("PRINTFR", Request(offline, sale));
  EXPECT_EQ(failed.status, -1);
  EXPECT_EQ(failed.error, "Cannot connect to 127.0.0.1:9: Connection refused");
  // A failed call returns no receipt number.
  EXPECT_EQ(number(failed), "");
  // A receipt that fails after its number was reserved (its layout is missing) does not keep
  // the other tills waiting for the number.
  const Result raised =
      Call("PRINTFR", Request(offline, Receipt("<Type>Sale</Type><Layout>" +
                                                   (fFolder / "none.xml").string() + "</Layout>",
                                               Product("Pane", "1", "2.5", "2.5", "0400"))));
  // The missing layout is reported as the error, and no number is kept for the receipt.
  EXPECT_EQ(raised.status, -1);
  EXPECT_NE(raised.error.find("does not exist"), std::string::npos) << raised.error;
  // 3, not 4 or 5: neither failed call on the other handle used a number.
  Print(handle, sale, &result);
  EXPECT_EQ(number(result), "3");

  // Not printed, but numbered and added to the totals.
  const int jobs = static_cast<int>(fPrinter.Jobs().size());
  // PrintReceipt false skips printing but still numbers the receipt and adds it to the totals.
  const Result silent =
      Call("PRINTFR", Request(handle, Receipt("<Type>Sale</Type><PrintReceipt>false</PrintReceipt>",
                                              Product("Pane", "1", "2.5", "2.5", "0400"),
                                              Payment("Cash", "Contanti", "2.5"))));
  EXPECT_EQ(silent.status, 0) << silent.error;
  EXPECT_EQ(number(silent), "4");
  const Result z =
      Call("PRINTZR", Request(handle, "<ZReport><StoreCode>" + fStore + "</StoreCode><TillCode>" +
                                          fTill + "</TillCode></ZReport>"));
  EXPECT_EQ(z.status, 0) << z.error;
  // All four printed or silent receipts are counted, 4 x 2.5 = 10; the failed calls add nothing.
  EXPECT_EQ(Between(z.output, "<DayReceiptsNumber>", "</DayReceiptsNumber>"), "4");
  EXPECT_EQ(Between(z.output, "<DayTotalAmount>", "</DayTotalAmount>"), "10");
  // Only the Z report reached the printer after the silent receipt.
  fPrinter.WaitForJob(static_cast<std::size_t>(jobs) + 1);
  // Exactly one new job, the Z report, since the silent receipt sent nothing.
  const auto all = fPrinter.Jobs();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(jobs) + 1);
  EXPECT_NE(all.back().find("Z REPORT"), std::string::npos);
}

TEST_F(FiscalReceipts, ReceiptNumberThatIsNotAnIntegerIsRefusedBeforePrinting) {
  const int handle = Open();
  const std::string lines = Product("Pane", "1", "2.5", "2.5", "0400");
  const Result refused =
      Call("PRINTFR", Request(handle, Receipt("<Type>Sale</Type><Number>A12</Number>", lines)));
  EXPECT_EQ(refused.status, -1);
  // The error quotes the invalid Number as given.
  EXPECT_EQ(refused.error, "'A12' is not a valid integer value");
  // Nothing reached the printer: the next receipt is the first job after OPEN's connection.
  Result printed;
  Print(handle, Receipt("<Type>Sale</Type>", lines), &printed);
  // Two jobs: OPEN's connection and this receipt; the refused receipt sent nothing.
  EXPECT_EQ(fPrinter.Jobs().size(), 2u);
  // A receipt without a number counts as number 0.
  EXPECT_EQ(Between(printed.output, "<ReceiptNumber>", "</ReceiptNumber>"), "0");
}

// The InvoiceNumber given escaped in the request comes back escaped in the output.
TEST_F(FiscalReceipts, ARequestsTextsComeBackEscaped) {
  const int handle = Open();
  Result printed;
  Print(handle,
        Receipt("<Type>Sale</Type><InvoiceNumber>F&amp;1&lt;2&gt;</InvoiceNumber>",
                Product("Pane", "1", "2.5", "2.5", "0400"), Payment("Cash", "Contanti", "2.5")),
        &printed);
  EXPECT_EQ(printed.status, 0) << printed.error;
  // The echoed field sits on a line of its own between CRLFs in the output XML.
  EXPECT_NE(printed.output.find("\r\n<InvoiceNumber>F&amp;1&lt;2&gt;</InvoiceNumber>\r\n"),
            std::string::npos)
      << printed.output;
}

TEST_F(FiscalReceipts, CommercialDocumentIgnoresTheRequestsNumber) {
  const std::string script = (fFolder / "rt.txt").string();
  std::ofstream(script) << "headers=none\n";
  setenv("ZQRP_STANDIN_RT", script.c_str(), 1);
  const int handle = Open(std::string("<RTServer>True</RTServer><RTServerDriver>") +
                          ZQRP_PLUGIN_DIR + "/StandInRT</RTServerDriver>");
  Result result;
  // With an RT server, Number A12 passes without the integer check.
  Print(handle,
        Receipt("<Type>Sale</Type><Number>A12</Number>", Product("Pane", "1", "2.5", "2.5", "0400"),
                Payment("Cash", "Contanti", "2.5")),
        &result);
  // The number comes from the signing (42), not from the request.
  EXPECT_EQ(Between(result.output, "<ReceiptNumber>", "</ReceiptNumber>"), "42");
  unsetenv("ZQRP_STANDIN_RT");
}

TEST_F(FiscalReceipts, ReprintPrintsTheReceiptAgain) {
  const int handle = Open();
  const std::string body =
      "<ReceiptReference><ReceiptType>Sale</ReceiptType><ReceiptNumber>9</ReceiptNumber>"
      "</ReceiptReference>" +
      Receipt("<Type>Sale</Type><Number>9</Number><IsReprint>true</IsReprint>",
              Product("Pane", "1", "2.5", "2.5", "0400"), Payment("Cash", "Contanti", "2.5"));
  // REPRINTFR prints the Receipt node that follows the ReceiptReference.
  const Result result = Call("REPRINTFR", Request(handle, body));
  EXPECT_EQ(result.status, 0) << result.error;
  // Job 2: OPEN's connection is job 1 and no Print preceded this one.
  const auto printed = JobLines(fPrinter.WaitForJob(2));
  EXPECT_NE(std::find(printed.begin(), printed.end(), Row("Pane", "2.50")), printed.end());
  // The copy carries the request's number 9, with closing 0000.
  EXPECT_NE(std::find(printed.begin(), printed.end(), "Documento N: 0000-0009"), printed.end());

  // Without the receipt there is nothing to print again.
  const Result bare = Call("REPRINTFR", Request(handle,
                                                "<ReceiptReference><ReceiptType>Sale"
                                                "</ReceiptType></ReceiptReference>"));
  // A reference alone, with no Receipt node, is refused before anything is printed.
  EXPECT_EQ(bare.status, -1);
  EXPECT_EQ(bare.error, "Receipt node not found");
}

// A reprint is a copy: it keeps the number of the receipt it copies and leaves the numbering
// and the totals alone.
TEST_F(FiscalReceipts, AReprintTakesNoNumberAndAddsNothingToTheTotals) {
  const int handle = Open("<NumberingSequence>Store,Till</NumberingSequence>");
  const std::string sale =
      Receipt("<Type>Sale</Type><TotalAmount>2.5</TotalAmount>",
              Product("Pane", "1", "2.5", "2.5", "0400"), Payment("Cash", "Contanti", "2.5"));
  const auto number = [](const Result& aResult) {
    return Between(aResult.output, "<ReceiptNumber>", "</ReceiptNumber>");
  };
  Result first;
  Print(handle, sale, &first);
  EXPECT_EQ(number(first), "1");
  // Counted before the reprint, so the wait below picks the reprint's own job.
  const std::size_t jobs = fPrinter.Jobs().size();
  const Result reprint = Call(
      "REPRINTFR",
      Request(handle,
              "<ReceiptReference><ReceiptType>Sale</ReceiptType><ReceiptNumber>1</ReceiptNumber>"
              "</ReceiptReference>" +
                  Receipt("<Type>Sale</Type><TotalAmount>2.5</TotalAmount><IsReprint>true"
                          "</IsReprint>",
                          Product("Pane", "1", "2.5", "2.5", "0400"),
                          Payment("Cash", "Contanti", "2.5"))));
  EXPECT_EQ(reprint.status, 0) << reprint.error;
  const auto copy = JobLines(fPrinter.WaitForJob(jobs + 1));
  // The copy prints number 1 again instead of taking a new one.
  EXPECT_NE(std::find(copy.begin(), copy.end(), "Documento N: 0000-0001"), copy.end());
  Result second;
  Print(handle, sale, &second);
  // 2 shows the reprint used no number.
  EXPECT_EQ(number(second), "2");
  const Result z =
      Call("PRINTZR", Request(handle, "<ZReport><StoreCode>" + fStore + "</StoreCode><TillCode>" +
                                          fTill + "</TillCode></ZReport>"));
  EXPECT_EQ(z.status, 0) << z.error;
  // Two receipts of 2.5 each, 5 in all; the copy adds nothing to the day.
  EXPECT_EQ(Between(z.output, "<DayReceiptsNumber>", "</DayReceiptsNumber>"), "2");
  EXPECT_EQ(Between(z.output, "<DayTotalAmount>", "</DayTotalAmount>"), "5");
}

TEST_F(FiscalReceipts, DriverKeptTotalsGiveTheXAndZReports) {
  // XZReport makes the driver keep the day's totals and build the X and Z reports from them.
  const int handle = Open("<XZReport>true</XZReport>");
  const auto sale = [&](const std::string& aType, const std::string& aAmount) {
    // One line of aAmount, a 22% VAT entry and no payments; every receipt gives Number 1.
    return Receipt(
        "<Type>" + aType + "</Type><Number>1</Number><TotalAmount>" + aAmount + "</TotalAmount>",
        Product("Pane", "1", aAmount, aAmount, "2200"), "",
        "<Tax><Type>VAT</Type><Code>2200</Code><Rate>22</Rate><TaxAmount>1"
        "</TaxAmount></Tax>");
  };
  // Jobs 2 and 3; the void below is job 4, the X report job 5.
  Print(handle, sale("Sale", "10"));
  Print(handle, sale("Sale", "10"));
  // A void with a negative amount is added to the voids as a positive one.
  Print(handle, sale("Void", "-5"));
  // Store and till codes pick which counters the reports read.
  const std::string codes =
      "<StoreCode>" + fStore + "</StoreCode><TillCode>" + fTill + "</TillCode>";

  const Result x = Call("PRINTXR", Request(handle, "<XReport>" + codes + "</XReport>"));
  EXPECT_EQ(x.status, 0) << x.error;
  const std::string xText = fPrinter.WaitForJob(5);
  EXPECT_NE(xText.find("X REPORT"), std::string::npos);

  const Result z = Call("PRINTZR", Request(handle, "<ZReport>" + codes + "</ZReport>"));
  EXPECT_EQ(z.status, 0) << z.error;
  const auto field = [](const Result& aResult, const std::string& aName) {
    return Between(aResult.output, "<" + aName + ">", "</" + aName + ">");
  };
  // DayTotalAmount counts the two sales, 10 + 10 = 20, and DayVoidsAmount the void of -5 as 5; the
  // void is left out of DayReceiptsNumber.
  EXPECT_EQ(field(z, "ZReportNumber"), "1");
  EXPECT_EQ(field(z, "DayTotalAmount"), "20");
  EXPECT_EQ(field(z, "DayVoidsAmount"), "5");
  EXPECT_EQ(field(z, "DayReceiptsNumber"), "2");
  // The report number prints padded to four digits.
  EXPECT_NE(field(z, "Text").find("Report #: 0001"), std::string::npos);
  // The day is closed and archived: a second Z report has nothing and the next number.
  const auto journal = TestHome() / "VeltoCounters" / "Journal" / fStore;
  // Created by the Z report; Cleanup removes it after the test.
  EXPECT_TRUE(std::filesystem::exists(journal)) << journal;
  const Result again = Call("PRINTZR", Request(handle, "<ZReport>" + codes + "</ZReport>"));
  // The second Z report takes the next number with empty day totals.
  EXPECT_EQ(field(again, "ZReportNumber"), "2");
  EXPECT_EQ(field(again, "DayTotalAmount"), "0");
  EXPECT_EQ(field(again, "DayReceiptsNumber"), "0");

  // A Z report with the caller's text prints that text and leaves the totals alone.
  const Result text =
      Call("PRINTZR", Request(handle, "<ZReport>" + codes +
                                          "<PrintText>true</PrintText><Text>CHIUSURA&#13;&#10;"
                                          "GIORNO</Text></ZReport>"));
  // The text's CR LF character references split it into two printed lines.
  EXPECT_EQ(text.status, 0) << text.error;
  // Job 8: X report 5, first Z 6, second Z 7, this one 8.
  const auto lines = JobLines(fPrinter.WaitForJob(8));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CHIUSURA"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GIORNO"), lines.end());
  const Result after = Call("PRINTZR", Request(handle, "<ZReport>" + codes + "</ZReport>"));
  // 3, not 4: the Z report with the caller's text took no number.
  EXPECT_EQ(field(after, "ZReportNumber"), "3");
}

}  // namespace
}  // namespace zqrp_abi
