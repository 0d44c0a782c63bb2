// /api/doc/<id>[/<action>]: everything the document view does to one document.

#include <fmt/format.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "app/edits.h"
#include "app/gate.h"
#include "app/intake.h"
#include "app/names.h"
#include "app/ocr.h"
#include "app/ops.h"
#include "app/server.h"
#include "fill/ai.h"
#include "fill/aimap.h"
#include "fill/engine.h"
#include "fill/table.h"
#include "platform/files.h"
#include "platform/mime.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "/api/doc/";

struct DateReq {
  std::string fmt;
};
BRINMAR_JSON(DateReq, fmt)

struct FieldReq {
  std::string id;
  std::optional<std::string> key;
  std::optional<std::string> value;
  std::optional<bool> remember;
  bool accept = false;
  std::optional<bool> ship;
};
BRINMAR_JSON(FieldReq, id, key, value, remember, accept, ship)

struct TableReq {
  std::string id;
  int col = 0;
  std::optional<std::string> key;
  std::optional<bool> remember;
};
BRINMAR_JSON(TableReq, id, col, key, remember)

struct IdReq {
  std::string id;
};
BRINMAR_JSON(IdReq, id)

bool knownAction(std::string_view action) {
  static constexpr std::string_view kActions[] = {"",        "file",      "ai",        "date",
                                                  "field",   "table",     "aiplan",    "custom",
                                                  "preview", "audit.csv", "forceform", "reanalyse"};
  for (std::string_view a : kActions)
    if (a == action) return true;
  return false;
}

// Each table kind of the document once, with its column keys.
brinmar::Json tableColItems(const Doc& d) {
  brinmar::Json out = brinmar::Json::object();
  for (const Table& t : d.tables)
    if (!out.contains(t.kind)) out[t.kind] = colItems(t.kind);
  return out;
}

std::string csvCell(std::string_view s) {
  std::string v = CSVSafe(std::string(s));
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string auditCSV(const Doc& d) {
  std::string out = "\xEF\xBB\xBFtime;action;label;key;value;where;source;note\r\n";
  for (const Audit& e : d.audit) {
    const brinmar::Civil c = e.at.civil();
    out += fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02};", c.year, c.month, c.day, c.hour,
                       c.minute, c.second);
    out += e.action;
    for (std::string_view cell : {std::string_view(e.label), std::string_view(e.key),
                                   std::string_view(e.value), e.where.view(),
                                   std::string_view(e.src), e.note.view()})
      out += ";" + csvCell(cell);
    out += "\r\n";
  }
  return out;
}

std::string stemOf(std::string_view name) { return fs::path(std::string(name)).stem().string(); }

// The working file as a static file: validators from its size and time, ranges by the library.
void sendFile(const httplib::Request& req, httplib::Response& res, const std::string& path,
              const std::string& type) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return brinmar::notFound(res);
  const std::string etag =
      fmt::format("\"{:x}-{:x}\"", int64_t(st.st_size),
                  int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  brinmar::putHeader(res, "ETag", etag);
  brinmar::putHeader(res, "Cache-Control", "no-cache");
  if (req.get_header_value("If-None-Match") == etag) {
    res.status = 304;
    return;
  }
  auto bytes = brinmar::readFile(path);
  if (!bytes) return brinmar::notFound(res);
  res.status = 200;
  res.headers.erase("Content-Type");
  res.set_content(std::move(*bytes), type);
}

struct DocRoute {
  server& s;
  App& a = s.a;

