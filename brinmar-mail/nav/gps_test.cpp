#include "nav/gps.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <set>

#include "core/numbers.h"
#include "core/test_app.h"
#include "nav/gpssim.h"
#include "nav/nav.h"
#include "nav/test_nmea.h"
#include "platform/files.h"
#include "platform/test_log.h"
#include "platform/testport.h"

namespace brinmar {
namespace {

using namespace std::chrono_literals;

class GpsTest : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    setClock(sysNowForTest());  // live fixes are stamped by the real clock, never ahead of it
    g = navd(*a)->gps.get();
  }
  void TearDown() override {
    g->Stop();
    setGpsWaitForTest(nullptr);
    setGpsListenForTest({});
    FreshAppTest::TearDown();
  }
  std::string file(const char* name) {
    auto t = readFile((dir.path() / "data" / name).string());
    return t ? *t : "";
  }
  void sendUDP(int port, std::string_view text) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
  }
  void configure(GPSConfig c) {
    std::lock_guard lock(g->mu);
    c.normalize();
    g->cfg = c;
  }
  gpsSvc* g = nullptr;
};

TEST(GpsConfig, Normalises) {
  const Json j = Json::parse(
      R"({"enabled":true,"mode":"TCP","udpPort":0,"logMin":121,"freshMin":0,"baud":1199,)"
      R"("comPort":" com3 ","bind":" 127.0.0.1 ","tcpAddr":" h:1 "})");
  GPSConfig c = j.get<GPSConfig>();
  c.normalize();
  EXPECT_EQ(Json(c).dump(),
            R"({"enabled":true,"mode":"udp","udpPort":10110,"bind":"127.0.0.1","tcpAddr":"h:1",)"
            R"("logMin":10,"freshMin":5,"sim":false,"comPort":"COM3","baud":4800})");
  for (auto [baud, want] : {std::pair{921600, 921600}, {1200, 1200}, {921601, 4800}, {0, 4800}}) {
    GPSConfig b{.mode = "serial", .baud = baud};
    b.normalize();
    EXPECT_EQ(b.baud, want) << baud;
    EXPECT_EQ(b.mode, "serial");
  }
}

TEST(GpsJump, RefusesImpossibleSpeeds) {
  const Time t0 = Time::fromCivil(2026, 3, 10, 12, 0);
  struct Case {
    double sog, nm;
    Micros after;
    std::optional<std::pair<double, int>> jump;  // dist, speed
  };
  const Case cases[] = {
      {10, 1.9, 1s, std::nullopt},  // under 2 NM whatever the time
      {10, 35, 1h, std::pair{35.0, 35}},
      {10, 25, 1h, std::nullopt},  // 30 kn limit
      {-1, 39, 1h, std::nullopt},  // unknown speed: 40 kn
      {-1, 41, 1h, std::pair{41.0, 41}},
      {25, 47, 1h, std::nullopt},             // 8 + 1.6 × 25 = 48 kn
      {10, 100, 0s, std::pair{100.0, 9999}},  // same time: 1 s, capped
      {10, 35, -1h, std::pair{35.0, 35}},     // earlier counts as well
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("sog {} {} NM", c.sog, c.nm));
    const PosRec p{.t = t0, .lat = 0, .lon = 0, .sog = c.sog};
    const PosRec q{.t = t0.add(c.after), .lat = c.nm / 60, .lon = 0};
    auto j = posJump(p, q);
    ASSERT_EQ(j.has_value(), c.jump.has_value());
    if (!j) continue;
    EXPECT_EQ(j->dist, c.jump->first);
    EXPECT_EQ(j->speed, c.jump->second);
    EXPECT_EQ(j->at, q.t);
    EXPECT_NEAR(j->lat, q.lat, 1e-12);
  }
}

