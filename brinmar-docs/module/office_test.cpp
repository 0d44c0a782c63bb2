/*
 * Tests the converters without needing Office: a shell script takes the place of LibreOffice, and
 * simulated automation objects take the place of Word and Excel. The script records its arguments
 * in a file and the objects log each call, so the tests compare what was asked as well as what was
 * written. Environment variables steer both sides, choosing the temporary folder, the program
 * search and the script's behaviour. The registry comes from a JSON file that the fixture writes.
 * One test runs a real LibreOffice and is skipped where none is found.
 */
#include "module/office.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "app/demo.h"
#include "platform/files.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The temporary stream is closed at the end of its statement, so the bytes are written out before
// the mode is set; a script written here can be run at once.
void writeText(const fs::path& p, std::string_view s, fs::perms mode = fs::perms(0644)) {
  std::ofstream(p, std::ios::binary) << s;
  fs::permissions(p, mode);
}

std::string readText(const fs::path& p) {
  auto r = brinmar::readFile(p.string());
  // A marker instead of an empty string, so that a missing file cannot pass for an empty one in a
  // comparison.
  return r ? *r : std::string("<unreadable>");
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '\n')
      out.push_back(std::exchange(cur, {}));
    else
      cur += c;
  }
  return out;
}

// The converters' "bkx-conv-" folders left in the temporary folder.
int convFolders(const fs::path& tmp) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(tmp))
    n += e.path().filename().string().starts_with("bkx-conv-");
  return n;
}

// A stand-in "soffice" on PATH that writes its arguments to $ARGS and acts as $MODE says:
// "ok" writes the output file, "none" writes nothing, "fail" ends with status 3, "hang" starts
// a child holding a lock on $LOCK and waits for it.
constexpr std::string_view kStandIn = R"(#!/bin/sh
printf '%s\n' "$@" > "$ARGS"
case "$MODE" in
  ok) base=${8##*/}; printf 'from %s\n' "$5" > "$7/${base%.*}.${5%%:*}" ;;
  fail) exit 3 ;;
  hang) flock "$LOCK" sh -c ': > "$READY"; exec sleep 1000' & wait ;;
esac
)";

class Soffice : public testing::Test {
 protected:
  // `dir` has to stay ahead of `bin`, `tmp` and `src`, whose initial values are built from it.
  brinmar::TestDir dir{"office"};
  brinmar::EnvGuard env;
  // The space in the source name checks that the path travels as one argument and that the output
  // is found by its full stem.
  fs::path bin = dir / "bin", tmp = dir / "tmp", src = dir / "Vessel info.doc";

  void SetUp() override {
    fs::create_directories(bin);
    fs::create_directories(tmp);
    writeText(bin / "soffice", kStandIn, fs::perms(0755));
    writeText(src, "legacy");
    env.set("PATH", bin.string() + ":/usr/bin:/bin");
    env.set("TMPDIR", tmp.string());
    env.set("ARGS", (dir / "args").string());
    env.set("LOCK", (dir / "lock").string());
    env.set("READY", (dir / "ready").string());
  }
  std::vector<std::string> args() { return lines(readText(dir / "args")); }
};

