#pragma once
// The demo ship: one consistent fictional bulk carrier in mid-passage, dated from
// the program clock, and the date, position and scanned-page helpers that the
// demo seeders of other parts share.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/profile.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// One demo passage point (noon positions and what was on board).
struct DemoNoon {
  double lat, lon;                        // degrees, north and east positive
  int tz;                                 // minutes east of UTC
  double robVlsfo, robMgo, robLo, robFw;  // tonnes
  const char* windDir;
  int windBf, sea;
};
// The four passage points: the noons of three days ago to today's.
extern const DemoNoon demoNoons[4];

// One noon of the demo passage: where the simulator's track has the ship, what it ran since
// the previous noon (the departure for the first) and the chief engineer's figures of the day.
struct DemoDay {
  int daysAgo = 0, tz = 0;  // tz in minutes east of UTC
  Time t;
  double lat = 0, lon = 0, course = 0;
  // Hours and NM since the previous noon or the departure; NM to go along the demo route.
  double steam = 0, dist = 0, dtg = 0;
  // Tonnes burned since then: VLSFO by the main and auxiliary engines and the boiler, MGO by
  // the others.
  double me = 0, ae = 0, blr = 0, oth = 0;
  double robVlsfo = 0, robMgo = 0, robLo = 0, robFw = 0;
  const char* windDir = "";
  int windBf = 0, sea = 0;
};
// The departure from Richards Bay: 18:00 at UTC+2 on that zone's date 14 days before `now`.
Time demoDeparture(const Time& now);
// Every noon from the first after the departure to yesterday's, oldest first. The last three
// are the first three passage points; the reports, the fuel log and the position log agree.
std::vector<DemoDay> demoPassage(const Time& now);

Profile demoProfile();

// The date of `t` in the zone `zoneMin` as YYYY-MM-DD.
std::string ymd(const Time& t, int zoneMin);
// The time of day of `t` in the zone `zoneMin` as HH:MM.
std::string hm(const Time& t, int zoneMin);
// 12:00 in the zone `zoneMin` on the day `daysAgo` days before the date of `t` at
// UTC+6 (the demo ship's zone, whatever `zoneMin` is).
Time noonAt(const Time& t, int daysAgo, int zoneMin);
// latD/latM/latH and lonD/lonM/lonH of a position: whole degrees, minutes with one
// decimal, hemisphere letter.
std::map<std::string, std::string> posFields(double lat, double lon);
// `now` plus 70 hours, cut down to a whole half hour.
Time demoPortETA(const Time& now);

// A grey page that looks like a scan: the same arguments give the same JPEG bytes.
std::string scanJPEG(int width, int height, uint32_t seed);

// The caller holds a.mu for all of these.
// Appends a draft report of `type` with `fields` and `created`, keeps the history
// newest first; the caller saves reports.json.
void addDemoReport(App& a, const std::string& type, std::map<std::string, std::string> fields,
                   const Time& created);
// The ten demo certificates with their PDF files in <data>/certs/<id>/; saves certs.json.
void seedCerts(App& a, const Time& now);
// The eighteen demo crew members; saves crew.json.
void seedCrew(App& a, const Time& now);
// The starting fields of a new report of `type`: carried from the latest reports, the
// current port call and its notice plan, with the worked example when `sample`; the
// entries of `pre` but "sample" and "hours" win.
std::map<std::string, std::string> newReportFields(App& a, const std::string& type,
                                                   const std::map<std::string, std::string>& pre,
                                                   bool sample);
// Replaces the ship's data by the demo ship (profile, reports, port calls,
// certificates, crew, statistics, task and reminder states) and writes the demo ship folder;
// the caller registers that folder (registerDemoFolder) once it has let a.mu go.
void seedDemo(App& a);

}  // namespace brinmar
