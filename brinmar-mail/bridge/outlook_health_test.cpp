/*
 * Runs the Outlook bridge against a simulated mailbox and checks its health report, its saving of
 * large attachments and its diagnostic steps. A typical test builds a SimMailbox, passes it to
 * start, calls the bridge, then compares the result with what is left in the simulator and on
 * disk. State outlives a single call: the bridge keeps guard, read and set under bridge->mu, and
 * the simulator keeps a list of recorded calls. Simulator settings such as close or
 * refuseBodyWrites come after start, because they act on the mailbox just loaded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "bridge/outlook_fixture.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// The size is set on its own and has nothing to do with the attachment's 100 bytes, so a test can
// rank a 5,000,000-byte mail without holding that much data.
com::SimItem sized(std::string id, int64_t size, com::Date received, bool withAttachment = true) {
  com::SimItem it = simMail(std::move(id), received, "Big mail");
  it.size = size;
  it.recipients = {{.name = "Agent", .address = "agent@port.example"}};
  if (withAttachment) it.attachments = {{.fileName = "scan.pdf", .data = std::string(100, 's')}};
  return it;
}

std::vector<std::string> bigIds(const std::vector<BigItem>& v) {
  std::vector<std::string> out;
  for (const auto& b : v) out.push_back(b.id);
  return out;
}

// Both builders make a new mailbox on each call, so a test that changes its mail does not affect
// another. healthBox is laid out for ranking and data files, stripBox for attachment sizes close
// to the limit.
class OutlookHealthTest : public OutlookTest {
 protected:
  TestDir dir;

  com::SimMailbox healthBox() {
    com::SimMailbox box;
    com::SimStore st{.storeId = "S1", .displayName = "Mailbox"};
    // The health report is expected to give this file's real size, so its 1,024 bytes must be on
    // disk; the temporary stream is closed at the end of the statement. The upper-case extension
    // must still come out as kind "ost".
    std::ofstream((dir / "ship.OST").string()) << std::string(1024, 'o');
    st.filePath = (dir / "ship.OST").string();
    auto& outbox = st.folders[com::kFolderOutbox] = {.entryId = "F-OUT", .name = "Outbox"};
    com::SimItem o1 = sized("o1", 1'000'000, com::kNoneDate);
    // An unsent mail has no received date, so this creation time is what the report has to show.
    o1.created = {2026, 3, 9, 10, 0, 0};
    outbox.items.push_back(o1);
    outbox.items.push_back(sized("o2", 2000, com::kNoneDate, false));

    // 300 large mails, largest first: only the first 200 are looked at, and of
    // those only i5, i50 and i150 are younger than two years.
    auto& inbox = st.folders[com::kFolderInbox] = {.entryId = "F-IN", .name = "Inbox"};
    for (int i = 0; i < 300; ++i) {
      const bool young = i == 5 || i == 50 || i == 150 || i == 250;
      // Sizes fall from 3,000,000 for i0 by 10,000 a step: i5 has 2,950,000, i150 has 1,500,000
      // and i250 has 500,000. i250 is young and larger than s2, so only its place past the first
      // 200 keeps it out of the result.
      inbox.items.push_back(sized("i" + std::to_string(i), (300 - i) * 10'000,
                                  young ? com::Date{2026, 2, 1} : com::Date{2024, 3, 9}));
    }
    inbox.items.push_back(sized("huge", 90'000'000, {2026, 3, 1}, false));  // no attachment
    auto& sent = st.folders[com::kFolderSent] = {.entryId = "F-SENT", .name = "Sent Items"};
    // s1 outranks every inbox mail that qualifies and s2 comes last, so the expected order shows
    // both folders merged into one ranking. s3 is larger than either but has no attachment.
    sent.items.push_back(sized("s1", 5'000'000, {2026, 3, 2}));
    sent.items.push_back(sized("s2", 20'000, {2026, 3, 3}));
    sent.items.push_back(sized("s3", 80'000'000, {2026, 3, 4}, false));
    box.stores.push_back(std::move(st));
    // The file name holds two dots and an upper-case ending: only the last part may decide the
    // kind, which is expected as "pst".
    box.stores.push_back(
        {.storeId = "S2",
         .displayName = "Archive",
         .filePath = "C:\\Users\\master\\Documents\\Outlook Files\\old.Archive.PST"});
    box.stores.push_back({.storeId = "S3", .displayName = "Public folders"});
    return box;
  }

  com::SimMailbox stripBox() {
    com::SimMailbox box;
    com::SimStore st{.storeId = "S1", .displayName = "Mailbox"};
    auto& inbox = st.folders[com::kFolderInbox] = {.entryId = "F-IN", .name = "Inbox"};
    com::SimItem m = simMail("photo", {2026, 3, 9});
    // 40 * 1024 is 40,960 bytes, which stays in the mail; 2,097,152 is exactly 2 * 1024 * 1024, so
    // the note has to read 2.0 MB.
    m.attachments = {{.fileName = "offer.pdf", .data = std::string(40 * 1024, 'p')},
                     {.fileName = "photo.jpg", .data = std::string(2'097'152, 'j')}};
    inbox.items.push_back(m);
    com::SimItem twins = simMail("twins", {2026, 3, 9});
    // The two scan.pdf files differ in length so that the saved copies can be told apart. sig.png
    // is one byte short of 50 * 1024 = 51,200 and stays; Fwd.msg is larger than both scans but
    // stays because of its type.
    twins.attachments = {{.fileName = "scan.pdf", .data = std::string(60'000, '1')},
                         {.fileName = "sig.png", .data = std::string(51'199, 'g')},
                         {.fileName = "scan.pdf", .data = std::string(70'000, '2')},
                         {.fileName = "Fwd.msg", .data = std::string(90'000, 'm'), .type = 5}};
    inbox.items.push_back(twins);
    com::SimItem small = simMail("small", {2026, 3, 9});
    small.attachments = {{.fileName = "a.pdf", .data = std::string(51'199, 'a')}};
    inbox.items.push_back(small);
    com::SimItem html = simMail("html", {2026, 3, 9});
    html.bodyFormat = 2;
    html.html = "<html><body><p>Plans attached.</p></body></html>";
    html.attachments = {{.fileName = "plan.dwg", .data = std::string(100'000, 'd')}};
    inbox.items.push_back(html);
    box.stores.push_back(std::move(st));
    return box;
  }
};

TEST_F(OutlookHealthTest, HealthListsOutboxLargestAndDataFiles) {
  start(healthBox());
  auto h = bridge->Health(6);
  ASSERT_TRUE(h) << h.error().text();
  ASSERT_EQ(h->outbox.size(), 2u);
  const BigItem& o = h->outbox[0];
  EXPECT_EQ(o.id, "o1");
  EXPECT_EQ(o.folder, "outbox");
  EXPECT_EQ(o.store, "");
  EXPECT_EQ(o.who, "Agent");
  EXPECT_EQ(formatRFC3339(o.when), "2026-03-09T10:00:00Z");  // created, not received
  EXPECT_EQ(o.size, 1'000'000);
  ASSERT_EQ(o.attach.size(), 1u);
  EXPECT_EQ(o.attach[0].name, "scan.pdf");
  EXPECT_EQ(o.attach[0].size, 100);
  EXPECT_TRUE(h->outbox[1].attach.empty());  // the Outbox lists mails without attachments too
  EXPECT_EQ(Json(h->outbox[1])["attach"], Json::array());

  EXPECT_EQ(bigIds(h->largest), (std::vector<std::string>{"s1", "i5", "i50", "i150", "s2"}));
  EXPECT_EQ(h->largest[0].folder, "sent");
  EXPECT_EQ(h->largest[0].who, "Agent");  // the To text
  EXPECT_EQ(h->largest[1].folder, "inbox");
  EXPECT_EQ(h->largest[1].store, "S1");
  EXPECT_EQ(h->largest[1].who, "Agent");  // the sender

  ASSERT_EQ(h->stores.size(), 3u);
  EXPECT_EQ(h->stores[0].name, "Mailbox");
  EXPECT_EQ(h->stores[0].kind, "ost");
  EXPECT_EQ(h->stores[0].size, 1024);
  EXPECT_EQ(h->stores[1].kind, "pst");
  EXPECT_EQ(h->stores[1].size, 0);  // not on this disk
  EXPECT_EQ(h->stores[2].kind, "");
  EXPECT_EQ(h->stores[2].path, "");

  auto two = bridge->Health(2);
  ASSERT_TRUE(two);
  EXPECT_THAT(bigIds(two->largest), ElementsAre("s1", "i5"));
  // Zero does not mean an empty list: the fallback limit is above five, so all five qualifying
  // mails come back.
  auto fallback = bridge->Health(0);  // 12
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->largest.size(), 5u);

  {
    // The lock ends with this block, before Health is called, because the bridge's own jobs take
    // the same mutex to read or set guard.
    std::lock_guard lock(bridge->mu);
    bridge->guard = "denied";
  }
  // Without this, SenderName calls recorded by the earlier Health runs would still be listed and
  // the last check would fail.
  sim->clearCalls();
  auto denied = bridge->Health(6);
  ASSERT_TRUE(denied);
  EXPECT_EQ(denied->largest.size(), 5u);
  EXPECT_EQ(denied->largest[1].who, "");
  EXPECT_THAT(sim->calls(), ::testing::Not(::testing::Contains("SenderName")));
}

TEST_F(OutlookHealthTest, HealthFailsOnlyAsAWhole) {
  com::SimMailbox box = healthBox();
  // A store without these folders loses only their entries: outbox is empty, and largest still
  // holds i5, i50 and i150.
  box.stores[0].folders.erase(com::kFolderOutbox);
  box.stores[0].folders.erase(com::kFolderSent);
  start(box);
  auto h = bridge->Health(6);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->outbox.empty());
  EXPECT_EQ(h->largest.size(), 3u);
  EXPECT_EQ(Json(*h)["outbox"], Json::array());

  sim->close();
  sim->setInstalled(false);
  auto none = bridge->Health(6);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, "com_notrunning");
}

TEST_F(OutlookHealthTest, StripSavesLargeAttachmentsAndNotesThem) {
  start(stripBox());
  const std::string out = (dir / "2026-03-10 Photos").string();
  auto r = bridge->StripAttachments("photo", "S1", out);
  ASSERT_TRUE(r) << r.error().text();
  const std::string saved = (fs::path(out) / "photo.jpg").string();
  EXPECT_THAT(*r, ElementsAre(saved));
  EXPECT_EQ(fs::file_size(saved), 2'097'152u);
  auto mail = sim->find("photo");
  ASSERT_TRUE(mail);
  ASSERT_EQ(mail->attachments.size(), 1u);
  EXPECT_EQ(mail->attachments[0].fileName, "offer.pdf");
  // The note goes in front of the old text with CR LF line ends, and the original "Hello" follows
  // after a blank line.
  EXPECT_EQ(mail->body,
            "[Brinmar Mail] Attachments were saved to disk to reduce the mailbox size:\r\n  " +
                saved + "  (2.0 MB)\r\n\r\nHello");

  auto html = bridge->StripAttachments("html", "", out);
  ASSERT_TRUE(html);
  mail = sim->find("html");
  EXPECT_TRUE(mail->attachments.empty());
  const size_t note = mail->html.find("[Brinmar Mail] Attachments were saved");
  ASSERT_NE(note, std::string::npos);
  EXPECT_LT(note, mail->html.find("Plans attached."));
}

TEST_F(OutlookHealthTest, StripNeverOverwritesAndKeepsSameNames) {
  struct Case {
    std::string name;
    bool existing;
    std::vector<std::string> want;
  };
  // In a fresh folder the first file keeps its plain name and its twin gets (2). With scan.pdf
  // already taken, the same two files move on to (2) and (3).
  const Case cases[] = {
      {"fresh folder", false, {"scan.pdf", "scan (2).pdf"}},
      {"a file of that name is there", true, {"scan (2).pdf", "scan (3).pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(stripBox());
    const fs::path out = dir / c.name;
    fs::create_directories(out);
    if (c.existing) std::ofstream((out / "scan.pdf").string()) << "mine";
    auto r = bridge->StripAttachments("twins", "S1", out.string());
    ASSERT_TRUE(r) << r.error().text();
    std::vector<std::string> names;
    for (const auto& p : *r) names.push_back(fs::path(p).filename().string());
    EXPECT_EQ(names, c.want);
    // 70,000 bytes belong to the second twin, so this shows that names are given out in the mail's
    // own attachment order.
    EXPECT_EQ(fs::file_size(out / c.want[1]), 70'000u);
    if (c.existing) {
      std::ifstream in((out / "scan.pdf").string());
      std::string kept((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(kept, "mine");
    }
    auto mail = sim->find("twins");
    ASSERT_EQ(mail->attachments.size(), 2u);  // the small one and the embedded mail stay
    EXPECT_EQ(mail->attachments[0].fileName, "sig.png");
    EXPECT_EQ(mail->attachments[1].fileName, "Fwd.msg");
  }
}

TEST_F(OutlookHealthTest, StripFailuresLeaveTheMailAsItWas) {
  struct Case {
    std::string name, id;
    std::function<void()> setup;
    std::string code;
  };
  // The cases fail at different stages: finding the mail, choosing attachments, saving them,
  // reading the body or writing the note. Whatever the stage, the mail must keep its attachments
  // and text, even if a copy has already reached the disk.
  const Case cases[] = {
      {"nothing large enough", "small", [] {}, "nothing_to_strip"},
      {"mail deleted", "gone", [] {}, "item_gone"},
      {"note refused", "photo", [&] { sim->refuseBodyWrites(true); }, "write_fail"},
      {"body unreadable", "photo", [&] { sim->denyProtected(true); }, "com_denied"},
      {"save refused", "photo",
       [&] { sim->failCall("SaveAsFile", com::ComError::raised(com::kAccessDenied, "no")); },
       "com_denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(stripBox());
    c.setup();
    const fs::path out = dir / c.name;
    auto r = bridge->StripAttachments(c.id, "S1", out.string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, c.code);
    // The id "gone" is in no folder, so find yields nothing and that case skips the comparison.
    // For the others a newly built stripBox serves as the untouched reference.
    if (auto mail = sim->find(c.id)) {
      auto before = stripBox();
      for (const auto& it : before.stores[0].folders[com::kFolderInbox].items) {
        if (it.entryId != c.id) continue;
        EXPECT_EQ(mail->attachments.size(), it.attachments.size());
        EXPECT_EQ(mail->body, it.body);
      }
    }
    // The test does not create out, so the bridge must have made it before finding that 51,199
    // bytes is too small to strip.
    if (c.code == "nothing_to_strip") {
      EXPECT_TRUE(fs::is_directory(out));
      EXPECT_TRUE(fs::is_empty(out));
    }
    if (c.name == "save refused") {
      EXPECT_TRUE(fs::is_empty(out));  // no empty placeholder left
    }
  }
}

TEST_F(OutlookHealthTest, DiagStepsRunInOrder) {
  EXPECT_THAT(bridge->DiagSteps(), ElementsAre("system", "classic", "newOutlook", "process",
                                               "connect", "profile", "accounts", "stores", "inbox",
                                               "security", "readBody", "draft", "fileMode"));
  EXPECT_EQ(bridge->Name(), "outlook");
  for (const std::string& step : bridge->DiagSteps()) {  // every listed step has its check
    const DiagStep s = bridge->Diag(step);
    EXPECT_EQ(s.id, step);
    EXPECT_NE(s.code, "d.unknown") << step;
  }
}

TEST_F(OutlookHealthTest, DiagSteps) {
  const auto mailbox = [&] {
    com::SimMailbox box;
    box.accounts = {{.name = "Master", .smtp = "master@ship.example"},
                    {.name = "Crew", .smtp = "crew@ship.example"}};
    std::ofstream((dir / "ship.ost").string()) << std::string(1024, 'o');
    com::SimStore st{
        .storeId = "S1", .displayName = "Mailbox", .filePath = (dir / "ship.ost").string()};
    auto& inbox = st.folders[com::kFolderInbox] = {.entryId = "F-IN", .name = "Inbox"};
    // The meeting is counted by the inbox step, but readBody has to pass over it to reach a mail.
    // Cutting the list to its first item therefore leaves an inbox without mail.
    inbox.items.push_back({.entryId = "mtg", .cls = 53, .received = {2026, 3, 10}});
    inbox.items.push_back(simMail("m1", {2026, 3, 8}, "Older"));
    inbox.items.push_back(simMail("m2", {2026, 3, 9}, "Newest"));
    box.stores.push_back(std::move(st));
    box.stores.push_back({.storeId = "S2", .displayName = "Archive", .filePath = "D:\\a.pst"});
    box.antivirus = {{.name = "Defender", .state = 0x41000}};
    return box;
  };
  struct Case {
    std::string name, step;
    std::function<void()> setup;
    std::string status, code;
    std::vector<std::string> args;
  };
  // p is captured by copy because the parameter is gone by the time a case's setup runs. The mutex
  // here is the fixture's, not bridge->mu.
  const auto policyIs = [&](std::string p) {
    return [&, p] {
      std::lock_guard lock(mu);
      policy = p;
    };
  };
  // As in policyIs, the arguments are copied for later use. In the cases below, state 0x41010
  // differs from 0x41000 only in bit 0x10 and is expected as out of date, while 0x40000 lacks bit
  // 0x1000 and is expected as off.
  const auto avAre = [&](std::vector<com::SimAntivirus> list, bool centre = true) {
    return [&, list, centre] {
      sim->edit([&](com::SimMailbox& b) {
        b.antivirus = list;
        b.securityCentre = centre;
      });
    };
  };
  // Both calls are needed: after close alone the connect step still succeeds, as the "connect"
  // case expects.
  const auto closedAndAbsent = [&] {
    sim->close();
    sim->setInstalled(false);
  };
  const Case cases[] = {
      {"classic",
       "classic",
       [] {},
       "ok",
       "d.classicYes",
       {"Outlook.Application.16",
        "C:\\Program Files\\Microsoft Office\\root\\Office16\\OUTLOOK.EXE", "x64"}},
      {"no classic", "classic", [&] { sim->setInstalled(false); }, "fail", "d.classicNo", {}},
      {"new Outlook", "newOutlook", [&] { newOutlook = true; }, "warn", "d.newYes", {}},
      {"no new Outlook", "newOutlook", [] {}, "ok", "d.newNo", {}},
      {"running", "process", [] {}, "ok", "d.running", {}},
      {"not running", "process", [&] { sim->close(); }, "info", "d.notRunning", {}},
      {"connect",
       "connect",
       [&] { sim->close(); },
       "ok",
       "d.connected",
       {"16.0.0.17928", "Outlook 2016/2019/2021/365"}},
      {"connect without Outlook", "connect", closedAndAbsent, "fail", "e.com_notrunning", {"", ""}},
      {"profile", "profile", [] {}, "ok", "d.profile", {"Outlook"}},
      {"accounts",
       "accounts",
       [] {},
       "ok",
       "d.accounts",
       {"2", "Master (master@ship.example), Crew (crew@ship.example)"}},
      {"no accounts",
       "accounts",
       [&] { sim->edit([](auto& b) { b.accounts.clear(); }); },
       "warn",
       "d.accounts",
       {"0", ""}},
      {"stores", "stores", [] {}, "ok", "d.stores", {"2", "Mailbox (OST, 1 KB), Archive"}},
      {"inbox", "inbox", [] {}, "ok", "d.inbox", {"3", ""}},  // the meeting is the newest item
      {"antivirus fine", "security", [] {}, "ok", "d.avOk", {"Defender (on, up to date)"}},
      {"antivirus outdated",
       "security",
       avAre({{.name = "Defender", .state = 0x41010}}),
       "warn",
       "d.avBad",
       {"Defender (on, OUT OF DATE)"}},
      {"antivirus off",
       "security",
       avAre({{.name = "Defender", .state = 0x40000}}),
       "warn",
       "d.avBad",
       {"Defender (off)"}},
      {"no security centre", "security", avAre({}, false), "warn", "d.avBad", {""}},
      {"policy never",
       "security",
       policyIs("never"),
       "ok",
       "d.guardOff",
       {"Defender (on, up to date)"}},
      {"policy always", "security", policyIs("always"), "warn", "d.guardAlways", {}},
      {"read body", "readBody", [] {}, "ok", "d.readOk", {"agent@port.example", "5"}},
      {"read denied", "readBody", [&] { sim->denyProtected(true); }, "warn", "d.guardDenied", {}},
      {"inbox without mail",
       "readBody",
       [&] { sim->edit([](auto& b) { b.stores[0].folders[com::kFolderInbox].items.resize(1); }); },
       "fail",
       "e.inbox_empty",
       {"", ""}},
      {"draft", "draft", [] {}, "ok", "d.draftOk", {}},
      {"unknown", "bogus", [] {}, "skip", "d.unknown", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(mailbox());
    // newOutlook and policy belong to the fixture and would carry over from the previous case.
    // They are reset before setup so that setup can change them.
    newOutlook = false;
    policyIs("")();
    c.setup();
    // Calls made by start or setup must not count in the check that a step left Outlook alone.
    sim->clearCalls();
    const DiagStep s = bridge->Diag(c.step);
    EXPECT_EQ(s.id, c.step);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(s.args, c.args);
    EXPECT_GE(s.ms, 0);
    EXPECT_TRUE(s.data.empty());
    // The "no classic" case also fails, but with a "d." code and no args; testing the prefix first
    // keeps args[0] within range.
    if (c.status == "fail" && c.code.starts_with("e.")) {
      EXPECT_EQ(s.detail, s.args[0]);
    }
    if (c.step == "readBody") {
      std::lock_guard lock(bridge->mu);
      // A read that worked records "ok" and a refused one "denied". An inbox without mail proves
      // neither, so guard stays empty.
      EXPECT_EQ(bridge->guard, c.status == "ok" ? "ok" : c.status == "warn" ? "denied" : "");
    }
    if (c.step == "draft") {
      EXPECT_TRUE(drafts().empty());
    }
    if (c.step == "bogus" || c.step == "classic" || c.step == "newOutlook") {
      EXPECT_TRUE(sim->calls().empty());  // Outlook is not touched
    }
  }
}

TEST_F(OutlookHealthTest, DiagReadBodyWaitingAtThePrompt) {
  start(stripBox());
  limitMs = 50;
  sim->hang("SenderName");  // the security prompt
  const DiagStep s = bridge->Diag("readBody");
  EXPECT_EQ(s.status, "warn");
  EXPECT_EQ(s.code, "d.guardWaiting");
  // The read goes on and holds the bridge until the prompt is answered.
  EXPECT_EQ(bridge->Diag("profile").code, "e.com_busy_wait");
  sim->release("SenderName");
  limitMs = 0;
  // This step succeeds only after the released read has given the bridge back, so guard is checked
  // once it has been set and not in a race with it.
  EXPECT_EQ(bridge->Diag("profile").status, "ok");
  std::lock_guard lock(bridge->mu);
  EXPECT_EQ(bridge->guard, "ok");  // the late answer still counts
}

TEST_F(OutlookHealthTest, DiagFileStepsComeFromTheFileBridge) {
  // Points the file bridge at the test folder, whose path the fileMode step has to report as its
  // first argument. No mailbox is started, as neither step may call Outlook.
  bridge->file->draftsDir = [this] { return dir.path().string(); };
  const DiagStep sys = bridge->Diag("system");
  EXPECT_EQ(sys.status, "ok");
  EXPECT_EQ(sys.code, "d.system");
  EXPECT_EQ(sys.args.size(), 3u);
  const DiagStep file = bridge->Diag("fileMode");
  EXPECT_EQ(file.status, "ok");
  EXPECT_EQ(file.code, "d.fileOk");
  ASSERT_FALSE(file.args.empty());
  EXPECT_EQ(file.args[0], dir.path().string());
  EXPECT_TRUE(sim->calls().empty());
}

}  // namespace
}  // namespace brinmar
