/*
 * Exercises the start-up steps one by one: the version snapshot, the log file, the choice of port,
 * the data folder's lock, the instance file and the launch key. Files and loopback sockets are
 * real, while ListenHooks stand in for waiting and for ending processes, so 20 s of retries pass
 * at once. Counters inside the hooks show at which retry something happened, and a hook that
 * releases a holder plays the old process letting go.
 */
#include "shell/startup.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/test_dir.h"
#include "platform/test_log.h"
#include "shell/instance.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Permission bits of `p`, following links; a path that can't be read gives 0, so a comparison with
// 0600 fails instead of throwing.
unsigned mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// Returns void because ASSERT_TRUE needs it; a failure ends this helper only, and the calling test
// goes on.
void write(const fs::path& p, std::string_view bytes) { ASSERT_TRUE(writeSync(p, bytes)); }

TEST(VersionSnapshot, CopiesTheDataFilesOncePerVersion) {
  TestDir dir("snap");
  LogCapture log;
  write(dir / "profile.json", "{\"vessel\":\"A\"}");
  write(dir / "crew.json", "[]");
  write(dir / "log.txt", "not data");
  versionSnapshot(dir.path());

  std::vector<fs::path> snaps;
  for (const auto& e : fs::directory_iterator(dir / "backups")) snaps.push_back(e.path());
  ASSERT_EQ(snaps.size(), 1u);
  // The folder is named after the version now starting, not the one the files came from.
  EXPECT_THAT(snaps[0].filename().string(), MatchesRegex("before-1\\.6\\.3-[0-9]{8}-[0-9]{6}"));
  EXPECT_EQ(mode(snaps[0]), 0700u);
  EXPECT_EQ(readFile(snaps[0] / "profile.json").value_or(""), "{\"vessel\":\"A\"}");
  EXPECT_EQ(mode(snaps[0] / "profile.json"), 0600u);
  EXPECT_TRUE(fs::exists(snaps[0] / "crew.json"));
  EXPECT_FALSE(fs::exists(snaps[0] / "log.txt"));
  EXPECT_EQ(readFile(dir / "version.txt").value_or(""), "1.6.3\n");
  EXPECT_EQ(mode(dir / "version.txt"), 0600u);
  // With no version.txt the previous version reads as empty, hence the quoted "" in the line;
  // log.txt is not counted because only .json files are copied.
  EXPECT_THAT(log.take(),
              ElementsAre("version snapshot: 2 files from \"\" kept in " + snaps[0].string()));

  // The same version again: nothing more.
  versionSnapshot(dir.path());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "backups"), fs::directory_iterator()), 1);
  EXPECT_THAT(log.take(), IsEmpty());
}

TEST(VersionSnapshot, OlderVersionWithoutDataFilesOnlyUpdatesTheVersion) {
  TestDir dir("snap");
  LogCapture log;
  // The space and the newline are trimmed before comparing. 1.6.2 still differs from 1.6.3, but
  // with no .json file there is nothing to keep, so neither a folder nor a log line appears.
  write(dir / "version.txt", " 1.6.2\n");
  versionSnapshot(dir.path());
  EXPECT_FALSE(fs::exists(dir / "backups"));
  EXPECT_EQ(readFile(dir / "version.txt").value_or(""), "1.6.3\n");
  EXPECT_THAT(log.take(), IsEmpty());
}

TEST(VersionSnapshot, FailedFolderIsLoggedAndRetriedLater) {
  TestDir dir("snap");
  LogCapture log;
  write(dir / "version.txt", "1.6.2\n");
  write(dir / "profile.json", "{}");
  // A plain file in the way makes creating the snapshot folder fail. The function then returns
  // before it writes version.txt, which is what makes the next start try again.
  write(dir / "backups", "a file where the folder belongs");
  versionSnapshot(dir.path());
  EXPECT_EQ(readFile(dir / "version.txt").value_or(""), "1.6.2\n");  // not written: tried again
  const auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::StartsWith("version snapshot: write_fail"));
}

TEST(LogFile, RotatesOnlyPastOneMiB) {
  TestDir dir("log");
  // The limit itself is still allowed: 1048576 bytes stay, and one byte more, below, moves the
  // file.
  write(dir / "log.txt", std::string(kLogRotateBytes, 'x'));
  rotateLog(dir.path());
  EXPECT_FALSE(fs::exists(dir / "log.txt.old"));  // exactly 1 MiB stays

  // An earlier log.txt.old is there to be replaced; the size checked after the rotation is that of
  // the moved log, not of these five letters.
  write(dir / "log.txt.old", "older");
  write(dir / "log.txt", std::string(kLogRotateBytes + 1, 'x'));
  rotateLog(dir.path());
  EXPECT_EQ(fs::file_size(dir / "log.txt.old"), kLogRotateBytes + 1);
  EXPECT_TRUE(fs::exists(dir / "log.txt"));
  EXPECT_EQ(mode(dir / "log.txt"), 0600u);
  setLogFile("");
}

