#pragma once
// The documents module's identifiers, file names and quoted texts.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar::docs {

using brinmar::Result;

// 16 lower-case hexadecimal characters from the secure random source.
std::string newID();
// 48 lower-case hexadecimal characters: the module's API token when the host gives none.
std::string randomToken();

// A file-name-safe form of text: forbidden characters as "_", white space collapsed, dots
// and blanks trimmed, at most 90 characters and 200 bytes, "document" when nothing is left,
// "_" before a reserved device name.
std::string safeName(std::string_view text);
// A path in dir that does not exist yet: name, then "stem (2).ext" up to 999. Fails with
// "write_fail" when every candidate is taken, so a caller never overwrites a file.
[[nodiscard]] Result<std::string> uniquePath(std::string_view dir, std::string_view name);

// ".broken-yyyymmdd-hhmmss" (local wall clock): the suffix of a damaged file moved aside.
std::string brokenSuffix();

// The text in double quotes, with quotes, backslashes, controls and invalid bytes escaped.
std::string quoteText(std::string_view s);

}  // namespace brinmar::docs
