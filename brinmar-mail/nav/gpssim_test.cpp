#include "nav/gpssim.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/clock.h"
#include "core/demo.h"
#include "core/numbers.h"
#include "nav/gps.h"
#include "nav/nmea.h"
#include "nav/route.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

Time at(const char* s) { return *parseRFC3339(s); }

TEST(NMEASim, DegreesAndMinutes) {
  EXPECT_EQ(nmeaLatStr(-3.2066667), std::make_pair(std::string("0312.4000"), std::string("S")));
  EXPECT_EQ(nmeaLonStr(76.81), std::make_pair(std::string("07648.6000"), std::string("E")));
  EXPECT_EQ(nmeaLatStr(12.9999999).first, "1300.0000");
  EXPECT_EQ(nmeaLonStr(-0.5), std::make_pair(std::string("00030.0000"), std::string("W")));
}

TEST(NMEASim, TrackSegments) {
  const Time t0 = at("2026-03-10T00:00:00Z");
  EXPECT_EQ(nmeaSim{}.At(t0).lat, 3.4);
  const nmeaSim one{.path = {{t0, 5, 6}}};
  const simState s1 = one.At(t0.add(std::chrono::hours(5)));
  EXPECT_EQ(s1.lat, 5);
  EXPECT_EQ(s1.cog, 62);
  EXPECT_EQ(s1.sog, 12);
  const nmeaSim same{.path = {{t0, 1, 1}, {t0, 2, 2}}};
  EXPECT_EQ(same.At(t0.add(std::chrono::hours(1))).sog, 0);
  EXPECT_EQ(same.At(t0.add(std::chrono::hours(1))).lat, 1);

  // North at 10 kn, then east at 20 kn; past the end the last segment runs on.
  const nmeaSim two{.path = {{t0, 0, 0},
                             {t0.add(std::chrono::hours(6)), 1, 0},
                             {t0.add(std::chrono::hours(9)), 1, 1}}};
  simState s = two.At(t0.add(std::chrono::hours(3)));
  EXPECT_NEAR(s.lat, 0.5, 1e-9);
  EXPECT_NEAR(s.sog, 10, 1e-9);
  s = two.At(t0.add(std::chrono::hours(12)));
  EXPECT_NEAR(s.cog, 90, 1e-9);
  EXPECT_NEAR(s.lon, 2, 1e-6);
  s = two.At(t0.add(-std::chrono::hours(1)));  // before the track: behind the first point
  EXPECT_NEAR(s.lat, -10 / 60.0, 1e-9);

  // The default track ends at today's noon, ship time, on the last demo noon position.
  const Time now = at("2026-03-10T15:00:00Z");
  const auto path = defaultSimPath(now);
  ASSERT_EQ(path.size(), 4u);
  EXPECT_EQ(path[3].t, noonAt(now, 0, demoNoons[3].tz));
  EXPECT_EQ(path[3].lat, demoNoons[3].lat);
  EXPECT_LT(path[0].t, path[1].t);
}

