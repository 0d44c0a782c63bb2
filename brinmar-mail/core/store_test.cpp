#include "core/store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "module/test_access.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/regex.h"
#include "platform/test_dir.h"
#include "platform/test_log.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Rec {
  std::string name = "default";
  int n = 1;
  std::map<std::string, std::string> tags;
};
BRINMAR_JSON(Rec, name, n, tags)

// Sets an environment variable for one scope.
class EnvGuard {
 public:
  EnvGuard(const char* name, const std::string& value) : name_(name) {
    if (const char* v = ::getenv(name)) old_ = v;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh data folder per test, and the log lines written meanwhile.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    root = dir.path().string();
    data = root + "/data";
    resetDataDirForTest(data);
    capture.emplace();
  }
  void TearDown() override {
    capture.reset();
    setRenameRetryForTest(30, std::chrono::milliseconds(100));
    resetDataDirForTest("");
  }

  std::string file(const std::string& name) const { return data + "/" + name; }
  static std::string read(const std::string& path) { return readFile(path).value_or("<absent>"); }
  static void write(const std::string& path, std::string_view bytes) {
    ASSERT_TRUE(makeDirs(fs::path(path).parent_path().string(), 0700));
    ASSERT_TRUE(writeSync(path, bytes));
  }
  static unsigned mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
  }
  // File names in a folder, sorted.
  static std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  TestDir dir{"store"};
  std::string root, data;
  std::optional<LogCapture> capture;
};

TEST_F(StoreTest, DataFolderIsTheOptionCreatedOwnerOnly) {
  EXPECT_EQ(dataDir(), data);
  EXPECT_EQ(mode(data), 0700u);
  EXPECT_EQ(subDir("work"), data + "/work");
  EXPECT_EQ(mode(data + "/work"), 0700u);
  // With the data option the documents go to the data folder, never the user's Documents.
  EXPECT_EQ(outDir(), data + "/Documents");
  EXPECT_EQ(outSub("Drafts"), data + "/Documents/Drafts");
  EXPECT_TRUE(fs::is_directory(data + "/Documents/Drafts"));
  EXPECT_THAT(capture->take(), IsEmpty());

  // A folder that cannot be restricted is logged and otherwise ignored.
  write(root + "/plain-file", "x");
  resetDataDirForTest(root + "/plain-file");
  EXPECT_EQ(dataDir(), root + "/plain-file");
  const auto logs = capture->take();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_THAT(logs[0], ::testing::StartsWith("data folder: restrict: "));

  // Without it: "Brinmar Mail" in the application-data folder, fixed once resolved.
  EnvGuard home("HOME", root), config("XDG_CONFIG_HOME", root + "/config");
  resetDataDirForTest("");
  EXPECT_EQ(dataDir(), root + "/config/Brinmar Mail");
  ::setenv("XDG_CONFIG_HOME", (root + "/elsewhere").c_str(), 1);
  EXPECT_EQ(dataDir(), root + "/config/Brinmar Mail");
  // ... and the documents go to "Brinmar Mail" in Documents, readable by all,
  EXPECT_EQ(outDir(), root + "/Documents/Brinmar Mail");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode(root + "/Documents/Brinmar Mail"), 0755u & ~unsigned(mask));
  // unless that cannot be made.
  fs::remove_all(root + "/Documents");
  write(root + "/Documents", "not a folder");
  EXPECT_EQ(outDir(), root + "/config/Brinmar Mail/Documents");
}

TEST_F(StoreTest, SavesIndentedSortedOwnerOnlyWithoutNewline) {
  Rec r{.name = "a<b>&", .n = 2, .tags = {{"zeta", "1"}, {"alpha", "2"}}};
  ASSERT_TRUE(saveJSON("rec.json", r));
  EXPECT_EQ(read(file("rec.json")),
            "{\n  \"name\": \"a\\u003cb\\u003e\\u0026\",\n  \"n\": 2,\n  \"tags\": {\n"
            "    \"alpha\": \"2\",\n    \"zeta\": \"1\"\n  }\n}");
  EXPECT_EQ(mode(file("rec.json")), 0600u);
  EXPECT_THAT(names(data), ElementsAre("rec.json"));  // no temporary left

  Rec back;
  loadJSON("rec.json", back);
  EXPECT_EQ(back.name, "a<b>&");
  EXPECT_EQ(back.tags.size(), 2u);

  removeData("rec.json");
  removeData("rec.json");  // a missing file is no error
  EXPECT_THAT(names(data), IsEmpty());
}