TEST_F(GpsTest, AcceptsRefusesAndRecoversFromJumps) {
  const Time t0 = Time::fromCivil(2026, 3, 10, 12, 0);
  auto fix = [this](const Time& t, double lat, double lon) {
    g->Feed(rmcLine(t, lat, lon), t);
    return g->Status();
  };
  GPSStatus st = fix(t0, 0, 0);
  ASSERT_TRUE(st.fix);
  EXPECT_EQ(st.logN, 1u);
  st = fix(t0.add(1h), 35.0 / 60, 0);  // 35 kn from 10 kn: refused
  EXPECT_FALSE(st.fix);
  EXPECT_EQ(st.logN, 1u);
  ASSERT_EQ(st.jumps.size(), 1u);
  EXPECT_EQ(
      Json(st.jumps[0]).dump(),
      R"({"at":"2026-03-10T13:00:00Z","dist":35.0,"speed":35,"lat":0.5833333333333334,"lon":0.0})");
  st = fix(t0.add(1h), 10.0 / 60, 0);  // back near the last good fix: accepted and logged
  EXPECT_TRUE(st.fix);
  EXPECT_EQ(st.logN, 2u);

  // Refused fixes far apart from each other: only the newest 20 stay listed.
  for (int i = 0; i < 25; ++i)
    fix(t0.add(2h + std::chrono::minutes(i)), (i % 2 ? 5.0 : -5.0) + i * 0.01, 0);
  st = g->Status();
  ASSERT_EQ(st.jumps.size(), 20u);
  EXPECT_EQ(st.jumps[0].at, t0.add(2h + 5min));
  EXPECT_EQ(st.logN, 2u);

  // Three refused fixes that agree among themselves: the newest becomes the last good fix.
  for (int i = 0; i < 3; ++i) st = fix(t0.add(3h + std::chrono::minutes(i)), 20 + i * 0.01, 0);
  EXPECT_TRUE(st.fix);
  EXPECT_EQ(st.jumps.size(), 20u);
  EXPECT_EQ(st.logN, 3u);
  EXPECT_NEAR(st.lastLog->lat, 20.02, 1e-9);
  st = fix(t0.add(3h + 15min), 20.03, 0);
  EXPECT_TRUE(st.fix);
  EXPECT_EQ(st.logN, 4u);
}

// A 1 Hz capture (RMC, GGA and GLL every second) of a ship running north at 10 kn.
class GpsCapture : public FreshAppTest {
 protected:
  static constexpr double kTrueLon = 103;
  const Time t0 = Time::fromCivil(2026, 3, 10, 12, 0);
  static double trueLat(int s) { return 1 + s * 10.0 / 3600 / 60; }
  // Second `s`; the sentence types in `off` carry the position moved by dlat, dlon.
  void epoch(gpsSvc& svc, int s, const std::set<std::string>& off = {}, double dlat = 0,
             double dlon = 0) {
    const Time t = t0.add(std::chrono::seconds(s));
    const auto at = [&](const char* type, auto line) {
      const bool moved = off.contains(type);
      return line(t, trueLat(s) + (moved ? dlat : 0), kTrueLon + (moved ? dlon : 0));
    };
    svc.Feed(at("RMC", [](const Time& t, double la, double lo) { return rmcLine(t, la, lo); }) +
                 at("GGA", ggaLine) + at("GLL", gllLine),
             t);
  }
};

TEST_F(GpsCapture, AGlitchOfOneEpochNeverBecomesTheReference) {
  const std::set<std::string> glitched[] = {{"RMC"}, {"RMC", "GGA"}, {"RMC", "GGA", "GLL"}};
  for (const auto& types : glitched) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(types, " ")));
    gpsSvc svc;
    svc.cfg.logMin = 1;
    for (int s = 0; s < 120; ++s) epoch(svc, s, s == 60 ? types : std::set<std::string>{}, 1.5);
    std::lock_guard lock(svc.mu);
    EXPECT_EQ(svc.jumps.size(), 1u);  // the glitched second, listed once; no true fix refused
    ASSERT_TRUE(svc.lastGood);
    EXPECT_NEAR(svc.lastGood->lat, trueLat(119), 1e-4);
    ASSERT_EQ(svc.log.size(), 2u);  // 12:00 and 12:01, both true
    for (const PosRec& r : svc.log)
      EXPECT_NEAR(r.lat, trueLat(int(r.t.sub(t0).count() / 1000000)), 1e-4) << formatRFC3339(r.t);
  }

  // The receiver switched to an antenna 6 NM east: refused for 10 seconds, then taken.
  gpsSvc svc;
  for (int s = 0; s < 30; ++s) epoch(svc, s);
  const std::set<std::string> all = {"RMC", "GGA", "GLL"};
  for (int s = 30; s < 40; ++s) epoch(svc, s, all, 0, 0.1);
  EXPECT_FALSE(svc.Status().fix);
  EXPECT_EQ(svc.Status().jumps.size(), 10u);
  epoch(svc, 40, all, 0, 0.1);
  const GPSStatus st = svc.Status();
  ASSERT_TRUE(st.fix);
  EXPECT_NEAR(st.fix->lon, kTrueLon + 0.1, 1e-4);
  EXPECT_EQ(st.jumps.size(), 11u);
  epoch(svc, 41, all, 0, 0.1);
  EXPECT_EQ(svc.Status().jumps.size(), 11u);
}

