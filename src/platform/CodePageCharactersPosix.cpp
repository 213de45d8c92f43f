// The characters of a code page from iconv (glibc's names "CPnnnn").
#include <iconv.h>

#include <string>

#include "base/Exception.h"
#include "platform/CodePageCharacters.h"

namespace zqrp::platform {

std::array<char32_t, 256> CodePageCharacters(int aCodePage) {
  const std::string name = "CP" + std::to_string(aCodePage);
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw Exception("Code page " + std::to_string(aCodePage) + " is not available");
  }
  std::array<char32_t, 256> characters{};
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char32_t cp = static_cast<char32_t>(b);  // undefined bytes keep their own value
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
        sizeof out - outLeft == 4) {
      cp = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) |
                                 (static_cast<unsigned>(out[3]) << 24));
    }
    characters[static_cast<std::size_t>(b)] = cp;
  }
  iconv_close(cd);
  return characters;
}

int SystemAnsiCodePage() {
  return 1252;
}

}  // namespace zqrp::platform
