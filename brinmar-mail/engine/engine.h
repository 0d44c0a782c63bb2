#pragma once
// Engine-room records of the application state: tanks.json, soundings.json,
// bunkercheck.json, orb.json and machinery.json, one member of EngState each.

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/coldrecs.h"
#include "engine/eng_orb.h"
#include "engine/eng_pms.h"
#include "engine/fuellog.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct App;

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

  // Consumption per burning grade (not lo or fw) from `from` to `to` at the daily burn,
  // 1 decimal; empty when the span is not positive.
  GradeT consSince(const Time& from, const Time& to) const;
  // Each amount above 0 split over me, ae, blr, oth in the proportions of byCons, 1 decimal;
  // "oth" takes the remainder only when it has a share of its own. Without proportions all
  // of it goes to me (mgo to oth).
  ConsT split(const GradeT& cons) const;
};

// FuelDay, FuelUse, fuelBook: engine/fuellog.h.

// A calibration row: the level (or ullage) in cm and the volume in m³ of each trim column.
struct CalRow {
  double h = 0;
  std::vector<double> v;
};
void to_json(Json& j, const CalRow& r);  // built in place: a table may hold 100,000s of rows
void from_json(const Json& j, CalRow& r);

// A tank's calibration table: rows ascending by level, one volume per trim column (trims in
// m, ascending; empty for a table without trim correction).
struct CalTable {
  std::string kind = "sounding";  // "sounding" or "ullage": what the rows are indexed by
  std::vector<double> trims;
  std::vector<CalRow> rows;

  // Sorts trims and rows, drops short rows and rows of a repeated level (the later wins).
  void normalize();
  // The volume at a level (cm) and trim (m), linear in both and clamped to the table, with
  // the warnings "trimLow"/"trimHigh", then "below"/"above"; none without rows.
  std::optional<double> Volume(double level, double trim, std::vector<std::string>& warn) const;
};
BRINMAR_JSON(CalTable, kind, trims, rows)

// One engine tank (tanks.json).
struct FuelTank {
  std::string id, name, grade;
  double capacity = 0;              // m³, 0 when unknown
  std::string method = "sounding";  // or "ullage"
  double refHeight = 0;             // cm from the reference point to the bottom
  CalTable cal;
  std::string note;
  double recvRate = 0;  // m³/h, 0 when not set

  // Repairs the method, the receiving rate and the table.
  void normalize();
};
void to_json(Json& j, const FuelTank& t);
void from_json(const Json& j, FuelTank& t);

// One tank line of a sounding round: the readings typed, then what calcRound works out.
struct SoundLine {
  std::string tank;
  std::optional<double> reading, temp, dens;  // cm, °C, kg/l (kg/m³ above 2)
  std::string name, grade;
  double densUsed = 0;
  std::string densSrc, densRef;
  double level = 0, vObs = 0, vcf = 0, v15 = 0, mass = 0, massVac = 0, pct = 0;
  std::string band;
  std::vector<std::string> warn;
  bool ok = false;
};
void to_json(Json& j, const SoundLine& l);
void from_json(const Json& j, SoundLine& l);

// The sums of one grade's lines of a round.
struct GradeTotal {
  std::string grade;
  int tanks = 0;
  double vObs = 0, v15 = 0, mass = 0, massVac = 0;
  std::string rob, unit;  // the ROB as reports take it; "MT" or "LTR"
};
BRINMAR_JSON(GradeTotal, grade, tanks, vObs, v15, mass, massVac, rob, unit)

// One sounding round (soundings.json, newest first).
struct SoundRound {
  std::string id, date, time;
  int tz = 0;  // minutes east of UTC
  Time when;
  std::string place, kind;  // kind: "routine", "before" or "after"
  std::optional<double> draftF, draftA, trim;
  std::string by, note;
  std::vector<SoundLine> lines;
  double trimUsed = 0;
  std::vector<GradeTotal> totals;
  Time saved;
};
void to_json(Json& j, const SoundRound& r);
void from_json(const Json& j, SoundRound& r);

// One receiving tank of a bunker check, tonnes.
struct BunkerTankQ {
  std::string tank, name;
  double before = 0, after = 0, recv = 0;
};
BRINMAR_JSON(BunkerTankQ, tank, name, before, after, recv)

// The figures of a bunker check, worked out at every read.
struct BunkerCalc {
  bool haveShip = false;
  double shipQty = 0;
  bool fromRounds = false;
  double diff = 0, pct = 0, thr = 0.5;
  bool over = false;
  std::vector<BunkerTankQ> tanks;
  std::string protest;
  std::vector<std::string> warn;
};
void to_json(Json& j, const BunkerCalc& c);
void from_json(const Json& j, BunkerCalc& c);

