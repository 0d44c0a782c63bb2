/*
 * Tests the automatic set-up from findings to profile, using a fresh App, a mail cache filled by
 * hand and a fixed PC offset. Most tests plant mails with scanned(), add crew, reports or typed
 * edits, and then read autoCandidates() for what was found, or call autoApply() and look at the
 * profile and the AutoRec kept per field. That record links the tests: its value, manual flag and
 * news time decide what is filled, kept, announced or shown by autoHealth(). The AutoGroups and
 * EtaFromOwnMail tests call the pure helpers without an App. Within a test the order of steps
 * matters, because profile, records and cache carry over from one step to the next.
 */
#include "auto/autoset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auto/finders.h"
#include "auto/news.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/settings.h"
#include "core/test_app.h"
#include "crew/crew.h"
#include "mailwork/mailwork_state.h"
#include "platform/log.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// Builds a sent mail from the ship's own address. Two calls with the same subject and time give
// the same id.
MailItem own(std::string subject, std::string body, Time received, std::string to = {}) {
  MailItem m;
  // The id has to be built first, because subject is moved away below.
  m.id = "s" + std::to_string(received.unix()) + subject;
  m.folder = "sent";
  m.subject = std::move(subject);
  m.body = std::move(body);
  m.received = received;
  m.senderAddr = "master@nordicstar.ship";
  m.to = std::move(to);
  return m;
}

// The copies share one id and still count as separate findings: two of them give n == 2 in the
// tests below.
std::vector<MailItem> times(int n, const MailItem& m) { return std::vector<MailItem>(n, m); }

class AutoSet : public FreshAppTest {
 protected:
  // The PC offset is pinned to 60 minutes so that the "pc" fallback does not depend on the machine
  // running the tests.
  void SetUp() override {
    FreshAppTest::SetUp();
    pcWas = pcTZ;
    pcTZ = [] { return 60; };
    setLogSink([this](std::string_view line) { logged.emplace_back(line); });
  }
  // The sink captures this fixture, so it is removed before the fixture goes away. The saved pcTZ
  // goes back as well, since it is shared by the whole process.
  void TearDown() override {
    setLogSink(nullptr);
    pcTZ = pcWas;
    FreshAppTest::TearDown();
  }
  // The cache as a successful scan leaves it.
  void scanned(std::vector<MailItem> sent, std::vector<MailItem> inbox = {}) {
    // Both lists are replaced, not extended, so a second call in a test makes the earlier mails
    // disappear. Raising gen marks the content as new; a planted memo must carry the same number
    // to count as current.
    mailOf(*a).cache.sent = std::move(sent);
    mailOf(*a).cache.inbox = std::move(inbox);
    mailOf(*a).cache.scanned = true;
    mailOf(*a).cache.err.reset();
    mailOf(*a).cache.at = now();
    mailOf(*a).cache.gen++;
  }
  // Saves a profile edit the way a user would. The copy is taken before the edit because
  // autoUserSave() is given the old profile and finds the new one in the App. A failed assertion
  // here leaves only this helper, not the calling test.
  void typed(const std::function<void(Profile&)>& edit) {
    const Profile old = a->profile;
    edit(a->profile);
    ASSERT_TRUE(autoUserSave(*a, old));
  }
  // Counts back from the App clock, so the same argument gives another moment after setClock().
  Time ago(int hours) const { return now().add(-std::chrono::hours(hours)); }
  // Compares whole lines, so an expected text must match the log line exactly and not just be part
  // of it.
  bool wasLogged(std::string_view text) const {
    return std::find(logged.begin(), logged.end(), text) != logged.end();
  }
  // Puts the report at the front, so the list is ordered by call, whatever the when values say.
  // Tests add the older report first to have the newest in front.
  void report(std::string type, Time when, std::map<std::string, std::string> f) {
    Report r;
    r.id = std::to_string(reportsOf(*a).reports.size() + 1);
    r.type = std::move(type);
    r.when = when;
    r.fields = std::move(f);
    reportsOf(*a).reports.insert(reportsOf(*a).reports.begin(), std::move(r));
  }

  // The function that was in pcTZ before SetUp(), kept for TearDown().
  std::function<int()> pcWas;
  std::vector<std::string> logged;
};

