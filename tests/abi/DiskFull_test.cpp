// A full disk while the numbering files are written, through the built library: a till in a
// process of its own may write no file beyond a size (RLIMIT_FSIZE, so a write past it fails with
// EFBIG as on a full disk), the rest of the test process is not limited.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Library.h"
#include "RecordingPrinter.h"
#include "ShellCommand.h"

namespace zqrp_abi {
namespace {

namespace fs = std::filesystem;
using zqrp::test::Quoted;
using zqrp::test::RecordingPrinter;
using zqrp::test::RunCommand;

// What a till printed: "== EXPORT status", the result and the error text of each call.
struct Calls {
  std::string text;

  // The calls' names and statuses: "OPEN 0, PRINTFR -1, ...".
  std::string Statuses() const {
    std::string list;
    for (const std::string& call : Split()) {
      list += (list.empty() ? "" : ", ") + call.substr(0, call.find('\n'));
    }
    return list;
  }
  // The text of an element of the result of call aIndex (from 0).
  std::string Element(std::size_t aIndex, const std::string& aName) const {
    return Between(Call(aIndex), "<" + aName + ">", "</" + aName + ">");
  }
  // The error text of call aIndex.
  std::string Error(std::size_t aIndex) const {
    std::string call = Call(aIndex);
    call.pop_back();
    return call.substr(call.rfind('\n') + 1);
  }

 private:
  std::vector<std::string> Split() const {
    std::vector<std::string> calls;
    for (auto at = text.find("== "); at != std::string::npos;) {
      const auto next = text.find("\n== ", at);
      calls.push_back(text.substr(at + 3, next == std::string::npos ? next : next + 1 - at - 3));
      at = next == std::string::npos ? next : next + 1;
    }
    return calls;
  }
  std::string Call(std::size_t aIndex) const {
    const auto calls = Split();
    return aIndex < calls.size() ? calls[aIndex] : std::string("\n");
  }
};

class DiskFull : public ::testing::Test {
 protected:
  DiskFull() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fFolder =
        fs::temp_directory_path() / ("diskfull_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(fFolder);
    fs::create_directories(fFolder / "home");
    Write("open.xml",
          "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>DiskFull</LogId><Connection><Type>TCP</Type>"
          "<Address>127.0.0.1</Address><Port>" +
              std::to_string(fPrinter.Port()) +
              "</Port><ConnectTimeout>2000</ConnectTimeout></Connection><Parameters>"
              "<Protocol>text</Protocol><LineLength>46</LineLength>"
              "<NumberingSequence>Store</NumberingSequence></Parameters></r>");
    Write("open-xz.xml",
          "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>DiskFull</LogId><Connection><Type>TCP</Type>"
          "<Address>127.0.0.1</Address><Port>" +
              std::to_string(fPrinter.Port()) +
              "</Port><ConnectTimeout>2000</ConnectTimeout></Connection><Parameters>"
              "<Protocol>text</Protocol><LineLength>46</LineLength><XZReport>true</XZReport>"
              "</Parameters></r>");
    // Receipts numbered from the store's sequence whose e-mail copies wait in the queue: the
    // e-receipt server is a port where nothing listens.
    Write("open-mail.xml",
          "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>DiskFull</LogId><Connection><Type>TCP</Type>"
          "<Address>127.0.0.1</Address><Port>" +
              std::to_string(fPrinter.Port()) +
              "</Port><ConnectTimeout>2000</ConnectTimeout></Connection><Parameters>"
              "<Protocol>text</Protocol><LineLength>46</LineLength>"
              "<NumberingSequence>Store</NumberingSequence><MailReceiptServerURL>"
              "http://127.0.0.1:9/</MailReceiptServerURL></Parameters></r>");
    Write("open-day.xml",
          "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>DiskFull</LogId><Connection><Type>TCP</Type>"
          "<Address>127.0.0.1</Address><Port>" +
              std::to_string(fPrinter.Port()) +
              "</Port><ConnectTimeout>2000</ConnectTimeout></Connection><Parameters>"
              "<Protocol>text</Protocol><LineLength>46</LineLength>"
              "<NumberingSequence>Store,Day</NumberingSequence></Parameters></r>");
    Write("close.xml", "<r><Handle>@HANDLE@</Handle></r>");
    Write("zreport.xml",
          "<r><Handle>@HANDLE@</Handle><ZReport><StoreCode>0042</StoreCode><TillCode>01"
          "</TillCode></ZReport></r>");
  }
  ~DiskFull() override {
    std::error_code ignored;
    fs::remove_all(fFolder, ignored);
  }

