#include "reports/tokens.h"

#include "core/clock.h"
#include "core/state.h"
#include "core/templates.h"
#include "reports/portcalls.h"
#include "reports/report.h"

namespace brinmar {

std::map<std::string, std::string> tokens(App& a) {
  TokenInputs in{.profile = a.profile, .now = now()};
  if (const PortCall* c = currentPort(a)) in.call = TokenInputs::Call{c->port, c->tz, c->eta};
  auto field = [](const Report& r, const char* k) {
    auto it = r.fields.find(k);
    return it == r.fields.end() ? std::string() : it->second;
  };
  if (const Report* r = latestOf(reportsOf(a).reports, {"nor"}))
    in.nor = TokenInputs::Nor{r->when, field(*r, "tz")};
  if (const Report* r = latestOf(reportsOf(a).reports, {"departure"}))
    in.nextPort = field(*r, "nextPort");
  return tokenValues(in);
}

}  // namespace brinmar
