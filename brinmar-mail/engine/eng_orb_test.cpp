/*
 * Checks the record book engine by comparing rendered lines, balances and warning codes with
 * literal expected values. Most tests start from the same small book and a helper that makes a
 * signed entry, then render that entry against the opening balance, so one entry's effect is seen
 * alone. The replay test instead puts several entries in a book and follows the balance from one
 * to the next. The remaining tests cover the text helpers, the line wrapping and the JSON form.
 * Wording, line order and warning order are all compared exactly, so a change to any of them in
 * the engine shows up here.
 */
#include "engine/eng_orb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reports/pdfgen.h"

namespace brinmar {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A sludge tank of 10 m³ holding 4 and a bilge holding tank without a capacity holding 1.
ORBBook book() {
  ORBBook b;
  // The expected figures below start from these openings: discharging 2.5 from s1 leaves 4 - 2.5 =
  // 1.5, and adding 0.5 to b1 gives 1.5.
  b.tanks = {{.id = "s1", .name = "Sludge tank", .kind = "sludge", .capacity = 10, .open = 4},
             {.id = "b1", .name = "Bilge tank", .kind = "bilge", .capacity = 0, .open = 1}};
  return b;
}

// The id is the operation followed by the date, so two entries alike in both would share it; tests
// that look entries up by id set their own. The creation time stays at its default, which leaves
// the stored order to settle ties.
ORBEntry entry(std::string op, std::map<std::string, std::string> f,
               std::string date = "2025-03-05") {
  // Braced initialisers are evaluated in order, so the id is built from op and date before either
  // is moved from. Moving the id below them would read emptied strings.
  return {.id = op + date,
          .date = std::move(date),
          .op = std::move(op),
          .f = std::move(f),
          .officer = "J. Smith",
          .rank = "2/E"};
}

// Joins item and text with a bar so that one string compares both. Lines without an item, such as
// remarks and the signature, therefore begin with the bar.
std::vector<std::string> records(const ORBRender& r) {
  std::vector<std::string> out;
  for (const ORBLine& l : r.lines) out.push_back(l.item + "|" + l.record);
  return out;
}

TEST(ORBLines, SludgeToReceptionFacilityStatesTheRetainedQuantity) {
  const ORBBook b = book();
  std::map<std::string, std::string> f = {{"qty", "2.5"},
                                          {"tank", "s1"},
                                          {"facility", "road tanker"},
                                          {"port", "Rotterdam"},
                                          {"receipt", "118"}};
  ORBRender r = orbLines(b, b.opening(), entry("c121", f));
  // One item line plus the signature. The assertion stops the test here, because the checks below
  // index both lines.
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].item, "12.1");
  EXPECT_EQ(r.lines[0].record,
            "2.5 m³ of oil residues (sludge) from Sludge tank discharged to reception facility "
            "road tanker at Rotterdam, receipt No. 118; 1.5 m³ retained in Sludge tank");
  EXPECT_EQ(r.lines[0].date, "05-MAR-2025");
  EXPECT_EQ(r.lines[0].code, "C");
  EXPECT_EQ(r.lines[1].record, "Signed: J. Smith, 2/E  05-MAR-2025");
  // The joined string is empty only if date, code and item are all empty.
  EXPECT_EQ(r.lines[1].date + r.lines[1].code + r.lines[1].item, "");
  EXPECT_EQ(r.after.at("s1"), 1.5);
  EXPECT_TRUE(r.warn.empty());

  // A missing required field does not stop the rendering: the line is still written with a blank
  // to fill in, and the field is named in the warning.
  f.erase("port");
  r = orbLines(b, b.opening(), entry("c121", f));
  EXPECT_THAT(r.lines[0].record, ::testing::HasSubstr("road tanker at ______, receipt"));
  EXPECT_THAT(r.warn, ElementsAre("req:port"));

  // With no quantity nothing is subtracted, so the retained figure stays at the opening 4.
  f["port"] = "Rotterdam";
  f.erase("qty");
  r = orbLines(b, b.opening(), entry("c121", f));
  EXPECT_THAT(r.lines[0].record, ::testing::StartsWith("___ m³ of oil residues"));
  EXPECT_THAT(r.lines[0].record, ::testing::EndsWith("; 4 m³ retained in Sludge tank"));
  EXPECT_THAT(r.warn, ElementsAre("req:qty"));
  EXPECT_EQ(r.after.at("s1"), 4);

  // The signer without a rank, and a rank alone is not printed.
  ORBEntry e = entry("c121", f);
  e.rank = "";
  EXPECT_EQ(orbLines(b, b.opening(), e).lines.back().record, "Signed: J. Smith  05-MAR-2025");
  // An officer of blanks counts as missing.
  e.officer = " ";
  e.rank = "C/E";
  EXPECT_EQ(orbLines(b, b.opening(), e).lines.back().record, "Signed: ______  05-MAR-2025");
}

