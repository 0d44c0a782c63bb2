/*
 * Checks the table library on small literal tables: finding the header and evening rows, the size
 * limits, signature scores, column mapping, kind guessing, date order votes, and the crew members
 * and certificates made from mapped rows. The tests call plain functions and share no state, so
 * their order does not matter. Several run a table of cases in a loop, with SCOPED_TRACE naming
 * the case that failed.
 */
#include "sources/sources.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The first row has one non-empty cell and the second none, so the third becomes the header, five
// columns wide. The empty row after it is dropped, the one-cell row is padded to five and the
// seven-cell row cut to five. The header text keeps its blanks while the signature trims them and
// leaves out the empty heading.
TEST(TableFromRows, HeaderDataRowsAndWidth) {
  TableRead r = tableFromRows("crew.csv", {{"Crew of MV Nordic Star"},
                                           {"", " "},
                                           {" Name ", "Rank", "Passport No", "", "Nationality"},
                                           {},
                                           {"Karl Nord"},
                                           {"Anna Berg", "C/O", "P1", "", "SWE", "x", "y"}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.t.kind, "file");
  EXPECT_EQ(r.t.page, "crew.csv");
  EXPECT_EQ(r.t.headers[0], " Name ");
  EXPECT_EQ(r.t.sig, "name|rank|passport no|nationality");
  EXPECT_EQ(r.t.rows, (Rows{{"Karl Nord", "", "", "", ""}, {"Anna Berg", "C/O", "P1", "", "SWE"}}));

  // Fifteen one-cell rows use up the whole search for a header, so the good header in row 16 is
  // not reached.
  Rows late(15, std::vector<std::string>{"title only"});
  late.push_back({"Name", "Rank"});
  late.push_back({"a", "b"});
  EXPECT_FALSE(tableFromRows("x", late).ok);
  EXPECT_TRUE(tableFromRows("x", late).t.headers.empty());
  // A header followed by blank cells only: the headers are kept, but without a data row the read
  // is not ok.
  r = tableFromRows("x", {{"Name", "Rank"}, {" ", ""}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.t.headers.size(), 2u);

  Rows big = {{"a", "b"}};
  // 5001 data rows are one over the limit, so one is cut and truncated is set.
  for (int i = 0; i < 5001; ++i) big.push_back({"1", "2"});
  r = tableFromRows("x", big);
  EXPECT_EQ(r.t.rows.size(), 5000u);
  EXPECT_TRUE(r.t.truncated);
  // 2001 bytes: the last letter takes bytes 1999 and 2000, so the cut comes before it.
  EXPECT_EQ(capCell(std::string(1999, 'a') + "ж"), std::string(1999, 'a') + "…");
  EXPECT_EQ(capCell(std::string(2000, 'a')), std::string(2000, 'a'));
}

TEST(CapTable, CutsToTheLimitsAndEvensRows) {
  srcTable t;
  for (int i = 0; i < 250; ++i) t.headers.push_back("h" + std::to_string(i));
  // Rows of 3 and 300 cells alternate around the limit of 200 columns, so both padding and cutting
  // are tried.
  for (int i = 0; i < 6000; ++i) t.rows.push_back(std::vector<std::string>(i % 2 ? 300 : 3, "c"));
  capTable(t);
  EXPECT_EQ(t.headers.size(), 200u);
  EXPECT_EQ(t.rows.size(), 5000u);
  EXPECT_TRUE(t.truncated);
  for (const auto& r : t.rows) ASSERT_EQ(r.size(), 200u);
  EXPECT_EQ(t.rows[0][2], "c");
  EXPECT_EQ(t.rows[0][3], "");
}

// The second case shares 2 of 3 parts, so it scores 80 * 2 / 3, about 53.3; the lift to 70 needs
// at least 3 shared parts.
TEST(SigScore, PairsOfSignatures) {
  struct Case {
    std::string_view a, b;
    double want;
  };
  const Case cases[] = {
      {"a|b|c|d", "a|b|c|d|e", 70},    // J 0.8 gives 64, lifted
      {"a|b", "a|b|c", 80.0 * 2 / 3},  // two hits: no lift
      {"crew name|rank", "crew name|rank", 100},
      {"", "a|b", 0},
      {"x|y", "a|b", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    // Compared with a tolerance because 80 * 2 / 3 has no exact binary form.
    EXPECT_NEAR(sigScore(c.a, c.b), c.want, 1e-9);
  }
}

TEST(ColsFor, SavedFieldsByOccurrenceThenAutomatic) {
  const auto fields = [](const std::vector<SrcCol>& cols) {
    std::vector<std::string> out;
    for (const SrcCol& c : cols) out.push_back(c.field);
    return out;
  };
  using F = std::vector<std::string>;
  // A saved empty field keeps "Passport No" out of use although it would match.
  const Json saved = Json(std::vector<SrcCol>{{"Name", "given"}, {"Passport No", ""}});
  EXPECT_EQ(fields(colsFor(saved, {"Name", "Passport No", "Rank"}, "crew", "")),
            (F{"given", "", "rank"}));
  // Two "Date" columns keep their fields by occurrence, also with a column put in front.
  const Json two = Json(std::vector<SrcCol>{{"Date", "last"}, {"Job", "job"}, {"date", "due"}});
  // The saved keys are "date#0" for last and "date#1" for due. In the new headers "Date" is again
  // occurrence 0 and "DATE" occurrence 1, so the new first column does not shift them; "Status"
  // has no saved key and is matched automatically.
  EXPECT_EQ(fields(colsFor(two, {"Status", "Date", "Job", "DATE"}, "pms", "")),
            (F{"status", "last", "job", "due"}));
  // The kind changed: the saved crew fields are not pms fields and the headers map anew.
  const Json crew = Json(std::vector<SrcCol>{{"Title", "given"}, {"Due", "rank"}});
  // "given" and "rank" are no fields of kind "other", so both saved entries are passed over and
  // the headers give name and due.
  EXPECT_EQ(fields(colsFor(crew, {"Title", "Due"}, "other", "")), (F{"name", "due"}));
  // A saved field already taken by an earlier header leaves the later one unused.
  const Json twice = Json(std::vector<SrcCol>{{"A", "job"}, {"B", "job"}});
  EXPECT_EQ(fields(colsFor(twice, {"A", "B"}, "pms", "")), (F{"job", ""}));
  // With a null mapping the automatic match decides every column.
  EXPECT_EQ(fields(colsFor(Json(), {"Job", "Due date"}, "pms", "")), (F{"job", "due"}));
}

TEST(SrcColumns, MatchingAndKinds) {
  const auto fields = [](std::string_view kind, const std::vector<std::string>& h) {
    std::vector<std::string> out;
    for (const SrcCol& c : srcMatchCols(kind, "", h)) out.push_back(c.field);
    return out;
  };
  const std::vector<std::string> crew = {"Name", "Rank", "Passport No", "Passport expiry date"};
  EXPECT_EQ(fields("crew", crew), (std::vector<std::string>{"given", "rank", "docNo", "docExp"}));
  EXPECT_EQ(srcGuessKind(crew, ""), "crew");
  // A header naming a date outside its matched name feeds no other field: no issue date in
  // the passport number; "Place of issue" names no date beyond its own name.
  EXPECT_EQ(fields("crew", {"Date of birth (dd.mm.yyyy)", "Passport issue date",
                            "Seaman book expiry date", "Place of issue (city)"}),
            (std::vector<std::string>{"dob", "", "sbExp", "docState"}));
  EXPECT_EQ(fields("crew", {"Passport expiry (dd/mm/yyyy)", "Passport No."}),
            (std::vector<std::string>{"docExp", "docNo"}));
  EXPECT_EQ(fields("crewdocs", {"Seafarer", "Certificate validity date"}),
            (std::vector<std::string>{"person", ""}));
  EXPECT_EQ(fields("certs", {"Certificate", "Survey window (valid from - to)"}),
            (std::vector<std::string>{"name", "survey"}));
  const auto sysField = [](std::string_view sys) {
    // "WO Title" is a heading of one ship system only, so the same header gives job under "amos"
    // and nothing without a system.
    return srcMatchCols("pms", sys, {"WO Title", "Due date"})[0].field;
  };
  EXPECT_EQ(sysField("amos"), "job");
  EXPECT_EQ(sysField(""), "");
  // Both headers would fit due, but a field is given out once, so the second column stays unused.
  EXPECT_EQ(fields("pms", {"Due date", "Next due"}), (std::vector<std::string>{"due", ""}));
  EXPECT_EQ(srcGuessKind({"Seafarer", "Document", "Number", "Expiry date"}, ""), "crewdocs");
  // Three headers match crewdocs, less one for the missing person column, which leaves 2, below
  // the 3 a guess needs. With "Seafarer" in the line above, the count is 4.
  EXPECT_EQ(srcGuessKind({"Document", "Number", "Expiry date"}, ""), "other");
  EXPECT_EQ(srcGuessKind({"Job", "Status"}, ""), "other");
  EXPECT_EQ(srcGuessKind({"Vessel certificate", "Exp date", "Number"}, "pal"), "certs");
}

TEST(SrcDateOrder, VotesOfTheDateColumns) {
  const std::vector<SrcCol> cols = {{"Name", "given"}, {"Passport expiry", "docExp"}};
  struct Case {
    std::vector<std::string> cells;
    std::string chosen, order, warn;
    int ambig;
  };
  // A slashed date votes only when one number is over 12: 13/04 says day first, 04/13 month first.
  // 03/04 could be either and counts as ambiguous, while 05/05 reads the same both ways and does
  // not. Votes for both orders give "mixed", and a chosen order wins over the votes but is
  // reported as "conflict" when they all go against it.
  const Case cases[] = {
      {{"13/04/2026", "25/12/2025", "03/04/2026"}, "", "dmy", "", 1},
      {{"04/13/2026", "13/04/2026"}, "", "dmy", "mixed", 0},
      {{"04/13/2026", "13/04/2026"}, "mdy", "mdy", "mixed", 0},
      {{"03/04/2026", "05/06/2026"}, "", "dmy", "ambiguous", 2},
      {{"03/04/2026", "05/06/2026"}, "mdy", "mdy", "", 2},
      {{"13/04/2026"}, "mdy", "mdy", "conflict", 0},
      {{"05/05/2026", "03.04.2026", "03/04-2026"}, "", "", "", 0},
  };
  for (const Case& c : cases) {
    Rows rows;
    for (const std::string& v : c.cells) rows.push_back({"Karl", v});
    const DateOrder d = srcDateOrder("crew", cols, rows, c.chosen);
    SCOPED_TRACE(c.cells[0] + " " + c.chosen);
    EXPECT_EQ(d.order, c.order);
    EXPECT_EQ(d.warn, c.warn);
    EXPECT_EQ(d.ambig, c.ambig);
  }
}

// A word in capitals beside mixed-case words is the family name; otherwise the last word is, as
// for "Karl Nordberg" and for "NORDBERG KARL", where capitals tell nothing. A single word goes to
// the given name, and a "Surname Name" heading fixes the order itself.
TEST(FromCols, CrewNamesAndCertificateExpiries) {
  const auto one = [](const std::string& head, const std::string& name) {
    const auto m = crewFromCols({{head, "given"}}, {{name}}, "");
    return m.empty() ? std::string("none") : m[0].family + "|" + m[0].given;
  };
  EXPECT_EQ(one("Name", "NORDBERG Karl Emil"), "NORDBERG|Karl Emil");
  EXPECT_EQ(one("Name", "Karl Nordberg"), "Nordberg|Karl");
  EXPECT_EQ(one("Name", "Solveig"), "|Solveig");
  EXPECT_EQ(one("Name", "NORDBERG KARL"), "KARL|NORDBERG");
  EXPECT_EQ(one("Surname Name", "Nordberg Karl"), "Nordberg|Karl");
  EXPECT_EQ(one("Name", " "), "none");
  // A rank alone makes no crew member: a row without a name is dropped.
  EXPECT_TRUE(crewFromCols({{"Name", "given"}, {"Rank", "rank"}}, {{"", "Master"}}, "").empty());
  const auto m = crewFromCols({{"Name", "given"}, {"Passport", "docNo"}, {"DOB", "dob"}},
                              {{"Karl Nord", "P1", "12/31/1975"}}, "mdy");
  // No document type column is mapped, yet the member with a number from "Passport" gets the type
  // "Passport".
  EXPECT_EQ(m[0].docType, "Passport");
  EXPECT_EQ(m[0].dob, "1975-12-31");

  const std::vector<SrcCol> cols = {{"Certificate", "name"}, {"Valid until", "expires"}};
  const std::vector<Cert> c = certsFromCols(
      cols, {{"IOPP", "Permanent"}, {"SMC", ""}, {"MLC", "see file"}, {"", "2027-01-01"}}, "");
  // Four rows go in and the one without a name is dropped. Text that is no date is kept in expRaw,
  // and an empty cell leaves expRaw empty.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_TRUE(c[0].permanent);
  EXPECT_TRUE(c[1].noDate);
  EXPECT_EQ(c[1].expRaw, "");
  EXPECT_TRUE(c[2].noDate);
  EXPECT_EQ(c[2].expRaw, "see file");
  for (const Cert& x :
       certsFromCols(cols, {{"A", "31.12.2027"}, {"B", "unlimited"}, {"C", "?"}}, ""))
    EXPECT_EQ(int(!x.expires.empty()) + int(x.permanent) + int(x.noDate), 1) << x.name;
}

// The field lists' own wording: exact names first, containment only for names over 5 bytes,
// system headings only under their system.
TEST(SrcColumns, FieldListsOfTheKinds) {
  struct Case {
    std::string_view kind, sys;
    std::vector<std::string> heads, want;
  };
  const Case cases[] = {
      {"crewdocs",
       "",
       {"Seafarer", "Document", "Number", "Expiry Date"},
       {"person", "doc", "number", "expiry"}},
      {"crewdocs", "", {"Document No.", "Ref. No"}, {"number", ""}},
      {"crewdocs", "", {"Дата выдачи документа"}, {"issued"}},
      {"pms", "amos", {"WO Title"}, {"job"}},
      {"pms", "pal", {"WO Title"}, {""}},
      {"crew", "", {"Seafarer name", "Фамилия"}, {"given", "family"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + "/" + std::string(c.sys) + ": " + c.heads[0]);
    std::vector<std::string> got;
    for (const SrcCol& col : srcMatchCols(c.kind, c.sys, c.heads)) got.push_back(col.field);
    EXPECT_EQ(got, c.want);
  }
  // crewdocs 4 against crew's 1 (only "Seafarer" is a crew name).
  EXPECT_EQ(srcGuessKind({"Seafarer", "Document", "Number", "Expiry Date"}, ""), "crewdocs");
  // Two headers can give at most 2 matches, so the guess stays "other" however well they fit.
  EXPECT_EQ(srcGuessKind({"Job", "Due date"}, ""), "other");
}

TEST(TableFromRows, WideHeadingsAndPaddedRows) {
  std::vector<std::string> wide;
  for (int i = 0; i < 250; ++i) wide.push_back("h" + std::to_string(i));
  TableRead r = tableFromRows("w.csv", {wide, {"x"}});
  // ASSERT stops the test here, because rows[0] below must exist.
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.t.headers.size(), 200u);
  EXPECT_EQ(r.t.rows[0].size(), 200u);
  EXPECT_EQ(r.t.sig.substr(0, 6), "h0|h1|");
  r = tableFromRows("n.csv",
                    {{"a", "b", "c", "d", "e"}, {"1"}, {"1", "2", "3", "4", "5", "6", "7"}});
  EXPECT_EQ(r.t.rows, (Rows{{"1", "", "", "", ""}, {"1", "2", "3", "4", "5"}}));
}

}  // namespace
}  // namespace brinmar
