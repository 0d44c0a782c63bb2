/*
 * Checks the AIS service against a local relay that records which MMSI each request asked for and
 * replies with what the test set. The tests follow an answer from the relay through Poll into the
 * position log and Status, then cover failures, bounds and the background task. The relay answers
 * on its own thread, so the reply and the list of requests are shared under a mutex.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "core/sample_mode.h"
#include "core/test_app.h"
#include "nav/nav.h"
#include "nav/navsvc.h"
#include "nav/phone.h"
#include "nav/test_relay.h"
#include "platform/files.h"

namespace brinmar {
namespace {

// Each test gets a fresh application whose base URL points at the relay. Until answer is called,
// the relay replies with 200 and no position.
class AISPoll : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    relay.srv.Get("/api/ais/position", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu);
      asked.push_back(req.get_param_value("mmsi"));
      res.status = status;
      res.set_content(reply, "application/json");
    });
    setBaseURLsForTest(relay.base(), "");
    ais = navd(*a)->ais.get();
    // Ten minutes back keeps the position in the past, so its age comes out as exactly 600
    // seconds.
    t0 = now().unixMilli() - 600'000;
  }
  void TearDown() override {
    // The task ends first, while the hooks, the relay and the members it may use are still in
    // place.
    ais->Stop();
    setGpsWaitForTest(nullptr);
    setSampleMode({});
    aisShipMMSI = nullptr;
    setBaseURLsForTest("", "");
    FreshAppTest::TearDown();
  }
  void answer(int st, std::string body) {
    std::lock_guard lock(mu);
    status = st;
    reply = std::move(body);
  }
  size_t polls() {
    std::lock_guard lock(mu);
    return asked.size();
  }
  std::vector<PosRec> aisLog() {
    std::vector<PosRec> out;
    for (const PosRec& r : navd(*a)->gps->Log(Time{}, Time{}))
      if (r.src == "ais") out.push_back(r);
    return out;
  }

  LoopRelay relay;
  std::mutex mu;
  std::vector<std::string> asked;
  int status = 200;
  std::string reply = R"({"found":false})";
  aisSvc* ais = nullptr;
  int64_t t0 = 0;  // ten minutes before the test clock
};

TEST_F(AISPoll, AddsOnePositionWithItsNote) {
  ASSERT_TRUE(ais->SetConfig(true, " 273 456-789 "));
  // The name has leading spaces and 35 letters, to show the trim and the cut to 30. The time
  // carries 999 extra milliseconds, which must be cut and not rounded up.
  answer(200, R"({"found":true,"name":"  )" + std::string(35, 'K') + R"(","lat":59.123456,"lon":)"
                  R"(10.5,"sog":12.34,"cog":359.6,"t":)" + std::to_string(t0 + 999) + "}");
  auto n = ais->Poll();
  ASSERT_TRUE(n) << n.error().text();
  EXPECT_EQ(*n, 1);
  EXPECT_EQ(asked, std::vector<std::string>{"273456789"});
  const std::vector<PosRec> log = aisLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].t, Time::fromUnixMilli(t0));
  EXPECT_EQ(log[0].lat, 59.12346);
  EXPECT_EQ(log[0].sog, 12.3);
  EXPECT_EQ(log[0].cog, 0);  // 359.6 rounds to north
  EXPECT_EQ(log[0].note, "AIS · " + std::string(30, 'K'));
  EXPECT_EQ(*ais->Poll(), 0);  // the same position again: a duplicate

  const AISStatus st = ais->Status(3);
  EXPECT_EQ(st.mmsi, "273456789");
  EXPECT_EQ(st.mmsiSrc, "card");
  EXPECT_EQ(st.added, 1);
  ASSERT_TRUE(st.last);
  EXPECT_EQ(st.ageSec, 600);
  EXPECT_FALSE(st.stale);
  // 0.1 hours is 360 seconds, less than the age of 600, while the 3 hours above are 10800.
  EXPECT_TRUE(ais->Status(0.1).stale);
}

// An answer without a usable position adds nothing and leaves no error; a failed one leaves its
// code in Status. The third body breaks off in the middle of the JSON.
TEST_F(AISPoll, AnswersWithoutPositionAndFailures) {
  aisShipMMSI = [] { return "257 123 450"; };
  EXPECT_EQ(ais->Status(3).mmsiSrc, "ship");
  EXPECT_EQ(ais->Status(3).shipMmsi, "257123450");
  const struct {
    int status;
    const char* body;
    const char* code;
    const char* detail;
  } cases[] = {
      {200, R"({"found":true,"t":0,"lat":1,"lon":1})", "", ""},
      {200, R"({"found":false,"no_coverage":true})", "", ""},
      {200, R"({"found":true,"lat":1,"lon":1,"cog":360,"t":)", "ais_net", ""},
      {503, "", "ais_off", ""},
      {500, "", "ais_net", "HTTP 500"},
  };
  for (const auto& c : cases) {
    answer(c.status, c.body);
    auto n = ais->Poll();
    EXPECT_EQ(n ? "" : n.error().code, c.code) << c.body;
    if (!n && *c.detail) {
      EXPECT_EQ(n.error().detail, c.detail);
    }
    if (n) {
      EXPECT_EQ(*n, 0);
    }
    EXPECT_EQ(ais->Status(3).err, c.code);
  }
  EXPECT_TRUE(aisLog().empty());
  EXPECT_EQ(asked.front(), "257123450");

  aisShipMMSI = nullptr;
  // With neither a card number nor a ship's number, Poll fails before it asks the relay.
  EXPECT_EQ(ais->Poll().error().code, "ais_mmsi");
  EXPECT_EQ(ais->Status(3).err, "ais_mmsi");

  const size_t before = polls();
  // One starts with 0 and the other has ten digits. Both are refused before the settings change,
  // so no ais.json is written.
  for (const char* bad : {"012345678", "1234567890"}) {
    auto st = ais->SetConfig(false, bad);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, "ais_mmsi");
  }
  EXPECT_TRUE(ais->Status(3).enabled);  // nothing changed
  EXPECT_FALSE(readFile((dir.path() / "data" / "ais.json").string()));
  EXPECT_EQ(polls(), before);
}

// Here -1 means not given. 50 knots is still accepted and 50.1 is not; 359.4 rounds to 359, and
// 360 is refused.
TEST_F(AISPoll, CourseAndSpeedBounds) {
  const struct {
    std::optional<double> sog, cog;
    double wantSog, wantCog;
  } cases[] = {
      {50, 359.4, 50, 359}, {50.1, 360, -1, -1}, {-0.1, -1, -1, -1}, {std::nullopt, 0.4, -1, 0}};
  for (const auto& c : cases) {
    const aisAnswer a{.found = true, .lat = 1, .lon = 2, .sog = c.sog, .cog = c.cog, .t = 5000};
    const std::optional<PosRec> r = aisRec(a, "273456789");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sog, c.wantSog);
    EXPECT_EQ(r->cog, c.wantCog);
    EXPECT_EQ(r->note, "AIS 273456789");
  }
}

TEST_F(AISPoll, PollsByItselfOnlyOutsideSampleMode) {
  // Saved as disabled first, so no task runs before the wait hook is in place.
  ASSERT_TRUE(ais->SetConfig(false, "273456789"));
  // Every wait of the task passes at once the first time and stops it the second.
  std::mutex wm;
  int waits = 0;
  setGpsWaitForTest([&](const StopSig*, Micros) {
    std::lock_guard lock(wm);
    return ++waits > 1;
  });
  setSampleMode({.on = true});
  ASSERT_TRUE(ais->SetConfig(true, "273456789"));
  ais->Stop();
  EXPECT_EQ(polls(), 0u);
  setSampleMode({});
  ais->Start();
  // The hook ignores the stop signal, so the task still makes its single poll, and Stop joins it
  // before the count is read.
  ais->Stop();
  EXPECT_EQ(polls(), 1u);
  // A pull on request works in sample mode too.
  setSampleMode({.on = true});
  ASSERT_TRUE(ais->Poll());
  EXPECT_EQ(polls(), 2u);
}

}  // namespace
}  // namespace brinmar
