#include "sources/sources.h"

#include "crew/crew.h"
#include "mailwork/deadline.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// A numeric date of a table cell: number, separator, number, separator, year, time part.
const RuleRegex srcNumDateRe("srcNumDateRe",
                             R"(^(\d{1,2})([/.-])(\d{1,2})([/.-])(\d{4}|\d{2})((?:[ T].*)?)$)", kRE2);

bool isISODate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  return normDate(s) == s && s[0] != ' ';
}

}  // namespace

std::string normDateOrd(std::string_view text, std::string_view order) {
  const std::string_view t = trimSpace(text);
  if (order == "mdy") {
    if (auto m = srcNumDateRe.find(t); m && (*m)[2] == (*m)[4] && (*m)[2] != "." && (*m)[6].empty()) {
      const std::string swapped = std::string((*m)[3]) + std::string((*m)[2]) +
                                  std::string((*m)[1]) + std::string((*m)[4]) + std::string((*m)[5]);
      const std::string v = normDate(swapped);
      return isISODate(v) ? v : std::string(t);
    }
  }
  return normDate(text);
}

std::string srcDataName(std::string_view id) {
  bool ok = !id.empty() && id.size() <= 64;
  for (char c : id) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && c != '_' && c != '-') ok = false;
  }
  return "srcdata-" + (ok ? std::string(id) : std::string("invalid")) + ".json";
}

}  // namespace brinmar
