#include "app/import.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "app/clock.h"
#include "app/mount_env.h"
#include "app/seams.h"
#include "app/testroot.h"
#include "platform/log.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    mail = root + "/mail";
    fs::create_directories(mail);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setLogSink([this](std::string_view m) { logs.emplace_back(m); });
    setClock(*parseRFC3339("2024-03-06T10:00:00Z"));
    mountEnv().mailDirOverride = mail;
  }
  void TearDown() override {
    setLogSink(nullptr);
    setClock(Time{});
    mountEnv() = MountEnv{};
    ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void put(const std::string& name, const std::string& text) { writeText(mail + "/" + name, text); }
  int imports() const {
    int n = 0;
    for (const std::string& l : logs) n += l.starts_with("Brinmar Mail import: ");
    return n;
  }

  std::string root, mail;
  std::vector<std::string> logs;
};

const char* kProfile = R"({"vessel":" ocean star ","prefix":"mv","imo":"9123456","callSign":"d5ab",
  "flag":"Liberia","company":"Blue Line","master":"","account":"master@oceanstar.example",
  "tz":480,"linkKbps":128,"tariffPerMB":4.5,"currency":"USD","updated":"2024-03-01T00:00:00Z",
  "groups":[{"id":"g-agt","kind":"agent","name":"Sin Agency","emails":["ops@sinagency.example",
  "desk@sinagency.example"]}]})";

struct DeriveCase {
  std::string name;
  std::map<std::string, std::string> files;
  std::map<std::string, std::optional<std::string>> want;  // nullopt: no value
  std::map<std::string, std::string> wantFrom = {};
};

