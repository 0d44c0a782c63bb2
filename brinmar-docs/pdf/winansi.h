#pragma once
// WinAnsiEncoding (Windows-1252) both ways, and the pattern of field names that say nothing.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/regex.h"

namespace brinmar::docs {

// The character of a one-byte code: Windows-1252 for the 27 assigned codes of 0x80-0x9F,
// the same number for every other code (0x00-0x1F, the unassigned 0x81, 0x8D, 0x8F, 0x90,
// 0x9D, and Latin-1 0xA0-0xFF).
char32_t winAnsi(uint8_t code);

// Character → byte for the Windows-1252 codes 32 to 255 (the unassigned five left out).
const std::unordered_map<char32_t, uint8_t>& winAnsiRev();
// The byte that shows `c` in WinAnsiEncoding; none when the encoding lacks it.
std::optional<uint8_t> winAnsiByte(char32_t c);

// Field names such as "Text5", "Check Box 3", "untitled" or "1_2": they say nothing about
// the field. Case-blind.
const Regex& genericNameRe();

}  // namespace brinmar::docs
