/*
 * Tests the preview, the apply and the auto-applying scan over a real temporary data folder and
 * ship folder. Index entries are mostly put straight into the global fst, with crew, certificate
 * or document rows set by hand, so that merging, ordering and date checks run without reading
 * those files; table files and the scanned crew list are really written. The tests then compare
 * the returned preview, the registers in memory, the JSON files on disk and the status of the
 * entries. The fixture resets the global state around each test.
 */
#include "folders/folder_apply.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/clock.h"
#include "core/routes.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "platform/store.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/test_log.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ASSERT_TRUE needs a void function and returns only from this one, so a failed write is reported
// while the calling test goes on.
void put(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  ASSERT_TRUE(writeSync(p.string(), bytes));
}

// The mail state over a fresh data folder with a two-member crew list, a server without the
// documents module, and folder "f1" at <tmp>/ship.
class ApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data folder and the clock are replaced before newApp, so the state is built over the
    // empty folder and at a fixed time.
    resetDataDirForTest((dir.path() / "data").string());
    setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
    app = newApp();
    // Karl has a passport number and an expiry, Pavel has neither: the tests need both the case
    // where numbers are compared and the one where an empty number is filled.
    crewOf(*app).crew = {
        CrewMember{.id = "m1",
                   .family = "Nordberg",
                   .given = "Karl",
                   .rank = "Master",
                   .docNo = "P1234567",
                   .docExp = "2026-05-01"},
        CrewMember{.id = "m2", .family = "Ivanov", .given = "Pavel", .rank = "Ch. Eng."},
    };
    s = newTestServer(*app, std::string(48, 'c'), 0, false, "key");
    folderReset();
    std::lock_guard lock(fst.mu);
    fst.folders.push_back(ShipFolder{.id = "f1", .path = ship.string(), .subdirs = true});
    fs::create_directories(ship);
  }
  void TearDown() override {
    // fst is global and outlives the fixture, so folders and entries left here would show up in
    // the next test.
    folderReset();
    fst.loaded = false;
    setClock(Time{});
    resetDataDirForTest("");
  }
  // An entry of folder f1 (or `folder`) whose file time is `t` seconds.
  FEntry& add(const std::string& rel, std::string kind, int64_t t, std::string status = "pending",
              std::string folder = "f1") {
    // The lock covers only the insertion. The reference is to the entry that fst.entries owns, so
    // callers can go on setting crew, certs or docs on it. Adding the same key again replaces that
    // entry and ends the reference.
    std::lock_guard lock(fst.mu);
    auto e = std::make_shared<FEntry>(FEntry{.key = folder + "/" + rel,
                                             .folder = folder,
                                             .rel = rel,
                                             .mtime = Time::fromUnix(t),
                                             .kind = std::move(kind),
                                             .status = std::move(status)});
    fst.entries[e->key] = e;
    return *e;
  }
  // A table file of the kind, its entry's sha the file's.
  FEntry& table(const std::string& rel, const std::string& kind, std::string_view text, int64_t t) {
    put(ship / rel, text);
    FEntry& e = add(rel, kind, t);
    e.table = FTable{.kind = kind, .rows = 1};
    // Taken from the text and not from the disk, so a later put() over the same file makes the two
    // differ, which is how a changed file is staged.
    e.sha = fileSHA256(text);
    return e;
  }
  // Gives a copy taken under the lock, so call it again after an apply to see the new state. An
  // unknown key throws.
  FEntry entry(const std::string& key) {
    std::lock_guard lock(fst.mu);
    return *fst.entries.at(key);
  }
  // The marker tells a file that was never written from one that is empty.
  std::string data(const std::string& name) {
    return readFile(dataDir() + "/" + name).value_or("<absent>");
  }

  // Members are built in this order: `ship` uses `dir`, so it must come after it.
  TestDir dir{"apply"};
  fs::path ship = dir.path() / "ship";
  std::unique_ptr<App> app;
  // Declared after `app`, so it is destroyed first; it was made with a reference to *app.
  std::unique_ptr<RouteCtx> s;
  LogCapture log;
};

