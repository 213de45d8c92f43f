#include "Library.h"

#include <fstream>

#include "Utf16Text.h"

namespace zqrp_abi {

std::u16string Wide(const std::string& aUtf8) {
  return zqrp::test::Wide(aUtf8);
}

std::string Narrow(const std::u16string& aUtf16) {
  return zqrp::test::Narrow(aUtf16);
}

Result Call(Library& aLibrary, const char* aExport, const std::string& aXml) {
  const Outcome outcome = aLibrary.CallWide(aExport, Wide(aXml));
  return {outcome.status, Narrow(outcome.output), Narrow(outcome.error)};
}

Result Call(const char* aExport, const std::string& aXml) {
  return Call(Library::Instance(), aExport, aXml);
}

std::string ExpectedVersionText() {
  std::ifstream in(std::string(ZQRP_SOURCE_DIR) + "/resources/version.txt");
  EXPECT_TRUE(in) << "resources/version.txt";
  std::string line;
  std::string version;
  std::string date;  // dd/mm/yyyy
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("$VERSION=", 0) == 0) version = line.substr(9);
    if (line.rfind("$RELEASEDATE=", 0) == 0) date = line.substr(13);
  }
  EXPECT_EQ(date.size(), 10u) << date;
  if (date.size() != 10) return {};
  return "Version " + version + " - " + date.substr(3, 2) + "/" + date.substr(0, 2) + "/" +
         date.substr(8, 2);
}

}  // namespace zqrp_abi
