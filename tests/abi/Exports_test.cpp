#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "Library.h"

namespace zqrp_abi {
namespace {

constexpr const char* kNotOpened = "Fiscal Printer has not previously opened";
constexpr const char* kDateZero = "1899-12-30T00:00:00";

std::string Tail(const std::string& aMessage) {
  return "<Error>True</Error>\r\n<ErrorText>" + aMessage +
         "</ErrorText>\r\n<LogFileName></LogFileName>";
}
std::string E(const char* aName, const std::string& aValue = "") {
  return std::string("<") + aName + ">" + aValue + "</" + aName + ">\r\n";
}

// The element list each export answers before Error, ErrorText and LogFileName when a call
// fails: every value in its reset state.
struct ResetDocument {
  const char* exportName;
  std::string head;
  std::string message;  // the answer to a request without documents
};

std::vector<ResetDocument> ResetDocuments() {
  const std::string shortHead;
  const std::string b = "False";
  return {
      {"PRINTFR",
       E("ReceiptDateTime", kDateZero) + E("ReceiptNumber") + E("DeviceSerialNumber") +
           E("EJNumber") + E("EJClosingNumber") + E("ServerSerialNumber") + E("ReceiptText") +
           E("ReceiptImage") + E("InvoiceNumber") + E("InvoiceDateTime", kDateZero) +
           E("MessageText"),
       "Receipt node not found"},
      {"PRINTXR",
       E("XReportDateTime", kDateZero) + E("XReportNumber") + E("DeviceSerialNumber") +
           E("ServerSerialNumber") + E("EJNumber") + E("EJClosingNumber"),
       kNotOpened},
      {"PRINTZR",
       E("ZReportDateTime", kDateZero) + E("ZReportNumber") + E("DeviceSerialNumber") +
           E("ServerSerialNumber") + E("EJNumber") + E("EJClosingNumber") +
           "<GrandTotalAmount>0</GrandTotalAmount><GrandTotalRefundsAmount>0</"
           "GrandTotalRefundsAmount>"
           "<GrandTotalVoidsAmount>0</GrandTotalVoidsAmount><DayTotalAmount>0</DayTotalAmount>"
           "<DayDiscountsAmount>0</DayDiscountsAmount><DayReturnsAmount>0</DayReturnsAmount>"
           "<DayRefundsAmount>0</DayRefundsAmount><DayVoidsAmount>0</DayVoidsAmount>"
           "<DayReceiptsNumber>0</DayReceiptsNumber><DayRefundsNumber>0</DayRefundsNumber>"
           "<Text></Text>",
       kNotOpened},
      {"PRINTNFR", E("NFReceiptDateTime", kDateZero) + E("NFReceiptNumber"),
       "NFReceipt node not found"},
      {"DISPLAY", shortHead, "Display node not found"},
      {"OPENDR", shortHead, "Drawer node not found"},
      {"GETSTATUS",
       E("DayOpened", b) + E("DateTime", kDateZero) + E("PaperEnd", b) + E("PaperNearEnd", b) +
           E("CoverOpen", b) + E("FiscalReceiptOpen", b) + E("ReceiptOpen", b) +
           E("TrainingMode", b) + E("FirmwareVersion") + E("SerialNumber") + E("FiscalMode"),
       kNotOpened},
      {"SETDATETIME", E("DateTime", kDateZero), kNotOpened},
      {"OPEN", E("Handle", "0"), "Fiscal Printer Driver [NO_SUCH_DRIVER] not registered."},
      {"CLOSE", shortHead, kNotOpened},
      {"GETDRSTATUS", E("IsOpen", b), "Drawer node not found"},
      {"SET", shortHead, kNotOpened},
      {"EJREPORT", "<Text></Text>\r\n", "EJReport node not found"},
      {"GETVATTABLE", "<VATTable>\r\n</VATTable>\r\n", kNotOpened},
      {"SETVATTABLE", shortHead, "VATTable node not found"},
      {"GETDEPTTABLE", "<DeptTable>\r\n</DeptTable>\r\n", kNotOpened},
      {"SETDEPTTABLE", shortHead, "DeptTable node not found"},
      {"PAY",
       E("DeviceId") + E("PaymentDateTime", kDateZero) + E("PaymentNumber") +
           E("PaymentAmount", "0") + E("PaymentCurrency") + E("ExchangeRate", "0") +
           E("PaymentAmountCurrency", "0") + E("MaskedPAN") + E("PaymentNetwork", "other") +
           E("TransactionType", "OTHER") + E("AuthCode") + E("TraceAuditId") + E("RawResponse") +
           E("ReceiptText"),
       "Payment node not found"},
      {"REPRINTFR", shortHead, "ReceiptReference node not found"},
      {"GETLOTTERYRCPTSTATUS",
       E("CorrectlySent", b) + E("StatusCode") + E("StatusDescription") + E("ReferenceId"),
       "ReceiptReference node not found"},
      {"GETEJFILES", E("FilesCount", "0"), "EJRequest node not found"},
  };
}

TEST(Exports, EveryExportAnswersItsResetDocumentOnFailure) {
  // Without its document an export fails while reading the request; without a handle, when it
  // looks for the device.
  for (const ResetDocument& doc : ResetDocuments()) {
    const std::string& message = doc.message;
    const Result result =
        Call(doc.exportName, "<Request><Driver>NO_SUCH_DRIVER</Driver></Request>");
    EXPECT_EQ(result.status, -1) << doc.exportName;
    EXPECT_EQ(result.error, message) << doc.exportName;
    EXPECT_EQ(result.output, doc.head + Tail(message)) << doc.exportName;
  }
}

TEST(Exports, FrameMessages) {
  struct Case {
    const char* exportName;
    const char* xml;
    const char* message;
  };
  const Case cases[] = {
      {"PRINTXR", "<r/>", kNotOpened},
      {"PRINTFR", "<r><Receipt><Type>Sale</Type><Lines/><Taxes/><Payments/></Receipt></r>",
       kNotOpened},
      {"GETSTATUS", "<r><Handle>1</Handle></r>", "Printer Handle not found"},
      {"OPEN", "<r><Handle>5</Handle><Driver>ZQRP_GENERIC_10</Driver></r>",
       "Printer Handle not found"},
      {"OPEN", "<r><Driver>zqrp_generic_10</Driver></r>",
       "Fiscal Printer Driver [zqrp_generic_10] not registered."},
      {"CLOSE", "<r><Handle>0</Handle></r>", kNotOpened},
  };
  for (const Case& c : cases) {
    const Result result = Call(c.exportName, c.xml);
    EXPECT_EQ(result.status, -1) << c.exportName << " " << c.xml;
    EXPECT_EQ(result.error, c.message) << c.exportName << " " << c.xml;
  }
}

TEST(Exports, ErrorTextIsEscapedOnlyInTheResult) {
  const Result result = Call("OPEN", "<r><Driver>&lt;A&amp;'B'&gt;</Driver></r>");
  EXPECT_EQ(result.error, "Fiscal Printer Driver [<A&'B'>] not registered.");
  EXPECT_EQ(
      result.output,
      "<Handle>0</Handle>\r\n<Error>True</Error>\r\n<ErrorText>Fiscal Printer Driver "
      "[&lt;A&amp;&apos;B&apos;&gt;] not registered.</ErrorText>\r\n<LogFileName></LogFileName>");
}

TEST(Exports, CodePageParameterRereadsWesternTextAsGreek) {
  // The handle text is echoed by the integer reader's message, after the conversion.
  const std::string western = "\xC3\x81\xC3\xA8\xC3\xA7\xC3\xAD\xC3\xA1";  // Áèçíá
  const std::string greek = "\xCE\x91\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1";    // Αθηνα
  const std::string prefix = "Error in processing node Handle as integer.\r\n'";
  const Result converted = Call(
      "PRINTFR", "<r><Handle>" + western + "</Handle><Parameters><CP>GR</CP></Parameters></r>");
  EXPECT_EQ(converted.error, prefix + greek + "' is not a valid integer value");
  const Result untouched =
      Call("PRINTFR", "<r><Handle>" + western + "</Handle><Parameters><CP></CP></Parameters></r>");
  EXPECT_EQ(untouched.error, prefix + western + "' is not a valid integer value");
  // DISPLAY does not convert.
  const Result display = Call(
      "DISPLAY", "<r><Handle>" + western + "</Handle><Parameters><CP>gr</CP></Parameters></r>");
  EXPECT_EQ(display.error, prefix + western + "' is not a valid integer value");
}

TEST(Exports, OwnDeclarationIsAcceptedOnWesternSystems) {
  const Result result = Call("PRINTFR", "<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>");
  EXPECT_EQ(result.error, "Receipt node not found");
}

TEST(Exports, MalformedReceiptFailsWhileReading) {
  struct Case {
    std::string receipt;
    std::string message;
  };
  const Case cases[] = {
      {"<Type>Sale</Type><Taxes/><Payments/>", "Unable to find Lines node "},
      {"<Type>Gift</Type><Lines/><Taxes/><Payments/>", "ReceiptType gift is invalid"},
      {"<Type>Sale</Type><Lines><ProductSale><Amount>12,50</Amount></ProductSale></Lines>"
       "<Taxes/><Payments/>",
       "Error in processing node Amount as currency.\r\n'12,50' is not a valid currency value"},
      {"<Type>Sale</Type><Lines><Product/></Lines><Taxes/><Payments/>",
       "LineType product is invalid"},
  };
  for (const Case& c : cases) {
    const Result result =
        Call("PRINTFR", "<r><Handle>1</Handle><Receipt>" + c.receipt + "</Receipt></r>");
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.error, c.message);
    std::string escaped = c.message;
    for (std::size_t at = escaped.find('\''); at != std::string::npos;
         at = escaped.find('\'', at)) {
      escaped.replace(at, 1, "&apos;");
    }
    EXPECT_EQ(result.output,
              "<ReceiptDateTime>1899-12-30T00:00:00</ReceiptDateTime>\r\n<ReceiptNumber>"
              "</ReceiptNumber>\r\n<DeviceSerialNumber></DeviceSerialNumber>\r\n<EJNumber>"
              "</EJNumber>\r\n<EJClosingNumber></EJClosingNumber>\r\n<ServerSerialNumber>"
              "</ServerSerialNumber>\r\n<ReceiptText></ReceiptText>\r\n<ReceiptImage>"
              "</ReceiptImage>\r\n<InvoiceNumber></InvoiceNumber>\r\n<InvoiceDateTime>"
              "1899-12-30T00:00:00</InvoiceDateTime>\r\n<MessageText></MessageText>\r\n"
              "<Error>True</Error>\r\n<ErrorText>" +
                  escaped + "</ErrorText>\r\n<LogFileName></LogFileName>");
  }
}

TEST(Exports, BadRequestsAnswerAClearError) {
  Library& library = Library::Instance();
  const Outcome null = library.CallWide("GETSTATUS", u"", true);
  EXPECT_EQ(null.status, -1);
  EXPECT_EQ(Narrow(null.error), "XML parse error: No document element found (line 1, column 1)");

  const Outcome empty = library.CallWide("GETSTATUS", u"");
  EXPECT_EQ(empty.status, -1);
  EXPECT_EQ(Narrow(empty.error), "XML parse error: No document element found (line 1, column 1)");

  std::u16string withNul = u"<r>a";
  withNul += u'\0';
  withNul += u"b</r>";
  const Outcome nul = library.CallWide("PRINTFR", withNul);
  EXPECT_EQ(nul.status, -1);
  EXPECT_EQ(Narrow(nul.error), "The request text contains a NUL character at position 4");

  std::u16string lone = u"<r>";
  lone += static_cast<char16_t>(0xD83D);
  lone += u"</r>";
  const Outcome surrogate = library.CallWide("PRINTFR", lone);
  EXPECT_EQ(surrogate.status, -1);
  EXPECT_EQ(Narrow(surrogate.error),
            "The request text is not valid UTF-16: unpaired surrogate at position 3");

  const Result malformed = Call("OPEN", "<r><Driver>x</r>");
  EXPECT_EQ(malformed.status, -1);
  EXPECT_EQ(malformed.error, "XML parse error: Start-end tags mismatch (line 1, column 15)");
  EXPECT_EQ(malformed.output, "<Handle>0</Handle>\r\n<Error>True</Error>\r\n<ErrorText>" +
                                  malformed.error + "</ErrorText>\r\n<LogFileName></LogFileName>");
  EXPECT_NE(malformed.output.find("<ErrorText>XML parse error"), std::string::npos);

  const Result handle = Call("GETSTATUS", "<r><Handle>99999999999999999999</Handle></r>");
  EXPECT_EQ(handle.error,
            "Error in processing node Handle as integer.\r\n'99999999999999999999' is not a valid "
            "integer value");

  const Result timeout =
      Call("OPEN", "<r><Parameters><ConnectTimeout>1e99</ConnectTimeout></Parameters></r>");
  EXPECT_EQ(timeout.error, "'1e99' is not a valid integer value");
}

TEST(Exports, HugeRequestIsHandled) {
  std::string xml = "<r><Parameters><Note>";
  xml.append(20 * 1024 * 1024, 'x');
  xml += "</Note><CP>it</CP></Parameters></r>";
  const Result result = Call("PRINTFR", xml);
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(result.error, "Receipt node not found");
}

TEST(Exports, VersionAlwaysSucceeds) {
  Library& library = Library::Instance();
  auto version = library.Get<RequestExport>("VERSION");
  for (const char16_t* name : {u"X", u"", u"ZQRP_GENERIC_10"}) {
    BSTR request = library.NewBstr(name);
    BSTR output = nullptr;
    BSTR error = nullptr;
    EXPECT_EQ(version(request, &output, &error), 0);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(library.BstrLength(error), 0u);
    library.FreeBstr(output);
    library.FreeBstr(error);
    library.FreeBstr(request);
  }
  // A null name and null output pointers are accepted too.
  EXPECT_EQ(version(nullptr, nullptr, nullptr), 0);
}

#ifndef _WIN32
// The Linux library's own BSTR helpers (Windows programs use OleAut32's).
TEST(Exports, BstrHelpersFollowTheOleLayout) {
  Library& library = Library::Instance();
  auto sysAllocString = library.Get<decltype(&SysAllocString)>("SysAllocString");
  auto sysAllocStringLen = library.Get<decltype(&SysAllocStringLen)>("SysAllocStringLen");
  auto sysStringLen = library.Get<decltype(&SysStringLen)>("SysStringLen");
  auto sysStringByteLen = library.Get<decltype(&SysStringByteLen)>("SysStringByteLen");
  auto sysFreeString = library.Get<decltype(&SysFreeString)>("SysFreeString");
  BSTR text = sysAllocString(u"abc");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(sysStringLen(text), 3u);
  EXPECT_EQ(sysStringByteLen(text), 6u);
  uint32_t prefix = 0;
  std::memcpy(&prefix, reinterpret_cast<unsigned char*>(text) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(text[3], u'\0');
  sysFreeString(text);
  BSTR zeroed = sysAllocStringLen(nullptr, 2);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(sysStringLen(zeroed), 2u);
  sysFreeString(zeroed);
  EXPECT_EQ(sysAllocString(nullptr), nullptr);
  EXPECT_EQ(sysStringLen(nullptr), 0u);
  EXPECT_EQ(sysAllocStringLen(u"x", 0xFFFFFFFFu), nullptr);
  sysFreeString(nullptr);
  // A BSTR made by the caller's own malloc is freed by the library.
  auto* block = static_cast<unsigned char*>(std::malloc(4 + 2 + 2));
  const uint32_t bytes = 2;
  std::memcpy(block, &bytes, 4);
  reinterpret_cast<char16_t*>(block + 4)[0] = u'z';
  reinterpret_cast<char16_t*>(block + 4)[1] = 0;
  EXPECT_EQ(sysStringLen(reinterpret_cast<BSTR>(block + 4)), 1u);
  sysFreeString(reinterpret_cast<BSTR>(block + 4));
}
#endif

TEST(Exports, Utf8CallRunsTheSameFrame) {
  Library& library = Library::Instance();
  auto call = library.Get<decltype(&ZQRP_Call)>("ZQRP_Call");
  auto release = library.Get<decltype(&ZQRP_Free)>("ZQRP_Free");
  char* output = nullptr;
  char* error = nullptr;
  EXPECT_EQ(call("GETSTATUS", "<r/>", &output, &error), -1);
  EXPECT_STREQ(error, kNotOpened);
  EXPECT_NE(std::string(output).find("<ErrorText>" + std::string(kNotOpened)), std::string::npos);
  release(output);
  release(error);

  EXPECT_EQ(call("NOSUCH", "<r/>", &output, &error), -1);
  EXPECT_STREQ(error, "Unknown export [NOSUCH]");
  EXPECT_STREQ(output, "");
  release(output);
  release(error);

  EXPECT_EQ(call(nullptr, nullptr, &output, &error), -1);
  release(output);
  release(error);

  EXPECT_EQ(call("PRINTFR", "<r>\xFF</r>", &output, &error), -1);
  EXPECT_STREQ(error, "The request text is not valid UTF-8 at byte 3");
  release(output);
  release(error);

  EXPECT_EQ(call("VERSION", "X", &output, &error), 0);
  EXPECT_STREQ(output, "");
  release(output);
  release(error);
}

#ifdef _WIN32
// Windows programs may link the exports by ordinal: each ordinal is its export, and a call
// through it runs the same frame.
TEST(Exports, OrdinalsNameTheExports) {
  const char* names[] = {"PRINTFR",      "PRINTXR",     "PRINTZR",     "PRINTNFR",
                         "DISPLAY",      "OPENDR",      "GETSTATUS",   "SETDATETIME",
                         "OPEN",         "CLOSE",       "GETDRSTATUS", "SET",
                         "EJREPORT",     "GETVATTABLE", "SETVATTABLE", "GETDEPTTABLE",
                         "SETDEPTTABLE", "PAY",         "REPRINTFR",   "GETLOTTERYRCPTSTATUS",
                         "GETEJFILES",   "VERSION"};
  const HMODULE module = GetModuleHandleW(L"ZQRP_GENERIC_10.dll");
  Library& library = Library::Instance();
  ASSERT_NE(module, nullptr);
  for (int ordinal = 3; ordinal <= 24; ++ordinal) {
    const char* name = names[ordinal - 3];
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))),
              library.Get<void*>(name))
        << name << " @" << ordinal;
  }
  auto getStatus = reinterpret_cast<RequestExport>(
      reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(9))));
  BSTR request = library.NewBstr(u"<r/>");
  BSTR output = nullptr;
  BSTR error = nullptr;
  EXPECT_EQ(getStatus(request, &output, &error), -1);
  EXPECT_EQ(Narrow(library.Text(error)), kNotOpened);
  library.FreeBstr(output);
  library.FreeBstr(error);
  library.FreeBstr(request);
}
#else
TEST(Exports, LibraryExportsExactlyItsInterface) {
  const std::string command = "nm -D --defined-only '" + Library::Instance().Path() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    if (!name.empty()) symbols.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  const std::set<std::string> expected = {"SysAllocString",
                                          "SysAllocStringLen",
                                          "SysStringLen",
                                          "SysStringByteLen",
                                          "SysFreeString",
                                          "PRINTFR",
                                          "PRINTXR",
                                          "PRINTZR",
                                          "PRINTNFR",
                                          "DISPLAY",
                                          "OPENDR",
                                          "GETSTATUS",
                                          "SETDATETIME",
                                          "OPEN",
                                          "CLOSE",
                                          "GETDRSTATUS",
                                          "SET",
                                          "EJREPORT",
                                          "GETVATTABLE",
                                          "SETVATTABLE",
                                          "GETDEPTTABLE",
                                          "SETDEPTTABLE",
                                          "PAY",
                                          "REPRINTFR",
                                          "GETLOTTERYRCPTSTATUS",
                                          "GETEJFILES",
                                          "VERSION",
                                          "ZQRP_Call",
                                          "ZQRP_Free"};
  EXPECT_EQ(symbols, expected);
}
#endif

