#pragma once

namespace zqrp::platform {

// Makes the standard input, output and error streams pass bytes unchanged: Windows would
// otherwise turn every line feed written into CR LF (and CR LF read into a line feed), so the
// CR LF lines of results would reach a file as CR CR LF. Nothing to do on Linux.
void UseBinaryStandardStreams();

}  // namespace zqrp::platform