// Each row is rendered on its own against the opening balance of 4 in s1 and 1 in b1, so rows do
// not affect one another. Operation c121 has no row because the test above covers it.
TEST(ORBLines, EveryOperationWritesItsItemsAndWarnings) {
  struct Case {
    std::string op;
    std::map<std::string, std::string> f;
    std::vector<std::string> lines;  // item|record, the signature left out
    // Compared in order, so a row must list its warnings in the sequence the engine raises them.
    std::vector<std::string> warn;
    double s1, b1;  // the balance after
  };
  // A count (c11) replaces the balance, 3.25 instead of 4, and keeps it where no figure is given.
  // A transfer moves both sides: 4 - 1 = 3 and 1 + 1 = 2. An incineration with only one of its two
  // times drops the whole time phrase and warns. Bilge water changes a tank only when the source
  // or destination is one: from b1, 1 - 0.4 = 0.6, while from the wells to a reception facility b1
  // stays at 1 and the ret value of 9 is not printed.
  const Case cases[] = {
      {"c11", {{"q:s1", "3.25"}}, {"11.1|Sludge tank", "11.2|10 m³", "11.3|3.25 m³"}, {}, 3.25, 1},
      {"c11", {}, {"11.1|Sludge tank", "11.2|10 m³", "11.3|4 m³"}, {}, 4, 1},
      {"c114",
       {{"qty", "0.5"}, {"tank", "s1"}, {"src", "purifier room"}},
       {"11.4|0.5 m³ collected by manual operation from purifier room to Sludge tank, total "
        "quantity retained 4.5 m³"},
       {},
       4.5,
       1},
      {"c114",
       {{"qty", "-1"}},
       {"11.4|-1 m³ collected by manual operation from ______ to ______"},
       {"req:tank", "neg:qty", "req:src"},
       4,
       1},
      {"c122",
       {{"qty", "1"}, {"tank", "s1"}, {"to", "b1"}},
       {"12.2|1 m³ of oil residues (sludge) transferred from Sludge tank to Bilge tank; 3 m³ "
        "retained in Sludge tank; total content of Bilge tank 2 m³"},
       {},
       3,
       2},
      {"c123",
       {{"qty", "1"}, {"tank", "s1"}, {"start", "22:30"}, {"stop", "01:15"}},
       {"12.3|1 m³ of oil residues (sludge) from Sludge tank incinerated, start 22:30, stop "
        "01:15, total time of operation 2 h 45 min; 3 m³ retained in Sludge tank"},
       {},
       3,
       1},
      {"c123",
       {{"qty", "1"}, {"tank", "s1"}, {"start", "22:30"}},
       {"12.3|1 m³ of oil residues (sludge) from Sludge tank incinerated; 3 m³ retained in "
        "Sludge tank"},
       {"req:start"},
       3,
       1},
      // A retained figure for a tank the book does not have is stated and changes nothing.
      {"c124",
       {{"qty", "1"}, {"tank", "x9"}, {"method", "evaporation"}, {"ret", "2"}},
       {"12.4|1 m³ of oil residues (sludge) from x9 disposed of by evaporation; 2 m³ retained in "
        "x9"},
       {},
       4,
       1},
      {"d",
       {{"qty", "0.5"}, {"src", "bilges"}, {"how", "15.3"}, {"to", "b1"}, {"start", "10:00"}},
       {"13|0.5 m³ of bilge water from engine room bilge wells", "14|Start 10:00, stop __:__",
        "15.3|Transferred to Bilge tank, total quantity retained in Bilge tank 1.5 m³"},
       {},
       4,
       1.5},
      {"d",
       {{"qty", "0.4"}, {"src", "b1"}, {"start", "10:00"}, {"stop", "11:00"}},
       {"13|0.4 m³ of bilge water from Bilge tank, 0.6 m³ retained in Bilge tank",
        "14|Start 10:00, stop 11:00",
        "15.1|Through 15 ppm equipment overboard. Position at start ______, position at stop "
        "______"},
       {"req:posStart", "req:posStop"},
       4,
       0.6},
      {"d",
       {{"qty", "2"}, {"how", "15.2"}, {"port", "Ghent"}, {"ret", "9"}},
       {"13|2 m³ of bilge water from engine room bilge wells", "14|Start __:__, stop __:__",
        "15.2|To reception facility at Ghent"},
       {"req:start"},
       4,
       1},
      {"e16",
       {{"time", "08:00"}, {"pos", "51N 003E"}},
       {"16|08:00 — system put into automatic mode of operation for discharge overboard through "
        "15 ppm equipment, position 51N 003E"},
       {},
       4,
       1},
      {"e17",
       {},
       {"17|__:__ — system put into automatic mode of operation for transfer of bilge water to "
        "______"},
       {"req:to"},
       4,
       1},
      {"e18", {{"time", "09:00"}}, {"18|09:00 — system put into manual operation"}, {}, 4, 1},
      {"f",
       {{"time", "03:00"}},
       {"19|03:00", "20|Not yet operational", "21|______"},
       {"req:reason"},
       4,
       1},
      {"f",
       {{"okDate", "2025-03-07"}, {"reason", "pump seal"}},
       {"19|__:__", "20|07-MAR-2025 __:__", "21|pump seal"},
       {},
       4,
       1},
      {"g",
       {{"qty", "about 20 l"}},
       {"22|__:__", "23|______", "24|about 20 l of ______", "25|______"},
       {"req:pos", "req:type", "req:circ"},
       4,
       1},
      {"h",
       {{"place", "Rotterdam"},
        {"start", "08:00"},
        {"stop", "12:30"},
        {"stopDate", "2025-03-05"},
        {"fuel", "vlsfo"},
        {"sulphur", "0.48"},
        {"t1", "FO 1P"},
        {"q1", "200"},
        {"c1", "350"},
        {"t2", "FO 1S"},
        {"q2", "150"}},
       {"26.1|Rotterdam", "26.2|Start 08:00, stop 12:30",
        "26.3|200 t VLSFO (0.48% S) added to FO 1P, now containing 350 t",
        "26.3|150 t VLSFO (0.48% S) added to FO 1S"},
       {},
       4,
       1},
      {"h",
       {{"fuel", "mgo"}, {"stopDate", "2025-03-06"}, {"lo", "SAE 30"}, {"loTank", "LO sump"}},
       {"26.1|______", "26.2|Start __:__, stop 06-MAR-2025 __:__", "26.3|___ t MGO added to ______",
        "26.4|___ t SAE 30 added to LO sump"},
       {"req:place", "req:t1"},
       4,
       1},
      {"h",
       {{"place", "Ghent"}},
       {"26.1|Ghent", "26.2|Start __:__, stop __:__"},
       {"req:fuel"},
       4,
       1},
      {"i", {{"text", "first\r\n\nthird"}}, {"|first", "|", "|third"}, {}, 4, 1},
      {"i", {}, {"|______"}, {"req:text"}, 4, 1},
  };
  const ORBBook b = book();
  for (const Case& c : cases) {
    // All rows run through the same assertions, so the trace is what tells which row failed.
    SCOPED_TRACE(c.op + " " + Json(c.f).dump());
    const ORBRender r = orbLines(b, b.opening(), entry(c.op, c.f));
    std::vector<std::string> got = records(r);
    // Removes the signature, which ends every rendering and which the rows leave out.
    got.pop_back();
    EXPECT_THAT(got, ElementsAreArray(c.lines));
    EXPECT_THAT(r.warn, ElementsAreArray(c.warn));
    // Exact comparison of doubles works here because the resulting balance is rounded to two
    // decimals, giving the same value as the literal.
    EXPECT_EQ(r.after.at("s1"), c.s1);
    EXPECT_EQ(r.after.at("b1"), c.b1);
    EXPECT_EQ(r.lines.front().date, "05-MAR-2025");
    EXPECT_EQ(r.lines.front().code, orbCode(c.op));
    for (size_t i = 1; i < r.lines.size(); ++i) EXPECT_EQ(r.lines[i].date + r.lines[i].code, "");
  }
  // A new operation needs both a place in the picker order and a title, and these two counts
  // change with it.
  EXPECT_EQ(orbOps().size(), 14u);
  EXPECT_EQ(orbOpTitles().size(), 14u);

  // Without sludge tanks the inventory has nothing to list; an unknown code only signs.
  ORBBook bare;
  // With no item line to carry it, the date is not moved to the signature, which stays the only
  // line with an empty date column.
  ORBRender r = orbLines(bare, bare.opening(), entry("c11", {}));
  EXPECT_THAT(r.warn, ElementsAre("req:q"));
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].date, "");
  // The balance before the entry is passed in separately and need not match the book's openings.
  // The tank check looks at the resulting balance even when the operation is unknown and its
  // quantity is ignored, so both warnings appear, the operation first.
  ORBBalance neg = b.opening();
  neg["s1"] = -1;
  r = orbLines(b, neg, entry("zz", {{"qty", "1"}}));
  EXPECT_THAT(records(r), ElementsAre("|Signed: J. Smith, 2/E  05-MAR-2025"));
  EXPECT_THAT(r.warn, ElementsAre("op", "negTank:s1"));
  EXPECT_EQ(orbCode("zz"), "");
}

