/*
 * Runs one till in its own process: it loads the library with dlopen, opens a device that prints
 * to the given loopback port, prints sales of random amounts through PRINTFR, and then closes the
 * device. Library copies each call's output and error into an Answer and hands the buffers back to
 * the library. Journal gets one line per PRINTFR call: the receipt number and amount on success,
 * or an F line with the error.
 */
#include "soak/SoakTill.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <random>
#include <stdexcept>
#include <string>

namespace zqrp::soak {

namespace {

using CallFn = short (*)(const char*, const char*, char**, char**);
using FreeFn = void (*)(char*);

// Answers the text after the first aOpen up to the next aClose, or empty when aOpen is absent;
// with no aClose the rest of the text is taken.
std::string Between(const std::string& aText, const std::string& aOpen, const std::string& aClose) {
  const auto start = aText.find(aOpen);
  if (start == std::string::npos) return {};
  const auto end = aText.find(aClose, start);
  return aText.substr(start + aOpen.size(), end - start - aOpen.size());
}

// Adding 100 keeps two digits after the point: 1234 gives "134", so "12.34", and 5 gives "105", so
// "0.05".
std::string Amount(int aCents) {
  const std::string cents = std::to_string(100 + aCents % 100);
  return std::to_string(aCents / 100) + "." + cents.substr(1);
}

// The Text line "SOAK <pid> <cents>" is what ties a printed job to this process and amount.
std::string Sale(int aCents) {
  const std::string amount = Amount(aCents);
  return "<Receipt><StoreCode>" + std::string(kStore) + "</StoreCode><TillCode>" + kTill +
         "</TillCode><Type>Sale</Type><Lines><ProductSale><Code>1</Code><Description>Articolo"
         "</Description><Quantity>1</Quantity><Price>" +
         amount + "</Price><Amount>" + amount +
         "</Amount><TaxCode>2200</TaxCode></ProductSale><Text><Description>SOAK " +
         std::to_string(::getpid()) + " " + std::to_string(aCents) +
         "</Description></Text></Lines><Taxes></Taxes><Payments><Payment><Type>Cash</Type>"
         "<Description>Contanti</Description><Amount>" +
         amount + "</Amount></Payment></Payments></Receipt>";
}

// The call's answer: its status, result and error text.
struct Answer {
  int status;
  std::string output;
  std::string error;
};

class Library {
 public:
  explicit Library(const std::string& aPath)
      // Kept mapped after dlclose, so that LeakSanitizer can still name the library's own
      // libraries at exit.
      : fHandle(dlopen(aPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    if (!fHandle) throw std::runtime_error(dlerror());
    fCall = reinterpret_cast<CallFn>(dlsym(fHandle, "ZQRP_Call"));
    fFree = reinterpret_cast<FreeFn>(dlsym(fHandle, "ZQRP_Free"));
    if (!fCall || !fFree) throw std::runtime_error("ZQRP_Call or ZQRP_Free is missing");
  }
  ~Library() { dlclose(fHandle); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  Answer Call(const char* aExport, const std::string& aXml) const {
    char* output = nullptr;
    char* error = nullptr;
    // The strings are copied into the Answer before both buffers go back to the library through
    // ZQRP_Free.
    Answer answer{fCall(aExport, aXml.c_str(), &output, &error), output ? output : "",
                  error ? error : ""};
    fFree(output);
    fFree(error);
    return answer;
  }

 private:
  void* fHandle;
  CallFn fCall = nullptr;
  FreeFn fFree = nullptr;
};

// Appends a line in one write, so that a till killed meanwhile leaves it whole or not at all.
class Journal {
 public:
  explicit Journal(const std::string& aPath)
      : fFd(::open(aPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {
    if (fFd < 0) throw std::runtime_error("cannot open " + aPath);
  }
  ~Journal() { ::close(fFd); }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  void Add(const std::string& aLine) const {
    const std::string line = aLine + "\n";
    if (::write(fFd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      throw std::runtime_error("cannot write the journal");
    }
  }

 private:
  int fFd;
};

// Turns line breaks in an error into spaces, so each failure stays one journal line.
std::string OneLine(std::string aText) {
  for (char& c : aText) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return aText;
}

}  // namespace

int RunTill(const TillOptions& aOptions) {
  const Library library(aOptions.library);
  const Journal journal(aOptions.journal);
  const Answer open = library.Call(
      "OPEN",
      "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Soak</LogId><Connection><Type>TCP</Type>"
      "<Address>127.0.0.1</Address><Port>" +
          std::to_string(aOptions.port) +
          "</Port><ConnectTimeout>5000</ConnectTimeout></Connection><Parameters><Protocol>text"
          "</Protocol><LineLength>48</LineLength><NumberingSequence>" +
          aOptions.sequence + "</NumberingSequence></Parameters></r>");
  // Without an open device nothing is printed and CLOSE is not called.
  if (open.status != 0) {
    journal.Add("F OPEN " + OneLine(open.error));
    return 1;
  }
  // The handle is cut from the OPEN answer, wrapped again, and put in front of every later
  // request.
  const std::string handle =
      "<Handle>" + Between(open.output, "<Handle>", "</Handle>") + "</Handle>";
  // XOR with the process id gives each till its own amounts even when all tills share one seed.
  std::mt19937_64 random(aOptions.seed ^ static_cast<std::uint64_t>(::getpid()));
  std::uniform_int_distribution<int> cents(100, 99999);
  int failures = 0;
  // With receipts 0 the loop never ends, and the till runs until it is killed.
  for (int printed = 0; aOptions.receipts == 0 || printed < aOptions.receipts; ++printed) {
    const int amount = cents(random);
    const Answer answer = library.Call("PRINTFR", "<r>" + handle + Sale(amount) + "</r>");
    if (answer.status == 0) {
      journal.Add(Between(answer.output, "<ReceiptNumber>", "</ReceiptNumber>") + " " +
                  std::to_string(amount));
    } else {
      journal.Add("F PRINTFR " + OneLine(answer.error));
      ++failures;
    }
  }
  if (library.Call("CLOSE", "<r>" + handle + "</r>").status != 0) ++failures;
  // A failed CLOSE also makes the exit status 1.
  return failures == 0 ? 0 : 1;
}

}  // namespace zqrp::soak
