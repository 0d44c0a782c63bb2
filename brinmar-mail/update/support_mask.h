#pragma once
// Redaction of what leaves with a support request: secrets and personal data in a text, and
// the values of secret-like members in JSON, become "***".

#include <string>
#include <string_view>

#include "platform/json.h"

namespace brinmar {

// The text with the masking rules (one ordered table) applied in order, each to the previous
// one's output.
std::string supportMask(std::string_view text);

// Whether a member name counts as secret-like: it holds "key", "token", "secret", "pass",
// "sig", "auth", "cookie" or "proxy" in any case.
bool supSecretKey(std::string_view key);

// A decoded JSON value redacted: every text through supportMask; in an object a secret-like
// member's value (whatever it is) becomes "***", except `ownKey` and `proxyOn`; keys and
// their order stay; numbers, booleans and null unchanged.
Json supMaskAny(const Json& v);

}  // namespace brinmar
