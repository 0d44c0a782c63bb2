/*
 * Tests of the fill engine, run on an in-memory form and a ship whose values each test sets
 * itself. One group calls the matching steps alone (matchField, takeCandidates, candidates and the
 * small value helpers), where a place's label, hints and template entry become a key, a value, a
 * colour and a reason. The next group passes whole forms through fillDoc, revalue and learnDoc,
 * where the result of one call is the input of the next, so the order of statements inside those
 * tests matters. The last test writes real files under a fresh root. The clock and the dictionary
 * are shared by the process, so the fixture sets both before a test and resets them after it.
 */
#include "fill/engine.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/testroot.h"
#include "fill/match.h"
#include "platform/files.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

// Fills only the id, label and kind; a test sets hints, options, limits or existing text
// afterwards, so whatever it leaves out keeps FieldSpec's defaults.
FieldSpec spec(std::string id, std::string label, std::string kind = "text") {
  FieldSpec f{.id = std::move(id), .label = std::move(label)};
  f.kind = std::move(kind);
  return f;
}

// A form of given places and tables.
class FakeLayout : public Layout {
 public:
  // Public so that a test can change the form between calls: the overrides below read these
  // members at the time of the call, so a later fillDoc sees the new content.
  std::vector<FieldSpec> fields;
  std::vector<TableSpec> tables;
  std::vector<std::string> samples;
  std::vector<std::string> dateSamples() const override { return samples; }
  std::string preview(const std::map<std::string, Field>&, const std::map<std::string, Table>&,
                      std::string_view) const override {
    return {};
  }
  SpecLists specs() const override { return {fields, tables}; }
  std::string title() const override { return "CREW LIST"; }
  // An empty string converts to a successful Result, so a caller sees a write that worked and
  // produced no bytes.
  Result<std::string> write(const std::map<std::string, Field>&,
                            const std::map<std::string, Table>&, std::string_view) const override {
    return std::string();
  }
};

// Gives each test its own App, Doc and root folder. App and Doc are plain members, so what one
// test learns or ships cannot reach another; only the process-wide parts need SetUp and TearDown.
class Engine : public testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    // Half an hour before midnight: the output folder test expects 2025-03-14 in the folder name,
    // so a shift to a later time zone would show up as the 15th.
    setClock(Time::fromCivil(2025, 3, 14, 23, 30));
    reindexKeys({});
    rebuildDict({}, {});
  }
  void TearDown() override {
    // Clock and dictionary outlive the fixture; left as they are, they would carry this test's
    // date and words into whichever test runs next.
    setClock(Time{});
    rebuildDict({}, {});
    fs::remove_all(root);
  }
  // Sets or replaces one ship value. The source "manual" and origin "crew list" are fixed because
  // MatchFieldDecidesInOrder checks that both travel from the ship value into the field.
  void ship(std::string key, std::string v) {
    a.ship.vals[key] = Val{v, "manual", now(), "crew list"};
  }
  // Matches one place as if it were the whole form: both signatures come from a list of one, so a
  // template entry must be stored under signatures computed the same way to be found.
  Field match(const FieldSpec& s, const Template* tpl = nullptr, bool ocr = false) {
    return matchField(a, &d, tpl, fieldSigs({s})[0], looseSigs({s})[0], ocr, s);
  }
  // Enters the engine after the template, prefilled and skip rules, with a ranked list made by the
  // test, so scores can sit exactly on a threshold without depending on the dictionary. Only the
  // FieldSpec part of the field is set beforehand.
  Field take(FieldSpec s, std::vector<Cand> list, bool ocr = false) {
    Field f;
    static_cast<FieldSpec&>(f) = s;
    takeCandidates(a, &d, f, list, ocr);
    return f;
  }

  std::string root;
  App a;
  // The "docx" format goes with templates of format "d": that is the format
  // LearnDocRecordsWhatTheUserDid finds in the learned template and the one FillDocAndRevalue
  // gives its own.
  Doc d{.id = "0123456789abcdef", .name = "Crew list.docx", .format = "docx"};
};

