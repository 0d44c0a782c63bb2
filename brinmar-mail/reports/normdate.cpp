#include <fmt/format.h>

#include "platform/text.h"
#include "reports/docdates.h"

namespace brinmar {
namespace {

constexpr std::string_view kMonthNames[12] = {"january",   "february", "march",    "april",
                                              "may",       "june",     "july",     "august",
                                              "september", "october",  "november", "december"};

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int monthDays(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Reads min..max ASCII digits at s[i] into out; false when fewer than min.
bool digits(std::string_view s, size_t& i, int min, int max, int& out) {
  int n = 0, v = 0;
  while (n < max && i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0'), ++n;
  out = v;
  return n >= min;
}

// A month name at s[i], in any case: the three-letter abbreviation or the full name.
bool monthName(std::string_view s, size_t& i, bool full, int& out) {
  for (int m = 0; m < 12; ++m) {
    const std::string_view name = full ? kMonthNames[m] : kMonthNames[m].substr(0, 3);
    if (s.size() - i >= name.size() && asciiLower(s.substr(i, name.size())) == name) {
      i += name.size();
      out = m + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> layoutDate(std::string_view layout, std::string_view s) {
  int y = 0, m = 0, d = 0;
  size_t i = 0;
  for (char c : layout) {
    bool ok = true;
    switch (c) {
      case 'Y':
        ok = digits(s, i, 4, 4, y);
        break;
      case 'y':
        ok = digits(s, i, 2, 2, y);
        y += y >= 69 ? 1900 : 2000;
        break;
      case 'M':
        ok = digits(s, i, 2, 2, m);
        break;
      case 'm':
        ok = digits(s, i, 1, 2, m);
        break;
      case 'D':
        ok = digits(s, i, 2, 2, d);
        break;
      case 'd':
        ok = digits(s, i, 1, 2, d);
        break;
      case 'N':
        ok = monthName(s, i, false, m);
        break;
      case 'F':
        ok = monthName(s, i, true, m);
        break;
      case ' ':
        ok = i < s.size() && s[i] == ' ';
        while (i < s.size() && s[i] == ' ') ++i;
        break;
      default:
        ok = i < s.size() && s[i++] == c;
    }
    if (!ok) return std::nullopt;
  }
  if (i != s.size() || m < 1 || m > 12 || d < 1 || d > monthDays(y, m)) return std::nullopt;
  return fmt::format("{:04d}-{:02d}-{:02d}", y, m, d);
}

std::string normDate(std::string_view s) {
  static constexpr std::string_view kLayouts[] = {"Y-M-D",  "D.M.Y", "d.m.Y", "D/M/Y", "d/m/Y",
                                                  "D-M-Y",  "D N Y", "d N Y", "D-N-Y", "D F Y",
                                                  "N d, Y", "Y/M/D", "D.M.y"};
  const std::string_view t = trimSpace(s);
  for (std::string_view l : kLayouts)
    if (auto v = layoutDate(l, t)) return *v;
  return std::string(t);
}

}  // namespace brinmar
