#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "app/missing.h"
#include "app/mount_env.h"
#include "app/ocr.h"
#include "app/testdoc.h"
#include "pdf/testpdf.h"
#include "ship/particulars.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

class PartStoreTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    a.ship = ShipFile{};
    a.ship.normalize();
    indexShipKeys(a);
  }
  void TearDown() override {
    mountEnv().onCard = nullptr;
    DocTest::TearDown();
  }
  static PartField cand(std::string key, std::string v, double conf, std::string file,
                        std::string kind = "particulars") {
    return {.Key = std::move(key),
            .Label = "l",
            .V = std::move(v),
            .File = std::move(file),
            .Page = 1,
            .Conf = conf,
            .DocKind = std::move(kind)};
  }
  static const PartItem* item(const PartView& v, std::string_view key) {
    for (const PartItem& i : v.Items)
      if (i.Key == key) return &i;
    return nullptr;
  }
  static std::string scanDoc() { return makePDF({{"BT /F1 12 Tf 72 700 Td (x) Tj ET"}}); }
};

TEST_F(PartStoreTest, ReviewWeighsDocumentsAgainstEachOtherAndTheShipFile) {
  struct Case {
    std::string name;
    std::vector<PartField> cands;
    std::string old;
    std::string v, state;
    double conf;
    bool conflict, check;
    size_t alts;
  };
  const Case cases[] = {
      {"a sheet and a tonnage certificate agree: 1.0925 + 0.05, confidence 1",
       {cand("vessel.gt", "23,456", 1, "sheet.pdf"),
        cand("vessel.gt", "23,456", 0.95, "itc.pdf", "tonnage")},
       "",
       "23,456",
       "new",
       1,
       false,
       true,
       0},
      {"the certificate wins by less than 0.15: a conflict, never ticked",
       {cand("vessel.gt", "32,456", 1, "sheet.pdf"),
        cand("vessel.gt", "23,456", 0.95, "itc.pdf", "tonnage")},
       "",
       "23,456",
       "new",
       0.95,
       true,
       false,
       1},
      {"0.59 is not ticked",
       {cand("vessel.gt", "23,456", 0.59, "a.pdf")},
       "",
       "23,456",
       "new",
       0.59,
       false,
       false,
       0},
      {"0.6 is",
       {cand("vessel.gt", "23,456", 0.6, "a.pdf")},
       "",
       "23,456",
       "new",
       0.6,
       false,
       true,
       0},
      {"the same after normalising",
       {cand("vessel.callsign", "9V2AB", 1, "a.pdf")},
       "9V 2AB",
       "9V2AB",
       "same",
       1,
       false,
       false,
       0},
      {"a value that would replace the ship file's is never ticked",
       {cand("vessel.callsign", "9V2AB", 1, "a.pdf")},
       "9V2XX",
       "9V2AB",
       "differs",
       1,
       false,
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a.ship.vals.clear();
    const std::string key = c.cands[0].Key;
    if (!c.old.empty()) a.ship.Set(key, c.old, "manual");
    PartImport imp{.ID = "x", .Source = "upload", .Cands = c.cands};
    const PartView v = partView(a, imp);
    const PartItem* it = item(v, key);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->V, c.v);
    EXPECT_EQ(it->State, c.state);
    EXPECT_DOUBLE_EQ(it->Conf, c.conf);
    EXPECT_EQ(it->Conflict, c.conflict);
    EXPECT_EQ(it->Check, c.check);
    EXPECT_EQ(it->Alts.size(), c.alts);
    EXPECT_EQ(it->Old, c.old);
  }
  // Items sort by the ship file's groups, then by dictionary order.
  PartImport imp{.ID = "x",
                 .Cands = {cand("owner.name", "ACME", 1, "a"), cand("vessel.gt", "1,000", 1, "a"),
                           cand("vessel.name", "SEA", 1, "a")}};
  const PartView v = partView(a, imp);
  ASSERT_EQ(v.Items.size(), 3u);
  EXPECT_EQ(v.Items[0].Key, "vessel.name");
  EXPECT_EQ(v.Items[1].Key, "vessel.gt");
  EXPECT_EQ(v.Items[2].Key, "owner.name");
  EXPECT_EQ(v.New, 3);
}

