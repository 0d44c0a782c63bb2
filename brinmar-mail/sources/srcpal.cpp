#include "sources/srcpal.h"

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/routes.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/net_post.h"
#include "platform/packed.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "sources/cdp.h"
#include "sources/server_sources.h"
#include "sources/srccollect.h"
#include "sources/srclearn.h"

namespace brinmar {
namespace {

// Each field's accepted member names (as palKey gives them), tried in order.
struct palAlias {
  std::string palDoc::*field;
  std::vector<std::string_view> names;
};
const std::vector<palAlias>& palKeys() {
  static const std::vector<palAlias> keys = {
      {&palDoc::DocumentCategory,
       {"documentcategory", "category", "doccategory", "documentgroupname"}},
      {&palDoc::DocumentNationality,
       {"documentnationality", "nationality", "issuingcountry", "countryofissue", "issuecountry",
        "country"}},
      {&palDoc::DocumentNumber,
       {"documentnumber", "docnumber", "documentno", "docno", "number", "certificatenumber",
        "certificateno", "certno"}},
      {&palDoc::DocumentName,
       {"documentname", "docname", "document", "name", "certificatename", "certificate",
        "documenttype", "doctypename", "documentdescription"}},
      {&palDoc::IssueDate,
       {"issuedate", "dateofissue", "issueddate", "issuedon", "issued", "validfrom",
        "documentissuedate", "fromdate"}},
      {&palDoc::ExpiryDate,
       {"expirydate", "expdate", "expirationdate", "expiry", "expiresat", "expireson", "expires",
        "validto", "validtill", "validuntil", "validupto", "dateofexpiry", "documentexpirydate",
        "docexpirydate", "todate", "enddate", "expirydt", "expdt"}},
      {&palDoc::DocType, {"doctype", "status", "documentstatus"}},
      {&palDoc::Remarks, {"remarks", "remark", "comments", "comment", "notes"}},
      {&palDoc::DocumentGroup, {"documentgroup", "group"}},
      {&palDoc::SortOrder, {"sortorder"}},
  };
  return keys;
}

const Regex palPassportRe("(?i)passport");
const Regex palSeamanRe(
    R"((?i)seaman|seafarer'?s?\s*book|discharge\s*book|\bcdc\b|continuous\s*discharge)");
const Regex palCoCRe(
    R"((?i)master|chief\s+officer|chief\s+engineer|second\s+(officer|engineer)|third\s+(officer|engineer)|\bofficer\b|\bengineer\b|reg\.?\s*(ii|iii)\s*/)");

std::string trimmed(std::string_view s) { return std::string(trimSpace(s)); }

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    const char32_t c = nextRune(s, i);
    if (isUnicodeSpace(c)) {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.append(s.substr(at, i - at));
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

std::string joinWords(const std::vector<std::string>& w, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    if (!out.empty()) out.push_back(' ');
    out += w[i];
  }
  return out;
}

}  // namespace

const std::vector<std::string>& palDocHeaders() {
  static const std::vector<std::string> h = {"Seafarer",    "Category",    "Document",
                                             "Document No", "Nationality", "Issue Date",
                                             "Expiry Date", "Remarks",     "Status"};
  return h;
}

std::string palKey(std::string_view name) {
  std::string out;
  for (char c : asciiLower(name))
    if (c != '_' && c != '-' && c != ' ') out.push_back(c);
  return out;
}

std::string palScalar(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number_integer()) return v.dump();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d)) return {};
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
        static_cast<double>(static_cast<int64_t>(d)) == d)
      return std::to_string(static_cast<int64_t>(d));
    char buf[400];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return ec == std::errc{} ? std::string(buf, p) : std::string();
  }
  if (v.is_object())
    for (const char* k : {"value", "date", "text", "name"})
      if (auto it = v.find(k); it != v.end()) return palScalar(*it);
  return {};
}

