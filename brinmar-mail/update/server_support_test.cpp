/*
 * Drives the support routes over real HTTP, with a loopback server standing in for the endpoint
 * that receives requests. Each test posts a form or edits the store under supMu, lets the
 * background upload finish with supWaitIdleForTest, then checks the reply, the stored item, the
 * folder on disk and what the server recorded. The server's status, answer and replies steer each
 * outcome, and supResetForTest stands for a restart, after which the store is read from disk
 * again. Uploads run on their own thread, so a test that skips the wait may see an item still
 * sending.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "bridge/sample_bridge.h"
#include "bridge/seams.h"
#include "core/routes_test_util.h"
#include "core/sample_mode.h"
#include "core/settings.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/probes.h"
#include "platform/secret.h"
#include "update/support.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The maker's endpoint on loopback: records what came and answers as told.
struct Endpoint {
  // The handlers run on the server's threads, so what they record and the answers they give are
  // guarded by `mu`.
  httplib::Server srv;
  int port = 0;
  std::thread th;
  std::mutex mu;
  std::vector<httplib::Request> posts;
  struct Part {
    std::string name, filename, type, content;
  };
  std::vector<std::vector<Part>> parts;  // per upload, in order
  // Full request targets, query included, so a test can check the key that was passed.
  std::vector<std::string> gets;
  int status = 201;
  std::string answer = R"({"id":"T-1","key":"k1"})";
  // Reply checks: the answer by request number (absent: 404); "cut" breaks the connection.
  std::map<std::string, std::string> replies;
  // Each promise can be set only once, so an Endpoint can hold a single upload in its lifetime.
  std::promise<void> entered, release;  // hold: an upload waits on release
  bool hold = false;

  Endpoint() {
    srv.Post("/api/support", [this](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& read) {
      std::vector<Part> got;
      read(
          [&](const httplib::MultipartFormData& f) {
            got.push_back({f.name, f.filename, f.content_type, ""});
            return true;
          },
          [&](const char* d, size_t n) {
            got.back().content.append(d, n);
            return true;
          });
      // `hold` is read under the lock but waited on outside it, so a test can still take `mu`
      // while the upload hangs.
      bool wait = false;
      {
        // Recorded before the wait, so a held upload is already visible to the test.
        std::lock_guard l(mu);
        posts.push_back(req);
        parts.push_back(std::move(got));
        wait = hold;
      }
      if (wait) {
        entered.set_value();
        release.get_future().wait();
      }
      std::lock_guard l(mu);
      // Read after the wait: what counts is the status at the moment of answering.
      res.status = status;
      res.set_content(answer, "application/json");
    });
    srv.Get(R"(/api/support/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard l(mu);
      gets.push_back(req.target);
      auto it = replies.find(req.matches[1]);
      if (it == replies.end()) {
        res.status = 404;
      } else if (it->second == "cut") {
        // Promises 10 bytes and delivers none, so the client sees the link break in the middle of
        // the answer.
        res.set_content_provider(10, "application/json",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
      } else {
        res.set_content(it->second, "application/json");
      }
    });
    // Bound before the thread starts, so url() already has its port when SetUp puts it in the
    // environment.
    port = srv.bind_to_any_port("127.0.0.1");
    th = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::yield();
  }
  ~Endpoint() {
    // The thread returns only after the server stops. A handler still waiting on `release` would
    // block this, so tests with `hold` set it first.
    srv.stop();
    th.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// Every test starts with an empty store, sample mode on and both targets set through the
// environment; tests for a missing target unset them again.
class SupportRoute : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    supResetForTest();
    setSampleMode({.on = true});
    ::setenv("BRINMAR_SUPPORT_URL", ep.url().c_str(), 1);
    ::setenv("BRINMAR_SUPPORT_MAIL", "support@brinmar.example", 1);
    // The sink is called from the upload thread too, hence the lock around `logs`.
    setLogSink([this](std::string_view m) {
      std::lock_guard l(logMu);
      logs.emplace_back(m);
    });
  }
  void TearDown() override {
    // First, so that no upload still writes to the log or the store while they are taken apart.
    supWaitIdleForTest();
    setLogSink(nullptr);
    supResetForTest();
    ::unsetenv("BRINMAR_SUPPORT_URL");
    ::unsetenv("BRINMAR_SUPPORT_MAIL");
    // Undoes the states MailDraft sets on the bridge.
    mock()->setState("outlook", "", "");
    setSampleMode({});
    RouteTest::TearDown();
  }
  static std::shared_ptr<mockBridge> mock() {
    return std::dynamic_pointer_cast<mockBridge>(sampleBridge());
  }

  // Posts a real multipart body, because the send route reads its form as a stream. The reply may
  // come before the upload has ended.
  httplib::Response send(const httplib::MultipartFormDataItems& items) {
    httplib::Client c("127.0.0.1", listener.port());
    c.set_read_timeout(std::chrono::seconds(60));
    httplib::Result r = c.Post("/api/support/send", {{"X-BQX", token}}, items);
    EXPECT_TRUE(r);
    return r ? *r : httplib::Response{};
  }
  // A valid form with the given parts added (and `type`, `text`, `via` unless given).
  static httplib::MultipartFormDataItems form(httplib::MultipartFormDataItems extra) {
    // The given parts stay in front, and a default is added only where that name is missing, so a
    // test can pass an invalid value on purpose.
    httplib::MultipartFormDataItems f = std::move(extra);
    const auto has = [&f](const char* n) {
      return std::any_of(f.begin(), f.end(), [n](const auto& i) { return i.name == n; });
    };
    if (!has("type")) f.push_back({"type", "problem", "", ""});
    if (!has("text")) f.push_back({"text", "It broke", "", ""});
    if (!has("via")) f.push_back({"via", "direct", "", ""});
    return f;
  }
  // The stored request after its upload ended.
  Json sent(const httplib::MultipartFormDataItems& items) {
    // The send reply may still show the item as sending, so it is fetched again once the queue is
    // idle.
    httplib::Response r = send(form(items));
    EXPECT_EQ(r.status, 200) << r.body;
    supWaitIdleForTest();
    const Json j = jsonParse(r.body).value_or(Json());
    return json("GET", "/api/support/item?id=" + j["item"].value("localId", ""));
  }
  // The code and detail of a refusal, which must come with status 400.
  std::pair<std::string, std::string> err(const httplib::Response& r) {
    EXPECT_EQ(r.status, 400) << r.body;
    const Json j = jsonParse(r.body).value_or(Json());
    return {j["error"].value("code", ""), j["error"].value("detail", "")};
  }
  // Counts request folders and left-over form files alike. A missing support folder counts as
  // zero.
  size_t supportEntries() const {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(fs::path(data) / "support", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
      n++;
    return n;
  }
  bool logged(std::string_view what) {
    std::lock_guard l(logMu);
    return std::any_of(logs.begin(), logs.end(),
                       [&](const std::string& m) { return m.find(what) != std::string::npos; });
  }

  Endpoint ep;
  std::mutex logMu;
  std::vector<std::string> logs;
};

const std::string kPNG("\x89PNG\r\n\x1A\n....", 12);

TEST_F(SupportRoute, SendRefusesBadFormsAndLeavesNothing) {
  // 10,485,752 bytes plus the 8 of the default text make 10,485,760.
  const std::string big(size_t(10 << 20) - 8, 'x');  // with "It broke": exactly 10 MiB
  struct Case {
    const char* why;
    httplib::MultipartFormDataItems items;
    std::string code, detail;  // code "" : accepted
  };
  httplib::MultipartFormDataItems eleven;
  // The number of files is checked before their types, so eleven .exe files give "sup_many" and
  // not "sup_type".
  for (int i = 0; i < 11; i++) eleven.push_back({"files", "x", "a.exe", ""});  // types unchecked
  // The first case is 8000 characters but 8001 bytes, as its last letter takes two, so it proves
  // that characters are counted. The accepted PDF also shows that the case of the extension does
  // not matter. The GIF is refused only after the request's folder was made, which tests its
  // removal.
  const Case cases[] = {
      {"8000 characters", {{"text", std::string(7999, 'a') + "я", "", ""}}, "", ""},
      {"8001 characters", {{"text", std::string(8001, 'a'), "", ""}}, "sup_long", "8000"},
      {"empty text", {{"text", " \r\n ", "", ""}}, "sup_text", ""},
      {"exactly 10 MiB", {{"files", big, "big.PDF", ""}}, "", ""},
      {"one byte more", {{"files", big + "x", "big.pdf", ""}}, "sup_big", "10.0 MB"},
      {"11 files", eleven, "sup_many", "10"},
      {"no extension", {{"files", "x", "C:\\tmp\\README", ""}}, "sup_type", "README"},
      {"GIF screenshot", {{"screenshot", "GIF89a....", "screen.png", ""}}, "sup_shot", ""},
      {"diag a list", {{"diag", "[1]", "", ""}}, "bad_request", "diag"},
      {"bad type", {{"type", "rant", "", ""}}, "bad_request", "type"},
      {"bad via", {{"via", "fax", "", ""}}, "bad_request", "via"},
      {"bad email", {{"email", "a@b", "", ""}}, "sup_email", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    httplib::Response r = send(form(c.items));
    supWaitIdleForTest();
    if (c.code.empty()) {
      EXPECT_EQ(r.status, 200) << r.body;
    } else {
      EXPECT_EQ(err(r), std::make_pair(c.code, c.detail));
    }
  }
  // Just the two accepted cases are stored: the 8000 characters and the exact 10 MiB.
  EXPECT_EQ(json("GET", "/api/support/list?light=1")["count"], 2);
  EXPECT_EQ(supportEntries(), 0u);  // delivered folders and every temporary file gone

  // Over the 12 MiB cap.
  EXPECT_EQ(err(send(form({{"files", std::string(13 << 20, 'x'), "a.txt", ""}}))).first,
            "sup_big");
  EXPECT_EQ(supportEntries(), 0u);
}

TEST_F(SupportRoute, StoredNamesFolderAndDetails) {
  // A delivered request loses its folder, so the upload has to fail for the files to be looked at.
  ep.status = 500;  // stays queued with its folder
  const Json it = sent({{"files", "one", "log.txt", ""},
                        {"files", "two", "sub/log.txt", ""},
                        {"files", "three", "diag.json", ""},
                        {"screenshot", kPNG, "screen.png", ""},
                        {"page", "Mail — a@b.com", "", ""},
                        {"diag", R"({"app":"x","profile":{"vessel":"V"},"ai":{"apiKey":"s"}})", "",
                         ""}});
  EXPECT_EQ(it["state"], "queued");
  EXPECT_EQ(it["shot"], "Brinmar-screen.png");
  std::vector<std::string> names;
  for (const Json& f : it["files"]) names.push_back(f["name"]);
  // The second log.txt is numbered, and diag.json is a reserved name even for an attachment.
  EXPECT_EQ(names, (std::vector<std::string>{"log.txt", "log (2).txt", "diag (2).json"}));
  const fs::path dir = fs::path(data) / "support" / it["localId"].get<std::string>();
  struct stat st{};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(readFile((dir / "log (2).txt").string()).value_or(""), "two");
  const Json diag = jsonParse(readFile((dir / "diag.json").string()).value_or("")).value_or(Json());
  // The cleaning drops the profile block whole, while the API key keeps its place with a masked
  // value.
  EXPECT_FALSE(diag.contains("profile"));
  EXPECT_EQ(diag["ai"]["apiKey"], "***");

  // What the endpoint saw: fields, then details, screenshot and files, in order.
  std::lock_guard l(ep.mu);
  ASSERT_EQ(ep.parts.size(), 1u);
  std::vector<std::string> order;
  std::map<std::string, std::string> value;
  for (const auto& p : ep.parts[0]) {
    order.push_back(p.name);
    // emplace keeps the first content of a repeated name, so value["files"] would be the first
    // file only.
    value.emplace(p.name, p.content);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"type", "text", "email", "app_version", "page",
                                             "lang", "source", "client_id", "diag", "screenshot",
                                             "files", "files", "files"}));
  EXPECT_EQ(value["page"], "Mail — ***@***");
  EXPECT_EQ(value["source"], "app");
  EXPECT_EQ(value["client_id"].size(), 32u);
  EXPECT_THAT(value["diag"], Not(HasSubstr("vessel")));
  // Counting from 0 in the order above, 9 is the screenshot, 10 to 12 are the files, and 11 is the
  // second of them.
  EXPECT_EQ(ep.parts[0][9].type, "image/png");
  EXPECT_EQ(ep.parts[0][11].filename, "log (2).txt");
  EXPECT_EQ(ep.posts[0].get_header_value("User-Agent"), "Brinmar/" + std::string(appVersion));
  // The body is sent with its length.
  EXPECT_NE(ep.posts[0].get_header_value("Content-Length"), "");
}

TEST_F(SupportRoute, DeliveryOutcomes) {
  struct Case {
    int status;
    std::string answer, state, err;
    int waitMin;  // the back-off after the first try; 0 for none
  };
  // Success takes an id, not just a 2xx status: 200 without one is queued for another try, and 202
  // is a final rejection. 429 waits an hour, while 413 fails at once because the same body would
  // be refused again.
  const Case cases[] = {
      {201, R"({"id":"T-1","key":"k1"})", "sent", "", 0},
      {200, R"({"key":"k1"})", "queued", "sup_server: no id", 1},
      {202, R"({"detail":"spam"})", "failed", "sup_rejected: 202 spam", 0},
      {429, "{}", "queued", "sup_rate", 60},
      {413, "{}", "failed", "sup_big", 0},
      {500, "oops", "queued", "sup_server: 500", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    {
      std::lock_guard l(ep.mu);
      ep.status = c.status;
      ep.answer = c.answer;
    }
    const Json it = sent({});
    EXPECT_EQ(it["state"], c.state);
    EXPECT_EQ(it.value("err", ""), c.err);
    // The key is needed only for asking about replies and is never shown to the page.
    EXPECT_FALSE(it.contains("key"));
    const bool folder = fs::exists(fs::path(data) / "support" / it["localId"].get<std::string>());
    // Only delivery removes the folder; queued and failed requests keep theirs for a retry.
    EXPECT_EQ(folder, c.state != "sent");
    if (c.waitMin) {
      const auto next = *parseRFC3339(it["nextTry"].get<std::string>());
      const auto wait = next.sub(Time::fromSys(std::chrono::system_clock::now()));
      // A minute of slack, since some of the wait has passed by the time it is measured.
      EXPECT_GT(wait, std::chrono::minutes(c.waitMin) - std::chrono::minutes(1));
      EXPECT_LE(wait, std::chrono::minutes(c.waitMin));
    }
    if (c.state == "sent") {
      EXPECT_EQ(it["status"], "open");
      EXPECT_EQ(it["id"], "T-1");
      EXPECT_TRUE(logged("support: sent " + it["localId"].get<std::string>() + " as T-1 ("));
    }
  }
  // The stored key is protected and the file owner-only.
  const std::string file = (fs::path(data) / "support.json").string();
  const std::string text = readFile(file).value_or("");
  EXPECT_THAT(text, Not(HasSubstr("\"k1\"")));
  EXPECT_THAT(text, HasSubstr("\"key\": \"dpapi:"));
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No reply carries the key.
  EXPECT_THAT(call("GET", "/api/support/list").body, Not(HasSubstr("\"key\"")));
  const Json light = json("GET", "/api/support/list?light=1");
  // unread, pending, count and addr.
  EXPECT_EQ(light.size(), 4u);
  EXPECT_EQ(light["count"], 6);
  EXPECT_EQ(light["addr"], "support@brinmar.example");  // the passage page's support button
  // The answers 200, 429 and 500 left their requests queued; the failed ones are not pending.
  EXPECT_EQ(light["pending"], 3);
}

TEST_F(SupportRoute, BackoffGrowsAndRetryOfSentChangesNothing) {
  ep.status = 500;
  Json it = sent({});
  const std::string id = it["localId"];
  const std::string body = fmt::format(R"({{"id":"{}"}})", id);
  // The first try, in sent(), already used the one-minute step. The waits then grow to 180 minutes
  // and stay there.
  for (int minutes : {5, 15, 60, 180, 180}) {
    SCOPED_TRACE(minutes);
    it = json("POST", "/api/support/retry", body);
    supWaitIdleForTest();
    it = json("GET", "/api/support/item?id=" + id);
    const auto wait = parseRFC3339(it["nextTry"].get<std::string>())
                          ->sub(Time::fromSys(std::chrono::system_clock::now()));
    EXPECT_GT(wait, std::chrono::minutes(minutes - 1));
    EXPECT_LE(wait, std::chrono::minutes(minutes));
  }
  // One try from sent() and five retries.
  EXPECT_EQ(it["tries"], 6);
  ep.status = 201;
  json("POST", "/api/support/retry", body);
  supWaitIdleForTest();
  const Json done = json("GET", "/api/support/item?id=" + id);
  EXPECT_EQ(done["state"], "sent");
  // Compared as a whole below: not even the number of tries may change.
  json("POST", "/api/support/retry", body);
  supWaitIdleForTest();
  EXPECT_EQ(json("GET", "/api/support/item?id=" + id), done);
  EXPECT_EQ(errCode("POST", "/api/support/retry", R"({"id":"nope"})"), "item_gone");
}

TEST_F(SupportRoute, StalledUploadIsQueuedAsNetworkFailure) {
  // Shortens the stall limit so that the test need not sit out the real one. It is put back to 0
  // afterwards.
  setSupStallForTest(1);
  ep.hold = true;  // takes the body, then answers nothing
  httplib::Response r = send(form({{"files", std::string(4096, 'x'), "a.txt", ""}}));
  ASSERT_EQ(r.status, 200) << r.body;
  const std::string id = jsonParse(r.body).value_or(Json())["item"]["localId"];
  supWaitIdleForTest();
  setSupStallForTest(0);
  // Frees the handler still waiting on the server, or ~Endpoint could not join its thread.
  ep.release.set_value();
  const Json it = json("GET", "/api/support/item?id=" + id);
  EXPECT_EQ(it["state"], "queued");
  EXPECT_THAT(it.value("err", ""), HasSubstr("sup_net"));
  EXPECT_EQ(it["tries"], 1);
}

TEST_F(SupportRoute, MissingAttachmentFailsTheRequest) {
  ep.status = 500;
  const Json it = sent({{"files", "abc", "a.txt", ""}});
  const std::string id = it["localId"];
  // Takes the file away behind the store's back. The endpoint would accept the retry, so the
  // failure can only come from the missing file.
  fs::remove(fs::path(supDir(id)) / "a.txt");
  ep.status = 201;
  json("POST", "/api/support/retry", fmt::format(R"({{"id":"{}"}})", id));
  supWaitIdleForTest();
  const Json got = json("GET", "/api/support/item?id=" + id);
  EXPECT_EQ(got["state"], "failed");
  EXPECT_EQ(got["err"], "attach_missing: a.txt");
}

TEST_F(SupportRoute, QueuePassStopsAtFirstNetworkFailureAndSendingBecomesQueued) {
  ep.status = 500;
  const std::string a = sent({})["localId"], b = sent({})["localId"];
  ep.srv.stop();  // offline
  {
    std::lock_guard lock(supMu);
    // A zero time makes both requests due at once, without waiting out the back-off.
    for (SupportItem& it : supDB().items) it.nextTry = Time{};
  }
  supportProcessQueue();
  const Json ja = json("GET", "/api/support/item?id=" + a), jb = json("GET", "/api/support/item?id=" + b);
  // Equal times keep their order: a was tried and failed offline, b waits for the next pass.
  EXPECT_THAT(ja.value("err", ""), HasSubstr("sup_net"));
  EXPECT_EQ(ja["tries"], 2);
  EXPECT_EQ(jb["tries"], 1);

  // A request cut off while sending is queued at the next start.
  {
    std::lock_guard lock(supMu);
    // Writes the state an abrupt end would leave on disk; the reset then makes the store load it
    // as a new start does.
    supFind(a)->state = "sending";
    supSave();
  }
  supResetForTest();
  EXPECT_EQ(json("GET", "/api/support/item?id=" + a)["state"], "queued");
}

TEST_F(SupportRoute, DemoDeliveryWithoutAddress) {
  ::unsetenv("BRINMAR_SUPPORT_URL");
  const Json it = sent({});
  EXPECT_EQ(it["state"], "sent");
  EXPECT_TRUE(it["demo"].get<bool>());
  // With sample mode on and no endpoint set, the delivery is played through locally and marked as
  // a demo.
  EXPECT_THAT(it["id"].get<std::string>(), testing::MatchesRegex("DEMO-[0-9]{4}"));
  EXPECT_EQ(json("GET", "/api/support/list")["target"], "demo");
}

TEST_F(SupportRoute, WithoutAddressesNothingIsDraftedOrSentAnywhere) {
  ::unsetenv("BRINMAR_SUPPORT_MAIL");
  EXPECT_EQ(err(send(form({{"via", "mail", "", ""}}))).first, "sup_unset");
  EXPECT_EQ(json("GET", "/api/support/list")["addr"], "");
  EXPECT_EQ(supportEntries(), 0u);

  // A real start of a build given no endpoint: no demo delivery stands in for it.
  ::unsetenv("BRINMAR_SUPPORT_URL");
  // Sample mode off, with the address already unset: neither an endpoint nor the demo is left, so
  // direct sending is off.
  setSampleMode({});
  EXPECT_EQ(json("GET", "/api/support/list")["direct"], false);
  EXPECT_EQ(err(send(form({}))).first, "sup_unset");
  EXPECT_EQ(supportEntries(), 0u);
  {
    std::lock_guard lock(supMu);
    // Stored directly, since the route would refuse it. It stands for a request queued while there
    // was still a target.
    supDB().items.push_back(
        SupportItem{.localId = "a0a0a0a0a0a0a0a0", .via = "direct", .state = "queued"});
  }
  supportProcessQueue();
  const Json it = json("GET", "/api/support/item?id=a0a0a0a0a0a0a0a0");
  EXPECT_EQ(it["state"], "failed");
  EXPECT_EQ(it["err"], "sup_unset");
  // Nothing to poll and no wait left over.
  EXPECT_EQ(supportPoll(true).count(), 0);
}

TEST_F(SupportRoute, RemoveDuringUploadIsRefusedAndUploadGoesOn) {
  ep.hold = true;
  httplib::Response r = send(form({}));
  ASSERT_EQ(r.status, 200) << r.body;
  const std::string id = jsonParse(r.body).value_or(Json())["item"]["localId"];
  // Waits until the upload has reached the server, so the item is surely in the sending state for
  // the two refusals.
  ep.entered.get_future().wait();
  const std::string body = fmt::format(R"({{"id":"{}"}})", id);
  EXPECT_EQ(errCode("POST", "/api/support/remove", body), "item_gone");
  EXPECT_EQ(errCode("POST", "/api/support/viamail", body), "item_gone");
  ep.release.set_value();
  supWaitIdleForTest();
  EXPECT_EQ(json("GET", "/api/support/item?id=" + id)["state"], "sent");
  // The same call works once the upload has ended.
  EXPECT_EQ(json("POST", "/api/support/remove", body)["ok"], true);
  EXPECT_EQ(errCode("GET", "/api/support/item?id=" + id), "item_gone");
}

TEST_F(SupportRoute, StoreKeepsUnsentRequestsAndRefusesPastTheLimit) {
  {
    std::lock_guard lock(supMu);
    SupportDB& db = supDB();
    // One sent and 99 queued requests, and with the failed one added below 101, one over the limit
    // of 100.
    for (int i = 0; i < 100; i++)
      db.items.push_back({.localId = fmt::format("{:016x}", i), .state = i == 0 ? "sent" : "queued",
                          .created = Time::fromUnix(1000 + i)});
    db.items.push_back({.localId = "ffffffffffffffff", .state = "failed",
                        .created = Time::fromUnix(10)});  // the oldest, unsent
    // Gives the sent request a folder, to see that dropping it from the store deletes that too.
    fs::create_directories(supDir("0000000000000000"));
    supSave();
    EXPECT_EQ(db.items.size(), 100u);  // the one sent request went, not the older failed one
    EXPECT_NE(supFind("ffffffffffffffff"), nullptr);
    EXPECT_EQ(supFind("0000000000000000"), nullptr);
  }
  EXPECT_FALSE(fs::exists(supDir("0000000000000000")));
  // 99 queued and one failed make 100 unsent requests, so a new one has no room and is refused
  // before a folder is made.
  EXPECT_EQ(err(send(form({}))), std::make_pair(std::string("sup_full"), std::string("100")));
  EXPECT_EQ(supportEntries(), 0u);
}

TEST_F(SupportRoute, ReplyCheck) {
  const std::string a = sent({})["localId"];
  {
    std::lock_guard lock(supMu);
    SupportItem* it = supFind(a);
    // One stored reply, so that an answer with a single reply brings nothing new.
    it->replies = {{Time{}, "old"}};
    SupportItem closed = *it;
    closed.localId = "c0c0c0c0c0c0c0c0";
    closed.id = "T-9";
    closed.status = "closed";
    // Its one reply counts as seen, so the unread totals below come from the first request alone.
    closed.seen = 1;
    closed.sentAt = now().add(-std::chrono::hours(24 * 121));
    supDB().items.push_back(closed);
    supSave();
  }
  const auto replies = [&] {
    return json("GET", "/api/support/item?id=" + a)["replies"].size();
  };
  const auto check = [&](std::string answer) {
    {
      std::lock_guard l(ep.mu);
      ep.replies["T-1"] = std::move(answer);
    }
    supResetForTest();  // forgets the last check's time
    supportPoll(true);
  };
  // Replies are compared by number, so one changed text among equally many is not taken over.
  check(R"({"status":"answered","replies":[{"at":"x","text":"changed"}]})");  // as many
  EXPECT_EQ(json("GET", "/api/support/item?id=" + a)["replies"][0]["text"], "old");
  check(R"({"status":"answered","replies":[{"at":"2026-03-10T10:00:00Z","text":"a"},
                                          {"at":"bad","text":"b"}]})");
  Json it = json("GET", "/api/support/item?id=" + a);
  EXPECT_EQ(it["replies"].size(), 2u);
  // A time that cannot be parsed becomes the zero time, and the reply itself is kept.
  EXPECT_EQ(it["replies"][1]["at"], "0001-01-01T00:00:00Z");
  EXPECT_EQ(it["status"], "answered");
  // Both replies count, since none has been marked as read.
  EXPECT_EQ(it["unread"], 2);
  EXPECT_TRUE(logged("support: 1 new reply(ies) to T-1"));
  {
    std::lock_guard l(ep.mu);
    // The key goes in the query of the check, which is why the log is searched for "k=" at the
    // end.
    EXPECT_EQ(ep.gets.back(), "/api/support/T-1?k=k1");
    // One for each call of check() so far.
    EXPECT_EQ(ep.gets.size(), 2u);  // the closed one of 121 days is never asked
  }
  // A second check within 15 s does nothing and says how long the gap has left, so the loop
  // makes the check asked for then instead of dropping it.
  const auto rest = supportPoll(true);
  EXPECT_GT(rest.count(), 0);
  EXPECT_LE(rest, std::chrono::seconds(15));
  EXPECT_EQ(ep.gets.size(), 2u);
  // Read marks; then a 404 makes it gone and skipped from then on.
  EXPECT_EQ(json("POST", "/api/support/read", fmt::format(R"({{"ids":["{}"]}})", a))["unread"], 0);
  {
    std::lock_guard l(ep.mu);
    ep.replies.clear();
  }
  supResetForTest();
  supportPoll(true);
  EXPECT_EQ(json("GET", "/api/support/item?id=" + a)["status"], "gone");
  supResetForTest();
  supportPoll(true);
  // Only the check that got the 404 was added; the one after it skipped the request.
  EXPECT_EQ(ep.gets.size(), 3u);
  // The replies already taken stay, even though the request is gone from the server.
  EXPECT_EQ(replies(), 2u);
  for (const std::string& m : logs) EXPECT_THAT(m, Not(HasSubstr("k=")));
}

TEST_F(SupportRoute, ReplyCheckSavesWhatItTookBeforeTheLinkBroke) {
  ep.answer = R"({"id":"T-1","key":"k1"})";
  const std::string a = sent({})["localId"];
  // Another id and key for the second request, so that each can be given its own reply.
  ep.answer = R"({"id":"T-2","key":"k2"})";
  sent({});
  // Checked in list order: T-1 answers, then the link breaks at T-2.
  ep.replies["T-1"] = R"({"replies":[{"at":"2026-03-10T10:00:00Z","text":"hi"}]})";
  ep.replies["T-2"] = "cut";
  supportPoll(true);
  // Read from the file and not through the route, because the point is that the reply reached the
  // disk.
  const std::string text = readFile((fs::path(data) / "support.json").string()).value_or("");
  EXPECT_THAT(text, HasSubstr("\"hi\""));
  (void)a;
}

TEST_F(SupportRoute, MailDraft) {
  mock()->setState("file", "", "");
  // The request must still be queued with its folder, as viamail refuses one that was sent.
  ep.srv.stop();  // direct requests stay queued
  const std::string text =
      "Line one\nline two is long enough to go past sixty characters in the subject head";
  const Json q = sent({{"text", text, "", ""},
                       {"lang", "ru", "", ""},
                       {"page", "/mail — Inbox", "", ""},
                       {"email", "cap@ship.example", "", ""},
                       {"screenshot", kPNG, "s.png", ""},
                       {"files", "abc", "a.txt", ""},
                       {"diag", R"({"app":"x"})", "", ""}});
  ASSERT_EQ(q["state"], "queued");
  const std::string body = fmt::format(R"({{"id":"{}"}})", q["localId"].get<std::string>());
  const Json r = json("POST", "/api/support/viamail", body);
  EXPECT_EQ(r["item"]["state"], "draft");
  EXPECT_EQ(r["item"]["via"], "mail");
  EXPECT_FALSE(fs::exists(supDir(q["localId"].get<std::string>())));
  EXPECT_THAT(r["draft"]["path"].get<std::string>(), testing::EndsWith(".eml"));
  // The bridge keeps a record of each draft, so the mail itself can be checked and not only the
  // reply.
  const std::vector<mockRecord> recs = mock()->Records();
  ASSERT_FALSE(recs.empty());
  const Draft& d = recs.back().draft;
  EXPECT_EQ(d.to, std::vector<std::string>{"support@brinmar.example"});
  EXPECT_EQ(d.subject, fmt::format("Brinmar {} — Не работает: {}…", appVersion,
                                   "Line one line two is long enough to go past sixty characters"));
  EXPECT_EQ(d.body, fmt::format("{}\n\n—\nТип: Не работает\nЭкран: /mail — Inbox\n"
                                "Ответ на адрес: cap@ship.example\nПрограмма: Brinmar Mail {} · {}\n"
                                "Снимок экрана: Brinmar-screen.png\n"
                                "Технические сведения: Brinmar-details.txt\n",
                                text, appVersion, osVersion()));
  // The screenshot first, then the files, then the details as a readable text file instead of
  // diag.json.
  ASSERT_EQ(d.attach.size(), 3u);
  EXPECT_THAT(d.attach[0], testing::EndsWith("/Brinmar-screen.png"));
  EXPECT_THAT(d.attach[1], testing::EndsWith("/a.txt"));
  EXPECT_THAT(d.attach[2], testing::EndsWith("/Brinmar-details.txt"));
  EXPECT_EQ(errCode("POST", "/api/support/viamail", body), "item_gone");  // a draft now

  // A failed draft leaves nothing stored.
  mock()->setState("outlook", "", "outlook_busy");
  const size_t before = json("GET", "/api/support/list?light=1")["count"];
  EXPECT_EQ(err(send(form({{"via", "mail", "", ""}}))).first, "outlook_busy");
  EXPECT_EQ(json("GET", "/api/support/list?light=1")["count"], before);
  EXPECT_EQ(supportEntries(), 0u);
}

}  // namespace
}  // namespace brinmar