TEST_F(PartStoreTest, ApplyWritesDocumentValuesOnlyWhenTheyChange) {
  struct Heard {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::pair<std::string, std::string>> calls;
  };
  auto heard = std::make_shared<Heard>();
  mountEnv().onCard = [heard](const std::string& k, const std::string& v) {
    std::lock_guard lock(heard->mu);
    heard->calls.emplace_back(k, v);
    heard->cv.notify_all();
  };
  PartImport imp{.ID = "x",
                 .Source = "upload",
                 .Cands = {cand("vessel.gt", "23,456", 1, "sheet.pdf"),
                           cand("vessel.name", "SEA BREEZE", 1, "sheet.pdf")}};
  a.ship.Set("vessel.name", "SEA BREEZE", "manual");
  const int n = partApply(a, imp,
                          {{"vessel.gt", "23,456", ""},
                           {"isps.issc_expiry", "1 Mar 2025", "issc.pdf"},
                           {"vessel.name", "SEA BREEZE", ""},  // equal text: skipped
                           {"agent.name", "X", ""},            // no key of the import
                           {"vessel.callsign", "  ", ""}});
  EXPECT_EQ(n, 2);
  EXPECT_EQ(a.ship.vals.at("vessel.gt").src, "doc");
  EXPECT_EQ(a.ship.vals.at("vessel.gt").from, "sheet.pdf");
  EXPECT_EQ(a.ship.vals.at("isps.issc_expiry").v, "2025-03-01");
  EXPECT_EQ(a.ship.vals.at("isps.issc_expiry").from, "issc.pdf");
  EXPECT_EQ(a.ship.vals.at("vessel.name").src, "manual");
  EXPECT_EQ(imp.Applied, now());

  PartImport again{.ID = "y"};
  EXPECT_EQ(partApply(a, again, {{"vessel.gt", "23,456", ""}}), 0);
  EXPECT_TRUE(again.Applied.isZero());

  // Identity keys reach the host's card, in their order: three quick changes of one key too.
  for (std::string_view v : {"9V2AA", "9V2AB", "9V2AC"})
    EXPECT_EQ(partApply(a, imp, {{"vessel.callsign", std::string(v), ""}}), 1);
  std::unique_lock lock(heard->mu);
  heard->cv.wait(lock, [&] { return heard->calls.size() >= 3; });
  EXPECT_EQ(heard->calls,
            (std::vector<std::pair<std::string, std::string>>{{"vessel.callsign", "9V2AA"},
                                                              {"vessel.callsign", "9V2AB"},
                                                              {"vessel.callsign", "9V2AC"}}));
}

