#include "sources/pal.h"

#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <charconv>

#include "core/clock.h"
#include "core/store.h"
#include "platform/base64.h"
#include "platform/log.h"
#include "platform/net_post.h"
#include "platform/regex.h"
#include "platform/secret.h"
#include "platform/secure.h"
#include "platform/text.h"

namespace brinmar {
namespace {

constexpr const char* kClientID = "pal4VesselWeb";
constexpr const char* kSilent = "/Home/Templates/SilentLogin.html";
constexpr auto kLoginTimeout = std::chrono::seconds(60);
constexpr auto kCallTimeout = std::chrono::seconds(90);

// The HTML entities a login page uses: the XML five, &nbsp; and numeric references.
std::string decodeEntities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    const size_t semi = s.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) {
      out.push_back('&');
      continue;
    }
    const std::string_view name = s.substr(i + 1, semi - i - 1);
    uint32_t cp = 0;
    if (name == "amp")
      cp = '&';
    else if (name == "lt")
      cp = '<';
    else if (name == "gt")
      cp = '>';
    else if (name == "quot")
      cp = '"';
    else if (name == "apos")
      cp = '\'';
    else if (name == "nbsp")
      cp = 0xa0;
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      auto [p, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      if (ec != std::errc{} || p != digits.data() + digits.size() || cp == 0 || cp > 0x10ffff)
        cp = 0;
    }
    if (cp == 0) {
      out.push_back('&');
      continue;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
    i = semi;
  }
  return out;
}

std::string percentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() + 0 && hexValue(s[i + 1]) >= 0 &&
               hexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The first value of `name` in a query text.
std::string queryValue(std::string_view query, std::string_view name) {
  for (size_t at = 0; at <= query.size();) {
    size_t amp = query.find('&', at);
    if (amp == std::string_view::npos) amp = query.size();
    const std::string_view pair = query.substr(at, amp - at);
    const size_t eq = pair.find('=');
    if (percentDecode(pair.substr(0, eq)) == name)
      return eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1));
    at = amp + 1;
  }
  return {};
}

// Form encoding with the keys in the order given.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& kv) {
  std::string out;
  for (const auto& [k, v] : kv) {
    if (!out.empty()) out.push_back('&');
    out += queryEscape(k) + "=" + queryEscape(v);
  }
  return out;
}

bool isSilent(std::string_view url) {
  auto p = urlParts(url);
  return p && asciiLower(p->path) == asciiLower(kSilent);
}

// scheme://host[:port], host in lower case; "" when it does not read.
std::string originOf(std::string_view url) {
  auto p = urlParts(url);
  if (!p) return {};
  return p->scheme + "://" + asciiLower(p->host) + (p->port.empty() ? "" : ":" + p->port);
}

std::string hostOf(std::string_view url) {
  auto p = urlParts(url);
  return p ? asciiLower(p->host) : std::string();
}

std::string sha256(std::string_view s) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), md);
  return std::string(reinterpret_cast<const char*>(md), sizeof md);
}

BErr netErr(const BErr& e) { return BErr{.code = "pal_net", .detail = errText(e)}; }

template <typename T>
void putNonEmpty(Json& j, const char* k, const T& v) {
  if (!v.empty()) j[k] = v;
}

}  // namespace

Result<bool> palRedirects::operator()(const std::string& to, bool withBody) {
  if (isSilent(to)) return false;
  auto from = urlParts(at);
  auto next = urlParts(to);
  if (!next) return fail("pal_page", to);
  if (from && from->scheme == "https" && next->scheme != "https")
    return fail("pal_page", next->scheme + "://" + asciiLower(next->host));
  if (withBody && originOf(to) != bodyOrigin) return fail("pal_page", hostOf(to));
  if (followed == kMax) return fail("pal_net", "too many redirects");
  ++followed;
  at = to;
  return true;
}

void to_json(Json& j, const PALConfig& c) {
  j = jobject(7);
  putText(j, "system", c.system);
  putText(j, "base", c.base);
  putText(j, "user", c.user);
  putText(j, "mode", c.mode);
  putText(j, "refresh", c.refresh);
  j["auto"] = c.autoRead;
  if (c.noCopy) j["noCopy"] = true;
}

void from_json(const Json& j, PALConfig& c) {
  jread(j, "system", c.system);
  jread(j, "base", c.base);
  jread(j, "user", c.user);
  jread(j, "mode", c.mode);
  jread(j, "refresh", c.refresh);
  jread(j, "auto", c.autoRead);
  jread(j, "noCopy", c.noCopy);
}

