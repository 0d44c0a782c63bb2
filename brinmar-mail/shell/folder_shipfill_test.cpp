/*
 * Tests the traffic between the mail application's ship folders and the documents module, in both
 * directions. ShipFillTest serves the real module over loopback HTTP: papers of a folder go to the
 * module's ship card, card values come back into the profile, and forms found in the folder are
 * filled by the module and stored as copies. The folder state `fst` is global and guarded by
 * fst.mu, the profile and registers by app->mu, so the tests take these locks around direct
 * access. The last test sets a bare HTTP server in the module's place to check how replies turn
 * into error codes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <thread>

#include "auto/autoset.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "folders/folder_apply.h"
#include "folders/folder_demo.h"
#include "folders/folder_docx.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "platform/listener.h"
#include "platform/log.h"
#include "platform/test_dir.h"
#include "shell/served.h"
#include "shell/server.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The log lines, and a wait for one that a task of the module writes.
class LogWait {
 public:
  LogWait() {
    // The sink can be called from the threads of the server and of module tasks, so each line is
    // stored under the mutex before waiters are woken.
    setLogSink([this](std::string_view line) {
      std::lock_guard lock(mu_);
      lines_.emplace_back(line);
      cv_.notify_all();
    });
  }
  // The sink captures `this`, so it has to be taken off before the members go.
  ~LogWait() { setLogSink(nullptr); }
  bool waitFor(std::string_view part) {
    std::unique_lock lock(mu_);
    // The condition is tested before the first wait, so a line logged before the call counts as
    // well. After 60 seconds without it the result is false and the test fails instead of hanging.
    return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return has(part); });
  }
  bool seen(std::string_view part) {
    std::lock_guard lock(mu_);
    return has(part);
  }
  // Counts lines, not occurrences: a line that holds `part` twice adds one.
  size_t count(std::string_view part) {
    std::lock_guard lock(mu_);
    return size_t(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }

 private:
  // Takes no lock itself, as the mutex is not recursive: callers hold mu_, and the wait above runs
  // its condition with mu_ held.
  bool has(std::string_view part) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

// Writes a file and makes the folders above it first. A failed write is recorded as a fatal
// failure, but it only leaves this helper, and the calling test runs on.
void put(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  ASSERT_TRUE(writeSync(p.string(), bytes));
}

// The mail state over a fresh data folder with the profile of the demo ship's name, served
// with the documents module on an ephemeral loopback port, and one folder "f1" at <tmp>/ship.
class ShipFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before newApp, so that the application is created on the fresh folder.
    resetDataDirForTest((dir.path() / "data").string());
    // A fixed clock makes names built from the time predictable, such as the upload batch checked
    // further down.
    setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
    app = newApp();
    {
      std::lock_guard lock(app->mu);
      app->profile.vessel = "Northern Tern";
      app->profile.flag = "Malta";
      ASSERT_TRUE(app->save("profile.json"));
    }
    folderReset();
    fs::create_directories(ship);
    // Binding comes before the server is made because the server takes the port number, which is
    // known only once port 0 has been resolved to a free one.
    ASSERT_TRUE(listener.bind(0));
    s = std::make_unique<server>(*app, std::string(48, 'c'), listener.port(), false, "key");
    // The handler is what mounts the documents module, so s->docs can be checked only after this
    // line.
    listener.serve(servedHandler(*s, DocsRun{}));
    ASSERT_NE(s->docs, nullptr);
  }
  void TearDown() override {
    // Stopped first, so that no request is still running while the state below is taken apart.
    listener.stop();
    // One test replaces this global function; restoring it here covers an early exit from that
    // test too.
    docsHTTP = saved;
    docs::unmountForTests();
    folderReset();
    fst.loaded = false;
    setClock(Time{});
    resetDataDirForTest("");
  }
  // Kept out of SetUp because some checks need a state with no folder at all.
  void addFolder() {
    std::lock_guard lock(fst.mu);
    fst.folders.push_back(ShipFolder{.id = "f1", .path = ship.string()});
  }
  // Puts an entry into the index directly, without a scan and without looking at the disk: size
  // and time are fixed values, whatever the file holds. A second call with the same `rel` replaces
  // the entry, which the tests use to reset its status.
  void addEntry(const std::string& rel, std::string kind, std::string status = "info",
                bool personal = false) {
    std::lock_guard lock(fst.mu);
    fst.entries["f1/" + rel] = std::make_shared<FEntry>(FEntry{.key = "f1/" + rel,
                                                               .folder = "f1",
                                                               .rel = rel,
                                                               .size = 1,
                                                               .mtime = Time::fromUnix(1700000000),
                                                               .kind = std::move(kind),
                                                               .status = std::move(status),
                                                               .personal = personal});
  }
  // Returns a copy made under the lock, so the test can read it while other threads change the
  // entry. An unknown name throws from at().
  FEntry entry(const std::string& rel) {
    std::lock_guard lock(fst.mu);
    return *fst.entries.at("f1/" + rel);
  }
  httplib::Result post(const std::string& path, const std::string& body) {
    // Goes through the real listener with the server's token, as a page would; the long read
    // timeout leaves room for requests that scan or import before they answer.
    httplib::Client c("127.0.0.1", listener.port());
    c.set_read_timeout(std::chrono::seconds(60));
    return c.Post(path, {{"X-BQX", s->token}}, body, "application/json");
  }

  TestDir dir{"shipfill"};
  // Built from `dir`, so it has to stay declared after it.
  fs::path ship = dir.path() / "ship";
  std::unique_ptr<App> app;
  HttpListener listener;
  std::unique_ptr<server> s;
  DocsHTTPFn saved = docsHTTP;
  // Declared last and so destroyed first, while the other members still exist; the listener has
  // already been stopped in TearDown.
  LogWait log;
};

// Checks which entries of a folder are offered for the ship card, in what order and how many at
// most. An entry has to pass several tests: ship paper by kind or name, a supported extension, not
// personal, no error status and a readable file.
TEST_F(ShipFillTest, HandsOverShipPapersOnly) {
  addFolder();
  const std::vector<std::pair<std::string, std::string>> files = {
      {"Tonnage.jpg", "scan"},            // a ship paper by its name
      {"Tonnage.heic", "scan"},           // an extension the module is not given
      {"Passport Nordberg.pdf", "cert"},  // personal by its name, whatever its kind
      {"Crew list.xlsx", "crew"},
      {"Class certificate.pdf", "form"},
      {"IOPP.pdf", "cert"},
      {"Registry.pdf", "unknown"},
      {"Safety Radio.pdf", "cert"},
      {"Memo.pdf", "unknown"},  // no ship paper
      {"Q88.pdf", "particulars"},
      {"Gone ISSC.pdf", "cert"},  // listed, but the file vanished
  };
  for (const auto& [rel, kind] : files) {
    if (!rel.starts_with("Gone")) put(ship / rel, "x");
    addEntry(rel, kind);
  }
  // Replaces the entry added in the loop. Its kind and name would let it through, so only the
  // personal flag keeps it out.
  addEntry("Safety Radio.pdf", "cert", "info", /*personal=*/true);
  put(ship / "Load line.pdf", "x");
  // The file exists and is a certificate by kind, so only the error status can exclude it.
  addEntry("Load line.pdf", "cert", "error");

  std::vector<std::string> got;
  for (const docs::FillDoc& d : shipFillFiles()) got.push_back(d.Rel);
  // The particulars come first, and the rest follow by key: IOPP, Registry, Tonnage.
  EXPECT_THAT(got, ElementsAre("f1/Q88.pdf", "f1/IOPP.pdf", "f1/Registry.pdf", "f1/Tonnage.jpg"));
  const std::vector<docs::FillDoc> docs = shipFillFiles();
  EXPECT_EQ(docs[0].Name, "Q88.pdf");
  // The signature is made of the entry's size and modification time, here the fixed values from
  // addEntry.
  EXPECT_EQ(docs[0].Sig, "1:1700000000");
  EXPECT_EQ(docs[0].Data, "x");

  {
    std::lock_guard lock(fst.mu);
    fst.entries.clear();
  }
  // Makes 100 files numbered downwards, from 099 at i = 0 to 000 at i = 99, so the order of adding
  // cannot pass for the sorted one. Each tenth is a Q88, giving 009, 019 and so on up to 099: ten
  // Q88 and 90 IOPP files. All have the kind "cert", so the Q88 files can come first only by their
  // name.
  for (int i = 0; i < 100; ++i) {
    const std::string rel = fmt::format("Certs/{:03} {}.pdf", 99 - i, i % 10 ? "IOPP" : "Q88");
    put(ship / rel, "x");
    addEntry(rel, "cert");
  }
  const std::vector<docs::FillDoc> many = shipFillFiles();
  // The list stops at 80, which is ten Q88 files and 70 of the others. Numbers 000 to 069 hold 63
  // IOPP files, nine in each ten, and seven more end at 076.
  ASSERT_EQ(many.size(), 80u);
  EXPECT_EQ(many[0].Rel, "f1/Certs/009 Q88.pdf");  // particulars first, by key
  EXPECT_EQ(many[9].Rel, "f1/Certs/099 Q88.pdf");
  EXPECT_EQ(many[10].Rel, "f1/Certs/000 IOPP.pdf");
  EXPECT_EQ(many[79].Rel, "f1/Certs/076 IOPP.pdf");  // the 70th of the others

  {
    std::lock_guard lock(fst.mu);
    // The entries stay in the index; without their folder none of them may be handed over.
    fst.folders.clear();
  }
  EXPECT_THAT(shipFillFiles(), IsEmpty());
}