TEST_F(ImportTest, DerivesTheSnapshotFromTheMailApplicationsFiles) {
  const std::vector<DeriveCase> cases = {
      {"an arrived call wins over an earlier planned ETA",
       {{"portcalls.json",
         R"([{"port":"Busan","status":"planned","eta":"2024-03-07T00:00:00Z"},
             {"port":"Singapore","status":"arrived","eta":"2024-03-09T00:00:00Z"}])"}},
       {{"voyage.port", "Singapore"}}},
      {"the earliest ETA wins; a call without ETA never replaces the first",
       {{"portcalls.json",
         R"([{"port":"Busan","eta":"2024-03-09T00:00:00Z"},{"port":"Kobe"},
             {"port":"Ulsan","eta":"2024-03-08T00:00:00Z"},{"port":"Gone","status":"departed",
             "eta":"2024-03-01T00:00:00Z"}])"}},
       {{"voyage.port", "Ulsan"}}},
      {"ETA in the call's own zone, agent from its group",
       {{"profile.json", kProfile},
        {"portcalls.json",
         R"([{"port":"Singapore","tz":480,"agent":"g-agt","eta":"2024-03-05T00:30:00Z",
             "etd":"2024-03-06T16:00:00Z"}])"}},
       {{"voyage.eta", "2024-03-05 08:30"},
        {"voyage.etd", "2024-03-07 00:00"},
        {"voyage.etb", std::nullopt},
        {"agent.name", "Sin Agency"},
        {"agent.email", "ops@sinagency.example"}},
       {{"voyage.eta", "Port call Singapore"}}},
      {"a wrong-typed member stays empty, the rest is read",
       {{"portcalls.json",
         R"([{"port":"Singapore","tz":"eight","eta":"2024-03-05T00:30:00Z","agent":7},
             {"port":"Busan","ata":"2024-02-01T10:00:00Z","atd":"2024-02-02T22:00:00Z"}])"},
        {"reports.json", R"([{"type":"noon","when":"soon","fields":{"voy":"12A","cargo":5}},
             {"type":"departure","fields":[1]}])"}},
       {{"voyage.eta", "2024-03-05 00:30"},
        {"voyage.last_port", "Busan"},
        {"voyage.no", "12A"},
        {"voyage.cargo", std::nullopt}}},
      {"the profile, names upper case, and the later of two crew masters",
       {{"profile.json", kProfile},
        {"crew.json", R"([{"given":"Ivan","family":"Petrov","rank":"Master"},
             {"given":"Oleg","family":"Sidorov","rank":" master "}])"}},
       {{"vessel.name", "OCEAN STAR"},
        {"vessel.prefix", "MV"},
        {"vessel.callsign", "D5AB"},
        {"vessel.email", "master@oceanstar.example"},
        {"master.name", "Oleg Sidorov"}}},
      {"a profile master is not replaced by the crew; an account without @ sets no email",
       {{"profile.json", R"({"master":"J. Smith","account":"oceanstar"})"},
        {"crew.json", R"([{"given":"Oleg","family":"Sidorov","rank":"Master"}])"}},
       {{"master.name", "J. Smith"}, {"vessel.email", std::nullopt}}},
      {"a damaged profile contributes nothing",
       {{"profile.json", R"({"vessel":"X","tz":"east"})"}},
       {{"vessel.name", std::nullopt}}},
      {"noon report figures and provenance",
       {{"reports.json",
         R"([{"type":"noon","when":"2024-03-05T12:00:00Z","fields":{"voy":"12","port":"Busan",
             "cargoQty":"64500","rob_lo":"4200","rob_hfo":"0","rob_mgo":"80","nextPort":"Kobe"}},
             {"type":"departure","when":"2024-03-04T12:00:00Z","fields":{"voy":"11",
             "rob_fw":"300"}}])"}},
       {{"voyage.cargo_qty", "64,500 MT"},
        {"rob.lo", "4200 L"},
        {"rob.hfo", "0"},
        {"voyage.no", "12"},
        {"rob.fw", std::nullopt},
        {"voyage.last_port", "Busan"},
        {"voyage.next_port", "Kobe"}},
       {{"rob.lo", "Noon report 05 Mar 2024 12:00 UTC"}}},
      {"a newer departure and arrival report apply; an empty remain keeps the noon one",
       {{"reports.json",
         R"([{"type":"arrival","when":"2024-03-06T08:00:00Z","fields":{"draftF":"9.1",
             "rob_mgo":"70"}},
             {"type":"departure","when":"2024-03-06T09:00:00Z","fields":{"voy":"13",
             "rob_mgo":"","rob_hfo":"500"}},
             {"type":"noon","when":"2024-03-05T12:00:00Z","fields":{"cargoQty":"64,500",
             "draftF":"8.0","rob_mgo":"80","rob_fw":"120","cargo":"about 60k"}}])"}},
       {{"voyage.cargo_qty", "64,500 MT"},
        {"voyage.no", "13"},
        {"rob.draft_fwd", "9.1"},
        {"rob.mgo", "70"},
        {"rob.fw", "120"}},
       {{"rob.fw", "Noon report 05 Mar 2024 12:00 UTC"},
        {"rob.hfo", "Departure report 06 Mar 2024 09:00 UTC"},
        {"rob.mgo", "Arrival report 06 Mar 2024 08:00 UTC"}}},
      {"a report without time takes the snapshot's time and no provenance",
       {{"reports.json", R"([{"type":"noon","fields":{"rob_hfo":"900","cargoQty":"lots"}}])"}},
       {{"rob.hfo", "900"}, {"voyage.cargo_qty", "lots"}},
       {{"rob.hfo", ""}}},
  };
  for (const DeriveCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(mail);
    fs::create_directories(mail);
    for (const auto& [name, text] : c.files) put(name, text);
    const MailSnap s = readMail(mail);
    for (const auto& [key, want] : c.want) {
      auto it = s.vals.find(key);
      if (!want) {
        EXPECT_EQ(it, s.vals.end()) << key << " = " << it->second.v;
        continue;
      }
      ASSERT_NE(it, s.vals.end()) << key;
      EXPECT_EQ(it->second.v, *want) << key;
      EXPECT_EQ(it->second.src, "mail") << key;
    }
    for (const auto& [key, from] : c.wantFrom) EXPECT_EQ(s.vals.at(key).from, from) << key;
  }
}

TEST_F(ImportTest, SnapshotKeepsProfileExtrasCertsAndPortRows) {
  put("profile.json", R"({"account":"oceanstar","tz":480,"linkKbps":128,"tariffPerMB":4.5})");
  put("certs.json", R"([{"id":"c1","name":"IOPP","number":"N1","expires":"2025-01-01"}])");
  put("portcalls.json",
      R"([{"port":"Busan","tz":540,"ata":"2024-02-01T20:00:00Z"},{"port":"Kobe"},
          {"port":"Ulsan","tz":540,"ata":"2024-02-10T01:00:00Z","atd":"2024-02-11T16:00:00Z"}])");
  const MailSnap s = readMail(mail);
  EXPECT_EQ(s.rest["account"], "oceanstar");
  EXPECT_EQ(s.rest["portTz"], 480);
  EXPECT_EQ(s.linkKbps, 128);
  EXPECT_EQ(s.tariff, 4.5);
  EXPECT_FALSE(s.rest.contains("groups"));
  ASSERT_EQ(s.certs.size(), 1u);
  EXPECT_EQ(s.certs[0].number, "N1");
  ASSERT_EQ(s.ports.size(), 2u);
  EXPECT_EQ(s.ports[0].port, "Ulsan");
  EXPECT_EQ(s.ports[0].dep, "2024-02-12");
  EXPECT_EQ(s.ports[1].port, "Busan");
  EXPECT_EQ(s.ports[1].arr, "2024-02-02");
  EXPECT_EQ(s.ports[1].dep, "");
  EXPECT_EQ(s.vals.at("voyage.last_port_dep").v, "2024-02-12");
}

