/*
 * Tests the question list from red blank to stored answer. Some tests plant fields straight into
 * documents with `held` and read back `missingItems`; others send generated Word forms through
 * `analyse`, answer with `missingSave` and look at the re-filled fields and the files on disk. All
 * work on the fixture's application `a`: its documents, ship values, learned answers and the
 * cached store `a.miss`, which is backed by missing.json. Seen questions stay in that store, so a
 * test that runs several cases clears it between them.
 */
#include "app/missing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/testdoc.h"
#include "forms/testzip.h"

namespace brinmar::docs {
namespace {

// A red blank as a filled form leaves it.
struct Blank {
  std::string label, key;
  // The defaults describe an untouched blank, so a label and a key are enough for one that can be
  // asked; green or hand-edited blanks must be spelled out.
  std::string conf = "red";
  std::string value = {};
  bool edited = false;
};

class Missing : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    // With a name on file `vessel.name` would not be an open question, and most tests below ask
    // it. The other values stay, the flag "Malta" among them.
    a.ship.vals.erase("vessel.name");
  }
  // A document held in memory only (no layout): enough for collecting.
  Doc& held(const std::string& name, const std::vector<Blank>& blanks,
            const std::vector<Table>& tables = {}) {
    Doc d{.id = newID(), .name = name, .format = "docx"};
    int n = 0;
    for (const Blank& b : blanks) {
      Field f;
      f.id = "f" + std::to_string(++n);
      f.label = b.label;
      f.key = b.key;
      f.conf = b.conf;
      f.value = b.value;
      f.edited = b.edited;
      d.fields.push_back(std::move(f));
    }
    d.tables = tables;
    recount(d);
    // `std::move` is just a cast, so `d.id` is still intact when it is read as the key; the record
    // is emptied by the assignment that follows.
    return a.docs[d.id] = std::move(d);
  }
  // A Word form of "label: ____" lines, taken in as intake does.
  Doc& form(const std::string& name, const std::vector<std::string>& labels) {
    // Labels go into the XML as they are, so they must not contain an ampersand or angle brackets.
    std::string body;
    for (const std::string& l : labels)
      body += "<w:p><w:r><w:t xml:space=\"preserve\">" + l + ": __________</w:t></w:r></w:p>";
    Doc d{.id = newID(), .name = name, .ext = ".docx", .format = "docx", .forceForm = true};
    // Written before `analyse`, which is handed the record alone, and that carries no text of the
    // form.
    writeText(*workPath(d), makeDocx(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/)"
                                     R"(wordprocessingml/2006/main"><w:body>)" +
                                     body + "</w:body></w:document>"));
    Doc& kept = a.docs[d.id] = std::move(d);
    analyse(a, kept, "docx");
    return kept;
  }
  // The first field with exactly this label, or null. The pointer goes into `d.fields`, so look it
  // up again after a re-fill instead of keeping it.
  static const Field* byLabel(const Doc& d, std::string_view label) {
    for (const Field& f : d.fields)
      if (f.label == label) return &f;
    return nullptr;
  }
  // Forgets documents and questions, as a new module would.
  void clear() {
    a.docs.clear();
    a.lays.clear();
    // The cached store and its file have to go together: after a reset alone, the next use would
    // read the old records back from missing.json.
    a.miss.reset();
    std::filesystem::remove(dataDir() + "/missing.json");
  }
  // Joins the identifiers with blanks in display order, so one comparison such as "vessel.name
  // table:crew" checks both membership and order.
  static std::string ids(const std::vector<MissingItem>& items) {
    std::string out;
    for (const MissingItem& m : items) out += (out.empty() ? "" : " ") + m.id;
    return out;
  }
};

// A red table is a question of its own, with the identifier "table:" plus the kind, here
// "table:crew".
Table crewTable(std::string conf) {
  Table t;
  t.id = "t1";
  t.kind = "crew";
  t.title = "Crew list";
  t.conf = std::move(conf);
  return t;
}

