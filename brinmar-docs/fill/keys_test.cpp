#include "fill/keys.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fill/vocab.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

std::map<std::string, int> countBy(const std::vector<KeyDef>& defs,
                                   std::string (*f)(const KeyDef&)) {
  std::map<std::string, int> m;
  for (const KeyDef& d : defs) ++m[f(d)];
  return m;
}

std::vector<KeyDef> columnKeys() {
  std::vector<KeyDef> out;
  for (const TableDef& t : tableDefs()) out.insert(out.end(), t.cols.begin(), t.cols.end());
  return out;
}

TEST(Dictionary, BaseRowsHaveTheirFigures) {
  const auto& base = baseKeys();
  ASSERT_EQ(base.size(), 166u);
  EXPECT_EQ(countBy(base, [](const KeyDef& d) { return d.group; }),
            (std::map<std::string, int>{{"vessel", 49},
                                        {"company", 18},
                                        {"master", 5},
                                        {"isps", 16},
                                        {"voyage", 35},
                                        {"rob", 10},
                                        {"bw", 11},
                                        {"waste", 3},
                                        {"health", 16},
                                        {"crew", 3}}));
  EXPECT_EQ(countBy(base, [](const KeyDef& d) { return d.type; }),
            (std::map<std::string, int>{{"text", 99},
                                        {"num", 32},
                                        {"bool", 20},
                                        {"date", 9},
                                        {"datetime", 3},
                                        {"level", 2},
                                        {"dir", 1}}));
  EXPECT_EQ(countBy(base, [](const KeyDef& d) { return std::to_string(d.freq); }),
            (std::map<std::string, int>{{"0", 1},
                                        {"1", 25},
                                        {"2", 44},
                                        {"3", 36},
                                        {"4", 18},
                                        {"5", 11},
                                        {"6", 11},
                                        {"7", 9},
                                        {"8", 4},
                                        {"9", 5},
                                        {"10", 2}}));
  EXPECT_EQ(countBy(base, [](const KeyDef& d) { return std::string(d.derived ? "d" : "-"); }),
            (std::map<std::string, int>{{"d", 33}, {"-", 133}}));
  std::vector<std::string> derivedKeys;
  for (const KeyDef& d : base) {
    if (d.derived) derivedKeys.push_back(d.key);
  }
  EXPECT_EQ(derivedKeys, (std::vector<std::string>{"vessel.full_name",
                                                   "vessel.name_type",
                                                   "vessel.gt_nt",
                                                   "owner.name_address",
                                                   "manager.name_address",
                                                   "agent.contact",
                                                   "master.nationality",
                                                   "master.dob",
                                                   "master.passport",
                                                   "master.coc",
                                                   "isps.issc_valid",
                                                   "ports.last10",
                                                   "voyage.last_port_level",
                                                   "voyage.eta_date",
                                                   "voyage.eta_time",
                                                   "voyage.etd_date",
                                                   "voyage.particulars",
                                                   "voyage.last_next",
                                                   "voyage.pob",
                                                   "stores.cigarettes",
                                                   "stores.cigars",
                                                   "stores.tobacco",
                                                   "stores.spirits",
                                                   "stores.beer",
                                                   "stores.wine",
                                                   "doc.date",
                                                   "rob.draft_fa",
                                                   "rob.draft_max",
                                                   "rob.fo",
                                                   "health.ports30",
                                                   "crew.responsible_officer",
                                                   "crew.chief_officer",
                                                   "crew.chief_engineer"}));
  std::map<std::string, std::string> ctx;
  for (const KeyDef& d : base) {
    if (!d.ctx.empty()) ctx[d.key] = d.ctx;
  }
  EXPECT_EQ(ctx, (std::map<std::string, std::string>{{"vessel.email_generic", "ship"},
                                                     {"owner.address", "owner"},
                                                     {"owner.phone", "owner"},
                                                     {"owner.email", "owner"},
                                                     {"manager.address", "manager"},
                                                     {"manager.phone", "manager"},
                                                     {"manager.email", "manager"},
                                                     {"ism.address", "ism"},
                                                     {"agent.email", "agent"}}));
  // The order is significant: first, last and the group boundaries.
  EXPECT_EQ(base.front().key, "vessel.name");
  EXPECT_EQ(base[49].key, "owner.name");
  EXPECT_EQ(base[72].key, "isps.level");
  EXPECT_EQ(base.back().key, "crew.chief_engineer");
}

