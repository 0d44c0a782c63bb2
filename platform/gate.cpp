/*
 * Guards a local HTTP server: Gate wraps a handler and lets a request through only when its Host,
 * Origin and Sec-Fetch-Site headers point to this machine and port. Listed pages also need a
 * cookie, which is handed out in exchange for the launch key in the address. Paths holding "/api/"
 * then go to the handler with the body unread, and their reply passes through activeGuard, which
 * keeps markup from running as a page of the program; for other paths the body is read first. The
 * remaining functions are separate checks on text, addresses and paths.
 */
#include "platform/gate.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "platform/http.h"
#include "platform/secure.h"
#include "platform/text.h"

namespace brinmar {
namespace {

constexpr std::string_view kDenied =
    "Brinmar: откройте программу ярлыком на рабочем столе или командой brinmar.\r\n"
    "Brinmar: open the program from its desktop entry or with the brinmar command.\r\n";

// The sandbox list has neither allow-scripts nor allow-same-origin, so a document sent with it
// runs no script and counts as a foreign origin, unable to use the program's cookies or storage.
// Adding both would undo that. Windows it opens are free of the sandbox.
constexpr std::string_view kSandbox =
    "sandbox allow-popups allow-popups-to-escape-sandbox allow-modals allow-downloads; "
    "default-src 'none'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; frame-ancestors 'self'";

// Both are views into the text that was split and must not outlive it.
struct HostPort {
  std::string_view host, port;
};

// Host and port of "host:port" or "[v6]:port"; none when the text has no port or does not
// split cleanly (several colons outside brackets, stray brackets).
std::optional<HostPort> splitHostPort(std::string_view s) {
  // The last colon is the one before the port. "[::1]:80" gives "::1" and "80"; "::1:80" is
  // refused, since the host left over still holds colons. "localhost:" passes with an empty port,
  // which callers comparing the port then refuse.
  const size_t colon = s.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host, port = s.substr(colon + 1);
  if (!s.empty() && s.front() == '[') {
    const size_t close = s.find(']');
    if (close == std::string_view::npos || close + 1 != colon) return std::nullopt;
    host = s.substr(1, close - 1);
  } else {
    host = s.substr(0, colon);
    if (host.find(':') != std::string_view::npos) return std::nullopt;
  }
  if (host.find_first_of("[]") != std::string_view::npos ||
      port.find_first_of("[]") != std::string_view::npos)
    return std::nullopt;
  return HostPort{host, port};
}

// `scheme` is a copy of its own, while `host` points into the parsed text.
struct URLParts {
  std::string scheme;     // lower case
  std::string_view host;  // with its port, without user information
};

// The scheme and authority of an absolute URL; none when the text has no scheme.
std::optional<URLParts> parseURL(std::string_view u) {
  size_t i = 0;
  while (i < u.size() && (std::isalnum(static_cast<unsigned char>(u[i])) || u[i] == '+' ||
                          u[i] == '-' || u[i] == '.'))
    ++i;
  if (i == 0 || i >= u.size() || u[i] != ':' || !std::isalpha(static_cast<unsigned char>(u[0])))
    return std::nullopt;
  // The length is given because the set starts with a zero byte, which would otherwise end the
  // literal. Such bytes are refused anywhere in the text, not just in the authority.
  if (u.find_first_of(std::string_view("\0\r\n ", 4)) != std::string_view::npos)
    return std::nullopt;
  URLParts out{asciiLower(u.substr(0, i)), {}};
  std::string_view rest = u.substr(i + 1);
  // A URL without an authority, such as "mailto:x", succeeds with an empty host, so callers must
  // check the host where it matters.
  if (!rest.starts_with("//")) return out;
  rest.remove_prefix(2);
  std::string_view auth = rest.substr(0, rest.find_first_of("/?#"));
  // The last "@" ends the user information: "localhost@other:80" names the host "other", and a
  // check that looked at the start would take it for this machine.
  if (size_t at = auth.rfind('@'); at != std::string_view::npos) auth.remove_prefix(at + 1);
  out.host = auth;
  return out;
}

// A host without a port makes splitHostPort fail, so that case is handled here: "[::1]" gives
// "::1", and "localhost" comes back as it is.
std::string_view hostOnly(std::string_view hostport) {
  if (auto hp = splitHostPort(hostport)) return hp->host;
  if (hostport.size() >= 2 && hostport.front() == '[' && hostport.back() == ']')
    return hostport.substr(1, hostport.size() - 2);
  return hostport;
}

bool loopbackIP(std::string_view host) {
  // inet_pton needs a terminated string, which a view does not promise.
  const std::string h(host);
  unsigned char b[16];
  // The bytes are in network order, so b[0] is the first number and the whole 127.x.x.x range
  // counts. For IPv6 only ::1 does; an IPv4 address mapped into IPv6 does not. Names are not
  // resolved.
  if (::inet_pton(AF_INET, h.c_str(), b) == 1) return b[0] == 127;
  if (::inet_pton(AF_INET6, h.c_str(), b) == 1) {
    for (int i = 0; i < 15; ++i)
      if (b[i] != 0) return false;
    return b[15] == 1;
  }
  return false;
}

// The first cookie of that name in the request's Cookie headers.
std::optional<std::string> cookieValue(const httplib::Request& req, std::string_view name) {
  const size_t n = req.get_header_value_count("Cookie");
  for (size_t k = 0; k < n; ++k) {
    const std::string line = req.get_header_value("Cookie", k);
    std::string_view rest = line;
    while (!rest.empty()) {
      const size_t semi = rest.find(';');
      std::string_view part = trimSpace(rest.substr(0, semi));
      // Moved on before the checks below, so that `continue` goes to the next pair; after the last
      // one `rest` is empty and the loop ends.
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      const size_t eq = part.find('=');
      if (eq == std::string_view::npos || trimSpace(part.substr(0, eq)) != name) continue;
      std::string_view v = trimSpace(part.substr(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      return std::string(v);
    }
  }
  return std::nullopt;
}

// Lets through tab, line feed, form feed, carriage return, escape and everything from 0x20 up.
// Bytes of 0x80 and more pass too, so UTF-8 text is not taken for binary.
bool isTextByte(unsigned char c) {
  return !(c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F));
}

// An HTML signature: the tag name in any case, then a blank or ">".
bool htmlSig(std::string_view data, std::string_view sig) {
  if (data.size() < sig.size() + 1) return false;
  for (size_t i = 0; i < sig.size(); ++i) {
    char c = data[i];
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (c != sig[i]) return false;
  }
  const char next = data[sig.size()];
  return next == ' ' || next == '>';
}

// The value of the page cookie for this process: random, so the launch key never leaves the
// program and a cookie seen by another local server opens no later process.
const std::string& sessionValue() {
  // Made once, at the first call, even when several threads come together; all gates of the
  // process share it.
  static const std::string v = hexEncode(randomBytes(32));
  return v;
}

}  // namespace

bool LocalHost(std::string_view host, int port) {
  std::string_view h = host, p;
  // A port, when given, must match as text, so "localhost:08080" fails for 8080, and with a port
  // of 0 or less no host with a port passes. A host without a port is accepted. "[::1]:80" is cut
  // at its first colon and fails.
  if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    h = host.substr(0, colon);
    p = host.substr(colon + 1);
    if (port <= 0 || p != std::to_string(port)) return false;
  }
  return h == "127.0.0.1" || h == "localhost";
}

bool constEq(std::string_view a, std::string_view b) {
  // Only the length shows in the timing; CRYPTO_memcmp does not stop at the first difference. Two
  // empty texts are equal, so a caller must rule out an empty key itself, as Gate does.
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool originOK(std::string_view origin, int port) {
  // Browsers leave Origin out of many plain requests, so its absence proves nothing and passes.
  // The literal "null" that sandboxed documents send has no scheme and is refused below, as is an
  // origin without a port.
  if (origin.empty()) return true;
  auto u = parseURL(origin);
  if (!u || u->scheme != "http") return false;
  auto hp = splitHostPort(u->host);
  return hp && (hp->host == "127.0.0.1" || hp->host == "localhost") &&
         hp->port == std::to_string(port);
}

void gateDenied(httplib::Response& res, const httplib::Request&) {
  putHeader(res, "Cache-Control", "no-store");
  // The headers are a multimap: an earlier type is taken out first so that two cannot stand side
  // by side.
  res.headers.erase("Content-Type");
  res.status = 403;
  res.set_content(std::string(kDenied), "text/plain; charset=utf-8");
}

bool activeContent(std::string_view contentType) {
  static const std::set<std::string, std::less<>> kActive = {"text/html",
                                                             "text/xml",
                                                             "text/xsl",
                                                             "text/vtt",
                                                             "text/javascript",
                                                             "text/ecmascript",
                                                             "application/xml",
                                                             "application/xhtml+xml",
                                                             "application/rdf+xml",
                                                             "application/xslt+xml",
                                                             "application/javascript",
                                                             "application/ecmascript",
                                                             "application/x-javascript",
                                                             "application/mathml+xml",
                                                             "image/svg+xml",
                                                             "multipart/x-mixed-replace"};
  // Parameters and case are dropped: "Text/HTML; charset=utf-8" is looked up as "text/html". The
  // suffix test catches XML types not listed, such as "application/atom+xml".
  const std::string t = asciiLower(trimSpace(contentType.substr(0, contentType.find(';'))));
  return kActive.contains(t) || t.ends_with("+xml");
}

// Tests run from the most specific to the most general and the first match wins. Only the first
// 512 bytes count. Leading blanks are skipped for HTML and XML alone; the other signatures must
// stand at the very start. Empty data ends as plain text.
std::string detectContentType(std::string_view data) {
  if (data.size() > 512) data = data.substr(0, 512);
  std::string_view ws = data;
  while (!ws.empty() &&
         (ws[0] == '\t' || ws[0] == '\n' || ws[0] == '\f' || ws[0] == '\r' || ws[0] == ' '))
    ws.remove_prefix(1);
  static const std::string_view kHTML[] = {"<!DOCTYPE HTML",
                                           "<HTML",
                                           "<HEAD",
                                           "<SCRIPT",
                                           "<IFRAME",
                                           "<H1",
                                           "<DIV",
                                           "<FONT",
                                           "<TABLE",
                                           "<A",
                                           "<STYLE",
                                           "<TITLE",
                                           "<B",
                                           "<BODY",
                                           "<BR",
                                           "<P",
                                           "<!--"};
  for (std::string_view sig : kHTML)
    if (htmlSig(ws, sig)) return "text/html; charset=utf-8";
  if (ws.starts_with("<?xml")) return "text/xml; charset=utf-8";
  struct Magic {
    std::string_view sig, type;
  };
  // Signatures that begin with a zero byte carry their length, as a plain literal would become an
  // empty view, and every text starts with that.
  static const Magic kMagic[] = {
      {"%PDF-", "application/pdf"},
      {"%!PS-Adobe-", "application/postscript"},
      {"\xFE\xFF", "text/plain; charset=utf-16be"},
      {"\xFF\xFE", "text/plain; charset=utf-16le"},
      {"\xEF\xBB\xBF", "text/plain; charset=utf-8"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {"\x89PNG\r\n\x1A\n", "image/png"},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"BM", "image/bmp"},
      {std::string_view("\x00\x00\x01\x00", 4), "image/x-icon"},
      {"PK\x03\x04", "application/zip"},
      {"\x1F\x8B\x08", "application/x-gzip"},
      {"Rar!\x1A\x07", "application/x-rar-compressed"},
      {"wOFF", "font/woff"},
      {"wOF2", "font/woff2"},
      {std::string_view("\x00\x61\x73\x6D", 4), "application/wasm"},
  };
  for (const Magic& m : kMagic)
    if (data.starts_with(m.sig)) return std::string(m.type);
  // Bytes 4 to 7 hold the RIFF length, which differs from file to file, so the two marks are
  // compared apart.
  if (data.size() >= 12 && data.starts_with("RIFF") && data.substr(8, 4) == "WEBP")
    return "image/webp";
  for (unsigned char c : data)
    if (!isTextByte(c)) return "application/octet-stream";
  return "text/plain; charset=utf-8";
}

// Must run after the handler, since it judges the type and status the handler left. An
// X-Frame-Options the handler chose is kept.
void activeGuard(httplib::Response& res) {
  if (!res.has_header("X-Frame-Options")) res.set_header("X-Frame-Options", "SAMEORIGIN");
  std::string type = res.get_header_value("Content-Type");
  if (type.empty()) {
    // A status set before any type is the header written first: the type stays unknown.
    // A body written without either is sniffed.
    const bool bodyFirst = res.status == -1 && !res.body.empty();
    if (bodyFirst) {
      type = detectContentType(res.body);
      // Nobody declared this body to be markup, so a reply that starts with "<html>" is shown as
      // text rather than run as a page.
      if (activeContent(type)) type = "text/plain; charset=utf-8";
      putHeader(res, "Content-Type", type);
      return;
    }
    // With the type unknown, the reply gets both the type that browsers download and the sandbox.
    putHeader(res, "Content-Type", "application/octet-stream");
    putHeader(res, "Content-Security-Policy", std::string(kSandbox));
    return;
  }
  if (activeContent(type)) putHeader(res, "Content-Security-Policy", std::string(kSandbox));
}

void securityHeaders(httplib::Response& res) {
  putHeader(res, "X-Content-Type-Options", "nosniff");
  // Also keeps the launch key, which arrives in the address, out of the Referer header of later
  // requests.
  putHeader(res, "Referrer-Policy", "no-referrer");
  putHeader(res, "Cross-Origin-Resource-Policy", "same-origin");
}

Handler Gate(Handler next, GateOptions opt) {
  struct Shared {
    Handler next;
    std::string key;
    int port;
    std::set<std::string, std::less<>> pages;
    std::string cookie;
  };
  // Copies of the returned handler share this one object. It is const after this point, so
  // requests on several threads read it without a lock.
  auto g = std::make_shared<const Shared>(
      Shared{std::move(next), opt.Key, opt.Port,
             std::set<std::string, std::less<>>(opt.Pages.begin(), opt.Pages.end()),
             "bxk" + std::to_string(opt.Port)});
  return [g](const httplib::Request& req, httplib::Response& res) {
    // Set first, so that the refusals below carry these headers too.
    securityHeaders(res);
    auto forbidden = [&res] {
      res.status = 403;
      res.headers.erase("Content-Type");
      res.set_content("forbidden\n", "text/plain; charset=utf-8");
    };
    if (req.get_header_value_count("Host") > 1) {  // which one a proxy or cache reads is unknown
      res.status = 400;
      res.headers.erase("Content-Type");
      res.set_content("bad request\n", "text/plain; charset=utf-8");
      return;
    }
    if (!LocalHost(req.get_header_value("Host"), g->port)) return forbidden();
    if (!originOK(req.get_header_value("Origin"), g->port)) return forbidden();
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    // Clients that are not browsers send no such header and pass; "none" means the user opened the
    // address directly. "same-site" is refused because a site ignores the port, so a page of
    // another server on localhost would count as one.
    if (!site.empty() && site != "none" && site != "same-origin") return forbidden();

    // An empty key turns this block off. Paths are compared whole, and those not listed go on
    // without a cookie being asked for.
    if (!g->key.empty() && g->pages.contains(req.path)) {
      const std::string k = req.has_param("k") ? req.get_param_value("k") : std::string();
      if (!k.empty()) {
        // A wrong key is refused even when the request carries a good cookie; an empty "k=" counts
        // as no key.
        if (!constEq(k, g->key)) return gateDenied(res, req);
        res.set_header("Set-Cookie",
                       g->cookie + "=" + sessionValue() + "; Path=/; HttpOnly; SameSite=Strict");
        putHeader(res, "Cache-Control", "no-store");
        // The redirect repeats the query without the key, so the key does not stay in the address
        // bar: "k=...&b=2&a=1" becomes "a=1&b=2".
        std::string query;
        for (const auto& [name, value] : req.params) {  // a multimap: names sorted
          if (name == "k") continue;
          if (!query.empty()) query += '&';
          query += queryEscape(name) + "=" + queryEscape(value);
        }
        putHeader(res, "Location", query.empty() ? req.path : req.path + "?" + query);
        // After a 303 the browser asks for the new address with GET, now sending the cookie just
        // set.
        res.status = 303;
        return;
      }
      auto c = cookieValue(req, g->cookie);
      // The value changes with each process, so a page left open over a restart is refused until
      // it is opened with the key again.
      if (!c || !constEq(*c, sessionValue())) return gateDenied(res, req);
    }

    // API routes read their body after their own checks (guardRoute); the rest here.
    if (req.path.find("/api/") == std::string::npos) {
      // Lives in this frame, so the request the handler gets is valid only until it returns.
      std::optional<httplib::Request> full;
      if (!bodyInto(full, req, res, kBodyLimit)) return;
      return g->next(full ? *full : req, res);
    }
    g->next(req, res);
    activeGuard(res);
  };
}

// Puts an apostrophe before a cell that a spreadsheet could take for a formula, but leaves signed
// numbers alone. "-1,5" is tested as "-1.5" and stays; "+7 999" stops parsing at the blank and
// "=1+1" at once, so both get the apostrophe. Quoting for the CSV format itself is left to the
// caller.
std::string CSVSafe(std::string_view cell) {
  if (cell.empty()) return std::string(cell);
  const char c = cell.front();
  if (c != '=' && c != '+' && c != '-' && c != '@' && c != '\t' && c != '\r')
    return std::string(cell);
  std::string num(cell);
  for (char& ch : num)
    if (ch == ',') ch = '.';
  std::string_view s = num;
  // from_chars takes no leading plus, so it is removed for the test only. "+-5" would then read as
  // -5, hence the "x", which fails to parse.
  if (s.starts_with('+')) {
    s.remove_prefix(1);
    if (s.starts_with('-')) s = "x";  // one sign only
  }
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must fill the whole cell: "-1+2" parses as -1 and stops early, so it counts as a
  // formula. A value out of range sets `ec` and is not taken for a number either.
  const bool number = !s.empty() && ec == std::errc{} && end == s.data() + s.size() &&
                      !(s.starts_with("-") && s.size() > 1 && s[1] == '+');
  return number ? std::string(cell) : "'" + std::string(cell);
}

// https passes for any host, plain http only where the traffic stays on this machine: "localhost",
// 127.x.x.x or ::1. Other schemes and text without one fail.
bool secureRemote(std::string_view url) {
  if (url.empty()) return false;
  auto u = parseURL(url);
  if (!u) return false;
  if (u->scheme == "https") return true;
  if (u->scheme != "http") return false;
  const std::string_view h = hostOnly(u->host);
  return h == "localhost" || loopbackIP(h);
}

bool insideDir(std::string_view path, std::string_view dir) {
  if (path.empty() || dir.empty()) return false;
  // Resolves links and ".." to the real path, so a link inside `dir` that leads out of it counts
  // as outside. It fails for a path that does not exist, and the answer is then false. realpath
  // allocates the result with malloc, hence the free.
  auto real = [](std::string_view p) -> std::optional<std::string> {
    std::unique_ptr<char, decltype(&std::free)> r(::realpath(std::string(p).c_str(), nullptr),
                                                  &std::free);
    if (!r) return std::nullopt;
    return std::string(r.get());
  };
  const auto p = real(path), d = real(dir);
  if (!p || !d) return false;
  if (*p == *d) return true;
  // The closing slash keeps "/a/bc" from counting as inside "/a/b". The root already ends with
  // one, and a second would match nothing.
  const std::string base = d->ends_with('/') ? *d : *d + "/";
  return p->starts_with(base);
}

}  // namespace brinmar
