#include "platform/desktop.h"
#include "platform/gate.h"
#include "platform/process.h"
#include "shell/routes.h"
#include "shell/server.h"
#include "shell/window.h"

namespace brinmar {

Handler focusHandler(server& s) {
  return [&s](const httplib::Request& req, httplib::Response& res) {
    if (!s.hostOK(req) || !constEq(req.get_header_value("X-BQX"), s.token))
      return textError(res, 403, "forbidden");
    // Under nobrowser the process was asked to open nothing: a second start leaves it so.
    if (!noBrowser()) {
      const std::string url = launchURL(s.port, s.launchKey);
      if (!focusExisting(url)) {
        if (auto pid = openWindow(url)) reapInBackground(*pid);  // not a tracked window
      }
    }
    res.set_content("ok", "text/plain; charset=utf-8");
  };
}

}  // namespace brinmar
