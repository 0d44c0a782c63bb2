#pragma once
// The daily fuel log (fuellog.json, held by the engine state) and the CO2 its
// consumption gives (IMO carbon factors: reports/fuelcf.h).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/coldrecs.h"
#include "platform/json.h"
#include "platform/listwindow.h"
#include "platform/result.h"
#include "platform/time.h"
#include "reports/fuelcf.h"

namespace brinmar {

struct App;

// Grade → tonnes; consumer → grade → tonnes (as in engine.h).
using GradeT = std::map<std::string, double>;
using ConsT = std::map<std::string, GradeT>;

// One fuel-log day: the consumption since the previous entry and what remains on board
// (fuel grades and "fw" in tonnes, "lo" in litres) at the ship's date and time.
struct FuelDay {
  std::string id;
  std::string date, time;  // ship's YYYY-MM-DD and HH:MM
  int tz = 0;              // minutes east of UTC
  Time when;               // from date, time and tz
  double hours = 0;        // period covered; 0 = 24 h
  ConsT cons;
  GradeT rob;
  std::string by, note;
  Time saved;
  std::string prefill;

  // Drops consumers without a value above 0, sets "12:00" for an empty time and the zone
  // `zoneMin` for a zone of 0, and computes `when` (kept when date or time is unreadable).
  void normalize(int zoneMin);
};
void to_json(Json& j, const FuelDay& d);
void from_json(const Json& j, FuelDay& d);

// The fuel used in a span of the log.
struct FuelUse {
  int days = 0;    // entries counted
  GradeT byGrade;  // 2 decimals
  ConsT byCons;
  Time from, to;  // as asked
  double co2 = 0;
};

// The whole of fuellog.json.
struct fuelBook {
  std::vector<FuelDay> days;                  // by `when`, oldest first
  // The oldest days, which fuellog.json keeps before `days` and the book does not hold: each
  // earlier than every held day, and never all the days.
  ColdRecs cold;
  std::map<std::string, std::string> scopes;  // passage key → "full", "half" or "none"
  bool lng = false;

  // The entries made from `from` + 30 min up to `to` + 30 min, both included: an entry made
  // just after the start belongs to the span before.
  FuelUse UseBetween(const Time& from, const Time& to) const;
  // Of the entries at most 3 hours from `t`, the latest (the first of equal times); null
  // when none is that near.
  const FuelDay* ROBAt(const Time& t) const;
};
void to_json(Json& j, const fuelBook& b);
void from_json(const Json& j, fuelBook& b);

// Stable sort by `when`, earliest first.
void sortFuelDays(std::vector<FuelDay>& days);

// The days of the log held and left in the file alike; the caller holds a.mu. A day left in
// the file is read back normalized as at load. Every day, oldest first; "read_fail" when the
// file no longer holds those left in it.
[[nodiscard]] Result<std::vector<FuelDay>> fuelAllDays(App& a);
// The days from `lo` to `hi` (`when`, both included), oldest first; those left in the file
// are missing (the failure logged) when it no longer holds them, as in fuelLatest.
std::vector<FuelDay> fuelDaysBetween(App& a, const Time& lo, const Time& hi);
// The latest day for which `pick` holds (the first of equal times).
std::optional<FuelDay> fuelLatest(App& a, const std::function<bool(const FuelDay&)>& pick);
// fuelBook::UseBetween and fuelBook::ROBAt over every day.
FuelUse fuelUse(App& a, const Time& from, const Time& to);
std::optional<FuelDay> fuelROBAt(App& a, const Time& t);
// Takes the days left in the file back into the book's `days`.
[[nodiscard]] Status warmFuel(App& a);

// Whether a noon report of the ship's date `day` (YYYY-MM-DD, in the report's own zone)
// carries a fuel ROB other than empty or "0". The caller holds a.mu.
bool noonROBToday(App& a, std::string_view day);

// The functions below run with a.mu held.
// A proposed, unsaved entry for today: the zone and signer of the latest entry (else the
// profile's zone), today's date in that zone, 12:00, then prefillFuelDay.
FuelDay newFuelDay(App& a);
// Fills an entry from fuelEstimate at its date and time: every estimated ROB, the consumption
// since the estimate's base split over the consumers it lacks, and the `prefill` text naming
// the source; an entry whose time does not read or without an estimate stays as it is.
void prefillFuelDay(App& a, FuelDay& d);

// The view of /api/fuel/days: {"days" newest first, "lng", "new", "cf", "grades", "consumers"};
// with a window only its days and "total", the number of days inside its dates. "read_fail"
// when days it shows are no longer in the file.
[[nodiscard]] Result<Json> fuelDaysView(App& a, const std::optional<ListWindow>& w = {});
// The body of POST /api/fuel/days.
struct FuelDaysPost {
  std::optional<FuelDay> day;
  std::string del;  // "delete": an entry's id
  std::optional<bool> lng;
};
void from_json(const Json& j, FuelDaysPost& p);
// Checks the entry first ("bad_request" "date"/"time", "fuel_range" naming consumer and
// grade), then sets the LNG flag, deletes, stores the entry (replacing the one with its id or
// its date and time), sorts and saves fuellog.json; an error or a failed save leaves the book
// as it was. The view of the window.
[[nodiscard]] Result<Json> postFuelDays(App& a, FuelDaysPost p,
                                        const std::optional<ListWindow>& w = {});

// The fuel log of `a`, read from fuellog.json on the first call (once, whichever task asks
// first): the days normalized in the profile's zone and sorted, the oldest days dated before
// the first of the month 12 months back left in the file. The caller holds a.mu (or runs in the
// single-threaded start-up).
fuelBook& fuelOf(App& a);
// Saves fuellog.json; a failure is logged "save fuellog.json: %v" and returned. Then calls the
// hook set by setAfterFuelSave. The caller holds a.mu.
Status saveFuelLog(App& a);
// The function called after each save of fuellog.json, with a.mu held (the assembly sets the
// documents feed's writer); null: none.
void setAfterFuelSave(void (*f)(App&));
// The fuel log's LNG setting.
bool fuelLNG(App& a);

// The demo log of the days between `dep` and `now`, saved as fuellog.json; fails as its save.
// The caller holds a.mu.
[[nodiscard]] Status seedFuelLog(App& a, const Time& now, const Time& dep);

}  // namespace brinmar
