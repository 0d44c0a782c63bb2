/*
 * Runs the port layer, the detection and the GPS service against pseudo-terminals instead of
 * hardware. The fixture's route installs port operations that map a COM name and a rate to a pty
 * path, record the attempt and then go through the real openCOM, so the termios setup and Read run
 * as on a device. The tests build up from line splitting and a single port to detection, a
 * receiver that is unplugged, and the unattended USB switch-on. Delays the service asks for are
 * caught by a hook and compared as values.
 */
#include "nav/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "core/sample_mode.h"
#include "core/test_app.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "nav/test_nmea.h"
#include "nav/test_serial.h"
#include "platform/files.h"
#include "platform/test_log.h"

namespace brinmar {
namespace {

using namespace std::chrono_literals;

// Holds the fake port table and the log of open attempts; each test starts with an empty log.
class SerialTest : public FreshAppTest {
 protected:
  // The open operation installed by route captures this fixture, so it has to be replaced before
  // the fixture goes away.
  void TearDown() override {
    setSerialOpsForTest({});
    setGpsWaitForTest(nullptr);
    setGpsListenForTest({});
    setSampleMode({});
    FreshAppTest::TearDown();
  }
  // COM names → device paths by rate (0: any other rate; an empty path: busy).
  void route(std::map<std::string, std::map<int, std::string>> table,
             std::vector<std::string> list = {}, std::vector<std::string> usb = {}) {
    // All three operations are set on each call, so a second route in the same test leaves nothing
    // of the first table or lists behind.
    setSerialOpsForTest({.open = [this, table](std::string_view name,
                                               int baud) -> Result<std::shared_ptr<serialPort>> {
                           {
                             // Opens can come from the service's threads as well as from the
                             // test's own.
                             std::lock_guard lock(mu);
                             // Recorded before the lookup, so refused and busy attempts count too,
                             // under the name exactly as the caller gave it.
                             opens.emplace_back(std::string(name), baud);
                           }
                           std::map<std::string, std::string> nodes;
                           auto com = comName(name);
                           // Looked up by the normalized name, so "com3" finds the COM3 entry; a
                           // malformed name finds nothing and is left for openCOM to refuse.
                           if (auto t = com ? table.find(*com) : table.end(); t != table.end()) {
                             auto it = t->second.find(baud);
                             // The exact rate wins over the 0 entry. With {4800: gps, 0: silent},
                             // 4800 opens the gps pty and 9600 the silent one.
                             if (it == t->second.end()) it = t->second.find(0);
                             if (it != t->second.end() && it->second.empty())
                               return fail("com_open", "Device or resource busy");
                             if (it != t->second.end()) nodes[*com] = it->second;
                           }
                           // A name or rate without an entry arrives here with an empty table, so
                           // the error is openCOM's own.
                           return openCOM(name, baud, nodes);
                         },
                         .list = [list] { return list; },
                         .listUSB = [usb] { return usb; }});
  }
  std::mutex mu;
  std::vector<std::pair<std::string, int>> opens;
};

// A valid position sentence: 0130.0000,N is 1 degree 30 minutes, so the latitude is 1.5, and
// 10330.0000,E is 103.5.
const std::string kRMC = "$GPRMC,120000,A,0130.0000,N,10330.0000,E,12.0,45.0,100326,,,A*74\r\n";

TEST(LineReader, SplitsAtLineFeedsAndBoundsALine) {
  LineReader lr;
  std::vector<std::string> got;
  auto keep = [&got](std::string_view l) { got.emplace_back(l); };
  EXPECT_TRUE(lr.push("a\r\nb", keep));
  // "b" was held back from the first push and comes out joined as "bc"; the second line feed
  // yields an empty line.
  EXPECT_TRUE(lr.push("c\n\n", keep));
  EXPECT_EQ(got, (std::vector<std::string>{"a", "bc", ""}));
  // The buffer is empty here, so exactly 65536 bytes are still accepted and the next one tips it
  // over.
  EXPECT_TRUE(lr.push(std::string(64 << 10, 'x'), keep));
  EXPECT_FALSE(lr.push("x", keep));  // beyond 64 KiB without a line feed
}

TEST_F(SerialTest, OpensOnlyNodesOfTheTableAndWakesAReadOnClose) {
  PtyPair pair;
  const std::map<std::string, std::string> nodes = {{"COM3", pair.slave}};
  // Each of these breaks the COM1 to COM999 form: too many digits, no number, zero, or a path.
  // They must fail on the name, before the table is consulted.
  for (std::string_view bad : {"COM1234", "../x", "COM", "COM0", "/dev/ttyS0", "COM3/../x"}) {
    auto p = openCOM(bad, 4800, nodes);
    ASSERT_FALSE(p) << bad;
    EXPECT_EQ(p.error().detail, "bad port name") << bad;
  }
  EXPECT_EQ(openCOM("COM4", 4800, nodes).error().detail, "no such port");
  auto p = openCOM("com3 ", 4800, nodes);
  ASSERT_TRUE(p) << p.error().text();
  std::shared_ptr<serialPort> port = *p;
  // Written only after the open, because opening flushes the input and would drop bytes sent
  // earlier.
  ASSERT_EQ(::write(pair.master, kRMC.data(), kRMC.size()), ssize_t(kRMC.size()));
  char buf[256];
  auto n = port->Read(buf, sizeof buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string_view(buf, *n).substr(0, 6), "$GPRMC");

  // A read with nothing to read is woken by Close from another thread.
  auto blocked = std::async(std::launch::async, [&] { return port->Read(buf, sizeof buf); });
  // Still pending after 50 ms, so the read is really waiting when Close is called.
  EXPECT_EQ(blocked.wait_for(50ms), std::future_status::timeout);
  EXPECT_TRUE(port->Close());
  ASSERT_EQ(blocked.wait_for(10s), std::future_status::ready);
  auto r = blocked.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().detail, "port closed");
  EXPECT_TRUE(port->Close());  // a second Close is no error
}

TEST_F(SerialTest, DetectsReceiversAcrossPortsAndRates) {
  PtyPair gps({kRMC}), silent;
  route({{"COM3", {{4800, gps.slave}, {0, silent.slave}}}, {"COM10", {{0, ""}}}},
        {"COM3", "COM10"});
  const SerialProbe p = DetectSerialGPS(300ms);
  // Sorted as text, "COM10" comes before "COM3", although the list was given the other way round.
  EXPECT_EQ(p.ports, (std::vector<std::string>{"COM10", "COM3"}));
  EXPECT_EQ(p.errs, (std::map<std::string, std::string>{{"COM10", "Device or resource busy"}}));
  ASSERT_EQ(p.found.size(), 1u);
  EXPECT_EQ(p.found[0].port, "COM3");
  EXPECT_EQ(p.found[0].baud, 4800);
  EXPECT_EQ(p.found[0].lines, 12);  // ended early
  EXPECT_EQ(p.found[0].counts, (std::map<std::string, int>{{"RMC", 12}}));
  ASSERT_TRUE(p.found[0].fix);
  EXPECT_NEAR(p.found[0].fix->lat, 1.5, 1e-9);
  // COM10 failed at once: no other rate; COM3 answered at the first.
  EXPECT_EQ(opens, (std::vector<std::pair<std::string, int>>{{"COM10", 4800}, {"COM3", 4800}}));

  // The receiver test of serial settings: the probe's outcome, "no NMEA" only as ok false.
  setGpsListenForTest(300ms);
  gpsSvc* g = navd(*a)->gps.get();
  // The lower-case name must reach the same port as COM3.
  Json r = g->Test({.mode = "serial", .comPort = "com3", .baud = 4800});
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["lines"], 12);
  EXPECT_TRUE(r["fix"].is_object());
  EXPECT_FALSE(r.contains("bad") || r.contains("err"));
  // At 9600 the table falls back to the silent pty: the port opens, but nothing arrives.
  r = g->Test({.mode = "serial", .comPort = "COM3", .baud = 9600});
  EXPECT_EQ(r["ok"], false);
  EXPECT_FALSE(r.contains("err"));
  r = g->Test({.mode = "serial", .comPort = "COM10", .baud = 4800});
  EXPECT_EQ(r["err"], "Device or resource busy");
  // The tests above ran on ports of their own and left the service's line counter alone.
  EXPECT_EQ(g->Status().lines, 0);

