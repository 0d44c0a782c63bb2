#pragma once
// The server's web-source state: the one driven browser and the tables read and held until
// the user decides on them.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/routes.h"
#include "sources/src_driver.h"

namespace brinmar {

struct SrcHeld;
struct collectJob;
struct palResult;

// The web-source run state (RouteCtx::src). Locks in the order mu, App::mu, pmu, then a job's
// mu or the browser's lock; the learning store's and the recorder's locks never inside pmu.
struct SrcState {
  std::mutex mu;                         // browser use: open, take, refresh, collection starts
  std::mutex recMu;                      // one recorder start at a time; taken before pmu
  std::mutex pmu;                        // the members below
  std::shared_ptr<srcDriver> drv;        // made on first use, never replaced
  std::shared_ptr<SrcHeld> held;         // tables read and waiting for a decision
  std::shared_ptr<srcRecorder> rec;      // learning is on while one is held
  std::shared_ptr<collectJob> job;       // the last collection started; none before the first
  std::shared_ptr<const palResult> palRes;  // job's PAL result, assembled once
};

// The routes of the web and PAL sources, registered in this order at their places.
void sourcesRoutes(RouteCtx& s, const ApiRoute& apiRoute);
void sourcesLearnRoutes(RouteCtx& s, const ApiRoute& apiRoute);
void palRoutes(RouteCtx& s, const ApiRoute& apiRoute);
void palFillRoutes(RouteCtx& s, const ApiRoute& apiRoute);

// The driven browser, made once on first use (BRINMAR_BROWSER or an installed one, profile
// "sources-browser" of the data folder) and never replaced. Takes s.src.pmu.
std::shared_ptr<srcDriver> srcDriverOf(RouteCtx& s);
// Ends the driven browser, if one was made, as the program ends. Takes s.src.pmu briefly.
void srcEndBrowser(RouteCtx& s);
// Holds the tables under a new key; at most 8 sets, the oldest dropped. Takes s.src.pmu.
std::string srcKeep(RouteCtx& s, std::vector<srcTable> tables);
// The held table at `index` of the set `key`; none when either is gone. Takes s.src.pmu.
std::optional<srcTable> srcPending(RouteCtx& s, const std::string& key, int64_t index);

}  // namespace brinmar
