#pragma once
// The demo ship's engine room: tanks with generated calibration tables, the bunker report,
// sounding rounds before and after that bunkering and today's, the bunker check, the Oil
// Record Book and the machinery with its jobs, all dated from the seeding time.

#include <optional>
#include <vector>

#include "engine/engine.h"

namespace brinmar {

// A generated calibration table by level: `capacity` m³ at `height` cm, rows every `step` cm up
// to the height; with `trims`, the columns -1 … 3 m, each read `trimFactor` cm lower per metre.
CalTable demoCal(bool trims, double capacity, double height, double step, double trimFactor);
// The sounding (or ullage) to 0.5 cm that gives `mass` tonnes in air at the trim, temperature
// and density at 15 °C (kg/l, or kg/m³ above 2).
double demoReading(const FuelTank& t, double mass, double trim, double temp, double dens);

// The functions below run with a.mu held (or in the single-threaded start-up).
// Replaces the whole engine state by the demo's and writes reports.json (the bunker report),
// tanks.json, soundings.json, bunkercheck.json, orb.json and machinery.json in that order,
// each whatever the saves before it did; fails as the first failed save.
[[nodiscard]] Status seedEngine(App& a, const Time& now);
// Replaces the Oil Record Book and saves orb.json; the bunkering entry takes the check's
// figures.
[[nodiscard]] Status seedORB(App& a, const Time& now, const BunkerCheck& check);
// Replaces the machinery book and saves machinery.json.
[[nodiscard]] Status seedMachinery(App& a, const Time& now);

}  // namespace brinmar