  // One sentence in the listening time is not a receiver.
  struct OneLine : serialPort {
    // The first Read hands out one sentence and later ones block until Close. The probe therefore
    // ends only if the port is closed once the listening time is up.
    std::mutex mu;
    std::condition_variable cv;
    bool closed = false, sent = false;
    Status Close() override {
      std::lock_guard lock(mu);
      closed = true;
      cv.notify_all();
      return {};
    }
    Result<size_t> Read(char* buf, size_t n) override {
      std::unique_lock lock(mu);
      if (!sent) {
        sent = true;
        return kRMC.copy(buf, n);
      }
      cv.wait(lock, [this] { return closed; });
      return fail("read_fail", "port closed");
    }
  };
  setSerialOpsForTest({.open = [](std::string_view, int) -> Result<std::shared_ptr<serialPort>> {
    return std::make_shared<OneLine>();
  }});
  auto [hit, st] = probeSerial("COM3", 4800, 100ms);
  EXPECT_EQ(st.error().detail, "no NMEA");
  EXPECT_EQ(hit.lines, 1);
}

TEST_F(SerialTest, ReceivesAndRetriesASerialReceiver) {
  auto gps = std::make_unique<PtyPair>(std::vector<std::string>{kRMC});
  route({{"COM3", {{0, gps->slave}}}});
  gpsSvc* g = navd(*a)->gps.get();
  std::mutex wmu;
  std::vector<std::pair<Micros, std::string>> waits;
  // Notes each delay asked for together with the error at that moment. It returns true at a delay
  // of 4 s, or at the tenth call as a cap.
  setGpsWaitForTest([&](const StopSig*, Micros d) {
    std::lock_guard lock(wmu);
    waits.emplace_back(d, g->Status().err);
    // A retry that still finds the closing pair's last lines waits 2 s again.
    return d >= 4s || waits.size() == 10;
  });
  {
    // The configuration is set directly under the service's lock and before Start, so the receiver
    // begins with it and no settings file is needed.
    std::lock_guard lock(g->mu);
    g->cfg = {.enabled = true, .mode = "serial", .comPort = "COM3", .baud = 4800};
  }
  g->Start();
  EXPECT_EQ(g->Status().listenOn, "COM3 @ 4800");
  ASSERT_TRUE(waitUntil([&] { return g->Status().lines >= 3; }));
  EXPECT_EQ(g->FixTag(), "usb");
  EXPECT_EQ(g->Status().lastLog->src, "usb");

  gps.reset();  // unplugged: the read fails, then the node is gone
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard lock(wmu);
    // The same condition as in the hook, so the wait ends once the hook has returned true.
    return !waits.empty() && (waits.back().first >= 4s || waits.size() == 10);
  }));
  g->Stop();
  // At least two delays: one after the failed read, one after the failed open.
  ASSERT_GE(waits.size(), 2u);
  EXPECT_EQ(waits[0].first, 2s);  // lines had flowed
  EXPECT_FALSE(waits[0].second.empty());
  EXPECT_EQ(waits.back().first, 4s);  // the failed open doubled the wait
  EXPECT_FALSE(g->Status().running);
}

