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

// The instruction of a scanned page.
const std::string& aiScanSystem();
// The reply schema of a scanned page: {"fields":[{"label","key","box","confidence"}]}.
const Json& aiScanSchema();

// The keys a request offers: every dictionary key with a frequency, or custom, or a
// certificate key, in dictionary order; then the ship's own keys. Never a column key.
std::vector<aiKey> aiKeyList(const App& a);

// aiRequest (fill/ai.h) is this file's: the request for the document's open places (neither
// green nor skipped, not edited, not red for want of data), "ai_nothing" when there is none; for
// a scan without places, page 1's picture of the stored file with the key list (errors of
// imagesOK and pdfPageImages).

// The reply's JSON text: the host's structured data, else the text from the first "{" to the
// last "}". Fails "ai_badjson" with the reply (at most 200 characters and "…").
[[nodiscard]] Result<std::string> aiJSON(const aiResult& r);

// The caller holds a.mu. Applies the reply's mappings to the places that were sent: a dictionary
// key with a group at confidence 0.5 or more makes the place yellow with the ship's value, or red
// without one (never green), `why` "ai"; then AIAsked, one audit line and the counts. The number of
// mappings applied; "ai_badjson" (document unchanged) when the reply does not read.
// With `image` (a scanned page) each item with a label and a box of four fractions within the
// page becomes place "ai<i+1>" of page 1 (low certainty, its rectangle in PDF points) in the
// PDF layout, which turns flat, and a field red, or yellow with the ship's value of a known key;
// items passed over keep their number. "ai_badjson" "no page" without a PDF page.
[[nodiscard]] Result<int> aiApply(App& a, Doc& d, const aiResult& r,
                                  const std::vector<aiField>& sent, bool image);

}  // namespace brinmar::docs
