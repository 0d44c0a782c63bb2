#pragma once
// Sea passages from departure to arrival, built from the ship's reports at every request, with
// their distance, fuel, CO2, EU ETS share and FuelEU intensity, and their exports. The distances
// rendered for noon reports without "dist" are kept while the reports and profile are unchanged.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/fuellog.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;
struct Report;

// The FuelEU target intensity, gCO2eq/MJ.
inline constexpr double kEUTarget = 89.34;

struct Passage {
  std::string key;  // the departure report's id; the key of the scope choice
  std::string from, to;
  Time cosp;
  std::optional<Time> eosp;  // none while open
  bool open = false;
  double hours = 0, dist = 0;
  std::string distSrc = "reports";
  double avgSpd = 0;
  GradeT fuel;
  std::string fuelSrc;  // "eng", "rob" or empty
  ConsT byCons;
  double co2 = 0;
  std::string scope, scopeSrc;  // "full", "half", "none"; "user" or "route"
  std::optional<double> etsCo2, euInt;
  double euTarget = kEUTarget;
  std::string voy;
};
void to_json(Json& j, const Passage& p);

// The well-to-wake GHG intensity of the fuel by FuelEU's default factors, 2 decimals; 0
// without a known grade above 0.
double fuelEUIntensity(const GradeT& fuel);

// The functions below run with a.mu held.
// Every passage, latest departure first.
std::vector<Passage> passages(App& a);
// The first stored report of that type at exactly `when`.
const Report* reportAt(App& a, std::string_view type, const Time& when);
// The user's choice, else the route's countries when its ends match the passage's.
std::pair<std::string, std::string> etsScope(App& a, const Passage& p);
// {"passages", "cf", "euTarget"}.
Json passagesView(App& a);
// Stores a scope of "full", "half" or "none" for the key, removes it for anything else, and
// saves the fuel log; an empty key changes nothing. A failed save puts the scope back and is
// the answer.
[[nodiscard]] Status setPassageScope(App& a, const std::string& key, const std::string& scope);

// The 18 column titles of the exports.
const std::vector<std::string>& passageHead();
// The header, a row per passage, an empty row and the note.
std::vector<std::vector<std::string>> passageRows(const std::vector<Passage>& ps);
// UTF-8 with a byte-order mark, cells guarded by CSVSafe and quoted as RFC 4180 needs, CR LF.
std::string passagesCSV(const std::vector<Passage>& ps);
// The sheets "Passages" and "Daily consumption" (the log's entries per consumer).
std::string passagesXLSX(const std::vector<Passage>& ps, const std::vector<FuelDay>& days);

}  // namespace brinmar
