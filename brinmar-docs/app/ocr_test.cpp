/*
 * Follows a scan's recognition result from the stored file through state, queue and leases to the
 * document analysed again, and then over the HTTP routes. Most tests put scans into the app with
 * one helper and either write ocr.json by hand or store a result through ocrApply. Where the age
 * of a result or a lease matters, the time is passed in, so nothing has to sleep. Changes made
 * while ocrApply works without the lock are played by its hook, which is shared by the whole
 * process and has to be cleared after use.
 */
#include "app/ocr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <mutex>

#include "app/seams.h"
#include "app/store.h"
#include "app/testdoc.h"
#include "pdf/ocrscan.h"
#include "pdf/testpdf.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Fixture that puts scans into the app without an upload. The documents live in a.docs, and
// ocrApply assigns its outcome into the same element, so a reference from `scan` shows the new
// state after an apply.
class OCR : public DocTest {
 protected:
  // A scanned A4 page taken `minutesAgo` before the clock, analysed as intake leaves it.
  Doc& scan(const std::string& name, int minutesAgo) {
    Doc d{.id = newID(), .name = name, .ext = ".pdf"};
    d.added = now().add(-std::chrono::minutes(minutesAgo));
    writeText(*origPath(d), makePDF({.contents = {kCover90}}));
    // std::move is only a cast here: d.id is still read as the key before the assignment empties
    // d.
    Doc& kept = a.docs[d.id] = std::move(d);
    analyse(a, kept, "");
    EXPECT_EQ(kept.format, "scan");
    return kept;
  }
  // Bypasses ocrApply, so `at` and `tries` stay exactly as written, and text that is not JSON can
  // be stored too.
  void store(const Doc& d, const std::string& json) { writeText(*ocrPath(d.id), json); }
  std::vector<std::string> queueIds(
      std::chrono::system_clock::time_point at = std::chrono::system_clock::now()) {
    std::vector<std::string> out;
    for (const Doc* d : ocrQueue(a, at)) out.push_back(d->id);
    return out;
  }
};

TEST_F(OCR, StateFollowsTheStoredResultAndTheRetryRule) {
  Doc& d = scan("Scan.pdf", 0);
  EXPECT_EQ(ocrStateOf(d), "wait");  // nothing stored
  struct Case {
    std::string json;
    int minutesLater;  // the clock moved on after storing at 10:00
    int secondsLater;
    std::string want;
  };
  // An error is retried only when it is more than an hour old and has fewer than 3 tries. Exactly
  // 60 minutes is therefore still "fail", and one second more gives "wait". Without an error
  // neither age nor tries count, so 7 tries are still "done".
  const Case cases[] = {
      {"not json", 0, 0, "wait"},
      {R"({"at":"2025-03-14T10:00:00Z","pages":[],"tries":2})", 0, 0, "done"},
      {R"({"at":"2025-03-14T10:00:00Z","pages":[],"tries":7})", 300, 0, "done"},
      {R"({"at":"2025-03-14T10:00:00Z","pages":[],"err":"x","tries":1})", 0, 0, "fail"},
      {R"({"at":"2025-03-14T10:00:00Z","pages":[],"err":"x","tries":1})", 60, 0, "fail"},
      {R"({"at":"2025-03-14T10:00:00Z","pages":[],"err":"x","tries":2})", 60, 1, "wait"},
      {R"({"at":"2025-03-14T10:00:00Z","pages":[],"err":"x","tries":3})", 600, 0, "fail"},
  };
  // The wall clock ages a result: a module clock standing still (demo, sample mode) changes
  // nothing.
  setClock(Time::fromCivil(2025, 3, 14, 10, 0));
  for (const Case& c : cases) {
    store(d, c.json);
    // The minutes may run past 59: 10:00 with 300 minutes means 15:00. The cast brings the time to
    // the tick of the system clock.
    const auto at = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            Time::fromCivil(2025, 3, 14, 10, c.minutesLater, c.secondsLater)
                .utc.time_since_epoch()));
    EXPECT_EQ(ocrStateOf(d, at), c.want) << c.json << " +" << c.minutesLater;
    EXPECT_EQ(queueIds(at).size(), c.want == "wait" ? 1u : 0u) << c.json;
  }
  EXPECT_EQ(ocrStateOf(d), "fail");  // the third failure stays
  store(d, R"({"at":"2025-03-14T10:00:00Z","pages":[],"err":"x","tries":1})");
  EXPECT_EQ(ocrStateOf(d), "wait");  // long ago by the wall clock, though not by the module's
  // The format is looked at before the file, so the stored error no longer matters.
  d.format = "pdf-flat";
  EXPECT_EQ(ocrStateOf(d), "");
}