TEST_F(Soffice, RunsInAFreshFolderWithItsOwnProfile) {
  env.set("MODE", "ok");
  const std::string prog = findSoffice();
  ASSERT_EQ(prog, (bin / "soffice").string());
  // The four known targets carry a filter name; "odt" shows that another target is passed on
  // unchanged.
  struct Case {
    const char* target;
    const char* filter;
  } cases[] = {{"docx", "docx:MS Word 2007 XML"},
               {"xlsx", "xlsx:Calc MS Excel 2007 XML"},
               {"doc", "doc:MS Word 97"},
               {"xls", "xls:MS Excel 97"},
               {"odt", "odt"}};
  for (const auto& c : cases) {
    const fs::path dst = dir / (std::string("out.") + c.target);
    ASSERT_TRUE(sofficeConvert(prog, src.string(), dst.string(), c.target)) << c.target;
    // The script writes its fifth argument into the output, so the text proves both that the
    // filter arrived and that the right file was copied.
    EXPECT_EQ(readText(dst), std::string("from ") + c.filter + "\n");
    EXPECT_EQ(fs::status(dst).permissions() & fs::perms::all, fs::perms(0644));
    const auto a = args();
    // The script counts from 1 and this vector from 0: its `$5`, `$7` and `$8` are the filter
    // `a[4]`, the folder `a[6]` and the source `a[7]`.
    ASSERT_EQ(a.size(), 8u);
    const std::string conv = a[6];
    EXPECT_TRUE(conv.starts_with((tmp / "bkx-conv-").string())) << conv;
    // The folder is compared as a plain path, which matches only as long as the test folder's name
    // needs no percent-encoding.
    EXPECT_EQ(a[0], "-env:UserInstallation=file://" + conv + "/profile");
    EXPECT_EQ(std::vector<std::string>(a.begin() + 1, a.begin() + 5),
              (std::vector<std::string>{"--headless", "--norestore", "--convert-to", c.filter}));
    EXPECT_EQ(a[5], "--outdir");
    EXPECT_EQ(a[7], src.string());
    EXPECT_EQ(convFolders(tmp), 0);
  }
}

TEST_F(Soffice, FailuresLeaveNoFolder) {
  // "none" ends with status 0 but writes no file, so it reaches the check of the output; "fail"
  // stops earlier, at the exit status.
  struct Case {
    const char* mode;
    const char* detail;
  } cases[] = {{"none", "no output"}, {"fail", "exit status 3"}};
  for (const auto& c : cases) {
    env.set("MODE", c.mode);
    auto st = sofficeConvert(findSoffice(), src.string(), (dir / "out.docx").string(), "docx");
    ASSERT_FALSE(st) << c.mode;
    EXPECT_EQ(st.error().text(), std::string("convert_fail: ") + c.detail);
    EXPECT_FALSE(fs::exists(dir / "out.docx"));
    EXPECT_EQ(convFolders(tmp), 0);
  }
  // A program that does not exist. Only the code is compared, not the detail, and the folder made
  // before the start must be gone as well.
  auto st =
      sofficeConvert((bin / "absent").string(), src.string(), (dir / "o.docx").string(), "docx");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "convert_fail");
  EXPECT_EQ(convFolders(tmp), 0);
}

// The script starts a child that holds the lock and sleeps, then waits for it, so killing only the
// script would leave the child alive.
TEST_F(Soffice, HangingRunIsKilledWithItsWholeGroup) {
  env.set("MODE", "hang");
  auto st = sofficeConvert(findSoffice(), src.string(), (dir / "out.docx").string(), "docx", 2s);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "convert_fail: timeout");
  EXPECT_EQ(convFolders(tmp), 0);
  // The child creates this file only after it has the lock. Without the check, a child that never
  // started would leave the lock free and the test would pass for nothing.
  ASSERT_TRUE(fs::exists(dir / "ready")) << "the stand-in's child never started";
  // The lock frees only once the child holding it is gone too.
  const int fd = ::open((dir / "lock").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Blocks while the child lives, so a surviving child shows as a test that hangs for the length
  // of its sleep, not as a quick failure.
  EXPECT_EQ(::flock(fd, LOCK_EX), 0);
  ::close(fd);
}

TEST_F(Soffice, OnlyTheFoldersOfEndedRunsAreSwept) {
  const pid_t child = ::fork();  // a process that has ended: its pid names no one
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  // The child has to be reaped: until then its pid still exists, and the sweep would take the
  // owner as running.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  // One folder for each outcome: an ended owner, a living one (this test process) and no "owner"
  // file at all. Only the first may go.
  const std::pair<const char*, std::string> folders[] = {
      {"bkx-conv-ended", std::to_string(child)},
      {"bkx-conv-running", std::to_string(::getpid())},
      {"bkx-conv-unowned", ""},
  };
  for (const auto& [name, owner] : folders) {
    // The inner folder makes sure that the sweep removes a folder with its contents, not just an
    // empty one.
    fs::create_directories(tmp / name / "profile");
    if (!owner.empty()) std::ofstream(tmp / name / "owner") << owner;
  }
  EXPECT_EQ(sweepConvFolders(), 1);
  EXPECT_FALSE(fs::exists(tmp / "bkx-conv-ended"));
  EXPECT_TRUE(fs::exists(tmp / "bkx-conv-running"));
  EXPECT_TRUE(fs::exists(tmp / "bkx-conv-unowned"));
}

