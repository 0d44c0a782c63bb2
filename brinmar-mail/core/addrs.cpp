#include "core/addrs.h"

#include <set>

#include "platform/mime_text.h"
#include "platform/text.h"

namespace brinmar {

std::vector<std::string> cleanAddrs(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& raw : list) {
    const std::string_view s = trimSpace(raw);
    if (s.empty()) continue;
    std::string addr(s);
    // An empty quoted local part ("" before the "@") is no address: the text stays as typed.
    if (validUTF8(s))
      if (auto a = parseAddress(s, false); a && !a->addr.starts_with('@'))
        addr = std::move(a->addr);
    if (!seen.insert(toLower(addr)).second) continue;
    out.push_back(std::move(addr));
  }
  return out;
}

std::string domainOf(std::string_view addr) {
  const size_t at = addr.rfind('@');
  if (at == addr.npos) return {};
  return toLower(addr.substr(at + 1));
}

}  // namespace brinmar
