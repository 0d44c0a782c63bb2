#include "shell/pages.h"

#include <optional>
#include <string>
#include <utility>

#include "core/sample_mode.h"
#include "core/settings.h"
#include "module/module.h"
#include "nav/navpage.h"
#include "platform/desktop.h"
#include "platform/encoded.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/kit.h"
#include "platform/mime.h"
#include "platform/mux.h"
#include "platform/packed.h"
#include "platform/text.h"
#include "shell/routes.h"
#include "shell/server.h"

namespace brinmar {
namespace {

constexpr std::string_view kBootMarker = "<!--BOOT-->";

// The kit's page with the application's parts, split where the boot script goes: built once.
const std::optional<GzSplice>& indexSplice() {
  static const std::optional<GzSplice> page = []() -> std::optional<GzSplice> {
    const auto parts = packedFile("web/index.html");
    auto html = parts ? kitPage(*parts, "kit/") : std::nullopt;
    if (!html) return std::nullopt;
    const size_t at = html->find(kBootMarker);
    if (at == std::string::npos) return GzSplice(std::move(*html), "");
    return GzSplice(html->substr(0, at), html->substr(at + kBootMarker.size()));
  }();
  return page;
}

void indexPage(const PageBoot& boot, const httplib::Request& req, httplib::Response& res) {
  const auto& page = indexSplice();
  if (!page) return notFound(res);
  const std::string nonce = Nonce();
  putHeader(res, "Cache-Control", "no-store");
  putHeader(res, "X-Frame-Options", "DENY");
  putHeader(res, "Content-Security-Policy", pagePolicy(nonce));
  page->out(req, res, bootScript(boot, nonce), "text/html; charset=utf-8");
}

}  // namespace

std::string pagePolicy(std::string_view nonce) {
  return "default-src 'self'; script-src 'self' 'nonce-" + std::string(nonce) +
         "' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
         "font-src 'self' data:; connect-src 'self'; worker-src 'self' blob:; frame-src 'self' "
         "blob:; child-src 'self' blob:; media-src 'self' blob: data:; object-src 'none'; "
         "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
}

std::string bootScript(const PageBoot& boot, std::string_view nonce) {
  Json j = Json::object();
  j["demo"] = boot.demo;
  j["lang"] = boot.lang;
  j["mock"] = boot.mock;
  j["token"] = boot.token;
  j["version"] = boot.version;
  return "<script nonce=\"" + std::string(nonce) + "\">window.BQX=" + jsonText(j) + ";</script>";
}

void servePage(const PageBoot& boot, const httplib::Request& req, httplib::Response& res) {
  if (!brinmar::hostOK(req)) return notFound(res);
  std::string_view path = req.path;
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path == "navigator.html")
    return boot.app ? navigatorPage(*boot.app, res, req) : notFound(res);
  if (path.starts_with("navland/")) return navLandTile(res, req, path);
  if (path.empty() || path == "index.html") return indexPage(boot, req, res);
  // Asked for by windows that carry no icon of their own (a PDF opened in a tab).
  if (path == "favicon.ico") path = "favicon.svg";
  if (path.find("..") != std::string_view::npos) return notFound(res);
  if (serveKit(path, req, res)) return;
  const auto body = packedFile("web/" + std::string(path));
  if (!body) return notFound(res);
  putHeader(res, "Cache-Control", "no-cache");
  encodedOut(req, res, encodedOnce(*body), std::string(webType(path)));
}

Handler pageHandler(server& s) {
  return [&s](const httplib::Request& req, httplib::Response& res) {
    const PageBoot boot{.demo = s.demo,
                        .lang = sysLang(),
                        .mock = mockMode(),
                        .token = s.token,
                        .version = std::string(appVersion),
                        .app = &s.a};
    servePage(boot, req, res);
  };
}

}  // namespace brinmar
