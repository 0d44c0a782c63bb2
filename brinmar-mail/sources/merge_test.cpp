#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/clock.h"
#include "sources/sources.h"
#include "sources/src_apply.h"

namespace brinmar {
namespace {

using ::testing::ElementsAre;

CrewMember member(std::string id, std::string family, std::string given, std::string rank = "",
                  std::string docNo = "", std::string docExp = "") {
  return CrewMember{.id = std::move(id),
                    .family = std::move(family),
                    .given = std::move(given),
                    .rank = std::move(rank),
                    .docNo = std::move(docNo),
                    .docExp = std::move(docExp)};
}

TEST(MergeCrew, MatchesByKeysThenByPerson) {
  const std::vector<CrewMember> stored = {
      member("a", "Nordberg", "Karl", "Master", "P1234567", "2030-01-01"),
      member("b", "Ivanov", "Pavel", "Ch. Eng."),
      member("c", "Sato", "Ken", "AB"),
      member("d", "Lind", "Eva", "Cook"),
  };
  const std::vector<CrewMember> in = {
      member("", "NORDBERGH", "Karl", "", "P 1234-567", ""),  // same passport: its spelling wins
      member("", "Pavel", "Ivanov", "", "", "2029-05-05"),    // names swapped: stored order stays
      member("", "Sato", "K.", "AB", "", "2028-01-01"),       // an initial: fills empty fields
      member("", "New", "Person", "OS", "TBA"),               // a placeholder number: no key
      member("", "New", "Person", "OS", "TBA"),               // a repeat
  };
  SrcDiff d;
  const std::vector<CrewMember> out = mergeCrew(stored, in, false, d);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].id, "a");
  EXPECT_EQ(out[0].family, "NORDBERGH");
  EXPECT_EQ(out[0].docNo, "P 1234-567");
  EXPECT_EQ(out[0].docExp, "2030-01-01");  // an empty incoming value never clears
  EXPECT_EQ(out[1].family, "Ivanov");
  EXPECT_EQ(out[1].docExp, "2029-05-05");
  EXPECT_EQ(out[2].given, "Ken");
  EXPECT_EQ(out[2].docExp, "2028-01-01");
  EXPECT_EQ(out[3].id, "d");  // missing, kept without remove
  EXPECT_EQ(out[4].family, "New");
  EXPECT_EQ(out[4].id.size(), 16u);
  EXPECT_EQ(d.target, "crew");
  EXPECT_EQ(d.rows, 5);
  EXPECT_EQ(d.dup, 1);
  EXPECT_EQ(d.added, 1);
  EXPECT_EQ(d.changed, 3);
  EXPECT_EQ(d.missing, 1);
  EXPECT_THAT(d.missingList, ElementsAre("Lind Eva"));
  EXPECT_THAT(d.addedList, ElementsAre("New Person"));

  SrcDiff r;
  EXPECT_EQ(mergeCrew(stored, in, true, r).size(), 4u);  // the missing one dropped
  EXPECT_EQ(stored[0].family, "Nordberg");               // the stored list is untouched

  // Two incoming records that both fit one stored person: neither is matched by person, both
  // are added, and dedupeCrew then merges the three into the stored one's id.
  SrcDiff two;
  const auto both = mergeCrew(
      {member("k", "Nordberg", "Karl", "Master")},
      {member("", "Nordberg", "K.", "Master"), member("", "Nordberg", "Karl Johan", "Master")},
      false, two);
  EXPECT_EQ(two.added, 2);
  EXPECT_EQ(two.missing, 1);
  EXPECT_EQ(two.dup, 2);
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(both[0].id, "k");
  EXPECT_EQ(both[0].given, "Karl Johan");
}

// A date field takes only a year-month-day value: text in the table never replaces a date.
TEST(MergeCrew, DatesTakeOnlyDates) {
  CrewMember stored = member("a", "Nordberg", "Karl", "Master", "P1234567", "2027-05-01");
  stored.dob = "1975-02-03";
  CrewMember in = member("", "Nordberg", "Karl", "Chief Mate", "P1234567", "TBA");
  in.dob = "03.02.1975";  // as a table gives it before normDateOrd: not a stored form
  in.sbExp = "2028-01-01";
  SrcDiff d;
  const auto out = mergeCrew({stored, member("b", "Lind", "Eva", "Cook")},
                             {in, member("", "Lind", "E.", "Cook", "", "n/a")}, false, d);
  EXPECT_EQ(out[0].docExp, "2027-05-01");
  EXPECT_EQ(out[0].dob, "1975-02-03");
  EXPECT_EQ(out[0].sbExp, "2028-01-01");
  EXPECT_EQ(out[0].rank, "Chief Mate");
  EXPECT_EQ(out[1].docExp, "");  // the person pass fills no date with text either
  EXPECT_EQ(d.changed, 1);
  EXPECT_EQ(d.same, 1);
}