Status palDoc::UnmarshalJSON(const Json& j) {
  *this = palDoc{};
  if (j.is_null()) return {};
  if (!j.is_object()) return fail("bad_response", std::string("document is ") + j.type_name());
  std::map<std::string, const Json*> by;
  for (auto it = j.begin(); it != j.end(); ++it) by.emplace(palKey(it.key()), &it.value());
  for (const palAlias& a : palKeys())
    for (std::string_view name : a.names) {
      auto it = by.find(std::string(name));
      if (it == by.end() || it->second->is_null()) continue;
      const std::string text = palScalar(*it->second);
      if (text.empty()) continue;
      // A value of blanks ends the search too: the member was there.
      this->*a.field = trimmed(text);
      break;
    }
  return {};
}

bool palMissing(const palDoc& d) {
  const std::string t = toLower(trimSpace(d.DocType));
  return t == "mg" || t.starts_with("missing");
}

std::pair<std::string, std::string> palExpiry(const palDoc& d) {
  if (palMissing(d)) return {"", "missing"};
  const ExpiryRead e = parseExpiry(d.ExpiryDate, "");
  if (e.state == "date") return {e.iso, ""};
  if (e.state == "unlimited") return {"Unlimited", ""};
  if (e.state == "unparsed") return {"", "unparsed"};
  return {"", "nodate"};
}

int palCoCScore(std::string_view name) {
  const std::string n = toLower(name);
  auto has = [&n](std::string_view w) { return n.find(w) != std::string::npos; };
  if (has("master")) return 60;
  if (has("chief engineer")) return 58;
  if (has("chief officer") || has("chief mate")) return 56;
  if (has("second") || has("2nd")) return 40;
  if (has("third") || has("3rd")) return 30;
  if (has("officer") || has("engineer")) return 20;
  return 10;
}

palMapped mapPALDocs(std::string_view person, const std::vector<palDoc>& docs) {
  palMapped out;
  CrewMember& c = out.crew;
  int best = -1;
  for (const palDoc& d : docs) {
    const auto [expiry, state] = palExpiry(d);
    const std::string name = trimmed(d.DocumentName), category = trimmed(d.DocumentCategory),
                      number = trimmed(d.DocumentNumber),
                      nationality = trimmed(d.DocumentNationality);
    const std::string crewExp = expiry == "Unlimited" ? std::string() : expiry;
    if (state != "missing" && (!number.empty() || !expiry.empty())) {
      if (palPassportRe.search(name)) {
        if (c.docNo.empty()) {
          c.docType = "Passport";
          c.docNo = number;
          c.docState = nationality;
          c.docExp = crewExp;
        }
      } else if (palSeamanRe.search(name)) {
        if (c.seamanBook.empty()) {
          c.seamanBook = number;
          c.sbExp = crewExp;
        }
      } else if (asciiLower(category) == "license" && palCoCRe.search(name)) {
        if (const int score = palCoCScore(name); score > best) {
          c.coc = number;
          c.cocExp = crewExp;
          best = score;
        }
      }
    }
    const ExpiryRead issue = parseExpiry(d.IssueDate, "");
    std::string note;
    if (state == "nodate")
      note = "No date — check";
    else if (state == "missing")
      note = "Missing in PAL — no date, check";
    else if (state == "unparsed")
      note = "No date — check (PAL: " + trimmed(d.ExpiryDate) + ")";
    out.rows.push_back({std::string(person), category, name, number, nationality,
                        issue.state == "date" ? issue.iso : std::string(), expiry,
                        trimmed(d.Remarks), std::move(note)});
  }
  return out;
}

std::pair<std::string, std::string> splitPersonName(std::string_view name) {
  const std::vector<std::string> w = words(trimSpace(name));
  if (w.empty()) return {};
  if (w.size() == 1) return {w[0], ""};
  if (toUpper(w.front()) == w.front() && toUpper(w.back()) != w.back())
    return {w.front(), joinWords(w, 1, w.size())};
  return {w.back(), joinWords(w, 0, w.size() - 1)};
}

