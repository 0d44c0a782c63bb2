#include "crew/crew.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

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

}  // namespace
}  // namespace brinmar
