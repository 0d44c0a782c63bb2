/*
 * Runs the source list against real files in a test directory: preview and apply, stored tables
 * and delete, due items, and the export and import of bundles. Most tests go through srcApply and
 * then compare three things: the returned result, the lists in memory and the JSON on disk. The
 * fixture gives each test its own state and a clock fixed at noon UTC on 2026-03-10, so times and
 * day counts are exact. Write failures are forced by putting a directory where the store wants its
 * temporary file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "platform/test_dir.h"
#include "sources/sources.h"
#include "sources/src_apply.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Rows = std::vector<std::vector<std::string>>;

const std::vector<std::string> kCrewHeads = {"Name", "Rank", "Passport No", "Passport expiry date"};

class SourceStore : public ::testing::Test {
 protected:
  // The data directory and clock are set before newApp, because a new state reads its lists from
  // that directory.
  void SetUp() override {
    data = (dir.path() / "data").string();
    resetDataDirForTest(data);
    setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
    app = newApp();
  }
  // Clock and directory are set through free functions and outlive the fixture, so they are reset
  // here for the next test.
  void TearDown() override {
    setClock(Time{});
    resetDataDirForTest("");
  }
  bool has(const std::string& name) const { return fs::exists(data + "/" + name); }
  // A file that can't be read comes back as "", so a missing file shows up as a failed comparison
  // in the test that asked for it.
  std::string read(const std::string& name) const {
    auto r = readFile(data + "/" + name);
    return r ? *r : "";
  }
  Result<SrcApplied> apply(Source src, srcTable t, bool doApply = true, bool remove = false) {
    return srcApply(*app, doApply, remove, std::move(src), t);
  }
  // A stored source of `kind` with its table, applied through srcApply.
  std::string stored(const std::string& kind, const std::vector<std::string>& heads, Rows rows,
                     std::string name = "src") {
    // A failed apply is recorded but does not stop the test; the id is then "". Sources are listed
    // in the order of these calls, which is why tests can reach them by index.
    auto r = apply(Source{.name = std::move(name), .url = "https://portal.example/x", .kind = kind},
                   srcTable{.kind = "table", .headers = heads, .rows = std::move(rows)});
    EXPECT_TRUE(r) << (r ? "" : r.error().text());
    return r ? r->src.id : "";
  }

  // Declared first and so destroyed last, after the app that works in it.
  TestDir dir{"sources"};
  std::string data;
  std::unique_ptr<App> app;
};

TEST_F(SourceStore, PreviewChangesNothingApplyWritesEveryFile) {
  // The first date settles the order: 13 can't be a month, so the table is day first. 03/04/2026
  // would fit both orders and is the one counted in dateAmbig.
  const srcTable t{.page = "Crew portal",
                   .url = "https://crew.example/list",
                   .kind = "table",
                   .sel = "#crew",
                   .headers = kCrewHeads,
                   .rows = {{"NORDBERG Karl Emil", "Master", "AB 123-45", "13/04/2026"},
                            {"Ivanov Pavel", "Ch. Eng.", "", "03/04/2026"}}};
  auto pre = apply(Source{.kind = "crew", .dateOrder = "ymd"}, t, false);
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->src.dateOrder, "");  // an order of no kind is cleared
  // The diff is checked in its JSON form, where a warning that is not set leaves its key out.
  const Json d = pre->diff;
  EXPECT_EQ(d["target"], "crew");
  EXPECT_EQ(d["rows"], 2);
  EXPECT_EQ(d["added"], 2);
  EXPECT_EQ(d["dateOrder"], "dmy");
  EXPECT_EQ(d["dateAmbig"], 1);
  EXPECT_FALSE(d.contains("dateWarn"));
  EXPECT_TRUE(crewOf(*app).crew.empty());
  EXPECT_TRUE(sourcesOf(*app).sources.empty());
  EXPECT_FALSE(has("crew.json"));
  EXPECT_FALSE(has("sources.json"));

  // A well-formed id of no stored source: a new id, created now; the detected order is kept.
  auto r = apply(Source{.id = "not-stored", .kind = "crew"}, t);
  ASSERT_TRUE(r);
  const std::string id = r->src.id;
  EXPECT_EQ(id.size(), 16u);
  EXPECT_NE(id, "not-stored");
  // Equality holds because the clock stands still.
  EXPECT_EQ(r->src.created, now());
  EXPECT_EQ(r->src.dateOrder, "dmy");
  EXPECT_EQ(r->src.name, "Crew portal");
  EXPECT_EQ(r->src.url, "https://crew.example/list");
  EXPECT_EQ(r->src.sel, "#crew");
  EXPECT_EQ(r->src.rows, 2);
  // The table brings no signature of its own, so this one is made from its headers, in lower case
  // and joined by "|".
  EXPECT_EQ(r->src.sig, "name|rank|passport no|passport expiry date");
  ASSERT_EQ(crewOf(*app).crew.size(), 2u);
  // One "Name" column fills both name parts; here the word in capitals is taken as the family
  // name, though it comes first.
  EXPECT_EQ(crewOf(*app).crew[0].family, "NORDBERG");
  EXPECT_EQ(crewOf(*app).crew[0].docType, "Passport");
  EXPECT_EQ(crewOf(*app).crew[0].docExp, "2026-04-13");
  // The ambiguous 03/04/2026 follows the order found from the other row: 3 April, not 4 March.
  EXPECT_EQ(crewOf(*app).crew[1].docExp, "2026-04-03");
  EXPECT_THAT(read("crew.json"), HasSubstr("2026-04-13"));
  const auto file = jsonParse(read("srcdata-" + id + ".json"));
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)["headers"], Json(kCrewHeads));
  EXPECT_EQ((*file)["rows"].size(), 2u);
  EXPECT_EQ((*file)["at"], "2026-03-10T12:00:00Z");
  const auto list = jsonParse(read("sources.json"));
  ASSERT_TRUE(list && list->is_array());
  EXPECT_EQ((*list)[0]["id"], id);
  EXPECT_EQ((*list)[0]["cols"][0], (Json{{"head", "Name"}, {"field", "given"}}));

  // Applied again under its id: the same source, nothing added.
  auto again = apply(r->src, t);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->src.id, id);
  EXPECT_EQ(sourcesOf(*app).sources.size(), 1u);
  EXPECT_EQ(again->diff.same, 2);

  // A table from a file never gives the source an address.
  auto f = apply(Source{.kind = "certs"}, srcTable{.page = "certs.xlsx",
                                                   .url = "https://x.example/",
                                                   .kind = "file",
                                                   .headers = {"Certificate", "Valid until"},
                                                   .rows = {{"IOPP", "2027-01-01"}}});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->src.url, "");
  EXPECT_TRUE(has("certs.json"));
  EXPECT_EQ(sourcesOf(*app).sources.size(), 2u);
}

TEST_F(SourceStore, RemovalOnlyFromACompleteTableThatGaveMembers) {
  // Eva Lind is in none of the tables below, so each case has exactly one missing member. What
  // differs is whether she may be removed.
  crewOf(*app).crew = {CrewMember{.id = "m1", .family = "Lind", .given = "Eva", .rank = "Cook"}};
  const Rows rows = {{"Karl Nordberg", "Master", "", ""}};
  struct Case {
    std::string name;
    srcTable t;
    std::string noRemove;
  };
  const Case cases[] = {
      {"complete", {.headers = kCrewHeads, .rows = rows}, ""},
      {"truncated", {.headers = kCrewHeads, .rows = rows, .truncated = true}, "partial"},
      {"short of its total", {.headers = kCrewHeads, .rows = rows, .total = 120}, "partial"},
      {"no member", {.headers = kCrewHeads, .rows = {{"", "Master", "", ""}}}, "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These are previews, so the register stays as it is and the cases can share it.
    auto r = apply(Source{.kind = "crew"}, c.t, false, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->diff.missing, 1);
    EXPECT_EQ(r->diff.noRemove, c.noRemove);
  }
  // The truncated table still adds Nordberg, which with Lind makes 2. The complete one then
  // matches Nordberg and removes Lind, which leaves 1. The order matters: the other way round Lind
  // would be gone before the truncated table is tried.
  auto r = apply(Source{.kind = "crew"}, cases[1].t, true, true);
  ASSERT_TRUE(r);
  EXPECT_EQ(crewOf(*app).crew.size(), 2u);  // nobody removed from a truncated table
  r = apply(Source{.kind = "crew"}, cases[0].t, true, true);
  ASSERT_TRUE(r);
  ASSERT_EQ(crewOf(*app).crew.size(), 1u);
  EXPECT_EQ(crewOf(*app).crew[0].family, "Nordberg");
}

TEST_F(SourceStore, AFailedWriteIsReportedAndNotKept) {
  const srcTable t{.kind = "table", .headers = kCrewHeads, .rows = {{"Karl Nordberg", "", "", ""}}};
  // A directory with something in it takes the place of the temporary file, so saving crew.json
  // fails.
  fs::create_directories(data + "/crew.json.tmp/x");
  auto r = apply(Source{.kind = "crew"}, t);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "write_fail");
  EXPECT_THAT(r.error().detail, StartsWith("crew.json: "));
  EXPECT_TRUE(crewOf(*app).crew.empty());  // memory stays as the file is
  // The crew file is written before the source is listed, so its failure ends the apply with no
  // source added.
  EXPECT_TRUE(sourcesOf(*app).sources.empty());
  fs::remove_all(data + "/crew.json.tmp");

  const std::string id = stored("pms", {"Job", "Due date"}, {{"Overhaul", "2026-03-12"}});
  // A pms source has no register to save, so its table file is the first write of the apply and
  // the one that fails here.
  fs::create_directories(data + "/srcdata-" + id + ".json.tmp/x");
  Source src = sourcesOf(*app).sources[0];
  r = apply(src, srcTable{.kind = "table", .headers = {"Job", "Due date"}, .rows = {{"New", ""}}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "write_fail");
  EXPECT_THAT(r.error().detail, StartsWith("srcdata-" + id + ".json: "));
  EXPECT_EQ(sourcesOf(*app).sources[0].rows, 1);
  // The refused table has one row too, so it is this cell that tells the old table from the new
  // one.
  EXPECT_EQ((*srcData(*app, id))["rows"][0][0], "Overhaul");
}

TEST_F(SourceStore, StoredTablesAndDelete) {
  const std::string id = stored("pms", {"Job", "Due date"}, {{"Overhaul", "2026-03-12"}});
  // Read back from the file by a new state: the cache starts empty.
  app = newApp();
  const Json* t = srcData(*app, id);
  ASSERT_TRUE(t);
  EXPECT_EQ((*t)["rows"][0][0], "Overhaul");
  // A file whose id no source has is none.
  ASSERT_TRUE(writeSync(data + "/srcdata-orphan.json", R"({"headers":["a"],"rows":[["1"]]})"));
  EXPECT_EQ(srcData(*app, "orphan"), nullptr);
  // A listed source without a file, or with an empty record, is none.
  sourcesOf(*app).sources.push_back(Source{.id = "nofile", .kind = "pms"});
  EXPECT_EQ(srcData(*app, "nofile"), nullptr);
  // The lookup that found nothing is remembered as a null entry.
  EXPECT_TRUE(sourcesOf(*app).srcCache.contains("nofile"));

  // "nofile" was added in memory alone, so the file does not list it yet. The unknown id must
  // leave the file as it is; the real delete further down saves the list, "nofile" included.
  const std::string before = read("sources.json");
  ASSERT_TRUE(srcDelete(*app, "unknown"));
  EXPECT_EQ(read("sources.json"), before);
  ASSERT_TRUE(srcDelete(*app, id));
  EXPECT_FALSE(has("srcdata-" + id + ".json"));
  // The id is no longer listed, which ends the lookup before the cache or the file is asked.
  EXPECT_EQ(srcData(*app, id), nullptr);
  ASSERT_EQ(sourcesOf(*app).sources.size(), 1u);
  EXPECT_EQ(sourcesOf(*app).sources[0].id, "nofile");
  EXPECT_THAT(read("sources.json"), Not(HasSubstr(id)));

  sourcesOf(*app).sources.clear();
  ASSERT_TRUE(app->save("sources.json"));
  // An empty list is written as an empty array, not as null.
  EXPECT_EQ(read("sources.json"), "[]");
}

// These rules need no state or files, so the test does without the fixture.
TEST(SrcRules, NamesAddressesAndFieldLimits) {
  for (const char* bad : {"a/b", "..", "a.b", ""})
    EXPECT_EQ(srcDataName(bad), "srcdata-invalid.json") << bad;
  // The two sides of the length limit: 64 characters pass, 65 do not.
  EXPECT_EQ(srcDataName(std::string(65, 'a')), "srcdata-invalid.json");
  EXPECT_EQ(srcDataName(std::string(64, 'a')), "srcdata-" + std::string(64, 'a') + ".json");
  EXPECT_EQ(srcDataName("Ab_9-z"), "srcdata-Ab_9-z.json");

  struct Case {
    std::string url;
    bool ok;
  };
  // The last two cases fill this base up to a total length of 4095, which passes, and 4096, which
  // does not.
  const std::string base = "https://portal.example/";
  const Case cases[] = {
      {"https://portal.example/crew?list=1", true},
      {"HTTPS://portal.example/crew", true},
      {"http://10.0.0.5:8080/pms", true},
      {"ftp://portal.example/", false},
      {"https://user@portal.example/", false},
      {"https://user:pw@portal.example/", false},
      {"https://:8080/", false},
      {"https://portal.example/a b", false},
      {"https://portal.example/\"", false},
      {"https://portal.example/\\", false},
      {"https://portal.example/\x7f", false},
      {"", false},
      {base + std::string(4095 - base.size(), 'a'), true},
      {base + std::string(4096 - base.size(), 'a'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(validSrcURL(c.url), c.ok) << c.url.substr(0, 60);

  Source s{.name = "  " + std::string(300, 'n'), .kind = "pms", .index = -5, .dateOrder = "ymd"};
  // Each size lies over its limit: 250 columns are cut to 200, and a head of 400 characters to
  // 300.
  std::vector<SrcCol> cols(250, SrcCol{.head = std::string(400, 'h'), .field = "job"});
  cols[1].field = "given";  // a crew field in a pms source
  s.cols = Json(cols);
  sanitizeFields(s);
  EXPECT_EQ(s.name.size(), 200u);
  EXPECT_EQ(s.index, 0);
  EXPECT_EQ(s.dateOrder, "");
  ASSERT_EQ(s.cols.size(), 200u);
  EXPECT_EQ(s.cols[0]["field"], "job");
  EXPECT_EQ(s.cols[1]["field"], "");
  EXPECT_EQ(s.cols[0]["head"].get<std::string>().size(), 300u);
  // An index out of range becomes 0 and is not pulled back to the nearest limit: 1001 gives 0, as
  // -5 did above, while 1000 stays.
  for (int idx : {1001, 1000}) {
    Source x{.kind = "pms", .index = idx};
    sanitizeFields(x);
    EXPECT_EQ(x.index, idx == 1000 ? 1000 : 0);
    EXPECT_EQ(x.cols, Json::array());
  }
  // Spaces around an address are trimmed, so it is the scheme that fails here and the kind that
  // fails in the next one.
  Source bad{.url = " ftp://x.example/ ", .kind = "pms"};
  EXPECT_FALSE(sanitizeSource(bad));
  Source kind{.url = " https://x.example/ ", .kind = "ships"};
  EXPECT_FALSE(sanitizeSource(kind));
  Source good{.url = " https://x.example/ ", .kind = "pms"};
  EXPECT_TRUE(sanitizeSource(good));
  EXPECT_EQ(good.url, "https://x.example/");
}

TEST_F(SourceStore, DueItemsOfTheStoredTables) {
  // Today is 2026-03-10.
  stored("crewdocs", {"Seafarer", "Document", "Expiry date"},
         {{"Karl Nordberg", "Passport", "07/03/2026"},  // 3 days ago
          {"Eva Lind", "CoC", "17.03.2026"},            // 7 days: in
          {"Eva Lind", "Visa", "2026-03-18"},           // 8 days: out
          {"Eva Lind", "Medical", "TBA"}},
         "Crew docs");
  // The first two rows are due today but their status says done, once in English and once in
  // Russian, so they are left out. "in progress" and "open" stay.
  stored("pms", {"Job", "Component", "Due date", "Status"},
         {{"Overhaul", "ME", "2026-03-10", "Completed"},
          {"Filter", "DG1", "2026-03-10", "выполнено"},
          {"Clean", "DG2", "2026-03-10T08:00:00Z", "in progress"},
          {"", "", "2026-03-14", "open"}},
         "PMS");
  // This expiry is one day ahead and still gives no item: a crew table adds nothing to the due
  // list.
  stored("crew", {"Name", "Passport expiry date"}, {{"Karl Nordberg", "2026-03-11"}});
  const Json due = srcDueItems(*app, 7);
  // Four items are left, sorted by days across the sources: -3, 0, 4 and 7. The window includes
  // its last day, and items already overdue stay in.
  ASSERT_EQ(due.size(), 4u) << due.dump();
  EXPECT_EQ(due[0]["title"], "Karl Nordberg — Passport");
  EXPECT_EQ(due[0]["days"], -3);
  EXPECT_EQ(due[0]["date"], "2026-03-07");
  EXPECT_EQ(due[0]["src"], "Crew docs");
  EXPECT_EQ(due[0]["kind"], "crewdocs");
  EXPECT_EQ(due[0]["srcId"], sourcesOf(*app).sources[0].id);
  EXPECT_EQ(due[1]["title"], "Clean — DG2");
  // 08:00 is four hours before the fixed clock, yet the count is 0: whole dates are compared, not
  // times.
  EXPECT_EQ(due[1]["days"], 0);
  EXPECT_EQ(due[2]["title"], "2026-03-14 — open");  // no job or component: the first two cells
  EXPECT_EQ(due[3]["title"], "Eva Lind — CoC");
  EXPECT_EQ(due[3]["days"], 7);

  // A new table replaces the remembered due rows; so does a new mapping. Equal days keep the
  // order of the sources and of their rows.
  Source pms = sourcesOf(*app).sources[1];
  ASSERT_TRUE(apply(pms, srcTable{.kind = "table",
                                  .headers = {"Job", "Component", "Due date", "Status"},
                                  .rows = {{"Paint", "Deck", "2026-03-17", ""},
                                           {"Lube", "ME", "2026-03-17", ""}}}));
  const auto titles = [&](int days) {
    std::vector<std::string> out;
    for (const Json& d : srcDueItems(*app, days)) out.push_back(d["title"]);
    return out;
  };
  EXPECT_THAT(titles(7), ElementsAre("Karl Nordberg — Passport", "Eva Lind — CoC", "Paint — Deck",
                                     "Lube — ME"));
  // The mapping is changed in memory with no apply, so nothing clears the remembered rows; they
  // have to be worked out again because the columns differ. With Component unmapped, the title is
  // the job alone.
  sourcesOf(*app).sources[1].cols = Json(std::vector<SrcCol>{
      {"Job", "job"}, {"Component", ""}, {"Due date", "due"}, {"Status", "status"}});
  EXPECT_THAT(titles(7),
              ElementsAre("Karl Nordberg — Passport", "Eva Lind — CoC", "Paint", "Lube"));
  // The wider window adds the visa, 8 days ahead, to the four above.
  EXPECT_EQ(titles(30).size(), 5u);
}

TEST_F(SourceStore, BundleExportReadImport) {
  app->profile.shipSystem = "";
  // "file1" has no address and is left out of the export, so the bundle holds "web1" alone.
  sourcesOf(*app).sources = {Source{.id = "file1", .name = "From file", .kind = "certs", .rows = 4},
                             Source{.id = "web1",
                                    .name = "Portal",
                                    .url = "https://crew.example/",
                                    .kind = "crew",
                                    .sel = "#t",
                                    .sig = "name|rank",
                                    .index = 2,
                                    .cols = Json(std::vector<SrcCol>{{"Name", "given"}}),
                                    .created = now(),
                                    .synced = now(),
                                    .rows = 12,
                                    .err = "src_login",
                                    .dateOrder = "mdy"}};
  SrcBundle b = srcExport(*app);
  b.system = "amos";
  const Json j = b;
  EXPECT_EQ(j["app"], "Brinmar");
  EXPECT_EQ(j["type"], "sources");
  EXPECT_EQ(j["format"], 1);
  ASSERT_EQ(j["sources"].size(), 1u);
  const Json& s = j["sources"][0];
  EXPECT_EQ(s["id"], "web1");
  // An export carries the setup of a source and not its local state: both times are zero, rows is
  // 0 and the error is dropped, while the date order goes along.
  EXPECT_EQ(s["created"], "0001-01-01T00:00:00Z");
  EXPECT_EQ(s["synced"], "0001-01-01T00:00:00Z");
  EXPECT_EQ(s["rows"], 0);
  EXPECT_FALSE(s.contains("err"));
  EXPECT_EQ(s["dateOrder"], "mdy");

  // Re-importing its own export updates every source and keeps the ids.
  auto back = readSrcBundle(j.dump());
  ASSERT_TRUE(back);
  back->sources[0].name = "Renamed";
  auto n = srcImport(*app, *back);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->added, 0);
  EXPECT_EQ(n->updated, 1);
  EXPECT_EQ(sourcesOf(*app).sources[1].id, "web1");
  EXPECT_EQ(sourcesOf(*app).sources[1].name, "Renamed");
  // The bundle says 0 rows; the update keeps the local count of 12.
  EXPECT_EQ(sourcesOf(*app).sources[1].rows, 12);
  EXPECT_EQ(app->profile.shipSystem, "amos");  // an empty system takes the bundle's
  EXPECT_TRUE(has("sources.json"));
  b.system = "bass";
  ASSERT_TRUE(srcImport(*app, b));
  EXPECT_EQ(app->profile.shipSystem, "amos");  // a set one stays

  struct Bad {
    std::string text, detail;
  };
  // Well-formed JSON whose padding alone is as long as the limit, so the whole text is over it and
  // is refused for its size.
  const std::string big =
      "{\"type\":\"sources\",\"format\":1,\"app\":\"" + std::string(kSrcBundleLimit, 'x') + "\"}";
  const Bad bad[] = {
      {R"({"type":"sources","format":2,"sources":[]})", "not a Brinmar sources file"},
      {R"({"type":"routes","format":1})", "not a Brinmar sources file"},
      {"not json", ""},
      {big, ""},
  };
  for (const Bad& x : bad) {
    auto r = readSrcBundle(x.text);
    ASSERT_FALSE(r) << x.text.substr(0, 40);
    EXPECT_EQ(r.error().code, "src_import_bad");
    if (!x.detail.empty()) {
      EXPECT_EQ(r.error().detail, x.detail);
    } else {
      EXPECT_FALSE(r.error().detail.empty());  // the decoder's message
    }
  }
  // The app name is not checked, and a bundle without a list of sources is accepted.
  EXPECT_TRUE(readSrcBundle(R"({"app":"Other","type":"sources","format":1})"));

  // Past 300 sources the import stops at the first new one, updates after it included.
  sourcesOf(*app).sources.clear();
  for (int i = 0; i < 300; ++i)
    sourcesOf(*app).sources.push_back(Source{.id = "s" + std::to_string(i),
                                             .url = "https://p.example/" + std::to_string(i),
                                             .kind = "pms"});
  SrcBundle many{.type = "sources", .format = 1};
  // Entries carry no id and are matched by address. The ftp one is skipped, /0 is updated, and
  // /new finds the list full at 300 and ends the import. /1 is not reached, so its signature stays
  // empty.
  many.sources = {Source{.url = "ftp://p.example/", .kind = "pms"},  // skipped, not counted
                  Source{.url = "https://p.example/0", .kind = "pms", .sig = "a"},
                  Source{.url = "https://p.example/new", .kind = "pms"},
                  Source{.url = "https://p.example/1", .kind = "pms", .sig = "b"}};
  n = srcImport(*app, many);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->added, 0);
  EXPECT_EQ(n->updated, 1);
  EXPECT_EQ(sourcesOf(*app).sources[0].sig, "a");
  EXPECT_EQ(sourcesOf(*app).sources[1].sig, "");
  EXPECT_EQ(sourcesOf(*app).sources.size(), 300u);

  // A list that cannot be written is reported and left as it was.
  fs::create_directories(data + "/sources.json.tmp/x");
  many.sources = {Source{.url = "https://p.example/0", .kind = "pms", .sig = "c"}};
  n = srcImport(*app, many);
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().code, "write_fail");
  EXPECT_THAT(n.error().detail, StartsWith("sources.json: "));
  EXPECT_EQ(sourcesOf(*app).sources[0].sig, "a");
}

}  // namespace
}  // namespace brinmar
