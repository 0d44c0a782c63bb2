/*
 * Decides whether a value picks a form's option and redraws the box glyphs in a text to show it.
 * The text is walked glyph by glyph; what stands between one box and the next is the option handed
 * to the matcher, and everything but the boxes is copied unchanged.
 */
#include "fill/options.h"

#include <unordered_set>

#include "platform/text.h"

namespace brinmar::docs {
namespace {

const std::unordered_set<std::string>& optYes() {
  static const std::unordered_set<std::string> set = {"yes", "y", "да", "si", "sí", "sim", "true"};
  return set;
}

const std::unordered_set<std::string>& optNo() {
  static const std::unordered_set<std::string> set = {"no", "n", "нет", "não", "nao", "false"};
  return set;
}

bool isBox(char32_t c) {
  return c == U'\u2610' || c == U'\u2612' || c == U'\u2611' || c == U'\u25a1' || c == U'\u25a0' ||
         c == U'\u25a2';
}

std::string_view trimPunct(std::string_view s) {
  constexpr std::string_view kPunct = ".:;,/";
  while (!s.empty() && kPunct.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && kPunct.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

}  // namespace

bool optMatches(std::string_view option, std::string_view value) {
  // Blanks go before punctuation, so " /No." is reduced to "no".
  const std::string o = toLower(trimPunct(trimSpace(option)));
  const std::string x = toLower(trimSpace(value));
  if (o.empty() || x.empty()) return false;
  if (o == x) return true;
  if (optYes().count(o) && optYes().count(x)) return true;
  if (optNo().count(o) && optNo().count(x)) return true;
  // A value that names nothing ("None", "Nil") answers a yes/no question no.
  if (optNo().count(o) && (x == "none" || x == "nil")) return true;
  // The value may be written "Level2" or "level 2", as the rest is trimmed; the option needs the
  // blank after "level".
  if (std::string_view(x).starts_with("level") && trimSpace(std::string_view(x).substr(5)) == o)
    return true;
  return std::string_view(o).starts_with("level ") && trimSpace(std::string_view(o).substr(6)) == x;
}

std::string tickBoxes(std::string_view text, std::string_view value) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const char32_t c = nextRune(text, i);
    if (!isBox(c)) {
      out.append(text.substr(at, i - at));
      continue;
    }
    // Only looks ahead: i stays just behind the box, so the outer loop still copies the option's
    // text. In "☐☐ Yes" the first box gets an empty option and stays unticked.
    size_t end = i;
    while (end < text.size()) {
      size_t next = end;
      if (isBox(nextRune(text, next))) break;
      end = next;
    }
    out += optMatches(trimSpace(text.substr(i, end - i)), value) ? "\u2612" : "\u2610";
  }
  return out;
}

}  // namespace brinmar::docs