TEST_F(GpsTest, AFixAheadOfTheClockIsRefusedAndNeverLogged) {
  const Time T = Time::fromUnix(now().unix());  // whole seconds, as a sentence carries them
  setClock(T);
  struct Case {
    const char* name;
    Micros ahead;
    bool taken;
  };
  const Case cases[] = {
      {"10 min ahead", std::chrono::minutes(10), true},
      {"11 min ahead", std::chrono::minutes(11), false},
      {"11 h ahead", std::chrono::hours(11), false},
      {"a wrong year", std::chrono::days(400), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gpsSvc svc;
    const Time at = T.add(c.ahead);
    svc.Feed(rmcLine(at, 1, 103), T);
    GPSStatus st = svc.Status();
    EXPECT_EQ(st.fix.has_value(), c.taken);
    EXPECT_EQ(st.logN, c.taken ? 1u : 0u);
    EXPECT_EQ(Json(st).contains("future"), !c.taken);
    if (c.taken) continue;
    EXPECT_GT(*st.future, T.add(std::chrono::minutes(10)));
    // A fix on time is taken and ends the warning.
    svc.Feed(rmcLine(T, 1, 103), T);
    st = svc.Status();
    EXPECT_TRUE(st.fix);
    EXPECT_EQ(st.logN, 1u);
    EXPECT_EQ(st.lastLog->t, T);
    EXPECT_FALSE(st.future);
  }
}

TEST_F(GpsCapture, BehindANewerRecordAnEpochIsLoggedOnce) {
  gpsSvc svc;
  const Time later = t0.add(std::chrono::hours(1));
  {
    std::lock_guard lock(svc.mu);
    svc.log = {{.t = later, .lat = trueLat(3600), .lon = kTrueLon, .src = "phone"}};
  }
  for (int s = 0; s < 120; ++s) epoch(svc, s);
  {
    std::lock_guard lock(svc.mu);
    ASSERT_EQ(svc.log.size(), 2u);
    EXPECT_EQ(svc.log[0].t, t0);
    EXPECT_EQ(svc.log[1].t, later);
  }
  epoch(svc, 600);  // the interval from the record it follows has passed
  std::lock_guard lock(svc.mu);
  ASSERT_EQ(svc.log.size(), 3u);
  EXPECT_EQ(svc.log[1].t, t0.add(std::chrono::minutes(10)));
}

TEST_F(GpsTest, WritesTheLogByHandAndLogsAtTheInterval) {
  {
    std::lock_guard lock(g->mu);
    g->log = {{.t = *parseRFC3339("2026-03-10T12:00:00.750Z"),
               .lat = 1.5,
               .lon = -2.25,
               .sog = 12.34,
               .cog = 45,
               .src = "gps"},
              {.t = *parseRFC3339("2026-03-10T15:10:00+03:00"),
               .lat = -0.1234567,
               .lon = 179.9999995,
               .src = "sim",
               .note = "say \"hi\""},
              {.t = *parseRFC3339("2026-03-10T12:20:00Z"), .via = "PC-2", .orig = "mail"}};
    g->saveLog();
  }
  EXPECT_EQ(
      file("poslog.json"),
      "[{\"t\":\"2026-03-10T12:00:00Z\",\"la\":1.500000,\"lo\":-2.250000,\"s\":12.3,\"c\":45.0},\n"
      "{\"t\":\"2026-03-10T15:10:00+03:00\",\"la\":-0.123457,\"lo\":180.000000,\"s\":-1.0,"
      "\"c\":-1.0,\"src\":\"sim\",\"note\":\"say \\\"hi\\\"\"},\n"
      "{\"t\":\"2026-03-10T12:20:00Z\",\"la\":0.000000,\"lo\":0.000000,\"s\":-1.0,\"c\":-1.0,"
      "\"via\":\"PC-2\",\"orig\":\"mail\"}]");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "poslog.json.tmp"));
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path() / "data"))
    EXPECT_EQ(e.path().filename().string().find("poslog.json."), std::string::npos) << e.path();

  // Read back sorted, whole seconds.
  g->load();
  ASSERT_EQ(g->log.size(), 3u);
  EXPECT_EQ(formatRFC3339(g->log[0].t), "2026-03-10T12:00:00Z");
  EXPECT_EQ(g->log[1].t, *parseRFC3339("2026-03-10T12:10:00Z"));
  EXPECT_EQ(g->log[1].note, "say \"hi\"");
  EXPECT_EQ(g->log[2].orig, "mail");
  EXPECT_EQ(g->Log({}, *parseRFC3339("2026-03-10T12:10:00Z")).size(), 2u);

  const Time noon = Time::fromCivil(2026, 3, 10, 12, 0);
  struct Case {
    const char* at;
    bool logged;
  };
  const Case cases[] = {
      {"12:09:59", false}, {"12:10:00", true}, {"11:59:30", false}, {"11:58:59", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::lock_guard lock(g->mu);
    g->log = {{.t = noon}};
    const Time t = *parseRFC3339(fmt::format("2026-03-10T{}Z", c.at));
    g->maybeLog(false, {.t = t});
    ASSERT_EQ(g->log.size(), c.logged ? 2u : 1u);
    if (c.logged) {
      EXPECT_EQ(g->log[t < noon ? 0 : 1].t, t);
    }
  }
  // A full log (minutes 0 to 20,000 after noon, minute 5 missing) lets its oldest go and takes
  // the new record in its place by time, never growing past its room; one older than all of them
  // is not kept.
  struct Full {
    int at, front;  // minute offered; the log's first minute after
  };
  for (const Full& c : {Full{20001, 1}, Full{5, 1}, Full{-1, 0}}) {
    SCOPED_TRACE(c.at);
    std::lock_guard lock(g->mu);
    g->log.clear();
    g->log.reserve(20000);
    for (int i = 0; i <= 20000; ++i)
      if (i != 5) g->log.push_back({.t = noon.add(std::chrono::minutes(i))});
    const size_t room = g->log.capacity();
    g->maybeLog(true, {.t = noon.add(std::chrono::minutes(c.at))});
    ASSERT_EQ(g->log.size(), 20000u);
    EXPECT_EQ(g->log.capacity(), room);
    EXPECT_EQ(g->log.front().t, noon.add(std::chrono::minutes(c.front)));
    EXPECT_TRUE(std::is_sorted(g->log.begin(), g->log.end(),
                               [](const PosRec& a, const PosRec& b) { return a.t < b.t; }));
    const auto has = [&](int m) {
      return std::any_of(g->log.begin(), g->log.end(),
                         [&](const PosRec& r) { return r.t == noon.add(std::chrono::minutes(m)); });
    };
    EXPECT_EQ(has(c.at), c.at >= 0);
  }

  // LogNow: nothing fresh, then a live fix logged inside the interval.
  EXPECT_EQ(g->LogNow().error().code, "gps_nofix");
  const Time t = sysNowForTest();
  g->Feed(rmcLine(t, 1, 2), t);
  auto r = g->LogNow();
  ASSERT_TRUE(r) << r.error().code;
  EXPECT_EQ(r->src, "gps");
  EXPECT_EQ(g->Status().logN, 20000u);
  EXPECT_EQ(g->Status().lastLog->lat, 1);
}

