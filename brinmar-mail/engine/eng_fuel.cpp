/*
 * Turns tank readings into volumes and masses by grade. CalFromRows builds a calibration table
 * from spreadsheet rows and normalizes it; CalTable::Volume interpolates in it and counts on that
 * sorted form. calcRound takes each reading through the table, the temperature correction and a
 * density, entered by hand or found by lastBDN among bunker reports and checks, and sums the
 * results. newRound starts from the latest round and ends in calcRound, so a new round already
 * shows names and densities. Nothing here takes a.mu itself.
 */
#include "engine/eng_fuel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// Slack for comparing levels in cm and trims in metres, so that rounding noise at the end of a
// table gives no warning.
constexpr double kEps = 1e-9;

// Heading patterns; kUCP so that \b also stands between Cyrillic letters and blanks.
constexpr uint32_t kHead = Regex::kCaseless | Regex::kUCP;
const Regex reUllage(R"(ullage|улляж|пустот|незаполн)", kHead);
const Regex reMM(R"(\bmm\b|мм)", kHead);
const Regex reCM(R"(\bcm\b|см)", kHead);
const Regex reM(R"(\(m\)|\[m\]|\bm\b|\(м\)|\bм\b|metre|meter|метр)", kHead);
const Regex reEvenKeel(R"(even\s*keel|^\s*e\.?\s*k\.?\s*$|без\s*дифф|на\s*ровн)", kHead);
const Regex reLitre(R"(litre|liter|\bltr\b|\(l\)|\bл\b|литр)", kHead);

bool blank(std::string_view s) { return trimSpace(s).empty(); }

std::string joinCells(const std::vector<std::string>& row, std::string_view sep) {
  return joined(row, sep);
}

// The numbers of a row's cells, each read once.
using RowNums = std::vector<std::optional<double>>;
// Positions are kept: a cell that is no number leaves an empty entry, so index i is still column
// i.
RowNums rowNums(const std::vector<std::string>& row) {
  RowNums n;
  n.reserve(row.size());
  for (const std::string& c : row) n.push_back(engNum(c));
  return n;
}

// A row with a number first and a number in some later cell.
bool numericRow(const RowNums& n) {
  if (n.size() < 2 || !n[0]) return false;
  for (size_t i = 1; i < n.size(); i++)
    if (n[i]) return true;
  return false;
}

}  // namespace

// This order is also the order of the totals in calcRound, and a grade outside the list gets no
// total.
const std::vector<std::string>& engGrades() {
  static const std::vector<std::string> g = {"hfo", "vlsfo", "mgo", "lo"};
  return g;
}

bool isEngGrade(std::string_view g) {
  return std::find(engGrades().begin(), engGrades().end(), g) != engGrades().end();
}

// Brings the table into the form Volume needs: trims ascending, the same number of values in each
// row, and rows by rising level with no level twice.
void CalTable::normalize() {
  if (kind != "ullage") kind = "sounding";
  // One trim offers nothing to interpolate between, so its column is read as valid at any trim.
  if (trims.size() == 1) trims.clear();
  if (trims.size() >= 2) {
    // Sorts indices instead of the trims so that the values can follow: trims 1, 0, -1 give the
    // order 2, 1, 0, and a row a, b, c becomes c, b, a.
    std::vector<size_t> order(trims.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return trims[a] < trims[b]; });
    const bool same = std::is_sorted(order.begin(), order.end());
    for (CalRow& r : rows) {
      if (same || r.v.size() != trims.size()) continue;
      std::vector<double> v;
      for (size_t i : order) v.push_back(r.v[i]);
      r.v = std::move(v);
    }
    std::vector<double> sorted;
    for (size_t i : order) sorted.push_back(trims[i]);
    trims = std::move(sorted);
  }
  // Without trims a row still needs its one volume. Rows that are too short are dropped.
  const size_t n = std::max<size_t>(1, trims.size());
  std::vector<CalRow> kept;
  for (CalRow& r : rows) {
    if (r.v.size() < n) continue;
    r.v.resize(n);
    kept.push_back(std::move(r));
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const CalRow& a, const CalRow& b) { return a.h < b.h; });
  rows.clear();
  for (CalRow& r : kept) {
    // Of rows with the same level the last one given wins, since the stable sort kept their order.
    if (!rows.empty() && std::abs(r.h - rows.back().h) < kEps) {
      rows.back() = std::move(r);
    } else {
      rows.push_back(std::move(r));
    }
  }
}

