#include "platform/kit.h"

#include <map>
#include <string>

#include "platform/encoded.h"
#include "platform/mime.h"
#include "platform/mux.h"
#include "platform/packed.h"

namespace brinmar {
namespace {

// The name of a part's line "<!--name-->" (lower-case letters only), else empty.
std::string_view partName(std::string_view line) {
  if (!line.starts_with("<!--") || !line.ends_with("-->") || line.size() <= 7) return {};
  const std::string_view name = line.substr(4, line.size() - 7);
  for (const char c : name)
    if (c < 'a' || c > 'z') return {};
  return name;
}

// Calls fn(line, end) for each line of text, without its line end; `end` is where the next
// line starts.
template <typename Fn>
void eachLine(std::string_view text, Fn fn) {
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    const size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    std::string_view line = text.substr(at, (nl == std::string_view::npos ? text.size() : nl) - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    fn(line, text.substr(at, end - at));
    at = end;
  }
}

}  // namespace

std::optional<std::string> kitPage(std::string_view parts, std::string_view kitBase) {
  const auto shell = packedFile("kit/page.html");
  if (!shell) return std::nullopt;
  std::map<std::string_view, std::string> part;
  std::string* into = nullptr;
  eachLine(parts, [&](std::string_view line, std::string_view whole) {
    if (const std::string_view name = partName(line); !name.empty())
      into = &part[name];
    else if (into)
      into->append(whole);
  });
  std::string out;
  out.reserve(shell->size() + parts.size());
  eachLine(*shell, [&](std::string_view line, std::string_view whole) {
    if (const std::string_view name = partName(line); !name.empty()) {
      if (const auto it = part.find(name); it != part.end()) out += it->second;
      return;
    }
    // The kit's own addresses, from the page's place.
    std::string l(whole);
    for (const std::string_view attr : {"href=\"kit/", "src=\"kit/"})
      if (const size_t at = l.find(attr); at != std::string::npos)
        l.replace(at + attr.size() - 4, 4, kitBase);
    out += l;
  });
  return out;
}

bool serveKit(std::string_view rel, const httplib::Request& req, httplib::Response& res) {
  if (!rel.starts_with("kit/") || rel.find("..") != std::string_view::npos) return false;
  const auto body = packedFile(rel);
  if (!body) return false;
  const Encoded& e = encodedOnce(*body);
  const std::string type(webType(rel));
  const bool gz = takesGzip(req) && !e.gz.empty() && compressibleType(type);
  // Each coding of the bytes has a tag of its own.
  std::string tag = e.tag;
  if (gz) tag.insert(tag.size() - 1, "-gz");
  res.headers.erase("Content-Type");
  putHeader(res, "Cache-Control", "no-cache");
  putHeader(res, "ETag", tag);
  if (req.get_header_value("If-None-Match") == tag) {
    putHeader(res, "Vary", "Accept-Encoding");
    res.status = 304;
    return true;
  }
  encodedOut(req, res, e, type);
  return true;
}

}  // namespace brinmar