namespace {

constexpr size_t kPALBatch = 15;
constexpr auto kScanWait = std::chrono::seconds(20);

// scheme://host[:port] of an http or https address; "" for any other.
std::string ownOrigin(std::string_view url) {
  auto p = urlParts(url);
  if (!p || p->host.empty()) return {};
  return p->scheme + "://" + asciiLower(p->host) + (p->port.empty() ? "" : ":" + p->port);
}

std::optional<palScan> scanOf(const std::string& text) {
  auto j = jsonParse(text);
  if (!j || !j->is_object()) return std::nullopt;
  palScan sc;
  // The page's own scripts share the world the scan runs in: no member is trusted to be text.
  auto str = [](const Json& o, const char* k) {
    auto it = o.find(k);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  sc.origin = str(*j, "origin");
  sc.install = str(*j, "install");
  if (auto h = j->find("headers"); h != j->end() && h->is_object())
    for (auto it = h->begin(); it != h->end(); ++it)
      if (it->is_string()) sc.headers[it.key()] = it->get<std::string>();
  if (auto p = j->find("people"); p != j->end() && p->is_array())
    for (const Json& e : *p) {
      if (!e.is_object()) continue;
      palPerson person{.id = str(e, "id"), .name = str(e, "name")};
      if (!person.id.empty() && sc.people.size() < 500) sc.people.push_back(std::move(person));
    }
  return sc;
}

// The documents reply of one seafarer: its `result` read document by document; none when it
// is not the expected JSON or reports isError.
std::optional<std::vector<palDoc>> docsOf(const std::string& body) {
  auto j = jsonParse(body);
  if (!j || !j->is_object()) return std::nullopt;
  if (auto e = j->find("isError"); e != j->end() && e->is_boolean() && e->get<bool>())
    return std::nullopt;
  std::vector<palDoc> docs;
  auto r = j->find("result");
  if (r == j->end() || r->is_null()) return docs;
  if (!r->is_array()) return std::nullopt;
  for (const Json& d : *r) {
    palDoc doc;
    if (!doc.UnmarshalJSON(d)) return std::nullopt;
    docs.push_back(std::move(doc));
  }
  return docs;
}

}  // namespace

std::string_view palScanScript() { return packedFile("web/src-palscan.js").value_or(""); }

palScan parsePALScan(const std::vector<std::string>& texts) {
  std::optional<palScan> best;
  for (const std::string& t : texts) {
    auto sc = scanOf(t);
    if (!sc) continue;
    if (best &&
        !(sc->people.size() > best->people.size() || (best->origin.empty() && !sc->origin.empty())))
      continue;
    if (best) {
      if (sc->install.empty()) sc->install = best->install;
      if (sc->headers.empty()) sc->headers = best->headers;
      if (sc->origin.empty()) sc->origin = best->origin;
    }
    best = std::move(sc);
  }
  return best ? std::move(*best) : palScan{};
}

std::vector<collectItem> palCrewItems(std::string_view origin, std::string_view install,
                                      const std::vector<palPerson>& people) {
  std::string base(origin);
  while (base.ends_with('/')) base.pop_back();
  if (!install.empty()) base += "/" + std::string(install);
  base += "/APIGatewayPALApp/pal4/Crewing/Crewlist/getDocumentExpirymissingdetails?pEmpId=";
  std::vector<collectItem> items;
  std::set<std::string> used;
  for (const palPerson& p : people) {
    if (p.id.empty() || !used.insert(p.id).second) continue;
    items.push_back(collectItem{.ID = p.id,
                                .URL = base + queryEscape(p.id) + "&pExpiringAfter=2099-12-31",
                                .Name = p.name});
  }
  return items;
}

void runPALCrew(srcDriver& d, const std::string& tab, collectJob& job,
                const std::map<std::string, std::string>& headers) {
  {
    std::lock_guard lock(job.mu);
    job.running = true;
  }
  std::string err;
  const std::vector<collectItem> pending = job.pending();
  for (size_t at = 0; at < pending.size(); at += kPALBatch) {
    if (job.isCancelled()) break;
    const size_t end = std::min(pending.size(), at + kPALBatch);
    std::vector<std::string> urls;
    for (size_t i = at; i < end; ++i) urls.push_back(pending[i].URL);
    auto got = fetchBatch(d, tab, urls, headers, kCollectDelayMs);
    if (!got) {
      err = errText(got.error());
      break;
    }
    std::map<std::string, const fetchResult*> byURL;
    for (const fetchResult& r : *got) byURL.emplace(r.url, &r);
    for (size_t i = at; i < end; ++i) {
      const collectItem& item = pending[i];
      auto it = byURL.find(item.URL);
      if (it == byURL.end()) continue;  // stays pending
      const fetchResult& r = *it->second;
      if (!r.error.empty() || r.status < 200 || r.status > 299) {
        job.setErr(item.ID, !r.error.empty() ? r.error : "HTTP " + std::to_string(r.status));
      } else if (auto docs = docsOf(r.body)) {
        std::lock_guard lock(job.mu);
        job.palDocs[item.ID] = std::move(*docs);
      } else {
        job.setErr(item.ID, "bad response");
      }
      job.markDone(item.ID);
    }
  }
  job.finish(err);
}

palResult assemblePAL(const collectJob& job) {
  palResult out;
  out.docs.page = "PAL — crew documents";
  out.docs.kind = "collected";
  out.docs.headers = palDocHeaders();
  out.docs.sig = srcSig(out.docs.headers);
  std::lock_guard lock(job.mu);
  for (const collectItem& item : job.items) {
    auto it = job.palDocs.find(item.ID);
    if (it == job.palDocs.end() || it->second.empty()) continue;
    palMapped m = mapPALDocs(item.Name, it->second);
    auto [family, given] = splitPersonName(item.Name);
    if (!family.empty() || !given.empty()) {
      m.crew.family = std::move(family);
      m.crew.given = std::move(given);
      out.crew.push_back(std::move(m.crew));
    }
    for (auto& row : m.rows) out.docs.rows.push_back(std::move(row));
  }
  return out;
}

void startPALCollect(RouteCtx& s, httplib::Response& res) {
  std::shared_ptr<srcDriver> drv = srcDriverOf(s);
  if (!drv->Available()) return errOut(res, BErr{.code = "src_nobrowser"});
  // Learning on, so the service headers of the page's own calls are learned too.
  (void)ensureRecorder(s, *drv);  // a browser without DevTools learns nothing; the scan may do
  std::lock_guard use(s.src.mu);
  auto pages = drv->Pages();
  if (!pages) return errOut(res, pages.error());

  std::optional<srcPage> tab;
  palScan chosen;
  for (const srcPage& p : *pages) {
    auto texts = drv->Eval(p.id, std::string(palScanScript()), kScanWait);
    if (!texts) continue;
    palScan sc = parsePALScan(*texts);
    if (sc.people.size() > chosen.people.size() ||
        (!tab && (!sc.origin.empty() || !sc.install.empty()))) {
      tab = p;
      chosen = std::move(sc);
    }
  }
  if (!tab) return errOut(res, BErr{.code = "src_notopen"});
  // The documents are asked for only from the tab's own origin, never one learned from other
  // traffic.
  const std::string origin = ownOrigin(tab->url);
  if (origin.empty()) return errOut(res, BErr{.code = "src_notopen", .detail = "no origin"});
  std::map<std::string, std::string> learned;
  if (auto store = recorderStore(s)) {
    learned = store->headerValues();
    if (chosen.install.empty()) chosen.install = store->install();
  }
  const std::map<std::string, std::string> headers = mergeHeaders(chosen.headers, learned);
  if (chosen.people.empty()) return errOut(res, BErr{.code = "src_pal_noids"});
  if (headers.empty()) return errOut(res, BErr{.code = "src_pal_noheaders"});

  std::vector<collectItem> items = palCrewItems(origin, chosen.install, chosen.people);
  const int total = static_cast<int>(items.size());
  auto job = std::make_shared<collectJob>("palcrew", std::move(items), total);
  if (auto st = putCollectJob(s, job); !st) return errOut(res, st.error());
  logf("sources: PAL crew documents of {} people", total);
  std::thread([drv, tab = tab->id, job, headers] {
    runPALCrew(*drv, tab, *job, headers);
  }).detach();
  jsonOut(res, Json{{"started", true}, {"total", total}, {"mode", "pal"}});
}

std::shared_ptr<const palResult> collectResult(RouteCtx& s) {
  std::lock_guard lock(s.src.pmu);
  if (s.src.palRes) return s.src.palRes;
  if (!s.src.job || s.src.job->kind != "palcrew") return nullptr;
  s.src.palRes = std::make_shared<const palResult>(assemblePAL(*s.src.job));
  return s.src.palRes;
}

}  // namespace brinmar