TEST_F(GpsTest, LogAnswersTheSpanAsked) {
  const Time noon = Time::fromCivil(2026, 3, 10, 12, 0);
  {
    std::lock_guard lock(g->mu);
    for (int m : {0, 10, 10, 20, 30}) g->log.push_back({.t = noon.add(std::chrono::minutes(m))});
  }
  const auto at = [&noon](int m) { return noon.add(std::chrono::minutes(m)); };
  struct Case {
    Time from, to;
    size_t n;
  };
  const Case cases[] = {
      {{}, {}, 5},           // both sides open: the whole log
      {at(10), at(20), 3},   // both ends held, equal times too
      {at(11), at(19), 0},   // between records
      {at(30), {}, 1},       // the newest alone
      {{}, at(0), 1},        // the oldest alone
      {at(-60), at(-1), 0},  // before the log
      {at(20), at(10), 0},   // an upside-down span
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(formatRFC3339(c.from) + " " + formatRFC3339(c.to));
    const std::vector<PosRec> got = g->Log(c.from, c.to);
    EXPECT_EQ(got.size(), c.n);
    for (const PosRec& r : got) {
      EXPECT_TRUE(c.from.isZero() || !(r.t < c.from));
      EXPECT_TRUE(c.to.isZero() || !(c.to < r.t));
    }
  }
}