// One line yields two findings: the prefix "MV" and, from the capitals, the name "Nordic Star".
const std::string kNoon = "MV NORDIC STAR / Noon report\nAll well.";

// A single mail is no proof of the ship's name; the second identical mail makes both values
// candidates.
TEST_F(AutoSet, VesselAndPrefixNeedTwoFindings) {
  scanned({own("Noon report", kNoon, ago(5))});
  auto c = autoCandidates(*a);
  EXPECT_FALSE(c.contains("vessel"));
  EXPECT_FALSE(c.contains("prefix"));
  scanned(times(2, own("Noon report", kNoon, ago(5))));
  c = autoCandidates(*a);
  EXPECT_EQ(c["vessel"].val, "Nordic Star");
  EXPECT_EQ(c["vessel"].n, 2);
  EXPECT_EQ(c["prefix"].val, "MV");
  EXPECT_EQ(c["prefix"].n, 2);
  ASSERT_TRUE(mailworkOf(*a).detected);  // the detection is kept for the profile routes
  EXPECT_EQ(mailworkOf(*a).detected->vessel, "Nordic Star");
}

// Shows the order of sources for ship's time: a report beats the mail, and the PC is used when
// neither has anything.
TEST_F(AutoSet, ShipsTimeByLongitudeReportsAndPC) {
  struct Case {
    const char* pos;
    const char* want;
  };
  // Fifteen degrees make one hour, rounded to the nearest: 45 W is -3 h or -180 minutes, 172.6 E
  // is 11.51 h and becomes 12 h or 720, and 7.4 E is 0.49 h and becomes 0.
  for (const Case& c : {Case{"12-34.5N 045-00.0W", "-180"}, Case{"12-34.5N 172-36.0E", "720"},
                        Case{"12-34.5N 007-24.0E", "0"}}) {
    SCOPED_TRACE(c.pos);
    scanned({own("Noon report", std::string("Position ") + c.pos, ago(10))});
    auto cand = autoCandidates(*a);
    EXPECT_EQ(cand["tz"].val, c.want);
    EXPECT_EQ(cand["tz"].src, "position");
  }
  // An offset written in the mail is taken as it stands: UTC+3 is 180 minutes.
  scanned({own("Noon report", "LT (UTC+3)", ago(10))});
  EXPECT_EQ(autoCandidates(*a)["tz"].val, "180");
  // The mail still says 180, so 240 can only come from this report. The newer one without an
  // offset must be passed over and not end the search.
  report("noon", ago(30), {{"tz", "240"}});
  report("noon", ago(2), {});  // newer, but states no offset
  EXPECT_EQ(autoCandidates(*a)["tz"].val, "240");
  EXPECT_EQ(autoCandidates(*a)["tz"].src, "reports");

  // With reports and mail both gone, the 60 from SetUp() is left.
  reportsOf(*a).reports.clear();
  mailOf(*a).cache = MailCache{};
  const auto pc = autoCandidates(*a);
  EXPECT_EQ(pc.at("tz").val, "60");
  EXPECT_EQ(pc.at("tz").src, "pc");
}

// The crew list outranks mail signatures for the Master's name, and a signature is kept only while
// it fits that name.
TEST_F(AutoSet, CrewMasterReplacesTheMailsAndDropsAForeignSignature) {
  const std::string sig = "Thanks.\n\nBest regards,\nCapt. John Smith\nMaster, MV Nordic Star";
  scanned(times(2, own("Noon report", sig, ago(3))));
  EXPECT_EQ(autoCandidates(*a)["master"].val, "John Smith");
  EXPECT_TRUE(autoCandidates(*a).contains("signature"));

  // The name now comes from the crew list, but SMITH still matches the signature's "John Smith"
  // despite the capitals.
  crewOf(*a).crew = {CrewMember{.family = "SMITH", .given = "JOHN", .rank = "Master"}};
  auto c = autoCandidates(*a);
  EXPECT_EQ(c["master"].src, "crew");
  EXPECT_TRUE(c.contains("signature"));  // it holds the crew Master's last word

  // After a change of Master the mails still carry Smith's signature. It must be dropped, or the
  // new Master's mails would be signed with the old name. Capitals in the list become "Petr
  // Ivanov", given name first.
  crewOf(*a).crew = {CrewMember{.family = "IVANOV", .given = "PETR", .rank = "Master"}};
  c = autoCandidates(*a);
  EXPECT_EQ(c["master"].val, "Petr Ivanov");
  EXPECT_FALSE(c.contains("signature"));
}