// The cases cover spaces, two-byte letters, backslashes with a drive, and the characters that
// would otherwise start a fragment, an escape or a query. The first Cyrillic letter, bytes D0 BF,
// becomes "%D0%BF".
TEST(FileURL, PercentEncodesLocalPaths) {
  struct Case {
    const char* path;
    const char* url;
  } cases[] = {
      {"/tmp/bkx-conv-1/profile", "file:///tmp/bkx-conv-1/profile"},
      {"/tmp/Ship docs/профиль",
       "file:///tmp/Ship%20docs/%D0%BF%D1%80%D0%BE%D1%84%D0%B8%D0%BB%D1%8C"},
      {R"(C:\Users\Master\Temp\bkx-conv-2\profile)",
       "file:///C:/Users/Master/Temp/bkx-conv-2/profile"},
      {"/tmp/a#b%c?d", "file:///tmp/a%23b%25c%3Fd"},
  };
  for (const auto& c : cases) EXPECT_EQ(fileURL(c.path), c.url);
}

TEST(FileSHA, HashesBytesOrGivesEmpty) {
  brinmar::TestDir dir{"sha"};
  writeText(dir / "abc", "abc");
  EXPECT_EQ(fileSHA((dir / "abc").string()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(fileSHA((dir / "missing").string()), "");
}

// Four runs share one temporary folder at the same time, which works only if each has its own
// folder and its own profile.
TEST(RealSoffice, FourConversionsAtOnce) {
  const std::string prog = findSoffice();
  if (prog.empty()) GTEST_SKIP() << "LibreOffice is not installed";
  brinmar::TestDir dir{"lo"};
  brinmar::EnvGuard env;
  env.set("TMPDIR", dir.path().string());
  auto form = demoForm("12_vessel_info_request.doc");
  ASSERT_TRUE(form);
  std::vector<std::thread> runs;
  // Sized before the threads start: each thread writes only its own element and the vector never
  // grows, so no lock is needed.
  std::vector<std::string> errs(4);
  for (int i = 0; i < 4; ++i) {
    const fs::path src = dir / ("form " + std::to_string(i) + ".doc");
    writeText(src, *form);
    // `i` and `src` are copied because both change or end with the loop's pass while the thread
    // still runs; the rest outlives the threads, which are joined below.
    runs.emplace_back([&, i, src] {
      auto st = sofficeConvert(prog, src.string(), (dir / (std::to_string(i) + ".docx")).string(),
                               "docx");
      if (!st) errs[i] = st.error().text();
    });
  }
  for (auto& t : runs) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(errs[i], "") << i;
    // A docx file is a ZIP archive, and those start with the letters "PK".
    EXPECT_TRUE(readText(dir / (std::to_string(i) + ".docx")).starts_with("PK")) << i;
  }
  EXPECT_EQ(convFolders(dir.path()), 0);
}

// ---- Word and Excel as simulated automation objects ----

// What the simulated programs were asked, one line per call.
struct CallLog {
  // Guards only `add`. The tests read and clear `calls` directly, so they may do so only when no
  // conversion is running.
  std::mutex mu;
  std::vector<std::string> calls;
  void add(std::string s) {
    std::lock_guard lock(mu);
    calls.push_back(std::move(s));
  }
};

// Puts a space before each argument, so a call without arguments logs as "App.Quit" and one with 0
// as "App.Quit 0".
std::string argText(const com::Args& args) {
  std::string out;
  for (const auto& a : args) out += " " + a.text();
  return out;
}

// An application, its collection and its opened files: every call is logged as
// "<Kind>.<member> <args>"; opening a path holding "damaged" is refused, SaveAs2 is refused
// for a path holding "old", and a save writes "format N" to the path.
class SimObj : public com::Dispatch, public std::enable_shared_from_this<SimObj> {
 public:
  // Keeps a reference to the log and passes it on to the objects it creates, so the log has to
  // outlive them all.
  SimObj(std::string kind, CallLog& log) : kind_(std::move(kind)), log_(log) {}

  com::CallResult Get(std::string_view name, const com::Args& args) override {
    log_.add(kind_ + "." + std::string(name) + argText(args));
    // Either collection name gives an object of kind "Files", so the log tells Word from Excel by
    // the property asked for and not by the later "Files.Open".
    if (name == "Documents" || name == "Workbooks")
      return com::Variant(com::DispatchPtr(std::make_shared<SimObj>("Files", log_)));
    return std::unexpected(com::ComError{.hr = com::kUnknownName});
  }
  com::CallResult Put(std::string_view name, const com::Variant& v) override {
    log_.add(kind_ + "." + std::string(name) + " =" + argText({v}));
    return com::Variant{};
  }
  com::CallResult Invoke(std::string_view name, const com::Args& args) override {
    log_.add(kind_ + "." + std::string(name) + argText(args));
    const std::string path = args.empty() ? std::string() : args[0].text();
    if (name == "Open") {
      // Looks at the whole path, as the test for "old" below does, so the name of the test folder
      // must contain neither word.
      if (path.find("damaged") != std::string::npos)
        return std::unexpected(
            com::ComError::raised(com::kFail, "The file appears to be corrupted.", "Word"));
      return com::Variant(com::DispatchPtr(std::make_shared<SimObj>("File", log_)));
    }
    if (name == "SaveAs2" && path.find("old") != std::string::npos)
      return std::unexpected(com::ComError{.hr = com::kUnknownName});
    // The format number goes into the file, which lets a test check the value that really reached
    // the save.
    if (name == "SaveAs" || name == "SaveAs2") writeText(path, "format " + args[1].text());
    return com::Variant{};
  }

 private:
  std::string kind_;
  CallLog& log_;
};

class WinOfficeTest : public testing::Test {
 protected:
  brinmar::TestDir dir{"win"};
  brinmar::EnvGuard env;
  CallLog log;
  fs::path bin = dir / "bin", tmp = dir / "tmp";

  void SetUp() override {
    fs::create_directories(bin);
    fs::create_directories(tmp);
    fs::create_directories(dir / "standin");
    env.set("BRINMAR_STANDIN", (dir / "standin").string());
    // Only the test's own folder, unlike in the fixture above: together with the ProgramFiles
    // variables it decides whether LibreOffice is found, and it must not be by accident.
    env.set("PATH", bin.string());
    env.set("TMPDIR", tmp.string());
    env.set("ARGS", (dir / "args").string());
    env.set("MODE", "ok");
    env.set("ProgramFiles", nullptr);
    env.set("ProgramFiles(x86)", nullptr);
    for (const char* id : {"Word.Application", "Excel.Application"}) {
      // The factory captures the fixture and logs to its `log`, so the class must not stay
      // registered once the test is over; `TearDown` sees to that.
      com::registerClass(id,
                         {.create = [this, id]() -> std::expected<com::DispatchPtr, com::ComError> {
                           log.add(std::string("create ") + id);
                           return std::make_shared<SimObj>("App", log);
                         }});
    }
  }
  void TearDown() override {
    com::unregisterClass("Word.Application");
    com::unregisterClass("Excel.Application");
  }
  // Registers the programs in the registry stand-in; LibreOffice on PATH when `lo`.
  void installed(bool word, bool excel, bool lo) {
    // Built from nothing and written over the old file, so a second call also forgets programs
    // registered by the first. The script, in contrast, is only ever added, never removed.
    brinmar::Json reg = brinmar::Json::object();
    if (word) {
      reg["HKEY_CLASSES_ROOT\\Word.Application\\CLSID"] = {{"", "{000209FF}"}};
      reg["HKEY_CLASSES_ROOT\\Word.Application\\CurVer"] = {{"", "Word.Application.16"}};
    }
    // Has no CurVer, unlike Word, so that the status falls back to the plain "Excel.Application".
    if (excel) reg["HKEY_CLASSES_ROOT\\Excel.Application\\CLSID"] = {{"", "{00024500}"}};
    writeText(dir / "standin" / "registry.json", reg.dump());
    if (lo) writeText(bin / "soffice", kStandIn, fs::perms(0755));
  }
  fs::path file(const std::string& name) {
    writeText(dir / name, "legacy");
    return dir / name;
  }
};

TEST_F(WinOfficeTest, WordAndExcelJobs) {
  installed(true, true, true);
  auto office = newWinOffice();
  const OfficeStatus st = office->status();
  EXPECT_EQ(brinmar::Json(st).dump(),
            R"({"word":true,"excel":true,"wordVer":"Word.Application.16",)"
            R"("excelVer":"Excel.Application","libreOffice":")" +
                (bin / "soffice").string() + R"("})");
  const std::string d = dir.path().string();
  // The calls are compared in full and in order. "old.docx" has SaveAs2 refused and so shows the
  // second try with SaveAs; "c.xlsx" shows the compatibility setting made between Open and the
  // save.
  struct Case {
    std::string src, dst, target, format;
    std::vector<std::string> calls;
  } cases[] = {
      {"a.doc",
       "a.docx",
       "docx",
       "12",
       {"create Word.Application", "App.Visible = false", "App.DisplayAlerts = 0", "App.Documents",
        "Files.Open " + d + "/a.doc false true false", "File.SaveAs2 " + d + "/a.docx 12",
        "File.Close 0", "App.Quit 0"}},
      {"old.docx",
       "old.doc",
       "doc",
       "0",
       {"create Word.Application", "App.Visible = false", "App.DisplayAlerts = 0", "App.Documents",
        "Files.Open " + d + "/old.docx false true false", "File.SaveAs2 " + d + "/old.doc 0",
        "File.SaveAs " + d + "/old.doc 0", "File.Close 0", "App.Quit 0"}},
      {"b.xls",
       "b.xlsx",
       "xlsx",
       "51",
       {"create Excel.Application", "App.Visible = false", "App.DisplayAlerts = false",
        "App.Workbooks", "Files.Open " + d + "/b.xls 0 true", "File.SaveAs " + d + "/b.xlsx 51",
        "File.Close false", "App.Quit"}},
      {"c.xlsx",
       "c.xls",
       "xls",
       "56",
       {"create Excel.Application", "App.Visible = false", "App.DisplayAlerts = false",
        "App.Workbooks", "Files.Open " + d + "/c.xlsx 0 true", "File.CheckCompatibility = false",
        "File.SaveAs " + d + "/c.xls 56", "File.Close false", "App.Quit"}},
  };
  for (const auto& c : cases) {
    log.calls.clear();
    ASSERT_TRUE(office->Convert(file(c.src).string(), (dir / c.dst).string(), c.target)) << c.src;
    EXPECT_EQ(log.calls, c.calls);
    EXPECT_EQ(readText(dir / c.dst), "format " + c.format);
  }
  // LibreOffice was available all along; its argument file would exist if it had been started even
  // once.
  EXPECT_FALSE(fs::exists(dir / "args")) << "LibreOffice ran beside Office";
}

