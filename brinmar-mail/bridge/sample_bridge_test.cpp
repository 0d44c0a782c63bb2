/*
 * Checks the sample bridge against a pinned clock and a folder made for the test, down to ids,
 * sizes and JSON text. While mailDir_ is empty the answers come from the built-in sample mail; one
 * test points it at .eml files it writes itself. setState switches mode, guard and failure, and a
 * setting stays until it is changed, so the steps inside a test depend on their order. Records()
 * grows as calls are made and shows which of them left a trace. The last test needs no fixture, as
 * it works on the process-wide sample mode.
 */
#include "bridge/sample_bridge.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/sample_mail.h"
#include "core/clock.h"
#include "core/sample_mode.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/tz.h"

namespace fs = std::filesystem;

namespace brinmar {
namespace {

class SampleBridgeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Ages, record times and expanded dates are all counted from this instant, so the exact dates
    // and row counts below hold only for it.
    setClock(Time::fromCivil(2026, 3, 10, 6, 30));
    // The callback reads mailDir_ when it is called, so a test can switch to a folder mailbox
    // after SetUp has run.
    b_.mailDir = [this] { return mailDir_; };
    // No real waiting in Diag; the steps still report the 120 or 640 ms that the table test
    // expects.
    b_.diagWait = std::chrono::milliseconds(0);
    // Makes the folder on demand. The file mode test later swaps in a callback that does not, to
    // provoke a failed write.
    b_.file.draftsDir = [this] {
      fs::create_directories(drafts_);
      return drafts_.string();
    };
    // Reports success without opening anything, so writing a draft starts no mail program on the
    // test machine.
    b_.file.openFile = [](std::string_view) -> Status { return {}; };
  }
  // The clock is shared by the whole process, so the pinned time must not stay behind for later
  // tests.
  void TearDown() override { setClock(Time{}); }

  // Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an
  // empty string.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The parent folders are made first, since ofstream does not create them. The stream is a
  // temporary, so it is closed and flushed before the next statement reads the file.
  static void write(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::vector<std::string> kinds() {
    std::vector<std::string> out;
    for (const mockRecord& r : b_.Records()) out.push_back(r.kind);
    return out;
  }

  // Declaration order matters: drafts_ is built from dir_, and b_, whose callbacks use the other
  // members, comes last and so is destroyed first.
  TestDir dir_{"samplebridge"};
  fs::path drafts_ = dir_ / "Drafts";
  std::string mailDir_;
  mockBridge b_;
};

TEST_F(SampleBridgeTest, StripMarksTheMailUntilReset) {
  EXPECT_EQ(jsonText(Json(b_.Records())), "[]");
  auto h = b_.Health(6);
  ASSERT_TRUE(h);
  ASSERT_EQ(h->largest.size(), 5u);
  // The body's 40000 bytes plus both attachments, 24440000 in all. Stripping must leave just the
  // first term.
  EXPECT_EQ(h->largest[0].size, 40000 + 12100000 + 12300000);
  EXPECT_EQ(h->largest[0].when, Time::fromCivil(2026, 1, 7, 6, 30));  // two months, three days
  // Three whole months back, which also crosses a year boundary.
  EXPECT_EQ(h->largest[3].when, Time::fromCivil(2025, 12, 10, 6, 30));
  EXPECT_EQ(h->largest[2].subject, "MV Northern Tern - Hatch cover damage photos");
  ASSERT_EQ(h->outbox.size(), 2u);
  EXPECT_EQ(h->outbox[0].when, Time::fromCivil(2026, 3, 10, 5, 50));
  EXPECT_TRUE(h->outbox[1].attach.empty());
  // Larger than a 32-bit integer can hold, so the size has to stay 64-bit all the way through.
  EXPECT_EQ(h->stores[1].size, 47800000000);

  // A file of the same name already there: the new one gets " (2)".
  const fs::path out = dir_ / "strip" / "deep";
  write(out / "Survey_photos_part1.zip", "keep");
  auto paths = b_.StripAttachments("m:inbox:big1", "", out.string());
  ASSERT_TRUE(paths) << paths.error().text();
  // Only the name that clashes gets a number; the second attachment keeps its own.
  const std::vector<std::string> want = {(out / "Survey_photos_part1 (2).zip").string(),
                                         (out / "Survey_photos_part2.zip").string()};
  EXPECT_EQ(*paths, want);
  EXPECT_EQ(read(out / "Survey_photos_part1.zip"), "keep");
  EXPECT_EQ(read(want[0]), "demo attachment Survey_photos_part1.zip");

  // The attachments are gone after the first call, so a second strip gets the same code as an id
  // that does not exist.
  auto again = b_.StripAttachments("m:inbox:big1", "", out.string());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, "item_gone");
  EXPECT_EQ(b_.StripAttachments("m:inbox:nope", "", out.string()).error().code, "item_gone");

