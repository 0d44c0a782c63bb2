/*
 * Exercises the update routes and the program swap on real files in a temporary folder, with a
 * small file playing the running executable. The fixture replaces the executable's path, the waits
 * and the log sink; tests seed the updater through known() or an upload, then check the replies
 * and what lies on disk. The swap is tried in two ways: with an error injected at a named step,
 * and in a child process that ends before its n-th step. A table of argument lists for the restart
 * closes the set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/routes_test_util.h"
#include "core/settings.h"
#include "core/store.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/process.h"
#include "update/upd_test_util.h"
#include "update/update.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// The routes over a fresh data folder, with a running "executable" of our own in a folder of
// its own and the waits ending at once.
class UpdateRoute : public RouteTest {
 protected:
  void SetUp() override {
    resetUpdForTest();
    RouteTest::SetUp();
    fs::create_directories(dir.path() / "bin");
    exe = (dir.path() / "bin" / "brinmar").string();
    ASSERT_TRUE(writeSync(exe, running));
    // Captures the fixture, so TearDown has to replace the hooks before the fixture is destroyed;
    // the same goes for the log sink below.
    hooks.exe = [this] { return exe; };
    hooks.wait = [](std::chrono::milliseconds, std::stop_token) { return true; };
    setUpdHooksForTest(hooks);
    setLogSink([this](std::string_view l) {
      // Lines may be logged from the server's thread while the test reads them, hence the lock
      // here and in logged().
      std::lock_guard lock(mu);
      logs.emplace_back(l);
    });
  }
  void TearDown() override {
    resetUpdForTest();
    setUpdHooksForTest({});
    setLogSink(nullptr);
    resetProcessSettingsForTest();
    RouteTest::TearDown();
  }
  // A verified release in update.json, as a check leaves it.
  void known(const Manifest& m) {
    // The 7 is an easily recognised check time; the offline file test looks for it again to show
    // that an upload did not change it.
    ASSERT_TRUE(saveJSON("update.json", Json{{"checked", 7}, {"latest", m}}));
    // Drops the state held in memory, so that the next snapshot comes from the file just written.
    resetUpdForTest();
  }
  // The raw upload as the settings view sends it.
  httplib::Response upload(const std::string& bytes) {
    // A real client and a raw body take the upload through the same streaming path as in use.
    httplib::Client c("127.0.0.1", listener.port());
    auto r = c.Post("/api/update/file", {{"X-BQX", token}}, bytes, "application/octet-stream");
    EXPECT_TRUE(r);
    // On a failed connection the caller gets a default response, whose status matches neither 200
    // nor 400, instead of dereferencing an empty result.
    return r ? *r : httplib::Response{};
  }
  std::string zip(const std::vector<std::pair<std::string, std::string>>& files) {
    // The counter gives each archive a new name, because zip adds to an archive that already
    // exists and would mix the entries of two cases.
    const std::string archive =
        (dir.path() / ("pack" + std::to_string(n++) + ".bxupdate")).string();
    for (const auto& [name, body] : files) {
      const std::string p = (dir.path() / name).string();
      EXPECT_TRUE(writeSync(p, body));
      // The -j option drops the folders, so the entries carry bare names such as brinmar.json.
      EXPECT_TRUE(runOutput({"zip", "-q", "-j", archive, p}, 1 << 16));
    }
    return *readFile(archive);
  }
  bool logged(std::string_view text) {
    std::lock_guard lock(mu);
    for (const auto& l : logs)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  // A test changes a field here and then hands the whole set in again with setUpdHooksForTest.
  UpdHooks hooks;
  std::string exe;
  const std::string running = "the running program";
  const std::string next = "the next program, version 1.6.4";
  std::mutex mu;
  std::vector<std::string> logs;
  int n = 0;
};

TEST_F(UpdateRoute, AFreshStateOffersNothing) {
  const Json j = json("GET", "/api/update");
  EXPECT_EQ(j["current"], std::string(appVersion));
  EXPECT_EQ(j["phase"], "idle");
  EXPECT_EQ(j["checked"], 0);
  EXPECT_EQ(j["err"], "");
  EXPECT_EQ(j["done"], 0);
  EXPECT_EQ(j["store"], false);
  EXPECT_TRUE(j["auto"].is_boolean());
  EXPECT_FALSE(j.contains("update"));
  // The two refusals differ: install is stopped by the route itself, which finds no release in the
  // snapshot, while the download reports that there is none to fetch.
  EXPECT_EQ(errCode("POST", "/api/update/install", "{}"), "upd_notready");
  EXPECT_EQ(errCode("POST", "/api/update/download", "{}"), "upd_none");
}

TEST_F(UpdateRoute, WithoutAnAddressTheCheckSaysNotSetUp) {
  setProcessSettings({});
  EXPECT_EQ(json("GET", "/api/update")["unset"], true);
  EXPECT_EQ(errCode("POST", "/api/update/check", "{}"), "upd_unset");
  // The refused check leaves no error in the state and the network status unknown: a missing
  // address must not look like a failed connection.
  EXPECT_EQ(json("GET", "/api/update")["err"], "");
  EXPECT_EQ(json("GET", "/api/ui/status")["net"], "unknown");

  // The address only has to be non-empty; this test asks for the state and does not start a check
  // with it.
  setProcessSettings({.sample = true, .updateurl = "http://127.0.0.1:1/manifest.json"});
  EXPECT_EQ(json("GET", "/api/update")["unset"], false);
}

TEST_F(UpdateRoute, TheOfferCarriesSizeCostAndTimeOnTheLink) {
  // 50 MiB, with no patch from the running bytes.
  Manifest m{.product = "Brinmar",
             .version = "1.6.4",
             .url = "x",
             .size = 52428800,
             .sha256 = std::string(64, 'a'),
             .date = "2026-12-01",
             .notesRu = "р",
             .notesEn = "e"};
  // Signed last, because the signature covers values taken from the fields set above.
  m.sig = signBytes(testKey().get(), m.Signed());
  known(m);
  struct Case {
    double tariff;
    int kbps;
    double cost, seconds;
  };
  // The file is 50 MB, so 7.5 a MB costs 375, and 419430400 bits at 128000 a second take 3276.8,
  // rounded to 3277. A speed of 0 gives 0 seconds and a tariff of 0 gives no cost.
  const Case cases[] = {{7.5, 128, 375, 3277}, {7.5, 0, 375, 0}, {0, 128, 0, 3277}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} a MB at {} kbps", c.tariff, c.kbps));
    {
      // The handler reads the profile on the server's thread under this same lock.
      std::lock_guard lock(app->mu);
      app->profile.tariffPerMB = c.tariff;
      app->profile.linkKbps = c.kbps;
      app->profile.currency = "EUR";
    }
    const Json u = json("GET", "/api/update")["update"];
    EXPECT_EQ(u["version"], "1.6.4");
    EXPECT_EQ(u["date"], "2026-12-01");
    EXPECT_EQ(u["size"], 52428800);
    EXPECT_EQ(u["full"], 52428800);
    EXPECT_EQ(u["patch"], false);
    EXPECT_EQ(u["notesRu"], "р");
    EXPECT_EQ(u["cost"], c.cost);
    EXPECT_EQ(u["currency"], "EUR");
    EXPECT_EQ(u["seconds"], c.seconds);
  }
  // A patch from exactly the running bytes is what the download will fetch.
  m.patches = {Patch{.from = std::string(appVersion),
                     .fromSha256 = sha256Of(running),
                     .url = "p",
                     .size = 1048576,
                     .sha256 = std::string(64, 'b')}};
  known(m);
  const Json u = json("GET", "/api/update")["update"];
  EXPECT_EQ(u["size"], 1048576);
  EXPECT_EQ(u["patch"], true);
  // The last case of the loop left the tariff at 0, so the cost is 0 whatever the size; the two
  // lines above are what show that the patch was chosen.
  EXPECT_EQ(u["cost"], 0);
}

TEST_F(UpdateRoute, AStoreInstallationContactsNothingAndRefusesTheRest) {
  UpdServer srv;
  setProcessSettings({.sample = true, .updateurl = srv.url("/manifest.json")});
  known(signedManifest("1.6.4", next, "x"));
  hooks.store = true;
  setUpdHooksForTest(hooks);
  EXPECT_EQ(json("POST", "/api/update/check", "{}")["store"], true);
  // The check answers with the ordinary state, so the empty request log is the proof that the
  // server was not contacted.
  EXPECT_TRUE(srv.log().empty());
  EXPECT_EQ(errCode("POST", "/api/update/download", "{}"), "upd_store");
  EXPECT_EQ(errCode("POST", "/api/update/install", "{}"), "upd_store");
  // These two bytes are no archive, yet the expected code is upd_store: the store refusal must
  // come before the file is judged.
  const httplib::Response r = upload("PK");
  EXPECT_EQ(r.status, 400);
  EXPECT_NE(r.body.find("upd_store"), std::string::npos);
}

TEST_F(UpdateRoute, AnOfflineFileIsCheckedThenStaged) {
  known(signedManifest("1.6.3", running, "x"));  // a check was made at 7
  const std::string good = zip(
      {{"Brinmar.exe", next}, {"brinmar.json", Json(signedManifest("1.6.4", next, "x")).dump()}});
  PKey other = otherKey();
  struct Case {
    std::string what, body, code, detail;
  };
  // Each case breaks one rule and keeps the others. The first two are properly signed, so it is
  // the version that is refused; the third has a newer version under a foreign key; the fourth
  // lacks the program; the last is no archive at all.
  const Case cases[] = {
      {"equal version",
       zip({{"Brinmar.exe", running},
            {"brinmar.json", Json(signedManifest(std::string(appVersion), running, "x")).dump()}}),
       "upd_old", std::string(appVersion)},
      {"older version",
       zip({{"Brinmar.exe", running},
            {"brinmar.json", Json(signedManifest("1.6.2", running, "x")).dump()}}),
       "upd_old", "1.6.2"},
      {"another key",
       zip({{"Brinmar.exe", next},
            {"brinmar.json", Json(signedManifest("1.6.4", next, "x", other.get())).dump()}}),
       "upd_sig", "signature mismatch"},
      {"no executable", zip({{"brinmar.json", Json(signedManifest("1.6.4", next, "x")).dump()}}),
       "upd_file", "not an update file"},
      {"not an archive", "plain bytes", "upd_file", ""},
  };
  // The name an upload has while it is being checked. It must be gone after a refusal and after a
  // success alike.
  const std::string incoming = updDir() + "/incoming.bxupdate";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const httplib::Response r = upload(c.body);
    ASSERT_EQ(r.status, 400) << r.body;
    const Json e = jsonParse(r.body).value_or(Json())["error"];
    EXPECT_EQ(e["code"], c.code);
    // An empty detail in the table means that the text is not compared, only the code.
    if (!c.detail.empty()) {
      EXPECT_EQ(e["detail"], c.detail);
    }
    EXPECT_FALSE(fs::exists(incoming));
  }
  EXPECT_TRUE(logged("update file rejected: signature mismatch"));

  const httplib::Response r = upload(good);
  ASSERT_EQ(r.status, 200) << r.body;
  const Json j = jsonParse(r.body).value_or(Json());
  EXPECT_EQ(j["phase"], "ready");
  EXPECT_EQ(j["update"]["version"], "1.6.4");
  // The count is that of the program taken out of the archive, not of the archive that was
  // uploaded.
  EXPECT_EQ(j["done"], int64_t(next.size()));
  EXPECT_FALSE(fs::exists(incoming));
  EXPECT_TRUE(*readFile(updDir() + "/Brinmar-1.6.4.exe") == next);
  const Json stored = jsonParse(*readFile(data + "/update.json")).value_or(Json());
  // Still the seeded 7: a file brought by hand replaces the known release but does not count as a
  // check.
  EXPECT_EQ(stored["checked"], 7);
  EXPECT_EQ(stored["latest"]["version"], "1.6.4");
}

TEST_F(UpdateRoute, SwapPutsTheCheckedCopyInPlaceOrLeavesTheProgramAsItWas) {
  const std::string good = zip(
      {{"Brinmar.exe", next}, {"brinmar.json", Json(signedManifest("1.6.4", next, "x")).dump()}});
  const std::string copy = (dir.path() / "bin" / ".Brinmar-new.exe").string();
  struct Case {
    std::string step;
    int err;
    std::string code;
  };
  // The step names are those the swap reports to failStep. Permission errors must come out as
  // upd_perm, and a full disk or an exceeded quota as upd_disk.
  const Case cases[] = {
      {"copy", EACCES, "upd_perm"},
      {"copy", ENOSPC, "upd_disk"},  // the program's disk is full
      {"sync copy", EDQUOT, "upd_disk"},
      {"mode", EPERM, "upd_perm"},
      {"link old", EACCES, "upd_perm"},
      {"rename new", EACCES, "upd_perm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step + " " + std::strerror(c.err));
    ASSERT_EQ(upload(good).status, 200);
    // A non-zero return makes the named step fail with that errno; 0 lets it run.
    hooks.failStep = [&c](std::string_view s) { return s == c.step ? c.err : 0; };
    setUpdHooksForTest(hooks);
    auto r = updSwap();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, c.code);
    EXPECT_TRUE(*readFile(exe) == running);  // under its own name, untouched
    EXPECT_FALSE(fs::exists(copy));
    // The staged file survives a failed swap, so the user can try again without another download.
    EXPECT_EQ(updSnapshot().phase, "ready");
  }
  // A folder that cannot be flushed: installed all the same, and said in the log.
  hooks.failStep = [](std::string_view s) { return s == "sync folder" ? EIO : 0; };
  setUpdHooksForTest(hooks);
  auto r = updSwap();
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, exe);
  EXPECT_TRUE(*readFile(exe) == next);
  // The replaced program stays beside the new one under the .old name.
  EXPECT_TRUE(*readFile(exe + ".old") == running);
  EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(logged("update: sync " + (dir.path() / "bin").string()));
  EXPECT_TRUE(logged("update: " + std::string(appVersion) + " → 1.6.4 installed at " + exe));

  // The staged file removed meanwhile (an antivirus program): gone, back to idle.
  fs::remove(updDir() + "/Brinmar-1.6.4.exe");
  // Install finds no staged file and reports it; the state read next must no longer say ready.
  EXPECT_EQ(errCode("POST", "/api/update/install", "{}"), "upd_gone");
  EXPECT_EQ(json("GET", "/api/update")["phase"], "idle");
}

// The swap in a child process that ends (status 42) before its n-th step, or runs to its end
// (0: installed, 1: failed); the name of the step it ended at.
std::pair<int, std::string> swapEndingAt(UpdHooks hooks, int n) {
  // The pipe brings the name of the last step back from the child, whose memory the parent cannot
  // see.
  int fds[2];
  if (::pipe(fds) != 0) return {-1, ""};
  const pid_t pid = ::fork();
  // The child leaves through _exit on each path, so no destructor or exit handler inherited from
  // the test process runs there and removes the parent's files.
  if (pid == 0) {
    ::close(fds[0]);
    int seen = 0;
    hooks.failStep = [&](std::string_view step) {
      if (++seen == n) {
        // Sent before the exit, as nothing can be reported afterwards. A step name is short enough
        // for the pipe to take it without a reader.
        if (::write(fds[1], step.data(), step.size()) < 0) ::_exit(2);
        ::_exit(42);  // as a kill: nothing of the swap runs after this
      }
      return 0;
    };
    setUpdHooksForTest(hooks);
    ::_exit(updSwap() ? 0 : 1);
  }
  ::close(fds[1]);
  std::string step;
  char buf[64];
  // Reads to the end of the pipe, which comes only because the parent has closed its own write
  // end. A swap that ran to its end sends nothing and gives an empty name.
  for (ssize_t k; (k = ::read(fds[0], buf, sizeof buf)) > 0;) step.append(buf, size_t(k));
  ::close(fds[0]);
  int status = -1;
  // A child ended by a signal has no exit status and is returned as -1, which the caller's check
  // for 0 turns into a failure.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return {-1, step};
  return {WEXITSTATUS(status), step};
}

TEST_F(UpdateRoute, AProcessKilledAtAnyStepOfTheSwapLeavesAProgramThatRuns) {
  const std::string oldProg = "#!/bin/sh\necho old\n", newProg = "#!/bin/sh\necho new\n";
  const Manifest m = signedManifest("1.6.4", newProg, "x");
  std::vector<std::string> steps;
  // With six steps, n from 1 to 6 ends the child with 42 and records one step each; at 7 the swap
  // runs through, returns 0 and the loop breaks. The bound of 20 only stops a swap that would not
  // finish.
  for (int n = 1; n < 20; ++n) {
    SCOPED_TRACE(n);
    // The old program in place and the new one staged, as before an install.
    fs::remove(exe + ".old");
    ASSERT_TRUE(writeSync(exe, oldProg));
    fs::permissions(exe, fs::perms(0755));
    known(m);
    ASSERT_TRUE(writeSync(updDir() + "/Brinmar-1.6.4.exe", newProg));
    ASSERT_EQ(updSnapshot().phase, "ready");

    const auto [status, step] = swapEndingAt(hooks, n);
    // Running the file is the real test: an incomplete copy or a missing execute bit would fail
    // here.
    auto out = runOutput({exe}, 64);
    ASSERT_TRUE(out) << "killed before " << step << ": " << out.error().text();
    if (status == 42) {
      steps.push_back(step);
      EXPECT_TRUE(*out == "old\n" || *out == "new\n") << step << ": " << *out;
      continue;
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(*out, "new\n");
    // Both names are checked after a full run: the new program answers and the old one is kept
    // whole.
    EXPECT_TRUE(*readFile(exe + ".old") == oldProg);
    break;
  }
  // The copy reaches the disk, with its mode, before it takes the program's name.
  EXPECT_EQ(steps, (std::vector<std::string>{"copy", "mode", "sync copy", "link old", "rename new",
                                             "sync folder"}));
}

TEST(UpdRestartArgs, DropsPortAndUpdatedWhateverTheirForm) {
  struct Case {
    std::vector<std::string> own, want;
  };
  // In the first case -port goes with its value 48651 and -updated goes too; -mock stays, and the
  // new port and -updated are appended. Two dashes and the form with an equals sign are recognised
  // as well, and an empty list still gets the two additions.
  const Case cases[] = {
      {{"-port", "48651", "-mock", "-updated"}, {"-mock", "-port", "9000", "-updated"}},
      {{"-port=x", "-mock"}, {"-mock", "-port", "9000", "-updated"}},  // its value stays alone
      {{"--port", "1", "--updated=true", "-data", "/d"},
       {"-data", "/d", "-port", "9000", "-updated"}},
      {{}, {"-port", "9000", "-updated"}},
  };
  for (const Case& c : cases) EXPECT_EQ(updRestartArgs(c.own, 9000), c.want);
}

}  // namespace
}  // namespace brinmar
