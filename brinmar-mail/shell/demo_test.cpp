#include "core/demo.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <poppler-document.h>
#include <poppler-page.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/precheck.h"
#include "core/state.h"
#include "core/store.h"
#include "core/templates.h"
#include "crew/crew.h"
#include "crew/crew_demo.h"
#include "desk/today.h"
#include "engine/engine.h"
#include "engine/passages.h"
#include "mailwork/mailwork.h"
#include "mailwork/mailwork_state.h"
#include "mailwork/tasklist.h"
#include "nav/demo_passage.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/regex.h"
#include "platform/test_dir.h"
#include "reports/pdfgen.h"
#include "reports/render.h"
#include "reports/report.h"

namespace brinmar {
namespace {

Time at(const char* s) { return *parseRFC3339(s); }

TEST(DemoDates, PositionsETAAndNoonDays) {
  struct Pos {
    double lat, lon;
    std::vector<std::string> want;  // latD latM latH lonD lonM lonH
  };
  const Pos cases[] = {
      {-3.2066667, 76.81, {"3", "12.4", "S", "76", "48.6", "E"}},
      {1.2, 85.1333333, {"1", "12.0", "N", "85", "8.0", "E"}},
      {-0.9766667, -81.0966667, {"0", "58.6", "S", "81", "5.8", "W"}},
      {10.99999, 0, {"11", "0.0", "N", "0", "0.0", "E"}},  // 59.9994' rounds to the next degree
  };
  for (const Pos& c : cases) {
    SCOPED_TRACE(c.lat);
    auto f = posFields(c.lat, c.lon);
    EXPECT_EQ((std::vector<std::string>{f["latD"], f["latM"], f["latH"], f["lonD"], f["lonM"],
                                        f["lonH"]}),
              c.want);
  }
  EXPECT_EQ(formatRFC3339(demoPortETA(at("2026-03-10T10:40:00Z"))), "2026-03-13T08:30:00Z");
  EXPECT_EQ(formatRFC3339(demoPortETA(at("2026-03-10T12:00:00Z"))), "2026-03-13T10:00:00Z");
  // 20:00 UTC is already 11 March at UTC+6: one day ago is the 10th.
  EXPECT_EQ(formatRFC3339(noonAt(at("2026-03-10T20:00:00Z"), 1, 300)), "2026-03-10T12:00:00+05:00");
  EXPECT_EQ(ymd(at("2026-03-10T20:00:00Z"), 360), "2026-03-11");
  EXPECT_EQ(hm(at("2026-03-10T20:05:00Z"), -90), "18:35");
}

std::string sha256Hex(std::string_view s) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), d, &n, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < n; i++) hex += fmt::format("{:02x}", d[i]);
  return hex;
}

