#include "app/gate.h"
#include "app/mount_env.h"
#include "app/server.h"
#include "platform/desktop.h"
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

void startPage(server& s, httplib::Response& res) {
  const auto parts = webFile("index.html");
  auto page = parts ? brinmar::kitPage(*parts, "../kit/") : std::nullopt;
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
  std::string html = std::move(*page);
  if (size_t at = html.find(kBoot); at != std::string::npos)
    html.replace(at, kBoot.size(),
                 "<script nonce=\"" + nonce + "\">window.BKX=" + brinmar::jsonText(boot) + ";" +
                     std::string(kDropKey) + "</script>");
  brinmar::putHeader(res, "Cache-Control", "no-store");
  brinmar::putHeader(res, "Content-Security-Policy", pagePolicy(nonce, s.embeddable));
  brinmar::putHeader(res, "X-Frame-Options", s.embeddable ? "SAMEORIGIN" : "DENY");
  res.status = 200;
  res.headers.erase("Content-Type");
  res.set_content(html, "text/html; charset=utf-8");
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
  // Only relative names inside the folder: no root, no step up, no NUL.
  if (rel.empty() || rel.front() == '/' || rel.find("..") != std::string_view::npos ||
      rel.find('\0') != std::string_view::npos)
    return std::nullopt;
  auto body = brinmar::packedFile("docs/" + std::string(rel));
  if (!body) return std::nullopt;
  return std::string(*body);
}

void serveWeb(server& s, const httplib::Request& req, httplib::Response& res) {
  if (!hostOK(req)) return notFound(res);
  std::string_view rel = req.path;
  if (rel.starts_with('/')) rel.remove_prefix(1);
  if (rel.empty() || rel == "index.html") return startPage(s, res);
  if (rel.find("..") != std::string_view::npos) return notFound(res);
  // The web kit (fonts too): the page names it as ../kit/…, which is this address when the module
  // is mounted at the root and the host's kit/… under a prefix.
  if (brinmar::serveKit(rel, req, res)) return;
  auto body = webFile(rel);
  if (!body) return notFound(res);
  std::string type(brinmar::webType(rel));
  if (type.empty()) type = detectContentType(*body);
  if (rel.ends_with(".html")) {
    brinmar::putHeader(res, "Content-Security-Policy", pagePolicy("", true));
    brinmar::putHeader(res, "X-Frame-Options", "SAMEORIGIN");
  }
  brinmar::putHeader(res, "Cache-Control", "no-cache");
  res.status = 200;
  res.headers.erase("Content-Type");
  res.set_content(std::move(*body), type);
}

}  // namespace brinmar::docs
