#include "sources/sources.h"

#include <algorithm>

#include "core/store.h"
#include "core/words.h"
#include "crew/crew.h"
#include "platform/net_post.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// A numeric date of a table cell: number, separator, number, separator, year, time part.
const RuleRegex srcNumDateRe("srcNumDateRe",
                             R"(^(\d{1,2})([/.-])(\d{1,2})([/.-])(\d{4}|\d{2})((?:[ T].*)?)$)",
                             kRE2);

int monthOf(std::string_view name, bool full) {
  for (int m = 1; m <= 12; ++m) {
    const std::string_view n = full ? monthName(m) : monthAbbr(m);
    if (asciiLower(name) == asciiLower(n)) return m;
  }
  return 0;
}

bool digits(std::string_view s, size_t n, int& out) {
  return s.size() == n && fixedDigits(s, 0, n, out);
}

// Splits s at the single characters of seps, in order; none when the pieces do not come out.
std::optional<std::vector<std::string_view>> pieces(std::string_view s, std::string_view seps) {
  std::vector<std::string_view> out;
  for (char sep : seps) {
    const size_t at = s.find(sep);
    if (at == std::string_view::npos) return std::nullopt;
    out.push_back(s.substr(0, at));
    s.remove_prefix(at + 1);
  }
  out.push_back(s);
  return out;
}

std::optional<Time> civilDate(int y, int m, int d) {
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  const Time t = Time::fromCivil(y, m, d);
  const Civil c = t.civil();
  if (c.year != y || c.month != m || c.day != d) return std::nullopt;  // no 30 February
  return t;
}

int twoDigitYear(int y) { return y >= 69 ? 1900 + y : 2000 + y; }

// The eight further layouts of a date, the first that fits.
std::optional<Time> otherLayouts(std::string_view s) {
  int d = 0, y = 0, m = 0;
  // 05/Mar/2026
  if (auto p = pieces(s, "//");
      p && digits((*p)[0], 2, d) && (m = monthOf((*p)[1], false)) && digits((*p)[2], 4, y))
    if (auto t = civilDate(y, m, d)) return t;
  // Mar 05, 2026
  if (auto p = pieces(s, " ,"); p && (m = monthOf((*p)[0], false)) && digits((*p)[1], 2, d) &&
                                (*p)[2].starts_with(' ') && digits((*p)[2].substr(1), 4, y))
    if (auto t = civilDate(y, m, d)) return t;
  // Mar 5 2026
  if (auto p = pieces(s, "  "); p && (m = monthOf((*p)[0], false)) &&
                                (digits((*p)[1], 1, d) || digits((*p)[1], 2, d)) &&
                                digits((*p)[2], 4, y))
    if (auto t = civilDate(y, m, d)) return t;
  // 05-Mar-26
  if (auto p = pieces(s, "--");
      p && digits((*p)[0], 2, d) && (m = monthOf((*p)[1], false)) && digits((*p)[2], 2, y))
    if (auto t = civilDate(twoDigitYear(y), m, d)) return t;
  // 5-Mar-2026
  if (auto p = pieces(s, "--"); p && (digits((*p)[0], 1, d) || digits((*p)[0], 2, d)) &&
                                (m = monthOf((*p)[1], false)) && digits((*p)[2], 4, y))
    if (auto t = civilDate(y, m, d)) return t;
  // March 5, 2026
  if (auto p = pieces(s, " ,"); p && (m = monthOf((*p)[0], true)) &&
                                (digits((*p)[1], 1, d) || digits((*p)[1], 2, d)) &&
                                (*p)[2].starts_with(' ') && digits((*p)[2].substr(1), 4, y))
    if (auto t = civilDate(y, m, d)) return t;
  // 05 Mar 26
  if (auto p = pieces(s, "  ");
      p && digits((*p)[0], 2, d) && (m = monthOf((*p)[1], false)) && digits((*p)[2], 2, y))
    if (auto t = civilDate(twoDigitYear(y), m, d)) return t;
  // 2026.03.05
  if (auto p = pieces(s, "..");
      p && digits((*p)[0], 4, y) && digits((*p)[1], 2, m) && digits((*p)[2], 2, d))
    if (auto t = civilDate(y, m, d)) return t;
  return std::nullopt;
}

std::optional<Time> readCandidate(std::string_view s, std::string_view order) {
  const std::string v = normDateOrd(s, order);
  if (isYMD(v)) {
    int y = 0, m = 0, d = 0;
    fixedDigits(v, 0, 4, y), fixedDigits(v, 5, 2, m), fixedDigits(v, 8, 2, d);
    return civilDate(y, m, d);
  }
  return otherLayouts(s);
}

bool idChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

std::string normDateOrd(std::string_view text, std::string_view order) {
  const std::string_view t = trimSpace(text);
  if (order == "mdy") {
    if (auto m = srcNumDateRe.find(t);
        m && (*m)[2] == (*m)[4] && (*m)[2] != "." && (*m)[6].empty()) {
      const std::string swapped = std::string((*m)[3]) + std::string((*m)[2]) +
                                  std::string((*m)[1]) + std::string((*m)[4]) +
                                  std::string((*m)[5]);
      const std::string v = normDate(swapped);
      return isYMD(v) ? v : std::string(t);
    }
  }
  return normDate(text);
}

// A cell's vote: only slashes or dashes, both alike; a first number above 12 is a day.
char dateVote(std::string_view text) {
  auto m = srcNumDateRe.find(trimSpace(text));
  if (!m || (*m)[2] != (*m)[4] || (*m)[2] == ".") return 0;
  const int a = std::stoi(std::string((*m)[1])), b = std::stoi(std::string((*m)[3]));
  if (a == 0 || b == 0) return 0;
  if (a > 12) return b <= 12 ? 'd' : 0;
  if (b > 12) return 'm';
  return a == b ? 0 : 'a';
}

std::optional<Time> parseAnyDateOrd(std::string_view text, std::string_view order) {
  const std::string_view t = trimSpace(text);
  if (t.empty()) return std::nullopt;
  if (auto d = readCandidate(t, order)) return d;
  if (t.size() >= 10 && t[4] == '-' && t[7] == '-') return readCandidate(t.substr(0, 10), order);
  if (const size_t blank = t.rfind(' ');
      blank != std::string_view::npos && t.substr(blank).find(':') != std::string_view::npos)
    return readCandidate(trimSpace(t.substr(0, blank)), order);
  return std::nullopt;
}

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
  for (const Source& src : sourcesOf(a).sources) removeData(srcDataName(src.id));
  sourcesOf(a).sources.clear();
  sourcesOf(a).srcCache = {};
  sourcesOf(a).srcDueMemo = {};
}

}  // namespace brinmar
