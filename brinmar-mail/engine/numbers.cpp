/*
 * Reads numbers as people type them, with spaces, a typographic minus and either decimal sign, and
 * rounds to decimal places. Text that is not wholly one finite number gives no value.
 */
#include "engine/numbers.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/text.h"

namespace brinmar {

std::optional<double> engNum(std::string_view in) {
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
    // The later separator is the decimal one: "1.234,5" and "1,234.5" both become 1234.5. A comma
    // on its own is decimal too, so "1,234" reads as 1.234.
    const bool continental = comma > point;
    for (char c : t) {
      if (c == (continental ? '.' : ',')) continue;
      u += c == ',' ? '.' : c;
    }
    t = std::move(u);
  } else if (comma != std::string::npos) {
    for (char& c : t)
      if (c == ',') c = '.';
  }
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Requiring the whole text refuses "12x"; from_chars also accepts "inf" and "nan", hence the
  // finite test.
  if (ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

double engRound(int places, double v) {
  const double scale = std::pow(10.0, places);
  return std::round(v * scale) / scale;
}

}  // namespace brinmar
