#include "app/routes_ship.h"

#include <gtest/gtest.h>

#include "app/testdoc.h"
#include "platform/store.h"

namespace brinmar::docs {
namespace {

class ShipRoutes : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    srv = std::make_unique<server>(std::move(owned));
    srv->token = "tok";
    h = srv->handler();
  }
  Json ok(const std::string& path, std::string body = {}, std::string method = {}) {
    httplib::Response res = call(h, path, std::move(body), std::move(method));
    EXPECT_EQ(res.status, 200) << path << ": " << res.body;
    return res.status == 200 ? Json::parse(res.body) : Json();
  }
  BErr err(const std::string& path, std::string body = {}) {
    httplib::Response res = call(h, path, std::move(body));
    EXPECT_EQ(res.status, 400) << path << ": " << res.body;
    if (res.status != 400) return {};
    Json e = Json::parse(res.body)["error"];
    return BErr{e.value("code", ""), e.value("detail", "")};
  }
  static std::string bundle(Json members) {
    Json b{{"app", "Brinmar Docs"}, {"kind", "x"}, {"format", 1}};
    b.update(members);
    return b.dump();
  }

  std::unique_ptr<server> srv;
  Handler h;
};

TEST_F(ShipRoutes, SetStoresManualValuesAndRefusesKeysItCannotHold) {
  struct Case {
    std::string key, v;
    std::string code, stored;
  };
  const Case cases[] = {
      {"voyage.etd_date", "2025-03-20", "bad_key", ""},  // derived
      {"vessel.no_such_key", "x", "bad_key", ""},
      {"isps.issc_expiry", " 5 March 2027 ", "", "2027-03-05"},
      {"isps.issc_expiry", "  early spring ", "", "early spring"},
      {"vessel.flag", "  Malta ", "", "Malta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " = " + c.v);
    const std::string body = Json{{"KEY", c.key}, {"v", c.v}}.dump();
    if (!c.code.empty()) {
      BErr e = err("/api/ship/set", body);
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.detail, c.key);
      EXPECT_FALSE(a.ship.vals.contains(c.key));
      continue;
    }
    Json j = ok("/api/ship/set", body);
    EXPECT_EQ(j["v"], c.stored);
    EXPECT_EQ(j["src"], "manual");
    EXPECT_TRUE(j.contains("completeness"));
    EXPECT_EQ(a.ship.vals.at(c.key).v, c.stored);
  }
  ShipFile saved;
  ASSERT_TRUE(loadJSON("shipfile.json", saved));
  EXPECT_EQ(saved.vals.at("vessel.flag").v, "Malta");
}

TEST_F(ShipRoutes, EmptyValueShowsWhatTakesItsPlace) {
  a.ship.mail = MailSnap{.at = now()};
  a.ship.mail->vals["vessel.flag"] = Val{"Panama", "mail", now(), ""};
  a.ship.Set("vessel.flag", "Liberia", "manual");
  Json j = ok("/api/ship/set", R"({"key":"vessel.flag","v":"  "})");
  EXPECT_EQ(j["v"], "Panama");
  EXPECT_EQ(j["src"], "mail");
  EXPECT_FALSE(a.ship.vals.contains("vessel.flag"));
}

TEST_F(ShipRoutes, TablesReplaceResetOrRefuseWithoutChange) {
  Json j = ok(
      "/api/ship/table",
      R"({"kind":"crew","rows":[{"family":"Petrov","rank":"Master"},{"id":"c2","family":"Ivanov"}]})");
  EXPECT_EQ(j["ok"], true);
  ASSERT_EQ(a.ship.crew.size(), 2u);
  EXPECT_FALSE(a.ship.crew[0].id.empty());
  EXPECT_EQ(a.ship.crew[1].id, "c2");
  EXPECT_EQ(a.ship.crewSrc, "manual");
  EXPECT_EQ(a.ship.crewAt, now());

  a.ship.crewSrc = "";  // the mail application's crew with the officer's extras
  ok("/api/ship/table", R"({"kind":"crew","extras":true,"rows":[{"id":"c2","effects":"Camera"}]})");
  EXPECT_EQ(a.ship.crewSrc, "");
  EXPECT_EQ(a.ship.crew.at(0).effects, "Camera");

  ok("/api/ship/table", R"({"kind":"crew","reset":true})");
  EXPECT_TRUE(a.ship.crew.empty());
  EXPECT_EQ(a.ship.crewSrc, "");
  EXPECT_TRUE(a.ship.crewAt.isZero());

  ok("/api/ship/table", R"({"kind":"ports","rows":[{"port":"Singapore","country":"Singapore"}]})");
  ASSERT_EQ(a.ship.ports.size(), 1u);

  struct Bad {
    std::string body, detail;
  };
  const Bad bad[] = {
      {R"({"kind":"ports","reset":true})", ""},  // ports read no reset: rows are needed
      {R"({"kind":"stores","rows":{"item":"Rice"}})", ""},
      {R"({"kind":"certs","rows":[{"name":5}]})", ""},
      {R"({"kind":"bunkers","rows":[]})", "bunkers"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.body);
    BErr e = err("/api/ship/table", b.body);
    EXPECT_EQ(e.code, "bad_request");
    if (!b.detail.empty()) EXPECT_EQ(e.detail, b.detail);
  }
  EXPECT_EQ(a.ship.ports.size(), 1u);
  EXPECT_TRUE(a.ship.stores.empty());
  EXPECT_TRUE(a.ship.certs.empty());
}

