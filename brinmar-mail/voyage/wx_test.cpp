#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/clock.h"
#include "core/store.h"
#include "nav/nmea.h"
#include "nav/phone.h"
#include "nav/route.h"
#include "platform/files.h"
#include "platform/test_dir.h"
#include "voyage/test_wx.h"
#include "voyage/weather.h"

namespace brinmar {
namespace {
namespace fs = std::filesystem;

const Time kNoon = *parseRFC3339("2026-03-10T12:00:00Z");

class Wx : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDataDirForTest((dir.path() / "data").string());
    setClock(kNoon);
    setBaseURLsForTest("", fake.base());
  }
  void TearDown() override {
    setBaseURLsForTest("", "");
    setClock(Time{});
    resetDataDirForTest("");
  }
  // Every file of the weather folder with its bytes.
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(wxDir(), ec))
      out[e.path().filename().string()] = *readFile(e.path().string());
    return out;
  }
  // A point reply at a position of the test's choosing.
  void replyAt(double lat, double lon) {
    fake.point = [this, lat, lon](double, double) { return fake.pointBody(lat, lon); };
  }

  TestDir dir{"wx"};
  FakeWx fake;
  wxSvc wx;
};

TEST_F(Wx, PointFetchStoresAndReplacesNearPoints) {
  auto p = wx.FetchPoint(51.499, -4.251);
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(fake.queries("/api/wx/point"), std::vector<std::string>{"lat=51.50&lon=-4.25"});
  const std::string name = fmt::format("pt-{}-+051.50-0004.25.json", kNoon.unix());
  auto stored = files();
  ASSERT_TRUE(stored.contains(name)) << stored.begin()->first;
  const Json j = *jsonParse(stored[name]);
  EXPECT_EQ(stored[name].find('\n'), std::string::npos);  // compact
  EXPECT_EQ(j["reqLat"], 51.499);
  EXPECT_EQ(j["reqLon"], -4.251);
  EXPECT_EQ(j["fetched"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(j["lat"], 51.5);

  // A reply 0.005° from the held point replaces it, 0.02° away both stay; across the date line
  // 179.996 and −179.998 are near.
  replyAt(51.505, -4.25);
  ASSERT_TRUE(wx.FetchPoint(51.5, -4.25));
  EXPECT_EQ(wx.Status().points, 1);
  replyAt(51.525, -4.25);
  ASSERT_TRUE(wx.FetchPoint(51.52, -4.25));
  EXPECT_EQ(wx.Status().points, 2);
  replyAt(10, 179.996);
  ASSERT_TRUE(wx.FetchPoint(10, 179.996));
  replyAt(10, -179.998);
  ASSERT_TRUE(wx.FetchPoint(10, -179.998));
  EXPECT_EQ(wx.Status().points, 3);
  EXPECT_FALSE(files().contains(fmt::format("pt-{}-+010.00+0180.00.json", kNoon.unix())));

  // Forty at most: the oldest goes with its file.
  fake.point = nullptr;
  for (int i = 0; i < 38; ++i) ASSERT_TRUE(wx.FetchPoint(-40 + i, 100));
  EXPECT_EQ(wx.Status().points, 40);
  EXPECT_TRUE(files().contains(fmt::format("pt-{}-+051.52-0004.25.json", kNoon.unix())));
  ASSERT_TRUE(wx.FetchPoint(-60, 100));
  EXPECT_EQ(wx.Status().points, 40);
  EXPECT_FALSE(files().contains(fmt::format("pt-{}-+051.52-0004.25.json", kNoon.unix())));
  EXPECT_EQ(files().size(), 40u);
  EXPECT_EQ(wx.Status().lastRun, "test-run");

  // The points come back at the next start, oldest first; a file without times is skipped and
  // stays.
  std::ofstream(fs::path(wxDir()) / "pt-1-+000.00+0000.00.json") << R"({"t":[],"v":{"u":[1]}})";
  wxSvc again;
  again.load();
  EXPECT_EQ(again.Status().points, 40);
  EXPECT_TRUE(fs::exists(fs::path(wxDir()) / "pt-1-+000.00+0000.00.json"));
}

TEST_F(Wx, BadPointRepliesAreRefusedAndNoted) {
  ASSERT_TRUE(wx.FetchPoint(1, 1));
  const auto before = files();
  const std::string good = fake.pointBody(1, 1);
  for (std::string body :
       {std::string("{nope"), std::string(R"({"t":[],"v":{"u":[1]},"lat":1,"lon":1})"),
        std::string(R"({"t":[1],"v":{},"lat":1,"lon":1})"),
        // the position names the file: out of range is refused
        std::string(R"({"t":[1],"v":{"u":[1]},"lat":91,"lon":1})"),
        std::string(R"({"t":[1],"v":{"u":[1]},"lat":1,"lon":1e999})")}) {
    fake.point = [body](double, double) { return body; };
    auto p = wx.FetchPoint(1, 1);
    ASSERT_FALSE(p) << body;
    EXPECT_EQ(p.error().code, "wx_net");
    EXPECT_EQ(p.error().detail, "bad forecast reply");
  }
  WxStatus st = wx.Status();
  EXPECT_EQ(st.err, "bad forecast reply");
  EXPECT_EQ(st.errAt, kNoon);
  EXPECT_EQ(st.points, 1);
  EXPECT_EQ(files(), before);
  fake.status = 503;
  EXPECT_EQ(wx.FetchPoint(1, 1).error().detail, "HTTP 503");
  EXPECT_EQ(wx.Status().err, "HTTP 503");
  // A base address with trailing slashes asks the same.
  fake.status = 200;
  fake.point = nullptr;
  setBaseURLsForTest("", fake.base() + "//");
  ASSERT_TRUE(wx.FetchPoint(2, 2));
  EXPECT_EQ(fake.log.back().first, "/api/wx/point");
  EXPECT_EQ(wx.Status().err, "");
}

TEST_F(Wx, NearPointCoversTime) {
  ASSERT_TRUE(wx.FetchPoint(50, 10));
  const Time t = kNoon.add(std::chrono::hours(24));
  EXPECT_TRUE(wx.havePointNear(t, 50.3, 10));
  EXPECT_FALSE(wx.havePointNear(t, 50.4, 10));
  EXPECT_FALSE(wx.havePointNear(kNoon.add(std::chrono::hours(200)), 50, 10));  // past its last time
  setClock(kNoon.add(std::chrono::hours(3)));
  EXPECT_TRUE(wx.havePointNear(t, 50, 10));
  setClock(kNoon.add(std::chrono::hours(3) + std::chrono::seconds(1)));
  EXPECT_FALSE(wx.havePointNear(t, 50, 10));
}

TEST_F(Wx, ConfigAndReset) {
  EXPECT_TRUE(wx.SetConfig(true));
  EXPECT_EQ(*readFile((fs::path(dataDir()) / "wx.json").string()), "{\n  \"off\": true\n}");
  ASSERT_TRUE(wx.FetchPoint(1, 1));
  ASSERT_TRUE(wx.FetchPack({62, 38, -25, 5}));
  wx.reset();
  const WxStatus st = wx.Status();
  EXPECT_FALSE(st.off);
  EXPECT_EQ(
      jsonText(Json(st)),
      R"({"off":false,"points":0,"lastAt":"0001-01-01T00:00:00Z","packAt":"0001-01-01T00:00:00Z",)"
      R"("box":[0,0,0,0],"steps":[],"errAt":"0001-01-01T00:00:00Z"})");
  EXPECT_FALSE(fs::exists(wxDir()));
  // The switched-on setting is stored: a restart keeps it on.
  wxSvc again;
  again.load();
  EXPECT_FALSE(again.Config());
}

TEST(WxPack, BoxStepsAndThinning) {
  struct Case {
    std::vector<std::pair<double, double>> wps;
    std::optional<std::pair<double, double>> ship;
    std::array<double, 4> box;
  };
  const Case cases[] = {
      {{}, std::pair{50.0, -10.0}, {62, 38, -25, 5}},
      {{{50, -5}, {40, -70}}, std::nullopt, {53, 37, -73, -2}},
      {{{35, 170}, {40, -170}}, std::nullopt, {43, 32, 167, 193}},
      {{}, std::pair{88.0, 0.0}, {89, 76, -15, 15}},
      {{{0, -170}, {0, -10}, {0, 150}}, std::nullopt, {3, -3, -180, 180}},
      // the ship is moved against the first waypoint
      {{{35, 170}, {40, -170}}, std::pair{38.0, -175.0}, {43, 32, 167, 193}},
  };
  for (const Case& c : cases) {
    Route r;
    for (auto [la, lo] : c.wps) r.wps.push_back({.lat = la, .lon = lo});
    auto b = packBox(c.wps.empty() ? nullptr : &r, c.ship.has_value(), c.ship ? c.ship->first : 0,
                     c.ship ? c.ship->second : 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, c.box) << jsonText(Json(*b));
  }
  EXPECT_FALSE(packBox(nullptr, false, 0, 0));

  std::vector<int> h;
  for (int x = 0; x <= 240; x += 3) h.push_back(x);
  const Time day = *parseRFC3339("2026-03-10T00:00:00Z");
  const auto at = [&](const char* hhmm) {
    return packSteps(day.unixMilli(), h, *parseRFC3339(std::string("2026-03-10T") + hhmm + ":00Z"));
  };
  const auto s5 = at("05:00");
  ASSERT_EQ(s5.size(), 14u);
  EXPECT_EQ(s5[0].s, 2);
  EXPECT_EQ(s5[7].s, 16);
  EXPECT_EQ(s5[8].s, 20);
  EXPECT_EQ(s5[13].s, 40);
  EXPECT_EQ(s5[13].t, day.unixMilli() + 120 * 3600000LL);
  EXPECT_EQ(at("02:00").size(), 15u);
  EXPECT_EQ(at("03:00").front().s, 0);
  EXPECT_EQ(at("04:00").front().s, 2);
  EXPECT_TRUE(packSteps(day.unixMilli(), {3, 9}, day).empty());
  const auto now0 =
      packSteps(day.unixMilli(), {54, 60}, day);  // hour 54 beyond 48 h is not 12-hourly
  ASSERT_EQ(now0.size(), 1u);
  EXPECT_EQ(now0[0].s, 1);

  EXPECT_EQ(packThin({62, 38, -25, 5}), 1);
  EXPECT_EQ(packThin({16, 0, 0, 71}), 2);
  EXPECT_EQ(packThin({46, 0, 0, 176}), 4);
  EXPECT_EQ(packThin({89, -89, -180, 180}), 8);
}

TEST_F(Wx, PackDownloadInstallsAndFailuresKeepTheOldPack) {
  ASSERT_TRUE(wx.FetchPoint(0, 0));
  ASSERT_TRUE(wx.FetchPack({62, 38, -25, 5}));
  EXPECT_EQ(fake.queries("/api/wx/run").size(), 1u);
  const auto fields = fake.queries("/api/wx/field");
  ASSERT_EQ(fields.size(), 30u);
  EXPECT_EQ(std::count(fields.begin(), fields.end(),
                       "e0=5&k=1&n=u%2Cv%2Cgust%2Chs&n0=62&s=4&s0=38&w0=-25"),
            1);
  EXPECT_EQ(std::count(fields.begin(), fields.end(),
                       "e0=5&k=1&n=cu%2Ccv%2Cswh%2Cswd&n0=62&s=44&s0=38&w0=-25"),
            1);
  WxStatus st = wx.Status();
  EXPECT_EQ(st.packRun, "test-run");
  EXPECT_EQ(st.packAt, kNoon);
  EXPECT_EQ(st.box, (std::array<double, 4>{62, 38, -25, 5}));
  EXPECT_EQ(st.steps.size(), 15u);
  auto held = files();
  size_t grids = 0;
  for (const auto& [n, _] : held) grids += n.starts_with("pack-") && n.ends_with(".bin");
  EXPECT_EQ(grids, 30u);
  EXPECT_EQ(held.size(), 32u);  // and pack.json and the point

  auto w = wx.At(kNoon.add(std::chrono::hours(1)), 50, -10);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->src, "pack");
  EXPECT_EQ(w->windFrom, 270);
  EXPECT_EQ(w->windKn, 9.7);
  EXPECT_EQ(w->hs, 1.5);
  EXPECT_EQ(w->curSet, 90);
  EXPECT_EQ(w->swellDir, "E");
  EXPECT_EQ(w->douglas, 4);

  // Each failure leaves every file as it was, and the old pack still answers.
  struct Bad {
    std::function<void()> set;
    std::string err;
  } bad[] = {
      {[&] { fake.nj0 = 0; }, "bad field header"},
      {[&] { fake.nj0 = 1 << 21; }, "bad field header"},  // over the cap before any read
      {[&] { fake.shortBody = true; }, "bad field size"},
      {[&] { fake.header = "nope"; }, "bad field header"},
      // five planes where four were asked for; a spacing of 0
      {[&] { fake.header = R"({"d":1,"nj":1,"ni":1,"names":["a","b","c","d","e"]})"; },
       "bad field header"},
      {[&] { fake.header = R"({"d":0,"nj":1,"ni":1,"names":["u"]})"; }, "bad field header"},
      {[&] {
         fake.hours = {3, 9};
       },
       "no forecast steps"},
      {[&] { fake.status = 503; }, "HTTP 503"},
  };
  for (const Bad& b : bad) {
    fake.nj0 = -1;
    fake.shortBody = false;
    fake.header.clear();
    b.set();
    auto r = wx.FetchPack({62, 38, -25, 5});
    ASSERT_FALSE(r) << b.err;
    EXPECT_EQ(r.error().code, "wx_net");
    EXPECT_EQ(r.error().detail, b.err);
    EXPECT_EQ(wx.Status().err, b.err);
    EXPECT_EQ(files(), held) << b.err;
    EXPECT_TRUE(wx.At(kNoon, 50, -10));
  }
  fake.status = 200;
  fake.header.clear();
  fake.hours = {12, 18};

  // An index that cannot be replaced keeps the old pack and its grids.
  fs::remove(fs::path(wxDir()) / "pack.json");
  fs::create_directories(fs::path(wxDir()) / "pack.json" / "x");
  ASSERT_FALSE(wx.FetchPack({62, 38, -25, 5}));
  EXPECT_EQ(wx.Status().steps.size(), 15u);
  EXPECT_TRUE(wx.At(kNoon, 50, -10));
  fs::remove_all(fs::path(wxDir()) / "pack.json");

  // The next download replaces the grids only once its index is in place; a restart reads it.
  ASSERT_TRUE(wx.FetchPack({62, 38, -25, 5}));
  EXPECT_EQ(wx.Status().steps.size(), 2u);
  held = files();
  EXPECT_EQ(held.size(), 6u);
  wxSvc again;
  again.load();
  EXPECT_EQ(again.Status().steps.size(), 2u);
  EXPECT_TRUE(again.At(kNoon, 50, -10));
}

TEST_F(Wx, GridJSONRoundsAndMarksMissing) {
  fake.scaleOf = 1000;
  fake.value = {{"u", 2.346}, {"v", 0}, {"hs", -32.768}, {"cu", 0.1}};
  fake.hours = {12};
  ASSERT_TRUE(wx.FetchPack({1, 0, 0, 1}));
  auto j = wx.GridJSON(0);
  ASSERT_TRUE(j);
  EXPECT_EQ((*j)["nj"], 3);
  EXPECT_EQ((*j)["ni"], 3);
  EXPECT_EQ((*j)["d"], 0.5);
  EXPECT_EQ((*j)["run"], "test-run");
  EXPECT_EQ((*j)["u"][0], 2.35);
  EXPECT_TRUE((*j)["hs"][8].is_null());
  EXPECT_EQ((*j)["cu"][4], 0.1);  // from the second set
  EXPECT_EQ((*j)["cv"][4], 0);
  EXPECT_FALSE(j->contains("gust"));
  EXPECT_FALSE(wx.GridJSON(1));
  EXPECT_FALSE(wx.GridJSON(-1));
}

TEST(WxSampling, GridDecodeAndInterpolation) {
  wxGridHdr h{.la1 = 10, .lo1 = 20, .d = 1, .nj = 2, .ni = 2, .names = {"x"}, .missing = -32768};
  std::vector<float> p = {0, 10, 20, 30};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    double lat, lon;
    std::vector<float> plane;
    std::optional<double> want;
  } cases[] = {
      {9.75, 20.5, p, 10},
      {9.75, 20.5, {0, 10, 20, nan}, 6.25 / 0.875},
      {10.6, 20, p, std::nullopt},  // 0.6 cell above the first row
      {10.5, 21, p, 10},            // half a cell above takes the first row
      {9, 21.5, p, 30},
      {9, 21.6, p, std::nullopt},
      {9.5, 20.5, {nan, nan, nan, 30}, 30},
      {10, 20, {nan, 1, 1, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto v = gridAt(c.plane, false, c.lat, c.lon, h);
    ASSERT_EQ(v.has_value(), c.want.has_value()) << c.lat << " " << c.lon;
    if (v) {
      EXPECT_NEAR(*v, *c.want, 1e-9) << c.lat << " " << c.lon;
    }
  }
  // A global grid runs from its last column into the first.
  wxGridHdr g{.la1 = 0, .lo1 = 0, .d = 0.5, .nj = 1, .ni = 720};
  std::vector<float> ring(720, 0);
  ring[719] = 10;
  ring[0] = 20;
  EXPECT_NEAR(*gridAt(ring, false, 0, 359.9, g), 18, 1e-4);
  EXPECT_NEAR(*gridAt(ring, false, 0, -0.1, g), 18, 1e-4);
  // Angles average as vectors.
  EXPECT_NEAR(std::remainder(*gridAt({350, 10, 350, 10}, true, 10, 20.5, h), 360), 0, 1e-9);
  EXPECT_FALSE(gridAt({1, 2, 3}, false, 10, 20, h));  // a plane shorter than the grid

  // Raw values: little-endian, scaled, missing marked; a short body gives its complete planes.
  const std::string body("\x2a\x09\x00\x80\x7b\x00\x01\x00\x05", 9);
  const wxPlanes d = decodeGrid(
      body, {.nj = 1, .ni = 2, .names = {"a", "b", "c"}, .scale = {1000, 0}, .missing = -32768});
  ASSERT_EQ(d.size(), 2u);
  EXPECT_FLOAT_EQ(d.at("a")[0], 2.346f);
  EXPECT_TRUE(std::isnan(d.at("a")[1]));
  EXPECT_EQ(d.at("b")[0], 123);  // scale 0 reads as 1
  EXPECT_EQ(d.at("b")[1], 1);
}

TEST(WxSampling, ValuesForPeople) {
  const double kn = 1.943844;
  auto s = fillSample({{"u", 5}, {"v", 0}});
  EXPECT_EQ(s.windFrom, 270);
  EXPECT_EQ(s.windKn, 9.7);
  EXPECT_EQ(s.bf, 3);
  EXPECT_EQ(s.windDir, "W");
  EXPECT_FALSE(s.hs);
  EXPECT_FALSE(s.douglas);
  s = fillSample({{"u", 0}, {"v", -5}});
  EXPECT_EQ(s.windFrom, 0);
  EXPECT_EQ(s.windDir, "N");
  s = fillSample({{"u", 0}, {"v", -0.4 / kn}});
  EXPECT_EQ(s.bf, 0);
  EXPECT_EQ(s.windDir, "CALM");
  // The compass name follows the unrounded direction.
  const double r = std::numbers::pi * 11.3 / 180;
  s = fillSample({{"u", -std::sin(r)}, {"v", -std::cos(r)}});
  EXPECT_EQ(s.windFrom, 11);
  EXPECT_EQ(s.windDir, "NNE");

  const std::pair<double, int> bf[] = {{0, 0},    {0.4, 0},  {0.5, 1},   {3.4, 1}, {10.4, 3},
                                       {10.5, 4}, {16.4, 4}, {63.4, 11}, {64, 12}, {90, 12}};
  for (auto [k, f] : bf) EXPECT_EQ(beaufort(k), f) << k;
  const std::pair<double, int> dg[] = {{-1, 0},   {0, 0},   {0.1, 1}, {0.11, 2},
                                       {1.25, 3}, {2.6, 5}, {14, 8},  {14.1, 9}};
  for (auto [m, n] : dg) EXPECT_EQ(douglasOf(m), n) << m;
  EXPECT_EQ(fillSample({{"hs", 3}}).douglas, 5);
  EXPECT_EQ(fillSample({{"hs", 3}, {"wvh", 0.1}}).douglas, 1);

  s = fillSample({{"cu", 0.5}, {"cv", 0}, {"swd", 200.4}, {"gust", 10}, {"tcdc", 55.5}});
  EXPECT_EQ(s.curSet, 90);
  EXPECT_EQ(s.curKn, 1);
  EXPECT_EQ(s.swellFrom, 200);
  EXPECT_EQ(s.swellDir, "SSW");
  EXPECT_EQ(s.gustKn, 19.4);
  EXPECT_EQ(s.cloud, 56);
  EXPECT_EQ(jsonText(Json(fillSample({}))).find("windDir"), std::string::npos);

  const struct {
    double from, course;
    const char *rel, *side;
  } rw[] = {{350, 10, "head", ""},        {100, 10, "beam", "stbd"},   {320, 10, "bow", "port"},
            {300, 10, "beam", "port"},    {190, 10, "following", ""},  {32.5, 10, "bow", "stbd"},
            {167.5, 10, "following", ""}, {150, 10, "quarter", "stbd"}};
  for (const auto& c : rw) {
    auto [rel, side] = relWind(c.from, c.course);
    EXPECT_EQ(rel, c.rel) << c.from;
    EXPECT_EQ(side, c.side) << c.from;
  }
}

TEST(WxSampling, PointInTime) {
  wxPoint p{.t = {0, 3600000, 7200000},
            .v = {{"dp", {350, 10, std::nullopt}}, {"hs", {1, 2, std::nullopt}}, {"x", {5}}}};
  auto at = [&](int64_t ms) { return p.sample(Time::fromUnixMilli(ms)); };
  EXPECT_FALSE(at(-1));
  EXPECT_FALSE(at(7200001));
  auto v = at(1800000);
  ASSERT_TRUE(v);
  EXPECT_NEAR(std::remainder(v->at("dp"), 360), 0, 1e-9);  // not 180
  EXPECT_DOUBLE_EQ(v->at("hs"), 1.5);
  EXPECT_EQ(v->at("x"), 5);  // only at the earlier step: kept up to halfway
  EXPECT_FALSE(at(1900000)->contains("x"));
  v = at(3600000);  // a step's own time uses it alone
  EXPECT_EQ(v->at("hs"), 2);
  EXPECT_EQ(v->size(), 2u);
  EXPECT_EQ(at(5400000)->at("hs"), 2);
  EXPECT_EQ(at(5500000)->size(), 0u);
}

TEST_F(Wx, AtTakesANearPointBeforeThePack) {
  ASSERT_TRUE(wx.FetchPack({62, 38, -25, 5}));
  EXPECT_FALSE(wx.At(kNoon, 0, 0));  // outside the pack
  replyAt(50.59, -10);
  ASSERT_TRUE(wx.FetchPoint(50.59, -10));
  auto w = wx.At(kNoon, 50, -10);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->src, "point");
  EXPECT_EQ(w->lat, 50.59);
  EXPECT_EQ(w->run, "test-run");
  EXPECT_EQ(jsonText(Json(*w)).find("\"source\""), std::string::npos);
  replyAt(47.4, -10);
  ASSERT_TRUE(wx.FetchPoint(47.4, -10));
  w = wx.At(kNoon, 48, -10);
  EXPECT_EQ(w->src, "pack");
  EXPECT_EQ(w->lat, 48);
  // A near point whose times do not cover t falls back to the pack.
  w = wx.At(kNoon.add(-std::chrono::hours(12) - std::chrono::minutes(1)), 50.5, -10);
  EXPECT_FALSE(w);  // before both
  w = wx.At(kNoon.add(std::chrono::hours(110)), 50.59, -10);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->src, "pack");
}

