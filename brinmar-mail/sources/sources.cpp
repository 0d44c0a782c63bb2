/*
 * Turns a Source to and from its JSON form and brings one from outside within its limits before it
 * is kept. sanitizeSource trims and checks the address and kind first, then sanitizeFields cuts
 * texts and rebuilds the column list. resetSources deletes the stored tables and empties the
 * in-memory state, under App::mu held by the caller.
 */
#include "sources/sources.h"

#include <algorithm>

#include "core/store.h"
#include "core/words.h"
#include "crew/crew.h"
#include "platform/net_post.h"
#include "platform/text.h"

namespace brinmar {
namespace {

bool idChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

std::string srcDataName(std::string_view id) {
  const bool ok = !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), idChar);
  return "srcdata-" + (ok ? std::string(id) : std::string("invalid")) + ".json";
}

void to_json(Json& j, const Source& s) {
  j = jobject(13);
  j["id"] = s.id;
  j["name"] = s.name;
  j["url"] = s.url;
  j["kind"] = s.kind;
  putText(j, "sel", s.sel);
  putText(j, "sig", s.sig);
  putIf(j, "index", s.index, s.index != 0);
  j["cols"] = s.cols.is_array() ? s.cols : Json::array();
  j["created"] = s.created;
  j["synced"] = s.synced;
  j["rows"] = s.rows;
  putText(j, "err", s.err);
  putText(j, "dateOrder", s.dateOrder);
}

void from_json(const Json& j, Source& s) {
  jread(j, "id", s.id);
  jread(j, "name", s.name);
  jread(j, "url", s.url);
  jread(j, "kind", s.kind);
  jread(j, "sel", s.sel);
  jread(j, "sig", s.sig);
  jread(j, "index", s.index);
  jread(j, "cols", s.cols);
  jread(j, "created", s.created);
  jread(j, "synced", s.synced);
  jread(j, "rows", s.rows);
  jread(j, "err", s.err);
  jread(j, "dateOrder", s.dateOrder);
}

bool validSrcURL(std::string_view url) {
  if (url.empty() || url.size() > 4095) return false;
  // Read as unsigned, so bytes of 128 and above pass; as a signed char they would be negative and
  // fall under the check for 32.
  for (unsigned char c : url)
    if (c < 32 || c == 127 || c == ' ' || c == '"' || c == '\\') return false;
  auto u = urlHost(url);
  if (!u || (u->scheme != "http" && u->scheme != "https") || u->host.empty()) return false;
  // User information: an "@" in the authority, between "//" and the path.
  const size_t start = url.find("//");
  if (start == std::string_view::npos) return false;
  const std::string_view rest = url.substr(start + 2);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  return true;
}

void sanitizeFields(Source& s) {
  s.name = cutRunes(s.name, 200);
  s.sel = cutRunes(s.sel, 1000);
  s.sig = cutRunes(s.sig, 8000);
  if (s.index < 0 || s.index > 1000) s.index = 0;
  if (s.dateOrder != "dmy" && s.dateOrder != "mdy") s.dateOrder.clear();
  std::vector<std::string> valid;
  // An unknown kind has no fields, which would clear every column's field; sanitizeSource
  // therefore checks the kind first.
  for (const srcField& f : srcFields(s.kind, "")) valid.push_back(f.key);
  Json cols = Json::array();
  if (s.cols.is_array())
    for (const Json& c : s.cols) {
      if (cols.size() == 200) break;
      SrcCol col;
      if (c.is_object()) {
        try {
          from_json(c, col);
        } catch (const Json::exception&) {
          // from_json may have filled some members before it threw, so the column starts again
          // from empty.
          col = SrcCol{};  // a column of another shape stays as an unused one
        }
      }
      col.head = cutRunes(col.head, 300);
      if (std::find(valid.begin(), valid.end(), col.field) == valid.end()) col.field.clear();
      cols.push_back(Json(col));
    }
  s.cols = std::move(cols);
}

bool sanitizeSource(Source& s) {
  s.url = std::string(trimSpace(s.url));
  if (!validSrcURL(s.url) || !isSrcKind(s.kind)) return false;
  sanitizeFields(s);
  return true;
}

void resetSources(App& a) {
  // The file names come from the ids in the list, so the files go before the list is cleared.
  for (const Source& src : sourcesOf(a).sources) removeData(srcDataName(src.id));
  sourcesOf(a).sources.clear();
  sourcesOf(a).srcCache = {};
  sourcesOf(a).srcDueMemo = {};
}

}  // namespace brinmar