// Derived values follow the profile when it has a value and the mail when it has none.
TEST_F(AutoSet, FlagAndPrioritySendersFollowTheSettingsTheyComeFrom) {
  scanned({own("Noon report", "Call sign: 9V1234", ago(3))});
  EXPECT_EQ(autoCandidates(*a)["flag"].val, "Singapore");
  // The mail still says 9V1234, which gives Singapore. The typed call sign 3FAB7 wins and gives
  // Panama; its record is marked manual, as a user's save would leave it.
  a->profile.callSign = "3FAB7";
  autoOf(*a).autoData.fields["callSign"] = AutoRec{.value = "3FAB7", .manual = true};
  EXPECT_EQ(autoCandidates(*a)["flag"].val, "Panama");

  a->profile.groups = {
      Group{.kind = "company", .emails = {"ops@blue-ocean.gr", "DPA@Blue-Ocean.gr"}},
      Group{.kind = "charterer", .name = "Cargo", .emails = {"chartering@akro.com"}},
      Group{.kind = "technical", .emails = {"supt@tech-ocean.gr"}},
  };
  // Only company and charterer groups count, so tech-ocean.gr is missing. The two spellings of
  // blue-ocean.gr fold into one domain, and the list is sorted, which puts akro.com first although
  // its group comes second.
  const AutoCand p = autoCandidates(*a)["prioritySenders"];
  EXPECT_EQ(p.src, "derived");
  EXPECT_EQ(p.list, (std::vector<std::string>{"akro.com", "blue-ocean.gr"}));
  EXPECT_EQ(p.val, "akro.com,blue-ocean.gr");
}

TEST_F(AutoSet, AFailedScanGivesNoMailCandidates) {
  scanned(times(3, own("Noon report", kNoon + "\nLT (UTC+3)\nIMO 9074729", ago(3))));
  // The mails stay in the cache and only the error is added, so this proves that the error alone
  // shuts out the mail. Crew, PC offset and the flag from the profile's call sign do not need a
  // scan and remain.
  mailOf(*a).cache.err = BErr{.code = "com_error"};
  crewOf(*a).crew = {CrewMember{.family = "Smith", .given = "John", .rank = "Master"}};
  a->profile.callSign = "9V1234";
  const auto c = autoCandidates(*a);
  EXPECT_FALSE(c.contains("vessel"));
  EXPECT_FALSE(c.contains("imo"));
  EXPECT_EQ(c.at("master").src, "crew");
  EXPECT_EQ(c.at("tz").src, "pc");
  EXPECT_EQ(c.at("flag").val, "Singapore");
}

