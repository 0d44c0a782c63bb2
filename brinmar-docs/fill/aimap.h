#pragma once
// The AI mapping of a form's labels: the request built from the places the dictionary left
// open, the JSON read out of the model's reply, and the reply applied to the document.

#include <cstdint>
#include <string>
#include <vector>

#include "app/state.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar::docs {

// One request to the model: instruction, user text (JSON), an optional page image, the reply
// schema and the reply budget.
struct aiReq {
  std::string System;
  std::string Text;
  std::string Image;  // bytes; empty for label mapping
  std::string ImageMime;
  Json Schema;
  int MaxTokens = 0;
};

// The model's answer with what it cost. JSON (a run's "usage"): in, out, usd, free (left out
// when false), bytes, model, ms; Text and Data are not written.
struct aiResult {
  std::string Text;
  std::string Data;  // the reply as JSON when the host returned structured data
  int64_t In = 0;
  int64_t Out = 0;
  double USD = 0;
  bool Free = false;
  int64_t Bytes = 0;
  std::string Model;
  int64_t MS = 0;
};
void to_json(Json& j, const aiResult& r);

// One place as it is sent; section, options and near are left out when empty.
struct aiField {
  std::string id;
  std::string label;
  std::string section;
  std::string kind;
  std::vector<std::string> options;
  std::string near;
};
void to_json(Json& j, const aiField& f);

// One key as it is sent: the key and its English label.
struct aiKey {
  std::string k;
  std::string t;
};
BRINMAR_JSON(aiKey, k, t)

// What aiRequest builds: the request, the places it asks about, and whether it is a page
// image.
struct aiAsk {
  aiReq req;
  std::vector<aiField> fields;
  bool image = false;
};

// The instruction of the label mapping.
const std::string& aiMapSystem();
// The reply schema of the label mapping: {"mappings":[{"id","key","confidence"}]}.
const Json& aiMapSchema();

// The keys a request offers: every dictionary key with a frequency, or custom, or a
// certificate key, in dictionary order; then the ship's own keys. Never a column key.
std::vector<aiKey> aiKeyList(const App& a);

// The caller holds a.mu for aiRequest and aiApply.

// The request for the document's open places (neither green nor skipped, not edited, not red
// for want of data). Fails "ai_nothing" when there is none; a scan without places (whose page
// image would be sent) fails "unsupported".
[[nodiscard]] Result<aiAsk> aiRequest(const App& a, const Doc& d);

// The reply's JSON text: the host's structured data, else the text from the first "{" to the
// last "}". Fails "ai_badjson" with the reply (at most 200 characters and "…").
[[nodiscard]] Result<std::string> aiJSON(const aiResult& r);

// Applies the reply's mappings to the places that were sent: a dictionary key with a group at
// confidence 0.5 or more makes the place yellow with the ship's value, or red without one
// (never green), `why` "ai"; then AIAsked, one audit line and the counts. The number of
// mappings applied; "ai_badjson" (document unchanged) when the reply does not read.
[[nodiscard]] Result<int> aiApply(App& a, Doc& d, const aiResult& r,
                                  const std::vector<aiField>& sent, bool image);

}  // namespace brinmar::docs