// Walks the rules in the order they apply: template entry, existing text, skip label, dictionary,
// and last a learned answer. Both ship values are known, so a wrong rule gives a visibly different
// value instead of an empty one.
TEST_F(Engine, MatchFieldDecidesInOrder) {
  ship("vessel.name", "NORDIC STAR");
  ship("vessel.flag", "Malta");
  const FieldSpec name = spec("a", "Name of vessel");
  Template tpl;
  // Stores one entry under either the exact or the loose signature and matches at once. The
  // template is emptied first, so an entry from an earlier case cannot answer for a later one.
  auto entry = [&](TplEntry e, bool loose = false) {
    tpl = Template{};
    (loose ? tpl.loose[looseSigs({name})[0]] : tpl.map[fieldSigs({name})[0]]) = e;
    return match(name, &tpl);
  };
  struct Case {
    std::string what;
    Field f;
    std::string key, value, conf, why;
  };
  FieldSpec prefilled = name, placeholder = name, hinted = spec("h", "Xyzzy");
  prefilled.existing = "OLD NAME";
  // A date pattern is a prompt to the person filling the form, so the place still counts as empty;
  // "OLD NAME" is real text and makes its place a skip.
  placeholder.existing = "dd/mm/yyyy";
  hinted.keyHint = "vessel.flag";
  // The fields are computed while the array is built, in order, and kept by value, which is why
  // the calls can share one tpl. An override holds only while the ship value equals its base: with
  // base "Malta" the place reads "MALTA", with base "Malt" the override is passed over and the
  // current "Malta" is used.
  const Case cases[] = {
      {"template key", entry({.key = "vessel.flag"}), "vessel.flag", "Malta", "green", "template"},
      {"loose signature", entry({.key = "vessel.flag"}, true), "vessel.flag", "Malta", "green",
       "template"},
      {"template skip", entry({.skip = true}), "", "", "skip", "template"},
      {"override on its base", entry({.key = "vessel.flag", .base = "Malta", .over = "MALTA"}),
       "vessel.flag", "MALTA", "green", "template"},
      {"override off its base", entry({.key = "vessel.flag", .base = "Malt", .over = "MALTA"}),
       "vessel.flag", "Malta", "green", "template"},
      {"template key without data", entry({.key = "vessel.imo"}), "vessel.imo", "", "red",
       "nodata"},
      {"constant", entry({.constText = "As per crew list"}), "", "As per crew list", "green",
       "template"},
      {"an empty entry is ignored", entry({.label = "Name of vessel"}), "vessel.name",
       "NORDIC STAR", "green", "dict"},
      {"prefilled", match(prefilled), "", "", "skip", "prefilled"},
      {"a placeholder is no text", match(placeholder), "vessel.name", "NORDIC STAR", "green",
       "dict"},
      {"skip label", match(spec("s", "Signature of master")), "", "", "skip", "skip"},
      {"key hint, score 0 read as 1", match(hinted), "vessel.flag", "Malta", "green", "dict"},
      {"direction choice", match(spec("c", "Arrival / Departure", "choice")), "voyage.direction",
       "", "red", "nodata"},
      {"nothing", match(spec("u", "Xyzzy plugh")), "", "", "red", "unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.f.key, c.key) << c.what;
    EXPECT_EQ(c.f.value, c.value) << c.what;
    EXPECT_EQ(c.f.conf, c.conf) << c.what;
    EXPECT_EQ(c.f.why, c.why) << c.what;
    EXPECT_TRUE(c.f.remember) << c.what;
  }
  // These lines address cases by position, so a case inserted above index 5 shifts them. Index 3
  // is the override on its base, 4 the one off its base and 5 the template key without data.
  EXPECT_EQ(cases[0].f.score, 1);
  // The key came from the template, so the field counts as learned even though the ship has no
  // value for it and it is red.
  EXPECT_TRUE(cases[5].f.learned);
  // A used override is the user's own wording and reports "learned"; a dropped one falls back to
  // the ship value and keeps that value's source and origin.
  EXPECT_EQ(cases[3].f.src, "learned");
  EXPECT_EQ(cases[4].f.src, "manual");
  EXPECT_EQ(cases[4].f.from, "crew list");
  FieldSpec movement = spec("m", "Movement", "choice");
  movement.opts = {"Llegada", "Salida"};
  EXPECT_EQ(match(movement).key, "voyage.direction");
  // Label and options stay the same and only the kind changes, which shows that the direction rule
  // depends on the place being a choice.
  movement.kind = "text";
  EXPECT_NE(match(movement).key, "voyage.direction") << "a text place";

  // The same label came out red and "unknown" in the last case above. An answer is tried only
  // after no key was found, and it gives yellow, not green, so the user still looks at it.
  a.learn.addAnswer("Xyzzy plugh", "typed once", "", "old.docx");
  const Field ans = match(spec("u", "Xyzzy plugh"));
  EXPECT_EQ(ans.conf, "yellow");
  EXPECT_EQ(ans.why, "answer");
  EXPECT_EQ(ans.value, "typed once");
  EXPECT_TRUE(ans.learned);
}

// Checks the thresholds and the demotions one at a time. Port of registry and current port differ
// only in case and a trailing space and count as the same value, flag is a real contradiction, and
// an IMO of "0" is not enough of a value to make a rival.
TEST_F(Engine, ScoresColoursAndDemotions) {
  ship("vessel.port_reg", "Panama");
  ship("voyage.port", "panama ");
  ship("vessel.flag", "Malta");
  ship("vessel.imo", "0");
  const FieldSpec place = spec("a", "Registry");
  struct Case {
    std::string what;
    FieldSpec s;
    std::vector<Cand> list;
    std::string conf, why;
    bool ocr = false;
  };
  FieldSpec name = spec("n", "Name");
  // A scan place turns green only when the recognised text agrees with the ship: here the existing
  // "Panama" equals vessel.port_reg. The plain place with the same score of 1 stays yellow.
  FieldSpec low = place;
  low.low = true;
  low.existing = "Panama";
  // levels is copied before either option list is set, so the two places differ in their options
  // alone: "Panama" is among the first list and matches nothing in "L1" and "L2".
  FieldSpec ports = spec("c", "Registry", "choice"), levels = ports;
  ports.opts = {"Liberia", "Panama"};
  levels.opts = {"L1", "L2"};
  // Both limits are inclusive: 0.72 takes the key and 0.7199 does not, 0.9 is green. The rivals
  // sit 0.01 below the best, close enough to count, so the colour then depends on whether their
  // values disagree and on where the best candidate came from.
  const Case cases[] = {
      {"exactly 0.72 takes the key", place, {{"vessel.port_reg", 0.72, "dict"}}, "yellow", "dict"},
      {"below 0.72", place, {{"vessel.port_reg", 0.7199, "dict"}}, "red", "unknown"},
      {"exactly 0.9 is green", place, {{"vessel.port_reg", 0.9, "dict"}}, "green", "dict"},
      {"a close second with the same value",
       place,
       {{"vessel.port_reg", 0.95, "dict"}, {"voyage.port", 0.94, "dict"}},
       "green",
       "dict"},
      {"a close second with another value",
       place,
       {{"vessel.port_reg", 0.95, "dict"}, {"vessel.flag", 0.94, "dict"}},
       "yellow",
       "ambiguous"},
      {"a close second of 0",
       place,
       {{"vessel.port_reg", 0.95, "dict"}, {"vessel.imo", 0.94, "dict"}},
       "green",
       "dict"},
      {"a learned synonym is never ambiguous",
       place,
       {{"vessel.port_reg", 0.95, "learned"}, {"vessel.flag", 0.94, "dict"}},
       "green",
       "synonym"},
      {"a generic label", name, {{"vessel.port_reg", 0.95, "dict"}}, "yellow", "generic"},
      {"a generic label through its section",
       name,
       {{"vessel.port_reg", 0.95, "ctx"}},
       "green",
       "ctx"},
      {"a choice the value selects", ports, {{"vessel.port_reg", 0.95, "dict"}}, "green", "dict"},
      {"a choice the value selects none of",
       levels,
       {{"vessel.port_reg", 0.95, "dict"}},
       "yellow",
       "noopt"},
      {"a scan without Low", place, {{"vessel.port_reg", 1, "dict"}}, "yellow", "dict", true},
      {"a scan place confirmed", low, {{"vessel.port_reg", 1, "dict"}}, "green", "ocrok", true},
  };
  for (const Case& c : cases) {
    const Field f = take(c.s, c.list, c.ocr);
    EXPECT_EQ(f.conf, c.conf) << c.what;
    EXPECT_EQ(f.why, c.why) << c.what;
  }
  // Six candidates from 0.99 down to 0.94, all over the threshold, so the cut to four comes from
  // the limit on what a field keeps and not from low scores.
  std::vector<Cand> six;
  for (int i = 0; i < 6; ++i) six.push_back({"vessel.flag", 0.99 - i * 0.01, "dict"});
  EXPECT_EQ(take(place, six).cands.size(), 4u);
}

// The port is shipped first because candidates drops the current port's name from the label;
// without it "Singapore" would stay in the text being matched.
TEST_F(Engine, CandidatesReadTheLabelSeveralWays) {
  ship("voyage.port", "Singapore");
  const std::vector<Cand> eta = candidates(a, spec("a", "ETA Singapore (LT)"));
  ASSERT_FALSE(eta.empty());
  EXPECT_EQ(eta[0].key, "voyage.eta");
  // With "Singapore" removed, "ETA Singapore (LT)" becomes "ETA (LT)". The score just under 1
  // belongs to a reading of the shortened label.
  EXPECT_DOUBLE_EQ(eta[0].score, 0.99) << "read as ETA (LT)";
  EXPECT_LE(eta.size(), 8u);

  // The port name goes into a search of the label, so brackets, dots and plus signs in it must be
  // matched as plain characters; read as a pattern, this name would fail to match itself.
  ship("voyage.port", "St. John's (NL) [x]+");  // pattern characters stay literal
  EXPECT_FALSE(candidates(a, spec("a", "ETA St. John's (NL) [x]+")).empty());

  const std::vector<Cand> split = candidates(a, spec("b", "Port of registry / Flag"));
  bool flag = false;
  for (const Cand& c : split) {
    flag |= c.key == "vessel.flag";
    // A key found in only one half of a split label is capped at 0.88, below the 0.9 needed for
    // green, because the other half may be what the form really asks for.
    if (c.key == "vessel.flag") EXPECT_LE(c.score, 0.88);
  }
  EXPECT_TRUE(flag) << "split below 0.9";
}

TEST_F(Engine, ValuesTakeTheFormsSpellingAndStyles) {
  Field choice;
  choice.kind = "choice";
  choice.opts = {" Arrival ", "Departure"};
  // The comparison ignores case and outer spaces, but the option comes back exactly as the form
  // has it, spaces included, since that is the text the form will recognise.
  EXPECT_EQ(choiceValue(&choice, "arrival"), " Arrival ");
  EXPECT_EQ(choiceValue(&choice, "Shifting"), "Shifting");
  EXPECT_EQ(choiceValue(nullptr, "x"), "x");
  // A hint with a date and no time asks for the date alone, which differs from a label that says
  // nothing: "none" drops the time, "" leaves the choice open.
  EXPECT_EQ(timeStyleFor(spec("a", "Date (dd/mm/yyyy)")), "none");
  EXPECT_EQ(timeStyleFor(spec("a", "ETA (dd/mm/yyyy hh:mm)")), "HH:MM");
  EXPECT_EQ(timeStyleFor(spec("a", "Name")), "");
  FakeLayout lay;
  // Two dates with dots and two with slashes balance out, so byte order decides: "." (0x2E) sorts
  // before "/" (0x2F), and the dotted style wins.
  lay.samples = {"12.03.2024", "14.03.2024", "12/03/2024", "14/03/2024"};
  EXPECT_EQ(docDateStyle(lay, {}), "dd.mm.yyyy");
  EXPECT_EQ(docDateStyle(FakeLayout{}, {}), "");
  // A unit the label already names is not written twice; any other value stays whole.
  struct Unit {
    const char *label, *value, *want;
  };
  // The unit goes only when a number stands before it and the label names the same unit: "Le Havre
  // L" has no number, "Lube oil" names no unit, and "knots" is not taken for "kn". Case does not
  // matter, and the Cyrillic and Latin spellings of kilowatt count as one unit.
  const Unit units[] = {
      {"Lube oil (L)", "3912 L", "3912"},       {"Fresh water [MT]", "1,204.5 mt", "1,204.5"},
      {"Draft, m", "9.8 m", "9.8"},             {"Lube oil", "3912 L", "3912 L"},
      {"Port (L)", "Le Havre L", "Le Havre L"}, {"Lube oil (L)", "3912", "3912"},
      {"Мощность двигателя, кВт", "11,060 kW", "11,060"},
      {"Spirits (bottles)", "36 bottles", "36"}, {"Speed, kn", "14.0 knots", "14.0 knots"},
  };
  for (const Unit& u : units) EXPECT_EQ(unitOnce(u.label, u.value), u.want) << u.label;
  // The unit cell beside an Excel answer counts as the label's.
  EXPECT_EQ(unitOnce("Main engine power", "11,060 kW", "kW"), "11,060");
  EXPECT_EQ(unitOnce("Main engine power", "11,060 kW", "кВт"), "11,060");
  // A neighbouring cell with a different unit must leave "kW" in place, or the reader would take
  // 11,060 for horsepower.
  EXPECT_EQ(unitOnce("Main engine power", "11,060 kW", "hp"), "11,060 kW");
}

// Checks that whole phrases in English and Russian reach the specific key and not a nearby one,
// then how fillDoc pairs certificate dates with the certificate named on the place before them.
TEST_F(Engine, TheAnswersAFormsWordingAsksFor) {
  ship("owner.name", "Tern Navigation Inc.");
  ship("owner.address", "Ajeltake Road, Majuro");
  ship("manager.name", "Halvard Ship Management");
  ship("manager.address", "Halvard Ship Management, 14 Akti Miaouli, Piraeus");
  ship("voyage.eta", "2025-03-20 06:30");
  ship("voyage.etd", "2025-03-22 18:00");
  ship("voyage.berth", "Western Anchorage");
  ship("voyage.last_port", "Richards Bay");
  ship("isps.ssp", "Yes");
  ship("health.affected", "No");
  ship("health.ssc_place", "Durban");
  ship("health.ssc_date", "2024-07-01");
  // The two ports have different levels on purpose: voyage.last_port is Richards Bay, so the right
  // answer is "2", and picking the first entry would give "1".
  a.ship.ports = {{.port = "Port Louis", .level = "1"}, {.port = "Richards Bay", .level = "2"}};
  // The date for the ISSC place exists only in this list; no ship value holds it, so finding it
  // below proves that the key is worked out from the certificates.
  a.ship.certs = {{.name = "International Ship Security Certificate (ISSC)",
                   .issuer = "Arcturus Class",
                   .issued = "2024-09-04"}};
  struct Case {
    std::string label, kind, key, value;
  };
  const Case cases[] = {
      {"Date and time of arrival", "text", "voyage.eta", "20-Mar-2025 06:30"},
      {"Дата и время прихода (ETA)", "text", "voyage.eta", "20-Mar-2025 06:30"},
      {"Дата и время отхода (ETD)", "text", "voyage.etd", "22-Mar-2025 18:00"},
      {"Name and address of the owner", "text", "owner.name_address",
       "Tern Navigation Inc., Ajeltake Road, Majuro"},
      {"Судовладелец (наименование, адрес)", "text", "owner.name_address",
       "Tern Navigation Inc., Ajeltake Road, Majuro"},
      // An address that names the company already is not preceded by the name again.
      {"Name and address of the operator", "text", "manager.name_address",
       "Halvard Ship Management, 14 Akti Miaouli, Piraeus"},
      {"Position of the ship in the port (berth or anchorage)", "text", "voyage.berth",
       "Western Anchorage"},
      {"Место стоянки (причал или якорная стоянка)", "text", "voyage.berth", "Western Anchorage"},
      // The level of the last port's call, not today's.
      {"Security level at last port of call", "text", "voyage.last_port_level", "2"},
      {"Уровень охраны в последнем порту захода", "text", "voyage.last_port_level", "2"},
      {"Is there an approved SSP on board?", "check", "isps.ssp", "Yes"},
      {"Has the ship visited an affected area during the voyage?", "check", "health.affected",
       "No"},
      {"Visit to an affected area within the last 30 days?", "text", "health.affected", "No"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Field f = match(spec("f", c.label, c.kind));
    EXPECT_EQ(f.key, c.key);
    // Looks for the expected text inside the value, so these cases fix the wording and the order
    // of parts but would let extra text around them pass.
    EXPECT_NE(f.value.find(c.value), std::string::npos) << f.value;
  }

  // The level of a last port the list does not hold is not made up; the current level is no
  // answer to the last port's.
  a.ship.ports = {{.port = "Port Louis", .level = "1"}};
  EXPECT_EQ(match(spec("f", "Security level at last port of call")).value, "");
  ship("isps.level", "1");
  EXPECT_NE(match(spec("f", "Security level at last port of call")).key, "isps.level");

  // A bare "Date" after a certificate's "Issued at" is that certificate's date, never today's.
  FakeLayout lay;
  // Each certificate line is followed by its own bare date, and d3 follows another date, so it
  // shows how far the pairing reaches: one date per certificate line.
  lay.fields = {spec("p1", "Ship Sanitation Certificate issued at"), spec("d1", "date"),
                spec("p2", "International Ship Security Certificate issued by"), spec("d2", "date"),
                spec("d3", "Date")};
  fillDoc(a, d, lay, false);
  // An assertion that stops the test, because the lines below index into d.fields and would read
  // past its end if places were missing.
  ASSERT_EQ(d.fields.size(), 5u);
  EXPECT_EQ(d.fields[1].key, "health.ssc_date");
  EXPECT_EQ(d.fields[1].value, "01-Jul-2024");
  EXPECT_EQ(d.fields[3].key, "isps.issc_issued");
  EXPECT_EQ(d.fields[3].value, "04-Sep-2024");
  EXPECT_EQ(d.fields[3].why, "pair");
  EXPECT_EQ(d.fields[4].key, "doc.date") << "a date on no certificate's line is the form's own";
}

// One document goes through several fills and a revalue, each step starting from the state the
// last one left: date style, edited marks and first counts all carry over.
TEST_F(Engine, FillDocAndRevalue) {
  FakeLayout empty;
  fillDoc(a, d, empty, false);
  EXPECT_EQ(d.counts.total, 0);
  // Even a form with no places records its first counts, which is why d.first is reset before the
  // real form is filled.
  ASSERT_TRUE(d.first);

  ship("vessel.name", "NORDIC STAR");
  ship("health.ssc_date", "2025-01-02");
  FakeLayout lay;
  FieldSpec shortName = spec("d1", "Name of vessel");
  shortName.max = 10;
  lay.fields = {spec("d0", "Name of vessel"), shortName, spec("d2", "Place of issue"),
                spec("d3", "Date of issue"), spec("d4", "Call sign")};
  // The label "Place of issue" does not say which certificate it means. The hint ties it to the
  // sanitation certificate, and the "Date of issue" after it then takes that certificate's date.
  lay.fields[2].keyHint = "health.ssc_place";
  ship("health.ssc_place", "Rotterdam");
  Template t{.id = "tpl1", .format = "d", .dateFmt = "dd.mm.yyyy"};
  // fillDoc finds a template by its fingerprint, so it must be computed from the same format and
  // labels as the form; a different label set here would leave d.tplId unset.
  t.fp = fingerprint("d", labelSet(lay.fields, {}));
  a.learn.templates.push_back(t);
  d.first.reset();
  fillDoc(a, d, lay, false);
  EXPECT_EQ(d.title, "CREW LIST");
  EXPECT_EQ(d.tplId, "tpl1");
  EXPECT_TRUE(d.fromMemory);
  EXPECT_EQ(d.dateOver, "dd.mm.yyyy");
  ASSERT_EQ(d.fields.size(), 5u);
  EXPECT_EQ(d.fields[0].conf, "green");
  EXPECT_EQ(d.fields[1].conf, "yellow") << "11 characters over a limit of 10";
  EXPECT_EQ(d.fields[3].key, "health.ssc_date");
  EXPECT_EQ(d.fields[3].why, "pair");
  EXPECT_EQ(d.fields[3].value, "02.01.2025");
  // The key of a paired date is inferred from its neighbour, so it is offered in yellow for the
  // user to confirm.
  EXPECT_EQ(d.fields[3].conf, "yellow");
  EXPECT_EQ(d.fields[4].conf, "red");
  // The five places split into two green, two yellow (the name that is too long and the paired
  // date) and one red (the call sign the ship has no value for).
  EXPECT_EQ(d.counts.green, 2);  // the name and the place of issue
  EXPECT_EQ(d.counts.red, 1);
  const Counts first = *d.first;

  // Ten Cyrillic letters (20 bytes) fit a limit of 10.
  ship("vessel.name", "ПОЛЯРНАЯЗВ");
  d.dateOver = "x";  // a user's choice is never replaced by the template's
  // Marks the field as the user's by hand; the flag decides whether a fill with keep and revalue
  // leave the value alone, not any comparison with the ship's data.
  d.fields[0].edited = true;
  d.fields[0].value = "TYPED";
  fillDoc(a, d, lay, true);
  EXPECT_EQ(d.dateOver, "x");
  EXPECT_EQ(d.fields[0].value, "TYPED") << "kept with keep";
  EXPECT_EQ(d.fields[1].conf, "green");
  // The short name has turned green since, yet first still holds the counts of the earlier fill:
  // it records how well the engine did before the user stepped in.
  EXPECT_EQ(d.first->green, first.green);

  ship("vessel.callsign", "9HA1");
  d.fields[4].edited = false;
  // revalue does no matching. It works because the red call sign kept its key from the fill, so a
  // value that arrives later can be looked up; yellow tells the user that the place has changed.
  revalue(a, d);
  EXPECT_EQ(d.fields[4].value, "9HA1");
  EXPECT_EQ(d.fields[4].conf, "yellow") << "red turns yellow when a value appeared";
  EXPECT_EQ(d.fields[0].value, "TYPED") << "an edited field is never touched";
  fillDoc(a, d, lay, false);
  EXPECT_EQ(d.fields[0].value, "ПОЛЯРНАЯЗВ") << "a fill without keep starts over";
}

// A fill works each label's candidates and values out once for places alike; every place
// must still read as matching it alone would.
TEST_F(Engine, FillDocMatchesRepeatedLabelsAsEachPlaceAlone) {
  // The plain and the arrival stock differ, so a place in the arrival section must read 800 and
  // the same label under departure 1000.
  ship("rob.fo", "1000");
  ship("arr.rob.fo", "800");
  ship("voyage.eta", "2025-03-20 14:00");
  ship("vessel.flag", "Malta");
  ship("vessel.power", "11,060 kW");
  FakeLayout lay;
  auto at = [](FieldSpec f, std::string section, std::string hint = {}) {
    f.section = std::move(section);
    f.hint = std::move(hint);
    return f;
  };
  FieldSpec flagChoice = spec("c", "Flag", "choice");
  flagChoice.opts = {"Panama", "MALTA "};
  // A unit cell beside the place names the unit the value leaves out.
  auto withUnit = [&](std::string id, std::string unit) {
    FieldSpec f = at(spec(std::move(id), "Main engine power"), "Ship");
    f.near = unit;
    return f;
  };
  // Neighbouring places share a label and differ in one other input: section, date hint, kind or
  // unit cell. Work shared between places must take account of each of these, or one place would
  // receive another's value.
  lay.fields = {at(spec("r1", "ROB fuel oil"), "On arrival"),
                at(spec("r2", "ROB fuel oil"), "On departure"),
                at(spec("r3", "ROB fuel oil"), "On arrival"),
                at(spec("e1", "ETA"), "Voyage", "dd.mm.yyyy"),
                at(spec("e2", "ETA"), "Voyage", "dd/mm/yyyy"),
                at(spec("e3", "ETA (dd/mm/yyyy hh:mm)"), "Voyage", "dd/mm/yyyy"),
                at(spec("e4", "ETA"), "Voyage"),
                at(spec("f1", "Flag"), "Ship"),
                at(flagChoice, "Ship"),
                at(spec("f3", "Flag"), "Ship"),
                withUnit("p1", "kW"),
                withUnit("p2", ""),
                withUnit("p3", "hp"),
                at(spec("s1", "Master's signature"), "Ship")};
  fillDoc(a, d, lay, false);
  ASSERT_EQ(d.fields.size(), lay.fields.size());
  const auto sigs = fieldSigs(lay.fields);
  const auto loose = looseSigs(lay.fields);
  for (size_t i = 0; i < lay.fields.size(); ++i) {
    const Field alone = matchField(a, &d, nullptr, sigs[i], loose[i], false, lay.fields[i]);
    // Comparing the serialised fields covers candidates, score, reason and source together, so a
    // difference that leaves the value alone is caught too.
    EXPECT_EQ(Json(d.fields[i]).dump(), Json(alone).dump()) << lay.fields[i].id;
  }
  EXPECT_EQ(d.fields[0].value, "800");
  EXPECT_EQ(d.fields[1].value, "1000");
  EXPECT_NE(d.fields[3].value, d.fields[4].value);
  EXPECT_EQ(d.fields[8].value, "MALTA ");
  EXPECT_EQ(d.fields[9].value, "Malta");
  EXPECT_EQ(d.fields[10].value, "11,060");
  EXPECT_EQ(d.fields[11].value, "11,060 kW");
  EXPECT_EQ(d.fields[12].value, "11,060 kW");

  // Enough places for the threads: repeats that reach a pair still being worked out wait for
  // its candidates, and every place still reads as it would alone.
  FakeLayout many;
  // Twelve copies of the 14 places, with a suffix that keeps the ids apart; the loop after this
  // one adds 168 more, for 336 in all.
  for (int copy = 0; copy < 12; ++copy) {
    for (const FieldSpec& f : lay.fields) {
      many.fields.push_back(f);
      many.fields.back().id += "-" + std::to_string(copy);
    }
  }
  // Numbered sections read alike, but only as far as their words do.
  for (int copy = 0; copy < 12; ++copy) {
    for (const FieldSpec& f : lay.fields) {
      many.fields.push_back(f);
      many.fields.back().id += "-n" + std::to_string(copy);
      // The section number runs from 0 to 4, so each numbered section occurs at least twice among
      // the copies and several spellings share the same words.
      many.fields.back().section += " " + std::to_string(copy % 5);
    }
  }
  // Fills a fresh document with no template and compares it place by place. The signatures passed
  // are empty because they serve only the template lookup. ASSERT_EQ leaves just this lambda, so
  // the test goes on after a failure.
  auto asAlone = [&](const FakeLayout& form) {
    Doc doc;
    fillDoc(a, doc, form, false);
    ASSERT_EQ(doc.fields.size(), form.fields.size());
    for (size_t i = 0; i < form.fields.size(); ++i) {
      Field alone = matchField(a, &doc, nullptr, {}, {}, false, form.fields[i]);
      EXPECT_EQ(Json(doc.fields[i]).dump(), Json(alone).dump()) << form.fields[i].id;
    }
  };
  asAlone(many);

  // Labels and sections that seldom repeat, many more pairs of them than places.
  FakeLayout sparse;
  const std::string_view words[] = {"Flag", "ETA", "ROB fuel oil", "Call sign"};
  for (int n = 0; n < 90; ++n) {
    // n % 3 / 2 is 1 only when n % 3 is 2: n = 4 gives k = 4 and n = 5 also gives 4. The 90 places
    // therefore hold 60 distinct labels, each with its own section.
    const int k = n - n % 3 / 2;  // every third place repeats the one before
    sparse.fields.push_back(at(spec("s" + std::to_string(n), fmt::format("{} {}", words[k % 4], k)),
                               fmt::format("Part {}", k)));
  }
  asAlone(sparse);
}

// Gives each place a different history before saving: overridden, typed without a key, prefilled,
// given a new key, skipped, and left empty. The template must record each in its own way.
TEST_F(Engine, LearnDocRecordsWhatTheUserDid) {
  ship("vessel.name", "NORDIC STAR");
  FakeLayout lay;
  lay.fields = {spec("d0", "Name of vessel"), spec("d1", "Xyzzy plugh"),
                spec("d2", "Remarks"),        spec("d3", "Owner's reference"),
                spec("d4", "Signature"),      spec("d5", "Call sign")};
  lay.fields[2].existing = "none";
  fillDoc(a, d, lay, false);
  d.fields[0].edited = true;
  // The value differs from the ship's for the same key, so it is learned as an override with its
  // base. Should the ship's name change later, the base no longer matches and the override lapses.
  d.fields[0].value = "M/V NORDIC STAR";
  d.fields[1].edited = true;
  d.fields[1].value = "typed";
  d.fields[3].edited = true;
  d.fields[3].key = "vessel.name";
  // The user chose the key but the value is what the ship data gives for it, so only the key is
  // learned and later forms follow the ship's current name.
  d.fields[3].value = "NORDIC STAR";
  d.dateOver = "dd.mm.yyyy";
  ASSERT_TRUE(learnDoc(a, d, lay));
  ASSERT_EQ(a.learn.templates.size(), 1u);
  // A reference into a.learn, read only before the next learnDoc call, which may change the
  // template; the later checks fetch it anew.
  const Template& t = a.learn.templates[0];
  const std::vector<std::string> sigs = fieldSigs(lay.fields);
  EXPECT_EQ(t.uses, 1);
  EXPECT_EQ(t.dateFmt, "dd.mm.yyyy");
  EXPECT_EQ(t.format, "d");
  EXPECT_EQ(t.files, std::vector<std::string>{"Crew list.docx"});
  const TplEntry& over = t.map.at(sigs[0]);
  EXPECT_EQ(over.base, "NORDIC STAR");
  EXPECT_EQ(over.over, "M/V NORDIC STAR");
  EXPECT_EQ(over.src, "master");
  EXPECT_EQ(t.map.at(sigs[1]).constText, "typed");
  EXPECT_FALSE(t.map.contains(sigs[2])) << "prefilled is never recorded";
  EXPECT_TRUE(t.map.at(sigs[3]).base.empty()) << "the engine's own value: the key alone";
  EXPECT_TRUE(t.map.at(sigs[4]).skip);
  EXPECT_TRUE(t.map.contains(sigs[5]));
  ASSERT_NE(a.learn.answerFor("Xyzzy plugh"), nullptr);
  bool synonym = false;
  for (const Synonym& s : a.learn.synonyms) synonym |= s.key == "vessel.name";
  EXPECT_TRUE(synonym) << "a new mapping teaches the label";
  EXPECT_TRUE(d.learned);

  // Saved again untouched: the learned override and constant carry over; an empty red place
  // keeps what was learned; the file list keeps the last 12.
  a.learn.templates[0].map[sigs[5]].constText = "earlier";
  a.learn.templates[0].map[sigs[5]].key.clear();
  fillDoc(a, d, lay, false);
  EXPECT_EQ(d.fields[0].value, "M/V NORDIC STAR");
  d.fields[5].value.clear();
  d.fields[5].key.clear();
  d.fields[5].conf = "red";
  d.fields[5].why = "unknown";
  d.fields[5].src.clear();
  // With the first save this makes 14 names. Keeping 12 drops "Crew list.docx" and "form0.docx",
  // which leaves "form1.docx" at the front.
  for (int i = 0; i < 13; ++i) {
    d.name = "form" + std::to_string(i) + ".docx";
    ASSERT_TRUE(learnDoc(a, d, lay));
  }
  const Template& again = a.learn.templates[0];
  EXPECT_EQ(again.map.at(sigs[0]).over, "M/V NORDIC STAR");
  EXPECT_EQ(again.map.at(sigs[1]).constText, "typed");
  EXPECT_EQ(again.map.at(sigs[5]).constText, "earlier");
  EXPECT_EQ(again.files.size(), 12u);
  EXPECT_EQ(again.files.front(), "form1.docx");

  // A remembered table is learned under its signature, with a synonym for an edited column.
  lay.tables = {TableSpec{.id = "t0", .kind = "crew", .headers = {"Nom", "Rank"}}};
  Table crew;
  static_cast<TableSpec&>(crew) = lay.tables[0];
  crew.remember = true;
  // Only the first column is marked as edited, so only "Nom" teaches a synonym, while the template
  // stores the keys of both columns in order.
  crew.cols = {{.header = "Nom", .key = "crew.family", .edited = true},
               {.header = "Rank", .key = "crew.rank"}};
  d.tables = {crew};
  ASSERT_TRUE(learnDoc(a, d, lay));
  const TplTable& tt = a.learn.templates[0].tables.at(tableSig(lay.tables[0]));
  EXPECT_EQ(tt.keys, (std::vector<std::string>{"crew.family", "crew.rank"}));
  bool column = false;
  for (const Synonym& s : a.learn.synonyms) column |= s.key == "crew.family" && s.label == "Nom";
  EXPECT_TRUE(column);

  a.set.learn = false;
  // Cleared so that the check below can tell a call that did nothing from a mark left by the
  // earlier saves.
  d.learned = false;
  EXPECT_FALSE(learnDoc(a, d, lay)) << "nothing for the store to save";
  EXPECT_FALSE(d.learned);
  // One save at the start, 13 in the loop and one with the table make 15; the call with learning
  // off adds none.
  EXPECT_EQ(a.learn.templates[0].uses, 15);
}

TEST_F(Engine, OutputFoldersNamesAndAtomicWrites) {
  // No port has been shipped yet, so the folder falls back to the word "Port" and its name still
  // has both parts.
  EXPECT_EQ(fs::path(outFolderPath(a)).filename(), "2025-03-14 Port");
  ship("voyage.port", "Rotterdam");
  const std::string dir = outFolder(a);
  EXPECT_EQ(dir, root + "/Filled/2025-03-14 Rotterdam");
  EXPECT_TRUE(fs::is_directory(dir));
  ship("vessel.name", "Nordic Star");
  EXPECT_EQ(outName(a, d, ".docx"), "Crew list - NORDIC STAR.docx");
  // This name already holds the vessel's name in capitals, although the ship data spells it
  // "Nordic Star", so no suffix is added a second time.
  Doc named{.name = "NORDIC STAR crew list.xlsx"};
  EXPECT_EQ(outName(a, named, ".xlsx"), "NORDIC STAR crew list.xlsx");
  a.set.nameSuffix = false;
  EXPECT_EQ(outName(a, d, ".docx"), "Crew list.docx");

  const std::string path = dir + "/out.docx";
  ASSERT_TRUE(writeFileAtomic(path, "first"));
  ASSERT_TRUE(writeFileAtomic(path, "second"));
  EXPECT_EQ(readText(path), "second");
  // A regular file cannot be renamed over a folder, so this write gets as far as its temporary
  // file and fails at the last step, which the directory listing at the end relies on.
  fs::create_directory(dir + "/taken");
  const Status st = writeFileAtomic(dir + "/taken", "x");  // a folder cannot be replaced
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "write_fail");
  // The parent folder does not exist: writeFileAtomic reports that and does not create it, so
  // callers make the folder first, as outFolder does.
  EXPECT_EQ(writeFileAtomic(dir + "/none/x.docx", "x").error().code, "write_fail");
  brinmar::setFsyncForTest([](int) { return EIO; });
  const Status flushFails = writeFileAtomic(path, "third");
  // The hook is process-wide and is removed before the assertion, since a failing ASSERT returns
  // at once and would leave each later flush failing.
  brinmar::setFsyncForTest(nullptr);
  ASSERT_FALSE(flushFails);
  EXPECT_EQ(readText(path), "second") << "a failed write keeps the earlier file";
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  // Directory iteration has no defined order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  // The exact list shows that both failed writes into this folder removed their temporary files
  // and that the write to "none" did not create it.
  EXPECT_EQ(names, (std::vector<std::string>{"out.docx", "taken"})) << "no temporary left";
}

}  // namespace
}  // namespace brinmar::docs