TEST(SrcDiffJSON, LeavesOutEmptyAndCutsLists) {
  std::vector<CrewMember> in;
  for (int i = 0; i < 40; ++i) in.push_back(member("", "Crew" + std::to_string(i), "Some"));
  SrcDiff d;
  (void)mergeCrew({}, in, false, d);
  const Json j = d;
  EXPECT_EQ(j["added"], 40);
  EXPECT_EQ(j["addedList"].size(), 30u);
  EXPECT_EQ(j["target"], "crew");
  EXPECT_EQ(j["rows"], 40);
  for (const char* k :
       {"changedList", "missingList", "dup", "noRemove", "dateOrder", "dateWarn", "dateAmbig"})
    EXPECT_FALSE(j.contains(k)) << k;
  for (const char* k : {"changed", "same", "missing"}) EXPECT_EQ(j[k], 0) << k;
}

TEST(MergeCerts, KeepsNamesAndDates) {
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  const std::vector<Cert> stored = {
      Cert{.id = "1", .name = "IOPP", .number = "IOPP-77", .expires = "2027-01-01"},
      Cert{.id = "2", .name = "Load Line", .number = "LL-1", .noDate = true},
      Cert{.id = "3", .name = "ISSC", .permanent = true},
  };
  const std::vector<Cert> in = {
      Cert{.name = "Oil pollution", .number = "iopp 77", .noDate = true},  // number: name stays
      Cert{.name = "Load line", .expires = "2030-06-30"},                  // date clears noDate
      Cert{.name = "ISSC", .number = "ISSC-5"},
      Cert{.name = "Tonnage", .number = "T-9"},
  };
  SrcDiff d;
  const std::vector<Cert> out = mergeCerts(stored, in, false, d);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].name, "IOPP");
  EXPECT_EQ(out[0].expires, "2027-01-01");
  EXPECT_FALSE(out[0].noDate);
  EXPECT_EQ(out[1].expires, "2030-06-30");
  EXPECT_FALSE(out[1].noDate);
  EXPECT_TRUE(out[2].permanent);  // no date given: stays permanent
  EXPECT_EQ(out[2].number, "ISSC-5");
  EXPECT_EQ(out[3].updated, now());
  EXPECT_EQ(d.added, 1);
  EXPECT_EQ(d.changed, 3);  // IOPP's number text differs
  EXPECT_EQ(d.same, 0);

  // A permanent one makes the stored permanent; no date never clears a stored one; text is
  // no issue date.
  SrcDiff p;
  const auto perm =
      mergeCerts({Cert{.id = "1", .name = "IOPP", .issued = "2022-01-01", .expires = "2027-01-01"},
                  Cert{.id = "2", .name = "SMC", .expires = "2028-01-01"}},
                 {Cert{.name = "IOPP", .issued = "TBA", .permanent = true},
                  Cert{.name = "SMC", .noDate = true, .expRaw = "see file"}},
                 false, p);
  EXPECT_TRUE(perm[0].permanent);
  EXPECT_EQ(perm[0].expires, "");
  EXPECT_EQ(perm[0].issued, "2022-01-01");
  EXPECT_EQ(perm[1].expires, "2028-01-01");
  EXPECT_FALSE(perm[1].noDate);
  EXPECT_EQ(p.changed, 1);
  EXPECT_EQ(p.same, 1);
  setClock(Time{});
}

TEST(DiffTable, RowsByKeyAgainstTheStoredTable) {
  const std::vector<SrcCol> cols = {{"Code", "code"}, {"Job", "job"}, {"Due", "due"}};
  const Json stored = {{"headers", {"Code", "Job", "Due"}},
                       {"rows",
                        {{"ME-1", "Overhaul", "2026-04-01"},
                         {"ME-2", "Filter", "2026-05-01"},
                         {"ME-3", "Gone", "2026-05-01"}}}};
  const SrcDiff d = diffTable("pms", cols, &stored,
                              {{"ME-1", "Overhaul", "2026-04-10"},
                               {"ME 2", "filter", "2026-05-01"},  // same key, other cells
                               {"ME-2", "Filter", "2026-05-01"},
                               {"ME-9", "New", ""}});
  EXPECT_EQ(d.target, "table");
  EXPECT_EQ(d.changed, 2);
  EXPECT_EQ(d.same, 1);
  EXPECT_EQ(d.added, 1);
  EXPECT_EQ(d.missing, 1);
  EXPECT_THAT(d.addedList, ElementsAre("ME-9 · New"));
  EXPECT_TRUE(d.missingList.empty());  // rows are counted, not listed

  // A requisition without its number is keyed by its first cell.
  const std::vector<SrcCol> rc = {{"Title", "title"}, {"No", "number"}};
  EXPECT_EQ(rowKey("reqs", rc, {"Paint, 20 l", ""}), "paint20l");
  EXPECT_EQ(rowKey("reqs", rc, {"Paint", "R-7"}), "r7");
  EXPECT_EQ(diffTable("reqs", rc, nullptr, {{"a", ""}}).added, 1);
}

TEST(CutRunes, CountsCharacters) {
  std::string name;
  for (int i = 0; i < 250; ++i) name += "ж";
  EXPECT_EQ(cutRunes("  " + name + " ", 200).size(), 400u);
  EXPECT_EQ(cutRunes("  ab ", 200), "ab");
}

}  // namespace
}  // namespace brinmar
