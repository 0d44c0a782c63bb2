#include "sources/srccollect.h"

#include <algorithm>

#include "platform/text.h"
#include "sources/src_driver.h"

namespace brinmar {
namespace {

using namespace std::chrono_literals;

// Sends each address in order from the page with its sign-in, pausing after each; answers the
// JSON text of the results. Runs in the top document only.
constexpr std::string_view kFetchScript = R"JS(async function (a) {
  const out = [];
  for (const url of a.urls) {
    try {
      const r = await fetch(url, {method: 'GET', credentials: 'include', headers: a.headers});
      let body = '';
      try { body = await r.text(); } catch (e) { body = ''; }
      out.push({url: url, status: r.status, body: body.slice(0, a.max)});
    } catch (e) {
      out.push({url: url, status: 0, error: String((e && e.message) || e)});
    }
    await new Promise((r) => setTimeout(r, a.delayMs > 0 ? a.delayMs : 350));
  }
  return JSON.stringify(out);
})JS";

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

}  // namespace

void to_json(Json& j, const collectProgress& p) {
  j = Json{{"kind", p.kind},          {"total", p.total},     {"done", p.done},
           {"errors", p.errors},      {"running", p.running}, {"finished", p.finished},
           {"cancelled", p.cancelled}};
  if (!p.lastErr.empty()) j["lastErr"] = p.lastErr;
}

collectJob::collectJob(std::string k, std::vector<collectItem> its, int t)
    : kind(std::move(k)), items(std::move(its)), total(t) {}

std::vector<collectItem> collectJob::pending() const {
  std::lock_guard lock(mu);
  std::vector<collectItem> out;
  for (const collectItem& it : items)
    if (!done.contains(it.ID)) out.push_back(it);
  return out;
}

void collectJob::markDone(const std::string& key) {
  std::lock_guard lock(mu);
  done.insert(key);
}

void collectJob::setTotal(int n) {
  std::lock_guard lock(mu);
  total = std::max(total, n);
}

void collectJob::setErr(const std::string& key, const std::string& msg) {
  std::lock_guard lock(mu);
  if (errs.size() < kCollectMaxErrs) errs[key] = msg;
}

void collectJob::cancel() {
  std::lock_guard lock(mu);
  cancelled = true;
}

bool collectJob::isCancelled() const {
  std::lock_guard lock(mu);
  return cancelled;
}

collectProgress collectJob::progress() const {
  std::lock_guard lock(mu);
  return collectProgress{.kind = kind,
                         .total = total,
                         .done = int(done.size()),
                         .errors = int(errs.size()),
                         .running = running,
                         .finished = finished,
                         .cancelled = cancelled,
                         .lastErr = lastErr};
}

void collectJob::finish(const std::string& err) {
  {
    std::lock_guard lock(mu);
    running = false;
    finished = true;
    if (!err.empty()) lastErr = err;
  }
  ended.notify_all();
}

bool collectJob::waitFinished(std::chrono::milliseconds limit) const {
  std::unique_lock lock(mu);
  return ended.wait_for(lock, limit, [this] { return finished; });
}

void to_json(Json& j, const fetchResult& r) {
  j = Json{{"url", r.url}, {"status", r.status}, {"body", r.body}};
  if (!r.error.empty()) j["error"] = r.error;
}

void from_json(const Json& j, fetchResult& r) {
  if (!j.is_object()) throw Json::type_error::create(302, "fetch result is not an object", &j);
  r.url = j.value("url", "");
  r.status = j.value("status", 0);
  r.body = j.value("body", "");
  r.error = j.value("error", "");
}

Result<std::vector<fetchResult>> pickFetchResults(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) {
    auto j = jsonParse(t);
    if (!j || !j->is_array()) continue;
    try {
      return j->get<std::vector<fetchResult>>();
    } catch (const Json::exception&) {
      continue;  // not a list of results: the next text
    }
  }
  return fail("src_error", "fetch: no result");
}

Result<std::vector<fetchResult>> fetchBatch(srcDriver& d, const std::string& tab,
                                            const std::vector<std::string>& urls,
                                            const std::map<std::string, std::string>& headers,
                                            int delayMs) {
  const int pause = delayMs > 0 ? delayMs : 350;
  const Json arg = {
      {"urls", urls}, {"headers", headers}, {"delayMs", delayMs}, {"max", kFetchBodyMax}};
  const auto limit = std::chrono::milliseconds(int64_t(urls.size()) * pause) + 25s;
  auto r = d.Call(tab, std::string(kFetchScript), Json::array({arg}), limit);
  if (!r) return std::unexpected(r.error());
  return pickFetchResults({*r});
}

std::map<std::string, std::string> mergeHeaders(const std::map<std::string, std::string>& page,
                                                const std::map<std::string, std::string>& learned) {
  std::map<std::string, std::string> out;
  for (const auto* from : {&page, &learned})
    for (const auto& [name, value] : *from) {
      const std::string key = lower(name);
      if (value.empty() || (key != "servicepath" && key != "v_id" && key != "v_objectid")) continue;
      out[key] = value;
    }
  return out;
}

std::string shortPath(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::vector<std::string_view> segs;
  for (size_t a = 0; a <= path.size();) {
    const size_t b = std::min(path.find('/', a), path.size());
    segs.push_back(path.substr(a, b - a));
    a = b + 1;
  }
  if (segs.size() > 3) segs.erase(segs.begin(), segs.end() - 3);
  std::vector<std::string_view> clean;
  for (std::string_view seg : segs) {
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!clean.empty()) clean.pop_back();
      continue;
    }
    clean.push_back(seg);
  }
  std::string out;
  for (std::string_view seg : clean) out += "/" + std::string(seg);
  return out.empty() ? "/" : out;
}

}  // namespace brinmar
