/*
 * Drives the /api/sof routes, their list, dismiss and export, through a route test fixture and
 * checks the JSON answers, the headers and the saved sof.json. Each test starts from the same
 * profile, one planned port call and five stored reports, and then works through the requests in
 * order, so later checks rest on the statements made by earlier ones. Some steps change the app's
 * state directly under its mutex, and others remove or block the file on disk to show when a save
 * happens and what a failed one leaves behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "core/routes_test_util.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using ::testing::HasSubstr;

// The clock stands at 2026-03-10 12:00 UTC. The call "pc1" at Santos (UTC-3) is the current
// one; the ship's reports name it as the arrival's port, the departure's next port and, in
// another case, as the member of a report.
class SOFRoutes : public RouteTest {
 protected:
  // The base set-up runs first, and the state is then filled under app->mu, the lock the tests
  // also take when they change the call's status.
  void SetUp() override {
    RouteTest::SetUp();
    std::lock_guard lock(app->mu);
    app->profile.vessel = "Ёж";
    reportsOf(*app).ports.push_back(PortCall{.id = "pc1",
                                             .port = "Santos",
                                             .tz = -180,
                                             .eta = *parseRFC3339("2026-03-09T06:00:00Z"),
                                             .status = "planned"});
    // The parsed time is dereferenced unchecked, so `when` has to be a valid RFC 3339 literal.
    const auto rep = [](std::string id, std::string type, const char* when,
                        std::map<std::string, std::string> f, std::string port = "") {
      return Report{.id = std::move(id),
                    .type = std::move(type),
                    .when = *parseRFC3339(when),
                    .fields = std::move(f),
                    .subject = "subj",
                    .status = "sent",
                    .port = std::move(port)};
    };
    // The order matters: "arr" stands before "eta" although its time is a day later, so a view
    // sorted by time would differ from one in stored order. "noon" (Rio only) and "pad" (leading
    // blank) are the two that must not match Santos.
    reportsOf(*app).reports = {
        rep("dep", "departure", "2026-03-01T10:00:00Z", {{"port", "Rio"}, {"nextPort", "santos"}}),
        rep("noon", "noon", "2026-03-05T15:00:00Z", {{"port", "Rio"}}),
        rep("arr", "arrival", "2026-03-09T06:00:00Z", {{"port", "SANTOS"}, {"tz", "-180"}}),
        rep("eta", "eta", "2026-03-08T06:00:00Z", {}, "santos"),
        rep("pad", "noon", "2026-03-08T07:00:00Z", {{"port", " Santos"}}),  // not trimmed
    };
  }
  // The marker tells a file that was never written from one holding an empty list, "[]".
  std::string sofFile() const { return readFile(data + "/sof.json").value_or("<absent>"); }
  std::vector<std::string> reportIDs(const Json& view) const {
    std::vector<std::string> out;
    for (const Json& r : view["reports"]) out.push_back(r["id"]);
    return out;
  }
};

TEST_F(SOFRoutes, EmptyViewCreateOnceAndDelete) {
  {
    // The block gives the mutex back before the request below, whose handler may need the same
    // lock.
    std::lock_guard lock(app->mu);
    reportsOf(*app).ports[0].status = "departed";  // no current call
  }
  Json v = json("GET", "/api/sof?pc=");
  EXPECT_EQ(v["sof"], nullptr);
  EXPECT_EQ(v["portCall"], nullptr);
  for (const char* k : {"suggest", "reports", "summary"}) EXPECT_EQ(v[k], Json::array()) << k;
  ASSERT_EQ(v["catalog"].size(), 37u);
  EXPECT_EQ(v["catalog"][0].size(), 3u);
  EXPECT_TRUE(v["catalog"][0]["code"].is_string() && v["catalog"][0]["grp"].is_string());
  // The names are gathered in iteration order and compared in that order; the expected sequence is
  // not alphabetical, so the JSON type has to keep insertion order.
  std::vector<std::string> keys;
  for (const auto& [k, x] : v.items()) keys.push_back(k);
  EXPECT_THAT(
      keys, ::testing::ElementsAre("sof", "suggest", "portCall", "reports", "catalog", "summary"));
  {
    std::lock_guard lock(app->mu);
    reportsOf(*app).ports[0].status = "planned";
  }

  // The refused create is sent twice because errCode yields just the code, while the detail has to
  // be read from the raw body. Neither attempt may leave a file.
  EXPECT_EQ(errCode("POST", "/api/sof", R"({"create":"nope"})"), "bad_request");
  EXPECT_EQ(
      jsonParse(call("POST", "/api/sof", R"({"create":"nope"})").body).value()["error"]["detail"],
      "port call");
  EXPECT_EQ(sofFile(), "<absent>");

  v = json("POST", "/api/sof", R"({"create":"pc1"})");
  const std::string id = v["sof"]["id"];
  EXPECT_EQ(v["sof"]["portCall"], "pc1");
  EXPECT_EQ(v["sof"]["port"], "Santos");
  EXPECT_EQ(v["portCall"]["id"], "pc1");
  // The ports' reports in stored order: field, member and next port, ignoring case only.
  EXPECT_THAT(reportIDs(v), ::testing::ElementsAre("dep", "arr", "eta"));
  // The report's field holds the text "-180", but the view gives tz as a number.
  EXPECT_EQ(v["reports"][1], Json::parse(R"({"id":"arr","type":"arrival",
      "when":"2026-03-09T06:00:00Z","subject":"subj","status":"sent","tz":-180})"));
  EXPECT_EQ(v["reports"][0]["tz"], 0);  // the profile's zone
  // The arrival report suggests the end of sea passage.
  ASSERT_EQ(v["suggest"].size(), 1u);
  // The key ends in the arrival report's time in UTC: 2026-03-09T06:00Z becomes 202603090600,
  // where the port's local time would have given 0300.
  EXPECT_EQ(v["suggest"][0]["key"], "report:eosp:202603090600");
  EXPECT_THAT(sofFile(), HasSubstr(id));

  // The call has its statement now: it is answered as it is, and nothing is written.
  std::filesystem::remove(data + "/sof.json");
  // With the file gone, any save would bring it back, and the equal id shows that no second
  // statement was made.
  EXPECT_EQ(json("POST", "/api/sof", R"({"create":"pc1"})")["sof"]["id"], id);
  EXPECT_EQ(sofFile(), "<absent>");

  // By id, by call and as the current call's (an empty POST too).
  EXPECT_EQ(json("GET", "/api/sof?id=" + id)["portCall"]["id"], "pc1");
  EXPECT_EQ(json("GET", "/api/sof?pc=pc1")["sof"]["id"], id);
  EXPECT_EQ(json("POST", "/api/sof", "")["sof"]["id"], id);
  // An unknown id is answered with a null statement, not with an error.
  EXPECT_EQ(json("GET", "/api/sof?id=other")["sof"], nullptr);
  EXPECT_EQ(errCode("POST", "/api/sof", "{"), "bad_request");

  // A delete looks at nothing else.
  EXPECT_EQ(json("POST", "/api/sof", R"({"delete":")" + id + R"(","create":"nope"})"),
            Json({{"ok", true}}));
  // The file was removed earlier in this test, so "[]" can only come from the delete saving the
  // emptied list.
  EXPECT_EQ(sofFile(), "[]");
  EXPECT_EQ(json("GET", "/api/sofs"), Json::array());
}

TEST_F(SOFRoutes, PostedStatementsAreRepairedReplacedAndListed) {
  // The events are posted latest first, 14:00 before 06:00, to make the sorting visible.
  Json v = json("POST", "/api/sof",
                R"({"sof":{"id":"abc","portCall":"pc1","port":"Santos","tz":-180,"op":"load",)"
                R"("events":[{"code":"all_fast","when":"2026-03-09T14:00:00Z"},)"
                R"({"code":"eosp","when":"2026-03-09T06:00:00Z"}]}})");
  EXPECT_EQ(v["sof"]["id"], "abc");
  EXPECT_EQ(v["sof"]["created"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(v["sof"]["events"][0]["code"], "eosp");  // sorted by time
  EXPECT_EQ(v["portCall"]["id"], "pc1");
  EXPECT_EQ(v["suggest"], Json::array());  // the eosp is there already

  // One hour later, so that `created` and `updated` can be told apart. The posted `created` of
  // 2020 must lose to the stored one.
  setClock(*parseRFC3339("2026-03-10T13:00:00Z"));
  v = json("POST", "/api/sof",
           R"({"sof":{"id":"abc","port":"Santos","events":[],)"
           R"("created":"2020-01-01T00:00:00Z"}})");
  EXPECT_EQ(v["sof"]["created"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(v["sof"]["updated"], "2026-03-10T13:00:00Z");
  // The second post names no call and replaces the statement whole, so the link to pc1 is gone;
  // pc1 is still planned, yet it is not filled in.
  EXPECT_EQ(v["portCall"], nullptr);

  // An event without a time is refused and nothing changes.
  const std::string before = sofFile();
  const httplib::Response r =
      call("POST", "/api/sof", R"({"sof":{"id":"abc","events":[{"code":"eosp"}]}})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(jsonParse(r.body).value()["error"]["detail"], "event");
  EXPECT_EQ(sofFile(), before);

  // Without an id a statement gets a new one.
  v = json("POST", "/api/sof", R"({"sof":{"port":"Rio","events":[]}})");
  EXPECT_THAT(v["sof"]["id"].get<std::string>(), ::testing::MatchesRegex("[0-9a-f]{16}"));

  const Json list = json("GET", "/api/sofs");
  // Two statements: the replaced "abc" and the one with the new id. The refused post added none.
  ASSERT_EQ(list.size(), 2u);
  // With no events, `first` and `last` are the zero time, and tz is 0 because the replacing post
  // left it out.
  EXPECT_EQ(list[0], Json::parse(R"({"id":"abc","portCall":"","port":"Santos","events":0,
      "first":"0001-01-01T00:00:00Z","last":"0001-01-01T00:00:00Z","tz":0})"));
}

TEST_F(SOFRoutes, DismissKeepsEachKeyOnceAndFailedSavesAreReported) {
  const std::string id = json("POST", "/api/sof", R"({"create":"pc1"})")["sof"]["id"];
  // "Id" and "KEY" are spelt unlike the later bodies' "id" and "key": member names are matched
  // ignoring case.
  const std::string body = R"({"Id":")" + id + R"(","KEY":"report:eosp:202603090600"})";
  Json v = json("POST", "/api/sof/dismiss", body);
  EXPECT_EQ(v["suggest"], Json::array());
  v = json("POST", "/api/sof/dismiss", body);
  json("POST", "/api/sof/dismiss", R"({"id":")" + id + R"(","key":""})");
  EXPECT_EQ(v["sof"]["dismissed"], Json({"report:eosp:202603090600"}));
  EXPECT_EQ(errCode("POST", "/api/sof/dismiss", R"({"id":"nope","key":"k"})"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/sof/dismiss", "{"), "bad_request");  // names no statement

  // A save that fails is answered write_fail; the change stays in memory.
  std::filesystem::create_directories(data + "/sof.json.tmp/x");
  EXPECT_EQ(errCode("POST", "/api/sof",
                    R"({"sof":{"id":")" + id + R"(","port":"Rio","dismissed":["k1"]}})"),
            "write_fail");
  EXPECT_EQ(errCode("POST", "/api/sof/dismiss", R"({"id":")" + id + R"(","key":"k2"})"),
            "write_fail");
  // No statement has this id, yet the answer is write_fail: a delete saves even when nothing
  // matched.
  EXPECT_EQ(errCode("POST", "/api/sof", R"({"delete":"none"})"), "write_fail");
  v = json("GET", "/api/sof?id=" + id);
  EXPECT_EQ(v["sof"]["port"], "Rio");
  // "k1" came with the failed post and "k2" was added by the failed dismissal, so both changes
  // outlived their saves.
  EXPECT_EQ(v["sof"]["dismissed"], Json({"k1", "k2"}));
}

TEST_F(SOFRoutes, ExportNamesAndHeaders) {
  // At tz 180 the event's 22:30 UTC on 9 March is 01:30 on 10 March, which is the date the file
  // names below carry.
  json("POST", "/api/sof",
       R"({"sof":{"id":"s1","port":"Santos","tz":180,)"
       R"("events":[{"code":"eosp","when":"2026-03-09T22:30:00Z"}]}})");
  // Without events there is no date to name, so this export's file name ends after the port.
  json("POST", "/api/sof", R"({"sof":{"id":"s2","port":"Santos","events":[]}})");
  // The client gives the header percent-decoded.
  const std::string utf = "SOF-Ёж-Santos";
  struct Case {
    std::string query, type, disposition;
  };
  const Case cases[] = {
      {"id=s1", "application/pdf", "inline; filename*=UTF-8''" + utf + "-2026-03-10.pdf"},
      {"id=s1&format=DOCX", "application/pdf",  // only "docx" exactly is the Word file
       "inline; filename*=UTF-8''" + utf + "-2026-03-10.pdf"},
      {"id=s2&download=1", "application/pdf", "filename*=UTF-8''" + utf + ".pdf"},
      {"id=s1&format=docx",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
       "filename*=UTF-8''" + utf + "-2026-03-10.docx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const httplib::Response r = call("GET", "/api/sof/export?" + c.query);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.get_header_value("Content-Type"), c.type);
    const std::string d = r.get_header_value("Content-Disposition");
    EXPECT_THAT(d, HasSubstr(c.disposition));
    // The two sides are equal only when the header opens with exactly one of "attachment;" and
    // "inline;".
    EXPECT_EQ(d.starts_with("attachment;"), !d.starts_with("inline;"));
    // The first four bytes tell the formats apart: a PDF opens with "%PDF", and a docx is a ZIP
    // archive, which opens with "PK" and the bytes 3 and 4.
    EXPECT_EQ(r.body.substr(0, 4), c.type == "application/pdf" ? "%PDF" : "PK\x03\x04");
  }
  // An unknown id gets a plain text 404 here, unlike the JSON answers of the other routes.
  const httplib::Response r = call("GET", "/api/sof/export?id=none");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "not found\n");
}

}  // namespace
}  // namespace brinmar
