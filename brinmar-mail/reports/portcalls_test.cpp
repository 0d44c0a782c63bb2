/*
 * Checks port calls: which call and ETA count as current, which mails belong to a call, and how
 * stored reports create, move and close calls. Most tests put groups, calls or reports straight
 * into the app `a` and then feed reports through addReport. They read the outcome from
 * reportsOf(*a) and, where saving matters, from the JSON files below `data`. Steps within a test
 * build on each other: later expectations rest on the ETAs, notices and clock that earlier steps
 * left, so reordering them changes the results.
 */
#include "reports/portcalls.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "core/test_app.h"
#include "platform/files.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

using PortCallTest = FreshAppTest;

// In UTC: the JSON checks below print may(12, 6) as 2026-05-12T06:00:00Z.
Time may(int day, int hour = 0) { return Time::fromCivil(2026, 5, day, hour, 0); }

// The port is the same for each call made here, so a test that looks calls up by name sets the
// port itself. An empty `eta` means the call has none.
PortCall call(std::string id, std::string status, std::optional<Time> eta) {
  return PortCall{.id = std::move(id), .port = "P", .eta = eta, .status = std::move(status)};
}

TEST_F(PortCallTest, CurrentPortPrefersArrivedThenEarliestETA) {
  struct Case {
    std::string_view name;
    std::vector<PortCall> ports;
    std::string want;  // empty: none
  };
  // In the first case A comes first but has no ETA, B replaces it with 10 May, and C replaces B
  // with 8 May. An arrived call beats an earlier ETA, and a departed call does not count even when
  // it is the only one.
  const Case cases[] = {
      {"earliest ETA",
       {call("A", "planned", {}), call("B", "planned", may(10)), call("C", "planned", may(8))},
       "C"},
      {"arrived wins",
       {call("A", "planned", {}), call("B", "arrived", may(10)), call("C", "planned", may(8))},
       "B"},
      {"equal ETA keeps the earlier",
       {call("A", "planned", may(9)), call("B", "planned", may(9))},
       "A"},
      {"no ETA never replaces", {call("A", "planned", may(9)), call("B", "planned", {})}, "A"},
      {"departed skipped", {call("A", "departed", may(1)), call("B", "planned", {})}, "B"},
      {"all departed", {call("A", "departed", may(1))}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reportsOf(*a).ports = c.ports;
    const PortCall* got = currentPort(*a);
    // A null result compares as the empty id, which is how a case says that no call is current.
    EXPECT_EQ(got ? got->id : "", c.want);
  }
}

TEST_F(PortCallTest, CurrentETAFallsBackToTheLatestReport) {
  // r1 is the newest and carries an ETA, but it is an arrival and must not be taken. Of the other
  // two, the noon report of 6 May beats the eta report of 5 May, so 11 May is expected.
  reportsOf(*a).reports = {Report{.id = "r1", .type = "arrival", .when = may(7), .eta = may(20)},
                           Report{.id = "r2", .type = "noon", .when = may(6), .eta = may(11)},
                           Report{.id = "r3", .type = "eta", .when = may(5), .eta = may(12)}};
  reportsOf(*a).ports = {call("A", "planned", {})};
  EXPECT_EQ(currentETA(*a), may(11));
  // Once the current call has an ETA of its own, that one wins over the reports.
  reportsOf(*a).ports = {call("A", "planned", may(9))};
  EXPECT_EQ(currentETA(*a), may(9));
  reportsOf(*a).reports.clear();
  reportsOf(*a).ports.clear();
  EXPECT_FALSE(currentETA(*a));
}

TEST_F(PortCallTest, PortRelatedByAgentDomainOrSubject) {
  // g1 is tied to another port, so it can match only as the call's agent. g2 is not the call's
  // agent and can match only through its port, Singapore. Each way of matching is thus tested
  // apart from the other.
  a->profile.groups = {
      Group{.id = "g1", .kind = "agent", .port = "Elsewhere", .emails = {"ops@agent.example"}},
      Group{.id = "g2", .kind = "agent", .port = "Singapore", .emails = {"sin@local.example"}},
  };
  PortCall c{.port = "Singapore", .agent = "g1"};
  struct Case {
    std::string_view sender, subject;
    bool want;
  };
  // The rows with the subject "x" can match by sender alone, and those from other.example by
  // subject alone.
  const Case cases[] = {
      {"OPS@agent.example", "x", true},      // the call's agent, ignoring case
      {"someone@AGENT.example", "x", true},  // the agent's domain
      {"desk@local.example", "x", true},     // the domain of the port's agent group
      {"a@other.example", "ETA SINGAPORE", true},
      {"a@other.example", "ETA Port Klang", false},
      {"", "x", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sender);
    const MailItem m{.subject = std::string(k.subject), .senderAddr = std::string(k.sender)};
    EXPECT_EQ(portRelated(*a, m, &c), k.want);
  }
  // Without a call nothing is related, even when the subject names a port.
  EXPECT_FALSE(portRelated(*a, MailItem{.subject = "Singapore"}, nullptr));
}

// The report time is the test clock, so moving the clock between reports spaces them out. The
// destination goes into the field "to", and the ETA is set directly rather than worked out from
// distance and speed.
Report noon(std::string id, std::string to, Time eta) {
  return Report{
      .id = std::move(id), .type = "noon", .when = now(), .fields = {{"to", to}}, .eta = eta};
}

TEST_F(PortCallTest, NoonReportsCreateCallsAndFlagETAJumps) {
  // Differs on purpose from the 480 expected below: the call must not simply take over the
  // profile's offset.
  a->profile.tz = 360;
  a->profile.groups = {Group{.id = "g-ph", .kind = "agent", .port = "Port Hedland"}};
  // The blanks and odd capitals must not reach the call, which is stored as "Port Hedland" and
  // linked to the agent group of that port.
  ASSERT_TRUE(addReport(*a, noon("n1", "  port HEDLAND ", may(12, 6))));
  ASSERT_EQ(reportsOf(*a).ports.size(), 1u);
  // This reference holds only while `ports` does not grow. The later reports all name the same
  // port, so they update this call instead of adding one.
  PortCall& c = reportsOf(*a).ports[0];
  EXPECT_EQ(c.port, "Port Hedland");
  EXPECT_EQ(c.tz, 480);
  EXPECT_EQ(c.agent, "g-ph");
  EXPECT_EQ(c.status, "planned");
  EXPECT_EQ(c.created, now());
  EXPECT_EQ(c.eta, may(12, 6));
  // A first ETA has nothing to be compared with, so there is neither a jump nor an advised ETA
  // yet.
  EXPECT_FALSE(c.etaJump);
  EXPECT_FALSE(c.etaAdvised);

  setClock(now().add(hours(1)));
  // 150 minutes after 06:00 is 08:30, more than the 2 hours allowed, so the jump is recorded with
  // both ETAs, the time it was seen and the report that caused it.
  ASSERT_TRUE(addReport(*a, noon("n2", "Port Hedland", may(12, 6).add(minutes(150)))));
  ASSERT_EQ(reportsOf(*a).ports.size(), 1u);
  ASSERT_TRUE(c.etaJump);
  EXPECT_EQ(jsonText(Json(*c.etaJump)),
            R"({"from":"2026-05-12T06:00:00Z","to":"2026-05-12T08:30:00Z",)"
            R"("at":"2026-05-08T07:00:00Z","report":"n2"})");
  ASSERT_TRUE(addReport(*a, noon("n3", "Port Hedland", may(12, 7))));
  EXPECT_FALSE(c.etaJump);  // back within 2 hours of the advised ETA
  EXPECT_EQ(c.etaAdvised, may(12, 6));

  // 11:00 is 5 hours from the advised 06:00, which noon reports have left in place, so the flag
  // comes back.
  ASSERT_TRUE(addReport(*a, noon("n4", "Port Hedland", may(12, 11))));
  EXPECT_TRUE(c.etaJump);
  // An ETA notice advises the new time: 12:00 becomes the base for later comparisons and the jump
  // is cleared, although it lies 6 hours from the old base. Its "hours" value files the report id
  // under the 48-hour notice.
  ASSERT_TRUE(addReport(*a, Report{.id = "e1",
                                   .type = "eta",
                                   .when = now(),
                                   .fields = {{"port", "Port Hedland"}, {"hours", "48"}},
                                   .eta = may(12, 12)}));
  EXPECT_FALSE(c.etaJump);
  EXPECT_EQ(c.etaAdvised, may(12, 12));
  EXPECT_EQ(c.notices, (std::map<std::string, std::string>{{"48", "e1"}}));
  ASSERT_TRUE(
      addReport(*a, Report{.id = "e2",
                           .type = "eta",
                           .when = now(),
                           .fields = {{"port", "Port Hedland"}, {"hours", "24"}, {"revised", "1"}},
                           .eta = may(12, 13)}));
  EXPECT_EQ(c.notices.size(), 1u);  // a revised notice serves no slot
  EXPECT_EQ(c.eta, may(12, 13));

  // A larger jump allowed by the profile.
  a->profile.etaJumpH = 3;
  // 15:00 is 3 hours from the ETA of e1 and 2 from that of e2, so neither exceeds the 3 hours now
  // allowed.
  ASSERT_TRUE(addReport(*a, noon("n5", "Port Hedland", may(12, 15))));
  EXPECT_FALSE(c.etaJump);

  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "portcalls.json"));
}

