#include "core/templates.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/state.h"
#include "core/store.h"
#include "platform/regex.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

TEST(Templates, BuiltinsHaveFixedIdsOrderAndFrame) {
  const auto list = builtinTemplates();
  const std::vector<std::string> ids = {"noted",       "received", "revert",  "eta-later",
                                        "eta-confirm", "attached", "nor-ack", "berth",
                                        "docs-pre",    "weather",  "chief",   "complied"};
  ASSERT_EQ(list.size(), ids.size());
  for (size_t i = 0; i < ids.size(); i++) {
    SCOPED_TRACE(ids[i]);
    const Template& t = list[i];
    EXPECT_EQ(t.id, ids[i]);
    EXPECT_TRUE(t.builtin);
    EXPECT_FALSE(t.cat.empty());
    EXPECT_FALSE(t.titleRu.empty());
    const std::string open = t.id == "nor-ack" ? "Dear Sirs,\n\n" : "Dear {NAME},\n\n";
    EXPECT_EQ(t.text.substr(0, open.size()), open);
    EXPECT_TRUE(t.text.ends_with("\n\nBest regards,\n{SIGNATURE}"));
  }
  EXPECT_EQ(list[0].text,
            "Dear {NAME},\n\nGood day.\n\nWell noted and will comply.\n\n"
            "Best regards,\n{SIGNATURE}");
  EXPECT_NE(list[4].text.find("{PORT} is {ETA}, WP/AGW."), std::string::npos);
  EXPECT_NE(list[6].text.find("{NOR}"), std::string::npos);

  auto again = builtinTemplates();  // a fresh list each call
  again[0].text = "changed";
  EXPECT_NE(builtinTemplates()[0].text, "changed");
}

TEST(Templates, JSONLeavesOutEmptyCatAndFalseBuiltin) {
  EXPECT_EQ(jsonText(Json(Template{.id = "x", .titleRu = "р", .titleEn = "e", .text = "t"})),
            R"({"id":"x","titleRu":"р","titleEn":"e","text":"t"})");
  Template t;
  from_json(*jsonParse(R"({"ID":"a","cat":"eta","builtin":true,"other":1})"), t);
  EXPECT_EQ(t.id, "a");
  EXPECT_EQ(t.cat, "eta");
  EXPECT_TRUE(t.builtin);
}

TEST(Templates, NewOnesGetIdsOthersKeepTheirs) {
  std::vector<Template> list = {{.id = ""}, {.id = "same"}, {.id = "same"}};
  giveTemplateIDs(list);
  EXPECT_TRUE(Regex("[0-9a-f]{16}").full(list[0].id));
  EXPECT_EQ(list[1].id, "same");
  EXPECT_EQ(list[2].id, "same");
}

TokenInputs inputs() {
  TokenInputs in;
  in.profile = defaultProfile();
  in.profile.vessel = " Ocean Star ";
  in.profile.imo = "9123456";
  in.profile.callSign = "v7ab2";
  in.profile.master = "Ivan Petrov";
  in.profile.company = "Blue Line";
  in.profile.tz = 180;
  in.now = *parseRFC3339("2025-03-04T22:30:00Z");  // already 5 March at UTC+3
  return in;
}

TEST(Tokens, AlwaysPresentValuesAndShipsDate) {
  const auto m = tokenValues(inputs());
  EXPECT_EQ(m.at("VESSEL"), "MV OCEAN STAR");
  EXPECT_EQ(m.at("IMO"), "9123456");
  EXPECT_EQ(m.at("CALLSIGN"), "V7AB2");
  EXPECT_EQ(m.at("MASTER"), "Ivan Petrov");
  EXPECT_EQ(m.at("COMPANY"), "Blue Line");
  EXPECT_EQ(m.at("DATE"), "05 MAR 2025");
  EXPECT_EQ(m.at("SIGNATURE"),
            "Capt. Ivan Petrov\nMaster, MV OCEAN STAR\nIMO 9123456 / Call sign V7AB2");
  for (const char* absent : {"PORT", "ETA", "NOR", "NEXTPORT", "NAME"})
    EXPECT_FALSE(m.contains(absent)) << absent;
}

TEST(Tokens, NoNameNoSignature) {
  TokenInputs in;
  in.profile = defaultProfile();
  in.profile.imo = "9123456";
  const auto m = tokenValues(in);
  EXPECT_EQ(m.at("VESSEL"), "");
  EXPECT_EQ(m.at("SIGNATURE"), "Master\nIMO 9123456");
}

TEST(Tokens, PortETAAndTheirZones) {
  TokenInputs in = inputs();
  in.call = TokenInputs::Call{.port = "Singapore", .tz = 480};
  auto m = tokenValues(in);
  EXPECT_EQ(m.at("PORT"), "SINGAPORE");
  EXPECT_FALSE(m.contains("ETA"));  // a call without ETA

  in.call->eta = *parseRFC3339("2025-03-07T06:30:00Z");
  in.nextPort = "singapore";
  m = tokenValues(in);
  EXPECT_EQ(m.at("ETA"), "07 MAR 2025 1430 LT");  // the call's zone, not the ship's
  EXPECT_EQ(m.at("NEXTPORT"), "SINGAPORE");

  in.nextPort = "";  // a departure report without the field
  EXPECT_EQ(tokenValues(in).at("NEXTPORT"), "");
}

TEST(Tokens, NorZoneFromReportFieldElseShip) {
  struct Case {
    std::string tzField, want;
  };
  const Case cases[] = {
      {"600", "05 MAR 2025 0800 LT"},    // UTC+10 whatever the profile says
      {" -60 ", "04 MAR 2025 2100 LT"},  // trimmed, negative
      {"900", "05 MAR 2025 0100 LT"},    // out of range: the ship's UTC+3
      {"abc", "05 MAR 2025 0100 LT"},    // letters: the ship's
      {"", "05 MAR 2025 0100 LT"},      {"60.5", "05 MAR 2025 0100 LT"},  // not a whole number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tzField);
    TokenInputs in = inputs();
    in.nor = TokenInputs::Nor{.when = *parseRFC3339("2025-03-04T22:00:00Z"), .tzField = c.tzField};
    EXPECT_EQ(tokenValues(in).at("NOR"), c.want);
  }
}

TEST(Templates, ReplaceAndReset) {
  TestDir dir;
  resetDataDirForTest((dir.path() / "data").string());
  auto a = newApp();
  ASSERT_EQ(a->templates.size(), 12u);

  ASSERT_TRUE(
      replaceTemplates(*a, std::vector<Template>{{.titleEn = "Mine"}, {.id = "noted"}}, false));
  ASSERT_EQ(a->templates.size(), 2u);
  EXPECT_EQ(a->templates[0].id.size(), 16u);
  EXPECT_EQ(a->templates[1].id, "noted");

  ASSERT_TRUE(replaceTemplates(*a, std::nullopt, false));  // nothing asked: nothing changes
  EXPECT_EQ(a->templates.size(), 2u);

  ASSERT_TRUE(
      replaceTemplates(*a, std::vector<Template>{}, false));  // the editor deleted every one
  EXPECT_TRUE(a->templates.empty());

  ASSERT_TRUE(replaceTemplates(*a, std::vector<Template>{{.titleEn = "x"}}, true));  // reset wins
  ASSERT_EQ(a->templates.size(), 12u);
  EXPECT_TRUE(a->templates[0].builtin);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "templates.json"));
  resetDataDirForTest("");
}

}  // namespace
}  // namespace brinmar
