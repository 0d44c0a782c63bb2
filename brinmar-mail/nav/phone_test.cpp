#include "nav/phone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "core/numbers.h"
#include "core/test_app.h"
#include "nav/nav.h"
#include "nav/test_nmea.h"
#include "nav/test_relay.h"
#include "platform/files.h"
#include "platform/secret.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

TEST(PhoneCode, NewCodesAreValid) {
  for (int i = 0; i < 50; ++i) {
    const std::string c = newPhoneCode();
    EXPECT_TRUE(validPhoneCode(c)) << c;
  }
  EXPECT_NE(newPhoneCode(), newPhoneCode());
  for (const char* bad : {"ABCDEFGHJKLMNPQ", "ABCDEFGHJKLMNPQRS", "ABCDEFGHJKLMNPQI",
                          "abcdefghjklmnpqr", "ABCDEFGHJKLMNPQ1", ""})
    EXPECT_FALSE(validPhoneCode(bad)) << bad;
  EXPECT_TRUE(validPhoneCode("ABCDEFGHJKLMNP29"));
}

TEST(PhoneRecs, NotesSpeedsAndCourses) {
  const int64_t t0 = 1778220000000;  // 2026-05-08 06:00:00 UTC
  std::vector<PhoneFix> fixes = {
      // Out of order: sorted by time first.
      {.t = t0 + 360000 + 999, .lat = 1.0 / 60, .lon = 0},
      {.t = t0, .lat = 0, .lon = 0, .acc = 12.4, .dev = " Bridge phone "},
      {.t = t0 + 390000, .lat = 1.0 / 60 + 0.0003, .lon = 0, .cog = 360, .dev = ""},
      {.t = t0 + 400000, .lat = 1, .lon = 1, .acc = 600},
      {.t = t0 + 410000, .lat = 91, .lon = 0},
      {.t = t0 + 2000000, .lat = 0.5, .lon = 0.5, .acc = 12.4, .sog = 51},
  };
  const auto recs = phoneRecs(fixes, std::nullopt);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0].note, "Bridge phone ±12 m");
  EXPECT_EQ(recs[0].src, "phone");
  EXPECT_EQ(recs[0].sog, -1);
  EXPECT_EQ(formatRFC3339(recs[1].t), "2026-05-08T06:06:00Z");
  EXPECT_EQ(recs[1].sog, 10);  // 1 NM in 6 minutes
  EXPECT_EQ(recs[1].cog, 0);
  EXPECT_EQ(recs[1].lat, 0.01667);
  EXPECT_EQ(recs[2].cog, 0);   // 360 is 0
  EXPECT_EQ(recs[2].sog, -1);  // 30 s after the previous: nothing derived
  EXPECT_EQ(recs[3].note, "±12 m");
  EXPECT_EQ(recs[3].sog, -1);  // 51 kn given, over 50 kn derived
  EXPECT_EQ(recs[3].cog, engRound(0, rhumbCourse(recs[2].lat, recs[2].lon, 0.5, 0.5)));

  // The last record before the pull serves the first fix.
  std::vector<PhoneFix> one = {{.t = t0 + 360000, .lat = 0.05, .lon = 0}};
  const PosRec last{.t = Time::fromUnixMilli(t0), .lat = 0, .lon = 0};
  EXPECT_EQ(phoneRecs(one, last)[0].sog, 30);
}

