#include <gtest/gtest.h>

#include <filesystem>

#include "core/demo.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "shell/routes_test_util.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// The date-check routes over the demo ship's certificates and crew, the clock at
// 2025-03-20 10:00 UTC and a planned call at Singapore.
class DateCheckRoutes : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    folderReset();
    const Time nw = *parseRFC3339("2025-03-20T10:00:00Z");
    setClock(nw);
    std::lock_guard lock(app->mu);
    app->profile.vessel = "Nordic Star";
    seedCerts(*app, nw);
    seedCrew(*app, nw);
    app->ports = {{.port = "Singapore",
                   .tz = 480,
                   .eta = nw.add(std::chrono::hours(70)),
                   .status = "planned"}};
  }
  void TearDown() override {
    folderReset();
    fst.loaded = false;
    RouteTest::TearDown();
  }
  const Json* item(const Json& r, std::string_view id) {
    for (const Json& it : r["items"])
      if (it["id"] == id) return &it;
    return nullptr;
  }
};

TEST_F(DateCheckRoutes, ReportBriefMarginAndExports) {
  Json r = json("GET", "/api/datecheck");
  EXPECT_EQ(r["port"], "Singapore");
  EXPECT_EQ(r["portTz"], 480);
  const Json* c9 = item(r, "c:cert-09");
  ASSERT_TRUE(c9);
  EXPECT_EQ((*c9)["level"], "bad");
  EXPECT_EQ((*c9)["days"], -2);
  EXPECT_EQ((*c9)["msg"]["en"], "Expired 2 days ago");
  ASSERT_TRUE(item(r, "c:cert-05"));
  EXPECT_EQ((*item(r, "c:cert-05"))["level"], "bad");
  EXPECT_EQ((*item(r, "c:cert-05"))["days"], 25);
  EXPECT_EQ((*item(r, "c:cert-06"))["level"], "warn");
  EXPECT_EQ((*item(r, "c:cert-07"))["level"], "warn");
  ASSERT_TRUE(item(r, "cn:cert-01"));
  for (const Json& it : r["items"])
    EXPECT_EQ(it["id"].get<std::string>().find("cert-10"), std::string::npos);

  const Json b = json("GET", "/api/datecheck?brief=1");
  std::vector<std::string> keys;
  for (const auto& [k, v] : b.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"counts", "eta", "folders", "items", "port", "portTz"}));
  for (const Json& it : b["items"])
    EXPECT_TRUE(it["level"] == "bad" || it["level"] == "warn") << it;
  EXPECT_EQ(b["counts"], r["counts"]);

  const std::string before = readFile(data + "/datecheck.json").value_or("<absent>");
  const httplib::Response bad = call("POST", "/api/datecheck/conf", R"({"portDays":91})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.body.find("portDays"), std::string::npos);
  EXPECT_EQ(errCode("POST", "/api/datecheck/conf", R"({"portDays":-1})"), "bad_request");
  EXPECT_EQ(readFile(data + "/datecheck.json").value_or("<absent>"), before);
  EXPECT_EQ(json("POST", "/api/datecheck/conf", R"({"portDays":14})")["portDays"], 14);
  EXPECT_NE(readFile(data + "/datecheck.json").value_or("").find("\"portDays\": 14"),
            std::string::npos);
  EXPECT_EQ(json("POST", "/api/datecheck/conf", "")["portDays"], 0);  // an empty body is 0
  // A margin that cannot be written is reported, not shown as stored.
  fs::create_directories(data + "/datecheck.json.tmp/x");
  EXPECT_EQ(errCode("POST", "/api/datecheck/conf", R"({"portDays":5})"), "write_fail");
  fs::remove_all(data + "/datecheck.json.tmp");

  httplib::Response pdf = call("GET", "/api/datecheck/export.pdf");
  EXPECT_EQ(pdf.get_header_value("Content-Type"), "application/pdf");
  EXPECT_TRUE(pdf.body.starts_with("%PDF-"));
  EXPECT_EQ(pdf.get_header_value("Content-Disposition"),
            "inline; filename*=UTF-8''Date_check_Nordic_Star_2025-03-20.pdf");
  pdf = call("GET", "/api/datecheck/export.pdf?download=1");
  EXPECT_TRUE(pdf.get_header_value("Content-Disposition").starts_with("attachment;"));
  const httplib::Response x = call("GET", "/api/datecheck/export.xlsx");
  EXPECT_TRUE(x.body.starts_with("PK"));
  EXPECT_NE(
      x.get_header_value("Content-Disposition").find("Date_check_Nordic_Star_2025-03-20.xlsx"),
      std::string::npos);
}

TEST_F(DateCheckRoutes, ResolveTakesOnlyCurrentConflicts) {
  EXPECT_EQ(errCode("POST", "/api/datecheck/resolve", "not json"), "dc_gone");
  EXPECT_EQ(
      errCode("POST", "/api/datecheck/resolve", R"({"key":"cert:x|expires","value":"2026-01-01"})"),
      "dc_gone");
  {
    std::lock_guard lock(fst.mu);
    fload();
    for (const auto& [rel, exp] :
         {std::pair{"a.pdf", "2026-01-10"}, std::pair{"b.pdf", "2026-01-11"}}) {
      auto e = std::make_shared<FEntry>(
          FEntry{.key = std::string("f1/") + rel, .folder = "f1", .rel = rel, .status = "done"});
      e->certs = Json::array({{{"name", "Load Line"}, {"number", "LL-1234"}, {"expires", exp}}});
      fst.entries[e->key] = e;
    }
  }
  const std::string key = R"("key":"cert:ll1234|expires")";
  const httplib::Response v =
      call("POST", "/api/datecheck/resolve", "{" + key + R"(,"value":"2027-01-01"})");
  EXPECT_EQ(v.status, 400);
  EXPECT_NE(v.body.find("value"), std::string::npos);
  const Json r = json("POST", "/api/datecheck/resolve", "{" + key + R"(,"value":"2026-01-11"})");
  const Json* x = item(r, "x:cert:ll1234|expires");
  ASSERT_TRUE(x);
  EXPECT_EQ((*x)["level"], "ok");
  EXPECT_EQ((*x)["resolved"], "2026-01-11");
  EXPECT_EQ((*x)["values"].size(), 2u);
  EXPECT_FALSE(x->contains("keys"));  // kept in the server
}

}  // namespace
}  // namespace brinmar