TEST_F(PortCallTest, ArrivalAndDepartureMoveTheCalls) {
  reportsOf(*a).ports = {call("old", "departed", {}), call("p", "planned", may(9))};
  // Both calls share one port and the departed one stands first, so a look-up by name has to pass
  // over it to reach the planned one.
  reportsOf(*a).ports[0].port = reportsOf(*a).ports[1].port = "Richards Bay";
  ASSERT_TRUE(addReport(
      *a,
      Report{
          .id = "a1", .type = "arrival", .when = may(9, 2), .fields = {{"port", "richards bay"}}}));
  EXPECT_EQ(reportsOf(*a).ports[1].status, "arrived");
  EXPECT_EQ(reportsOf(*a).ports[1].ata, may(9, 2));
  // One departure does two things: it closes the arrived call with the report's time as `atd`, and
  // it opens a call for "nextPort" that takes the report's ETA.
  ASSERT_TRUE(addReport(*a, Report{.id = "d1",
                                   .type = "departure",
                                   .when = may(11),
                                   .fields = {{"port", "Richards Bay"}, {"nextPort", "singapore"}},
                                   .eta = may(25)}));
  EXPECT_EQ(reportsOf(*a).ports[1].status, "departed");
  EXPECT_EQ(reportsOf(*a).ports[1].atd, may(11));
  EXPECT_FALSE(reportsOf(*a).ports[0].atd);  // already departed before
  ASSERT_EQ(reportsOf(*a).ports.size(), 3u);
  EXPECT_EQ(reportsOf(*a).ports[2].port, "Singapore");
  EXPECT_EQ(reportsOf(*a).ports[2].eta, may(25));
  EXPECT_EQ(portByName(*a, "Richards Bay", false), nullptr);  // departed calls are not found
  // A blank name gives null and adds no call, even with the last argument true, as the unchanged
  // count confirms.
  EXPECT_EQ(portByName(*a, "  ", true), nullptr);
  EXPECT_EQ(reportsOf(*a).ports.size(), 3u);
}

