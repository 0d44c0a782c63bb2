#include "app/diag.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/mount_env.h"
#include "app/testbridge.h"
#include "app/testhost.h"
#include "app/testroot.h"
#include "platform/probes.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

// An Office converter and a bridge that answer a set status and note whether the module lock
// was free while they were asked.
class StatusOffice : public Office {
 public:
  StatusOffice(OfficeStatus st, std::mutex& mu) : st_(std::move(st)), mu_(mu) {}
  OfficeStatus status() override {
    lockFree.push_back(lockIsFree(mu_));
    return st_;
  }
  std::vector<bool> lockFree;

 private:
  OfficeStatus st_;
  std::mutex& mu_;
};

class StatusBridge : public FakeBridge {
 public:
  explicit StatusBridge(BridgeStatus st) : st_(std::move(st)) {}
  BridgeStatus status(bool refresh) override {
    refreshes.push_back(refresh);
    if (lock) lockFree.push_back(lockIsFree(*lock));
    return st_;
  }
  std::vector<bool> refreshes;

 private:
  BridgeStatus st_;
};

std::string line(const DiagItem& d) {
  std::string out = d.id + " " + d.status + " " + d.code;
  for (const std::string& a : d.args) out += " [" + a + "]";
  return out;
}

std::vector<std::string> lines(const std::vector<DiagItem>& items) {
  std::vector<std::string> out;
  for (const DiagItem& d : items) out.push_back(line(d));
  return out;
}

