// The source list and its stored tables: the cached srcdata files, delete, and the preview or
// apply of a read table.

#include <algorithm>
#include <utility>

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "platform/log.h"
#include "platform/names.h"
#include "sources/sources.h"
#include "sources/src_apply.h"

namespace brinmar {
namespace {

bool listed(const App& a, std::string_view id) {
  return std::any_of(sourcesOf(a).sources.begin(), sourcesOf(a).sources.end(),
                     [&](const Source& x) { return x.id == id; });
}

// An id is judged by the file name it gives: srcDataName answers "srcdata-invalid.json" for an id
// it rejects, such as "a/b", so the naming rule lives in one place.
bool validSrcID(std::string_view id) { return srcDataName(id) != "srcdata-invalid.json"; }

BErr writeFail(std::string_view file, const BErr& e) {
  return BErr{.code = "write_fail",
              .detail = std::string(file) + ": " + (e.detail.empty() ? e.code : e.detail)};
}

// Replaces a register, saves its file, and puts the old list back when the save fails.
template <typename T>
Status replaceSaved(App& a, std::vector<T>& reg, std::vector<T> merged, std::string_view file) {
  // The new list must be in the register before the save, because save is given just the file
  // name. The old one is held here for the way back.
  std::vector<T> old = std::exchange(reg, std::move(merged));
  if (auto st = a.save(file); !st) {
    reg = std::move(old);
    return std::unexpected(writeFail(file, st.error()));
  }
  return {};
}

}  // namespace

// Reads the table through the cache and gives nullptr when there is none. The pointer leads into
// the cache: srcDelete erases that entry and srcApply assigns over it, so don't hold it across
// either call.
const Json* srcData(const App& a, std::string_view id) {
  if (!listed(a, id)) return nullptr;
  auto it = sourcesOf(a).srcCache.find(std::string(id));
  if (it == sourcesOf(a).srcCache.end()) {
    Json rec = Json::object();
    loadJSON(srcDataName(id), rec);
    const auto empty = [&](const char* k) {
      const auto v = rec.find(k);
      return v == rec.end() || v->is_null() || (v->is_array() && v->empty());
    };
    const auto at = rec.find("at");
    const bool zeroAt = at == rec.end() || !at->is_string() ||
                        at->get_ref<const std::string&>() == formatRFC3339(Time{});
    // A null record is cached as well, so a source without a table is not read from disk on each
    // call. A table with no headers or rows but a real "at" still counts as stored.
    if (!rec.is_object() || (empty("headers") && empty("rows") && zeroAt)) rec = nullptr;
    it = sourcesOf(a).srcCache.emplace(std::string(id), std::move(rec)).first;
  }
  return it->second.is_object() ? &it->second : nullptr;
}

Status srcDelete(App& a, std::string_view id) {
  // An unknown id is a success and writes nothing.
  if (!listed(a, id)) return {};
  std::vector<Source> old = sourcesOf(a).sources;
  std::erase_if(sourcesOf(a).sources, [&](const Source& x) { return x.id == id; });
  sourcesOf(a).srcCache.erase(std::string(id));
  sourcesOf(a).srcDueMemo.erase(std::string(id));
  removeData(srcDataName(id));
  if (auto st = a.save("sources.json"); !st) {
    sourcesOf(a).sources = std::move(old);  // the table is gone; the entry stays listed without it
    return std::unexpected(writeFail("sources.json", st.error()));
  }
  return {};
}

// Preview and apply share the steps up to the early return, so the diff shown is worked out the
// same way as the one applied. Applying writes the crew or certs file first, then the table, then
// the source list, and returns at the first failure.
Result<SrcApplied> srcApply(App& a, bool apply, bool remove, Source src, const srcTable& t) {
  const std::string sys = a.profile.shipSystem;
  const std::vector<SrcCol> cols = colsFor(src.cols, t.headers, src.kind, sys);
  if (src.dateOrder != "dmy" && src.dateOrder != "mdy") src.dateOrder.clear();
  const DateOrder dord = srcDateOrder(src.kind, cols, t.rows, src.dateOrder);
  // With total 120 and 1 row read the table is partial; a total of 0 says nothing about missing
  // rows.
  const bool partial = t.truncated || (t.total > 0 && size_t(t.total) > t.rows.size());
  std::string blocker = partial ? "partial" : "";
  SrcDiff d;
  if (src.kind == "crew") {
    const std::vector<CrewMember> in = crewFromCols(cols, t.rows, dord.order);
    // This replaces "partial": with no member read, each stored one would count as missing, so
    // removal is held back.
    if (in.empty()) blocker = "empty";
    std::vector<CrewMember> merged = mergeCrew(crewOf(a).crew, in, remove && blocker.empty(), d);
    if (apply) {
      if (auto st = replaceSaved(a, crewOf(a).crew, std::move(merged), "crew.json"); !st)
        return std::unexpected(st.error());
    }
  } else if (src.kind == "certs") {
    const std::vector<Cert> in = certsFromCols(cols, t.rows, dord.order);
    if (in.empty()) blocker = "empty";
    std::vector<Cert> merged = mergeCerts(crewOf(a).certs, in, remove && blocker.empty(), d);
    if (apply) {
      if (auto st = replaceSaved(a, crewOf(a).certs, std::move(merged), "certs.json"); !st)
        return std::unexpected(st.error());
    }
  } else {
    // The diff needs the previous table, so it has to come before the cache entry is replaced
    // below.
    d = diffTable(src.kind, cols, src.id.empty() ? nullptr : srcData(a, src.id), t.rows);
  }
  if (d.target != "table" && d.missing > 0) d.noRemove = blocker;
  d.dateOrder = dord.order;
  d.dateWarn = dord.warn;
  d.dateAmbig = dord.ambig;
  if (!apply) return SrcApplied{std::move(src), std::move(d)};

  const Time at = now();
  // Keeping the detected order hands it to srcDateOrder at the next apply; an order already set
  // stays.
  if (src.dateOrder.empty()) src.dateOrder = dord.order;
  if (src.id.empty() || !validSrcID(src.id) || !listed(a, src.id)) {
    src.id = newID();
    src.created = at;
  }
  src.cols = Json(cols);
  src.sig = t.sig.empty() ? srcSig(t.headers) : t.sig;
  src.sel = t.sel;
  src.synced = at;
  src.rows = int(t.rows.size());
  src.err.clear();
  if (src.name.empty()) src.name = t.page;
  if (src.url.empty() && t.kind != "file" && validSrcURL(t.url)) src.url = t.url;

  const std::string file = srcDataName(src.id);
  Json data = {{"headers", t.headers}, {"rows", t.rows}, {"at", at}};
  // The file goes first: when it fails, the cache still holds the old table.
  if (auto st = saveJSON(file, data); !st) {
    logf("sources: save data: {}", st.error().text());
    return std::unexpected(writeFail(file, st.error()));
  }
  sourcesOf(a).srcCache[src.id] = std::move(data);
  // The remembered due rows came from the old table.
  sourcesOf(a).srcDueMemo.erase(src.id);
  std::vector<Source> old = sourcesOf(a).sources;
  auto it = std::find_if(sourcesOf(a).sources.begin(), sourcesOf(a).sources.end(),
                         [&](const Source& x) { return x.id == src.id; });
  if (it == sourcesOf(a).sources.end()) {
    sourcesOf(a).sources.push_back(src);
  } else {
    *it = src;
  }
  if (auto st = a.save("sources.json"); !st) {
    sourcesOf(a).sources = std::move(old);
    return std::unexpected(writeFail("sources.json", st.error()));
  }
  return SrcApplied{std::move(src), std::move(d)};
}

}  // namespace brinmar
