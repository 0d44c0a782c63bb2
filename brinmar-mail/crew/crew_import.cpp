// Reading crew tables, the blank crew table, and the warnings of expiring crew documents.

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/clock.h"
#include "core/state.h"
#include "crew/crew.h"
#include "platform/names.h"
#include "platform/text.h"
#include "reports/portcalls.h"
#include "reports/report.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

constexpr size_t kHeadRows = 10;
// Header names this long may also be found inside a longer header.
constexpr size_t kInsideMin = 6;

std::vector<std::string> spaceWords(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    if (isUnicodeSpace(nextRune(s, i))) {
      if (!cur.empty()) out.push_back(std::move(cur)), cur.clear();
    } else {
      cur.append(s.substr(at, i - at));
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

bool headMatches(const std::string& cell, const CrewCol& col) {
  for (const std::string& h : col.heads)
    if (cell == h || (h.size() >= kInsideMin && cell.find(h) != std::string::npos)) return true;
  return false;
}

// Column of each crew key found in one row: crewCols in order, each claiming its first
// unclaimed matching cell.
std::map<std::string, size_t> headColumns(const std::vector<std::string>& row) {
  std::vector<std::string> norm;
  norm.reserve(row.size());
  for (const std::string& c : row) norm.push_back(normHead(c));
  std::vector<bool> claimed(row.size(), false);
  std::map<std::string, size_t> found;
  for (const CrewCol& col : crewCols()) {
    for (size_t i = 0; i < norm.size(); ++i) {
      if (claimed[i] || norm[i].empty() || !headMatches(norm[i], col)) continue;
      claimed[i] = true;
      found[col.key] = i;
      break;
    }
  }
  return found;
}

std::string CrewMember::*crewField(std::string_view key) {
  static const std::map<std::string, std::string CrewMember::*, std::less<>> fields = {
      {"family", &CrewMember::family},
      {"given", &CrewMember::given},
      {"rank", &CrewMember::rank},
      {"nationality", &CrewMember::nationality},
      {"dob", &CrewMember::dob},
      {"pob", &CrewMember::pob},
      {"docType", &CrewMember::docType},
      {"docNo", &CrewMember::docNo},
      {"docState", &CrewMember::docState},
      {"docExp", &CrewMember::docExp},
      {"seamanBook", &CrewMember::seamanBook},
      {"sbExp", &CrewMember::sbExp},
      {"coc", &CrewMember::coc},
      {"cocExp", &CrewMember::cocExp}};
  return fields.find(key)->second;
}

bool isDateKey(std::string_view k) {
  return k == "dob" || k == "docExp" || k == "sbExp" || k == "cocExp";
}

}  // namespace

Result<CrewImport> ImportCrew(const std::vector<std::vector<std::string>>& rows) {
  std::optional<size_t> headRow;
  std::map<std::string, size_t> cols;
  for (size_t r = 0; r < rows.size() && r < kHeadRows && !headRow; ++r) {
    cols = headColumns(rows[r]);
    if ((cols.contains("family") || cols.contains("given")) && cols.size() >= 3) headRow = r;
  }
  if (!headRow) return std::unexpected(BErr{.code = "crew_nohead"});
  std::vector<std::pair<std::string CrewMember::*, size_t>> take;
  std::vector<std::string CrewMember::*> dates;
  CrewImport out;
  for (const auto& [key, col] : cols) {
    out.cols.push_back(key);
    take.emplace_back(crewField(key), col);
    if (isDateKey(key)) dates.push_back(crewField(key));
  }
  const bool split = !cols.contains("family");
  for (size_t r = *headRow + 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    CrewMember m;
    for (const auto& [field, col] : take)
      if (col < row.size()) m.*field = std::string(trimSpace(row[col]));
    if (m.family.empty() && m.given.empty()) continue;
    for (auto f : dates) m.*f = normDate(m.*f);
    if (split) {
      std::vector<std::string> words = spaceWords(m.given);
      if (words.size() > 1) {
        m.family = words[0];
        words.erase(words.begin());
        m.given = joined(words, " ");
      }
    }
    if (!m.docNo.empty() && m.docType.empty()) m.docType = "Passport";
    m.id = newID();
    out.crew.push_back(std::move(m));
  }
  return out;
}

std::string CrewTemplateXLSX() {
  Sheet s{.Name = "Crew", .Widths = {18, 18, 16, 14, 14, 16, 16, 16, 16, 18, 18, 14}};
  s.Rows.push_back({"Family name", "Given names", "Rank or rating", "Nationality", "Date of birth",
                    "Place of birth", "Passport No", "Passport expiry", "Seaman book",
                    "Seaman book expiry", "CoC", "CoC expiry"});
  s.Rows.push_back({"HALVORSEN", "Erik", "Master", "Norwegian", "1974-03-12", "Bergen",
                    "12 3456789", "2031-05-20", "NO 1234567", "2030-09-30", "CoC II/2 Master",
                    "2029-11-15"});
  s.Bold[0] = true;
  return WriteXLSX({s});
}

std::vector<CrewWarn> crewWarnings(const App& a) {
  using std::chrono::days;
  const Time nw = now();
  Time limit = nw.add(days(30));
  if (const PortCall* call = currentPort(a)) {
    if (call->etd) {
      limit = call->etd->add(days(3));
    } else if (call->eta) {
      limit = call->eta->add(days(7));
    }
  }
  const Civil c = nw.civil();
  const Time halfYear = Time::fromCivil(c.year, c.month + 6, c.day, c.hour, c.minute, c.second,
                                        c.micro, nw.offsetMin);
  struct Doc {
    std::string_view kind;
    std::string CrewMember::*date;
  };
  static constexpr Doc kDocs[] = {{"passport", &CrewMember::docExp},
                                  {"seamanBook", &CrewMember::sbExp},
                                  {"coc", &CrewMember::cocExp}};
  std::vector<CrewWarn> out;
  for (const CrewMember& m : crewOf(a).crew) {
    for (const Doc& d : kDocs) {
      const std::optional<Time> exp = parseYMD(m.*d.date);
      if (!exp) continue;
      std::string level;
      if (*exp < limit) {
        level = "bad";
      } else if (d.kind == "passport" && *exp < halfYear) {
        level = "warn";
      } else {
        continue;
      }
      const auto hours = std::chrono::duration_cast<std::chrono::hours>(exp->sub(nw)).count();
      out.push_back({.id = m.id,
                     .name = m.family + " " + m.given,
                     .doc = std::string(d.kind),
                     .date = m.*d.date,
                     .days = int(hours / 24),
                     .level = std::move(level)});
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const CrewWarn& x, const CrewWarn& y) { return x.days < y.days; });
  return out;
}

}  // namespace brinmar