TEST(Dictionary, RowsGivenWholeAreVerbatim) {
  struct Case {
    std::string_view key, ru, en;
    size_t syns;
    std::string_view first, last;
  };
  const Case cases[] = {
      {"vessel.name", "Название судна", "Name of ship", 36, "name of ship", "navire"},
      {"vessel.gt", "Валовая вместимость (GT)", "Gross tonnage (GT)", 23, "gross tonnage",
       "jauge brute"},
      {"vessel.email_generic", "E-mail (судно)", "E-mail (ship)", 9, "email", "эл. почта"},
      {"isps.issc_expiry", "ISSC — действует до", "ISSC expiry date", 12, "issc expiry date",
       "срок действия мсос"},
      {"voyage.direction", "Приход / отход", "Arrival / departure", 6, "arrival/departure",
       "приход/отход"},
      {"doc.date", "Дата документа (сегодня)", "Document date (today)", 10, "date",
       "date du document"},
      {"rob.draft_fwd", "Осадка носом, м", "Draft forward, m", 23, "draft forward",
       "tirant d'eau avant"},
      {"health.died", "Смерти на борту (не от несчастного случая)",
       "Death on board (not by accident)", 12,
       "has any person died on board during the voyage otherwise than as a result of accident",
       "смерть на борту"},
      {"crew.no", "№", "No.", 19, "no", "№ п/п"},
      {"port.arr", "Дата прихода", "Arrival date", 19, "date of arrival", "приход"},
      {"vessel.gt_nt", "Валовая / чистая вместимость (GT / NT)", "", 13, "gt/nt",
       "валовая/чистая вместимость"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto d = keyDef(c.key);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ru, c.ru);
    EXPECT_EQ(d->en, c.en);
    ASSERT_EQ(d->syn.size(), c.syns);
    EXPECT_EQ(d->syn.front(), c.first);
    EXPECT_EQ(d->syn.back(), c.last);
  }
}

TEST(Dictionary, EveryRowIsWellFormed) {
  const Regex twoParts(R"([a-z0-9]+(_[a-z0-9]+)*\.[a-z0-9]+(_[a-z0-9]+)*)");
  const std::set<std::string> types = {"text", "num", "bool", "date", "datetime", "level", "dir"};
  std::vector<KeyDef> rows = baseKeys();
  for (const KeyDef& c : columnKeys()) rows.push_back(c);
  for (const KeyDef& d : rows) {
    SCOPED_TRACE(d.key);
    EXPECT_TRUE(twoParts.full(d.key));
    EXPECT_TRUE(types.count(d.type));
    EXPECT_FALSE(d.ru.empty());
    EXPECT_TRUE(!d.en.empty() || d.key == "vessel.gt_nt");
    EXPECT_GE(d.syn.size(), 3u);
    EXPECT_LE(d.syn.size(), 36u);
    for (const std::string& s : d.syn) {
      EXPECT_EQ(toLower(s), s);
      EXPECT_EQ(trimSpace(s), s);
    }
    EXPECT_FALSE(d.custom);
    EXPECT_TRUE(d.hint.empty());
  }
}

TEST(Dictionary, TableKindsAndGroups) {
  struct Case {
    std::string_view kind, en, group;
    size_t cols;
    int min;
    std::vector<std::string> need;
  };
  const Case cases[] = {
      {"crew",
       "Crew list",
       "crew",
       22,
       2,
       {"crew.family", "crew.given", "crew.full_name", "crew.rank"}},
      {"ports", "Last 10 ports", "isps", 10, 2, {"port.name", "port.port_country"}},
      {"certs", "Certificates", "certs", 6, 3, {"certrow.name"}},
      {"stores", "Ship's stores (FAL 3)", "crew", 4, 2, {"store.item"}},
  };
  const auto& defs = tableDefs();
  ASSERT_EQ(defs.size(), 4u);
  for (size_t i = 0; i < defs.size(); ++i) {
    const Case& c = cases[i];
    const TableDef& t = defs[i];
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.en, c.en);
    EXPECT_EQ(t.cols.size(), c.cols);
    EXPECT_EQ(t.min, c.min);
    EXPECT_EQ(t.need, c.need);
    std::set<std::string> colKeys;
    for (const KeyDef& col : t.cols) {
      colKeys.insert(col.key);
      EXPECT_EQ(col.group, c.group) << col.key;
      EXPECT_EQ(col.freq, 0) << col.key;
      EXPECT_FALSE(col.derived || !col.ctx.empty()) << col.key;
    }
    for (const std::string& n : t.need) EXPECT_TRUE(colKeys.count(n)) << n;
  }
  EXPECT_EQ(countBy(columnKeys(), [](const KeyDef& d) { return d.type; }),
            (std::map<std::string, int>{{"text", 29}, {"num", 4}, {"date", 9}}));
  std::vector<std::string> ids;
  for (const StateGroup& g : stateGroups()) ids.push_back(g.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"vessel", "company", "master", "isps", "voyage", "rob",
                                           "bw", "waste", "health", "certs", "crew", "custom"}));
}