TEST_F(OCR, LeasesHandOutEachScanOnceAndAnswerBusyForALeasedOne) {
  Doc& older = scan("Older.pdf", 10);
  Doc& newer = scan("Newer.pdf", 5);
  Doc& done = scan("Done.pdf", 1);
  store(done, R"({"at":"2025-03-14T10:00:00Z","pages":[]})");
  // The document list puts the latest added first, so 5 minutes ago comes before 10. The scan with
  // a result is left out.
  EXPECT_EQ(queueIds(), (std::vector<std::string>{newer.id, older.id}));
  EXPECT_EQ(ocrQueueCount(a), 2);

  // One fixed start makes the leases exact: the newer scan is held until t0+240 s, the older one
  // until t0+241 s.
  const auto t0 = std::chrono::system_clock::now();
  EXPECT_EQ(ocrNext(a, "", t0).doc, &newer);
  EXPECT_EQ(ocrNext(a, "", t0 + seconds(1)).doc, &older);
  struct Case {
    std::string id;
    int at;
    Doc* doc;
    bool busy;
  };
  // The order of the rows matters, as each call may take a lease. At 239 s the newer scan is still
  // held; at 240 s its end is no longer later than the time asked for, so it is leased again until
  // 480 s. At 300 s it is skipped, and the older one, free since 241 s, is handed out.
  const Case cases[] = {
      {"", 2, nullptr, false},                                         // no free work
      {newer.id, 239, nullptr, true},                                  // leased to the other runner
      {done.id, 2, nullptr, false},                                    // not waiting
      {"nope", 2, nullptr, false},    {newer.id, 240, &newer, false},  // the lease ran out
      {"", 300, &older, false},
  };
  for (const Case& c : cases) {
    const OCRJob j = ocrNext(a, c.id, t0 + seconds(c.at));
    EXPECT_EQ(j.doc, c.doc) << c.id << " " << c.at;
    EXPECT_EQ(j.busy, c.busy) << c.id << " " << c.at;
  }
}

