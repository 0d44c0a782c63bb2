#include "update/update.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/settings.h"
#include "core/store.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/test_dir.h"
#include "update/upd_test_util.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int64_t fileLen(const std::string& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? -1 : int64_t(n);
}

// A fresh data folder, the stand-in server as the manifest address, recorded waits that end at
// once, a running "executable" of our own, and the log captured.
class Upd : public ::testing::Test {
 protected:
  void SetUp() override {
    resetUpdForTest();
    resetDataDirForTest((dir / "data").string());
    exe = (dir / "bin" / "Brinmar.exe").string();
    fs::create_directories(dir / "bin");
    ASSERT_TRUE(writeSync(exe, running));
    useURL(srv.url("/manifest.json"));
    UpdHooks h;
    h.wait = [this](std::chrono::milliseconds d, std::stop_token st) {
      std::lock_guard lock(mu);
      waits.push_back(d);
      if (onWait) onWait(waits.size());
      return !st.stop_requested() && int(waits.size()) < waitLimit;
    };
    h.exe = [this] { return exe; };
    h.stall = stall;
    setUpdHooksForTest(h);
    setLogSink([this](std::string_view line) {
      std::lock_guard lock(mu);
      logs.emplace_back(line);
    });
  }
  void TearDown() override {
    updCancelDownload();
    resetUpdForTest();
    setUpdHooksForTest({});
    setLogSink(nullptr);
    resetProcessSettingsForTest();
    resetDataDirForTest("");
  }
  void useURL(const std::string& url) {
    setProcessSettings({.sample = true, .updateurl = url});
  }
  void serveManifest(const Manifest& m) { srv.put("/manifest.json", {.body = Json(m).dump()}); }
  bool logged(std::string_view text) {
    std::lock_guard lock(mu);
    for (const auto& l : logs)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::string code(const Status& st) { return st ? "" : st.error().text(); }
  Json stored() {
    auto t = readFile((dir / "data" / "update.json").string());
    return t ? jsonParse(*t).value_or(Json()) : Json();
  }
  // Runs the download to its end.
  UpdSnap download() {
    EXPECT_EQ(code(updDownload()), "");
    updJoinForTest();
    return updSnapshot();
  }

  TestDir dir{"upd"};
  UpdServer srv;
  std::string exe;
  const std::string running = "the running executable, version 1.6.3";
  const std::string next = std::string(300000, 'n') + " version 1.6.4";
  std::chrono::milliseconds stall{0};
  std::mutex mu;
  std::vector<std::chrono::milliseconds> waits;
  std::function<void(size_t)> onWait;
  int waitLimit = 1000;
  std::vector<std::string> logs;
};

TEST_F(Upd, CheckKeepsWhatItLearnsAndReportsEachFailure) {
  // A dead server first.
  useURL("http://127.0.0.1:1/manifest.json");
  EXPECT_TRUE(code(updCheck()).starts_with("upd_net"));
  EXPECT_EQ(updSnapshot().err, "upd_net");
  useURL(srv.url("/manifest.json"));

  const Manifest m = signedManifest("1.6.4", next, "Brinmar-1.6.4.exe");
  serveManifest(m);
  EXPECT_EQ(code(updCheck()), "");
  UpdSnap s = updSnapshot();
  EXPECT_EQ(s.err, "");
  ASSERT_TRUE(s.latest);
  EXPECT_EQ(s.latest->version, "1.6.4");
  EXPECT_EQ(updAvailable(), "1.6.4");
  EXPECT_TRUE(newerThanCurrent("1.6.4"));
  Json j = stored();
  EXPECT_EQ(j["checked"], s.checked);
  EXPECT_EQ(j["latest"]["version"], "1.6.4");
  EXPECT_EQ(srv.log().back(), "/manifest.json ");

  struct Case {
    std::string what;
    UpdServer::File reply;
    std::string want;
  };
  Manifest tampered = m;
  tampered.notesEn = "changed after signing";
  // Only the build's key is trusted: a manifest of another key fails like a forged one.
  PKey other = otherKey();
  const Manifest foreign = signedManifest("1.6.9", next, "x", other.get());
  const Case cases[] = {
      {"a reply over 64 KiB",
       {.body = Json(m).dump() + std::string(70000, ' ')},
       "upd_server: bad json"},
      {"not JSON", {.body = "<html>"}, "upd_server: bad json"},
      {"notes changed after signing",
       {.body = Json(tampered).dump()},
       "upd_sig: signature mismatch"},
      {"signed by another key", {.body = Json(foreign).dump()}, "upd_sig: signature mismatch"},
      {"another status", {.status = 500}, "upd_server: 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    srv.put("/manifest.json", c.reply);
    EXPECT_EQ(code(updCheck()), c.want);
    s = updSnapshot();
    EXPECT_EQ(s.err, c.want.substr(0, c.want.find(':')));
    ASSERT_TRUE(s.latest);  // a failure never changes what is known
    EXPECT_EQ(s.latest->version, "1.6.4");
  }
  EXPECT_TRUE(logged("update: manifest rejected: signature mismatch"));

  // 404 after a failure: no error, err cleared, checked recorded, latest kept.
  srv.put("/manifest.json", {.status = 404});
  const int64_t before = updSnapshot().checked;
  EXPECT_EQ(code(updCheck()), "");
  s = updSnapshot();
  EXPECT_EQ(s.err, "");
  EXPECT_GE(s.checked, before);
  EXPECT_EQ(stored()["checked"], s.checked);
  EXPECT_EQ(s.latest->version, "1.6.4");
}

TEST(UpdKey, TheTestTreeTrustsTheKeyItMadeAtConfigureTime) {
  PKey own = testKey();
  ASSERT_TRUE(own);
  EXPECT_EQ(std::string(updPubKey), pubKeyOf(own.get()));
}

TEST_F(Upd, AnOlderSignedManifestLeavesAKnownNewerReleaseOffered) {
  serveManifest(signedManifest("1.6.5", next, "x"));
  ASSERT_EQ(code(updCheck()), "");
  // A stale cache hands out an older release.
  serveManifest(signedManifest("1.6.4", next, "x"));
  ASSERT_EQ(code(updCheck()), "");
  EXPECT_EQ(updSnapshot().latest->version, "1.6.5");
  EXPECT_EQ(stored()["latest"]["version"], "1.6.5");
  EXPECT_EQ(updAvailable(), "1.6.5");
}

TEST_F(Upd, AManifestOfTheRunningVersionIsKeptButNotOffered) {
  serveManifest(signedManifest(std::string(appVersion), running, "x"));
  ASSERT_EQ(code(updCheck()), "");
  EXPECT_EQ(updSnapshot().latest->version, appVersion);
  EXPECT_EQ(updAvailable(), "");
  EXPECT_EQ(code(updDownload()), "upd_none");
}

TEST_F(Upd, LoopChecksAfter15sThenHourlyOnceSixHoursPassed) {
  serveManifest(signedManifest("1.6.4", next, "x"));
  int64_t clock = 1'000'000'000'000;
  UpdHooks h;
  h.wait = [&](std::chrono::milliseconds d, std::stop_token) {
    waits.push_back(d);
    clock += std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return waits.size() < 9;  // 15 s, then eight hours
  };
  h.now = [&] { return clock; };
  setUpdHooksForTest(h);
  updLoop(std::stop_token());
  ASSERT_EQ(waits.size(), 9u);
  EXPECT_EQ(waits[0], 15s);
  for (size_t i = 1; i < waits.size(); ++i) EXPECT_EQ(waits[i], 1h);
  // At 15 s, and again once six hours had passed (after the sixth hourly wait).
  int checks = 0;
  for (const auto& l : srv.log()) checks += l.starts_with("/manifest.json");
  EXPECT_EQ(checks, 2);

  useURL("");  // sample mode without a manifest address: no updEnabled, the loop ends at once
  waits.clear();
  updLoop(std::stop_token());
  EXPECT_TRUE(waits.empty());
}

TEST_F(Upd, WithoutAnAddressNothingIsAskedOrRecorded) {
  setProcessSettings({});  // a real start of a build given no update address
  EXPECT_EQ(updateURL(), "");
  EXPECT_FALSE(updEnabled());
  updLoop(std::stop_token());
  EXPECT_TRUE(waits.empty());  // the schedule does not run
  EXPECT_EQ(code(updCheck()), "upd_unset");
  const UpdSnap s = updSnapshot();
  EXPECT_EQ(s.err, "");  // not a network failure: the status bar keeps "unknown"
  EXPECT_EQ(s.checked, 0);
  EXPECT_TRUE(stored().is_null());
  EXPECT_TRUE(srv.log().empty());
}

TEST_F(Upd, LoopEndsWhenStoppedDuringItsRealWait) {
  UpdHooks h;  // the built-in waits
  setUpdHooksForTest(h);
  std::stop_source stop;
  stop.request_stop();
  updLoop(stop.get_token());
  EXPECT_TRUE(srv.log().empty());  // no check made on the way out
}

TEST_F(Upd, LoadFindsAnIntactStagedFileAndIgnoresATamperedStore) {
  const Manifest m = signedManifest("1.6.4", next, "x");
  ASSERT_TRUE(saveJSON("update.json", Json{{"checked", 5}, {"latest", m}}));
  const std::string staged = updDir() + "/Brinmar-1.6.4.exe";
  ASSERT_TRUE(writeSync(staged, next));
  UpdSnap s = updSnapshot();
  EXPECT_EQ(s.phase, "ready");
  EXPECT_EQ(s.staged, staged);
  EXPECT_EQ(s.done, m.size);
  EXPECT_EQ(s.checked, 5);

  resetUpdForTest();
  fs::remove(staged);
  s = updSnapshot();
  EXPECT_EQ(s.phase, "idle");
  EXPECT_EQ(updAvailable(), "1.6.4");  // still offered

  resetUpdForTest();
  Manifest t = m;
  t.version = "1.6.9";  // edited on disk: the signature no longer holds
  ASSERT_TRUE(saveJSON("update.json", Json{{"checked", 5}, {"latest", t}}));
  s = updSnapshot();
  EXPECT_FALSE(s.latest);
  EXPECT_EQ(s.checked, 0);
}

TEST_F(Upd, CleanupRetriesALockedOldFileAndKeepsOnlyNewerStagedFiles) {
  ASSERT_TRUE(writeSync(exe + ".old", "old"));
  int tries = 0;
  UpdHooks h;
  h.exe = [this] { return exe; };
  h.wait = [this](std::chrono::milliseconds d, std::stop_token) {
    waits.push_back(d);
    return true;
  };
  h.removeOld = [&](const std::string&) {
    ++tries;
    return false;  // still held by the ending process
  };
  setUpdHooksForTest(h);
  const std::string d = updDir();
  for (const char* name :
       {"Brinmar-1.6.2.exe", "Brinmar-1.6.3.exe", "Brinmar-junk.exe", "Brinmar-1.7.exe",
        "Brinmar-1.7.exe.part", "Brinmar-1.7.exe.patch", "incoming.bxupdate"})
    ASSERT_TRUE(writeSync(d + "/" + name, "x"));
  updCleanup();
  EXPECT_EQ(tries, 20);
  EXPECT_EQ(waits.size(), 20u);
  EXPECT_EQ(waits.front(), 3s);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(d)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"Brinmar-1.7.exe", "Brinmar-1.7.exe.part",
                                         "Brinmar-1.7.exe.patch", "incoming.bxupdate"}));

  // Once the old process has let go, the file goes at the first try.
  h.removeOld = nullptr;
  setUpdHooksForTest(h);
  updCleanup();
  EXPECT_FALSE(fs::exists(exe + ".old"));
}

