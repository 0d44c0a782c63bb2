#include "app/demo.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fill/keys.h"

namespace brinmar::docs {
namespace {

const Time kNow = Time::fromCivil(2026, 3, 10, 10, 50);

TEST(DemoData, ValuesAreEightyThreeDictionaryKeys) {
  std::set<std::string_view> seen;
  for (const auto& [k, v] : demoVals()) {
    EXPECT_TRUE(keyDef(k)) << k;
    EXPECT_FALSE(v.empty()) << k;
    EXPECT_TRUE(seen.insert(k).second) << "twice: " << k;
  }
  EXPECT_EQ(seen.size(), 83u);
  for (const DemoWaste& w : demoWaste())
    for (std::string_view m : kWasteMeasures)
      EXPECT_TRUE(keyDef("waste." + std::string(w.category) + "." + std::string(m)))
          << w.category << "." << m;
  EXPECT_EQ(demoWaste().size(), 10u);
}

TEST(DemoData, EtaIsSeventyHoursOnAHalfHour) {
  const struct {
    Time now;
    Time want;
  } cases[] = {
      {Time::fromCivil(2026, 3, 10, 10, 50), Time::fromCivil(2026, 3, 13, 8, 30)},
      {Time::fromCivil(2026, 3, 10, 10, 0), Time::fromCivil(2026, 3, 13, 8, 0)},
      {Time::fromCivil(2026, 3, 10, 10, 29, 59), Time::fromCivil(2026, 3, 13, 8, 0)},
      {Time::fromCivil(2026, 12, 30, 23, 45), Time::fromCivil(2027, 1, 2, 21, 30)},
  };
  for (const auto& c : cases) EXPECT_EQ(demoETA(c.now), c.want) << formatRFC3339(c.now);
  EXPECT_EQ(ymdTZ(Time::fromCivil(2026, 3, 10, 16, 30), 480), "2026-03-11");
  EXPECT_EQ(ymdTZ(Time::fromCivil(2026, 3, 10, 15, 59), 480), "2026-03-10");
}

TEST(DemoData, CertificatesShowOneExpiredAndThreeDue) {
  const auto certs = demoCerts(kNow);
  ASSERT_EQ(certs.size(), 10u);
  std::map<std::string, Cert> by;
  for (const Cert& c : certs) by[c.name] = c;
  EXPECT_EQ(certs.front().id, "cert-01");
  EXPECT_EQ(certs.back().id, "cert-10");
  EXPECT_EQ(by["Ship Sanitation Control Exemption Certificate"].expires, "2026-03-08");
  EXPECT_EQ(by["Safety Equipment Certificate"].expires, "2026-04-04");
  EXPECT_EQ(by["Certificate of Registry"].expires, "");
  EXPECT_EQ(by["Certificate of Registry"].issued, demoDate(kNow, -900));
  // The UTC date counts, not the zone the clock was read in.
  EXPECT_EQ(demoCerts(kNow.in(-600))[4].expires, "2026-04-04");
}

TEST(DemoData, CrewPortsAndStores) {
  const auto crew = demoCrew(kNow);
  ASSERT_EQ(crew.size(), 18u);
  std::map<std::string, int> nat;
  int cocs = 0;
  for (const CrewMember& m : crew) {
    ++nat[m.nationality];
    cocs += !m.coc.empty();
    EXPECT_EQ(m.docType, "Passport");
  }
  EXPECT_EQ(nat, (std::map<std::string, int>{{"Filipino", 10},
                                             {"Indian", 3},
                                             {"Russian", 1},
                                             {"Polish", 1},
                                             {"Latvian", 1},
                                             {"Georgian", 1},
                                             {"Ukrainian", 1}}));
  EXPECT_EQ(cocs, 8);
  EXPECT_EQ(crew[0].rank, "Master");
  EXPECT_EQ(crew[17].id, "crew-18");
  EXPECT_EQ(crew[4].docExp, "2026-03-19");  // the chief engineer's passport
  EXPECT_EQ(crew[2].cocExp, "2026-03-30");  // the second officer's certificate

  const auto ports = demoPorts(kNow);
  ASSERT_EQ(ports.size(), 10u);
  EXPECT_EQ(ports[0].port, demoship::kPrevPort);
  EXPECT_EQ(ports[0].arr, "2026-02-21");
  EXPECT_EQ(ports[0].dep, "2026-02-24");
  for (size_t i = 1; i < ports.size(); ++i) EXPECT_LT(ports[i].dep, ports[i - 1].arr);
  EXPECT_EQ(demoStores().size(), 8u);
}

}  // namespace
}  // namespace brinmar::docs
