#pragma once
// Random identifiers, and file names made safe and kept from overwriting a taken one.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar {

// 16 lower-case hex characters from 8 secure random bytes.
std::string newID();
// 48 lower-case hex characters from 24 secure random bytes.
std::string randomToken();

// The extension of a name: from its last dot, unless a path separator follows; empty without.
std::string_view fileExt(std::string_view name);

// A file name (no folder) from any text: invalid UTF-8 repaired, forbidden characters and
// controls each run as one "_", white space collapsed to single blanks, dots and blanks trimmed,
// at most maxChars characters and 200 bytes (cut between characters), `fallback` when nothing is
// left, "_" before a reserved device name (con, prn, aux, nul, com0-9¹²³, lpt0-9¹²³ in any case,
// alone or before a dot).
std::string safeFileName(std::string_view text, size_t maxChars, std::string_view fallback);

// `name` in `dir`, or for n ≥ 2 its stem, " (n)" and its extension.
std::string numberedPath(std::string_view dir, std::string_view name, int n);

// The first of numberedPath(dir, name, 1…999) that does not exist (any answer of the file
// system but "no such file" counts as existing). Fails with "write_fail" when every one is
// taken. A caller that must never overwrite creates the file exclusively.
[[nodiscard]] Result<std::string> freePath(std::string_view dir, std::string_view name);

// Writes `bytes` to the first of numberedPath(dir, name, 1…999) that is free, each created
// exclusively (writeNew), so no file is ever replaced; returns its path. Fails with
// "write_fail": the system's reason, or "no free file name for <name>".
[[nodiscard]] Result<std::string> writeFreeFile(std::string_view dir, std::string_view name,
                                                std::string_view bytes);

}  // namespace brinmar
