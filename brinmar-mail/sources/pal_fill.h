#pragma once
// PAL4's noon log filled in the driven browser: the page's log type and time read, the ship's
// position, the run since PAL4's last log and the forecast weather written into its empty
// cells. Nothing is saved in PAL4.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"
#include "sources/pal.h"

namespace brinmar {

struct App;
struct RouteCtx;
class srcDriver;

// The daily-log page below the PAL4 address.
inline constexpr std::string_view kPalLogPath = "/VoyagePALApp/Voyage/logbookvmrc11";

struct PALFillResult {
  bool ok = false;
  std::string need;  // "type" or "login"
  std::string logType, when;
  std::vector<std::string> filled, kept, missing;
  Json values = Json::object();  // pos, dist, wx
  std::vector<std::string> notes;
};
void to_json(Json& j, const PALFillResult& r);

// The forecast values the fill writes; each absent when the sample has none.
struct PALWx {
  std::optional<double> windKn, windFrom, waveH, waveP, waveFrom, swellH, swellP, swellFrom, sst,
      airT, mslp;
};
using PALWxAt = std::function<std::optional<PALWx>(const Time& t, double lat, double lon)>;

// What palNoonValues gives: the three grids by element id, the texts used, the note codes.
struct PALNoon {
  Json grids = Json::object();
  Json values = Json::object();
  std::vector<std::string> notes;
};
// The values of a log at `t`: the position (the log around t, else dead reckoning), the run
// since the previous PAL4 log (only over 0 to 48 h and at most 30 kn), and the weather of `wx`.
// Takes a.mu for the navigation state; `wx` runs without it.
PALNoon palNoonValues(App& a, const Time& t, const std::optional<PALVoyage>& prev,
                      const PALWxAt& wx);
// "05-Mar-2025 12:00", else the first 24 characters of a browser's date ("Wed Mar 05 2025
// 12:00:00"), as UTC; "pal_fill" with the text.
[[nodiscard]] Result<Time> palFormTime(std::string_view text);
// Whole degrees and minutes (1 decimal) of the absolute value; 60.0 minutes carry.
std::pair<int, double> palDegMin(double deg);
// The first result of the script in any frame that is a JSON object; "" for none.
std::string evalFirst(srcDriver& d, const std::string& tab, const std::string& script);
// The weather service's forecast at a place and time; the service is found under a.mu (taken
// here) and asked without it.
PALWxAt palWxOf(App& a);
// One step: "open" opens or raises the daily log, anything else fills it.
[[nodiscard]] Result<PALFillResult> palFill(RouteCtx& s, std::string_view step);

}  // namespace brinmar
