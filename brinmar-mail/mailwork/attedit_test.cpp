/*
 * Drives the attachment edits through the test server and checks the replies together with the
 * records and files they leave behind. Photos and PDFs are built in memory, added with attAddPath
 * and edited by posting to the routes; file() then fetches a fresh copy of the record under
 * app->mu, because the requests change it. Edits of one file build on each other, so the order of
 * the calls within a test matters, and ver counts the changes that went through. The documents
 * module is played by lambdas in the global hooks, which TearDown clears again.
 */
#include "mailwork/attedit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "core/routes_test_util.h"
#include "mailwork/attach.h"
#include "mailwork/attset.h"
#include "mailwork/mailwork_state.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/jpeg.h"
#include "platform/process.h"
#include "reports/pdfgen.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string photo(int w, int h) {
  std::string px(size_t(w) * h * 3, '\0');
  // The product is cut to a byte, so the values run 0, 7, 14 up to 252 and go on with 3; the
  // picture is not one flat colour.
  for (size_t i = 0; i < px.size(); ++i) px[i] = char(i * 7);
  auto j = encodeJPEG(px, w, h, 90);
  // ASSERT_TRUE needs a void function, so a failure is noted here and an empty string goes back.
  EXPECT_TRUE(j);
  return j ? *j : std::string();
}

// A PDF whose page k reads "Page k".
std::string pages(int n) {
  PDFDoc doc = NewPDF(595, 842);
  for (int k = 1; k <= n; ++k) {
    doc.Page();
    // The text lets pdftotext tell the pages apart after they were reordered.
    doc.Text(40, 60, 12, "Page " + std::to_string(k), false);
  }
  return doc.Bytes();
}

// The /Rotate of every page.
std::vector<int> rotations(const std::string& pdf) {
  QPDF q;
  q.setSuppressWarnings(true);
  // qpdf reads from this buffer without copying it, so pdf has to outlive q.
  q.processMemoryFile("t.pdf", pdf.data(), pdf.size());
  std::vector<int> out;
  for (auto& p : QPDFPageDocumentHelper(q).getAllPages()) {
    // The key is looked up on the page itself; a page without it counts as 0.
    QPDFObjectHandle r = p.getObjectHandle().getKey("/Rotate");
    out.push_back(r.isInteger() ? r.getIntValueAsInt() : 0);
  }
  return out;
}

// The fixture of the edit tests: helpers to add a file, copy its record and post an edit.
class AttEdit : public RouteTest {
 protected:
  void SetUp() override {
    RouteTest::SetUp();
    // Opening a file then starts no program on the machine that runs the tests.
    setNoBrowser(true);
  }
  void TearDown() override {
    setNoBrowser(false);
    // The hooks outlive a test, while some of the lambdas hold references to its local variables;
    // one left set would reach into a dead stack frame.
    attDocsOK = nullptr;
    attDocsAdd = nullptr;
    attDocsSaved = nullptr;
    ::unsetenv("LocalAppData");
    RouteTest::TearDown();
  }
  // Adds a file of these bytes under `name`; its id.
  std::string add(const std::string& name, const std::string& bytes) {
    // The same source file is written anew for each add, which works because attAddPath copies it
    // into a folder of its own.
    const std::string src = (dir.path() / "src").string();
    EXPECT_TRUE(writeSync(src, bytes));
    std::lock_guard lock(app->mu);
    auto f = attAddPath(*app, src, name, "");
    EXPECT_TRUE(f);
    return f ? (*f)->id : "";
  }
  // Returns a copy, since a pointer into the vector could dangle once the lock is released.
  AttFile file(const std::string& id) {
    std::lock_guard lock(app->mu);
    for (const AttFile& f : mailworkOf(*app).att)
      if (f.id == id) return f;
    // The empty record returned next lets the test go on, but it has failed by now.
    ADD_FAILURE() << "no file " << id;
    return {};
  }
  std::string post(const std::string& path, const Json& body) {
    return call("POST", path, body.dump()).body;
  }
  // The error of a failed call as "code" or "code: detail".
  std::string err(const std::string& path, const Json& body) {
    // The HTTP status is not part of the result; the checks that need it use call directly.
    auto j = jsonParse(post(path, body));
    if (!j || !j->contains("error")) return "ok";
    const std::string detail = (*j)["error"].value("detail", "");
    return (*j)["error"].value("code", "") + (detail.empty() ? "" : ": " + detail);
  }
};