  h = b_.Health(6);
  // The mail keeps its first place in the list even though its size has dropped from 24440000 to
  // 40000.
  EXPECT_TRUE(h->largest[0].stripped);
  EXPECT_EQ(h->largest[0].size, 40000);
  EXPECT_TRUE(h->largest[0].attach.empty());
  const auto rec = b_.Records();
  // The two refused strips above left no record. The one that worked stores its saved paths in
  // text, joined by a semicolon, and has a null attach, not an empty list.
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(jsonText(Json(rec[0])),
            fmt::format(R"({{"kind":"strip","at":"2026-03-10T06:30:00Z","draft":{{"to":[],)"
                        R"("cc":[],"subject":"","body":""}},"attach":null,"itemId":)"
                        R"("m:inbox:big1","text":"{};{}"}})",
                        want[0], want[1]));

  // Reset drops the records and the stripped mark together, so the attachments are back in the
  // next Health answer.
  b_.Reset();
  EXPECT_TRUE(b_.Records().empty());
  h = b_.Health(6);
  EXPECT_FALSE(h->largest[0].stripped);
  EXPECT_EQ(h->largest[0].attach.size(), 2u);
}

TEST_F(SampleBridgeTest, StripIntoAFolderThatCannotBeMadeKeepsTheMail) {
  // A plain file sits where a parent folder would be needed, so creating the target folder has to
  // fail.
  write(dir_ / "file", "x");
  auto r = b_.StripAttachments("m:inbox:big2", "", (dir_ / "file" / "sub").string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "write_fail");
  // A failed save must neither mark the mail nor leave a record, or its attachments would look
  // removed without having been stored.
  EXPECT_FALSE(b_.Health(6)->largest[1].stripped);
  EXPECT_TRUE(b_.Records().empty());
}

TEST_F(SampleBridgeTest, RecentFiltersByAgeAndCount) {
  // A count of 0 means no limit. The oldest inbox row is 90 hours old, so 14 days take in all 27.
  auto all = b_.Recent("inbox", 14, 0, true);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 27u);
  auto day = b_.Recent("inbox", 1, 0, true);
  ASSERT_TRUE(day);
  const Time since = Time::fromCivil(2026, 3, 9, 6, 30);
  for (const MailItem& m : *day) EXPECT_GE(m.received, since) << m.id;
  EXPECT_EQ(day->size(), 13u);  // rows of at most 24 hours
  auto three = b_.Recent("inbox", 1, 3, false);
  ASSERT_EQ(three->size(), 3u);
  // Rows come in table order, not by date: this one is 3 hours old, while a later row in the table
  // is only 2 hours old.
  EXPECT_EQ((*three)[0].id, "m:inbox:ops-docs");
  EXPECT_TRUE((*three)[0].body.empty());
  // The body is empty because the caller did not ask for it. noBody is kept for bodies that the
  // guard withheld, as checked below.
  EXPECT_FALSE((*three)[0].noBody);
  // The 14 include today's noon report, which appears from 12:25 at UTC+6; the pinned clock stands
  // at 12:30 there.
  EXPECT_EQ(b_.Recent("sent", 60, 200, true)->size(), 14u);

  // The arguments are mode, guard and failure. nullopt leaves a setting alone, while an empty
  // string clears the guard or the failure.
  b_.setState(std::nullopt, "deny", std::nullopt);
  auto denied = b_.Recent("inbox", 14, 2, true);
  ASSERT_EQ(denied->size(), 2u);
  EXPECT_TRUE((*denied)[0].body.empty());
  EXPECT_TRUE((*denied)[0].noBody);
  EXPECT_EQ(b_.Status(false).guard, "denied");
}