  void serve(const httplib::Request& req, httplib::Response& res) {
    std::string_view rest = std::string_view(req.path).substr(kPrefix.size());
    const size_t slash = rest.find('/');
    const std::string id(rest.substr(0, slash));
    const std::string action(slash == std::string_view::npos ? "" : rest.substr(slash + 1));

    std::unique_lock lock(a.mu);
    auto it = a.docs.find(id);
    if (id.empty() || it == a.docs.end()) {
      lock.unlock();
      return errOut(res, BErr{"doc_gone"});
    }
    if (!knownAction(action)) {
      lock.unlock();
      return brinmar::notFound(res);
    }
    Doc& d = it->second;
    if (action.empty()) {
      if (req.method == "DELETE") {
        deleteDoc(a, id);
        return jsonOut(res, brinmar::Json{{"ok", true}});
      }
      return jsonOut(res, view(d));
    }
    if (action == "file") {
      auto path = workPath(d);
      const std::string type = d.format.starts_with("pdf") || d.format == "scan"
                                   ? std::string("application/pdf")
                                   : brinmar::mimeByExt(path ? *path : d.name);
      lock.unlock();
      if (!path) return brinmar::notFound(res);
      return sendFile(req, res, *path, type);
    }
    if (action == "ai") return ai(res, lock, d);
    if (action == "aiplan") return jsonOut(res, aiPlanFor(a, d));
    if (action == "date") return date(req, res, d);
    if (action == "field") return field(req, res, d);
    if (action == "table") return table(req, res, d);
    if (action == "custom") return custom(req, res, d);
    if (action == "preview") return preview(req, res, d);
    if (action == "audit.csv") {
      std::string csv = auditCSV(d);
      const std::string name = safeName(stemOf(d.name) + " - audit") + ".csv";
      lock.unlock();
      res.status = 200;
      res.headers.erase("Content-Type");
      attachmentHeader(res, name);
      res.set_content(std::move(csv), "text/csv; charset=utf-8");
      return;
    }
    if (action == "forceform") {
      d.forceForm = true;
      a.lays.erase(d.id);
      analyse(a, d, "");
      scanTablesYellow(d);
      d.audit.push_back(
          Audit{.at = now(),
                .action = "forceform",
                .note = fmt::format("{} fields, {} tables", d.fields.size(), d.tables.size())});
      return saved(res, d);
    }
    // reanalyse
    a.lays.erase(d.id);
    analyse(a, d, "");
    return saved(res, d);
  }

  brinmar::Json view(Doc& d) {
    brinmar::Json j = brinmar::Json::object();
    j["doc"] = d;
    j["keys"] = keyItems(a);
    j["cols"] = tableColItems(d);
    j["aiPlan"] = aiPlanFor(a, d);
    j["outDir"] = outFolderPreview(a);
    return j;
  }

  // Stores the document and replies it; a failed store is the reply.
  void saved(httplib::Response& res, const Doc& d) {
    if (auto st = saveDoc(a, d); !st) return errOut(res, st.error());
    jsonOut(res, brinmar::Json{{"doc", d}});
  }

  // One AI run: the request under the lock, the model without it, the reply applied to the
  // document found again by id.
  void ai(httplib::Response& res, std::unique_lock<std::mutex>& lock, const Doc& sent) {
    const std::string id = sent.id;
    Result<AIAsk> ask = std::unexpected(BErr{});
    try {
      ask = aiRequest(a, sent);
    } catch (const std::exception& e) {
      ask = std::unexpected(berr("ai_error", e.what()));
    }
    if (!ask) return errOut(res, ask.error());
    const AIView v = aiView(a);
    lock.unlock();
    auto got = aiComplete(v, ask->req);
    lock.lock();
    if (!got) return errOut(res, got.error());
    auto it = a.docs.find(id);
    if (it == a.docs.end()) return errOut(res, BErr{"doc_gone"});
    Doc& d = it->second;
    auto n = aiApply(a, d, *got, ask->fields, ask->image);
    if (!n) return errOut(res, n.error());
    if (auto st = saveDoc(a, d); !st) return errOut(res, st.error());
    jsonOut(res, brinmar::Json{{"n", *n}, {"doc", d}, {"usage", *got}});
  }

