/*
 * Checks how a mail bridge is picked from the registry, the running processes and the mock switch,
 * and what the file, mock and lazy bridges do with drafts, replies, lists and attachments. The
 * fixture pins the clock, makes a fresh root folder and points the environment at a folder whose
 * registry.json a test can write. These settings reach the tested code through process-wide state,
 * so a test must set them before it calls a bridge, and teardown resets the clock and the flags.
 */
#include "module/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/clock.h"
#include "app/demo.h"
#include "app/mount_env.h"
#include "app/testroot.h"
#include "module/bridge_mock.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/test_msg.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

// Draft file names and mail ages below are worked out from this moment: it gives the "2026-03-14
// 0905" prefix, for example. Changing it means changing those expectations too.
const Time kNow = *brinmar::parseRFC3339("2026-03-14T09:05:00Z");

// The code and detail of a failed call; empty when it succeeded.
template <typename R>
std::pair<std::string, std::string> err(const R& r) {
  // Success gives two empty strings, so a comparison with an expected code fails cleanly when the
  // call unexpectedly succeeded, and error() is read only when there is one.
  if (r) return {};
  return {r.error().code, r.error().detail};
}
using Err = std::pair<std::string, std::string>;

std::vector<std::string> ids(const std::vector<MailItem>& items) {
  std::vector<std::string> out;
  for (const MailItem& m : items) out.push_back(m.id);
  return out;
}

std::vector<std::string> listed(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // directory_iterator promises no order, so the names are sorted before they are compared with a
  // fixed list.
  std::sort(out.begin(), out.end());
  return out;
}

class BridgeTest : public testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    env.set("BRINMAR_STANDIN", reg.path().string());
    // Cleared so that a mail folder set in the caller's environment can't replace the demo inbox,
    // whose ids several tests name.
    env.set("BRINMAR_MOCK_MAIL", nullptr);
    setClock(kNow);
  }
  // Runs after a failed ASSERT as well, so a test that stops halfway doesn't leave a pinned clock,
  // mock mode or headless mode to the next one.
  void TearDown() override {
    setClock(Time{});
    mountEnv().mockMode = false;
    mountEnv().headless = false;
    fs::remove_all(root);
  }
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the next lookup. Opening it truncates, so each call replaces the whole registry instead
  // of adding to it.
  void preset(const brinmar::Json& r) { std::ofstream(reg / "registry.json") << r.dump(); }

  std::string root;
  brinmar::TestDir reg{"bridge-reg"};
  brinmar::EnvGuard env;
};

constexpr std::string_view kAppPaths =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE";
constexpr std::string_view kClass = "HKEY_CLASSES_ROOT\\Outlook.Application\\CLSID";
constexpr std::string_view kCurVer = "HKEY_CLASSES_ROOT\\Outlook.Application\\CurVer";
constexpr std::string_view kPrefs =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\16.0\\Outlook\\Preferences";