TEST(LogFile, FollowsNoSymbolicLink) {
  TestDir dir("log");
  write(dir / "elsewhere.txt", "");
  fs::create_symlink(dir / "elsewhere.txt", dir / "log.txt");
  openLog(dir.path());
  logLine("not through the link");
  // The "?" fallback tells a file that can't be read from one that stayed empty.
  EXPECT_EQ(readFile(dir / "elsewhere.txt").value_or("?"), "");

  fs::remove(dir / "log.txt");
  openLog(dir.path());
  logLine("into the file");
  EXPECT_THAT(readFile(dir / "log.txt").value_or(""), ::testing::EndsWith(" into the file\n"));
  EXPECT_EQ(mode(dir / "log.txt"), 0600u);
  setLogFile("");
}

// A socket holding a loopback port, released by release().
class PortHolder {
 public:
  // Port 0 lets the system pick a free port, which is read back below. If binding or listening
  // fails, port() stays 0, and tests that need the port taken assert that it is above 0.
  explicit PortHolder(int port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd_, 1) != 0) {
      release();
      return;
    }
    socklen_t n = sizeof(a);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~PortHolder() { release(); }
  void release() {
    // The descriptor is closed once, even when a test releases the port early and the destructor
    // runs later.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(Listen, FirstFreePortOfTheRange) {
  PortHolder taken;
  ASSERT_GT(taken.port(), 0);
  ListenHooks h = defaultListenHooks();
  // The range starts on a port known to be taken, so the search has to move on by at least one.
  h.firstPort = taken.port();
  HttpListener l;
  ASSERT_TRUE(listenOn(l, CmdLine{}, h));
  EXPECT_GT(l.port(), taken.port());
  EXPECT_LT(l.port(), taken.port() + kPortCount);

  // The port option: one attempt, no retries without -updated.
  CmdLine c;
  c.port = taken.port();
  c.portGiven = true;
  HttpListener other;
  int sleeps = 0;
  h.sleep = [&](std::chrono::milliseconds) { ++sleeps; };
  auto st = listenOn(other, c, h);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "listen_fail");
  EXPECT_THAT(st.error().detail, ::testing::HasSubstr("address already in use"));
  EXPECT_EQ(sleeps, 0);
}

TEST(Listen, PortOutsideTheTCPRangeIsRefused) {
  // Never bound as the port modulo 65536 while the old number is published.
  for (int p : {-1, 65536, 70000}) {
    CmdLine c;
    c.port = p;
    c.portGiven = true;
    HttpListener l;
    // Without the updated option the default hooks are not called, so this neither waits nor ends
    // a process. Cut to 16 bits, 70000 would have become port 4464.
    auto st = listenOn(l, c, defaultListenHooks());
    ASSERT_FALSE(st) << p;
    EXPECT_EQ(st.error().code, "listen_fail");
    EXPECT_EQ(st.error().detail, fmt::format("listen tcp: address {}: invalid port", p));
    EXPECT_EQ(l.port(), 0);
  }
}

TEST(Listen, UpdatedWaitsForTheOldProcess) {
  LogCapture log;
  PortHolder old;
  ASSERT_GT(old.port(), 0);
  CmdLine c;
  c.port = old.port();
  c.portGiven = true;
  c.updated = true;

  // The old process lets go during the retries: no one is ended.
  int sleeps = 0, kills = 0;
  ListenHooks h;
  h.sleep = [&](std::chrono::milliseconds d) {
    EXPECT_EQ(d, std::chrono::milliseconds(500));
    // Each retry sleeps first and binds after, so a port freed in the tenth sleep is taken at the
    // tenth retry, well before the 17th, where killOld would be called.
    if (++sleeps == 10) old.release();
  };
  h.killOld = [&] { return ++kills; };
  HttpListener l;
  ASSERT_TRUE(listenOn(l, c, h));
  EXPECT_EQ(l.port(), c.port);
  EXPECT_EQ(sleeps, 10);
  EXPECT_EQ(kills, 0);
  EXPECT_THAT(log.take(), IsEmpty());
}