// Follows one ship through both directions: folder to card by the import route, then card to
// profile by the set route. The log is the witness for how often an import ran, as its result
// alone would not show a needless repeat.
TEST_F(ShipFillTest, FromFolderAndCardThroughTheModule) {
  auto none = post("/docs/api/ship/fromfolder", "{}");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 400);
  EXPECT_THAT(none->body, HasSubstr("\"no_folder\""));

  // The scan of a folder never scanned runs first; then the import exists and later scans
  // that change something renew it.
  addFolder();
  put(ship / "Q88.txt", "Ship particulars questionnaire of the vessel");
  auto first = post("/docs/api/ship/fromfolder", "{}");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200) << first->body;
  EXPECT_TRUE(log.seen("folders: " + ship.string() + " scanned: 1 files, 1 new or changed"));
  // The request scans the folder and then imports. One line, not two, shows that the scan did not
  // start an import of its own: no earlier import existed to renew.
  EXPECT_EQ(log.count("folders: ship file from folder: 1 files"), 1u);  // not after the scan
  EXPECT_TRUE(s->docs->ShipFillInfo().second);
  ASSERT_TRUE(folderScan(*s, "f1"));  // nothing changed: the import is left alone
  put(ship / "Q88.txt", "Ship particulars questionnaire, second issue of 2026");  // new size
  // This scan finds a changed file while an import exists, so it renews the import and the count
  // goes to two.
  ASSERT_TRUE(folderScan(*s, "f1"));
  EXPECT_EQ(log.count("folders: ship file from folder: 1 files"), 2u);

  struct Case {
    std::string key, v, wantVessel, wantFlag;
    bool logged;
  };
  const Case cases[] = {
      {"vessel.name", "NORTHERN  TERN", "NORTHERN TERN", "Malta", true},  // case taken, blanks one
      {"vessel.flag", "MALTA", "NORTHERN TERN", "Malta", false},          // only its case differs
      {"vessel.flag", " Panama ", "NORTHERN TERN", "Panama", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.v);
    auto r = post("/docs/api/ship/set", Json{{"key", c.key}, {"v", c.v}}.dump());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
  }
  // The profile is updated by a task that may finish after the HTTP reply, so the test waits for
  // the line of the last change; the vessel's line must have been logged by then.
  ASSERT_TRUE(log.waitFor("ship file → profile: flag updated"));
  EXPECT_TRUE(log.seen("ship file → profile: vessel updated"));
  {
    // The log line alone does not show that profile.json is written. Getting the mutex once does,
    // so the read below sees the saved profile.
    std::lock_guard lock(app->mu);  // held by the sync through its save
  }
  auto profile = jsonParse(readFile(dataDir() + "/profile.json").value_or(""));
  ASSERT_TRUE(profile);
  EXPECT_EQ((*profile)["vessel"], "NORTHERN TERN");
  EXPECT_EQ((*profile)["flag"], "Panama");

  // An empty value or an unknown key changes nothing; called as the module calls it.
  cardSync(*s, "vessel.name", "  ");
  cardSync(*s, "vessel.gt", "28450");
  // The surrounding blanks are removed, so both the profile and the set-up record hold "K.
  // Nordberg".
  cardSync(*s, "master.name", " K. Nordberg ");
  std::lock_guard lock(app->mu);
  EXPECT_EQ(app->profile.vessel, "NORTHERN TERN");
  EXPECT_EQ(app->profile.master, "K. Nordberg");
  // The set-up record is kept under the profile's own key.
  const AutoRec& rec = autod(*app).fields.at("master");
  EXPECT_EQ(rec.value, "K. Nordberg");
  EXPECT_EQ(rec.source, "shipfile");
  EXPECT_FALSE(autod(*app).fields.contains("master.name"));
}

