#include "sources/server_sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "core/routes_test_util.h"
#include "core/store.h"
#include "crew/crew.h"
#include "platform/files.h"
#include "platform/test_env.h"
#include "sources/sources.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// A browser stand-in: its one page answers the page script with `answer`.
struct FakeDriver final : srcDriver {
  std::string answer = R"({"tables":[]})";
  std::vector<std::string> opened;
  Status Activate(const std::string&) override { return {}; }
  bool Available() override { return true; }
  Status CloseTab(const std::string&) override { return {}; }
  Result<std::vector<std::string>> Eval(const std::string&, const std::string&,
                                        std::chrono::milliseconds) override {
    return std::vector<std::string>{answer, "not json"};
  }
  Result<std::string> Call(const std::string&, const std::string&, const Json&,
                           std::chrono::milliseconds) override {
    return std::string("{}");
  }
  Result<std::string> Open(const std::string& url) override {
    opened.push_back(url);
    return std::string("T1");
  }
  Result<std::vector<srcPage>> Pages() override {
    return std::vector<srcPage>{{"T1", "https://portal.example/crew", "Crew page"}};
  }
};

const char* kCrewCSV =
    "Crew list of MV Test\n\nFamily name,Given name,Rank,Nationality\n"
    "Nord,Karl,Master,SE\nBerg,Anna,Chief Officer,NO\n";

class SourcesRoutes : public RouteTest {
 protected:
  std::string detail(const std::string& method, const std::string& path, const std::string& body) {
    httplib::Response r = call(method, path, body);
    auto j = jsonParse(r.body);
    return j && j->contains("error") ? (*j)["error"].value("detail", "") : "";
  }
  httplib::Response upload(const httplib::MultipartFormDataItems& items) {
    httplib::Client c("127.0.0.1", listener.port());
    // A 33 MiB table takes a sanitizer build under a full suite's load far past the library's 5 s.
    c.set_write_timeout(std::chrono::seconds(300));
    c.set_read_timeout(std::chrono::seconds(300));
    httplib::Result r = c.Post("/api/sources/file", {{"X-BQX", token}}, items);
    EXPECT_TRUE(r) << httplib::to_string(r.error());
    return r ? *r : httplib::Response{};
  }
  Json uploadCSV(const std::string& csv, const std::string& name = "crew.csv") {
    httplib::Response r = upload({{"file", csv, name, "text/csv"}});
    EXPECT_EQ(r.status, 200) << r.body;
    return jsonParse(r.body).value_or(Json());
  }
  Json addSource(const std::string& src) {
    return json("POST", "/api/sources", R"({"source":)" + src + "}");
  }
};