TEST_F(AttEdit, RenameKeepsTheExtensionAndTheFirstVersion) {
  const std::string id = add("Scan 01.PDF", pages(1));
  // This file lies beside the working copy without a record, so the clash below is found on the
  // disk.
  ASSERT_TRUE(writeSync(fs::path(file(id).path).replace_filename("taken.PDF").string(), "x"));
  struct Case {
    std::string typed, want;
  } cases[] = {
      {"Hatch cover", "Hatch cover.PDF"},
      {"hatch.pdf", "hatch.PDF"},
      {"hatch.jpg", "hatch.jpg.PDF"},
      {"HATCH.JPG", "HATCH.JPG.PDF"},  // case only
      {"...", "att_name"},
      {"   ", "att_name"},
      {"taken", "att_exists: taken.PDF"},
  };
  int ver = 0;
  // The cases run on one file, each starting from the name the last success left. An ending equal
  // to the current one but for its case is replaced by the current spelling (hatch.pdf gives
  // hatch.PDF), another one becomes part of the stem (hatch.jpg gives hatch.jpg.PDF).
  for (const Case& c : cases) {
    const std::string e = err("/api/att/rename", {{"id", id}, {"name", c.typed}});
    const AttFile f = file(id);
    if (e != "ok") {
      EXPECT_EQ(e, c.want) << c.typed;
      // A refused rename must leave ver alone; the four accepted ones bring it to 4.
      EXPECT_EQ(f.ver, ver);
      continue;
    }
    EXPECT_EQ(f.name, c.want);
    EXPECT_EQ(f.ver, ++ver);
    EXPECT_TRUE(f.edited);
    EXPECT_EQ(fs::path(f.path).parent_path().filename(), "orig");
    EXPECT_TRUE(fs::exists(f.path));
  }
  const AttFile f = file(id);
  EXPECT_EQ(f.origName, "Scan 01.PDF");
  // The backup still has the name from before the first of the four renames.
  EXPECT_TRUE(fs::exists(mailworkOf(*app).attDir + "/" + id + "/backup/Scan 01.PDF"));
  // The file is called HATCH.JPG.PDF by now, and typing HATCH.JPG leads to that name again.
  EXPECT_EQ(err("/api/att/rename", {{"id", id}, {"name", "HATCH.JPG"}}), "ok");
  EXPECT_EQ(file(id).ver, ver);  // the same name changes nothing
  EXPECT_EQ(err("/api/att/rename", {{"id", "nope"}, {"name", "x"}}), "item_gone");

  // A compressed file's result follows the new name.
  const std::string log = add("log.txt", std::string(100000, 'a'));
  // Compressed before the rename, so that there is a result to carry along.
  ASSERT_EQ(call("POST", "/api/att/compress", Json{{"id", log}}.dump()).status, 200);
  ASSERT_EQ(file(log).outName, "log.txt.zip");
  EXPECT_EQ(err("/api/att/rename", {{"id", log}, {"name", "engine"}}), "ok");
  EXPECT_EQ(file(log).name, "engine.txt");
  EXPECT_EQ(file(log).outName, "engine.txt.zip");
  EXPECT_TRUE(fs::exists(file(log).outPath));
}