// Three sources disagree about the crew: the register has one member, the ship page's own list has
// one and the folder's crew list brings two new ones. The form must show the register after the
// apply, which is 1 + 2 = 3, so registers have to be written before forms are filled, and the
// page's list must not win.
TEST_F(ShipFillTest, FormsOfAnApplyTakeTheRegistersItWrote) {
  addFolder();
  {
    std::lock_guard lock(app->mu);
    crewOf(*app).crew = {
        CrewMember{.id = "m1", .family = "Nordberg", .given = "Karl", .rank = "Master"}};
    ASSERT_TRUE(app->save("crew.json"));
  }
  // The ship page holds a list of its own, typed there before the apply.
  auto own = post("/docs/api/ship/table",
                  R"({"kind":"crew","rows":[{"family":"Nordberg","given":"Karl"}]})");
  ASSERT_TRUE(own);
  ASSERT_EQ(own->status, 200) << own->body;

  addEntry("Crew.xlsx", "crew", "pending");
  {
    std::lock_guard lock(fst.mu);
    // Sets the parsed crew on the entry directly, so no spreadsheet is needed on disk for this
    // test.
    fst.entries["f1/Crew.xlsx"]->crew = {
        CrewMember{.family = "Lind", .given = "Eva", .rank = "Cook"},
        CrewMember{.family = "Sato", .given = "Ken", .rank = "AB"}};
  }
  put(ship / "Arrival.docx", demoFormDocx("ARRIVAL", {"Name of vessel", "Number of crew"}));
  addEntry("Arrival.docx", "form", "pending");

  ASSERT_TRUE(folderApply(*s, "f1", std::nullopt, {}));
  auto crew = jsonParse(readFile(dataDir() + "/crew.json").value_or(""));
  ASSERT_TRUE(crew);
  EXPECT_EQ(crew->size(), 3u);
  const FEntry e = entry("Arrival.docx");
  // The note is printed on failure because it holds the code of the reason.
  ASSERT_EQ(e.status, "done") << e.note;
  auto filled = readFile((ship / e.filled).string());
  ASSERT_TRUE(filled);
  auto doc = readDocx(*filled);
  ASSERT_TRUE(doc);
  std::map<std::string, std::string> rows;
  // Collects the two-cell rows as label and value; rows of another width are headings or layout
  // and are passed over.
  for (const docxTable& t : doc->Tables)
    for (const auto& r : t)
      if (r.size() == 2) rows[r[0]] = r[1];
  EXPECT_EQ(rows["Number of crew"], "3");
  // The profile holds "Northern Tern"; the filled form carries the name in capitals.
  EXPECT_EQ(rows["Name of vessel"], "NORTHERN TERN");
}