// Interpolates by trim within the rows and then by level between them. With trims 0 and 1, a row
// 100 of 10 and 12 and a row 120 of 14 and 16, trim 0.5 gives 11 and 15, and level 110 then 13.
// Outside the table the nearest edge is used and a warning added; only an empty table gives no
// value.
std::optional<double> CalTable::Volume(double level, double trim,
                                       std::vector<std::string>& warn) const {
  if (rows.empty()) return std::nullopt;
  size_t col = 0;
  double f = 0;
  bool between = false;
  if (trims.size() >= 2) {
    const size_t k = trims.size() - 1;
    if (trim <= trims[0]) {
      if (trim < trims[0] - kEps) warn.push_back("trimLow");
    } else if (trim >= trims[k]) {
      col = k;
      if (trim > trims[k] + kEps) warn.push_back("trimHigh");
    } else {
      // Ends with trims[i] < trim <= trims[i + 1], so the divisor below is above zero even if two
      // trims are equal.
      size_t i = 0;
      while (i + 1 < k && trim > trims[i + 1]) i++;
      col = i;
      f = (trim - trims[i]) / (trims[i + 1] - trims[i]);
      between = true;
    }
  }
  const auto at = [&](const CalRow& r) {
    return between ? r.v[col] + f * (r.v[col + 1] - r.v[col]) : r.v[col];
  };
  const size_t m = rows.size() - 1;
  if (level <= rows[0].h) {
    if (level < rows[0].h - kEps) warn.push_back("below");
    return at(rows[0]);
  }
  if (level >= rows[m].h) {
    if (level > rows[m].h + kEps) warn.push_back("above");
    return at(rows[m]);
  }
  // The level now lies strictly between the first and last row, so the row found has one before
  // it, and the two levels differ.
  const auto it = std::lower_bound(rows.begin(), rows.end(), level,
                                   [](const CalRow& r, double l) { return r.h < l; });
  const CalRow &hi = *it, &lo = *(it - 1);
  return at(lo) + (level - lo.h) / (hi.h - lo.h) * (at(hi) - at(lo));
}

void FuelTank::normalize() {
  if (method != "ullage") method = "sounding";
  // Written as a negated range so that NaN, which fails both comparisons, is reset to 0 as well.
  if (!(recvRate >= 0 && recvRate <= 5000)) recvRate = 0;
  cal.normalize();
}

void to_json(Json& j, const CalImportInfo& i) {
  j = jobject(6);
  j["rows"] = i.rows;
  j["kind"] = i.kind;
  j["unit"] = i.unit;
  j["trims"] = i.trims;
  j["skipped"] = i.skipped;
  putIf(j, "volLitre", i.volLitre, i.volLitre);
}

