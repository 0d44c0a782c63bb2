/*
 * Runs the file bridge against a temporary folder with a frozen clock and checks the draft files
 * it leaves, the errors it returns and the status it reports. The fixture replaces both hooks of
 * the bridge: one creates and names the test's own drafts folder, the other notes the path instead
 * of starting a program. Because the clock stands still, the drafts of a test fall in the same
 * minute and their expected names come from stamp(). Some tests swap a hook or set refuseOpen_
 * midway, so the order of steps inside a test matters.
 */
#include "bridge/file_bridge.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "core/clock.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/tz.h"

namespace fs = std::filesystem;

namespace brinmar {
namespace {

class FileBridgeTest : public testing::Test {
 protected:
  void SetUp() override {
    env_.set("BRINMAR_STANDIN", dir_.path().string());  // an empty registry
    setClock(Time::fromCivil(2025, 3, 14, 9, 30, 15));
    // The folder comes into being only when the bridge asks for it, so a test that puts files
    // there beforehand has to create it itself.
    b_.draftsDir = [this] {
      fs::create_directories(drafts_);
      return drafts_.string();
    };
    b_.openFile = [this](std::string_view p) -> Status {
      // The path is noted before the refusal, so opened_ also holds drafts whose opening failed.
      opened_.emplace_back(p);
      if (refuseOpen_) return fail("open_fail", "no handler");
      return {};
    };
  }
  void TearDown() override { setClock(Time{}); }

