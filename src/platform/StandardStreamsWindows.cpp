#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/StandardStreams.h"

namespace zqrp::platform {

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace zqrp::platform
