// The stores a start leaves unread: the engine records and the navigation's voyage records are
// read from their files on first use, once.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/routes_test_util.h"
#include "core/state.h"
#include "engine/engine.h"
#include "nav/nav.h"
#include "platform/files.h"

namespace brinmar {
namespace {

constexpr const char* kTanks = R"([{"id": "t1", "name": "No. 1 HFO", "grade": "hfo"}])";
constexpr const char* kRoute =
    R"({"name": "Trial", "wps": [{"lat": 1, "lon": 103.8}, {"lat": 6.1, "lon": 94.9}]})";

// The first call of a route answers from the files a start left unread, as a start that read
// them would.
TEST_F(RouteTest, EngineAndVoyageRecordsAreReadByTheirFirstCall) {
  EXPECT_FALSE(engHold(*app).engRead);
  ASSERT_TRUE(navHold(*app).nav);
  EXPECT_FALSE(navHold(*app).nav->recordsRead);
  ASSERT_TRUE(writeSync(data + "/tanks.json", kTanks));
  ASSERT_TRUE(writeSync(data + "/route.json", kRoute));

  const Json tanks = json("GET", "/api/eng/tanks")["tanks"];
  ASSERT_EQ(tanks.size(), 1u);
  EXPECT_EQ(tanks[0]["name"], "No. 1 HFO");
  const Json route = json("GET", "/api/nav/route")["route"];
  ASSERT_TRUE(route.is_object()) << route;
  EXPECT_EQ(route["name"], "Trial");
  EXPECT_EQ(route["wps"].size(), 2u);
}

// Two first uses at once read the files once; a later change of a file is not read again.
TEST_F(RouteTest, ConcurrentFirstUsesReadOnce) {
  ASSERT_TRUE(writeSync(data + "/tanks.json", kTanks));
  ASSERT_TRUE(writeSync(data + "/route.json", kRoute));
  const std::unique_ptr<App> b = newApp();
  std::vector<size_t> tanks(2), wps(2);
  {
    std::vector<std::jthread> users;
    for (int i = 0; i < 2; ++i)
      users.emplace_back([&, i] {
        tanks[i] = engOf(*b).Tanks.size();
        const navData* n = navd(*b);
        wps[i] = n->route ? n->route->wps.size() : 0;
      });
  }
  EXPECT_EQ(tanks, (std::vector<size_t>{1, 1}));
  EXPECT_EQ(wps, (std::vector<size_t>{2, 2}));

  ASSERT_TRUE(writeSync(data + "/tanks.json", "[]"));
  ASSERT_TRUE(writeSync(data + "/route.json", "{}"));
  EXPECT_EQ(engOf(*b).Tanks.size(), 1u);
  EXPECT_TRUE(navd(*b)->route);
}

}  // namespace
}  // namespace brinmar