TEST(ORBBookLog, ReplaysEntriesInBookOrderWithTheTankChecks) {
  ORBBook b = book();
  // Just under the capacity of 10, so that adding 0.5 gives 10.3 and passes it.
  b.tanks[0].open = 9.8;
  b.tanks[1].open = 1.005;  // kept as stored while nothing is applied
  EXPECT_TRUE(b.log().first.empty());
  EXPECT_EQ(b.log().second.at("b1"), 1.005);

  const auto at = [](std::string date, int minute) {
    // Every creation time falls on the same day and differs only by the minute, so it orders
    // entries within one book date.
    return Time::fromCivil(2025, 3, 1, 0, minute);
  };
  ORBEntry over = entry("c114", {{"qty", "0.5"}, {"tank", "s1"}, {"src", "trays"}}, "2025-03-02");
  over.id = "over";
  over.created = at("", 5);
  // A count with no figures, which leaves the balance as the entry before it left it.
  ORBEntry later = entry("c11", {}, "2025-03-02");
  later.id = "later";
  later.created = at("", 9);
  // Created last of the timed entries but dated earliest, so it comes first only if the date
  // outranks the creation time. Its 1 - 0.3333 = 0.6667 also exercises the rounding.
  ORBEntry first = entry("d", {{"qty", "0.3333"}, {"src", "b1"}, {"start", "1:00"}}, "2025-03-01");
  first.id = "first";
  first.created = at("", 50);
  // Counts s1 at 2, which brings the tank back under its capacity and ends the warning.
  ORBEntry fix = entry("c11", {{"q:s1", "2"}}, "2025-03-03");
  fix.id = "fix";
  b.entries = {fix, later, over, first};  // file order differs from book order

  auto [log, fin] = b.log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].id, "first");
  EXPECT_EQ(log[1].id, "over");  // created before "later" on the same date
  EXPECT_EQ(log[2].id, "later");
  EXPECT_EQ(log[3].id, "fix");
  EXPECT_EQ(log[0].after.at("b1"), 0.67);  // rounded to 2 decimals
  EXPECT_EQ(log[1].after.at("s1"), 10.3);
  EXPECT_THAT(log[1].warn, ElementsAre("overTank:s1"));
  EXPECT_THAT(log[2].warn, ElementsAre("overTank:s1"));  // repeated while it lasts
  EXPECT_TRUE(log[3].warn.empty());
  EXPECT_EQ(fin.at("s1"), 2);
  EXPECT_TRUE(b.entries[0].lines.empty());  // the stored book is not changed

  // A tank without capacity is never over it; a negative one warns on every later entry.
  ORBBook n = book();
  n.tanks[1].open = 50;
  // Takes 5 out of a tank holding 4. The balance goes to -1 and is neither clamped nor refused,
  // and the remark on the next day, which touches no tank, carries the warning on.
  n.entries = {entry("c121", {{"qty", "5"}, {"tank", "s1"}, {"port", "A"}}, "2025-03-01"),
               entry("i", {{"text", "x"}}, "2025-03-02")};
  auto nl = n.log().first;
  EXPECT_THAT(nl[0].warn, ElementsAre("negTank:s1"));
  EXPECT_THAT(nl[1].warn, ElementsAre("negTank:s1"));

  // stateAt takes every other entry of its date, also those created after the skipped one.
  EXPECT_EQ(b.stateAt("2025-03-02", "over").at("s1"), 9.8);
  // The 0.5 collected on that date still counts, 9.8 + 0.5 = 10.3, while the count of 2 dated the
  // day after does not.
  EXPECT_EQ(b.stateAt("2025-03-02", "later").at("s1"), 10.3);
  // No entry has an empty id, so nothing is skipped.
  EXPECT_EQ(b.stateAt("2025-03-01", "").at("b1"), 0.67);
}

