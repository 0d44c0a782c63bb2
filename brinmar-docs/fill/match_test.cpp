#include "fill/match.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace brinmar::docs {
namespace {

// Every test starts from the built-in index, without custom keys or learned synonyms.
class Match : public testing::Test {
 protected:
  void SetUp() override { rebuildDict({}, {}); }
  void TearDown() override { rebuildDict({}, {}); }
};

TEST_F(Match, LabelsFindTheirKeys) {
  struct Case {
    std::string_view label, context, key;
    double score;
    std::string_view via;
  };
  const Case cases[] = {
      {"Name of ship", "", "vessel.name", 1.0, "dict"},
      {"Vessel's Name", "", "vessel.name", 1.0, "dict"},
      {"IMO No.", "", "vessel.imo", 1.0, "dict"},
      {"Call sign", "", "vessel.callsign", 1.0, "dict"},
      {"Gross Tonnage", "", "vessel.gt", 1.0, "dict"},
      {"GRT", "", "vessel.gt", 1.0, "dict"},
      {"Master's name", "", "master.name", 1.0, "dict"},
      {"ETA (LT)", "", "voyage.eta", 1.0, "dict"},
      {"Имя судна", "", "vessel.name", 0.666667, "dict"},  // "судна" is one edit from "судно"
      {"Owner registered", "", "owner.name", 0.99, "dict"},  // "registered owner" reordered
      // Owner's and manager's address score alike without context; Freq decides.
      {"Address", "", "owner.address", 0.611111, "dict"},
      // The section names the owner: the owner's phrase applies and the context completes it.
      {"Address", "Registered owner", "owner.address", 0.985, "ctx"},
      {"Address", "Manager", "manager.address", 0.985, "ctx"},
      // The bare word "email" belongs to the ship's generic e-mail only in a ship context.
      {"E-mail", "", "vessel.email", 0.827586, "dict"},
      {"E-mail", "Ship", "vessel.email_generic", 1.0, "dict"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} [{}]", c.label, c.context));
    auto got = matchLabel(c.label, c.context);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].key, c.key);
    EXPECT_NEAR(got[0].score, c.score, 1e-6);
    EXPECT_EQ(got[0].via, c.via);
  }
}

TEST_F(Match, RankingLimitsAndLearnedSynonyms) {
  EXPECT_TRUE(matchLabel("", "").empty());
  EXPECT_TRUE(matchLabel(" ... ", "").empty());
  EXPECT_TRUE(matchLabel("zzqx", "").empty());  // nothing reaches 0.45
  EXPECT_EQ(matchLabel("Number", "").size(), 8u);
  for (const Cand& c : matchLabel("Port", "")) EXPECT_GE(c.score, 0.45);

  auto before = matchLabel("Address", "");
  ASSERT_GE(before.size(), 2u);
  EXPECT_EQ(before[1].key, "manager.address");  // same score, lower Freq
  EXPECT_NEAR(before[1].score, before[0].score, 1e-12);

  rebuildDict({}, {Synonym{.label = "Call sign", .key = "vessel.mmsi"},
                   Synonym{.label = "Flag state", .key = "vessel.flag", .ctx = "ISPS"},
                   Synonym{.label = "Zorbo", .key = "vessel.hull", .deleted = true}});
  auto call = matchLabel("Call sign", "");
  ASSERT_GE(call.size(), 2u);
  EXPECT_EQ(call[0].key, "vessel.mmsi");  // equal score: the learned key first
  EXPECT_EQ(call[0].via, "learned");
  EXPECT_EQ(call[1].key, "vessel.callsign");
  // The learned phrase needs its section; there it ties with the dictionary's and wins the way.
  EXPECT_EQ(matchLabel("Flag", "")[0].via, "dict");
  auto flag = matchLabel("Flag", "Security (ISPS)");
  EXPECT_EQ(flag[0].key, "vessel.flag");
  EXPECT_EQ(flag[0].via, "learned");
  EXPECT_TRUE(matchLabel("Zorbo", "").empty());

  KeyDef tug = k("custom.tug", "custom", "Буксир", "Tug", 0, "text", "tug company|towage");
  tug.custom = true;
  rebuildDict({tug}, {});
  auto got = matchLabel("Towage", "");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].key, "custom.tug");
  EXPECT_EQ(got[0].via, "custom");
  EXPECT_EQ(jsonText(Json(got[0])),
            R"({"key":"custom.tug","score":1,"via":"custom","syn":"towage"})");
}