TEST_F(StoreTest, BacksUpThePreviousBytesOnlyWhenTheyChange) {
  const std::string backups = data + "/backups";
  ASSERT_TRUE(saveJSON("rec.json", Rec{.n = 1}));  // first save: nothing to keep
  ASSERT_TRUE(saveJSON("rec.json", Rec{.n = 1}));  // unchanged
  EXPECT_THAT(names(backups), IsEmpty());

  const std::string first = read(file("rec.json"));
  ASSERT_TRUE(saveJSON("rec.json", Rec{.n = 2}));
  const auto list = names(backups);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_THAT(list[0], ::testing::MatchesRegex(R"(rec-[0-9]{8}-[0-9]{6}\.[0-9]{3}\.json)"));
  EXPECT_EQ(read(backups + "/" + list[0]), first);
  EXPECT_EQ(mode(backups + "/" + list[0]), 0600u);

  write(file("rec.json"), "");  // a save over an empty file keeps nothing
  ASSERT_TRUE(saveJSON("rec.json", Rec{.n = 3}));
  EXPECT_EQ(names(backups).size(), 1u);

  // A name without ".json" keeps its whole name as the base.
  ASSERT_TRUE(saveJSON("notes.txt", Rec{.n = 1}));
  ASSERT_TRUE(saveJSON("notes.txt", Rec{.n = 2}));
  EXPECT_THAT(names(backups), ::testing::Contains(::testing::StartsWith("notes.txt-")));
}

TEST_F(StoreTest, KeepsThirtyBackupsPerBaseAndNeverTouchesALongerBase) {
  const std::string backups = data + "/backups";
  for (int i = 0; i < 35; ++i)
    write(fmt::format("{}/srcdata-a-20200101-0000{:02d}.000.json", backups, i), "{}");
  for (int i = 0; i < 3; ++i)
    write(fmt::format("{}/srcdata-a-b-20190101-0000{:02d}.000.json", backups, i), "{}");
  write(backups + "/srcdata-a-notes.json", "{}");

  ASSERT_TRUE(saveJSON("srcdata-a.json", Rec{.n = 1}));
  ASSERT_TRUE(saveJSON("srcdata-a.json", Rec{.n = 2}));  // 36th backup: six oldest go
  std::vector<std::string> mine, other;
  for (const auto& n : names(backups)) {
    if (n.starts_with("srcdata-a-b-")) {
      other.push_back(n);
    } else if (n.starts_with("srcdata-a-2")) {
      mine.push_back(n);
    }
  }
  ASSERT_EQ(mine.size(), 30u);
  EXPECT_EQ(mine.front(), "srcdata-a-20200101-000006.000.json");
  EXPECT_EQ(other.size(), 3u);
  EXPECT_TRUE(fs::exists(backups + "/srcdata-a-notes.json"));

  // Repair of the longer base never reads the shorter one's backups, nor the reverse.
  write(file("srcdata-a-b.json"), "{broken");
  Rec r;
  loadJSON("srcdata-a-b.json", r);
  EXPECT_EQ(r.n, 1);
  EXPECT_THAT(capture->take(), ElementsAre("store: srcdata-a-b.json was damaged — restored from "
                                           "srcdata-a-b-20190101-000002.000.json"));
}