TEST_F(ImportTest, ReadsOnlyWhenAWatchedFileChanged) {
  auto a = newApp();
  const MailInfo none = mailInfo(*a);
  EXPECT_EQ(none.dir, mail);
  EXPECT_FALSE(none.found);
  EXPECT_EQ(Json(none)["files"], Json::array());
  ASSERT_TRUE(importMail(*a, false));
  EXPECT_FALSE(a->ship.mail) << "a folder without watched files reads nothing";

  put("profile.json", kProfile);
  put("docsfeed.json", "{}");
  ASSERT_TRUE(importMail(*a, false));
  ASSERT_TRUE(importMail(*a, false));
  EXPECT_EQ(imports(), 1);
  EXPECT_NE(std::find(logs.begin(), logs.end(),
                      "Brinmar Mail import: " + mail + " (7 keys, 0 crew, 0 certs)"),
            logs.end());
  const std::string stamp = a->ship.mail->rest["stamp"];
  EXPECT_TRUE(stamp.starts_with("profile.json:")) << stamp;
  EXPECT_NE(stamp.find(";docsfeed.json:2:"), std::string::npos) << stamp;

  put("docsfeed.json", R"({"v":1})");
  ASSERT_TRUE(importMail(*a, false));
  EXPECT_EQ(imports(), 2) << "a change of the feed alone re-reads everything";
  ASSERT_TRUE(importMail(*a, true));
  EXPECT_EQ(imports(), 3) << "force reads an unchanged folder";
  EXPECT_EQ(newApp()->ship.mail->vals.at("vessel.name").v, "OCEAN STAR") << "saved";

  const MailInfo info = mailInfo(*a);
  EXPECT_TRUE(info.found);
  EXPECT_EQ(info.files, (std::vector<std::string>{"profile.json", "docsfeed.json"}));
  EXPECT_EQ(info.vessel, "OCEAN STAR");

  a->set.mailImport = false;
  fs::remove(mail + "/profile.json");
  put("crew.json", R"([{"family":"Petrov"}])");
  ASSERT_TRUE(importMail(*a, true));
  EXPECT_EQ(imports(), 3);
  EXPECT_EQ(a->ship.mail->vals.at("vessel.name").v, "OCEAN STAR") << "off keeps the snapshot";
}

TEST_F(ImportTest, FolderFollowsMountDemoAndConfigurationOrder) {
  auto a = newApp();
  EXPECT_EQ(mailDataDir(*a), mail);
  mountEnv().mailDirOverride.clear();
  a->demo = true;
  EXPECT_EQ(mailDataDir(*a), dataDir() + "/demo-brinmar-mail");
  a->demo = false;
  EXPECT_EQ(mailDataDir(*a), root + "/config/Brinmar Mail");
}

TEST_F(ImportTest, AgentsFromTheCurrentCallAndDomainsWithoutPublicOnes) {
  auto a = newApp();
  EXPECT_TRUE(agentAddrs(*a).empty());
  EXPECT_TRUE(agentDomains(*a).empty());
  a->ship.Set("agent.email", "own@agent.example", "manual");
  EXPECT_EQ(agentAddrs(*a), std::vector<std::string>{"own@agent.example"});

  put("profile.json",
      R"({"groups":[{"id":"g1","kind":"agent","name":"Sin","emails":["Ops@SinAgency.example",
          "sinagent@gmail.com","desk"]},{"id":"g2","kind":"company","emails":["a@blue.example"]},
          {"id":"g3","kind":"agent","emails":["ru@Mail.Ru"]}]})");
  put("portcalls.json", R"([{"port":"Singapore","agent":"g1"}])");
  ASSERT_TRUE(importMail(*a, false));
  EXPECT_EQ(agentAddrs(*a),
            (std::vector<std::string>{"Ops@SinAgency.example", "sinagent@gmail.com", "desk"}));
  EXPECT_EQ(agentDomains(*a),
            (std::vector<std::string>{"desk", "ops@sinagency.example", "ru@mail.ru",
                                      "sinagency.example", "sinagent@gmail.com"}));
}

}  // namespace
}  // namespace brinmar::docs
