/*
 * Drives the export, import and inbox file routes over HTTP, then checks the answers, the App
 * object in memory and the files in the data folder. Uploads go out as multipart forms through the
 * fixture's own client, the other requests mostly through the helpers of RouteTest. An imported
 * mail is known by the hash of its raw bytes: its id is "f:" plus the hash, and the raw copy on
 * disk is named after the same hash. The browser switch and the upload limits live outside the
 * fixture, so TearDown puts them back.
 */
#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "bridge/eml_write.h"
#include "bridge/mail_files.h"
#include "bridge/mail_state.h"
#include "core/demo.h"
#include "core/routes_test_util.h"
#include "platform/desktop.h"
#include "platform/files.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A whole mail with CRLF line ends. Its exact bytes matter: they give the hash for id and file
// name, and their count serves as a limit in UploadLimitsAndRefusals.
constexpr std::string_view kMail =
    "From: Port Agent <agent@port.example>\r\nSubject: Berth window\r\n"
    "Date: Tue, 03 Mar 2026 08:00:00 +0000\r\n\r\nBerth 4 at 0600.\r\n";

class DataRoute : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    setNoBrowser(true);  // nothing is opened on the test machine's desktop
  }
  void TearDown() override {
    setNoBrowser(false);
    // An empty argument brings back the normal limits; otherwise the small ones of one test would
    // reach the next test in the same process.
    setMailUploadLimitsForTest({});
    RouteTest::TearDown();
  }
  // Posts the parts with the token header. If no answer comes, the test is marked failed and an
  // empty response is returned, so the caller never dereferences a missing result.
  httplib::Response upload(const httplib::MultipartFormDataItems& items) {
    httplib::Client c("127.0.0.1", listener.port());
    // A thousand files are a thousand synced writes: on a loaded machine that outlasts the
    // client's default 5 s.
    c.set_read_timeout(std::chrono::seconds(120));
    httplib::Result r = c.Post("/api/inbox/import", {{"X-BQX", token}}, items);
    EXPECT_TRUE(r);
    return r ? *r : httplib::Response{};
  }
  Json uploadJSON(const httplib::MultipartFormDataItems& items) {
    httplib::Response r = upload(items);
    EXPECT_EQ(r.status, 200) << r.body;
    // An unreadable reply becomes a null value, which then fails the caller's comparison instead
    // of ending the run.
    return jsonParse(r.body).value_or(Json());
  }
  std::string filesDir() const { return data + "/files"; }
};