TEST_F(Missing, JunkLabelsAndLabelsToLeaveAlone) {
  struct Case {
    std::string label;
    bool junk;
  };
  // The cases sit close to the limits: 70 characters pass and 71 do not. The long sentence has 12
  // words but just 62 characters, so the word limit alone decides it. The Russian label shows that
  // letters outside the Latin alphabet count as letters.
  const Case cases[] = {
      {"Agent's VAT No.", false},
      {"Имя агента", false},
      {"12345", true},
      {"«Note»", true},
      {"\"Quoted\" label", true},
      {"1. Name of ship", true},
      {"No", true},
      {"Please state the name and address of the person in charge here", true},
      {std::string(71, 'x'), true},
      {std::string(70, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(missJunk(c.label), c.junk);
  }
  // The possessive ending goes and "No." becomes "number", so different spellings of one label
  // share an identifier.
  EXPECT_EQ(missLabelID("Agent's VAT No."), "label:agent_vat_number");
}

TEST_F(Missing, KeysFindTheirRegisters) {
  // The prefix does not settle the register: `voyage.` keys lead to crew, portcall or reports, and
  // the unknown `voyage.etx` to none.
  const std::pair<std::string, std::string> cases[] = {
      {"voyage.crew_count", "crew"},
      {"master.name", "crew"},
      {"isps.issc_expiry", "certs"},
      {"cert.iopp.expires", "certs"},
      {"health.ports30", "ports"},
      {"voyage.eta_date", "portcall"},
      {"agent.name", "portcall"},
      {"voyage.cargo", "reports"},
      {"rob.hfo", "reports"},
      {"vessel.name", ""},
      {"voyage.etx", ""},
  };
  for (const auto& [key, reg] : cases) EXPECT_EQ(keySource(key), reg) << key;
}

TEST_F(Missing, QuestionsAreGroupedClassedAndOrdered) {
  struct Want {
    std::string id, kind, from;
    bool input;
    int count;
  };
  struct Case {
    std::string name;
    std::vector<std::vector<Blank>> docs;
    std::vector<Want> want;  // in display order
  };
  // `clear` leaves ship values alone, so the type stays empty for all cases. The composite key
  // then has two empty parts to ask for, and the stamp blank is left out for its label, not
  // because its key has a value.
  a.ship.vals.erase("vessel.type");
  // In the last case the expected order differs from the order in the form: typed questions first,
  // then those from registers, then the voyage group. A register question may still take input, as
  // cargo does and the crew count does not.
  const Case cases[] = {
      {"one question across forms",
       {{{"Name of ship", "vessel.name"}},
        {{"Name of ship", "vessel.name"}},
        {{"Ship's name", "vessel.name"}}},
       {{"vessel.name", "ask", "", true, 3}}},
      {"a composite key asks its empty parts",
       {{{"Name and type of ship", "vessel.name_type"}}},
       {{"vessel.name", "ask", "", true, 1}, {"vessel.type", "ask", "", true, 1}}},
      {"a label without key",
       {{{"Agent's VAT No.", ""}}},
       {{"label:agent_vat_number", "ask", "", true, 1}}},
      {"never asked",
       {{{"12345", ""},
         {"«Note»", ""},
         {"Remarks", ""},
         {"Signature of master", ""},
         {"Ship's stamp", "vessel.type"},
         {"Ref", ""},
         {"Name of ship", "vessel.name", "green", "X"},
         {"Name of ship", "vessel.name", "red", "", true},
         {"Flag", "vessel.flag"}}},
       {}},
      {"registers, waste and kinds in order",
       {{{"Cargo", "voyage.cargo"},
         {"Number of crew", "voyage.crew_count"},
         {"Garbage to deliver", "waste.garb_a.deliver"},
         {"Fresh water on board", "rob.fw"},
         {"Agent's VAT No.", ""}}},
       {{"label:agent_vat_number", "ask", "", true, 1},
        {"voyage.crew_count", "source", "crew", false, 1},
        {"voyage.cargo", "source", "reports", true, 1},
        {"rob.fw", "source", "reports", true, 1},
        {"group:waste", "voyage", "waste", false, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    int n = 0;
    for (const auto& blanks : c.docs) held("form" + std::to_string(++n) + ".docx", blanks);
    const std::vector<MissingItem> items = missingItems(a);
    // Stops the test on a size mismatch, since the loop below indexes both lists with the same
    // `i`.
    ASSERT_EQ(items.size(), c.want.size()) << ids(items);
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].id, c.want[i].id);
      EXPECT_EQ(items[i].kind, c.want[i].kind) << items[i].id;
      EXPECT_EQ(items[i].from, c.want[i].from) << items[i].id;
      EXPECT_EQ(items[i].input, c.want[i].input) << items[i].id;
      EXPECT_EQ(items[i].count, c.want[i].count) << items[i].id;
    }
  }
}

TEST_F(Missing, ItemsFollowTheDocumentsAndTheShipData) {
  Doc& one = held("b.docx", {{"Name of ship", "vessel.name"}}, {crewTable("red")});
  Doc& two = held("a.docx", {{"Vessel name", "vessel.name"}});
  // A document marked as no form must add no question, even with a red blank and an empty key.
  held("letter.docx", {{"Flag state", "vessel.flag_state"}}).notForm = true;
  // A set save time is what makes a document count as saved, so the name has a count of 2 but 1
  // open.
  two.savedAt = now();
  std::vector<MissingItem> items = missingItems(a);
  ASSERT_EQ(ids(items), "vessel.name table:crew");
  EXPECT_EQ(items[1].label, "Crew list");
  EXPECT_EQ(items[1].from, "crew");
  EXPECT_EQ(items[1].en, "Crew list");
  const MissingItem& name = items[0];
  EXPECT_EQ(name.count, 2);
  EXPECT_EQ(name.open, 1);
  EXPECT_EQ(name.forms, (std::vector<std::string>{"a.docx", "b.docx"}));
  EXPECT_EQ(name.saved, std::vector<std::string>{"a.docx"});
  EXPECT_EQ(name.label, "Name of ship");  // equal counts: the smaller text
  EXPECT_EQ(name.ru, "Название судна");

  const MissingSummary s = missingSummary(a);
  EXPECT_EQ(s.items, 2);
  // The table is counted here as well as the typed question.
  EXPECT_EQ(s.ask, 2);
  EXPECT_EQ(s.open, 2);
  EXPECT_EQ(s.forms, 2);
  EXPECT_EQ(s.top, (std::vector<std::string>{"Название судна", "Судовая роль"}));

  // The file keeps what was seen after the document has gone; the list ignores it.
  MissStore saved;
  ASSERT_TRUE(loadJSON("missing.json", saved));
  ASSERT_TRUE(saved.items.contains("vessel.name"));
  EXPECT_EQ(saved.items.at("vessel.name").docs.size(), 2u);
  // Makes the next call read the store from disk. The record of the crew table comes back with it,
  // yet the table is not listed and the name's count drops to 1, because items follow the
  // documents now held.
  a.miss.reset();
  a.docs.erase(one.id);
  a.ship.crew.push_back(CrewMember{.id = "c1", .family = "Petrov"});
  items = missingItems(a);
  ASSERT_EQ(ids(items), "vessel.name");
  EXPECT_EQ(items[0].count, 1);
  EXPECT_TRUE(missStore(a).items.contains("table:crew"));
  // The field in a.docx is still red, as no re-fill has run; a value on the ship's side is enough
  // to close the question.
  a.ship.Set("vessel.name", "Nordic Star", "manual");
  EXPECT_TRUE(missingItems(a).empty());
}

TEST_F(Missing, AFormIsNamedOnceAndOnlyWhileItStillAsks) {
  held("Crew list.docx", {{"Name of ship", "vessel.name"}});
  held("Crew list.docx", {{"Name of ship", "vessel.name"}}).savedAt = now();
  held("Health.docx", {{"Name of ship", "vessel.name"}}).savedAt = now();
  Doc& typed = held("NOA.docx", {{"Name of ship", "vessel.name"}});
  using Names = std::vector<std::string>;
  // Four documents give three names, because the two crew lists share one.
  ASSERT_EQ(missingItems(a).at(0).forms, (Names{"Crew list.docx", "Health.docx", "NOA.docx"}));

  typed.fields[0].value = "NORDIC STAR";  // typed by hand: this form no longer asks
  typed.fields[0].conf = "green";
  typed.fields[0].edited = true;
  const std::vector<MissingItem> items = missingItems(a);
  ASSERT_EQ(ids(items), "vessel.name");
  EXPECT_EQ(items[0].forms, (Names{"Crew list.docx", "Health.docx"}));
  EXPECT_EQ(items[0].saved, Names{"Health.docx"});  // one of the two crew lists is unsaved
  // Counts are of documents, not names: two crew lists and the health form make 3, and the first
  // crew list is the one still unsaved.
  EXPECT_EQ(items[0].count, 3);
  EXPECT_EQ(items[0].open, 1);
}

TEST_F(Missing, OneAnswerFillsEveryForm) {
  Doc* docs[] = {&form("a.docx", {"Name of ship", "Port of registry"}),
                 &form("b.docx", {"Name of ship"}), &form("c.docx", {"Name of ship", "Flag"})};
  for (Doc* d : docs) {
    ASSERT_NE(byLabel(*d, "Name of ship"), nullptr);
    ASSERT_EQ(byLabel(*d, "Name of ship")->conf, "red");
  }
  std::vector<MissingItem> items = missingItems(a);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].id, "vessel.name");
  EXPECT_EQ(items[0].count, 3);

  // The blanks around the name are trimmed before it is stored. "table:crew" is a known question
  // that cannot be typed in; it is passed over without failing the call.
  auto filled = missingSave(a, {{"vessel.name", "  Nordic Star "}, {"table:crew", "x"}});
  ASSERT_TRUE(filled) << filled.error().text();
  EXPECT_EQ(*filled, 3);
  for (Doc* d : docs) {
    EXPECT_EQ(byLabel(*d, "Name of ship")->conf, "green");
    EXPECT_EQ(byLabel(*d, "Name of ship")->value, "Nordic Star");
    // Reads each document back from its own file, which shows that the re-fill saved it and did
    // not just change it in memory.
    Doc stored;
    ASSERT_TRUE(loadJSON("docs/" + d->id + ".json", stored));
    EXPECT_EQ(stored.counts.red, d->counts.red);
  }
  EXPECT_EQ(a.ship.vals.at("vessel.name").src, "manual");
  ShipFile ship;
  ASSERT_TRUE(loadJSON("shipfile.json", ship));
  EXPECT_EQ(ship.vals.at("vessel.name").v, "Nordic Star");
  for (const MissingItem& m : missingItems(a)) EXPECT_NE(m.id, "vessel.name");
}