void to_json(Json& j, const PMSSystem& s) {
  j = Json{{"id", s.id}, {"name", s.name}, {"vendor", s.vendor}, {"direct", s.direct}};
}

const std::vector<PMSSystem>& pmsSystems() {
  static const std::vector<PMSSystem> t = {
      {"pal4", "PAL 4 / BSM PAL", "MariApps", true},
      {"amos", "AMOS", "SpecTec / IFS", false},
      {"shipnet", "ShipNet One", "ShipNet", false},
      {"danaos", "Danaos ERP / Planned Maintenance", "Danaos", false},
      {"starips", "STAR IPS", "Star Information Systems", false},
      {"bass", "BASSnet", "BASS", false},
      {"mespas", "MESPAS", "MESPAS", false},
      {"cfm", "Cloud Fleet Manager", "Hanseaticsoft (Lloyd's Register)", false},
      {"dnv", "ShipManager", "DNV", false},
      {"other", "Другая система / Other", "", false},
  };
  return t;
}

const std::string* palForm::field(std::string_view name) const {
  for (const auto& [k, v] : fields)
    if (k == name) return &v;
  return nullptr;
}

std::map<std::string, std::string> palAttrs(std::string_view tag) {
  static const Regex re(R"re(([a-zA-Z_:-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re");
  std::map<std::string, std::string> out;
  for (const Match& m : re.findAll(tag)) {
    const std::string_view v = m.has(2) ? m[2] : m.has(3) ? m[3] : m[4];
    out[asciiLower(m[1])] = decodeEntities(v);
  }
  return out;
}

std::vector<palForm> palForms(std::string_view page) {
  static const Regex formRe(R"((?is)<form\b([^>]*)>(.*?)</form>)");
  static const Regex inputRe(R"((?is)<input\b([^>]*)>)");
  static const Regex selectRe(R"((?is)<select\b([^>]*)>(.*?)</select>)");
  static const Regex optionRe(R"((?is)<option\b([^>]*)>(.*?)</option>)");
  static const Regex tagRe(R"((?s)<[^>]+>)");
  std::vector<palForm> forms;
  for (const Match& fm : formRe.findAll(page)) {
    palForm f;
    auto fa = palAttrs(fm[1]);
    f.id = fa["id"];
    f.action = fa["action"];
    auto setField = [&f](const std::string& name, std::string value) {
      for (auto& [k, v] : f.fields)
        if (k == name) {
          v = std::move(value);
          return;
        }
      f.fields.emplace_back(name, std::move(value));
    };
    const std::string_view body = fm[2];
    for (const Match& im : inputRe.findAll(body)) {
      auto a = palAttrs(im[1]);
      const std::string type = asciiLower(a["type"]);
      if (a["name"].empty() || type == "submit" || type == "button" || type == "checkbox" ||
          type == "radio")
        continue;
      setField(a["name"], a["value"]);
    }
    for (const Match& sm : selectRe.findAll(body)) {
      auto a = palAttrs(sm[1]);
      if (asciiLower(a["name"]) != "username") continue;
      for (const Match& om : optionRe.findAll(sm[2])) {
        auto oa = palAttrs(om[1]);
        if (oa["value"].empty()) continue;
        f.roles.emplace_back(oa["value"],
                             std::string(trimSpace(decodeEntities(tagRe.replaceAll(om[2], "")))));
      }
      setField("UserName", "");
    }
    forms.push_back(std::move(f));
  }
  return forms;
}

