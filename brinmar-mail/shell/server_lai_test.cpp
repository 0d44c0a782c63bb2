#include <gtest/gtest.h>

#include <thread>

#include "core/state.h"
#include "lai/lai_test_util.h"
#include "shell/served.h"
#include "shell/server.h"

namespace brinmar {
namespace {

class LaiRoutes : public LaiTest {
 protected:
  void SetUp() override {
    LaiTest::SetUp();
    app = newApp();
    // Port 0 lets the system choose a free port. The bind has to come before the server is built,
    // because the server is given the number.
    ASSERT_TRUE(listener.bind(0));
    s = std::make_unique<server>(*app, token, listener.port(), false, "launch-key");
    listener.serve(servedHandler(*s, std::nullopt));
  }
  void TearDown() override {
    // The listener's handler was made from *s, and s is destroyed before the listener, so serving
    // has to end here first.
    listener.stop();
    LaiTest::TearDown();
  }
  httplib::Response call(const std::string& method, const std::string& path,
                         const std::string& body = {}) {
    httplib::Client c("127.0.0.1", listener.port());
    c.set_read_timeout(std::chrono::seconds(60));
    const httplib::Headers h = {{"X-BQX", token}};
    httplib::Result r =
        method == "POST" ? c.Post(path, h, body, "application/json") : c.Get(path, h);
    EXPECT_TRUE(r) << method << " " << path;
    // A failed connection gives an empty response, so the status checks in json and errCode report
    // it instead of a missing result being read.
    return r ? *r : httplib::Response{};
  }
  Json json(const std::string& method, const std::string& path, const std::string& body = {}) {
    httplib::Response r = call(method, path, body);
    EXPECT_EQ(r.status, 200) << r.body;
    // With exceptions off, a body that is not JSON becomes a discarded value and the test fails on
    // its comparisons rather than by a throw.
    return Json::parse(r.body, nullptr, false);
  }
  std::string errCode(const std::string& method, const std::string& path,
                      const std::string& body = {}) {
    httplib::Response r = call(method, path, body);
    EXPECT_EQ(r.status, 400) << r.body;
    const Json j = Json::parse(r.body, nullptr, false);
    return j.is_object() && j.contains("error") ? j["error"].value("code", "") : "";
  }

