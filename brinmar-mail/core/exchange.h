#pragma once
// Whole sets of data in and out of the application: the settings export and its
// import.

#include <string>
#include <string_view>

#include "core/store.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// The settings export of the profile and templates, stamped with now(). The
// caller holds a.mu.
Bundle exportBundle(const App& a);
// "Brinmar-Mail-" + safeFileName(vessel) (at most 80 characters, "draft" when nothing is
// left) with blanks as "-" + ".json".
std::string exportName(std::string_view vessel);

// What an import shows before and after it is applied.
struct ImportSummary {
  std::string vessel;  // the bundle profile's VesselFull; empty without a profile
  int groups = 0;      // contact groups of the bundle profile
  int templates = 0;   // templates in the bundle
  Time exported;
};
BRINMAR_JSON(ImportSummary, vessel, groups, templates, exported)
ImportSummary importSummary(const Bundle& b);

// The bundle's profile replaces the profile (profile.json saved); its templates,
// when there is at least one, replace the list as they stand (templates.json
// saved). The caller holds a.mu. Fails as the first failed save.
[[nodiscard]] Status applyBundle(App& a, const Bundle& b);

}  // namespace brinmar