TEST_F(DataRoute, ExportedSettingsReimportAfterAPreviewThatChangesNothing) {
  {
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(seedDemo(*app));
  }
  httplib::Response r = call("GET", "/api/export");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.get_header_value("Content-Type"), "application/json");
  EXPECT_THAT(r.get_header_value("Content-Disposition"),
              AllOf(StartsWith("attachment; "),
                    HasSubstr("filename*=UTF-8''Brinmar-Mail-Northern-Tern.json")));
  EXPECT_EQ(r.get_header_value("Cache-Control"), "no-store");  // the window's cache keeps no crew
  // The closing newline is added by the route after the JSON text.
  EXPECT_TRUE(r.body.ends_with("}\n"));
  EXPECT_THAT(r.body, HasSubstr("\n  \"format\": 1,\n"));  // two-space indent
  const std::string exported = r.body;
  // Taken before the settings are wiped; these are the values the preview and the applied import
  // must bring back.
  const std::string vesselFull = app->profile.VesselFull();
  const size_t groups = app->profile.groups.size(), templates = app->templates.size();

  // Another ship's PC: fresh settings, then the file is previewed and applied.
  {
    std::lock_guard lock(app->mu);
    app->profile = defaultProfile();
    app->templates.resize(1);
  }
  // Read after the wipe as the base value: the preview must leave it at gen, the apply must raise
  // it to gen + 1.
  const int64_t gen = app->profileGen;
  Json preview = json("POST", "/api/import", exported);
  EXPECT_EQ(preview["vessel"], vesselFull);
  EXPECT_EQ(preview["groups"], groups);
  EXPECT_EQ(preview["templates"], templates);
  EXPECT_EQ(preview["exported"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(app->profile.vessel, "");  // the preview changes nothing
  EXPECT_EQ(app->templates.size(), 1u);
  EXPECT_EQ(app->profileGen, gen);

  // Both answers are summaries of the same parsed file, so applying returns exactly what the
  // preview showed.
  EXPECT_EQ(json("POST", "/api/import?apply=1", exported), preview);
  EXPECT_EQ(app->profile.vessel, "Northern Tern");
  EXPECT_EQ(app->profile.groups.size(), groups);
  EXPECT_EQ(app->templates.size(), templates);
  EXPECT_EQ(app->profileGen, gen + 1);
  // The import must also reach the disk, not just the App object.
  EXPECT_THAT(readFile(data + "/profile.json").value_or(""), HasSubstr("Northern Tern"));
}

TEST_F(DataRoute, ImportKeepsWhatTheFileDoesNotHold) {
  const size_t templates = app->templates.size();
  // Only templates: the profile stays.
  json("POST", "/api/import?apply=1",
       R"({"app":"Brinmar Mail","format":1,"templates":[{"name":"Only"}]})");
  // The list from the file replaces the old one as a whole; nothing is merged.
  ASSERT_EQ(app->templates.size(), 1u);
  EXPECT_EQ(app->templates[0].id, "");  // kept as it stands in the file
  // A profile and an empty list: the templates stay.
  Json j =
      json("POST", "/api/import?apply=1",
           R"({"app":"Brinmar Mail","format":1,"profile":{"vessel":"Kestrel"},"templates":[]})");
  EXPECT_EQ(j["vessel"], "MV KESTREL");  // the full ship name
  EXPECT_EQ(j["templates"], 0);
  EXPECT_EQ(j["exported"], "0001-01-01T00:00:00Z");  // no export time in the file
  EXPECT_EQ(app->profile.vessel, "Kestrel");
  EXPECT_EQ(app->templates.size(), 1u);
  // Guards the first check: had the list started with one template, a size of one would not show
  // that the import replaced it.
  EXPECT_NE(templates, 1u);

  // The summary still names the ship of the file, because it is built whether or not the bundle is
  // applied.
  EXPECT_EQ(json("POST", "/api/import?apply=yes", R"({"app":"Brinmar Mail","format":1,
              "profile":{"vessel":"Other"}})")["vessel"],
            "MV OTHER");
  EXPECT_EQ(app->profile.vessel, "Kestrel");  // "yes" is not "1"

  struct Case {
    const char* body;
    const char* code;
  };
  // The first three cannot be read as a bundle of the known format; the last is well formed but
  // holds neither a profile nor templates, hence its own code.
  const Case bad[] = {
      {"", "import_bad"},
      {"not json", "import_bad"},
      {R"({"app":"Brinmar Mail","format":2,"profile":{}})", "import_bad"},
      {R"({"app":"Brinmar Mail","format":1})", "import_empty"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(errCode("POST", "/api/import?apply=1", c.body), c.code);
  }
  // All four were sent with apply=1. The format 2 body carries an empty profile, so the name would
  // show it if a refused file had been applied.
  EXPECT_EQ(app->profile.vessel, "Kestrel");
}

TEST_F(DataRoute, ExportOfAShipWithoutANameIsADraft) {
  httplib::Response r = call("GET", "/api/export");
  EXPECT_THAT(r.get_header_value("Content-Disposition"), HasSubstr("Brinmar-Mail-draft.json"));
  {
    std::lock_guard lock(app->mu);
    // A name outside ASCII must travel in filename*, which carries percent-encoded UTF-8.
    app->profile.vessel = "Северный";
  }
  r = call("GET", "/api/export");
  // The client decodes the percent-encoded name again.
  EXPECT_THAT(r.get_header_value("Content-Disposition"),
              HasSubstr("filename*=UTF-8''Brinmar-Mail-Северный.json"));
}

TEST_F(DataRoute, AnImportedMailFileShowsUpAndOpens) {
  const std::string id = "f:" + shortHash(kMail);
  // A whole mail, an empty file and a plain form field. The first is added, the second is listed
  // as bad by its name, and the field without a file name counts as neither.
  Json j = uploadJSON({{"file", std::string(kMail), "Berth.EML", "message/rfc822"},
                       {"file", "", "broken.eml", "message/rfc822"},
                       {"note", "a form field", "", ""}});
  EXPECT_EQ(j, Json::parse(R"({"added":1,"bad":["broken.eml"]})"));
  // The raw copy is byte for byte what was sent. Its name comes from the hash, and the extension
  // of "Berth.EML" is lowered.
  EXPECT_EQ(readFile(filesDir() + "/" + shortHash(kMail) + ".eml").value_or(""), kMail);

  Json list = json("GET", "/api/inbox/files");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], id);
  EXPECT_EQ(list[0]["subject"], "Berth window");
  EXPECT_EQ(list[0]["source"], "file");
  EXPECT_FALSE(list[0].contains("body"));  // bodies are left out of the list
  // The parsed body has plain line feeds, while the raw copy keeps its CRLF.
  EXPECT_EQ(mailOf(*app).files[0].body, "Berth 4 at 0600.\n");

  Json opened = json("POST", "/api/open", R"({"id":")" + id + R"(","source":"file"})");
  EXPECT_EQ(opened["path"], filesDir() + "/" + shortHash(kMail) + ".eml");

  // The same file again adds nothing.
  EXPECT_EQ(uploadJSON({{"file", std::string(kMail), "again.eml", ""}}),
            Json::parse(R"({"added":0,"bad":[]})"));
  EXPECT_EQ(mailOf(*app).files.size(), 1u);
}

