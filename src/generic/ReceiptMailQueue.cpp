#include "generic/ReceiptMailQueue.h"

#include <system_error>

#include "base/Currency.h"
#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "base/Xml.h"
#include "platform/AtomicFile.h"
#include "platform/Utf8Path.h"
#include "receipt/Receipt.h"

namespace zqrp {

namespace fs = std::filesystem;

namespace {

// yyyymmddhhnnss, with aSeparator between the date and the time.
std::string Stamp(DateTime aValue, std::string_view aSeparator) {
  const DateTime::Parts p = aValue.Decode();
  std::string text;
  text.reserve(16);
  AppendZeroPadded(text, p.year, 4);
  AppendZeroPadded(text, p.month, 2);
  AppendZeroPadded(text, p.day, 2);
  text.append(aSeparator);
  AppendZeroPadded(text, p.hour, 2);
  AppendZeroPadded(text, p.minute, 2);
  AppendZeroPadded(text, p.second, 2);
  return text;
}

// The receipt number becomes part of file names: it must stay inside the queue folder.
void CheckNamePart(const std::string& aNumber) {
  if (aNumber.find_first_of("/\\") != std::string::npos ||
      aNumber.find("..") != std::string::npos || aNumber.find('\0') != std::string::npos) {
    throw Exception("Receipt number [" + aNumber + "] cannot be part of a file name");
  }
}

void CreateFolder(const fs::path& aFolder) {
  std::error_code error;
  fs::create_directories(aFolder, error);
  if (error) {
    throw Exception("Unable to create the folder [" + platform::PathText(aFolder) +
                    "]: " + error.message());
  }
}

std::string Trim(std::string_view aText) {
  const auto first = aText.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = aText.find_last_not_of(" \t\r\n");
  return std::string(aText.substr(first, last - first + 1));
}

void AppendElement(std::string& aOut, std::string_view aIndent, std::string_view aName,
                   std::string_view aValue) {
  aOut.append(aIndent).append("<").append(aName).append(">");
  AppendEscapedXml(aOut, aValue);
  aOut.append("</").append(aName).append(">\r\n");
}

}  // namespace

kMailQueueFolders kMailQueueFolders::FromRoot(const fs::path& aRoot) {
  return {aRoot,          aRoot / "ToSend", aRoot / "Sent",
          aRoot / "Temp", aRoot / "Logs",   aRoot / "Failed"};
}

std::string QueueMailReceipt(const kReceipt& aReceipt, const std::vector<std::string>& aLines,
                             const kMailQueueFolders& aFolders) {
  CheckNamePart(aReceipt.ReceiptNumber);
  std::string text;
  for (const std::string& line : aLines) text.append(line).append("\r\n");
  const std::string xml = aReceipt.Serialize();
  for (const fs::path& folder : {aFolders.fToSend, aFolders.fSent, aFolders.fTemp}) {
    CreateFolder(folder);
  }
  const std::string stamp = Stamp(DateTime::Now(), "") + "_" + aReceipt.ReceiptNumber;
  // The .txt claims the name, and a sender looks only for .rcpt files, written last. A customer
  // who asked for the copy must get it once the receipt is answered as printed: both files are
  // on the disk, with their names, before this returns.
  using platform::FileDurability;
  std::string base = stamp;
  for (int attempt = 2;; ++attempt) {
    const fs::path textFile = aFolders.fToSend / (base + ".txt");
    if (platform::WriteNewFileAtomically(textFile, text, FileDurability::kContents)) {
      const fs::path receiptFile = aFolders.fToSend / (base + ".rcpt");
      std::error_code ignored;
      bool placed = false;
      try {
        placed = platform::WriteNewFileAtomically(receiptFile, xml, FileDurability::kContents);
        if (placed) platform::FlushFolder(aFolders.fToSend);
      } catch (const Exception&) {
        // Nothing of a receipt the call fails for stays in the queue: it would be sent, or its
        // text would stay for ever without it.
        if (placed) fs::remove(receiptFile, ignored);
        fs::remove(textFile, ignored);
        throw;
      }
      if (placed) break;
      fs::remove(textFile, ignored);  // a receipt left without its text holds that name
    }
    base = stamp + "_" + std::to_string(attempt);
  }
  return base;
}

std::vector<std::string> ReadMailReceiptLines(const fs::path& aTextFile) {
  return SplitLines(platform::ReadWholeFile(aTextFile));
}

std::string BuildEReceiptRequest(const kReceipt& aReceipt, const std::vector<std::string>& aLines) {
  std::string text;
  for (std::size_t i = 0; i < aLines.size(); ++i) {
    if (i > 0) text.append("\r\n");
    text.append(aLines[i]);
  }
  text = ReplaceAll(std::move(text), " ", "&nbsp;");
  // A "]]>" inside the text would end the section early: it is split over two sections.
  text = ReplaceAll(std::move(text), "]]>", "]]]]><![CDATA[>");

  std::string xml;
  xml.reserve(text.size() + 1024);
  xml.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  xml.append("<eDocumentRequest  version=\"0001\">\r\n");
  xml.append("  <retailer>\r\n");
  AppendElement(xml, "    ", "vatNumber", aReceipt.CompanyTaxCode);
  xml.append("  </retailer>\r\n");
  xml.append("  <device  type=\"fiscalPrinter\">\r\n");
  AppendElement(xml, "    ", "serialNumber", aReceipt.TillCode);
  xml.append("  </device>\r\n");
  xml.append("  <document  type=\"e-receipt\">\r\n");
  AppendElement(xml, "    ", "zRepNumber", "0");
  AppendElement(xml, "    ", "recNumber", aReceipt.ReceiptNumber);
  AppendElement(xml, "    ", "dateTime", Stamp(aReceipt.ReceiptDateTime, "T"));
  AppendElement(xml, "    ", "recAmount", CurrencyToText(aReceipt.TotalAmount));
  xml.append("  </document>\r\n");
  xml.append("  <documentExtra>\r\n");
  xml.append("    <barcode>\r\n");
  AppendElement(xml, "      ", "type", "");
  AppendElement(xml, "      ", "value", "");
  xml.append("    </barcode>\r\n");
  xml.append("  </documentExtra>\r\n");
  xml.append("  <customer>\r\n");
  AppendElement(xml, "    ", "IDType", "01");
  AppendElement(xml, "    ", "ID", aReceipt.EmailRecipients);
  xml.append("  </customer>\r\n");
  xml.append("  <text><![CDATA[").append(text).append("]]></text>\r\n");
  xml.append("</eDocumentRequest>\r\n");
  return xml;
}

std::string ReadReceiptServerURL(const fs::path& aFile) {
  std::string contents;
  try {
    contents = platform::ReadWholeFile(aFile);
  } catch (const Exception& error) {
    throw Exception("Configuration file not found: " + std::string(error.what()));
  }
  for (const std::string& line : SplitLines(contents)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    if (SameText(Trim(std::string_view(line).substr(0, equals)), "eReceiptServer")) {
      return Trim(std::string_view(line).substr(equals + 1));
    }
  }
  throw Exception("eReceiptServer not found in [" + platform::PathText(aFile) + "]");
}

}  // namespace zqrp