TEST(BaseURLs, OnlySafeOverridesCount) {
  const struct {
    const char* value;
    const char* want;
  } cases[] = {{"http://10.0.0.5:8080", "https://api.brinmar.app"},
               {"https://relay.example//", "https://relay.example"},
               {"  http://127.0.0.1:9/ ", "http://127.0.0.1:9"},
               {"ftp://x", "https://api.brinmar.app"},
               {"", "https://api.brinmar.app"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    setBaseURLsForTest("", "");
    ::setenv("BRINMAR_GPS_URL", c.value, 1);
    testBaseURLs();
    EXPECT_EQ(phoneBase(), c.want);
    EXPECT_EQ(wxBase(), "https://api.brinmar.app");
  }
  ::unsetenv("BRINMAR_GPS_URL");
  setBaseURLsForTest("", "");
}

class PhoneLink : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    relay.srv.Get("/api/gps/pull", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu);
      queries.push_back(req.get_param_value("c") + "|" + req.get_param_value("since"));
      agent = req.get_header_value("User-Agent");
      res.status = status;
      res.set_content(reply, "application/json");
    });
    setBaseURLsForTest(relay.base(), "");
    phone = navd(*a)->phone.get();
  }
  void TearDown() override {
    phone->Stop();
    setBaseURLsForTest("", "");
    FreshAppTest::TearDown();
  }
  void answer(int st, std::string body) {
    std::lock_guard lock(mu);
    status = st;
    reply = std::move(body);
  }
  std::string file(const char* name) {
    auto t = readFile((dir.path() / "data" / name).string());
    return t ? *t : "";
  }
  std::string fix(int64_t t, double lat, const char* more = "") {
    return fmt::format(R"({{"t":{},"lat":{},"lon":0{}}})", t, lat, more);
  }

  LoopRelay relay;
  std::mutex mu;
  std::vector<std::string> queries;
  std::string agent, reply;
  int status = 404;
  phoneSvc* phone = nullptr;
  const int64_t t0 = 1778220000000 - 3600000;  // an hour before the clock
};

TEST_F(PhoneLink, AFreshFolderGetsAProtectedCode) {
  const Json stored = *jsonParse(file("phone.json"));
  EXPECT_EQ(stored["enabled"], false);
  EXPECT_EQ(stored["since"], 0);
  EXPECT_TRUE(stored["code"].get<std::string>().starts_with("dpapi:"));
  const PhoneStatus st = phone->Status(3);
  EXPECT_TRUE(validPhoneCode(st.code));
  EXPECT_EQ(st.link, relay.base() + "/gps?c=" + st.code);
  EXPECT_EQ(file("phone.json").find(st.code), std::string::npos);
  const Json j = st;
  EXPECT_FALSE(j.contains("last") || j.contains("err") || j.contains("dev"));
  EXPECT_EQ(j["polled"], "0001-01-01T00:00:00Z");

  // A code stored plain is read as it is and written protected at the next save.
  ASSERT_TRUE(writeSync((dir.path() / "data" / "phone.json").string(),
                        R"({"enabled":false,"code":"ABCDEFGHJKLMNP29","since":5})"));
  phoneSvc p2;
  p2.load();
  EXPECT_EQ(p2.Status(3).code, "ABCDEFGHJKLMNP29");
  EXPECT_TRUE(p2.SetConfig(false, false));
  EXPECT_EQ(file("phone.json").find("ABCDEFGHJKLMNP29"), std::string::npos);
  phoneSvc p3;
  p3.load();
  EXPECT_EQ(p3.Status(3).code, "ABCDEFGHJKLMNP29");
}

// The stored code is opened at its first use: a load alone leaves the file as it is; a code
// that does not open gives way to a new one, saved then.
TEST_F(PhoneLink, AStoredCodeOpensAtItsFirstUse) {
  const std::string path = (dir.path() / "data" / "phone.json").string();
  struct Case {
    std::string name, stored;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"protected", protectSecret("ABCDEFGHJKLMNP29"), true},
      {"tampered", "dpapi:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = Json{{"enabled", false}, {"code", c.stored}, {"since", 5}}.dump();
    ASSERT_TRUE(writeSync(path, text));
    phoneSvc p;
    p.load();
    EXPECT_EQ(file("phone.json"), text);
    const std::string code = p.Status(3).code;
    EXPECT_TRUE(validPhoneCode(code));
    EXPECT_EQ(code == "ABCDEFGHJKLMNP29", c.opens);
    EXPECT_EQ(file("phone.json") == text, c.opens);
    EXPECT_EQ(file("phone.json").find(code), std::string::npos);
    phoneSvc again;
    again.load();
    EXPECT_EQ(again.Status(3).code, code);
  }
}

