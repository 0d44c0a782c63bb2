#pragma once
// The weather service: its switch (wx.json), point forecasts, forecast packs for the box
// around the route, the weather at a place and time from what is held, and the ship's weather
// along the route. Files live in <data>/wx.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;
struct NavFix;
struct Route;

struct WxConfig {
  bool off = false;  // weather switched off by the user
};
BRINMAR_JSON(WxConfig, off)

// One point forecast: the service's reply and the content of one point file.
struct wxPoint {
  std::string run;
  std::vector<int64_t> t;  // Unix ms, ascending
  double lat = 0, lon = 0;
  std::map<std::string, std::vector<std::optional<double>>> v;
  std::string source;  // left out when empty
  Time fetched;
  double reqLat = 0, reqLon = 0;
  std::string file;  // name in the weather folder; not serialised

  // The variables interpolated in time at `t`; none outside the forecast's times.
  std::optional<std::map<std::string, double>> sample(const Time& t) const;
};
void to_json(Json& j, const wxPoint& p);
void from_json(const Json& j, wxPoint& p);

// A grid's header: the service's X-Grid header, kept in pack.json.
struct wxGridHdr {
  double la1 = 0, lo1 = 0, d = 0;  // first (northernmost) row, first (westernmost) column, spacing
  int64_t nj = 0, ni = 0;          // rows, columns
  std::vector<std::string> names;  // the body's planes in order
  std::vector<double> scale;       // raw = value × scale; missing or 0 reads as 1
  int64_t missing = 0;             // the raw value of a cell without data
  int64_t t = 0;
  std::string run;
};
BRINMAR_JSON(wxGridHdr, la1, lo1, d, nj, ni, names, scale, missing, t, run)

struct wxPackStep {
  int s = 0;      // index in the run's step list
  int64_t t = 0;  // valid time, Unix ms
  std::vector<wxGridHdr> sets;
};
BRINMAR_JSON(wxPackStep, s, t, sets)

struct wxPack {
  std::string run;
  std::array<double, 4> box{};  // north, south, west, east
  std::vector<wxPackStep> steps;
  Time fetched;
  std::string files;  // the grid files' prefix, "pack" when empty (packs of older versions)
};
void to_json(Json& j, const wxPack& p);
void from_json(const Json& j, wxPack& p);

struct WxStatus {
  bool off = false;
  int points = 0;
  std::string lastRun;  // left out when empty
  Time lastAt;
  std::string packRun;  // left out when empty
  Time packAt;
  std::array<double, 4> box{};
  std::vector<int64_t> steps;
  std::string err;  // left out when empty
  Time errAt;
};
void to_json(Json& j, const WxStatus& s);

// The weather values as shown; every number is null when absent, the compass names left out.
struct WxSample {
  std::optional<double> windFrom, windKn;
  std::optional<int> bf;
  std::string windDir;
  std::optional<double> gustKn, mslp, visNm, airT, sst, rain, cloud, hs, tp, waveFrom, windSeaH;
  std::optional<int> douglas;
  std::optional<double> swellH, swellP, swellFrom;
  std::string swellDir;
  std::optional<double> curSet, curKn;
};
void to_json(Json& j, const WxSample& s);

// Weather at a place and time: the sample and where it came from.
struct WxInfo : WxSample {
  std::string run;
  Time t;
  std::string src;  // "point", "pack" or "anemometer"
  double lat = 0, lon = 0;
  Time fetched;
  std::string source;  // left out when empty
};
void to_json(Json& j, const WxInfo& w);

// The variable sets of a pack, in set order.
inline constexpr std::array<std::array<std::string_view, 4>, 2> wxPackSets = {{
    {"u", "v", "gust", "hs"},
    {"cu", "cv", "swh", "swd"},
}};

// A decoded grid: each variable's plane of nj × ni values (NaN where there is none).
using wxPlanes = std::map<std::string, std::vector<float>>;

// The weather folder, <data>/wx.
std::string wxDir();

// The pack area (north, south, west, east, whole degrees) around the route's waypoints and the
// ship; none without either.
std::optional<std::array<double, 4>> packBox(const Route* route, bool havePos, double lat,
                                             double lon);