// Takes a form from the module's own test data through fillForm, first with the real module and
// then with replies made up for each failure. The status is "filling" before each call, and
// fillForm is expected to end it with "done" or with "error" and a code in the note.
TEST_F(ShipFillTest, FillsAFormIntoTheFilledFolderBesideIt) {
  addFolder();
  auto form =
      readFile(std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/forms/testdata/arrival_form.docx");
  ASSERT_TRUE(form);
  put(ship / "Sub/Arrival.docx", *form);
  addEntry("Sub/Arrival.docx", "form", "filling");

  fillForm(*s, "f1/Sub/Arrival.docx");
  FEntry e = entry("Sub/Arrival.docx");
  ASSERT_EQ(e.status, "done") << e.note;
  EXPECT_EQ(e.note, "");
  ASSERT_TRUE(e.fill);
  EXPECT_GT(e.fill->total, 0);
  EXPECT_EQ(e.fill->format, "docx");
  EXPECT_TRUE(e.applied);
  // The target folder is made beside the form, inside Sub, and not at the top of the ship folder.
  ASSERT_TRUE(e.filled.starts_with("Sub/Brinmar – filled/")) << e.filled;
  auto copy = readFile((ship / e.filled).string());
  ASSERT_TRUE(copy);
  auto text = readDocx(*copy);
  ASSERT_TRUE(text);
  EXPECT_THAT(text->Text, HasSubstr("Name of vessel: NORTHERN TERN"));
  auto index = readFile(dataDir() + "/folderindex.json");
  ASSERT_TRUE(index);
  // The result has to be in the saved index as well as in memory, or a restart would forget it.
  EXPECT_THAT(*index, HasSubstr("\"status\": \"done\""));

  // Filling the same form again must not overwrite the first copy, which the user may have edited:
  // the new one gets " (2)" before its extension.
  fillForm(*s, "f1/Sub/Arrival.docx");
  const std::string second = entry("Sub/Arrival.docx").filled;
  EXPECT_EQ(fs::path(second).stem().string(), fs::path(e.filled).stem().string() + " (2)");
  EXPECT_EQ(fs::path(second).extension(), ".docx");

  // Failures, each recorded on the entry with nothing written beside the form.
  struct Case {
    std::string name, upload;
    std::string note;
  };
  // An empty "docs" list, or a document with no place to fill, gives "docs_noform" unless an error
  // carries a reason. An error with an empty code is passed over, so in the "refused" row the
  // second one decides.
  const Case cases[] = {
      {"no place", R"({"docs":[{"id":"d1","format":"docx","counts":{"Total":0}}]})", "docs_noform"},
      {"no doc, no reason", R"({"docs":[],"errors":[{"name":"a","code":""}]})", "docs_noform"},
      {"refused", R"({"docs":[],"errors":[{"name":"a","code":""},{"code":"unsupported"}]})",
       "docs_cant"},
      {"too big", R"({"docs":[],"errors":[{"code":"too_big"}]})", "docs_too_big"},
      {"no JSON", "<html>", "docs_fail"},
  };
  put(ship / "Other.docx", *form);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> paths;
    std::string upload;
    // Replaces the call to the module and notes each path. The failing mail import must not stop
    // the work, so the upload is still expected after it. The lambda refers to variables of this
    // round of the loop, which is why it is set anew each time and taken off after the loop.
    docsHTTP = [&](RouteCtx&, std::string_view, std::string_view path, std::string_view type,
                   std::string_view body) -> Result<std::string> {
      paths.emplace_back(path);
      if (path == "/api/upload") upload = std::string(type) + "\n" + std::string(body);
      if (path == "/api/upload") return c.upload;
      if (path == "/api/mail/import") return fail("docs_off");  // ignored
      return std::string(R"({"results":[]})");
    };
    // The round before left the entry at "error", so it is put back to "filling" with no note.
    addEntry("Other.docx", "form", "filling");
    fillForm(*s, "f1/Other.docx");
    EXPECT_EQ(entry("Other.docx").status, "error");
    EXPECT_EQ(entry("Other.docx").note, c.note);
    EXPECT_FALSE(entry("Other.docx").fill);
    EXPECT_EQ(entry("Other.docx").filled, "");
    // The work ends at the upload reply: no fill or download may be asked for after a failure.
    EXPECT_THAT(paths, ElementsAre("/api/mail/import", "/api/upload"));
    // The batch name is built from the fixed clock, 2026-03-10 at 12:00:00.
    EXPECT_THAT(upload, HasSubstr("name=\"batch\"\r\n\r\nfolder-20260310-120000\r\n"));
    EXPECT_THAT(upload, HasSubstr("name=\"files\"; filename=\"Other.docx\""));
    EXPECT_TRUE(upload.starts_with("multipart/form-data; boundary="));
  }
  // The earlier successful copies went below Sub, so a folder at this level could come only from
  // one of the failures.
  EXPECT_FALSE(fs::exists(ship / "Brinmar – filled"));
  // The real function has to be back here, so that filling succeeds and writing the copy is the
  // step that fails.
  docsHTTP = saved;

  // The copy cannot be written: a file where the folder would go.
  put(ship / "Brinmar – filled", "in the way");
  addEntry("Other.docx", "form", "filling");
  fillForm(*s, "f1/Other.docx");
  EXPECT_EQ(entry("Other.docx").note, "write_fail");
  addEntry("Missing.docx", "form", "filling");
  // This entry has no file on disk, so the form itself cannot be read.
  fillForm(*s, "f1/Missing.docx");
  EXPECT_EQ(entry("Missing.docx").note, "read_fail");
  {
    std::lock_guard lock(fst.mu);
    fst.folders.clear();
  }
  addEntry("Other.docx", "form", "filling");
  fillForm(*s, "f1/Other.docx");
  EXPECT_EQ(entry("Other.docx").status, "filling");  // its folder went: nothing recorded
}

