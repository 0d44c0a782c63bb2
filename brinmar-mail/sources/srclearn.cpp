#include "sources/srclearn.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/clock.h"
#include "platform/base64.h"
#include "platform/files.h"
#include "platform/net_post.h"
#include "platform/regex.h"
#include "platform/store.h"
#include "platform/text.h"
#include "sources/cdp.h"

namespace brinmar {
namespace {

using namespace std::chrono_literals;

constexpr size_t kMaxParams = 60, kMaxFields = 120, kMaxEndpoints = 400;
constexpr size_t kMaxSample = 8192, kMaxBody = size_t(4) << 20;
constexpr size_t kMaxInflight = 512, kQueue = 1024;

const Regex& idValueRe() {
  static const Regex re("^\\d{5,9}$");
  return re;
}
const Regex& sensitiveHeaderRe() {
  static const Regex re(
      "(?i)cookie|authorization|authentication|\\bauth\\b|token|secret|bearer|api[-_]?key|"
      "session|xsrf|csrf|password|credential");
  return re;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// %XX decoded; "+" as a blank in query parts.
std::string pctDecode(std::string_view s, bool plus) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexVal(s[i + 1]) >= 0 && hexVal(s[i + 2]) >= 0) {
      out.push_back(char(hexVal(s[i + 1]) * 16 + hexVal(s[i + 2])));
      i += 2;
    } else if (plus && s[i] == '+') {
      out.push_back(' ');
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool digits(std::string_view s, size_t n) {
  if (s.size() != n) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
int num(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}
bool validDate(int y, int m, int d) {
  if (m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}
// YYYY-MM-DD exactly.
bool ymd(std::string_view s) {
  return s.size() == 10 && s[4] == '-' && s[7] == '-' && digits(s.substr(0, 4), 4) &&
         digits(s.substr(5, 2), 2) && digits(s.substr(8, 2), 2) &&
         validDate(num(s.substr(0, 4)), num(s.substr(5, 2)), num(s.substr(8, 2)));
}
// D-Mon-YYYY or DD-Mon-YYYY, the month in any case.
bool dmy(std::string_view s) {
  const size_t a = s.find('-');
  if (a != 1 && a != 2) return false;
  if (s.size() != a + 9 || s[a + 4] != '-' || !digits(s.substr(0, a), a) ||
      !digits(s.substr(a + 5), 4))
    return false;
  static const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  const std::string mon = lower(s.substr(a + 1, 3));
  for (int m = 0; m < 12; ++m)
    if (mon == months[m]) return validDate(num(s.substr(a + 5)), m + 1, num(s.substr(0, a)));
  return false;
}

bool int64Text(std::string_view s) {
  std::string_view d = s;
  if (!d.empty() && (d[0] == '+' || d[0] == '-')) d.remove_prefix(1);
  if (d.empty() || !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  int64_t v = 0;
  const char* from = s.data() + (s[0] == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(from, s.data() + s.size(), v);
  return ec == std::errc{} && end == s.data() + s.size();
}

// Member names of an object in ascending byte order.
std::vector<std::string> sortedNames(const Json& o) {
  std::vector<std::string> names;
  for (auto it = o.begin(); it != o.end(); ++it) names.push_back(it.key());
  std::sort(names.begin(), names.end());
  return names;
}

void appendMissing(std::vector<learnParam>& to, const std::vector<learnParam>& from) {
  for (const learnParam& p : from) {
    if (to.size() >= kMaxParams) return;
    if (std::none_of(to.begin(), to.end(), [&](const learnParam& q) { return q.name == p.name; }))
      to.push_back(p);
  }
}

// scheme://host[:port] of an address; empty without a host.
std::string originOf(const URLParts& u) {
  if (u.host.empty()) return {};
  std::string host = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
  if (!u.port.empty()) host += ":" + u.port;
  return u.scheme + "://" + host;
}

}  // namespace

void to_json(Json& j, const learnParam& p) {
  j = Json{{"name", p.name}, {"type", p.type}};
  if (p.isID) j["isID"] = true;
}
void from_json(const Json& j, learnParam& p) {
  jread(j, "name", p.name);
  jread(j, "type", p.type);
  jread(j, "isID", p.isID);
}

void to_json(Json& j, const learnEndpoint& e) {
  j = jobject(11);
  j["method"] = e.method;
  j["path"] = e.path;
  putIf(j, "query", e.query, !e.query.empty());
  putIf(j, "body", e.body, !e.body.empty());
  putIf(j, "headers", e.headers, !e.headers.empty());
  putText(j, "listKey", e.listKey);
  putIf(j, "fields", e.fields, !e.fields.empty());
  putText(j, "idParam", e.idParam);
  putText(j, "idField", e.idField);
  putText(j, "sample", e.sample);
  j["count"] = e.count;
}
void from_json(const Json& j, learnEndpoint& e) {
  jread(j, "method", e.method);
  jread(j, "path", e.path);
  jread(j, "query", e.query);
  jread(j, "body", e.body);
  jread(j, "headers", e.headers);
  jread(j, "listKey", e.listKey);
  jread(j, "fields", e.fields);
  jread(j, "idParam", e.idParam);
  jread(j, "idField", e.idField);
  jread(j, "sample", e.sample);
  jread(j, "count", e.count);
}

void to_json(Json& j, const LearnModel& m) {
  j = jobject(5);
  putText(j, "system", m.system);
  putText(j, "origin", m.origin);
  putText(j, "install", m.install);
  j["endpoints"] = m.endpoints;
  j["updated"] = m.updated;
}

const std::set<std::string, std::less<>>& learnStdHeaders() {
  static const std::set<std::string, std::less<>> names = {"accept",
                                                           "accept-encoding",
                                                           "accept-language",
                                                           "cache-control",
                                                           "connection",
                                                           "content-length",
                                                           "host",
                                                           "origin",
                                                           "pragma",
                                                           "referer",
                                                           "user-agent",
                                                           "dnt",
                                                           "upgrade-insecure-requests",
                                                           "sec-ch-ua",
                                                           "sec-ch-ua-mobile",
                                                           "sec-ch-ua-platform",
                                                           "sec-ch-ua-arch",
                                                           "sec-ch-ua-full-version",
                                                           "sec-ch-ua-full-version-list",
                                                           "sec-ch-ua-platform-version",
                                                           "sec-fetch-dest",
                                                           "sec-fetch-mode",
                                                           "sec-fetch-site",
                                                           "sec-fetch-user",
                                                           "accept-charset",
                                                           "te",
                                                           "priority"};
  return names;
}

bool isJSONAPI(const capturedCall& c) {
  if (!c.ReqType.empty() && c.ReqType != "XHR" && c.ReqType != "Fetch") return false;
  auto u = urlParts(c.URL);
  if (!u) return false;
  const std::string path = lower(pctDecode(u->path, false));
  for (const char* suf : {".js", ".css", ".png", ".jpg", ".jpeg", ".gif", ".svg", ".woff", ".woff2",
                          ".ttf", ".ico", ".map", ".html", ".htm"})
    if (path.ends_with(suf)) return false;
  if (lower(c.MimeType).find("json") != std::string::npos) return true;
  const std::string_view b = trimSpace(c.Body);
  return !b.empty() && (b[0] == '{' || b[0] == '[');
}

bool looksISODate(std::string_view s) {
  if (s.size() < 8) return false;
  s = s.substr(0, s.find('.'));
  if (ymd(s)) return true;
  if (s.size() > 10 && s[10] == 'T' && ymd(s.substr(0, 10))) {
    std::string_view t = s.substr(11);
    const size_t c = t.find(':');
    if (c != 1 && c != 2) return false;
    if (!digits(t.substr(0, c), c) || num(t.substr(0, c)) > 23) return false;
    t.remove_prefix(c + 1);
    return t.size() == 5 && t[2] == ':' && digits(t.substr(0, 2), 2) && digits(t.substr(3, 2), 2) &&
           num(t.substr(0, 2)) < 60 && num(t.substr(3, 2)) < 60;
  }
  return dmy(s);
}

bool nameLooksID(std::string_view name) {
  const std::string n = lower(name);
  if (n.ends_with("empid") || n.ends_with("emp_id") || n == "id" || n == "pid") return true;
  if (!n.ends_with("id")) return false;
  for (const char* w : {"emp", "seafarer", "crew", "person", "object"})
    if (n.find(w) != std::string::npos) return true;
  return false;
}

valueKind valueType(const Json& v) {
  if (v.is_null()) return {"null"};
  if (v.is_boolean()) return {"bool"};
  if (v.is_array()) return {"array"};
  if (v.is_object()) return {"object"};
  if (v.is_number()) {
    const double d = v.get<double>();
    return {"number", std::floor(d) == d && d >= 10000 && d <= 999999999};
  }
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (idValueRe().search(s)) return {"id", true};
    if (looksISODate(s)) return {"date"};
    return {"string"};
  }
  return {"string"};
}

bool fieldSuppliesID(std::string_view name, const Json& v) {
  const std::string n = lower(name);
  if (n.find("id") == std::string::npos && n.find("emp") == std::string::npos) return false;
  return valueType(v).isID;
}

bool customHeaderName(std::string_view name) {
  const std::string n = lower(trimSpace(name));
  return !n.empty() && !sensitiveHeaderRe().search(n) && !learnStdHeaders().contains(n) &&
         n[0] != ':';
}

std::vector<std::string> itemFields(const Json& list) {
  if (!list.is_array() || list.empty() || !list[0].is_object()) return {};
  std::vector<std::string> names = sortedNames(list[0]);
  if (names.size() > kMaxFields) names.resize(kMaxFields);
  return names;
}

std::string idFieldOf(const Json& list) {
  if (!list.is_array() || list.empty() || !list[0].is_object()) return {};
  const Json& rec = list[0];
  const std::vector<std::string> names = sortedNames(rec);
  for (const std::string& n : names)
    if (lower(n).find("emp") != std::string::npos && fieldSuppliesID(n, rec[n])) return n;
  for (const std::string& n : names)
    if (fieldSuppliesID(n, rec[n])) return n;
  return {};
}

void analyzeResponse(learnEndpoint& e, const Json& reply) {
  if (reply.is_array()) {
    e.fields = itemFields(reply);
    e.idField = idFieldOf(reply);
    return;
  }
  if (!reply.is_object()) return;
  std::string key;
  for (const char* k : {"result", "results", "data", "items", "rows", "list", "records"})
    if (auto it = reply.find(k); it != reply.end() && it->is_array() && !it->empty()) {
      key = k;
      break;
    }
  const std::vector<std::string> names = sortedNames(reply);
  if (key.empty())
    for (const std::string& n : names) {
      const Json& v = reply[n];
      if (v.is_array() && !v.empty() && v[0].is_object()) {
        key = n;
        break;
      }
    }
  if (!key.empty()) {
    e.listKey = key;
    e.fields = itemFields(reply[key]);
    e.idField = idFieldOf(reply[key]);
    return;
  }
  e.fields.assign(names.begin(), names.begin() + std::min(names.size(), kMaxFields));
}

Json redactValue(const Json& v) {
  if (v.is_string()) return "";
  if (v.is_object()) {
    Json o = jobject(v.size());
    for (const std::string& n : sortedNames(v)) o[n] = redactValue(v[n]);
    return o;
  }
  if (v.is_array()) {
    Json a = Json::array();
    for (size_t i = 0; i < v.size() && i < 5; ++i) a.push_back(redactValue(v[i]));
    return a;
  }
  return v;
}

std::string redactSample(const Json& v) {
  std::string text;
  try {
    text = jsonText(redactValue(v));
  } catch (const std::exception&) {
    return {};
  }
  if (text.size() <= kMaxSample) return text;
  size_t cut = kMaxSample;
  // Member names may be UTF-8: the cut never splits a character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "\u2026";
}

std::optional<learnEndpoint> parseCall(const capturedCall& c) {
  if (!isJSONAPI(c)) return std::nullopt;
  auto u = urlParts(c.URL);
  if (!u) return std::nullopt;
  learnEndpoint e;
  e.method = c.Method.empty() ? "GET" : upper(c.Method);
  e.path = pctDecode(u->path, false);
  e.count = 1;

  std::map<std::string, std::string> first;
  for (std::string_view rest = u->query; !rest.empty();) {
    const size_t amp = rest.find('&');
    const std::string_view part = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    if (part.empty()) continue;
    const size_t eq = part.find('=');
    const std::string name = pctDecode(part.substr(0, eq), true);
    if (name.empty()) continue;
    first.try_emplace(name,
                      eq == std::string_view::npos ? "" : pctDecode(part.substr(eq + 1), true));
  }
  for (const auto& [name, value] : first) {
    if (e.query.size() >= kMaxParams) break;
    learnParam p{.name = name};
    if (idValueRe().search(value)) {
      p.type = "id";
      p.isID = true;
    } else if (looksISODate(value)) {
      p.type = "date";
    } else if (int64Text(value)) {
      p.type = "number";
    } else {
      p.type = "string";
    }
    if (nameLooksID(name)) p.isID = true;
    if (p.isID && e.idParam.empty()) e.idParam = name;
    e.query.push_back(std::move(p));
  }

  if (!c.PostData.empty())
    if (auto body = jsonParse(c.PostData); body && body->is_object()) {
      const bool fromQuery = !e.idParam.empty();
      for (const std::string& name : sortedNames(*body)) {
        if (e.body.size() >= kMaxParams) break;
        valueKind k = valueType((*body)[name]);
        learnParam p{.name = name, .type = k.type, .isID = k.isID || nameLooksID(name)};
        if (p.isID && !fromQuery && e.idParam.empty()) e.idParam = name;
        e.body.push_back(std::move(p));
      }
    }

  for (const auto& [name, value] : c.Headers)
    if (customHeaderName(name)) e.headers.push_back(name);
  std::sort(e.headers.begin(), e.headers.end());

  if (auto reply = jsonParse(c.Body)) {
    analyzeResponse(e, *reply);
    e.sample = redactSample(*reply);
  }
  return e;
}

void mergeEndpoint(learnEndpoint& stored, const learnEndpoint& add) {
  ++stored.count;
  appendMissing(stored.query, add.query);
  appendMissing(stored.body, add.body);
  if (stored.idParam.empty()) stored.idParam = add.idParam;
  if (stored.listKey.empty()) stored.listKey = add.listKey;
  if (stored.idField.empty()) stored.idField = add.idField;
  if (stored.sample.empty()) stored.sample = add.sample;
  if (add.fields.size() > stored.fields.size()) stored.fields = add.fields;
  for (const std::string& h : add.headers)
    if (std::find(stored.headers.begin(), stored.headers.end(), h) == stored.headers.end())
      stored.headers.push_back(h);
}

std::string palInstall(std::string_view path) {
  const size_t at = path.find("/APIGatewayPALApp");
  if (at == std::string_view::npos || at == 0) return {};
  std::string_view head = path.substr(0, at);
  while (!head.empty() && head.front() == '/') head.remove_prefix(1);
  while (!head.empty() && head.back() == '/') head.remove_suffix(1);
  const size_t slash = head.rfind('/');
  return std::string(slash == std::string_view::npos ? head : head.substr(slash + 1));
}

void learnStore::add(const capturedCall& c) {
  auto e = parseCall(c);
  if (!e) return;
  auto u = urlParts(c.URL);
  std::lock_guard lock(mu_);
  for (const auto& [name, value] : c.Headers)
    if (customHeaderName(name) && !value.empty()) headers_[lower(trimSpace(name))] = value;
  if (u && !u->host.empty()) {
    origin_ = originOf(*u);
    if (std::string inst = palInstall(e->path); !inst.empty()) install_ = std::move(inst);
  }
  std::string key = e->method + " " + e->path;
  lastURL_[key] = c.URL;
  if (auto it = byKey_.find(key); it != byKey_.end()) {
    mergeEndpoint(it->second, *e);
  } else if (order_.size() < kMaxEndpoints) {
    byKey_.emplace(key, std::move(*e));
    order_.push_back(std::move(key));
  }
}

std::vector<learnEndpoint> learnStore::endpoints() const {
  std::lock_guard lock(mu_);
  std::vector<learnEndpoint> out;
  out.reserve(order_.size());
  for (const std::string& k : order_) out.push_back(byKey_.at(k));
  return out;
}
std::map<std::string, std::string> learnStore::headerValues() const {
  std::lock_guard lock(mu_);
  return headers_;
}
std::map<std::string, std::string> learnStore::lastURLs() const {
  std::lock_guard lock(mu_);
  return lastURL_;
}
std::string learnStore::origin() const {
  std::lock_guard lock(mu_);
  return origin_;
}
std::string learnStore::install() const {
  std::lock_guard lock(mu_);
  return install_;
}
LearnModel learnStore::model(const std::string& system) const {
  std::lock_guard lock(mu_);
  LearnModel m{.system = system, .origin = origin_, .install = install_, .updated = now()};
  for (const std::string& k : order_) m.endpoints.push_back(byKey_.at(k));
  return m;
}

Status writeLearnModel(const std::string& path, const LearnModel& m) {
  auto text = storeText(m);
  if (!text) return std::unexpected(text.error());
  const std::string tmp = path + ".tmp";
  if (auto st = writeSync(tmp, *text); !st) return st;  // 0600
  return renameRetry(tmp, path);
}

// The recorder.

srcRecorder::~srcRecorder() { Close(); }

void srcRecorder::Close() {
  std::call_once(closed_, [this] {
    {
      std::lock_guard lock(qmu_);
      stop_ = true;
      ev_.clear();
    }
    qcv_.notify_all();
    if (conn_) (void)conn_->Close();  // commands still waiting end with "src_closed"
    if (loop_.joinable()) loop_.join();
  });
}

void srcRecorder::onEvent(const std::string& sid, const std::string& method, const Json& params) {
  {
    std::lock_guard lock(qmu_);
    if (stop_) return;
    if (ev_.size() >= kQueue) {
      dropped_.fetch_add(1);
      return;
    }
    ev_.push_back({sid, method, params});
  }
  qcv_.notify_one();
}

void srcRecorder::run() {
  for (;;) {
    netEv e;
    {
      std::unique_lock lock(qmu_);
      qcv_.wait(lock, [this] { return stop_ || !ev_.empty(); });
      if (stop_) break;
      e = std::move(ev_.front());
      ev_.pop_front();
    }
    handle(e);
  }
  running_.store(false);
}

std::optional<capturedCall> srcRecorder::take(const std::string& key) {
  std::lock_guard lock(mu_);
  auto it = inflight_.find(key);
  if (it == inflight_.end()) return std::nullopt;
  capturedCall c = std::move(it->second.call);
  ages_.erase(it->second.seq);
  inflight_.erase(it);
  return c;
}

void srcRecorder::handle(const netEv& e) {
  const Json& p = e.params;
  if (!p.is_object()) return;
  const std::string reqId = p.value("requestId", "");
  const std::string key = e.sid + "/" + reqId;
  if (e.method == "Network.requestWillBeSent") {
    auto req = p.find("request");
    if (reqId.empty() || req == p.end() || !req->is_object()) return;
    capturedCall c;
    c.Method = req->value("method", "");
    c.URL = req->value("url", "");
    c.PostData = req->value("postData", "");
    c.ReqType = p.value("type", "");
    if (auto h = req->find("headers"); h != req->end() && h->is_object())
      for (auto it = h->begin(); it != h->end(); ++it)
        if (it->is_string()) c.Headers[it.key()] = it->get<std::string>();
    std::lock_guard lock(mu_);
    if (auto it = inflight_.find(key); it != inflight_.end()) {  // a redirect's next step
      it->second.call = std::move(c);
      return;
    }
    // Requests that never finish must not stop the recording: the oldest gives way.
    if (inflight_.size() >= kMaxInflight && !ages_.empty()) {
      inflight_.erase(ages_.begin()->second);
      ages_.erase(ages_.begin());
    }
    inflight_[key] = flight{std::move(c), ++seq_};
    ages_[seq_] = key;
  } else if (e.method == "Network.responseReceived") {
    auto resp = p.find("response");
    std::lock_guard lock(mu_);
    auto it = inflight_.find(key);
    if (it == inflight_.end()) return;
    if (resp != p.end() && resp->is_object()) {
      it->second.call.Status = resp->value("status", 0);
      it->second.call.MimeType = resp->value("mimeType", "");
    }
    if (std::string t = p.value("type", ""); !t.empty()) it->second.call.ReqType = std::move(t);
  } else if (e.method == "Network.loadingFailed") {
    (void)take(key);
  } else if (e.method == "Network.loadingFinished") {
    auto c = take(key);
    if (!c) return;
    if (!c->ReqType.empty() && c->ReqType != "XHR" && c->ReqType != "Fetch") return;
    auto r = conn_->CallSession(e.sid, "Network.getResponseBody", Json{{"requestId", reqId}}, 8s);
    if (!r || !r->is_object()) return;
    auto body = r->find("body");
    if (body == r->end() || !body->is_string()) return;
    if (r->value("base64Encoded", false)) {
      auto raw = base64Decode(body->get_ref<const std::string&>());
      if (!raw) return;
      c->Body = std::move(*raw);
    } else {
      c->Body = body->get<std::string>();
    }
    if (c->Body.size() > kMaxBody) c->Body.resize(kMaxBody);
    store_.add(*c);
  } else if (e.method == "Target.attachedToTarget") {
    const std::string sid = p.value("sessionId", "");
    std::string type;
    if (auto ti = p.find("targetInfo"); ti != p.end() && ti->is_object())
      type = ti->value("type", "");
    if (sid.empty()) return;
    // A target held at its start (a child of a page) runs on once it is set up, or at once.
    const bool held = p.value("waitingForDebugger", false);
    auto resume = [&] {
      if (held) (void)conn_->CallSession(sid, "Runtime.runIfWaitingForDebugger", Json::object(), 8s);
    };
    if (type != "page" && type != "iframe") return resume();
    {
      std::lock_guard lock(mu_);
      sessions_.insert(sid);
    }
    (void)conn_->CallSession(
        sid, "Network.enable",
        Json{{"maxTotalBufferSize", 16777216}, {"maxResourceBufferSize", 8388608}}, 8s);
    // A frame of another site runs in a process of its own: it attaches through its page, held
    // until its network is recorded so that its first calls are not missed.
    (void)conn_->CallSession(
        sid, "Target.setAutoAttach",
        Json{{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, 8s);
    resume();
  }
}

Result<std::shared_ptr<srcRecorder>> startRecorder(const std::string& ws) {
  auto conn = cdpDial(ws);
  if (!conn) return fail("src_closed", errText(conn.error()));
  std::shared_ptr<srcRecorder> r(new srcRecorder());
  r->conn_ = std::move(*conn);
  srcRecorder* self = r.get();
  r->conn_->setOnEventS([self](const std::string& sid, const std::string& method,
                               const Json& params) { self->onEvent(sid, method, params); });
  r->running_.store(true);
  r->loop_ = std::thread([self] { self->run(); });
  auto st = r->conn_->CallSession(
      "", "Target.setAutoAttach",
      Json{{"autoAttach", true}, {"waitForDebuggerOnStart", false}, {"flatten", true}}, 8s);
  if (!st) {
    r->Close();
    return fail("src_closed", errText(st.error()));
  }
  return r;
}

}  // namespace brinmar
