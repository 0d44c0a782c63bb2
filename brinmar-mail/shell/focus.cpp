#include "shell/server.h"

namespace brinmar {

// Seam: the window is not opened yet; the token is checked as the route will.
Handler focusHandler(server& s) {
  return [&s](const httplib::Request& req, httplib::Response& res) {
    if (!s.hostOK(req) || !docs::constEq(req.get_header_value("X-BQX"), s.token))
      return textError(res, 403, "forbidden");
    res.set_content("ok", "text/plain; charset=utf-8");
  };
}

}  // namespace brinmar