// Both entries wait for input, so nothing is pending and every list is empty. `needs` still counts
// by folder: 1 for f1, 2 when the folder is left empty.
TEST_F(ApplyTest, EmptySelectionStillGivesListsAndCounts) {
  add("Scan.jpg", "scan", 1, "needs");
  add("Other.jpg", "scan", 1, "needs", "f2");
  const Json j = folderPreview(*s, "f1", std::nullopt);
  EXPECT_EQ(j.dump(), R"({"files":[],"docs":[],"tables":[],"forms":[],"conflicts":[],"bad":[],)"
                      R"("needs":1})");  // lists, never null; no crew, no certs
  EXPECT_EQ(Json(folderPreview(*s, "", std::nullopt))["needs"], 2);
}

TEST_F(ApplyTest, PreviewMergesFilesNewestLastAndChecksDocuments) {
  const auto crewList = [&](const std::string& rel, int64_t t, std::string exp) {
    add(rel, "crew", t).crew = {CrewMember{.family = "Nordberg",
                                           .given = "Karl",
                                           .rank = "Master",
                                           .docNo = "P1234567",
                                           .docExp = std::move(exp)}};
  };
  // The newer list is added first, so the right result can only come from sorting by file time.
  crewList("Crew new.xlsx", 2000, "2029-01-01");
  crewList("Crew old.xlsx", 1000, "2027-01-01");
  const auto scan = [&](const std::string& rel, int64_t t, FCrewDoc d) {
    add(rel, "crewdoc", t).docs = Json::array({Json(d)});
  };
  // The space in the number is deliberate: it must still match the register's "P1234567".
  scan("Passport Nordberg.pdf", 3000,
       FCrewDoc{.Person = "Karl Nordberg",
                .Family = "Nordberg",
                .Given = "Karl",
                .Doc = "passport",
                .Number = "P 1234567",
                .Expiry = "2031-01-01"});
  // Same person but another number: it must stay out of the document changes, although it has the
  // latest expiry and is the newer file of the two.
  scan("Passport other.pdf", 3001,
       FCrewDoc{.Person = "Karl Nordberg",
                .Family = "Nordberg",
                .Given = "Karl",
                .Doc = "passport",
                .Number = "X9999999",
                .Expiry = "2032-01-01"});
  // Carries no number, and Pavel has none in the register, so the number check is skipped and the
  // expiry is taken.
  scan("Passport Ivanov.pdf", 3002,
       FCrewDoc{.Person = "Pavel Ivanov",
                .Family = "Ivanov",
                .Given = "Pavel",
                .Doc = "passport",
                .Expiry = "2030-02-02"});
  // A conflict between two files outside the selection, and a bad date inside it.
  for (const auto& [rel, exp] :
       {std::pair{"IOPP a.pdf", "2027-01-01"}, {"IOPP b.pdf", "2028-01-01"}})
    add(rel, "cert", 10, "done").certs =
        Json::array({Json(FCert{.Name = "IOPP", .Number = "IOPP-77", .Expires = exp})});
  // Has an unreadable date and no certificate rows, so it must appear under `bad` while `certs`
  // stays absent.
  add("Load line.pdf", "cert", 4000).bad = {"31.02.2025"};

  const FPreview p = folderPreview(*s, "f1", std::nullopt);
  std::vector<std::string> files;
  for (const FFileOut& f : p.files) files.push_back(f.name);
  EXPECT_THAT(files, ElementsAre("Crew old.xlsx", "Crew new.xlsx", "Passport Nordberg.pdf",
                                 "Passport other.pdf", "Passport Ivanov.pdf", "Load line.pdf"));
  ASSERT_TRUE(p.crew);
  EXPECT_EQ(p.crew->rows, 1);  // one person in both lists
  // Compared with the register, not between the files: 2026-05-01 becomes 2029-01-01, the newer
  // list's value, and counts once.
  EXPECT_EQ(p.crew->changed, 1);
  EXPECT_FALSE(p.certs);
  ASSERT_EQ(p.docs.size(), 2u);
  // `from` is the crew list's 2029-01-01 and not the register's 2026-05-01, because the lists are
  // merged before the documents are looked at.
  EXPECT_EQ(Json(p.docs[0]), (Json{{"person", "Karl Nordberg"},
                                   {"doc", "passport"},
                                   {"from", "2029-01-01"},
                                   {"to", "2031-01-01"},
                                   {"file", "Passport Nordberg.pdf"}}));
  EXPECT_EQ(p.docs[1].person, "Pavel Ivanov");
  // Pavel had no expiry, which is shown as an empty text.
  EXPECT_EQ(p.docs[1].from, "");
  // Nordberg's passport differs across the selected files; the IOPP between two others.
  ASSERT_EQ(p.conflicts.size(), 2u);
  std::vector<std::vector<std::string>> conflictFiles;
  for (const DCItem& c : p.conflicts) conflictFiles.push_back(c.files);
  EXPECT_THAT(conflictFiles, testing::Contains(ElementsAre("IOPP a.pdf", "IOPP b.pdf")));
  ASSERT_EQ(p.bad.size(), 1u);
  EXPECT_THAT(p.bad[0].files, ElementsAre("Load line.pdf"));
  EXPECT_EQ(crewOf(*app).crew[0].docExp, "2026-05-01");  // a preview writes nothing

  // A store that refuses the save: "write_fail", the register and the files as they were.
  {
    TestDir standin{"standin"};
    // Lives only in this block, so the store accepts saves again for the apply that follows.
    EnvGuard env;
    env.set("BRINMAR_STANDIN", standin.path().string());
    ASSERT_TRUE(writeSync((standin.path() / std::string(kStoreFailSwitch)).string(), ""));
    const auto r = folderApply(*s, "f1", std::nullopt, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "write_fail");
    // With no resolutions passed, crew.json is the first file to be saved. Its failure puts the
    // old list back and returns before any entry is marked.
    EXPECT_EQ(crewOf(*app).crew[0].docExp, "2026-05-01");
    EXPECT_EQ(entry("f1/Crew new.xlsx").status, "pending");
  }

  // Applied: the newer file's values, then the scan's; a member without a number takes it.
  ASSERT_TRUE(folderApply(*s, "f1", std::nullopt, {}));
  // Goes from 2026-05-01 over 2029-01-01 to 2031-01-01. A result of 2032-01-01 would mean that the
  // scan with the other number was taken.
  EXPECT_EQ(crewOf(*app).crew[0].docExp, "2031-01-01");
  EXPECT_EQ(crewOf(*app).crew[1].docExp, "2030-02-02");
  // Both people were matched to existing members; a failed match in the merge would have added a
  // third.
  EXPECT_EQ(crewOf(*app).crew.size(), 2u);
  EXPECT_NE(data("crew.json").find("2031-01-01"), std::string::npos);
  EXPECT_EQ(entry("f1/Crew new.xlsx").status, "done");
  EXPECT_TRUE(entry("f1/Crew new.xlsx").applied);
}