  void Write(const std::string& aName, const std::string& aText) const {
    std::ofstream(fFolder / aName, std::ios::binary | std::ios::trunc) << aText;
  }
  // A request file of a sale of aAmount for store 0042, till 01, numbered aNumber by the POS,
  // with an e-mail copy when aMail.
  std::string Sale(const std::string& aAmount, const std::string& aNumber = "",
                   bool aMail = false) const {
    const std::string name = "sale_" + aAmount + "_" + aNumber + (aMail ? "_mail" : "") + ".xml";
    Write(name,
          "<r><Handle>@HANDLE@</Handle><Receipt><Type>Sale</Type><StoreCode>0042</StoreCode>"
          "<TillCode>01</TillCode><Number>" +
              aNumber + "</Number>" +
              (aMail ? "<SendByEmail>true</SendByEmail><EmailRecipients>anna@example.com"
                       "</EmailRecipients>"
                     : "") +
              "<Lines><ProductSale><Code>1</Code><Description>Pane"
              "</Description><Quantity>1</Quantity><Price>" +
              aAmount + "</Price><Amount>" + aAmount +
              "</Amount><TaxCode>0400</TaxCode></ProductSale></Lines><Taxes></Taxes><Payments>"
              "<Payment><Type>Cash</Type><Description>Contanti</Description><Amount>" +
              aAmount + "</Amount></Payment></Payments></Receipt></r>");
    return (fFolder / name).string();
  }
  std::string ZReport() const { return (fFolder / "zreport.xml").string(); }
  // Runs a till that opens the device (numbering from the store's sequence, or keeping the
  // totals of the POS's numbers with aOpen "open-xz.xml"), takes aSteps and closes it; what it
  // printed.
  Calls Till(const std::vector<std::string>& aSteps, const std::string& aOpen = "open.xml",
             const std::string& aEnvironment = "") const {
    std::string command = "env ZQRP_HOME=" + Quoted((fFolder / "home").string()) + " " +
                          aEnvironment + " " + Quoted(ZQRP_MAIL_WORKER) + " " +
                          Quoted(ZQRP_LIBRARY_PATH) + " " +
                          Quoted("OPEN=" + (fFolder / aOpen).string());
    for (const std::string& step : aSteps) command += " " + Quoted(step);
    return {
        RunCommand(command + " " + Quoted("CLOSE=" + (fFolder / "close.xml").string()) + " 2>&1")
            .output};
  }
  // The library's log of the device.
  std::string Log() const {
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(fFolder / "home" / "LogFiles")) {
      if (entry.is_regular_file()) text += ReadFileBytes(entry.path());
    }
    return text;
  }
  fs::path Counters() const { return fFolder / "home" / "VeltoCounters"; }
  fs::path ToSend() const { return fFolder / "home" / "VeltoMailQueue" / "ToSend"; }
  // The size of a folder's file whose name ends in aSuffix.
  static std::uintmax_t SizeOf(const fs::path& aFolder, const std::string& aSuffix) {
    for (const std::string& name : FileNames(aFolder)) {
      if (name.size() > aSuffix.size() &&
          name.compare(name.size() - aSuffix.size(), aSuffix.size(), aSuffix) == 0) {
        return fs::file_size(aFolder / name);
      }
    }
    return 0;
  }
  fs::path SequenceFile() const { return Counters() / "0042.VeltoSeq"; }
  fs::path TotalsFile() const { return Counters() / "0042-01.VeltoTot"; }

