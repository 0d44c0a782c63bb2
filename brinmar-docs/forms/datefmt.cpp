#include "forms/datefmt.h"

#include <fmt/format.h>

#include <charconv>

#include "forms/values.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "platform/time.h"

namespace brinmar::docs {
namespace {

const Regex& dateStyleRe() {
  static const Regex re(
      R"((?i)\b(dd|d)\s*([./\- ])\s*(mm|mmm|mmmm|m|mon|month)\s*([./\- ])\s*(yyyy|yy|yr|year)\b|\b(mm|m)\s*([./\-])\s*(dd|d)\s*([./\-])\s*(yyyy|yy)\b|\b(yyyy)\s*([./\-])\s*(mm)\s*([./\-])\s*(dd)\b)");
  return re;
}
const Regex& dateISORe2() {
  static const Regex re(R"(\b(\d{4})-(\d{2})-(\d{2})\b)");
  return re;
}
const Regex& dateMonDYRe2() {
  static const Regex re(
      R"((?i)\b(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?\s+(\d{1,2}),?\s+(\d{4})\b)");
  return re;
}

int num(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

bool allDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return !s.empty();
}

bool isUpperAscii(std::string_view s) {
  for (char c : s) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

int monthOf(std::string_view abbr) {
  for (int m = 1; m <= 12; ++m) {
    if (asciiLower(abbr) == asciiLower(monthAbbr(m))) return m;
  }
  return 0;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int monthDays(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}
bool validDay(int y, int m, int d) {
  return y >= 0 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= monthDays(y, m);
}

struct Ymd {
  int y = 0, m = 0, d = 0;
};

// A strict "yyyy-mm-dd" of a day that exists.
std::optional<Ymd> strictISO(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  const std::string_view y = s.substr(0, 4), m = s.substr(5, 2), d = s.substr(8, 2);
  if (!allDigits(y) || !allDigits(m) || !allDigits(d)) return std::nullopt;
  Ymd v{num(y), num(m), num(d)};
  if (!validDay(v.y, v.m, v.d)) return std::nullopt;
  return v;
}

// Days since 1970-01-01 in the proleptic Gregorian calendar.
int64_t daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

const Regex& dateNumRe() {
  static const Regex re(R"(\b(\d{1,2})([./\-])(\d{1,2})([./\-])(\d{2,4})\b)");
  return re;
}

const Regex& dateDMonYRe2() {
  static const Regex re(
      R"((?i)\b(\d{1,2})([ \-])(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?([ \-])(\d{2,4})\b)");
  return re;
}

std::string detectDateStyle(std::string_view text) {
  // A Russian skeleton ("ДД.ММ.ГГГГ") is the same style in Latin letters.
  std::string latin;
  if (text.find("\xD0\x94") != std::string_view::npos ||
      text.find("\xD0\xB4") != std::string_view::npos) {
    static constexpr std::pair<std::string_view, char> kRu[] = {
        {"Д", 'D'}, {"д", 'd'}, {"М", 'M'}, {"м", 'm'}, {"Г", 'Y'}, {"г", 'y'}};
    for (size_t i = 0; i < text.size();) {
      bool done = false;
      for (const auto& [ru, en] : kRu) {
        if (text.substr(i).starts_with(ru)) {
          latin += en;
          i += ru.size();
          done = true;
          break;
        }
      }
      if (!done) latin += text[i++];
    }
    text = latin;
  }
  // Every form dateStyleRe matches holds a d and a y in either case.
  if (text.find_first_of("dD") == std::string_view::npos ||
      text.find_first_of("yY") == std::string_view::npos) {
    return {};
  }
  thread_local Match m;  // keeps the block of the pattern's many groups between calls
  if (!dateStyleRe().findInto(text, 0, m)) return {};
  auto year = [](std::string_view tok) { return asciiLower(tok) == "yy" ? "yy" : "yyyy"; };
  if (m.has(1)) {
    const std::string_view monTok = m[3];
    const std::string mon = asciiLower(monTok);
    std::string monPart = "mm";
    if (mon == "mmm" || mon == "mon") {
      monPart = isUpperAscii(monTok) ? "MMM" : "Mmm";
    } else if (mon == "mmmm" || mon == "month") {
      monPart = "Mmmm";
    }
    return fmt::format("dd{}{}{}{}", m[2], monPart, m[4], year(m[5]));
  }
  if (m.has(6)) return fmt::format("mm{}dd{}{}", m[7], m[9], year(m[10]));
  return fmt::format("yyyy{}mm{}dd", m[12], m[14]);
}

std::string styleFromSample(std::string_view text) {
  if (auto m = dateDMonYRe2().find(text)) {
    return fmt::format("dd{}{}{}{}", (*m)[2], isUpperAscii((*m)[3]) ? "MMM" : "Mmm", (*m)[4],
                       (*m)[5].size() == 2 ? "yy" : "yyyy");
  }
  if (dateISORe2().search(text)) return "yyyy-mm-dd";
  if (auto m = dateNumRe().find(text)) {
    const int a = num((*m)[1]), b = num((*m)[3]);
    const std::string_view year = (*m)[5].size() == 2 ? "yy" : "yyyy";
    if (a > 12 || b <= 12) return fmt::format("dd{}mm{}{}", (*m)[2], (*m)[4], year);
    return fmt::format("mm{}dd{}{}", (*m)[2], (*m)[4], year);
  }
  return {};
}

std::string fmtDateStyle(std::string_view iso, std::string_view style) {
  auto v = strictISO(trimSpace(iso));
  if (!v) return std::string(iso);
  if (style.empty()) style = kDefaultDateStyle;
  std::string out;
  size_t i = 0;
  while (i < style.size()) {
    const std::string_view rest = style.substr(i);
    if (rest.starts_with("yyyy")) {
      out += fmt::format("{}", v->y);
      i += 4;
    } else if (rest.starts_with("yy")) {
      out += fmt::format("{:02d}", v->y % 100);
      i += 2;
    } else if (rest.starts_with("Mmmm")) {
      out += monthName(v->m);
      i += 4;
    } else if (rest.starts_with("MMM")) {
      out += toUpper(monthAbbr(v->m));
      i += 3;
    } else if (rest.starts_with("Mmm")) {
      out += monthAbbr(v->m);
      i += 3;
    } else if (rest.starts_with("mm")) {
      out += fmt::format("{:02d}", v->m);
      i += 2;
    } else if (rest.starts_with("dd")) {
      out += fmt::format("{:02d}", v->d);
      i += 2;
    } else if (rest[0] == 'd') {
      out += fmt::format("{}", v->d);
      ++i;
    } else if (rest[0] == 'm') {
      out += fmt::format("{}", v->m);
      ++i;
    } else {
      out += rest[0];
      ++i;
    }
  }
  return out;
}

std::string detectTimeStyle(std::string_view text) {
  const std::string t = toLower(text);
  if (t.find("hhmm") != std::string::npos || t.find(" hrs") != std::string::npos) return "HHMM";
  if (t.find("hh:mm") != std::string::npos) return "HH:MM";
  return {};
}

std::string fmtTimeStyle(std::string_view time, std::string_view style) {
  std::string t(trimSpace(time));
  if (t.size() < 4) return t;
  if (style.empty()) style = "HH:MM";
  if (style.starts_with("HHMM")) {
    if (size_t c = t.find(':'); c != std::string::npos) t.erase(c, 1);
  }
  if (style.ends_with("LT")) t += " LT";
  return t;
}

std::string isoDate(int y, int m, int d) {
  if (!validDay(y, m, d)) return {};
  return fmt::format("{:04d}-{:02d}-{:02d}", y, m, d);
}

std::string parseAnyDate(std::string_view text) {
  const std::string_view t = trimSpace(text);
  if (t.empty()) return {};
  if (t.size() <= 16) {
    // An ISO date counts only when the day exists.
    if (auto m = dateISORe2().find(t)) return isoDate(num((*m)[1]), num((*m)[2]), num((*m)[3]));
  }
  auto year2 = [](int y) { return y < 100 ? y + 2000 : y; };
  if (auto m = dateDMonYRe2().find(t))
    return isoDate(year2(num((*m)[5])), monthOf((*m)[3]), num((*m)[1]));
  if (auto m = dateMonDYRe2().find(t)) return isoDate(num((*m)[3]), monthOf((*m)[1]), num((*m)[2]));
  if (auto m = dateNumRe().find(t)) {
    const int a = num((*m)[1]), b = num((*m)[3]), y = year2(num((*m)[5]));
    if (b <= 12) return isoDate(y, b, a);
    if (a <= 12) return isoDate(y, a, b);
    return {};
  }
  return {};
}

std::optional<double> excelSerial(std::string_view value) {
  const auto [date, time] = splitDT(value);
  auto v = strictISO(date);
  if (!v) return std::nullopt;
  double serial = double(daysFromCivil(v->y, v->m, v->d) - daysFromCivil(1899, 12, 30));
  const size_t colon = time.find(':');
  if (colon != std::string_view::npos && (colon == 1 || colon == 2) && time.size() == colon + 3) {
    const std::string_view h = time.substr(0, colon), mi = time.substr(colon + 1);
    if (allDigits(h) && allDigits(mi) && num(h) <= 23 && num(mi) <= 59)
      serial += (num(h) * 60 + num(mi)) / 1440.0;
  }
  return serial;
}

std::string fmtValue(std::string_view key, std::string_view type, std::string_view value,
                     std::string_view dateStyle, std::string_view timeStyle) {
  if (value.empty()) return {};
  if (type.empty()) type = "text";
  auto isoLike = [](std::string_view d) { return d.size() == 10 && d[4] == '-'; };
  if (type == "date") {
    const auto [date, time] = splitDT(value);
    if (isoLike(date)) return fmtDateStyle(date, dateStyle);
  } else if (type == "datetime") {
    const auto [date, time] = splitDT(value);
    if (isoLike(date)) {
      std::string a = fmtDateStyle(date, dateStyle);
      if (time.empty() || timeStyle == "none") return a;
      return a + " " + fmtTimeStyle(time, timeStyle.empty() ? "HH:MM LT" : timeStyle);
    }
  }
  if (key == "voyage.eta_time" && timeStyle != "none")
    return fmtTimeStyle(value, timeStyle.empty() ? "HH:MM" : timeStyle);
  return std::string(value);
}

}  // namespace brinmar::docs