  const std::string token = std::string(48, 'c');
  // Declared ahead of s so that it is destroyed after the server that was built on it.
  std::unique_ptr<App> app;
  HttpListener listener;
  std::unique_ptr<server> s;
};

TEST_F(LaiRoutes, StatusTellsPartsComputerAndIndex) {
  folder("f1");
  Json st = json("GET", "/api/lai");
  EXPECT_EQ(st["installed"], false);
  EXPECT_EQ(st["install"], Json({{"busy", false}, {"done", 0}, {"total", 0}}));
  EXPECT_EQ(st["parts"], Json::parse(R"([{"id":"core","size":40,"have":false},)"
                                     R"({"id":"a","size":3000,"have":false},)"
                                     R"({"id":"b","size":2000,"have":false}])"));
  // The sum of the three parts: 40 + 3000 + 2000.
  EXPECT_EQ(st["size"], 5040);
  EXPECT_EQ(st["run"], Json::object());
  // The expected count is worked out from the cores in the same reply, so the check does not
  // depend on the machine.
  EXPECT_EQ(st["cpu"]["threads"], laiThreads(st["cpu"]["cores"].get<int>()));
  EXPECT_EQ(st["cpu"]["fast"], true);
  EXPECT_EQ(st["index"], Json::parse(R"({"docs":0,"chunks":0,"vec":0,"bad":0,"busy":false,)"
                                     R"("err":"","folders":1})"));

  // While the index lock is held the documents read as -1.
  {
    // The request is served on another thread while this one holds the lock. A route that waited
    // for it would run into the client's 60-second limit, so the reply also shows that the status
    // does not block on indexing.
    std::unique_lock lock(laiG.idxMu);
    st = json("GET", "/api/lai");
  }
  EXPECT_EQ(st["index"]["docs"], -1);
}

// The order of the flags in the body plays no part: both two-flag bodies name the one that loses
// first.
TEST_F(LaiRoutes, APostDoesOnlyItsFirstFlag) {
  // pick (answered by the stand-in folder as a cancel) comes before install: nothing starts.
  put(standin + "/pick-folder", "\n");
  Json st = json("POST", "/api/lai", R"({"install":true,"pick":true})");
  EXPECT_EQ(st["install"]["busy"], false);
  EXPECT_EQ(st["install"]["total"], 0);

  // install before remove: the files arrive and stay.
  st = json("POST", "/api/lai", R"({"remove":true,"install":true})");
  EXPECT_EQ(st["install"]["from"], "net");
  // The POST replies while the files may still be arriving, so the check for them has to wait.
  laiG.waitInstall();
  EXPECT_TRUE(laiInstalled());
  // A flag sent as false counts as not sent, so the parts are still there afterwards.
  EXPECT_EQ(json("POST", "/api/lai", R"({"reindex":true,"remove":false})")["installed"], true);

  EXPECT_EQ(json("POST", "/api/lai", R"({"remove":true})")["installed"], false);
  EXPECT_EQ(errCode("POST", "/api/lai", "{bad"), "bad_request");
}

TEST_F(LaiRoutes, WithoutADownloadSourceOnlyAFolderInstalls) {
  // The built-in parts of a build given no download server and no digests.
  env.set("BRINMAR_STANDIN", nullptr);
  // The parts are worked out anew after each change of the variable; without this the routes would
  // go on with the earlier ones.
  resetLaiPartsForTest();
  EXPECT_EQ(json("GET", "/api/lai")["download"], false);
  EXPECT_EQ(errCode("POST", "/api/lai", R"({"install":true})"), "lai_nosrc");
  EXPECT_EQ(json("GET", "/api/lai")["install"]["busy"], false);  // nothing started

  env.set("BRINMAR_STANDIN", standin);
  resetLaiPartsForTest();
  EXPECT_EQ(json("GET", "/api/lai")["download"], true);  // every part with an address and digest
}

TEST_F(LaiRoutes, QuestionsArePolledByIdAndFailClearly) {
  EXPECT_EQ(errCode("POST", "/api/lai/ask", R"({"q":"pump"})"), "lai_none");
  installFiles();
  // A question of nothing but spaces counts as empty.
  EXPECT_EQ(errCode("POST", "/api/lai/ask", R"({"q":"   "})"), "lai_q");
  const Json job = json("POST", "/api/lai/ask", R"({"q":"Where is the fire pump?"})");
  ASSERT_TRUE(job.is_object());
  const std::string id = job["id"];
  EXPECT_EQ(id.size(), 12u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(job["q"], "Where is the fire pump?");
  Json got;
  // The POST gave back only a job, so its id is asked for until the job is done; each pass is a
  // full HTTP round trip.
  do {
    got = json("GET", "/api/lai/ask?id=" + id);
  } while (got["done"] != true);
  // No folder was added in this test, so the job ends with an error of its own, carried in a reply
  // of status 200.
  EXPECT_EQ(got["err"], "lai_nodocs");
  EXPECT_EQ(got["sources"], Json::array());
  EXPECT_FALSE(got.contains("check"));
  EXPECT_EQ(errCode("GET", "/api/lai/ask?id=000000000000"), "lai_job");
  // Cancelling is accepted even though the question has already finished.
  EXPECT_EQ(json("POST", "/api/lai/ask", R"({"cancel":true})"), Json({{"ok", true}}));
}

TEST_F(LaiRoutes, OpenStaysInsideTheFolder) {
  const std::string f1 = folder("f1");
  // The file really exists outside the folder, so a refusal comes from the path and not from a
  // missing file.
  put(f1 + "/../outside.txt", "secret");
  put(f1 + "/docs/in.txt", "inside");
  std::filesystem::create_directories(f1 + "/sub");
  // In the second case "docs/.." leads back to f1 and the next ".." leaves it, so looking at the
  // start of the path would not be enough. The five cases share one error code, and the text
  // beside each tells them apart when a check fails.
  const std::pair<std::string, std::string> refused[] = {
      {R"({"folder":"f1","rel":"../outside.txt"})", "climbs out"},
      {R"({"folder":"f1","rel":"docs/../../outside.txt"})", "climbs out through a folder"},
      {R"({"folder":"f9","rel":"docs/in.txt"})", "unknown folder"},
      {R"({"folder":"f1","rel":"sub"})", "a folder, not a file"},
      {R"({"folder":"f1","rel":"docs/none.txt"})", "missing"},
  };
  for (const auto& [body, why] : refused)
    EXPECT_EQ(errCode("POST", "/api/lai/open", body), "folder_gone") << why;
}

}  // namespace
}  // namespace brinmar
