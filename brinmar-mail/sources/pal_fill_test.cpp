#include "sources/pal_fill.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/clock.h"
#include "core/routes_test_util.h"
#include "core/state.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "nav/phone.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/test_env.h"
#include "sources/pal_standin.h"
#include "sources/server_sources.h"
#include "voyage/test_wx.h"
#include "voyage/weather.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The one moment the tests hang on: positions are logged at it, earlier PAL4 logs are given as
// offsets from it, and the page's form shows it as text. It is a Wednesday, as the browser-style
// date below needs.
const Time kLog = Time::fromCivil(2025, 3, 5, 12, 0, 0);

TEST(PalFill, DegreesMinutesAndLogTimes) {
  // 0.99999 of a degree is 59.9994 minutes, which rounds to 60.0 at one decimal and so becomes one
  // more degree and 0.0.
  EXPECT_EQ(palDegMin(-33.99999), std::make_pair(34, 0.0));
  EXPECT_EQ(palDegMin(12.5), std::make_pair(12, 30.0));
  // 0.01 degree is 0.6 minutes. The sign is lost here, since the hemisphere goes into a cell of
  // its own.
  EXPECT_EQ(palDegMin(-0.01), std::make_pair(0, 0.6));
  // A case without a wanted time expects the error.
  struct Case {
    std::string_view in;
    std::optional<Time> want;
  };
  // The browser form needs its first 24 characters, up to the last digit of the seconds, so a text
  // of 23 must fail. A day the month does not have and a month name that is not English fail too.
  const Case cases[] = {
      {" 05-Mar-2025 12:00 ", kLog},
      {"Wed Mar 05 2025 12:00:00 GMT+0000 (Coordinated Universal Time)", kLog},
      {"Wed Mar 05 2025 12:00:0", std::nullopt},  // 23 characters
      {"31-Feb-2025 12:00", std::nullopt},
      {"05-Mrz-2025 12:00", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    auto t = palFormTime(c.in);
    if (!c.want) {
      ASSERT_FALSE(t);
      EXPECT_EQ(t.error().code, "pal_fill");
      // The error carries the text after trimming, not as it was passed.
      EXPECT_EQ(t.error().detail, std::string(trimSpace(c.in)));
      continue;
    }
    ASSERT_TRUE(t) << t.error().text();
    EXPECT_EQ(*t, *c.want);
  }
}

class PalNoon : public RouteTest {
 protected:
  // The position log is changed under app->mu. A failed ASSERT leaves only this helper, so the
  // calling test goes on with its own checks.
  void log(double lat, double lon, const std::string& src = "") {
    std::lock_guard lock(app->mu);
    auto rs = navd(*app)->gps->AddBatch({{.t = kLog, .lat = lat, .lon = lon, .src = src}});
    ASSERT_EQ(rs.size(), 1u);
    ASSERT_TRUE(rs[0].added) << rs[0].reason;
  }
  static PALVoyage prev(double lat, double lon, const Time& at) {
    return PALVoyage{.logUtc = at, .lat = lat, .lon = lon};
  }
  // Gives only four values, so the test can see what happens to the absent ones. 1.26 and 1013.4
  // are chosen to show the rounding to 1.3 and 1013.
  static std::optional<PALWx> wind(const Time&, double, double) {
    return PALWx{.windKn = 15, .windFrom = 270, .waveH = 1.26, .mslp = 1013.4};
  }
};

TEST_F(PalNoon, PositionRunAndWeather) {
  setClock(kLog.add(2h));
  // With no fix stored there is nothing to reckon from, and the single note shows that the weather
  // is not reported either, although a source was passed.
  EXPECT_EQ(palNoonValues(*app, kLog, std::nullopt, wind).notes,
            std::vector<std::string>{"pos_none"});
  log(-33.99999, 18.5);
  // 24 h since a log 240 NM to the north: 10 kn, course 180.
  PALNoon v = palNoonValues(*app, kLog, prev(-29.99999, 18.5, kLog.add(-24h)), wind);
  // 33.99999 degrees south lands in the cells as 34 degrees, 0.0 minutes and S: the carry seen
  // above, with the sign turned into a letter.
  const Json& d = v.grids["#DistanceValues_grid"];
  EXPECT_EQ(d["Latitude Degree"], 34);
  EXPECT_EQ(d["Latitude Minutes"], 0.0);
  EXPECT_EQ(d["Latitude Direction"], "S");
  EXPECT_EQ(d["Longitude Direction"], "E");
  EXPECT_EQ(d["DOG_dCnt"], 240.0);
  EXPECT_EQ(v.grids["#TimeValues_grid"]["Slng_dCnt"], 24.0);
  EXPECT_EQ(v.grids["#LogBookPW-grid"]["SOG"], 10.0);
  EXPECT_EQ(v.grids["#LogBookPW-grid"]["HEAD"], 180.0);
  EXPECT_EQ(v.grids["#LogBookPW-grid"]["Hwv"], 1.3);
  EXPECT_EQ(v.grids["#LogBookPW-grid"]["pair"], 1013.0);
  // The sample has no sea temperature, and an absent value gives no key at all rather than a null
  // or a zero.
  EXPECT_FALSE(v.grids["#LogBookPW-grid"].contains("Tsw"));
  // Only the last nine characters are compared, as they name the source of the position.
  EXPECT_EQ(
      v.values["pos"].get<std::string>().substr(v.values["pos"].get<std::string>().size() - 9),
      " (gpslog)");
  EXPECT_EQ(v.values["dist"], "240.0 NM / 24.0 h = 10.0 kn, 180°");
  EXPECT_EQ(v.values["wx"], "wind 15 kn from 270°");
  EXPECT_EQ(v.notes, std::vector<std::string>{"wx_forecast"});

  // No run: 49 h back, over 30 kn, or a log at or after the time.
  for (const PALVoyage& p : {prev(-29.99999, 18.5, kLog.add(-49h)), prev(-20, 18.5, kLog.add(-24h)),
                             prev(-33, 18.5, kLog)}) {
    // From 20 to 34 degrees south is 840 NM, or 35 kn over 24 h, so that log is refused for speed.
    // The null weather function is accepted and shows up as the note wx_none.
    v = palNoonValues(*app, kLog, p, nullptr);
    EXPECT_FALSE(v.grids["#DistanceValues_grid"].contains("DOG_dCnt"));
    EXPECT_FALSE(v.grids["#LogBookPW-grid"].contains("SOG"));
    EXPECT_FALSE(v.values.contains("dist"));
    EXPECT_EQ(v.notes, std::vector<std::string>{"wx_none"});
  }
}

// The daily-log page: our own jQuery and grid stand-ins with `dataSource` rows and a setter,
// and a view model with `headerData`; setup(v) draws "nogrid", "norows" or the grids.
const char* kDailyLog = R"HTML(<!doctype html><html><head><title>Daily Log</title></head>
<body data-bind="with: vm"><div id="root"></div><script>
const grids = {};
function row(o) { o.set = function (k, v) { this[k] = v; this.dirty = true; }; return o; }
window.jQuery = function (sel) { return {data: (k) => (k === 'kendoGrid' ? grids[sel] : undefined)}; };
const vm = {headerData: () => ({logtypecode: 'NOON', dateUTC: '05-Mar-2025 12:00'}), logId: 'L1'};
window.ko = {contextFor: () => ({$data: {}, $root: vm, $parents: []})};
function grid(id, rows) {
  const el = document.createElement('div'); el.id = id.slice(1); document.getElementById('root').appendChild(el);
  grids[id] = {dataSource: {data: () => rows}, refresh() { this.refreshed = true; }};
}
window.setup = function (v) {
  for (const k of Object.keys(grids)) delete grids[k];
  document.getElementById('root').textContent = '';
  if (v === 'nogrid') return;
  if (v === 'norows') return grid('#DistanceValues_grid', []);
  grid('#DistanceValues_grid', [
    row({symbol: 'Latitude Degree', paramValue: 0}), row({symbol: 'Latitude Minutes', paramValue: ''}),
    row({symbol: 'Latitude Direction', paramValue: null}), row({variable: 'Longitude Degree'}),
    row({name: 'Longitude Minutes', value: ''}), row({symbol: 'Longitude Direction', isEnable: 'N'}),
    row({symbol: 'DOG_dCnt'})]);
  grid('#TimeValues_grid', [row({symbol: 'Slng_dCnt', paramValue: ' '})]);
};
window.cells = () => JSON.stringify(Object.fromEntries(Object.entries(grids).map(([id, g]) =>
  [id, g.dataSource.data().map((r) => [r.symbol || r.variable || r.name, r.paramValue === undefined ? null : r.paramValue, r.value])])));
setup('grids');
</script></body></html>)HTML";

