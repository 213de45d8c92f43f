#include "Library.h"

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

}  // namespace zqrp_abi