TEST_F(Upd, DownloadTakesThePatchFromTheRunningBytesFirst) {
  // A patch whose diff block adds new - old byte by byte over the running file's length.
  std::string diff(running.size(), '\0');
  for (size_t i = 0; i < running.size(); ++i) diff[i] = char(next[i] - running[i]);
  std::string patch;
  {
    auto bz = [](std::string_view raw) {
      unsigned len = unsigned(raw.size() + raw.size() / 100 + 600);
      std::string out(len, '\0');
      BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(raw.data()),
                               unsigned(raw.size()), 9, 0, 0);
      out.resize(len);
      return out;
    };
    auto num = [](int64_t v) {
      std::string s(8, '\0');
      for (int i = 0; i < 8; ++i) s[size_t(i)] = char((uint64_t(v) >> (8 * i)) & 0xff);
      return s;
    };
    const int64_t x = int64_t(running.size()), y = int64_t(next.size()) - x;
    const std::string c = bz(num(x) + num(y) + num(0)), d = bz(diff),
                      e = bz(next.substr(running.size()));
    patch = "BSDIFF40" + num(int64_t(c.size())) + num(int64_t(d.size())) +
            num(int64_t(next.size())) + c + d + e;
  }
  Manifest m = signedManifest("1.6.4", next, "Brinmar-1.6.4.exe");
  const Patch other{.from = "1.6.2",
                    .fromSha256 = sha256Of("x"),
                    .url = "p2",
                    .size = 1,
                    .sha256 = sha256Of("x")};
  const Patch p{.from = std::string(appVersion),
                .fromSha256 = sha256Of(running),
                .url = "patches/1.6.3.bsdiff",
                .size = int64_t(patch.size()),
                .sha256 = sha256Of(patch)};
  m.patches = {other, p};
  serveManifest(m);
  srv.put("/Brinmar-1.6.4.exe", {.body = next});
  srv.put("/patches/1.6.3.bsdiff", {.body = patch});
  ASSERT_EQ(code(updCheck()), "");
  ASSERT_TRUE(updPatchFor(m));

  UpdSnap s = download();
  EXPECT_EQ(s.phase, "ready") << s.err;
  EXPECT_EQ(s.total, int64_t(patch.size()));
  EXPECT_EQ(s.done, s.total);
  EXPECT_TRUE(*readFile(s.staged) == next);
  EXPECT_FALSE(fs::exists(s.staged + ".patch"));
  std::vector<std::string> paths;
  for (const auto& l : srv.log()) paths.push_back(l.substr(0, l.find(' ')));
  EXPECT_EQ(paths, (std::vector<std::string>{"/manifest.json", "/patches/1.6.3.bsdiff"}));

  // A patch whose result does not match falls back on the whole file in the same task, and
  // that version's patch is skipped from then on.
  resetUpdForTest();
  fs::remove(s.staged);
  std::string broken = next;
  broken.back() = '!';
  m.sha256 = sha256Of(broken);
  m.size = int64_t(broken.size());
  m.sig = signBytes(testKey().get(), m.Signed());
  serveManifest(m);
  srv.put("/Brinmar-1.6.4.exe", {.body = broken});
  ASSERT_EQ(code(updCheck()), "");
  s = download();
  EXPECT_EQ(s.phase, "ready") << s.err;
  EXPECT_TRUE(*readFile(s.staged) == broken);
  EXPECT_EQ(s.total, m.size);
  EXPECT_TRUE(logged("update patch 1.6.3→1.6.4 failed, full download: upd_bad: checksum mismatch"));
  EXPECT_FALSE(updPatchFor(m));
}

