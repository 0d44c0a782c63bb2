#pragma once
// Tanks and their calibration tables, sounding rounds corrected to 15 °C by Table 54B, and the
// bunker check against the delivery note with its note of protest.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "platform/result.h"

namespace brinmar {

struct Profile;

// The tank and sounding-total grades in their fixed order: hfo, vlsfo, mgo, lo.
const std::vector<std::string>& engGrades();
bool isEngGrade(std::string_view g);

// What an imported calibration table held.
struct CalImportInfo {
  int rows = 0;
  std::string kind, unit;  // unit: the level unit applied, "cm", "mm" or "m"
  std::vector<double> trims;
  int skipped = 0;  // non-empty rows not taken
  bool volLitre = false;
};
void to_json(Json& j, const CalImportInfo& i);

// A calibration table from the rows of a spreadsheet: the first numeric row starts the data,
// up to three rows above it are headings (kind, level unit, trims, litres). `unit` "cm", "mm"
// or "m" overrides the level unit of the headings. Fails with "cal_nodata" (under two rows)
// and "cal_trims" (a volume column without trim heading: its 1-based column; "dup").
[[nodiscard]] Result<std::pair<CalTable, CalImportInfo>> CalFromRows(
    const std::vector<std::vector<std::string>>& rows, std::string_view unit);

// The downloadable calibration template: "ru" with ";" and decimal commas, else "," and ".".
std::string calTemplateCSV(std::string_view lang);

// The Table 54B band of a density at 15 °C (kg/m³) and its expansion coefficient per °C; the
// band is "out" below 653 or above 1075, the coefficient still that of its range.
std::pair<std::string, double> alpha54B(double rho);
// The volume correction factor to 15 °C, 4 decimals.
double vcf54B(double rho, double temp);

// The newest delivery-note density of a grade: bunker reports (grade ignoring case), then
// bunker checks (grade exactly), a later time winning.
struct BDNInfo {
  double dens = 0;  // t/m³
  std::string ref;
  Time when;
};
BRINMAR_JSON(BDNInfo, dens, ref, when)

// The functions below read the state; the caller holds a.mu.
std::optional<BDNInfo> lastBDN(const App& a, std::string_view grade);
std::map<std::string, BDNInfo> bdnMap(const App& a);

// Works out every line's figures and the grade totals of a round in place.
void calcRound(const App& a, SoundRound& r);
// A new unsaved round for now: every tank, place, drafts, temperatures and densities of the
// latest routine round carried over, worked out.
SoundRound newRound(const App& a);
// The rounds newest first (stable).
void sortRounds(std::vector<SoundRound>& rounds);

// The figures of a bunker check from the stored rounds and the profile.
BunkerCalc bunkerCalc(const App& a, const BunkerCheck& c);
// The note of protest of an over-tolerance check.
std::string protestText(const Profile& p, const BunkerCheck& c, const BunkerCalc& f);

}  // namespace brinmar