std::string palPageError(std::string_view page) {
  static const Regex elRe(R"((?is)<(?:div|span|li|p)\b([^>]*)>(.*?)</(?:div|span|li|p)\s*>)");
  static const Regex classRe(R"re((?i)\bclass\s*=\s*"([^"]*)")re");
  static const Regex tagRe(R"((?s)<[^>]+>)");
  static const Regex titleRe(R"((?is)<title>(.*?)</title>)");
  for (const Match& m : elRe.findAll(page)) {
    auto c = classRe.find(m[1]);
    if (!c) continue;
    const std::string_view cls = (*c)[1];
    if (cls.find("error") == std::string_view::npos &&
        cls.find("danger") == std::string_view::npos &&
        cls.find("validation-summary") == std::string_view::npos)
      continue;
    const std::string text = palSqueeze(decodeEntities(tagRe.replaceAll(m[2], " ")));
    if (!text.empty() && text.size() < 300) return text;
  }
  if (auto t = titleRe.find(page)) return std::string(trimSpace(decodeEntities((*t)[1])));
  return {};
}

Result<std::string> palBase(std::string_view text) {
  std::string s(trimSpace(text));
  if (s.empty()) return fail("pal_base");
  if (s.find("://") == std::string::npos) s = "http://" + s;
  auto p = urlParts(s);
  if (!p || p->host.empty()) return fail("pal_base", s);
  const bool v6 = p->host.find(':') != std::string::npos && !p->host.starts_with("[");
  return p->scheme + "://" + (v6 ? "[" + p->host + "]" : p->host) +
         (p->port.empty() ? "" : ":" + p->port);
}

std::string randToken(size_t n) { return base64URLEncode(randomBytes(n)); }

std::map<std::string, std::string> jwtClaims(std::string_view token) {
  std::map<std::string, std::string> out;
  const size_t dot = token.find('.');
  if (dot == std::string_view::npos) return out;
  std::string_view part = token.substr(dot + 1);
  part = part.substr(0, part.find('.'));
  while (part.ends_with("=")) part.remove_suffix(1);
  std::string b64(part);
  std::replace(b64.begin(), b64.end(), '-', '+');
  std::replace(b64.begin(), b64.end(), '_', '/');
  while (b64.size() % 4) b64.push_back('=');
  auto raw = base64Decode(b64);
  if (!raw) return out;
  auto j = jsonParse(*raw);
  if (!j || !j->is_object()) return out;
  for (const auto& [k, v] : j->items())
    if (v.is_string()) out[k] = v.get<std::string>();
  return out;
}

// ---- the service ----

palSvc::palSvc() {
  loadJSON("pal.json", cfg);
  PALData d;
  loadJSON("pal_data.json", d);
  if (!d.at.isZero()) data = std::move(d);
}

palSvc::~palSvc() { stop(); }

Time palSvc::sysNow() const {
  return clock ? clock() : Time::fromSys(std::chrono::system_clock::now());
}

void palSvc::saveCfg() {
  if (auto st = saveJSON("pal.json", cfg); !st) logf("save pal.json: {}", errText(st.error()));
}

Status palSvc::SetSystem(std::string_view id) {
  if (!id.empty() && std::none_of(pmsSystems().begin(), pmsSystems().end(),
                                  [&](const PMSSystem& s) { return s.id == id; }))
    return fail("bad_request", "system");
  std::lock_guard lock(mu);
  if (cfg.system != id) {
    cfg = PALConfig{.system = std::string(id)};
    access.clear();
    exp = Time{};
    err.clear();
  }
  saveCfg();
  return {};
}

Status palSvc::direct() {
  std::string sys;
  {
    std::lock_guard lock(mu);
    sys = cfg.system;
  }
  for (const PMSSystem& s : pmsSystems())
    if (s.id == sys && s.direct) return {};
  return fail("pms_nodirect", sys);
}

namespace {

// A sign-in request as its own client: the chain's cookies, 60 s, redirects by palRedirects.
void signInClient(NetReq& req, std::shared_ptr<NetCookies> jar, std::string bodyOrigin) {
  req.timeout = kLoginTimeout;
  req.follow = true;
  req.guard = false;
  req.maxRedirects = palRedirects::kMax;
  req.cookies = std::move(jar);
  req.onRedirect = palRedirects{.at = req.url, .bodyOrigin = std::move(bodyOrigin)};
}

// The policy's own refusals keep their code; a transport failure is "pal_net".
BErr signInErr(const BErr& e) { return e.code.starts_with("pal_") ? e : netErr(e); }

// The login page of one sign-in, with the cookies its client gathered.
struct LoginPage {
  std::shared_ptr<NetCookies> jar;
  std::string page, url, verifier, redirect;
};

Result<LoginPage> openLogin(const std::string& base) {
  LoginPage lp{.jar = std::make_shared<NetCookies>()};
  lp.verifier = randToken(32);
  lp.redirect = base + kSilent;
  const std::vector<std::pair<std::string, std::string>> q = {
      {"client_id", kClientID},
      {"code_challenge", base64URLEncode(sha256(lp.verifier))},
      {"code_challenge_method", "S256"},
      {"nonce", randToken(12)},
      {"redirect_uri", lp.redirect},
      {"response_type", "code"},
      {"scope", "openid profile api1.read offline_access"},
      {"state", randToken(12)},
  };
  NetReq req{.method = "GET",
             .url = base + "/IdentityPALApp/connect/authorize?" + formEncode(q),
             .maxBody = 4 << 20};
  signInClient(req, lp.jar, "");
  auto r = httpSend(req);
  if (!r) return std::unexpected(signInErr(r.error()));
  if (r->status != 200)
    return fail("pal_net", "HTTP " + std::to_string(r->status) + " " + palPageError(r->body));
  lp.page = std::move(r->body);
  lp.url = r->url;
  return lp;
}

}  // namespace

Result<std::vector<std::pair<std::string, std::string>>> palSvc::Roles(std::string_view baseText) {
  if (auto st = direct(); !st) return std::unexpected(st.error());
  auto base = palBase(baseText);
  if (!base) return std::unexpected(base.error());
  auto lp = openLogin(*base);
  if (!lp) return std::unexpected(lp.error());
  for (const palForm& f : palForms(lp->page))
    if (!f.roles.empty()) return f.roles;
  return std::vector<std::pair<std::string, std::string>>{};
}

Result<palTok> palSvc::token(const std::string& base, const std::string& form) {
  auto r = httpSend(NetReq{.url = base + "/IdentityPALApp/connect/token",
                           .headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                                       {"Accept", "application/json"}},
                           .body = form,
                           .timeout = kCallTimeout,
                           .guard = false,
                           .maxBody = 1 << 20});
  if (!r) return std::unexpected(netErr(r.error()));
  palTok t;
  if (auto j = jsonParse(r->body); j && j->is_object()) {
    auto str = [&](const char* k, std::string& out) {
      if (auto it = j->find(k); it != j->end() && it->is_string()) out = it->get<std::string>();
    };
    str("access_token", t.access_token);
    str("refresh_token", t.refresh_token);
    str("error", t.error);
    str("error_description", t.error_description);
    if (auto it = j->find("expires_in"); it != j->end() && it->is_number())
      t.expires_in = static_cast<int64_t>(it->get<double>());
  }
  if (!t.access_token.empty()) {
    if (t.expires_in <= 0) t.expires_in = 3600;
    return t;
  }
  if (t.error == "invalid_grant") return fail("pal_relogin", t.error_description);
  if (!t.error.empty()) return fail("pal_login", t.error);
  return fail("pal_login", "HTTP " + std::to_string(r->status));
}

Status palSvc::Login(std::string_view baseText, std::string_view userText, std::string_view pass,
                     std::string_view modeText) {
  Status st = signIn(baseText, userText, pass, modeText);
  // A login page may echo what was typed; its text reaches the status and the reply.
  if (!st && !pass.empty())
    for (size_t at; (at = st.error().detail.find(pass)) != std::string::npos;)
      st.error().detail.replace(at, pass.size(), "***");
  return st;
}

Status palSvc::signIn(std::string_view baseText, std::string_view userText, std::string_view pass,
                      std::string_view modeText) {
  if (auto st = direct(); !st) return st;
  auto base = palBase(baseText);
  if (!base) return std::unexpected(base.error());
  const std::string user(trimSpace(userText));
  if (user.empty() || pass.empty()) return fail("pal_need");
  const std::string mode = modeText == "role" ? "role" : "seafarer";
  auto lp = openLogin(*base);
  if (!lp) return std::unexpected(lp.error());

  const std::vector<palForm> forms = palForms(lp->page);
  const palForm* pick = nullptr;
  for (const palForm& f : forms) {
    if (!f.field("Password") && !f.field("UserName")) continue;
    if ((mode == "role") == !f.roles.empty()) {
      pick = &f;
      break;
    }
  }
  for (const palForm& f : forms)
    if (!pick && (f.field("Password") || f.field("UserName"))) pick = &f;
  if (!pick) return fail("pal_page", palPageError(lp->page));

  // The password goes only to the origin of a login page on the PAL4 address's host.
  std::string action = lp->url;
  if (!pick->action.empty())
    if (auto a = urlResolve(lp->url, pick->action)) action = *a;
  const std::string baseHost = hostOf(*base);
  if (hostOf(lp->url) != baseHost) return fail("pal_page", hostOf(lp->url));
  if (originOf(action) != originOf(lp->url)) {
    const std::string h = hostOf(action);
    return fail("pal_page", h.empty() ? action : h);
  }

  std::vector<std::pair<std::string, std::string>> kv = pick->fields;
  auto set = [&kv](const std::string& k, std::string v) {
    for (auto& [name, value] : kv)
      if (name == k) {
        value = std::move(v);
        return;
      }
    kv.emplace_back(k, std::move(v));
  };
  set("UserName", user);
  set("Password", std::string(pass));
  if (mode == "role") {
    set("Tab", "Role");
    set("action", "LOG IN");
  } else {
    set("Tab", "Seafarer");
  }
  NetReq post{.url = action,
              .headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                          {"Origin", *base},
                          {"Referer", lp->url}},
              .body = formEncode(kv),
              .maxBody = 4 << 20};
  signInClient(post, lp->jar, originOf(action));
  auto r = httpSend(post);
  if (!r) return std::unexpected(signInErr(r.error()));
  std::string code;
  if (const std::string loc = r->header("Location"); !loc.empty()) {
    auto to = urlResolve(r->url, loc);
    if (to && isSilent(*to)) {
      const std::string q = urlParts(*to) ? urlParts(*to)->query : "";
      if (const std::string e = queryValue(q, "error"); !e.empty())
        return fail("pal_login", e + " " + queryValue(q, "error_description"));
      code = queryValue(q, "code");
    }
  }
  if (code.empty()) {
    std::string why = palPageError(r->body);
    if (why.empty()) why = "HTTP " + std::to_string(r->status);
    return fail("pal_login", why);
  }
  auto tok = token(*base, formEncode({{"grant_type", "authorization_code"},
                                      {"code", code},
                                      {"redirect_uri", lp->redirect},
                                      {"client_id", kClientID},
                                      {"code_verifier", lp->verifier}}));
  if (!tok) return std::unexpected(tok.error());
  {
    std::lock_guard lock(mu);
    cfg.system = "pal4";
    cfg.base = *base;
    cfg.user = user;
    cfg.mode = mode;
    cfg.refresh = protectSecret(tok->refresh_token);
    if (!cfg.autoRead && !data) cfg.autoRead = true;
    access = tok->access_token;
    exp = sysNow().add(std::chrono::seconds(tok->expires_in));
    err.clear();
    saveCfg();
  }
  logf("pal: signed in to {} as {} ({})", *base, user, mode);
  return {};
}

