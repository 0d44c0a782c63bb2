#pragma once
// The technical details a support request may carry, redacted, and the log tail in them.

#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

struct RouteCtx;

// The 14 top-level members a stored request's details may hold.
extern const std::vector<std::string_view> supDiagKeys;

// The last n non-empty lines of log.txt.old then log.txt (each file's last 2 MiB), oldest
// first, each trimmed, cut to 400 code points and "…", and redacted.
std::vector<std::string> supportLogTail(size_t n);

// The redacted details for the screen text; every object's keys in alphabetical order.
// Takes the bridge's status and the AI settings first, then App::mu for the profile and the
// counts; never supMu.
Json supportDiag(RouteCtx& s, std::string_view screen);

// The details that came with a request: only the supDiagKeys members, each redacted, keys
// sorted. Fails with "bad_request" "diag" when the text is not a JSON object.
[[nodiscard]] Result<Json> supportCleanDiag(std::string_view text);

// The value with every object's keys in alphabetical order (byte order), recursively.
Json sortedKeys(const Json& v);

}  // namespace brinmar