class DiagTest : public testing::Test {
 protected:
  void SetUp() override { root = freshTestRoot(); }
  void TearDown() override {
    mountEnv() = MountEnv{};
    unmountForTests();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string root;
};

TEST_F(DiagTest, ReportKeepsItsOrderCountsLiveItemsAndProbesWithoutTheLock) {
  App a;
  mountEnv().mailDirOverride = root + "/nomail";
  auto office = std::make_unique<StatusOffice>(
      OfficeStatus{
          .word = false, .excel = true, .excelVer = "16", .libreOffice = "/usr/bin/soffice"},
      a.mu);
  StatusOffice* off = office.get();
  a.office = std::move(office);
  auto bridge = std::make_unique<StatusBridge>(BridgeStatus{.installed = true});
  StatusBridge* br = bridge.get();
  br->lock = &a.mu;
  a.bridge = std::move(bridge);
  a.learn.templates = {Template{.id = "t1"}, Template{.id = "t2", .deleted = true}};
  a.learn.synonyms = {Synonym{.id = "s1"}, Synonym{.id = "s2"},
                      Synonym{.id = "s3", .deleted = true}};
  a.learn.answers = {Answer{.id = "a1", .deleted = true}};
  a.set.ai.enabled = true;
  a.set.ai.key = "sk-test";
  a.set.ai.model = "claude-haiku-5-5";
  int browserCalls = 0;
  mountEnv().browserOK = [&] { return ++browserCalls, false; };

  const std::vector<std::string> want = {
      "system info dg.system [" + brinmar::osVersion() + "] [1.0.0] [amd64]",
      "folder ok dg.folder [" + root + "]",
      "word warn dg.wordLO [/usr/bin/soffice]",
      "excel ok dg.excel [16]",
      "outlook ok dg.outlookClosed",
      "mail warn dg.mailNo [" + root + "/nomail]",
      "ai warn dg.aiUntested [claude-haiku-5-5]",
      "learned info dg.learned [1] [2] [0]",
      "browser warn dg.browserNo",
  };
  EXPECT_EQ(lines(diag(a)), want);
  EXPECT_EQ(browserCalls, 1);
  EXPECT_EQ(off->lockFree, std::vector<bool>{true});
  EXPECT_EQ(br->refreshes, std::vector<bool>{true});
  EXPECT_EQ(br->lockFree, std::vector<bool>{true});
  EXPECT_FALSE(fs::exists(root + "/.write-test"));

  // In sample mode the browser is not asked and its line is left out.
  mountEnv().mockMode = true;
  const std::vector<DiagItem> mock = diag(a);
  EXPECT_EQ(mock.back().id, "learned");
  EXPECT_EQ(browserCalls, 1);
}

TEST(DiagLines, OfficeLinesFromTheConverterStatus) {
  struct Case {
    OfficeStatus st;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{}, {"word warn dg.wordNo", "excel warn dg.excelNo"}},
      {{.libreOffice = "/opt/lo/soffice"},
       {"word warn dg.wordLO [/opt/lo/soffice]", "excel warn dg.excelLO [/opt/lo/soffice]"}},
      {{.word = true, .excel = true, .wordVer = "16", .excelVer = "15", .libreOffice = "/x"},
       {"word ok dg.word [16]", "excel ok dg.excel [15]"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(diagOffice(c.st)), c.want);
  EXPECT_EQ(Json(diagOffice({})[0]),
            Json::parse(R"({"id":"word","status":"warn","code":"dg.wordNo"})"));
}

TEST(DiagLines, OutlookLineTakesTheFirstRuleThatHolds) {
  struct Case {
    BridgeStatus st;
    std::string want;
  };
  const Case cases[] = {
      {{.mode = "file", .mock = true, .reason = "mock"}, "outlook ok dg.outlookMock"},
      {{.mode = "file", .installed = true, .reason = "newOutlook"},
       "outlook warn dg.outlookFile [newOutlook]"},
      {{.connected = true, .err = BErr{"com_gone", ""}}, "outlook fail dg.outlookErr [com_gone]"},
      {{.err = BErr{"com_timeout", "no answer in 20 s"}},
       "outlook fail dg.outlookErr [no answer in 20 s]"},
      {{.installed = true, .connected = true, .version = "16"}, "outlook ok dg.outlook [16]"},
      {{.installed = true}, "outlook ok dg.outlookClosed"},
      {{}, "outlook warn dg.outlookNo"},
  };
  for (const Case& c : cases) EXPECT_EQ(line(diagOutlook(c.st)), c.want);
}

TEST_F(DiagTest, AILineFromTheHostsHooksOrTheOwnSettings) {
  struct Case {
    const char* why;
    std::shared_ptr<HubAI> hub;
    AISettings ai;
    std::string want;
  };
  auto hub = [](HubInfo info, std::optional<BErr> ready) {
    auto h = std::make_shared<HubAI>();
    h->Info = [info] { return info; };
    h->Complete = [](const HubReq&) -> Result<HubResp> { return HubResp{}; };
    h->Ready = [ready]() -> Status {
      if (ready) return std::unexpected(*ready);
      return {};
    };
    return h;
  };
  const Case cases[] = {
      {"hub anthropic",
       hub({"anthropic", "claude-x", false}, {}),
       {},
       "ai ok dg.aiHub [Anthropic claude-x]"},
      {"hub gemini free",
       hub({"gemini", "flash", true}, {}),
       {},
       "ai ok dg.aiHub [Google Gemini flash (free)]"},
      {"hub other provider", hub({"brinmar", "m1", false}, {}), {}, "ai ok dg.aiHub [m1]"},
      {"hub not ready",
       hub({"gemini", "flash", false}, BErr{"ai_offline", "no link"}),
       {},
       "ai info dg.aiHubOff [ai_offline]"},
      {"hub error without code", hub({}, BErr{"", "?"}), {}, "ai info dg.aiHubOff [ai_off]"},
      {"off", nullptr, {.enabled = false, .key = "k"}, "ai info dg.aiOff"},
      {"no key", nullptr, {.enabled = true}, "ai warn dg.aiNoKey"},
      {"tested",
       nullptr,
       {.enabled = true, .key = "k", .model = "m", .tested = "2025-03-14T09:30:00Z"},
       "ai ok dg.aiOk [m] [2025-03-14T09:30:00Z]"},
      {"untested",
       nullptr,
       {.enabled = true, .key = "k", .model = "m"},
       "ai warn dg.aiUntested [m]"},
  };
  for (const Case& c : cases) {
    App a;
    a.hub = c.hub;
    a.set.ai = c.ai;
    const std::vector<DiagItem> items = diag(a);
    ASSERT_EQ(items.size(), 8u) << c.why;
    EXPECT_EQ(line(items[6]), c.want) << c.why;
  }
}

TEST_F(DiagTest, MailLineCountsWhatWasReadFromTheFolderFound) {
  const std::string mail = root + "/mail";
  writeText(mail + "/profile.json", "{}");
  App a;
  a.ship.mail.emplace();
  a.ship.mail->vals["vessel.name"] = {};
  a.ship.mail->vals["vessel.imo"] = {};
  a.ship.mail->crew.resize(18);
  a.ship.mail->certs.resize(3);
  struct Case {
    std::string dir;
    std::string want;
  };
  const Case cases[] = {
      {mail, "mail ok dg.mail [" + mail + "] [2] [18] [3]"},
      {root + "/elsewhere", "mail warn dg.mailNo [" + root + "/elsewhere]"},
  };
  for (const Case& c : cases) {
    mountEnv().mailDirOverride = c.dir;
    EXPECT_EQ(line(diag(a)[5]), c.want);
  }
}

TEST_F(DiagTest, FolderLineWritesAndRemovesItsTestFile) {
  EXPECT_EQ(line(diagFolder(root)), "folder ok dg.folder [" + root + "]");
  EXPECT_TRUE(fs::is_empty(root));
}

// The check runs in a child without root's rights, so the folder's mode holds even for root.
TEST_F(DiagTest, ReadOnlyFolderFailsWithTheSystemsTextAndLeavesNoFile) {
  const std::string ro = root + "/ro";
  fs::create_directory(ro);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const std::string got = line(diagFolder(ro));
    const bool ok = ::write(fds[1], got.data(), got.size()) == ssize_t(got.size());
    ::_exit(ok ? 0 : 3);
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(got, "folder fail dg.folderBad [" + ro + "] [Permission denied]");
  EXPECT_TRUE(fs::is_empty(ro));
  fs::permissions(ro, fs::perms::owner_all);
}

TEST_F(DiagTest, RouteOnTheDemoShowsTheDemoMailboxAndNoBrowserLine) {
  struct Case {
    bool mock;
    std::vector<std::string> outlookAndLast;
  };
  const Case cases[] = {
      {true, {"outlook ok dg.outlookMock", "learned"}},
      {false, {"outlook warn dg.outlookFile [noOutlook]", "browser"}},
  };
  for (const Case& c : cases) {
    Options opts;
    opts.Token = "tok";
    opts.Mock = c.mock;
    opts.MockOffice = "none";
    opts.Browser = [] { return true; };
    opts.NoBrowser = true;
    resetRootForTests(root);
    TestHost h(opts, "");
    ASSERT_TRUE(h.ok());
    httplib::Client cl("127.0.0.1", h.port);
    auto r = cl.Get("/docs/api/diag", httplib::Headers{{"X-BKX", "tok"}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
    const Json j = Json::parse(r->body);
    ASSERT_TRUE(j.is_array());
    std::vector<std::string> ids;
    for (const Json& e : j) ids.push_back(e["id"].get<std::string>());
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 5),
              (std::vector<std::string>{"system", "folder", "word", "excel", "outlook"}));
    std::string outlook = j[4]["id"].get<std::string>() + " " + j[4]["status"].get<std::string>() +
                          " " + j[4]["code"].get<std::string>();
    if (j[4].contains("args")) outlook += " [" + j[4]["args"][0].get<std::string>() + "]";
    EXPECT_EQ(outlook, c.outlookAndLast[0]);
    EXPECT_EQ(ids.back(), c.outlookAndLast[1]);
  }
}

}  // namespace
}  // namespace brinmar::docs