TEST_F(SampleBridgeTest, GuardAndFailSwitches) {
  b_.setState(std::nullopt, "deny", std::nullopt);
  auto r = b_.ReplyAll("m:inbox:chr-eta", "", "ETA 0600 LT");
  ASSERT_TRUE(r);
  // A denied reply is still a successful call: it returns a note in place of an error, and it is
  // recorded like any other reply.
  EXPECT_FALSE(r->inserted);
  EXPECT_EQ(r->note, "guard");
  ASSERT_EQ(b_.Records().size(), 1u);
  const mockRecord rec = b_.Records()[0];
  EXPECT_EQ(rec.kind, "reply");
  EXPECT_EQ(rec.itemId, "m:inbox:chr-eta");
  EXPECT_EQ(rec.text, "ETA 0600 LT");
  EXPECT_EQ(rec.draft.to, std::vector<std::string>{"chartering@corvina-chr.example"});
  EXPECT_FALSE(rec.attach);
  EXPECT_EQ(b_.ReplyAll("m:inbox:gone", "", "x").error().code, "item_gone");

  // Clears the guard and sets a failure in one call, which is why the reply further down is
  // inserted again.
  b_.setState(std::nullopt, "", "com_notrunning");
  const MailStatus s = b_.Status(false);
  ASSERT_TRUE(s.err);
  EXPECT_EQ(s.err->code, "com_notrunning");
  EXPECT_FALSE(s.connected);
  // The failure affects only the connection; the program still counts as installed and running.
  EXPECT_TRUE(s.installed);
  EXPECT_TRUE(s.running);
  EXPECT_TRUE(s.guard.empty());
  EXPECT_EQ(b_.Recent("inbox", 14, 0, true).error().code, "com_notrunning");
  EXPECT_EQ(b_.CreateDraft(Draft{}).error().code, "com_notrunning");
  EXPECT_EQ(b_.Selected().error().code, "com_notrunning");
  // What the failure leaves alone.
  EXPECT_TRUE(b_.Open("m:sent:s-eta7", ""));
  EXPECT_TRUE(b_.ReplyAll("m:inbox:crew", "", "ok")->inserted);
  EXPECT_TRUE(b_.Health(6));
  EXPECT_EQ(b_.Diag("draft").status, "ok");
  // Only the two replies and the open are listed. The reply to an unknown id, the failed calls,
  // Health and Diag add nothing.
  EXPECT_EQ(kinds(), (std::vector<std::string>{"reply", "open", "reply"}));

  b_.setState("", std::nullopt, "");
  EXPECT_EQ(b_.mode(), "outlook");  // an empty mode keeps it
  EXPECT_TRUE(b_.Status(false).connected);
  auto sel = b_.Selected();
  ASSERT_TRUE(sel);
  // The selected sample mail is a set row, not the newest one in the inbox.
  EXPECT_EQ(sel->id, "m:inbox:cn-recv");
  EXPECT_FALSE(sel->body.empty());
}

TEST_F(SampleBridgeTest, OutlookDraftsCheckAttachments) {
  write(dir_ / "crew.pdf", "12345");
  const Draft ok{.to = {"a@b.example"}, .attach = {(dir_ / "crew.pdf").string()}};
  auto r = b_.CreateDraft(ok);
  ASSERT_TRUE(r);
  EXPECT_EQ(jsonText(Json(*r)), R"({"mode":"outlook","inserted":true})");
  auto missing = ok;
  missing.attach.push_back((dir_ / "gone.xlsx").string());
  auto bad = b_.CreateDraft(missing);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "attach_missing");
  // The detail carries the bare file name, without its folder.
  EXPECT_EQ(bad.error().detail, "gone.xlsx");
  const auto rec = b_.Records();
  ASSERT_EQ(rec.size(), 1u);  // the refused draft is not recorded
  ASSERT_TRUE(rec[0].attach);
  EXPECT_EQ(jsonText(Json(*rec[0].attach)), R"([{"name":"crew.pdf","size":5}])");
  EXPECT_EQ(b_.Open("m:inbox:nope", "").error().code, "item_gone");
}

