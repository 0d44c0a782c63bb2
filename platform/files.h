#pragma once
// File primitives of the data stores: whole-file reads, durable writes, renames
// that retry while another program holds the file, and folder creation.

#include <chrono>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar {

// At most `maxBytes` bytes of the file at `path`. Fails with "read_failed" and
// "open <path>: <reason>" (or "read …").
[[nodiscard]] Result<std::string> readFile(const std::string& path,
                                           size_t maxBytes = std::numeric_limits<size_t>::max());

// Creates or truncates `path` (mode 0600), writes all of `bytes` and flushes them
// to disk before closing. The first failure is returned as "write_failed".
[[nodiscard]] Status writeSync(const std::string& path, std::string_view bytes);

// Writes all of `bytes` to a new file at `path` (mode 0644 as the umask allows),
// never replacing one. Returns 0, or the errno of the failure (EEXIST when the name
// is taken); a file that could not be written whole is removed.
[[nodiscard]] int writeNew(const std::string& path, std::string_view bytes);

// Renames `from` over `to`, trying up to 30 times with 100 ms after each failed
// try (about 3 s at worst); the last failure is returned as "rename_failed".
[[nodiscard]] Status renameRetry(const std::string& from, const std::string& to);

// Tests only: the number of tries and the wait of renameRetry; (30, 100 ms) restores them.
void setRenameRetryForTest(int tries, std::chrono::milliseconds wait);

// Creates `path` and its missing parents with `mode` (as the umask allows); an
// existing folder is left as it is. Fails with "mkdir_failed".
[[nodiscard]] Status makeDirs(const std::string& path, unsigned mode);

}  // namespace brinmar