// Finds the browser through the command lines in /proc, since the test holds no process handle.
// Arguments there end in a NUL byte, and including it in the search stops a profile path from
// matching a longer one that begins the same way.
void endBrowser(const std::string& profile) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "cmdline");
    std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (cmd.find("--user-data-dir=" + profile + '\0') == std::string::npos) continue;
    const int pid = std::stoi(name);
    // Only a process that leads its group is signalled, and the negative pid reaches the entire
    // group, so the browser's child processes end with it.
    if (::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
  }
}

class PalFillBrowser : public RouteTest {
 protected:
  // Directories are redirected and pal_data.json is written before the service is made. The run
  // expected later is measured from the voyage in that file, as no read in the test delivers
  // another.
  void SetUp() override {
    env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
    resetDataDirForTest((dir.path() / "data").string());
    // The last PAL4 log: 24 h before, 240 NM to the north.
    fs::create_directories(dir.path() / "data");
    ASSERT_TRUE(
        writeSync((dir.path() / "data" / "pal_data.json").string(),
                  R"({"at":"2025-03-05T06:00:00Z","voyage":{"logUtc":"2025-03-04T12:00:00Z",)"
                  R"("lat":-29.99999,"lon":18.5}})"));
    svc = std::make_unique<palSvc>();
    setPalForTest(svc.get());
    RouteTest::SetUp();
    setClock(kLog.add(2h));
  }
  // The app goes first, while the service it may still use is alive. The global pointer is cleared
  // before the service is destroyed, so it never points at a dead object.
  void TearDown() override {
    RouteTest::TearDown();
    setPalForTest(nullptr);
    svc.reset();
    setBaseURLsForTest("", "");
  }
  EnvGuard env;
  PalStandIn pal;
  std::unique_ptr<palSvc> svc;
};

