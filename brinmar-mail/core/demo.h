#pragma once
// The demo ship: one consistent fictional bulk carrier in mid-passage, dated from
// the program clock, and the date, position and scanned-page helpers that the
// demo seeders of every part share.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// The demo's fictional ship and people, shared by the sample mailbox, the sample
// bridge and the demo ship.
namespace demo {
inline constexpr std::string_view kVessel = "Northern Tern";
inline constexpr std::string_view kShipAddr = "master.ntern@halvard-sm.example";  // IMAP
inline constexpr std::string_view kFleetAddr = "ntern@fleetmail.example";         // POP3
inline constexpr std::string_view kMaster = "Pavel Grinev";
inline constexpr std::string_view kCompany = "Halvard Ship Management";
inline constexpr std::string_view kIMO = "9472153";
inline constexpr std::string_view kCallSign = "V7NT4";
inline constexpr std::string_view kOpsAddr = "ops@halvard-sm.example";
inline constexpr std::string_view kCrewAddr = "crew@balticcrewlink.example";
inline constexpr std::string_view kAgentSinAddr = "sin.ops@straitsmeridian.example";
inline constexpr int kZone = 360;  // the demo ship keeps UTC+6
// What was on board at the departure, as the departure report states it (tonnes).
inline constexpr double kDepVlsfo = 1180.5, kDepMgo = 96.2, kDepLo = 4200, kDepFw = 210;
// "MV NORTHERN TERN".
std::string vesselFull();
// The master's four-line signature of the demo profile.
std::string signature();
}  // namespace demo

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

// One noon of the demo passage (demoPassage, nav/demo_passage.h): where the simulator's track
// has the ship, what it ran since the previous noon (the departure for the first) and the chief
// engineer's figures of the day.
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

// Replaces the ship's data by the demo ship (profile, reports, port calls,
// certificates, crew, statistics, task and reminder states, each part's registers) and writes
// the demo ship folder; the caller registers that folder (registerDemoFolder) once it has let
// a.mu go. Every part is seeded, a failed save included; fails as the first failed save (of
// those the parts report). The caller holds a.mu. Defined by the assembly (shell/demo.cpp),
// which calls each part's seeder in turn.
[[nodiscard]] Status seedDemo(App& a);

}  // namespace brinmar