TEST(WxShip, MeasuredWind) {
  setClock(kNoon);
  NavFix f{.lat = 1, .lon = 2, .windDir = 20.4, .windKn = 5.04, .windAt = kNoon};
  auto w = anemoWx(f, "gps");
  ASSERT_TRUE(w);
  EXPECT_EQ(jsonText(Json(*w)).substr(0, 40), R"({"windFrom":20,"windKn":5,"bf":2,"windDi)");
  EXPECT_EQ(w->windDir, "NNE");
  EXPECT_EQ(w->src, "anemometer");
  EXPECT_EQ(w->source, "gps");
  f.windKn = 0.3;
  EXPECT_EQ(anemoWx(f, "gps")->windDir, "CALM");
  f.windAt = kNoon.add(-std::chrono::minutes(16));
  EXPECT_FALSE(anemoWx(f, "gps"));
  f.windAt = kNoon;
  f.windDir.reset();
  EXPECT_FALSE(anemoWx(f, "gps"));
  setClock(Time{});
}

}  // namespace
}  // namespace brinmar

namespace brinmar {
namespace {

// scipy's RegularGridInterpolator (linear) on the same full grid agrees with gridAt.
TEST(WxSampling, GridAgreesWithScipy) {
  TestDir d("wxgrid");
  const wxGridHdr h{.la1 = 60, .lo1 = -30, .d = 0.5, .nj = 41, .ni = 81};
  std::mt19937 rng(65);
  std::uniform_real_distribution<float> val(-20, 20);
  std::vector<float> plane(size_t(h.nj * h.ni));
  for (float& v : plane) v = val(rng);
  std::ofstream grid(d / "grid.txt");
  for (float v : plane) grid << fmt::format("{:.9g}\n", v);
  grid.close();
  std::uniform_real_distribution<double> lat(40, 60), lon(-30, 10);
  std::vector<std::pair<double, double>> pts(10000);
  std::ofstream at(d / "points.txt");
  for (auto& [la, lo] : pts) {
    la = lat(rng);
    lo = lon(rng);
    at << fmt::format("{:.17g} {:.17g}\n", la, lo);
  }
  at.close();
  std::ofstream(d / "check.py") << R"(import sys
import numpy as np
from scipy.interpolate import RegularGridInterpolator
v = np.loadtxt(sys.argv[1]).reshape(41, 81)[::-1]  # rows northward for the ascending axis
lats = 60 - 0.5 * np.arange(41)[::-1]
lons = -30 + 0.5 * np.arange(81)
f = RegularGridInterpolator((lats, lons), v)
np.savetxt(sys.argv[3], f(np.loadtxt(sys.argv[2])), fmt="%.12g")
)";
  const std::string cmd = fmt::format("/usr/bin/python3 {} {} {} {}", (d / "check.py").string(),
                                      (d / "grid.txt").string(), (d / "points.txt").string(),
                                      (d / "want.txt").string());
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "python3-scipy is needed (scripts/install-deps)";
  std::ifstream want(d / "want.txt");
  double worst = 0;
  for (const auto& [la, lo] : pts) {
    double w = 0;
    ASSERT_TRUE(want >> w);
    worst = std::max(worst, std::abs(*gridAt(plane, false, la, lo, h) - w));
  }
  EXPECT_LT(worst, 1e-5);
}

}  // namespace
}  // namespace brinmar