TEST_F(StoreTest, RepairsDamagedFilesFromTheNewestReadableBackup) {
  struct Backup {
    std::string stamp, text;
  };
  struct Case {
    std::string name;
    std::optional<std::string> file;  // nullopt: no data file
    std::vector<Backup> backups;
    std::vector<std::string> wantLogs;
    std::string wantName;  // the loaded value
    bool wantBroken;       // a damaged copy was kept
    std::string wantFile;  // the data file afterwards
  };
  const Case cases[] = {
      {"white space only",
       " \n\t ",
       {{"20240101-000000.000", R"({"name":"older"})"},
        {"20240301-000000.000", R"({"name":"newest"})"}},
       {"store: rec.json was damaged — restored from rec-20240301-000000.000.json"},
       "newest",
       true,
       R"({"name":"newest"})"},
      {"newest backup damaged too",
       "{\"name\": \"cut",
       {{"20240101-000000.000", R"({"name":"older"})"},
        {"20240201-000000.000", "   "},
        {"20240301-000000.000", R"({"name":"x","n":"not a number"})"}},
       {"store: rec.json was damaged — restored from rec-20240101-000000.000.json"},
       "older",
       true,
       R"({"name":"older"})"},
      {"half-decoded file leaves no members behind",
       R"({"name":"half","n":"bad"})",
       {},
       {"store: rec.json was damaged and no backup could be read"},
       "default",
       true,
       "<absent>"},
      {"other names' backups are not used",
       "nope",
       {{"20240101-000000.000.bak", R"({"name":"loose"})"}},
       {"store: rec.json was damaged and no backup could be read"},
       "default",
       true,
       "<absent>"},
      {"missing file keeps defaults silently",
       std::nullopt,
       {{"20240101-000000.000", "{}"}},
       {},
       "default",
       false,
       "<absent>"},
      {"null is a value, not damage", "null", {}, {}, "default", false, "null"},
  };
  // loadMapped hands the same text from a mapping; a refusal takes loadText's repair.
  const auto mapped = [](Rec& r) {
    store_detail::loadMapped("rec.json", [&r](std::string_view text) {
      std::optional<Json> j = jsonParse(text);
      if (!j) return false;
      Rec copy = r;
      if (!j->is_null()) {
        try {
          j->get_to(copy);
        } catch (const Json::exception&) {
          return false;
        }
      }
      r = std::move(copy);
      return true;
    });
  };
  for (const bool map : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (map ? " (mapped)" : ""));
      fs::remove_all(data);
      if (c.file) write(file("rec.json"), *c.file);
      for (const Backup& b : c.backups) write(data + "/backups/rec-" + b.stamp + ".json", b.text);
      capture->take();

      Rec r;
      if (map) {
        mapped(r);
      } else {
        loadJSON("rec.json", r);
      }
      EXPECT_EQ(r.name, c.wantName);
      EXPECT_EQ(r.n, 1);
      EXPECT_EQ(capture->take(), c.wantLogs);
      EXPECT_EQ(read(file("rec.json")), c.wantFile);
      std::vector<std::string> broken;
      for (const auto& n : names(data))
        if (n.starts_with("rec.json.broken-")) broken.push_back(n);
      ASSERT_EQ(broken.size(), c.wantBroken ? 1u : 0u);
      if (c.wantBroken) {
        EXPECT_THAT(broken[0], ::testing::MatchesRegex(R"(rec\.json\.broken-[0-9]{8}-[0-9]{6})"));
        EXPECT_EQ(read(data + "/" + broken[0]), *c.file);  // damaged bytes are never lost
      }
    }
}

TEST_F(StoreTest, LoadsArraysAndOverDefaults) {
  std::vector<Template> list = {{.id = "keep"}};
  write(file("templates.json"), R"([{"id":"noted","titleEn":"Noted","builtin":true}])");
  loadJSON("templates.json", list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "noted");
  EXPECT_TRUE(list[0].builtin);
  EXPECT_EQ(jsonText(Json(list[0])),
            R"({"id":"noted","titleRu":"","titleEn":"Noted","text":"","builtin":true})");

  Profile p;
  write(file("profile.json"), R"({"vessel":"Ocean","scanDays":30})");
  loadJSON("profile.json", p);
  EXPECT_EQ(p.vessel, "Ocean");
  EXPECT_EQ(p.scanDays, 30);
  EXPECT_EQ(p.prefix, "MV");  // absent members keep their defaults
}

TEST_F(StoreTest, FailedWritesLeaveTheOldFile) {
  ASSERT_TRUE(saveJSON("rec.json", Rec{.n = 1}));
  const std::string before = read(file("rec.json"));

  // The temporary cannot be written: the error comes back, the file is untouched.
  fs::create_directory(file("rec.json.tmp"));
  auto st = saveJSON("rec.json", Rec{.n = 2});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "write_fail");
  EXPECT_EQ(read(file("rec.json")), before);
  EXPECT_THAT(capture->take(), IsEmpty());  // the caller logs it
  fs::remove(file("rec.json.tmp"));

  // The final rename fails: logged here, the new text waits in the temporary.
  setRenameRetryForTest(2, std::chrono::milliseconds(0));
  fs::create_directories(file("dir.json") + "/inside");
  st = saveJSON("dir.json", Rec{.n = 3});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "write_fail");
  const auto logs = capture->take();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_THAT(logs[0], ::testing::StartsWith("store: save dir.json: write_fail: rename "));
  EXPECT_THAT(read(file("dir.json.tmp")), ::testing::HasSubstr("\"n\": 3"));
}