TEST_F(ApplyTest, RowsWithDateErrorsAreHeldBack) {
  // One file with one good row and two bad ones, to show that rows are held back one by one and
  // not by file.
  add("Certificates.xlsx", "certs", 1).certs = Json::array({
      Json(FCert{.Name = "Load Line", .Number = "LL-1", .Expires = "2029-01-01"}),
      Json(FCert{.Name = "BWM",  // expiry before issue
                 .Number = "BWM-1",
                 .Issued = "2025-05-10",
                 .Expires = "2024-05-09"}),
      Json(FCert{.Name = "IAPP", .Number = "IAPP-1", .Bad = {"31.02.2029"}}),  // impossible day
  });
  add("Passport Ivanov.pdf", "crewdoc", 2).docs = Json::array({Json(FCrewDoc{
      .Person = "Pavel Ivanov",
      .Family = "Ivanov",
      .Given = "Pavel",
      .Doc = "passport",
      .Issued = "2030-01-01",
      .Expiry = "2029-01-01"})});

  const FPreview p = folderPreview(*s, "f1", std::nullopt);
  std::set<std::string> bad;
  for (const DCItem& d : p.bad) bad.insert(d.title);
  // The impossible day is listed under the file's name, while the reversed dates are listed under
  // the certificate and the person.
  EXPECT_EQ(bad, (std::set<std::string>{"BWM", "Certificates.xlsx", "Pavel Ivanov"}));
  ASSERT_TRUE(p.certs);
  EXPECT_EQ(p.certs->added, 1);
  EXPECT_THAT(p.docs, IsEmpty());

  ASSERT_TRUE(folderApply(*s, "f1", std::nullopt, {}));
  ASSERT_EQ(crewOf(*app).certs.size(), 1u);
  EXPECT_EQ(crewOf(*app).certs[0].name, "Load Line");
  const std::string certs = data("certs.json");
  EXPECT_NE(certs.find("LL-1"), std::string::npos);
  EXPECT_EQ(certs.find("BWM-1"), std::string::npos);
  EXPECT_EQ(certs.find("IAPP-1"), std::string::npos);
  EXPECT_EQ(crewOf(*app).crew[1].docExp, "");
  // No crew rows and no accepted document, so the save of crew.json is skipped and the file never
  // comes into being.
  EXPECT_EQ(data("crew.json"), "<absent>");  // nothing to change in the crew list
}