TEST_F(OCR, ApplyStoresCountsTriesAnalysesAndAudits) {
  Doc& d = scan("Scan.pdf", 0);
  const auto t0 = std::chrono::system_clock::now();
  // Takes the lease that the last call of this test must find released, well within its 240 s.
  ASSERT_EQ(ocrNext(a, d.id, t0).doc, &d);

  // `at` is left unset so that storing has to stamp it.
  OCRResult r;
  r.pages = {OCRPage{.page = 1, .w = 595, .h = 842, .dpi = 200, .tsv = "level"},
             OCRPage{.page = 2, .w = 595, .h = 842, .lang = "rus+eng"}};
  auto n = ocrApply(a, d.id, r);
  ASSERT_TRUE(n) << n.error().text();
  EXPECT_EQ(n->fields, 0);
  EXPECT_EQ(n->tables, 0);
  struct stat st {};
  ASSERT_EQ(::stat(ocrPath(d.id)->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::optional<OCRResult> got = loadOCR(d.id);
  ASSERT_TRUE(got);
  const Time wall = Time::fromSys(std::chrono::system_clock::now());
  EXPECT_LE(wall.sub(got->at), std::chrono::minutes(5));  // stamped by the wall clock
  EXPECT_GE(wall.sub(got->at), std::chrono::seconds(0));
  EXPECT_EQ(got->tries, 1);
  ASSERT_EQ(got->pages.size(), 2u);
  EXPECT_EQ(got->pages[0].tsv, "level");
  EXPECT_EQ(ocrStateOf(d), "done");
  EXPECT_EQ(d.audit.back().action, "ocr");
  // The language comes from the first page alone. It has none, so "eng" is written although the
  // second page says "rus+eng".
  EXPECT_EQ(d.audit.back().note, "OCR (local, Tesseract eng): 2 pages, 0 fields, 0 tables");

  // A failure counts on, comes first among the warnings, and is saved with the document.
  auto failed = ocrApply(
      a, d.id, OCRResult{.at = Time::fromCivil(2025, 3, 14, 12, 0), .err = "render failed"});
  ASSERT_TRUE(failed);
  // The new result replaces the old one, but its count goes on from it: 1 stored and 1 more make
  // 2. A time that was set is kept, not stamped over.
  EXPECT_EQ(loadOCR(d.id)->tries, 2);
  EXPECT_EQ(loadOCR(d.id)->at, Time::fromCivil(2025, 3, 14, 12, 0));
  EXPECT_EQ(d.warn.front(), "ocr_fail");
  EXPECT_EQ(d.audit.back().note, "OCR failed: render failed");
  // The time is given because by the real clock this error is more than an hour old and would be
  // "wait", which the lease check at the end relies on.
  EXPECT_EQ(ocrStateOf(d, std::chrono::system_clock::from_time_t(1741953600)), "fail");
  Doc saved;
  ASSERT_TRUE(loadJSON("docs/" + d.id + ".json", saved));
  ASSERT_FALSE(saved.warn.empty());
  EXPECT_EQ(saved.warn.front(), "ocr_fail");

  // The lease is gone with the stored result: once waiting again, the scan is handed out.
  EXPECT_EQ(ocrNext(a, d.id, t0 + seconds(1)).doc, &d);
}

TEST_F(OCR, ApplyRefusesOtherDocumentsAndKeepsTheDocumentWhenItCannotStore) {
  Doc& d = scan("Scan.pdf", 0);
  Doc& form = take("arrival_form.docx", "Arrival form.docx");
  // The format is checked before anything is written, so a refused document gets no ocr.json.
  EXPECT_EQ(ocrApply(a, form.id, OCRResult{}).error().code, "not_scan");
  EXPECT_FALSE(fs::exists(*ocrPath(form.id)));

  // A folder in the result's place: the new file cannot be renamed over it.
  fs::create_directories(*ocrPath(d.id));
  const auto entries = [&] {
    const fs::path dir = fs::path(*ocrPath(d.id)).parent_path();
    return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  };
  // Counted after the blocking folder was made, so that only a leftover of the failed write could
  // change the number.
  const auto was = entries();
  const Json before = d;
  auto n = ocrApply(a, d.id, OCRResult{.err = "x"});
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().code, "write_fail");
  // Storing comes before the analysis, so a failed write returns before the record in a.docs is
  // touched.
  EXPECT_EQ(Json(d), before);
  // A folder cannot be read as a result, so the scan still counts as having none.
  EXPECT_EQ(ocrStateOf(d), "wait");
  EXPECT_EQ(entries(), was);  // no temporary file left behind
}

// What Debian's tesseract reads from the fixture form (pdf/testdata/ocr), as page 1 of an A4 scan.
OCRResult formResult() {
  // The path starts from the source folder, so the working directory does not matter. If the file
  // cannot be read, the test is marked failed and goes on with empty text.
  auto tsv = readFile(std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/pdf/testdata/ocr/form.tsv");
  EXPECT_TRUE(tsv);
  // `tf` turns the y axis over: y becomes 842 - y, so the top of the page, y = 842, lands on 0.
  return OCRResult{.pages = {OCRPage{.page = 1,
                                     .w = 595,
                                     .h = 842,
                                     .dpi = 290,
                                     .tf = {1, 0, 0, -1, 0, 842},
                                     .tsv = tsv ? *tsv : "",
                                     .lang = "eng"}}};
}

std::string valueOf(const Doc& d, std::string_view label) {
  for (const Field& f : d.fields)
    if (f.label == label) return f.value;
  // Tells a missing field from one that is there with an empty value.
  return "(none)";
}

TEST_F(OCR, ApplyPutsTheOutcomeBackOnlyIntoTheRecordAsItWasCopied) {
  // `change` runs under a.mu each time the outcome was worked out without it (the n-th time).
  struct Case {
    std::string name;
    std::function<void(App&, Doc&, int n)> change;
    int works;          // times the outcome was worked out without the lock
    std::string batch;  // the record's batch after the apply
    std::string ship;   // the ship's name the form was filled with
  };
  // ocrApply compares the record and fillVer with its copies after each round without the lock. In
  // the last row rounds 1 to 3 each find a new batch; the fourth runs under the lock and does not
  // call the hook, so the count stays at 3 and "moved 3" survives.
  const Case cases[] = {
      {"nothing changes", [](App&, Doc&, int) {}, 1, "b1", "NORDIC STAR"},
      {"the record changes once",
       [](App&, Doc& d, int n) {
         if (n == 1) d.batch = "moved";
       },
       2, "moved", "NORDIC STAR"},
      {"what matching reads changes once",
       [](App& a, Doc&, int n) {
         if (n > 1) return;
         // The record itself stays the same here, so only the raised fillVer tells ocrApply that
         // its copy of the ship's data is old. Without it the form would keep "NORDIC STAR".
         a.ship.Set("vessel.name", "POLAR DAWN", "manual");
         ++a.fillVer;
       },
       2, "b1", "POLAR DAWN"},
      // After the third change the outcome is worked out under the lock.
      {"the record changes every time",
       [](App&, Doc& d, int n) { d.batch = "moved " + std::to_string(n); }, 3, "moved 3",
       "NORDIC STAR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc& d = scan("Scan.pdf", 0);
    d.batch = "b1";
    int works = 0;
    // The hook may lock a.mu because ocrApply calls it before taking the lock again.
    setOCRApplyHookForTest([&] {
      std::lock_guard lock(a.mu);  // another request, between the holds of the apply
      c.change(a, a.docs.at(d.id), ++works);
    });
    auto n = ocrApply(a, d.id, formResult());
    // The hook holds references to locals of this loop, so it is cleared before the first ASSERT
    // that could leave the test.
    setOCRApplyHookForTest(nullptr);
    ASSERT_TRUE(n) << n.error().text();
    EXPECT_EQ(works, c.works);
    EXPECT_EQ(d.batch, c.batch);
    EXPECT_EQ(valueOf(d, "Ship's name"), c.ship);
    EXPECT_EQ(valueOf(d, "IMO number"), "9312345");
    EXPECT_EQ(n->fields, int(d.fields.size()));
    EXPECT_EQ(d.warn, (std::vector<std::string>{"ocr"}));
    EXPECT_EQ(d.tables.size(), 1u);  // the crew list
    Doc saved;  // the record on disk is the one in memory
    ASSERT_TRUE(loadJSON("docs/" + d.id + ".json", saved));
    EXPECT_EQ(Json(saved), Json(d));
    ASSERT_TRUE(a.lays.contains(d.id));
    // The kept layout must be the one built from the recognised pages, not the plain PDF layout.
    EXPECT_NE(dynamic_cast<const scanLayout*>(a.lays.at(d.id).get()), nullptr);
    // Undoes the ship change of a case, so the next one starts from the same name; fillVer goes up
    // with it as for any such change.
    a.ship.Set("vessel.name", "NORDIC STAR", "manual");
    ++a.fillVer;
    deleteDoc(a, d.id);
  }
}

TEST_F(OCR, ApplyToAScanDeletedMeanwhileLeavesNothingBehind) {
  Doc& d = scan("Scan.pdf", 0);
  // Copied, because deleting the document ends the record that d refers to. The folder's path is
  // worked out beforehand for the same reason.
  const std::string id = d.id;
  const fs::path dir = fs::path(*ocrPath(id)).parent_path();
  setOCRApplyHookForTest([&] {
    std::lock_guard lock(a.mu);
    deleteDoc(a, id);
  });
  auto n = ocrApply(a, id, formResult());
  setOCRApplyHookForTest(nullptr);
  ASSERT_FALSE(n);
  // ocr.json was written before the hook ran. Back under the lock ocrApply no longer finds the id,
  // removes the folder and gives this error.
  EXPECT_EQ(n.error().code, "doc_gone");
  EXPECT_FALSE(a.docs.contains(id));
  EXPECT_FALSE(a.lays.contains(id));
  EXPECT_FALSE(fs::exists(dir));  // the result written meanwhile went with the folder
  // This time the id is missing at the first lookup, before anything is stored.
  EXPECT_EQ(ocrApply(a, id, formResult()).error().code, "doc_gone");
}

TEST(OCRRecords, JSONLeavesOutEmptyMembers) {
  OCRResult r{.at = Time::fromCivil(2025, 3, 14, 10, 0),
              .pages = {OCRPage{.page = 1, .w = 595.5, .tf = {1, 0, 0, -1, 0, 842}}}};
  // Compared as text, so the order of the members counts as well. `h`, `dpi` and `tsv` are written
  // even when zero or empty, unlike the members that are left out.
  EXPECT_EQ(jsonText(Json(r)),
            R"({"at":"2025-03-14T10:00:00Z","pages":[{"page":1,"w":595.5,"h":0,"dpi":0,)"
            R"("tf":[1,0,0,-1,0,842],"tsv":""}]})");
  r.err = "empty";
  r.tries = 2;
  r.pages[0].boxes = {{1.5, 2, 10, 10}};
  r.pages[0].lang = "eng";
  r.pages[0].conf = 88.5;
  r.pages[0].ms = 1200;
  const Json j = r;
  EXPECT_EQ(j["err"], "empty");
  EXPECT_EQ(j["tries"], 2);
  EXPECT_EQ(j["pages"][0]["boxes"][0][0], 1.5);
  const OCRResult back = j.get<OCRResult>();
  // Compared as JSON, since the record types declare no equality.
  EXPECT_EQ(Json(back), j);
}

// The runner's routes over one handler.
class OCRRoutes : public OCR {
 protected:
  // This override replaces the fixture's own SetUp, so that one has to be called first.
  void SetUp() override {
    OCR::SetUp();
    first = &scan("First.pdf", 10);
    second = &scan("Second.pdf", 5);
    srv = std::make_unique<server>(std::move(owned));
    srv->token = "tok";
    h = srv->handler();
  }
  // Also sends results, when a body is given. With a status other than 200 the test fails and a
  // null value comes back in place of the body.
  Json get(const std::string& path, std::string body = {}) {
    httplib::Response res = call(h, path, std::move(body));
    EXPECT_EQ(res.status, 200) << path << ": " << res.body;
    return res.status == 200 ? Json::parse(res.body) : Json();
  }

  Doc* first = nullptr;
  Doc* second = nullptr;
  std::unique_ptr<server> srv;
  // Declared after srv and so destroyed before the server it was made from.
  Handler h;
};

TEST_F(OCRRoutes, QueueAndNextHandOutDifferentScans) {
  EXPECT_EQ(get("/api/ocr/queue"),
            Json::parse(R"([{"id":")" + second->id + R"(","name":"Second.pdf"},{"id":")" +
                        first->id + R"(","name":"First.pdf"}])"));
  const Json one = get("/api/ocr/next");
  const Json two = get("/api/ocr/next");
  EXPECT_EQ(one, Json({{"id", second->id}, {"name", "Second.pdf"}, {"pages", 1}}));
  EXPECT_EQ(two["id"], first->id);
  // Without an id leased scans are passed over, and having no free work is not "busy". Only a
  // question for one leased scan is answered with true.
  EXPECT_EQ(get("/api/ocr/next"), Json({{"busy", false}}));
  EXPECT_EQ(get("/api/ocr/next?id=" + first->id), Json({{"busy", true}}));
}

TEST_F(OCRRoutes, ResultIsStoredAndAnsweredWithTheDocument) {
  const Json j = get("/api/ocr/result", R"({"id":")" + first->id + R"(","pages":[],"err":""})");
  EXPECT_EQ(j["doc"]["id"], first->id);
  EXPECT_EQ(j["doc"]["warn"][0], "ocr_fail");
  EXPECT_EQ(j["fields"], 0);
  EXPECT_EQ(j["tables"], 0);
  // ocrApply would store no pages without an error as "done"; over the route the same result
  // becomes the error "empty".
  EXPECT_EQ(loadOCR(first->id)->err, "empty");

  // The members "ID" and "Pages" are accepted in capitals as well.
  const Json k = get("/api/ocr/result", R"({"ID":")" + second->id +
                                            R"(","Pages":[{"page":1,"w":595,"h":842,"tsv":""}]})");
  EXPECT_EQ(loadOCR(second->id)->err, "");
  EXPECT_EQ(k["doc"]["format"], "scan");
  // The second scan is done, and the first failed only just now, so its hour has not passed and
  // neither is waiting.
  EXPECT_EQ(get("/api/ocr/queue"), Json::array());

  // Twelve dense pages come to several MiB, past the usual 1 MiB of a module route.
  Json big = {{"id", first->id}, {"pages", Json::array()}};
  for (int p = 1; p <= 12; ++p)
    big["pages"].push_back(
        {{"page", p}, {"w", 595}, {"h", 842}, {"dpi", 290}, {"tsv", std::string(300 << 10, 'x')}});
  const std::string body = big.dump();
  // 12 texts of 300 KiB come to 3600 KiB, about 3.5 MiB, which is above the 3 MiB asked for here.
  ASSERT_GT(body.size(), 3u << 20);
  EXPECT_EQ(get("/api/ocr/result", body)["doc"]["id"], first->id);
  EXPECT_EQ(loadOCR(first->id)->pages.size(), 12u);

  struct Case {
    std::string body, code;
  };
  // The last row has an unknown id too, but `pages` of the wrong type is reported first.
  const Case cases[] = {
      {R"({"id":"0000000000000000","pages":[]})", "doc_gone"},
      {R"({"id":)", "bad_request"},
      {R"({"id":"x","pages":"none"})", "bad_request"},
  };
  for (const Case& c : cases) {
    // Calls the handler directly, as `get` would count any status but 200 as a failure.
    httplib::Response res = call(h, "/api/ocr/result", c.body);
    EXPECT_EQ(res.status, 400) << c.body;
    EXPECT_EQ(Json::parse(res.body)["error"]["code"], c.code) << c.body;
  }
}

}  // namespace
}  // namespace brinmar::docs
