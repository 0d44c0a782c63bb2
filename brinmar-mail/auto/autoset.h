#pragma once
// The automatic set-up record (autoset.json), loaded on first use by its owner.
// Seam: holds nothing yet.

#include <optional>
#include <string>
#include <string_view>

#include "core/profile.h"
#include "platform/json.h"

namespace brinmar {

struct App;

struct AutoData {};

// Writes a.autoData to autoset.json; a failure is logged "save autoset.json: %v".
// The caller holds a.mu. Seam: writes nothing.
void autoSave(App& a);

// A suggested change of the ship's time zone.
struct TZSuggest {
  int tz = 0;   // the suggested offset, minutes east of UTC
  int cur = 0;  // the profile's offset
  std::string why;
  std::optional<double> lon;  // left out when not set
};
void to_json(Json& j, const TZSuggest& s);

// The time-zone suggestion of the set-up automation; none when there is none. The caller
// holds a.mu. Seam: none.
std::optional<TZSuggest> tzSuggest(App& a);

// Applies the automatic set-up candidates to the profile members the user has
// not set by hand; whether anything changed. Runs after each successful scan
// with a.mu held; takes no lock. Seam: changes nothing.
bool autoApply(App& a);

// Tells the set-up automation which profile members the user changed by hand, by
// comparing `old` with the state's profile. The caller holds a.mu. Seam: nothing.
void autoUserSave(App& a, const Profile& old);

// Records that the set-up key took `value` from `source` ("shipfile") now, replacing an
// earlier record of the key, and saves the set-up state. The caller holds a.mu. Seam: nothing.
void autoMark(App& a, std::string_view key, std::string_view value, std::string_view source);

}  // namespace brinmar