// Finds the first row of data, reads the meaning of the columns from up to three rows above it,
// then converts the rows to cm and m³. Fails when a trim cannot be read or repeats, or when fewer
// than two usable rows remain.
Result<std::pair<CalTable, CalImportInfo>> CalFromRows(
    const std::vector<std::vector<std::string>>& rows, std::string_view unit) {
  std::vector<RowNums> nums;
  nums.reserve(rows.size());
  for (const auto& row : rows) nums.push_back(rowNums(row));
  size_t k = 0;
  while (k < rows.size() && !numericRow(nums[k])) k++;
  if (k == rows.size()) return fail("cal_nodata");

  // The rightmost number in any data row sets the count of volume columns; as column 0 is the
  // level, its index is that count.
  size_t nv = 0;
  for (size_t r = k; r < rows.size(); r++) {
    if (!numericRow(nums[r])) continue;
    for (size_t i = nums[r].size(); i-- > 1;)
      if (nums[r][i]) {
        nv = std::max(nv, i);
        break;
      }
  }

  std::vector<const std::vector<std::string>*> heads;  // nearest first
  for (size_t back = 1; back <= 3 && back <= k; back++) heads.push_back(&rows[k - back]);
  std::string levelHead, headText;
  bool haveLevel = false;
  // The level's heading is the nearest first cell that is not blank; the text of all the headings
  // is gathered for the searches that may look anywhere.
  for (const auto* h : heads) {
    if (!haveLevel && !h->empty() && !blank((*h)[0])) {
      levelHead = (*h)[0];
      haveLevel = true;
    }
    if (!headText.empty()) headText += ' ';
    headText += joinCells(*h, " ");
  }

  CalImportInfo info;
  CalTable t;
  t.kind = reUllage.search(haveLevel ? levelHead : headText) ? "ullage" : "sounding";

  // A unit given by the caller wins; any other value leaves it to the level's heading, and cm is
  // taken when that says nothing.
  if (unit == "cm" || unit == "mm" || unit == "m") {
    info.unit = unit;
  } else if (reMM.search(levelHead)) {
    info.unit = "mm";
  } else if (reCM.search(levelHead)) {
    info.unit = "cm";
  } else if (reM.search(levelHead)) {
    info.unit = "m";
  } else {
    info.unit = "cm";
  }
  const double levelF = info.unit == "mm" ? 0.1 : info.unit == "m" ? 100 : 1;

  // A single volume column needs no trim. With more, each must find one, from the nearest heading
  // that has it; "50 cm" is read as 0.5 m.
  if (nv >= 2) {
    static const Regex reCmMark("cm|см", kHead);
    for (size_t j = 1; j <= nv; j++) {
      std::optional<double> trim;
      for (const auto* h : heads) {
        if (j >= h->size()) continue;
        const std::string_view cell = trimSpace((*h)[j]);
        if (reEvenKeel.search(cell)) {
          trim = 0;
        } else if (auto n = engNumIn(cell)) {
          trim = reCmMark.search(cell) ? *n / 100 : *n;
        }
        if (trim) break;
      }
      // Names the column counted from 1 with the level's included, as in a spreadsheet.
      if (!trim) return fail("cal_trims", std::to_string(j + 1));
      for (double seen : t.trims)
        if (std::abs(seen - *trim) < kEps) return fail("cal_trims", "dup");
      t.trims.push_back(*trim);
    }
  }

  // One mention of litres in the headings applies to all volumes: 2500 becomes 2.5 m³.
  const bool litre = reLitre.search(headText);
  const double volF = litre ? 0.001 : 1;
  info.volLitre = litre;

  t.rows.reserve(rows.size() - k);
  for (size_t r = k; r < rows.size(); r++) {
    const RowNums& n = nums[r];
    if (!numericRow(n)) {
      if (!joinCells(rows[r], "").empty()) info.skipped++;
      continue;
    }
    CalRow cr{.h = engRound(3, *n[0] * levelF), .v = {}};
    cr.v.reserve(nv);
    // Stops at the first gap, so a row of 20, 5, blank, 7 yields one volume of three and is
    // skipped; closing the gap would put the 7 under the wrong trim.
    for (size_t j = 1; j <= nv && j < n.size() && n[j]; j++)
      cr.v.push_back(engRound(4, *n[j] * volF));
    if (cr.v.size() != nv) {
      info.skipped++;
      continue;
    }
    t.rows.push_back(std::move(cr));
  }
  t.normalize();
  // Counted after normalize, which may have merged rows of equal level.
  if (t.rows.size() < 2) return fail("cal_nodata");
  info.rows = int(t.rows.size());
  info.kind = t.kind;
  info.trims = t.trims;
  return std::pair{std::move(t), std::move(info)};
}

std::string calTemplateCSV(std::string_view lang) {
  const bool ru = lang == "ru";
  // The Russian form writes decimal commas, so the fields need another separator.
  const char sep = ru ? ';' : ',';
  std::string out =
      "\xEF\xBB\xBF"
      "Sounding (cm)";
  const int trims[] = {-1, 0, 1, 2};
  for (int t : trims) out += fmt::format("{}Trim {:+.1f} m", sep, double(t));
  out += "\r\n";
  for (int level = 0; level <= 300; level += 20) {
    out += std::to_string(level);
    for (int t : trims) {
      // Each metre of trim shifts the level by 12 cm, and the result stays within 0 and 72: level
      // 100 at trim 1 gives 88 × 0.24 = 21.12, while 300 at trim -1 would give 74.88 and is cut.
      std::string v = fmt::format("{:.2f}", std::min(72.0, std::max(0.0, level - 12.0 * t) * 0.24));
      if (ru) std::replace(v.begin(), v.end(), '.', ',');
      out += sep + v;
    }
    out += "\r\n";
  }
  return out;
}

// Takes kg/m³ at 15 °C. Outside 653 to 1075 only the band's name becomes "out"; the coefficient is
// still returned, so callers get a figure and must check the band.
std::pair<std::string, double> alpha54B(double rho) {
  std::string band;
  double a = 0;
  if (rho >= 838.5) {
    band = "fuel";
    a = 186.9696 / (rho * rho) + 0.4862 / rho;
  } else if (rho >= 787.5) {
    band = "jet";
    a = 594.5418 / (rho * rho);
  } else if (rho >= 770.5) {
    band = "transition";
    a = -0.00336312 + 2680.3206 / (rho * rho);
  } else {
    band = "gasoline";
    a = 346.4228 / (rho * rho) + 0.4388 / rho;
  }
  if (rho < 653 || rho > 1075) band = "out";
  return {band, a};
}

