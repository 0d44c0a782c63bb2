#pragma once
// Option matching: whether a value selects a form's option, and ticking box glyphs in a text.

#include <string>
#include <string_view>

namespace brinmar::docs {

// Whether `value` selects `option`: equal after trimming (the option also loses ".:;,/" at its
// ends) and lower-casing; both yes-words or both no-words in any of the form languages;
// "Level 2" against "2" either way round. Empty option or value: false.
bool optMatches(std::string_view option, std::string_view value);

// `text` with each box glyph (☐ ☒ ☑ □ ■ ▢) replaced by "☒" when the text after it, up to the
// next glyph, is an option that `value` selects, else by "☐".
std::string tickBoxes(std::string_view text, std::string_view value);

}  // namespace brinmar::docs
