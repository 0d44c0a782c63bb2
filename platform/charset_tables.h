#pragma once
// The character of each byte of the single-byte encodings, as ICU reads them
// (platform/charset_tables.cpp, written by bench/charset_tables.cpp).

#include <cstddef>
#include <iterator>
#include <string_view>

namespace brinmar {

// ICU's names of the encodings the table holds.
inline constexpr const char* kSingleByteNames[] = {
    "ibm-866",      "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",   "ISO-8859-5",
    "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-10",  "ISO-8859-13",
    "ISO-8859-14",  "ISO-8859-15",  "KOI8-R",       "KOI8-U",       "macintosh",
    "windows-874",  "windows-1250", "windows-1251", "windows-1252", "windows-1253",
    "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258",
    "x-mac-cyrillic"};
inline constexpr size_t kSingleByteCount = std::size(kSingleByteNames);

struct SingleByteChars {
  const char* icu;
  char16_t chars[256];  // never a surrogate
};
extern const SingleByteChars kSingleByteChars[kSingleByteCount];

// The characters of the encoding of ICU name `icu`; null when the table lacks it.
inline const char16_t* singleByteChars(std::string_view icu) {
  for (const SingleByteChars& e : kSingleByteChars)
    if (icu == e.icu) return e.chars;
  return nullptr;
}

}  // namespace brinmar
