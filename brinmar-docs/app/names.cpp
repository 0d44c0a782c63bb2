/*
 * Makes temporary folders, file names and quoted text for the module. Naming is handed on to the
 * platform helpers with this module's limits, while quoting walks the text rune by rune.
 */
#include "app/names.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/text.h"
#include "platform/time.h"

namespace brinmar::docs {

TempDir::TempDir(std::string_view prefix) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  // `mkdtemp` replaces the X's in the buffer itself, so `tmpl` holds the real path afterwards. On
  // failure `path_` stays empty and the destructor removes nothing.
  if (::mkdtemp(tmpl.data())) path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code form keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string brokenSuffix() { return ".broken-" + localStamp(); }

std::string quoteText(std::string_view s) {
  std::string out = "\"";
  size_t i = 0;
  while (i < s.size()) {
    const size_t start = i;
    const char32_t c = nextRune(s, i);
    // A genuine U+FFFD takes the three bytes EF BF BD and is kept; otherwise the value marks a bad
    // byte, so 0xFF comes out as \xff.
    const bool invalid = c == 0xFFFD && !(i - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD");
    if (invalid) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[start]));
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\x{:02x}", unsigned(c));
        } else {
          out.append(s.substr(start, i - start));
        }
    }
  }
  return out + "\"";
}

std::string safeName(std::string_view text) { return safeFileName(text, 90, "document"); }

Result<std::string> uniquePath(std::string_view dir, std::string_view name) {
  return freePath(dir, name);
}

}  // namespace brinmar::docs