TEST_F(SourcesRoutes, ListAddChangeDeleteAndSystem) {
  EnvGuard env;
  env.set("BRINMAR_BROWSER", (dir.path() / "no-such-browser").string());
  Json v = json("GET", "/api/sources");
  for (const char* k : {"sources", "system", "systems", "kinds", "fields", "browser", "due"})
    EXPECT_TRUE(v.contains(k)) << k;
  EXPECT_TRUE(v["browser"].get<bool>());  // the named program is tried, and fails
  EXPECT_EQ(errCode("POST", "/api/sources/open", R"({"url":"https://p.example/"})"),
            "src_nobrowser");
  EXPECT_EQ(v["kinds"].size(), 7u);
  EXPECT_EQ(v["fields"]["crew"][0], "family");
  EXPECT_EQ(v["systems"]["danaos"], shipSystemKinds().at("danaos"));

  EXPECT_EQ(errCode("POST", "/api/sources", R"({"source":{"url":"portal.example/crew"}})"),
            "src_url");
  v = addSource(R"({"url":" https://portal.example/crew ","kind":"bogus","name":"Crew"})");
  ASSERT_EQ(v["sources"].size(), 1u);
  const Json live = v["sources"][0];
  EXPECT_EQ(live["url"], "https://portal.example/crew");
  EXPECT_EQ(live["kind"], "other");
  EXPECT_EQ(live["id"].get<std::string>().size(), 16u);
  EXPECT_FALSE(live["hasData"].get<bool>());

  // A source of a file keeps no address; one with an address cannot lose it.
  {
    std::lock_guard lock(app->mu);
    sourcesOf(*app).sources.push_back(Source{.id = "f1", .name = "From file", .kind = "crew"});
  }
  v = addSource(R"({"id":"f1","url":"  ","kind":"crew","name":" Renamed "})");
  EXPECT_EQ(v["sources"][1]["name"], "Renamed");
  EXPECT_EQ(v["sources"][1]["url"], "");
  EXPECT_EQ(errCode("POST", "/api/sources",
                    R"({"source":{"id":")" + live["id"].get<std::string>() + R"(","url":""}})"),
            "src_url");
  // Neither member: nothing changes.
  EXPECT_EQ(json("POST", "/api/sources", "{}")["sources"].size(), 2u);

  // 300 sources: a new one is refused, a change still works.
  {
    std::lock_guard lock(app->mu);
    while (sourcesOf(*app).sources.size() < 300)
      sourcesOf(*app).sources.push_back(
          Source{.id = "s" + std::to_string(sourcesOf(*app).sources.size()),
                 .url = "https://x.example/",
                 .kind = "other"});
  }
  EXPECT_EQ(errCode("POST", "/api/sources", R"({"source":{"url":"https://y.example/"}})"),
            "src_many");
  EXPECT_EQ(
      addSource(R"({"id":"s5","url":"https://z.example/","kind":"pms"})")["sources"][5]["kind"],
      "pms");

  // Delete removes the stored table too.
  ASSERT_TRUE(writeSync(data + "/srcdata-f1.json", R"({"headers":["a"],"rows":[["1"]]})"));
  v = json("POST", "/api/sources", R"({"delete":"f1"})");
  EXPECT_EQ(v["sources"].size(), 299u);
  EXPECT_FALSE(fs::exists(data + "/srcdata-f1.json"));

  EXPECT_EQ(json("POST", "/api/sources/system", R"({"system":"danaos"})")["system"], "danaos");
  EXPECT_NE(readFile(data + "/profile.json").value_or("").find("\"danaos\""), std::string::npos);
  EXPECT_EQ(errCode("POST", "/api/sources/system", R"({"system":"nope"})"), "bad_request");
  EXPECT_EQ(detail("POST", "/api/sources/system", R"({"system":"nope"})"), "system");
  EXPECT_EQ(json("POST", "/api/sources/system", "not json")["system"], "");  // read leniently
  std::lock_guard lock(app->mu);
  EXPECT_EQ(app->profile.shipSystem, "");
}

TEST_F(SourcesRoutes, FileTablesHeldPreviewAcceptAndStored) {
  Json r = uploadCSV(kCrewCSV);
  ASSERT_EQ(r["tables"].size(), 1u);
  const Json& t = r["tables"][0];
  EXPECT_EQ(r["key"].get<std::string>().size(), 16u);
  EXPECT_EQ(r["pick"], 0);
  EXPECT_EQ(t["page"], "crew.csv");
  EXPECT_EQ(t["kind"], "file");
  EXPECT_EQ(t["bestKind"], "crew");
  EXPECT_EQ(t["cols"][0]["field"], "family");
  EXPECT_EQ(t["rows"].size(), 2u);

  // `kind` counts only before the file.
  r = jsonParse(upload({{"kind", "pms", "", ""}, {"file", kCrewCSV, "c.csv", "text/csv"}}).body)
          .value_or(Json());
  EXPECT_EQ(r["tables"][0]["cols"][2]["field"], "resp");
  r = jsonParse(upload({{"file", kCrewCSV, "c.csv", "text/csv"}, {"kind", "pms", "", ""}}).body)
          .value_or(Json());
  EXPECT_EQ(r["tables"][0]["cols"][2]["field"], "rank");
  EXPECT_EQ(upload({{"file", "Name,Rank\n", "h.csv", "text/csv"}}).status, 400);
  EXPECT_NE(upload({{"file", "Name,Rank\n", "h.csv", "text/csv"}}).body.find("src_notables"),
            std::string::npos);
  EXPECT_NE(upload({{"other", "x", "", ""}}).body.find("bad_request"), std::string::npos);
  EXPECT_EQ(errCode("POST", "/api/sources/file", "{}"), "bad_request");

  // Eight sets are held: after eight more reads the first key is gone, the last one works.
  const std::string first = uploadCSV(kCrewCSV)["key"];
  std::string last;
  for (int i = 0; i < 8; ++i) last = uploadCSV(kCrewCSV)["key"];
  const auto body = [](const std::string& key, int table) {
    return R"({"key":")" + key + R"(","table":)" + std::to_string(table) +
           R"(,"source":{"kind":"crew","name":"Crew file"}})";
  };
  EXPECT_EQ(errCode("POST", "/api/sources/preview", body(first, 0)), "src_expired");
  EXPECT_EQ(errCode("POST", "/api/sources/preview", body(last, 5)), "src_expired");
  Json diff = json("POST", "/api/sources/preview", body(last, 0));
  EXPECT_EQ(diff["target"], "crew");
  EXPECT_EQ(diff["added"], 2);
  {
    std::lock_guard lock(app->mu);
    EXPECT_TRUE(crewOf(*app).crew.empty());  // a preview changes nothing
  }

  // Two items, the second expired: the first stays applied.
  EXPECT_EQ(errCode("POST", "/api/sources/accept",
                    R"({"items":[)" + body(last, 0) + "," + body(first, 0) + "]}"),
            "src_expired");
  std::string id;
  {
    std::lock_guard lock(app->mu);
    EXPECT_EQ(crewOf(*app).crew.size(), 2u);
    ASSERT_EQ(sourcesOf(*app).sources.size(), 1u);
    id = sourcesOf(*app).sources[0].id;
    EXPECT_EQ(sourcesOf(*app).sources[0].url, "");
  }

  // The stored table shows the mapping in force.
  json(
      "POST", "/api/sources",
      R"({"source":{"id":")" + id +
          R"(","name":"Crew file","kind":"crew","cols":[{"head":"Family name","field":""},{"head":"Rank","field":"rank"}]}})");
  r = json("GET", "/api/sources/stored?id=" + id);
  EXPECT_EQ(r["tables"][0]["kind"], "stored");
  EXPECT_EQ(r["tables"][0]["page"], "Crew file");
  EXPECT_EQ(r["tables"][0]["cols"][0]["field"], "");
  EXPECT_EQ(r["tables"][0]["cols"][1]["field"], "given");
  EXPECT_EQ(errCode("GET", "/api/sources/stored?id=nope"), "src_gone");
  EXPECT_EQ(errCode("GET", "/api/sources/data?id=nope"), "src_gone");
  r = json("GET", "/api/sources/data?id=" + id);
  EXPECT_EQ(r["headers"][0], "Family name");
  EXPECT_EQ(r["rows"].size(), 2u);
  // Named by id, the stored source's own mapping and target are used.
  diff = json("POST", "/api/sources/preview",
              R"({"key":")" + last + R"(","table":0,"id":")" + id + R"("})");
  EXPECT_EQ(diff["same"], 2);
  EXPECT_EQ(json("POST", "/api/sources/match",
                 R"({"kind":"pms","headers":["Job","Due date"]})")["cols"][1]["field"],
            "due");
}

// A file over 32 MiB is cut on a whole line and its table marked truncated, so a preview
// offers no removal of the members it lacks.
TEST_F(SourcesRoutes, AFileCutAtTheBoundIsNoWholeTable) {
  std::string csv = "Family name,Given name,Rank,Note\n";
  const std::string note(8000, 'x');
  for (int i = 0; csv.size() < (size_t(33) << 20); ++i)
    csv += "Name" + std::to_string(i) + ",Given,Master," + note + "\n";
  const Json r = uploadCSV(csv);
  ASSERT_EQ(r["tables"].size(), 1u);
  const Json& t = r["tables"][0];
  EXPECT_TRUE(t["truncated"].get<bool>());
  EXPECT_LT(t["rows"].size(), 5000u);
  EXPECT_EQ(t["rows"].back()[2], "Master");  // the last line read is whole
  {
    std::lock_guard lock(app->mu);
    crewOf(*app).crew = {CrewMember{.id = "c1", .family = "Gone", .given = "Long"}};
  }
  const Json d = json("POST", "/api/sources/preview",
                      R"({"key":")" + r["key"].get<std::string>() +
                          R"(","table":0,"removeMissing":true,"source":{"kind":"crew"}})");
  EXPECT_EQ(d["missing"], 1);
  EXPECT_EQ(d["noRemove"], "partial");
}

