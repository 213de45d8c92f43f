#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zqrp::designer {

// aText as a JSON string, quotes included: the characters JSON reserves and every control
// character escaped, other bytes as they are (UTF-8).
std::string JsonString(std::string_view aText);

// The fields of an application/x-www-form-urlencoded text (a query or a form body): "+" is a
// blank, %XX a byte; a name given twice keeps its first value.
std::map<std::string, std::string> ParseForm(std::string_view aText);

}  // namespace zqrp::designer