TEST(Exports, LoadCreatesTheLogFolderUnderHome) {
  Library::Instance();
  const char* home = std::getenv("ZQRP_HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(home) / "LogFiles"));
}

// Run in a process whose system code page is 1253.
TEST(GreekCodePage, RequestsWithAndWithoutTheirOwnDeclarationAreRead) {
  // A request's own declaration is kept: no second one goes in front of it (that was refused).
  for (const std::string declared : {"<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>",
                                     "\xEF\xBB\xBF <?xml version='1.0'?><r/>"}) {
    EXPECT_EQ(Call("PRINTFR", declared).error, "Receipt node not found");
    EXPECT_EQ(Call("REPRINTFR", declared).error, "ReceiptReference node not found");
    EXPECT_EQ(Call("PRINTZR", declared).error, kNotOpened);
    EXPECT_EQ(Call("PRINTNFR", declared).error, "NFReceipt node not found");
    EXPECT_EQ(Call("PRINTXR", declared).error, kNotOpened);
  }
  // A request without one is read as sent.
  EXPECT_EQ(Call("PRINTNFR", "<r/>").error, "NFReceipt node not found");
  EXPECT_EQ(Call("PRINTFR", "<?xml-stylesheet href='x'?><r/>").error, "Receipt node not found");
  // Greek text survives the round trip through code page 1253.
  const std::string greek = "\xCE\x91\xCE\xB8";
  EXPECT_EQ(
      Call("PRINTFR", "<r><Handle>" + greek + "</Handle><Parameters><CP>gr</CP></Parameters></r>")
          .error,
      "Error in processing node Handle as integer.\r\n'" + greek +
          "' is not a valid integer value");
}

}  // namespace
}  // namespace zqrp_abi