// A report whose history or calls the disk does not take (a full disk at either file's fsync)
// is refused, and memory and both files stay as they were; once the disk takes it, it is kept.
TEST_F(PortCallTest, AReportTheDiskRefusesLeavesHistoryAndCallsAsTheFilesHoldThem) {
  const std::filesystem::path data = dir.path() / "data";
  reportsOf(*a).ports = {
      PortCall{.id = "p", .port = "Singapore", .eta = may(20), .status = "planned"}};
  // Puts a first state into both files, so the refused attempts have something to leave unchanged.
  ASSERT_TRUE(addReport(*a, noon("n1", "Singapore", may(20, 2))));
  // A file that cannot be read gives nullopt, which stays distinct from an empty file in the
  // comparisons.
  const auto onDisk = [&](const char* name) -> std::optional<std::string> {
    auto b = readFile((data / name).string());
    return b ? std::optional<std::string>(std::move(*b)) : std::nullopt;
  };
  const Report eta{.id = "e1",
                   .type = "eta",
                   .when = now(),
                   .fields = {{"port", "Singapore"}, {"hours", "48"}},
                   .eta = may(21)};
  // Each file fails in turn, so the test also covers the case where one of the two can be written
  // and the other cannot.
  for (const char* refused : {"reports.json", "portcalls.json"}) {
    SCOPED_TRACE(refused);
    const std::string reports = jsonText(Json(reportsOf(*a).reports));
    const std::string ports = jsonText(Json(reportsOf(*a).ports));
    const auto reportsFile = onDisk("reports.json"), portsFile = onDisk("portcalls.json");
    // The hook sees only a descriptor, so it finds the file's name through /proc. Comparing the
    // beginning of the name also matches one with something appended. If the link cannot be read,
    // the path is empty and nothing is refused.
    setFsyncForTest([&](int fd) {
      std::error_code ec;
      const auto p = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
      return p.filename().string().starts_with(refused) ? ENOSPC : 0;
    });
    const Status st = addReport(*a, eta);
    // Removed before the first ASSERT, which leaves the test on failure: the hook refers to the
    // loop variable `refused` and must not outlive it.
    setFsyncForTest(nullptr);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().code, "write_fail");
    EXPECT_EQ(jsonText(Json(reportsOf(*a).reports)), reports);
    EXPECT_EQ(jsonText(Json(reportsOf(*a).ports)), ports);
    EXPECT_EQ(onDisk("reports.json"), reportsFile);
    EXPECT_EQ(onDisk("portcalls.json"), portsFile);
  }
  // The same report goes in once the disk accepts it, so the refused attempts left no trace of its
  // id. The history then holds n1 and e1.
  ASSERT_TRUE(addReport(*a, eta));
  EXPECT_EQ(reportsOf(*a).reports.size(), 2u);
  EXPECT_EQ(reportsOf(*a).ports[0].eta, may(21));
  EXPECT_NE(onDisk("portcalls.json")->find("e1"), std::string::npos);
}

