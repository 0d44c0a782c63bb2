/*
 * Drives the template, report and reminder routes through the RouteTest fixture and checks the
 * JSON replies, the state in `app` and the files below `data`. Within a test the state carries
 * over from one request to the next, so the steps depend on their order and the expected counts
 * build on each other. Where a ship with data is needed, the demo is seeded midway, after the
 * empty state has been checked. The exported workbook is opened with libzip and the draft mail
 * with Python's email package, so both are judged by readers other than the program itself.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "core/demo.h"
#include "core/routes_test_util.h"
#include "desk/today.h"
#include "platform/process.h"
#include "reports/report.h"

namespace brinmar {
namespace {

using TemplateRoute = RouteTest;

TEST_F(TemplateRoute, ListReplaceResetAndRefusals) {
  Json j = json("GET", "/api/templates");
  ASSERT_EQ(j.size(), 12u);
  EXPECT_EQ(j[0]["id"], "noted");

  j = json("POST", "/api/templates", R"([{"id":"","titleEn":"Mine","text":"Dear {NAME},"}])");
  ASSERT_EQ(j.size(), 1u);
  // The empty id sent was replaced by a generated one of 16 characters.
  EXPECT_EQ(j[0]["id"].get<std::string>().size(), 16u);
  EXPECT_FALSE(j[0].contains("builtin"));

  // A lost body must not delete every template.
  for (const char* body : {"", "  ", "null", "{}", "[1]", "not json"}) {
    // The six bodies share the same check lines, so the trace tells which one failed.
    SCOPED_TRACE(body);
    EXPECT_EQ(errCode("POST", "/api/templates", body), "bad_request");
    // The one template saved above must survive each refused body.
    EXPECT_EQ(app->templates.size(), 1u);
  }

  EXPECT_TRUE(json("POST", "/api/templates", "[]").empty());  // the editor deleted them all
  EXPECT_TRUE(json("GET", "/api/templates").empty());

  // The body is valid here but is dropped: the 12 built-in templates come back and "x" is not
  // among them as a 13th.
  j = json("POST", "/api/templates?reset=1", R"([{"titleEn":"x"}])");  // reset wins
  EXPECT_EQ(j.size(), 12u);
  EXPECT_EQ(json("GET", "/api/templates?reset=yes").size(), 12u);
  // The list is emptied again first; otherwise the 12 expected below would be there even if a GET
  // did not reset.
  json("POST", "/api/templates", "[]");
  EXPECT_EQ(json("GET", "/api/templates?reset=1").size(), 12u);  // any method
}

using ReportsRoute = RouteTest;

TEST_F(ReportsRoute, ListAndDelete) {
  EXPECT_EQ(json("GET", "/api/reports"), Json::array());  // [] before the first report
  {
    // seedDemo changes the state that the handlers read under this same mutex.
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(seedDemo(*app));
  }
  Json j = json("GET", "/api/reports");
  ASSERT_EQ(j.size(), 15u);
  const std::string id = j[1]["id"];
  // With the file gone, its return shows that a deletion matching no report still saves.
  std::filesystem::remove(data + "/reports.json");
  EXPECT_EQ(json("POST", "/api/reports", R"({"delete":"nope"})").size(), 15u);
  EXPECT_TRUE(std::filesystem::exists(data + "/reports.json"));  // saved all the same
  j = json("POST", "/api/reports", R"({"delete":")" + id + R"("})");
  ASSERT_EQ(j.size(), 14u);
  for (const Json& r : j) EXPECT_NE(r["id"], id);
  // An unreadable body is no error here: nothing is deleted and the 14 remaining reports are
  // listed.
  EXPECT_EQ(json("POST", "/api/reports", "garbage").size(), 14u);  // read what it can
}

// The names of the parts of a ZIP archive and the text of one of them.
std::vector<std::string> zipNames(const std::string& bytes, const char* part, std::string* text) {
  std::vector<std::string> names;
  zip_error_t err;
  zip_error_init(&err);
  // The 0 tells libzip not to free the buffer. The source only borrows `bytes`, which must
  // therefore stay alive until the archive is closed.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
  if (!z) {
    // zip_open_from_source takes over the source only on success, so after a failed open it must
    // be freed here.
    if (src) zip_source_free(src);
    return names;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); i++)
    names.push_back(zip_get_name(z, i, 0));
  // A part that is not in the archive leaves `text` untouched, and the caller's search in it then
  // fails.
  if (zip_file_t* f = zip_fopen(z, part, 0)) {
    char buf[4096];
    // zip_fread gives 0 at the end and a negative number on an error; both end the loop.
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) text->append(buf, size_t(n));
    zip_fclose(f);
  }
  zip_close(z);
  return names;
}

TEST_F(ReportsRoute, NewRenderCreateAndWorkbook) {
  // "yes" does not begin with "1", so no sample values are asked for, and the port and hours of
  // the query must come through as they were sent.
  Json j = json("GET", "/api/report/new?type=eta&hours=24&port=Singapore&sample=yes");
  EXPECT_EQ(j["fields"]["port"], "Singapore");
  EXPECT_EQ(j["fields"]["hours"], "24");
  EXPECT_FALSE(j["fields"].contains("type"));
  EXPECT_TRUE(j["auto"].is_object());

  // An unknown kind: only the type error, empty lists, no subject; html, prev, eta and port
  // left out.
  j = json("POST", "/api/report/render", R"({"type":"weekly"})");
  // The whole text is compared, which fixes the order of the keys as well as which ones are left
  // out. The zero time is written as year 1.
  EXPECT_EQ(jsonText(j), R"({"type":"weekly","when":"0001-01-01T00:00:00Z","subject":"",)"
                         R"("text":"","computed":{},"hints":{},"errors":[{"f":"type","c":"req"}],)"
                         R"("warnings":[],"to":[],"cc":[]})");

  EXPECT_EQ(errCode("POST", "/api/report/create", "not json"), "bad_request");
  EXPECT_EQ(errCode("POST", "/api/report/create", R"({"type":"weekly","mode":"draft"})"),
            "report_invalid");
  EXPECT_EQ(errCode("POST", "/api/report/create",
                    R"({"type":"noon","fields":{"date":"2026-03-10","time":"12:00"}})"),
            "report_invalid");        // no position, no ROB
  // The refusals above include one in draft mode; none may leave a report, a file or a time-saved
  // count behind.
  EXPECT_TRUE(reportsOf(*app).reports.empty());  // neither drafted nor recorded
  EXPECT_FALSE(std::filesystem::exists(data + "/reports.json"));
  EXPECT_TRUE(app->stats.empty());

  // A fragment without outer braces, so that it can be spliced into both the render and the create
  // body.
  const std::string noon =
      R"("fields":{"date":"2026-03-10","time":"12:00","tz":"360","latD":"5","latM":"30",)"
      R"("latH":"N","lonD":"80","lonM":"0","lonH":"E","rob_hfo":"500","to":"Colombo"})";
  j = json("POST", "/api/report/render", R"({"type":"noon",)" + noon + "}");
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  // The order is checked too, and it is not alphabetical. A noon report has no "eta" key, while
  // "port" comes from its "to" field.
  EXPECT_EQ(keys, (std::vector<std::string>{"type", "when", "subject", "text", "html", "computed",
                                            "hints", "errors", "warnings", "port", "to", "cc"}));
  EXPECT_EQ(j["errors"], Json::array());
  EXPECT_EQ(j["port"], "Colombo");

  // The profile wants HTML, so the "html":false of the next request shows that the request
  // overrides it. The "file" mode makes later drafts files instead of Outlook items.
  app->profile.htmlReports = true;
  app->profile.outlookMode = "file";
  j = json("POST", "/api/report/create",
           R"({"type":"noon",)" + noon +
               R"(,"to":["Ops <ops@x.example>","ops@x.example"],"subject":"  Noon  ",)"
               R"("mode":"copy","html":false})");
  EXPECT_EQ(j["report"]["status"], "copied");
  EXPECT_EQ(j["report"]["subject"], "Noon");
  // The named and the bare form are the same address, so only one is kept.
  EXPECT_EQ(j["report"]["to"], Json::parse(R"(["ops@x.example"])"));
  // tz is in minutes east of UTC: 360 is six hours, and 12:00 local time becomes 06:00Z.
  EXPECT_EQ(j["report"]["when"], "2026-03-10T06:00:00Z");
  EXPECT_FALSE(j["report"].contains("html"));  // left out when empty
  EXPECT_FALSE(j["report"].contains("eta"));
  EXPECT_EQ(j["report"]["port"], "Colombo");
  EXPECT_EQ(j["result"]["mode"], "");
  // The refused creates counted nothing, so this is the first event, worth 15 minutes for a noon
  // report.
  ASSERT_EQ(app->stats.size(), 1u);
  EXPECT_EQ(app->stats[0].kind, "report.noon");
  EXPECT_EQ(app->stats[0].min, 15);

  j = json("POST", "/api/report/create",
           R"({"type":"arrival","to":["a@x.example"],"mode":"draft","fields":{"port":"Galle",)"
           R"("date":"2026-03-10","time":"18:00","tz":"330","rob_hfo":"480"}})");
  EXPECT_EQ(j["result"]["mode"], "file");
  EXPECT_EQ(j["report"]["status"], "copied");  // a file draft is not an Outlook draft
  // No subject was sent, so the rendered one is used, with the port in capitals.
  EXPECT_EQ(j["report"]["subject"], "Arrival Report / GALLE / 10 MAR 2026");
  // The noon report and this arrival report; the renders in between recorded nothing.
  EXPECT_EQ(reportsOf(*app).reports.size(), 2u);
  EXPECT_EQ(json("GET", "/api/reports").size(), 2u);

  httplib::Response r = call("GET", "/api/reports/export.xlsx");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(r.get_header_value("Content-Disposition"),
            "attachment; filename=\"Reports-draft-2026-03-10.xlsx\"; "
            "filename*=UTF-8''Reports-draft-2026-03-10.xlsx");  // a ship without a name
  std::string sheet;
  // `sheet` receives the XML of the first worksheet, where the two texts below are looked for.
  const auto names = zipNames(r.body, "xl/worksheets/sheet1.xml", &sheet);
  EXPECT_EQ(names.size(), 7u);  // four fixed parts, the styles and two sheets
  EXPECT_NE(sheet.find("Report time (UTC)"), std::string::npos);
  EXPECT_NE(sheet.find("2026-03-10 06:00"), std::string::npos);  // the noon report in UTC
}

// The draft file of a report, read by Python's email package, holds the rendering's text and
// HTML as they are (line ends aside; the mail writer puts the HTML into a document's body).
TEST_F(ReportsRoute, DraftFileHoldsTheRenderedBodies) {
  app->profile.outlookMode = "file";
  app->profile.vessel = "Ocean Star";
  // The remarks carry quotes, angle brackets, an ampersand and a long line, which put the escaping
  // and the line wrapping of the mail to the test.
  const std::string body =
      R"({"type":"noon","fields":{"date":"2026-03-10","time":"12:00","tz":"360","latD":"5",)"
      R"("latM":"30","latH":"N","lonD":"80","lonM":"0","lonH":"E","rob_hfo":"500",)"
      R"("windDir":"sw","windBf":"6","remarks":"Pilot \"Ivanov\" <ETA> & gangway ready; )"
      R"(long words to wrap the paragraph beyond seventy characters of the plain text"}})";
  const Json rendered = json("POST", "/api/report/render", body);
  ASSERT_EQ(rendered["errors"], Json::array());
  // The closing brace of `body` is cut off, further members are appended and the new text brings
  // its own brace, so both requests hold exactly the same fields.
  Json j = json(
      "POST", "/api/report/create",
      body.substr(0, body.size() - 1) + R"(,"to":["ops@x.example"],"mode":"draft","html":true})");
  ASSERT_EQ(j["result"]["mode"], "file");
  const std::string path = j["result"]["path"];
  // The script strips the wrapper that the mail writer adds: `<html><body>` has 12 characters and
  // `</body></html>` has 14, hence the slice [12:-14]. It also removes the line ends at the end of
  // the HTML.
  const std::string script = R"(
import email, email.policy, json, sys
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
out = {'text': '', 'html': '', 'subject': str(m['subject'])}
for p in m.walk():
    if p.get_content_type() == 'text/plain': out['text'] = p.get_content().replace('\r\n', '\n')
    elif p.get_content_type() == 'text/html':
        h = p.get_content().replace('\r\n', '\n').rstrip('\n')
        if h.startswith('<html><body>') and h.endswith('</body></html>'): h = h[12:-14]
        out['html'] = h
print(json.dumps(out))
)";
  auto py = runOutput({"python3", "-c", script, path}, 1 << 20);
  // Only a Python that cannot be started skips the test; a script that fails still fails it on the
  // next line.
  if (!py && py.error().code == "spawn_fail") GTEST_SKIP() << "python3 is not installed";
  ASSERT_TRUE(py) << py.error().text();
  auto mail = jsonParse(*py);
  ASSERT_TRUE(mail);
  EXPECT_EQ((*mail)["text"], rendered["text"]);
  EXPECT_EQ((*mail)["html"], rendered["html"]);
  EXPECT_EQ((*mail)["subject"], rendered["subject"]);
  // This shows that the text really holds the special characters unescaped, so the comparisons
  // above did not match two empty strings.
  EXPECT_NE(rendered["text"].get<std::string>().find("Pilot \"Ivanov\" <ETA> & gangway"),
            std::string::npos);
}

using ReminderRoute = RouteTest;

TEST_F(ReminderRoute, ListDismissSnoozeNotified) {
  EXPECT_EQ(json("GET", "/api/reminders"), Json::array());  // set-up not done
  {
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(seedDemo(*app));
  }
  Json j = json("GET", "/api/reminders");
  ASSERT_EQ(j.size(), 12u);  // seven of the voyage, certificates and crew, five of the safety registers
  EXPECT_EQ(j[0]["id"], "noon:2026-03-10");
  EXPECT_TRUE(j[0]["new"].get<bool>());
  EXPECT_TRUE(j[0]["args"].is_array());

  // The dismissed reminder leaves the list at once: 12 become 11.
  j = json("POST", "/api/reminders", R"({"id":"noon:2026-03-10","action":"dismiss"})");
  EXPECT_EQ(j.size(), 11u);
  // One request can name several reminders; snoozing these two takes the list from 11 to 9.
  j = json("POST", "/api/reminders",
           R"({"ids":["cert:cert-05:30","cert:cert-09:exp"],"action":"snooze","minutes":90})");
  EXPECT_EQ(j.size(), 9u);
  // 90 minutes after the test clock's 12:00Z.
  EXPECT_EQ(formatRFC3339(deskOf(*app).rem.at("cert:cert-09:exp").snooze), "2026-03-10T13:30:00Z");
  // "notified" does not hide a reminder; it stays in the list and only loses its "new" mark.
  j = json("POST", "/api/reminders", R"({"id":"eta:pc-sin:72","action":"notified"})");
  ASSERT_EQ(j[0]["id"], "eta:pc-sin:72");
  EXPECT_FALSE(j[0]["new"].get<bool>());

  // The file is removed so that its return shows that even an unknown action saves, while the list
  // keeps its 9 entries.
  std::filesystem::remove(data + "/reminders.json");
  EXPECT_EQ(json("POST", "/api/reminders", R"({"action":"what"})").size(), 9u);
  EXPECT_TRUE(std::filesystem::exists(data + "/reminders.json"));

  // A number beyond a double does not decode: the body is unreadable and changes nothing.
  json("POST", "/api/reminders", R"({"id":"noon:2026-03-10","action":"snooze","minutes":1e999})");
  // The entry exists because of the dismissal above; its snooze time must still be the zero time.
  EXPECT_EQ(deskOf(*app).rem.at("noon:2026-03-10").snooze, Time{});
  // A huge snooze is cut to a year.
  json("POST", "/api/reminders", R"({"id":"noon:2026-03-10","action":"snooze","minutes":1e300})");
  // The limit works out at 366 days: counted from 2026-03-10 12:00Z, it ends on 2027-03-11 at the
  // same hour.
  EXPECT_EQ(formatRFC3339(deskOf(*app).rem.at("noon:2026-03-10").snooze), "2027-03-11T12:00:00Z");
  // An id no reminder has is refused, not stored.
  EXPECT_EQ(errCode("POST", "/api/reminders", R"({"id":"x","action":"dismiss"})"), "bad_request");
  EXPECT_FALSE(deskOf(*app).rem.contains("x"));
}

}  // namespace
}  // namespace brinmar