// At 938.4 kg/m³ the coefficient is about 0.00073; 37.5 °C is 22.5 above the base and gives
// 0.9835. At 15 °C the factor is exactly 1, and below it exceeds 1.
double vcf54B(double rho, double temp) {
  const double a = alpha54B(rho).second, dt = temp - 15;
  return engRound(4, std::exp(-a * dt * (1 + 0.8 * a * dt)));
}

// The latest density for the grade, in kg/l, whichever source holds it; densities that are missing
// or not positive are passed over.
std::optional<BDNInfo> lastBDN(const App& a, std::string_view grade) {
  std::optional<BDNInfo> best;
  const auto offer = [&](double dens, std::string_view ref, const Time& when) {
    // On equal times the first offer stays, so a report goes before a check.
    if (best && !(when > best->when)) return;
    best = BDNInfo{
        .dens = dens > 2 ? dens / 1000 : dens, .ref = toUpper(trimSpace(ref)), .when = when};
  };
  for (const Report& r : reportsOf(a).reports) {
    if (r.type != "bunker") continue;
    const fields f{r.fields};
    if (!equalFold(f.s("grade"), grade)) continue;
    const auto d = engNum(f.s("density"));
    if (!d || *d <= 0) continue;
    offer(*d, f.s("bdn"), r.when);
  }
  for (const BunkerCheck& c : engOf(a).Bunkers)
    if (c.grade == grade && c.bdnDens && *c.bdnDens > 0) offer(*c.bdnDens, c.bdn, c.when());
  return best;
}

std::map<std::string, BDNInfo> bdnMap(const App& a) {
  std::map<std::string, BDNInfo> out;
  for (const std::string& g : engGrades())
    if (auto b = lastBDN(a, g)) out[g] = std::move(*b);
  return out;
}

// Recomputes all results from the entered values and may be run again on the same round. A line
// that lacks something stops where it is with a warning, keeping what was found so far, and only
// lines that reach a mass count in the totals.
void calcRound(const App& a, SoundRound& r) {
  // A zone of 0 counts as unset only while there is no date; a dated round at UTC keeps it.
  if (r.tz == 0 && r.date.empty()) r.tz = a.profile.tz;
  const std::map<std::string, std::string> dt = {{"date", r.date}, {"time", r.time}};
  if (const TimeRead t = fields{dt}.lt("date", "time", r.tz); t.present) r.when = t.t;
  double trim = 0;
  // An entered trim goes before the drafts; otherwise it is aft less forward, so 8.4 and 7.9 give
  // 0.5. The tables get this value unrounded.
  if (r.trim) {
    trim = *r.trim;
  } else if (r.draftF && r.draftA) {
    trim = *r.draftA - *r.draftF;
  }
  r.trimUsed = engRound(2, trim);
  const std::map<std::string, BDNInfo> bdn = bdnMap(a);

  struct Sum {
    int tanks = 0;
    double vObs = 0, v15 = 0, mass = 0, massVac = 0;
  };
  std::map<std::string, Sum> sums;
  for (SoundLine& in : r.lines) {
    // Starts from the four inputs alone, so no result or warning of an earlier run survives.
    SoundLine l{.tank = in.tank, .reading = in.reading, .temp = in.temp, .dens = in.dens};
    const auto tank = std::find_if(engOf(a).Tanks.begin(), engOf(a).Tanks.end(),
                                   [&](const FuelTank& t) { return t.id == l.tank; });
    in = std::move(l);
    SoundLine& line = in;
    if (tank == engOf(a).Tanks.end()) {
      line.warn = {"noTank"};
      continue;
    }
    line.name = tank->name;
    line.grade = tank->grade;
    if (line.dens && *line.dens > 0) {
      line.densUsed = engRound(4, *line.dens > 2 ? *line.dens / 1000 : *line.dens);
      line.densSrc = "manual";
    } else if (auto b = bdn.find(line.grade); b != bdn.end()) {
      line.densUsed = engRound(4, b->second.dens);
      line.densSrc = "bdn";
      line.densRef = b->second.ref;
    }
    // An empty reading is no error, just a tank not sounded yet.
    if (!line.reading) continue;
    const double reading = *line.reading;
    if (reading < 0) {
      line.warn.push_back("negReading");
      continue;
    }
    // The table may be kept by the other measure than the tank is read in: with a reference height
    // of 1480, an ullage of 300 becomes the level 1180.
    double index = reading;
    if (tank->method != tank->cal.kind) {
      if (tank->refHeight <= 0) {
        line.warn.push_back("needRef");
        continue;
      }
      if (reading > tank->refHeight + kEps) {
        line.warn.push_back("overRef");
        continue;
      }
      index = tank->refHeight - reading;
    }
    std::optional<double> vol = tank->cal.Volume(index, trim, line.warn);
    if (!vol) {
      line.warn.push_back("noTable");
      continue;
    }
    const double v = std::max(0.0, *vol);
    line.level = engRound(1, index);
    line.vObs = engRound(3, v);
    if (tank->capacity > 0) {
      line.pct = engRound(1, v / tank->capacity * 100);
      if (v > tank->capacity * 1.005) line.warn.push_back("overCap");
    }
    // Without a temperature the volume is taken as already at 15 °C, and the warning says so.
    double temp = 15;
    if (line.temp) {
      temp = *line.temp;
      if (temp < -20 || temp > 150) line.warn.push_back("tempRange");
    } else {
      line.warn.push_back("noTemp");
    }
    const double dens = line.densUsed;
    if (dens <= 0) {
      line.warn.push_back("noDens");
      continue;
    }
    const double rho = dens * 1000;
    line.band = alpha54B(rho).first;
    if (line.band == "out") line.warn.push_back("densRange");
    line.vcf = vcf54B(rho, temp);
    // Built on the rounded figures, so the line can be checked by hand: 100 m³ at factor 0.9835 is
    // 98.35, times 0.9384 - 0.0011 is 92.183 t in air, against 92.292 t in vacuum.
    line.v15 = engRound(3, line.vcf * line.vObs);
    line.mass = engRound(3, line.v15 * ((dens > 2 ? dens / 1000 : dens) - 0.0011));
    line.massVac = engRound(3, line.v15 * dens);
    line.ok = true;
    Sum& s = sums[line.grade];
    s.tanks++;
    s.vObs += line.vObs;
    s.v15 += line.v15;
    s.mass += line.mass;
    s.massVac += line.massVac;
  }
  r.totals.clear();
  for (const std::string& g : engGrades()) {
    const auto it = sums.find(g);
    if (it == sums.end()) continue;
    const Sum& s = it->second;
    GradeTotal t{.grade = g,
                 .tanks = s.tanks,
                 .vObs = engRound(3, s.vObs),
                 .v15 = engRound(3, s.v15),
                 .mass = engRound(3, s.mass),
                 .massVac = engRound(3, s.massVac)};
    // Lubricating oil is reported in whole litres at 15 °C, the fuels in tonnes in air to one
    // decimal.
    if (g == "lo") {
      t.rob = fmt::format("{:.0f}", t.v15 * 1000);
      t.unit = "LTR";
    } else {
      t.rob = fmt::format("{:.1f}", t.mass);
      t.unit = "MT";
    }
    r.totals.push_back(std::move(t));
  }
}