TEST_F(SampleBridgeTest, FileModeWritesDraftsAndRecordsThem) {
  b_.setState("file", std::nullopt, "com_busy");  // fail is not looked at in file mode drafts
  EXPECT_TRUE(b_.Recent("inbox", 14, 0, true).error().code == "com_busy");
  b_.setState(std::nullopt, std::nullopt, "");
  // File mode has no mailbox to read: Recent succeeds with an empty list, while Selected answers
  // with an error.
  auto recent = b_.Recent("inbox", 14, 0, true);
  ASSERT_TRUE(recent);
  EXPECT_TRUE(recent->empty());
  EXPECT_EQ(b_.Selected().error().code, "file_mode");
  const MailStatus s = b_.Status(true);
  // Fields without a value, such as the error and the guard, are left out of the JSON, while
  // accounts is present as an empty list.
  EXPECT_EQ(jsonText(Json(s)),
            fmt::format(R"({{"mode":"file","mock":true,"installed":false,"running":false,)"
                        R"("connected":false,"accounts":[],"newOutlook":false,"busy":false,)"
                        R"("reason":"newOutlook","draftsDir":"{}"}})",
                        drafts_.string()));
  EXPECT_EQ(b_.DiagSteps().size(), 4u);

  auto d = b_.CreateDraft(Draft{.subject = "Noon", .attach = {(dir_ / "gone.pdf").string()}});
  ASSERT_FALSE(d);  // the file bridge's own check
  EXPECT_EQ(d.error().code, "attach_missing");
  d = b_.CreateDraft(Draft{.subject = "Noon"});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->mode, "file");
  EXPECT_TRUE(fs::exists(d->path));
  EXPECT_EQ(fs::path(d->path).parent_path(), drafts_);

  b_.file.draftsDir = [this] { return (dir_ / "no" / "such").string(); };
  EXPECT_EQ(b_.CreateDraft(Draft{}).error().code, "write_fail");
  EXPECT_TRUE(b_.ReplyAll("m:inbox:crew", "", "ok"));
  const auto rec = b_.Records();
  // File mode records a draft before knowing whether it can be written, so the refused one, the
  // written one and the failed one are all here. Outlook mode leaves a refused draft out.
  EXPECT_EQ(kinds(), (std::vector<std::string>{"draft", "draft", "draft", "reply"}));
  ASSERT_TRUE(rec[0].attach);
  EXPECT_TRUE(rec[0].attach->empty());  // only files that exist are listed
  // A default-made iterator is the end iterator, so this says the folder holds at least one entry.
  EXPECT_EQ(fs::directory_iterator(drafts_) != fs::directory_iterator(), true);
}

TEST_F(SampleBridgeTest, DiagStepsAnswerFromTheTable) {
  EXPECT_EQ(b_.DiagSteps(),
            (std::vector<std::string>{"system", "classic", "newOutlook", "process", "connect",
                                      "profile", "accounts", "stores", "inbox", "security",
                                      "readBody", "draft", "fileMode"}));
  struct Case {
    std::string_view step, guard, status, code;
    std::vector<std::string> args;
    // Steps that take the usual time leave this out; only the connect row overrides it.
    int64_t ms = 120;
  };
  const Case cases[] = {
      {"system",
       "",
       "ok",
       "d.system",
       {"Windows 11 Pro 23H2 (demo)", "1.6.3", tzLabel(localOffsetMin())}},
      {"connect", "", "ok", "d.connected", {"16.0.0.17928", "Outlook 2016/2019/2021/365"}, 640},
      {"inbox", "", "ok", "d.inbox", {"27", "Draft B/L for checking - MV NORTHERN TERN"}},
      {"security", "", "ok", "d.avOk", {"Microsoft Defender Antivirus"}},
      {"security", "deny", "warn", "d.avBad", {"—"}},
      {"readBody", "", "ok", "d.readOk", {"sin.ops@straitsmeridian.example", "412"}},
      {"readBody", "deny", "warn", "d.guardDenied", {}},
      {"classic",
       "",
       "ok",
       "d.classicYes",
       {"Outlook.Application.16",
        "C:\\Program Files\\Microsoft Office\\root\\Office16\\OUTLOOK.EXE", "64-bit"}},
      {"fileMode", "", "ok", "d.fileOk", {drafts_.string(), "Outlook.File.eml.15"}},
      {"bogus", "", "skip", "d.unknown", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.step, c.guard));
    // Set on each pass, so a row with an empty guard also clears the "deny" of the row before it.
    b_.setState(std::nullopt, std::string(c.guard), std::nullopt);
    const DiagStep s = b_.Diag(c.step);
    EXPECT_EQ(s.id, c.step);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(s.args, c.args);
    EXPECT_EQ(s.ms, c.ms);
  }
  // File mode turns the answers round: classic Outlook is reported absent and the new one present.
  b_.setState("file", "", std::nullopt);
  EXPECT_EQ(b_.Diag("classic").code, "d.classicNo");
  EXPECT_EQ(b_.Diag("newOutlook").code, "d.newYes");
  EXPECT_EQ(b_.Diag("fileMode").args[1], "Microsoft.OutlookForWindows");
}