TEST_F(Missing, AnAnsweredLabelBecomesAKeyThatLaterFormsUse) {
  const std::string label = "Tonnage dues receipt No.", other = "Tonnage dues receipt number";
  // Both spellings normalise to this one identifier, so a single answer has to reach both forms.
  const std::string id = missLabelID(label);
  Doc& d = form("a.docx", {label, "Name of ship"});
  Doc& b = form("b.docx", {other});
  const std::string asked = ids(missingItems(a));
  ASSERT_NE(asked.find(id), std::string::npos) << asked;
  auto filled = missingSave(a, {{id, "TD-2025-114"}});
  ASSERT_TRUE(filled) << filled.error().text();
  // One blank in each form; "Name of ship" in a.docx got no answer and adds nothing.
  EXPECT_EQ(*filled, 2);
  ASSERT_EQ(a.ship.custom.size(), 1u);
  const std::string key = a.ship.custom[0].key;
  // The key is built from the label as written, so "No." gives "no" here, while the identifier has
  // "number".
  EXPECT_EQ(key, "custom.tonnage_dues_receipt_no");
  EXPECT_EQ(a.ship.vals.at(key).v, "TD-2025-114");
  EXPECT_EQ(a.ship.vals.at(key).src, "manual");
  const Answer* learned = a.learn.answerFor(label);
  ASSERT_NE(learned, nullptr);
  EXPECT_EQ(learned->key, key);
  EXPECT_EQ(learned->from, "questionnaire");
  EXPECT_EQ(byLabel(d, label)->value, "TD-2025-114");
  EXPECT_EQ(byLabel(d, label)->key, key);
  // Both spellings seen in the forms are kept under the new key, not just the one that was
  // answered.
  EXPECT_EQ(a.ship.customSyn.at(key), (std::vector<std::string>{label, other}));
  EXPECT_EQ(byLabel(b, other)->value, "TD-2025-114");

  // Taken in after the save, so the key and value come from intake itself and the question does
  // not return.
  Doc& later = form("c.docx", {label});
  EXPECT_EQ(byLabel(later, label)->key, key);
  EXPECT_EQ(byLabel(later, label)->value, "TD-2025-114");
  EXPECT_EQ(ids(missingItems(a)).find(id), std::string::npos);
}

