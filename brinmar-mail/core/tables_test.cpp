#include "core/tables.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(Tables, RatesHoldActionsAndReportTypes) {
  const std::map<std::string, double> base = {
      {"reply", 3},           {"attachMail", 5},        {"certPack", 20},
      {"crewList", 30},       {"handover", 45},         {"report.noon", 15},
      {"report.arrival", 12}, {"report.departure", 12}, {"report.nor", 8},
      {"report.eta", 6},      {"report.bunker", 8},     {"report.anchor", 12},
  };
  // The automatic documents add their two rows at start; the rates then hold 14.
  addActionMinutes("autoForm", 12);
  addActionMinutes("prearrival", 40);
  const auto rates = statRates();
  EXPECT_EQ(rates.size(), 14u);
  for (const auto& [kind, min] : base) EXPECT_EQ(rates.at(kind), min) << kind;
  EXPECT_EQ(rates.at("autoForm"), 12);
  EXPECT_EQ(rates.at("prearrival"), 40);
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
