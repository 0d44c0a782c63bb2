/*
 * Checks the crew list route end to end: the names and number of the attached files, the clearing
 * of the set, and the set staying as it was when a write fails.
 */
#include "crew/server_crew_att.h"

#include <gtest/gtest.h>

#include <mutex>

#include "core/clock.h"
#include "crew/crew.h"
#include "mailwork/att_test_util.h"
#include "platform/files.h"

namespace brinmar {
namespace {

TEST_F(AttRoute, CrewListsByPortAndDate) {
  // The file names carry the date, so the clock is fixed.
  setClock(*parseRFC3339("2026-03-05T10:00:00Z"));
  {
    std::lock_guard lock(app->mu);
    crewOf(*app).crew = {{.family = "Ivanov", .given = "Petr", .rank = "Master"}};
  }
  Json j = json("POST", "/api/att/crew", R"({"port":"Port Said","arrival":true})");
  ASSERT_EQ(j["files"].size(), 2u);
  EXPECT_EQ(j["files"][0]["name"], "Crew_list_Port_Said_20260305.pdf");
  EXPECT_EQ(j["files"][1]["name"], "Crew_list_Port_Said_20260305.xlsx");
  EXPECT_EQ(j["files"][0]["gen"], true);
  EXPECT_EQ(j["files"][1]["kind"], "doc");
  j = json("POST", "/api/att/crew", R"({"clear":true})");
  ASSERT_EQ(j["files"].size(), 2u);
  EXPECT_EQ(j["files"][0]["name"], "Crew_list_draft_20260305.pdf");

  // A crew list that cannot be written adds nothing, and no older file of that name.
  ASSERT_TRUE(makeDirs(data + "/work/crew/Crew_list_Suez_20260305.xlsx", 0700));
  // A directory occupies the workbook's name, so the second write fails. Attaching starts only
  // after both writes, which leaves the two draft files alone.
  EXPECT_EQ(errCode("POST", "/api/att/crew", R"({"port":"Suez"})"), "write_fail");
  EXPECT_EQ(json("GET", "/api/att")["files"].size(), 2u);
}

}  // namespace
}  // namespace brinmar
