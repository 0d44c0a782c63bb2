/*
 * Fills the engine state with a coherent demonstration ship and saves it, with dates mostly
 * counted back from `now`. Tanks come first, because a sounding round is made by working backwards
 * from a wanted mass through each tank's calibration table to the reading that gives it. The
 * rounds must exist before the Oil Record Book is seeded, since its bunkering entry takes its
 * quantities from bunkerCalc, which looks the rounds up by id. The machinery book stands apart and
 * derives its counters from one table of hours and monthly rates. A failed save does not stop the
 * seeding; the first failure is what the caller gets.
 */
#include "engine/eng_demo.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/demo.h"
#include "core/numbers.h"
#include "core/state.h"
#include "engine/eng_fuel.h"
#include "engine/eng_pms.h"
#include "module/module.h"
#include "platform/text.h"
#include "reports/report.h"
#include "reports/report_demo.h"

namespace brinmar {
namespace {

constexpr int kBunkerZone = 120;  // the bunker port's zone, UTC+02:00
constexpr int kMachZone = 360;    // the machinery's dates, UTC+06:00
// Shared by the bunker report, the rounds, the check and the record book's entry, so that the same
// delivery reads alike wherever it appears.
constexpr const char* kBDN = "RB-26/0711";
constexpr const char* kSupplier = "Umgeni Marine Fuels (Pty) Ltd";
constexpr const char* kBarge = "Thukela Spirit";
constexpr const char* kBerth = "Richards Bay, berth 704";

// `height`, `step`, `trims` and `factor` only shape the table demoCal makes. `refHeight` is what
// demoReading subtracts the level from in a tank read by ullage, so it has to lie above the top of
// the table.
struct DemoTank {
  const char *id, *name, *grade;
  double capacity;
  const char* method;
  double refHeight, height, step;
  bool trims;
  double factor;
};
constexpr DemoTank demoTanks[] = {
    {"tk-fo2p", "No.2 FO Tank (P)", "vlsfo", 520, "ullage", 1480, 1450, 20, true, 18},
    {"tk-fo2s", "No.2 FO Tank (S)", "vlsfo", 520, "ullage", 1478, 1450, 20, true, 18},
    {"tk-fo3c", "No.3 FO Tank (C)", "vlsfo", 360, "sounding", 1235, 1200, 20, true, 12},
    {"tk-fosett", "VLSFO Settling Tank", "vlsfo", 48, "sounding", 640, 600, 10, false, 0},
    {"tk-foserv", "VLSFO Service Tank", "vlsfo", 45, "sounding", 640, 600, 10, false, 0},
    {"tk-mgost", "MGO Storage Tank", "mgo", 120, "sounding", 935, 900, 20, true, 8},
    {"tk-mgoserv", "MGO Service Tank", "mgo", 18, "sounding", 430, 400, 10, false, 0},
    {"tk-losys", "ME System Oil Storage Tank", "lo", 14, "sounding", 380, 350, 10, false, 0},
};

// `hours` is the counter at the end of last month and `perMonth` the running hours of a month;
// earlier readings and the hours of completed jobs are derived from these two.
struct DemoMachine {
  const char *id, *name, *group, *maker;
  double hours, perMonth;
};
constexpr const char* kDGMaker = "Kestrel Motoren 6KL23";
constexpr const char* kACMaker = "Aeroval AV-30";
constexpr const char* kPurMaker = "Separion SP-815";
constexpr DemoMachine demoMachines[] = {
    {"m-me", "Main Engine", "me", "Nordhavn Diesel 6NX50", 48712, 692},
    {"m-dg1", "Diesel Generator No.1", "dg", kDGMaker, 31240, 418},
    {"m-dg2", "Diesel Generator No.2", "dg", kDGMaker, 29880, 386},
    {"m-dg3", "Diesel Generator No.3", "dg", kDGMaker, 30612, 104},
    {"m-ac1", "Main Air Compressor No.1", "ac", kACMaker, 6420, 46},
    {"m-ac2", "Main Air Compressor No.2", "ac", kACMaker, 6105, 31},
    {"m-pur1", "FO Purifier No.1", "pur", kPurMaker, 22310, 690},
    {"m-pur2", "FO Purifier No.2", "pur", kPurMaker, 21955, 668},
    {"m-blr", "Auxiliary Boiler (burner)", "boiler", "Thermaris TB-12", 8412, 64},
    {"m-swp1", "Main SW Cooling Pump No.1", "pump", "Hydrona HSC-250", 14220, 702},
};

// The demo crew member of a rank: given name and family name.
std::pair<std::string, std::string> crewOf(std::string_view rank) {
  // The first row of the rank wins. An unknown rank gives two empty names, so fullName and
  // bookName then return a single blank.
  for (const docs::DemoCrewRow& r : docs::demoCrewRows())
    if (rank == r.rank) return {r.given, r.family};
  return {"", ""};
}
std::string fullName(std::string_view rank) {
  const auto [given, family] = crewOf(rank);
  return given + " " + family;
}
std::string bookName(std::string_view rank) {
  const auto [given, family] = crewOf(rank);
  return given + " " + toUpper(family);
}

// The date `days` before the date of `now` in the zone `zoneMin`, YYYY-MM-DD.
std::string daysBack(const Time& now, int zoneMin, int days) {
  // The zone only decides which day is today. The day number may fall to zero or below and is left
  // to fromCivil to carry into earlier months: 14 days before 3 March is day -11, which is 17
  // February in a common year.
  const Civil c = now.in(zoneMin).civil();
  return ymd(Time::fromCivil(c.year, c.month, c.day - days), 0);
}

const FuelTank& tankOf(const App& a, std::string_view id) {
  return *std::find_if(engOf(a).Tanks.begin(), engOf(a).Tanks.end(),
                       [&](const FuelTank& t) { return t.id == id; });
}

// `mass` is the wanted result, not a measurement; demoRound turns it into a reading. An empty
// `dens` leaves the sounding line without a density of its own.
struct PlanLine {
  const char* tank;
  double temp, mass;
  std::optional<double> dens;
};

SoundRound demoRound(const App& a, const char* id, const char* kind, const std::string& date,
                     const char* time, int tz, double draftF, double draftA, const char* place,
                     std::initializer_list<PlanLine> plan) {
  SoundRound r{.id = id,
               .date = date,
               .time = time,
               .tz = tz,
               .place = place,
               .kind = kind,
               .draftF = draftF,
               .draftA = draftA,
               .by = fullName("3rd Engineer") + ", 3rd Engineer"};
  // Positive when the ship is deeper aft: drafts of 11.95 and 12.3 give 0.35.
  const double trim = draftA - draftF;
  // Lines in tank order.
  for (const FuelTank& t : engOf(a).Tanks) {
    // Matched by tank id, so the order of the plan does not matter. A tank without a plan line
    // gets no sounding, and a plan line with an unknown id is dropped silently.
    const auto p = std::find_if(plan.begin(), plan.end(),
                                [&](const PlanLine& l) { return t.id == l.tank; });
    if (p == plan.end()) continue;
    r.lines.push_back(SoundLine{
        .tank = t.id,
        .reading = demoReading(t, p->mass, trim, p->temp, p->dens.value_or(0.9398)),
        .temp = p->temp,
        .dens = p->dens});
  }
  calcRound(a, r);
  // The round was built without `when`, so this has to follow calcRound.
  r.saved = r.when.add(std::chrono::minutes(40));
  return r;
}

}  // namespace

// Makes a calibration table from a simple tank shape that holds nothing at level 0 and `capacity`
// at `height`. The step must be above zero or the row loop would not end, and the height must not
// be 8, which would divide by zero.
CalTable demoCal(bool trims, double capacity, double height, double step, double trimFactor) {
  const double scale = 100 * capacity / (height - 8);
  const auto volume = [&](double x) {
    x = std::clamp(x, 0.0, height);
    return x <= 40 ? (0.6 * x + x * (0.4 * x) / 80) * scale / 100 : (x - 8) * scale / 100;
  };
  CalTable c;
  if (trims) c.trims = {-1, 0, 1, 2, 3};
  // The small margin keeps the last row when a fractional step adds up to slightly more than the
  // height. A height that is no multiple of the step ends below it: 1450 in steps of 20 stops at
  // 1440.
  for (double h = 0; h <= height + 0.000000001; h += step) {
    CalRow row{.h = h};
    if (trims) {
      // Trim is treated as a shift of the level. With a factor of 18, a sounding of 100 at trim 1
      // has the volume of 82 on even keel; the clamp in `volume` keeps shifted levels within the
      // tank.
      for (double t : c.trims) row.v.push_back(engRound(3, volume(h - t * trimFactor)));
    } else {
      row.v.push_back(engRound(3, volume(h)));
    }
    c.rows.push_back(std::move(row));
  }
  c.normalize();
  return c;
}

// Inverts the calibration table: the mass becomes the volume the tank must show at this
// temperature, and halving the interval finds the level that holds it. For 275 at density 0.9356,
// 275 / 0.9345 gives about 294.3 at 15 °C, which the division by the vcf54B factor turns into the
// volume at `temp`.
double demoReading(const FuelTank& t, double mass, double trim, double temp, double dens) {
  const double kgm3 = dens <= 2 ? dens * 1000 : dens, kgl = dens > 2 ? dens / 1000 : dens;
  const double want = mass / (kgl - 0.0011) / vcf54B(kgm3, temp);
  // The search relies on volume growing with level. A volume beyond the table ends at its top row,
  // and an empty table gives level 0. Sixty halvings narrow the interval far below the half unit
  // kept at the end.
  double lo = 0, hi = t.cal.rows.empty() ? 0 : t.cal.rows.back().h;
  std::vector<std::string> warn;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    if (t.cal.Volume(mid, trim, warn).value_or(0) < want) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  // Rounded to halves, as a tape would be read, so the mass worked out again from the reading
  // comes close to the wanted one but need not equal it.
  const double level = std::round(lo * 2) / 2;
  return t.method == "ullage" ? t.refHeight - level : level;
}

Status seedEngine(App& a, const Time& now) {
  Status first;
  // Keeps the first failure and ignores later ones, while the seeding goes on.
  const auto keep = [&first](Status st) {
    if (first && !st) first = std::move(st);
  };
  resetEngine(a);
  for (const DemoTank& d : demoTanks) {
    FuelTank t{.id = d.id,
               .name = d.name,
               .grade = d.grade,
               .capacity = d.capacity,
               .method = d.method,
               .refHeight = d.refHeight,
               .cal = demoCal(d.trims, d.capacity, d.height, d.step, d.factor)};
    t.normalize();
    engOf(a).Tanks.push_back(std::move(t));
  }

  const std::string day = ymd(now.add(-std::chrono::hours(24 * 14)), kBunkerZone);
  const Civil bc = parseYMD(day)->civil();
  // The hour is local to the bunker port, so 16 is 14:00 UTC.
  const auto bunkerAt = [&](int hour) {
    return Time::fromCivil(bc.year, bc.month, bc.day, hour, 0, 0, 0, kBunkerZone);
  };
  // These fields are plain text and repeat the figures of the check below; quantity, density,
  // sulphur and times have to be changed in both places.
  addDemoReport(a, "bunker",
                {{"port", "Richards Bay"},
                 {"time", "15:40"},
                 {"tz", "120"},
                 {"grade", "vlsfo"},
                 {"qty", "630"},
                 {"bdn", kBDN},
                 {"supplier", std::string(kSupplier) + " / " + kBarge},
                 {"density", "0.9398"},
                 {"sulphur", "0.47"},
                 {"voy", "2611"},
                 {"remarks",
                  "Bunkering commenced 0715 LT, completed 1540 LT. Ship's figure to be confirmed "
                  "after soundings."},
                 {"date", day}},
                bunkerAt(16));
  keep(a.save("reports.json"));

  const int zone = a.profile.tz;
  // The two bunker rounds plan 175, 193 and 257.8 received, together 625.8 against the 630 of the
  // BDN, so the check has a shortfall of about 4.2 to show. Their ids are the ones the check
  // refers to.
  engOf(a).Rounds.push_back(demoRound(a, "snd-rb-before", "before", day, "06:30", kBunkerZone,
                                      11.95, 12.3, kBerth,
                                      {{"tk-fo2p", 33, 275, 0.9356},
                                       {"tk-fo2s", 33.5, 255, 0.9356},
                                       {"tk-fo3c", 31, 42.2, 0.9356}}));
  engOf(a).Rounds.push_back(demoRound(a, "snd-rb-after", "after", day, "16:30", kBunkerZone, 12.25,
                                      12.7, kBerth,
                                      {{"tk-fo2p", 37.5, 450, 0.9384},
                                       {"tk-fo2s", 37, 448, 0.9381},
                                       {"tk-fo3c", 38.5, 300, std::nullopt}}));
  engOf(a).Rounds.push_back(demoRound(a, "snd-today", "routine", ymd(now, zone), "08:00", zone,
                                      12.3, 12.75, "At sea, bound for Singapore",
                                      {{"tk-fo2p", 40, 305, std::nullopt},
                                       {"tk-fo2s", 39, 296, std::nullopt},
                                       {"tk-fo3c", 36, 105, std::nullopt},
                                       {"tk-fosett", 62, 38.5, std::nullopt},
                                       {"tk-foserv", 58, 36, std::nullopt},
                                       {"tk-mgost", 31, 79.4, 0.855},
                                       {"tk-mgoserv", 33, 11.2, 0.855},
                                       {"tk-losys", 38, 3.47, 0.893}}));
  sortRounds(engOf(a).Rounds);
  keep(a.save("tanks.json"));
  keep(a.save("soundings.json"));

  // No shipQty is set, so bunkerCalc takes the ship's figure from the two rounds.
  const BunkerCheck check{.id = "bc-rb",
                          .created = bunkerAt(17),
                          .date = day,
                          .time = "15:40",
                          .tz = kBunkerZone,
                          .port = "Richards Bay",
                          .grade = "vlsfo",
                          .bdn = kBDN,
                          .supplier = kSupplier,
                          .barge = kBarge,
                          .bdnQty = 630,
                          .bdnDens = 0.9398,
                          .sulphur = 0.47,
                          .basis = "air",
                          .before = "snd-rb-before",
                          .after = "snd-rb-after",
                          .issuedBy = "master"};
  engOf(a).Bunkers.push_back(check);
  keep(a.save("bunkercheck.json"));

  keep(seedORB(a, now, check));
  keep(seedMachinery(a, now));
  return first;
}

Status seedORB(App& a, const Time& now, const BunkerCheck& check) {
  const int zone = a.profile.tz;
  const auto back = [&](int days) { return daysBack(now, zone, days); };
  const std::string chief = bookName("Chief Engineer"), third = bookName("3rd Engineer");
  ORBBook& b = engOf(a).ORB;
  b = ORBBook{.tanks = {{"orb-sludge", "Sludge Tank", "sludge", 8.6, 3.1},
                        {"orb-waste", "Waste Oil Tank", "sludge", 4.2, 1.2},
                        {"orb-scav", "Scavenge Air Drain Tank", "sludge", 1.5, 0.4},
                        {"orb-bilge", "Bilge Water Holding Tank", "bilge", 18.4, 6.8}},
              .openDate = back(30),
              .officer = chief,
              .rank = "Chief Engineer"};

  using Fields = std::map<std::string, std::string>;
  // One key per sludge tank, "q:" and the tank's id; the ids must match those of the book's tanks
  // above.
  const auto sludge = [](double s, double w, double sc) {
    return Fields{{"q:orb-sludge", engQ(2, s)}, {"q:orb-waste", engQ(2, w)},
                  {"q:orb-scav", engQ(2, sc)}};
  };
  Fields h = {{"place", kBerth},  {"start", "07:15"}, {"stop", "15:40"},
              {"fuel", "vlsfo"}, {"sulphur", "0.47"}};
  const BunkerCalc calc = bunkerCalc(a, check);
  // Numbered from 1, so the first tank fills t1, q1 and c1 with its name, the quantity received
  // and the content after. Using bunkerCalc here keeps the book in step with the rounds.
  for (size_t i = 0; i < calc.tanks.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    h["t" + n] = calc.tanks[i].name;
    h["q" + n] = engQ(1, calc.tanks[i].recv);
    h["c" + n] = engQ(1, calc.tanks[i].after);
  }
  // Paired with `fields` by position: a row added to one needs its partner at the same place in
  // the other, as the loop below runs to the size of `ops`.
  const std::pair<std::string, std::string> ops[] = {
      {back(28), "c11"}, {back(26), "d"},   {back(21), "c11"},  {back(16), "c121"},
      {check.date, "h"}, {back(14), "c11"}, {back(12), "d"},    {back(10), "c123"},
      {back(9), "c114"}, {back(7), "c11"},  {back(5), "i"},     {back(3), "f"}};
  // The quantities follow on from each other. Of 3.6 in orb-sludge 3.4 goes ashore, leaving 0.2,
  // and the next listing shows 0.35; of 1.4 in orb-waste 0.8 goes, leaving 0.6, and the later
  // listing shows 0.7.
  const Fields fields[] = {
      sludge(3.25, 1.25, 0.45),
      {{"qty", "2.4"}, {"src", "bilges"}, {"start", "09:10"}, {"stop", "09:40"},
       {"how", "15.3"}, {"to", "orb-bilge"}},
      sludge(3.6, 1.35, 0.55),
      {{"qty", "3.4"}, {"tank", "orb-sludge"}, {"port", "Richards Bay"},
       {"facility", "Road tanker of Mhlathuze Waste Oil Recovery"}, {"receipt", "RB-2611-044"}},
      h,
      sludge(0.35, 1.4, 0.6),
      {{"qty", "4.5"}, {"src", "orb-bilge"}, {"start", "10:20"}, {"stop", "12:05"},
       {"how", "15.1"}, {"posStart", "29°12.4'S 033°05.1'E"},
       {"posStop", "29°01.8'S 033°31.6'E"}},
      {{"qty", "0.8"}, {"tank", "orb-waste"}, {"start", "08:30"}, {"stop", "13:15"}},
      {{"qty", "0.15"}, {"tank", "orb-sludge"}, {"src", "FO/LO purifier drip trays"}},
      sludge(0.8, 0.7, 0.7),
      {{"text",
        "15 ppm bilge alarm and automatic stopping device tested with sample of oily water - "
        "operational.\nOverboard discharge valve of oily water separator sealed, seal No. "
        "004417."}},
      {{"time", "14:20"}, {"okTime", "10:40"},
       {"reason",
        "Oil content meter sample cell fouled. Cell cleaned and meter recalibrated as per "
        "maker's instructions."},
       {"okDate", back(2)}}};
  for (size_t i = 0; i < std::size(ops); ++i) {
    const auto& [date, op] = ops[i];
    const bool byThird = op == "d" || op == "c114";
    // The growing hour in `created` keeps the list's order between entries of one date, which the
    // bunkering and the entry after it can share.
    b.entries.push_back(ORBEntry{
        .id = fmt::format("orb-{:02d}", i + 1),
        .date = date,
        .op = op,
        .f = fields[i],
        .officer = byThird ? third : chief,
        .rank = byThird ? "3rd Engineer" : "Chief Engineer",
        .created = parseYMD(date)->add(std::chrono::hours(i + 1))});
  }
  engOf(a).normalize();
  return a.save("orb.json");
}

Status seedMachinery(App& a, const Time& now) {
  MachBook& b = engOf(a).Mach;
  b = MachBook{};
  // Month ends and day counts below both start from this zone's date, not from the ship's.
  const Civil c = now.in(kMachZone).civil();
  // The last day of the month `n` months before the current one.
  const auto monthEnd = [&](int n) { return ymd(Time::fromCivil(c.year, c.month - n + 1, 0), 0); };
  // Readings go in from oldest to newest, one month's hours apart: the main engine gets 47328,
  // 48020 and 48712.
  for (const DemoMachine& m : demoMachines) {
    b.machines.push_back({.id = m.id, .name = m.name, .group = m.group, .maker = m.maker});
    (void)b.addReading(m.id, monthEnd(3), m.hours - 2 * m.perMonth);
    (void)b.addReading(m.id, monthEnd(2), m.hours - m.perMonth);
    (void)b.addReading(m.id, monthEnd(1), m.hours);
  }
  const auto back = [&](int days) { return daysBack(now, kMachZone, days); };
  // The counter of a machine on a date, at its monthly rate from the newest reading: a
  // completion's hours agree with the readings around it.
  const std::string lastRead = monthEnd(1);
  // The monthly rate becomes a daily one over a year of 365.25 days: 692 a month is about 22.7 a
  // day, so 30 days before the last reading the main engine stands at 48030. An unknown id gives
  // 0.
  const auto counterOn = [&](std::string_view id, const std::string& date) {
    for (const DemoMachine& m : demoMachines)
      if (id == m.id)
        return std::round(m.hours + m.perMonth * 12 / 365.25 *
                                        daysFloor(*engISO(date), *engISO(lastRead)));
    return 0.0;
  };
  // A marker no real counter can equal. It differs from an empty lastH, which stays empty for jobs
  // that go by the calendar alone.
  constexpr double kOnDate = -1;  // lastH: the counter on the job's date
  // An interval of 0 means the job does not go by that measure; one job may have several, as j-16
  // has hours and months.
  struct DemoJob {
    const char *id, *machine, *code, *title;
    double everyH;
    int everyM, everyD;
    std::string last;
    std::optional<double> lastH;
    const char* resp;
  };
  // Relative dates keep the jobs in the same mix of states whenever the demo is made: j-09, due
  // every 7 days, was last done 9 days ago. The fixed 32900 of j-02 leaves it 15812 of its 16000
  // hours run at the newest reading.
  const DemoJob jobs[] = {
      {"j-01", "m-me", "ME-411", "Fuel valves overhaul (all units)", 4000, 0, 0, back(62), kOnDate,
       "2nd Engineer"},
      {"j-02", "m-me", "ME-433", "Exhaust valve overhaul, unit No.3", 16000, 0, 0, "2024-07-18",
       32900, "2nd Engineer"},
      {"j-03", "m-me", "ME-120", "Scavenge ports inspection", 0, 1, 0, back(28), std::nullopt,
       "2nd Engineer"},
      {"j-04", "m-me", "ME-702", "Turbocharger air filter cleaning", 500, 0, 0, back(12), kOnDate,
       "3rd Engineer"},
      {"j-05", "m-me", "ME-010", "Crankcase inspection", 0, 12, 0, back(250), std::nullopt,
       "Chief Engineer"},
      {"j-06", "m-dg1", "DG1-210", "Lubricating oil change", 1500, 0, 0, back(118), kOnDate,
       "3rd Engineer"},
      {"j-07", "m-dg1", "DG1-305", "Fuel injectors overhaul", 3000, 0, 0, back(100), kOnDate,
       "3rd Engineer"},
      {"j-08", "m-dg2", "DG2-210", "Lubricating oil change", 1500, 0, 0, back(25), kOnDate,
       "3rd Engineer"},
      {"j-09", "m-dg3", "DG3-001", "Test run on load (standby generator)", 0, 0, 7, back(9),
       std::nullopt, "3rd Engineer"},
      {"j-10", "m-ac1", "AC1-110", "Suction and delivery valves inspection", 1000, 0, 0, back(160),
       kOnDate, "4th Engineer"},
      {"j-11", "m-ac1", "AC1-500", "Safety valves test", 0, 12, 0, back(358), std::nullopt,
       "4th Engineer"},
      {"j-12", "m-pur1", "PUR1-100", "Bowl cleaning and inspection", 1000, 0, 0, back(37), kOnDate,
       "4th Engineer"},
      {"j-13", "m-pur2", "PUR2-100", "Bowl cleaning and inspection", 1000, 0, 0, back(17), kOnDate,
       "4th Engineer"},
      {"j-14", "m-blr", "BLR-020", "Burner nozzle cleaning", 0, 1, 0, back(20), std::nullopt,
       "4th Engineer"},
      {"j-15", "m-blr", "BLR-005", "Boiler water test", 0, 0, 7, back(3), std::nullopt,
       "4th Engineer"},
      {"j-16", "m-swp1", "SWP1-300", "Mechanical seal inspection", 8000, 24, 0, back(420), kOnDate,
       "4th Engineer"},
      {"j-17", "", "EG-001", "Test run and battery check", 0, 0, 7, back(6), std::nullopt,
       "Electro-Technical Officer"},
  };
  // A job with an empty machine id names its equipment in `component` instead. An empty lastH does
  // not compare equal to kOnDate, so counterOn is not asked for such a job.
  for (const DemoJob& j : jobs)
    b.jobs.push_back({.id = j.id,
                      .machine = j.machine,
                      .component = *j.machine ? "" : "Emergency Generator",
                      .code = j.code,
                      .title = j.title,
                      .everyH = j.everyH,
                      .everyM = j.everyM,
                      .everyD = j.everyD,
                      .lastDate = j.last,
                      .lastH = j.lastH == kOnDate ? std::optional(counterOn(j.machine, j.last))
                                                  : j.lastH,
                      .resp = j.resp});
  // The three completions below repeat the dates and counters of their rows in `jobs`, so a
  // changed day count there has to be changed here as well.
  const std::string by = fullName("3rd Engineer");
  (void)b.markDone("j-04", back(12), counterOn("m-me", back(12)), by, "");
  (void)b.markDone("j-08", back(25), counterOn("m-dg2", back(25)), by, "");
  (void)b.markDone("j-13", back(17), counterOn("m-pur2", back(17)), by,
                   "Bowl disc stack cleaned, O-rings renewed");
  engOf(a).normalize();
  return a.save("machinery.json");
}

}  // namespace brinmar