TEST_F(PartStoreTest, ImportsKeepTheirScansUntilOCROrDropAndPruneBeyondTwelve) {
  std::lock_guard lock(a.mu);
  PartStore& st = partSt(a);
  PartImport& first = partImportFor(st, "");
  first.Created = now().add(std::chrono::hours(-1));
  const PartFile f = partAdd(first, "scan.pdf", "", "", scanDoc());
  EXPECT_EQ(f.N, 1);
  EXPECT_TRUE(f.NeedOCR);
  const std::string scan = partScanPath(first.ID, 1);
  struct stat sb {};
  ASSERT_EQ(::stat(scan.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  EXPECT_EQ(partAdd(first, "notes.txt", "", "", "Gross tonnage | 23,456").N, 2);
  EXPECT_EQ(&partImportFor(st, first.ID), &first);  // open: the same import

  // An OCR result reads the scan's words and removes the scan file.
  OCRPage page{.page = 0,
               .tsv =
                   "5\t1\t1\t1\t1\t1\t10\t10\t100\t20\t95\tGross tonnage\n"
                   "5\t1\t1\t1\t1\t2\t300\t10\t60\t20\t95\t23,456\n"};
  EXPECT_EQ(partOCR(a, first, 7, {page}, "").error().code, "part_gone");
  ASSERT_TRUE(partOCR(a, first, 1, {page}, ""));
  EXPECT_FALSE(fs::exists(scan));
  EXPECT_EQ(first.Files[0].Via, "ocr");
  EXPECT_EQ(first.Files[0].Fields, 1);
  EXPECT_EQ(first.Cands.back().Conf, 0.83);  // (0.45 + 0.55 × 0.95) × 0.9 × 0.95

  // An error text, or pages without words.
  PartImport& other = partImportFor(st, "");
  (void)partAdd(other, "a.pdf", "", "", scanDoc());
  (void)partAdd(other, "b.pdf", "", "", scanDoc());
  ASSERT_TRUE(partOCR(a, other, 1, {}, "worker died"));
  ASSERT_TRUE(partOCR(a, other, 2, {OCRPage{.page = 1, .tsv = "level\n"}}, ""));
  EXPECT_EQ(other.Files[0].Err, "ocr_fail");
  EXPECT_EQ(other.Files[1].Err, "ocr_empty");

  // Thirteen imports, the folder's among them: the oldest upload goes with its scan.
  PartImport& folder = st.Imports["folder"] =
      PartImport{.ID = "folder", .Source = "folder", .Created = now().add(std::chrono::hours(-5))};
  (void)folder;
  (void)partAdd(other, "c.pdf", "", "", scanDoc());
  PartImport& oldest = partImportFor(st, "");
  oldest.Created = now().add(std::chrono::hours(-2));
  (void)partAdd(oldest, "d.pdf", "", "", scanDoc());
  const std::string oldScan = partScanPath(oldest.ID, 1);
  const std::string oldID = oldest.ID;
  while (st.Imports.size() < 13) partImportFor(st, "");
  ASSERT_TRUE(partSave(a));
  EXPECT_EQ(st.Imports.size(), 12u);
  EXPECT_FALSE(st.Imports.contains(oldID));
  EXPECT_FALSE(fs::exists(oldScan));
  EXPECT_TRUE(st.Imports.contains("folder"));
  EXPECT_TRUE(st.Imports.contains(first.ID));

  PartStore saved;
  ASSERT_TRUE(loadJSON("particulars.json", saved));
  EXPECT_EQ(saved.Imports.size(), 12u);
  EXPECT_EQ(Json(saved.Imports.at(first.ID)), Json(first));

  // Dropping removes the scans; an applied import is never added to.
  const std::string otherID = other.ID;
  partDrop(a, otherID);
  EXPECT_FALSE(fs::exists(partScanPath(otherID, 3)));
  first.Applied = now();
  EXPECT_NE(partImportFor(st, first.ID).ID, first.ID);
}

TEST_F(PartStoreTest, FolderFillRereadsOnlyWhatChangedAndKeepsScansWithTheirFiles) {
  auto docs = [](std::vector<std::tuple<std::string, std::string, std::string>> in) {
    std::vector<FillDoc> out;
    for (auto& [rel, sig, data] : in) out.push_back({rel, rel, sig, data});
    return out;
  };
  EXPECT_FALSE(shipFillInfo(a).second);
  const std::string scanA = makePDF({{"BT /F1 12 Tf 72 700 Td (A) Tj ET"}});
  const std::string scanB = makePDF({{"BT /F1 12 Tf 72 700 Td (B) Tj ET"}});
  const FillSummary s1 = shipFill(
      a, docs({{"a.pdf", "1", scanA}, {"b.pdf", "1", scanB}, {"bad.pdf", "1", "%PDF broken"}}));
  EXPECT_EQ(s1.Files, 3);
  EXPECT_EQ(s1.Scans, 2);
  EXPECT_EQ(s1.Read, 0);
  ASSERT_TRUE(shipFillInfo(a).second);

  // The same documents and signatures: the same summary and no save.
  const std::string store = dataDir() + "/particulars.json";
  fs::remove(store);
  const FillSummary s2 = shipFill(
      a, docs({{"a.pdf", "1", scanA}, {"b.pdf", "1", scanB}, {"bad.pdf", "1", "%PDF broken"}}));
  EXPECT_EQ(Json(s2), Json(s1));
  EXPECT_FALSE(fs::exists(store));

  // A new scan sorted first, the broken file read again and now readable, another gone: each
  // kept scan follows its file to its new number.
  const std::string scanN = makePDF({{"BT /F1 12 Tf 72 700 Td (N) Tj ET"}});
  const std::string gt =
      makePDF({{"BT /F1 12 Tf 72 700 Td (Ship particulars of the vessel) Tj ET "
                "BT /F1 12 Tf 72 680 Td (Gross tonnage) Tj ET "
                "BT /F1 12 Tf 300 680 Td (23,456) Tj ET"}});
  const FillSummary s3 = shipFill(a, docs({{"0.pdf", "1", scanN},
                                           {"a.pdf", "1", scanA},
                                           {"b.pdf", "1", scanB},
                                           {"bad.pdf", "1", gt}}));
  EXPECT_EQ(s3.Files, 4);
  EXPECT_EQ(s3.Scans, 3);
  EXPECT_EQ(s3.Read, 1);  // the failed read, signature unchanged, read again
  EXPECT_EQ(s3.Found, 1);
  {
    std::lock_guard lock(a.mu);
    const PartImport& imp = partSt(a).Imports.at("folder");
    ASSERT_EQ(imp.Files.size(), 4u);
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(imp.Files[n - 1].N, n);
      EXPECT_EQ(readText(partScanPath("folder", n)), n == 1 ? scanN : n == 2 ? scanA : scanB);
    }
    EXPECT_FALSE(fs::exists(partScanPath("folder", 4)));
    EXPECT_TRUE(imp.Applied.isZero());
  }

  // The new scan and the text file go: their records, candidates and scan files with them.
  const FillSummary s4 = shipFill(a, docs({{"a.pdf", "1", scanA}, {"b.pdf", "1", scanB}}));
  std::lock_guard lock(a.mu);
  EXPECT_EQ(s4.Files, 2);
  EXPECT_EQ(s4.Found, 0);
  const PartImport& now4 = partSt(a).Imports.at("folder");
  EXPECT_TRUE(now4.Cands.empty());
  EXPECT_EQ(readText(partScanPath("folder", 1)), scanA);
  EXPECT_EQ(readText(partScanPath("folder", 2)), scanB);
  EXPECT_FALSE(fs::exists(partScanPath("folder", 3)));
}

TEST_F(PartStoreTest, FolderFillStartsOverWhenTheImportChangesWhileItReads) {
  const std::vector<FillDoc> docs = {
      {"notes.txt", "ship/notes.txt", "1", "Gross tonnage | 23,456"}};
  (void)shipFill(a, docs);
  int reads = 0;
  setShipFillReadHookForTest([&] {
    // The user dismisses the folder import while the changed file is read.
    if (++reads == 1) {
      std::lock_guard lock(a.mu);
      partSt(a).Imports.at("folder").Applied = now();
    }
  });
  const FillSummary s =
      shipFill(a, {{"notes.txt", "ship/notes.txt", "2", "Gross tonnage | 32,456"}});
  setShipFillReadHookForTest(nullptr);
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(s.Found, 1);
  std::lock_guard lock(a.mu);
  const PartImport& imp = partSt(a).Imports.at("folder");
  ASSERT_EQ(imp.Cands.size(), 1u);
  EXPECT_EQ(imp.Cands[0].V, "32,456");
  EXPECT_TRUE(imp.Applied.isZero());  // a fill that found a change is offered again
}

TEST_F(PartStoreTest, CardNeedsNameUsesAndDocuments) {
  std::lock_guard lock(a.mu);
  // Two open documents wait for the gross and net tonnage.
  Doc& d1 = a.docs["d1"] = Doc{.id = "d1"};
  a.docs["d2"] = Doc{.id = "d2"};
  (void)d1;
  missStore(a).items["k"] = MissRec{.key = "vessel.gt_nt", .docs = {{"d1", "a"}, {"d2", "b"}}};
  missStore(a).items["gone"] = MissRec{.key = "vessel.dwt", .docs = {{"d9", "c"}}};
  a.ship.Set("vessel.type", "Bulk carrier", "manual");
  const std::vector<CardNeed> needs = cardNeeds(a);
  auto find = [&](std::string_view key) -> const CardNeed* {
    for (const CardNeed& n : needs)
      if (n.Key == key) return &n;
    return nullptr;
  };
  const CardNeed* issc = find("isps.issc_no");
  ASSERT_NE(issc, nullptr);
  EXPECT_EQ(issc->Uses, (std::vector<std::string>{"isps", "particulars"}));
  EXPECT_EQ(issc->Doc, "issc");
  for (std::string_view k : {"vessel.gt", "vessel.nt"}) {
    const CardNeed* n = find(k);
    ASSERT_NE(n, nullptr) << k;
    EXPECT_EQ(n->Forms, 2);
    EXPECT_NE(std::ranges::find(n->Uses, "forms:2"), n->Uses.end());
    EXPECT_NE(std::ranges::find(n->Uses, "fal1"), n->Uses.end());
    EXPECT_EQ(n->Doc, "tonnage");
  }
  EXPECT_EQ(find("vessel.dwt")->Forms, 0);
  const CardNeed* master = find("master.name");
  ASSERT_NE(master, nullptr);
  EXPECT_NE(std::ranges::find(master->Uses, "fal1"), master->Uses.end());
  EXPECT_EQ(find("vessel.type"), nullptr);
  EXPECT_EQ(needs.front().Key, "vessel.name");
}

}  // namespace
}  // namespace brinmar::docs
