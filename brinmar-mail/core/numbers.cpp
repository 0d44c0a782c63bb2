/*
 * Turns text from table cells and labels into numbers and dates, and numbers back into text.
 * engNum, parseYMD and wholeNumber answer bad text with an empty optional, so a missing figure
 * never looks like zero. engNumIn cuts a run out of a label and hands it to engNum, while engISO
 * and tzText trim their text for the stricter readers.
 */
#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/clock.h"
#include "core/state.h"
#include "platform/text.h"

namespace brinmar {

namespace {

// A plain decimal number (digits, ".", "-", exponent; no blank, "+", "," or other character)
// read directly: the common cell of a table, without the copy engNum's rules need.
std::optional<std::optional<double>> plainNumber(std::string_view in) {
  // The outer optional says whether the text is plain, the inner one whether it parsed. "1 234"
  // leaves the outer empty and goes on to the tolerant path; "1-2" gives an empty inner one, which
  // is final.
  if (in.empty()) return std::nullopt;
  for (char c : in)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E'))
      return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), v);
  if (ec != std::errc{} || end != in.data() + in.size() || !std::isfinite(v))
    return std::optional<double>{};
  return std::optional<double>{v};
}

}  // namespace

std::optional<double> engNum(std::string_view in) {
  if (auto plain = plainNumber(in)) return *plain;
  std::string s;
  s.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    if (in.compare(i, 2, "\xC2\xA0") == 0 || in.compare(i, 3, "\xE2\x80\x89") == 0) {
      i += in[i] == '\xC2' ? 2 : 3;  // no-break space, thin space
    } else if (in.compare(i, 3, "\xE2\x88\x92") == 0) {
      s += '-';  // the minus sign
      i += 3;
    } else {
      if (in[i] != ' ' && in[i] != '+') s += in[i];
      i++;
    }
  }
  std::string t(trimSpace(s));
  if (t.empty()) return std::nullopt;
  const size_t comma = t.rfind(','), point = t.rfind('.');
  if (comma != std::string::npos && point != std::string::npos) {
    std::string u;
    const bool continental = comma > point;
    for (char c : t) {
      if (c == (continental ? '.' : ',')) continue;
      u += c == ',' ? '.' : c;
    }
    t = std::move(u);
  } else if (comma != std::string::npos) {
    // Every comma turns, so "1,234,567" becomes "1.234.567"; from_chars stops at the second point
    // and the end check below rejects it.
    for (char& c : t)
      if (c == ',') c = '.';
  }
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars accepts the words "nan" and "inf", so the finiteness test is what keeps them out.
  if (ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> engNumIn(std::string_view in) {
  std::string s;
  s.reserve(in.size());
  for (size_t i = 0; i < in.size(); i++) {
    if (in.compare(i, 3, "\xE2\x88\x92") == 0) {
      s += '-';
      // Two here and one from the loop pass the three bytes of U+2212.
      i += 2;
    } else {
      s += in[i];
    }
  }
  const auto digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  size_t at = 0;
  while (at < s.size() && !digit(at) && !((s[at] == '+' || s[at] == '-') && digit(at + 1))) at++;
  if (at == s.size()) return std::nullopt;
  // Starts past the first character, which may be a sign; a later sign or an "e" ends the run, so
  // "1e3" yields 1.
  size_t end = at + 1;
  while (end < s.size() && (digit(end) || s[end] == ',' || s[end] == '.')) end++;
  std::string_view run(s.data() + at, end - at);
  while (!run.empty() && (run.back() == '.' || run.back() == ',')) run.remove_suffix(1);
  return engNum(run);
}

double engRound(int places, double v) {
  const double scale = std::pow(10.0, places);
  return std::round(v * scale) / scale;
}

std::string engQ(int places, double v) {
  const double r = engRound(places, v);
  // Fixed notation needs the room: the largest double has 309 digits.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed);
  if (ec != std::errc{}) return "0";
  std::string out(buf, end);
  // -0.01 at one place rounds to negative zero, written "-0".
  return out == "-0" ? "0" : out;
}

std::optional<Time> parseYMD(std::string_view s) {
  int y = 0, mo = 0, d = 0;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !fixedDigits(s, 0, 4, y) ||
      !fixedDigits(s, 5, 2, mo) || !fixedDigits(s, 8, 2, d))
    return std::nullopt;
  const Time t = Time::fromCivil(y, mo, d);
  // Converting back and comparing exposes a day that the calendar lacks.
  const Civil c = t.civil();
  if (c.year != y || c.month != mo || c.day != d) return std::nullopt;  // 2025-02-30
  return t;
}

std::optional<Time> engISO(std::string_view s) { return parseYMD(trimSpace(s)); }

int engDays(const Time& a, const Time& b) {
  // The difference counts microseconds, 3.6e9 to the hour; 36 hours make 1.5 days and round to 2.
  const double hours = double(a.sub(b).count()) / 3.6e9;
  return int(std::round(hours / 24));
}

Time todayShip(const App& a) {
  // The date is read at the ship's offset and then relabelled as midnight UTC, so it compares
  // directly with dates from parseYMD.
  const Civil c = now().in(tzLoc(a.profile.tz).offsetMin).civil();
  return Time::fromCivil(c.year, c.month, c.day);
}

std::optional<int> wholeNumber(std::string_view s) {
  // from_chars takes a leading minus but no plus, so one plus is removed first.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return std::nullopt;
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

int tzText(std::string_view text, int def) {
  auto v = wholeNumber(trimSpace(text));
  // The range runs from UTC-12 to UTC+14 in minutes.
  if (!v || *v < -720 || *v > 840) return def;
  return *v;
}

}  // namespace brinmar
