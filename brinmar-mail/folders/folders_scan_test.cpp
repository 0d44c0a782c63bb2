/*
 * Runs the folder walk, the reader for single files, the whole scan and the timed scan pass
 * against real files in a temporary directory. The walk test calls walkFolder directly; the other
 * tests share a fixture that registers folder f1 in the global fst and look results up in
 * fst.entries under "f1/" plus the relative path. A walk hook changes what the walk returned
 * before the scan uses it, which gives states that are hard to make on disk, such as cloud-only
 * files or an unreadable subfolder. The state, clock, hook and data folder are global, so the
 * fixture sets them for each test and resets them afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdexcept>

#include "core/clock.h"
#include "core/routes.h"
#include "core/state.h"
#include "core/store.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "platform/test_dir.h"
#include "platform/test_log.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Parents are made first so that nested names such as Sub/Deep/d.xlsx work. A failed ASSERT here
// returns from this helper only; the calling test carries on.
void put(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  ASSERT_TRUE(writeSync(p.string(), bytes));
}

// Keeps the order of the walk, so an ElementsAre on the result checks the sorting as well as the
// names.
std::vector<std::string> rels(const FolderWalk& w) {
  std::vector<std::string> out;
  for (const fwFile& f : w.files) out.push_back(f.rel);
  return out;
}

TEST(WalkFolder, ListsOnlyWhatTheRulesLet) {
  TestDir dir{"walk"};
  const fs::path root = dir.path() / "ship";
  // Four of these names may come back: b.pdf, A.txt, Sub/c.docx and Sub/Deep/d.xlsx. The folder of
  // filled copies is tried with both kinds of dash, without spaces and in lower case, and must be
  // left out each time.
  for (const char* name : {"b.pdf", "A.txt", "~$Crew.docx", ".~lock.x#", "a.tmp", "desktop.ini",
                           "~x.pdf", "Sub/c.docx", "Sub/Deep/d.xlsx", ".hidden/x.pdf",
                           "$RECYCLE.BIN/x.pdf", "Brinmar – filled/x.pdf", "Brinmar - filled/x.pdf",
                           "brinmar–filled/x.pdf", "data/x.pdf", "out/x.pdf", "module/x.pdf"})
    put(root / name, "x");
  // Both links point at things that are listed under their own names, so following one would show
  // up as an extra entry. The pipe checks that only regular files are taken; opening a pipe that
  // has no writer could block.
  fs::create_symlink(root / "b.pdf", root / "link.pdf");
  fs::create_directory_symlink(root / "Sub", root / "SubLink");
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  // The empty string must match nothing, or as a prefix it would rule out the whole tree. The
  // slash after "module" must not keep that folder from matching.
  const std::vector<std::string> skip = {(root / "data").string(), "", (root / "out").string(),
                                         (root / "module/").string()};

  FolderWalk w = walkFolder(root.string(), true, 100, skip);
  EXPECT_FALSE(w.err);
  EXPECT_FALSE(w.partial);
  // Plain byte order: 'A' (65) before 'S' (83) before 'b' (98), and inside Sub the 'D' (68) of
  // Deep before 'c' (99). Ignoring case would give another order.
  EXPECT_THAT(rels(w), ElementsAre("A.txt", "Sub/Deep/d.xlsx", "Sub/c.docx", "b.pdf"));
  ASSERT_EQ(w.files.size(), 4u);
  EXPECT_EQ(w.files[3].abs, (root / "b.pdf").string());
  EXPECT_EQ(w.files[3].size, 1);
  EXPECT_FALSE(w.files[3].cloud);
  struct stat st {};
  ASSERT_EQ(::stat((root / "b.pdf").c_str(), &st), 0);
  EXPECT_EQ(w.files[3].mtime.unix(), st.st_mtim.tv_sec);

  EXPECT_THAT(rels(walkFolder(root.string() + "/", false, 100, skip)),
              ElementsAre("A.txt", "b.pdf"));  // no subfolders; a trailing separator is the same

  const fs::path many = dir.path() / "many";
  fs::create_directories(many);
  // One file past the limit: f0000.txt to f5000.txt are 5001 files, of which 5000 are listed.
  // Reaching the limit sets partial and is not an error, so a caller has to look at both.
  for (int i = 0; i < 5001; ++i) std::ofstream(many / fmt::format("f{:04}.txt", i));
  FolderWalk big = walkFolder(many.string(), true, kScanMaxFiles, {});
  EXPECT_EQ(big.files.size(), 5000u);
  EXPECT_TRUE(big.partial);
  EXPECT_FALSE(big.err);

  FolderWalk gone = walkFolder((dir.path() / "none").string(), true, 100, {});
  ASSERT_TRUE(gone.err);
  EXPECT_EQ(gone.err->code, "folder_gone");
  EXPECT_EQ(gone.err->detail, "No such file or directory");
  // A root that is a regular file gets the same code as a missing one, but with an empty detail,
  // where the missing path carries the system's message.
  FolderWalk file = walkFolder((root / "b.pdf").string(), true, 100, {});
  ASSERT_TRUE(file.err);
  EXPECT_EQ(file.err->code, "folder_gone");
  EXPECT_EQ(file.err->detail, "");
  EXPECT_THAT(file.files, IsEmpty());
}

// A PDF of one page showing `text`, with `fields` form fields.
std::string pdfOf(const std::string& text, int fields = 0) {
  QPDF q;
  q.emptyPDF();
  QPDFObjectHandle page =
      q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  // The text goes into the PDF string as it is, so it must not hold a backslash or an unpaired
  // parenthesis.
  page.replaceKey("/Contents",
                  QPDFObjectHandle::newStream(&q, "BT /F1 10 Tf 72 700 Td (" + text + ") Tj ET"));
  QPDFPageDocumentHelper(q).addPage(QPDFPageObjectHelper(page), false);
  // With no fields the document has no /AcroForm at all, rather than an empty one.
  if (fields) {
    QPDFObjectHandle list = QPDFObjectHandle::newArray();
    for (int i = 0; i < fields; ++i) list.appendItem(QPDFObjectHandle::parse("<< /FT /Tx >>"));
    QPDFObjectHandle acro = QPDFObjectHandle::parse("<< >>");
    acro.replaceKey("/Fields", list);
    q.getRoot().replaceKey("/AcroForm", acro);
  }
  QPDFWriter w(q);
  // The memory target has to be chosen before write(), and the buffer can be fetched only after
  // it. The static ID keeps equal input giving equal bytes.
  w.setOutputMemory();
  w.setStaticID(true);
  w.write();
  std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

// The mail state over a fresh data folder, a server without the documents module, and one
// registered folder "f1" at <tmp>/ship with nothing scanned yet.
class FolderScanTest : public ::testing::Test {
 protected:
  // folderReset marks the state as loaded, so f1, added after it, is not replaced by a later read
  // of folders.json. The lock is held until SetUp returns.
  void SetUp() override {
    resetDataDirForTest((dir.path() / "data").string());
    setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
    app = newApp();
    s = newTestServer(*app, std::string(48, 'c'), 0, false, "key");
    folderReset();
    std::lock_guard lock(fst.mu);
    fst.folders.push_back(ShipFolder{.id = "f1", .path = ship.string(), .subdirs = true});
    fs::create_directories(ship);
  }
  // The hook is global and would otherwise act on the next test's walks. Clearing loaded after
  // folderReset, which sets it, lets the next user of fst read its own data folder.
  void TearDown() override {
    setFolderWalkHookForTest(nullptr);
    folderReset();
    fst.loaded = false;
    setClock(Time{});
    resetDataDirForTest("");
  }
  // Takes no lock, so use it only when no scan is running. The reference is lost once fst.folders
  // grows or is assigned anew.
  ShipFolder& folder() { return fst.folders.at(0); }
  // Locks fst.mu by itself and returns a copy, so a check made on it is not affected by a later
  // scan. An absent key gives nullopt.
  std::optional<FEntry> entry(const std::string& rel) {
    std::lock_guard lock(fst.mu);
    auto it = fst.entries.find("f1/" + rel);
    if (it == fst.entries.end()) return std::nullopt;
    return *it->second;
  }
  // Feeds bytes straight to the reader, with no walk and no file on disk. Each call starts from a
  // full kScanAIBudget in its own variable, so one case cannot use up the budget of the next.
  FEntry read(std::string_view rel, std::string_view data, bool forms = false) {
    int aiN = kScanAIBudget;
    return readFolderFile(*s, rel, data, {}, ShipFolder{.id = "f1", .forms = forms}, "", aiN);
  }

  // Must stay above ship, whose initialiser uses it; members are built in the order they are
  // declared. Being first it is also destroyed last, after the server and the app.
  TestDir dir{"scan"};
  fs::path ship = dir.path() / "ship";
  std::unique_ptr<App> app;
  // Built from *app, so it is declared after app and therefore destroyed before it.
  std::unique_ptr<RouteCtx> s;
  LogCapture log;
};

TEST_F(FolderScanTest, ReadsEachKindOfFileByItsExtension) {
  std::vector<std::vector<std::string>> part;
  for (int i = 0; i < 10; ++i) part.push_back({"Item " + std::to_string(i), "value"});
  // Labels with an empty column beside them, the shape of a form still to be filled in. The ten
  // rows above have a value next to each label and are read as particulars.
  std::vector<std::vector<std::string>> answers = {{"Vessel name", "", "Remarks"},
                                                   {"IMO number", "", "x"},
                                                   {"Call sign", "", "x"},
                                                   {"Port of registry", "", "x"}};
  const std::string crew =
      "Surname\tGiven names\tRank\tNationality\tDate of birth\r\n"
      "NORDBERG\tKarl\tMaster\tNorwegian\t12.03.1970\r\n";
  struct Case {
    std::string rel, data;
    bool forms;
    std::string kind, status, note;
  };
  // Several rows are pairs that differ in one thing. The PDF with 3 fields is pending where forms
  // is set and only info where it is not. The 39 letters of Scan.pdf count as empty, giving scan
  // and needs; the same bytes under a Q88 name become particulars and info, still with the note
  // empty. For .doc files the name and the forms flag decide together.
  const Case cases[] = {
      {"Forms/Entry.pdf", pdfOf("Crew entry form", 3), true, "form", "pending", ""},
      {"Entry.pdf", pdfOf("Crew entry form", 3), false, "form", "info", ""},
      {"Scan.pdf", pdfOf(std::string(39, 'x')), false, "scan", "needs", "empty"},
      {"Q88 Scan.pdf", pdfOf(std::string(39, 'x')), false, "particulars", "info", "empty"},
      {"broken.pdf", "%PDF-1.4 nothing", false, "unknown", "error", "pdf_bad"},
      {"Crew.TSV", crew, false, "crew", "pending", ""},  // capitals: still delimited text
      {"Ship particulars.xlsx", WriteXLSX({{.Name = "A", .Rows = part}}), false, "particulars",
       "info", ""},
      {"Agent.xlsx", WriteXLSX({{.Name = "A", .Rows = answers}}), true, "form", "pending", ""},
      {"Agent.xlsx", WriteXLSX({{.Name = "A", .Rows = answers}}), false, "unknown", "info",
       "table_unknown"},
      {"bad.xlsx", "not a workbook", false, "unknown", "error", "table_bad"},
      {"photo.heic", "x", false, "scan", "needs", "scan"},
      {"Q88.jpg", "x", false, "particulars", "info", "scan"},
      {"old.doc", "x", true, "legacy", "skip", "legacy"},
      {"Crew declaration.doc", "x", true, "form", "pending", ""},
      {"Crew declaration.doc", "x", false, "legacy", "skip", "legacy"},
      {"broken.docx", "x", false, "unknown", "error", "docx_bad"},
      {"notes.md", "x", false, "unknown", "info", ""},
  };
  for (const Case& c : cases) {
    // The flag is part of the trace because Agent.xlsx and Crew declaration.doc each appear twice
    // under the same name.
    SCOPED_TRACE(c.rel + (c.forms ? " forms" : ""));
    const FEntry e = read(c.rel, c.data, c.forms);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.status, c.status);
    EXPECT_EQ(e.note, c.note);
    // A form's title is the bare file name: Forms/Entry.pdf gives Entry.pdf.
    if (c.kind == "form") EXPECT_EQ(e.title, fs::path(c.rel).filename().string());
  }
  // Two lines make one person, as the heading row is not counted.
  EXPECT_EQ(read("Crew.TSV", crew).crew.size(), 1u);
}

TEST_F(FolderScanTest, ScanReadsChangedFilesOnceAndKeepsWhatItMust) {
  put(ship / "exact.bin", "");
  // Sets the length without writing the content. A file of exactly kScanMaxBytes is still read;
  // one byte more and it is skipped.
  fs::resize_file(ship / "exact.bin", uintmax_t(kScanMaxBytes));
  put(ship / "over.bin", "");
  fs::resize_file(ship / "over.bin", uintmax_t(kScanMaxBytes) + 1);
  put(ship / "cloud.pdf", "never opened");
  put(ship / "note.txt", "Some notes of the ship");
  // Sets cloud on cloud.pdf and clears it on the others. The hook stays in place for the rescans
  // below until another replaces it, so cloud.pdf keeps its state and is not counted as changed.
  setFolderWalkHookForTest([](FolderWalk& w) {
    for (fwFile& f : w.files) f.cloud = f.rel == "cloud.pdf";
  });

  ASSERT_TRUE(folderScan(*s, "f1"));
  EXPECT_EQ(entry("exact.bin")->kind, "unknown");
  // A hash of 64 characters shows that the file at the limit really was opened.
  EXPECT_EQ(entry("exact.bin")->sha.size(), 64u);
  EXPECT_EQ(entry("over.bin")->kind, "big");
  EXPECT_EQ(entry("over.bin")->status, "skip");
  EXPECT_EQ(entry("over.bin")->note, "too_big");
  EXPECT_EQ(entry("cloud.pdf")->kind, "cloud");
  EXPECT_EQ(entry("cloud.pdf")->note, "cloud_only");
  EXPECT_EQ(entry("cloud.pdf")->sha, "");  // never opened
  EXPECT_THAT(
      log.take(),
      Contains(fmt::format("folders: {} scanned: 4 files, 4 new or changed, none", ship.string())));
  // The scan saves folders.json by itself. The time in it comes from the clock fixed in SetUp,
  // which is why it can be compared exactly.
  auto saved = jsonParse(readFile(dataDir() + "/folders.json").value_or(""));
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)[0]["files"], 4);
  EXPECT_EQ((*saved)[0]["scanned"], "2026-03-10T12:00:00Z");
  EXPECT_FALSE((*saved)[0].contains("err"));
  EXPECT_FALSE(fst.run.running);
  EXPECT_EQ(fst.run.last, "none");

  // Touched without a change: only size and time follow, status and applied stay.
  {
    // Marks the entry as already applied, with values that a fresh reading would not produce. The
    // block releases fst.mu before entry() locks it again.
    std::lock_guard lock(fst.mu);
    fst.entries["f1/note.txt"]->status = "done";
    fst.entries["f1/note.txt"]->applied = now();
    fst.entries["f1/note.txt"]->srcId = "src1";
  }
  const int64_t before = entry("note.txt")->mtime.unix();
  const auto t0 = fs::last_write_time(ship / "note.txt");
  // The bytes stay the same and only the time moves, by 10 whole seconds because the entry is
  // compared in seconds. The scan must count 0 changed files and leave done and applied alone.
  fs::last_write_time(ship / "note.txt", t0 + std::chrono::seconds(10));
  ASSERT_TRUE(folderScan(*s, "f1"));
  EXPECT_EQ(entry("note.txt")->status, "done");
  EXPECT_TRUE(entry("note.txt")->applied);
  EXPECT_EQ(entry("note.txt")->mtime.unix(), before + 10);
  EXPECT_THAT(log.take(), Contains(testing::HasSubstr("scanned: 4 files, 0 new or changed")));

  // Changed after it was applied: a fresh entry that keeps only srcId.
  put(ship / "note.txt", "Other notes of the ship");
  // The new text is 23 bytes instead of 22, so size, time and hash all differ. The status falls
  // from done back to info and applied is cleared.
  ASSERT_TRUE(folderScan(*s, "f1"));
  EXPECT_EQ(entry("note.txt")->status, "info");
  EXPECT_FALSE(entry("note.txt")->applied);
  EXPECT_EQ(entry("note.txt")->srcId, "src1");
  EXPECT_THAT(log.take(), Contains(testing::HasSubstr("scanned: 4 files, 1 new or changed")));

  // A partial walk, and a subfolder that could not be read, delete nothing of theirs.
  put(ship / "Sub/kept.txt", "x");
  // Gets Sub/kept.txt into the index first; the checks below are about whether it is removed.
  ASSERT_TRUE(folderScan(*s, "f1"));
  ASSERT_TRUE(entry("Sub/kept.txt"));
  // The walk returns no files but says it is partial, so a missing name proves nothing and the
  // entries must survive.
  setFolderWalkHookForTest([](FolderWalk& w) {
    w.files.clear();
    w.partial = true;
  });
  ASSERT_TRUE(folderScan(*s, "f1"));
  EXPECT_TRUE(entry("note.txt"));
  EXPECT_TRUE(folder().partial);
  setFolderWalkHookForTest([](FolderWalk& w) {
    // Both files are missing from the list, but only Sub is reported as unread. Its entry
    // therefore stays, while note.txt, whose folder was read, is removed.
    std::erase_if(w.files,
                  [](const fwFile& f) { return f.rel.starts_with("Sub/") || f.rel == "note.txt"; });
    w.unread = {"Sub"};
  });
  ASSERT_TRUE(folderScan(*s, "f1"));
  EXPECT_TRUE(entry("Sub/kept.txt"));
  EXPECT_FALSE(entry("note.txt"));  // vanished from a readable folder
  EXPECT_FALSE(folder().partial);

  // Every way out ends the run, an exception included.
  setFolderWalkHookForTest([](FolderWalk&) { throw std::runtime_error("walk"); });
  // The exception reaches the caller, and running must still be cleared on the way out.
  EXPECT_THROW((void)folderScan(*s, "f1"), std::runtime_error);
  EXPECT_FALSE(fst.run.running);
  setFolderWalkHookForTest(nullptr);

  // An unknown id gives the same code as a folder missing from disk.
  auto none = folderScan(*s, "nope");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, "folder_gone");
  fs::remove_all(ship);
  auto gone = folderScan(*s, "f1");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, "folder_gone");
  // The failure is recorded on the folder and its file count drops to 0, while the entries stay in
  // the index.
  EXPECT_EQ(folder().err, "folder_gone");
  EXPECT_EQ(folder().files, 0);
  EXPECT_EQ(fst.run.last, "error");
  EXPECT_TRUE(entry("exact.bin"));  // the index is left as it was
}

TEST_F(FolderScanTest, FillingAtLoadBecomesAnError) {
  // An index as left behind by a run that ended in the middle of a fill.
  ASSERT_TRUE(writeSync(dataDir() + "/folderindex.json",
                        R"({"entries":{"f1/a.pdf":{"key":"f1/a.pdf","folder":"f1","rel":"a.pdf",)"
                        R"("kind":"form","status":"filling"}}})"));
  folderReset();
  std::lock_guard lock(fst.mu);
  // folderReset has just marked the state as loaded, and fload would then read nothing.
  fst.loaded = false;
  fload();
  // No fill is under way right after a load, so the status cannot stay at filling.
  EXPECT_EQ(fst.entries.at("f1/a.pdf")->status, "error");
  EXPECT_EQ(fst.entries.at("f1/a.pdf")->note, "docs_fail");
}

TEST_F(FolderScanTest, LoopScansOnStartAtOnceAndOthersOnTheirInterval) {
  {
    std::lock_guard lock(fst.mu);
    // This path is never created, so each scan fails at once. The ids returned by a pass are the
    // folders it tried, whether or not the scan succeeded.
    const std::string gone = (dir.path() / "gone").string();
    fst.folders = {ShipFolder{.id = "start", .path = gone, .onStart = true},
                   ShipFolder{.id = "half", .path = gone, .everyMin = 30},
                   ShipFolder{.id = "never", .path = gone}};
  }
  // Time is passed in, so nothing waits and the fixture's clock stays at 12:00. The folder "half"
  // is due at 08:30:15 and 09:00:15, but not a minute before either; "start" is due on the first
  // pass only.
  const Time t0 = *parseRFC3339("2026-03-10T08:00:15Z");
  const auto at = [&](int min) { return t0.add(std::chrono::minutes(min)); };
  EXPECT_THAT(folderLoopPass(*s, t0), ElementsAre("start"));
  EXPECT_THAT(log.take(), Contains("folders: scan start: folder_gone: No such file or directory"));
  EXPECT_THAT(folderLoopPass(*s, at(1)), IsEmpty());
  EXPECT_THAT(folderLoopPass(*s, at(29)), IsEmpty());
  EXPECT_THAT(folderLoopPass(*s, at(30)), ElementsAre("half"));
  EXPECT_THAT(folderLoopPass(*s, at(59)), IsEmpty());
  EXPECT_THAT(folderLoopPass(*s, at(60)), ElementsAre("half"));
}

}  // namespace
}  // namespace brinmar
