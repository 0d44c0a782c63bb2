#pragma once
// Base64 in the standard and the URL-safe alphabets (RFC 4648).

#include <optional>
#include <string>
#include <string_view>

namespace brinmar {

// Standard alphabet with "=" padding.
std::string base64Encode(std::string_view bytes);
// URL-safe alphabet ("-", "_") without padding.
std::string base64URLEncode(std::string_view bytes);

// Strict standard-alphabet decoding: padding required, no other characters except
// CR and LF, which are skipped; empty on any fault.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace brinmar