Result<std::pair<std::string, std::string>> palSvc::bearer(bool force) {
  std::string refresh, base, tok;
  Time until;
  {
    std::lock_guard lock(mu);
    refresh = unprotectSecret(cfg.refresh);
    base = cfg.base;
    tok = access;
    until = exp;
  }
  if (!force && !tok.empty() && until.sub(sysNow()) > std::chrono::seconds(120))
    return std::pair{base, tok};
  if (refresh.empty()) return fail("pal_relogin");
  auto t = token(base, formEncode({{"grant_type", "refresh_token"},
                                   {"client_id", kClientID},
                                   {"refresh_token", refresh}}));
  if (!t) {
    if (t.error().code == "pal_relogin") {
      std::lock_guard lock(mu);
      cfg.refresh.clear();
      access.clear();
      exp = Time{};
      saveCfg();
    }
    return std::unexpected(t.error());
  }
  std::lock_guard lock(mu);
  access = t->access_token;
  exp = sysNow().add(std::chrono::seconds(t->expires_in));
  if (!t->refresh_token.empty()) {
    cfg.refresh = protectSecret(t->refresh_token);
    saveCfg();
  }
  return std::pair{base, access};
}

Result<Json> palSvc::call(std::string_view method, std::string_view path,
                          const std::optional<Json>& body) {
  const std::string p(path);
  const std::string service = p.substr(0, p.find('?'));
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto b = bearer(attempt > 0);
    if (!b) return std::unexpected(b.error());
    NetReq req{.method = std::string(method),
               .url = b->first + "/APIGatewayPALApp/pal4/" + p,
               .headers = {{"Authorization", "Bearer " + b->second},
                           {"Accept", "application/json"},
                           {"servicepath", service}},
               .timeout = kCallTimeout,
               .guard = false,
               .maxBody = size_t(64) << 20};
    if (body) {
      req.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
      req.body = jsonText(*body);
    }
    auto r = httpSend(req);
    if (!r) return std::unexpected(netErr(r.error()));
    if (r->status == 401 && attempt == 0) continue;
    if (r->status != 200) return fail("pal_api", p + ": HTTP " + std::to_string(r->status));
    std::string perr;
    auto j = jsonParse(trimSpace(r->body), &perr);
    if (!j) return fail("pal_api", p + ": " + perr);
    if (j->is_array()) return std::move(*j);
    if (!j->is_object()) return std::move(*j);
    auto flag = [&](const char* k) {
      auto it = j->find(k);
      return it != j->end() && it->is_boolean() && it->get<bool>();
    };
    if (flag("isError") || flag("validationFailed")) {
      auto vm = j->find("validationMessages");
      return fail("pal_api", p + ": " + (vm == j->end() ? std::string("null") : jsonText(*vm)));
    }
    if (auto res = j->find("result"); res != j->end()) return Json(*res);
    return std::move(*j);
  }
  return fail("pal_api", p + ": HTTP 401");
}

