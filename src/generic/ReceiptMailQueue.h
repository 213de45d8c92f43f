#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zqrp {

class kReceipt;

// The folders of the e-mail queue under its root: receipts wait in ToSend, go to Sent/yyyy/mm/dd
// once posted, or to Failed when their files can never be sent; Temp holds the request
// documents being posted and Logs the sender's log.
struct kMailQueueFolders {
  std::filesystem::path fRoot, fToSend, fSent, fTemp, fLogs, fFailed;

  static kMailQueueFolders FromRoot(const std::filesystem::path& aRoot);
  // The name of the lock that lets one sender of all processes work at a time (a lock file in
  // the root, or a named mutex on Windows).
  static constexpr const char* kSenderLockName = "VeltoMailThread";
};

// Puts a printed receipt in the queue: ToSend/B.txt (its text lines, UTF-8, CR LF) and then
// ToSend/B.rcpt (the receipt XML), B being the time stamp yyyymmddhhnnss + "_" + the receipt
// number, with "_2", "_3"... added when another receipt took that name in the same second. Each
// file is written whole under a temporary name and then put in place, and both are flushed to
// the disk with their names before it returns; when one cannot be written, neither stays.
// Answers the base name.
// Raises Exception when the folders cannot be written or the number cannot be part of a name.
std::string QueueMailReceipt(const kReceipt& aReceipt, const std::vector<std::string>& aLines,
                             const kMailQueueFolders& aFolders);

// The queued text back as lines (CR LF, LF or CR separated).
std::vector<std::string> ReadMailReceiptLines(const std::filesystem::path& aTextFile);

// The e-receipt request document posted with the PDF: the receipt's identification, the
// customer's address and the receipt text.
std::string BuildEReceiptRequest(const kReceipt& aReceipt, const std::vector<std::string>& aLines);

// The e-receipt server URL of the "eReceiptServer" line of the configuration file aFile (lines
// name=value). Raises Exception when the file cannot be read or has no such line.
std::string ReadReceiptServerURL(const std::filesystem::path& aFile);

}  // namespace zqrp