// A file longer than the log's cap (none is written here) in another layout: the newest 20,000
// records are taken in, sorted, and the file is left as it is.
TEST_F(GpsTest, LoadKeepsTheNewestRecordsOfALongFile) {
  const Time noon = Time::fromCivil(2026, 3, 10, 12, 0);
  std::string text = "[\n";
  for (int i = 20004; i >= 0; --i)
    text += fmt::format(
        " {{\n  \"t\": \"{}\", \"la\": {}, \"lo\": 2, \"s\": 3, \"c\": 4,"
        " \"note\": \"a, [b] {{c}} \\\"d\\\"\"\n }}{}\n",
        formatRFC3339(noon.add(std::chrono::minutes(i))), i % 90, i ? "," : "");
  text += "]\n";
  const std::string path = (dir.path() / "data" / "poslog.json").string();
  ASSERT_TRUE(writeSync(path, text));
  LogCapture logs;
  g->load();
  ASSERT_EQ(g->log.size(), 20000u);
  EXPECT_EQ(g->log.front().t, noon.add(std::chrono::minutes(5)));
  EXPECT_EQ(g->log.back().t, noon.add(std::chrono::minutes(20004)));
  EXPECT_EQ(g->log.back().note, "a, [b] {c} \"d\"");
  EXPECT_EQ(g->log[1].lat, 6);
  EXPECT_EQ(readFile(path).value_or(""), text);
  const auto lines = logs.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("5 records older than the newest 20000 left out"), std::string::npos);

  for (const char* empty : {"[]", " [ ]\n", "null"}) {
    ASSERT_TRUE(writeSync(path, empty));
    g->load();
    EXPECT_TRUE(g->log.empty()) << empty;
  }
}

// A file much longer than the log, out of order and with times repeated: the newest records
// are those a stable sort of the whole file by time ends with.
TEST_F(GpsTest, LoadKeepsTheNewestOfAScrambledLongFile) {
  const Time noon = Time::fromCivil(2026, 3, 10, 12, 0);
  constexpr int kRecs = 45000, kTimes = 15000;  // each time three times over
  std::vector<std::pair<int, int>> all;          // (minute, index in the file)
  std::string text = "[";
  for (int i = 0; i < kRecs; ++i) {
    const int minute = int(int64_t(i) * 7919 % kTimes);
    all.emplace_back(minute, i);
    text += fmt::format("{}{{\"t\":\"{}\",\"la\":{},\"lo\":2,\"s\":3,\"c\":4}}", i ? ",\n" : "",
                        formatRFC3339(noon.add(std::chrono::minutes(minute))), i);
  }
  text += "]";
  ASSERT_TRUE(writeSync((dir.path() / "data" / "poslog.json").string(), text));
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  LogCapture logs;
  g->load();
  ASSERT_EQ(g->log.size(), 20000u);
  for (size_t k = 0; k < g->log.size(); ++k) {
    const auto& [minute, index] = all[all.size() - 20000 + k];
    ASSERT_EQ(g->log[k].t, noon.add(std::chrono::minutes(minute))) << k;
    ASSERT_EQ(g->log[k].lat, index) << k;
  }
  const auto lines = logs.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("25000 records older than the newest 20000 left out"),
            std::string::npos);
}

TEST_F(GpsTest, KeepsTheReadableRecordsOfADamagedLog) {
  ASSERT_TRUE(writeSync((dir.path() / "data" / "poslog.json").string(),
                        "[{\"t\":\"2026-03-10T12:10:00Z\",\"la\":1,\"lo\":2,\"s\":3,\"c\":4},\n"
                        "{\"t\":\"2026-03-10T12:00:00Z\",\"la\":1,\"lo\":2,\"s\":3,\"c\":4},\n"
                        "{\"t\":\"garbage\",\"la\":1,\n"
                        "{\"t\":\"2026-03-10T12:20:00Z\",\"la\":5,\"lo\":6,\"s\":-1,\"c\":-1},\n"
                        "{\"t\":\"2026-03-10T12:30:00Z\",\"la\""));
  LogCapture logs;
  g->load();
  ASSERT_EQ(g->log.size(), 3u);
  EXPECT_EQ(g->log[0].t, Time::fromCivil(2026, 3, 10, 12, 0));
  EXPECT_EQ(g->log[2].lat, 5);
  const auto lines = logs.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("kept 3 records, dropped 2 unreadable lines"), std::string::npos);
}

