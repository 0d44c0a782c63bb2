#pragma once
// The automatic fill of a report form from the ship's data, with the source of each value.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "nav/nav.h"
#include "platform/json.h"
#include "platform/time.h"
#include "reports/report.h"

namespace brinmar {

struct App;

struct AutoNote {
  std::string code;
  std::vector<std::string> args;  // left out when empty
  std::string level;              // "info" or "warn"
};
void to_json(Json& j, const AutoNote& n);

// The previous report the fill started from.
struct AutoPrev {
  double lat = 0, lon = 0;  // 0 without a position
  Time when;
  std::string type;
  std::string txt;
  std::optional<std::map<std::string, std::string>> pos;  // null without a position
};
void to_json(Json& j, const AutoPrev& p);

// The position the fill wrote.
struct AutoPos {
  double lat = 0, lon = 0;
  Time when;
  std::string src;
};
BRINMAR_JSON(AutoPos, lat, lon, when, src)

// What the fill did. src and notes are always written; the rest only when set.
struct AutoInfo {
  std::map<std::string, std::string> src;  // field key → "dr", "calc", "report", "eng", "est"
  std::vector<AutoNote> notes;
  std::optional<AutoPrev> prev;
  bool lng = false;
  std::optional<AutoPos> pos;
  std::optional<DRInfo> dr;
};
void to_json(Json& j, const AutoInfo& i);

// Fills the blank fields of a report of `type` from the report time, the previous report,
// dead reckoning, the current port call, the latest arrival and the fuel figures; a field
// holding text is never touched. A form with "sample" "1" is left alone. The caller holds
// a.mu.
AutoInfo autoFill(App& a, const std::string& type, std::map<std::string, std::string>& f);

// posFields of a finite position within ±600; none otherwise.
std::optional<std::map<std::string, std::string>> posFieldsSafe(double lat, double lon);
// fmtNum without its thousands separators.
std::string fmtPlain(int dec, double v);
// "ME 21.3 VLSFO / AE 2.1 VLSFO" in the orders of fuelConsumers and fuelGrades.
std::string consByText(const ConsT& t);

}  // namespace brinmar
