/*
 * Drives the certificate and crew routes over HTTP against a running listener and checks the
 * replies together with what lands in the data folder. The certificate tests post multipart forms
 * through the fixture's helpers, while the crew tests mostly send JSON through helpers inherited
 * from RouteTest. After a refused or failed request, several tests compare the register on disk
 * byte for byte with a copy taken before it. Where a state cannot be reached through a route, a
 * test puts records straight into the app's memory under its mutex, because the listener serves
 * from the same state.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/routes_test_util.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "platform/process.h"
#include "reports/report.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class CertsRoute : public RouteTest {
 protected:
  // Posts one multipart form with a fresh client. `query` must bring its own question mark. When
  // no reply arrives the test is marked failed and an empty Response comes back, so callers can go
  // on to read the status without dereferencing a missing result.
  httplib::Response send(const httplib::MultipartFormDataItems& items,
                         const std::string& query = "") {
    httplib::Client c("127.0.0.1", listener.port());
    c.set_read_timeout(std::chrono::seconds(60));
    httplib::Result r = c.Post("/api/certs" + query, {{"X-BQX", token}}, items);
    EXPECT_TRUE(r);
    return r ? *r : httplib::Response{};
  }
  // The list after saving `meta` with an optional file.
  Json save(const std::string& meta, const std::string& file = "",
            const std::string& fileName = "") {
    httplib::MultipartFormDataItems items = {{"meta", meta, "", "application/json"}};
    // Either argument being set sends the part. Text with no name tests a nameless upload, a name
    // with no text tests an empty one, and leaving out both tests a form without a file.
    if (!file.empty() || !fileName.empty()) items.push_back({"file", file, fileName, ""});
    httplib::Response r = send(items);
    EXPECT_EQ(r.status, 200) << r.body;
    return jsonParse(r.body).value_or(Json());
  }
  // The pointer leads into `list`, so the list must outlive it. The first match wins, and nullptr
  // means that no certificate has the name.
  static const Json* byName(const Json& list, const std::string& name) {
    for (const Json& c : list)
      if (c.value("name", "") == name) return &c;
    return nullptr;
  }
  // The names in a certificate's folder.
  std::vector<std::string> folder(const std::string& id) const {
    std::vector<std::string> out;
    // With the error code a missing folder gives an empty list instead of an exception that would
    // end the test.
    std::error_code ec;
    for (auto it = fs::directory_iterator(data + "/certs/" + id, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
      out.push_back(it->path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before ElementsAre compares
    // them by position.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Permission bits alone, without the file type. A path that cannot be read gives 0, which
  // matches none of the expected modes.
  static unsigned mode(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
  }
};

TEST_F(CertsRoute, SavesFilesAndKeepsThemOnAnEditWithoutOne) {
  // The form is untidy on purpose: spaces around the name, a dotted day-first date and a file name
  // with a Windows path. The checks below expect a trimmed name, 01.02.2021 read as 1 February,
  // and just the last path component kept.
  Json j = save(R"({"id":"not-ours","name":" Load Line ","number":"LL-1","issued":"01.02.2021",)"
                R"("expires":"2026-04-01"})",
                "%PDF-1.4 scan", "C:\\scans\\ll scan.pdf");
  ASSERT_EQ(j.size(), 1u);
  const std::string id = j[0]["id"];
  EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{16}"));  // the caller's id is not taken
  EXPECT_EQ(j[0]["name"], "Load Line");
  EXPECT_EQ(j[0]["issued"], "2021-02-01");
  // Puts the fixture's today at 2026-03-10, since 22 days later is 2026-04-01. The -9 days
  // expected for 1 March in the next test rest on the same day.
  EXPECT_EQ(j[0]["days"], 22);
  EXPECT_EQ(j[0]["level"], "d30");
  EXPECT_EQ(j[0]["fileRel"], "certs/" + id + "/ll scan.pdf");
  // The text "%PDF-1.4 scan" is 8 + 1 + 4 = 13 bytes, so the size is counted from the upload.
  EXPECT_EQ(j[0]["size"], 13);
  EXPECT_THAT(folder(id), ElementsAre("ll scan.pdf"));
  EXPECT_EQ(mode(data + "/certs/" + id), 0755u);
  EXPECT_EQ(mode(data + "/certs/" + id + "/ll scan.pdf"), 0644u);

  // The known id without a file keeps the stored file whatever the form says of it.
  j = save(R"({"id":")" + id +
           R"(","name":"Load Line","fileRel":"../../x","size":1,"expires":"2026-04-01"})");
  EXPECT_EQ(j[0]["fileRel"], "certs/" + id + "/ll scan.pdf");
  EXPECT_EQ(j[0]["size"], 13);

  // A second upload leaves only the new file; a part without a name is stored as "draft".
  j = save(R"({"id":")" + id + R"(","name":"Load Line"})", "png", "new.png");
  EXPECT_THAT(folder(id), ElementsAre("new.png"));
  j = save(R"({"id":")" + id + R"(","name":"Load Line"})", "x", "");
  EXPECT_THAT(folder(id), ElementsAre("draft"));
  EXPECT_EQ(j[0]["fileName"], "draft");
  // Of a repeated part the later one counts; other parts are skipped.
  httplib::Response r = send({{"meta", R"({"name":"x"})", "", ""},
                              {"file", "first", "first.pdf", ""},
                              {"notes", "skipped", "", ""},
                              {"meta", R"({"id":")" + id + R"(","name":"Load Line"})", "", ""},
                              {"file", "second", "second.pdf", ""}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_THAT(folder(id), ElementsAre("second.pdf"));
  // One entry shows that the first meta part, which had no id, did not create a second certificate
  // named "x".
  EXPECT_EQ(jsonParse(r.body).value_or(Json()).size(), 1u);
  // An empty file part is no file.
  j = save(R"({"id":")" + id + R"(","name":"Load Line"})", "", "empty.pdf");
  EXPECT_EQ(j[0]["fileName"], "second.pdf");
  // The register on disk must name the current file as well, or the link to it would be lost on a
  // reload.
  EXPECT_NE(readFile(data + "/certs.json").value_or("").find("second.pdf"), std::string::npos);
}

// Covers each way an expiry can be given: empty, permanent, free text and two date styles. The
// saves are not in expiry order, so the order of the reply must come from sorting.
TEST_F(CertsRoute, ExpiryFieldsAndListOrder) {
  save(R"({"name":"Open","expires":""})");
  // The permanent flag outranks a date sent with it: the reply has level "perm" and no expires
  // key.
  save(R"({"name":"Perm","permanent":true,"expires":"2030-01-01"})");
  // Text that is no date is not refused. It comes back in expRaw, and the entry sorts with those
  // that have no day count.
  save(R"({"name":"Seen","expires":"see attached","noDate":false})");
  save(R"({"name":"Old","expires":"01.03.2026"})");
  const Json j = save(R"({"name":"Late","expires":"31 Dec 2026","permanent":false})");
  std::vector<std::string> names;
  for (const Json& c : j) names.push_back(c["name"]);
  // By days; those without keep their register order at the end.
  EXPECT_THAT(names, ElementsAre("Old", "Late", "Open", "Perm", "Seen"));
  EXPECT_EQ((*byName(j, "Old"))["days"], -9);
  EXPECT_EQ((*byName(j, "Old"))["level"], "expired");
  EXPECT_EQ((*byName(j, "Late"))["expires"], "2026-12-31");
  const Json& open = *byName(j, "Open");
  // Null rather than 0, as 0 days would read as expiring today.
  EXPECT_TRUE(open["days"].is_null());
  EXPECT_EQ(open["noDate"], true);
  EXPECT_EQ(open["level"], "nodate");
  const Json& perm = *byName(j, "Perm");
  EXPECT_FALSE(perm.contains("expires"));
  EXPECT_EQ(perm["permanent"], true);
  EXPECT_EQ(perm["level"], "perm");
  EXPECT_EQ((*byName(j, "Seen"))["expRaw"], "see attached");
}

TEST_F(CertsRoute, RefusedFormsChangeNothing) {
  save(R"({"name":"Keep"})");
  // The register as it stands with one good entry; every refusal below must leave these bytes
  // alone.
  const std::string before = readFile(data + "/certs.json").value_or("");
  struct Case {
    httplib::MultipartFormDataItems items;
    std::string code;
  };
  // The first case carries a sound file with a blank name, so the file may already be staged when
  // the name is refused. The others are broken JSON, an array instead of an object, a number field
  // holding text, and a meta part just over 1 MiB.
  const Case cases[] = {
      {{{"meta", R"({"name":"  "})", "", ""}, {"file", "scan", "a.pdf", ""}}, "cert_name"},
      {{{"meta", R"({"name":)", "", ""}}, "bad_request"},
      {{{"meta", R"(["x"])", "", ""}}, "bad_request"},
      {{{"meta", R"({"name":"x","size":"big"})", "", ""}}, "bad_request"},
      {{{"meta", std::string(R"({"name":"x","notes":")") + std::string(1 << 20, 'n') + "\"}", "",
         ""}},
       "too_large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    httplib::Response r = send(c.items);
    EXPECT_EQ(r.status, 400);
    EXPECT_THAT(r.body, HasSubstr(R"("code":")" + c.code + "\""));
  }
  EXPECT_EQ(errCode("POST", "/api/certs", R"({"name":"x"})"), "bad_request");  // not a form
  EXPECT_EQ(readFile(data + "/certs.json").value_or(""), before);
  // Nothing staged is left behind.
  size_t n = 0;
  // Counts plain files directly under certs. Certificate folders belong there and are left out of
  // the count.
  for (const auto& e : fs::directory_iterator(data + "/certs")) n += !e.is_directory();
  EXPECT_EQ(n, 0u);
}

// The order of steps matters here: the new file has to be in place before the old one is removed
// or the record changed, otherwise a failed write would lose both.
TEST_F(CertsRoute, AFailedFileWriteKeepsTheOldFileAndRecord) {
  const std::string id = save(R"({"name":"Keep"})", "old scan", "old.pdf")[0]["id"];
  const std::string before = readFile(data + "/certs.json").value_or("");
  // A folder where the new file would go: the rename fails.
  ASSERT_TRUE(makeDirs(data + "/certs/" + id + "/new.pdf/x", 0755));
  // The form changes the name as well as the file, so a half-applied edit would show up as
  // "Renamed".
  httplib::Response r = send({{"meta", R"({"id":")" + id + R"(","name":"Renamed"})", "", ""},
                              {"file", "new", "new.pdf", ""}});
  EXPECT_EQ(r.status, 400);
  EXPECT_THAT(r.body, HasSubstr(R"("code":"write_fail")"));
  EXPECT_EQ(readFile(data + "/certs/" + id + "/old.pdf").value_or(""), "old scan");
  // The register on disk and the list served from memory are checked separately, since either
  // could have taken the new name without the other.
  EXPECT_EQ(readFile(data + "/certs.json").value_or(""), before);
  EXPECT_EQ(json("GET", "/api/certs")[0]["name"], "Keep");
  for (const auto& e : fs::directory_iterator(data + "/certs"))
    EXPECT_TRUE(e.is_directory()) << e.path();  // nothing staged is left
}

TEST_F(CertsRoute, AFileOverTheBoundLeavesNoFile) {
  // 201 MiB streamed, never held whole.
  const std::string head =
      "--XB\r\nContent-Disposition: form-data; name=\"meta\"\r\n\r\n{\"name\":\"Big\"}\r\n"
      "--XB\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.pdf\"\r\n\r\n";
  const std::string tail = "\r\n--XB--\r\n";
  // 201 × 1,048,576 = 210,763,776 bytes, sent as the same 1 MiB chunk over and over.
  const size_t fileSize = size_t(201) << 20;
  const std::string chunk(1 << 20, 'b');
  httplib::Client c("127.0.0.1", listener.port());
  c.set_read_timeout(std::chrono::seconds(120));
  // The client calls the provider with a growing offset until the announced length is reached. The
  // announced length must equal head, file and tail together, or the request would not end where
  // the form does.
  httplib::Result r = c.Post(
      "/api/certs", {{"X-BQX", token}}, head.size() + fileSize + tail.size(),
      [&](size_t offset, size_t, httplib::DataSink& sink) {
        // Maps the offset to one of three stretches. At offset head.size() `in` is 0 and the first
        // chunk goes out; after 201 chunks `in` equals fileSize, so `t` is 0 and the closing
        // boundary follows.
        if (offset < head.size()) return sink.write(head.data() + offset, head.size() - offset);
        const size_t in = offset - head.size();
        if (in < fileSize) return sink.write(chunk.data(), std::min(chunk.size(), fileSize - in));
        const size_t t = in - fileSize;
        return sink.write(tail.data() + t, tail.size() - t);
      },
      "multipart/form-data; boundary=XB");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_THAT(r->body, HasSubstr(R"("code":"too_large")"));
  // The meta part was complete and came first, yet no certificate may be stored when its file is
  // refused.
  EXPECT_EQ(json("GET", "/api/certs").size(), 0u);
  EXPECT_TRUE(fs::is_empty(data + "/certs"));

  // A body that breaks off inside the file keeps neither the cut file nor the certificate.
  const std::string reply = rawCut(fmt::format(
      "POST /api/certs HTTP/1.1\r\nHost: 127.0.0.1\r\nX-BQX: {}\r\n"
      "Content-Type: multipart/form-data; boundary=XB\r\nContent-Length: {}\r\n\r\n{}part",
      token, head.size() + 100, head));
  // The request announces 100 bytes after the head but sends just the 4 of "part", so the server
  // sees the body end early.
  EXPECT_THAT(reply, HasSubstr(R"("code":"bad_request","detail":"the upload broke off")"));
  EXPECT_EQ(json("GET", "/api/certs").size(), 0u);
  EXPECT_TRUE(fs::is_empty(data + "/certs"));
}

TEST_F(CertsRoute, DeleteTakesAPostOfAKnownIdAndStaysInCerts) {
  const std::string id = save(R"({"name":"Gone"})", "scan", "gone.pdf")[0]["id"];
  // Neither entry has an expiry, so they keep the order of saving and the second one is at index
  // 1.
  const std::string keep = save(R"({"name":"Keep"})", "scan", "keep.pdf")[1]["id"];
  // Lies one level above certs, where a delete that followed ".." would reach it.
  ASSERT_TRUE(writeSync(data + "/marker", "x"));
  // A link cannot delete.
  EXPECT_EQ(errCode("GET", "/api/certs?delete=" + id), "bad_request");
  // Parent paths, plain and percent-encoded, an id with a slash, and a certificate's name in place
  // of its id.
  for (const char* bad : {"..", "../x", "%2e%2e", "%2E%2E%2Fcerts", "a/b", "Keep"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(errCode("POST", std::string("/api/certs?delete=") + bad), "bad_request");
  }
  // A register entry whose folder is a link elsewhere removes the entry, not the target.
  ASSERT_TRUE(makeDirs(dir.path().string() + "/outside", 0755));
  ASSERT_TRUE(writeSync(dir.path().string() + "/outside/f", "x"));
  fs::create_directory_symlink(dir.path() / "outside", data + "/certs/lnk");
  {
    // The entry goes into memory directly because the save route replaces an id it does not know.
    // The lock is needed as the listener's threads read the same list.
    std::lock_guard lock(app->mu);
    crewOf(*app).certs.push_back(Cert{.id = "lnk", .name = "Linked"});
  }
  // The two left are "Gone" and "Keep".
  EXPECT_EQ(json("POST", "/api/certs?delete=lnk").size(), 2u);
  EXPECT_TRUE(fs::exists(dir.path() / "outside/f"));

  // With the register file gone, its return below proves that the delete wrote it again even
  // though no entry matched.
  fs::remove(data + "/certs.json");
  // An unknown id of sixteen hex digits is not an error like those above; the unchanged list comes
  // back.
  EXPECT_EQ(json("POST", "/api/certs?delete=0000000000000000").size(), 2u);
  EXPECT_TRUE(fs::exists(data + "/certs.json"));  // rewritten all the same
  const Json j = json("POST", "/api/certs?delete=" + id);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["id"], keep);
  EXPECT_FALSE(fs::exists(data + "/certs/" + id));
  EXPECT_TRUE(fs::exists(data + "/certs/" + keep + "/keep.pdf"));
  EXPECT_TRUE(fs::exists(data + "/marker"));
}

TEST_F(CertsRoute, TheFileIsShownInPlaceAndActiveContentSandboxed) {
  const Json j = save(R"({"name":"Scan"})", "%PDF-1.4", "scan.pdf");
  const std::string id = j[0]["id"];
  httplib::Response r = call("GET", "/api/certs/file?id=" + id);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "%PDF-1.4");
  EXPECT_EQ(r.get_header_value("Content-Type"), "application/pdf");
  EXPECT_THAT(r.get_header_value("Content-Disposition"), HasSubstr("inline"));

  // The second certificate without an expiry, hence index 1.
  const std::string evil =
      save(R"({"name":"Evil"})", "<script>alert(1)</script>", "evil.html").at(1)["id"];
  r = call("GET", "/api/certs/file?id=" + evil);
  EXPECT_EQ(r.status, 200);
  // The sandbox keeps a script in an uploaded page from running with the rights of the
  // application's own pages, and nosniff stops the browser from guessing another type.
  EXPECT_THAT(r.get_header_value("Content-Security-Policy"), HasSubstr("sandbox"));
  EXPECT_EQ(r.get_header_value("X-Content-Type-Options"), "nosniff");

  // The record stays while its file is gone. That case, an unknown id and a request without an id
  // must all give the same plain 404.
  ASSERT_TRUE(fs::remove(data + "/certs/" + id + "/scan.pdf"));
  for (const std::string& q : {"id=" + id, std::string("id=nope"), std::string("")}) {
    SCOPED_TRACE(q);
    r = call("GET", "/api/certs/file?" + q);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "404 page not found\n");
  }
}

class CrewRoute : public RouteTest {};

TEST_F(CrewRoute, SavesTheListAndRefusesALostBody) {
  // The first person has no id and is given one; the second keeps "c2", unlike a certificate,
  // whose unknown id is replaced. Dates in two day-first styles are rewritten to ISO form, while
  // "tba" stays as typed.
  Json j = json("POST", "/api/crew",
                R"([{"family":"SMITH","given":"John","dob":"12.03.1974","docExp":"tba"},)"
                R"({"id":"c2","family":"Brown","sbExp":"2027-01-05","cocExp":"31/12/2028"}])");
  ASSERT_EQ(j["crew"].size(), 2u);
  EXPECT_THAT(j["crew"][0]["id"].get<std::string>(), ::testing::MatchesRegex("[0-9a-f]{16}"));
  EXPECT_EQ(j["crew"][0]["dob"], "1974-03-12");
  EXPECT_EQ(j["crew"][0]["docExp"], "tba");
  EXPECT_EQ(j["crew"][1]["id"], "c2");
  EXPECT_EQ(j["crew"][1]["cocExp"], "2028-12-31");
  EXPECT_TRUE(j["warnings"].is_array());
  EXPECT_EQ(j["head"]["arrival"], true);
  const std::string before = readFile(data + "/crew.json").value_or("");
  EXPECT_NE(before.find("SMITH"), std::string::npos);

  // None of these is a list of people: nothing, blanks, null, an object, a number as a member, a
  // number as a name, and a cut-off array. Taking any of them for an empty list would wipe the
  // crew.
  for (const char* body : {"", "  ", "null", "{}", R"([1])", R"([{"family":1}])", "[{"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(errCode("POST", "/api/crew", body), "bad_request");
  }
  EXPECT_EQ(readFile(data + "/crew.json").value_or(""), before);
  EXPECT_EQ(json("GET", "/api/crew")["crew"].size(), 2u);
  // An explicit empty list still empties it.
  EXPECT_EQ(json("POST", "/api/crew", "[]")["crew"].size(), 0u);
}

TEST_F(CrewRoute, TheHeadComesFromTheCurrentCallAndTheLastDeparture) {
  // Compares the whole text, so with no port call and no reports every key must still be present,
  // in this order.
  EXPECT_EQ(json("GET", "/api/crew")["head"].dump(),
            R"({"arrival":true,"port":"","date":"","lastPort":"","voyage":""})");
  {
    std::lock_guard lock(app->mu);
    // 20:00 UTC is the next day in the port's UTC+8.
    reportsOf(*app).ports.push_back(PortCall{.id = "p1",
                                             .port = "Singapore",
                                             .tz = 480,
                                             .eta = *parseRFC3339("2026-03-12T20:00:00Z"),
                                             .status = "planned"});
    reportsOf(*app).reports.push_back(Report{.id = "r1",
                                             .type = "departure",
                                             .when = *parseRFC3339("2026-03-01T00:00:00Z"),
                                             .fields = {{"port", "Durban"}, {"voy", "2610"}}});
    // The later departure both by time and by place in the list; its port and voyage must win over
    // those of r1.
    reportsOf(*app).reports.push_back(
        Report{.id = "r2",
               .type = "departure",
               .when = *parseRFC3339("2026-03-05T00:00:00Z"),
               .fields = {{"port", "Richards Bay"}, {"voy", "2611"}}});
  }
  const Json h = json("GET", "/api/crew")["head"];
  EXPECT_EQ(h["port"], "Singapore");
  // 20:00 UTC plus 480 minutes is 04:00 on 13 March, the port's local date.
  EXPECT_EQ(h["date"], "2026-03-13");
  EXPECT_EQ(h["lastPort"], "Richards Bay");
  EXPECT_EQ(h["voyage"], "2611");
}

TEST_F(CrewRoute, OnlyArrivalZeroMakesADepartureList) {
  // Downloads the list, turns the PDF into text and tells which box is crossed. Departure is
  // looked for first. Each return is a string literal, so the results are compared with
  // EXPECT_STREQ, by content and not by address.
  const auto marks = [&](const std::string& query) {
    httplib::Response r = call("GET", "/api/crew/list?port=Kiel" + query);
    EXPECT_EQ(r.status, 200);
    const std::string path = dir.path().string() + "/list.pdf";
    EXPECT_TRUE(writeSync(path, r.body));
    // Needs pdftotext on the machine; without its output the test fails here.
    auto text = runOutput({"pdftotext", "-layout", "-enc", "UTF-8", path, "-"}, 1 << 22);
    EXPECT_TRUE(text);
    const std::string got = text.value_or("");
    if (got.find("[X] Departure") != std::string::npos) return "departure";
    if (got.find("[X] Arrival") != std::string::npos) return "arrival";
    return "neither";
  };
  EXPECT_STREQ(marks("&arrival=0"), "departure");
  // Just the text "0" means departure; "false" still gives an arrival list.
  EXPECT_STREQ(marks("&arrival=false"), "arrival");
  EXPECT_STREQ(marks(""), "arrival");
}

TEST_F(CrewRoute, TheCrewListDownloads) {
  struct Case {
    std::string query, type, disposition;
  };
  // A space in the port becomes an underscore in the file name, and without a port the name ends
  // in "draft".
  const Case cases[] = {
      {"port=St%20Petersburg&format=xlsx",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
       "filename=\"Crew_list_St_Petersburg.xlsx\""},
      {"download=1", "application/pdf", "filename=\"Crew_list_draft.pdf\""},
      {"port=Santos", "application/pdf", ""},  // shown in place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    httplib::Response r = call("GET", "/api/crew/list?" + c.query);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.get_header_value("Content-Type"), c.type);
    // A case with no disposition demands that the header be absent. HasSubstr with an empty text
    // would pass whatever was sent.
    if (c.disposition.empty()) {
      EXPECT_FALSE(r.has_header("Content-Disposition"));
    } else {
      EXPECT_THAT(r.get_header_value("Content-Disposition"), HasSubstr(c.disposition));
    }
  }
}

TEST_F(CrewRoute, ImportReadsATableAndStoresNothing) {
  const auto post = [&](const httplib::MultipartFormDataItems& items) {
    httplib::Client c("127.0.0.1", listener.port());
    httplib::Result r = c.Post("/api/crew/import", {{"X-BQX", token}}, items);
    EXPECT_TRUE(r);
    return r ? *r : httplib::Response{};
  };
  // The template sent back reads as its twelve columns and the sample row.
  httplib::Response tpl = call("GET", "/api/crew/template.xlsx");
  EXPECT_EQ(tpl.status, 200);
  EXPECT_THAT(tpl.get_header_value("Content-Disposition"),
              HasSubstr("filename=\"Crew_list_template.xlsx\""));
  // A round trip: the template the server hands out must be readable by its own import.
  httplib::Response r = post({{"file", tpl.body, "Crew_list_template.xlsx", ""}});
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = jsonParse(r.body).value_or(Json());
  EXPECT_EQ(j["cols"].size(), 12u) << j["cols"].dump();
  ASSERT_EQ(j["crew"].size(), 1u);
  EXPECT_EQ(j["crew"][0]["rank"], "Master");
  EXPECT_FALSE(j["crew"][0]["id"].get<std::string>().empty());

  // The part is called "upload" here and is still read. The columns come back in alphabetical
  // order, not in the order of the header row.
  r = post({{"upload", "Family name,Rank,Nationality\n", "crew.csv", ""}});  // no data rows
  ASSERT_EQ(r.status, 200) << r.body;
  j = jsonParse(r.body).value_or(Json());
  EXPECT_EQ(j["crew"].dump(), "[]");
  EXPECT_EQ(j["cols"].dump(), R"(["family","nationality","rank"])");

  // A Russian Excel's CSV (Windows-1251) reads as its columns.
  r = post({{"file",
             "\xD4\xE0\xEC\xE8\xEB\xE8\xFF;\xC8\xEC\xFF;\xC4\xEE\xEB\xE6\xED\xEE\xF1\xF2\xFC\r\n"
             "\xC8\xE2\xE0\xED\xEE\xE2;\xCF\xB8\xF2\xF0;\xC1\xEE\xF6\xEC\xE0\xED\r\n",
             "crew.csv", ""}});
  ASSERT_EQ(r.status, 200) << r.body;
  j = jsonParse(r.body).value_or(Json());
  ASSERT_EQ(j["crew"].size(), 1u);
  EXPECT_EQ(j["crew"][0]["family"], "Иванов");
  EXPECT_EQ(j["crew"][0]["rank"], "Боцман");

  struct Case {
    httplib::MultipartFormDataItems items;
    std::string code;
    std::string detail = {};
  };
  // The first two differ in encoding alone: the lone byte E0 is not valid UTF-8, so the detail
  // must name the fallback. The last file is 33,554,433 bytes, one more than 32 MiB.
  const Case cases[] = {
      {{{"file", "a;b\n1;2\n", "crew.csv", ""}}, "crew_nohead", "read as utf-8"},
      {{{"file", "\xE0;\xE1\n1;2\n", "crew.csv", ""}}, "crew_nohead", "read as windows-1251"},
      {{{"file", "not a workbook", "crew.xlsx", ""}}, "table_bad"},
      {{{"file", std::string((32 << 20) + 1, 'x'), "crew.csv", ""}}, "too_large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    r = post(c.items);
    EXPECT_EQ(r.status, 400);
    EXPECT_THAT(r.body, HasSubstr(R"("code":")" + c.code + "\""));
    if (!c.detail.empty()) EXPECT_THAT(r.body, HasSubstr(R"("detail":")" + c.detail + "\""));
  }
  EXPECT_EQ(errCode("POST", "/api/crew/import", "{}"), "bad_request");  // not a form
  // Import just hands the rows back; storing them takes a separate POST to /api/crew.
  EXPECT_FALSE(std::filesystem::exists(data + "/crew.json"));
  EXPECT_EQ(json("GET", "/api/crew")["crew"].size(), 0u);
}

TEST_F(CrewRoute, DuplicatesAreMergedAndLogged) {
  // The server runs in this process, so its log line can be captured, provided the capture spans
  // the whole request.
  testing::internal::CaptureStderr();
  const Json j = json("POST", "/api/crew",
                      R"([{"family":"SMITH","given":"John","rank":"C/O"},)"
                      R"({"family":"Smith","given":"J.","rank":"Chief Officer","docNo":"123"}])");
  const std::string log = testing::internal::GetCapturedStderr();
  // The two differ in letter case, in initial against full given name and in how the rank is
  // written, yet count as one person. The document number, present in the second alone, must
  // survive the merge.
  ASSERT_EQ(j["crew"].size(), 1u);
  EXPECT_EQ(j["crew"][0]["docNo"], "123");
  EXPECT_THAT(log, HasSubstr("crew: merged 1 duplicates: "));
}

TEST_F(CrewRoute, VoyageRoutesFollowThePortCalls) {
  const std::vector<std::string>& p = s->paths();
  auto at = std::find(p.begin(), p.end(), "/api/ports");
  ASSERT_LE(std::distance(at, p.end()), std::ptrdiff_t(p.size()));
  // Guarantees that at + 7 stays inside the vector. If /api/ports is not registered the distance
  // is 0 and the test stops here.
  ASSERT_GE(std::distance(at, p.end()), 7);
  EXPECT_THAT(std::vector<std::string>(at, at + 7),
              ElementsAre("/api/ports", "/api/certs", "/api/certs/file", "/api/crew",
                          "/api/crew/import", "/api/crew/list", "/api/crew/template.xlsx"));
}

}  // namespace
}  // namespace brinmar
