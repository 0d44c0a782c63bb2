#pragma once
// The AI mapping of a form's labels: the request built from the places the dictionary left
// open, the JSON read out of the model's reply, and the reply applied to the document.

#include <string>
#include <vector>

#include "app/state.h"
#include "fill/ai.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar::docs {

// The instruction of the label mapping.
const std::string& aiMapSystem();
// The reply schema of the label mapping: {"mappings":[{"id","key","confidence"}]}.
const Json& aiMapSchema();

// The keys a request offers: every dictionary key with a frequency, or custom, or a
// certificate key, in dictionary order; then the ship's own keys. Never a column key.
std::vector<aiKey> aiKeyList(const App& a);

// aiRequest (fill/ai.h) is this file's: the request for the document's open places (neither
// green nor skipped, not edited, not red for want of data), "ai_nothing" when there is none; a
// scan without places, whose page image would go, fails "unsupported" for now.

// The reply's JSON text: the host's structured data, else the text from the first "{" to the
// last "}". Fails "ai_badjson" with the reply (at most 200 characters and "…").
[[nodiscard]] Result<std::string> aiJSON(const aiResult& r);

// The caller holds a.mu. Applies the reply's mappings to the places that were sent: a dictionary
// key with a group at confidence 0.5 or more makes the place yellow with the ship's value, or red
// without one (never green), `why` "ai"; then AIAsked, one audit line and the counts. The number of
// mappings applied; "ai_badjson" (document unchanged) when the reply does not read.
[[nodiscard]] Result<int> aiApply(App& a, Doc& d, const aiResult& r,
                                  const std::vector<aiField>& sent, bool image);

}  // namespace brinmar::docs