TEST(ORBText, DatesDurationsAndQuantities) {
  EXPECT_EQ(orbDate("2025-03-05"), "05-MAR-2025");
  EXPECT_EQ(orbDate(" 2025-12-31 "), "31-DEC-2025");
  EXPECT_EQ(orbDate("next week"), "next week");
  // A day that does not exist is returned as typed, not rolled over into March.
  EXPECT_EQ(orbDate("2025-02-30"), "2025-02-30");
  EXPECT_EQ(hhmmDiff("08:00", "11:00"), "3 h");
  // The stop is earlier than the start, so a day is added: 25:15 - 22:30 = 2:45.
  EXPECT_EQ(hhmmDiff("22:30", "01:15"), "2 h 45 min");
  // Times are read without a separator or with a dot, and minutes below ten are padded.
  EXPECT_EQ(hhmmDiff("0800", "10.05"), "2 h 05 min");
  // Equal times mean no duration, not a full day.
  EXPECT_EQ(hhmmDiff("08:00", "08:00"), "0 h");
  EXPECT_EQ(hhmmDiff("08:00", ""), "");
  EXPECT_EQ(hhmmDiff("25:00", "01:00"), "");
  const ORBBook b = book();
  for (const auto& [q, want] : std::vector<std::pair<std::string, std::string>>{
           {"12", "12 m³"}, {"3.50", "3.5 m³"}, {"0,25", "0.25 m³"}}) {
    // Tank zz is not in the book, so the sentence goes on with the bare id; only the quantity at
    // its start matters here. Trailing zeros are dropped and a decimal comma is read as a point.
    const ORBRender r = orbLines(b, b.opening(), entry("c121", {{"qty", q}, {"tank", "zz"}}));
    EXPECT_THAT(r.lines[0].record, ::testing::StartsWith(want + " of")) << q;
  }
}

