#pragma once

#include <string>

namespace zqrp::printer {

// The controlling side of a pseudo-terminal pair whose other side (Path()) a program opens as
// if it were a serial port. The line is raw: no byte is translated, echoed or taken as a
// control character. Every wait goes through poll() in short steps, so that a termination signal
// (see CatchTerminationSignals) ends it promptly. Failures raise zqrp::Exception.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The path of the other side, such as /dev/pts/3.
  const std::string& Path() const { return fPath; }

  // Appends what arrives to aBytes once something has, waiting up to aTimeoutMs. Answers false,
  // with nothing appended, when the time passed or a termination signal came. The other side
  // may be opened and closed any number of times meanwhile.
  bool Receive(std::string& aBytes, int aTimeoutMs);

 private:
  int fMaster = -1;
  std::string fPath;
};

}  // namespace zqrp::printer
