/*
 * Exercises /api/ports through the registered handlers and checks both the reply and the
 * portcalls.json behind it. Bodies go in as raw JSON text, so defaults, refused values and
 * left-out members are met as a client would meet them. The reply to a POST is the full listing,
 * which lets a case judge a change without a second request. The clock and the data directory are
 * settings a case may move midway, so the order of its steps matters. The last case puts mails
 * straight into the app's state under its mutex and reads back those matched to the call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "bridge/mail_state.h"
#include "core/routes_test_util.h"
#include "platform/files.h"

namespace brinmar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PortsRoute : public RouteTest {
 protected:
  // An unreadable file gives an empty text, so a check that something is absent needs another
  // beside it that finds something.
  std::string file() {
    auto t = readFile(data + "/portcalls.json");
    return t ? *t : "";
  }
  Json post(const std::string& body) { return json("POST", "/api/ports", body); }
  std::vector<std::string> ids(const Json& list) {
    std::vector<std::string> out;
    for (const Json& p : list) out.push_back(p["port"]);
    return out;
  }
};

TEST_F(PortsRoute, CreatesReplacesAndDeletes) {
  EXPECT_THAT(s->paths(), ::testing::Contains("/api/ports"));
  EXPECT_EQ(json("GET", "/api/ports").dump(), "[]");
  Json j = post(R"({"port":{"id":"","port":"Santos","tz":-180,"notes":"","status":""}})");
  ASSERT_EQ(j.size(), 1u);
  const Json c = j[0];
  const std::string id = c["id"];
  EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{16}"));
  EXPECT_EQ(c["status"], "planned");
  EXPECT_EQ(c["created"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(c["current"], true);
  // Lists and the notices map are present even when empty, while unset texts and times are left
  // out; notes was sent as an empty text and is dropped too.
  for (const char* k : {"plan", "tasks", "mails", "certIds"}) EXPECT_EQ(c[k].dump(), "[]") << k;
  EXPECT_EQ(c["notices"].dump(), "{}");
  for (const char* k : {"agent", "notes", "eta", "etb", "etaJump", "etaAdvised"})
    EXPECT_FALSE(c.contains(k)) << k;
  EXPECT_NE(file().find(R"("notices": {})"), std::string::npos) << file();
  EXPECT_EQ(file().find("null"), std::string::npos) << file();

  // A known id replaces the call in place and keeps `created`; left-out members empty.
  post(R"({"port":{"port":"Rio","notices":{"72":"r1"}}})");
  // The clock moves on by 12 hours and the next body brings its own `created`, so either one
  // leaking into the replaced call would show.
  setClock(*parseRFC3339("2026-03-11T00:00:00Z"));
  j = post(R"({"port":{"id":")" + id +
           R"(","port":"Santos","tz":-180,"status":"arrived",)"
           R"("eta":"2026-03-12T08:00:00Z","created":"2020-01-01T00:00:00Z"}})");
  EXPECT_THAT(ids(j), ElementsAre("Santos", "Rio"));
  EXPECT_EQ(j[0]["created"], "2026-03-10T12:00:00Z");
  // The body names no plan, yet the call now has four entries; it had none while planned without
  // an eta.
  EXPECT_EQ(j[0]["plan"].size(), 4u);

  // An unknown id is replaced by a new one; delete and port with one id append anew.
  j = post(R"({"port":{"id":"0000000000000000","port":"Durban"}})");
  ASSERT_EQ(j.size(), 3u);
  EXPECT_NE(j[2]["id"], "0000000000000000");
  // The delete takes effect first, so the id is already unknown when the port is stored.
  j = post(R"({"delete":")" + id + R"(","port":{"id":")" + id + R"(","port":"Santos"}})");
  ASSERT_EQ(j.size(), 3u);
  EXPECT_THAT(ids(j), ElementsAre("Rio", "Durban", "Santos"));
  EXPECT_NE(j[2]["id"], id);
  EXPECT_EQ(j[2]["created"], "2026-03-11T00:00:00Z");
  EXPECT_EQ(j[0]["notices"].dump(), R"({"72":"r1"})");

  // Neither member: saved all the same; an unknown delete drops nothing.
  std::filesystem::remove(data + "/portcalls.json");
  // With the file gone, the three calls come from memory, and the empty request has to write them
  // out again.
  EXPECT_EQ(post("{}").size(), 3u);
  EXPECT_EQ(post(R"({"delete":"nope"})").size(), 3u);
  EXPECT_NE(file().find("Durban"), std::string::npos);
}

TEST_F(PortsRoute, BadBodiesChangeNothing) {
  post(R"({"port":{"port":"Santos"}})");
  const std::string before = file();
  // 841 and -721 lie just outside the accepted tz range; 840 is still taken below.
  for (const char* body :
       {R"({"port":)", R"([1])", R"({"port":{"eta":"tomorrow"}})", R"({"port":{"tz":"x"}})",
        R"({"delete":"x","port":{"tz":841}})", R"({"port":{"tz":-721}})"}) {
    SCOPED_TRACE(body);
    httplib::Response r = call("POST", "/api/ports", body);
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.body.find("bad_request"), std::string::npos) << r.body;
  }
  EXPECT_NE(call("POST", "/api/ports", R"({"port":{"tz":900}})").body.find(R"("detail":"tz")"),
            std::string::npos);
  EXPECT_EQ(file(), before);
  EXPECT_EQ(post(R"({"port":{"port":"Far","tz":840}})").size(), 2u);
}

TEST_F(PortsRoute, AFailedWriteIsReportedAndPutBack) {
  // A regular file stands where the parent directory should be, so the data directory cannot be
  // created and the save fails.
  ASSERT_TRUE(writeSync(dir.path().string() + "/plain", "x"));
  resetDataDirForTest(dir.path().string() + "/plain/data");
  EXPECT_EQ(errCode("POST", "/api/ports", R"({"port":{"port":"Santos"}})"), "write_fail");
  resetDataDirForTest(data);
  EXPECT_THAT(ids(json("GET", "/api/ports")), IsEmpty());
}

TEST_F(PortsRoute, ListingOrder) {
  // Posted out of order on purpose. Status ranks before eta: Anch comes ahead of P8 although its
  // eta is eight days later. Among planned calls a missing eta sorts first; departed ones run from
  // the newest atd down, with a missing atd last.
  for (const char* p : {R"({"port":"P10","eta":"2026-03-12T10:00:00Z"})",
                        R"({"port":"D1","status":"departed","atd":"2026-03-01T00:00:00Z"})",
                        R"({"port":"P8","eta":"2026-03-12T08:00:00Z"})", R"({"port":"Pnone"})",
                        R"({"port":"D0","status":"departed"})",
                        R"({"port":"D2","status":"departed","atd":"2026-03-02T00:00:00Z"})",
                        R"({"port":"Anch","status":"anchored","eta":"2026-03-20T00:00:00Z"})",
                        R"({"port":"Arr","status":"arrived"})"})
    post(std::string(R"({"port":)") + p + "}");
  const Json j = json("GET", "/api/ports");
  EXPECT_THAT(ids(j), ElementsAre("Arr", "Anch", "Pnone", "P8", "P10", "D2", "D1", "D0"));
  // The current call is the first arrived one in stored order, not an anchored one.
  EXPECT_EQ(j[0]["current"], true);
  EXPECT_EQ(j[1]["current"], false);
}

TEST_F(PortsRoute, MailsOfTheCall) {
  post(R"({"port":{"port":"Santos"}})");
  const std::string longText = "Привет " + std::string(200, 'x');
  {
    std::lock_guard lock(app->mu);
    auto mail = [](std::string id, std::string subject, std::string body, const char* at) {
      return MailItem{.id = std::move(id),
                      .subject = std::move(subject),
                      .senderAddr = "ops@agency.example",
                      .received = *parseRFC3339(at),
                      .body = std::move(body)};
    };
    // The match on the port's name ignores case, and runs of blanks and line breaks in a body
    // shrink to one space.
    mailOf(*app).cache.inbox = {
        mail("old", "Santos line-up", "Berth   3\n\n ready.", "2026-03-09T00:00:00Z"),
        mail("other", "Rio", "x", "2026-03-10T00:00:00Z"),
        mail("new", "SANTOS docs", longText, "2026-03-10T01:00:00Z")};
    // Newest of them all and naming the port, so it would head the list if bulk mail were not left
    // out.
    MailItem bulk = mail("bulk", "Santos newsletter", "x", "2026-03-10T02:00:00Z");
    bulk.bulk = true;
    mailOf(*app).cache.inbox.push_back(bulk);
    mailOf(*app).files = {mail("old", "Santos line-up", "Berth 3 ready.", "2026-03-09T00:00:00Z")};
  }
  const Json m = json("GET", "/api/ports")[0]["mails"];
  ASSERT_EQ(m.size(), 3u) << m.dump();
  EXPECT_EQ(m[0]["id"], "new");
  // Cut at 140 characters, not bytes: 7 for the Cyrillic word and its space plus 133 x, then the
  // ellipsis.
  EXPECT_EQ(m[0]["body"], "Привет " + std::string(133, 'x') + "…");
  EXPECT_EQ(m[1]["body"], "Berth 3 ready.");
  EXPECT_EQ(m[2]["id"], "old");
}

}  // namespace
}  // namespace brinmar