// Both stores through the one implementation: the same saves leave the files, names, modes
// and bytes that each store's own code wrote before.
TEST_F(StoreTest, BothPoliciesWriteWhatTheirStoresWrote) {
  const std::string docsRoot = root + "/docs";
  docs::resetRootForTests(docsRoot);
  const std::string docsData = docs::dataDir();
  const Rec one{.name = "a<b>&", .n = 2, .tags = {{"zeta", "1"}, {"alpha", "2"}}};
  const Rec two{.name = "second", .n = 3};
  for (const Rec* r : {&one, &one, &two}) {  // first save, unchanged, changed
    ASSERT_TRUE(saveJSON("rec.json", *r));
    ASSERT_TRUE(docs::saveJSON("rec.json", *r));
    ASSERT_TRUE(docs::saveJSON("docs/0123456789abcdef.json", *r));
  }
  // Each file and folder below `top` as "<mode> <path>" with stamps as "<stamp>", and its bytes.
  auto tree = [](const std::string& top) {
    std::multimap<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
      std::string rel = fs::relative(e.path(), top).string();
      static const Regex kStamp(R"([0-9]{8}-[0-9]{6}\.[0-9]{3})");
      rel = kStamp.replaceAll(rel, "<stamp>");
      out.emplace(fmt::format("{:o} {}", mode(e.path()), rel),
                  e.is_directory() ? "" : read(e.path()));
    }
    return out;
  };
  const std::string oneText =
      "{\n  \"name\": \"a\\u003cb\\u003e\\u0026\",\n  \"n\": 2,\n  \"tags\": {\n"
      "    \"alpha\": \"2\",\n    \"zeta\": \"1\"\n  }\n}";
  const std::string twoText = "{\n  \"name\": \"second\",\n  \"n\": 3,\n  \"tags\": {}\n}";
  // The mail store: a backup only of bytes that changed, folders owner-only.
  EXPECT_EQ(tree(data), (std::multimap<std::string, std::string>{
                            {"700 backups", ""},
                            {"600 backups/rec-<stamp>.json", oneText},
                            {"600 rec.json", twoText},
                        }));
  // The documents store: a backup at every save over a file, none for document records,
  // folders 0755.
  EXPECT_EQ(tree(docsData), (std::multimap<std::string, std::string>{
                                {"755 backups", ""},
                                {"600 backups/rec-<stamp>.json", oneText},
                                {"600 backups/rec-<stamp>.json", oneText},
                                {"755 docs", ""},
                                {"600 docs/0123456789abcdef.json", twoText},
                                {"600 rec.json", twoText},
                            }));
  docs::resetRootForTests("");
}