TEST_F(ApplyTest, TablesAreReadBeforeTheLocksAndFailuresStayPending) {
  const std::string jobs =
      "Job code,Job title,Component,Due date\nME-01,Overhaul,Main engine,01.05.2026\n";
  table("Jobs.csv", "pms", jobs, 1);
  table("Changed.csv", "pms", jobs, 2);
  // Rewritten after table() stored the hash, so the bytes no longer fit the entry.
  put(ship / "Changed.csv", jobs + "ME-02,Inspect,Boiler,01.06.2026\n");
  table("Missing.csv", "pms", jobs, 3);
  fs::remove(ship / "Missing.csv");
  // The hash fits these bytes, so the file passes that check and fails only when it is parsed.
  table("Broken.xlsx", "pms", "not a workbook", 4);
  // Only the entry's folder is changed, to an id that fst.folders does not have; the file itself
  // is on disk.
  table("Gone.csv", "pms", jobs, 5).folder = "f9";
  put(ship / "Form.docx", "x");
  add("Form.docx", "form", 6);
  // A ship folder inside the data folder, next to f1 outside it, gives both cases of the
  // certificate's file reference.
  const std::string certDir = dataDir() + "/Demo ship folder";
  {
    std::lock_guard lock(fst.mu);
    fst.folders.push_back(ShipFolder{.id = "demo", .path = certDir});
  }
  for (const auto& [folder, rel] : {std::pair{"f1", "IOPP.pdf"}, {"demo", "Certs/Tonnage.pdf"}})
    add(rel, "cert", 7, "pending", folder).certs = Json::array(
        {Json(FCert{.Name = rel, .Number = std::string(rel) + "-1", .Expires = "2029-09-09"})});

  const FPreview p =
      folderApply(*s, "", std::nullopt, {{"x:some", "2028-01-01@2027,2028"}}).value();
  std::map<std::string, std::string> errs;
  for (const FTableOut& t : p.tables) errs[t.name] = t.err;
  EXPECT_EQ(errs, (std::map<std::string, std::string>{{"Broken.xlsx", "table_bad"},
                                                      {"Changed.csv", "folder_changed"},
                                                      {"Gone.csv", "folder_gone"},
                                                      {"Jobs.csv", ""},
                                                      {"Missing.csv", "read_fail"}}));
  EXPECT_THAT(p.forms, ElementsAre("Form.docx"));
  // The rows follow the file times 1, 2, 3, so index 2 is Missing.csv: a table that was not read
  // must report no additions.
  EXPECT_EQ(p.tables[2].diff.added, 0);
  EXPECT_EQ(entry("f1/Jobs.csv").status, "done");
  // "folder_changed" does not keep an entry pending, unlike the failed read and the broken
  // workbook below.
  EXPECT_EQ(entry("f1/Changed.csv").status, "done");  // read again by the next scan
  EXPECT_EQ(entry("f1/Missing.csv").status, "pending");
  EXPECT_EQ(entry("f1/Broken.xlsx").status, "pending");
  // The apply set "filling" first; the form filling that runs after it then replaced the status.
  EXPECT_EQ(entry("f1/Form.docx").status, "error");  // filled after the locks: no module here
  EXPECT_EQ(entry("f1/Form.docx").note, "docs_off");

  // The id is written back to the entry only by a successful import, and it names the file that
  // holds the rows.
  const std::string id = entry("f1/Jobs.csv").srcId;
  ASSERT_EQ(id.size(), 16u);
  EXPECT_NE(data("sources.json").find(id), std::string::npos);
  EXPECT_NE(data("srcdata-" + id + ".json").find("ME-01"), std::string::npos);
  EXPECT_NE(data("datecheck.json").find("x:some"), std::string::npos);
  EXPECT_NE(data("folderindex.json").find("\"done\""), std::string::npos);

  // The register's file reference is relative to the data folder, and only inside it.
  std::map<std::string, std::string> rels;
  for (const Cert& c : crewOf(*app).certs) rels[c.name] = c.fileRel;
  EXPECT_EQ(rels,
            (std::map<std::string, std::string>{
                {"Certs/Tonnage.pdf", "Demo ship folder/Certs/Tonnage.pdf"}, {"IOPP.pdf", ""}}));
}

