#include "ai/demo_parse.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(MockReportParse, FieldsFromNotesInBothLanguages) {
  using F = std::map<std::string, std::string>;
  const F pos = {{"latD", "55"},  {"latM", "30.5"}, {"latH", "N"},
                 {"lonD", "012"}, {"lonM", "45.2"}, {"lonH", "E"}};
  struct Case {
    std::string text;
    F want;
    std::vector<std::string> unrecognised = {};
  };
  const Case cases[] = {
      {"55°30.5'N, 012°45,2'E", pos},
      {"55°30.5'С, 012°45,2'В", pos},  // Cyrillic hemisphere letters
      {"55 30.5 с; 012-45,2 в", pos},
      {"wind ЮЗ 6 баллов", {{"windDir", "SW"}, {"windBf", "6"}}},
      {"Wind NW 15", {{"windDir", "NW"}}, {"BF 15"}},
      {"swell 2,5 m", {{"swellH", "2.5"}}},
      {"зыбь ЮЗ 3 м", {{"swellDir", "SW"}, {"swellH", "3"}}},  // \b after the Cyrillic м
      {"sea 45", {}},
      {"sea state 4", {{"sea", "4"}}},
      {"Remarks all well", {}},
      {"Примечание: всё в порядке \nnext", {{"remarks", "всё в порядке"}}},
      {"VLSFO 512,4 MGO: 80 FW=120 LO 900 DTG 1520 planned speed 12,5 курс 062",
       {{"rob_vlsfo", "512.4"},
        {"rob_mgo", "80"},
        {"rob_fw", "120"},
        {"rob_lo", "900"},
        {"dtg", "1520"},
        {"plSpd", "12.5"},
        {"course", "062"}}},
      {"nothing here", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ReportParse p = mockReportParse(c.text);
    EXPECT_EQ(p.fields, c.want);
    EXPECT_EQ(p.unrecognised, c.unrecognised);
  }
}

TEST(MockCrewParse, LinesBecomeRowsAndTheDemoListItsCannedRows) {
  const Json got = mockCrewParse(
      "Family Name, Rank\n1. Alpha Beta Gamma, Bosun\n2) delta echo\tOiler\nSingle\n\n | ;", "en");
  EXPECT_EQ(got["crew"], Json::parse(R"([
      {"family":"FAMILY","given":"NAME","rank":"Rank"},
      {"family":"ALPHA","given":"BETA GAMMA","rank":"Bosun"},
      {"family":"DELTA","given":"ECHO","rank":"Oiler"}])"));
  EXPECT_EQ(got["notes"], Json({"Demo answer: precise parsing of any list needs an AI key."}));
  EXPECT_EQ(mockCrewParse("", "ru")["crew"], Json::array());
  EXPECT_EQ(mockCrewParse("x", "ru")["notes"][0],
            "Демо-ответ: точный разбор любых списков — с ключом ИИ.");
  const Json canned = mockCrewParse("ст. помощник КОВАЛЕНКО", "en");
  ASSERT_EQ(canned["crew"].size(), 3u);
  EXPECT_EQ(canned["crew"][2]["coc"], "III/2 Second Engineer");
  EXPECT_EQ(canned["notes"].size(), 1u);
}

TEST(RuDir, CyrillicCompassLetters) {
  EXPECT_EQ(ruDir("ЮЗ"), "SW");
  EXPECT_EQ(ruDir("ссв"), "NNE");
  EXPECT_EQ(ruDir("nne"), "NNE");
}

}  // namespace
}  // namespace brinmar
