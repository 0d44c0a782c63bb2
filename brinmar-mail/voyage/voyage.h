#pragma once
// The voyage state of the application: the statements of facts (sof.json) and the weather
// service, with the voyage's parts of the start, the demo and the reset.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/result.h"
#include "platform/time.h"
#include "voyage/sof.h"
#include "voyage/weather.h"

namespace brinmar {

struct App;

// Where the assembled App keeps the voyage state. The weather service is made once (by
// loadVoyage, else by wxOf) and never replaced; the other members are guarded by App::mu.
struct VoyageHold {
  std::unique_ptr<wxSvc> wx;
  std::vector<SOF> sofs;               // the statements of facts in stored order; read by sofsOf
  std::atomic<bool> sofsRead = false;  // sofs read from sof.json
  std::mutex sofsLoad;                 // their first read; inside App::mu
};
VoyageHold& voyageHold(App& a);

// The statements of facts, read from sof.json record by record on the first call (once,
// whichever task asks first; a damaged record is skipped). The caller holds a.mu (or runs in
// the single-threaded start-up).
std::vector<SOF>& sofsOf(App& a);
// Saves sof.json ([] when empty); a failure is logged "save sof.json: %v" and returned. The
// caller holds a.mu.
Status saveSOFs(App& a);

// Builds the weather service with its files at start (wx.json, the point files, pack.json);
// sof.json waits for sofsOf. Called once by newApp, after loadNav.
void loadVoyage(App& a);
// Resets the weather service and clears and saves the fuel log and the statements of facts;
// follows resetNav in the reset of all data. Fails as the first failed save. The caller holds
// a.mu.
[[nodiscard]] Status resetVoyage(App& a);
// The fuel log and the statements of facts of the demo voyage at `now`, each seeded whatever
// the other's save did; follows seedNav. Fails as the first failed save. The caller holds a.mu
// (or runs in start-up).
[[nodiscard]] Status seedVoyage(App& a, const Time& now);

}  // namespace brinmar
