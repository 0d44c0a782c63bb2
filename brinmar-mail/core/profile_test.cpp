#include "core/profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace brinmar {
namespace {

Profile decode(std::string_view text) {
  Profile p;
  from_json(*jsonParse(text), p);
  return p;
}

TEST(Profile, DefaultJSONHasEveryMemberInOrder) {
  EXPECT_EQ(
      jsonText(Json(defaultProfile())),
      R"({"vessel":"","prefix":"MV","imo":"","callSign":"","flag":"","company":"","master":"",)"
      R"("signature":"","tz":0,"groups":[],"subjects":{},"link":"vsat","linkKbps":2000,)"
      R"("limitKB":2048,"tariffPerMB":0,"currency":"USD","htmlReports":false,"scanDays":14,)"
      R"("prioritySenders":null,"readBodies":true,"extraFolders":null,"outlookMode":"auto",)"
      R"("account":"","noonRemind":true,"noonRemindAt":"11:30","deadlineRemindH":2,)"
      R"("briefOn":true,"briefAt":"07:30","certWarnDays":[90,60,30],"setupDone":false,)"
      R"("myLang":"","autoTr":false,"shipSystem":"","updated":"0001-01-01T00:00:00Z"})");
}

TEST(Profile, DecodesOverDefaultsAndOmitsEmptyMembers) {
  Profile p =
      decode(R"({"VESSEL":"Ocean Star","etaJumpH":3,"subjects":{"noon":"N {VESSEL}","arr":""},
    "groups":[{"kind":"agent","port":"Novorossiysk","emails":["a@b.ru"]},{"id":"g1","kind":"other","found":4,"name":"X"}],
    "prioritySenders":["line.com"],"unknown":1})");
  EXPECT_EQ(p.vessel, "Ocean Star");
  EXPECT_EQ(p.scanDays, 14);  // absent: default kept
  ASSERT_TRUE(p.prioritySenders);
  EXPECT_FALSE(p.extraFolders);
  const Json j = p;
  EXPECT_EQ(j["etaJumpH"], 3.0);
  EXPECT_EQ(jsonText(j["subjects"]), R"({"arr":"","noon":"N {VESSEL}"})");  // sorted keys
  EXPECT_EQ(jsonText(j["groups"]),
            R"([{"id":"","kind":"agent","port":"Novorossiysk","emails":["a@b.ru"]},)"
            R"({"id":"g1","kind":"other","name":"X","emails":[],"found":4}])");
  EXPECT_FALSE(Json(defaultProfile()).contains("etaJumpH"));

  // A null list or map empties it; a wrong type is an error for the store to handle.
  p = decode(R"({"certWarnDays":null,"subjects":null,"groups":null})");
  EXPECT_TRUE(p.certWarnDays.empty());
  Profile bad;
  EXPECT_THROW(from_json(*jsonParse(R"({"tz":"three"})"), bad), Json::exception);
}

