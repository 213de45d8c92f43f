// What a printer or server sends back over HTTP, read as the direct exchange reads it: the first
// byte says where the answer is cut in two (as two reads from the socket), and the connection
// ends after it. Whatever arrives, the reader must end in an answer or a failure, with a body
// within its bound.
#include <algorithm>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/HttpAnswerReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace zqrp::platform;
  if (aSize == 0) return 0;
  const std::string_view bytes = zqrp::fuzz::Text(aData + 1, aSize - 1);
  const std::size_t cut = std::min<std::size_t>(aData[0], bytes.size());
  HttpAnswer answer;
  HttpAnswerReader reader(answer);
  auto state = reader.Take(bytes.substr(0, cut));
  if (state == HttpAnswerReader::State::kMore) state = reader.Take(bytes.substr(cut));
  if (state == HttpAnswerReader::State::kMore) state = reader.End();
  const bool settled = state == HttpAnswerReader::State::kDone ||
                       (state == HttpAnswerReader::State::kFailed && !answer.error.empty());
  if (!settled || answer.body.size() > kMaxHttpBodyBytes || answer.body.size() > bytes.size() ||
      (answer.ok && (answer.status < 200 || answer.status > 299))) {
    std::abort();
  }
  return 0;
}