TEST(ORBText, WrapKeepsWordsAndParagraphs) {
  // The empty paragraph between two line breaks survives as an empty line.
  EXPECT_THAT(wrapPDFText("a\n\nb", 9, 100), ElementsAre("a", "", "b"));
  const std::string longWord(80, 'W');
  // A word wider than the limit is neither split nor joined by its neighbours, even when they are
  // short.
  EXPECT_THAT(wrapPDFText("x " + longWord + " y", 9, 50), ElementsAre("x", longWord, "y"));
  // Every line is as full as it may be: the next word would not have fitted.
  const std::string text =
      "2.5 m³ of oil residues (sludge) from Sludge tank No. 3 (port side) discharged to reception "
      "facility road tanker MILK-77 at Rotterdam, receipt No. 118; 1.5 m³ retained in Sludge tank";
  const std::vector<std::string> lines = wrapPDFText(text, 9, 120);
  // Several lines are needed for the loop below to test any break at all.
  ASSERT_GT(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The width must be measured with the same size and font as the wrapping uses, or the limit
    // checked here would be a different one.
    EXPECT_LE(textW(lines[i], 9, false), 120) << lines[i];
    if (i + 1 < lines.size()) {
      // On a line of a single word find returns npos, and substr then takes the whole line.
      const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
      // Proves the filling is greedy: adding the next line's first word would exceed 120.
      EXPECT_GT(textW(lines[i] + " " + next, 9, false), 120) << lines[i];
    }
  }
}

TEST(ORBBookJson, StoresNoComputedMembersAndRepairsTheKind) {
  ORBBook b;
  from_json(*jsonParse(R"({"tanks":[{"id":"t","name":"T","kind":"odd"}],
      "entries":[{"id":"e","date":"2025-01-01","op":"i","f":{"text":" hi ","x":"  "},
                  "lines":[{"record":"old"}],"warn":["op"]}]})"),
            b);
  EXPECT_EQ(b.tanks[0].kind, "sludge");
  // The value is trimmed, and the field x, which holds only blanks, is dropped instead of being
  // kept as an empty string.
  EXPECT_THAT(b.entries[0].f, ElementsAre(std::pair<const std::string, std::string>("text", "hi")));
  // Filled on purpose, so that its absence from the JSON shows it is left out and not merely
  // empty.
  b.entries[0].lines = {{.record = "x"}};
  const Json j(b);
  EXPECT_FALSE(j["entries"][0].contains("lines"));
  EXPECT_FALSE(j["entries"][0].contains("warn"));
  ORBBook empty;
  from_json(*jsonParse("{}"), empty);
  // A book read from an empty object writes its entries as an empty array, not as null.
  EXPECT_EQ(Json(empty)["entries"], Json::array());
}

}  // namespace
}  // namespace brinmar
