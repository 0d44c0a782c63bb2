#include "core/tables.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(Tables, MinutesOfActionsAndReports) {
  const std::map<std::string, double, std::less<>> actions = {
      {"reply", 3},     {"attachMail", 5}, {"certPack", 20},  {"crewList", 30},
      {"handover", 45}, {"autoForm", 12},  {"prearrival", 40}};
  const std::map<std::string, int, std::less<>> reports = {
      {"noon", 15}, {"arrival", 12}, {"departure", 12}, {"nor", 8},
      {"eta", 6},   {"bunker", 8},   {"anchor", 12}};
  // The automatic documents add their two rows at start: 7 actions and 7 report types.
  addActionMinutes("autoForm", 12);
  addActionMinutes("prearrival", 40);
  EXPECT_EQ(actionMinutes(), actions);
  EXPECT_EQ(reportMinutes(), reports);
}

TEST(Tables, ReportMinutesOfUnknownTypeIsZero) {
  EXPECT_EQ(reportMinutesOf("noon"), 15);
  EXPECT_EQ(reportMinutesOf("anchor"), 12);
  EXPECT_EQ(reportMinutesOf("Noon"), 0);  // types are matched exactly
  EXPECT_EQ(reportMinutesOf("sof"), 0);
}

TEST(Tables, PortZonesAreFixedOffsets) {
  EXPECT_EQ(portTZ().size(), 35u);
  EXPECT_EQ(portTZ().at("houston"), -360);  // no daylight saving, all year
  EXPECT_EQ(portTZ().at("rotterdam"), 60);
  EXPECT_EQ(portTZ().at("colombo"), 330);
  EXPECT_EQ(portTZ().at("port hedland"), 480);
  EXPECT_FALSE(portTZ().contains("Singapore"));  // keys are lower case
}

}  // namespace
}  // namespace brinmar