// One bunker check against its delivery note (bunkercheck.json, in the order of first save).
struct BunkerCheck {
  std::string id;
  Time created;
  std::string date, time;
  int tz = 0;
  std::string port, grade, bdn, supplier, barge;
  std::optional<double> bdnQty, bdnDens, sulphur;
  std::string basis;          // "vacuum" or "air"
  std::string before, after;  // round ids
  std::optional<double> shipQty, threshold;
  std::string reportId, issuedBy;
  std::optional<BunkerCalc> calc;  // replies only, never stored

  // The delivery instant: date and time (12:00 when empty) in the zone tz, else created.
  Time when() const;
};
void to_json(Json& j, const BunkerCheck& c);
void from_json(const Json& j, BunkerCheck& c);

// The engine member of App: one data file per member.
struct EngState {
  std::vector<FuelTank> Tanks;
  std::vector<SoundRound> Rounds;  // newest first
  // The oldest rounds, which soundings.json keeps after `Rounds` and the state does not hold:
  // all older than every held round, never the newest.
  ColdRecs RoundsCold;
  std::vector<BunkerCheck> Bunkers;
  ORBBook ORB;
  MachBook Mach;

  // Puts empty lists in place of null ones (read from a file) and repairs every tank.
  void normalize();
};

// The engine records of `a`, read from the five engine files (then normalised) on the first
// call: once, whichever task asks first, the others waiting for it. A missing or damaged file
// reads as an empty member; sounding rounds dated more than 13 months back are left in
// soundings.json. The caller holds a.mu.
EngState& engOf(App& a);
const EngState& engOf(const App& a);
// Puts `e` in place of the engine records, read or not; the caller holds a.mu.
void engSet(App& a, EngState e);
// Empties the engine records in memory (the reset of all data, which then saves their five
// files); the caller holds a.mu.
void resetEngine(App& a);
// Reads the five engine files again into the engine records, as their first use does.
void loadEngine(App& a);
// The records left in the file `name` of the engine state; none for other names.
ColdRecs* engCold(App& a, std::string_view name);
// Takes the rounds left in soundings.json back in, so that `Rounds` holds every round.
[[nodiscard]] Status warmRounds(App& a);
// The round of that id, held or read from the file; none when there is none or it cannot be
// read (logged).
std::optional<SoundRound> roundById(const App& a, std::string_view id);

// The engine member to write for one of the five engine file names, normalised first;
// nothing for other names. The caller holds a.mu.
std::optional<Json> engValue(App& a, std::string_view name);

// The functions below run with a.mu held.
// The average burn per day and each consumer's share of a grade, from at most 3 of the
// newest fuel-log entries not later than `t` + 30 min and not more than 5 days before `t`.
std::pair<GradeT, ConsT> fuelBurn(App& a, const Time& t);
// The ROB at `t`: the newest of a fuel-log entry, a position report with ROB and a recent
// sounding round, carried to `t` (at most to now) at the burn of fuelBurn.
FuelEst fuelEstimate(App& a, const Time& t);
// A machine's counter today: from the noon reports' steaming hours since its reading for the
// main engine ("noon"), else at `rate` hours a day ("avg"); none without a usable reading.
struct HoursEst {
  double hours = 0;
  std::string src;
};
std::optional<HoursEst> hoursEstimate(App& a, const Time& today, double rate, const EngMachine& m);

// The engine card of the Today screen.
struct EngToday {
  int overdue = 0, due = 0;
  std::vector<MaintView> jobs;  // the first 5 overdue or due
  std::optional<int> orbWeek;   // days since the last weekly sludge inventory (or the opening)
  std::optional<int> counters;  // days since the newest counter reading
};
void to_json(Json& j, const EngToday& t);
EngToday engToday(App& a);
// Days since the last weekly sludge inventory (c11), else since the book's opening; none
// without IOPP tanks or a readable date.
std::optional<int> orbWeek(App& a);
// The sounding round with the latest time (the first of equal ones); none without rounds.
std::optional<SoundRound> latestRound(App& a);
// The tanks in their order.
const std::vector<FuelTank>& engTanks(App& a);

// Where the assembled App keeps the engine records, reached through engOf, which reads them on
// first use (from a const App too), and the fuel log, reached through fuelOf (engine/fuellog.h),
// read on its own first use and left alone by engSet and loadEngine.
struct EngHold {
  mutable EngState engData;
  mutable std::atomic<bool> engRead = false;  // engData read from its files (or set)
  mutable std::mutex engLoad;                 // the first read of engData; inside mu
  fuelBook fuel;                              // read by fuelOf
  std::atomic<bool> fuelRead = false;         // fuel read from fuellog.json
  std::mutex fuelLoad;                        // the first read of fuel; inside mu
};
EngHold& engHold(App& a);
const EngHold& engHold(const App& a);

}  // namespace brinmar