// Covers what makes two groups the same. An agent is matched by name and port, ignoring case and
// repeated spaces; a technical group is matched although its name differs.
TEST(AutoGroups, MergeByIdentityUpToEightAddresses) {
  const std::vector<Group> old = {
      Group{.id = "1",
            .kind = "agent",
            .name = "Seas Agency",
            .port = "Rotterdam",
            .emails = {"ops@seas.nl"}},
      Group{.id = "2", .kind = "technical", .name = "Tech", .emails = {"a@t.gr"}},
      Group{.id = "3", .kind = "other", .name = "Crewing", .emails = {"c@x.ph"}},
      Group{.id = "4", .kind = "other", .name = " crewing ", .emails = {}},
  };
  const std::vector<Group> found = {
      Group{.kind = "agent",
            .name = "SEAS  agency",
            .port = "rotterdam",
            .emails = {"OPS@seas.nl", "24h@seas.nl"}},
      Group{.kind = "technical",
            .name = "Superintendents",
            .emails = {"b@t.gr", "c@t.gr", "d@t.gr", "e@t.gr", "f@t.gr", "g@t.gr", "h@t.gr",
                       "i@t.gr"}},
      Group{.kind = "agent", .name = "Seas Agency", .port = "Antwerp", .emails = {"x@seas.be"}},
  };
  const std::vector<Group> got = mergeGroups(old, found);
  ASSERT_EQ(got.size(), 5u);  // both old crewing groups stay; Antwerp's agent is new
  EXPECT_EQ(got[0].emails, (std::vector<std::string>{"ops@seas.nl", "24h@seas.nl"}));
  EXPECT_EQ(got[1].emails.size(), 8u);  // stops growing at 8
  EXPECT_EQ(got[1].emails.back(), "h@t.gr");
  EXPECT_TRUE(got[3].emails.empty());
  EXPECT_EQ(got[4].port, "Antwerp");

  // The signature must not depend on order or spelling: addresses are trimmed, lowered and sorted,
  // and so are the group lines, so agent comes before company. The company's name is left out, and
  // a group with only blank addresses gives no line.
  EXPECT_EQ(groupsSig({Group{.kind = "company", .name = "Blue", .emails = {" B@x.gr", "a@x.gr"}},
                       Group{.kind = "agent",
                             .name = "Seas  Agency",
                             .port = "Rotterdam",
                             .emails = {"ops@seas.nl"}},
                       Group{.kind = "other", .name = "Empty", .emails = {" "}}}),
            "agent|seas agency|rotterdam|ops@seas.nl\ncompany|||a@x.gr,b@x.gr");
}

// Checks that autoCandidates() filters group addresses itself, even when the stored detection
// already contains a wrong one.
TEST_F(AutoSet, AGroupAddressNotInOwnSentMailIsOnlyProposed) {
  scanned({own("Noon report", "x", ago(3), "Ops <ops@blue-ocean.gr>")});
  AutoMailMemo m = autoMailMemo({}, mailOf(*a).cache.sent, {});
  // The memo must carry the cache's gen, otherwise it would count as stale and the planted groups
  // would not be used.
  m.gen = mailOf(*a).cache.gen;
  m.det.groups = {Group{.kind = "company", .emails = {"ops@blue-ocean.gr", "ops@blue-0cean.gr"}}};
  autoOf(*a).autoData.memo = m;  // as a detection vouching for a look-alike would leave it
  const auto c = autoCandidates(*a);
  ASSERT_EQ(c.at("groups").groups.size(), 1u);
  // The second address has a zero in place of the letter o and is in no sent mail. It is dropped,
  // and the log counts it as one proposed.
  EXPECT_EQ(c.at("groups").groups[0].emails, std::vector<std::string>{"ops@blue-ocean.gr"});
  EXPECT_TRUE(wasLogged("auto: groups +1 proposed"));
}

TEST(AutoGroups, OnlyAddressesOfOwnSentMailAreTaken) {
  const std::vector<Group> found = {
      Group{.kind = "company", .emails = {"ops@blue-ocean.gr", "ops@blue-oceans.gr"}},
      Group{.kind = "agent", .name = "Fake", .emails = {"agent@fake.nl"}},
  };
  // Counts addresses and not groups: blue-oceans.gr and the one of Fake make 2. Fake has no
  // address left, so the whole group is dropped.
  int left = 0;
  const auto got = ownAddrsOnly(found, {"ops@blue-ocean.gr"}, left);
  EXPECT_EQ(left, 2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].emails, (std::vector<std::string>{"ops@blue-ocean.gr"}));
}