TEST_F(SampleBridgeTest, FolderMailboxAnswersFromItsFiles) {
  const fs::path box = dir_ / "box";
  mailDir_ = box.string();
  auto eml = [](std::string_view subject, std::string_view date, std::string_view from,
                std::string_view extra = "") {
    // `extra` takes whole header lines with their own line ends. When it is empty, the line end
    // after it forms the blank line that closes the headers.
    return fmt::format(
        "From: {}\r\nTo: me@ship.example\r\nSubject: {}\r\nDate: {}\r\n{}\r\n"
        "body of {}\r\n",
        from, subject, date, extra, subject);
  };
  write(box / "inbox" / "1.eml", eml("older", "Mon, 09 Mar 2026 08:00:00 +0000", "a@x.example"));
  write(box / "inbox" / "2.eml", eml("newer", "Tue, 10 Mar 2026 05:00:00 +0000", "b@x.example"));
  write(box / "sent" / "1.eml", eml("reply", "Tue, 10 Mar 2026 04:00:00 +0000", "me@ship.example"));

  const MailStatus s = b_.Status(false);
  ASSERT_TRUE(s.accounts);
  ASSERT_EQ(s.accounts->size(), 1u);
  // The account is taken from the sender of the newest sent mail.
  EXPECT_EQ(jsonText(Json((*s.accounts)[0])),
            R"({"name":"me@ship.example","smtp":"me@ship.example","type":"IMAP"})");
  auto sel = b_.Selected();
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->subject, "newer");
  auto recent = b_.Recent("inbox", 1, 0, true);
  // One day back from the pinned clock is 9 March 06:30, so the mail of 08:00 that day still
  // counts.
  ASSERT_EQ(recent->size(), 2u);
  EXPECT_TRUE((*recent)[0].unread);

  auto r = b_.ReplyAll((*recent)[0].id, "", "thanks");
  ASSERT_TRUE(r);
  const Draft reply = b_.Records().back().draft;
  EXPECT_EQ(reply.to, std::vector<std::string>{"b@x.example"});  // the own address left out

  auto h = b_.Health(6);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->outbox.empty());
  ASSERT_EQ(h->largest.size(), 3u);
  // The three files are nearly the same size, so each item is matched by folder and id, not by its
  // place in the list.
  for (const BigItem& b : h->largest)
    EXPECT_EQ(b.who, b.folder == "sent"        ? "me@ship.example"
                     : b.id == (*recent)[0].id ? "b@x.example"
                                               : "a@x.example");
  EXPECT_GE(h->largest[0].size, h->largest[1].size);
  ASSERT_EQ(h->stores.size(), 1u);
  // The path is put together from the folder and the account name; the test wrote no such file.
  EXPECT_EQ(h->stores[0].path, (box / "me@ship.example.ost").string());

  // The folder is read again on the next call, so the selection is gone along with its mails.
  fs::remove_all(box / "inbox");
  EXPECT_EQ(b_.Selected().error().code, "ol_nosel");
}

TEST(SampleMode, MailFolderAndBridgeOnlyInSampleMode) {
  EnvGuard env;
  // Only the outer white space is trimmed; the blank inside the path has to survive.
  env.set("BRINMAR_MOCK_MAIL", " /srv/sample mail \n");
  setSampleMode(SampleMode{});
  EXPECT_EQ(mockMailDir(), "");  // a real run never reads the sample folder
  EXPECT_NE(makeBridge("outlook")->Name(), "mock");

  setSampleMode(SampleMode{.on = true});
  EXPECT_EQ(mockMailDir(), "/srv/sample mail");
  for (std::string_view mode : {"outlook", "file", "auto"}) {
    const auto b = makeBridge(mode);
    EXPECT_EQ(b, mockInstance()) << mode;  // one sample bridge for every mode
    EXPECT_EQ(b->Name(), "mock");
  }
  env.set("BRINMAR_MOCK_MAIL", nullptr);
  EXPECT_EQ(mockMailDir(), "");
  // The mode is process-wide, so it is switched off again for the tests that follow.
  setSampleMode(SampleMode{});
}

}  // namespace
}  // namespace brinmar