// Prepared texts answer as their strings, however often and in whichever pairs they are
// used; a context prepared before the dictionary changed is read against the label's.
TEST_F(Match, TheBuiltInDictionaryIsKeptWhenInstalledAgain) {
  warmDict();
  const uint64_t builtIn = LabelQuery("Name").dictSerial();
  rebuildDict({}, {});  // a reset or the demo ship: nothing to build again
  EXPECT_EQ(LabelQuery("Name").dictSerial(), builtIn);

  rebuildDict({}, {Synonym{.label = "Zorbo", .key = "vessel.hull"}});
  const uint64_t learned = LabelQuery("Name").dictSerial();
  EXPECT_NE(learned, builtIn);
  ASSERT_FALSE(matchLabel("Zorbo", "").empty());
  EXPECT_EQ(matchLabel("Zorbo", "")[0].key, "vessel.hull");

  rebuildDict({}, {});  // the synonym goes with the dictionary that held it
  EXPECT_NE(LabelQuery("Name").dictSerial(), learned);
  EXPECT_TRUE(matchLabel("Zorbo", "").empty());
}

// In whichever order the warm build and an install of synonyms come, matches read the
// installed dictionary.
TEST_F(Match, AWarmBuildNeverStandsForOtherInputs) {
  const Synonym zorbo{.label = "Zorbo", .key = "vessel.hull"};
  for (int round = 0; round < 4; ++round) {
    rebuildDict({}, {zorbo});
    rebuildDict({}, {});  // the built-in one, not built yet
    std::jthread warm([] { warmDict(); });
    if (round % 2) EXPECT_TRUE(matchLabel("Zorbo", "").empty());
    rebuildDict({}, {zorbo});
    ASSERT_FALSE(matchLabel("Zorbo", "").empty()) << round;
    warm.join();
    bool found = false;  // on a thread that takes the dictionary afresh
    std::thread([&found] { found = !matchLabel("Zorbo", "").empty(); }).join();
    ASSERT_TRUE(found) << round;
    rebuildDict({}, {});
    std::jthread again([] { warmDict(); });
    EXPECT_TRUE(matchLabel("Zorbo", "").empty()) << round;
  }
}

TEST_F(Match, PreparedLabelsAndContexts) {
  auto same = [](const std::vector<Cand>& a, const std::vector<Cand>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].key, b[i].key) << i;
      EXPECT_EQ(a[i].score, b[i].score) << i;
      EXPECT_EQ(a[i].via, b[i].via) << i;
      EXPECT_EQ(a[i].syn, b[i].syn) << i;
    }
  };
  const std::string_view labels[] = {"Address", "E-mail", "Name", "Port of registry", "", "zzqx"};
  const std::string_view contexts[] = {"", "Registered owner", "Ship", "Manager"};
  std::vector<LabelQuery> ctx;
  for (std::string_view c : contexts) ctx.emplace_back(c);
  for (int round = 0; round < 2; ++round) {
    for (std::string_view l : labels) {
      const LabelQuery q(l);
      for (size_t c = 0; c < ctx.size(); ++c) {
        SCOPED_TRACE(fmt::format("{} [{}]", l, contexts[c]));
        same(matchLabel(q, ctx[c]), matchLabel(l, contexts[c]));
      }
    }
  }
  EXPECT_TRUE(matchLabel(LabelQuery(), LabelQuery("Ship")).empty());

  // The learned phrase brings "tugboat" into the dictionary: only there does the context
  // complete the label.
  const LabelQuery tug("Tugboat");
  rebuildDict({}, {Synonym{.label = "Tugboat address", .key = "vessel.callsign"}});
  const auto got = matchLabel(LabelQuery("Address"), tug);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].key, "vessel.callsign");
  EXPECT_NEAR(got[0].score, 0.985, 1e-12);
  same(got, matchLabel("Address", "Tugboat"));

  // Too weak alone (2/6), the phrase is lifted by the section's words (2·4/9 × 0.985).
  rebuildDict({}, {Synonym{.label = "Quasar nebula pulsar comet meteor", .key = "vessel.hull"}});
  EXPECT_TRUE(matchLabel("Pulsar", "").empty());
  const auto lifted = matchLabel(LabelQuery("Pulsar"), LabelQuery("Quasar nebula comet"));
  ASSERT_FALSE(lifted.empty());
  EXPECT_EQ(lifted[0].key, "vessel.hull");
  EXPECT_NEAR(lifted[0].score, 8.0 / 9 * 0.985, 1e-12);
  EXPECT_EQ(lifted[0].via, "learned");
}

