/*
 * Checks the demo folder as it lies on disk and as it is registered. The fixture seeds a fresh app
 * at a fixed time and registers the folder, so offsets in days come out as exact dates. The tests
 * then compare file times, read back the tables, seed a second time beside another folder, and
 * hand some files to outside programs. The shared fst state outlives a single test, so it is reset
 * both before and after each one.
 */
#include "folders/folder_demo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/demo.h"
#include "core/test_app.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "platform/process.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kPython = "/usr/bin/python3";

// The demo seeded on a fresh data folder at 2026-05-08 06:00 UTC.
class DemoFolder : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    // The reset comes before seeding, so nothing another test left in fst mixes with this
    // registration.
    folderReset();
    ASSERT_TRUE(seedDemo(*a));
    registerDemoFolder(now());
  }
  void TearDown() override {
    folderReset();
    // Makes the next fload read from disk again instead of keeping this test's state.
    fst.loaded = false;
    FreshAppTest::TearDown();
  }
  fs::path root() const { return demoFolderPath(); }
  std::string read(const std::string& rel) const {
    // A missing file reads as an empty string, so the content checks that follow fail instead of
    // the helper.
    return readFile((root() / rel).string()).value_or("");
  }
};

TEST_F(DemoFolder, FilesDatedByTheirAges) {
  struct Case {
    const char* rel;
    int age;
  };
  const Case cases[] = {
      {"Crew/Crew list - Nov 2026.xlsx", 2},
      {"Crew/Crew list for Singapore agent.csv", 20},
      {"Crew/Crew documents.csv", 6},
      {"Crew/Scan - Medical certificate J. Ozols.jpg", 1},
      {"Certificates/Ship certificates register.xlsx", 30},
      {"Certificates/Cargo Ship Safety Radio Certificate.pdf", 5},
      {"Port calls/Singapore/Port information - Singapore.pdf", 3},
      {"Port calls/Singapore/Pre-arrival information form.docx", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rel);
    ASSERT_TRUE(fs::is_regular_file(root() / c.rel));
    // The day may fall below 1 and is expected to roll back into April: age 20 gives day -12,
    // which is 18 April, and age 30 gives day -22, which is 8 April.
    EXPECT_EQ(modTime((root() / c.rel).string()).unix(),
              Time::fromCivil(2026, 5, 8 - c.age, 6, 0).unix());
  }
  const FolderWalk w = walkFolder(root().string(), true, 100, {});
  int particulars = 0;
  // Adds one for each file under that directory, as true counts as 1.
  for (const fwFile& f : w.files) particulars += f.rel.starts_with("Ship particulars/");
  EXPECT_EQ(particulars, int(docs::SampleParticulars().size()));
  EXPECT_GT(particulars, 0);
  // The eight files listed above and the particulars are all there is; a new file in the seeding
  // has to be added to `cases` and to this number.
  EXPECT_EQ(w.files.size(), 8u + particulars);
}

