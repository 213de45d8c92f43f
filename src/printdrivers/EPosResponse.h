#pragma once

#include <string>
#include <string_view>

namespace zqrp {

// The namespace of ePOS-Print requests and answers.
inline constexpr const char* kEPosPrintNamespace =
    "http://www.epson-pos.com/schemas/2011/03/epos-print";

// What an ePOS-Print printer answered to a request.
struct kEPosResponse {
  bool fFound = false;    // the answer holds Body / response
  bool fSuccess = false;  // its success attribute is "true"
  std::string fCode;      // its code attribute
};

// Reads the answer: the child Body of the document element (any prefix), in it the element
// response of the ePOS-Print namespace. Raises Exception with the parser's message when the
// text is not XML.
kEPosResponse ReadEPosResponse(std::string_view aXml);

}  // namespace zqrp
