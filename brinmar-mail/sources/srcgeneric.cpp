#include "sources/srcgeneric.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <thread>

#include "core/routes.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/net_post.h"
#include "sources/server_sources.h"
#include "sources/sources.h"
#include "sources/src_apply.h"

namespace brinmar {
namespace {

constexpr size_t kMaxCols = 200, kMaxRows = 5000;
constexpr int kMaxPages = 100;

const char* const kPagingParams[] = {"pageno",  "pagenumber", "pageindex", "page",
                                     "pageidx", "pagenum",    "offset",    "start",
                                     "skip",    "pstart",     "ppageno"};
const char* const kActions[] = {"delete", "remove", "approve", "reject", "submit",  "save",
                                "update", "post",   "send",    "logout", "signout", "cancel"};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool isID(std::string_view s) {
  return s.size() >= 5 && s.size() <= 9 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
std::string formDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexVal(s[i + 1]) >= 0 && hexVal(s[i + 2]) >= 0) {
      out.push_back(char(hexVal(s[i + 1]) * 16 + hexVal(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i] == '+' ? ' ' : s[i]);
    }
  }
  return out;
}
std::string formEscape(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(char(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// A parsed address: the part before the query and the query's values by name.
struct queryURL {
  std::string head;
  std::map<std::string, std::vector<std::string>> q;
  std::string text() const {
    std::string query;
    for (const auto& [name, values] : q)
      for (const std::string& v : values) {
        if (!query.empty()) query += '&';
        query += formEscape(name) + '=' + formEscape(v);
      }
    return query.empty() ? head : head + '?' + query;
  }
};
std::optional<queryURL> readURL(std::string_view url) {
  auto u = urlParts(url);
  if (!u) return std::nullopt;
  queryURL out;
  out.head = u->scheme + "://" + u->host + (u->port.empty() ? "" : ":" + u->port) + u->path;
  for (std::string_view rest = u->query; !rest.empty();) {
    const size_t amp = rest.find('&');
    const std::string_view part = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    if (part.empty()) continue;
    const size_t eq = part.find('=');
    out.q[formDecode(part.substr(0, eq))].push_back(
        eq == std::string_view::npos ? "" : formDecode(part.substr(eq + 1)));
  }
  return out;
}

std::string originOf(std::string_view url) {
  auto u = urlParts(url);
  if (!u || u->host.empty()) return {};
  return lower(u->scheme) + "://" + lower(u->host) + (u->port.empty() ? "" : ":" + u->port);
}

// A copy with object members in name order, for compact JSON cells.
nlohmann::json sortedCopy(const Json& v) {
  if (v.is_object()) {
    nlohmann::json o = nlohmann::json::object();
    for (const auto& [k, x] : v.items()) o[k] = sortedCopy(x);
    return o;
  }
  if (v.is_array()) {
    nlohmann::json a = nlohmann::json::array();
    for (const Json& x : v) a.push_back(sortedCopy(x));
    return a;
  }
  return nlohmann::json::parse(v.dump());
}

std::vector<std::string> segments(std::string_view path) {
  std::vector<std::string> out;
  size_t a = 0;
  while (a <= path.size()) {
    const size_t b = std::min(path.find('/', a), path.size());
    out.emplace_back(path.substr(a, b - a));
    a = b + 1;
  }
  return out;
}

std::string_view trimSlashes(std::string_view p) {
  while (!p.empty() && p.front() == '/') p.remove_prefix(1);
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  return p;
}

// The words of a segment: runs of letters split before an upper-case letter, lower-cased.
std::vector<std::string> words(std::string_view seg) {
  std::vector<std::string> out;
  std::string cur;
  for (const char ch : seg) {
    const bool up = ch >= 'A' && ch <= 'Z', low = ch >= 'a' && ch <= 'z';
    if (up && !cur.empty() && !(cur.back() >= 'A' && cur.back() <= 'Z')) {
      out.push_back(lower(cur));
      cur.clear();
    }
    if (up || low) {
      cur.push_back(ch);
    } else if (!cur.empty()) {
      out.push_back(lower(cur));
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(lower(cur));
  return out;
}

// A page's identity for the repeat test: its ids, else its records' text.
std::string pageKey(const listPart& p) {
  std::string k;
  if (!p.ids.empty()) {
    for (const std::string& id : p.ids) k += id + ",";
    return k;
  }
  for (const Json& r : p.records) k += r.dump(-1, ' ', false, Json::error_handler_t::replace);
  return k;
}

// Stores one table as the "other" source of its name and path, the one stored before reused.
// The caller holds a.mu.
Status storeTable(App& a, const collectTable& ct) {
  srcTable t{
      .page = ct.Name, .kind = "collected", .sel = ct.Path, .headers = ct.Headers, .rows = ct.Rows};
  capTable(t);
  t.sig = srcSig(t.headers);
  Source src{.name = ct.Name, .kind = "other"};
  auto it =
      std::find_if(sourcesOf(a).sources.begin(), sourcesOf(a).sources.end(), [&](const Source& x) {
        return x.kind == "other" && x.url.empty() && x.name == ct.Name && x.sel == ct.Path;
      });
  if (it != sourcesOf(a).sources.end()) {
    src = *it;
  } else if (sourcesOf(a).sources.size() >= kMaxSources) {
    return fail("src_many");
  }
  auto r = srcApply(a, true, false, std::move(src), t);
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace

void collectTable::addRecords(const std::vector<Json>& records) {
  if (headIdx.size() != Headers.size()) {
    headIdx.clear();
    for (size_t i = 0; i < Headers.size(); ++i) headIdx.emplace(Headers[i], i);
  }
  for (const Json& r : records) {
    if (!r.is_object()) continue;
    std::vector<std::string> names;
    for (const auto& [k, v] : r.items()) names.push_back(k);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
      if (!headIdx.contains(n) && Headers.size() < kMaxCols) {
        headIdx.emplace(n, Headers.size());
        Headers.push_back(n);
      }
    if (Rows.size() >= kMaxRows) continue;
    std::vector<std::string> row(Headers.size());
    for (const auto& [k, v] : r.items())
      if (auto at = headIdx.find(k); at != headIdx.end()) row[at->second] = scalarString(v);
    Rows.push_back(std::move(row));
  }
}

listPart extractList(std::string_view body, const learnEndpoint& e) {
  listPart out;
  auto j = jsonParse(body);
  if (!j) return out;
  const Json* list = nullptr;
  if (j->is_array()) {
    list = &*j;
  } else if (j->is_object() && !e.listKey.empty()) {
    if (auto it = j->find(e.listKey); it != j->end() && it->is_array()) list = &*it;
  }
  if (!list) return out;
  out.records.assign(list->begin(), list->end());
  if (e.idField.empty()) return out;
  for (const Json& r : out.records) {
    if (!r.is_object()) continue;
    auto it = r.find(e.idField);
    if (it == r.end()) continue;
    if (std::string id = scalarString(*it); isID(id)) out.ids.push_back(std::move(id));
  }
  return out;
}

std::string scalarString(const Json& v) {
  if (v.is_null()) return {};
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18)
      return std::to_string(int64_t(d));
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (ec == std::errc{}) return std::string(buf, end);
    return v.dump();
  }
  return sortedCopy(v).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool isPagingParam(std::string_view name) {
  const std::string n = lower(name);
  for (std::string_view p : kPagingParams)
    if (n.size() >= p.size() && n.compare(n.size() - p.size(), p.size(), p) == 0) return true;
  return false;
}

std::optional<std::string> nextPageURL(std::string_view url, int pageSize) {
  auto u = readURL(url);
  if (!u) return std::nullopt;
  for (auto& [name, values] : u->q) {
    if (!isPagingParam(name)) continue;
    int64_t v = 0;
    if (!values.empty()) {
      const std::string& t = values.front();
      if (std::from_chars(t.data(), t.data() + t.size(), v).ec != std::errc{}) v = 0;
    }
    const std::string n = lower(name);
    const bool byRows = n.find("offset") != std::string::npos ||
                        n.find("start") != std::string::npos || n.find("skip") != std::string::npos;
    v += byRows ? (pageSize > 0 ? pageSize : 1) : 1;
    values = {std::to_string(v)};
    return u->text();
  }
  return std::nullopt;
}

std::optional<std::string> replaceIDParam(std::string_view url, std::string_view name,
                                          std::string_view id) {
  auto u = readURL(url);
  if (!u) return std::nullopt;
  auto it = u->q.find(std::string(name));
  if (it == u->q.end()) return std::nullopt;
  it->second = {std::string(id)};
  return u->text();
}

std::string genericTableName(std::string_view path) {
  const std::vector<std::string> segs = segments(trimSlashes(path));
  for (auto it = segs.rbegin(); it != segs.rend(); ++it)
    if (!it->empty() && lower(*it) != "pal4" && it->find("APIGateway") == std::string::npos)
      return *it;
  return segs.empty() ? std::string() : segs.back();
}

std::string fmtCollectedName(std::string_view path) {
  return "Collected · " + genericTableName(path);
}

bool actionPath(std::string_view path) {
  std::vector<std::string> segs = segments(trimSlashes(path));
  // Record ids after the action's name (…/delete/12345) are passed over.
  std::erase_if(segs, [](const std::string& s) {
    return s.empty() ||
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  });
  if (segs.empty()) return false;
  for (const std::string& w : words(segs.back()))
    if (std::find(std::begin(kActions), std::end(kActions), w) != std::end(kActions)) return true;
  return false;
}

genericPlan planGeneric(const std::vector<learnEndpoint>& eps,
                        const std::map<std::string, std::string>& lastURLs,
                        std::string_view tabURL) {
  genericPlan p;
  const std::string origin = originOf(tabURL);
  for (const learnEndpoint& e : eps) {
    const std::string key = e.method + " " + e.path;
    const bool list = !e.listKey.empty() || (!e.fields.empty() && !e.idField.empty());
    if (e.method != "GET" || (e.idParam.empty() && !list)) continue;
    auto last = lastURLs.find(key);
    if (last == lastURLs.end() || origin.empty() || originOf(last->second) != origin ||
        actionPath(e.path)) {
      p.skipped.push_back(key);
      continue;
    }
    (e.idParam.empty() ? p.lists : p.details).push_back(e);
  }
  return p;
}

void runGenericCollect(RouteCtx& s, srcDriver& d, const std::string& tab,
                       std::shared_ptr<collectJob> job, const genericPlan& plan,
                       const std::map<std::string, std::string>& headers,
                       const std::map<std::string, std::string>& lastURLs, int maxRequests) {
  {
    std::lock_guard lock(job->mu);
    job->running = true;
  }
  int sent = 0;
  std::string failure;
  // Past the run's limit nothing more is sent; what was read is still stored.
  const auto spent = [&] {
    if (sent < maxRequests) return false;
    job->setErr("limit", "request limit " + std::to_string(maxRequests) + " reached");
    return true;
  };
  // One address; none when the batch was empty; false when the run must end.
  auto fetchOne = [&](const std::string& url, std::optional<fetchResult>& out) {
    out.reset();
    ++sent;
    auto r = fetchBatch(d, tab, {url}, headers, kCollectDelayMs);
    if (!r) {
      failure = r.error().text();
      return false;
    }
    if (!r->empty()) out = std::move(r->front());
    return true;
  };
  const auto ok = [](const std::optional<fetchResult>& r) {
    return r && r->status >= 200 && r->status <= 299;
  };

  std::map<std::string, collectTable> tables;
  std::vector<std::string> ids;
  std::set<std::string> seen;
  job->setTotal(int(plan.lists.size()));
  for (const learnEndpoint& e : plan.lists) {
    if (job->isCancelled()) return job->finish("");
    auto last = lastURLs.find(e.method + " " + e.path);
    collectTable t{.Name = fmtCollectedName(e.path), .Path = e.path};
    std::string url = last == lastURLs.end() ? std::string() : last->second;
    std::string prevKey;
    for (int page = 0; !url.empty() && page < kMaxPages; ++page) {
      if (job->isCancelled()) return job->finish("");
      if (spent()) break;
      std::optional<fetchResult> r;
      if (!fetchOne(url, r)) return job->finish(failure);
      if (!ok(r)) break;
      listPart part = extractList(r->body, e);
      if (part.records.empty()) break;
      // A server ignoring the page parameter answers the same page again.
      const std::string key = pageKey(part);
      if (key == prevKey) break;
      prevKey = key;
      t.addRecords(part.records);
      for (std::string& id : part.ids)
        if (!id.empty() && seen.insert(id).second) ids.push_back(std::move(id));
      if (t.Rows.size() >= kMaxRows) break;
      auto next = nextPageURL(url, int(part.records.size()));
      if (!next) break;
      url = std::move(*next);
    }
    if (!t.Rows.empty()) tables[e.path] = std::move(t);
    job->markDone("list:" + e.path);
  }

  job->setTotal(int(plan.lists.size() + plan.details.size() * ids.size()));
  for (const learnEndpoint& e : plan.details) {
    auto last = lastURLs.find(e.method + " " + e.path);
    if (last == lastURLs.end()) continue;
    collectTable t{.Name = fmtCollectedName(e.path), .Path = e.path};
    for (const std::string& id : ids) {
      if (job->isCancelled()) return job->finish("");
      auto url = replaceIDParam(last->second, e.idParam, id);
      if (!url) continue;
      if (spent()) break;
      std::optional<fetchResult> r;
      if (!fetchOne(*url, r)) return job->finish(failure);
      job->markDone("det:" + e.path + ":" + id);
      if (!ok(r)) continue;
      auto j = jsonParse(r->body);
      if (!j) continue;
      if (j->is_array()) {
        t.addRecords(std::vector<Json>(j->begin(), j->end()));
      } else if (j->is_object()) {
        auto it = e.listKey.empty() ? j->end() : j->find(e.listKey);
        if (it != j->end() && it->is_array())
          t.addRecords(std::vector<Json>(it->begin(), it->end()));
        else
          t.addRecords({*j});
      }
    }
    if (!t.Rows.empty()) tables[e.path] = std::move(t);
  }

  for (const auto& [path, t] : tables) {
    std::lock_guard lock(s.a.mu);
    if (auto st = storeTable(s.a, t); !st) {
      logf("sources: collected table {}: {}", t.Name, st.error().text());
      job->setErr("store:" + path, st.error().text());
    }
  }
  job->finish("");
}

void startGenericCollect(RouteCtx& s, httplib::Response& res, bool confirmed) {
  auto store = recorderStore(s);
  if (!store) return errOut(res, BErr{.code = "src_learn_off"});
  const std::vector<learnEndpoint> eps = store->endpoints();
  if (eps.empty()) return errOut(res, BErr{.code = "src_learn_empty"});
  auto drv = srcDriverOf(s);
  std::lock_guard use(s.src.mu);
  auto pages = drv->Pages();
  if (!pages || pages->empty()) return errOut(res, BErr{.code = "src_notopen"});
  const srcPage page = pages->front();
  const auto headers = mergeHeaders({}, store->headerValues());
  const auto last = store->lastURLs();
  genericPlan plan = planGeneric(eps, last, page.url);
  if (plan.lists.empty() && plan.details.empty())
    return errOut(res, BErr{.code = "src_learn_empty"});
  if (!confirmed) {
    Json calls = Json::array();
    for (const auto* part : {&plan.lists, &plan.details})
      for (const learnEndpoint& e : *part) calls.push_back(e.method + " " + shortPath(e.path));
    return jsonOut(res, Json{{"ask", true},
                             {"mode", "generic"},
                             {"origin", originOf(page.url)},
                             {"endpoints", std::move(calls)},
                             {"skipped", plan.skipped.size()},
                             {"requests", kGenericMaxRequests}});
  }
  auto job = std::make_shared<collectJob>("generic", std::vector<collectItem>{}, 0);
  if (auto st = putCollectJob(s, job); !st) return errOut(res, st.error());
  std::thread([&s, drv, tab = page.id, job, plan = std::move(plan), headers, last] {
    runGenericCollect(s, *drv, tab, job, plan, headers, last, kGenericMaxRequests);
  }).detach();
  jsonOut(res, Json{{"started", true}, {"mode", "generic"}});
}

}  // namespace brinmar
