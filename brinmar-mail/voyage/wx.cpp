// The weather service: switch, point forecasts, model runs, forecast packs and sampling.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <thread>
#include <tuple>
#include <utility>

#include "core/clock.h"
#include "core/net.h"
#include "core/numbers.h"
#include "core/store.h"
#include "nav/nmea.h"
#include "nav/phone.h"
#include "nav/route.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "voyage/weather.h"

namespace brinmar {
namespace fs = std::filesystem;

namespace {

// Limits in bytes: 4 MiB for a point, 1 MiB for a run, 8 MiB for a field. The point and field
// limits also apply when the stored files are read back.
constexpr size_t kPointMax = 4u << 20, kRunMax = 1u << 20, kFieldMax = 8u << 20;
constexpr size_t kMaxPoints = 40, kMaxGrids = 24;
// Metres per second to knots: 5 m/s is 9.72 kn.
constexpr double kKn = 1.943844;
constexpr int kWorkers = 4;

double rad(double d) { return d * std::numbers::pi / 180; }
double deg(double r) { return r * 180 / std::numbers::pi; }

// A longitude difference brought into −180..180 by one turn at most.
double lonDiff(double d) {
  if (d > 180) return d - 360;
  // From 179 to −179 the raw difference of −358 becomes 2, so places on either side of the date
  // line count as neighbours.
  if (d < -180) return d + 360;
  return d;
}

// Distance in degrees with the longitude scaled by the cosine of `lat`.
double scaledDist(double lat, double lon, double plat, double plon) {
  // At 60° latitude one degree of longitude counts as half a degree, which keeps the search radius
  // about as wide east to west as north to south.
  const double dl = plat - lat, dn = lonDiff(plon - lon) * std::cos(rad(lat));
  return std::sqrt(dl * dl + dn * dn);
}

BErr wxErr(std::string detail) { return BErr{.code = "wx_net", .detail = std::move(detail)}; }

std::string errText(const BErr& e) { return e.detail.empty() ? e.code : e.detail; }

// One GET of the weather service: keys sorted, values escaped, the body cut at `maxBody`.
Result<NetReply> wxGet(std::string_view path, const std::map<std::string, std::string>& query,
                       size_t maxBody) {
  std::string url = wxBase() + std::string(path) + "?";
  bool first = true;
  for (const auto& [k, v] : query) {
    url += (first ? "" : "&") + queryEscape(k) + "=" + queryEscape(v);
    first = false;
  }
  NetReq req{.method = "GET", .url = std::move(url), .maxBody = maxBody};
  brinmarHeaders(req.headers);
  // Transport failures and replies other than 200 both become wx_net, so callers have one code to
  // handle; a 503 reads "HTTP 503". A body that reached the cap still returns as a success with
  // `cut` set, and each caller has to refuse it.
  auto r = netClient(std::chrono::seconds(25)).send(std::move(req));
  if (!r) return std::unexpected(wxErr(errText(r.error())));
  if (r->status != 200) return std::unexpected(wxErr(fmt::format("HTTP {}", r->status)));
  return r;
}

struct RunInfo {
  std::string run;
  int64_t t0 = 0;
  std::vector<int> steps;
};

Result<RunInfo> wxRun() {
  auto r = wxGet("/api/wx/run", {}, kRunMax);
  if (!r) return std::unexpected(r.error());
  RunInfo ri;
  // A cut body is treated like one that does not parse, since its end is lost.
  auto j = r->cut ? std::nullopt : jsonParse(r->body);
  try {
    // The throw joins the path of a field with the wrong type, so both end in the same "bad run
    // reply".
    if (!j || !j->is_object()) throw std::runtime_error("not an object");
    jread(*j, "run", ri.run);
    jread(*j, "t0", ri.t0);
    jread(*j, "steps", ri.steps);
  } catch (const std::exception&) {
    return std::unexpected(wxErr("bad run reply"));
  }
  // A run without a name or steps gives FetchPack nothing to download.
  if (ri.run.empty() || ri.steps.empty()) return std::unexpected(wxErr("bad run reply"));
  return ri;
}

// The header checks before any byte of a body is taken: a positive spacing and size, one to
// `asked` planes, and a body within the cap (counted in 64 bits).
bool hdrOK(const wxGridHdr& h, size_t asked) {
  if (!std::isfinite(h.d) || h.d <= 0 || !std::isfinite(h.la1) || !std::isfinite(h.lo1))
    return false;
  if (h.nj <= 0 || h.ni <= 0 || h.names.empty() || h.names.size() > asked) return false;
  // Each side is capped before the product is formed: two sides of 2^23 cells, two bytes and four
  // planes make 2^49, well inside 64 bits.
  if (h.nj > int64_t(kFieldMax) || h.ni > int64_t(kFieldMax)) return false;
  return uint64_t(h.nj) * uint64_t(h.ni) * 2 * h.names.size() <= kFieldMax;
}

Result<std::pair<std::string, wxGridHdr>> wxField(const std::map<std::string, std::string>& q,
                                                  size_t asked) {
  auto r = wxGet("/api/wx/field", q, kFieldMax);
  if (!r) return std::unexpected(r.error());
  wxGridHdr h;
  auto j = jsonParse(r->header("X-Grid"));
  try {
    if (!j || !j->is_object()) throw std::runtime_error("not an object");
    from_json(*j, h);
  } catch (const std::exception&) {
    return std::unexpected(wxErr("bad field header"));
  }
  if (!hdrOK(h, asked)) return std::unexpected(wxErr("bad field header"));
  // hdrOK has bounded the product, so it cannot overflow here. The size must match to the byte: 10
  // × 20 cells in four planes are 1600 bytes. A shorter body would lose planes in decodeGrid
  // without an error.
  if (r->cut || r->body.size() != size_t(h.nj * h.ni) * 2 * h.names.size())
    return std::unexpected(wxErr("bad field size"));
  return std::pair{std::move(r->body), std::move(h)};
}

// Step 3, set 1 of prefix "pack-17" is "pack-17-3-1.bin". The step is its position in the pack,
// not its index in the run, so the saved order of steps must not change.
std::string gridFile(const std::string& prefix, size_t i, size_t set) {
  return fmt::format("{}-{}-{}.bin", prefix.empty() ? "pack" : prefix, i, set);
}

// Shortest decimal form of a number of a query.
std::string num(double v) { return fmt::format("{}", v); }

// The earlier index, the later one and the fraction between them of `ms` in ascending times;
// none outside them.
template <typename F>
std::optional<std::tuple<size_t, size_t, double>> bracket(size_t n, F timeAt, int64_t ms) {
  if (n == 0 || ms < timeAt(0) || ms > timeAt(n - 1)) return std::nullopt;
  // Binary search for the first time not before `ms`. The range check above guarantees there is
  // one, so lo stays below n.
  size_t lo = 0, hi = n;
  while (lo < hi) {
    const size_t m = (lo + hi) / 2;
    if (timeAt(m) < ms) {
      lo = m + 1;
    } else {
      hi = m;
    }
  }
  // An exact hit returns the same index twice with fraction 0. Otherwise times of 0, 3 and 6 h
  // asked at 4 h give indices 1 and 2 and the fraction 1/3; the two times differ, so the division
  // is sound.
  if (timeAt(lo) == ms || lo == 0) return std::tuple{lo, lo, 0.0};
  const size_t a = lo - 1;
  return std::tuple{a, lo, double(ms - timeAt(a)) / double(timeAt(lo) - timeAt(a))};
}

// Variables averaged as angles. One missing here would be averaged as a plain number, and 350 and
// 10 would give 180.
bool isDir(std::string_view name) { return name == "dp" || name == "swd"; }

// fmod keeps the sign of its operand, so a turn is added and the remainder taken again: −90
// becomes 270, and 360 becomes 0.
double angleMod(double d) { return std::fmod(std::fmod(d, 360) + 360, 360); }

using Getter = std::function<std::optional<double>(const std::string&)>;

// A variable known at both times is interpolated. One known at a single time is used only when
// that time is the nearer, and is otherwise left out of the result, so a gap in the data is not
// bridged from far away.
std::map<std::string, double> interpVals(const std::vector<std::string>& names, const Getter& A,
                                         const Getter& B, double f) {
  std::map<std::string, double> out;
  for (const std::string& n : names) {
    const auto a = A(n), b = B(n);
    if (a && b) {
      if (isDir(n)) {
        // Averages the two directions as unit vectors: 350 and 10 at half way give 0.
        out[n] = angleMod(deg(std::atan2(f * std::sin(rad(*b)) + (1 - f) * std::sin(rad(*a)),
                                         (1 - f) * std::cos(rad(*a)) + f * std::cos(rad(*b)))));
      } else {
        out[n] = *a + (*b - *a) * f;
      }
    } else if (a && f <= 0.5) {
      out[n] = *a;
    } else if (b && f >= 0.5) {
      out[n] = *b;
    }
  }
  return out;
}

// An absent, NaN or infinite value becomes none, which the JSON shows as null.
std::optional<double> rounded(std::optional<double> v, int places = 1) {
  if (!v || !std::isfinite(*v)) return std::nullopt;
  const double r = engRound(places, *v);
  return std::isfinite(r) ? std::optional(r) : std::nullopt;
}

// The number of a grid prefix "pack-<n>"; 0 for none.
int64_t prefixNum(const std::string& files) {
  // An empty prefix and a number that stoll refuses both give 0, so load's maximum then leaves
  // lastPrefix as it was.
  if (!files.starts_with("pack-")) return 0;
  try {
    return std::stoll(files.substr(5));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

std::string wxDir() { return (fs::path(dataDir()) / "wx").string(); }

// --- records ---

void to_json(Json& j, const wxPoint& p) {
  // `file` is not written: the name belongs to the folder entry, and load sets it from there.
  j = jobject(9);
  j["run"] = p.run;
  j["t"] = p.t;
  j["lat"] = p.lat;
  j["lon"] = p.lon;
  j["v"] = p.v;
  putText(j, "source", p.source);
  j["fetched"] = p.fetched;
  j["reqLat"] = p.reqLat;
  j["reqLon"] = p.reqLon;
}

void from_json(const Json& j, wxPoint& p) {
  jread(j, "run", p.run);
  jread(j, "t", p.t);
  jread(j, "lat", p.lat);
  jread(j, "lon", p.lon);
  jread(j, "v", p.v);
  jread(j, "source", p.source);
  jread(j, "fetched", p.fetched);
  jread(j, "reqLat", p.reqLat);
  jread(j, "reqLon", p.reqLon);
}

void to_json(Json& j, const wxPack& p) {
  j = jobject(5);
  j["run"] = p.run;
  j["box"] = p.box;
  j["steps"] = p.steps;
  j["fetched"] = p.fetched;
  putText(j, "files", p.files);
}

void from_json(const Json& j, wxPack& p) {
  jread(j, "run", p.run);
  // Read into a vector first, so a box with fewer or more than four numbers is accepted; sides
  // that are absent keep their value.
  std::vector<double> box;
  jread(j, "box", box);
  for (size_t i = 0; i < p.box.size() && i < box.size(); ++i) p.box[i] = box[i];
  jread(j, "steps", p.steps);
  jread(j, "fetched", p.fetched);
  jread(j, "files", p.files);
}

void to_json(Json& j, const WxStatus& s) {
  j = jobject(10);
  j["off"] = s.off;
  j["points"] = s.points;
  putText(j, "lastRun", s.lastRun);
  j["lastAt"] = s.lastAt;
  putText(j, "packRun", s.packRun);
  j["packAt"] = s.packAt;
  j["box"] = s.box;
  j["steps"] = s.steps.empty() ? Json::array() : Json(s.steps);
  putText(j, "err", s.err);
  j["errAt"] = s.errAt;
}

void to_json(Json& j, const WxSample& s) {
  // 29 is the 22 keys set here and the 7 that WxInfo adds to the same object.
  j = jobject(29);
  j["windFrom"] = s.windFrom;
  j["windKn"] = s.windKn;
  j["bf"] = s.bf;
  putText(j, "windDir", s.windDir);
  j["gustKn"] = s.gustKn;
  j["mslp"] = s.mslp;
  j["visNm"] = s.visNm;
  j["airT"] = s.airT;
  j["sst"] = s.sst;
  j["rain"] = s.rain;
  j["cloud"] = s.cloud;
  j["hs"] = s.hs;
  j["tp"] = s.tp;
  j["waveFrom"] = s.waveFrom;
  j["windSeaH"] = s.windSeaH;
  j["douglas"] = s.douglas;
  j["swellH"] = s.swellH;
  j["swellP"] = s.swellP;
  j["swellFrom"] = s.swellFrom;
  putText(j, "swellDir", s.swellDir);
  j["curSet"] = s.curSet;
  j["curKn"] = s.curKn;
}

void to_json(Json& j, const WxInfo& w) {
  // This has to come first, because it replaces `j` with a new object.
  to_json(j, static_cast<const WxSample&>(w));
  j["run"] = w.run;
  j["t"] = w.t;
  j["src"] = w.src;
  j["lat"] = w.lat;
  j["lon"] = w.lon;
  j["fetched"] = w.fetched;
  putText(j, "source", w.source);
}

// --- packs: box, steps, grids ---

std::optional<std::array<double, 4>> packBox(const Route* route, bool havePos, double lat,
                                             double lon) {
  std::vector<std::pair<double, double>> P;
  if (route)
    for (const RouteWP& w : route->wps) {
      double x = w.lon;
      // Each waypoint is placed on the turn nearest the one before, so the box does not jump at
      // the date line: 170 followed by −170 becomes 170, 190.
      if (!P.empty()) x = P.back().second + lonDiff(x - P.back().second);
      P.emplace_back(w.lat, x);
    }
  if (havePos) {
    double x = lon;
    // The ship is placed by the first waypoint, so she lands on the same turn as the route's
    // start.
    if (!P.empty()) x = P.front().second + lonDiff(x - P.front().second);
    P.emplace_back(lat, x);
    if (P.size() == 1) {
      // A ship without a route gets two corners around her; with the margin below, a ship at 0,
      // 100 has the box 12, −12, 85, 115.
      P.emplace_back(lat - 9, x - 12);
      P.emplace_back(lat + 9, x + 12);
    }
  }
  if (P.empty()) return std::nullopt;
  double la0 = P[0].first, la1 = la0, lo0 = P[0].second, lo1 = lo0;
  for (const auto& [a, o] : P) {
    la0 = std::min(la0, a);
    la1 = std::max(la1, a);
    lo0 = std::min(lo0, o);
    lo1 = std::max(lo1, o);
  }
  // Three degrees of margin, rounded outwards: waypoints from 1.2 down to −28.8 give 5 and −32.
  // Latitudes stop a degree short of the poles. East may exceed 180, since the longitudes were
  // unrolled above.
  std::array<double, 4> b{std::min(89.0, std::ceil(la1 + 3)), std::max(-89.0, std::floor(la0 - 3)),
                          std::floor(lo0 - 3), std::ceil(lo1 + 3)};
  // A box this wide is replaced by the full circle, which also brings unrolled longitudes back
  // into −180..180.
  if (b[3] - b[2] > 300) {
    b[2] = -180;
    b[3] = 180;
  }
  return b;
}

std::vector<wxPackStep> packSteps(int64_t t0, const std::vector<int>& hours, const Time& now) {
  std::vector<wxPackStep> out;
  const int64_t ms = now.unixMilli();
  for (size_t s = 0; s < hours.size(); ++s) {
    const int h = hours[s];
    const int64_t t = t0 + int64_t(h) * 3600000;
    const double x = double(t - ms) / 3600000.0;
    // The 6 and 12 hour grid is counted from the run's start, but the 48 h limit from now. With a
    // run 6 h old, hour 54 is 48 h ahead and kept, hour 60 is kept as a multiple of 12, and hour
    // 66 is dropped.
    if (x < -3 || x > 120 || h % 6 != 0 || (x > 48 && h % 12 != 0)) continue;
    // `s` is the position in the run's list, which the field request sends: hour 12 of a 3-hourly
    // list is 4.
    out.push_back({.s = int(s), .t = t});
  }
  return out;
}

int packThin(const std::array<double, 4>& b) {
  for (int k = 1; k <= 7; ++k) {
    // The spacing is half a degree times k, and the first k with at most 3600 cells wins. A box of
    // 30° by 40° has 61 × 81 = 4941 cells at k = 1 and 31 × 41 = 1271 at k = 2, so 2 is returned.
    const double c = 0.5 * k;
    if (((b[0] - b[1]) / c + 1) * ((b[3] - b[2]) / c + 1) <= 3600) return k;
  }
  return 8;
}

wxPlanes decodeGrid(std::string_view body, const wxGridHdr& h) {
  wxPlanes out;
  if (h.nj <= 0 || h.ni <= 0) return out;
  const size_t cells = size_t(h.nj) * size_t(h.ni);
  for (size_t v = 0; v < h.names.size(); ++v) {
    // Counts complete planes by division, so a large cell count cannot overflow a product; the
    // first incomplete plane ends the loop.
    if (body.size() / 2 / cells < v + 1) break;
    double sc = v < h.scale.size() ? h.scale[v] : 1;
    if (sc == 0 || !std::isfinite(sc)) sc = 1;
    std::vector<float> plane(cells);
    const auto* p = reinterpret_cast<const unsigned char*>(body.data()) + 2 * v * cells;
    for (size_t c = 0; c < cells; ++c) {
      // Low byte first: the bytes F4 01 are 500, which a scale of 100 turns into 5. The cast to
      // int16_t restores the sign.
      const auto raw = int16_t(uint16_t(p[2 * c] | (p[2 * c + 1] << 8)));
      // The missing mark is compared before scaling. NaN then stands for "no value" in gridAt and
      // GridJSON.
      plane[c] =
          raw == h.missing ? std::numeric_limits<float>::quiet_NaN() : float(double(raw) / sc);
    }
    out[h.names[v]] = std::move(plane);
  }
  return out;
}

std::optional<double> gridAt(const std::vector<float>& plane, bool dir, double lat, double lon,
                             const wxGridHdr& h) {
  // The size check on the plane is what keeps the index in the loop below within bounds.
  if (h.d <= 0 || h.nj <= 0 || h.ni <= 0 || plane.size() < size_t(h.nj) * size_t(h.ni))
    return std::nullopt;
  const double nj = double(h.nj), ni = double(h.ni);
  // Rows run from north to south, so y grows southwards: with la1 = 10 and d = 0.5, latitude 8.8
  // lies at row 2.4.
  double y = (h.la1 - lat) / h.d;
  // Longitudes are compared modulo a full turn: −170 in a grid that starts at 180 is 10° east of
  // its first column.
  double x = std::fmod(lon - h.lo1, 360.0);
  if (x < 0) x += 360;
  x /= h.d;
  if (y < -0.5 || y > nj - 1 + 0.5) return std::nullopt;
  // Columns that go all the way round have no east edge; the last one's neighbour is column 0,
  // reached by the wrap in the loop.
  const bool global = h.d * ni >= 360;
  if (!global && x > ni - 1 + 0.5) return std::nullopt;
  // Up to half a cell outside the outer rows was accepted above and takes the value of the edge.
  y = std::clamp(y, 0.0, nj - 1);
  if (!global) x = std::min(x, ni - 1);
  const double j0 = std::floor(y), i0 = std::floor(x), fy = y - j0, fx = x - i0;
  const struct {
    double j, i, w;
  } cells[4] = {{j0, i0, (1 - fy) * (1 - fx)},
                {j0, i0 + 1, (1 - fy) * fx},
                {j0 + 1, i0, fy * (1 - fx)},
                {j0 + 1, i0 + 1, fy * fx}};
  // Weighted mean of the four surrounding cells, where cells without data count neither in the sum
  // nor in the weight. With fy = 0, fx = 0.25 and the west cell empty, the result is the east
  // cell's value unchanged.
  double ws = 0, sum = 0, sx = 0, cx = 0;
  for (const auto& c : cells) {
    if (c.w == 0) continue;
    const double i = global ? std::fmod(c.i, ni) : c.i;
    if (c.j >= nj || i >= ni) continue;
    const float v = plane[size_t(c.j) * size_t(h.ni) + size_t(i)];
    if (std::isnan(v)) continue;
    ws += c.w;
    if (dir) {
      sx += c.w * std::sin(rad(v));
      cx += c.w * std::cos(rad(v));
    } else {
      sum += c.w * v;
    }
  }
  // Too little weight means the position lies almost on a cell without data, and a value borrowed
  // from a far corner would mislead.
  if (ws < 0.05) return std::nullopt;
  // The vector sums need no division by the weight, as atan2 depends only on their ratio.
  if (dir) return angleMod(deg(std::atan2(sx, cx)));
  return sum / ws;
}

// --- values for people ---

int beaufort(double kn) {
  static constexpr double kLimits[12] = {1, 4, 7, 11, 17, 22, 28, 34, 41, 48, 56, 64};
  // The limits are the first whole knot of the next force, so the speed is rounded before the
  // comparison: 9.72 kn counts as 10, below 11, which is force 3. From 64 kn the loop runs out and
  // 12 is returned.
  const double r = engRound(0, kn);
  for (int i = 0; i < 12; ++i)
    if (kLimits[i] > r) return i;
  return 12;
}

int douglasOf(double m) {
  static constexpr double kSteps[9] = {0, 0.1, 0.5, 1.25, 2.5, 4, 6, 9, 14};
  // Counts the steps strictly below `m`, so a limit belongs to the lower state: 1.25 m gives 3,
  // 1.5 m gives 4 and 0 gives 0.
  int n = 0;
  for (double s : kSteps) n += s < m;
  return n;
}

WxSample fillSample(const std::map<std::string, double>& v) {
  const auto get = [&v](const char* k) -> std::optional<double> {
    auto it = v.find(k);
    if (it == v.end() || !std::isfinite(it->second)) return std::nullopt;
    return it->second;
  };
  WxSample s;
  if (auto u = get("u"), w = get("v"); u && w) {
    // u points east and v north, in the direction the air moves; negating both gives where the
    // wind comes from. u = 5, v = 0 is a wind from 270° at 9.72 kn, force 3.
    const double from = angleMod(deg(std::atan2(-*u, -*w))), kn = kKn * std::hypot(*u, *w);
    s.windFrom = rounded(from, 0);
    s.windKn = rounded(kn);
    s.bf = beaufort(kn);
    s.windDir = *s.bf == 0 ? "CALM" : std::string(dir16(from));
  }
  if (auto g = get("gust")) s.gustKn = rounded(*g * kKn);
  s.mslp = rounded(get("mslp"));
  s.visNm = rounded(get("vis"));
  s.airT = rounded(get("t2m"));
  s.sst = rounded(get("sst"));
  s.rain = rounded(get("prate"));
  s.cloud = rounded(get("tcdc"), 0);
  s.tp = rounded(get("tp"));
  s.waveFrom = rounded(get("dp"), 0);
  s.hs = rounded(get("hs"));
  s.swellH = rounded(get("swh"));
  s.windSeaH = rounded(get("wvh"));
  s.swellP = rounded(get("swp"));
  if (auto d = get("swd")) {
    s.swellFrom = rounded(d, 0);
    s.swellDir = std::string(dir16(*d));
  }
  // The sea state goes by the wind sea where the model has it, and by the whole wave height
  // otherwise.
  if (auto h = get("wvh") ? get("wvh") : get("hs")) s.douglas = douglasOf(*h);
  if (auto u = get("cu"), w = get("cv"); u && w) {
    // Not negated, unlike the wind: a current is named by where it sets. cu = 0.5, cv = 0 sets 90°
    // at 0.97 kn.
    s.curSet = rounded(angleMod(deg(std::atan2(*u, *w))), 0);
    s.curKn = rounded(kKn * std::hypot(*u, *w));
  }
  return s;
}

std::pair<std::string, std::string> relWind(double from, double course) {
  // For angles within 0..360 the 540 keeps the operand of fmod positive, and taking 180 off
  // centres the result on the bow. Wind from 350 on course 10 is −20, "head"; from 80 on course
  // 350 it is 90, "beam" to starboard.
  const double d = std::fmod(from - course + 540, 360) - 180, m = std::abs(d);
  if (m < 22.5) return {"head", ""};
  if (m >= 157.5) return {"following", ""};
  return {m < 67.5 ? "bow" : m < 112.5 ? "beam" : "quarter", d < 0 ? "port" : "stbd"};
}

// Fills only the wind and the origin of the record; waves, current, run and fetch time stay empty.
// The force is taken from the unrounded speed, since beaufort does its own rounding.
std::optional<WxInfo> anemoWx(const NavFix& fix, const std::string& tag) {
  if (!fix.windDir || !fix.windKn || now().sub(fix.windAt) > std::chrono::minutes(15))
    return std::nullopt;
  WxInfo w;
  w.windFrom = engRound(0, *fix.windDir);
  w.windKn = engRound(1, *fix.windKn);
  w.bf = beaufort(*fix.windKn);
  w.windDir = *w.bf == 0 ? "CALM" : std::string(dir16(*w.windFrom));
  w.t = fix.windAt;
  w.src = "anemometer";
  w.lat = fix.lat;
  w.lon = fix.lon;
  w.source = tag;
  return w;
}

// --- the point forecast in time ---

std::optional<std::map<std::string, double>> wxPoint::sample(const Time& at) const {
  auto b = bracket(
      t.size(), [this](size_t i) { return t[i]; }, at.unixMilli());
  if (!b) return std::nullopt;
  const auto [a, lo, f] = *b;
  std::vector<std::string> names;
  for (const auto& [k, _] : v) names.push_back(k);
  const auto valueAt = [this](size_t i) {
    return [this, i](const std::string& n) -> std::optional<double> {
      const auto& list = v.at(n);
      // A list shorter than the times reads as no value, the same as a null in it.
      return i < list.size() ? list[i] : std::nullopt;
    };
  };
  return interpVals(names, valueAt(a), valueAt(lo), f);
}

// --- the service ---

void wxSvc::load() {
  std::lock_guard lock(mu);
  loadJSON("wx.json", cfg);
  pts.clear();
  std::error_code ec;
  // With the error code passed, a folder that does not exist simply gives no entries, as on a
  // first start.
  for (const auto& e : fs::directory_iterator(wxDir(), ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("pt-") || !name.ends_with(".json")) continue;
    auto text = readFile(e.path().string(), kPointMax);
    if (!text) continue;
    auto j = jsonParse(*text);
    auto p = std::make_shared<wxPoint>();
    try {
      if (!j || !j->is_object()) continue;
      from_json(*j, *p);
    } catch (const std::exception&) {
      continue;
    }
    if (p->t.empty()) continue;
    p->file = name;
    pts.push_back(std::move(p));
  }
  // Folder order is unspecified, while FetchPoint evicts from the front and Status reports the
  // last entry, so both rely on this order.
  std::stable_sort(pts.begin(), pts.end(),
                   [](const auto& a, const auto& b) { return a->fetched < b->fetched; });
  if (auto text = readFile((fs::path(wxDir()) / "pack.json").string(), kFieldMax)) {
    auto j = jsonParse(*text);
    auto p = std::make_shared<wxPack>();
    try {
      if (j && j->is_object()) {
        from_json(*j, *p);
        if (!p->steps.empty()) {
          pack = std::move(p);
          // Keeps the next download from reusing the file names of the pack just loaded, even if
          // the clock has since gone back.
          lastPrefix = std::max(lastPrefix, prefixNum(pack->files));
        }
      }
    } catch (const std::exception&) {
    }
  }
}

bool wxSvc::Config() {
  std::lock_guard lock(mu);
  // True means weather is switched off.
  return cfg.off;
}

brinmar::Status wxSvc::SetConfig(bool off) {
  std::lock_guard lock(mu);
  // The switch changes first because `cfg` is what gets saved; a failed save puts the old value
  // back, so memory and file agree.
  const bool was = std::exchange(cfg.off, off);
  auto st = saveJSON("wx.json", cfg);
  if (!st) {
    cfg.off = was;
    logf("save wx.json: {}", st.error().text());
  }
  return st;
}

void wxSvc::reset() {
  std::lock_guard lock(mu);
  cfg = WxConfig{};
  // Saved, or a stored "off" would come back at the next start.
  if (auto st = saveJSON("wx.json", cfg); !st) logf("save wx.json: {}", st.error().text());
  pts.clear();
  pack.reset();
  grids.clear();
  err.clear();
  errAt = Time{};
  std::error_code ec;
  // Removes the point files, pack.json and the grids together. lastPrefix is kept, so a later
  // download still gets a new number.
  fs::remove_all(wxDir(), ec);
}

WxStatus wxSvc::Status() {
  std::lock_guard lock(mu);
  WxStatus s{.off = cfg.off, .points = int(pts.size()), .err = err, .errAt = errAt};
  if (!pts.empty()) {
    s.lastRun = pts.back()->run;
    s.lastAt = pts.back()->fetched;
  }
  if (pack) {
    s.packRun = pack->run;
    s.packAt = pack->fetched;
    s.box = pack->box;
    for (const wxPackStep& st : pack->steps) s.steps.push_back(st.t);
  }
  return s;
}

void wxSvc::noteErr(const BErr* e) {
  std::lock_guard lock(mu);
  if (e) {
    err = errText(*e);
    errAt = now();
  } else {
    err.clear();
    errAt = Time{};
  }
}

Result<wxPoint> wxSvc::FetchPoint(double lat, double lon) {
  // The request goes out before mu is taken, so other tasks can go on reading forecasts while the
  // network is slow.
  auto r =
      wxGet("/api/wx/point",
            {{"lat", fmt::format("{:.2f}", lat)}, {"lon", fmt::format("{:.2f}", lon)}}, kPointMax);
  if (!r) {
    noteErr(&r.error());
    return std::unexpected(r.error());
  }
  auto p = std::make_shared<wxPoint>();
  bool ok = false;
  if (auto j = r->cut ? std::nullopt : jsonParse(r->body); j && j->is_object()) {
    try {
      from_json(*j, *p);
      // The reply's position names its file: one out of range is refused.
      ok = !p->t.empty() && !p->v.empty() && std::isfinite(p->lat) && std::isfinite(p->lon) &&
           std::abs(p->lat) <= 90 && std::abs(p->lon) <= 180;
    } catch (const std::exception&) {
    }
  }
  if (!ok) {
    const BErr e = wxErr("bad forecast reply");
    noteErr(&e);
    return std::unexpected(e);
  }
  p->fetched = now();
  p->reqLat = lat;
  p->reqLon = lon;
  // The name carries the fetch second and the reply's position, with sign and leading zeros: 1.5,
  // 103.8 ends in "+001.50+0103.80.json".
  p->file = fmt::format("pt-{}-{:+07.2f}{:+08.2f}.json", p->fetched.unix(), p->lat, p->lon);
  // noteErr takes mu itself and the mutex is not recursive, so this call must stay above the lock.
  noteErr(nullptr);
  std::lock_guard lock(mu);
  const fs::path dir = wxDir();
  std::error_code ec;
  // A second fetch in the same second can have the same file name; that file is left for the write
  // below to replace.
  const auto drop = [&](const wxPoint& q) {
    if (!q.file.empty() && q.file != p->file) fs::remove(dir / q.file, ec);
  };
  // A forecast for the same place, within 0.01° both ways, is replaced, so refreshing one position
  // does not push out the others.
  std::erase_if(pts, [&](const std::shared_ptr<wxPoint>& q) {
    const bool near = std::abs(q->lat - p->lat) < 0.01 && std::abs(lonDiff(q->lon - p->lon)) < 0.01;
    if (near) drop(*q);
    return near;
  });
  pts.push_back(p);
  while (pts.size() > kMaxPoints) {
    drop(*pts.front());
    pts.erase(pts.begin());
  }
  // The forecast is already in memory and is returned even when its file cannot be written; it is
  // then missing only after a restart.
  if (makeDirs(dir.string(), 0755))
    if (auto st = writeSync((dir / p->file).string(), jsonText(Json(*p))); !st)
      logf("wx: write {}: {}", p->file, st.error().text());
  return *p;
}

bool wxSvc::havePointNear(const Time& t, double lat, double lon) {
  std::lock_guard lock(mu);
  const Time T = now();
  const int64_t ms = t.unixMilli();
  for (const auto& p : pts) {
    if (scaledDist(lat, lon, p->lat, p->lon) > 0.35) continue;
    if (T.sub(p->fetched) > std::chrono::hours(3)) continue;
    // The time must lie inside the forecast, since sample would give nothing for it otherwise.
    if (!p->t.empty() && p->t.front() <= ms && ms <= p->t.back()) return true;
  }
  return false;
}

void wxSvc::cleanPack(const std::string& prefix) {
  std::error_code ec;
  // The dash after the prefix keeps "pack-12" from matching the files of "pack-123".
  for (const auto& e : fs::directory_iterator(wxDir(), ec))
    if (e.path().filename().string().starts_with(prefix + "-")) fs::remove(e.path(), ec);
}

// Works in three stages: ask for the run and choose its steps, download every grid under a new
// file prefix, then install the pack under mu. Until the last stage the old pack stays in use and
// its files are untouched. A failure in any stage records the error and leaves the old pack in
// place.
Status wxSvc::FetchPack(const std::array<double, 4>& box) {
  const auto failed = [this](const BErr& e) -> brinmar::Status {
    noteErr(&e);
    return std::unexpected(e);
  };
  auto run = wxRun();
  if (!run) return failed(run.error());
  std::vector<wxPackStep> steps = packSteps(run->t0, run->steps, now());
  if (steps.empty()) return failed(wxErr("no forecast steps"));
  const int k = packThin(box);
  const fs::path dir = wxDir();
  if (auto st = makeDirs(dir.string(), 0755); !st) return failed(wxErr(errText(st.error())));
  std::string prefix;
  {
    std::lock_guard lock(mu);
    const int64_t ns = int64_t(now().utc.time_since_epoch().count()) * 1000;
    // Larger than any number used before, whether the clock stands still or runs backwards, so new
    // grids cannot overwrite those of the pack in use.
    lastPrefix = std::max(ns, lastPrefix + 1);
    prefix = fmt::format("pack-{}", lastPrefix);
  }
  // Sized before the workers start, so they only fill existing slots and no vector moves under
  // another thread.
  for (wxPackStep& s : steps) s.sets.resize(wxPackSets.size());

  std::mutex jobMu;  // guards next, firstErr and the steps' headers
  size_t next = 0;
  std::optional<BErr> firstErr;
  const size_t jobs = steps.size() * wxPackSets.size();
  const auto work = [&] {
    for (;;) {
      size_t job = 0;
      {
        std::lock_guard lock(jobMu);
        // After the first failure no new job is taken; downloads already under way still finish.
        if (firstErr || next == jobs) return;
        job = next++;
      }
      // Jobs number the sets within the steps: with two sets, job 5 is step 2, set 1.
      const size_t i = job / wxPackSets.size(), set = job % wxPackSets.size();
      std::string names;
      for (std::string_view n : wxPackSets[set])
        names += (names.empty() ? "" : ",") + std::string(n);
      const std::map<std::string, std::string> q = {{"n", names},
                                                    {"s", std::to_string(steps[i].s)},
                                                    {"k", std::to_string(k)},
                                                    {"n0", num(box[0])},
                                                    {"s0", num(box[1])},
                                                    {"w0", num(box[2])},
                                                    {"e0", num(box[3])}};
      auto f = wxField(q, wxPackSets[set].size());
      brinmar::Status wrote;
      if (f) wrote = writeSync((dir / gridFile(prefix, i, set)).string(), f->first);
      // Taken only now, so the download and the file write of the four workers run side by side.
      std::lock_guard lock(jobMu);
      if (f && wrote) {
        steps[i].sets[set] = std::move(f->second);
      } else if (!firstErr) {
        firstErr = f ? wxErr(errText(wrote.error())) : f.error();
      }
    }
  };
  {
    // Leaving this block joins the workers. Only after that may firstErr and the steps be read
    // without jobMu and the files be removed.
    std::vector<std::jthread> pool;
    for (int w = 0; w < kWorkers; ++w) pool.emplace_back(work);
  }
  if (firstErr) {
    cleanPack(prefix);
    return failed(*firstErr);
  }

  auto np = std::make_shared<wxPack>(wxPack{
      .run = run->run, .box = box, .steps = std::move(steps), .fetched = now(), .files = prefix});
  std::lock_guard lock(mu);
  // The new index replaces the old one whole before any old grid goes.
  const fs::path idx = dir / "pack.json", tmp = dir / "pack.json.tmp";
  std::error_code ec;
  // Written under a temporary name and then renamed, so a crash in between leaves the old index
  // readable with its grids still present.
  brinmar::Status st = writeSync(tmp.string(), jsonText(Json(*np)));
  if (st) {
    fs::rename(tmp, idx, ec);
    if (ec) st = fail("write_fail", "rename pack.json: " + ec.message());
  }
  if (!st) {
    fs::remove(tmp, ec);
    cleanPack(prefix);
    // Set directly rather than through `failed`, because noteErr would lock mu again while it is
    // held here.
    err = errText(st.error());
    errAt = now();
    return std::unexpected(wxErr(err));
  }
  pack = std::move(np);
  // The cache is keyed by step position alone, so planes of the old pack would otherwise be served
  // for the new one.
  grids.clear();
  err.clear();
  errAt = Time{};
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    // Removes the grids of every other prefix, including names such as "pack-3-1.bin" that carry
    // no number of their own.
    if (name.starts_with("pack-") && name.ends_with(".bin") && !name.starts_with(prefix + "-"))
      fs::remove(e.path(), ec);
  }
  return {};
}

// Returns the planes of one set at pack step `i`, from the cache or read from disk, or null when
// they are not available. The pointer holds only until a later call empties the cache, so use it
// before asking for another grid or look it up again.
const wxPlanes* wxSvc::grid(int i, int set, const wxGridHdr** hdr) {
  if (!pack || i < 0 || size_t(i) >= pack->steps.size()) return nullptr;
  const wxPackStep& st = pack->steps[size_t(i)];
  if (set < 0 || size_t(set) >= st.sets.size()) return nullptr;
  const wxGridHdr& h = st.sets[size_t(set)];
  if (hdr) *hdr = &h;
  const int key = set + 2 * i;
  if (auto it = grids.find(key); it != grids.end()) return &it->second;
  // The header comes from pack.json here, not from a reply just checked, and decodeGrid allocates
  // by its size.
  if (!hdrOK(h, wxPackSets[0].size())) return nullptr;
  auto body = readFile((fs::path(wxDir()) / gridFile(pack->files, size_t(i), size_t(set))).string(),
                       kFieldMax);
  if (!body) return nullptr;
  // The whole cache goes at once when it has outgrown its limit; grids still needed are read again
  // from disk.
  if (grids.size() > kMaxGrids) grids.clear();
  return &(grids[key] = decodeGrid(*body, h));
}

std::optional<std::map<std::string, double>> wxSvc::packSample(const Time& t, double lat,
                                                               double lon) {
  if (!pack || pack->steps.empty()) return std::nullopt;
  const auto& S = pack->steps;
  auto b = bracket(
      S.size(), [&S](size_t i) { return S[i].t; }, t.unixMilli());
  if (!b) return std::nullopt;
  const auto [a, lo, f] = *b;
  std::vector<std::string> names;
  for (const auto& set : wxPackSets)
    for (std::string_view n : set) names.emplace_back(n);
  const auto values = [&](size_t i) {
    std::map<std::string, double> out;
    for (size_t set = 0; set < wxPackSets.size(); ++set) {
      const wxGridHdr* h = nullptr;
      const wxPlanes* g = grid(int(i), int(set), &h);
      if (!g) continue;
      // The planes are used up before the next grid call, which may empty the cache.
      for (const auto& [n, plane] : *g)
        if (auto v = gridAt(plane, isDir(n), lat, lon, *h)) out[n] = *v;
    }
    return out;
  };
  const auto A = values(a);
  // At an exact step time both ends are the same step, so it is sampled once.
  const auto B = lo == a ? A : values(lo);
  const auto getter = [](const std::map<std::string, double>& m) {
    return [&m](const std::string& n) -> std::optional<double> {
      auto it = m.find(n);
      return it == m.end() ? std::nullopt : std::optional(it->second);
    };
  };
  auto out = interpVals(names, getter(A), getter(B), f);
  // No wind means the position is outside the grid or its data, and the pack then counts as having
  // no answer.
  if (!out.contains("u")) return std::nullopt;
  return out;
}

std::optional<WxInfo> wxSvc::At(const Time& t, double lat, double lon) {
  std::lock_guard lock(mu);
  // Only the nearest point is tried. If it is 0.6° away or more, or does not cover the time, the
  // pack answers; a second point is not considered.
  const wxPoint* best = nullptr;
  double bd = 0;
  for (const auto& p : pts) {
    const double d = scaledDist(lat, lon, p->lat, p->lon);
    if (!best || d < bd) {
      best = p.get();
      bd = d;
    }
  }
  WxInfo w;
  if (best && bd < 0.6)
    if (auto v = best->sample(t)) {
      static_cast<WxSample&>(w) = fillSample(*v);
      w.run = best->run;
      w.t = t;
      w.src = "point";
      // A point forecast reports its own position, while the pack, interpolated to the spot,
      // reports the one asked for.
      w.lat = best->lat;
      w.lon = best->lon;
      w.fetched = best->fetched;
      w.source = best->source;
      return w;
    }
  if (auto v = packSample(t, lat, lon)) {
    static_cast<WxSample&>(w) = fillSample(*v);
    w.run = pack->run;
    w.t = t;
    w.src = "pack";
    w.lat = lat;
    w.lon = lon;
    w.fetched = pack->fetched;
    return w;
  }
  return std::nullopt;
}

std::optional<Json> wxSvc::GridJSON(int i) {
  std::lock_guard lock(mu);
  const wxGridHdr* h0 = nullptr;
  // Set 0 decides whether there is a layer at all; without set 1 the layer merely lacks the
  // current.
  if (!grid(i, 0, &h0)) return std::nullopt;
  const wxPlanes* g1 = grid(i, 1, nullptr);
  // Reading the second grid may have emptied the cache: the first is looked up again.
  const wxPlanes* g0 = grid(i, 0, &h0);
  if (!g0) return std::nullopt;
  Json j = jobject(12);
  j["t"] = pack->steps[size_t(i)].t;
  j["la1"] = h0->la1;
  j["lo1"] = h0->lo1;
  j["d"] = h0->d;
  j["nj"] = h0->nj;
  j["ni"] = h0->ni;
  j["run"] = pack->run;
  for (const char* n : {"u", "v", "cu", "cv", "hs"}) {
    const std::vector<float>* plane = nullptr;
    if (auto it = g0->find(n); it != g0->end()) {
      plane = &it->second;
    } else if (g1) {
      if (auto it1 = g1->find(n); it1 != g1->end()) plane = &it1->second;
    }
    if (!plane) continue;
    Json arr = Json::array();
    arr.get_ref<Json::array_t&>().reserve(plane->size());
    for (float v : *plane) {
      if (std::isnan(v)) {
        // JSON has no NaN, so a cell without data is sent as null and the array keeps its nj × ni
        // places.
        arr.push_back(nullptr);
      } else {
        arr.push_back(engRound(2, double(v)));
      }
    }
    j[n] = std::move(arr);
  }
  return j;
}

}  // namespace brinmar
