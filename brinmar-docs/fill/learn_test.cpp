/*
 * Checks signatures, template search, synonyms, answers, merging and the stored JSON, with stores
 * built in memory by each test. Tests that look at times use a fixture that freezes the module
 * clock, so `at` can be compared exactly. The small helpers fill only the members a case depends
 * on. The last test goes through saveJSON and loadJSON under a fresh root and then hands the
 * loaded synonyms to the matcher; its dictionary outlives the call that builds it, so the test
 * ends by rebuilding it from nothing.
 */
#include "fill/learn.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/store.h"
#include "app/testroot.h"
#include "fill/match.h"

namespace brinmar::docs {
namespace {

// Section and kind have defaults, so a call names only what matters to its signature. The id stays
// empty because no signature uses it.
FieldSpec field(std::string label, std::string section = {}, std::string kind = "text") {
  FieldSpec f{.id = "", .label = std::move(label)};
  f.section = std::move(section);
  f.kind = std::move(kind);
  return f;
}

// The other members keep their defaults: a live template, no entries and no uses. Without a fourth
// argument the fingerprint is empty, which leaves such a template to be found by similarity.
Template tpl(std::string id, std::string format, std::vector<std::string> labels,
             std::string fp = {}) {
  Template t;
  t.id = std::move(id);
  t.format = std::move(format);
  t.labels = std::move(labels);
  t.fp = std::move(fp);
  return t;
}

// Lets a label set be written as one string: "abc" becomes {"a", "b", "c"}, so shared labels can
// be counted by eye.
std::vector<std::string> letters(std::string_view s) {
  std::vector<std::string> out;
  for (char c : s) out.emplace_back(1, c);
  return out;
}

// The module clock frozen at a known instant, moved on by hand.
class Learn : public testing::Test {
 protected:
  void SetUp() override { setClock(t0); }
  void TearDown() override { setClock(Time{}); }
  // Counts from the frozen now(), not from t0, so steps add up: later(60) followed by later(5)
  // stands at 65 seconds.
  void later(int seconds) { setClock(now().add(std::chrono::seconds(seconds))); }
  const Time t0 = Time::fromCivil(2025, 3, 14, 9, 30);
};

TEST(LearnSigs, SignaturesLabelSetAndFingerprint) {
  const std::vector<FieldSpec> fields = {
      field("Name of ship", "Particulars"),
      field("Call sign"),
      field("Name of ship", "Particulars"),           // same section, label and kind: "#1"
      field("Vessel's name", "Particulars"),          // another spelling of the same words
      field("NAME  OF SHIP", "PARTICULARS"),          // other text, same normal form: "#2"
      field("Name of ship", "Particulars", "check"),  // another kind
      field("Signature"),
      field(" ___ ")};
  // The field without a section starts with a bar, and the blank made of underscores keeps both
  // bars with nothing between them. Word order counts: "ship name" is not a repeat of "name ship".
  EXPECT_EQ(fieldSigs(fields),
            (std::vector<std::string>{"particular|name ship|text", "|callsign|text",
                                      "particular|name ship|text#1", "particular|ship name|text",
                                      "particular|name ship|text#2", "particular|name ship|check",
                                      "|signature|text", "||text"}));
  // The same numbers as above, because all the repeats here share one section. The "check" field
  // stays bare, since its kind makes it a different signature.
  EXPECT_EQ(looseSigs(fields),
            (std::vector<std::string>{"name ship|text", "callsign|text", "name ship|text#1",
                                      "ship name|text", "name ship|text#2", "name ship|check",
                                      "signature|text", "|text"}));

  TableSpec crew{.id = "t1", .kind = "crew"};
  crew.headers = {"Family name", "Rank", "Signature"};
  // Headers keep their order in the table signature; they are not sorted.
  EXPECT_EQ(tableSig(crew), "crew:family name,rank,signature");

  // Empty labels drop out, repeats stand once, byte order.
  const std::vector<std::string> set = labelSet(fields, {crew});
  // Eight fields leave four labels: three spellings and the "check" field fall together in "name
  // ship", and " ___ " vanishes. "signature" stands both as a label and inside the table's entry,
  // and neither replaces the other.
  EXPECT_EQ(set, (std::vector<std::string>{"callsign", "name ship", "ship name", "signature",
                                           "table:crew:family name,rank,signature"}));

  // Fixed digests pin the hashed text and the cut to 20 digits. Prints are stored in the
  // templates, so any change here would stop saved forms from being recognised by fingerprint.
  EXPECT_EQ(fingerprint("d", {"callsign", "ship name", "table:crew:family,rank"}),
            "21933dc724f915e4032e");
  EXPECT_EQ(fingerprint("d", {}), "e983f374794de9c64e3d");
  EXPECT_EQ(fingerprint("d", set), fingerprint("d", labelSet(fields, {crew})));  // every run
  // One label more must give another print, and so must the same label set in another format.
  std::vector<std::string> more = set;
  more.push_back("ship email");
  EXPECT_NE(fingerprint("d", more), fingerprint("d", set));
  EXPECT_NE(fingerprint("x", set), fingerprint("d", set));
}

TEST(LearnFind, TemplateByFingerprintOrSimilarity) {
  LearnStore s;
  s.templates = {tpl("gone", "d", letters("abcdefgh"), "fp1"),  // deleted below
                 tpl("word", "docx", letters("abcdefgh"), "fp1"),
                 tpl("excel", "x", letters("abcdefgh"), "fp1"),
                 tpl("seven", "d", letters("abcdefgz")),     // shares 7 of 8 with the form
                 tpl("seven2", "doc", letters("abcdefgy")),  // as similar, later
                 tpl("six", "d", letters("abcdefyz"))};
  // The deleted template comes first and has both the print and the labels of "word", so the first
  // case would return it if deletion were ignored.
  s.templates[0].deleted = true;
  struct Case {
    std::string_view format, fp;
    std::string labels;
    std::string_view id;
    double sim;
  };
  // The prints "fp1" test the exact match and "other" forces the comparison of labels. An empty id
  // stands for no template, with a similarity of 0.
  const Case cases[] = {
      {"d", "fp1", "abcdefgh", "word", 1.0},  // a .docx template serves a .doc form
      {"doc", "fp1", "", "word", 1.0},
      {"x", "fp1", "abcdefgh", "excel", 1.0},  // the same labels in Excel: its own template
      {"p", "fp1", "abcdefgh", "", 0},
      {"d", "other", "abcdefgx", "word", 7.0 / 9},  // 7 of 9 (0.78), the first of three equals
      {"doc", "other", "abcdefgy", "seven2", 1.0},  // the same labels under an older print
      {"d", "other", "abcdefxw", "", 0},            // 6 of 10 with each: 0.6
      {"d", "other", "", "", 0},                    // nothing in common, never a division by zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.labels);
    TemplateFit fit = s.findTemplate(c.format, c.fp, letters(c.labels));
    // A null template is turned into an empty id, so cases without a match go through the same
    // check as the others.
    EXPECT_EQ(fit.tpl ? fit.tpl->id : "", c.id);
    EXPECT_NEAR(fit.sim, c.sim, 1e-12);
  }
  LearnStore none;
  // The template's print is empty and the one searched for is "x", so the search gets past the
  // fingerprint and has to compare two empty label sets.
  none.templates = {tpl("blank", "d", {})};
  EXPECT_EQ(none.findTemplate("d", "x", {}).tpl, nullptr);  // empty union: 0
}

TEST_F(Learn, SynonymsAreLearnedOncePerLabelAndContext) {
  LearnStore s;
  // An empty label, one of punctuation alone and an empty key are all refused, and the store stays
  // without synonyms, as the size of 1 below confirms.
  EXPECT_FALSE(s.addSynonym("", "vessel.name", "", "master", "a.docx"));
  EXPECT_FALSE(s.addSynonym(" ... ", "vessel.name", "", "master", "a.docx"));
  EXPECT_FALSE(s.addSynonym("Vsl", "", "", "master", "a.docx"));

  EXPECT_TRUE(s.addSynonym("Name of vsl", "vessel.name", "Particulars", "master", "a.docx"));
  ASSERT_EQ(s.synonyms.size(), 1u);
  // A copy, not a reference: the later calls change this synonym and may move the vector's
  // elements.
  const Synonym first = s.synonyms[0];
  EXPECT_EQ(first.id.size(), 16u);
  EXPECT_EQ(first.at, t0);
  EXPECT_EQ(first.uses, 0);
  // The same normal label and context for the same key: nothing changes.
  later(60);
  // "vsl" and "vessel" share a normal form, and so do "Particulars" and "particulars:". The
  // different source and document alone do not count as a change.
  EXPECT_FALSE(s.addSynonym("NAME OF VESSEL", "vessel.name", "particulars:", "ai", "b.docx"));
  EXPECT_EQ(s.synonyms[0].at, t0);
  // Another context is another synonym.
  EXPECT_TRUE(s.addSynonym("Name of vsl", "vessel.name", "", "master", "a.docx"));
  // The same label with an empty context is kept apart from the one learned under "Particulars".
  EXPECT_EQ(s.synonyms.size(), 2u);
  // Another key re-points the existing one; label, context, id and uses stay.
  s.synonyms[0].uses = 4;
  // The clock stands 60 seconds after t0 here, so the new `at` shows that re-pointing renews the
  // time, while the use count of 4 must survive.
  EXPECT_TRUE(s.addSynonym("Name of the vessel", "agent.name", "Particulars", "ai", "b.docx"));
  ASSERT_EQ(s.synonyms.size(), 2u);
  const Synonym& moved = s.synonyms[0];
  EXPECT_EQ(moved.key, "agent.name");
  EXPECT_EQ(moved.label, "Name of vsl");
  EXPECT_EQ(moved.ctx, "Particulars");
  EXPECT_EQ(moved.id, first.id);
  EXPECT_EQ(moved.uses, 4);
  EXPECT_EQ(moved.src, "ai");
  EXPECT_EQ(moved.from, "b.docx");
  EXPECT_EQ(moved.at, t0.add(std::chrono::seconds(60)));
  // A deleted synonym comes back when the same mapping is learned again.
  s.synonyms[0].deleted = true;
  // For a live synonym this call would return false, as the key is unchanged; the deleted mark
  // alone makes it a change.
  EXPECT_TRUE(s.addSynonym("Name of vsl", "agent.name", "Particulars", "master", "c.docx"));
  EXPECT_FALSE(s.synonyms[0].deleted);
  EXPECT_EQ(s.synonyms.size(), 2u);
}

TEST_F(Learn, AnswersByNormalLabel) {
  LearnStore s;
  // A label without tokens is dropped silently: addAnswer has no result, so the empty list is the
  // proof.
  s.addAnswer("", "x", "", "a.docx");
  EXPECT_TRUE(s.answers.empty());
  EXPECT_EQ(s.answerFor(""), nullptr);

  s.addAnswer("Bunker supplier", "Oil Co", "", "a.docx");
  // Case and the closing colon do not matter to the normal form, but the whole of it must agree:
  // "Bunker" alone finds nothing.
  ASSERT_NE(s.answerFor("BUNKER SUPPLIER:"), nullptr);
  EXPECT_EQ(s.answerFor("bunker supplier")->value, "Oil Co");
  EXPECT_EQ(s.answerFor("Bunker"), nullptr);

  // Deleted on the learning page, then answered again: revived with the new value.
  s.answers[0].deleted = true;
  // A deleted answer stays in the list but is not found.
  EXPECT_EQ(s.answerFor("Bunker supplier"), nullptr);
  later(5);
  s.addAnswer("Bunker supplier", "Fuel Ltd", "custom.bunker_supplier", "questionnaire");
  // Still one answer: the deleted one was updated in place and kept its label.
  ASSERT_EQ(s.answers.size(), 1u);
  EXPECT_FALSE(s.answers[0].deleted);
  EXPECT_EQ(s.answers[0].value, "Fuel Ltd");
  EXPECT_EQ(s.answers[0].key, "custom.bunker_supplier");
  EXPECT_EQ(s.answers[0].from, "questionnaire");
  EXPECT_EQ(s.answers[0].label, "Bunker supplier");

  // Stores from elsewhere may hold several: the newest live one answers, the earlier on a tie.
  Answer a{.id = "1", .label = "Agent", .value = "old", .at = t0};
  Answer b{.id = "2", .label = "agent:", .value = "new", .at = t0.add(std::chrono::hours(1))};
  Answer c{.id = "3", .label = "AGENT", .value = "tie", .at = b.at};
  Answer d{.id = "4", .label = "Agent", .value = "gone", .at = t0.add(std::chrono::hours(2))};
  d.deleted = true;
  // Assigned directly, because addAnswer would fold the four labels into a single answer.
  s.answers = {a, b, c, d};
  // "4" is the newest but deleted, "2" is an hour newer than "1", and "3" has the same time as "2"
  // but stands later.
  EXPECT_EQ(s.answerFor("Agent")->id, "2");
}

TEST_F(Learn, MergeTakesFormsAndLabelsButNoTypedValues) {
  // A null store is accepted and counts nothing.
  EXPECT_EQ(Json(LearnStore{}.merge(nullptr)),
            (Json{{"templates", 0}, {"synonyms", 0}, {"answers", 0}, {"fields", 0}}));

  LearnStore other;
  Template t = tpl("theirs", "d", {"callsign", "ship name"}, "fpA");
  t.name = "Arrival form";
  t.files = {"arrival.docx"};
  t.uses = 3;
  t.dateFmt = "dd.mm.yyyy";
  // One entry of each sort: a key alone, a typed text alone, a skip mark, and a key with a
  // replaced value. Only the second has nothing another ship may take.
  t.map = {{"|ship name|text", {.label = "Ship name", .key = "vessel.name", .src = "auto"}},
           {"|agent|text", {.label = "Agent", .constText = "Their Agency", .src = "master"}},
           {"|signature|text", {.label = "Signature", .skip = true, .src = "auto"}},
           {"|callsign|text",
            {.label = "Call sign", .key = "vessel.callsign", .base = "ABCD", .over = "AB-CD"}}};
  t.loose = {{"agent|text", {.label = "Agent", .constText = "Their Agency"}},
             {"ship name|text", {.label = "Ship name", .key = "vessel.name", .over = "X"}}};
  // Tables hold header names and column keys, no typed values, and are expected to travel as they
  // are.
  t.tables = {{"crew:family name", {.headers = {"Family name"}, .keys = {"crew.family"}}}};
  Template gone = tpl("gone", "d", {"x"}, "fpGone");
  // A deleted template and a deleted synonym in the other store must not be imported; the counts
  // of 1 below depend on it.
  gone.deleted = true;
  other.templates = {t, gone};
  other.synonyms = {{.id = "s1", .label = "Vsl", .key = "vessel.name", .src = "master"},
                    {.id = "s2", .label = "Flag state", .key = "vessel.flag", .deleted = true}};
  other.answers = {{.id = "a1", .label = "Bunker supplier", .value = "Oil Co"}};

  LearnStore mine;
  LearnCounts got = mine.merge(&other);
  EXPECT_EQ(got.templates, 1);
  EXPECT_EQ(got.synonyms, 1);
  EXPECT_EQ(got.answers, 0);
  // The three entries of the new template are not reported here, as `fields` counts only gains of
  // forms already known.
  EXPECT_EQ(got.fields, 0);
  ASSERT_EQ(mine.templates.size(), 1u);
  const Template& copy = mine.templates[0];
  EXPECT_NE(copy.id, "theirs");
  EXPECT_EQ(copy.id.size(), 16u);
  EXPECT_TRUE(copy.fleet);
  EXPECT_EQ(copy.name, "Arrival form");
  EXPECT_EQ(copy.files, t.files);
  EXPECT_EQ(copy.uses, 3);
  EXPECT_EQ(copy.dateFmt, "dd.mm.yyyy");
  EXPECT_EQ(copy.fp, "fpA");
  EXPECT_EQ(copy.tables.size(), 1u);
  // Keys and skips travel; typed texts, replaced values and key-less entries do not.
  ASSERT_EQ(copy.map.size(), 3u);
  EXPECT_FALSE(copy.map.contains("|agent|text"));
  EXPECT_TRUE(copy.map.at("|signature|text").skip);
  EXPECT_EQ(copy.map.at("|callsign|text").key, "vessel.callsign");
  EXPECT_TRUE(copy.map.at("|callsign|text").base.empty());
  EXPECT_TRUE(copy.map.at("|callsign|text").over.empty());
  ASSERT_EQ(copy.loose.size(), 1u);  // the loose map is cleaned the same way
  EXPECT_TRUE(copy.loose.at("ship name|text").over.empty());
  ASSERT_EQ(mine.synonyms.size(), 1u);
  EXPECT_EQ(mine.synonyms[0].src, "import");
  EXPECT_TRUE(mine.answers.empty());

  // The second import merges by fingerprint and adds nothing.
  got = mine.merge(&other);
  // The agent entry is still missing in this store, but it is refused again and so not counted.
  // The live synonym with the same key changes nothing either.
  EXPECT_EQ(Json(got), Json(LearnCounts{}));
  EXPECT_EQ(mine.templates.size(), 1u);

  // A known form gains the keyed entries it lacks, in every live template with that print.
  mine.templates[0].map.erase("|ship name|text");
  // Copied after the erase, so the twin and the deleted copy below lack the same entry as the
  // first template.
  mine.templates.push_back(mine.templates[0]);
  mine.templates.back().id = "twin";
  mine.templates.push_back(mine.templates[0]);
  mine.templates.back().deleted = true;
  // Gives the first template a key of its own, different from the other store's, to show that
  // merging does not overwrite it.
  mine.templates[0].map.at("|callsign|text").key = "vessel.mmsi";  // own entries are kept
  got = mine.merge(&other);
  EXPECT_EQ(got.templates, 0);
  // One entry for each of the two live templates; the deleted third one gains nothing.
  EXPECT_EQ(got.fields, 2);
  EXPECT_EQ(mine.templates[0].map.at("|ship name|text").key, "vessel.name");
  EXPECT_EQ(mine.templates[1].map.at("|ship name|text").key, "vessel.name");
  EXPECT_FALSE(mine.templates[2].map.contains("|ship name|text"));
  EXPECT_EQ(mine.templates[0].map.at("|callsign|text").key, "vessel.mmsi");
  EXPECT_FALSE(mine.templates[0].map.contains("|agent|text"));
}

TEST_F(Learn, StoredFormAndTheMatcherReadingIt) {
  // The files are written under a fresh root, which is removed at the end of the test.
  const std::string root = freshTestRoot();
  LearnStore s;
  Template t = tpl("t1", "d", {"ship name"}, "fp");
  t.name = "Form";
  t.added = t.updated = t0;
  t.map["|ship name|text"] = {.label = "Ship name", .key = "vessel.name", .src = "auto", .at = t0};
  t.map["|agent|text"] = {.label = "Agent", .constText = "ACME", .src = "master", .at = t0};
  s.templates = {t};
  ASSERT_TRUE(s.addSynonym("Zorbo number", "vessel.mmsi", "", "master", "form.docx"));
  s.addAnswer("Bunker supplier", "Oil Co", "", "form.docx");
  ASSERT_TRUE(saveJSON("learning.json", s));

  const std::string text = readText(dataDir() + "/learning.json");
  const Json j = *jsonParse(text);
  // The ids are made anew in each run, so they are taken from the store and spliced into the
  // expected text.
  const std::string sid = s.synonyms[0].id, aid = s.answers[0].id;
  // Compared as text, so the order of members and the omission of empty ones are both fixed.
  // "files" and "tables" appear although empty, while "title", "loose" and "dateFmt" do not. Map
  // entries come in signature order, the agent before the ship name.
  EXPECT_EQ(jsonText(j),
            R"({"templates":[{"id":"t1","name":"Form","files":[],"format":"d","fp":"fp",)"
            R"("labels":["ship name"],"map":{"|agent|text":{"label":"Agent","const":"ACME",)"
            R"("src":"master","at":"2025-03-14T09:30:00Z"},"|ship name|text":{"label":)"
            R"("Ship name","key":"vessel.name","src":"auto","at":"2025-03-14T09:30:00Z"}},)"
            R"("tables":{},"added":"2025-03-14T09:30:00Z","updated":"2025-03-14T09:30:00Z",)"
            R"("uses":0}],"synonyms":[{"id":")" +
                sid +
                R"(","label":"Zorbo number","key":"vessel.mmsi","src":"master","from":)"
                R"("form.docx","at":"2025-03-14T09:30:00Z","uses":0}],"answers":[{"id":")" +
                aid +
                R"(","label":"Bunker supplier","value":"Oil Co","from":"form.docx","at":)"
                R"("2025-03-14T09:30:00Z","uses":0}]})");

  LearnStore back;
  ASSERT_TRUE(loadJSON("learning.json", back));
  EXPECT_EQ(Json(back), Json(s));

  // Older files: absent lists, null slots, legacy format codes, members in another case.
  writeText(dataDir() + "/learning.json",
            R"({"Templates":[null,{"ID":"t2","format":"docx","map":null}],"answers":null})");
  LearnStore old;
  ASSERT_TRUE(loadJSON("learning.json", old));
  // The null slot is dropped, not turned into an empty template.
  ASSERT_EQ(old.templates.size(), 1u);
  EXPECT_EQ(old.templates[0].id, "t2");
  EXPECT_EQ(old.templates[0].format, "docx");  // kept as stored; read as "d" when matching
  // The null map and the lists that are null or absent are written back as an empty object and
  // empty arrays.
  EXPECT_TRUE(Json(old.templates[0])["map"].is_object());
  EXPECT_TRUE(Json(old)["synonyms"].is_array());
  EXPECT_TRUE(Json(old)["answers"].is_array());

  // An item of the wrong shape damages the file: the store repairs it, nothing half-read.
  for (const char* bad : {R"({"templates":[{"uses":"many"}]})", R"({"answers":[7]})"}) {
    writeText(dataDir() + "/learning.json", bad);
    // Starts out filled with good data, so a load that failed halfway would show as a difference
    // from `back`.
    LearnStore kept = back;
    EXPECT_FALSE(loadJSON("learning.json", kept)) << bad;
    EXPECT_EQ(Json(kept), Json(back)) << bad;
  }

  // The matcher reads the learned synonyms; deleted ones are left out.
  rebuildDict({}, back.synonyms);
  // An invented word is used, so that the answer comes from the learned synonym.
  auto cands = matchLabel("Zorbo number");
  ASSERT_FALSE(cands.empty());
  EXPECT_EQ(cands[0].key, "vessel.mmsi");
  EXPECT_EQ(cands[0].via, "learned");
  back.synonyms[0].deleted = true;
  rebuildDict({}, back.synonyms);
  cands = matchLabel("Zorbo number");
  // The matcher may still offer candidates from elsewhere; what must be gone is one marked
  // "learned".
  EXPECT_TRUE(cands.empty() || cands[0].via != "learned");
  // matchLabel takes no dictionary argument, so the learned synonyms would otherwise stay in
  // effect for later tests.
  rebuildDict({}, {});

  // The 2 fields are the agent and ship name entries of the one template.
  EXPECT_EQ(Json(learnCounts(s)),
            (Json{{"templates", 1}, {"synonyms", 1}, {"answers", 1}, {"fields", 2}}));
  // With an error code remove_all reports a failure there instead of throwing, so a failed
  // clean-up does not fail the test.
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

}  // namespace
}  // namespace brinmar::docs
