#pragma once
// The rendering context of one report and the block builders the report kinds share;
// internal to the reports folder.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/profile.h"
#include "reports/render.h"
#include "reports/report.h"

namespace brinmar {

// A number read and checked: the value, and whether it is usable.
struct Checked {
  double v = 0;
  bool ok = false;
};

// A time read and checked.
struct CheckedTime {
  Time t;
  bool ok = false;
};

// A position read and checked by pos.
struct CheckedPos {
  double lat = 0, lon = 0;
  std::string text;
  bool ok = false;
};

// Display names and units of the grade keys.
const std::map<std::string, std::string>& gradeNames();
std::string_view gradeUnit(std::string_view grade);
// Hours and minutes as four digits in the zone tz ("1430").
std::string hhmm(const Time& t, int tz);

struct rctx {
  const Profile& p;
  fields f;
  const std::vector<Report>& reports;
  RenderResult& res;
  const HistoryIndex* idx = nullptr;  // of `reports`, when the caller made one
  int tz = 0;
  std::map<std::string, std::string> tok;
  std::vector<block> blocks;

  void err(std::string_view key, std::string_view code, std::vector<std::string> a = {});
  void warn(std::string_view key, std::string_view code);
  void kv(std::string key, std::string value);
  void add(std::string kind, std::string a = {});

  Checked val(std::string_view key, bool required, double lo, double hi);
  CheckedTime timeLT(std::string_view dateKey, std::string_view timeKey, bool required);
  void header(std::string_view kind);
  void whenLines(std::string_view label, const Time& t);
  CheckedPos pos(bool required);
  void rob(const CheckedTime& t, bool required, const std::string& skipId);
  void drafts();
  CheckedTime etaField(const CheckedTime& start, const Checked& dtg, const Checked& spd);
  void remarks();
  void closing(std::string_view words);
  // The end of the noon, arrival, departure and anchorage reports: rob (required), remarks,
  // closing with "Best regards,".
  void positionTail(const CheckedTime& t, const std::string& skipId);
  // "05 MAR 2025 1430 LT / 05 MAR 2025 0630 UTC".
  std::string ltUTC(const Time& t) const;
  // The port field trimmed into res.port and the token PORT; "req" when empty.
  std::string port(std::string_view key = "port");

  // Kinds (reports.cpp, reports_more.cpp).
  CheckedTime noon(const std::string& skipId);
  CheckedTime arrival(const std::string& skipId);
  CheckedTime departure(const std::string& skipId);
  CheckedTime anchorage(const std::string& skipId);
  CheckedTime nor();
  CheckedTime etaNotice();
  CheckedTime bunker(const std::string& skipId);

  // The history look-ups, through `idx` when there is one.
  const Report* prevROB(const Time& before, const std::string& skipId) const;
  std::map<std::string, double> bunkered(const Time& from, const Time& to) const;
  const Report* latest(std::initializer_list<std::string_view> types) const;

  // Shared sections.
  void weatherBlock();
  std::vector<std::string> robGrades(const std::map<std::string, std::string>* prev) const;
  void fuelLines(const std::map<std::string, double>& cons);
};

// The previous position report strictly before `before` (any time when it is zero),
// without `skipId`; of equal times the earlier in the list.
const Report* prevWithROB(const std::vector<Report>& history, const Time& before,
                          const std::string& skipId);
// Quantity received per grade (as stored) by the bunker reports in (from, to].
std::map<std::string, double> bunkeredBetween(const std::vector<Report>& history, const Time& from,
                                              const Time& to);
// The quantity as "25,000 MT" or "12,500.500 MT" then a cargo; the cargo alone without one.
std::string cargoText(bool qtyOK, std::string_view cargo, double qty);

}  // namespace brinmar