TEST(Listen, UpdatedEndsTheOldProcessThenTakesAnotherPort) {
  LogCapture log;
  PortHolder old;
  PortHolder rangeStart;  // the fallback range begins with a taken port too
  ASSERT_GT(old.port(), 0);
  CmdLine c;
  c.port = old.port();
  c.portGiven = true;
  c.updated = true;
  int sleeps = 0, killedAt = 0;
  ListenHooks h;
  h.sleep = [&](std::chrono::milliseconds) { ++sleeps; };
  h.killOld = [&] {
    // killOld runs before that retry's sleep: 16 sleeps are done, so 16 + 1 gives 17.
    killedAt = sleeps + 1;  // the retry about to be made
    return 1;
  };
  h.firstPort = rangeStart.port();
  HttpListener l;
  ASSERT_TRUE(listenOn(l, c, h));
  // Reporting an ended process frees nothing here, so all 40 retries are used up before the search
  // falls back to the range.
  EXPECT_EQ(sleeps, 40);
  EXPECT_EQ(killedAt, 17);
  EXPECT_NE(l.port(), c.port);
  EXPECT_THAT(log.take(),
              ElementsAre("update: ended 1 old process(es) that kept the port",
                          fmt::format("update: port {} still taken, using {}", c.port, l.port())));
}

TEST(Instance, FileAndDataLock) {
  TestDir dir("inst");
  writeInstance(dir.path(), 48651, "tok");
  EXPECT_EQ(readFile(dir / "instance.json").value_or(""), "{\"port\":48651,\"token\":\"tok\"}");
  EXPECT_EQ(mode(dir / "instance.json"), 0600u);
  removeInstance(dir.path());
  EXPECT_FALSE(fs::exists(dir / "instance.json"));

  DataLock first, second;
  ASSERT_TRUE(first.take(dir.path()));
  // Both locks live in one process and the second is still refused, so the holder is the DataLock
  // object and not the process.
  auto st = second.take(dir.path());  // another holder of the same folder
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "data_locked");
  first.release();
  EXPECT_TRUE(second.take(dir.path()));
}

TEST(Instance, UpdatedWaitsForTheDataLock) {
  TestDir dir("lockwait");
  LogCapture log;
  int sleeps = 0, killedAt = 0;
  DataLock old;
  ListenHooks h;
  h.sleep = [&](std::chrono::milliseconds d) {
    EXPECT_EQ(d, std::chrono::milliseconds(500));
    ++sleeps;
  };
  h.killOld = [&] {
    killedAt = sleeps + 1;
    // Nothing ended means nothing logged: the log stays empty further down although this hook was
    // called.
    return 0;
  };

  // Without -updated: one attempt.
  ASSERT_TRUE(old.take(dir.path()));
  DataLock lock;
  auto st = lockDataDir(lock, dir.path(), false, h);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "data_locked");
  EXPECT_EQ(sleeps, 0);

  // The old process lets go during the retries: no one is ended.
  h.sleep = [&](std::chrono::milliseconds) {
    if (++sleeps == 3) old.release();
  };
  EXPECT_TRUE(lockDataDir(lock, dir.path(), true, h));
  EXPECT_EQ(sleeps, 3);
  EXPECT_EQ(killedAt, 0);
  // Let go so that `old` can take the folder again for the next case.
  lock.release();

  // An old process that never lets go is ended before the 17th retry, like the port's.
  ASSERT_TRUE(old.take(dir.path()));
  // Must restart at 0: the 3 sleeps left over would put killedAt at 20 instead of 17.
  sleeps = 0;
  h.sleep = [&](std::chrono::milliseconds) { ++sleeps; };
  st = lockDataDir(lock, dir.path(), true, h);
  // Unlike a port, the data folder has no substitute, so after the last retry the error is
  // returned.
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "data_locked");
  EXPECT_EQ(sleeps, 40);
  EXPECT_EQ(killedAt, 17);
  EXPECT_THAT(log.take(), IsEmpty());

  // Ending it frees the folder.
  sleeps = 0;
  h.killOld = [&] {
    // Released before the 17th sleep, so the attempt right after that sleep succeeds and the count
    // stops at 17.
    old.release();
    return 1;
  };
  EXPECT_TRUE(lockDataDir(lock, dir.path(), true, h));
  EXPECT_EQ(sleeps, 17);
  EXPECT_THAT(log.take(), ElementsAre("update: ended 1 old process(es) that kept the data folder"));
}

TEST(Instance, LaunchKey) {
  // 40 characters are long enough to be accepted as they are; the 31 below are not, and a new key
  // of 43 takes their place.
  const std::string updater(40, 'k');
  EXPECT_EQ(takeLaunchKey(true, updater), updater);
  EXPECT_NE(takeLaunchKey(false, updater), updater);                 // only after an update
  EXPECT_EQ(takeLaunchKey(true, std::string(31, 'k')).size(), 43u);  // too short: a new one
  ::setenv("BRINMAR_LAUNCH_KEY", "abc", 1);
  // Reading the variable also removes it from the environment, so a second call would no longer
  // find it.
  EXPECT_EQ(takeLaunchKeyEnv(), "abc");
  EXPECT_EQ(::getenv("BRINMAR_LAUNCH_KEY"), nullptr);  // helpers never inherit it
}

}  // namespace
}  // namespace brinmar