TEST(Dictionary, GeneratedFamilies) {
  const auto& all = allKeys();
  ASSERT_EQ(all.size(), 337u);
  // The order of the codes is the order of the generated keys.
  std::vector<std::string> codes, cats, fields, measures;
  for (const CertCode& c : certCodes()) codes.push_back(c.code);
  for (const WasteCat& c : wasteCats()) cats.push_back(c.code);
  for (const SubField& f : certFields()) fields.push_back(f.name);
  for (const SubField& m : wasteMeasures()) measures.push_back(m.name);
  EXPECT_EQ(codes,
            (std::vector<std::string>{"reg",  "smc",  "doc", "issc", "sc",   "se",      "sr",
                                      "ll",   "iopp", "mlc", "ssc",  "msm",  "tonnage", "class",
                                      "iapp", "bwm",  "cof", "clc",  "bclc", "pi"}));
  EXPECT_EQ(cats, (std::vector<std::string>{"oily_bilge", "oily_sludge", "oily_wash", "oily_other",
                                            "sewage", "garb_a", "garb_b", "garb_c", "garb_d",
                                            "garb_e", "garb_f", "garb_g", "garb_h", "garb_i",
                                            "garb_j", "garb_k", "egcs", "ods"}));
  EXPECT_EQ(fields, (std::vector<std::string>{"no", "issuer", "issued", "exp"}));
  EXPECT_EQ(measures, (std::vector<std::string>{"deliver", "capacity", "rob", "port", "gen"}));
  EXPECT_EQ(all[166].key, "cert.reg.no");
  EXPECT_EQ(all[246].key, "cert.reg.full");
  EXPECT_EQ(all[247].key, "waste.oily_bilge.deliver");
  EXPECT_EQ(all.back().key, "waste.ods.gen");
  struct Case {
    std::string_view key;
    int freq;
    std::string_view type, en;
  };
  const Case cases[] = {
      {"cert.reg.no", 3, "text", "Certificate of Registry — number"},
      {"cert.smc.exp", 2, "date", "Safety Management Certificate — expiry date"},
      {"cert.doc.issuer", 1, "text", "Document of Compliance — issued by"},
      {"cert.ssc.no", 3, "text", "Ship Sanitation Certificate — number"},
      {"cert.ll.no", 1, "text", "International Load Line Certificate — number"},
      {"cert.issc.no", 0, "text", "International Ship Security Certificate — number"},
      {"cert.issc.exp", 0, "date", "International Ship Security Certificate — expiry date"},
      {"cert.reg.full", 3, "text", "Certificate of registry (port, date, number)"},
      {"waste.garb_a.rob", 1, "num", "A. Plastics — retained on board, m³"},
      {"waste.sewage.port", 1, "text", "Sewage — port of delivery of remaining waste"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto d = keyDef(c.key);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->freq, c.freq);
    EXPECT_EQ(d->type, c.type);
    EXPECT_EQ(d->en, c.en);
    EXPECT_EQ(d->derived, c.key.starts_with("cert."));
  }
  auto smcNo = keyDef("cert.smc.no"), smcExp = keyDef("cert.smc.exp");
  auto has = [](const KeyDef& d, std::string_view s) {
    return std::find(d.syn.begin(), d.syn.end(), s) != d.syn.end();
  };
  EXPECT_TRUE(has(*smcNo, "smc"));
  EXPECT_FALSE(has(*smcExp, "smc"));
  EXPECT_EQ(smcExp->syn[0], "safety management certificate expiry date");
  EXPECT_EQ(smcExp->syn[1], "safety management certificate expiry");
  EXPECT_TRUE(keyDef("waste.garb_a.rob")->syn.empty());
}