// The rows fix the order of precedence: mock mode beats everything, UseNewOutlook beats a running
// OUTLOOK.EXE, and olk.exe counts only while outlook.exe isn't running. Classic Outlook needs its
// App Paths entry; the class alone gives "noOutlook".
TEST_F(BridgeTest, ChoiceFollowsWhatThePCHas) {
  const brinmar::Json classic = {{kAppPaths, {{"", "\"C:\\Office\\OUTLOOK.EXE\""}}},
                                 {kClass, {{"", "{0006F03A}"}}},
                                 {kCurVer, {{"", "Outlook.Application.16"}}}};
  brinmar::Json newPref = classic;
  newPref[std::string(kPrefs)] = {{"UseNewOutlook", 1}};
  const brinmar::Json classOnly = {{kClass, {{"", "{0006F03A}"}}}};
  struct Case {
    const char* what;
    bool mock;
    brinmar::Json reg;
    std::vector<std::string> running;
    std::string want;
  } cases[] = {
      {"sample mode wins", true, newPref, {}, "mock"},
      {"new Outlook preferred beside classic", false, newPref, {"OUTLOOK.EXE"}, "newOutlook"},
      {"olk.exe alone counts as the new Outlook", false, classic, {"OLK.EXE"}, "newOutlook"},
      {"olk.exe beside outlook.exe", false, classic, {"olk.exe", "outlook.exe"}, "outlook"},
      {"classic Outlook", false, classic, {}, "outlook"},
      {"class without App Paths", false, classOnly, {}, "noOutlook"},
      {"nothing", false, brinmar::Json::object(), {}, "noOutlook"},
  };
  for (const Case& c : cases) {
    mountEnv().mockMode = c.mock;
    preset(c.reg);
    // Only the case's own names are lowered, so bridgeChoice has to ask for lower-case names:
    // "OLK.EXE" in a row answers a question about "olk.exe", but a question about "OLK.EXE" would
    // get false.
    const auto running = [&](std::string_view exe) {
      for (const std::string& r : c.running)
        if (brinmar::asciiLower(r) == exe) return true;
      return false;
    };
    EXPECT_EQ(bridgeChoice(running), c.want) << c.what;
  }
  preset(classic);
  // "16" is the tail of the CurVer value "Outlook.Application.16"; no other entry in this preset
  // carries it.
  EXPECT_EQ(classicOutlook().version, "16");
  EXPECT_TRUE(classicOutlook().installed);
  preset(classOnly);
  EXPECT_FALSE(classicOutlook().installed);

  // Classic Outlook gives the process's Outlook bridge; here no Outlook runs.
  preset(classic);
  auto outlook = makeBridge();
  EXPECT_EQ(outlook->Name(), "outlook");
  // The whole JSON object is compared, so an extra key fails as well: "reason" must be absent here
  // and present for the file bridge below.
  EXPECT_EQ(brinmar::Json(outlook->status(true)),
            brinmar::Json::parse(R"({"mode":"outlook","mock":false,"installed":true,
              "running":false,"connected":false})"));

  mountEnv().mockMode = true;
  EXPECT_EQ(makeBridge()->Name(), "mock");
  mountEnv().mockMode = false;
  preset(brinmar::Json::object());
  auto file = makeBridge();
  EXPECT_EQ(file->Name(), "file");
  EXPECT_EQ(brinmar::Json(file->status(true)),
            brinmar::Json::parse(R"({"mode":"file","mock":false,"installed":false,
              "running":false,"connected":false,"reason":"noOutlook"})"));
}

