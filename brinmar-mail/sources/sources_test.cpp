#include "sources/sources.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(NormDateOrd, MonthFirstSwapsPlainNumericDatesOnly) {
  struct Case {
    std::string in, order, want;
  };
  const Case cases[] = {
      {"12/31/2026", "mdy", "2026-12-31"},
      {"31.12.2026", "mdy", "2026-12-31"},              // dots are day first
      {"02/30/2026", "mdy", "02/30/2026"},              // no day after the swap
      {"12/31/2026 10:00", "mdy", "12/31/2026 10:00"},  // a time part is not swapped
      {" 03-04-2026 ", "mdy", "2026-03-04"},
      {"03/04-2026", "mdy", "03/04-2026"},  // mixed separators
      {"03/04/2026", "dmy", "2026-04-03"},
      {"03/04/2026", "", "2026-04-03"},
      {"Apr 3, 2025", "mdy", "2025-04-03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + " " + c.order);
    EXPECT_EQ(normDateOrd(c.in, c.order), c.want);
  }
}

using Rows = std::vector<std::vector<std::string>>;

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

  Rows late(15, std::vector<std::string>{"title only"});
  late.push_back({"Name", "Rank"});
  late.push_back({"a", "b"});
  EXPECT_FALSE(tableFromRows("x", late).ok);
  EXPECT_TRUE(tableFromRows("x", late).t.headers.empty());
  r = tableFromRows("x", {{"Name", "Rank"}, {" ", ""}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.t.headers.size(), 2u);

  Rows big = {{"a", "b"}};
  for (int i = 0; i < 5001; ++i) big.push_back({"1", "2"});
  r = tableFromRows("x", big);
  EXPECT_EQ(r.t.rows.size(), 5000u);
  EXPECT_TRUE(r.t.truncated);
  const std::string cut = capCell(std::string(1999, 'a') + "жж");
  EXPECT_EQ(cut, std::string(1999, 'a') + "…");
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
  EXPECT_EQ(fields("crew", {"Date of birth (dd.mm.yyyy)", "Passport issue date",
                            "Seaman book expiry date"}),
            (std::vector<std::string>{"dob", "docNo", "sbExp"}));
  EXPECT_EQ(fields("pms", {"Due date", "Next due"}), (std::vector<std::string>{"due", ""}));
  EXPECT_EQ(srcGuessKind({"Seafarer", "Document", "Number", "Expiry date"}, ""), "crewdocs");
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
  const auto m = crewFromCols({{"Name", "given"}, {"Passport", "docNo"}, {"DOB", "dob"}},
                              {{"Karl Nord", "P1", "12/31/1975"}}, "mdy");
  EXPECT_EQ(m[0].docType, "Passport");
  EXPECT_EQ(m[0].dob, "1975-12-31");

  const std::vector<SrcCol> cols = {{"Certificate", "name"}, {"Valid until", "expires"}};
  const std::vector<Cert> c = certsFromCols(
      cols, {{"IOPP", "Permanent"}, {"SMC", ""}, {"MLC", "see file"}, {"", "2027-01-01"}}, "");
  ASSERT_EQ(c.size(), 3u);
  EXPECT_TRUE(c[0].permanent);
  EXPECT_TRUE(c[1].noDate);
  EXPECT_EQ(c[1].expRaw, "");
  EXPECT_TRUE(c[2].noDate);
  EXPECT_EQ(c[2].expRaw, "see file");
}

TEST(IdentityKeys, NormalisedNumbersAndNames) {
  EXPECT_EQ(keyNorm("AB 123-45"), keyNorm("ab12345"));
  EXPECT_EQ(keyNorm("Ёлка №5"), "ёлка5");
  for (const char* empty : {"N/A", "TBA", "000000", "12-3", "нет", "Not applicable"})
    EXPECT_EQ(docKey(empty), "") << empty;
  EXPECT_EQ(docKey("P 1234"), "p1234");
  EXPECT_EQ(nameSetKey("Ivanov", "Petr Ilyich"), nameSetKey("PETR", "ilyich ivanov"));
  EXPECT_EQ(nameSetKey("", ""), "");
}

}  // namespace
}  // namespace brinmar
