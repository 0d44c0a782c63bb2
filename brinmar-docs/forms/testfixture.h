#pragma once
// Tests only: the bytes of a file under brinmar-docs/forms/testdata.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace brinmar::docs {

// Empty when the file cannot be read.
inline std::string fixture(std::string_view name) {
  std::ifstream in(
      std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/forms/testdata/" + std::string(name),
      std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Whether HTML holds markup that a hostile file tried to slip in: "<script" or '"><img', any case.
inline bool holdsInjected(std::string html) {
  for (char& ch : html)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return html.find("<script") != std::string::npos || html.find("\"><img") != std::string::npos;
}

}  // namespace brinmar::docs