TEST_F(DemoFolder, SeededDateFaults) {
  // 2026-05-08 + 374 days is 2027-05-17; the register holds +9 days.
  const std::string agent = read("Crew/Crew list for Singapore agent.csv");
  // Rows end in a bare line feed, so the "\n" in these strings also proves that nothing follows
  // the last column.
  EXPECT_THAT(agent, HasSubstr("Surname,Name,Rank,Date of birth,Passport No,Passport expiry\n"));
  EXPECT_THAT(agent, HasSubstr("Ozols,Janis,Chief Engineer,30.11.1974,LV5520981,17.05.2027\n"));
  EXPECT_THAT(agent, HasSubstr("Beridze,Levan,2nd Engineer,06.09.1985,"));
  // A man with no replaced value: his date of birth comes straight from the crew list.
  EXPECT_THAT(agent, HasSubstr("Dela Cruz,Ramon,Bosun,05.12.1978,"));

  const std::string docsCsv = read("Crew/Crew documents.csv");
  EXPECT_THAT(docsCsv, HasSubstr("Rafael Santos,2nd Officer,Medical certificate (ILO/IMO),"
                                 "MED-RY-2291,20.05.2025,20.05.2026\n"));
  EXPECT_THAT(docsCsv, HasSubstr("Jomar Villanueva,AB,US C1/D visa,C1D-882104,"));
  EXPECT_THAT(docsCsv, HasSubstr(",13.05.2026\n"));  // the visa: 5 days left

  auto crew = ReadTable("x.xlsx", read("Crew/Crew list - Nov 2026.xlsx"));
  ASSERT_TRUE(crew) << crew.error().detail;
  // The header, 18 crew members and the added cadet.
  ASSERT_EQ(crew->size(), 20u);
  EXPECT_EQ((*crew)[0].size(), 12u);
  EXPECT_EQ((*crew)[2][0], "Wojcik");
  EXPECT_EQ((*crew)[2][9], "2030-06-16");  // +1500 days; the register holds +1200
  EXPECT_THAT((*crew)[19], ElementsAre("Horak", "Matej", "Deck Cadet", "Czech", "2004-04-11",
                                       "Brno", "45120988", "2034-04-16", "CZ 004412",
                                       "2030-09-24"));  // the reader drops empty trailing cells

  auto certs = ReadTable("x.xlsx", read("Certificates/Ship certificates register.xlsx"));
  ASSERT_TRUE(certs) << certs.error().detail;
  // The header and seven certificates.
  ASSERT_EQ(certs->size(), 8u);
  EXPECT_THAT((*certs)[3],
              ElementsAre("Cargo Ship Safety Radio Certificate", "SR-23-0815",
                          "Arcturus Classification Society", "20.01.2023", "20.01.2027"));
  EXPECT_EQ((*certs)[4][4], "31.02.2029");
  // Issue and expiry of the row whose expiry comes a year before its issue.
  EXPECT_EQ((*certs)[5][3], "10.05.2025");
  EXPECT_EQ((*certs)[5][4], "09.05.2024");
  EXPECT_EQ((*certs)[6][4], "Permanent");
}

// Seeding again rebuilds the folder and leaves one registration without the old entries;
// another folder and its entries stay.
TEST_F(DemoFolder, ReseedingKeepsOneRegistration) {
  {
    // The block ends the lock before registerDemoFolder takes fst.mu for itself.
    std::lock_guard lock(fst.mu);
    EXPECT_EQ(fst.folders.size(), 1u);
    fst.folders.push_back(ShipFolder{.id = "mine", .path = "/tmp/x"});
    // An entry for a file the seeding never writes, so only the clean-up by folder id can remove
    // it.
    fst.entries["demo-folder/old.pdf"] =
        std::make_shared<FEntry>(FEntry{.key = "demo-folder/old.pdf", .folder = "demo-folder"});
    fst.entries["mine/a.pdf"] =
        std::make_shared<FEntry>(FEntry{.key = "mine/a.pdf", .folder = "mine"});
    fst.dc.portDays = 30;
    fst.dc.resolved["k"] = "v";
  }
  // A file the seeding doesn't know, to show that the folder is emptied first.
  ASSERT_TRUE(writeSync((root() / "stray.txt").string(), "x"));
  {
    // Seeding runs under a->mu, and the block releases it because registerDemoFolder must be
    // called without it.
    std::lock_guard lock(a->mu);
    ASSERT_TRUE(seedDemo(*a));
  }
  registerDemoFolder(now());
  EXPECT_FALSE(fs::exists(root() / "stray.txt"));

  fst.loaded = false;  // what the files hold
  std::lock_guard lock(fst.mu);
  fload();
  ASSERT_EQ(fst.folders.size(), 2u);
  // "mine" comes first now, although it was added second: the demo folder was taken out and
  // appended again.
  EXPECT_EQ(fst.folders[0].id, "mine");
  const ShipFolder& d = fst.folders[1];
  EXPECT_EQ(d.id, "demo-folder");
  EXPECT_EQ(d.path, root().string());
  // registerDemoFolder doesn't set the name, autoApply or aiPersonal, so these keep their
  // defaults.
  EXPECT_TRUE(d.name.empty());
  EXPECT_TRUE(d.subdirs && d.onStart && d.forms && d.useAI);
  EXPECT_FALSE(d.autoApply || d.aiPersonal);
  EXPECT_EQ(d.everyMin, 30);
  EXPECT_EQ(d.created, now());
  EXPECT_EQ(fst.entries.size(), 1u);
  EXPECT_TRUE(fst.entries.contains("mine/a.pdf"));
  // The 30 set above is gone and the default is back, here as read from the saved file.
  EXPECT_EQ(fst.dc.portDays, 7);
  EXPECT_TRUE(fst.dc.resolved.empty());
}

