#include "app/names.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/secure.h"
#include "platform/text.h"
#include "platform/time.h"

namespace brinmar::docs {

namespace fs = std::filesystem;

std::string brokenSuffix() { return ".broken-" + localStamp(); }

std::string newID() { return hexEncode(brinmar::randomBytes(8)); }
std::string randomToken() { return hexEncode(brinmar::randomBytes(24)); }

std::string quoteText(std::string_view s) {
  std::string out = "\"";
  size_t i = 0;
  while (i < s.size()) {
    const size_t start = i;
    const char32_t c = nextRune(s, i);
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

std::string safeName(std::string_view text) {
  // 1. Forbidden characters and controls, each run as one "_".
  std::string a;
  bool inRun = false;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool bad = c < 32 || std::strchr("\\/:*?\"<>|", ch) != nullptr;
    if (bad) {
      if (!inRun) a += '_';
      inRun = true;
    } else {
      a += ch;
      inRun = false;
    }
  }
  // 2. White space collapsed to single blanks.
  std::string b;
  size_t i = 0;
  bool pendingSpace = false;
  while (i < a.size()) {
    const size_t start = i;
    const char32_t c = nextRune(a, i);
    if (isUnicodeSpace(c)) {
      pendingSpace = !b.empty();
      continue;
    }
    if (pendingSpace) b += ' ';
    pendingSpace = false;
    b.append(a, start, i - start);
  }
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '.')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.remove_suffix(1);
    return s;
  };
  std::string out(trim(b));
  if (runeCount(out) > 90) out = std::string(trim(firstRunes(out, 90)));
  // A name holds 255 bytes on Linux: 200 leave room for " (999)" and an extension.
  if (out.size() > 200) {
    size_t i = 0, end = 0;
    while (i < out.size()) {
      nextRune(out, i);
      if (i > 200) break;
      end = i;
    }
    out = std::string(trim(std::string_view(out).substr(0, end)));
  }
  if (out.empty()) return "document";
  // Reserved device names, alone or before a dot.
  const std::string stem = asciiLower(out.substr(0, out.find('.')));
  static const char* const kFixed[] = {"con", "prn", "aux", "nul"};
  bool reserved =
      std::any_of(std::begin(kFixed), std::end(kFixed), [&](const char* r) { return stem == r; });
  if (!reserved && (stem.starts_with("com") || stem.starts_with("lpt"))) {
    const std::string_view tail = std::string_view(stem).substr(3);
    reserved = (tail.size() == 1 && tail[0] >= '0' && tail[0] <= '9') || tail == "\u00B9" ||
               tail == "\u00B2" || tail == "\u00B3";
  }
  if (reserved) out = "_" + out;
  return out;
}

Result<std::string> uniquePath(std::string_view dir, std::string_view name) {
  std::string_view stem = name, ext;
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && name.find_first_of("/\\", dot) == std::string_view::npos) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  for (int n = 1; n <= 999; ++n) {
    const std::string file = n == 1 ? std::string(name) : fmt::format("{} ({}){}", stem, n, ext);
    const std::string p = (fs::path(dir) / file).string();
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 && errno == ENOENT) return p;
  }
  return fail("write_fail", "no free file name for " + std::string(name));
}

}  // namespace brinmar::docs