// The extension is matched without regard to case and only in the last path component, so the dot
// in "my.forms/readme" doesn't count. A "~$" owner file is refused after a backslash too, as in
// "dir\~$crew.docx".
TEST(IsFormName, ExtensionsOwnerFilesAndFolders) {
  const std::pair<const char*, bool> cases[] = {
      {"crew.xlsx", true},         {"CREW.DOCX", true},        {"a/b/list.Pdf", true},
      {"old.xls", true},           {"m.docm", true},           {"~$crew.xlsx", false},
      {"dir\\~$crew.docx", false}, {"my.forms/readme", false}, {"scan.png", false},
      {"forms.zip", false},        {"mail.eml", false},        {"noext", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(isFormName(name), want) << name;
}

TEST_F(BridgeTest, FileBridgeWritesEachDraftAsANewFile) {
  int opened = 0;
  bool openOK = true;
  // The opener stands in for the desktop and checks that the draft is already on disk when it is
  // called. Clearing openOK later makes it fail without a second bridge.
  fileBridge b("newOutlook", [&](const std::string& p) -> brinmar::Status {
    ++opened;
    EXPECT_TRUE(fs::exists(p));
    if (!openOK) return brinmar::fail("open_fail", "no handler");
    return {};
  });
  // Reading mail is refused with the constructor's reason as detail, while a reply gets its own
  // code, "file_mode", with no detail.
  EXPECT_EQ(b.RecentForms(21, 400).error().code, "no_outlook");
  EXPECT_EQ(b.RecentForms(21, 400).error().detail, "newOutlook");
  EXPECT_EQ(b.SaveAttachments("x", "", {}, root).error().detail, "newOutlook");
  EXPECT_EQ(err(b.ReplyAll("x", "", "hi", {})), Err("file_mode", ""));

  const Draft d{.to = {"agent@port.example"}, .subject = "Crew list: MV Tern", .body = "Dear"};
  auto first = b.CreateDraft(d);
  ASSERT_TRUE(first) << first.error().text();
  openOK = false;
  auto second = b.CreateDraft(d);
  // A draft that can't be opened still succeeds, since its file is written; the failure shows only
  // as the note "noopen".
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(opened, 2);
  const fs::path drafts = fs::path(root) / "Drafts";
  // The colon in the subject becomes "_" in the file name but stays in the Subject header. The
  // second draft falls in the same minute with the same subject, so it gets " (2)" and the first
  // file is kept.
  EXPECT_EQ(first->path, (drafts / "2026-03-14 0905 Crew list_ MV Tern.eml").string());
  EXPECT_EQ(second->path, (drafts / "2026-03-14 0905 Crew list_ MV Tern (2).eml").string());
  EXPECT_EQ(brinmar::Json(*first),
            brinmar::Json({{"mode", "file"}, {"path", first->path}, {"inserted", false}}));
  EXPECT_EQ(second->note, "noopen");
  EXPECT_NE(readText(first->path).find("Subject: Crew list: MV Tern"), std::string::npos);
  EXPECT_EQ(fs::status(first->path).permissions() & fs::perms::others_write, fs::perms::none);

  Draft missing = d;
  missing.attach = {root + "/gone/crew.xlsx"};
  // The detail holds the file's base name, not its full path. The count of two below shows that
  // the refused draft left nothing in the folder.
  EXPECT_EQ(err(b.CreateDraft(missing)), Err("attach_missing", "crew.xlsx"));
  EXPECT_EQ(listed(drafts).size(), 2u);
}

TEST_F(BridgeTest, OpeningWithoutAWindowDoesNothing) {
  const std::string gone = root + "/nothing-here.pdf";
  EXPECT_FALSE(openPath(gone));
  EXPECT_FALSE(openFolder("relative/folder"));
  // Headless mode turns the same two failing calls into successes, so neither the missing file nor
  // the relative folder matters then.
  mountEnv().headless = true;
  EXPECT_TRUE(openPath(gone));
  EXPECT_TRUE(openFolder("relative/folder"));
}

TEST_F(BridgeTest, DemoInboxListsByAgeAndSavesEmbeddedForms) {
  mockBridge b;
  auto day = b.RecentForms(1, 1);
  ASSERT_TRUE(day);
  EXPECT_EQ(ids(*day),
            (std::vector<std::string>{"mock-sg-revised", "mock-sg-prearrival", "mock-sg-health"}));
  // The first argument is the age window in days. Six mails come back although the second argument
  // is 1, so that one doesn't cap the mock's list.
  auto weeks = b.RecentForms(21, 1);
  ASSERT_TRUE(weeks);
  ASSERT_EQ(weeks->size(), 6u);
  EXPECT_EQ(weeks->back().id, "mock-rbay");
  for (const MailItem& m : *weeks) {
    // Each demo mail ends with an inline picture that is an attachment but not a form, so attach
    // is one longer than forms: mock-sg-health has two forms and three attachments.
    EXPECT_EQ(m.attach.back(), "image001.png") << m.id;
    EXPECT_EQ(m.attach.size(), m.forms.size() + 1) << m.id;
    EXPECT_TRUE(std::ranges::none_of(m.forms, [](auto& f) { return f == "image001.png"; }));
    EXPECT_FALSE(m.agent || m.taken) << m.id;
  }
  EXPECT_EQ(b.status(false).version, "16.0 (demo)");

  brinmar::TestDir out{"bridge-save"};
  // The mock finds the mail by id whatever the store says. An empty name list means all forms, so
  // two files are saved and the picture is left out.
  auto all = b.SaveAttachments("mock-sg-health", "other-store", {}, out.path().string());
  ASSERT_TRUE(all) << all.error().text();
  EXPECT_EQ(listed(out.path()),
            (std::vector<std::string>{"08_mdh_health.docx", "09_eu_waste_notification.xlsx"}));
  EXPECT_EQ(readText(all->front()), std::string(*demoForm("08_mdh_health.docx")));
  auto one = b.SaveAttachments("mock-sg-health", "", {"08_mdh_health.docx"}, out.path().string());
  ASSERT_TRUE(one);
  // The folder already holds this name from the call above, so the new copy is numbered and the
  // old one isn't overwritten.
  EXPECT_EQ(baseNames(*one), std::vector<std::string>{"08_mdh_health (2).docx"});
  EXPECT_EQ(b.SaveAttachments("nope", "", {}, out.path().string()).error().code, "item_gone");
}

TEST_F(BridgeTest, DemoRepliesAndDraftsAreRecordedOrWritten) {
  mockBridge b;
  brinmar::TestDir files{"bridge-att"};
  const std::string att = (files / "filled.docx").string();
  // The file has to exist, because a reply with a missing attachment is refused.
  writeText(att, "x");
  auto r = b.ReplyAll("mock-sg-prearrival", "", "Please find", {att});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(r->reply && r->inserted);
  ASSERT_TRUE(b.ReplyAll("mock-rbay", "", "Done", {}));
  EXPECT_EQ(err(b.ReplyAll("mock-chr", "", "x", {files.path().string() + "/gone.pdf"})),
            Err("attach_missing", "gone.pdf"));
  EXPECT_EQ(b.ReplyAll("nope", "", "x", {}).error().code, "item_gone");
  ASSERT_TRUE(b.CreateDraft({.to = {"a@b.example"}, .subject = "New", .attach = {att}}));

  auto rec = b.Records();
  // Two replies and one draft succeeded. The two refused replies left no record, so the records
  // stand in the order of the successful calls.
  ASSERT_EQ(rec.size(), 3u);
  const auto inbox = mockInbox(kNow);
  EXPECT_EQ(rec[0].subject, "RE: " + inbox[1].item.subject);
  EXPECT_EQ(rec[0].to, std::vector<std::string>{std::string(demoship::kAgentAddr)});
  EXPECT_EQ(rec[0].cc, std::vector<std::string>{"ops@halvard-sm.example"});
  EXPECT_EQ(rec[0].attach, std::vector<std::string>{"filled.docx"});
  EXPECT_EQ(rec[0].id, "mock-sg-prearrival");
  EXPECT_EQ(rec[0].at, kNow);
  EXPECT_EQ(rec[1].subject, inbox.back().item.subject);  // already "RE: …"
  EXPECT_EQ(rec[2].kind, "draft");
  EXPECT_EQ(brinmar::Json(rec[2])["attach"], brinmar::Json::array({"filled.docx"}));

  // In file mode a draft goes to disk and isn't recorded, while a reply still is, so the count
  // rises from three to four. The stub keeps the draft from being handed to a real program, and
  // status keeps saying "outlook".
  b.setMode("file");
  b.open = [](const std::string&) -> brinmar::Status { return {}; };
  auto d = b.CreateDraft({.to = {"a@b.example"}, .subject = "Filed"});
  ASSERT_TRUE(d) << d.error().text();
  EXPECT_EQ(d->mode, "file");
  EXPECT_TRUE(fs::exists(d->path));
  ASSERT_TRUE(b.ReplyAll("mock-chr", "", "Noted", {}));
  rec = b.Records();
  ASSERT_EQ(rec.size(), 4u);
  EXPECT_EQ(rec[3].kind, "reply");
  EXPECT_EQ(b.status(false).mode, "outlook");
}

std::string eml(std::string_view subject, std::string_view date, std::string_view attName) {
  std::string s = "From: Port Agent <agent@port.example>\r\nTo: ship@tern.example\r\nSubject: ";
  s += subject;
  s += "\r\n";
  // Without a date the header is left out altogether, which makes the reader fall back on the
  // file's time.
  if (!date.empty()) s += "Date: " + std::string(date) + "\r\n";
  s += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
       "--b1\r\nContent-Type: text/plain\r\n\r\nSee attached.\r\n"
       "--b1\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
       "filename=\"";
  s += attName;
  s += "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nZm9ybQ==\r\n"
       "--b1\r\nContent-Type: image/png\r\nContent-Disposition: attachment; "
       "filename=\"logo.png\"\r\n\r\npng\r\n--b1--\r\n";
  return s;
}

// The bridge made on first use: made once whichever operations come first and at once, it
// answers as the bridge it makes; closing one never used makes none.
TEST_F(BridgeTest, LazyBridgeMakesItsBridgeOnceOnFirstUse) {
  // Atomic because the factory may run on either of the two threads below.
  std::atomic<int> made = 0;
  auto make = [&made] {
    ++made;
    return std::unique_ptr<Bridge>(std::make_unique<fileBridge>("noOutlook"));
  };
  lazyBridge(make)->close();
  EXPECT_EQ(made, 0);

  auto b = lazyBridge(make);
  EXPECT_EQ(made, 0);
  // Sized before the threads start, so each writes its own element and neither can make the vector
  // reallocate.
  std::vector<brinmar::Json> seen(2);
  {
    std::jthread one([&] { seen[0] = brinmar::Json(b->status(true)); });
    std::jthread two([&] { seen[1] = brinmar::Json(b->status(false)); });
  }
  // Both jthreads were joined at the end of the block above, so made and seen are final here.
  EXPECT_EQ(made, 1);
  const brinmar::Json want = brinmar::Json(fileBridge("noOutlook").status(true));
  EXPECT_EQ(seen[0], want);
  EXPECT_EQ(seen[1], want);
  EXPECT_EQ(b->Name(), "file");
  EXPECT_EQ(err(b->RecentForms(21, 10)), (Err{"no_outlook", "noOutlook"}));
  b->close();
  EXPECT_EQ(made, 1);
}

TEST_F(BridgeTest, TestFolderReplacesTheDemoInbox) {
  brinmar::TestDir mail{"bridge-mail"};
  writeText((mail / "inbox/A.EML").string(),
            eml("re: crew list", "Sat, 14 Mar 2026 08:00:00 +0000", "crew:list?.xlsx"));
  writeText((mail / "inbox/b.eml").string(),
            eml("Old", "Mon, 02 Feb 2026 08:00:00 +0000", "old.docx"));
  // A well-formed mail that is skipped for its .txt name, as big.eml is for exceeding
  // kMockFileMax. Of the five files three remain, A.EML among them despite its upper-case
  // extension.
  writeText((mail / "notes.txt").string(), eml("Text", "", "t.docx"));
  writeText((mail / "big.eml").string(),
            eml("Big", "", "big.pdf") + std::string(brinmar::kMockFileMax, 'x'));
  brinmar::MsgFile msg;
  msg.unicode(0x0037, u"Top-level item").unicode(0x0C1F, u"agent@port.example");
  writeText((mail / "item.msg").string(), msg.bytes());
  // The blanks around the path must be trimmed by mockMailDir, or the folder wouldn't be found.
  env.set("BRINMAR_MOCK_MAIL", "  " + mail.path().string() + " ");

  const auto dir = mockDirMail(mockMailDir());
  ASSERT_EQ(dir.size(), 3u);
  EXPECT_EQ(dir[0].item.subject, "Top-level item");  // undated: the file's time, newest
  EXPECT_EQ(dir[1].item.subject, "re: crew list");
  EXPECT_EQ(dir[2].item.subject, "Old");
  const std::string hash = dir[1].item.id;
  // The prefix "m:inbox:d" is 9 characters long, which leaves 16 for the rest of the id.
  EXPECT_TRUE(hash.starts_with("m:inbox:d") && hash.size() == 25) << hash;
  EXPECT_EQ(dir[1].item.attach, (std::vector<std::string>{"crew:list?.xlsx", "logo.png"}));
  EXPECT_EQ(dir[1].item.forms, std::vector<std::string>{"crew:list?.xlsx"});

  mockBridge b;
  auto recent = b.RecentForms(21, 1);
  ASSERT_TRUE(recent);
  // "Old" is dated 2 February, 40 days before the pinned clock, and so falls outside the 21 days.
  EXPECT_EQ(ids(*recent), std::vector<std::string>{hash});  // the .msg has no form
  brinmar::TestDir out{"bridge-out"};
  auto saved = b.SaveAttachments(hash, "", {}, out.path().string());
  ASSERT_TRUE(saved) << saved.error().text();
  // The listed name keeps ":" and "?", and only saving turns them into "_". The logo isn't a form
  // and isn't saved.
  EXPECT_EQ(listed(out.path()), std::vector<std::string>{"crew_list_.xlsx"});
  EXPECT_EQ(readText(saved->front()), "form");
  ASSERT_TRUE(b.ReplyAll(hash, "", "ok", {}));
  // A lower-case "re:" counts as a reply prefix too, so no "RE: " is put in front.
  EXPECT_EQ(b.Records().back().subject, "re: crew list");
  EXPECT_EQ(b.ReplyAll("mock-chr", "", "x", {}).error().code, "item_gone");
}

}  // namespace
}  // namespace brinmar::docs
