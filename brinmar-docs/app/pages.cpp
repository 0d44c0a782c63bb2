#include "app/gate.h"
#include "app/mount_env.h"
#include "app/server.h"
#include "platform/desktop.h"
#include "platform/encoded.h"
#include "platform/kit.h"
#include "platform/mime.h"
#include "platform/packed.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

constexpr std::string_view kBoot = "<!--BOOT-->";

// Takes the launch key out of the address, so it is neither shown nor copied from there.
constexpr std::string_view kDropKey =
    "if(new URLSearchParams(location.search).has('k')){const u=new URL(location.href);"
    "u.searchParams.delete('k');history.replaceState(null,'',u.pathname+u.search+u.hash)}";

// The page policy; the start page adds its nonce.
std::string pagePolicy(std::string_view nonce, bool embeddable) {
  std::string script = "'self'";
  if (!nonce.empty()) script += " 'nonce-" + std::string(nonce) + "'";
  script += " 'wasm-unsafe-eval'";
  return "default-src 'self'; script-src " + script +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
         "connect-src 'self'; worker-src 'self' blob:; frame-src 'self' blob:; child-src 'self' "
         "blob:; media-src 'self' blob: data:; object-src 'none'; base-uri 'none'; form-action "
         "'self'; frame-ancestors " +
         std::string(embeddable ? "'self'" : "'none'");
}

// The bytes of a web file, packed; none when missing or `rel` leaves the folder.
std::optional<std::string_view> webBytes(std::string_view rel) {
  // Only relative names inside the folder: no root, no step up, no NUL.
  if (rel.empty() || rel.front() == '/' || rel.find("..") != std::string_view::npos ||
      rel.find('\0') != std::string_view::npos)
    return std::nullopt;
  return brinmar::packedFile("docs/" + std::string(rel));
}

// The kit's page with the module's parts, split where the boot script goes: built once.
const std::optional<brinmar::GzSplice>& startSplice() {
  static const std::optional<brinmar::GzSplice> page = []() -> std::optional<brinmar::GzSplice> {
    const auto parts = webBytes("index.html");
    auto html = parts ? brinmar::kitPage(*parts, "../kit/") : std::nullopt;
    if (!html) return std::nullopt;
    const size_t at = html->find(kBoot);
    if (at == std::string::npos) return brinmar::GzSplice(std::move(*html), "");
    return brinmar::GzSplice(html->substr(0, at), html->substr(at + kBoot.size()));
  }();
  return page;
}

void startPage(server& s, const httplib::Request& req, httplib::Response& res) {
  const auto& page = startSplice();
  if (!page) return notFound(res);
  brinmar::Json boot = brinmar::Json::object();  // members in the order of their names
  boot["base"] = s.base;
  boot["demo"] = s.demo;
  boot["hubAI"] = s.hubAI;
  boot["hubLang"] = static_cast<bool>(s.lang);
  boot["lang"] = pageLang(s);
  boot["mock"] = mountEnv().mockMode;
  boot["token"] = s.token;
  boot["version"] = kModuleVersion;
  const std::string nonce = Nonce();
  brinmar::putHeader(res, "Cache-Control", "no-store");
  brinmar::putHeader(res, "Content-Security-Policy", pagePolicy(nonce, s.embeddable));
  brinmar::putHeader(res, "X-Frame-Options", s.embeddable ? "SAMEORIGIN" : "DENY");
  page->out(req, res,
            "<script nonce=\"" + nonce + "\">window.BKX=" + brinmar::jsonText(boot) + ";" +
                std::string(kDropKey) + "</script>",
            "text/html; charset=utf-8");
}

}  // namespace

std::string pageLang(const server& s) {
  if (s.lang) {
    const std::string l = s.lang();
    if (l == "ru" || l == "en") return l;
  }
  return brinmar::sysLang();
}

std::optional<std::string> webFile(std::string_view rel) {
  const auto body = webBytes(rel);
  if (!body) return std::nullopt;
  return std::string(*body);
}

void serveWeb(server& s, const httplib::Request& req, httplib::Response& res) {
  if (!hostOK(req)) return notFound(res);
  std::string_view rel = req.path;
  if (rel.starts_with('/')) rel.remove_prefix(1);
  if (rel.empty() || rel == "index.html") return startPage(s, req, res);
  if (rel.find("..") != std::string_view::npos) return notFound(res);
  // The web kit (fonts too): the page names it as ../kit/…, which is this address when the module
  // is mounted at the root and the host's kit/… under a prefix.
  if (brinmar::serveKit(rel, req, res)) return;
  const auto body = webBytes(rel);
  if (!body) return notFound(res);
  std::string type(brinmar::webType(rel));
  if (type.empty()) type = detectContentType(*body);
  if (rel.ends_with(".html")) {
    brinmar::putHeader(res, "Content-Security-Policy", pagePolicy("", true));
    brinmar::putHeader(res, "X-Frame-Options", "SAMEORIGIN");
  }
  brinmar::putHeader(res, "Cache-Control", "no-cache");
  brinmar::encodedOut(req, res, brinmar::encodedOnce(*body), type);
}

}  // namespace brinmar::docs