TEST_F(PortCallTest, NoticePlanMarksTheLatestDueSlot) {
  auto statuses = [&](const PortCall& c) {
    std::vector<std::string> out;
    for (const NoticeSlot& s : noticePlan(*a, &c)) out.push_back(s.status);
    return out;
  };
  // With 30 hours to go, the 24-hour and 12-hour slots still lie ahead. Two slots have passed: the
  // later is due and the earlier counts as missed.
  const Time eta = now().add(hours(30));
  reportsOf(*a).ports = {PortCall{.id = "p", .port = "Singapore", .eta = eta, .status = "planned"}};
  EXPECT_EQ(statuses(reportsOf(*a).ports[0]),
            (std::vector<std::string>{"missed", "due", "planned", "planned"}));

  // The clock goes from 06:00 to 13:00, an hour past the 24-hour slot at 12:00 and 23 hours before
  // the ETA.
  setClock(now().add(hours(7)));  // the 24-hour notice is due now
  ASSERT_TRUE(addReport(*a, Report{.id = "e24",
                                   .type = "eta",
                                   .created = now(),
                                   .when = now(),
                                   .fields = {{"port", "Singapore"}, {"hours", "24"}},
                                   .eta = eta}));
  const PortCall& c = reportsOf(*a).ports[0];
  const auto plan = noticePlan(*a, &c);
  EXPECT_EQ(jsonText(Json(plan[2])),
            R"({"hours":24,"at":"2026-05-08T12:00:00Z","status":"sent","report":"e24",)"
            R"("sentAt":"2026-05-08T13:00:00Z"})");
  EXPECT_EQ(jsonText(Json(plan[3])),
            R"({"hours":12,"at":"2026-05-09T00:00:00Z","status":"planned"})");
  // Eleven hours out the 12-hour slot has passed and becomes the due one. The sent slot stays
  // sent, and the unsent ones before it are missed.
  setClock(eta.add(-hours(11)));
  EXPECT_EQ(statuses(c), (std::vector<std::string>{"missed", "missed", "sent", "due"}));
  // From the ETA itself nothing is due or missed any more: unsent slots read as planned.
  setClock(eta);
  EXPECT_EQ(statuses(c), (std::vector<std::string>{"planned", "planned", "sent", "planned"}));

  // A copy, so the stored call stays planned. At the same 11 hours the arrived call has no due or
  // missed slot, while its sent notice still shows.
  PortCall arrived = c;
  arrived.status = "arrived";
  setClock(eta.add(-hours(11)));
  EXPECT_EQ(statuses(arrived), (std::vector<std::string>{"planned", "planned", "sent", "planned"}));
  EXPECT_TRUE(noticePlan(*a, nullptr).empty());
  // A call without an ETA has no plan. Adding it may move the vector's elements, so `c` must not
  // be used after this line.
  EXPECT_TRUE(noticePlan(*a, &reportsOf(*a).ports.emplace_back()).empty());
}

TEST_F(PortCallTest, ReportsAreCappedNewestFirst) {
  // Fills the history to its limit in the order it is kept, newest first and a minute apart, so r0
  // is the newest and the highest number the oldest.
  for (size_t i = 0; i < kReportsMax; ++i)
    reportsOf(*a).reports.push_back(
        Report{.id = fmt::format("r{}", i), .type = "nor", .when = may(20).add(-minutes(int(i)))});
  // A day older than r0, so it has to be sorted in by its time instead of being put in front.
  ASSERT_TRUE(addReport(*a, Report{.id = "new", .type = "nor", .when = may(19)}));
  ASSERT_EQ(reportsOf(*a).reports.size(), kReportsMax);
  EXPECT_EQ(reportsOf(*a).reports[0].id, "r0");
  EXPECT_EQ(reportsOf(*a).reports.back().id,
            fmt::format("r{}", kReportsMax - 2));  // the oldest went
  ASSERT_TRUE(addReport(*a, Report{.id = "tie", .type = "nor", .when = may(20)}));
  EXPECT_EQ(reportsOf(*a).reports[1].id, "tie");  // after the stored one of the same time
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "reports.json"));
}

}  // namespace
}  // namespace brinmar