SoundRound newRound(const App& a) {
  const int tz = a.profile.tz;
  const Time at = now();
  // Rounds down to ten minutes, 14:37 to 14:30; the double remainder keeps that direction for
  // times before 1970.
  const Time cut = Time::fromUnix(at.unix() - ((at.unix() % 600) + 600) % 600, tz);
  SoundRound r;
  r.tz = tz;
  r.date = formatDate(at.in(tz));
  const Civil c = cut.civil();
  r.time = fmt::format("{:02}:{:02}", c.hour, c.minute);
  // Looks for the latest time itself and so does not depend on the list being sorted.
  const SoundRound* last = nullptr;
  for (const SoundRound& x : engOf(a).Rounds)
    if (!last || x.when > last->when) last = &x;
  // Place, name and drafts of a bunkering round are not carried over; the temperatures and
  // densities of its lines still are.
  if (last && last->kind != "before" && last->kind != "after") {
    r.place = last->place;
    r.by = last->by;
    r.draftF = last->draftF;
    r.draftA = last->draftA;
  }
  for (const FuelTank& t : engOf(a).Tanks) {
    SoundLine l{.tank = t.id};
    if (last) {
      const auto prev = std::find_if(last->lines.begin(), last->lines.end(),
                                     [&](const SoundLine& x) { return x.tank == t.id; });
      if (prev != last->lines.end()) {
        l.temp = prev->temp;
        const auto b = lastBDN(a, t.grade);
        // A density from the last round is dropped once a newer BDN exists, so that calcRound
        // takes the new one.
        if (!b || !(b->when > last->when)) l.dens = prev->dens;
      }
    }
    r.lines.push_back(std::move(l));
  }
  calcRound(a, r);
  return r;
}

// Newest first; rounds of the same time keep their order.
void sortRounds(std::vector<SoundRound>& rounds) {
  std::stable_sort(rounds.begin(), rounds.end(),
                   [](const SoundRound& x, const SoundRound& y) { return x.when > y.when; });
}

}  // namespace brinmar
