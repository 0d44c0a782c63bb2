#pragma once
// Read-only registry values. This system has no registry: every read answers "absent",
// except values preset through the stand-in folder named by BRINMAR_STANDIN (tests, the
// simulated Outlook). Its file registry.json maps a key path, root first, to its values:
//
//   {"HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\16.0\\Outlook\\Preferences":
//        {"UseNewOutlook": 1},
//    "HKEY_CLASSES_ROOT\\.eml": {"": "Outlook.File.eml.15"}}
//
// A JSON string is a string value, an integer a number value; "" names the key's default
// value. Key paths and value names match ignoring ASCII case, as the registry does; a
// missing or unreadable file means an empty registry. The file is read on every call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brinmar {

enum class RegRoot { ClassesRoot, CurrentUser, LocalMachine };

// The root's name as key paths in registry.json begin with it ("HKEY_CURRENT_USER").
std::string_view regRootName(RegRoot root);

// A string value; empty when the key or value is missing or not a string.
std::string regStr(RegRoot root, std::string_view key, std::string_view name);

// A number value; none when the key or value is missing or not a number.
std::optional<uint64_t> regInt(RegRoot root, std::string_view key, std::string_view name);

}  // namespace brinmar