// Debian's chromium as the driven browser, the daily-log page on the PAL4 stand-in.
TEST_F(PalFillBrowser, OpensReadsAndFillsOnlyEmptyCells) {
  const std::string exe = findProgram("chromium");
  if (exe.empty()) GTEST_SKIP() << "chromium is not installed";
  env.set("BRINMAR_BROWSER", exe);
  env.set("BRINMAR_BROWSER_ARGS", "--headless=new --no-sandbox --disable-gpu");
  // A destructor ends the browser because a failed ASSERT returns from the test early, and code at
  // the end would then be passed over.
  struct End {
    std::string p;
    ~End() { endBrowser(p); }
  } end{data + "/sources-browser"};
  pal.srv.Get(std::string(kPalLogPath), [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kDailyLog, "text/html");
  });
  // With no system chosen yet the route must refuse, so this has to come before the next call.
  EXPECT_EQ(errCode("POST", "/api/pms/fill", R"({"step":"open"})"), "pms_nodirect");
  json("POST", "/api/pms", R"({"system":"pal4"})");
  // Signed in; the read that follows is refused (PAL4 answers nothing) and the last log stays.
  call("POST", "/api/pms",
       R"({"login":{"base":")" + pal.base() + R"(","user":")" + pal.user + R"(","pass":")" +
           pal.pass + R"(","mode":"seafarer"}})");

  // Wind 15 kn from the west at the ship's place and time.
  FakeWx wx;
  // Samples run every 3 h from 12 h before the log time, so the log time falls exactly on the one
  // at h = 12 and needs no interpolation.
  wx.t0 = kLog.add(-12h).unixMilli();
  // Wind components are in metres per second: 15 kn divided by 1.943844 is about 7.72. A positive
  // u with v at zero blows toward the east, which is wind from 270 degrees.
  wx.point = [&wx](double lat, double lon) {
    Json t = Json::array(), u = Json::array(), v = Json::array();
    for (int h = 0; h <= 48; h += 3) {
      t.push_back(wx.t0 + int64_t(h) * 3600000);
      u.push_back(15 / 1.943844);
      v.push_back(0);
    }
    return Json{{"run", "r"}, {"t", t}, {"lat", lat}, {"lon", lon}, {"v", {{"u", u}, {"v", v}}}}
        .dump();
  };
  setBaseURLsForTest("", wx.base());
  wxSvc* w = nullptr;
  {
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(navd(*app)->gps->AddBatch({{.t = kLog, .lat = -33.99999, .lon = 18.5}})[0].added);
    w = &wxOf(*app);
  }
  // Called after the lock is released. The forecast has to be fetched before the fill, which only
  // asks for a sample at a time and place.
  ASSERT_TRUE(w->FetchPoint(-33.99999, 18.5));

  Json r = json("POST", "/api/pms/fill", R"({"step":"open"})");
  EXPECT_EQ(r["need"], "type");
  auto drv = srcDriverOf(*s);
  auto pages = drv->Pages();
  ASSERT_TRUE(pages);
  std::string tab;
  for (const srcPage& p : *pages)
    if (p.url == pal.base() + std::string(kPalLogPath)) tab = p.id;
  ASSERT_FALSE(tab.empty());
  // The page's load event first: a loaded machine may still be fetching it.
  bool up = false;
  for (int i = 0; i < 20 && !up; ++i)  // a run in the blank page it leaves fails: again
    up = bool(drv->Eval(tab,
                        "new Promise((r) => location.href !== 'about:blank' && "
                        "document.readyState === 'complete' ? r('{}') : "
                        "addEventListener('load', () => r('{}')))",
                        60s));
  ASSERT_TRUE(up);
  // Redraws the page in one of its states. The trailing '{}' gives the script a string as its
  // value, where setup itself returns undefined.
  const auto variant = [&](const char* v) {
    ASSERT_TRUE(drv->Eval(tab, std::string("setup('") + v + "'); '{}'", 5s));
  };

  // A page without grids is reported as a missing login, while a grid without rows means that no
  // log type has been chosen.
  variant("nogrid");
  EXPECT_EQ(json("POST", "/api/pms/fill", R"({"step":"fill"})")["need"], "login");
  variant("norows");
  EXPECT_EQ(json("POST", "/api/pms/fill", R"({"step":"fill"})")["need"], "type");
  variant("grids");
  std::vector<std::string> logged;
  std::mutex logMu;
  // The sink can be called from another thread than the test's, hence the mutex around the shared
  // vector.
  setLogSink([&](std::string_view m) {
    std::lock_guard lock(logMu);
    logged.emplace_back(m);
  });
  r = json("POST", "/api/pms/fill", R"({"step":"fill"})");
  // Taken out before the checks, as the sink refers to local variables of this test.
  setLogSink(nullptr);
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["logType"], "NOON");
  EXPECT_EQ(r["when"], "2025-03-05 12:00 UTC");
  EXPECT_NE(r["values"]["pos"].get<std::string>().find("(gpslog)"), std::string::npos);
  EXPECT_EQ(r["values"]["dist"], "240.0 NM / 24.0 h = 10.0 kn, 180°");
  EXPECT_EQ(r["values"]["wx"], "wind 15 kn from 270°");
  EXPECT_EQ(r["notes"], Json::array({"wx_forecast"}));
  // One cell is kept because it holds 0, the other because its row is marked isEnable N.
  EXPECT_EQ(r["kept"], Json::parse(R"(["Latitude Degree","Longitude Direction"])"));
  // Empty text, null, a lone blank and an absent value all count as an empty cell.
  EXPECT_EQ(r["filled"],
            Json::parse(R"(["Latitude Minutes","Latitude Direction","Longitude Degree",)"
                        R"("Longitude Minutes","DOG_dCnt","Slng_dCnt"])"));
  // Missing covers a row that a drawn grid lacks, as here, and also the values of a grid the page
  // does not draw at all, as with SOG below.
  EXPECT_TRUE(std::find(r["missing"].begin(), r["missing"].end(), "DTW_dCnt") !=
              r["missing"].end());
  EXPECT_TRUE(std::find(r["missing"].begin(), r["missing"].end(), "SOG") != r["missing"].end());
  const Json cells = Json::parse(evalFirst(*drv, tab, "cells()"));
  EXPECT_EQ(cells["#DistanceValues_grid"][0][1], 0);  // a 0 is a value: kept
  EXPECT_EQ(cells["#DistanceValues_grid"][2][1], "S");
  EXPECT_EQ(cells["#DistanceValues_grid"][4][2], 30.0);  // `value` too, where the row has it
  EXPECT_EQ(cells["#TimeValues_grid"][0][1], 24.0);
  std::lock_guard lock(logMu);
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& m) {
    return m.starts_with("pal fill: NOON log at 2025-03-05 12:00 UTC: filled 6, kept 2, missing ");
  }));
}

}  // namespace
}  // namespace brinmar