TEST(Profile, NormalizeRepairsEachMemberOnce) {
  struct Case {
    std::string_view name, json;
    std::function<void(const Profile&)> check;
  };
  const Case cases[] = {
      {"prefix kept when a name is set", R"({"vessel":"Ocean","prefix":""})",
       [](const Profile& p) { EXPECT_EQ(p.prefix, ""); }},
      {"prefix MV when both are empty", R"({"vessel":"","prefix":""})",
       [](const Profile& p) { EXPECT_EQ(p.prefix, "MV"); }},
      {"empty link resets speed", R"({"link":"","linkKbps":64})",
       [](const Profile& p) {
         EXPECT_EQ(p.link, "vsat");
         EXPECT_EQ(p.linkKbps, 2000);
       }},
      {"link kept, bad speed reset", R"({"link":"fbb","linkKbps":-1,"limitKB":0})",
       [](const Profile& p) {
         EXPECT_EQ(p.link, "fbb");
         EXPECT_EQ(p.linkKbps, 2000);
         EXPECT_EQ(p.limitKB, 2048);
       }},
      {"scanDays 0", R"({"scanDays":0})", [](const Profile& p) { EXPECT_EQ(p.scanDays, 14); }},
      {"scanDays 120", R"({"scanDays":120})", [](const Profile& p) { EXPECT_EQ(p.scanDays, 120); }},
      {"scanDays 121", R"({"scanDays":121})", [](const Profile& p) { EXPECT_EQ(p.scanDays, 14); }},
      {"tz 840", R"({"tz":840})", [](const Profile& p) { EXPECT_EQ(p.tz, 840); }},
      {"tz 841", R"({"tz":841})", [](const Profile& p) { EXPECT_EQ(p.tz, 0); }},
      {"tz -720", R"({"tz":-720})", [](const Profile& p) { EXPECT_EQ(p.tz, -720); }},
      {"tz -721", R"({"tz":-721})", [](const Profile& p) { EXPECT_EQ(p.tz, 0); }},
      {"mode is case-sensitive", R"({"outlookMode":"Outlook"})",
       [](const Profile& p) { EXPECT_EQ(p.outlookMode, "auto"); }},
      {"mode file kept", R"({"outlookMode":"file"})",
       [](const Profile& p) { EXPECT_EQ(p.outlookMode, "file"); }},
      {"system AMOS", R"({"shipSystem":"AMOS"})",
       [](const Profile& p) { EXPECT_EQ(p.shipSystem, ""); }},
      {"system amos", R"({"shipSystem":"amos"})",
       [](const Profile& p) { EXPECT_EQ(p.shipSystem, "amos"); }},
      {"empties and negatives",
       R"({"currency":"","tariffPerMB":-3,"noonRemindAt":"","briefAt":"","deadlineRemindH":0,"certWarnDays":[]})",
       [](const Profile& p) {
         EXPECT_EQ(p.currency, "USD");
         EXPECT_EQ(p.tariffPerMB, 0);
         EXPECT_EQ(p.noonRemindAt, "11:30");
         EXPECT_EQ(p.briefAt, "07:30");
         EXPECT_EQ(p.deadlineRemindH, 2);
         EXPECT_EQ(p.certWarnDays, (std::vector<int>{90, 60, 30}));
       }},
      {"times are not checked", R"({"noonRemindAt":"25:99","certWarnDays":[7]})",
       [](const Profile& p) {
         EXPECT_EQ(p.noonRemindAt, "25:99");
         EXPECT_EQ(p.certWarnDays, std::vector<int>{7});
       }},
      {"groups get ids and clean addresses",
       R"({"groups":[{"kind":"agent","emails":["Ops <ops@a.ru>"," OPS@A.RU",""]},{"id":"keep","kind":"other","emails":null}]})",
       [](const Profile& p) {
         ASSERT_EQ(p.groups.size(), 2u);
         EXPECT_THAT(p.groups[0].id, ::testing::MatchesRegex("[0-9a-f]{16}"));
         EXPECT_EQ(p.groups[0].emails, std::vector<std::string>{"ops@a.ru"});
         EXPECT_EQ(p.groups[1].id, "keep");
         EXPECT_EQ(jsonText(Json(p.groups[1])), R"({"id":"keep","kind":"other","emails":[]})");
       }},
      {"null map and list", R"({"subjects":null,"groups":null})",
       [](const Profile& p) {
         const Json j = p;
         EXPECT_EQ(jsonText(j["subjects"]), "{}");
         EXPECT_EQ(jsonText(j["groups"]), "[]");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile p = decode(c.json);
    p.normalize();
    c.check(p);
    const std::string once = jsonText(Json(p));
    p.normalize();
    EXPECT_EQ(jsonText(Json(p)), once);  // a second repair changes nothing
  }
}

TEST(Profile, DerivedTexts) {
  Profile p;
  EXPECT_EQ(p.VesselFull(), "");
  EXPECT_EQ(p.SignatureText(), "Master");
  p.vessel = "  ocean star ";
  p.prefix = "";
  EXPECT_EQ(p.VesselFull(), "OCEAN STAR");
  p.prefix = " mt ";
  p.master = " Ivanov I. ";
  p.imo = "9123456";
  p.callSign = "ubcd7";
  EXPECT_EQ(p.VesselFull(), "MT OCEAN STAR");
  EXPECT_EQ(autoSignature(p),
            "Capt. Ivanov I.\nMaster, MT OCEAN STAR\nIMO 9123456 / Call sign UBCD7");
  p.imo.clear();
  p.master.clear();
  p.vessel.clear();
  EXPECT_EQ(autoSignature(p), "Master\nCall sign UBCD7");
  p.signature = "  Master\nMV Ocean  \n";
  EXPECT_EQ(p.SignatureText(), "Master\nMV Ocean");
}

TEST(Profile, AgentForMatchesPortEitherWay) {
  Profile p = decode(R"({"groups":[
    {"id":"o","kind":"other","port":"Novorossiysk"},
    {"id":"e","kind":"agent","port":"  "},
    {"id":"a","kind":"agent","port":"Novorossiysk"},
    {"id":"b","kind":"agent","port":"Tuapse"}]})");
  const std::pair<std::string_view, const char*> cases[] = {
      {"novorossiysk", "a"},  {"Novorossiysk roads", "a"},
      {"Novo", "a"},          {" TUAPSE ", "b"},
      {"", nullptr},          {"  ", nullptr},
      {"Rotterdam", nullptr},
  };
  for (const auto& [port, want] : cases) {
    SCOPED_TRACE(port);
    const Group* g = p.agentFor(port);
    if (!want) {
      EXPECT_EQ(g, nullptr);
    } else {
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->id, want);
    }
  }
}

}  // namespace
}  // namespace brinmar
