/*
 * Looks packed files up by binary search over tables linked in from elsewhere. File and folder
 * lookups share one search, so both depend on the names being sorted bytewise.
 */
#include "platform/packed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
extern const unsigned char brinmar_packed_blob[];
extern const uint64_t brinmar_packed_spans[];
extern const char* const brinmar_packed_names[];
extern const size_t brinmar_packed_count;
}

namespace brinmar {
namespace {

// The index of the first name not below `path` (the names are sorted bytewise).
size_t lowerBound(std::string_view path) {
  const char* const* first = brinmar_packed_names;
  const char* const* it =
      std::lower_bound(first, first + brinmar_packed_count, path,
                       [](const char* name, std::string_view p) { return std::string_view(name) < p; });
  return static_cast<size_t>(it - first);
}

}  // namespace

std::optional<std::string_view> packedFile(std::string_view path) {
  const size_t i = lowerBound(path);
  // The search gives the count itself when all names sort below path, so the bound is tested
  // before the name is read.
  if (i >= brinmar_packed_count || std::string_view(brinmar_packed_names[i]) != path)
    return std::nullopt;
  const auto* data = reinterpret_cast<const char*>(brinmar_packed_blob);
  // Each name has two numbers, offset and length: name 3 uses entries 6 and 7. The view points
  // into the blob.
  return std::string_view(data + brinmar_packed_spans[2 * i], brinmar_packed_spans[2 * i + 1]);
}

bool packedDir(std::string_view path) {
  if (path.empty() || path.back() == '/') return false;
  // The slash keeps "web/core" from matching "web/core.js".
  const std::string prefix = std::string(path) + "/";
  const size_t i = lowerBound(prefix);
  return i < brinmar_packed_count && std::string_view(brinmar_packed_names[i]).starts_with(prefix);
}

std::vector<std::string_view> packedNames() {
  return {brinmar_packed_names, brinmar_packed_names + brinmar_packed_count};
}

}  // namespace brinmar
