#include "reports/docdates.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "core/words.h"
#include "platform/text.h"

namespace brinmar {
namespace {

const std::map<std::string, int, std::less<>>& fdMonths() {
  static const std::map<std::string, int, std::less<>> m = [] {
    std::map<std::string, int, std::less<>> t;
    const char* en[] = {"january", "february", "march",     "april",   "may",      "june",
                        "july",    "august",   "september", "october", "november", "december"};
    const char* ruGen[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                           "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    const char* ruNom[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                           "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    for (int i = 0; i < 12; ++i) {
      t[en[i]] = t[ruGen[i]] = t[ruNom[i]] = i + 1;
      if (i != 4) t[std::string(en[i]).substr(0, 3)] = i + 1;
    }
    t["sept"] = 9;
    const std::pair<const char*, int> ruAbbr[] = {
        {"янв", 1}, {"фев", 2},  {"мар", 3},  {"апр", 4},  {"июн", 6},   {"июл", 7}, {"авг", 8},
        {"сен", 9}, {"сент", 9}, {"окт", 10}, {"ноя", 11}, {"нояб", 11}, {"дек", 12}};
    for (auto [k, v] : ruAbbr) t[k] = v;
    return t;
  }();
  return m;
}

// The month keys, longest first (in characters), equal lengths in byte order, joined by "|".
std::string monthAlt() {
  std::vector<std::string> keys;
  for (const auto& [k, v] : fdMonths()) keys.push_back(k);
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    const size_t na = runeCount(a), nb = runeCount(b);
    return na != nb ? na > nb : a < b;
  });
  return joined(keys, "|");
}

const std::string fdMonthAlt = monthAlt();
const std::string kDMon =
    R"((?i)(?:^|[^\d\pL])(\d{1,2})(?:st|nd|rd|th)?(?:\s+day\s+of)?[\s.\-/]*()" + fdMonthAlt +
    R"()\.?,?[\s.\-/]*(\d{4}|\d{2})(?:[^\d]|$))";
const std::string kMonD = R"((?i)(?:^|[^\pL])()" + fdMonthAlt +
                          R"()\.?\s+(\d{1,2})(?:st|nd|rd|th)?,?\s+(\d{4})(?:[^\d]|$))";

const RuleRegex fdReDMon("fdReDMon", kDMon, kRE2);
const RuleRegex fdReMonD("fdReMonD", kMonD, kRE2);
const RuleRegex fdReYMD("fdReYMD",
                        R"((?:^|[^\d])(\d{4})([./-])(\d{1,2})([./-])(\d{1,2})(?:[^\d]|$))", kRE2);
const RuleRegex fdReDMY(
    "fdReDMY", R"((?:^|[^\d])(\d{1,2})\s?([./-])\s?(\d{1,2})\s?([./-])\s?(\d{4}|\d{2})(?:[^\d]|$))",
    kRE2);

// One match with its groups at offsets of the whole text.
struct fdMatch {
  std::string_view text;
  std::vector<Match::Group> g;
  std::string_view at(size_t i) const {
    return g[i].pos == std::string_view::npos ? std::string_view{}
                                              : text.substr(g[i].pos, g[i].len);
  }
};

// All matches: each search starts where the last one's groups ended (the start of the rest
// counting as the start of text), so the character a pattern takes after a date can stand
// before the next one.
std::vector<fdMatch> fdAll(const Regex& re, std::string_view text) {
  std::vector<fdMatch> out;
  size_t pos = 0;
  Match m;
  while (pos <= text.size() && re.findInto(text.substr(pos), 0, m)) {
    fdMatch r{.text = text};
    size_t next = pos;
    for (size_t i = 0; i < m.groups.size(); ++i) {
      Match::Group g = m.groups[i];
      if (g.pos != std::string_view::npos) {
        g.pos += pos;
        if (i > 0) next = std::max(next, g.pos + g.len);
      }
      r.g.push_back(g);
    }
    out.push_back(std::move(r));
    if (next <= pos) {  // one character on
      next = pos + 1;
      while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    }
    pos = next;
  }
  return out;
}

int number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool realDay(int y, int m, int d) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m >= 1 && m <= 12 && d >= 1 && d <= (m == 2 && leap(y) ? 29 : kDays[m - 1]);
}

// The ISO date of a strict YYYY-MM-DD text naming a real day.
std::optional<Civil> strictISO(std::string_view s) {
  int y = 0, m = 0, d = 0;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !fixedDigits(s, 0, 4, y) ||
      !fixedDigits(s, 5, 2, m) || !fixedDigits(s, 8, 2, d) || !realDay(y, m, d))
    return std::nullopt;
  return Civil{.year = y, .month = m, .day = d};
}

}  // namespace

const std::string& fdMonthAlternation() {
  static const std::string alt = monthAlt();
  return alt;
}