TEST_F(ShipRoutes, CustomKeysTakeFreeSlugsAndGoWithTheirValue) {
  for (const char* want : {"custom.port_agent", "custom.port_agent_2", "custom.port_agent_3"})
    ok("/api/ship/custom", R"({"label":" Port agent ","v":"Wilhelmsen"})");
  ASSERT_EQ(a.ship.custom.size(), 3u);
  EXPECT_EQ(a.ship.custom[2].key, "custom.port_agent_3");
  EXPECT_EQ(a.ship.vals.at("custom.port_agent").v, "Wilhelmsen");
  EXPECT_EQ(a.ship.vals.at("custom.port_agent").src, "manual");
  ASSERT_TRUE(keyDef("custom.port_agent_2"));

  ok("/api/ship/custom", R"({"delete":"custom.port_agent_2"})");
  ok("/api/ship/custom", R"({"delete":"custom.never_made"})");
  ASSERT_EQ(a.ship.custom.size(), 2u);
  EXPECT_EQ(a.ship.custom[1].key, "custom.port_agent_3");
  EXPECT_FALSE(a.ship.vals.contains("custom.port_agent_2"));
  EXPECT_FALSE(a.ship.customSyn.contains("custom.port_agent_2"));
  EXPECT_FALSE(keyDef("custom.port_agent_2"));

  EXPECT_EQ(err("/api/ship/custom", R"({"label":"  ","v":"x"})").detail, "label");
}

TEST_F(ShipRoutes, ShipReplyTakesCertificatesFromMailUnlessOwnAreManual) {
  a.ship.certs = {Cert{.id = "o1", .name = "Own"}};
  a.ship.mail = MailSnap{.at = now()};
  a.ship.mail->certs = {Cert{.id = "m1", .name = "Mailed"}};
  Json j = ok("/api/ship");
  for (const char* m :
       {"keys", "groups", "completeness", "mail", "crew", "crewSrc", "crewAt", "ports", "portsSrc",
        "portsAt", "certs", "certsSrc", "certsAt", "stores", "storesAt", "custom"})
    EXPECT_TRUE(j.contains(m)) << m;
  EXPECT_EQ(j["groups"].size(), 12u);
  EXPECT_EQ(j["certsSrc"], "mail");
  EXPECT_EQ(j["certs"][0]["name"], "Mailed");

  a.ship.certsSrc = "manual";
  j = ok("/api/ship");
  EXPECT_EQ(j["certsSrc"], "manual");
  EXPECT_EQ(j["certs"][0]["name"], "Own");
}

TEST_F(ShipRoutes, ExportAndImportRoundTripAndRefuseForeignFiles) {
  httplib::Response res = call(h, "/api/ship/export");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(res.get_header_value("Content-Disposition"),
            "attachment; filename=\"Brinmar Docs - Ship file - NORDIC STAR.json\"");
  Json b = Json::parse(res.body);
  std::vector<std::string> members;
  for (auto it = b.begin(); it != b.end(); ++it) members.push_back(it.key());
  EXPECT_EQ(members, (std::vector<std::string>{"app", "kind", "format", "exported", "ship"}));
  EXPECT_EQ(b["format"], 1);

  struct Bad {
    std::string body, code, detail;
  };
  const Bad bad[] = {
      {R"({"app":"Brinmar Mail","format":1,"ship":{}})", "import_bad", "not a Brinmar Docs file"},
      {bundle({{"learn", {{"templates", Json::array()}}}}), "import_empty", ""},
      {"{", "import_bad", ""},
  };
  for (const Bad& x : bad) {
    SCOPED_TRACE(x.body);
    BErr e = err("/api/ship/import", x.body);
    EXPECT_EQ(e.code, x.code);
    if (!x.detail.empty()) EXPECT_EQ(e.detail, x.detail);
  }
  EXPECT_EQ(a.ship.rawV("vessel.name"), "NORDIC STAR");

  // Another ship's file: its values, never its snapshot of its own mail data.
  b["ship"]["vals"]["vessel.name"] = {{"v", "SOUTHERN CROSS"}, {"src", "manual"}};
  b["ship"]["mail"] = {{"at", "2025-03-01T00:00:00Z"}, {"crew", {{{"family", "Other"}}}}};
  Json j = ok("/api/ship/import", b.dump());
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(a.ship.rawV("vessel.name"), "SOUTHERN CROSS");
  EXPECT_FALSE(a.ship.mail);
  ShipFile saved;
  ASSERT_TRUE(loadJSON("shipfile.json", saved));
  EXPECT_FALSE(saved.mail);
}

TEST_F(ShipRoutes, MailImportReportsTheSnapshot) {
  Json j = ok("/api/mail/import");
  EXPECT_EQ(j["imported"], a.ship.mail.has_value());
  EXPECT_TRUE(j["mail"]["files"].is_array());
  EXPECT_TRUE(j.contains("completeness"));
}

}  // namespace
}  // namespace brinmar::docs
