#include "platform/kit.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "platform/mime.h"
#include "platform/mux.h"
#include "platform/packed.h"

namespace brinmar {
namespace {

// A strong tag of the bytes: their FNV-1a hash and length.
std::string etagOf(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return fmt::format("\"{:016x}-{:x}\"", h, bytes.size());
}

}  // namespace

bool serveKit(std::string_view rel, const httplib::Request& req, httplib::Response& res) {
  if (!rel.starts_with("kit/") || rel.find("..") != std::string_view::npos) return false;
  const auto body = packedFile(rel);
  if (!body) return false;
  const std::string tag = etagOf(*body);
  res.headers.erase("Content-Type");
  putHeader(res, "Cache-Control", "no-cache");
  putHeader(res, "ETag", tag);
  if (req.get_header_value("If-None-Match") == tag) {
    res.status = 304;
    return true;
  }
  if (const std::string_view type = webType(rel); !type.empty())
    putHeader(res, "Content-Type", std::string(type));
  res.status = 200;
  res.body.assign(body->data(), body->size());
  return true;
}

}  // namespace brinmar
