#pragma once
// The documents module's identifiers, file names and quoted texts.

#include <string>
#include <string_view>

#include "platform/names.h"
#include "platform/result.h"

namespace brinmar::docs {

using brinmar::newID;
using brinmar::randomToken;
using brinmar::Result;

// safeFileName with at most 90 characters and "document" when nothing is left.
std::string safeName(std::string_view text);
// freePath: a path in dir that does not exist yet, name then "stem (2).ext" up to 999; fails
// with "write_fail" when every candidate is taken, so a caller never overwrites a file.
[[nodiscard]] Result<std::string> uniquePath(std::string_view dir, std::string_view name);

// ".broken-yyyymmdd-hhmmss" (local wall clock): the suffix of a damaged file moved aside.
std::string brokenSuffix();

// A folder of our own in the system's temporary folder ("<prefix>XXXXXX"), removed with
// everything in it when the value goes; path() is empty when it could not be made.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The text in double quotes, with quotes, backslashes, controls and invalid bytes escaped.
std::string quoteText(std::string_view s);

}  // namespace brinmar::docs
