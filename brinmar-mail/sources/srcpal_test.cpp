#include "sources/srcpal.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

palDoc docOf(std::string_view text) {
  auto j = jsonParse(text);
  EXPECT_TRUE(j) << text;
  palDoc d;
  auto st = d.UnmarshalJSON(j ? *j : Json());
  EXPECT_TRUE(st) << text;
  return d;
}

TEST(PalDoc, ReadsAnyFormOfTheMemberNames) {
  struct Case {
    std::string_view json;
    std::string name, number, expiry;
  };
  const Case cases[] = {
      {R"({"Document_Name":"Passport","DOC-NO":"P 1","Expiry Date":" 2030-01-31 "})", "Passport",
       "P 1", "2030-01-31"},
      {R"({"documentNumber":{"value":5}})", "", "5", ""},
      {R"({"docNumber":12.0,"certNo":"x"})", "", "12", ""},
      {R"({"number":2.5,"name":true})", "true", "2.5", ""},
      {R"({"number":-0.000001})", "", "-0.000001", ""},
      // An object's empty value is taken as empty: the next accepted name is tried.
      {R"({"expiryDate":{"value":"","name":"x"},"validTo":{"date":"2029-12-31"}})", "", "",
       "2029-12-31"},
      // Blanks are a value: the names after it are not tried.
      {R"({"documentNumber":"   ","docNo":"X"})", "", "", ""},
      {R"({"documentNumber":null,"docno":[1],"number":"N7"})", "", "N7", ""},
      {"null", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const palDoc d = docOf(c.json);
    EXPECT_EQ(d.DocumentName, c.name);
    EXPECT_EQ(d.DocumentNumber, c.number);
    EXPECT_EQ(d.ExpiryDate, c.expiry);
  }
  palDoc d;
  auto st = d.UnmarshalJSON(Json::array());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "bad_response");
  EXPECT_FALSE(d.UnmarshalJSON(Json("text")));
}

// Documents of one seafarer: (category, name, number, expiry, doctype).
std::vector<palDoc> docs(
    std::initializer_list<
        std::tuple<const char*, const char*, const char*, const char*, const char*>>
        list) {
  std::vector<palDoc> out;
  for (const auto& [cat, name, no, exp, type] : list)
    out.push_back(palDoc{.DocumentCategory = cat,
                         .DocumentNumber = no,
                         .DocumentName = name,
                         .ExpiryDate = exp,
                         .DocType = type});
  return out;
}

TEST(PalDocs, RowsCarryEveryDocumentWithItsNote) {
  std::vector<palDoc> list = docs({
      {"Travel", "Passport", "", "", ""},                // unusable: no number, no expiry
      {"Travel", "Passport", "P2", "31.01.2030", ""},    // the first usable one
      {"Travel", "Passport", "P3", "2031-01-01", ""},    // only a row
      {"Travel", "Passport", "P4", "2032-01-01", "MG"},  // missing
      {"Travel", "Seaman's Book", "SB1", "unlimited", ""},
      {"Med", "Medical", "M1", "TBA", ""},
      {"Med", "Yellow fever", "Y1", "N/A", ""},
  });
  list[1].DocumentNationality = " Latvia ";
  list[1].IssueDate = "2020-02-01";
  list[1].Remarks = " renewed ";
  const palMapped m = mapPALDocs("SMITH John", list);
  EXPECT_EQ(m.crew.docType, "Passport");
  EXPECT_EQ(m.crew.docNo, "P2");
  EXPECT_EQ(m.crew.docState, "Latvia");
  EXPECT_EQ(m.crew.docExp, "2030-01-31");
  EXPECT_EQ(m.crew.seamanBook, "SB1");
  EXPECT_EQ(m.crew.sbExp, "");  // unlimited: no crew expiry
  EXPECT_EQ(m.crew.coc, "");
  EXPECT_EQ(m.crew.family, "");
  using Row = std::vector<std::string>;
  const std::vector<Row> want = {
      {"SMITH John", "Travel", "Passport", "", "", "", "", "", "No date — check"},
      {"SMITH John", "Travel", "Passport", "P2", "Latvia", "2020-02-01", "2030-01-31", "renewed",
       ""},
      {"SMITH John", "Travel", "Passport", "P3", "", "", "2031-01-01", "", ""},
      {"SMITH John", "Travel", "Passport", "P4", "", "", "", "", "Missing in PAL — no date, check"},
      {"SMITH John", "Travel", "Seaman's Book", "SB1", "", "", "Unlimited", "", ""},
      {"SMITH John", "Med", "Medical", "M1", "", "", "", "", "No date — check (PAL: TBA)"},
      {"SMITH John", "Med", "Yellow fever", "Y1", "", "", "Unlimited", "", ""},
  };
  EXPECT_EQ(m.rows, want);
  EXPECT_EQ(palDocHeaders().size(), want[0].size());

  // A missing passport sets nothing even when it is the only one.
  const palMapped mg = mapPALDocs("X", docs({{"Travel", "Passport", "P9", "2030-01-01", " mg "}}));
  EXPECT_EQ(mg.crew.docNo, "");
  EXPECT_EQ(mg.crew.docType, "");
  EXPECT_EQ(mg.rows[0][8], "Missing in PAL — no date, check");
  EXPECT_TRUE(palMissing(palDoc{.DocType = "Missing document"}));
}

TEST(PalDocs, TheHighestCertificateOfCompetencyWins) {
  struct Case {
    const char* name;
    std::vector<palDoc> list;
    std::string coc;
  };
  const Case cases[] = {
      {"master after chief officer",
       docs({{"License", "Chief Officer", "C56", "2030-01-01", ""},
             {"license", "Master (Reg II/2)", "C60", "2030-01-01", ""}}),
       "C60"},
      {"master before chief officer",
       docs({{"LICENSE", "Master (Reg II/2)", "C60", "2030-01-01", ""},
             {"License", "Chief Officer", "C56", "2030-01-01", ""}}),
       "C60"},
      {"a watch officer does not replace a second officer",
       docs({{"License", "Second Officer", "C40", "2030-01-01", ""},
             {"License", "Officer in charge of a navigational watch", "C20", "2030-01-01", ""}}),
       "C40"},
      {"equal scores keep the earlier",
       docs({{"License", "Chief Engineer", "E1", "", ""},
             {"License", "Chief Engineer", "E2", "", ""}}),
       "E1"},
      {"no rank in the name", docs({{"License", "GMDSS General Operator", "G1", "2030-01-01", ""}}),
       ""},
      {"not a licence", docs({{"Course", "Master", "K1", "2030-01-01", ""}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const palMapped m = mapPALDocs("A", c.list);
    EXPECT_EQ(m.crew.coc, c.coc);
    EXPECT_EQ(m.rows.size(), c.list.size());
  }
  EXPECT_EQ(palCoCScore("CHIEF MATE"), 56);
  EXPECT_EQ(palCoCScore("3rd engineer"), 30);
  EXPECT_EQ(palCoCScore("Reg III/1"), 10);
}

TEST(PalDocs, SplitsDisplayedNames) {
  struct Case {
    std::string_view in;
    std::string family, given;
  };
  const Case cases[] = {
      {"SMITH John Paul", "SMITH", "John Paul"}, {"John Paul Smith", "Smith", "John Paul"},
      {"JOHN SMITH", "SMITH", "JOHN"},           {"  Smith  ", "Smith", ""},
      {"ИВАНОВ Пётр", "ИВАНОВ", "Пётр"},         {" \t ", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(splitPersonName(c.in), std::make_pair(c.family, c.given));
  }
}

}  // namespace
}  // namespace brinmar