TEST_F(WinOfficeTest, RefusalsAndFallbacks) {
  struct Case {
    bool word, excel, lo;
    const char* src;
    const char* target;
    const char* err;  // "" for success
    // Worked out from the traces left behind: the argument file of the script and the first line
    // of the call log.
    const char* by;   // "Word", "Excel", "LibreOffice" or "" for nobody
  } cases[] = {
      {true, false, true, "damaged.doc", "docx", "convert_fail: The file appears to be corrupted.",
       "Word"},
      {false, true, true, "a.doc", "docx", "", "LibreOffice"},
      {false, true, true, "b.xls", "xlsx", "", "Excel"},
      {false, false, false, "a.doc", "docx", "no_office", ""},
  };
  for (const auto& c : cases) {
    installed(c.word, c.excel, c.lo);
    // Clears what the previous case left, as an old argument file would credit LibreOffice with a
    // run it never made.
    fs::remove(dir / "args");
    fs::remove(bin / "soffice");
    if (c.lo) writeText(bin / "soffice", kStandIn, fs::perms(0755));
    log.calls.clear();
    // A new converter for each case, because the search for LibreOffice happens only in the
    // constructor.
    auto office = newWinOffice();
    auto st = office->Convert(file(c.src).string(), (dir / "out").string(), c.target);
    EXPECT_EQ(st ? std::string() : st.error().text(), c.err) << c.src;
    std::string by = fs::exists(dir / "args") ? "LibreOffice" : "";
    for (const char* p : {"Word", "Excel"}) {
      // The names are appended, so if LibreOffice and Word had both run, `by` would be
      // "LibreOfficeWord" and match no case.
      if (!log.calls.empty() && log.calls[0] == "create " + std::string(p) + ".Application")
        by += p;
    }
    EXPECT_EQ(by, c.by) << c.src;
    if (std::string(c.by) == "Word") {
      // A refused Open must still end in Quit, but without a Close, since no file was ever opened.
      EXPECT_EQ(log.calls.back(), "App.Quit 0");
      EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "File.Close 0"), 0);
    }
  }
}