TEST(ReadBundle, ChecksNameFormatAndContent) {
  const std::string tmpl = R"("templates":[{"id":"t1","titleEn":"Hi","text":"Dear {NAME},"}])";
  struct Case {
    std::string name, body, wantCode, wantDetail;
  };
  std::string big = R"({"app":"Brinmar Mail","format":1,"profile":{"vessel":")" +
                    std::string(9 << 20, 'x') + R"("}})";
  const Case cases[] = {
      {"templates only", R"({"app":"Brinmar Mail","format":1,)" + tmpl + "}", "", ""},
      {"trailing bytes after the value are not read",
       R"({"app":"Brinmar Mail","format":1,"profile":{}} garbage)", "", ""},
      {"format 2", R"({"app":"Brinmar Mail","format":2,)" + tmpl + "}", "import_bad",
       "not a Brinmar Mail file"},
      {"other program", R"({"app":"Other","format":1,)" + tmpl + "}", "import_bad",
       "not a Brinmar Mail file"},
      {"nothing in it", R"({"app":"Brinmar Mail","format":1,"templates":[]})", "import_empty", ""},
      {"value ends after 8 MiB", big, "import_bad", "unexpected EOF"},
      {"9 MiB behind a whole value are never read",
       R"({"app":"Brinmar Mail","format":1,)" + tmpl + "}" + std::string(9 << 20, '{'), "", ""},
      {"not JSON", "PK\x03\x04", "import_bad", "*"},
      {"empty", "", "import_bad", "*"},
      {"bad time", R"({"app":"Brinmar Mail","format":1,"exported":"yesterday","profile":{}})",
       "import_bad", "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = readBundle(c.body);
    if (c.wantCode.empty()) {
      EXPECT_TRUE(got) << got.error().text();
      continue;
    }
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().code, c.wantCode);
    if (c.wantDetail == "*") {
      EXPECT_FALSE(got.error().detail.empty());
    } else {
      EXPECT_EQ(got.error().detail, c.wantDetail);
    }
  }

  auto b = readBundle(R"({"app":"Brinmar Mail","format":1,"exported":"2025-03-14T08:30:00+03:00",
      "profile":{"vessel":"Ocean","scanDays":0,"groups":[{"kind":"agent"}]}})");
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->profile);
  EXPECT_EQ(b->profile->scanDays, 14);  // normalized
  EXPECT_EQ(b->profile->groups[0].id.size(), 16u);
  EXPECT_TRUE(b->templates.empty());
  b->profile.reset();
  EXPECT_EQ(jsonText(Json(*b)),
            R"({"app":"Brinmar Mail","format":1,"exported":"2025-03-14T08:30:00+03:00"})");
}

// A saver killed at random moments never leaves a file that is not a whole old or
// new value, and nothing it leaves behind needs repair.
struct Growing {
  int n = 0;
  std::vector<int> items;
  std::string pad;
};
BRINMAR_JSON(Growing, n, items, pad)

bool whole(const Growing& g) {
  if (g.items.size() != size_t(g.n) * 40 || g.pad != std::string(size_t(g.n % 50) * 100, 'p'))
    return false;
  for (size_t i = 0; i < g.items.size(); ++i)
    if (g.items[i] != int(i)) return false;
  return true;
}

[[noreturn]] void saveForever(int ready) {
  Growing g;
  loadJSON("grow.json", g);
  if (!whole(g)) ::_exit(2);
  for (bool first = true;; first = false) {
    ++g.n;
    while (g.items.size() < size_t(g.n) * 40) g.items.push_back(int(g.items.size()));
    g.pad.assign(size_t(g.n % 50) * 100, 'p');
    if (!saveJSON("grow.json", g)) ::_exit(3);
    if (first && ::write(ready, "x", 1) != 1) ::_exit(4);
  }
}

TEST_F(StoreTest, KilledSaverLeavesAnOldOrNewValue) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(fmt::format("seed {}", seed));
  std::mt19937 rng(seed);
  dataDir();  // resolved before the children inherit it
  int last = 0;
  int stuck = 0;  // children that never made their first save
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      saveForever(fds[1]);
    }
    ::close(fds[1]);
    // The first save done. A child forked while another thread of this process held a lock
    // of the C library can wait on it for ever: it is ended and the round made again.
    pollfd pf{.fd = fds[0], .events = POLLIN, .revents = 0};
    if (::poll(&pf, 1, 60000) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      ::close(fds[0]);
      ASSERT_LT(++stuck, 3) << "savers never made their first save";
      --round;
      continue;
    }
    char c = 0;
    const bool started = ::read(fds[0], &c, 1) == 1;
    ::close(fds[0]);
    // A random moment within about one more load and save, whatever the disk's speed.
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ::usleep(useconds_t(std::uniform_int_distribution<int64_t>(0, span.count())(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(started) << "saver ended early, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status)) << "saver failed, status " << status;

    Growing g;
    loadJSON("grow.json", g);
    EXPECT_TRUE(whole(g)) << "n=" << g.n;
    EXPECT_GT(g.n, last);
    last = g.n;
    EXPECT_THAT(capture->take(), IsEmpty());  // nothing needed repair
  }
  for (const auto& n : names(data + "/backups")) {
    if (!n.ends_with(".json")) continue;  // a temporary cut off by the kill
    Growing g;
    ASSERT_TRUE(readFile(data + "/backups/" + n));
    auto j = jsonParse(*readFile(data + "/backups/" + n));
    ASSERT_TRUE(j) << n;
    j->get_to(g);
    EXPECT_TRUE(whole(g)) << n;
  }
}

}  // namespace
}  // namespace brinmar