// Follows one field through its states: filled by the program, typed over, cleared and typed back.
TEST_F(AutoSet, ApplyFillsWhatIsEmptyAndKeepsWhatTheUserTyped) {
  scanned(times(3, own("Noon report", kNoon, ago(5))));
  EXPECT_EQ(autoApply(*a), true);
  EXPECT_EQ(a->profile.vessel, "Nordic Star");
  EXPECT_TRUE(wasLogged("auto: vessel set from mail"));
  const AutoRec& v = autoOf(*a).autoData.fields.at("vessel");
  EXPECT_FALSE(v.manual);
  EXPECT_EQ(v.source, "mail");
  EXPECT_EQ(v.n, 3);
  EXPECT_FALSE(v.news);  // set-up is not finished

  // The record is on disk and is read back by a new process.
  auto b = newApp();
  EXPECT_EQ(autod(*b).fields.at("vessel").value, "Nordic Star");

  // The mails now also carry an IMO number, while the name in them stays the same.
  const MailItem imo = own("Noon report", kNoon + "\nIMO 9074729", ago(4));
  scanned(times(3, imo));
  ASSERT_TRUE(autoApply(*a));
  EXPECT_EQ(a->profile.imo, "9074729");
  typed([](Profile& p) { p.imo = "9321483"; });
  EXPECT_TRUE(autoOf(*a).autoData.fields.at("imo").manual);
  ASSERT_TRUE(autoApply(*a));
  EXPECT_EQ(a->profile.imo, "9321483");  // never over what the user typed
  // Clearing the field gives it back to the program: the record is erased, so the next autoApply()
  // fills in 9074729 again as an automatic value.
  typed([](Profile& p) { p.imo = ""; });
  EXPECT_FALSE(autoOf(*a).autoData.fields.contains("imo"));
  ASSERT_TRUE(autoApply(*a));
  EXPECT_EQ(a->profile.imo, "9074729");
  EXPECT_FALSE(autoOf(*a).autoData.fields.at("imo").manual);
  typed([](Profile& p) { p.imo = "9321483"; });
  typed([](Profile& p) { p.imo = "9074729"; });  // back to the found value: automatic again
  EXPECT_FALSE(autoOf(*a).autoData.fields.at("imo").manual);
}

// Once set-up is done, a changed value is still applied, but its record gets a news time that
// autoNews() turns into an item.
TEST_F(AutoSet, ChangesAfterSetUpAreAnnouncedUntilTheUserTakesOver) {
  scanned(times(2, own("Noon report", "Call sign: 9V1234", ago(5))));
  ASSERT_TRUE(autoApply(*a));
  EXPECT_EQ(a->profile.callSign, "9V1234");
  a->profile.setupDone = true;
  // Moving the clock gives the change a time of its own, which is checked in the record and in the
  // news id.
  setClock(now().add(std::chrono::hours(1)));
  scanned(times(2, own("Noon report", "Call sign: 9V5678", ago(1))));
  EXPECT_EQ(autoApply(*a), true);
  EXPECT_EQ(a->profile.callSign, "9V5678");
  const AutoRec& r = autoOf(*a).autoData.fields.at("callSign");
  ASSERT_TRUE(r.news);
  EXPECT_EQ(*r.news, now());

  // Titles are made in the language set at the time of the call, so English must be back before
  // the texts below are compared.
  setUILang("ru");
  EXPECT_EQ(autoNews(*a).at(0).title, "Позывной");
  setUILang("en");
  const std::vector<NewsItem> news = autoNews(*a);
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].id, "auto:callSign:" + std::to_string(now().unix()));
  EXPECT_EQ(news[0].tab, "ship");
  EXPECT_EQ(news[0].href, "#/settings?tab=ship");
  EXPECT_EQ(news[0].title, "Call sign");
  EXPECT_EQ(news[0].sub, "from e-mails");
  // A typed value makes the field the user's, and its announcement goes away at once.
  typed([](Profile& p) { p.callSign = "9V0001"; });
  EXPECT_TRUE(autoNews(*a).empty());
}

TEST_F(AutoSet, DefaultPrefixFollowsTheMailUnlessTheVesselIsTheUsers) {
  scanned(times(2, own("Noon report", "MT NORDIC STAR / Noon report", ago(5))));
  ASSERT_TRUE(autoApply(*a));
  EXPECT_EQ(a->profile.prefix, "MT");

  // Starts again with an empty profile and record while the cached mails still say MT. Since the
  // user now types the vessel, the default prefix MV stays.
  a->profile = defaultProfile();
  autoOf(*a).autoData = AutoData{.loaded = true};
  typed([](Profile& p) { p.vessel = "Nordic Star"; });
  ASSERT_TRUE(autoApply(*a));
  EXPECT_EQ(a->profile.prefix, "MV");
}

