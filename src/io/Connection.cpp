#include "io/Connection.h"

#include <array>

#include "base/Exception.h"
#include "base/TextFunctions.h"

namespace zqrp {

namespace {

constexpr std::array<const char*, 7> kConnectionTypes = {"OPOS", "TCP", "HTTP", "SERIAL",
                                                         "DLL",  "COM", "SPOOL"};
constexpr std::array<const char*, 4> kAuthTypes = {"NONE", "BASIC", "DIGEST", "BEARER"};
constexpr std::array<const char*, 3> kParities = {"NONE", "EVEN", "ODD"};

// Index of the upper-cased text in aTexts, or -1.
template <std::size_t N>
int Find(std::string_view aText, const std::array<const char*, N>& aTexts) {
  const std::string upper = UpperCase(aText);
  for (std::size_t i = 0; i < N; ++i) {
    if (upper == aTexts[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

zqConnectionType DecodeConnectionType(std::string_view aText) {
  const int index = Find(aText, kConnectionTypes);
  if (index < 0) throw Exception("Connection Type " + std::string(aText) + " is not valid");
  return static_cast<zqConnectionType>(index);
}

std::string EncodeConnectionType(zqConnectionType aValue) {
  return kConnectionTypes[static_cast<std::size_t>(aValue)];
}

zqHTTPAuthType DecodeAuthType(std::string_view aText) {
  const int index = Find(aText, kAuthTypes);
  return index < 0 ? at_None : static_cast<zqHTTPAuthType>(index);
}

std::string EncodeAuthType(zqHTTPAuthType aValue) {
  return kAuthTypes[static_cast<std::size_t>(aValue)];
}

zqParity DecodeParity(std::string_view aText) {
  const int index = Find(aText, kParities);
  if (index < 0) throw Exception("Connection Parity " + std::string(aText) + " is not valid");
  return static_cast<zqParity>(index);
}

std::string EncodeParity(zqParity aValue) {
  return kParities[static_cast<std::size_t>(aValue)];
}

}  // namespace zqrp
