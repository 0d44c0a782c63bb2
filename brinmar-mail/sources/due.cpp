// What falls due in the stored tables, and the sources file (export, read, import).

#include <algorithm>

#include "core/clock.h"
#include "core/profile.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/names.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "sources/sources.h"

namespace brinmar {
namespace {

// Turns stored source tables into a dated to-do list, and moves source settings between
// installations as JSON. For the list, srcDueItems walks the sources, has dueRows parse a table's
// dates and drop finished rows, and keeps those rows in the srcDueMemo shared through the App, so
// that later calls only recount the days. For the settings, srcExport builds a bundle,
// readSrcBundle parses and checks one, and srcImport merges a checked bundle into the live source
// list and saves it. Reading and importing are separate steps: srcImport itself does not look at
// the bundle's type or format.
const Regex srcDoneRe(
    R"(\b(completed?|done|closed|cancel+ed|delivered|received|rectified|выполнен[оа]?|закрыт[оа]?|отмен[её]н[оа]?|устранен[оа]?|получен[оа]?)\b)",
    Regex::kCaseless | Regex::kUCP);

// An empty answer means that the kind has no due dates, and srcDueItems uses it to skip such
// sources before touching their tables.
std::string_view dueField(std::string_view kind) {
  if (kind == "crewdocs") return "expiry";
  if (kind == "pms" || kind == "reqs" || kind == "defects" || kind == "other") return "due";
  return "";
}

// Whole days since the Unix epoch, so that two dates subtract to a day count: 172800 seconds gives
// day 2.
int64_t dayNumber(const Time& t) { return t.unix() / 86400; }

// The due rows of one stored table, in row order.
std::vector<SrcDueRow> dueRows(const Source& s, const Json& table, std::string_view sys) {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  try {
    jread(table, "headers", headers);
    jread(table, "rows", rows);
  } catch (const Json::exception&) {
    return {};  // a stored table of another shape has nothing due
  }
  const std::vector<SrcCol> cols = colsFor(s.cols, headers, s.kind, sys);
  // The day and month order is settled once from all the rows, so that one table is not read in
  // two different orders.
  const std::string order = srcDateOrder(s.kind, cols, rows, s.dateOrder).order;
  const std::string_view field = dueField(s.kind);
  std::vector<SrcDueRow> out;
  for (const auto& row : rows) {
    // A row whose due cell does not parse as a date is left out, as there is no day to count to.
    const std::optional<Time> due = parseAnyDateOrd(colCell(cols, row, field), order);
    if (!due) continue;
    const std::string status = colCell(cols, row, "status");
    // A blank status counts as still open. The pattern searches inside the cell, so "Closed 12
    // May" also drops the row; kUCP makes \b treat Cyrillic letters as word characters.
    if (!status.empty() && srcDoneRe.search(status)) continue;
    out.push_back(
        {.day = dayNumber(*due), .date = formatDate(*due), .title = dueTitle(s.kind, cols, row)});
  }
  return out;
}

}  // namespace

// Joins the non-empty cells of the fields chosen for the kind: a "reqs" row with number "R-12" and
// title "Filters" gives "R-12 — Filters", and with no number just "Filters".
std::string dueTitle(std::string_view kind, const std::vector<SrcCol>& cols,
                     const std::vector<std::string>& row) {
  std::vector<std::string_view> fields = {"name"};
  if (kind == "pms") fields = {"job", "component"};
  if (kind == "reqs") fields = {"number", "title"};
  if (kind == "defects") fields = {"title"};
  if (kind == "crewdocs") fields = {"person", "doc"};
  std::vector<std::string> parts;
  for (std::string_view f : fields)
    if (std::string v = colCell(cols, row, f); !v.empty()) parts.push_back(std::move(v));
  // When none of the chosen fields has text, the first two non-blank cells of the row stand in, so
  // the title is empty only for a row that is blank throughout.
  if (parts.empty())
    for (const std::string& c : row) {
      if (const std::string_view t = trimSpace(c); !t.empty()) parts.emplace_back(t);
      if (parts.size() == 2) break;
    }
  return joined(parts, " — ");
}

Json srcDueItems(App& a, int days) {
  const int64_t today = dayNumber(clockToday(now()));
  std::vector<SrcDue> items;
  for (const Source& s : sourcesOf(a).sources) {
    if (dueField(s.kind).empty()) continue;
    const Json* table = srcData(a, s.id);
    if (!table) continue;
    // The key holds the settings that dueRows works from, with \x01 between them so that
    // neighbouring values cannot run together. Changing one of them forces a new parse; the
    // table's rows are not part of the key.
    const std::string key =
        s.kind + '\x01' + s.dateOrder + '\x01' + a.profile.shipSystem + '\x01' + s.cols.dump();
    SrcDueList& memo = sourcesOf(a).srcDueMemo[s.id];
    if (memo.key != key)
      memo = SrcDueList{.key = key, .rows = dueRows(s, *table, a.profile.shipSystem)};
    for (const SrcDueRow& r : memo.rows) {
      // The memo keeps absolute day numbers and the distance is taken on each call, so a
      // remembered list stays right after midnight. There is no lower bound: with days = 7, a row
      // due three days ago gives -3 and stays, while one due in ten days is dropped.
      const int64_t d = r.day - today;
      if (d > days) continue;
      items.push_back({.srcId = s.id,
                       .src = s.name,
                       .kind = s.kind,
                       .title = r.title,
                       .date = r.date,
                       .days = int(d)});
    }
  }
  // Most overdue first; the stable sort keeps rows due on the same day in source and row order.
  std::stable_sort(items.begin(), items.end(),
                   [](const SrcDue& x, const SrcDue& y) { return x.days < y.days; });
  Json out = Json::array();
  for (const SrcDue& i : items) out.push_back(i);
  return out;
}

void to_json(Json& j, const SrcBundle& b) {
  j = jobject(6);
  j["app"] = b.app;
  j["type"] = b.type;
  j["format"] = b.format;
  j["exported"] = b.exported;
  putText(j, "system", b.system);
  j["sources"] = b.sources;
}

void from_json(const Json& j, SrcBundle& b) {
  jread(j, "app", b.app);
  jread(j, "type", b.type);
  jread(j, "format", b.format);
  jread(j, "exported", b.exported);
  jread(j, "system", b.system);
  jread(j, "sources", b.sources);
}

SrcBundle srcExport(const App& a) {
  SrcBundle b{.app = "Brinmar",
              .type = "sources",
              .format = 1,
              .exported = now(),
              .system = a.profile.shipSystem};
  // Sources without a URL are left out, since srcImport recognises a source by its URL and kind.
  for (const Source& s : sourcesOf(a).sources) {
    if (s.url.empty()) continue;
    b.sources.push_back(Source{.id = s.id,
                               .name = s.name,
                               .url = s.url,
                               .kind = s.kind,
                               .sel = s.sel,
                               .sig = s.sig,
                               .index = s.index,
                               .cols = s.cols,
                               .dateOrder = s.dateOrder});
  }
  return b;
}

Result<SrcBundle> readSrcBundle(std::string_view bytes) {
  std::string err;
  // Input beyond kSrcBundleLimit is cut off before parsing, which bounds the work done on a huge
  // file.
  std::optional<Json> j = jsonParse(bytes.substr(0, kSrcBundleLimit), &err);
  if (!j) return fail("src_import_bad", err);
  SrcBundle b;
  try {
    from_json(*j, b);
  } catch (const Json::exception& e) {
    return fail("src_import_bad", e.what());
  }
  if (b.type != "sources" || b.format != 1)
    return fail("src_import_bad", "not a Brinmar sources file");
  return b;
}

Result<SrcImported> srcImport(App& a, const SrcBundle& b) {
  SrcImported n;
  // Copies for the rollback, taken before the loop starts to edit the live list in place.
  std::vector<Source> before = sourcesOf(a).sources;
  const std::string system = a.profile.shipSystem;
  for (Source s : b.sources) {
    if (!sanitizeSource(s)) continue;
    Source* found = nullptr;
    // The search runs over the live list, so a second entry in the bundle with the same URL and
    // kind finds the source just added and counts as an update.
    for (Source& x : sourcesOf(a).sources)
      if (x.url == s.url && x.kind == s.kind) found = &x;  // the last one of several
    if (found) {
      found->sel = s.sel;
      found->sig = s.sig;
      found->cols = s.cols;
      // An empty name or date order in the bundle keeps the stored value, whereas sel, sig and
      // cols are replaced even by empty ones. The id stays, so data stored under it remains
      // attached.
      if (!s.name.empty()) found->name = s.name;
      if (!s.dateOrder.empty()) found->dateOrder = s.dateOrder;
      ++n.updated;
      continue;
    }
    if (sourcesOf(a).sources.size() >= kMaxSources) break;
    sourcesOf(a).sources.push_back(Source{.id = newID(),
                                          .name = s.name,
                                          .url = s.url,
                                          .kind = s.kind,
                                          .sel = s.sel,
                                          .sig = s.sig,
                                          .index = s.index,
                                          .cols = s.cols,
                                          .created = now(),
                                          .dateOrder = s.dateOrder});
    ++n.added;
  }
  // A file that cannot be written leaves the list (and the profile) as they were.
  if (a.profile.shipSystem.empty() && shipSystemKinds().contains(b.system)) {
    // The bundle's system is adopted only when the profile has none and the value is a known kind,
    // so an import never overrides a system already set.
    a.profile.shipSystem = b.system;
    if (auto st = a.save("profile.json"); !st) {
      a.profile.shipSystem = system;
      sourcesOf(a).sources = std::move(before);
      return fail("write_fail", "profile.json: " + st.error().detail);
    }
  }
  if (auto st = a.save("sources.json"); !st) {
    sourcesOf(a).sources = std::move(before);
    return fail("write_fail", "sources.json: " + st.error().detail);
  }
  return n;
}

}  // namespace brinmar