// The same scan is run twice: first with nothing in dispute, then with a conflict between two
// certificates of another folder.
TEST_F(ApplyTest, AutoApplyingScanAppliesOnlyWithoutConflicts) {
  {
    std::lock_guard lock(fst.mu);
    fst.folders[0].autoApply = true;
  }
  put(ship / "Crew.csv", "Surname,Given names,Rank,Nationality\nLind,Eva,Cook,Swedish\n");
  ASSERT_TRUE(folderScan(*s, "f1"));
  EXPECT_EQ(fst.run.last, "applied");
  EXPECT_EQ(entry("f1/Crew.csv").status, "done");
  // The two members from SetUp plus Lind.
  EXPECT_EQ(crewOf(*app).crew.size(), 3u);

  // These entries are already "done" and belong to f2, so neither is part of what the scan of f1
  // would apply. Their open conflict must hold the apply back all the same.
  for (const auto& [rel, exp] :
       {std::pair{"IOPP a.pdf", "2027-01-01"}, {"IOPP b.pdf", "2028-01-01"}})
    add(rel, "cert", 10, "done", "f2").certs =
        Json::array({Json(FCert{.Name = "IOPP", .Number = "IOPP-77", .Expires = exp})});
  // A second row changes the content, so the scan has something new to apply.
  put(ship / "Crew.csv",
      "Surname,Given names,Rank,Nationality\nLind,Eva,Cook,Swedish\nSato,Ken,AB,Japanese\n");
  ASSERT_TRUE(folderScan(*s, "f1"));
  EXPECT_EQ(fst.run.last, "pending");
  EXPECT_EQ(entry("f1/Crew.csv").status, "pending");
  // Sato must not be in the list yet; an apply would have made it 4.
  EXPECT_EQ(crewOf(*app).crew.size(), 3u);
}

}  // namespace
}  // namespace brinmar
