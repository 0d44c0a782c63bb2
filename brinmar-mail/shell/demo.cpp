/*
 * Fills an App with a demo ship's data and saves it part by part, with dates counted back or
 * forward from a single reading of the clock. The profile comes first because the certificate
 * files are drawn from it, and later parts build on the reports, port calls and certificates
 * already in the App.
 */
#include "core/demo.h"

#include <chrono>
#include <utility>
#include <vector>

#include "auto/autoset.h"
#include "core/clock.h"
#include "core/state.h"
#include "crew/crew_demo.h"
#include "desk/today.h"
#include "engine/eng_demo.h"
#include "folders/folder_demo.h"
#include "mailwork/mailwork_state.h"
#include "nav/demo_passage.h"
#include "nav/nav.h"
#include "reports/portcalls.h"
#include "reports/report_demo.h"
#include "safety/safety.h"
#include "voyage/voyage.h"

namespace brinmar {

Status seedDemo(App& a) {
  const Time now = brinmar::now();
  Status first;
  // A failed step does not stop the seeding; the first error is kept for the caller and later ones
  // are dropped.
  const auto keep = [&first](Status st) {
    if (first && !st) first = std::move(st);
  };

  a.profile = demoProfile();
  // The certificate files are written meanwhile, while the saves below wait for the disk.
  auto certs = startDemoCerts(a.profile, now);
  keep(a.save("profile.json"));

  autoOf(a).autoData = AutoData{};
  keep(autoSave(a));

  keep(seedReports(a, now, demoPassage(now), demoRoute(demoDeparture(now)).total));
  seedPortCalls(a, now);

  keep(finishDemoCerts(a, *certs));
  keep(seedCrew(a, now));

  keep(seedSafety(a, now));

  // Gets nothing but the App, so it follows both the port calls and the certificates.
  keep(seedPortCallCerts(a));

  auto ago = [&now](int h) { return now.add(-std::chrono::hours(h)); };
  // Together 69 minutes and 25500000 bytes over eight events, all within the last 50 hours; the
  // demo test expects these totals.
  a.stats = {{ago(26), "report.noon", 15, 0},
             {ago(50), "report.noon", 15, 0},
             {ago(22), "reply", 3, 0},
             {ago(20), "reply", 3, 0},
             {ago(18), "attachMail", 5, 21400000},
             {ago(18), "attachMail", 5, 0},
             {ago(5), "reply", 3, 0},
             {ago(30), "certPack", 20, 4100000}};
  keep(a.save("stats.json"));

  mailworkOf(a).tasks.clear();
  keep(a.save("tasks.json"));
  deskOf(a).rem.clear();
  keep(a.save("reminders.json"));

  keep(seedEngine(a, now));
  keep(seedNav(a, now));
  keep(seedVoyage(a, now));
  keep(seedDemoFolder(a, now));
  return first;
}

}  // namespace brinmar
