#include "platform/names.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/secure.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// A name holds 255 bytes on Linux: 200 leave room for a date, " (999)" and an extension.
constexpr size_t kNameBytes = 200;

std::string_view trimDotsAndBlanks(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '.')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '.')) v.remove_suffix(1);
  return v;
}

// At most n bytes of s, cut between characters.
std::string_view firstBytes(std::string_view s, size_t n) {
  size_t i = 0, end = 0;
  while (i < s.size()) {
    nextRune(s, i);
    if (i > n) break;
    end = i;
  }
  return s.substr(0, end);
}

// Whether the name before its first dot is a reserved device name.
bool deviceName(std::string_view name) {
  const std::string stem = asciiLower(name.substr(0, name.find('.')));
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  if (!stem.starts_with("com") && !stem.starts_with("lpt")) return false;
  const std::string_view tail = std::string_view(stem).substr(3);
  return (tail.size() == 1 && tail[0] >= '0' && tail[0] <= '9') || tail == "\u00B9" ||
         tail == "\u00B2" || tail == "\u00B3";
}

}  // namespace

std::string newID() { return hexEncode(randomBytes(8)); }

std::string randomToken() { return hexEncode(randomBytes(24)); }

std::string_view fileExt(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (name.find_first_of("/\\", dot) != std::string_view::npos) return {};
  return name.substr(dot);
}

std::string safeFileName(std::string_view text, size_t maxChars, std::string_view fallback) {
  // Forbidden characters and controls, each run as one "_".
  std::string a;
  bool run = false;
  for (unsigned char c : fixUTF8(text)) {
    const bool bad =
        c < 0x20 || std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos;
    if (bad && !run) a += '_';
    if (!bad) a += char(c);
    run = bad;
  }
  // Words at white space joined by single blanks.
  std::string b;
  size_t i = 0;
  bool pendingBlank = false;
  while (i < a.size()) {
    const size_t at = i;
    if (isUnicodeSpace(nextRune(a, i))) {
      pendingBlank = !b.empty();
      continue;
    }
    if (pendingBlank) b += ' ';
    pendingBlank = false;
    b.append(a, at, i - at);
  }
  std::string_view r = trimDotsAndBlanks(b);
  if (runeCount(r) > maxChars) r = trimDotsAndBlanks(firstRunes(r, maxChars));
  if (r.size() > kNameBytes) r = trimDotsAndBlanks(firstBytes(r, kNameBytes));
  if (r.empty()) r = fallback;
  return deviceName(r) ? "_" + std::string(r) : std::string(r);
}

std::string numberedPath(std::string_view dir, std::string_view name, int n) {
  std::string base(dir);
  if (!base.empty() && base.back() != '/') base += '/';
  if (n <= 1) return base + std::string(name);
  const std::string_view ext = fileExt(name);
  const std::string_view stem = name.substr(0, name.size() - ext.size());
  return fmt::format("{}{} ({}){}", base, stem, n, ext);
}

Result<std::string> freePath(std::string_view dir, std::string_view name) {
  for (int n = 1; n <= 999; ++n) {
    std::string p = numberedPath(dir, name, n);
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 && errno == ENOENT) return p;
  }
  return fail("write_fail", "no free file name for " + std::string(name));
}

Result<std::string> writeFreeFile(std::string_view dir, std::string_view name,
                                  std::string_view bytes) {
  for (int n = 1; n <= 999; ++n) {
    std::string p = numberedPath(dir, name, n);
    const int err = writeNew(p, bytes);
    if (err == EEXIST) continue;
    if (err != 0) return fail("write_fail", std::strerror(err));
    return p;
  }
  return fail("write_fail", "no free file name for " + std::string(name));
}

}  // namespace brinmar