TEST_F(DataRoute, RawCopiesKeepOnlyAPlainExtension) {
  // The three mails differ in their letters alone, which is enough for three hashes and so three
  // files.
  const std::string a = "From: a@b.example\r\nSubject: A\r\n\r\nA\r\n";
  const std::string b = "From: a@b.example\r\nSubject: B\r\n\r\nB\r\n";
  const std::string c = "From: a@b.example\r\nSubject: C\r\n\r\nC\r\n";
  Json j = uploadJSON({{"file", a, "noext", ""},
                       {"file", b, "x.eml/../../../../etc/passwd", ""},
                       {"file", c, "x.sh;rm -rf", ""}});
  EXPECT_EQ(j["added"], 3);
  EXPECT_TRUE(fs::exists(filesDir() + "/" + shortHash(a)));
  EXPECT_TRUE(fs::exists(filesDir() + "/" + shortHash(b)));
  EXPECT_TRUE(fs::exists(filesDir() + "/" + shortHash(c)));
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(filesDir())) {
    ++n;
    // A bare hash is 16 characters long, so any extension taken over from the upload would make
    // the name longer.
    EXPECT_EQ(e.path().filename().string().size(), 16u) << e.path();
  }
  EXPECT_EQ(n, 3u);
}

TEST_F(DataRoute, UploadLimitsAndRefusals) {
  // With the part limit at the size of kMail, cutting the longer part leaves exactly kMail, so the
  // id below is the hash of the uncut mail. The whole part still fits the total.
  setMailUploadLimitsForTest({.part = kMail.size(), .total = 3 * kMail.size()});
  // A longer part is cut at its limit and read as far as it goes.
  Json j = uploadJSON({{"file", std::string(kMail) + "tail that is cut", "long.eml", ""}});
  EXPECT_EQ(j["added"], 1);
  EXPECT_EQ(mailOf(*app).files.at(0).id, "f:" + shortHash(kMail));

  // Files that add up past the whole limit: refused, nothing added.
  const std::string other = std::string(kMail.substr(0, kMail.size() - 3)) + "X\r\n";
  httplib::MultipartFormDataItems many;
  for (int i = 0; i < 4; ++i) many.push_back({"file", other, "m" + std::to_string(i) + ".eml", ""});
  httplib::Response r = upload(many);
  EXPECT_EQ(r.status, 400);
  EXPECT_THAT(r.body, HasSubstr(R"("code":"too_large")"));
  EXPECT_EQ(mailOf(*app).files.size(), 1u);

  // More parts than one upload may hold: refused, nothing added.
  setMailUploadLimitsForTest({});
  httplib::MultipartFormDataItems parts;
  // The parts are empty, so their bytes add up to 0 and the refusal can come from the number of
  // parts alone.
  for (int i = 0; i < 1001; ++i) parts.push_back({"file", "", fmt::format("p{}.eml", i), ""});
  r = upload(parts);
  EXPECT_EQ(r.status, 400);
  EXPECT_THAT(r.body, HasSubstr(R"("code":"too_large")"));
  EXPECT_EQ(mailOf(*app).files.size(), 1u);
  parts.pop_back();  // exactly the limit is taken
  r = upload(parts);
  EXPECT_EQ(r.status, 200) << r.body;
  setMailUploadLimitsForTest({.part = kMail.size(), .total = 3 * kMail.size()});
  // The connection's next request is read correctly after the dropped body.
  EXPECT_EQ(json("GET", "/api/inbox/files").size(), 1u);

  EXPECT_EQ(errCode("POST", "/api/inbox/import", "{}"), "bad_request");  // not multipart
  EXPECT_EQ(errCode("GET", "/api/inbox/import"), "bad_request");
  // Without the token the upload is refused before a byte is stored.
  httplib::Client c("127.0.0.1", listener.port());
  // The same kind of form but without the X-BQX header; 403 tells this refusal from the 400 of a
  // bad form.
  httplib::Result no =
      c.Post("/api/inbox/import",
             httplib::MultipartFormDataItems{{"file", std::string(kMail), "x.eml", ""}});
  ASSERT_TRUE(no);
  EXPECT_EQ(no->status, 403);
  EXPECT_EQ(mailOf(*app).files.size(), 1u);
}

TEST_F(DataRoute, RemovingImportedFiles) {
  uploadJSON({{"file", std::string(kMail), "a.eml", ""}});
  ASSERT_EQ(mailOf(*app).files.size(), 1u);
  // An unknown id is no error: nothing is removed and the answer is the current list, as it is for
  // an unreadable body.
  EXPECT_EQ(json("POST", "/api/inbox/files", R"({"remove":"f:none"})").size(), 1u);
  EXPECT_EQ(json("POST", "/api/inbox/files", "not json").size(), 1u);
  EXPECT_EQ(json("GET", "/api/inbox/files?remove=*").size(), 1u);  // only a POST removes
  EXPECT_EQ(json("POST", "/api/inbox/files", R"({"remove":"*"})"), Json::array());
  // The emptied list is saved as well, so the removal is on disk.
  EXPECT_EQ(readFile(data + "/files.json").value_or(""), "[]");
  EXPECT_TRUE(fs::exists(filesDir() + "/" + shortHash(kMail) + ".eml"));  // raw copies stay
}

}  // namespace
}  // namespace brinmar
