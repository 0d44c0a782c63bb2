#include <gtest/gtest.h>

#include <memory>

#include "app/missing.h"
#include "app/testdoc.h"

namespace brinmar::docs {
namespace {

class MissingRoutes : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    a.ship.vals.erase("vessel.name");
    // Ten open questions: ten red keys of ten open forms.
    const char* keys[] = {"vessel.name",  "vessel.type",    "vessel.dwt",  "vessel.lbp",
                          "vessel.loa",   "vessel.breadth", "vessel.year", "vessel.mmsi",
                          "vessel.email", "vessel.class"};
    int n = 0;
    for (const char* key : keys) {
      a.ship.vals.erase(key);
      Doc d{.id = "d" + std::to_string(++n),
            .name = "form" + std::to_string(n) + ".docx",
            .format = "docx"};
      Field f;
      f.id = "f1";
      f.label = keyDef(key)->en;
      f.key = key;
      f.conf = "red";
      d.fields.push_back(f);
      recount(d);
      a.docs[d.id] = std::move(d);
    }
    srv = std::make_unique<server>(std::move(owned));
    srv->token = "tok";
    h = srv->handler();
  }
  Json ok(const std::string& path, std::string body = {}) {
    httplib::Response res = call(h, path, std::move(body));
    EXPECT_EQ(res.status, 200) << path << ": " << res.body;
    return res.status == 200 ? Json::parse(res.body) : Json();
  }

  std::unique_ptr<server> srv;
  Handler h;
};

TEST_F(MissingRoutes, LimitCutsOnlyWhenItReadsAsAPositiveNumber) {
  const std::pair<std::string, size_t> cases[] = {
      {"", 10},         {"?limit=3", 3},   {"?limit=0", 10},  {"?limit=-2", 10},
      {"?limit=x", 10}, {"?limit=3x", 10}, {"?limit=10", 10}, {"?limit=99", 10},
  };
  for (const auto& [query, want] : cases) {
    SCOPED_TRACE(query);
    Json j = ok("/api/missing" + query);
    EXPECT_EQ(j["items"].size(), want);
    EXPECT_EQ(j["forms"], 10);
  }
  Json first = ok("/api/missing?limit=1")["items"][0];
  EXPECT_EQ(first["id"], "vessel.name");
  EXPECT_EQ(first["kind"], "ask");
  EXPECT_EQ(first["input"], true);
  EXPECT_FALSE(first.contains("from"));
}

TEST_F(MissingRoutes, AnswersFillTheFormsOrNoneOnABadKey) {
  httplib::Response bad = call(
      h, "/api/missing",
      R"({"answers":[{"id":"vessel.type","value":"Bulk carrier"},{"id":"voyage.etd_date","value":"x"}]})");
  ASSERT_EQ(bad.status, 400);
  Json e = Json::parse(bad.body)["error"];
  EXPECT_EQ(e["code"], "bad_key");
  EXPECT_EQ(e["detail"], "voyage.etd_date");
  EXPECT_EQ(call(h, "/api/missing", "{not json").status, 400);
  {
    std::lock_guard lock(srv->a.mu);
    EXPECT_FALSE(srv->a.ship.vals.contains("vessel.type"));
  }

  srv->a.docs.at("d2").savedAt = now();  // a saved form no longer counts as pending
  Json j = ok("/api/missing", R"({"ANSWERS":[{"Id":"vessel.name","value":"Nordic Star"}]})");
  EXPECT_EQ(j["pending"], 9);
  EXPECT_EQ(j["items"].size(), 9u);
  EXPECT_TRUE(j.contains("filled"));
  std::lock_guard lock(srv->a.mu);
  EXPECT_EQ(srv->a.ship.vals.at("vessel.name").v, "Nordic Star");
}

}  // namespace
}  // namespace brinmar::docs