TEST_F(AutoSet, ShipsTimeAfterSetUpIsOnlyRecorded) {
  a->profile.setupDone = true;
  a->profile.tz = 120;
  report("noon", ago(3), {{"tz", "180"}});
  EXPECT_EQ(autoApply(*a), false);
  EXPECT_EQ(a->profile.tz, 120);
  // The record keeps the program's own finding, 180, beside the user's 120, and is marked manual.
  // The profile's value is not copied into it.
  const AutoRec& r = autoOf(*a).autoData.fields.at("tz");
  EXPECT_EQ(r.value, "180");
  EXPECT_TRUE(r.manual);

  // The checklist shows the user's offset as manual with the program's own finding.
  const AutoHealth h = autoHealth(*a);
  // The index is the item's place in the checklist; checking the key as well shows at once when
  // the order has changed. The finding of 180 minutes is shown as UTC+3.
  const AutoItem& tz = h.items[8];
  EXPECT_EQ(tz.key, "tz");
  EXPECT_EQ(tz.state, "manual");
  EXPECT_EQ(tz.found, "UTC+3");
  EXPECT_EQ(tz.source, "reports");
}

// With no mail, crew or reports, only the six fields that nothing can supply are in need. first
// points to the earliest of them in list order.
TEST_F(AutoSet, ChecklistOfANewDataFolder) {
  const AutoHealth h = autoHealth(*a);
  EXPECT_EQ(h.items.size(), 32u);
  EXPECT_EQ(h.total, 32);
  std::vector<std::string> need;
  int defaults = 0;
  for (const AutoItem& it : h.items) {
    if (it.state == "need") need.push_back(it.key);
    if (it.state == "default") ++defaults;
  }
  EXPECT_EQ(need,
            (std::vector<std::string>{"vessel", "imo", "callSign", "flag", "master", "groups"}));
  EXPECT_EQ(h.need, 6);
  // Defaults count as settled, so autoN is the found items plus the default ones.
  EXPECT_EQ(h.autoN, h.found + defaults);
  ASSERT_TRUE(h.first);
  EXPECT_EQ(h.first->key, "vessel");
  EXPECT_FALSE(h.scanned);
  EXPECT_EQ(h.items[11].key, "account");
  EXPECT_EQ(h.items[11].state, "auto");
  EXPECT_EQ(h.items[11].source, "outlook");
  EXPECT_EQ(h.items[31].key, "dataDir");

  a->profile.imo = "9321483";
  a->profile.groups = {Group{.kind = "company", .emails = {"ops@blue.gr"}}};
  // A manual record whose value differs from the profile: the checklist shows the state as manual
  // and offers the recorded finding next to it.
  autoOf(*a).autoData.fields["imo"] = AutoRec{.value = "9074729", .source = "mail", .manual = true};
  autoOf(*a).autoData.fields["groups"] =
      AutoRec{.value = "company|||x@y.gr", .source = "mail", .manual = true};
  const AutoHealth m = autoHealth(*a);
  EXPECT_EQ(m.items[2].state, "manual");
  EXPECT_EQ(m.items[2].found, "9074729");
  EXPECT_EQ(m.items[2].source, "mail");
  EXPECT_EQ(m.items[9].state, "manual");
  EXPECT_EQ(m.items[9].found, "");  // groups never show a finding

  // An agent group alone does not fill the item, since a company address is wanted. The manual
  // record is what keeps it from need, and erasing that record turns it to need.
  a->profile.groups = {Group{.kind = "agent", .emails = {"a@agent.nl"}}};
  EXPECT_EQ(autoHealth(*a).items[9].state, "manual");  // no company address, but the user's
  autoOf(*a).autoData.fields.erase("groups");
  EXPECT_EQ(autoHealth(*a).items[9].state, "need");
}

