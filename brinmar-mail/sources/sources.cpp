#include "sources/sources.h"

namespace brinmar {

std::string srcDataName(std::string_view id) {
  bool ok = !id.empty() && id.size() <= 64;
  for (char c : id) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && c != '_' && c != '-') ok = false;
  }
  return "srcdata-" + (ok ? std::string(id) : std::string("invalid")) + ".json";
}

}  // namespace brinmar
