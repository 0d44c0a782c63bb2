#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "core/state.h"
#include "core/store.h"
#include "nav/nav.h"
#include "nav/navpage.h"
#include "platform/base64.h"
#include "platform/encoded.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/mux.h"
#include "platform/packed.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {
namespace {

constexpr size_t kMaxPage = size_t(64) << 20;
constexpr size_t kMaxPlan = size_t(8) << 20;

constexpr std::string_view kPolicy =
    "sandbox allow-scripts allow-downloads allow-modals allow-popups; default-src 'none'; "
    "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data: blob:; font-src "
    "data:; worker-src blob:; connect-src data: blob:; media-src data: blob:; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'self'";

// The page and the land cut out of it: built on first use under mu and kept for the process.
struct Land {
  std::string index;
  std::map<std::string, std::string, std::less<>> tiles;  // key → base64 text
};
// The page as served: without its first manifest and icon links, split after its first
// "<head>", where each reply puts its bridge (none when the page has no "<head>").
struct Served {
  GzSplice page;
  bool bridged = false;
};
struct Pages {
  std::mutex mu;
  bool loaded = false;
  std::string html;
  std::optional<std::shared_ptr<const Land>> land;
  std::shared_ptr<const Served> served;
};
Pages& pages() {
  static Pages p;
  return p;
}

// The gzip file unpacked; none when it is damaged or unpacks past `limit`.
std::optional<std::string> gunzip(std::string_view gz, size_t limit) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = uInt(std::min<size_t>(gz.size(), 1u << 30));
  int rc = Z_OK;
  while (rc == Z_OK) {
    const size_t had = out.size();
    if (had >= limit) break;
    out.resize(std::min(limit, had + (size_t(1) << 20)));
    z.next_out = reinterpret_cast<Bytef*>(out.data() + had);
    z.avail_out = uInt(out.size() - had);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

const std::string& pageLocked(Pages& p) {
  if (p.loaded) return p.html;
  p.loaded = true;
  const auto gz = packedFile("web/navigator/brinmar-navigator.html.gz");
  if (!gz) return p.html;
  if (auto html = gunzip(*gz, kMaxPage)) {
    p.html = std::move(*html);
  } else {
    logf("navigator: the embedded page does not unpack");
  }
  return p.html;
}

Served servedOf(std::string_view page) {
  static constexpr std::string_view kLinks[] = {
      R"(<link rel="manifest" href="/navigator/manifest.webmanifest">)",
      R"(<link rel="apple-touch-icon" href="/navigator/icon-192.png">)"};
  // Copies the page once, leaving out the first of each link and splitting after the first
  // "<head>".
  struct Cut {
    size_t at, len;
    bool split;
  };
  std::vector<Cut> cuts;
  for (std::string_view l : kLinks)
    if (const size_t at = page.find(l); at != std::string_view::npos)
      cuts.push_back({at, l.size(), false});
  if (const size_t head = page.find("<head>"); head != std::string_view::npos)
    cuts.push_back({head + 6, 0, true});
  std::sort(cuts.begin(), cuts.end(), [](const Cut& x, const Cut& y) { return x.at < y.at; });
  std::string before, after;
  std::string* into = &before;
  size_t from = 0;
  bool bridged = false;
  for (const Cut& c : cuts) {
    if (c.at < from) continue;
    into->append(page.substr(from, c.at - from));
    if (c.split) {
      into = &after;
      bridged = true;
    }
    from = c.at + c.len;
  }
  into->append(page.substr(from));
  return Served{.page = GzSplice(std::move(before), std::move(after)), .bridged = bridged};
}

// The served page, built on first use (the gzip of its 6 MB takes a while, once).
std::shared_ptr<const Served> served() {
  Pages& p = pages();
  std::lock_guard lock(p.mu);
  if (!p.served) {
    const std::string& html = pageLocked(p);
    if (html.empty()) return nullptr;
    p.served = std::make_shared<const Served>(servedOf(html));
  }
  return p.served;
}

std::shared_ptr<const Land> navLand() {
  Pages& p = pages();
  std::lock_guard lock(p.mu);
  if (p.land) return *p.land;
  auto land = std::make_shared<Land>();
  const std::string& html = pageLocked(p);
  const auto index = jsAssign(html, "BX_LAND10_INDEX");
  const auto data = jsAssign(html, "BX_LAND10_DATA");
  const auto ij = index ? jsonParse(*index) : std::nullopt;
  auto dj = data ? jsonParse(*data) : std::nullopt;
  bool ok = ij && dj && dj->is_object();
  if (ok)
    for (auto& [k, v] : dj->items()) {
      if (!v.is_string()) {
        ok = false;
        break;
      }
      land->tiles.emplace(k, std::move(v.get_ref<std::string&>()));
    }
  if (ok) {
    land->index = std::string(*index);
  } else {
    land->tiles.clear();
    if (!html.empty()) logf("navigator: the page's land data do not read");
  }
  p.land = std::shared_ptr<const Land>(std::move(land));
  return *p.land;
}

std::string planPath() { return dataDir() + "/navplan.json"; }
std::mutex navPlanMu;

// A JSON text made safe inside a script element: "<", ">" and "&" occur only in strings.
std::string scriptSafe(std::string_view json) {
  std::string out;
  out.reserve(json.size() + 64);
  for (const char c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
  return out;
}

Json endPoint(const std::string& name, const std::string& cty, const RouteWP& w) {
  Json j = jobject(4);
  j["name"] = name;
  putText(j, "cty", cty);
  j["lat"] = w.lat;
  j["lon"] = w.lon;
  return j;
}

std::string firstOf(std::initializer_list<std::string_view> v) {
  for (std::string_view s : v)
    if (!s.empty()) return std::string(s);
  return {};
}

Json seedFromRoute(const Route& r) {
  Json j = jobject(7);
  j["v"] = 1;
  j["name"] = r.name;
  Json wps = Json::array();
  for (const RouteWP& w : r.wps) {
    Json x = jobject(4);
    x["lat"] = w.lat;
    x["lon"] = w.lon;
    putText(x, "name", w.name);
    if (w.speed != 0) x["speed"] = w.speed;
    wps.push_back(std::move(x));
  }
  j["wps"] = std::move(wps);
  const RouteWP &a = r.wps.front(), &b = r.wps.back();
  j["from"] = endPoint(firstOf({r.from, a.name, "Departure"}), r.fromCty, a);
  j["to"] = endPoint(firstOf({r.to, b.name, "Arrival"}), r.toCty, b);
  if (r.etd) j["etd"] = r.etd->unixMilli();
  j["defaults"] = Json{{"speed", r.speed > 0 ? r.speed : 12.0}, {"xtd", 0.5}, {"radius", 0.5}};
  return j;
}

// The stored plan, read under navPlanMu; empty when there is none.
std::string readPlan() {
  std::lock_guard lock(navPlanMu);
  auto t = readFile(planPath(), kMaxPlan + 1);
  return t ? std::move(*t) : std::string();
}

}  // namespace

const std::string& navigatorHTML() {
  Pages& p = pages();
  std::lock_guard lock(p.mu);
  return pageLocked(p);
}

void setNavigatorHTMLForTest(const std::string* html) {
  Pages& p = pages();
  std::lock_guard lock(p.mu);
  p.loaded = html != nullptr;
  p.html = html ? *html : std::string();
  p.land.reset();
  p.served.reset();
}

std::optional<std::string_view> jsAssign(std::string_view page, std::string_view name) {
  const std::string tight = "window." + std::string(name) + "=";
  const std::string spaced = "window." + std::string(name) + " = ";
  size_t at = page.find(tight), len = tight.size();
  if (at == std::string_view::npos) {
    at = page.find(spaced);
    len = spaced.size();
  }
  if (at == std::string_view::npos) return std::nullopt;
  const size_t end = page.find(";</script>", at + len);
  if (end == std::string_view::npos) return std::nullopt;
  return trimSpace(page.substr(at + len, end - at - len));
}

std::string navBridge(const std::optional<std::string>& seed, std::string_view origin) {
  // No "<" in the script: nothing in it can look like a tag to the HTML tokenizer.
  std::string s;
  s.reserve((seed ? seed->size() : 4) + 2048);
  s += "<style>#getapp{display:none!important}</style><script>(function(){";
  s += "var S=Object.create(null),K=[],T=0,O=";
  s += jsonText(Json(std::string(origin)));
  s += ",SEED=";
  s += seed ? *seed : std::string("null");
  s += ";function put(k,v){k=String(k);if(!(k in S))K.push(k);S[k]=String(v)}";
  s += "if(SEED!==null)put('bxnav.plan.v1',JSON.stringify(SEED));";
  s += "put('bxnav.base',JSON.stringify('ne'));";
  s += "function push(){clearTimeout(T);T=setTimeout(function(){try{parent.postMessage(";
  s += "{bxnav:'plan',plan:S['bxnav.plan.v1']},O)}catch(e){}},600)}";
  s += "var ls={getItem:function(k){k=String(k);return k in S?S[k]:null},";
  s += "setItem:function(k,v){put(k,v);if(String(k)==='bxnav.plan.v1')push()},";
  s += "removeItem:function(k){k=String(k);if(k in S){delete S[k];K.splice(K.indexOf(k),1)}},";
  s += "clear:function(){S=Object.create(null);K=[]},";
  s += "key:function(i){var k=K[i];return k===undefined?null:k}};";
  s += "Object.defineProperty(ls,'length',{get:function(){return K.length}});";
  s += "try{Object.defineProperty(window,'localStorage',{configurable:true,get:function(){";
  s += "return ls}})}catch(e){}";
  s += "try{parent.postMessage({bxnav:'ready'},O)}catch(e){}})();</script>";
  return s;
}

bool routeSame(const Route* a, const Route* b) {
  if (!a || !b) return false;
  if (a->wps.size() != b->wps.size() || a->name != b->name || a->speed != b->speed) return false;
  for (size_t i = 0; i < a->wps.size(); ++i) {
    const RouteWP &x = a->wps[i], &y = b->wps[i];
    if (std::abs(x.lat - y.lat) > 1e-6 || std::abs(x.lon - y.lon) > 1e-6 || x.speed != y.speed)
      return false;
  }
  if (a->etd.has_value() != b->etd.has_value()) return false;
  return !a->etd || *a->etd == *b->etd;
}

std::optional<std::string> navSeedPlan(App& a) {
  const navData* n = navd(a);
  const Route* cur = n->route ? &*n->route : nullptr;
  const std::string stored = readPlan();
  if (!stored.empty()) {
    if (!jsonParse(stored)) {
      logf("navigator: navplan.json is not JSON; not given to the page");
    } else {
      const auto parsed = ParseRoute("x.bxnav.json", stored);
      if (!cur || (parsed && routeSame(cur, &*parsed))) return scriptSafe(trimSpace(stored));
    }
  }
  if (!cur || cur->wps.empty()) return std::nullopt;
  return jsonText(seedFromRoute(*cur));
}

void saveNavPlan(std::string_view text) {
  std::lock_guard lock(navPlanMu);
  const std::string path = planPath();
  if (auto old = readFile(path, text.size() + 1); old && *old == text) return;
  const std::string tmp = path + ".tmp";
  Status st = writeSync(tmp, text);
  if (st) st = renameRetry(tmp, path);
  if (!st) {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);  // a leftover is swept at start anyway
    logf("save navplan: {}", st.error().text());
  }
}

void removeNavPlan() {
  std::lock_guard lock(navPlanMu);
  std::error_code ec;
  std::filesystem::remove(planPath(), ec);  // a missing file is no error
}

Result<Json> navPlanPost(App& a, std::string_view plan) {
  if (plan.empty() || plan.size() > kMaxPlan) return fail("bad_request", "plan");
  auto r = ParseRoute("Navigator.bxnav.json", plan);
  if (!r) return Json{{"ok", false}, {"reason", r.error().code == "route_nowp" ? "nowp" : "bad"}};
  r->file = "Brinmar Navigator (built-in)";
  bool changed = false;
  {
    std::lock_guard lock(a.mu);
    navData* n = navd(a);
    changed = !routeSame(n->route ? &*n->route : nullptr, &*r);
    if (changed) {
      n->route = *r;
      (void)navSave(a, "route.json");  // a failure is logged there; the route is kept
    }
  }
  // The plan text (up to 8 MiB, flushed to disk) is written without the application lock.
  saveNavPlan(plan);
  Json out = jobject(6);
  out["ok"] = true;
  out["changed"] = changed;
  out["name"] = r->name;
  out["wps"] = r->wps.size();
  out["total"] = r->total;
  out["route"] = *r;
  return out;
}

void navigatorPage(App& a, httplib::Response& res, const httplib::Request& req) {
  if (!hostOK(req)) return notFound(res);
  const auto page = served();
  if (!page) return notFound(res);
  std::optional<std::string> seed;
  {
    std::lock_guard lock(a.mu);
    seed = navSeedPlan(a);
  }
  // The Host passed hostOK: a loopback name, with the port it came in on when it has one.
  const std::string bridge =
      page->bridged ? navBridge(seed, "http://" + req.get_header_value("Host")) : std::string();
  putHeader(res, "Cache-Control", "no-store");
  putHeader(res, "X-Frame-Options", "SAMEORIGIN");
  putHeader(res, "Content-Security-Policy", std::string(kPolicy));
  page->page.out(req, res, bridge, "text/html; charset=utf-8");
}

void navLandTile(httplib::Response& res, const httplib::Request& req, std::string_view path) {
  if (req.method != "GET" && req.method != "HEAD") return textError(res, 405, "method not allowed");
  putHeader(res, "Cache-Control", "no-cache");
  static const Regex kKey(R"(^-?\d{1,3}_-?\d{1,2}$)");
  std::string_view name = path.substr(std::string_view("navland/").size());
  const auto land = navLand();
  if (name == "index.json" && !land->index.empty()) {
    res.status = 200;
    res.headers.erase("Content-Type");
    res.set_content(land->index, "application/json; charset=utf-8");
    return;
  }
  if (name.ends_with(".bin")) {
    name.remove_suffix(4);
    if (kKey.search(name))
      if (const auto it = land->tiles.find(name); it != land->tiles.end())
        if (auto bytes = base64Decode(it->second)) {
          res.status = 200;
          res.headers.erase("Content-Type");
          res.set_content(std::move(*bytes), "application/octet-stream");
          return;
        }
  }
  notFound(res);
}

}  // namespace brinmar
