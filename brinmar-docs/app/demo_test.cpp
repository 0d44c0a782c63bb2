/*
 * Checks the demo data and the seeding against a clock fixed at kNow, so that each expected date
 * can be written out. The DemoData tests call the data functions directly and need no App or disk.
 * The DemoSeed tests run seedDemo on a fresh root and then look at both the App in memory and the
 * files below dataDir. They hold a.mu while seeding, and the fixture puts back the clock and the
 * other process-wide settings after each test.
 */
#include "app/demo.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/clock.h"
#include "app/mount_env.h"
#include "app/seams.h"
#include "app/store.h"
#include "app/testroot.h"
#include "fill/keys.h"
#include "platform/files.h"
#include "platform/json.h"

namespace brinmar::docs {
namespace {

// The expected dates below are counted from this instant, so moving it means working them out
// again. The 50 minutes make the rounding to a half hour visible.
const Time kNow = Time::fromCivil(2026, 3, 10, 10, 50);

TEST(DemoData, ValuesAreEightyThreeDictionaryKeys) {
  std::set<std::string_view> seen;
  for (const auto& [k, v] : demoVals()) {
    EXPECT_TRUE(keyDef(k)) << k;
    EXPECT_FALSE(v.empty()) << k;
    // insert answers false for a key already seen, so a doubled key is named here instead of only
    // making the count below wrong.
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
  // 10:50 plus 70 hours is 08:50 three days on, cut down to 08:30. 10:29:59 gives 08:29:59 and so
  // 08:00, which shows that the time is never rounded up. The last case crosses the year: 21:45 on
  // 2 January becomes 21:30.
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
  // 16:30 UTC is 00:30 the next day at UTC+8, while 15:59 UTC is still 23:59 of the same day.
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
  // Two days before kNow, so expired; the next one runs out 25 days after it, so it is due.
  EXPECT_EQ(by["Ship Sanitation Control Exemption Certificate"].expires, "2026-03-08");
  EXPECT_EQ(by["Safety Equipment Certificate"].expires, "2026-04-04");
  // A certificate without an expiry date has an empty text. A misspelt name would give an empty
  // Cert from the map as well, which the check of `issued` below would catch.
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
    // Adds 1 for each member with a certificate of competency; a null `coc` in the crew rows
    // counts as none.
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
  // 17 and 14 days before kNow, the same stay as the departed call in the mail application's port
  // calls.
  EXPECT_EQ(ports[0].arr, "2026-02-21");
  EXPECT_EQ(ports[0].dep, "2026-02-24");
  // YYYY-MM-DD texts sort like dates, so comparing them as text is enough. The list runs from the
  // newest port back, and each stay must end on a day before the next one begins.
  for (size_t i = 1; i < ports.size(); ++i) EXPECT_LT(ports[i].dep, ports[i - 1].arr);
  EXPECT_EQ(demoStores().size(), 8u);
}

TEST(DemoData, FormsAndSamplesAreEmbedded) {
  const auto names = demoFormNames();
  ASSERT_EQ(names.size(), 13u);
  EXPECT_EQ(names.front(), "01_ship_particulars.xlsx");
  EXPECT_EQ(names.back(), "13_scanned_pre_arrival_questionnaire.pdf");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Found by its relative name although the list of 13 leaves it out, as it lies in a subfolder.
  EXPECT_TRUE(demoForm("twins/11_crew_list_agent.xlsx"));

  const struct {
    // The path cases name a file that does exist, so they fail for their slashes and not for a
    // missing sample.
    std::string name;
    bool found;
  } cases[] = {
      {"Northern Tern - Ship particulars.xlsx", true},
      {"Aurora Gaz - Q88 (LPG carrier).pdf", true},  // embedded, not offered
      {"../particulars/Northern Tern - Ship particulars.xlsx", false},
      {"..\\Northern Tern - Ship particulars.xlsx", false},
      {"", false},
      {"Nobody - Ship particulars.xlsx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bool(sampleParticulars(c.name)), c.found) << c.name;
  const auto offered = SampleParticulars();
  EXPECT_EQ(offered.size(), 4u);
  EXPECT_FALSE(offered.contains("Aurora Gaz - Q88 (LPG carrier).pdf"));
  EXPECT_EQ(sampleList().front(), "Northern Tern - Ship particulars (Q88).pdf");
}

class DemoSeed : public ::testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    setClock(kNow);
  }
  void TearDown() override {
    // The clock and the mount settings outlive the fixture, so they are reset here; otherwise the
    // next test would run with this one's time or mail folder.
    setClock(Time{});
    mountEnv().mailDirOverride.clear();
    reindexKeys({});
    std::filesystem::remove_all(root);
  }
  std::string mailFolder() const { return dataDir() + "/demo-brinmar-mail"; }
  std::string root;
  App a;
};

TEST_F(DemoSeed, FillsTheShipAndItsDocuments) {
  {
    // The lock ends with this block, and the checks below read the App from the only thread in
    // use.
    std::lock_guard lock(a.mu);
    ASSERT_TRUE(seedDemo(a));
  }
  const Time at = kNow.add(std::chrono::hours(-24 * 20));
  int manual = 0;
  for (const auto& [k, v] : demoVals()) {
    const Val& got = a.ship.vals.at(std::string(k));
    // Counts a value only when source, time and text all match, so an imported value left in place
    // would make the total fall short of 83.
    manual += got.src == "manual" && got.at == at && got.v == v;
  }
  EXPECT_EQ(manual, 83);
  EXPECT_EQ(a.ship.vals.at("waste.oily_sludge.rob").v, "9.2");
  EXPECT_EQ(a.ship.vals.at("waste.sewage.port").v, demoship::kNextPort);
  EXPECT_FALSE(a.ship.vals.contains("waste.garb_a.port"));        // no port: no value
  EXPECT_EQ(a.ship.vals.at("voyage.etb").v, "2026-03-14 10:30");  // ETA 08:30 UTC + 18 h, at UTC+8
  EXPECT_EQ(a.ship.vals.at("bw.last_exchange").v,
            "Treated by BWMS at uptake, Richards Bay, 23-Feb-2026");
  EXPECT_EQ(a.ship.crew.size(), 18u);
  EXPECT_EQ(a.ship.crewSrc, "manual");
  // Index 4 is crew-05, one of the three with effects of their own; index 1 has none and falls to
  // "Nil".
  EXPECT_EQ(a.ship.crew[4].effects, "Whisky 1 bottle (0.7 l)");
  EXPECT_EQ(a.ship.crew[1].effects, "Nil");
  EXPECT_EQ(a.ship.ports.size(), 10u);
  EXPECT_EQ(a.ship.stores.size(), 8u);

  std::vector<std::string> ids;
  for (const auto& [id, d] : a.docs) {
    ids.push_back(id);
    EXPECT_EQ(d.batch, "demo");
    EXPECT_TRUE(d.demo);
    ASSERT_TRUE(d.mail);
    EXPECT_EQ(d.mail->id, "mock-sg-prearrival");
    EXPECT_FALSE(d.fields.empty() && d.tables.empty()) << id;
    EXPECT_TRUE(std::filesystem::exists(dataDir() + "/docs/" + id + ".json")) << id;
  }
  // The documents come out in the order of their ids, not in the order they were seeded.
  EXPECT_EQ(ids, (std::vector<std::string>{"demo-crew", "demo-fal1", "demo-isps",
                                           "demo-particulars", "demo-prearrival"}));

  // The demo copy of the mail application's files, in its formats.
  const auto crew = Json::parse(readText(mailFolder() + "/crew.json"));
  const auto certs = Json::parse(readText(mailFolder() + "/certs.json"));
  EXPECT_EQ(crew.size(), 18u);
  EXPECT_EQ(certs.size(), 10u);
  const auto calls = Json::parse(readText(mailFolder() + "/portcalls.json"));
  EXPECT_EQ(calls[1]["eta"], "2026-03-13T08:30:00Z");
  EXPECT_EQ(calls[0]["atd"], "2026-02-24T16:00:00Z");  // 18:00 at UTC+2, 14 days before
  const auto reports = Json::parse(readText(mailFolder() + "/reports.json"));
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[3]["when"], "2026-03-09T06:00:00Z");  // noon at UTC+6 the day before
  // Entry 0 is the departure, so entry 1 is the oldest noon; 3960 must come out without a decimal
  // part.
  EXPECT_EQ(reports[1]["fields"]["rob_lo"], "3960");
  const auto profile = Json::parse(readText(mailFolder() + "/profile.json"));
  EXPECT_EQ(profile["groups"][3]["id"], "g-agt-sin");
  EXPECT_EQ(profile["groups"][3]["emails"][0], demoship::kAgentAddr);
}

TEST_F(DemoSeed, SeedingAgainReplacesEverythingWithNewDates) {
  {
    std::lock_guard lock(a.mu);
    ASSERT_TRUE(seedDemo(a));
    // Three kinds of leftovers that the second seeding must clear: a changed demo document, a
    // value outside the demo's keys and a document that is not the demo's.
    a.docs["demo-isps"].saved = "x";
    a.ship.vals["custom.left_over"] = Val{.v = "old", .src = "manual"};
    a.docs["stray"] = Doc{.id = "stray"};
  }
  const Time later = kNow.add(std::chrono::hours(24 * 3));
  setClock(later);
  {
    std::lock_guard lock(a.mu);
    ASSERT_TRUE(seedDemo(a));
  }
  EXPECT_EQ(a.docs.size(), 5u);
  EXPECT_EQ(a.docs.at("demo-isps").saved, "");
  EXPECT_FALSE(a.ship.vals.contains("custom.left_over"));
  EXPECT_EQ(a.ship.vals.at("vessel.type").at, later.add(std::chrono::hours(-24 * 20)));
  EXPECT_EQ(a.docs.at("demo-particulars").added, later);
  // The fifth form is added 4 seconds before the first, whose time is the clock's own.
  EXPECT_EQ(a.docs.at("demo-crew").added, later.add(std::chrono::seconds(-4)));
  EXPECT_EQ(a.ship.crew[4].docExp, demoDate(later, 9));
}

// A form whose copy cannot be written whole (a full disk) is left out, with no copy left behind,
// and the seeding answers the failure.
TEST_F(DemoSeed, AFormThatCannotBeWrittenLeavesNoCopy) {
  // Finds the file behind a descriptor through /proc, so this test needs Linux.
  const auto pathOf = [](int fd) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
  };
  // Only the sync of the crew list's original fails; the other files, the crew list's neighbours
  // included, sync as normal.
  brinmar::setFsyncForTest(
      [&](int fd) { return pathOf(fd).find("demo-crew/orig") != std::string::npos ? ENOSPC : 0; });
  brinmar::Status st;
  {
    std::lock_guard lock(a.mu);
    st = seedDemo(a);
  }
  // Taken out before the first ASSERT, which would leave the test at once and let the hook, with
  // its reference to `pathOf`, live on into later tests.
  brinmar::setFsyncForTest(nullptr);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "write_fail");
  EXPECT_FALSE(a.docs.contains("demo-crew"));
  EXPECT_EQ(a.docs.size(), 4u);
  for (const auto& e : std::filesystem::recursive_directory_iterator(dataDir()))
    EXPECT_EQ(e.path().string().find("demo-crew/orig"), std::string::npos) << e.path();
}

TEST_F(DemoSeed, LeavesTheHostsMailFolderAlone) {
  // The folder is named but never made: the seeding must succeed without it and must not create
  // it.
  mountEnv().mailDirOverride = root + "/host";
  std::lock_guard lock(a.mu);
  ASSERT_TRUE(seedDemo(a));
  EXPECT_FALSE(std::filesystem::exists(mailFolder()));
  EXPECT_FALSE(std::filesystem::exists(root + "/host"));
  EXPECT_EQ(a.docs.size(), 5u);
}

}  // namespace
}  // namespace brinmar::docs
