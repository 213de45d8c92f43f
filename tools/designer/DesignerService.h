#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "designer/DesignerFiles.h"
#include "designer/Redraw.h"
#include "printer/Http.h"

namespace zqrp::designer {

// The largest request body the designer takes (a layout, a style and a request together).
inline constexpr std::size_t kMaxRequestBody = 4 * 1024 * 1024;

// The designer's web service: the page and its assets, the state, redraws and saves. Every
// request must name the service's own address as its Host (and its Origin, when it has one)
// and carry the token, in the query ("token=") or the X-Designer-Token header; others are
// refused with 403, so that no other web page, and no one without the printed address, can
// drive it. Only the files it was started with are written. Thread-safe.
class DesignerService {
 public:
  DesignerService(DesignerFiles aFiles, std::uint16_t aPort, std::string aToken,
                  std::string aWorkFolder);

  printer::HttpAnswer Answer(const printer::HttpRequest& aRequest);

  // The address to open: http://127.0.0.1:PORT/?token=TOKEN
  std::string Address() const;

 private:
  // Why the request is refused; empty when it is not.
  std::string Refusal(const printer::HttpRequest& aRequest) const;
  printer::HttpAnswer State();
  printer::HttpAnswer Redraw(const std::string& aBody);
  printer::HttpAnswer Save(const std::string& aBody);

  std::mutex fMutex;  // the files and the redrawer
  DesignerFiles fFiles;
  std::uint16_t fPort;
  std::string fToken;
  Redrawer fRedrawer;
};

// A fresh random token: 32 lowercase hexadecimal characters.
std::string NewToken();

}  // namespace zqrp::designer
