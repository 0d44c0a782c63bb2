#include "safety/server_safety.h"

#include <algorithm>

#include "bridge/eml_write.h"
#include "platform/http.h"
#include "platform/mime.h"
#include "safety/safety.h"
#include "shell/routes.h"

namespace brinmar {

void safetyFileOut(httplib::Response& res, const httplib::Request& req, std::string_view name,
                   std::string_view ext, std::string bytes) {
  const std::string type = mimeByExt(ext);
  if (ext != ".pdf" || qOn(req, "download"))
    attachmentHeader(res, std::string(name) + std::string(ext));
  res.status = 200;
  res.set_content(std::move(bytes), type);
}

std::string uscore(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), ' ', '_');
  return safeName(out);
}

Handler safetyChange(Handler h) {
  return [h = std::move(h)](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") return textError(res, 405, "method not allowed");
    h(req, res);
  };
}

bool safetySaved(httplib::Response& res, App& a, const std::vector<std::string_view>& names) {
  const Status st = saveSafety(a, names);
  if (!st) errOut(res, st.error());
  return bool(st);
}

// The safety routes are registered here as their handlers land; change routes go through
// safetyChange.
void safetyRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