int fdMonthNumber(std::string_view name) {
  auto it = fdMonths().find(toLower(name));
  return it != fdMonths().end() ? it->second : 0;
}

int fdYear(std::string_view digits) {
  const int v = number(digits);
  if (digits.size() != 2) return v;
  return v >= 70 ? 1900 + v : 2000 + v;
}

std::optional<std::string> fdISO(int year, int month, int day) {
  if (year < 1900 || year > 2200 || day > 31 || !realDay(year, month, day)) return std::nullopt;
  return fmt::format("{:04d}-{:02d}-{:02d}", year, month, day);
}

std::vector<fDate> findDates(std::string_view text, std::string_view hint) {
  std::vector<fDate> kept;
  auto keep = [&kept](fDate d) {
    for (const fDate& k : kept)
      if (d.Pos < k.End && k.Pos < d.End) return;
    kept.push_back(std::move(d));
  };
  auto dated = [&](const fdMatch& m, size_t from, size_t to, int y, int mo, int d) {
    fDate out;
    out.Pos = int(m.g[from].pos);
    out.End = int(m.g[to].pos + m.g[to].len);
    out.Raw = std::string(text.substr(size_t(out.Pos), size_t(out.End - out.Pos)));
    auto iso = fdISO(y, mo, d);
    out.Bad = !iso;
    out.ISO = iso.value_or("");
    return out;
  };
  auto month = [](std::string_view name) {
    const auto& t = fdMonths();
    auto it = t.find(toLower(name));
    return it == t.end() ? 0 : it->second;
  };
  for (const fdMatch& m : fdAll(fdReDMon, text)) {
    const int y = fdYear(m.at(3));
    if (y < 1900 || y > 2100) continue;
    keep(dated(m, 1, 3, y, month(m.at(2)), number(m.at(1))));
  }
  for (const fdMatch& m : fdAll(fdReMonD, text)) {
    const int y = fdYear(m.at(3));
    if (y < 1900 || y > 2100) continue;
    keep(dated(m, 1, 3, y, month(m.at(1)), number(m.at(2))));
  }
  for (const fdMatch& m : fdAll(fdReYMD, text)) {
    if (m.at(2) != m.at(4)) continue;
    const int y = number(m.at(1)), mo = number(m.at(3)), d = number(m.at(5));
    if (y < 1900 || y > 2100 || mo > 31 || d > 31) continue;
    keep(dated(m, 1, 5, y, mo, d));
  }
  for (const fdMatch& m : fdAll(fdReDMY, text)) {
    if (m.at(2) != m.at(4)) continue;
    const int a = number(m.at(1)), b = number(m.at(3)), y = fdYear(m.at(5));
    if (y < 1900 || y > 2100 || a < 1 || a > 31 || b < 1 || b > 31) continue;
    int d = a, mo = b;
    bool ambig = false;
    if (m.at(2) != "." && a <= 12 && b > 12) {
      d = b;
      mo = a;
    } else if (m.at(2) != "." && a <= 12 && b <= 12 && a != b) {
      ambig = true;
      if (hint == "mdy") std::swap(d, mo);
    }
    fDate f = dated(m, 1, 5, y, mo, d);
    f.Ambig = ambig && !f.Bad;
    keep(std::move(f));
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const fDate& x, const fDate& y) { return x.Pos < y.Pos; });
  return kept;
}

LabelDate labelDate(std::string_view text, const std::vector<fDate>& dates, const Regex& label,
                    int maxGap) {
  for (const Match& m : label.findAll(text)) {
    const int end = int(m.end());
    auto d =
        std::find_if(dates.begin(), dates.end(), [end](const fDate& f) { return f.Pos >= end; });
    if (d == dates.end() || d->Pos - end > maxGap) continue;
    return LabelDate{.iso = d->ISO, .raw = d->Raw, .bad = d->Bad};
  }
  return {};
}

DocDate parseDocDate(std::string_view value, std::string_view hint) {
  const std::string_view v = trimSpace(value);
  if (v.empty()) return {};
  if (strictISO(v)) return DocDate{.iso = std::string(v), .ok = true};
  if (const std::string n = normDateOrd(v, hint); strictISO(n))
    return DocDate{.iso = n, .ok = true};
  const std::vector<fDate> found = findDates(v, hint);
  if (found.empty()) return {};
  if (found[0].Bad) return DocDate{.bad = true};
  return DocDate{.iso = found[0].ISO, .ok = true};
}

std::optional<int> daysFrom(std::string_view iso, const Time& ref) {
  const auto c = strictISO(iso);
  if (!c) return std::nullopt;
  const Civil r = ref.civil();
  const Time day = Time::fromCivil(c->year, c->month, c->day);
  const Time from = Time::fromCivil(r.year, r.month, r.day);
  return int(std::chrono::duration_cast<std::chrono::hours>(day.sub(from)).count() / 24);
}

}  // namespace brinmar
