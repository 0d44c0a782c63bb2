// The voyage state: the statements of facts read on first use and saved, the weather service,
// and the voyage's parts of the demo and of the reset.

#include "voyage/voyage.h"

#include "core/demo.h"
#include "core/state.h"
#include "core/store.h"
#include "engine/fuellog.h"
#include "platform/json.h"
#include "platform/log.h"

namespace brinmar {

std::vector<SOF>& sofsOf(App& a) {
  VoyageHold& h = voyageHold(a);
  if (!h.sofsRead.load(std::memory_order_acquire)) {
    std::lock_guard lock(h.sofsLoad);
    if (!h.sofsRead.load(std::memory_order_relaxed)) {
      // Read record by record: one damaged statement must not set the whole file aside.
      std::vector<Json> recs;
      loadJSON("sof.json", recs);
      h.sofs = readSOFs(recs);
      h.sofsRead.store(true, std::memory_order_release);
    }
  }
  return h.sofs;
}

Status saveSOFs(App& a) {
  const std::vector<SOF>& sofs = sofsOf(a);
  Status st = saveJSON("sof.json", Json(sofs.empty() ? Json::array() : Json(sofs)));
  if (!st) logf("save sof.json: {}", st.error().text());
  return st;
}

wxSvc& wxOf(App& a) {
  VoyageHold& h = voyageHold(a);
  if (!h.wx) h.wx = std::make_unique<wxSvc>();
  return *h.wx;
}

void loadVoyage(App& a) { wxOf(a).load(); }

Status resetVoyage(App& a) {
  wxOf(a).reset();
  fuelOf(a) = fuelBook{};
  sofsOf(a).clear();
  Status first = saveFuelLog(a);  // each failure logged, as the reset's other saves
  if (Status st = saveSOFs(a); first && !st) first = std::move(st);
  return first;
}

Status seedVoyage(App& a, const Time& now) {
  const Time dep = demoDeparture(now);
  Status first = seedFuelLog(a, now, dep);
  if (Status st = seedSOF(a, now, dep); first && !st) first = std::move(st);
  return first;
}

}  // namespace brinmar