TEST_F(WinOfficeTest, ProgramThatCannotStartIsNoOffice) {
  // The registry still names Word while its class can no longer be created, so the converter picks
  // Word and fails at the start. LibreOffice is on PATH, yet must not be tried.
  installed(true, false, true);
  com::unregisterClass("Word.Application");
  auto st = newWinOffice()->Convert(file("a.doc").string(), (dir / "a.docx").string(), "docx");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "no_office");
  EXPECT_EQ(st.error().detail, com::hresultMessage(com::kClassNotReg));
  EXPECT_FALSE(fs::exists(dir / "args"));
}

TEST(MockOffice, TwinsByContent) {
  brinmar::TestDir dir{"mock"};
  auto crew = demoForm("11_crew_list_agent.xls");
  auto twin = demoForm("twins/11_crew_list_agent.xlsx");
  ASSERT_TRUE(crew && twin);
  // Saved under another name than the demo form's, so the match can come only from the content.
  writeText(dir / "Crew list.xls", *crew);
  writeText(dir / "other.xls", "not a demo form");
  writeText(dir / "twin.xlsx", *twin);
  auto office = newMockOffice("", "");
  // The raw string needs the delimiter `j` because its text holds `)"` after "demo", which would
  // end a plain one.
  EXPECT_EQ(
      brinmar::Json(office->status()).dump(),
      R"j({"word":true,"excel":true,"wordVer":"16.0 (demo)","excelVer":"16.0 (demo)","mock":true})j");
  ASSERT_TRUE(
      office->Convert((dir / "Crew list.xls").string(), (dir / "out.xlsx").string(), "xlsx"));
  EXPECT_EQ(readText(dir / "out.xlsx"), *twin);
  // Four ways to miss: content that is no demo form, a twin used as a source, a form without a
  // twin for the target, and a source that does not exist.
  struct Case {
    const char* src;
    const char* target;
  } misses[] = {
      {"other.xls", "xlsx"}, {"twin.xlsx", "xls"}, {"Crew list.xls", "docx"}, {"gone.doc", "docx"}};
  for (const auto& c : misses) {
    auto st = office->Convert((dir / c.src).string(), (dir / "miss").string(), c.target);
    ASSERT_FALSE(st) << c.src;
    EXPECT_EQ(st.error().text(), "no_office: mock");
  }
  // The kind "none" outweighs the LibreOffice path given with it: the path is missing from the
  // status and no conversion is tried.
  auto none = newMockOffice("/usr/bin/soffice", "none");
  EXPECT_EQ(brinmar::Json(none->status()).dump(), R"({"word":false,"excel":false,"mock":true})");
  auto st = none->Convert((dir / "Crew list.xls").string(), (dir / "n.xlsx").string(), "xlsx");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "no_office");
}

}  // namespace
}  // namespace brinmar::docs