// Runs docsHTTP against a small server that gives each shape of reply once, and checks the code
// and detail made of it. A coded error gets the prefix "docs_" and keeps its detail; a reply
// without a code becomes "docs_fail" with the HTTP status as detail.
TEST(DocsHTTP, RepliesBecomeCodes) {
  httplib::Server fake;
  fake.Post("/docs/api/a", [](const httplib::Request& req, httplib::Response& res) {
    // Succeeds only with the server's token in the header, so the first call also proves that
    // docsHTTP sends it.
    res.status = req.get_header_value("X-BQX") == std::string(48, 'c') ? 200 : 403;
    res.set_content("{\"ok\":true}", "application/json");
  });
  fake.Post("/docs/api/coded", [](const httplib::Request&, httplib::Response& res) {
    res.status = 400;
    // The two coded handlers differ in shape: here the code and detail lie inside an "error"
    // object, in the next one "error" is the code itself and the detail stands beside it.
    res.set_content(R"({"error":{"code":"too_big","detail":"128 MiB"}})", "application/json");
  });
  fake.Post("/docs/api/flat", [](const httplib::Request&, httplib::Response& res) {
    res.status = 409;
    res.set_content(R"({"error":"busy","detail":"later"})", "application/json");
  });
  fake.Post("/docs/api/plain", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("internal failure", "text/plain");
  });
  const int port = fake.bind_to_any_port("127.0.0.1");
  std::thread t([&] { fake.listen_after_bind(); });
  // Bound already: a call before the accept loop runs waits in the backlog.
  auto app = newBlankApp();
  server s(*app, std::string(48, 'c'), port, false, "key");

  struct Case {
    std::string path, code, detail;
  };
  const Case cases[] = {
      {"/api/coded", "docs_too_big", "128 MiB"},
      {"/api/flat", "docs_busy", "later"},
      {"/api/plain", "docs_fail", "500"},
      {"/api/missing", "docs_fail", "404"},
  };
  auto ok = docsHTTP(s, "POST", "/api/a", "application/json", "{}");
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(*ok, "{\"ok\":true}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = docsHTTP(s, "POST", c.path, "application/json", "{}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, c.code);
    EXPECT_EQ(r.error().detail, c.detail);
  }
  // Stopping ends the accept loop, without which the join would not return. Afterwards nothing
  // listens on the port, and the next call must report "docs_off" and not "docs_fail".
  fake.stop();
  t.join();
  auto off = docsHTTP(s, "POST", "/api/a", "application/json", "{}");
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().code, "docs_off");

  // This server had no module mounted, so docsFill has nothing to call and gives the same code as
  // an unreachable module.
  auto noModule = docsFill(s, "a.docx", "x");
  ASSERT_FALSE(noModule);
  EXPECT_EQ(noModule.error().code, "docs_off");
}

}  // namespace
}  // namespace brinmar
