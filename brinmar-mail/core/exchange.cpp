/*
 * Copies the profile and templates out into a bundle, sums a bundle up without touching the App,
 * and puts one back in memory and on disk.
 */
#include "core/exchange.h"

#include <algorithm>

#include "core/clock.h"
#include "core/state.h"
#include "platform/names.h"

namespace brinmar {

Bundle exportBundle(const App& a) {
  return Bundle{.app = "Brinmar Mail",
                .format = 1,
                .exported = now(),
                .profile = a.profile,
                .templates = a.templates};
}

std::string exportName(std::string_view vessel) {
  std::string mid = safeFileName(vessel, 80, "draft");
  std::replace(mid.begin(), mid.end(), ' ', '-');
  return "Brinmar-Mail-" + mid + ".json";
}

ImportSummary importSummary(const Bundle& b) {
  ImportSummary s{.templates = int(b.templates.size()), .exported = b.exported};
  if (b.profile) {
    s.vessel = b.profile->VesselFull();
    s.groups = int(b.profile->groups.size());
  }
  return s;
}

Status applyBundle(App& a, const Bundle& b) {
  Status out;
  if (b.profile) {
    a.profile = *b.profile;
    out = a.save("profile.json");
  }
  if (!b.templates.empty()) {
    a.templates = b.templates;
    // `out` still holds the profile's result here, so a templates failure is recorded only when
    // the profile went well. The templates are saved either way.
    if (auto st = a.save("templates.json"); !st && out) out = st;
  }
  return out;
}

}  // namespace brinmar
