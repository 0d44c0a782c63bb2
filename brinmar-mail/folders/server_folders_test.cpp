/*
 * Drives the date-check and folder routes through HTTP requests and checks the JSON answers, error
 * codes, headers and the files left in the data folder. Two fixtures set up the state: one seeds
 * certificates, crew and a port call, the other makes ship folders on disk. The routes work on the
 * app's data, guarded by app->mu, and on the global folder state fst, guarded by fst.mu, so a test
 * takes the matching lock whenever it reads or plants something directly. The folder tests connect
 * a folder first, then scan it, and then preview, apply or correct what was found.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "core/demo.h"
#include "core/routes_test_util.h"
#include "crew/crew.h"
#include "crew/crew_demo.h"
#include "folders/folder_demo.h"
#include "folders/folders.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "reports/report.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// The date-check routes over the demo ship's certificates and crew, the clock at
// 2025-03-20 10:00 UTC and a planned call at Singapore.
class DateCheckRoutes : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    folderReset();
    // One instant feeds both the clock and the seeders, so day counts such as -2 and the date in
    // the export names come out the same on any day the test runs.
    const Time nw = *parseRFC3339("2025-03-20T10:00:00Z");
    setClock(nw);
    // Held to the end of SetUp, as the vessel name, the seeders and the port list all change the
    // app's data.
    std::lock_guard lock(app->mu);
    app->profile.vessel = "Nordic Star";
    ASSERT_TRUE(seedCerts(*app, nw));
    ASSERT_TRUE(seedCrew(*app, nw));
    // 70 hours after 2025-03-20 10:00 UTC is 2025-03-23 08:00 UTC, which is 16:00 in Singapore at
    // 480 minutes ahead.
    reportsOf(*app).ports = {{.port = "Singapore",
                              .tz = 480,
                              .eta = nw.add(std::chrono::hours(70)),
                              .status = "planned"}};
  }
  void TearDown() override {
    folderReset();
    // fst outlives the fixture, so the flag is cleared here and the next test does not begin with
    // it set by this one.
    fst.loaded = false;
    RouteTest::TearDown();
  }
  // Answers a pointer into r, so the report must be held in a variable for as long as the item is
  // used. An id that is not listed gives nullptr, hence the ASSERT_TRUE before a first
  // dereference.
  const Json* item(const Json& r, std::string_view id) {
    for (const Json& it : r["items"])
      if (it["id"] == id) return &it;
    return nullptr;
  }
};

TEST_F(DateCheckRoutes, ReportBriefMarginAndExports) {
  Json r = json("GET", "/api/datecheck");
  EXPECT_EQ(r["port"], "Singapore");
  EXPECT_EQ(r["portTz"], 480);
  const Json* c9 = item(r, "c:cert-09");
  ASSERT_TRUE(c9);
  EXPECT_EQ((*c9)["level"], "bad");
  // Days count down to the expiry, so a negative number is a date already past.
  EXPECT_EQ((*c9)["days"], -2);
  EXPECT_EQ((*c9)["msg"]["en"], "Expired 2 days ago");
  ASSERT_TRUE(item(r, "c:cert-05"));
  EXPECT_EQ((*item(r, "c:cert-05"))["level"], "bad");
  // A certificate with 25 days left is bad as well, so the level cannot be read off the sign of
  // days.
  EXPECT_EQ((*item(r, "c:cert-05"))["days"], 25);
  EXPECT_EQ((*item(r, "c:cert-06"))["level"], "warn");
  EXPECT_EQ((*item(r, "c:cert-07"))["level"], "warn");
  ASSERT_TRUE(item(r, "cn:cert-01"));
  // Searches for the bare name, since item ids carry prefixes such as "c:" and "cn:" and cert-10
  // must not appear under any of them.
  for (const Json& it : r["items"])
    EXPECT_EQ(it["id"].get<std::string>().find("cert-10"), std::string::npos);

  const Json b = json("GET", "/api/datecheck?brief=1");
  std::vector<std::string> keys;
  for (const auto& [k, v] : b.items()) keys.push_back(k);
  // Compares the complete key list, so a member added to the brief answer fails here and not just
  // a missing one.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"counts", "eta", "folders", "items", "port", "portTz"}));
  for (const Json& it : b["items"])
    EXPECT_TRUE(it["level"] == "bad" || it["level"] == "warn") << it;
  // The brief answer leaves out items that are neither bad nor warn, yet its counts still cover
  // the full report.
  EXPECT_EQ(b["counts"], r["counts"]);

  // The placeholder tells a missing file from an empty one, so the comparison after the refused
  // requests holds whether or not the file existed before.
  const std::string before = readFile(data + "/datecheck.json").value_or("<absent>");
  const httplib::Response bad = call("POST", "/api/datecheck/conf", R"({"portDays":91})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.body.find("portDays"), std::string::npos);
  EXPECT_EQ(errCode("POST", "/api/datecheck/conf", R"({"portDays":-1})"), "bad_request");
  EXPECT_EQ(readFile(data + "/datecheck.json").value_or("<absent>"), before);
  EXPECT_EQ(json("POST", "/api/datecheck/conf", R"({"portDays":14})")["portDays"], 14);
  // The space after the colon is part of the match, so this also pins how the file is laid out.
  EXPECT_NE(readFile(data + "/datecheck.json").value_or("").find("\"portDays\": 14"),
            std::string::npos);
  EXPECT_EQ(json("POST", "/api/datecheck/conf", "")["portDays"], 0);  // an empty body is 0
  // A margin that cannot be written is reported, not shown as stored.
  fs::create_directories(data + "/datecheck.json.tmp/x");
  // The directory just made occupies the temporary file's name, and the x inside keeps it from
  // being replaced like an empty one. Unlike permission bits, this makes the write fail for root
  // too.
  EXPECT_EQ(errCode("POST", "/api/datecheck/conf", R"({"portDays":5})"), "write_fail");
  fs::remove_all(data + "/datecheck.json.tmp");

  httplib::Response pdf = call("GET", "/api/datecheck/export.pdf");
  EXPECT_EQ(pdf.get_header_value("Content-Type"), "application/pdf");
  EXPECT_TRUE(pdf.body.starts_with("%PDF-"));
  // The space in the vessel name becomes an underscore, and the date is the test clock's day, not
  // the real one.
  EXPECT_EQ(pdf.get_header_value("Content-Disposition"),
            "inline; filename*=UTF-8''Date_check_Nordic_Star_2025-03-20.pdf");
  pdf = call("GET", "/api/datecheck/export.pdf?download=1");
  EXPECT_TRUE(pdf.get_header_value("Content-Disposition").starts_with("attachment;"));
  const httplib::Response x = call("GET", "/api/datecheck/export.xlsx");
  // An xlsx file is a zip archive, so its first two bytes are PK. The content of the sheets is not
  // looked at here.
  EXPECT_TRUE(x.body.starts_with("PK"));
  EXPECT_NE(
      x.get_header_value("Content-Disposition").find("Date_check_Nordic_Star_2025-03-20.xlsx"),
      std::string::npos);
}

TEST_F(DateCheckRoutes, ResolveTakesOnlyCurrentConflicts) {
  // A body that does not parse ends the same way as an unknown key, with dc_gone and not
  // bad_request.
  EXPECT_EQ(errCode("POST", "/api/datecheck/resolve", "not json"), "dc_gone");
  EXPECT_EQ(
      errCode("POST", "/api/datecheck/resolve", R"({"key":"cert:x|expires","value":"2026-01-01"})"),
      "dc_gone");
  {
    // The two files are planted as finished entries, with no scan and no PDFs on disk. The lock is
    // let go at the end of the block, before the requests that need this state.
    std::lock_guard lock(fst.mu);
    fload();
    for (const auto& [rel, exp] :
         {std::pair{"a.pdf", "2026-01-10"}, std::pair{"b.pdf", "2026-01-11"}}) {
      auto e = std::make_shared<FEntry>(
          FEntry{.key = std::string("f1/") + rel, .folder = "f1", .rel = rel, .status = "done"});
      // Both files name LL-1234 but expire a day apart, on 2026-01-10 and 2026-01-11. That
      // disagreement is the conflict, and its key spells the number as ll1234 followed by the
      // field in dispute.
      e->certs = Json::array({{{"name", "Load Line"}, {"number", "LL-1234"}, {"expires", exp}}});
      fst.entries[e->key] = e;
    }
  }
  const std::string key = R"("key":"cert:ll1234|expires")";
  // 2027-01-01 is in neither file. The conflict exists, so the complaint is about the value and
  // not dc_gone.
  const httplib::Response v =
      call("POST", "/api/datecheck/resolve", "{" + key + R"(,"value":"2027-01-01"})");
  EXPECT_EQ(v.status, 400);
  EXPECT_NE(v.body.find("value"), std::string::npos);
  const Json r = json("POST", "/api/datecheck/resolve", "{" + key + R"(,"value":"2026-01-11"})");
  // A settled conflict stays in the report: its id is "x:" plus the conflict key, the level drops
  // to ok and both values remain listed beside the chosen one.
  const Json* x = item(r, "x:cert:ll1234|expires");
  ASSERT_TRUE(x);
  EXPECT_EQ((*x)["level"], "ok");
  EXPECT_EQ((*x)["resolved"], "2026-01-11");
  EXPECT_EQ((*x)["values"].size(), 2u);
  EXPECT_FALSE(x->contains("keys"));  // kept in the server
}

// The folder routes over a fresh data folder with ship folders of the test's own.
class FolderRoutes : public RouteTest {
 protected:
  // The ship folder is made under the same temporary directory that holds the data folder. The
  // refusal cases need that, as they connect the parent of the data folder.
  void SetUp() override {
    RouteTest::SetUp();
    folderReset();
    setNoBrowser(true);
    ship = dir.path() / "ship";
    fs::create_directories(ship / "Sub");
    ASSERT_TRUE(writeSync((ship / "note.txt").string(), "Nothing to see."));
  }
  void TearDown() override {
    // The background scan is joined first, because its thread calls the walk hook and works on the
    // folder state that the next lines clear.
    joinFolderScanTask();
    setFolderWalkHookForTest(nullptr);
    setNoBrowser(false);
    folderReset();
    fst.loaded = false;
    RouteTest::TearDown();
  }
  // Connects `path` and answers the new folder's id.
  std::string connect(const fs::path& path, const std::string& extra = "") {
    // extra is the text of further members without the braces, such as "subdirs":true. The path is
    // set after parsing, so it wins over one given there.
    Json f = Json::parse("{" + extra + "}");
    f["path"] = path.string();
    Json body = Json::object();
    body["folder"] = f;
    const Json j = json("POST", "/api/folders", body.dump());
    // The new folder is taken to be the last in the list. An empty list gives an empty id, which
    // callers can assert on.
    return j["folders"].empty() ? "" : j["folders"].back().value("id", "");
  }
  // Finds a file by its path within the ship folder. The pointer leads into ov, which must outlive
  // it, and a file that is not listed gives nullptr.
  const Json* fileOf(const Json& ov, std::string_view rel) {
    for (const Json& f : ov["files"])
      if (f["rel"] == rel) return &f;
    return nullptr;
  }
  fs::path ship;
};

TEST_F(FolderRoutes, ConnectChangeAndDisconnect) {
  const Json empty = json("GET", "/api/folders");
  EXPECT_EQ(empty["folders"], Json::array());
  EXPECT_EQ(empty["files"], Json::array());
  EXPECT_EQ(empty["dialog"], true);
  EXPECT_EQ(empty["docs"], false);
  EXPECT_EQ(empty["filledDir"], "Brinmar \u2013 filled");
  EXPECT_TRUE(empty["ai"].contains("ready") && empty["ai"].contains("blocked"));
  EXPECT_FALSE(empty.contains("shipfill"));

  // An empty detail means that the detail is not compared, not that it must be empty.
  struct Case {
    std::string why, body, code, detail;
  };
  const std::string p = ship.string();
  const Case refused[] = {
      {"neither member", "{}", "bad_request", "folder"},
      {"not JSON", "{x", "bad_request", ""},
      {"missing path", Json{{"folder", {{"path", p + "/none"}}}}.dump(), "folder_bad", ""},
      {"a file", Json{{"folder", {{"path", p + "/note.txt"}}}}.dump(), "folder_bad",
       "not a folder"},
      {"empty path", R"({"folder":{"path":"  "}})", "folder_bad", ""},
      {"the data folder", Json{{"folder", {{"path", data}}}}.dump(), "folder_own", data},
      {"inside the data folder", Json{{"folder", {{"path", data + "/backups"}}}}.dump(),
       "folder_own", data + "/backups"},
      {"holding the data folder", Json{{"folder", {{"path", dir.path().string()}}}}.dump(),
       "folder_own", dir.path().string()},
  };
  // The folder has to exist before the loop: a missing path is answered with folder_bad, and the
  // case inside the data folder would then never reach folder_own.
  fs::create_directories(data + "/backups");
  // The link's own path lies outside the data folder, so comparing the text of the paths would not
  // catch it; the route has to follow the link.
  fs::create_directory_symlink(data, ship / "Sub" / "link");
  for (const Case& c : refused) {
    SCOPED_TRACE(c.why);
    const httplib::Response r = call("POST", "/api/folders", c.body);
    ASSERT_EQ(r.status, 400) << r.body;
    const Json e = Json::parse(r.body)["error"];
    EXPECT_EQ(e["code"], c.code);
    if (!c.detail.empty()) EXPECT_EQ(e.value("detail", ""), c.detail);
  }
  // A link to the data folder is the data folder.
  EXPECT_EQ(errCode("POST", "/api/folders", Json{{"folder", {{"path", p + "/Sub/link"}}}}.dump()),
            "folder_own");
  // Taken away again because the scans below walk this tree and connect Sub itself.
  fs::remove(ship / "Sub" / "link");

  // Quotes and a file address are cleaned; options are clamped and the name cut.
  Json ov = json("POST", "/api/folders",
                 Json{{"folder",
                       {{"path", "\"file://" + p + "/\""},
                        {"id", "mine"},
                        {"everyMin", 5000},
                        {"name", std::string(100, 'n')},
                        {"subdirs", true}}}}
                     .dump());
  ASSERT_EQ(ov["folders"].size(), 1u);
  Json f = ov["folders"][0];
  const std::string id = f["id"];
  EXPECT_NE(id, "mine");  // a new folder gets its own id
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(f["path"], p);
  // 5000 is brought down to 1440; the change of options further on shows the other end, where -3
  // becomes 0.
  EXPECT_EQ(f["everyMin"], 1440);
  EXPECT_EQ(f["name"], std::string(80, 'n'));
  EXPECT_EQ(f["created"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(f["counts"], Json::object());
  // Single quotes are stripped like the double ones above, so this is the same path again and
  // counts as a duplicate.
  EXPECT_EQ(errCode("POST", "/api/folders", Json{{"folder", {{"path", "'" + p + "'"}}}}.dump()),
            "folder_dup");

  // A scan, then a change of options keeps the entries and the last scan; a new path drops them.
  json("POST", "/api/folders/scan", Json{{"id", id}, {"wait", true}}.dump());
  // The clock moves on a day so that a created time rewritten by a later change would show: it
  // must still read 10 March after both changes below.
  setClock(*parseRFC3339("2026-03-11T12:00:00Z"));
  ov = json("POST", "/api/folders",
            Json{{"folder", {{"id", id}, {"path", p}, {"everyMin", -3}}}}.dump());
  EXPECT_EQ(ov["folders"][0]["everyMin"], 0);
  EXPECT_EQ(ov["folders"][0]["files"], 1);
  EXPECT_EQ(ov["folders"][0]["counts"].size(), 1u);
  EXPECT_EQ(ov["files"].size(), 1u);
  ov = json("POST", "/api/folders", Json{{"folder", {{"id", id}, {"path", p + "/Sub"}}}}.dump());
  EXPECT_EQ(ov["folders"][0]["files"], 0);
  // The zero time stands for a folder not yet scanned. A new path resets it together with the
  // entries, while id and created stay.
  EXPECT_EQ(ov["folders"][0]["scanned"], "0001-01-01T00:00:00Z");
  EXPECT_EQ(ov["folders"][0]["created"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(ov["files"], Json::array());

  // At most 20 folders.
  for (int i = 1; i < 20; ++i) {
    // The first folder is still connected, so these 19 fill the list to 20 and the next one is
    // refused.
    fs::create_directories(ship / std::to_string(i));
    ASSERT_FALSE(connect(ship / std::to_string(i)).empty());
  }
  fs::create_directories(ship / "21");
  EXPECT_EQ(
      errCode("POST", "/api/folders", Json{{"folder", {{"path", (ship / "21").string()}}}}.dump()),
      "folder_many");

  // Disconnecting drops the folder and its entries.
  ASSERT_TRUE(writeSync((ship / "Sub" / "a.txt").string(), "x"));
  EXPECT_EQ(
      json("POST", "/api/folders/scan", Json{{"id", id}, {"wait", true}}.dump())["files"].size(),
      1u);
  // Nineteen folders remain, none of them scanned, so the file list is empty once the entries of
  // this one are gone.
  ov = json("POST", "/api/folders", Json{{"delete", id}}.dump());
  EXPECT_EQ(ov["folders"].size(), 19u);
  EXPECT_EQ(ov["files"], Json::array());
  // The answer comes from memory, so both files are read back to see that the folder and its
  // entries are gone on disk too.
  EXPECT_EQ(readFile(data + "/folders.json").value_or("").find(id), std::string::npos);
  EXPECT_EQ(readFile(data + "/folderindex.json").value_or("").find("a.txt"), std::string::npos);

  // A folder file that cannot be written is reported, the index too when entries went.
  fs::create_directories(data + "/folders.json.tmp/x");
  // No folder has this id, but the list is written all the same, so the failing write still
  // surfaces.
  EXPECT_EQ(errCode("POST", "/api/folders", Json{{"delete", "none"}}.dump()), "write_fail");
  fs::remove_all(data + "/folders.json.tmp");
  // The delete above left 19 folders, so there is room for this one. It is scanned because the
  // index is written only when a disconnect drops entries.
  const std::string again = connect(ship / "Sub");
  json("POST", "/api/folders/scan", Json{{"id", again}, {"wait", true}}.dump());
  fs::create_directories(data + "/folderindex.json.tmp/x");
  EXPECT_EQ(errCode("POST", "/api/folders", Json{{"delete", again}}.dump()), "write_fail");
  fs::remove_all(data + "/folderindex.json.tmp");
}

// The demo folder is scanned, previewed and applied as the registers need it.
TEST_F(FolderRoutes, DemoFolderScanPreviewApply) {
  {
    // The guard sits in its own block so that this thread no longer holds app->mu when the
    // requests below need the app's data.
    std::lock_guard lock(app->mu);
    ASSERT_TRUE(seedDemo(*app));
  }
  registerDemoFolder(now());
  // The demo folder lies in the data folder and may be connected again.
  {
    const httplib::Response r = call("POST", "/api/folders",
                                     Json{{"folder",
                                           {{"id", "demo-folder"},
                                            {"path", demoFolderPath()},
                                            {"subdirs", true},
                                            {"forms", true}}}}
                                         .dump());
    EXPECT_EQ(r.status, 200) << r.body;
  }
  const Json ov = json("POST", "/api/folders/scan", R"({"id":"demo-folder","wait":true})");
  struct Want {
    std::string rel, kind, status, note;
  };
  // Later lines pick rows 0, 4, 5 and 6 by number, so a new row belongs at the end.
  const Want wants[] = {
      {"Certificates/Cargo Ship Safety Radio Certificate.pdf", "cert", "pending", ""},
      {"Port calls/Singapore/Port information - Singapore.pdf", "instructions", "info", ""},
      {"Port calls/Singapore/Pre-arrival information form.docx", "form", "pending", ""},
      {"Crew/Scan - Medical certificate J. Ozols.jpg", "scan", "needs", "scan"},
      {"Crew/Crew list - Nov 2026.xlsx", "crew", "pending", ""},
      {"Certificates/Ship certificates register.xlsx", "certs", "pending", ""},
      {"Crew/Crew documents.csv", "crewdocs", "pending", ""},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.rel);
    const Json* f = fileOf(ov, w.rel);
    ASSERT_TRUE(f);
    EXPECT_EQ((*f)["kind"], w.kind);
    EXPECT_EQ((*f)["status"], w.status);
    // A file without a note has no such member, which value() turns into the empty string used in
    // the table.
    EXPECT_EQ(f->value("note", ""), w.note);
  }
  const Json& radio = *fileOf(ov, wants[0].rel);
  EXPECT_EQ(radio["cert"]["name"], "Cargo Ship Safety Radio Certificate");
  EXPECT_EQ(radio["cert"]["number"], "SR-23-0815");
  EXPECT_EQ(radio["cert"]["expires"], "2028-01-20");
  EXPECT_EQ(radio["cert"]["issued"], "2023-01-20");
  EXPECT_EQ(radio["cert"]["endorsed"], Json({"2024-02-12", "2024-12-04", "2026-01-27"}));
  EXPECT_EQ((*fileOf(ov, wants[4].rel))["nCrew"], 19);
  EXPECT_EQ((*fileOf(ov, wants[5].rel))["nCerts"], 7);
  EXPECT_EQ((*fileOf(ov, wants[6].rel))["nDocs"], 5);

  // The preview does not need a readable body, unlike apply below, which refuses an empty key
  // list.
  const Json pv = json("POST", "/api/folders/preview", "not json");
  const Json* radioConflict = nullptr;
  // Looks for the certificate number anywhere in the conflict, so the test does not depend on how
  // the key is built. The pointer leads into pv.
  for (const Json& c : pv["conflicts"])
    if (c.dump().find("SR-23-0815") != std::string::npos) radioConflict = &c;
  ASSERT_TRUE(radioConflict) << pv["conflicts"];
  std::vector<std::string> vals;
  for (const Json& v : (*radioConflict)["values"]) vals.push_back(v["value"]);
  // The PDF scanned above says 2028-01-20, while another source gives 2027-01-20, so a choice is
  // needed before applying.
  EXPECT_EQ(vals, (std::vector<std::string>{"2027-01-20", "2028-01-20"}));
  // 31 February does not exist; such a date is listed under bad with its original text and is not
  // silently dropped.
  EXPECT_NE(pv["bad"].dump().find("31.02.2029"), std::string::npos) << pv["bad"];

  EXPECT_EQ(errCode("POST", "/api/folders/apply", R"({"keys":[]})"), "bad_request");
  Json keys = Json::array();
  for (const Json& f : pv["files"]) keys.push_back(f["key"]);
  const std::string ck = (*radioConflict)["key"];
  const Json done = json(
      "POST", "/api/folders/apply",
      Json{{"keys", keys}, {"resolved", {{ck, "2028-01-20"}, {"cert:none|expires", "2028-01-20"}}}}
          .dump());
  EXPECT_EQ(done["files"].size(), keys.size());
  const std::string dc = readFile(data + "/datecheck.json").value_or("");
  // A choice is stored as the picked value, an @, and the values it was picked from. The key that
  // matches no conflict is passed over without an error and leaves no trace in the file.
  EXPECT_NE(dc.find("\"" + ck + "\": \"2028-01-20@2027-01-20,2028-01-20\""), std::string::npos)
      << dc;
  EXPECT_EQ(dc.find("cert:none"), std::string::npos);
  // Held to the end of the test, so no request may follow. The register is checked in memory and
  // then in certs.json.
  std::lock_guard lock(app->mu);
  bool found = false;
  for (const Cert& c : crewOf(*app).certs)
    if (c.number == "SR-23-0815") {
      found = true;
      EXPECT_EQ(c.expires, "2028-01-20");
    }
  EXPECT_TRUE(found);
  EXPECT_NE(readFile(data + "/certs.json").value_or("").find("2028-01-20"), std::string::npos);
}

// The card's overview lists what the card shows of the whole list, in its order, and counts
// every file.
TEST_F(FolderRoutes, CardOverviewIsTheCardsPartOfTheWhole) {
  const std::string id = connect(ship);
  {
    std::lock_guard lock(fst.mu);
    // The length of filled goes into the name to keep the two groups of done forms apart:
    // "Filled/a.pdf" has 12 characters, giving form-done-120.pdf, while the others give
    // form-done-00.pdf. Without it they would share keys and overwrite one another.
    const auto add = [&](int n, std::string kind, std::string status, std::string filled) {
      for (int i = 0; i < n; ++i) {
        const std::string rel = fmt::format("{}-{}-{}{}.pdf", kind, status, filled.size(), i);
        fst.entries[id + "/" + rel] = std::make_shared<FEntry>(FEntry{
            .key = id + "/" + rel, .folder = id, .rel = rel, .kind = kind, .status = status,
            .filled = filled});
      }
    };
    // The amounts lie on both sides of the card's limits: 11 needs against 8 and 9 errors against
    // 6 are cut, 4 filled forms fit under 6, and the 3 done forms without a filled file are left
    // out.
    add(11, "scan", "needs", "");
    add(4, "form", "done", "Filled/a.pdf");
    add(3, "form", "done", "");
    add(9, "form", "error", "");
    add(5, "cert", "pending", "");
  }
  const Json whole = json("GET", "/api/folders"), card = json("GET", "/api/folders?files=card");
  Json want = Json::array();
  int needs = 0, done = 0, failed = 0;
  for (const Json& f : whole["files"]) {
    const bool form = f["kind"] == "form";
    // Each counter goes up only after its status has matched, so the limits run separately, and
    // taking the files in the order of the whole list gives the order the card must keep.
    if ((f["status"] == "needs" && needs++ < 8) ||
        (form && f["status"] == "done" && !f.value("filled", "").empty() && done++ < 6) ||
        (form && f["status"] == "error" && failed++ < 6))
      want.push_back(f);
  }
  EXPECT_EQ(card["files"], want);
  EXPECT_EQ(want.size(), 8u + 4 + 6);
  // The card shows 18 files, but total counts all 32 and pending all 5 waiting ones, although no
  // pending file is listed.
  EXPECT_EQ(card["total"], whole["files"].size());
  EXPECT_EQ(card["pending"], 5);
  EXPECT_EQ(card["folders"], whole["folders"]);
  EXPECT_FALSE(whole.contains("total"));
  EXPECT_EQ(errCode("GET", "/api/folders?files=all"), "bad_request");
}

TEST_F(FolderRoutes, ScanWaitedAndInTheBackground) {
  const std::string a = connect(ship), b = connect(ship / "Sub");
  EXPECT_EQ(errCode("POST", "/api/folders/scan", R"({"id":"none","wait":true})"), "folder_gone");

  // While the background task runs, another request starts nothing.
  std::promise<void> walking, release;
  std::shared_future<void> go = release.get_future().share();
  bool first = true;
  setFolderWalkHookForTest([&](FolderWalk&) {
    // Only the first walk reports and waits. A second set_value on the same promise would throw.
    if (!std::exchange(first, false)) return;
    walking.set_value();
    go.wait();
  });
  EXPECT_EQ(json("POST", "/api/folders/scan", "{}"), Json({{"started", true}}));
  // Without this wait the next request could arrive before the walk has begun.
  walking.get_future().wait();
  EXPECT_EQ(json("POST", "/api/folders/scan", Json{{"id", b}}.dump()), Json({{"running", true}}));
  EXPECT_EQ(json("GET", "/api/folders")["run"]["running"], true);
  // Must come before the join, which would otherwise wait for a walk that is itself waiting for
  // release.
  release.set_value();
  joinFolderScanTask();
  const Json ov = json("GET", "/api/folders");
  EXPECT_EQ(ov["run"]["running"], false);
  EXPECT_EQ(ov["folders"][0]["files"], 1);
  setFolderWalkHookForTest(nullptr);

  // A scan of a task's folder leaves the run marked for the task's next folder.
  {
    std::lock_guard lock(fst.mu);
    // Sets the mark of a running task by hand and scans one folder directly, so what the scan does
    // at its end can be seen without a race.
    fst.task = true;
  }
  ASSERT_TRUE(folderScan(*s, a));
  {
    std::lock_guard lock(fst.mu);
    EXPECT_TRUE(fst.run.running);
    // No task is there to clear these marks, and left set they would make the later scans look
    // like they run beside one.
    fst.task = false;
    fst.run.running = false;
  }

  // One gone folder: alone it is the error, among all it is the folder's err.
  fs::rename(ship / "Sub", ship / "Gone");
  EXPECT_EQ(errCode("POST", "/api/folders/scan", Json{{"id", b}, {"wait", true}}.dump()),
            "folder_gone");
  const Json all = json("POST", "/api/folders/scan", R"({"wait":true})");
  // Index 1 is the renamed folder, as the list keeps the order of connecting. The other folder is
  // still scanned and carries no err.
  EXPECT_EQ(all["folders"][1]["err"], "folder_gone");
  EXPECT_FALSE(all["folders"][0].contains("err"));
}

TEST_F(FolderRoutes, ManualIgnoreEntryAndFile) {
  ASSERT_TRUE(writeSync((ship / "Sub" / "pic.svg").string(), "<svg/>"));
  // Subfolders are included so that Sub/pic.svg gets an entry, which the file view needs further
  // down.
  const std::string id = connect(ship, R"("subdirs":true)");
  json("POST", "/api/folders/scan", Json{{"id", id}, {"wait", true}}.dump());
  const std::string key = id + "/note.txt";
  {
    std::lock_guard lock(app->mu);
    // Two members share an id on purpose, to pin which of them a document is assigned to.
    crewOf(*app).crew = {
        {.id = "c1", .family = "Ozols", .given = "Janis", .rank = "Chief Engineer"},
        {.id = "c1", .family = "Late", .given = "Second", .rank = "Oiler"}};
  }

  Json e = json("POST", "/api/folders/manual",
                Json{{"key", key},
                     {"type", "cert"},
                     {"cert",
                      {{"name", " Load Line "},
                       {"expires", "31.12.2027"},
                       {"permanent", true},
                       {"anniv", "14.05.2027"},
                       {"issued", "someday"},
                       {"number", std::string(70, '9')}}}}
                    .dump())["entry"];
  EXPECT_EQ(e["kind"], "cert");
  EXPECT_EQ(e["status"], "pending");
  EXPECT_EQ(e["via"], "manual");
  EXPECT_EQ(e["title"], "Load Line");
  // The whole object is compared, so what is missing counts too: the unreadable issue date is
  // dropped, and so is permanent beside an expiry. The number is cut from 70 to 60 characters, and
  // the anniversary keeps day and month under the year 2000.
  EXPECT_EQ(e["cert"], Json({{"name", "Load Line"},
                             {"number", std::string(60, '9')},
                             {"expires", "2027-12-31"},
                             {"anniv", "2000-05-14"}}));

  e = json(
      "POST", "/api/folders/manual",
      Json{{"key", key}, {"type", "crewdoc"}, {"doc", {{"crewId", "c1"}, {"expiry", "1.2.2027"}}}}
          .dump())["entry"];
  EXPECT_EQ(e["kind"], "crewdoc");
  EXPECT_EQ(e["personal"], true);
  EXPECT_EQ(e["doc"]["person"], "Second Late");  // the last member of that id
  EXPECT_EQ(e["doc"]["doc"], "other");
  // Dates are read day first, so 1.2.2027 is 1 February.
  EXPECT_EQ(e["doc"]["expiry"], "2027-02-01");
  EXPECT_EQ(e["doc"]["rank"], "Oiler");

  struct Bad {
    std::string body, code;
  };
  const Bad bad[] = {
      {Json{{"key", "x/none"}, {"type", "cert"}, {"cert", {{"name", "A"}}}}.dump(), "folder_gone"},
      {Json{{"key", key}, {"type", "cert"}, {"cert", {{"name", " "}}}}.dump(), "folder_manual"},
      {Json{{"key", key}, {"type", "cert"}}.dump(), "folder_manual"},
      {Json{{"key", key}, {"type", "crewdoc"}}.dump(), "folder_manual"},
      {Json{{"key", key}, {"type", "crewdoc"}, {"doc", {{"doc", "visa"}}}}.dump(), "folder_manual"},
  };
  for (const Bad& b : bad)
    EXPECT_EQ(errCode("POST", "/api/folders/manual", b.body), b.code) << b.body;

  // Undo does not bring back the crew document entered by hand: the entry returns as info. Its
  // size of -1 matches no real file, so it cannot pass for unchanged by size.
  e = json("POST", "/api/folders/ignore", Json{{"key", key}}.dump())["entry"];
  EXPECT_EQ(e["status"], "skip");
  EXPECT_EQ(e["note"], "ignored");
  e = json("POST", "/api/folders/ignore", Json{{"key", key}, {"undo", true}}.dump())["entry"];
  EXPECT_EQ(e["status"], "info");
  EXPECT_FALSE(e.contains("note"));
  EXPECT_EQ(e["size"], -1);
  EXPECT_EQ(errCode("POST", "/api/folders/ignore", R"({"key":"x"})"), "folder_gone");

  const Json entry = json("GET", "/api/folders/entry?key=" + key);
  EXPECT_EQ(entry["crew"][0],
            Json({{"id", "c1"}, {"name", "Janis Ozols"}, {"rank", "Chief Engineer"}}));
  EXPECT_EQ(errCode("GET", "/api/folders/entry?key=x"), "folder_gone");

  // The file view: its bytes with the type, 304 on its ETag, the sandbox for active types.
  httplib::Response r = call("GET", "/api/folders/file?key=" + key);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "Nothing to see.");
  EXPECT_EQ(r.get_header_value("Content-Disposition"), "inline");
  EXPECT_EQ(r.get_header_value("Cache-Control"), "no-store");
  {
    // A client of its own is used to send If-None-Match and Range, so it has to carry the token
    // header itself.
    httplib::Client c("127.0.0.1", listener.port());
    auto again = c.Get("/api/folders/file?key=" + key,
                       {{"X-BQX", token}, {"If-None-Match", r.get_header_value("ETag")}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    auto part = c.Get("/api/folders/file?key=" + key, {{"X-BQX", token}, {"Range", "bytes=0-6"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    // Both ends of a byte range count, so 0-6 is seven bytes.
    EXPECT_EQ(part->body, "Nothing");
  }
  r = call("GET", "/api/folders/file?key=" + id + "/Sub/pic.svg");
  EXPECT_EQ(r.status, 200);
  // An SVG can contain script, so it is sent with a sandbox policy, which the plain text file
  // above was not checked for.
  EXPECT_TRUE(r.get_header_value("Content-Security-Policy").starts_with("sandbox"));

  // Outside the folder nothing is served: a climbing name, a subfolder now a link, a big file.
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  ASSERT_TRUE(writeSync((outside / "pic.svg").string(), "secret"));
  {
    std::lock_guard lock(fst.mu);
    // The entries are planted directly, so the file route has to check the path itself and cannot
    // rely on an entry's presence in the index.
    for (const char* rel : {"../outside/pic.svg", "big.bin"})
      fst.entries[id + "/" + rel] = std::make_shared<FEntry>(
          FEntry{.key = id + "/" + rel, .folder = id, .rel = rel, .status = "info"});
  }
  // The entry for Sub/pic.svg stays from the scan, and the link now leads to an existing file of
  // that name, so only a check of the real location can refuse it.
  fs::remove_all(ship / "Sub");
  fs::create_directory_symlink(outside, ship / "Sub");
  for (const std::string& k :
       {id + "/../outside/pic.svg", id + "/Sub/pic.svg", id + "/none", std::string("x/note.txt")}) {
    r = call("GET", "/api/folders/file?key=" + k);
    EXPECT_EQ(r.status, 404) << k;
    // The body is the same for a path outside the folder, a link, an unknown file and an unknown
    // folder, so it does not tell which one it was.
    EXPECT_EQ(r.body, "404 page not found\n") << k;
  }
  {
    std::ofstream big(ship / "big.bin");
    // Seeking first makes a file of 60,000,001 bytes without writing them all. The block closes
    // the stream, so the full size is there before the request.
    big.seekp(60'000'000);
    big.put('x');
  }
  r = call("GET", "/api/folders/file?key=" + id + "/big.bin");
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(r.body, "too big\n");

  // Opening: the folder itself; its filled-forms folder before any fill is no folder.
  EXPECT_EQ(json("POST", "/api/folders/open", Json{{"id", id}}.dump())["path"], ship.string());
  const httplib::Response of =
      call("POST", "/api/folders/open", Json{{"id", id}, {"filled", true}}.dump());
  EXPECT_EQ(of.status, 400);
  EXPECT_NE(of.body.find("open_fail"), std::string::npos);
  EXPECT_EQ(errCode("POST", "/api/folders/open", R"({"id":"x"})"), "folder_gone");
}

}  // namespace
}  // namespace brinmar
