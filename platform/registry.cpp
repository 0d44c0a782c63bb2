#include "platform/registry.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/json.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// The preset value, or none.
std::optional<Json> lookup(RegRoot root, std::string_view key, std::string_view name) {
  const char* dir = std::getenv("BRINMAR_STANDIN");
  if (!dir || !*dir) return std::nullopt;
  std::ifstream in(std::string(dir) + "/registry.json", std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  auto doc = jsonParse(ss.str());
  if (!doc || !doc->is_object()) return std::nullopt;
  std::string path = asciiLower(std::string(regRootName(root)) + "\\" + std::string(key));
  while (!path.empty() && path.back() == '\\') path.pop_back();
  const std::string want = asciiLower(name);
  for (const auto& [k, values] : doc->items()) {
    if (asciiLower(k) != path || !values.is_object()) continue;
    for (const auto& [v, value] : values.items())
      if (asciiLower(v) == want) return value;
  }
  return std::nullopt;
}

}  // namespace

std::string_view regRootName(RegRoot root) {
  switch (root) {
    case RegRoot::ClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case RegRoot::CurrentUser:
      return "HKEY_CURRENT_USER";
    case RegRoot::LocalMachine:
      return "HKEY_LOCAL_MACHINE";
  }
  return "";
}

std::string regStr(RegRoot root, std::string_view key, std::string_view name) {
  auto v = lookup(root, key, name);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::optional<uint64_t> regInt(RegRoot root, std::string_view key, std::string_view name) {
  auto v = lookup(root, key, name);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<uint64_t>();
  if (v->is_number_integer()) return uint64_t(v->get<int64_t>());  // as a DWORD reads back
  return std::nullopt;
}

}  // namespace brinmar
