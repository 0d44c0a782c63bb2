#include "crew/crew.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/state.h"
#include "reports/report.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

using ::testing::ElementsAre;
using Rows = std::vector<std::vector<std::string>>;

TEST(SamePerson, NamesRanksAndConflicts) {
  struct Case {
    const char* name;
    CrewMember a, b;
    bool want;
  };
  const Case cases[] = {
      {"capitals and an initial, rank aliases",
       {.family = "SMITH", .given = "John", .rank = "C/O"},
       {.family = "Smith", .given = "J.", .rank = "Chief Officer"},
       true},
      {"dates of birth differ",
       {.family = "SMITH", .given = "John", .dob = "1980-01-02"},
       {.family = "Smith", .given = "J.", .dob = "1980-02-01"},
       false},
      {"a longer given name",
       {.family = "Smith", .given = "John Paul"},
       {.family = "Smith", .given = "John"},
       true},
      {"another given name",
       {.family = "Smith", .given = "John"},
       {.family = "Smith", .given = "Peter"},
       false},
      {"one word needs equal ranks",
       {.family = "Smith", .rank = "Capt."},
       {.family = "Smith", .given = "John", .rank = "Master"},
       true},
      {"one word without ranks", {.family = "Smith"}, {.family = "Smith", .given = "John"}, false},
      {"passport numbers alike by key",
       {.family = "Smith", .given = "John", .docNo = "12 3456789"},
       {.family = "Smith", .given = "John", .docNo = "123456789"},
       true},
      {"a placeholder is not compared",
       {.family = "Smith", .given = "John", .docNo = "N/A"},
       {.family = "Smith", .given = "John", .docNo = "123456789"},
       true},
      {"seaman's books differ",
       {.family = "Smith", .given = "John", .seamanBook = "SB-1111"},
       {.family = "Smith", .given = "John", .seamanBook = "SB-2222"},
       false},
      {"an empty rank fits any",
       {.family = "Smith", .given = "John"},
       {.family = "Smith", .given = "John", .rank = "Cook"},
       true},
      {"ranks conflict",
       {.family = "Smith", .given = "John", .rank = "Cook"},
       {.family = "Smith", .given = "John", .rank = "Ch. Eng."},
       false},
      {"each word serves one",
       {.family = "Lee", .given = "Lee"},
       {.family = "Lee", .given = "Ann"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(samePerson(c.a, c.b), c.want);
    EXPECT_EQ(samePerson(c.b, c.a), c.want);
  }
  EXPECT_EQ(rankKey(" Ch. Eng. "), "ce");
  EXPECT_EQ(rankKey("Chief-Officer"), "co");
  EXPECT_EQ(rankKey("O.S."), "o s");
  EXPECT_EQ(normHead(" Passport # "), "passport");
  EXPECT_EQ(normHead("Given name(s)"), "given name s");
  EXPECT_EQ(normHead("Паспорт №"), "паспорт");
}

TEST(ImportCrew, FindsTheHeaderAndReadsRows) {
  const Rows rows = {
      {"Crew list of MV EXAMPLE"},
      {},
      {"Voyage 12"},
      {"No.", "Surname", "Given names", "Rank", "Passport expiry date", "Passport No",
       "Date and place of birth", "Nature and No. of identity document", "Date of birth"},
      {"1", " NORDBERG ", "Karl", "Master", "12.03.1974", "AB123", "Oslo", "x", "tba"},
      {"2", "", "", "AB", "", "P999"},  // no name: dropped though it has a number
      {"3", "Lee"},                     // a short row leaves the other fields empty
  };
  auto got = ImportCrew(rows);
  ASSERT_TRUE(got) << got.error().code;
  EXPECT_THAT(got->cols, ElementsAre("dob", "docExp", "docNo", "family", "given", "pob", "rank"));
  ASSERT_EQ(got->crew.size(), 2u);
  const CrewMember& m = got->crew[0];
  EXPECT_EQ(m.family, "NORDBERG");
  EXPECT_EQ(m.docExp, "1974-03-12");  // "Passport expiry date" is the expiry, not the number
  EXPECT_EQ(m.docNo, "AB123");
  EXPECT_EQ(m.docType, "Passport");
  EXPECT_EQ(m.pob, "Oslo");  // "place of birth" inside the form's combined title
  EXPECT_EQ(m.dob, "tba");   // unread dates stay as written
  EXPECT_EQ(m.id.size(), 16u);
  EXPECT_EQ(got->crew[1].family, "Lee");
  EXPECT_EQ(got->crew[1].docType, "");
  EXPECT_NE(got->crew[0].id, got->crew[1].id);
}

TEST(ImportCrew, HeaderRules) {
  struct Case {
    const char* name;
    Rows rows;
    bool found;
  };
  Rows late(10, std::vector<std::string>{"x"});
  late.push_back({"Family name", "Given names", "Rank"});
  Rows tenth(9, std::vector<std::string>{"x"});
  tenth.push_back({"Family name", "Given names", "Rank"});
  const Case cases[] = {
      {"header in row 11", late, false},
      {"header in row 10", tenth, true},
      {"two keys only", {{"Surname", "Name"}, {"Smith", "John"}}, false},
      {"three keys without a name", {{"Rank", "Nationality", "Date of birth"}}, false},
      {"an empty table", {}, false},
      {"short names must match whole", {{"Names", "Ranks", "Nationality", "Dob"}}, false},
      {"Russian titles", {{"Фамилия", "Имя", "Должность"}}, true},
      {"a longer title holding a name over 5 bytes",
       {{"Surname of seafarer", "Rank", "Дата рождения"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = ImportCrew(c.rows);
    EXPECT_EQ(bool(got), c.found);
    if (!got) {
      EXPECT_EQ(got.error().code, "crew_nohead");
    }
  }
}

TEST(ImportCrew, SplitsNamesWithoutAFamilyColumn) {
  auto got = ImportCrew({{"Name", "Rank", "Nationality"},
                         {"Nordberg  Karl Emil", "Master", "NO"},
                         {"Solveig", "Cook", "NO"}});
  ASSERT_TRUE(got);
  EXPECT_THAT(got->cols, ElementsAre("given", "nationality", "rank"));
  ASSERT_EQ(got->crew.size(), 2u);
  EXPECT_EQ(got->crew[0].family, "Nordberg");
  EXPECT_EQ(got->crew[0].given, "Karl Emil");
  EXPECT_EQ(got->crew[1].family, "");
  EXPECT_EQ(got->crew[1].given, "Solveig");
}

TEST(ImportCrew, TemplateReadsBackWhole) {
  auto rows = ReadTable("Crew_list_template.xlsx", CrewTemplateXLSX());
  ASSERT_TRUE(rows);
  auto got = ImportCrew(*rows);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->cols.size(), 12u);
  ASSERT_EQ(got->crew.size(), 1u);
  EXPECT_EQ(got->crew[0].rank, "Master");
  EXPECT_EQ(got->crew[0].coc, "CoC II/2 Master");
  EXPECT_EQ(got->crew[0].cocExp, "2029-11-15");
}

TEST(DedupeCrew, KeepsTheRicherRecordUnderTheFirstIdAndPlace) {
  const std::vector<CrewMember> in = {
      {.id = "a", .family = "Smith", .given = "J.", .rank = "C/O", .nationality = "GB"},
      {.id = "b", .family = "Lee", .given = "Ann"},
      {.id = "c",
       .family = "SMITH",
       .given = "John",
       .rank = "Chief Officer",
       .dob = "1980-01-02",
       .pob = "Leeds",
       .docNo = "123456789"},
      {.id = "d", .family = "Smith", .given = "John", .docExp = "2030-01-01"},
      // another birth date than the merged record's, though none against the first one's
      {.id = "e", .family = "Smith", .given = "John", .dob = "1975-05-05"},
  };
  const CrewMerge got = dedupeCrew(in);
  ASSERT_EQ(got.crew.size(), 3u);
  EXPECT_EQ(got.crew[2].id, "e");
  const CrewMember& m = got.crew[0];
  EXPECT_EQ(m.id, "a");
  EXPECT_EQ(m.family, "SMITH");
  EXPECT_EQ(m.given, "John");
  EXPECT_EQ(m.rank, "Chief Officer");
  EXPECT_EQ(m.nationality, "GB");     // filled from the dropped record
  EXPECT_EQ(m.docExp, "2030-01-01");  // and from the third one
  EXPECT_EQ(got.crew[1].id, "b");
  EXPECT_THAT(got.notes, ElementsAre("Smith J. → SMITH John", "Smith John → SMITH John"));
  EXPECT_EQ(in[0].family, "Smith");  // the input stays as it was
  EXPECT_TRUE(dedupeCrew({}).crew.empty());
}

TEST(CrewWarnings, LimitFromTheCurrentCall) {
  struct Case {
    const char* name;
    std::string clock;
    std::optional<std::string> etd, eta;
    std::string docExp, sbExp;
    std::vector<std::pair<std::string, int>> want;  // level, days
  };
  const Case cases[] = {
      {"ETD 10 June: 12 June bad, 14 June a passport warn",
       "2025-06-01T10:00:00Z",
       "2025-06-10T08:00:00Z",
       std::nullopt,
       "2025-06-14",
       "2025-06-14",
       {{"warn", 12}}},
      {"before ETD + 3 days",
       "2025-06-01T10:00:00Z",
       "2025-06-10T08:00:00Z",
       std::nullopt,
       "2025-06-12",
       "2025-06-12",
       {{"bad", 10}, {"bad", 10}}},
      {"ETA + 7 days without an ETD",
       "2025-06-01T10:00:00Z",
       std::nullopt,
       "2025-06-10T08:00:00Z",
       "2030-01-01",
       "2025-06-17",
       {{"bad", 15}}},
      {"no call: now + 30 days",
       "2025-06-01T10:00:00Z",
       std::nullopt,
       std::nullopt,
       "",
       "2025-06-30",
       {{"bad", 28}}},
      {"six months from now",
       "2025-06-01T10:00:00Z",
       std::nullopt,
       std::nullopt,
       "2025-12-02",
       "",
       {}},
      {"yesterday",
       "2025-06-01T10:00:00Z",
       std::nullopt,
       std::nullopt,
       "2025-05-31",
       "",
       {{"bad", -1}}},
      {"today", "2025-06-01T10:00:00Z", std::nullopt, std::nullopt, "2025-06-01", "", {{"bad", 0}}},
      {"tomorrow",
       "2025-06-01T10:00:00Z",
       std::nullopt,
       std::nullopt,
       "2025-06-02",
       "",
       {{"bad", 0}}},
      {"not a date", "2025-06-01T10:00:00Z", std::nullopt, std::nullopt, "01.06.2025", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setClock(*parseRFC3339(c.clock));
    const std::unique_ptr<App> aMade = newBlankApp();
    App& a = *aMade;
    if (c.etd || c.eta) {
      PortCall call{.id = "p", .port = "Santos", .status = "planned"};
      if (c.etd) call.etd = parseRFC3339(*c.etd);
      if (c.eta) call.eta = parseRFC3339(*c.eta);
      reportsOf(a).ports.push_back(call);
    }
    crewOf(a).crew.push_back(
        {.id = "m", .family = "Lee", .given = "Ann", .docExp = c.docExp, .sbExp = c.sbExp});
    std::vector<std::pair<std::string, int>> got;
    for (const CrewWarn& w : crewWarnings(a)) {
      got.emplace_back(w.level, w.days);
      EXPECT_EQ(w.name, "Lee Ann");
    }
    EXPECT_EQ(got, c.want);
  }
  setClock(Time{});
}

TEST(CrewWarnings, SortedByDaysKeepingListOrder) {
  setClock(*parseRFC3339("2025-06-01T10:00:00Z"));
  const std::unique_ptr<App> aMade = newBlankApp();
  App& a = *aMade;
  crewOf(a).crew = {{.id = "1", .family = "A", .cocExp = "2025-06-20"},
                    {.id = "2", .family = "B", .docExp = "2025-06-20", .sbExp = "2025-06-05"},
                    {.id = "3", .family = "C", .docExp = "2025-06-20"}};
  std::vector<std::string> got;
  for (const CrewWarn& w : crewWarnings(a)) got.push_back(w.id + ":" + w.doc);
  EXPECT_THAT(got, ElementsAre("2:seamanBook", "1:coc", "2:passport", "3:passport"));
  setClock(Time{});
}

}  // namespace
}  // namespace brinmar