TEST(NMEASim, SentencesReadBackAsTheTrack) {
  const Time t0 = at("2026-03-10T00:00:00Z");
  const nmeaSim sim{.path = {{t0, -3.2066667, 76.81}, {t0.add(std::chrono::hours(10)), -1, 79}}};
  const Time t = at("2026-03-10T05:04:03Z");
  const auto lines = sim.Sentences(t);
  ASSERT_EQ(lines.size(), 8u);
  const char* types[] = {"RMC", "GGA", "VTG", "HDT", "VHW", "MWV", "DPT", "ZDA"};
  nmeaAcc acc;
  const Time recv = t;  // a PC clock in step with the receiver's
  for (size_t i = 0; i < lines.size(); ++i) {
    auto s = parseNMEA(lines[i]);
    ASSERT_TRUE(s) << lines[i];
    EXPECT_EQ(s->type, types[i]);
    EXPECT_TRUE(lines[i].ends_with("\r\n"));
    acc.Apply(s->talker, s->type, s->f, recv);
  }
  EXPECT_TRUE(lines[0].starts_with("$GPRMC,050403.00,A,")) << lines[0];
  EXPECT_NE(lines[0].find(",100326,,,A*"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[7].starts_with("$GPZDA,050403.00,10,03,2026,00,00*")) << lines[7];
  EXPECT_TRUE(lines[6].starts_with("$SDDPT,3850.0,-7.5*")) << lines[6];
  const NavFix& f = acc.fix;
  const simState st = sim.At(t);
  EXPECT_NEAR(f.lat, st.lat, 1e-6);
  EXPECT_NEAR(f.lon, st.lon, 1e-6);
  EXPECT_NEAR(*f.sog, st.sog, 0.05);
  EXPECT_NEAR(*f.windDir, 225, 0.15);  // every sent figure has one decimal
  EXPECT_NEAR(*f.windKn, 19, 0.1);
  EXPECT_EQ(*f.depth, 3850);
  EXPECT_EQ(f.posTime, t);

  // Due east at 12 kn the read-back wind is 225° at 19 kn to the decimal.
  const nmeaSim east{.path = {{t0, 0, 0}, {t0.add(std::chrono::hours(10)), 0, 2}}};
  nmeaAcc acc2;
  for (const std::string& l : east.Sentences(t)) {
    auto s = parseNMEA(l);
    acc2.Apply(s->talker, s->type, s->f, recv);
  }
  EXPECT_EQ(engRound(1, *acc2.fix.windDir), 225);
  EXPECT_EQ(engRound(1, *acc2.fix.windKn), 19);
}

TEST(NMEASim, SendsEachSecondToALoopbackReceiver) {
  const int rx = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(rx, 0);
  sockaddr_in sa{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  ASSERT_EQ(::bind(rx, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  socklen_t len = sizeof sa;
  ASSERT_EQ(::getsockname(rx, reinterpret_cast<sockaddr*>(&sa), &len), 0);

  setClock(at("2026-03-10T12:00:00Z"));
  setDemoSimPath({});
  // Two bursts: the second wait ends the task.
  std::atomic<int> waits = 0;
  setGpsWaitForTest([&](const StopSig*, Micros d) {
    EXPECT_EQ(d, std::chrono::seconds(1));
    return ++waits >= 2;
  });
  auto stop = std::make_shared<StopSig>();
  auto sim = startNMEASim("127.0.0.1:" + std::to_string(ntohs(sa.sin_port)), stop);
  std::vector<std::string> got;
  char buf[256];
  while (got.size() < 16) {
    const ssize_t n = ::recv(rx, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    got.emplace_back(buf, size_t(n));
  }
  stop->raise();
  sim.reset();
  setGpsWaitForTest(nullptr);
  setClock(Time{});
  ::close(rx);
  const auto want = nmeaSim{.path = defaultSimPath(at("2026-03-10T12:00:00Z"))}.Sentences(
      at("2026-03-10T12:00:00Z"));
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(got[i], want[i % 8]) << i;
}

// Outside check: gpsbabel reads a capture of the simulator into GPX and that GPX into its
// CSV; both files give the route readers the same points, those of the track.
TEST(NMEASim, GpsbabelCaptureReadsAsTheSameRoute) {
  TestDir dir("simcap");
  const Time t0 = at("2026-03-10T00:00:00Z");
  const nmeaSim sim{.path = {{t0, -3.2, 76.8}, {t0.add(std::chrono::hours(10)), -1.5, 79.5}}};
  std::string cap;
  std::vector<simState> want;
  for (int k = 0; k < 6; ++k) {
    const Time t = t0.add(std::chrono::minutes(30 * k));
    for (const std::string& l : sim.Sentences(t)) cap += l;
    want.push_back(sim.At(t));
  }
  const std::string nmea = (dir.path() / "cap.nmea").string(),
                    gpx = (dir.path() / "cap.gpx").string(),
                    csv = (dir.path() / "cap.csv").string();
  ASSERT_TRUE(writeSync(nmea, cap));
  auto r = runOutput({"gpsbabel", "-i", "nmea", "-f", nmea, "-o", "gpx", "-F", gpx}, 1 << 20);
  if (!r && r.error().code == "spawn_fail") GTEST_SKIP() << "gpsbabel is not installed";
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_TRUE(
      runOutput({"gpsbabel", "-t", "-i", "gpx", "-f", gpx, "-o", "unicsv", "-F", csv}, 1 << 20));
  std::vector<std::vector<RouteWP>> read;
  for (const std::string& path : {gpx, csv}) {
    SCOPED_TRACE(path);
    auto text = readFile(path);
    ASSERT_TRUE(text);
    auto route = ParseRoute(path, *text);
    ASSERT_TRUE(route) << route.error().text() << "\n" << *text;
    read.push_back(route->wps);
  }
  ASSERT_GE(read[0].size(), want.size() - 1);
  ASSERT_EQ(read[0].size(), read[1].size());
  for (size_t i = 0; i < read[0].size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(read[0][i].lat, read[1][i].lat, 1e-6);
    EXPECT_NEAR(read[0][i].lon, read[1][i].lon, 1e-6);
    // gpsbabel dates a burst's position by the next sentence's time, so only the places are
    // compared with the track.
    const bool onTrack = std::any_of(want.begin(), want.end(), [&](const simState& w) {
      return std::abs(w.lat - read[0][i].lat) < 2e-6 && std::abs(w.lon - read[0][i].lon) < 2e-6;
    });
    EXPECT_TRUE(onTrack) << read[0][i].lat << " " << read[0][i].lon;
  }
}

}  // namespace
}  // namespace brinmar
