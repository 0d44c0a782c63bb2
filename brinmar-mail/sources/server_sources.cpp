// The web-source routes under /api/sources: links to portal tables, their reading in the
// driven browser or from an uploaded file, the held tables, preview, accept, refresh, stored
// data and the sources file.

#include "sources/server_sources.h"

#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "core/clock.h"
#include "core/routes.h"
#include "core/store.h"
#include "platform/http.h"
#include "platform/mux.h"
#include "platform/names.h"
#include "platform/text.h"
#include "reports/xlsx.h"
#include "sources/cdp.h"
#include "sources/sources.h"
#include "sources/src_apply.h"

namespace brinmar {

// Tables that were read but not yet accepted, by key. A key is in both members or in neither, so
// they change together, under s.src.pmu.
struct SrcHeld {
  std::map<std::string, std::vector<srcTable>> pend;
  std::deque<std::string> order;  // oldest first
};

namespace {

using Req = const httplib::Request&;
using Res = httplib::Response&;
using namespace std::chrono_literals;

constexpr size_t kHeldSets = 8;
constexpr size_t kFileLimit = size_t(32) << 20;
constexpr size_t kKindLimit = 100;

// A leniently read body: one that does not decode counts as an empty object.
Json lenient(Req req) {
  // A body that is valid JSON but not an object, such as a list, also counts as empty.
  auto j = jsonParse(req.body);
  return j && j->is_object() ? std::move(*j) : Json::object();
}
std::string textOf(const Json& j, const char* name) {
  auto it = j.find(name);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// An item that is not text becomes an empty string instead of being left out, so the positions
// still match the sender's list: ["A",5,"B"] gives "A", "", "B".
std::vector<std::string> textsOf(const Json& j, const char* name) {
  std::vector<std::string> out;
  auto it = j.find(name);
  if (it == j.end() || !it->is_array()) return out;
  for (const Json& v : *it) out.push_back(v.is_string() ? v.get<std::string>() : std::string());
  return out;
}

// Locks a.mu itself, so neither this nor takeOut, which calls it, may be called with that lock
// held.
std::string systemOf(RouteCtx& s) {
  std::lock_guard lock(s.a.mu);
  return s.a.profile.shipSystem;
}

// The reply for read tables: each with its mapping and guessed kind, held under a new key.
Json takeOut(RouteCtx& s, std::vector<srcTable> tables, const std::string& kind,
             const std::string& sig) {
  const std::string sys = systemOf(s);
  int pick = 0;
  // With a signature given, the matching table is preselected; the lower bound of 0 falls back to
  // the first table when srcFind gives a negative index.
  if (!sig.empty()) pick = std::max(0, srcFind(tables, Source{.sig = sig}));
  Json list = Json::array();
  for (const srcTable& t : tables) {
    const std::string best = srcGuessKind(t.headers, sys);
    Json j = t;
    // The columns are matched for the kind asked for if it is a known one, else for the guess made
    // for this table. The guess goes out as bestKind in either case.
    j["cols"] = srcMatchCols(isSrcKind(kind) ? kind : best, sys, t.headers);
    j["bestKind"] = best;
    list.push_back(std::move(j));
  }
  Json out = Json::object();
  // Moves the tables away, so it must come after the loop that copies them into the reply. Both
  // keep the same order, so a position in the reply's list is the index that srcPending expects.
  out["key"] = srcKeep(s, std::move(tables));
  out["tables"] = std::move(list);
  out["pick"] = pick;
  return out;
}

// Gives a pointer into the list itself. Hold a.mu as long as it is used, and copy the source
// before letting go of the lock.
const Source* findSource(const App& a, std::string_view id) {
  for (const Source& x : sourcesOf(a).sources)
    if (x.id == id) return &x;
  return nullptr;
}

// The sources view. The caller holds a.mu.
Json sourcesView(RouteCtx& s) {
  App& a = s.a;
  Json list = Json::array();
  for (const Source& x : sourcesOf(a).sources) {
    Json j = x;
    // Tells the client whether the stored and data routes have anything for this source; without
    // data they answer src_gone.
    j["hasData"] = srcData(a, x.id) != nullptr;
    list.push_back(std::move(j));
  }
  Json kinds = Json::array(), fields = Json::object();
  for (const SrcKind& k : srcKinds()) {
    kinds.push_back(k.kind);
    Json keys = Json::array();
    for (const srcField& f : srcFields(k.kind, "")) keys.push_back(f.key);
    fields[std::string(k.kind)] = std::move(keys);
  }
  Json out = Json::object();
  out["sources"] = std::move(list);
  out["system"] = a.profile.shipSystem;
  out["systems"] = shipSystemKinds();
  out["kinds"] = std::move(kinds);
  out["fields"] = std::move(fields);
  // srcDriverOf locks s.src.pmu while a.mu is held here. Code holding pmu must therefore not take
  // a.mu, or two requests could block each other.
  out["browser"] = srcDriverOf(s)->Available();
  Json due = srcDueItems(a, 7);
  out["due"] = due.is_array() ? std::move(due) : Json::array();
  return out;
}

// A POST's change of the list. The caller holds a.mu.
Status changeSources(App& a, const Json& in) {
  // Deleting wins over a source in the same body. A body with neither changes nothing and counts
  // as success.
  if (const std::string del = textOf(in, "delete"); !del.empty()) return srcDelete(a, del);
  auto it = in.find("source");
  if (it == in.end() || !it->is_object()) return {};
  Source src;
  try {
    it->get_to(src);
  } catch (const std::exception& e) {
    return fail("bad_request", e.what());
  }
  const bool hasCols = it->contains("cols");
  if (!isSrcKind(src.kind)) src.kind = "other";
  // Stays null for an empty id and for an id not in the list. Both are then added as new sources,
  // under a fresh id instead of the one sent.
  Source* stored = nullptr;
  for (Source& x : sourcesOf(a).sources)
    if (!src.id.empty() && x.id == src.id) stored = &x;
  if (stored && stored->url.empty() && trimSpace(src.url).empty()) {
    src.url.clear();  // a source taken from a file keeps having no address
    sanitizeFields(src);
  } else if (!sanitizeSource(src)) {
    return fail("src_url");
  }
  // The limit applies to additions only, so a full list can still be edited.
  if (!stored && sourcesOf(a).sources.size() >= kMaxSources) return fail("src_many");
  if (stored) {
    // An edit takes over these fields one by one, so whatever else the stored source holds
    // survives. Columns are replaced only when the request has them; a client that just renames a
    // source keeps its mapping.
    stored->name = std::string(trimSpace(src.name));
    stored->url = src.url;
    stored->kind = src.kind;
    if (hasCols) stored->cols = src.cols;
  } else {
    src.id = newID();
    src.created = now();
    if (!hasCols) src.cols = Json::array();
    sourcesOf(a).sources.push_back(std::move(src));
  }
  return a.save("sources.json");
}

// A held table with the source it is for (preview and accept).
struct Resolved {
  Source src;
  srcTable t;
  bool remove = false;
};
// Finds the held table by key and index, then the source, then cleans up the source's kind and
// address. It locks a.mu itself when an id is given, so callers take that lock afterwards.
Result<Resolved> resolve(RouteCtx& s, const Json& in) {
  Resolved r;
  // A missing or non-integer table means the first one. The -1 that refresh reports for a failed
  // source matches no held table and ends in src_expired.
  const int64_t index =
      in.contains("table") && in["table"].is_number_integer() ? in["table"].get<int64_t>() : 0;
  auto t = srcPending(s, textOf(in, "key"), index);
  if (!t) return fail("src_expired");
  r.t = std::move(*t);
  if (auto it = in.find("source"); it != in.end() && it->is_object()) {
    try {
      it->get_to(r.src);
    } catch (const std::exception& e) {
      return fail("bad_request", e.what());
    }
  }
  if (auto rm = in.find("removeMissing"); rm != in.end() && rm->is_boolean()) r.remove = *rm;
  // An id replaces the source sent in the body as a whole with the stored one.
  if (const std::string id = textOf(in, "id"); !id.empty()) {
    std::lock_guard lock(s.a.mu);
    const Source* x = findSource(s.a, id);
    if (!x) return fail("src_gone");
    r.src = *x;
  }
  if (!isSrcKind(r.src.kind)) r.src.kind = "other";
  r.src.url = std::string(trimSpace(r.src.url));
  // A table read from a page lends its address to a source that has none. Tables from a file or
  // from stored data do not, so such a source stays without one.
  if (r.src.url.empty() && r.t.kind != "file" && r.t.kind != "stored") r.src.url = r.t.url;
  // An address that fails the check is emptied here, not refused.
  if (!validSrcURL(r.src.url)) r.src.url.clear();
  sanitizeFields(r.src);
  return r;
}

// The multipart upload of /api/sources/file: the `kind` part before the file (100 bytes),
// the first `file` part (32 MiB; cut marks the table truncated).
struct FileUp {
  std::string kind, name, data;
  bool cut = false;
};
// Reads the form piece by piece through postBody instead of req.body. The first callback chooses
// where a part goes, the second gets its bytes, perhaps in many pieces.
Result<FileUp> readFileUpload(Req req) {
  const httplib::ContentReader* body = postBody();
  if (!req.is_multipart_form_data() ||
      req.get_header_value("Content-Type").find("boundary=") == std::string::npos)
    return fail("bad_request", "not a multipart form");
  if (!body) return fail("bad_request");
  FileUp up;
  enum class Part { skip, kind, file } part = Part::skip;
  bool haveFile = false;
  const bool ok = (*body)(
      [&](const httplib::MultipartFormData& p) {
        // Each new part starts as skipped, so unknown parts, a second file and a kind sent after
        // the file are read past without being kept.
        part = Part::skip;
        if (p.name == "file" && !haveFile) {
          haveFile = true;
          up.name = p.filename.empty() ? "file" : p.filename;
          part = Part::file;
        } else if (p.name == "kind" && !haveFile) {
          up.kind.clear();
          part = Part::kind;
        }
        return true;
      },
      [&](const char* data, size_t n) {
        if (part == Part::kind) {
          // Takes just what still fits: with 98 bytes held and 5 arriving, 2 are added. The inner
          // minimum keeps the unsigned subtraction from going below zero.
          up.kind.append(data, std::min(n, kKindLimit - std::min(kKindLimit, up.kind.size())));
        } else if (part == Part::file) {
          // The append below never takes more than the room left, so the size can't pass the limit
          // and this can't wrap. Once the file is full, further bytes are dropped but the reading
          // goes on.
          const size_t room = kFileLimit - up.data.size();
          if (n > room) up.cut = true;
          up.data.append(data, std::min(n, room));
        }
        return true;
      });
  if (!haveFile || (!ok && up.data.empty())) return fail("bad_request");
  return up;
}

}  // namespace

// Makes the driver on first use and hands out shared ownership, so a caller can use it after pmu
// is released.
std::shared_ptr<srcDriver> srcDriverOf(RouteCtx& s) {
  std::lock_guard lock(s.src.pmu);
  if (!s.src.drv)
    s.src.drv = newCDPBrowser(srcBrowserExe(),
                              (std::filesystem::path(dataDir()) / "sources-browser").string(), {});
  return s.src.drv;
}

// Looks at the stored pointer directly, because srcDriverOf would make a driver just to end it.
// The pointer stays in place, so later requests get the same driver.
void srcEndBrowser(RouteCtx& s) {
  std::shared_ptr<srcDriver> d;
  {
    std::lock_guard lock(s.src.pmu);
    d = s.src.drv;
  }
  if (d) d->End();  // outside pmu: the close waits for an Open in progress
}

std::string srcKeep(RouteCtx& s, std::vector<srcTable> tables) {
  std::lock_guard lock(s.src.pmu);
  if (!s.src.held) s.src.held = std::make_shared<SrcHeld>();
  SrcHeld& h = *s.src.held;
  std::string key = newID();
  h.pend[key] = std::move(tables);
  h.order.push_back(key);
  // With eight sets held, a ninth pushes out the oldest; a preview or accept with that key then
  // gets src_expired. Age counts from the storing, and using a set does not renew it.
  while (h.order.size() > kHeldSets) {
    h.pend.erase(h.order.front());
    h.order.pop_front();
  }
  return key;
}

// Returns a copy made under the lock, since the set may be pushed out at any time after. An
// unknown key, a negative index and one past the end all give nothing.
std::optional<srcTable> srcPending(RouteCtx& s, const std::string& key, int64_t index) {
  std::lock_guard lock(s.src.pmu);
  if (!s.src.held) return std::nullopt;
  auto it = s.src.held->pend.find(key);
  if (it == s.src.held->pend.end() || index < 0 || size_t(index) >= it->second.size())
    return std::nullopt;
  return it->second[size_t(index)];
}

void sourcesRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/sources", [&s](Req req, Res res) {
    if (req.method == "POST") {
      Json in = Json::object();
      if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
      if (!in.is_object()) in = Json::object();
      // Held just for the change and released at the end of this block; the view below takes the
      // lock anew.
      std::lock_guard lock(s.a.mu);
      if (auto st = changeSources(s.a, in); !st) return errOut(res, st.error());
    }
    std::lock_guard lock(s.a.mu);
    jsonOut(res, sourcesView(s));
  });

  apiRoute("/api/sources/system", [&s](Req req, Res res) {
    if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
    const std::string sys = textOf(lenient(req), "system");
    // An empty or missing system passes the check and clears the stored choice.
    if (!sys.empty() && !shipSystemKinds().contains(sys))
      return errOut(res, BErr{"bad_request", "system"});
    std::lock_guard lock(s.a.mu);
    s.a.profile.shipSystem = sys;
    if (auto st = s.a.save("profile.json"); !st) return errOut(res, st.error());
    jsonOut(res, Json{{"system", sys}});
  });

  apiRoute("/api/sources/open", [&s](Req req, Res res) {
    const std::string url(trimSpace(textOf(lenient(req), "url")));
    if (!validSrcURL(url)) return errOut(res, BErr{"src_url"});
    // Fetched before s.src.mu is taken. That lock gives one request at a time the use of the
    // browser, here and in take and refresh.
    auto drv = srcDriverOf(s);
    std::lock_guard use(s.src.mu);
    auto tab = drv->Open(url);
    if (!tab) return errOut(res, tab.error());
    jsonOut(res, Json{{"tab", *tab}});
  });

  apiRoute("/api/sources/take", [&s](Req req, Res res) {
    const Json in = lenient(req);
    auto drv = srcDriverOf(s);
    Result<srcRead> r;
    bool cards = false;
    {
      std::lock_guard use(s.src.mu);
      // The flag is shared by all requests, so it is cleared and read back within one hold of
      // s.src.mu; otherwise a parallel read could change it in between.
      srcSawCards.store(false);
      r = srcTakeAll(*drv, srcFullOpts, 6s);
      cards = srcSawCards.load();
    }
    if (!r) return errOut(res, r.error());
    // When there are no tables the likeliest reason is reported: a login page first, then cards,
    // then plainly no tables.
    if (r->tables.empty())
      return errOut(res, BErr{r->login ? "src_login" : cards ? "src_cards" : "src_notables"});
    jsonOut(res, takeOut(s, std::move(r->tables), textOf(in, "kind"), textOf(in, "sig")));
  });

  streamBody("/api/sources/file");
  apiRoute("/api/sources/file", [&s](Req req, Res res) {
    TableRead read;
    std::string kind;
    {
      auto up = readFileUpload(req);
      if (!up) return errOut(res, up.error());
      kind = up->kind;
      if (up->cut) {
        // The last line may be cut through: only whole lines of a text file are read.
        if (const size_t nl = up->data.rfind('\n'); nl != std::string::npos)
          up->data.resize(nl + 1);
      }
      auto rows = ReadTable(up->name, up->data);
      if (!rows) return errOut(res, rows.error());
      // Swapping with an empty string gives the upload's memory back before the table is built;
      // clear() need not do that.
      std::string().swap(up->data);
      read = tableFromRows(up->name, *rows);
      // A file cut at the bound is not the whole table: nothing may be removed after it.
      if (up->cut) read.t.truncated = true;
    }
    if (!read.ok) return errOut(res, BErr{"src_notables"});
    std::vector<srcTable> one;
    one.push_back(std::move(read.t));
    jsonOut(res, takeOut(s, std::move(one), kind, ""));
  });

  apiRoute("/api/sources/stored", [&s](Req req, Res res) {
    const std::string id = qText(req, "id");
    srcTable t;
    Source src;
    {
      // Source and data are copied out in this block, because takeOut below needs a.mu for itself.
      std::lock_guard lock(s.a.mu);
      const Source* x = findSource(s.a, id);
      const Json* data = x ? srcData(s.a, id) : nullptr;
      if (!data) return errOut(res, BErr{"src_gone"});
      src = *x;
      t = srcTable{.page = x->name, .url = x->url, .kind = "stored", .sel = x->sel};
      if (auto h = data->find("headers"); h != data->end()) h->get_to(t.headers);
      if (auto r = data->find("rows"); r != data->end()) r->get_to(t.rows);
      t.sig = srcSig(t.headers);
    }
    // Kept apart because the table is moved away before the columns are worked out.
    const std::vector<std::string> headers = t.headers;
    std::vector<srcTable> one;
    one.push_back(std::move(t));
    Json out = takeOut(s, std::move(one), src.kind, "");
    std::lock_guard lock(s.a.mu);
    // Replaces the mapping that takeOut matched from the headers with one that starts from the
    // source's own columns.
    out["tables"][0]["cols"] = colsFor(src.cols, headers, src.kind, s.a.profile.shipSystem);
    jsonOut(res, out);
  });

  apiRoute("/api/sources/match", [&s](Req req, Res res) {
    const Json in = lenient(req);
    jsonOut(res,
            Json{{"cols", srcMatchCols(textOf(in, "kind"), systemOf(s), textsOf(in, "headers"))}});
  });

  apiRoute("/api/sources/preview", [&s](Req req, Res res) {
    Json in = Json::object();
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    if (!in.is_object()) in = Json::object();
    // Must come before the lock below, as resolve may take a.mu itself.
    auto r = resolve(s, in);
    if (!r) return errOut(res, r.error());
    std::lock_guard lock(s.a.mu);
    auto d = srcApply(s.a, false, r->remove, std::move(r->src), r->t);
    if (!d) return errOut(res, d.error());
    jsonOut(res, d->diff);
  });

  apiRoute("/api/sources/accept", [&s](Req req, Res res) {
    Json in = Json::object();
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    if (!in.is_object()) in = Json::object();
    std::vector<Json> items;
    // Accepts a list of items or, without one, the body itself as a single item. An entry that is
    // not an object becomes an empty one, which has no key and fails as src_expired.
    if (auto it = in.find("items"); it != in.end() && it->is_array() && !it->empty()) {
      for (const Json& x : *it) items.push_back(x.is_object() ? x : Json::object());
    } else {
      items.push_back(in);
    }
    Json results = Json::array();
    for (const Json& item : items) {
      auto r = resolve(s, item);
      // Items are taken in order and the first failure ends the request with its error; earlier
      // items have been applied by then.
      if (!r) return errOut(res, r.error());
      std::lock_guard lock(s.a.mu);
      auto d = srcApply(s.a, true, r->remove, std::move(r->src), r->t);
      if (!d) return errOut(res, d.error());
      results.push_back(Json{{"source", d->src}, {"diff", d->diff}});
    }
    jsonOut(res, Json{{"results", std::move(results)}});
  });

  apiRoute("/api/sources/refresh", [&s](Req req, Res res) {
    const std::vector<std::string> ids = textsOf(lenient(req), "ids");
    // Copies, so that a.mu is free during the slow reading in the browser. No ids means every
    // source.
    std::vector<Source> picked;
    {
      std::lock_guard lock(s.a.mu);
      for (const Source& x : sourcesOf(s.a).sources)
        if (ids.empty() || std::find(ids.begin(), ids.end(), x.id) != ids.end())
          picked.push_back(x);
    }
    auto drv = srcDriverOf(s);
    std::vector<srcTable> read;
    Json results = Json::array();
    {
      // Held over the whole run, with a.mu taken inside it for short steps. Code holding a.mu must
      // therefore not wait for s.src.mu.
      std::lock_guard use(s.src.mu);
      for (const Source& src : picked) {
        Json r = {{"id", src.id}, {"name", src.name}, {"kind", src.kind}, {"table", -1}};
        Result<srcTable> t = src.url.empty()
                                 ? fail("src_file")
                                 : srcRefreshOne(*drv, srcRefreshWait, srcFullOpts, src);
        if (t) {
          r["ok"] = true;
          // The index this table gets in the held set, so it is taken before the push below. If
          // the second of three sources fails, the results carry 0, -1 and 1.
          r["table"] = read.size();
          std::lock_guard lock(s.a.mu);
          // A trial run like preview's. If it fails, the reply just has no diff and the table is
          // still held.
          if (auto d = srcApply(s.a, false, false, src, *t)) r["diff"] = d->diff;
          read.push_back(std::move(*t));
        } else {
          BErr e = t.error();
          // An error without a code gets a general one, with its text moved into the detail.
          if (e.code.empty()) e = BErr{"src_error", errText(e)};
          r["err"] = Json{{"code", e.code}, {"detail", e.detail}, {"hr", e.hr}};
          std::lock_guard lock(s.a.mu);
          // Looked up again by id, since the source may have been deleted during the reading; then
          // nothing is marked.
          for (Source& x : sourcesOf(s.a).sources) {
            if (x.id != src.id) continue;
            // The mark is kept only when stored; this reply shows the error either way.
            const std::string was = std::exchange(x.err, e.code);
            if (!s.a.save("sources.json")) x.err = was;
          }
        }
        results.push_back(std::move(r));
      }
    }
    Json out = Json::object();
    out["key"] = srcKeep(s, std::move(read));
    out["results"] = std::move(results);
    jsonOut(res, out);
  });

  apiRoute("/api/sources/data", [&s](Req req, Res res) {
    const std::string id = qText(req, "id");
    std::lock_guard lock(s.a.mu);
    const Source* x = findSource(s.a, id);
    const Json* data = x ? srcData(s.a, id) : nullptr;
    if (!data) return errOut(res, BErr{"src_gone"});
    std::vector<std::string> headers;
    if (auto h = data->find("headers"); h != data->end()) h->get_to(headers);
    Json out = Json::object();
    out["source"] = *x;
    out["headers"] = headers;
    out["rows"] = data->value("rows", Json::array());
    out["at"] = data->value("at", Json());
    out["cols"] = colsFor(x->cols, headers, x->kind, s.a.profile.shipSystem);
    jsonOut(res, out);
  });

  apiRoute("/api/sources/export", [&s](Req, Res res) {
    std::string text;
    {
      // The text is built under the lock; the reply is filled in after it is released.
      std::lock_guard lock(s.a.mu);
      text = jsonText(Json(srcExport(s.a)), 2);
    }
    res.set_content(text, "application/json; charset=utf-8");
    attachmentHeader(res, "Brinmar-sources-" + formatDate(now()) + ".json");
  });

  apiRoute("/api/sources/import", [&s](Req req, Res res) {
    // Anything past kSrcBundleLimit is cut off before parsing. The parsing is done before a.mu is
    // taken, so a bad file never touches the list.
    auto b = readSrcBundle(std::string_view(req.body).substr(0, kSrcBundleLimit));
    if (!b) return errOut(res, b.error());
    std::lock_guard lock(s.a.mu);
    auto r = srcImport(s.a, *b);
    if (!r) return errOut(res, r.error());
    jsonOut(res, Json{{"added", r->added}, {"updated", r->updated}});
  });
}

}  // namespace brinmar