TEST_F(Upd, TheRunningBytesDecideWhetherAPatchApplies) {
  Manifest m = signedManifest("1.6.4", next, "x");
  Patch p{.from = std::string(appVersion),
          .fromSha256 = sha256Of("other bytes"),
          .url = "p",
          .size = 5,
          .sha256 = sha256Of("p")};
  m.patches = {p};
  EXPECT_FALSE(updPatchFor(m));  // made from other bytes
  for (char& c : p.fromSha256 = sha256Of(running)) c = char(std::toupper(c));
  m.patches = {p};
  EXPECT_TRUE(updPatchFor(m));  // any case
  m.patches[0].from = "v" + std::string(appVersion);
  EXPECT_FALSE(updPatchFor(m));  // compared as text
}

TEST_F(Upd, DownloadResumesRestartsAndRetries) {
  const Manifest m = signedManifest("1.6.4", next, "Brinmar-1.6.4.exe");
  serveManifest(m);
  ASSERT_EQ(code(updCheck()), "");
  const std::string part = updDir() + "/Brinmar-1.6.4.exe.part";

  struct Case {
    std::string what;
    std::string partial;  // the ".part" file before the download
    UpdServer::File reply;
    std::vector<std::string> ranges;  // Range of each request for the executable
  };
  const Case cases[] = {
      {"resumes from the partial file", next.substr(0, 1000), {.body = next}, {"bytes=1000-"}},
      {"a server ignoring Range restarts from zero",
       "garbage",
       {.body = next, .ignoreRange = true},
       {"bytes=7-"}},
      {"another range than asked for empties the file",
       next.substr(0, 1000),
       {.body = next, .staleRange = true},
       {"bytes=1000-", ""}},
      {"a partial file too long is deleted first", next + "more", {.body = next}, {""}},
      {"one byte short is retried for that byte",
       "",
       {.body = next, .shortOnce = 1},
       {"", "bytes=" + std::to_string(next.size() - 1) + "-"}},
      {"small pieces", "", {.body = next, .chunk = 4096}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetUpdForTest();
    fs::remove(updDir() + "/Brinmar-1.6.4.exe");
    if (c.partial.empty()) {
      fs::remove(part);
    } else {
      ASSERT_TRUE(writeSync(part, c.partial));
    }
    srv.put("/Brinmar-1.6.4.exe", c.reply);
    const size_t seen = srv.log().size();
    UpdSnap s = download();
    EXPECT_EQ(s.phase, "ready") << s.err;
    EXPECT_EQ(s.done, m.size);
    EXPECT_TRUE(*readFile(s.staged) == next);
    std::vector<std::string> ranges;
    auto log = srv.log();
    for (size_t i = seen; i < log.size(); ++i)
      if (log[i].starts_with("/Brinmar-1.6.4.exe ")) ranges.push_back(log[i].substr(19));
    EXPECT_EQ(ranges, c.ranges);
  }
}

TEST_F(Upd, DownloadFailuresEndInTheirCodes) {
  const Manifest m = signedManifest("1.6.4", next, "Brinmar-1.6.4.exe");
  serveManifest(m);
  ASSERT_EQ(code(updCheck()), "");

  // 404: at once, no pause.
  srv.put("/Brinmar-1.6.4.exe", {.status = 404});
  UpdSnap s = download();
  EXPECT_EQ(s.phase, "error");
  EXPECT_EQ(s.err, "upd_server");
  EXPECT_TRUE(waits.empty());
  EXPECT_TRUE(logged("update download: upd_server: 404"));

  // A dead server: eight tries and 1+2+…+8 = 36 s of pauses.
  useURL("http://127.0.0.1:1/manifest.json");
  s = download();
  EXPECT_EQ(s.err, "upd_net");
  ASSERT_EQ(waits.size(), 8u);
  std::chrono::milliseconds total{0};
  for (auto w : waits) total += w;
  EXPECT_EQ(total, 36s);
  useURL(srv.url("/manifest.json"));

  // Cancelled in a pause: "idle", no error, the partial file kept.
  srv.put("/Brinmar-1.6.4.exe", {.body = next, .shortOnce = 1});
  waits.clear();
  onWait = [](size_t) { updCancelDownload(); };
  s = download();
  EXPECT_EQ(s.phase, "idle");
  EXPECT_EQ(s.err, "");
  EXPECT_EQ(fileLen(updDir() + "/Brinmar-1.6.4.exe.part"), int64_t(next.size()) - 1);
  onWait = nullptr;
}

TEST_F(Upd, ADownloadWithoutRoomIsRefusedAtOnce) {
  const Manifest m = signedManifest("1.6.4", next, "Brinmar-1.6.4.exe");
  serveManifest(m);
  srv.put("/Brinmar-1.6.4.exe", {.body = next});
  ASSERT_EQ(code(updCheck()), "");
  const std::string part = updDir() + "/Brinmar-1.6.4.exe.part";
  // The update folder and the program's folder share one disk here: the file and the swap's
  // copy beside the program both need room on it.
  struct Case {
    std::string what;
    int64_t partial, free;
    bool fits;
  };
  const int64_t size = m.size;
  const Case cases[] = {
      {"one byte short of the file and its copy", 0, 2 * size - 1, false},
      {"room for the file alone", 0, size, false},
      {"room for both", 0, 2 * size, true},
      {"a partial file needs only the rest", 1000, 2 * size - 1000, true},
      {"unknown room does not stop it", 0, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetUpdForTest();
    fs::remove(updDir() + "/Brinmar-1.6.4.exe");
    fs::remove(part);
    if (c.partial > 0) {
      ASSERT_TRUE(writeSync(part, next.substr(0, size_t(c.partial))));
    }
    UpdHooks h;
    h.exe = [this] { return exe; };
    h.wait = [](std::chrono::milliseconds, std::stop_token) { return true; };
    h.freeBytes = [&c](const std::string&) { return c.free; };
    setUpdHooksForTest(h);
    const size_t seen = srv.log().size();
    const Status st = updDownload();
    if (!c.fits) {
      EXPECT_TRUE(code(st).starts_with("upd_disk: ")) << code(st);
      EXPECT_EQ(updSnapshot().phase, "idle");
      EXPECT_EQ(srv.log().size(), seen);  // nothing fetched
      continue;
    }
    EXPECT_EQ(code(st), "");
    updJoinForTest();
    EXPECT_EQ(updSnapshot().phase, "ready") << updSnapshot().err;
  }
}

TEST_F(Upd, AWriteOnAFullDiskEndsAtOnceAndRemovesThePartialFile) {
  const Manifest m = signedManifest("1.6.4", next, "Brinmar-1.6.4.exe");
  serveManifest(m);
  srv.put("/Brinmar-1.6.4.exe", {.body = next, .chunk = 4096});
  ASSERT_EQ(code(updCheck()), "");
  // Every write to the ".part" file fails as on a full disk.
  const std::string part = updDir() + "/Brinmar-1.6.4.exe.part";
  fs::create_symlink("/dev/full", part);
  UpdSnap s = download();
  EXPECT_EQ(s.phase, "error");
  EXPECT_EQ(s.err, "upd_disk");
  EXPECT_TRUE(logged("No space left on device"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(part)));
  EXPECT_TRUE(waits.empty());  // not tried again
}

TEST_F(Upd, AStalledBodyEndsAsStalledAndIsRetried) {
  stall = 50ms;
  SetUp();  // the hooks again, with the short stall limit
  const Manifest m = signedManifest("1.6.4", next, "Brinmar-1.6.4.exe");
  serveManifest(m);
  ASSERT_EQ(code(updCheck()), "");
  srv.put("/Brinmar-1.6.4.exe", {.body = next, .stallAfter = 1000});
  UpdSnap s = download();
  EXPECT_EQ(s.phase, "ready") << s.err;
  ASSERT_EQ(waits.size(), 1u);  // one pause after the stalled transfer
  EXPECT_TRUE(*readFile(s.staged) == next);
}

TEST_F(Upd, DownloadRefusesWithoutANewerRelease) {
  EXPECT_EQ(code(updDownload()), "upd_none");
  UpdHooks h;
  h.store = true;
  setUpdHooksForTest(h);
  EXPECT_EQ(code(updDownload()), "upd_store");
  EXPECT_EQ(code(updCheck()), "");  // nothing contacted
  EXPECT_TRUE(srv.log().empty());
}

TEST_F(Upd, ExeURLResolvesAgainstTheManifestAndRefusesUnsafeOnes) {
  EXPECT_EQ(*updExeURL("Brinmar-1.6.4.exe"), srv.url("/Brinmar-1.6.4.exe"));
  EXPECT_EQ(*updExeURL("https://dl.example.com/b.exe"), "https://dl.example.com/b.exe");
  EXPECT_EQ(updExeURL("http://dl.example.com/b.exe").error(), "bad url");
  EXPECT_EQ(updExeURL("https://user:pw@dl.example.com/b.exe").error(), "bad url");
}

}  // namespace
}  // namespace brinmar