TEST(DemoScan, SameSeedSameBytesOtherSeedOtherNoise) {
  const std::string a = scanJPEG(200, 300, 0), b = scanJPEG(200, 300, 0), c = scanJPEG(200, 300, 1);
  ASSERT_GT(a.size(), 100u);
  EXPECT_EQ(a.substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // The bytes the demo's certificate files have always held for this seed.
  EXPECT_EQ(a.size(), 12717u);
  EXPECT_EQ(sha256Hex(a), "c978413237c6639c7e178417bbd521feba575f69cb3c1cd67deeaa5c8e6fdd29");
}

// Whatever the hour of the clock, the passage has one noon a day from the first after the
// departure to yesterday's, ending on the passage points, at a steady speed along the track.
TEST(DemoPassage, EveryDaySinceDepartureAtAnyHour) {
  // 20:00Z is already the next day at UTC+6 but not yet at UTC+2, where the departure counts.
  for (const char* clock : {"2026-03-10T12:00:00Z", "2026-03-10T20:00:00Z", "2026-03-11T01:00:00Z",
                            "2026-12-31T23:30:00Z"}) {
    SCOPED_TRACE(clock);
    const Time now = at(clock);
    const Time dep = demoDeparture(now);
    const std::vector<DemoDay> days = demoPassage(now);
    ASSERT_GE(days.size(), 13u);
    EXPECT_LE(noonAt(now, days.front().daysAgo + 1, days.front().tz), dep);
    EXPECT_GT(days.front().t, dep);
    double run = 0;
    for (size_t i = 0; i < days.size(); ++i) {
      const DemoDay& d = days[i];
      SCOPED_TRACE(d.daysAgo);
      EXPECT_EQ(d.daysAgo, int(days.size() - i));
      EXPECT_EQ(d.t, noonAt(now, d.daysAgo, d.tz));
      EXPECT_NEAR(d.steam, double(d.t.sub(i ? days[i - 1].t : dep).count()) / 3.6e9, 0.05);
      EXPECT_GT(d.dist / d.steam, 10);
      EXPECT_LT(d.dist / d.steam, 14);
      const double perDay = (d.me + d.ae + d.blr) / d.steam * 24;
      EXPECT_GT(perDay, 25);
      EXPECT_LT(perDay, 32);
      run += d.dist;
    }
    for (int k = 1; k <= 3; ++k) {
      const DemoDay& d = days[days.size() - k];
      const DemoNoon& n = demoNoons[3 - k];
      EXPECT_EQ(std::tuple(d.lat, d.lon, d.tz, d.robVlsfo, d.robMgo, d.robLo, d.robFw),
                std::tuple(n.lat, n.lon, n.tz, n.robVlsfo, n.robMgo, n.robLo, n.robFw));
    }
    const double hours = double(days.back().t.sub(dep).count()) / 3.6e9;
    EXPECT_GT(run / hours, 10.5);
    EXPECT_LT(run / hours, 13);
    // The route ahead shrinks by what she ran.
    EXPECT_NEAR(demoRoute(dep).total - days.back().dtg, run, 5);
  }
}

class DemoSeed : public ::testing::Test {
 protected:
  void SetUp() override {
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    setClock(at("2026-03-10T12:00:00Z"));
    app = newApp();
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(seedDemo(*app));
  }
  void TearDown() override {
    setClock(Time{});
    resetDataDirForTest("");
  }
  TestDir dir;
  std::string data;
  std::unique_ptr<App> app;
};

const Report* find(const App& a, std::string_view type, std::string_view date = {}) {
  for (const Report& r : reportsOf(a).reports)
    if (r.type == type && (date.empty() || r.fields.at("date") == date)) return &r;
  return nullptr;
}

TEST_F(DemoSeed, DatesOfTheFrozenClock) {
  const App& a = *app;
  EXPECT_EQ(a.profile.vessel, "Northern Tern");
  EXPECT_TRUE(a.profile.setupDone);
  EXPECT_EQ(a.profile.groups.size(), 6u);

  const Report* dep = find(a, "departure");
  ASSERT_NE(dep, nullptr);
  EXPECT_EQ(dep->fields.at("date"), "2026-02-24");
  EXPECT_EQ(dep->fields.at("time"), "18:00");
  EXPECT_EQ(dep->fields.at("llDate"), "2026-02-24");
  EXPECT_EQ(dep->fields.at("llTime"), "16:40");
  EXPECT_EQ(formatRFC3339(dep->when.toUTC()), "2026-02-24T16:00:00Z");
  EXPECT_EQ(dep->status, "draft");
  // Rendered in full, and the groups resolved to addresses: company, charterer, the agent of
  // the port of departure; the technical department in copy.
  EXPECT_EQ(dep->subject, "MV NORTHERN TERN / Departure Report / RICHARDS BAY / 24 FEB 2026");
  EXPECT_NE(dep->text.find("COSP             : 24 FEB 2026 1800 LT / 24 FEB 2026 1600 UTC"),
            std::string::npos);
  EXPECT_TRUE(dep->html.starts_with("<div style="));
  EXPECT_EQ(dep->to, (std::vector<std::string>{"ops@halvard-sm.example", "hseq@halvard-sm.example",
                                               "chartering@corvina-chr.example",
                                               "rbay@umhlathuze-ps.example"}));
  EXPECT_EQ(dep->cc.size(), 2u);
  for (const Report& r : reportsOf(a).reports) {
    SCOPED_TRACE(r.type);
    EXPECT_TRUE(
        RenderReport(r.type, r.fields, a.profile, reportsOf(a).reports, r.id).errors.empty());
    EXPECT_FALSE(r.subject.empty());
  }

  ASSERT_EQ(reportsOf(a).reports.size(), 15u);            // thirteen noon reports
  EXPECT_EQ(reportsOf(a).reports[13].type, "departure");  // newest first
  EXPECT_EQ(reportsOf(a).reports[14].type, "bunker");     // the engine room's, before the departure
  EXPECT_EQ(dep->fields.at("dtg"), "4867");    // the route's length
  struct Noon {
    const char *date, *when, *latM, *tz;
  };
  for (const Noon& n : {Noon{"2026-03-07", "2026-03-07T07:00:00Z", "12.4", "300"},
                        Noon{"2026-03-08", "2026-03-08T07:00:00Z", "58.6", "300"},
                        Noon{"2026-03-09", "2026-03-09T06:00:00Z", "12.0", "360"}}) {
    SCOPED_TRACE(n.date);
    const Report* r = find(a, "noon", n.date);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(formatRFC3339(r->when), n.when);
    EXPECT_EQ(r->fields.at("time"), "12:00");
    EXPECT_EQ(r->fields.at("latM"), n.latM);
    EXPECT_EQ(r->fields.at("tz"), n.tz);
  }
  const Report* first = find(a, "noon", "2026-03-07");
  EXPECT_EQ(first->fields.at("rob_lo"), "3960");
  EXPECT_EQ(first->fields.at("rob_vlsfo"), "862.4");
  EXPECT_EQ(first->fields.at("dtg"), "1847.4");   // along the route from the fourth waypoint
  EXPECT_FALSE(first->fields.contains("steam"));  // counted from the previous report
  EXPECT_EQ(find(a, "noon", "2026-03-08")->fields.at("dist"), "289.8");

  ASSERT_EQ(reportsOf(a).ports.size(), 2u);
  EXPECT_EQ(formatRFC3339(*reportsOf(a).ports[0].ata), "2026-02-21T18:00:00+02:00");
  EXPECT_EQ(reportsOf(a).ports[0].status, "departed");
  EXPECT_EQ(formatRFC3339(reportsOf(a).ports[1].eta->toUTC()), "2026-03-13T10:00:00Z");
  EXPECT_EQ(
      reportsOf(a).ports[1].certIds,
      (std::vector<std::string>{"cert-01", "cert-02", "cert-03", "cert-04", "cert-05", "cert-06"}));

  ASSERT_EQ(crewOf(a).certs.size(), 10u);
  EXPECT_EQ(crewOf(a).certs[8].expires, "2026-03-08");  // expired two days ago
  EXPECT_EQ(crewOf(a).certs[4].expires, "2026-04-04");
  EXPECT_EQ(crewOf(a).certs[0].expires, "");
  EXPECT_TRUE(crewOf(a).certs[9].permanent);
  ASSERT_EQ(crewOf(a).crew.size(), 18u);
  EXPECT_EQ(crewOf(a).crew[4].docExp, "2026-03-19");
  EXPECT_EQ(crewOf(a).crew[2].cocExp, "2026-03-30");
  EXPECT_EQ(crewOf(a).crew[8].coc, "");
  EXPECT_EQ(crewOf(a).crew[8].cocExp, "");
  EXPECT_EQ(a.stats.size(), 8u);
  EXPECT_TRUE(mailworkOf(a).tasks.empty());
}

// The reports, the position log, the fuel log and the passage card tell one story: a noon
// report for every day since the departure, each where the log has the ship, with the run,
// burn and remains of the fuel log.
TEST_F(DemoSeed, NoonReportsEveryDayAlongThePositionLog) {
  App& a = *app;
  std::vector<const Report*> noons;
  for (const Report& r : reportsOf(a).reports)
    if (r.type == "noon") noons.insert(noons.begin(), &r);  // oldest first
  const Report* dep = find(a, "departure");
  ASSERT_NE(dep, nullptr);
  ASSERT_EQ(noons.size(), 13u);
  EXPECT_EQ(noons.front()->fields.at("date"), "2026-02-25");
  EXPECT_EQ(noons.back()->fields.at("date"), "2026-03-09");

  std::vector<PosRec> log;
  {
    gpsSvc& g = *navd(a)->gps;
    std::lock_guard lock(g.mu);
    log = g.log;
  }
  const fuelBook& fuel = fuelOf(a);
  ASSERT_EQ(fuel.days.size(), noons.size());
  double run = 0;
  const Report* prev = dep;
  for (size_t i = 0; i < noons.size(); ++i) {
    const Report& r = *noons[i];
    SCOPED_TRACE(r.fields.at("date"));
    if (i) EXPECT_EQ(ymd(r.when.add(-std::chrono::hours(24)), 360), ymd(prev->when, 360));
    const fields f{r.fields};
    const auto pos = posOf(f);
    ASSERT_TRUE(pos);
    const auto rec = std::ranges::find_if(log, [&](const PosRec& p) { return p.t == r.when; });
    ASSERT_NE(rec, log.end());
    EXPECT_LT(rhumbNM(pos->first, pos->second, rec->lat, rec->lon), 1);
    const RenderResult rr = RenderReport("noon", r.fields, a.profile, reportsOf(a).reports, r.id);
    EXPECT_TRUE(rr.errors.empty());
    EXPECT_TRUE(rr.warnings.empty()) << jsonText(Json(rr.warnings));
    const double dist = f.num("dist").v, steam = engNum(rr.computed.at("steam")).value_or(0);
    EXPECT_NEAR(steam, double(r.when.sub(prev->when).count()) / 3.6e9, 0.05);
    EXPECT_GT(dist / steam, 11);
    EXPECT_LT(dist / steam, 13);
    // Past the first, the typed run is what the positions give.
    if (i) EXPECT_NEAR(dist, engNum(rr.computed.at("dist")).value_or(0), 1);
    run += dist;
    // The chief engineer's entry of that noon holds the same remains, and burned the difference.
    const FuelDay& day = fuel.days[i];
    EXPECT_EQ(day.when, r.when);
    for (const char* g : {"vlsfo", "mgo", "lo", "fw"})
      EXPECT_EQ(day.rob.at(g), f.num(std::string("rob_") + g).v) << g;
    double burnt = 0;
    for (const auto& [c, grades] : day.cons)
      if (auto v = grades.find("vlsfo"); v != grades.end()) burnt += v->second;
    EXPECT_NEAR(burnt, fields{prev->fields}.num("rob_vlsfo").v - f.num("rob_vlsfo").v, 0.05);
    prev = &r;
  }
  const double hours = double(noons.back()->when.sub(dep->when).count()) / 3.6e9;
  EXPECT_GT(run / hours, 11);
  EXPECT_LT(run / hours, 13);
  const std::vector<Passage> ps = passages(a);
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_NEAR(ps[0].dist, run, 0.05);
  EXPECT_GT(ps[0].avgSpd, 10);
  EXPECT_LT(ps[0].avgSpd, 15);
  EXPECT_EQ(ps[0].fuelSrc, "eng");
  EXPECT_NEAR(ps[0].fuel.at("vlsfo"), 1180.5 - 803.4, 0.05);
}

// The main engine's counter, carried from its month-end reading by the noon reports' steaming
// time, gains no more than the hours since that day ended.
TEST_F(DemoSeed, MainEngineHoursFromTheNoonsWithinTheDays) {
  App& a = *app;
  const std::vector<EngMachine>& ms = engOf(a).Mach.machines;
  const auto me = std::ranges::find(ms, std::string("m-me"), &EngMachine::id);
  ASSERT_NE(me, ms.end());
  const auto est = hoursEstimate(a, now(), 0, *me);
  ASSERT_TRUE(est);
  EXPECT_EQ(est->src, "noon");
  const Time cut = parseYMD(me->date)->add(std::chrono::hours(24 - 6));  // 24:00 at UTC+6
  const double atSea = double(now().sub(cut).count()) / 3.6e9;
  EXPECT_LE(est->hours - me->hours, atSea + 0.5);
  EXPECT_GT(est->hours - me->hours, atSea - 24);
}

TEST_F(DemoSeed, CertificateFilesOpenAsPDF) {
  for (const Cert& c : crewOf(*app).certs) {
    SCOPED_TRACE(c.id);
    ASSERT_FALSE(c.file.empty());
    EXPECT_EQ(c.fileRel, "certs/" + c.id + "/" + c.fileName);
    auto bytes = readFile(c.file);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(int64_t(bytes->size()), c.size);
    struct stat st {};
    ASSERT_EQ(::stat(c.file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    std::vector<char> raw(bytes->begin(), bytes->end());
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(raw.data(), int(raw.size())));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->pages(), 1);
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    const auto text = page->text().to_utf8();
    const std::string s(text.begin(), text.end());
    EXPECT_NE(s.find("Certificate No. " + c.number), std::string::npos) << s;
    EXPECT_NE(s.find("MV NORTHERN TERN - IMO 9472153"), std::string::npos) << s;  // blanks merged
    EXPECT_NE(bytes->find("(MV NORTHERN TERN  -  IMO 9472153)"), std::string::npos);
  }
  EXPECT_EQ(crewOf(*app).certs[1].fileName, "Safety Management Certificate.pdf");
  // The command-line reader opens it too (poppler-utils comes with the build's packages).
  auto info = runOutput({"pdfinfo", crewOf(*app).certs[1].file}, 1 << 16);
  ASSERT_TRUE(info) << info.error().detail;
  EXPECT_TRUE(Regex("Pages:\\s+1\\n").search(*info)) << *info;
  EXPECT_TRUE(Regex("Page size:\\s+595 x 842 pts \\(A4\\)").search(*info)) << *info;
  // What was saved is what is in memory.
  auto saved = readFile(data + "/certs.json");
  ASSERT_TRUE(saved);
  EXPECT_NE(saved->find("\"cert-10\""), std::string::npos);
}

// Register dates count from the clock's UTC date, as days left do, whatever zone the
// clock carries.
// A second seed writes only the files that are missing or differ; a file of this writer keeps
// its scan, another file is drawn anew.
TEST_F(DemoSeed, CertificateFilesWrittenOnlyWhenMissingOrDifferent) {
  std::vector<std::string> before;
  for (const Cert& c : crewOf(*app).certs) before.push_back(*readFile(c.file));
  const std::string kept = crewOf(*app).certs[0].file, broken = crewOf(*app).certs[1].file,
                    gone = crewOf(*app).certs[2].file, other = crewOf(*app).certs[3].file;
  const timespec old[2] = {{.tv_sec = 1000000000, .tv_nsec = 0},
                           {.tv_sec = 1000000000, .tv_nsec = 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, kept.c_str(), old, 0), 0);
  ASSERT_TRUE(writeSync(broken, before[1].substr(0, before[1].size() / 2)));
  std::filesystem::remove(gone);
  // A file of this writer whose scan is another seed's: the scan stays, the text is redone.
  const std::string otherScan = scanJPEG(820, 1060, 7);
  ASSERT_TRUE(writeSync(other, SimplePDF("Old title", {"old line"}, {otherScan})));
  {
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(seedCerts(*app, now()));
  }
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << "an unchanged file is written again";
  for (size_t i = 0; i < 3; i++) EXPECT_EQ(*readFile(crewOf(*app).certs[i].file), before[i]) << i;
  const std::string redone = *readFile(other);
  EXPECT_NE(redone, before[3]);
  EXPECT_NE(redone.find(otherScan), std::string::npos);
  EXPECT_NE(redone.find(crewOf(*app).certs[3].number), std::string::npos);
  EXPECT_EQ(crewOf(*app).certs[3].size, int64_t(redone.size()));
}

TEST_F(DemoSeed, RegisterDatesFromTheClocksDate) {
  std::lock_guard lock(app->mu);
  // The clock's calendar date in its own zone, plus 9 days: the 10th at 20:00 UTC, the 11th
  // at 01:00 in +06:00 (still the 10th in UTC).
  const std::pair<const char*, const char*> cases[] = {{"2026-03-10T20:00:00Z", "2026-03-19"},
                                                       {"2026-03-11T01:00:00+06:00", "2026-03-20"}};
  for (const auto& [clock, want] : cases) {
    SCOPED_TRACE(clock);
    setClock(at(clock));
    ASSERT_TRUE(seedCrew(*app, at(clock)));
    EXPECT_EQ(crewOf(*app).crew[4].docExp, want);
    EXPECT_EQ(daysLeft(Cert{.expires = crewOf(*app).crew[4].docExp}, at(clock)), 9);
  }
}

// The triage of the state over the demo ship at the frozen clock (18:00 aboard).
TEST_F(DemoSeed, TodayTriageTokensAndPrecheck) {
  App& a = *app;
  const auto tasks = taskList(a);
  const auto rs = reminders(a, tasks);
  std::vector<std::string> ids;
  for (const Reminder& r : rs) ids.push_back(r.id);
  // The safety registers' own: Cook and Messman without yesterday's record, the 2nd Engineer's
  // night repair, the overdue EPIRB release, the monthly inspection and the lifeboat drill.
  EXPECT_EQ(
      ids, (std::vector<std::string>{
               "noon:2026-03-10", "eta:pc-sin:72", "cert:cert-05:30", "cert:cert-09:exp",
               "crew:crew-05:passport", "cert:cert-06:60", "cert:cert-07:90",
               "rest:miss:2026-03-09", "rest:nc:2026-03-10:2", "lsa:over:2026-03-10",
               "lsa:monthly:2026-03-09", "drill:over:2026-03-10"}));
  EXPECT_EQ(jsonText(Json(digest(a, tasks))),
            R"({"newToday":0,"unread":0,"needAction":0,"needReply":0,"soon":0,"overdue":0,)"
            R"("scanned":0})");

  const auto tok = tokens(a);
  EXPECT_EQ(tok.at("VESSEL"), "MV NORTHERN TERN");
  EXPECT_EQ(tok.at("PORT"), "SINGAPORE");
  EXPECT_EQ(tok.at("ETA"), "13 MAR 2026 1800 LT");
  EXPECT_EQ(tok.at("NEXTPORT"), "SINGAPORE");
  EXPECT_EQ(tok.at("DATE"), "10 MAR 2026");
  EXPECT_FALSE(tok.contains("NOR"));

  const CheckOut out = precheck(a, {.to = {"rbay@umhlathuze-ps.example"},
                                    .subject = "MV Northern Tern / agency",
                                    .body = "Thanks for your help.\n\n> attached the SOF",
                                    .kind = "new"});
  ASSERT_EQ(out.issues.size(), 1u) << jsonText(Json(out));
  EXPECT_EQ(out.issues[0].code, "pc.prevAgent");
  EXPECT_EQ(out.issues[0].args,
            (std::vector<std::string>{"rbay@umhlathuze-ps.example", "Richards Bay", "Singapore"}));
  EXPECT_EQ(out.link, "fbb");

  const Savings sv = savings(a);  // the week from Friday 6 March holds all eight events
  EXPECT_EQ(sv.count, 8);
  EXPECT_EQ(sv.minutes, 69);
  EXPECT_EQ(sv.bytes, 25500000);
}

}  // namespace
}  // namespace brinmar