void palSvc::Logout() {
  std::lock_guard lock(mu);
  cfg.refresh.clear();
  access.clear();
  exp = Time{};
  err.clear();
  saveCfg();
}

void palSvc::SetAuto(bool on) {
  std::lock_guard lock(mu);
  cfg.autoRead = on;
  saveCfg();
}

void palSvc::SetCopy(bool on) {
  std::lock_guard lock(mu);
  cfg.noCopy = !on;
  saveCfg();
}

bool palSvc::noCopy() {
  std::lock_guard lock(mu);
  return cfg.noCopy;
}

void palSvc::setCopied(std::map<std::string, PALApplied> c, const Time& at) {
  std::lock_guard lock(mu);
  copied = std::move(c);
  copiedAt = at;
}

void palSvc::setErr(const BErr& e) {
  std::lock_guard lock(mu);
  err = errText(e);
}

std::string palSvc::accessTok() {
  std::lock_guard lock(mu);
  return access;
}

std::optional<PALData> palSvc::Data() {
  std::lock_guard lock(mu);
  return data;
}

PALStatus palSvc::status() {
  const Time today = clockLocal(now());
  const std::string t0 = formatDate(today);
  const std::string t7 = formatDate(today.add(std::chrono::days(7)));
  const std::string t30 = formatDate(today.add(std::chrono::days(30)));
  std::lock_guard lock(mu);
  PALStatus s{.cfg = cfg, .linked = !cfg.refresh.empty(), .syncing = syncing};
  s.err = err;
  s.copied = copied;
  if (!copiedAt.isZero()) s.copiedAt = copiedAt;
  if (!data) return s;
  s.at = data->at;
  s.vessel = data->vessel;
  s.errs = data->errs;
  s.voyage = data->voyage;
  s.counts = {{"jobs", int(data->jobs.size())},         {"defects", int(data->defects.size())},
              {"counters", int(data->counters.size())}, {"crew", int(data->crew.size())},
              {"certs", int(data->certs.size())},       {"rest", int(data->rest.size())}};
  for (const PALJob& j : data->jobs) {
    if (j.state == "OVER_DUE" || (!j.due.empty() && j.due < t0))
      ++s.overdue;
    else if (!j.due.empty() && j.due <= t7)
      ++s.dueSoon;
  }
  for (const PALCert& c : data->certs)
    if (!c.expires.empty() && c.expires <= t30) ++s.certsSoon;
  s.openDefects = int(data->defects.size());
  return s;
}