  // The local "YYYY-MM-DD HHMM" of the frozen clock.
  static std::string stamp() {
    // Uses the machine's own offset, so the expected names hold in whatever time zone the tests
    // run. With an offset of 0 the frozen time gives "2025-03-14 0930"; the 15 seconds do not
    // show.
    const Civil c = now().in(localOffsetMin()).civil();
    return fmt::format("{:04}-{:02}-{:02} {:02}{:02}", c.year, c.month, c.day, c.hour, c.minute);
  }
  static std::string read(const std::string& p) {
    // A file that cannot be opened reads as an empty string, so a check for content fails for a
    // missing file too.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  TestDir dir_{"filebridge"};
  EnvGuard env_;
  // Built from dir_, which therefore has to be declared above it: members are initialized in the
  // order of declaration.
  fs::path drafts_ = dir_ / "out" / "Drafts";
  fileBridge b_{"setting"};
  std::vector<std::string> opened_;
  bool refuseOpen_ = false;
};

TEST_F(FileBridgeTest, WritesNumberedDraftsAndOpensThem) {
  auto r = b_.CreateDraft(Draft{.account = "master@ship.example", .to = {"a@b.example"}});
  ASSERT_TRUE(r) << r.error().text();
  const std::string first = (drafts_ / (stamp() + " draft.eml")).string();
  // The whole JSON is compared, so an extra key, such as a note about a failed opening, would fail
  // here as well.
  EXPECT_EQ(jsonText(Json(*r)),
            jsonText(Json{{"mode", "file"}, {"path", first}, {"inserted", false}}));
  EXPECT_EQ(opened_, std::vector<std::string>{first});
  const std::string eml = read(first);
  EXPECT_TRUE(eml.starts_with("X-Unsent: 1\r\n"));
  EXPECT_EQ(eml.find("From:"), std::string::npos);
  EXPECT_EQ(eml.find("master@ship.example"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  // Only the owner's read and write bits are compared; those of group and others are masked out.
  EXPECT_EQ(st.st_mode & 0600, 0600u);

  // Same minute: a number, never an overwrite.
  r = b_.CreateDraft(Draft{.body = "second"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->path, (drafts_ / (stamp() + " draft (2).eml")).string());
  EXPECT_NE(read(first).find("To: a@b.example"), std::string::npos);

  // A subject of forbidden characters and dots; an opening that fails.
  refuseOpen_ = true;
  r = b_.CreateDraft(Draft{.subject = "..?:/.."});
  ASSERT_TRUE(r);
  // The run of dots and forbidden characters shrinks to a single "_". A slash left in the name
  // would have split the path, and filename() would then return only its tail.
  EXPECT_EQ(fs::path(r->path).filename().string(), stamp() + " _.eml");
  EXPECT_EQ(r->note, "noopen");
  EXPECT_TRUE(fs::exists(r->path));
}

TEST_F(FileBridgeTest, LongSubjectsInWideScriptsStillGiveDrafts) {
  // 80 characters of three- or four-byte letters exceed the file system's 255-byte names.
  std::string cjk, emoji;
  // The subjects come to 300 and 400 bytes. Even 80 letters of three bytes are too many: 240, plus
  // 16 for the stamp and its space and 4 for ".eml", make 260.
  for (int i = 0; i < 100; ++i) {
    cjk += "\u8239";
    emoji += "\U0001F6A2";
  }
  for (const std::string& subject : {cjk, emoji}) {
    for (int n = 1; n <= 2; ++n) {  // the second in the same minute takes " (2)"
      auto r = b_.CreateDraft(Draft{.subject = subject});
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_TRUE(fs::exists(r->path));
      // Skips the 16 bytes of stamp and space, then compares 30 bytes of subject: ten of the
      // three-byte letters, or seven of the four-byte ones and half of the eighth. The comparison
      // is by bytes, so the split letter does no harm, and the piece ends well before any " (2)".
      EXPECT_TRUE(subject.starts_with(fs::path(r->path).filename().string().substr(16, 30)));
    }
  }
}

TEST_F(FileBridgeTest, ConcurrentDraftsNeverShareAFile) {
  constexpr int kThreads = 8, kEach = 5;
  std::vector<std::vector<std::string>> paths(kThreads);
  // The fixture's hook appends to opened_ without a lock; eight threads call this one at once, so
  // it touches no shared state.
  b_.openFile = [](std::string_view) -> Status { return {}; };
  {
    // The closing brace of this block joins the threads, so the paths are complete before they are
    // read below.
    std::vector<std::jthread> ts;
    for (int t = 0; t < kThreads; ++t)
      ts.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          auto r = b_.CreateDraft(Draft{.subject = "Noon", .body = fmt::format("{}-{}", t, i)});
          // Each thread appends only to its own list, and the outer vector already has its full
          // size, so no lock is needed. A failed draft is left out and shows up as a total below
          // 40.
          if (r) paths[t].push_back(r->path);
        }
      });
  }
  std::set<std::string> bodies, unique;
  for (const auto& list : paths)
    for (const std::string& p : list) {
      unique.insert(p);
      const std::string eml = read(p);
      // The body is what follows the last blank line, for example "3-2" for thread 3 and draft 2.
      // Two drafts written to one file would leave fewer than 40 different bodies.
      bodies.insert(eml.substr(eml.rfind("\r\n\r\n") + 4));
    }
  EXPECT_EQ(unique.size(), size_t(kThreads * kEach));
  EXPECT_EQ(bodies.size(), size_t(kThreads * kEach));  // every draft kept its own content
}

TEST_F(FileBridgeTest, FailuresWriteNothing) {
  // An attachment that is gone: nothing is written.
  auto r = b_.CreateDraft(Draft{.attach = {(dir_ / "gone.pdf").string()}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "attach_missing");
  EXPECT_EQ(r.error().detail, "gone.pdf");
  // Either state will do: the folder was not created at all, or it was created and stayed empty.
  EXPECT_FALSE(fs::exists(drafts_) && !fs::is_empty(drafts_));
  EXPECT_TRUE(opened_.empty());
  fs::create_directories(drafts_);

  // Every name taken.
  const std::string name = stamp() + " full.eml";
  std::ofstream(drafts_ / name) << "keep";
  // Together with the plain name this takes 999 names, after which the bridge has to give up with
  // an error instead of replacing a file.
  for (int n = 2; n <= 999; ++n)
    std::ofstream(drafts_ / fmt::format("{} full ({}).eml", stamp(), n)) << "keep";
  r = b_.CreateDraft(Draft{.subject = "full"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "write_fail");
  EXPECT_EQ(read((drafts_ / name).string()), "keep");

  // A folder that cannot be written.
  b_.draftsDir = [this] { return (dir_ / "no" / "such" / "dir").string(); };
  r = b_.CreateDraft(Draft{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "write_fail");
  EXPECT_FALSE(r.error().detail.empty());
}

TEST_F(FileBridgeTest, RefusesMailboxOperations) {
  auto isFileMode = [](const BErr& e) {
    return e.code == "file_mode" && e.detail.empty() && e.hr.empty();
  };
  EXPECT_TRUE(isFileMode(b_.Health(6).error()));
  EXPECT_TRUE(isFileMode(b_.Open("id", "store").error()));
  EXPECT_TRUE(isFileMode(b_.ReplyAll("id", "", "text").error()));
  EXPECT_TRUE(isFileMode(b_.Selected().error()));
  EXPECT_TRUE(isFileMode(b_.StripAttachments("id", "", "/tmp").error()));
  // Recent is the exception among the mailbox calls: it succeeds with an empty list, so a caller
  // needs no special case for this bridge.
  for (std::string_view folder : {"inbox", "sent", "other"}) {
    auto r = b_.Recent(folder, 7, 600, true);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
  }
  EXPECT_EQ(b_.Name(), "file");
}

TEST_F(FileBridgeTest, StatusAndDiagnosis) {
  // A bridge of its own, since reason and newOutlook are const and fixed by the constructor.
  fileBridge nb("newOutlook", true);
  nb.draftsDir = b_.draftsDir;
  EXPECT_EQ(jsonText(Json(nb.Status(true))), jsonText(Json{{"mode", "file"},
                                                           {"mock", false},
                                                           {"installed", false},
                                                           {"running", false},
                                                           {"connected", false},
                                                           {"accounts", Json::array()},
                                                           {"newOutlook", true},
                                                           {"busy", false},
                                                           {"reason", "newOutlook"},
                                                           {"draftsDir", drafts_.string()}}));

  EXPECT_EQ(b_.DiagSteps(),
            (std::vector<std::string>{"system", "classic", "newOutlook", "fileMode"}));
  struct Case {
    std::string step, status, code;
    size_t args;
  };
  const Case cases[] = {
      {"system", "ok", "d.system", 3},           {"classic", "warn", "d.classicNo", 0},
      {"newOutlook", "ok", "d.newNo", 0},        {"fileMode", "ok", "d.fileOk", 2},
      {"somethingElse", "skip", "d.unknown", 0},
  };
  // Only the number of arguments is compared here; the values of some follow below. An unknown
  // step still gets an answer, with its id repeated and the status "skip".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const DiagStep s = b_.Diag(c.step);
    EXPECT_EQ(s.id, c.step);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(s.args.size(), c.args);
  }
  EXPECT_EQ(b_.Diag("system").args[1], "1.6.3");
  EXPECT_EQ(b_.Diag("system").args[2], tzLabel(localOffsetMin()));
  EXPECT_EQ(b_.Diag("fileMode").args[0], drafts_.string());
  EXPECT_FALSE(fs::exists(drafts_ / ".write-test"));

  // This folder is not created, so the step has to report the failure and give its cause as the
  // second argument.
  b_.draftsDir = [this] { return (dir_ / "missing").string(); };
  const DiagStep bad = b_.Diag("fileMode");
  EXPECT_EQ(bad.status, "fail");
  EXPECT_EQ(bad.code, "d.fileFail");
  ASSERT_EQ(bad.args.size(), 2u);
  EXPECT_FALSE(bad.args[1].empty());
}

}  // namespace
}  // namespace brinmar