TEST_F(Missing, ABadAnswerAppliesNothing) {
  Doc& d = form("a.docx", {"Name of ship", "Flag"});
  const Counts before = d.counts;
  for (const std::string bad : {"voyage.etd_date", "vessel.no_such_key", "voyage"}) {
    SCOPED_TRACE(bad);
    // The good answer stands first on purpose: if answers were applied while being checked, the
    // name would already be stored when the bad one is reached.
    auto got = missingSave(a, {{"vessel.name", "Nordic Star"}, {bad, "x"}});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().code, "bad_key");
    EXPECT_EQ(got.error().detail, bad);
    EXPECT_FALSE(a.ship.vals.contains("vessel.name"));
    EXPECT_EQ(byLabel(d, "Name of ship")->conf, "red");
    EXPECT_EQ(d.counts.red, before.red);
  }
}

TEST_F(Missing, DatesAreStoredReadAndTheCountNeverFallsBelowZero) {
  Doc& d = form("a.docx", {"Name of ship"});
  d.counts.red = 0;  // fewer than the re-fill will find
  // Three answers that fill no blank: a date in words, stored as 2027-03-05; a blank one, which
  // leaves "Malta" in place; and a label no document showed, which creates no key. Red goes from 0
  // to 1, and the difference of -1 is reported as 0.
  auto got = missingSave(
      a,
      {{"isps.issc_expiry", " 5 March 2027 "}, {"vessel.flag", "   "}, {"label:never_seen", "x"}});
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 0);
  EXPECT_EQ(d.counts.red, 1);
  EXPECT_EQ(a.ship.vals.at("isps.issc_expiry").v, "2027-03-05");
  EXPECT_EQ(a.ship.vals.at("vessel.flag").v, "Malta");
  EXPECT_TRUE(a.ship.custom.empty());
}

}  // namespace
}  // namespace brinmar::docs
