/*
 * Drives the interface routes for preferences, status and search through the shared route fixture
 * and checks the JSON they answer. Preferences outlive a single test, so the fixture resets them
 * on both sides of each run.
 */
#include <gtest/gtest.h>

#include "core/prefs.h"
#include "core/routes_test_util.h"
#include "crew/crew.h"

namespace brinmar {
namespace {

class UIRoute : public RouteTest {
 protected:
  void SetUp() override {
    // Cleared before the base fixture is built and again after it is torn down, so a role posted
    // by one test can't show up in the next.
    resetUIPrefsForTest();
    RouteTest::SetUp();
  }
  void TearDown() override {
    RouteTest::TearDown();
    resetUIPrefsForTest();
  }
};

TEST_F(UIRoute, PrefsReadChangeAndRefuseBadBodies) {
  Json j = json("GET", "/api/ui/prefs");
  EXPECT_EQ(j["theme"], "light");
  EXPECT_FALSE(j.contains("seen"));
  j = json("POST", "/api/ui/prefs", R"({"role":"ce","pinsRole":"ce","unpins":["fuelcons"]})");
  EXPECT_EQ(j["role"], "ce");
  // The patch carries a flat list and `pinsRole` says whose it is; the answer files it under that
  // role.
  EXPECT_EQ(j["unpins"]["ce"], Json::array({"fuelcons"}));
  EXPECT_EQ(errCode("POST", "/api/ui/prefs", "{not json"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/ui/prefs", R"({"role":5})"), "bad_request");
  EXPECT_EQ(json("GET", "/api/ui/prefs")["role"], "ce");  // unchanged by the refusals
  const Json state = json("GET", "/api/state");
  EXPECT_EQ(state["ui"]["role"], "ce");
  EXPECT_FALSE(state["ui"].contains("seen"));
}

TEST_F(UIRoute, StatusAtSeaWithoutCheck) {
  const Json j = json("GET", "/api/ui/status");
  EXPECT_EQ(j["now"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(j["net"], "unknown");
  EXPECT_FALSE(j.contains("netAt"));
  EXPECT_FALSE(j.contains("pos"));
  EXPECT_EQ(j["next"]["kind"], "noon");
  EXPECT_EQ(j["next"]["due"], true);  // 12:00 in the UTC ship's zone: noon is due
}

TEST_F(UIRoute, FindCutsTheQueryAndAlwaysListsHits) {
  {
    // The search handler takes this same mutex, so the guard must end with the block, before the
    // first request.
    std::lock_guard lock(app->mu);
    crewOf(*app).crew.push_back(
        {.id = "c1", .family = "Ivanov", .given = "Petr", .rank = "Master"});
  }
  Json j = json("GET", "/api/find?q=x");
  EXPECT_EQ(j["q"], "x");
  EXPECT_EQ(j["hits"], Json::array());
  // A lower-case Cyrillic beginning finds the Latin "Ivanov".
  j = json("GET", "/api/find?q=%D0%B8%D0%B2%D0%B0%D0%BD");  // "иван"
  ASSERT_EQ(j["hits"].size(), 1u);
  EXPECT_EQ(j["hits"][0]["href"], "#/crew?id=c1");
  EXPECT_FALSE(j["hits"][0].contains("score"));
  j = json("GET", "/api/find?q=" + std::string(300, 'a'));
  EXPECT_EQ(j["q"].get<std::string>().size(), 200u);
}

}  // namespace
}  // namespace brinmar
