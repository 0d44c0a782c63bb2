#include <gtest/gtest.h>

#include <filesystem>

#include "core/demo.h"
#include "shell/routes_test_util.h"

namespace brinmar {
namespace {

using TemplateRoute = RouteTest;

TEST_F(TemplateRoute, ListReplaceResetAndRefusals) {
  Json j = json("GET", "/api/templates");
  ASSERT_EQ(j.size(), 12u);
  EXPECT_EQ(j[0]["id"], "noted");

  j = json("POST", "/api/templates", R"([{"id":"","titleEn":"Mine","text":"Dear {NAME},"}])");
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["id"].get<std::string>().size(), 16u);
  EXPECT_FALSE(j[0].contains("builtin"));

  // A lost body must not delete every template.
  for (const char* body : {"", "  ", "null", "{}", "[1]", "not json"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(errCode("POST", "/api/templates", body), "bad_request");
    EXPECT_EQ(app->templates.size(), 1u);
  }

  EXPECT_TRUE(json("POST", "/api/templates", "[]").empty());  // the editor deleted them all
  EXPECT_TRUE(json("GET", "/api/templates").empty());

  j = json("POST", "/api/templates?reset=1", R"([{"titleEn":"x"}])");  // reset wins
  EXPECT_EQ(j.size(), 12u);
  EXPECT_EQ(json("GET", "/api/templates?reset=yes").size(), 12u);
  json("POST", "/api/templates", "[]");
  EXPECT_EQ(json("GET", "/api/templates?reset=1").size(), 12u);  // any method
}

using ReportsRoute = RouteTest;

TEST_F(ReportsRoute, ListAndDelete) {
  EXPECT_EQ(json("GET", "/api/reports"), Json::array());  // [] before the first report
  {
    std::lock_guard lock(app->mu);
    seedDemo(*app);
  }
  Json j = json("GET", "/api/reports");
  ASSERT_EQ(j.size(), 4u);
  const std::string id = j[1]["id"];
  std::filesystem::remove(data + "/reports.json");
  EXPECT_EQ(json("POST", "/api/reports", R"({"delete":"nope"})").size(), 4u);
  EXPECT_TRUE(std::filesystem::exists(data + "/reports.json"));  // saved all the same
  j = json("POST", "/api/reports", R"({"delete":")" + id + R"("})");
  ASSERT_EQ(j.size(), 3u);
  for (const Json& r : j) EXPECT_NE(r["id"], id);
  EXPECT_EQ(json("POST", "/api/reports", "garbage").size(), 3u);  // read what it can
}

using ReminderRoute = RouteTest;

TEST_F(ReminderRoute, ListDismissSnoozeNotified) {
  EXPECT_EQ(json("GET", "/api/reminders"), Json::array());  // set-up not done
  {
    std::lock_guard lock(app->mu);
    seedDemo(*app);
  }
  Json j = json("GET", "/api/reminders");
  ASSERT_EQ(j.size(), 6u);
  EXPECT_EQ(j[0]["id"], "noon:2026-03-10");
  EXPECT_TRUE(j[0]["new"].get<bool>());
  EXPECT_TRUE(j[0]["args"].is_array());

  j = json("POST", "/api/reminders", R"({"id":"noon:2026-03-10","action":"dismiss"})");
  EXPECT_EQ(j.size(), 5u);
  j = json("POST", "/api/reminders",
           R"({"ids":["cert:cert-05:30","cert:cert-09:exp"],"action":"snooze","minutes":90})");
  EXPECT_EQ(j.size(), 3u);
  EXPECT_EQ(formatRFC3339(app->rem.at("cert:cert-09:exp").snooze), "2026-03-10T13:30:00Z");
  j = json("POST", "/api/reminders", R"({"id":"eta:pc-sin:72","action":"notified"})");
  ASSERT_EQ(j[0]["id"], "eta:pc-sin:72");
  EXPECT_FALSE(j[0]["new"].get<bool>());

  std::filesystem::remove(data + "/reminders.json");
  EXPECT_EQ(json("POST", "/api/reminders", R"({"action":"what"})").size(), 3u);
  EXPECT_TRUE(std::filesystem::exists(data + "/reminders.json"));

  // A number beyond a double does not decode: the body is unreadable and changes nothing.
  json("POST", "/api/reminders", R"({"id":"x","action":"snooze","minutes":1e999})");
  EXPECT_FALSE(app->rem.contains("x"));
  // A huge snooze is cut to a year.
  json("POST", "/api/reminders", R"({"id":"x","action":"snooze","minutes":1e300})");
  EXPECT_EQ(formatRFC3339(app->rem.at("x").snooze), "2027-03-11T12:00:00Z");
}

}  // namespace
}  // namespace brinmar
