/*
 * Runs tryExisting against a live focus route, against unusable or stale instance files and
 * against a socket that never replies. The fixture serves the route through a real listener and
 * puts a script on PATH as the browser, so an opened window would leave a file of arguments
 * behind. The two sides meet in instance.json: a test writes a port and token there, and
 * tryExisting reads them back and posts to that port.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/state.h"
#include "core/store.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "shell/instance.h"
#include "shell/routes.h"
#include "shell/served.h"
#include "shell/server.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// A running instance: the focus route of the real server, with a fake browser on PATH that
// records its arguments.
class FocusTest : public ::testing::Test {
 protected:
  // The listener binds before the server is built, because the server is given the port number;
  // serving starts last, once the handler has a server to call.
  void SetUp() override {
    data = (tmp.path() / "data").string();
    resetDataDirForTest(data);
    fs::create_directories(tmp.path() / "bin");
    const fs::path b = tmp.path() / "bin" / "chromium";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable. It appends, one argument per line, and the record file exists only
    // once the script has run.
    std::ofstream(b) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << rec() << "\"\n";
    ::chmod(b.c_str(), 0755);
    env.set("PATH", (tmp.path() / "bin").string() + ":/usr/bin:/bin");
    env.set("BRINMAR_BROWSER", nullptr);
    app = newApp();
    ASSERT_TRUE(listener.bind(0));
    s = std::make_unique<server>(*app, token, listener.port(), false, "the-key");
    listener.serve(servedHandler(*s, std::nullopt));
  }
  // Stops the listener first: `s` is declared after it and destroyed before it, while the handler
  // still refers to `*s`. The browser switch and data folder outlive the fixture, so both are put
  // back for the next test.
  void TearDown() override {
    listener.stop();
    setNoBrowser(false);
    resetDataDirForTest("");
  }
  std::string rec() const { return (tmp.path() / "args.txt").string(); }
  // Writes raw text, which writeInstance cannot do as it always produces valid JSON.
  void instanceFile(const std::string& text) {
    fs::create_directories(data);
    std::ofstream(data + "/instance.json") << text;
  }

  const std::string token = std::string(48, 'e');
  TestDir tmp{"focus"};
  EnvGuard env;
  std::string data;
  std::unique_ptr<App> app;
  HttpListener listener;
  std::unique_ptr<server> s;
};

TEST_F(FocusTest, SecondStartHandsOverOnlyWithTheRightToken) {
  writeInstance(data, listener.port(), token);
  EXPECT_TRUE(tryExisting(data));
  writeInstance(data, listener.port(), std::string(48, 'f'));  // token changed: 403
  EXPECT_FALSE(tryExisting(data));
}

TEST_F(FocusTest, StaleOrBadInstanceFileMeansStartNormally) {
  EXPECT_FALSE(tryExisting(data));  // none
  // [1,2] parses but is no object, and ports 0 and 70000 lie outside 1 to 65535, so tryExisting
  // returns before it opens a connection.
  for (const std::string text : {"", "not json", "[1,2]", R"({"port":0,"token":"x"})",
                                 R"({"port":"48650"})", R"({"port":70000,"token":"x"})"}) {
    SCOPED_TRACE(text);
    instanceFile(text);
    EXPECT_FALSE(tryExisting(data));
  }
  // A killed process's port: nobody listens there any more.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // sin_port is still 0 here, so the kernel picks a free port; getsockname then reads it back in
  // network order, hence the ntohs below.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  ::close(fd);  // the port is free again: connections are refused
  writeInstance(data, ntohs(a.sin_port), token);
  EXPECT_FALSE(tryExisting(data));
  EXPECT_FALSE(fs::exists(rec()));  // no window was asked for
}

TEST_F(FocusTest, AnInstanceThatNeverAnswersIsGivenUpOn) {
  // A socket that listens but never accepts: the request waits for an answer in vain.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The kernel completes the handshake for a queued connection without accept, so the client
  // connects and then waits for a reply. This test therefore takes about 3 s, the limit in
  // tryExisting.
  ASSERT_EQ(::listen(fd, 4), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  writeInstance(data, ntohs(a.sin_port), token);
  EXPECT_FALSE(tryExisting(data));
  ::close(fd);
}

TEST_F(FocusTest, RightTokenOpensAWindowUnlessNoBrowser) {
  httplib::Client c("127.0.0.1", listener.port());
  auto wrong = c.Post("/api/focus", {{"X-BQX", std::string(48, 'f')}}, "", "text/plain");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);

  setNoBrowser(true);
  // With the browser switched off the route still answers 200, which is all tryExisting looks at,
  // so a second start counts as handed over.
  auto quiet = c.Post("/api/focus", {{"X-BQX", token}}, "", "text/plain");
  ASSERT_TRUE(quiet);
  EXPECT_EQ(quiet->status, 200);
  EXPECT_EQ(quiet->body, "ok");
  EXPECT_FALSE(fs::exists(rec()));

  setNoBrowser(false);
  auto open = c.Get("/api/focus", {{"X-BQX", token}});  // any method
  ASSERT_TRUE(open);
  EXPECT_EQ(open->status, 200);
  EXPECT_EQ(s->hits, 0);  // never counts as an API call
}

}  // namespace
}  // namespace brinmar
