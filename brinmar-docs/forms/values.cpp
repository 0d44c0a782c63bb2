/*
 * Splits stored date-times and reads numbers written with either comma convention; text that is no
 * number gives no value rather than zero.
 */
#include "forms/values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {

std::pair<std::string_view, std::string_view> splitDT(std::string_view value) {
  const std::string_view v = trimSpace(value);
  const size_t at = v.find_first_of(" T");
  if (at == 10) return {v.substr(0, 10), trimSpace(v.substr(11))};
  return {v, {}};
}

std::optional<double> parseNum(std::string_view text) {
  static const Regex thousands(R"(^-?\d{1,3}(,\d{3})+(\.\d+)?$)");
  const std::string_view t = trimSpace(text);
  if (t.empty()) return std::nullopt;
  std::string s;
  for (char c : t) {
    if (c != ' ') s += c;
  }
  // Thousands are tried first, so "1,234" is 1234 and not 1.234, while "12,5" fails the pattern
  // and becomes 12.5 below.
  if (thousands.full(s)) {
    std::erase(s, ',');
  } else if (const size_t comma = s.find(','); comma != std::string::npos) {
    // One comma between digits is the decimal mark; any other comma makes no number.
    const bool between = comma > 0 && comma + 1 < s.size() && std::isdigit(uint8_t(s[comma - 1])) &&
                         std::isdigit(uint8_t(s[comma + 1]));
    if (!between || s.find(',', comma + 1) != std::string::npos) return std::nullopt;
    s[comma] = '.';
  }
  std::string_view d = s;
  // from_chars accepts a leading minus but no plus.
  if (d.starts_with('+')) d.remove_prefix(1);
  if (d.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
  // from_chars stops at the first character it cannot use, so "12kt" is refused for ending early;
  // it also accepts "inf" and "nan", which the last test turns away.
  if (ec != std::errc{} || end != d.data() + d.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace brinmar::docs