  void date(const httplib::Request& req, httplib::Response& res, Doc& d) {
    DateReq in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    if (!in.fmt.empty() && std::ranges::find(dateStyles(), in.fmt) == dateStyles().end())
      return errOut(res, BErr{"bad_request", "date format"});
    d.dateOver = in.fmt;
    if (!in.fmt.empty()) {
      d.dateFmt = in.fmt;
    } else if (!d.dateAuto.empty()) {
      d.dateFmt = d.dateAuto;
    }
    auto lay = layoutFor(a, d, "");
    if (!lay) return errOut(res, lay.error());
    fillDoc(a, d, **lay, true);
    saved(res, d);
  }

  void field(const httplib::Request& req, httplib::Response& res, Doc& d) {
    FieldReq in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    if (in.key && !in.key->empty() && *in.key != "@skip" && !keyDef(*in.key) &&
        !a.ship.hasCustom(*in.key))
      return errOut(res, BErr{"bad_request", "unknown key"});
    Field* f = setField(a, d, in.id,
                        FieldEdit{.key = in.key,
                                  .value = in.value,
                                  .remember = in.remember,
                                  .accept = in.accept,
                                  .ship = in.ship.value_or(true)});
    if (!f) return errOut(res, BErr{"field_gone"});
    if (auto st = saveDoc(a, d); !st) return errOut(res, st.error());
    jsonOut(res, brinmar::Json{{"field", *f}, {"counts", d.counts}});
  }

  void table(const httplib::Request& req, httplib::Response& res, Doc& d) {
    TableReq in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    if (in.key && !in.key->empty() && !keyDef(*in.key))
      return errOut(res, BErr{"bad_request", "unknown key"});
    auto t = std::ranges::find(d.tables, in.id, &Table::id);
    if (t == d.tables.end()) return brinmar::notFound(res);
    if (in.key && in.col >= 0 && size_t(in.col) < t->cols.size()) {
      TableCol& c = t->cols[size_t(in.col)];
      c.key = *in.key;
      c.learned = false;
      c.edited = true;
      d.audit.push_back(Audit{.at = now(),
                              .action = "key",
                              .field = "table:" + t->id,
                              .label = c.header,
                              .key = c.key,
                              .where = t->where,
                              .src = "manual"});
    }
    if (in.remember) t->remember = *in.remember;
    tableData(*t, d.dateFmt, a.ship);
    if (!t->data.empty() && t->conf == "yellow") t->conf = "green";
    recount(d);
    saved(res, d);
  }

  void custom(const httplib::Request& req, httplib::Response& res, Doc& d) {
    IdReq in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    auto made = makeCustom(a, d, in.id);
    if (!made) return errOut(res, made.error());
    Field* f = *made;
    if (!f) return errOut(res, BErr{"field_gone"});
    if (auto st = saveDoc(a, d); !st) return errOut(res, st.error());
    jsonOut(res, brinmar::Json{{"field", *f}, {"counts", d.counts}, {"keys", keyItems(a)}});
  }

  void preview(const httplib::Request& req, httplib::Response& res, Doc& d) {
    auto lay = layoutFor(a, d, "");
    if (!lay) return errOut(res, lay.error());
    std::map<std::string, Field> fields;
    for (const Field& f : d.fields) fields.emplace(f.id, f);
    std::map<std::string, Table> tables;
    for (const Table& t : d.tables) tables.emplace(t.id, t);
    const std::string lang = req.has_param("lang") ? req.get_param_value("lang") : "";
    std::string html = (*lay)->preview(fields, tables, lang);
    res.status = 200;
    res.headers.erase("Content-Type");
    brinmar::putHeader(res, "Cache-Control", "no-store");
    res.set_content(std::move(html), "text/html; charset=utf-8");
  }
};

}  // namespace

void docRoutes(server& s) {
  s.api(std::string(kPrefix),
        [&s](const httplib::Request& req, httplib::Response& res) { DocRoute{s}.serve(req, res); });
}

}  // namespace brinmar::docs