TEST_F(AttEdit, PdfPagesKeptTurnedAndChecked) {
  const std::string id = add("survey.pdf", pages(3));
  // The 45 degrees are refused for page 2 but skipped for page 9, which the file does not have,
  // and for "x", which is no page number. 450 counts as 90 and -90 as 270.
  struct Case {
    Json order, rotate;
    std::string want;
  } cases[] = {
      {{1, 2, 3}, {{"2", 45}}, "att_pdf: rotation must be a multiple of 90"},
      {{0}, Json::object(), "att_pdf: page 0 of 3"},
      {Json::array(), Json::object(), "att_pdf_empty"},
      {{1, 2, 3}, {{"2", 450}, {"9", 45}, {"x", 45}}, "ok"},
      {{1, 2, 3}, {{"2", -90}}, "ok"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(err("/api/att/pdf", {{"id", id}, {"order", c.order}, {"rotate", c.rotate}}), c.want)
        << c.rotate.dump();
  // 90 then 270 more: a full turn.
  EXPECT_EQ(rotations(*readFile(file(id).path)), (std::vector<int>{0, 0, 0}));
  // The two accepted cases raised ver by one each, the three refused ones not at all.
  EXPECT_EQ(file(id).ver, 2);

  // Both arguments use the page numbers from before the edit: the old page 3 comes first and takes
  // its turn along, hence 90, 0 below.
  EXPECT_EQ(err("/api/att/pdf", {{"id", id}, {"order", {3, 1}}, {"rotate", {{"3", 90}}}}), "ok");
  const AttFile f = file(id);
  EXPECT_EQ(f.pages, 2);
  EXPECT_EQ(rotations(*readFile(f.path)), (std::vector<int>{90, 0}));
  auto text = runOutput({"pdftotext", f.path, "-"}, 1 << 16);
  ASSERT_TRUE(text);
  // pdftotext writes the pages in their order, so the position in the text shows which page comes
  // first.
  EXPECT_LT(text->find("Page 3"), text->find("Page 1"));
  EXPECT_EQ(text->find("Page 2"), std::string::npos);
  EXPECT_TRUE(runOutput({"qpdf", "--check", f.path}, 1 << 16));

  const std::string jpg = add("a.jpg", photo(16, 16));
  EXPECT_EQ(err("/api/att/pdf", {{"id", jpg}, {"order", {1}}}), "att_pdf: not a PDF");
  // A body that is not JSON is answered with status 400.
  EXPECT_EQ(call("POST", "/api/att/pdf", "not json").status, 400);
  // The header alone does not make a PDF; there is no structure behind it to read.
  EXPECT_EQ(pdfEdit("%PDF-1.4 junk", {1}, {}).error().detail, "not a PDF");
}

TEST_F(AttEdit, ImageTurnCropAndQuality) {
  // Orientation 1 means upright, so the size changes through the asked turn alone, and the file
  // has EXIF data that the edit must remove.
  const std::string id = add("deck.jpeg", withExifOrientation(photo(40, 20), 1));
  EXPECT_EQ(err("/api/att/image", {{"id", id}, {"rotate", 90}}), "ok");
  AttFile f = file(id);
  EXPECT_EQ(f.name, "deck.jpeg");
  auto bytes = readFile(f.path);
  ASSERT_TRUE(bytes);
  auto img = decodeImage(*bytes);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width(), 20);
  EXPECT_EQ(img->height(), 40);
  // The exiftool check below finds no EXIF at all, so 1 is also the answer for a JPEG without an
  // orientation.
  EXPECT_EQ(exifOrientation(*bytes), 1);
  auto exif = runOutput({"exiftool", "-EXIF:all", "-s", f.path}, 1 << 16);
  ASSERT_TRUE(exif);
  EXPECT_EQ(*exif, "");

  // A turned photo's EXIF turn goes into the pixels even for the whole picture.
  const std::string up = add("up.jpg", withExifOrientation(photo(40, 20), 6));
  // Orientation 6 shows the stored 40 x 20 pixels as a 20 x 40 picture. The crop takes everything,
  // yet the pixels have to be written anew in upright form.
  EXPECT_EQ(err("/api/att/image", {{"id", up}, {"crop", {0, 0, 1, 1}}}), "ok");
  img = decodeImage(*readFile(file(up).path));
  EXPECT_EQ(img->width(), 20);
  EXPECT_EQ(exifOrientation(*readFile(file(up).path)), 1);
  // The picture is 20 x 40 now: the cut starts at x = 10 and asks for 12 pixels of width, of which
  // 10 are left; the height is 0.2 * 40 = 8.
  EXPECT_EQ(err("/api/att/image", {{"id", up}, {"crop", {0.5, 0, 0.6, 0.2}}}), "ok");
  img = decodeImage(*readFile(file(up).path));
  EXPECT_EQ(img->width(), 10);  // limited to the edge
  EXPECT_EQ(img->height(), 8);
  // Of the 10 x 8 picture, 0.7 of the width is 7 pixels, which is refused, while the 8 pixels of
  // height above were accepted.
  EXPECT_EQ(err("/api/att/image", {{"id", up}, {"crop", {0, 0, 0.7, 1}}}), "att_crop");
  EXPECT_EQ(err("/api/att/image", {{"id", up}, {"rotate", 45}}),
            "att_image: rotation must be a multiple of 90");

  const int ver = file(id).ver;
  const std::string before = *readFile(file(id).path);
  // The quality is limited to 20 at the bottom and 95 at the top.
  for (auto [q, want] : {std::pair{10, 20}, {100, 95}}) {
    EXPECT_EQ(err("/api/att/image", {{"id", id}, {"quality", q}}), "ok");
    EXPECT_EQ(file(id).quality, want);
    EXPECT_TRUE(file(id).done);
  }
  // A new quality counts as a change although the working copy keeps its bytes; it is the
  // compressed result that is made again.
  EXPECT_EQ(file(id).ver, ver + 2);
  EXPECT_EQ(*readFile(file(id).path), before);

  // The PNG is made from a decoded JPEG, 30 wide and 10 high, so a quarter turn to the left gives
  // height 30. The name keeps its ending because the result is a PNG again.
  auto png = writePNG(*decodeImage(photo(30, 10)));
  ASSERT_TRUE(png);
  const std::string pid = add("chart.png", *png);
  EXPECT_EQ(err("/api/att/image", {{"id", pid}, {"rotate", -90}}), "ok");
  EXPECT_EQ(file(pid).name, "chart.png");
  EXPECT_EQ(decodeImage(*readFile(file(pid).path))->height(), 30);

  // A real HEIC photo: no decoder of the program reads it.
  const std::string jpgPath = (dir.path() / "h.jpg").string(),
                    heicPath = (dir.path() / "h.heic").string();
  ASSERT_TRUE(writeSync(jpgPath, photo(64, 64)));
  // heif-enc makes the file, so the test needs that tool installed and gives it up to a minute.
  ASSERT_TRUE(runOutput({"heif-enc", "-o", heicPath, jpgPath}, 1 << 16, std::chrono::seconds(60)));
  const std::string heic = add("x.heic", *readFile(heicPath));
  EXPECT_EQ(err("/api/att/image", {{"id", heic}, {"rotate", 90}}),
            "att_image: not a JPEG, PNG, GIF, TIFF, BMP or WebP");
  // A file of another kind gets a different text than an image that cannot be decoded.
  const std::string pdf = add("p.pdf", pages(1));
  EXPECT_EQ(err("/api/att/image", {{"id", pdf}, {"rotate", 90}}), "att_image: not an image");
}

TEST_F(AttEdit, RevertBringsTheFirstVersionBack) {
  const std::string first = photo(40, 20);
  const std::string id = add("deck.jpg", first);
  // Reverting a file without edits is no error.
  EXPECT_EQ(err("/api/att/revert", {{"id", id}}), "ok");
  EXPECT_EQ(file(id).ver, 0);  // never edited: nothing changes

  ASSERT_EQ(err("/api/att/rename", {{"id", id}, {"name", "hatch"}}), "ok");
  // With the rename before, this leaves a name, pixels and a quality to undo.
  ASSERT_EQ(err("/api/att/image", {{"id", id}, {"rotate", 90}, {"quality", 50}}), "ok");
  const std::string later = file(id).path;
  EXPECT_EQ(err("/api/att/revert", {{"id", id}}), "ok");
  AttFile f = file(id);
  EXPECT_EQ(f.name, "deck.jpg");
  EXPECT_EQ(*readFile(f.path), first);
  // The copy under the later name must go, or the folder would hold two working copies.
  EXPECT_FALSE(fs::exists(later));
  EXPECT_FALSE(f.edited);
  EXPECT_EQ(f.quality, 0);
  EXPECT_TRUE(f.watch.empty());
  EXPECT_TRUE(fs::exists(f.orig));
  // The next edit keeps the same backup.
  ASSERT_EQ(err("/api/att/image", {{"id", id}, {"rotate", 180}}), "ok");
  // The backup equals the very first bytes, not a version written by one of the edits.
  EXPECT_EQ(*readFile(file(id).orig), first);
}

TEST_F(AttEdit, OutsideEditorsAreWatched) {
  const std::string id = add("notes.txt", "one");
  // No program starts here; the call just sets the watch that the checks below rely on.
  EXPECT_EQ(err("/api/att/open", {{"id", id}, {"with", "system"}}), "ok");
  EXPECT_EQ(file(id).watch, "system");
  const std::string path = file(id).path;

  ASSERT_TRUE(writeSync(path, ""));  // saved empty: still being written
  // Asking for the list is what looks for outside saves: attState calls attRefresh before it
  // builds the reply.
  EXPECT_FALSE(json("GET", "/api/att")["files"][0].contains("pickedAt"));
  ASSERT_TRUE(writeSync(path, "one two"));
  const Json j = json("GET", "/api/att")["files"][0];
  EXPECT_EQ(j["pickedAt"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(j["ver"], 1);
  EXPECT_EQ(j["size"], 7);
  // Without a further save, a second look must not raise ver again.
  EXPECT_EQ(json("GET", "/api/att")["files"][0]["ver"], 1);  // taken over once

  // A shell script is not handed to the system, where opening it could mean running it.
  const std::string sh = add("run.sh", "echo");
  EXPECT_THAT(err("/api/att/open", {{"id", sh}, {"with", "system"}}), HasSubstr("att_open"));

  EXPECT_EQ(err("/api/att/open", {{"id", id}, {"with", "pdf"}}), "att_nopdfapp");
  // The program counts as installed once a file exists at this place below LocalAppData.
  const fs::path viewer = dir.path() / "lad" / "Programs" / "Brinmar PDF" / "Brinmar-PDF.exe";
  fs::create_directories(viewer.parent_path());
  ASSERT_TRUE(writeSync(viewer.string(), "#!/bin/sh\n"));
  ::setenv("LocalAppData", (dir.path() / "lad").c_str(), 1);
  EXPECT_EQ(brinmarPDFExe(), viewer.string());
  EXPECT_EQ(json("GET", "/api/att")["tools"]["pdfApp"], true);
  EXPECT_EQ(err("/api/att/open", {{"id", id}, {"with", "pdf"}}), "ok");
  EXPECT_EQ(file(id).watch, "pdf");
  // "stop" opens nothing and ends the watch.
  EXPECT_EQ(err("/api/att/open", {{"id", id}, {"with", "stop"}}), "ok");
  EXPECT_EQ(file(id).watch, "");

  // The hooks are still empty here, so there is no documents module to hand the file to.
  EXPECT_EQ(err("/api/att/open", {{"id", id}, {"with", "docs"}}), "att_nodocs");
  EXPECT_EQ(call("GET", "/api/att/docslink?id=" + id).status, 400);
  const fs::path saved = dir.path() / "filled.docx";
  ASSERT_TRUE(writeSync(saved.string(), "filled"));
  AttDocsSave save;
  attDocsOK = [] { return true; };
  attDocsAdd = [](std::string_view name, std::string_view) -> Result<std::string> {
    // The fake accepts this one name, so a hand-over under another name would fail the call below.
    return name == "notes.txt" ? Result<std::string>("doc7") : fail("docs: nothing added");
  };
  // Captured by reference: the assignments to save further down change what the module reports.
  attDocsSaved = [&](std::string_view) { return save; };
  EXPECT_EQ(err("/api/att/open", {{"id", id}, {"with", "docs"}}), "ok");
  EXPECT_EQ(file(id).docId, "doc7");
  EXPECT_EQ(json("GET", "/api/att/docslink?id=" + id)["hash"], "#/docs/doc/doc7?from=attach");
  // The test clock stands still, so this time equals the hand-over's, and a save has to be later
  // than that to be taken over.
  save = {saved.string(), now()};  // not after the hand-over
  EXPECT_EQ(json("GET", "/api/att")["files"][0]["name"], "notes.txt");
  save.at = now().add(std::chrono::seconds(5));
  const Json after = json("GET", "/api/att")["files"][0];
  // The stem stays and the ending follows the saved file: notes.txt and filled.docx give
  // notes.docx.
  EXPECT_EQ(after["name"], "notes.docx");
  EXPECT_EQ(*readFile(file(id).path), "filled");
  // The watch goes on, so that later saves of the document are noticed too.
  EXPECT_EQ(file(id).watch, "docs");
}

TEST_F(AttEdit, SlowEditsRunWithoutTheLockAndYieldToAChangeMeanwhile) {
  const std::string id = add("notes.txt", "one");
  const std::string other = add("crew.txt", "two");
  attDocsOK = [] { return true; };
  bool free = false;
  std::string touch;  // a record changed while the hand-over runs
  attDocsAdd = [&](std::string_view, std::string_view) -> Result<std::string> {
    // try_lock tells whether the request has let go of app->mu without waiting for it.
    if (app->mu.try_lock()) {
      free = true;
      for (AttFile& f : mailworkOf(*app).att)
        if (f.id == touch) f.ver++;
      app->mu.unlock();
    }
    return "doc7";
  };
  // touch is still empty and matches no id, so this hand-over goes undisturbed.
  EXPECT_EQ(err("/api/att/open", {{"id", id}, {"with", "docs"}}), "ok");
  EXPECT_TRUE(free) << "the documents module's intake runs without the lock";
  EXPECT_EQ(file(id).docId, "doc7");

  touch = other;
  // The request finds a ver other than the one it started from and gives up, leaving the record
  // without document, watch or backup.
  EXPECT_EQ(err("/api/att/open", {{"id", other}, {"with", "docs"}}), "item_gone: changed meanwhile");
  const AttFile f = file(other);
  EXPECT_EQ(f.docId, "");
  EXPECT_EQ(f.watch, "");
  EXPECT_EQ(f.orig, "") << "no backup for an edit that did not happen";

  // A PDF edit leaves no staged file behind, done or refused.
  const std::string pdf = add("p.pdf", pages(2));
  EXPECT_EQ(err("/api/att/pdf", {{"id", pdf}, {"order", {2, 1}}}), "ok");
  EXPECT_EQ(err("/api/att/pdf", {{"id", pdf}, {"order", {3}}}), "att_pdf: page 3 of 2");
  // The refused edit leaves the two pages of the accepted one in place.
  EXPECT_EQ(file(pdf).pages, 2);
  for (const auto& e : fs::directory_iterator(mailworkOf(*app).attDir + "/" + pdf))
    EXPECT_FALSE(e.path().filename().string().starts_with("stage-")) << e.path();
}

TEST_F(AttEdit, FileRouteServesTheWorkingCopy) {
  // The name has a space and letters outside ASCII, which the header has to carry percent-encoded.
  const std::string id = add("Отчёт 1.pdf", pages(1));
  httplib::Client c("127.0.0.1", listener.port());
  c.set_default_headers({{"X-BQX", token}});
  const std::string url = "/api/att/file?id=" + id + "&v=0";
  auto r = c.Get(url);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(r->get_header_value("Content-Disposition"),
            "inline; filename*=UTF-8''Отчёт 1.pdf");  // the client decodes it again
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/pdf");
  EXPECT_EQ(r->body, *readFile(file(id).path));
  // Both ends of a byte range count, so 0-3 asks for four bytes.
  auto part = c.Get(url, {{"Range", "bytes=0-3"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, "%PDF");
  // Each of the two validators, the ETag here and the date below, is enough by itself for a 304.
  auto again = c.Get(url, {{"If-None-Match", r->get_header_value("ETag")}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  auto since = c.Get(url, {{"If-Modified-Since", r->get_header_value("Last-Modified")}});
  ASSERT_TRUE(since);
  EXPECT_EQ(since->status, 304);
  auto gone = c.Get("/api/att/file?id=nope");
  ASSERT_TRUE(gone);
  EXPECT_THAT(gone->body, HasSubstr("item_gone"));

  const std::string html = add("page.html", "<script>alert(1)</script>");
  // A sandbox policy makes the browser treat the attached page as one of a foreign origin.
  auto h = c.Get("/api/att/file?id=" + html);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->get_header_value("Content-Security-Policy").starts_with("sandbox"));
}

}  // namespace
}  // namespace brinmar