TEST_F(GpsTest, ReceivesOverUDP) {
  const int port = closedLoopbackPort();
  configure({.enabled = true, .udpPort = port, .bind = "127.0.0.1"});
  g->Start();
  GPSStatus st = g->Status();
  EXPECT_TRUE(st.running);
  EXPECT_EQ(st.listenOn, fmt::format("udp://127.0.0.1:{}", port));
  const Time t = sysNowForTest();
  // The GGA at the RMC's time of day: one stamped ahead of the clock would be refused.
  sendUDP(port, rmcLine(t, 1.5, 103.5) + "$HEHDT,274.07,T*19\r\n" + ggaLine(t, 1.5, 103.5));
  ASSERT_TRUE(waitUntil([&] { return g->Status().lines >= 3; })) << g->Status().lines;
  sendUDP(port, "!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*23\r\n$GPHDT,1,T\r\n");
  ASSERT_TRUE(waitUntil([&] { return g->Status().bad >= 1; }));
  st = g->Status();
  EXPECT_EQ(st.lines, 3);
  EXPECT_EQ(st.bad, 1);
  EXPECT_EQ(st.counts, (std::map<std::string, int>{{"GGA", 1}, {"HDT", 1}, {"RMC", 1}}));
  EXPECT_TRUE(st.connected && st.fresh && st.clockSec);
  const Json j = st;
  EXPECT_TRUE(j["jumps"].is_array() && j["jumps"].empty());
  EXPECT_EQ(j["fix"]["windAt"], "0001-01-01T00:00:00Z");
  EXPECT_TRUE(j["fix"].contains("gpsTime") && j["fix"].contains("gpsTimeAt"));
  EXPECT_TRUE(j.contains("clockSec"));
  EXPECT_EQ(j["fix"]["heading"], 274.07);

  // Stop returns with the task ended and its socket closed: the port is free again.
  g->Stop();
  const int again = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(uint16_t(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(again, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ::close(again);

  // A last sentence 31 s ago: the fix is still shown, neither connected nor fresh.
  const Time old = sysNowForTest().add(-31s);
  g->Feed(rmcLine(old, 1.5, 103.5), old);
  st = g->Status();
  EXPECT_TRUE(st.fix);
  EXPECT_FALSE(st.connected || st.fresh || st.running);
  EXPECT_EQ(st.lines, 4);  // a plain restart keeps the counters
}

// The simulator sends its eight sentences to the service's own listener.
TEST_F(GpsTest, TheSimulatorFeedsTheReceiver) {
  const Time T = now();
  setDemoSimPath({{T.add(-std::chrono::hours(5)), 0, 0}, {T.add(std::chrono::hours(5)), 0, 2}});
  const int port = closedLoopbackPort();
  configure({.enabled = true, .udpPort = port, .bind = "127.0.0.1", .sim = true});
  g->Start();
  ASSERT_TRUE(waitUntil([&] { return g->Status().counts.size() == 8; }));
  const GPSStatus st = g->Status();
  for (const char* k : {"RMC", "GGA", "VTG", "HDT", "VHW", "MWV", "DPT", "ZDA"})
    EXPECT_GE(st.counts.at(k), 1) << k;
  ASSERT_TRUE(st.fix && st.fix->windDir && st.fix->windKn && st.fix->depth);
  EXPECT_EQ(engRound(1, *st.fix->windDir), 225);
  EXPECT_EQ(engRound(1, *st.fix->windKn), 19);
  EXPECT_EQ(*st.fix->depth, 3850);
  EXPECT_NEAR(st.fix->lon, 1, 1e-4);  // halfway along the track at the frozen clock
  EXPECT_EQ(st.fix->posTime, T);
  g->Stop();
  setDemoSimPath({});
}

TEST_F(GpsTest, AFailedUDPReadEndsTheReceiverWithItsError) {
  const int port = closedLoopbackPort();
  configure({.enabled = true, .udpPort = port, .bind = "127.0.0.1"});
  g->Start();
  ASSERT_TRUE(g->Status().running);
  // The receiver's own socket, connected to a port nobody holds: what it sends there comes
  // back as a refusal that its next read reports.
  int sock = -1;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(e.path().filename().string());
    sockaddr_in at{};
    socklen_t len = sizeof at;
    int type = 0;
    socklen_t tlen = sizeof type;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) == 0 &&
        at.sin_family == AF_INET && ntohs(at.sin_port) == port &&
        ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tlen) == 0 && type == SOCK_DGRAM)
      sock = fd;
  }
  ASSERT_GE(sock, 0);
  sockaddr_in dead{};
  dead.sin_family = AF_INET;
  dead.sin_port = htons(uint16_t(closedLoopbackPort()));
  dead.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&dead), sizeof dead), 0);
  ASSERT_EQ(::send(sock, "x", 1, 0), 1);
  ASSERT_TRUE(waitUntil([&] { return !g->Status().running; }));
  EXPECT_EQ(g->Status().err, "read udp: Connection refused");
}