TEST_F(SourcesRoutes, ExportAndImport) {
  {
    std::lock_guard lock(app->mu);
    sourcesOf(*app).sources = {
        Source{.id = "a1", .name = "Portal", .url = "https://p.example/c", .kind = "crew"},
        Source{.id = "f1", .name = "File", .kind = "crew"}};
  }
  httplib::Response r = call("GET", "/api/sources/export");
  EXPECT_EQ(r.get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_NE(r.get_header_value("Content-Disposition").find("Brinmar-sources-2026-03-10.json"),
            std::string::npos);
  Json b = jsonParse(r.body).value_or(Json());
  ASSERT_EQ(b["sources"].size(), 1u);
  EXPECT_EQ(b["sources"][0]["url"], "https://p.example/c");
  EXPECT_EQ(b["type"], "sources");

  EXPECT_EQ(errCode("POST", "/api/sources/import", R"({"app":"Brinmar","type":"x","format":1})"),
            "src_import_bad");
  EXPECT_EQ(detail("POST", "/api/sources/import", R"({"app":"Brinmar","type":"x","format":1})"),
            "not a Brinmar sources file");
  b["sources"].push_back(Json{{"url", "https://p.example/new"}, {"kind", "pms"}, {"name", "Jobs"}});
  Json in = json("POST", "/api/sources/import", jsonText(b));
  EXPECT_EQ(in["added"], 1);
  EXPECT_EQ(in["updated"], 1);
}

TEST_F(SourcesRoutes, TakeAndRefreshThroughTheDriver) {
  auto fake = std::make_shared<FakeDriver>();
  fake->answer = R"({"visible":true,"url":"https://portal.example/crew","title":"","tables":[
    {"headers":["Family name","Given name","Rank"],"rows":[["Nord","Karl","Master"]],"sel":"#crew"}]})";
  s->src.drv = fake;
  Json r = json("POST", "/api/sources/take", R"({"kind":"crew","sig":""})");
  ASSERT_EQ(r["tables"].size(), 1u);
  EXPECT_EQ(r["tables"][0]["page"], "Crew page");  // the tab's title stands in
  EXPECT_EQ(r["tables"][0]["sig"], "family name|given name|rank");
  EXPECT_EQ(r["tables"][0]["cols"][2]["field"], "rank");
  Json acc = json("POST", "/api/sources/accept",
                  R"({"key":")" + r["key"].get<std::string>() +
                      R"(","table":0,"source":{"kind":"crew","name":"Crew"}})");
  const Json stored = acc["results"][0]["source"];
  EXPECT_EQ(stored["url"], "https://portal.example/crew");  // the page's address
  {
    std::lock_guard lock(app->mu);
    sourcesOf(*app).sources.push_back(Source{.id = "f1", .name = "File", .kind = "crew"});
  }

  // The portal now lists one more: the refresh compares and applies nothing.
  fake->answer = R"({"visible":true,"url":"https://portal.example/crew","tables":[
    {"headers":["Family name","Given name","Rank"],"rows":[["Nord","Karl","Master"],["Berg","Anna","C/O"]],"sel":"#crew"}]})";
  r = json("POST", "/api/sources/refresh",
           R"({"ids":["f1",")" + stored["id"].get<std::string>() + R"("]})");
  EXPECT_EQ(r["key"].get<std::string>().size(), 16u);
  ASSERT_EQ(r["results"].size(), 2u);
  EXPECT_EQ(r["results"][0]["ok"], true);
  EXPECT_EQ(r["results"][0]["table"], 0);
  EXPECT_EQ(r["results"][0]["diff"]["added"], 1);
  EXPECT_EQ(r["results"][1]["err"]["code"], "src_file");
  EXPECT_EQ(r["results"][1]["table"], -1);
  std::lock_guard lock(app->mu);
  EXPECT_EQ(crewOf(*app).crew.size(), 1u);
  EXPECT_EQ(sourcesOf(*app).sources[1].err, "src_file");
  EXPECT_NE(readFile(data + "/sources.json").value_or("").find("src_file"), std::string::npos);
}

TEST_F(SourcesRoutes, TakeAnswersWhyNothingWasRead) {
  auto fake = std::make_shared<FakeDriver>();
  s->src.drv = fake;
  struct Case {
    std::string answer, want;
  };
  const Case cases[] = {
      {R"({"login":true,"tables":[]})", "src_login"},
      {R"({"cards":true,"tables":[]})", "src_cards"},
  };
  for (const Case& c : cases) {
    fake->answer = c.answer;
    EXPECT_EQ(errCode("POST", "/api/sources/take", "{}"), c.want);
  }
  EXPECT_EQ(errCode("POST", "/api/sources/open", R"({"url":"ftp://x"})"), "src_url");
  EXPECT_EQ(json("POST", "/api/sources/open", R"({"url":" https://p.example/a "})")["tab"], "T1");
  EXPECT_EQ(fake->opened, std::vector<std::string>{"https://p.example/a"});
}

}  // namespace
}  // namespace brinmar