// Contexts of one key rank every label alike; words that touch the dictionary, or hold a
// phrase's context, make a key of their own.
TEST_F(Match, ContextKeys) {
  rebuildDict({}, {Synonym{.label = "Flag state", .key = "vessel.flag", .ctx = "ISPS"}});
  const std::string_view contexts[] = {
      "",        "Section 1",       "Section 2", "Section 12 Ship",  "Ship section 3",
      "Part 4",  "Security (ISPS)", "ISPS 2",    "Registered owner", "Owner registered",
      "Manager", "Manager 7"};
  const std::string_view labels[] = {"Address", "E-mail", "Name", "Flag", "Call sign", "Port"};
  std::vector<std::string> keys;
  for (std::string_view c : contexts) keys.push_back(contextKey(LabelQuery(c)));
  for (size_t x = 0; x < keys.size(); ++x) {
    EXPECT_FALSE(keys[x].empty()) << contexts[x];
    for (size_t y = x + 1; y < keys.size(); ++y) {
      if (keys[x] != keys[y]) continue;
      for (std::string_view l : labels) {
        SCOPED_TRACE(fmt::format("{} [{}] [{}]", l, contexts[x], contexts[y]));
        const auto a = matchLabel(l, contexts[x]), b = matchLabel(l, contexts[y]);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
          EXPECT_EQ(a[i].key, b[i].key);
          EXPECT_EQ(a[i].score, b[i].score);
          EXPECT_EQ(a[i].via, b[i].via);
        }
      }
    }
  }
  auto key = [&](std::string_view c) {
    return keys[std::find(std::begin(contexts), std::end(contexts), c) - std::begin(contexts)];
  };
  EXPECT_EQ(key("Section 1"), key("Section 2"));
  EXPECT_EQ(key("Manager"), key("Manager 7"));
  EXPECT_NE(key("Section 1"), key("Ship section 3"));
  EXPECT_NE(key("Registered owner"), key("Owner registered"));
  EXPECT_NE(key(""), key("Part 4"));
  // "isps" is no phrase's word, only the learned phrase's context.
  EXPECT_NE(key("ISPS 2"), key("Part 4"));
  EXPECT_NE(matchLabel("Flag", "ISPS 2")[0].via, matchLabel("Flag", "Part 4")[0].via);

  EXPECT_EQ(contextKey(LabelQuery()), "");
  const LabelQuery before("Section 1");
  rebuildDict({}, {});
  EXPECT_NE(contextKey(LabelQuery("Section 1")), contextKey(before));
}

TEST_F(Match, SkipAndGenericLabels) {
  struct Case {
    std::string_view label;
    bool skip, generic;
  };
  const Case cases[] = {
      {"Signature of Master", true, false},
      {"Stamp", true, false},
      {"Ship's stamp", true, false},
      {"For official use only", true, false},
      {"Seal of port", true, false},  // up to three tokens with "seal"
      {"Signature of the person responsible for the cargo declaration", false, false},
      {"Please fill in the form and return it to the agent", true, false},
      {"Kindly complete and send back", true, false},
      {"Fill in and return", true, false},
      {"Space for customs use", true, false},
      {"Customs use box", false, false},  // only the exact phrase is in the skip set
      {"For customs use", true, false},
      {"Reserved: official use", true, false},
      {"Подпись капитана", true, false},
      {"Name", false, true},
      {"Date of issue", false, true},
      {"Issued by", false, true},
      {"Tel.", false, true},
      {"Name of ship", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSkipLabel(c.label), c.skip) << c.label;
    EXPECT_EQ(isGenericLabel(c.label), c.generic) << c.label;
  }
}

TEST_F(Match, TableColumns) {
  struct Case {
    std::string_view header, kind, key;
    double score;
  };
  const Case cases[] = {
      {"Family name", "crew", "crew.family", 1.0},
      {"Surname", "crew", "crew.family", 1.0},
      {"Rank or rating", "crew", "crew.rank", 1.0},
      {"Date and place of birth", "crew", "crew.dob_pob", 1.0},
      {"No.", "ports", "port.no", 1.0},
      {"Port", "ports", "port.name", 1.0},
      {"Date of issue", "certs", "certrow.issued", 1.0},
      {"Qty", "stores", "store.qty", 1.0},
      {"", "crew", "", 0.0},
      {"Rank", "boats", "", 0.0},
      {"Zzqx", "crew", "", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} [{}]", c.header, c.kind));
    const KeyScore got = matchColumn(c.header, c.kind);
    EXPECT_EQ(got.key, c.key);
    EXPECT_NEAR(got.score, c.score, 1e-6);
  }
  rebuildDict({}, {Synonym{.label = "Rank", .key = "crew.nationality"}});
  EXPECT_EQ(matchColumn("Rank", "crew").key, "crew.nationality");  // equal score: learned wins
}

TEST_F(Match, WasteRowsAndColumns) {
  struct Case {
    bool measure;
    std::string_view label, key;
    double score;
  };
  const Case cases[] = {
      {false, "Plastics", "garb_a", 1.0},
      {false, "A. Plastics", "garb_a", 1.0},
      {false, "Oily bilge water", "oily_bilge", 1.0},
      {false, "Bilge water total", "oily_bilge", 0.93},  // short phrase inside a short label
      {false, "Sewage", "sewage", 1.0},
      {false, "MARPOL Annex V", "", 0.0},
      {false, "Annex I - Oil", "", 0.0},
      {false, "", "", 0.0},
      {true, "To be delivered", "deliver", 1.0},
      {true, "Maximum dedicated storage capacity", "capacity", 1.0},
      {true, "Amount retained on board", "rob", 1.0},
      {true, "Estimated amount of waste to be generated", "gen", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const KeyScore got = c.measure ? matchWasteMeasure(c.label) : matchWasteCat(c.label);
    EXPECT_EQ(got.key, c.key);
    EXPECT_NEAR(got.score, c.score, 1e-6);
  }
}

}  // namespace
}  // namespace brinmar::docs
