#include <gtest/gtest.h>

#include "mailwork/mailwork.h"

namespace brinmar {
namespace {

TEST(Salutation, SignatureDisplayNameAndFormalAddress) {
  struct Case {
    const char *name, *addr, *body, *want;
  } cases[] = {
      {"Ops", "ops@x.example",
       "Dear Master,\nPlease advise ETA.\nBest regards,\nOlga Lindqvist\nOperations", "Olga"},
      {"", "", "Dear Master,\r\nPlease advise ETA.\r\nBest regards,\r\nOlga Lindqvist\r\n", "Olga"},
      {"", "", "Noted.\nRegards\nCapt. Hansen\nMaster", "Captain"},
      {"", "", "Noted.\nRegards\nCAPTAIN J. HANSEN", "Captain"},
      // A line with a plus and digits, then a comma inside a word: both skipped.
      {"", "", "Noted.\nRegards\nOlga Lindqvist / +7 900 000 0000\nJohn Smith, Tel: 123\nAnna Berg",
       "Anna"},
      // Three non-blank lines looked at and no more.
      {"", "", "Noted.\nRegards\nOps desk\n+1 555\nTel: 1\nAnna Berg", "Sirs"},
      // A sign-off only in the quoted history is not seen.
      {"", "", "Noted, thanks.\n\n-----Original Message-----\nBest regards,\nOlga Lindqvist",
       "Sirs"},
      {"", "", "Noted.\nFrom: Olga\nSent: Monday\nBest regards,\nOlga Lindqvist", "Sirs"},
      {"LINDQVIST Olga", "", "", "Olga"},
      {"OLGA LINDQVIST", "", "", "Olga"},
      {"'Olga Lindqvist'", "", "", "Olga"},
      {"Olga Lindqvist <olga@x.example>", "", "", "Olga"},
      {"Jan van der Berg", "", "", "Jan"},
      {"Blue Sea Agency", "", "", "Sirs"},
      {"J. Smith", "", "", "Sirs"},
      {"Smith, John", "", "", "Sirs"},
      {"Olga", "", "", "Sirs"},
      {"Port Authority Clearance", "", "", "Sir or Madam"},
      {"", "clearance@port.gov.sg", "", "Sir or Madam"},
      {"Operations", "", "Please send the crew list.\nCustoms Office", "Sir or Madam"},
      {"Операции", "", "Просим прислать список.\nС уважением,\nОльга Петрова", "Ольга"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(salutationName(c.name, c.addr, c.body), c.want) << c.name << " | " << c.body;
}

}  // namespace
}  // namespace brinmar