// Other programs read the files: the PDF's text, the workbook, the form document.
TEST_F(DemoFolder, OutsideReadersOpenTheFiles) {
  auto text =
      runOutput({"pdftotext", "-layout",
                 (root() / "Certificates/Cargo Ship Safety Radio Certificate.pdf").string(), "-"},
                1 << 16);
  ASSERT_TRUE(text) << text.error().detail;
  for (const char* line : {"CARGO SHIP SAFETY RADIO CERTIFICATE", "Certificate No.: SR-23-0815",
                           "Name of ship: NORTHERN TERN", "Distinctive number or letters: V7NT4",
                           "IMO Number: 9472153", "valid until 20 JAN 2028",
                           "Issued at Piraeus on 20/01/2023", "Place: Durban", "Date: 27 Jan 2026"})
    EXPECT_THAT(*text, HasSubstr(line));

  const std::string docx = (root() / "Port calls/Singapore/Pre-arrival information form.docx");
  auto list = runOutput({"unzip", "-Z1", docx}, 1 << 12);
  ASSERT_TRUE(list) << list.error().detail;
  // Compares the whole listing, so the order of the parts counts too: the content types come
  // first.
  EXPECT_EQ(*list, "[Content_Types].xml\n_rels/.rels\nword/document.xml\n");

  // openpyxl and LibreOffice are optional and their checks are skipped without them, whereas
  // pdftotext and unzip are required.
  if (runOutput({kPython, "-c", "import openpyxl"}, 1024)) {
    auto out = runOutput({kPython, "-c",
                          "import sys, openpyxl\n"
                          "ws = openpyxl.load_workbook(sys.argv[1])['Crew']\n"
                          "rows = list(ws.iter_rows(values_only=True))\n"
                          "print(len(rows[0]), len(rows) - 1, ws['A1'].font.b)",
                          (root() / "Crew/Crew list - Nov 2026.xlsx").string()},
                         1 << 12, std::chrono::seconds(60));
    ASSERT_TRUE(out) << out.error().detail;
    // Twelve columns, 19 rows below the header (18 crew and the cadet), and a bold first cell.
    EXPECT_EQ(*out, "12 19 True\n");
  }

  if (runOutput({"which", "soffice"}, 1024)) {
    TestDir lo("demo-lo");
    // A profile of its own keeps the conversion apart from the user's settings and from an office
    // program already running.
    const std::string profile = "-env:UserInstallation=file://" + (lo / "profile").string();
    auto conv = runOutput({"soffice", profile, "--headless", "--convert-to", "txt:Text", "--outdir",
                           lo.path().string(), docx},
                          1 << 16, std::chrono::seconds(120));
    ASSERT_TRUE(conv) << conv.error().detail;
    const std::string txt =
        readFile((lo / "Pre-arrival information form.txt").string()).value_or("");
    EXPECT_THAT(txt, HasSubstr("PRE-ARRIVAL INFORMATION"));
    EXPECT_THAT(txt, HasSubstr("Cargo on board"));
    EXPECT_THAT(txt, HasSubstr("Signature of Master"));
  }
}

}  // namespace
}  // namespace brinmar