// The run's steps from 3 h ago to 120 h ahead: 6-hourly to 48 h, 12-hourly beyond.
std::vector<wxPackStep> packSteps(int64_t t0, const std::vector<int>& hours, const Time& now);
// The thinning factor asked of the service for a box.
int packThin(const std::array<double, 4>& box);
// The planes of a grid body in names order; a short body gives only its complete planes.
wxPlanes decodeGrid(std::string_view body, const wxGridHdr& h);
// One variable of a grid at a position, as an angle when `dir`; none outside the grid or where
// the cells around have no value.
std::optional<double> gridAt(const std::vector<float>& plane, bool dir, double lat, double lon,
                             const wxGridHdr& h);
// The values shown for model variables.
WxSample fillSample(const std::map<std::string, double>& v);
// Beaufort force of a speed in knots.
int beaufort(double kn);
// Douglas sea state of a wave height in metres.
int douglasOf(double m);
// Wind relative to a course: "head", "bow", "beam", "quarter" or "following", and "port" or
// "stbd" for bow, beam and quarter.
std::pair<std::string, std::string> relWind(double from, double course);
// The measured true wind of a fix at most 15 min old as a weather record.
std::optional<WxInfo> anemoWx(const NavFix& fix, const std::string& tag);

// The service. Lock order: App::mu, then mu, then the store lock. No request is ever made
// while mu is held.
class wxSvc {
 public:
  // Under the lock: wx.json, the point files and pack.json.
  void load();
  bool Config();
  // Stores the switch; a failed save of wx.json is logged "save wx.json: %v" and returned
  // ("write_fail"), the switch kept as it was.
  [[nodiscard]] brinmar::Status SetConfig(bool off);
  // Switch on (saved), no points, no pack, no error; the weather folder removed.
  void reset();
  WxStatus Status();
  // Records the failure's text (or clears it); takes the lock.
  void noteErr(const BErr* e);

  // Fetches, stores and returns the point forecast for a position ("wx_net" with the reason).
  // The caller holds no lock.
  [[nodiscard]] Result<wxPoint> FetchPoint(double lat, double lon);
  // A point fetched at most 3 h ago within 0.35° (longitude scaled) covers `t`.
  bool havePointNear(const Time& t, double lat, double lon);
  // Downloads and installs a pack for the box ("wx_net" with the reason). The caller holds no
  // lock; downloads are serialised by the caller.
  [[nodiscard]] brinmar::Status FetchPack(const std::array<double, 4>& box);

  // Weather at a place and time from the nearest point forecast, else the pack.
  std::optional<WxInfo> At(const Time& t, double lat, double lon);
  // The map layer of pack step i; none when its first grid is not available.
  std::optional<Json> GridJSON(int i);

 private:
  std::mutex mu;
  WxConfig cfg;
  std::vector<std::shared_ptr<wxPoint>> pts;  // oldest fetch first
  std::shared_ptr<wxPack> pack;
  std::map<int, wxPlanes> grids;  // key set + 2 × step position
  std::string err;
  Time errAt;
  int64_t lastPrefix = 0;  // the last download's prefix number, so a frozen clock repeats none

  // Caller holds mu.
  const wxPlanes* grid(int i, int set, const wxGridHdr** hdr);
  std::optional<std::map<std::string, double>> packSample(const Time& t, double lat, double lon);
  void cleanPack(const std::string& prefix);
};

// The weather service of the voyage state (voyage/voyage.h), made on first use; the caller
// holds a.mu.
wxSvc& wxOf(App& a);
// The route-weather reply without `autoFetch`: the ship now, the status, the route, the weather
// at the ship (the measured wind in place of the forecast's), the track of 72 h and the rows
// of the pack's steps along the route. Takes a.mu itself, only to copy the position and the
// route: the grids are sampled without it.
Json routeWeather(App& a);
// Starts one background pack download when weather is on, the pack is missing or older than
// 6 h and no attempt was made in the last 30 minutes (never in sample mode without a test
// service); true when one started. Takes a.mu itself.
bool wxAutoPack(App& a);
// Fetches the forecasts 1, 2 and 3 days ahead along the route from (lat, lon) at `t` that have
// no recent near point; stops at the first failure. Takes a.mu itself, only to read the route.
void wxPrefetchAhead(App& a, const Time& t, double lat, double lon);

// Tests: the pack route's waiting for another download (600 tries of 100 ms); the reset waits
// for the background weather tasks, then forgets the last automatic attempt and download.
void wxPackWaitForTest(int tries, int waitMs);
void wxAutoResetForTest();

}  // namespace brinmar
