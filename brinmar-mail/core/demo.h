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
// The four passage points; the report seeding uses the first three.
extern const DemoNoon demoNoons[4];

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
