// Windows has no pseudo-terminals: the virtual printer's serial stand-in is not available there.
#include "base/Exception.h"
#include "printer/Pty.h"

namespace zqrp::printer {

PseudoTerminal::PseudoTerminal() {
  throw Exception("--pty is not available on Windows: pseudo-terminals are a Linux facility");
}

PseudoTerminal::~PseudoTerminal() = default;

bool PseudoTerminal::Receive(std::string&, int) {
  return false;
}

}  // namespace zqrp::printer