  RecordingPrinter fPrinter;
  fs::path fFolder;
};

TEST_F(DiskFull, SequenceFileThatCannotBeWrittenConsumesNoNumber) {
  const Calls first = Till({"PRINTFR=" + Sale("1.00")});
  ASSERT_EQ(first.Statuses(), "OPEN 0, PRINTFR 0, CLOSE 0") << first.text;
  const std::string sequence = ReadFileBytes(SequenceFile());
  const std::string totals = ReadFileBytes(TotalsFile());

  // Not even the sequence file fits: the receipt fails, the files are as they were.
  const Calls full = Till({"fsize=100", "PRINTFR=" + Sale("2.00")});
  EXPECT_EQ(full.Statuses(), "OPEN 0, PRINTFR -1, CLOSE 0") << full.text;
  EXPECT_EQ(full.Error(1), "Unable to write [" + SequenceFile().string() + "]: File too large");
  EXPECT_EQ(full.Element(1, "ReceiptNumber"), "");
  EXPECT_EQ(ReadFileBytes(SequenceFile()), sequence);
  EXPECT_EQ(ReadFileBytes(TotalsFile()), totals);

  // Once there is room again the next receipt takes the number the failed one did not consume.
  const Calls after = Till({"fsize=100", "PRINTFR=" + Sale("2.00"), "fsize=none",
                            "PRINTFR=" + Sale("3.00"), "PRINTZR=" + ZReport()});
  EXPECT_EQ(after.Statuses(), "OPEN 0, PRINTFR -1, PRINTFR 0, PRINTZR 0, CLOSE 0") << after.text;
  EXPECT_EQ(after.Element(2, "ReceiptNumber"), "2");
  EXPECT_EQ(after.Element(3, "DayReceiptsNumber"), "2");
  EXPECT_EQ(after.Element(3, "DayTotalAmount"), "4");
}

// A receipt whose number was consumed but whose totals do not fit is not lost: the call
// succeeds (the receipt is printed and numbered) and its totals wait in the sequence file; no
// till takes a number and no report is made until they are added, and then they are added once.
TEST_F(DiskFull, TotalsThatCannotBeWrittenWaitInTheSequenceFile) {
  const Calls first = Till({"PRINTFR=" + Sale("1.00")});
  ASSERT_EQ(first.Statuses(), "OPEN 0, PRINTFR 0, CLOSE 0") << first.text;
  const std::string totals = ReadFileBytes(TotalsFile());
  // The sequence file with a receipt pending fits, the totals of one more receipt do not.
  const std::string limit = std::to_string(totals.size() - 1);

  const Calls full = Till({"fsize=" + limit, "PRINTFR=" + Sale("2.00"), "PRINTFR=" + Sale("3.00"),
                           "PRINTZR=" + ZReport()});
  EXPECT_EQ(full.Statuses(), "OPEN 0, PRINTFR 0, PRINTFR -1, PRINTZR -1, CLOSE 0") << full.text;
  EXPECT_EQ(full.Element(1, "ReceiptNumber"), "2");
  const std::string error = "Unable to write [" + TotalsFile().string() + "]: File too large";
  EXPECT_EQ(full.Error(2), error);
  EXPECT_EQ(full.Element(2, "ReceiptNumber"), "");
  EXPECT_EQ(full.Error(3), error);
  EXPECT_EQ(ReadFileBytes(TotalsFile()), totals);
  const std::string sequence = ReadFileBytes(SequenceFile());
  EXPECT_EQ(Between(sequence, "<LastReceiptCounter>", "</LastReceiptCounter>"), "2");
  EXPECT_EQ(Between(sequence, "<PendingTotals>", "</PendingTotals>"),
            "\r\n    <ReceiptCounter>2</ReceiptCounter>\r\n    <Store>0042</Store>\r\n    <Till>01"
            "</Till>\r\n    <ReceiptType>Sale</ReceiptType>\r\n    <Amount>2</Amount>\r\n    "
            "<TaxAmount>0</TaxAmount>\r\n    <TipAmount>0</TipAmount>\r\n  ");

  const Calls after = Till({"PRINTZR=" + ZReport(), "PRINTFR=" + Sale("3.00")});
  EXPECT_EQ(after.Statuses(), "OPEN 0, PRINTZR 0, PRINTFR 0, CLOSE 0") << after.text;
  EXPECT_EQ(after.Element(1, "DayReceiptsNumber"), "2");
  EXPECT_EQ(after.Element(1, "DayTotalAmount"), "3");
  EXPECT_EQ(after.Element(2, "ReceiptNumber"), "3");
  EXPECT_EQ(Between(ReadFileBytes(SequenceFile()), "<PendingTotals>", "</PendingTotals>"),
            "(absent)");
  EXPECT_NE(
      Log().find("Numbering: totals of receipt 2, left pending by a till that stopped, added"),
      std::string::npos);
}

// Without a numbering sequence the totals cannot wait anywhere: the call says the receipt was
// printed but is not in the totals.
TEST_F(DiskFull, TotalsOfThePosNumbersThatCannotBeWrittenFailTheCall) {
  const Calls first = Till({"PRINTFR=" + Sale("1.00", "7")}, "open-xz.xml");
  ASSERT_EQ(first.Statuses(), "OPEN 0, PRINTFR 0, CLOSE 0") << first.text;
  const std::string totals = ReadFileBytes(TotalsFile());

  const Calls full = Till({"fsize=" + std::to_string(totals.size() - 1),
                           "PRINTFR=" + Sale("2.00", "8"), "fsize=none", "PRINTZR=" + ZReport()},
                          "open-xz.xml");
  EXPECT_EQ(full.Statuses(), "OPEN 0, PRINTFR -1, PRINTZR 0, CLOSE 0") << full.text;
  EXPECT_EQ(full.Error(1),
            "Receipt 8 was printed, but the totals of store [0042] till [01] could "
            "not be updated: Unable to write [" +
                TotalsFile().string() + "]: File too large");
  EXPECT_EQ(full.Element(2, "DayReceiptsNumber"), "1");
  EXPECT_EQ(full.Element(2, "DayTotalAmount"), "1");
}

// The e-mail copy of a receipt on a full disk: a queue that cannot be written fails the call,
// says that the receipt was printed and keeps nothing of it; a PDF that cannot be made is
// retried by the sender and leaves no file. The receipt's number and totals are not affected.
TEST_F(DiskFull, EmailCopiesOnAFullDisk) {
  const Calls first = Till({"PRINTFR=" + Sale("1.00", "", true), "sleep=1500"}, "open-mail.xml");
  ASSERT_EQ(first.Statuses(), "OPEN 0, PRINTFR 0, CLOSE 0") << first.text;
  // The sizes that decide what fits: the numbering files, the text, the receipt, the PDF.
  const auto text = SizeOf(ToSend(), ".txt"), receipt = SizeOf(ToSend(), ".rcpt"),
             pdf = SizeOf(ToSend(), ".pdf");
  const auto numbering =
      std::max(fs::file_size(SequenceFile()) + 200, fs::file_size(TotalsFile()) + 200);
  ASSERT_LT(std::max(numbering, text), receipt);
  ASSERT_LT(receipt + 100, pdf);
  fs::remove_all(ToSend());

  // The receipt's text fits, the receipt does not.
  const Calls queue =
      Till({"fsize=" + std::to_string(receipt - 1), "PRINTFR=" + Sale("2.00", "", true)},
           "open-mail.xml");
  EXPECT_EQ(queue.Statuses(), "OPEN 0, PRINTFR -1, CLOSE 0") << queue.text;
  // The receipt's name is the time it was queued, yyyymmddhhnnss, and its number.
  const std::string prefix =
      "Receipt 2 was printed, but its e-mail copy could not be queued: Unable to write [" +
      ToSend().string() + "/";
  const std::string error = queue.Error(1);
  const std::string stamp = error.substr(std::min(error.size(), prefix.size()), 14);
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << error;
  EXPECT_EQ(error, prefix + stamp + "_2.rcpt]: File too large");
  EXPECT_EQ(FileNames(ToSend()), std::vector<std::string>{});

  // The receipt fits, its PDF does not: the sender says why and tries again later.
  const Calls document = Till(
      {"fsize=" + std::to_string(receipt + 100), "PRINTFR=" + Sale("3.00", "", true), "sleep=1500"},
      "open-mail.xml");
  EXPECT_EQ(document.Statuses(), "OPEN 0, PRINTFR 0, CLOSE 0") << document.text;
  const std::vector<std::string> queued = FileNames(ToSend());
  ASSERT_EQ(queued.size(), 2u);
  const std::string base = queued[0].substr(0, queued[0].find('.'));
  EXPECT_EQ(queued, (std::vector<std::string>{base + ".rcpt", base + ".txt"}));
  std::string senderLog;
  for (const auto& entry : fs::directory_iterator(fFolder / "home" / "VeltoMailQueue" / "Logs")) {
    senderLog += ReadFileBytes(entry.path());
  }
  EXPECT_NE(senderLog.find("Attempt 1: Unable to write [" + (ToSend() / (base + ".pdf")).string() +
                           "]: File too large"),
            std::string::npos)
      << senderLog;

  // Every receipt has its number and is in the totals, the one whose copy failed too.
  const Calls report = Till({"PRINTZR=" + ZReport()});
  EXPECT_EQ(report.Statuses(), "OPEN 0, PRINTZR 0, CLOSE 0") << report.text;
  EXPECT_EQ(report.Element(1, "DayReceiptsNumber"), "3");
  EXPECT_EQ(report.Element(1, "DayTotalAmount"), "6");
}

// A receipt left pending in the sequence file of a day that has ended (its till stopped, or its
// totals could not be written, at the change of day) is in no file a till numbers from again:
// the reports and the next number add it all the same, once.
TEST_F(DiskFull, ReceiptsLeftPendingOnAnEarlierDayAreCounted) {
  // Tills whose clocks show yesterday and today.
  const std::string yesterday = "TZ=ZQR+24", today = "TZ=UTC0";
  const Calls first = Till({"PRINTFR=" + Sale("1.00")}, "open-day.xml", yesterday);
  ASSERT_EQ(first.Statuses(), "OPEN 0, PRINTFR 0, CLOSE 0") << first.text;
  // The day's sequence file: 0042-yyyymmdd.VeltoSeq.
  std::string day;
  for (const std::string& name : FileNames(Counters())) {
    if (name.size() == 22 && name.ends_with(".VeltoSeq")) day = name;
  }
  ASSERT_EQ(day.substr(0, 5) + day.substr(13), "0042-.VeltoSeq");
  const std::string limit = std::to_string(fs::file_size(TotalsFile()) - 1);

  // The totals of yesterday's receipt 2 do not fit: it waits in yesterday's file.
  const Calls pending =
      Till({"fsize=" + limit, "PRINTFR=" + Sale("2.00")}, "open-day.xml", yesterday);
  EXPECT_EQ(pending.Statuses(), "OPEN 0, PRINTFR 0, CLOSE 0") << pending.text;
  EXPECT_EQ(pending.Element(1, "ReceiptNumber"), "2");
  ASSERT_NE(Between(ReadFileBytes(Counters() / day), "<PendingTotals>", "</PendingTotals>"),
            "(absent)");

  // Today's report counts it.
  const Calls report = Till({"PRINTZR=" + ZReport()}, "open-day.xml", today);
  EXPECT_EQ(report.Statuses(), "OPEN 0, PRINTZR 0, CLOSE 0") << report.text;
  EXPECT_EQ(report.Element(1, "DayReceiptsNumber"), "2");
  EXPECT_EQ(report.Element(1, "DayTotalAmount"), "3");
  EXPECT_EQ(Between(ReadFileBytes(Counters() / day), "<PendingTotals>", "</PendingTotals>"),
            "(absent)");
  const std::string added = "Numbering: totals of receipt 2 of sequence [" +
                            day.substr(0, day.size() - 9) +
                            "], left pending by a till that stopped, added";
  EXPECT_NE(Log().find(added), std::string::npos);

  // Yesterday's receipt 3 is left pending too; today's first number adds it, once.
  const Calls late = Till({"fsize=" + limit, "PRINTFR=" + Sale("4.00")}, "open-day.xml", yesterday);
  EXPECT_EQ(late.Element(1, "ReceiptNumber"), "3");
  const Calls next =
      Till({"PRINTFR=" + Sale("5.00"), "PRINTFR=" + Sale("6.00"), "PRINTZR=" + ZReport()},
           "open-day.xml", today);
  EXPECT_EQ(next.Statuses(), "OPEN 0, PRINTFR 0, PRINTFR 0, PRINTZR 0, CLOSE 0") << next.text;
  EXPECT_EQ(next.Element(1, "ReceiptNumber"), "1");
  EXPECT_EQ(next.Element(2, "ReceiptNumber"), "2");
  EXPECT_EQ(next.Element(3, "DayReceiptsNumber"), "3");
  EXPECT_EQ(next.Element(3, "DayTotalAmount"), "15");
}

// A Z report whose day cannot be closed says so, and the day stays open with its totals.
TEST_F(DiskFull, DayThatCannotBeClosedStaysOpen) {
  const Calls first = Till({"PRINTFR=" + Sale("1.00")});
  ASSERT_EQ(first.Statuses(), "OPEN 0, PRINTFR 0, CLOSE 0") << first.text;
  const std::string totals = ReadFileBytes(TotalsFile());

  const Calls full = Till({"fsize=" + std::to_string(totals.size() - 1), "PRINTZR=" + ZReport(),
                           "fsize=none", "PRINTZR=" + ZReport(), "PRINTZR=" + ZReport()});
  EXPECT_EQ(full.Statuses(), "OPEN 0, PRINTZR -1, PRINTZR 0, PRINTZR 0, CLOSE 0") << full.text;
  EXPECT_EQ(full.Error(1),
            "The Z report was printed, but the day of store [0042] till [01] could not be "
            "closed: Unable to write [" +
                (Counters() / "Journal" / "0042" / "01" / "0042-01_0001.VeltoTot").string() +
                "]: File too large");
  // The day stayed open: the next Z report closes it, with its receipt.
  EXPECT_EQ(full.Element(2, "ZReportNumber"), "1");
  EXPECT_EQ(full.Element(2, "DayReceiptsNumber"), "1");
  EXPECT_EQ(full.Element(3, "ZReportNumber"), "2");
  EXPECT_EQ(full.Element(3, "DayReceiptsNumber"), "0");
}

}  // namespace
}  // namespace zqrp_abi
