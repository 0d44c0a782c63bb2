/*
 * Runs the label helpers and the JSON writers of the specs over literal inputs and compares the
 * results, with the table rows printing their input when they fail.
 */
#include "forms/model.h"

#include <gtest/gtest.h>

namespace brinmar::docs {
namespace {

TEST(Labels, CleanPlaceholderAndLabelLike) {
  struct Clean {
    std::string_view in, want;
  };
  // The order of the tidying steps shows in the second row: the dots first turn into a blank, and
  // then the blanks and the colon are cut together as one tail.
  const Clean cleans[] = {
      {"Name of ship:____________", "Name of ship"},
      {"Port of arrival ........ :", "Port of arrival"},
      {"Date – ", "Date"},
      {"ETA*", "ETA"},
      {"A---B", "A---B"},  // three hyphens are no filler
      {"A------B", "A B"},
      {"\xC2\xA0Name\xC2\xA0of  ship\t=", "Name of ship"},
      {"Port：", "Port"},
      {"Port\t\t of\v\varrival  ", "Port of arrival"},
      {"Name……of", "Name of"},
      {"Имя судна: ______", "Имя судна"},
  };
  for (const Clean& c : cleans) EXPECT_EQ(cleanLabel(c.in), c.want) << c.in;

  // Serves both tables below. The text is an owning string because some rows are built at run
  // time.
  struct Bool {
    std::string in;
    bool want;
  };
  const Bool placeholders[] = {
      {"  ___  ", true},
      {"....", true},
      {"…", true},
      {":", true},
      {"", true},
      {"N/A", false},
      {"N/A?", true},
      {"TBC", true},
      {"DD/MM/YYYY", true},
      {"Date of issue (dd.mm.yyyy)", false},
      {"\xE2\x80\x82\xE2\x80\x83", true},  // en and em space
      {"Smith", false},
      {"hh:mm", true},
      {"HH:MM", true},
      {"dd/mm/yyyy hh:mm", false},  // a date style longer than a placeholder
      {"—", true},
      {"ДД.ММ.ГГГГ", false},
      {"Д DD/MM/YY", true},  // lowered, 11 bytes
      {"Дата dd.mm.yyyy", false},
      {"ТBC", false},  // a Cyrillic Т
  };
  for (const Bool& c : placeholders) EXPECT_EQ(isPlaceholder(c.in), c.want) << c.in;

  // The fixed text has 25 characters, so 15 more make exactly 40. Contact details count against a
  // label from 41 characters on, so the same address passes here and fails with one more letter.
  const std::string www40 = "See www.port.example for " + std::string(15, 'x');
  const std::string www41 = www40 + "y";
  ASSERT_EQ(www40.size(), 40u);
  const Bool labels[] = {
      {"123", false},
      {"Name", true},
      {"Имя судна", true},
      {www40, true},
      {www41, false},
      {"Call us tel. +44 1234 5678 any time of day or night", false},
      {"one\ntwo", true},
      {"one\ntwo\nthree", false},
      {std::string(160, 'a'), true},
      {std::string(161, 'a'), false},
      {"  ", false},
  };
  for (const Bool& c : labels) EXPECT_EQ(labelLike(c.in), c.want) << c.in;
}

TEST(Specs, JsonLeavesOutEmptyMembers) {
  FieldSpec f{.id = "d3:0", .label = "Name", .kind = "choice", .opts = {"Yes", "No"}, .order = 4};
  // The whole text is compared, so the order of the members is checked along with the absence of
  // the empty ones.
  EXPECT_EQ(jsonText(Json(f)),
            R"({"id":"d3:0","label":"Name","kind":"choice","opts":["Yes","No"],"order":4})");
  FieldSpec back;
  from_json(Json(f), back);
  EXPECT_EQ(back.opts, f.opts);
  TableSpec t{.id = "t0", .kind = "crew", .headers = {"Name"}, .rows = 10, .order = 1};
  EXPECT_EQ(jsonText(Json(t)),
            R"({"id":"t0","kind":"crew","headers":["Name"],"rows":10,"order":1})");
}

}  // namespace
}  // namespace brinmar::docs
