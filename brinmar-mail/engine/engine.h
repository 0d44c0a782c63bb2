#pragma once
// Engine-room records of the application state (tanks.json, soundings.json,
// bunkercheck.json, orb.json, machinery.json). Seam: holds nothing yet.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fuellog.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct App;

struct EngState {
  // Puts empty lists in place of missing ones and repairs every tank. Seam: nothing.
  void normalize();
};

// Loads the five engine files into `a.eng`. Called once by newApp. Seam: nothing.
void loadEngine(App& a);

// The engine member to write for one of the five engine file names; nothing
// for other names. Seam: nothing, so save writes no engine file yet.
std::optional<Json> engValue(const App& a, std::string_view name);

// The engine card of the Today screen. The caller holds a.mu. Seam: null.
Json engToday(App& a);

// Grade → tonnes; consumer → grade → tonnes.
using GradeT = std::map<std::string, double>;
using ConsT = std::map<std::string, GradeT>;

// The fixed orders of the fuel log: hfo, vlsfo, mgo, lng; me, ae, blr, oth.
const std::vector<std::string>& fuelGrades();
const std::vector<std::string>& fuelConsumers();

// The ROB at an instant, carried forward from the newest known figures.
struct FuelEst {
  GradeT rob, base;
  std::string src;  // "eng", "report" or "sound"
  std::string txt;  // the source in words with its time
  Time at;          // the base time
  GradeT burn;      // tonnes per day
  ConsT byCons;     // consumer → grade → share
  double hours = 0;
  bool ok = false;

  // Consumption per grade from `from` to `to` at the daily burn, 1 decimal, without lo
  // and fw; empty when the span is not positive.
  GradeT consSince(const Time& from, const Time& to) const;
  // The consumption split over me, ae, blr, oth in the proportions of byCons, 1 decimal,
  // the last consumer taking the remainder (never below 0); without proportions all to
  // me (mgo to oth).
  ConsT split(const GradeT& cons) const;
};

// FuelDay: engine/fuellog.h.

// The fuel use of a span of fuel-log days.
struct FuelUse {
  int days = 0;
  GradeT byGrade;  // 2 decimals
  ConsT byCons;
  Time from, to;
  double co2 = 0;
};

// One engine tank (tanks.json).
struct FuelTank {
  std::string id, name, grade;
  double capacity = 0;  // m³
  double recvRate = 0;  // m³/h, 0 when not set
};

// One sounding round: the observed volume of each tank.
struct SoundLine {
  std::string tank;
  double vObs = 0;  // m³
};
struct SoundRound {
  Time when;
  int tz = 0;  // minutes
  std::vector<SoundLine> lines;
};

// The functions below run with a.mu held.
// The estimate at `t`. Seam: not usable.
FuelEst fuelEstimate(App& a, const Time& t);
// The newest fuel-log day within 3 hours of `t`. Seam: none.
std::optional<FuelDay> ROBAt(App& a, const Time& t);
// The fuel use of the days after `from` + 30 min up to `to` + 30 min. Seam: none.
std::optional<FuelUse> UseBetween(App& a, const Time& from, const Time& to);
// The sounding round with the latest time. Seam: none.
std::optional<SoundRound> latestRound(App& a);
// The tank table in its order. Seam: empty.
std::vector<FuelTank> engTanks(App& a);

// Tests: stand-ins for the engine records; each member that is set replaces the seam's
// answer. Cleared by setEngForTest({}).
struct EngFake {
  std::function<FuelEst(const Time&)> estimate;
  std::function<std::optional<FuelDay>(const Time&)> robAt;
  std::function<std::optional<FuelUse>(const Time&, const Time&)> use;
  std::function<std::optional<SoundRound>()> round;
  std::function<std::vector<FuelTank>()> tanks;
};
void setEngForTest(EngFake f);

}  // namespace brinmar