TEST_F(GpsTest, StartErrors) {
  // A UDP port another program holds.
  const int held = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&at), &len), 0);
  const int busy = ntohs(at.sin_port);
  struct Case {
    GPSConfig cfg;
    bool running;
    std::string err;
  };
  const Case cases[] = {
      {{.mode = "tcp"}, false, ""},  // switched off: nothing runs
      {{.enabled = true, .mode = "tcp"}, false, "tcp_addr"},
      {{.enabled = true, .mode = "serial"}, false, "com_port"},
      {{.enabled = true, .bind = "not an address"}, false, "listen udp not an address:10110"},
      // Bind failures the page explains come as their codes, from the test of settings too.
      {{.enabled = true, .udpPort = busy, .bind = "127.0.0.1"}, false, "gps_udp_busy"},
      {{.enabled = true, .udpPort = busy}, false, "gps_udp_busy"},  // every address
      {{.enabled = true, .bind = "192.0.2.1"}, false, "gps_udp_addr"},  // no address of ours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cfg.mode + " " + c.cfg.bind + ":" + std::to_string(c.cfg.udpPort));
    configure(c.cfg);
    g->Start();
    const GPSStatus st = g->Status();
    EXPECT_EQ(st.running, c.running);
    EXPECT_EQ(st.err.substr(0, c.err.size()), c.err);
    if (c.err.starts_with("gps_udp_")) {
      EXPECT_EQ(st.err, c.err);
      EXPECT_EQ(g->Test(c.cfg)["err"], c.err);
    }
  }
  ::close(held);
}

TEST_F(GpsTest, RedialsTCPWithBackOff) {
  const int port = closedLoopbackPort();
  std::mutex mu;
  std::vector<Micros> waits;
  std::vector<std::string> errs;
  std::thread server;
  setGpsWaitForTest([&](const StopSig*, Micros d) {
    std::lock_guard lock(mu);
    waits.push_back(d);
    errs.push_back(g->Status().err);
    if (waits.size() == 3) {
      // The source comes up: one connection, one line, then it goes away for good.
      const int ls = ::socket(AF_INET, SOCK_STREAM, 0);
      const int on = 1;
      ::setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_port = htons(uint16_t(port));
      at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      EXPECT_EQ(::bind(ls, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
      ::listen(ls, 1);
      server = std::thread([ls] {
        const int c = ::accept(ls, nullptr, nullptr);
        ::close(ls);
        const std::string line = "$HEHDT,274.07,T*19\r\n";
        (void)!::send(c, line.data(), line.size(), 0);
        ::close(c);
      });
    }
    return waits.size() == 10;
  });
  configure({.enabled = true, .mode = "tcp", .tcpAddr = fmt::format("127.0.0.1:{}", port)});
  g->Start();
  EXPECT_EQ(g->Status().listenOn, fmt::format("tcp://127.0.0.1:{}", port));
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard lock(mu);
    return waits.size() == 10;
  }));
  g->Stop();
  server.join();
  std::vector<int64_t> secs;
  for (Micros w : waits)
    secs.push_back(std::chrono::duration_cast<std::chrono::seconds>(w).count());
  EXPECT_EQ(secs, (std::vector<int64_t>{1, 2, 4, 1, 2, 4, 8, 16, 30, 30}));
  EXPECT_NE(errs[0].find("refused"), std::string::npos) << errs[0];
  EXPECT_EQ(errs[3], "EOF");
  EXPECT_EQ(g->Status().lines, 1);
}

