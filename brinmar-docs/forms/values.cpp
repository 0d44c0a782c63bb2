#include "forms/values.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/text.h"

namespace brinmar::docs {

std::pair<std::string_view, std::string_view> splitDT(std::string_view value) {
  const std::string_view v = trimSpace(value);
  const size_t at = v.find_first_of(" T");
  if (at == 10) return {v.substr(0, 10), trimSpace(v.substr(11))};
  return {v, {}};
}

std::optional<double> parseNum(std::string_view text) {
  const std::string_view t = trimSpace(text);
  if (t.empty()) return std::nullopt;
  std::string s;
  for (char c : t) {
    if (c != ',' && c != ' ') s += c;
  }
  std::string_view d = s;
  if (d.starts_with('+')) d.remove_prefix(1);
  if (d.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
  if (ec != std::errc{} || end != d.data() + d.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace brinmar::docs