void to_json(Json& j, const PALStatus& s) {
  j = jobject(20);
  j["system"] = s.cfg.system;
  j["systems"] = pmsSystems();
  j["base"] = s.cfg.base;
  putText(j, "user", s.cfg.user);
  putText(j, "mode", s.cfg.mode);
  j["linked"] = s.linked;
  j["auto"] = s.cfg.autoRead;
  j["syncing"] = s.syncing;
  if (s.at) j["at"] = *s.at;
  putText(j, "vessel", s.vessel);
  j["counts"] = s.counts.empty() ? Json::object() : Json(s.counts);
  j["overdue"] = s.overdue;
  j["dueSoon"] = s.dueSoon;
  j["certsSoon"] = s.certsSoon;
  putNonEmpty(j, "errs", s.errs);
  putText(j, "err", s.err);
  j["copy"] = !s.cfg.noCopy;
  putNonEmpty(j, "copied", s.copied);
  if (s.copiedAt) j["copiedAt"] = *s.copiedAt;
  if (s.voyage) j["voyage"] = *s.voyage;
  j["openDefects"] = s.openDefects;
}

namespace {
std::atomic<palSvc*> palTest{nullptr};
}  // namespace

palSvc& palGet() {
  if (palSvc* t = palTest.load()) return *t;
  static palSvc* s = new palSvc();  // lives as long as the process; its loop may still run
  return *s;
}

void setPalForTest(palSvc* s) { palTest.store(s); }

std::string palSqueeze(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace brinmar