TEST_F(PhoneLink, PullsIntoTheLog) {
  answer(200, R"({"ok":true,"fixes":[)" + fix(t0, 1, R"(,"acc":12.4,"dev":"Bridge phone")") + "," +
                  fix(t0 + 360000, 1 + 1.0 / 60) + "]}");
  auto n = phone->Poll();
  ASSERT_TRUE(n) << n.error().text();
  EXPECT_EQ(*n, 2);
  const std::string code = phone->Status(3).code;
  EXPECT_EQ(queries.back(), code + "|0");
  EXPECT_TRUE(agent.starts_with("Mozilla/5.0") && agent.find(" Brinmar/") != std::string::npos);
  EXPECT_NE(file("poslog.json").find(R"("src":"phone","note":"Bridge phone ±12 m")"),
            std::string::npos)
      << file("poslog.json");
  PhoneStatus st = phone->Status(3);
  ASSERT_TRUE(st.last);
  EXPECT_EQ(st.last->sog, 10);
  EXPECT_EQ(st.dev, "");
  EXPECT_EQ(st.added, 2);
  EXPECT_EQ(st.ageSec, 3240);
  EXPECT_EQ(jsonParse(file("phone.json"))->at("since"), t0 + 360000);

  // Refused as dups: not counted, `since` still moves; the next pull asks from there.
  answer(200, R"({"fixes":[)" + fix(t0 + 360000 + 30000, 1.1) + "]}");
  EXPECT_EQ(*phone->Poll(), 0);
  EXPECT_EQ(queries.back(), code + "|" + std::to_string(t0 + 360000));
  EXPECT_EQ(jsonParse(file("phone.json"))->at("since"), t0 + 390000);

  // A fix stamped far ahead is refused and does not move `since` past the later fixes.
  answer(200, R"({"fixes":[)" + fix(t0 + 86400000, 1.2) + "]}");
  EXPECT_EQ(*phone->Poll(), 0);
  EXPECT_EQ(jsonParse(file("phone.json"))->at("since"), t0 + 390000);

  answer(404, "");
  EXPECT_EQ(*phone->Poll(), 0);
  st = phone->Status(3);
  EXPECT_EQ(st.err, "");
  EXPECT_EQ(st.polled, now());
}

TEST_F(PhoneLink, FailuresAreKeptAsText) {
  answer(200, "{\"fixes\":[" + std::string(2 << 20, ' ') + "]}");
  auto n = phone->Poll();
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().code, "phone_net");
  EXPECT_TRUE(n.error().detail.starts_with("bad reply: ")) << n.error().detail;
  EXPECT_TRUE(phone->Status(3).err.starts_with("bad reply: "));
  answer(503, "busy");
  EXPECT_EQ(phone->Poll().error().detail, "HTTP 503");
  answer(200, "  \n");
  EXPECT_EQ(*phone->Poll(), 0);
  EXPECT_EQ(phone->Status(3).err, "");

  // An unreachable relay: the message never holds the pairing code.
  setBaseURLsForTest("http://127.0.0.1:1", "");
  n = phone->Poll();
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().detail.find(phone->Status(3).code), std::string::npos) << n.error().detail;
}

TEST_F(PhoneLink, AStartedLinkPullsAtOnce) {
  answer(200, R"({"fixes":[)" + fix(t0, 2, R"(,"dev":"Bridge phone","acc":12)") + "]}");
  EXPECT_TRUE(phone->SetConfig(true, false));
  EXPECT_TRUE(waitUntil(
      [&] { return file("poslog.json").find("Bridge phone ±12 m") != std::string::npos; }));
  EXPECT_TRUE(phone->SetConfig(false, true));
  const PhoneStatus st = phone->Status(3);
  EXPECT_FALSE(st.enabled);
  EXPECT_EQ(jsonParse(file("phone.json"))->at("since"), 0);
  // The phone's records stay in the log and show in the status within 48 hours.
  ASSERT_TRUE(st.last);
  EXPECT_EQ(st.last->lat, 2);
}

}  // namespace
}  // namespace brinmar