TEST_F(GpsTest, TestsSettingsWithoutTouchingTheReceiver) {
  const int port = closedLoopbackPort();
  std::vector<Micros> waits;
  setGpsWaitForTest([&](const StopSig*, Micros d) {
    waits.push_back(d);
    return false;
  });
  const GPSConfig running{.enabled = true, .udpPort = port, .bind = "127.0.0.1"};
  configure(running);
  g->Start();
  const Time t = sysNowForTest();
  sendUDP(port, rmcLine(t, 1, 2));
  ASSERT_TRUE(waitUntil([&] { return g->Status().lines == 1; }));

  // The running settings: the live counters after the wait, no second socket (it would fail).
  Json r = g->Test(running);
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["lines"], 1);
  EXPECT_FALSE(r.contains("err"));
  EXPECT_TRUE(r["fix"].is_object());
  EXPECT_EQ(waits, (std::vector<Micros>{1500ms}));

  // Other settings listen privately.
  setGpsListenForTest(300ms);
  const int other = closedLoopbackPort();
  auto reply = std::async(std::launch::async, [&] {
    return g->Test({.enabled = true, .udpPort = other, .bind = "127.0.0.1"});
  });
  while (reply.wait_for(20ms) != std::future_status::ready)
    sendUDP(other, rmcLine(t, 3, 4) + "garbage\r\n");
  r = reply.get();
  EXPECT_EQ(r["ok"], true);
  EXPECT_GE(r["lines"], 1);
  EXPECT_GE(r["bad"], 1);  // without a $ too: the test counts every failure
  EXPECT_EQ(r["fix"]["lat"], 3.0);
  EXPECT_EQ(r["counts"]["RMC"], r["lines"]);
  const GPSStatus st = g->Status();
  EXPECT_EQ(st.lines, 1);
  EXPECT_EQ(st.bad, 0);
  EXPECT_EQ(st.fix->lat, 1.0);
  EXPECT_EQ(st.logN, 1u);

  // A TCP source: lines read for the listening time; a refused dial gives its error.
  const int ls = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  ASSERT_EQ(::bind(ls, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ::listen(ls, 1);
  ::getsockname(ls, reinterpret_cast<sockaddr*>(&at), &len);
  std::thread server([ls] {
    const int c = ::accept(ls, nullptr, nullptr);
    const std::string text = rmcLine(sysNowForTest(), 5, 6) + "$HEHDT,274.07,T*19\r\n";
    (void)!::send(c, text.data(), text.size(), 0);
    char b[16];
    while (::recv(c, b, sizeof b, 0) > 0) {
    }
    ::close(c);
  });
  r = g->Test({.mode = "tcp", .tcpAddr = fmt::format("127.0.0.1:{}", ntohs(at.sin_port))});
  server.join();
  ::close(ls);
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["lines"], 2);
  EXPECT_EQ(r["fix"]["lat"], 5.0);
  r = g->Test({.mode = "tcp", .tcpAddr = fmt::format("127.0.0.1:{}", closedLoopbackPort())});
  EXPECT_EQ(r["ok"], false);
  EXPECT_NE(r["err"].get<std::string>().find("refused"), std::string::npos) << r;

  // A port someone holds gives the code the page explains.
  r = g->Test({.enabled = true, .udpPort = port, .bind = "127.0.0.1", .sim = true});
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(r["err"], "gps_udp_busy") << r;
}

TEST(GpsStops, StopsOfHalfAnHourOrMore) {
  using std::chrono::hours;
  using std::chrono::minutes;
  const Time t0 = *parseRFC3339("2026-03-05T00:00:00Z");
  const auto at = [&](int min, double sog) {
    return PosRec{.t = t0.add(minutes(min)), .lat = 10, .lon = 20, .sog = sog};
  };
  const auto fmtStops = [](const std::vector<gpsStop>& v) {
    std::string out;
    for (const gpsStop& s : v)
      out += formatRFC3339(s.Start) + "-" + (s.End.isZero() ? "open" : formatRFC3339(s.End)) + " ";
    return out;
  };
  // Moving at 0, stopped 10-30 (29.5 min between the midpoints), moving at 39.
  EXPECT_EQ(fmtStops(gpsStops({at(0, 10), at(10, 0), at(30, 0), at(39, 10)}, t0.add(-hours(1)),
                              t0.add(hours(9)))),
            "");
  // Stopped 60 min between midpoints, then still stopped at the end for 31 min.
  EXPECT_EQ(fmtStops(gpsStops({at(0, 10), at(10, 0), at(60, 0), at(70, 10), at(80, 0), at(106, 0)},
                              t0.add(-hours(1)), t0.add(hours(9)))),
            "2026-03-05T00:05:00Z-2026-03-05T01:05:00Z 2026-03-05T01:15:00Z-open ");
  EXPECT_EQ(Json(gpsStop{.Start = t0}).dump(),
            R"({"Start":"2026-03-05T00:00:00Z","End":"0001-01-01T00:00:00Z"})");  // still open
  // Unknown speed: under 0.2 NM from the previous record counts as stopped; the window is open.
  std::vector<PosRec> drift = {at(0, -1), at(30, -1), at(60, -1), at(90, -1)};
  drift[0].lat = 9;
  EXPECT_EQ(fmtStops(gpsStops(drift, t0.add(-hours(1)), t0.add(hours(2)))),
            "2026-03-05T00:45:00Z-open ");
  EXPECT_EQ(fmtStops(gpsStops(drift, t0.add(minutes(45)), t0.add(hours(2)))), "");
}

}  // namespace
}  // namespace brinmar