// A port call is made from the ship's own ETA notice, once. Here 14:00 LT at offset 60 is 13:00
// UTC.
TEST_F(AutoSet, PortCallFromTheOwnETANotice) {
  setClock(Time::fromCivil(2025, 3, 1, 10, 0));
  a->profile.tz = 60;
  const std::string body = "Dear all,\nPlease be advised ETA 05 Mar 2025 14:00 LT\nBest regards";
  const MailItem notice = own("ETA Rotterdam 05/03 1400", body, ago(2));
  scanned({own("Noon report", "x", ago(30)), notice});
  EXPECT_EQ(autoApply(*a), true);
  ASSERT_EQ(reportsOf(*a).ports.size(), 1u);
  const PortCall& c = reportsOf(*a).ports[0];
  EXPECT_EQ(c.port, "Rotterdam");
  ASSERT_TRUE(c.eta);
  EXPECT_EQ(*c.eta, Time::fromCivil(2025, 3, 5, 14, 0, 0, 0, 60));
  EXPECT_EQ(c.notes, "From your e-mail “ETA Rotterdam 05/03 1400” — check the ETA.");
  EXPECT_TRUE(wasLogged("auto: port call created from own ETA notice"));
  EXPECT_TRUE(autoOf(*a).autoData.portSeeded);

  reportsOf(*a).ports.clear();  // the user deletes it: it is not made again
  ASSERT_TRUE(autoApply(*a));
  EXPECT_TRUE(reportsOf(*a).ports.empty());

  // call says whether a port call is expected at all, and eta whether it has a time. An old notice
  // gives no call; a recent one with an unusable date still gives the port, with the ETA left
  // open.
  struct Case {
    const char* what;
    int daysAgo;
    const char* body;
    bool call, eta;
  };
  const Case cases[] = {
      {"25 days old", 25, "ETA 05 Mar 2025 14:00", false, false},
      {"70 days after receipt", 2, "ETA 10 May 2025 14:00", true, false},
      {"an impossible day", 2, "ETA 31 Feb 2025 10:00 LT", true, false},
      {"Singapore Roads", 1, "ETA 3rd ...", true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reportsOf(*a).ports.clear();
    // The flag set by the previous case would stop the next one from making a call.
    autoOf(*a).autoData.portSeeded = false;
    const std::string subject =
        std::string(k.what) == "Singapore Roads" ? "ETA Singapore Roads" : "ETA Rotterdam";
    scanned({own(subject, k.body, ago(24 * k.daysAgo))});
    ASSERT_TRUE(autoApply(*a));
    ASSERT_EQ(reportsOf(*a).ports.size(), k.call ? 1u : 0u);
    // The check needs the guard because the list is empty when no call is expected.
    if (k.call) EXPECT_EQ(reportsOf(*a).ports[0].eta.has_value(), k.eta);
  }
  // Reads what the last case left behind, so Singapore Roads must stay at the end; "Roads" is not
  // part of the port name.
  EXPECT_EQ(reportsOf(*a).ports[0].port, "Singapore");
}

// Dates without a year are read against the received time, 28 December 2025, so 02-Jan falls in
// 2026.
TEST(EtaFromOwnMail, ReadsDayMonthYearTimeAndZone) {
  MailItem m;
  m.received = Time::fromCivil(2025, 12, 28, 8, 0);
  struct Case {
    const char* body;
    std::optional<Time> want;
  };
  const Case cases[] = {
      {"ETA 05 Mar 2025 14:00 LT", std::nullopt},                   // beyond 60 days
      {"ETA: 02-Jan 0600 UTC", Time::fromCivil(2026, 1, 2, 6, 0)},  // no year: the next one
      {"our eta Rotterdam 30 December at 22:30", Time::fromCivil(2025, 12, 30, 22, 30, 0, 0, 180)},
      {"ETA 29 Feb 1200", std::nullopt},  // 2025 has no 29 Feb
      {"ETA 31 Dec 24:00", std::nullopt},
      {"no estimate", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    m.body = c.body;
    // 180 is the ship's offset, used when the text names no zone: 22:30 on 30 December is 19:30
    // UTC. The line with UTC ignores it.
    EXPECT_EQ(etaFromOwnMail(m, 180), c.want);
  }
}

// A suggestion needs finished set-up, a report with another offset than the profile's, and a
// recent one: 20 hours old is accepted, 40 is not.
TEST_F(AutoSet, TimeZoneSuggestionFromARecentReport) {
  a->profile.tz = 180;
  report("noon", ago(20), {{"tz", "240"}});
  EXPECT_FALSE(tzSuggest(*a));  // set-up not finished
  a->profile.setupDone = true;
  const auto s = tzSuggest(*a);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->tz, 240);
  EXPECT_EQ(s->cur, 180);
  EXPECT_EQ(s->why, "report");
  reportsOf(*a).reports[0].when = ago(40);
  EXPECT_FALSE(tzSuggest(*a));
}

}  // namespace
}  // namespace brinmar