TEST(Dictionary, NoKeyRepeats) {
  std::vector<KeyDef> everything = allKeys();
  for (const KeyDef& c : columnKeys()) everything.push_back(c);
  EXPECT_EQ(everything.size(), 379u);
  EXPECT_TRUE(duplicateKeys(everything).empty());
  // The check itself: a repeated key is reported once, however often it repeats.
  const std::vector<KeyDef> dup = {
      k("a.b", "g", "", "", 1, "text", ""), k("a.c", "g", "", "", 1, "text", ""),
      k("a.b", "g", "", "", 2, "text", ""), k("a.b", "g", "", "", 3, "text", "")};
  EXPECT_EQ(duplicateKeys(dup), std::vector<std::string>{"a.b"});
}

TEST(Dictionary, SplitSyn) {
  struct Case {
    std::string_view text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"", {}},
      {"a|b", {"a", "b"}},
      {"  ship name | |vessel||  ", {"ship name", "vessel"}},  // padded, blank and empty pieces
      {"imo|", {"imo"}},                                       // trailing bar
      {"\u00a0name\u00a0", {"name"}},                          // Unicode white space
  };
  for (const Case& c : cases) EXPECT_EQ(splitSyn(c.text), c.want) << c.text;
}

TEST(KeyIndex, FindsColumnsAndCustomKeys) {
  auto rank = keyDef("crew.rank");
  ASSERT_NE(rank, nullptr);
  EXPECT_EQ(rank->en, "Rank");
  EXPECT_EQ(keyDef(""), nullptr);
  EXPECT_EQ(keyDef("vessel.nothing"), nullptr);
  EXPECT_EQ(keyFreq("vessel.nothing"), 0);
  EXPECT_EQ(keyFreq("vessel.imo"), 10);

  KeyDef mine = k("vessel.name", "custom", "Мое", "Mine", 0, "text", "mine");
  mine.custom = true;
  KeyDef extra = k("custom.tug", "custom", "Буксир", "Tug", 0, "text", "tug");
  extra.custom = true;
  auto before = keyDef("vessel.name");
  reindexKeys({mine, extra});
  EXPECT_EQ(keyDef("vessel.name")->en, "Mine");
  EXPECT_TRUE(keyDef("custom.tug")->custom);
  EXPECT_EQ(before->en, "Name of ship");  // a record handed out stays valid
  reindexKeys({});
  EXPECT_EQ(keyDef("vessel.name")->en, "Name of ship");
  EXPECT_EQ(keyDef("custom.tug"), nullptr);
}

TEST(KeyDefJson, LeavesOutEmptyMembers) {
  KeyDef d = k("custom.tug", "custom", "Буксир", "Tug", 0, "text", "tug|towboat");
  d.custom = true;
  EXPECT_EQ(jsonText(Json(d)),
            R"({"key":"custom.tug","group":"custom","ru":"Буксир","en":"Tug","type":"text",)"
            R"("freq":0,"custom":true})");
  KeyDef back =
      jsonParse(R"({"KEY":"custom.x","derived":true,"ctx":"owner","hint":"h"})")->get<KeyDef>();
  EXPECT_EQ(back.key, "custom.x");
  EXPECT_TRUE(back.derived);
  EXPECT_EQ(back.ctx, "owner");
  EXPECT_EQ(back.hint, "h");
}

TEST(Vocabulary, TablesHaveTheirSizes) {
  EXPECT_EQ(abbrRepl().size(), 15u);
  EXPECT_EQ(phraseRepl().size(), 26u);
  EXPECT_EQ(tokAlias().size(), 94u);
  EXPECT_EQ(stopWords().size(), 72u);
  EXPECT_EQ(tokWeight().size(), 97u);
  EXPECT_EQ(skipLabels().size(), 45u);  // "uso oficial" stands twice
  EXPECT_EQ(genericLabels().size(), 30u);
  EXPECT_EQ(directionWords().size(), 7u);
  EXPECT_EQ(ocrSureKeys().size(), 16u);
  EXPECT_EQ(missParts().size(), 9u);
  EXPECT_EQ(missKindOrder().size(), 4u);
  for (const std::string& key : ocrSureKeys()) EXPECT_NE(keyDef(key), nullptr) << key;
  for (const auto& [key, parts] : missParts()) {
    EXPECT_NE(keyDef(key), nullptr) << key;
    for (const std::string& p : parts) EXPECT_NE(keyDef(p), nullptr) << p;
  }
}

}  // namespace
}  // namespace brinmar::docs