TEST_F(SerialTest, SwitchesAUSBReceiverOnByItself) {
  gpsSvc* g = navd(*a)->gps.get();
  // Demo and sample mode never start the task; otherwise it first waits 30 s.
  std::mutex wmu;
  std::vector<Micros> waits;
  setGpsWaitForTest([&](const StopSig*, Micros d) {
    std::lock_guard lock(wmu);
    waits.push_back(d);
    return true;
  });
  // The first start happens in sample mode and must leave no delay behind; the second, with it
  // off, adds the single 30 s entry checked below.
  setSampleMode({.on = true});
  g->autoUSBStart();
  setSampleMode({});
  g->autoUSBStart();
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard lock(wmu);
    return !waits.empty();
  }));
  EXPECT_EQ(waits, (std::vector<Micros>{30s}));

  // Time and heading sentences: valid NMEA, yet without a latitude or longitude.
  PtyPair noPos({nmeaLine("GPZDA,120000.00,10,03,2026,00,00"), nmeaLine("HEHDT,45.0,T")});
  PtyPair gps({kRMC}), silent;
  // Detection finds a port with NMEA but no position.
  route({{"COM3", {{4800, noPos.slave}, {0, silent.slave}}}}, {"COM3"});
  const SerialProbe found = DetectSerialGPS(200ms);
  ASSERT_EQ(found.found.size(), 1u);
  EXPECT_FALSE(found.found[0].fix);
  EXPECT_EQ(found.found[0].counts.count("ZDA"), 1u);
  // Drops the detection's own attempts, so the checks below see only those of autoUSBOnce.
  opens.clear();

  route({{"COM3", {{4800, noPos.slave}, {0, silent.slave}}},
         {"COM5", {{4800, gps.slave}, {0, silent.slave}}}},
        {}, {"COM3"});
  // Carried from call to call; it is how autoUSBOnce knows which ports it has already probed.
  std::vector<std::string> tried;
  {
    std::lock_guard lock(g->mu);
    g->cfg.noAuto = true;  // refused: idle, nothing probed
  }
  EXPECT_FALSE(g->autoUSBOnce(tried, 200ms));
  EXPECT_TRUE(opens.empty());
  {
    std::lock_guard lock(g->mu);
    g->cfg.noAuto = false;
  }
  // NMEA without a position is no receiver; the port is not probed again.
  EXPECT_FALSE(g->autoUSBOnce(tried, 200ms));
  EXPECT_FALSE(g->autoUSBOnce(tried, 200ms));
  // Two calls, but one round of probing. Here 9600 comes before 4800, unlike in serialBauds; 9600
  // is silent, 4800 carries NMEA, and 38400 is not tried.
  EXPECT_EQ(opens, (std::vector<std::pair<std::string, int>>{{"COM3", 9600}, {"COM3", 4800}}));
  EXPECT_FALSE(g->cfgEnabled());

  // A new port with a position at 4800.
  route({{"COM3", {{4800, noPos.slave}, {0, silent.slave}}},
         {"COM5", {{4800, gps.slave}, {0, silent.slave}}}},
        {}, {"COM5", "COM3"});
  opens.clear();
  LogCapture logs;
  EXPECT_TRUE(g->autoUSBOnce(tried, 200ms));
  // COM3 is listed too but was tried before, so the first attempts go to COM5: silent at 9600,
  // then a position at 4800.
  EXPECT_EQ(opens[0], (std::pair<std::string, int>{"COM5", 9600}));
  EXPECT_EQ(opens[1], (std::pair<std::string, int>{"COM5", 4800}));
  const auto lines = logs.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("gps: USB receiver on COM5 @ 4800 switched on by itself"),
            std::string::npos);
  const GPSStatus st = g->Status();
  EXPECT_TRUE(st.running);
  EXPECT_EQ(st.listenOn, "COM5 @ 4800");
  // The switch-on is also written to disk, marked as automatic.
  auto saved = readFile((dir.path() / "data" / "gps.json").string());
  ASSERT_TRUE(saved);
  const Json j = Json::parse(*saved);
  EXPECT_EQ(j["mode"], "serial");
  EXPECT_EQ(j["comPort"], "COM5");
  EXPECT_EQ(j["auto"], true);
  g->Stop();
  EXPECT_TRUE(g->autoUSBOnce(tried, 200ms));  // on: finished without probing
}

}  // namespace
}  // namespace brinmar
