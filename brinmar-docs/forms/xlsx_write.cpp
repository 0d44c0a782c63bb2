// Excel form write-back: answers spliced into each worksheet's own bytes as typed cells,
// list tables grown by cloned rows, and every part nothing changed copied as stored.

#include "forms/xlsx_write.h"

#include <charconv>
#include <cmath>

#include "forms/values.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// What a plain number looks like: no "+", no leading zero before more digits, commas only
// between thousands groups of three.
const Regex& plainNumRe() {
  static const Regex re(R"(^-?(?:0|[1-9]\d*|[1-9]\d{0,2}(?:,\d{3})+)(?:\.\d+)?$)");
  return re;
}

}  // namespace

std::string shortestDecimal(double v) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc{}) return std::to_string(v);
  return std::string(buf, end);
}

std::optional<std::string> plainNumber(std::string_view value) {
  const std::string_view t = trimSpace(value);
  if (!plainNumRe().full(t)) return std::nullopt;
  const auto n = parseNum(t);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return shortestDecimal(*n == 0 ? 0.0 : *n);
}

std::string setFullCalc(std::string_view wb) {
  const size_t at = wb.find("<calcPr");
  if (wb.find("fullCalcOnLoad") != std::string_view::npos || at == std::string_view::npos)
    return std::string(wb);
  std::string out(wb.substr(0, at + 7));
  out += " fullCalcOnLoad=\"1\"";
  out += wb.substr(at + 7);
  return out;
}

}  // namespace brinmar::docs
