/*
 * Runs the engine's install, cancel and remove operations against a test file server and checks
 * the files, requests and job state they leave. A typical test lays out parts or `.part` files,
 * sets the server's mode and passes a whole job through `run`, which returns its error text. The
 * expected numbers come from the small parts in `bytes`: 3000 bytes for `a`, 2040 for `core` and
 * `b` together, 5040 in all. `core` is handled before `a`, so a failure at `a` leaves `core`
 * installed. The job's state in `laiG.inst` is read with `laiG.mu` held.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lai/lai_test_util.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using Mode = RangeServer::Mode;

class LaiInstall : public LaiTest {
 protected:
  void SetUp() override {
    LaiTest::SetUp();
    // Tests that break transfers go through the retry path; without a pause they finish at once.
    laiG.retryPause = std::chrono::milliseconds(0);
  }
  // Runs one install job to its end; its error text ("" on success).
  std::string run(const std::string& from = "") {
    // A true result means only that the job was accepted. A later failure is found in `inst.err`,
    // which is why the job must be waited for before it is read.
    EXPECT_TRUE(laiG.install(from));
    laiG.waitInstall();
    std::lock_guard lock(laiG.mu);
    return laiG.inst.err;
  }
  std::string partFile(const std::string& id) { return enginePath(id) + ".part"; }
  // The range of each request for one file, in the order the server saw them; "" stands for a
  // request without a range.
  std::vector<std::string> rangesOf(const std::string& file) {
    std::vector<std::string> out;
    for (const auto& g : files.seen())
      if (g.path == "/" + file) out.push_back(g.range);
    return out;
  }
};

TEST_F(LaiInstall, DownloadsTheNeededPartsAndResumesPartialFiles) {
  fs::create_directories(laiDir());
  put(partFile("a"), bytes["a"].substr(0, 1000));  // resumed with a range
  put(partFile("b"), bytes["b"]);                  // complete: verified without a request
  EXPECT_EQ(run(), "");
  EXPECT_TRUE(laiInstalled());
  EXPECT_EQ(*readFile(enginePath("a")), bytes["a"]);
  EXPECT_EQ(rangesOf("bxx-a.bin"), (std::vector<std::string>{"1000-"}));
  EXPECT_TRUE(rangesOf("bxx-b.bin").empty());
  EXPECT_TRUE(rangesOf("bxx-core-c.exe").empty());  // only the runtime this processor needs
  EXPECT_TRUE(fs::exists(laiDir() + "/NOTICES.txt"));
  EXPECT_FALSE(fs::exists(partFile("a")));
  std::lock_guard lock(laiG.mu);
  // Bytes already on disk count as done: the 1000 of `a` and the whole of `b` are included,
  // although neither was requested.
  EXPECT_EQ(laiG.inst.done, 5040);
  EXPECT_EQ(laiG.inst.total, 5040);
  EXPECT_FALSE(laiG.inst.busy);
}

TEST_F(LaiInstall, OnlyASuccessKicksTheIndexLoopOnce) {
  laiG.startLoop();
  // The baseline is taken once the loop is running and idle, so a difference later on comes from
  // the install jobs alone.
  const int before = laiG.waitIdle();
  files.mode(Mode::notFound);
  EXPECT_NE(run(), "");
  EXPECT_EQ(laiG.waitIdle(), before);
  files.mode(Mode::normal);
  EXPECT_EQ(run(), "");
  EXPECT_EQ(laiG.waitIdle(), before + 1);
}

TEST_F(LaiInstall, RestartsOnAWholeAnswerAndDropsOversizedPartials) {
  fs::create_directories(laiDir());
  put(partFile("a"), bytes["a"].substr(0, 1200));
  put(partFile("b"), bytes["b"] + "extra");  // over the size: deleted, fetched from byte 0
  // The server sends the whole file although a range was asked for. Appending that to the 1200
  // bytes of `a` would give 4200, so the partial file has to be started over.
  files.mode(Mode::ignoreRange);
  EXPECT_EQ(run(), "");
  EXPECT_EQ(*readFile(enginePath("a")), bytes["a"]);
  EXPECT_EQ(*readFile(enginePath("b")), bytes["b"]);
  // One request without a range shows that the oversized file was dropped before asking, not after
  // a failed resume.
  EXPECT_EQ(rangesOf("bxx-b.bin"), (std::vector<std::string>{""}));
}

TEST_F(LaiInstall, ABrokenTransferIsResumedWhereItStopped) {
  // The first answer for `core` breaks off after 10 bytes; the retry within the same job asks for
  // the rest from byte 10.
  files.mode(Mode::drop, 10);
  EXPECT_EQ(run(), "");
  EXPECT_EQ(rangesOf("bxx-core.exe"), (std::vector<std::string>{"", "10-"}));
  EXPECT_TRUE(laiInstalled());
}

TEST_F(LaiInstall, FailuresNameTheirCauseAndKeepNothingBad) {
  files.mode(Mode::notFound);
  EXPECT_EQ(run(), "lai_net: 404 Not Found");

  files.mode(Mode::normal);
  // With the right length the size check passes, so only the digest can reject this file.
  files.file("/bxx-a.bin", std::string(3000, 'X'));  // the right size, another digest
  EXPECT_EQ(run(), "lai_hash: bxx-a.bin");
  EXPECT_FALSE(fs::exists(partFile("a")));
  EXPECT_FALSE(fs::exists(enginePath("a")));
  EXPECT_TRUE(laiHave(laiNeeded()[0]));  // the runtime before it stays
}

TEST_F(LaiInstall, TheDiskMustHoldTheMissingPartsAndAMargin) {
  // `laiDiskFree` is a replaceable global function; it is put back at the end so that other tests
  // see the real one.
  const auto saved = laiDiskFree;
  fs::create_directories(laiDir());
  put(enginePath("a"), bytes["a"]);  // present: not counted
  // The missing parts are 5040 - 3000 = 2040 bytes on top of a margin of 524,288,000. One byte
  // less fails here, and the exact sum passes below.
  laiDiskFree = [](const std::string&) { return uint64_t(524'288'000 + 2039); };
  EXPECT_EQ(run(), "lai_space: 0.0");
  {
    std::lock_guard lock(laiG.mu);
    EXPECT_EQ(laiG.inst.total, 2040);
  }
  laiDiskFree = [](const std::string&) { return uint64_t(524'288'000 + 2040); };
  EXPECT_EQ(run(), "");
  laiDiskFree = [](const std::string&) { return uint64_t(0); };  // unknown: not checked
  EXPECT_EQ(run(), "");
  laiDiskFree = saved;
}

TEST_F(LaiInstall, ASecondJobOrARemovalDuringAJobIsBusy) {
  files.mode(Mode::drop, 10);
  // The broken transfer followed by a 200 ms pause keeps the first job running while the next
  // calls are made.
  laiG.retryPause = std::chrono::milliseconds(200);
  ASSERT_TRUE(laiG.install(""));
  EXPECT_EQ(laiG.install("").error().code, "lai_busy");
  EXPECT_EQ(laiG.remove().error().code, "lai_busy");
  laiG.stopInstall();
  laiG.waitInstall();
  std::lock_guard lock(laiG.mu);
  EXPECT_EQ(laiG.inst.err, "");  // a cancel is no failure
}

TEST_F(LaiInstall, ACancelledDownloadKeepsItsPartialFileForTheNextJob) {
  fs::create_directories(laiDir());
  put(partFile("core"), bytes["core"].substr(0, 10));
  std::stop_source stop;
  stop.request_stop();
  // `installRun` is called directly with a token that is already stopped, so the job ends on this
  // thread with the cancel as its result.
  EXPECT_EQ(laiG.installRun(stop.get_token(), "").error().code, "lai_cancel");
  EXPECT_EQ(readFile(partFile("core"))->size(), 10u);
  EXPECT_EQ(run(), "");
  // The last request for `core` starts at byte 10, so the next job used what the cancelled one
  // left.
  EXPECT_EQ(rangesOf("bxx-core.exe").back(), "10-");
}

TEST_F(LaiInstall, CopiesFromAFolderBySizeAndDigestOneLevelDeep) {
  const std::string stick = (dir.path() / "stick").string();
  put(stick + "/Qwen3-4B.gguf", bytes["a"]);      // any name
  put(stick + "/models/embed.gguf", bytes["b"]);  // one level deep
  put(stick + "/runtime/fast.exe", bytes["core"]);
  put(stick + "/runtime/slow.exe", bytes["core-c"]);  // same size, other build
  put(stick + "/x/y/deep.gguf", bytes["a"]);          // two levels: not looked at
  put(stick + "/other.bin", std::string(3000, 'Z'));  // a part's size, not its digest
  // Files are matched by content, so names play no part. `slow.exe` has the size of `core` but
  // another digest, and it is not taken for it.
  const auto found = laiFindParts(stick);
  EXPECT_EQ(found, (std::map<std::string, std::string>{{"a", stick + "/Qwen3-4B.gguf"},
                                                       {"b", stick + "/models/embed.gguf"},
                                                       {"core", stick + "/runtime/fast.exe"}}));
  EXPECT_EQ(run(stick), "");
  EXPECT_TRUE(laiInstalled());
  EXPECT_TRUE(files.seen().empty());
  {
    std::lock_guard lock(laiG.mu);
    EXPECT_EQ(laiG.inst.from, "folder");
  }

  // With every part present nothing is brought in, and the job still succeeds.
  EXPECT_EQ(run(stick), "");
  std::lock_guard lock(laiG.mu);
  // The total covers missing parts only, hence 0 rather than 5040.
  EXPECT_EQ(laiG.inst.total, 0);
}

TEST_F(LaiInstall, AFolderWithoutAPartNamesTheMissingFile) {
  const std::string stick = (dir.path() / "stick").string();
  put(stick + "/core.exe", bytes["core"]);
  // `core` was found and copied before the job stopped at `a`, and it stays for the next attempt.
  EXPECT_EQ(run(stick), "lai_notin: bxx-a.bin");
  EXPECT_TRUE(laiHave(laiNeeded()[0]));
}

TEST_F(LaiInstall, RemovalDeletesEveryPartAndTheIndexButNotTheDocuments) {
  installFiles();
  // This processor does not need `core-c`, yet removal has to delete it as well.
  put(enginePath("core-c"), bytes["core-c"]);
  put(laiDir() + "/index.gob", "x");
  put(laiDir() + "/NOTICES.txt", "x");
  const std::string ship = folder("f1");
  put(ship + "/Manual.txt", "keep me");
  EXPECT_TRUE(laiG.remove());
  EXPECT_FALSE(laiInstalled());
  for (const char* id : {"core", "core-c", "a", "b"})
    EXPECT_FALSE(fs::exists(enginePath(id))) << id;
  EXPECT_FALSE(fs::exists(laiDir() + "/index.gob"));
  EXPECT_TRUE(fs::exists(ship + "/Manual.txt"));
}

TEST_F(LaiInstall, TheStandInListIsHonouredOnlyForLoopbackAddresses) {
  EXPECT_EQ(laiParts()[2].size, 3000);
  Json j = Json::parse(*readFile(standin + "/lai_parts.json"));
  // One address outside loopback is enough to reject the whole list: the entry changed is `b`, but
  // the size checked below is that of `a`.
  j[3]["urls"] = Json::array({"https://example.org/bxx-b.bin"});
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // cached list is reset and read again.
  std::ofstream(standin + "/lai_parts.json") << j.dump();
  resetLaiPartsForTest();
  EXPECT_EQ(laiParts()[2].size, 2'497'281'120);
  int64_t total = 0;
  for (const laiPart& p : laiNeeded()) total += p.size;
  EXPECT_EQ(total, 3'154'201'184);
}

}  // namespace
}  // namespace brinmar
