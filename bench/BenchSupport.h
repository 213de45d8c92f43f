#pragma once

// What the receipt benchmarks share: the library loaded as a POS application loads it (dlopen,
// or LoadLibraryW on Windows), and the 30-line receipt they print.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ZQRP_GENERIC_10.h"

namespace zqrp_bench {

// The library's UTF-8 call frame, loaded as a POS application loads the library.
class Library {
 public:
  explicit Library(const char* aPath = ZQRP_LIBRARY_PATH) {
#ifdef _WIN32
    std::wstring path;
    for (const char* c = aPath; *c; ++c) path += static_cast<wchar_t>(*c);  // ASCII build paths
    fHandle = ::LoadLibraryW(path.c_str());
    if (!fHandle) std::abort();
    fCall =
        reinterpret_cast<CallFn>(reinterpret_cast<void*>(::GetProcAddress(fHandle, "ZQRP_Call")));
    fFree =
        reinterpret_cast<FreeFn>(reinterpret_cast<void*>(::GetProcAddress(fHandle, "ZQRP_Free")));
#else
    fHandle = ::dlopen(aPath, RTLD_NOW | RTLD_LOCAL);
    if (!fHandle) std::abort();
    fCall = reinterpret_cast<CallFn>(::dlsym(fHandle, "ZQRP_Call"));
    fFree = reinterpret_cast<FreeFn>(::dlsym(fHandle, "ZQRP_Free"));
#endif
    if (!fCall || !fFree) std::abort();
  }
  // The output of a call; aOk false when it answered an error.
  std::string Call(const char* aExport, const std::string& aXml, bool& aOk) const {
    char* output = nullptr;
    char* error = nullptr;
    aOk = fCall(aExport, aXml.c_str(), &output, &error) == 0;
    std::string text = output ? output : "";
    if (!aOk && error) text = error;
    fFree(output);
    fFree(error);
    return text;
  }

 private:
  using CallFn = int16_t(ZQRP_CALL*)(const char*, const char*, char**, char**);
  using FreeFn = void(ZQRP_CALL*)(char*);
#ifdef _WIN32
  HMODULE fHandle = nullptr;
#else
  void* fHandle = nullptr;
#endif
  CallFn fCall = nullptr;
  FreeFn fFree = nullptr;
};

inline const Library& TheLibrary() {
  static const Library library;
  return library;
}

// A receipt of 30 lines: sales in two VAT rates, a line discount, a subtotal discount, cash and
// card payments with change, a trailer message; no layout, so the sales document is printed.
inline std::string Receipt(const std::string& aExtra = "") {
  std::string xml =
      "<Receipt><Type>Sale</Type><StoreCode>0042</StoreCode><TillCode>01</TillCode>"
      "<Number>128</Number><DateTime>2025-03-07T10:15:00</DateTime>"
      "<Headers><Line>BOTTEGA DEL CAFFE</Line><Line>Via Roma 1 - Milano</Line>"
      "</Headers>" +
      aExtra + "<Lines>";
  for (int i = 0; i < 27; ++i) {
    xml += "<ProductSale><Code>80012345678" + std::to_string(i % 10) +
           "</Code><Description>ARTICOLO DI PROVA " + std::to_string(i) +
           "</Description><Quantity>1</Quantity><TaxCode>" + (i % 3 ? "2200" : "1000") +
           "</TaxCode><Price>1.99</Price><Amount>1.99</Amount></ProductSale>";
  }
  xml +=
      "<DiscountAmount><Description>Sconto fedelta</Description><Amount>0.5</Amount>"
      "</DiscountAmount><Subtotal><Amount>53.23</Amount></Subtotal><DiscountAmountOnSubtotal>"
      "<Description>Sconto cassa</Description><Amount>1.23</Amount></DiscountAmountOnSubtotal>"
      "</Lines><Taxes><Tax><Type>VAT</Type><Code>2200</Code><Rate>22</Rate><TaxableAmount>28.75"
      "</TaxableAmount><TaxAmount>6.33</TaxAmount><TotalAmount>35.08</TotalAmount></Tax><Tax>"
      "<Type>VAT</Type><Code>1000</Code><Rate>10</Rate><TaxableAmount>15.38</TaxableAmount>"
      "<TaxAmount>1.54</TaxAmount><TotalAmount>16.92</TotalAmount></Tax></Taxes><Payments>"
      "<Payment><Type>CreditCard</Type><Description>Carta</Description><Amount>20</Amount>"
      "</Payment><Payment><Type>Cash</Type><Description>Contanti</Description><Amount>40"
      "</Amount></Payment><Payment><Type>Change</Type><Description>Resto</Description>"
      "<Amount>8</Amount></Payment></Payments><TrailerMessages><Text><Value>GRAZIE</Value>"
      "<Alignment>center</Alignment></Text></TrailerMessages></Receipt>";
  return xml;
}

inline std::string Between(const std::string& aText, const std::string& aOpen,
                           const std::string& aClose) {
  const auto start = aText.find(aOpen);
  if (start == std::string::npos) return {};
  const auto end = aText.find(aClose, start);
  return aText.substr(start + aOpen.size(), end - start - aOpen.size());
}

}  // namespace zqrp_bench
