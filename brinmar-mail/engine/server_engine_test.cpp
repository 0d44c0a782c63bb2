/*
 * Runs the engine-room routes over HTTP against a live listener and compares replies, stored files
 * and error codes. The tests work through the JSON helpers of the route fixture and mostly build
 * on postTank and postRound, which create what a case needs and return its id. Tanks come first,
 * since a round's lines refer to them by id. A test that adds a ship's report does so under the
 * app's lock and in a block of its own, so that the next request can take the lock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/routes_test_util.h"
#include "core/upload.h"
#include "engine/eng_fuel.h"
#include "platform/files.h"
#include "reports/report.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The helpers look at the data folder directly, so a test can compare what was answered with what
// was stored.
class EngineRoute : public RouteTest {
 protected:
  // The marker tells a file that was never written from one that is empty.
  std::string read(const std::string& name) const {
    return readFile(data + "/" + name).value_or("<absent>");
  }
  // A missing or unreadable file gives a null value, which fails the comparison that follows it.
  Json onDisk(const std::string& name) const { return jsonParse(read(name)).value_or(Json()); }
  // Makes every write of the data file fail until the folder in its way is removed.
  void blockWrites(const std::string& name) {
    // The folder takes the name of the temporary file that a save writes first. It holds an entry,
    // so it can't be removed the way an empty folder can.
    fs::create_directories(data + "/" + name + ".tmp/x");
  }
  void unblockWrites(const std::string& name) { fs::remove_all(data + "/" + name + ".tmp"); }
  // Multipart needs a client of its own, and with it the token header that the routes ask for. The
  // function returns a value, so it can't use ASSERT; a failed connection yields an empty response
  // instead of a dereferenced null.
  httplib::Response upload(const httplib::MultipartFormDataItems& items) {
    httplib::Client c("127.0.0.1", listener.port());
    httplib::Result r = c.Post("/api/eng/tanks/cal", {{"X-BQX", token}}, items);
    EXPECT_TRUE(r);
    return r ? *r : httplib::Response{};
  }
  // A tank of 0 cm → 0 m³ and 100 cm → 50 m³.
  std::string postTank(const std::string& name, const std::string& grade = "hfo") {
    // The parts are pasted into the JSON unescaped, so a name must not contain quotes. With the
    // two points given, half the height is half the volume: 50 cm holds 25 m³.
    const Json j =
        json("POST", "/api/eng/tanks",
             R"({"tank":{"name":")" + name + R"(","grade":")" + grade +
                 R"(","capacity":60,"cal":{"rows":[{"h":0,"v":[0]},{"h":100,"v":[50]}]}}})");
    // A new tank is put at the end of the list, so the last one is the tank just posted.
    return j["tanks"].back().value("id", "");
  }
  std::string postRound(const std::string& tank, double reading, const std::string& extra = "",
                        const std::string& date = "2026-03-10") {
    // `extra` is pasted in after the time and must begin with a comma. At 15 °C the volume needs
    // no correction for temperature, which keeps the expected figures easy to work out.
    const Json j = json("POST", "/api/eng/rounds",
                        R"({"round":{"date":")" + date + R"(","time":"08:00")" + extra +
                            R"(,"lines":[{"tank":")" + tank + R"(","reading":)" +
                            std::to_string(reading) + R"(,"temp":15,"dens":0.95}]}})");
    return j["round"].value("id", "");
  }
};

TEST_F(EngineRoute, RegistersTheEngineRoutesInOrderBehindTheToken) {
  const char* paths[] = {
      "/api/eng/tanks",        "/api/eng/tanks/cal",   "/api/eng/tanks/template.csv",
      "/api/eng/rounds",       "/api/eng/round",       "/api/eng/round/calc",
      "/api/eng/rob",          "/api/eng/bunkers",     "/api/eng/bunker/calc",
      "/api/eng/orb",          "/api/eng/orb/preview", "/api/eng/orb/entry",
      "/api/eng/orb/settings", "/api/eng/orb/export",  "/api/eng/mach",
      "/api/eng/mach/machine", "/api/eng/mach/hours",  "/api/eng/mach/job",
      "/api/eng/pms/parse",    "/api/eng/pms/import",  "/api/eng/hours/report"};
  // A plain client sends no token, so each path has to answer 403. A path that isn't registered at
  // all would fail here as well.
  httplib::Client c("127.0.0.1", listener.port());
  for (const char* p : paths) {
    httplib::Result r = c.Get(p);
    ASSERT_TRUE(r) << p;
    EXPECT_EQ(r->status, 403) << p;
    EXPECT_THAT(r->body, HasSubstr("forbidden")) << p;
  }
  (void)s->handler();
  const std::vector<std::string>& order = s->paths();
  const auto first = std::find(order.begin(), order.end(), paths[0]);
  ASSERT_NE(first, order.end());
  // Enough paths must follow the first one, otherwise the range compared below would run past the
  // end. The routes have to stand next to one another, with none of another group in between.
  ASSERT_GE(order.end() - first, std::ssize(paths));
  EXPECT_EQ(std::vector<std::string>(first, first + std::ssize(paths)),
            std::vector<std::string>(std::begin(paths), std::end(paths)));
}

TEST_F(EngineRoute, TanksAreCheckedBeforeAnyChangeIsMade) {
  const std::string a = postTank("HFO 1P"), b = postTank("HFO 2S"), c = postTank("MGO 3", "mgo");
  EXPECT_EQ(a.size(), 16u);
  EXPECT_NE(a, b);
  // A refused tank leaves the delete and the order of the same request undone.
  const std::string bad = R"({"delete":")" + a + R"(","order":[")" + c + R"("],"tank":{"name":)";
  EXPECT_EQ(errCode("POST", "/api/eng/tanks", bad + R"(" ","grade":"hfo"}})"), "eng_name");
  EXPECT_EQ(errCode("POST", "/api/eng/tanks", bad + R"("X","grade":"HFO"}})"), "eng_grade");
  Json j = json("GET", "/api/eng/tanks");
  ASSERT_EQ(j["tanks"].size(), 3u);
  EXPECT_EQ(j["tanks"][0]["id"], a);

  // Unnamed tanks stand with the first named one, in their earlier order.
  j = json("POST", "/api/eng/tanks", R"({"order":[")" + c + R"(",")" + a + R"("]})");
  std::vector<std::string> ids;
  for (const Json& t : j["tanks"]) ids.push_back(t.value("id", ""));
  // The order before was a, b, c. The request names c and a, so b shares the first place with c
  // and, having stood before it, stays in front.
  EXPECT_THAT(ids, ElementsAre(b, c, a));
  // An unknown id is a new tank.
  j = json("POST", "/api/eng/tanks",
           R"({"delete":")" + b +
               R"(","tank":{"id":"nosuchid","name":"  LO  ","grade":"lo","method":"x"}})");
  // Deleting b leaves c and a, and the new tank follows them. Its name loses the blanks around it,
  // the unknown method "x" becomes "sounding", and the id sent is replaced by a new one.
  ASSERT_EQ(j["tanks"].size(), 3u);
  EXPECT_EQ(j["tanks"][0]["id"], c);
  EXPECT_EQ(j["tanks"][1]["id"], a);
  EXPECT_EQ(j["tanks"][2]["name"], "LO");
  EXPECT_EQ(j["tanks"][2]["method"], "sounding");
  EXPECT_NE(j["tanks"][2]["id"], "nosuchid");
  EXPECT_EQ(onDisk("tanks.json"), j["tanks"]);
  EXPECT_TRUE(j["bdn"].is_object());
}

TEST_F(EngineRoute, CalibrationUploadAndTemplate) {
  // The units come from the headings: 100 mm is stored as 10 cm, and 1500 litres as 1.5 m³.
  httplib::Response r =
      upload({{"file", "Level (mm);Volume (l)\n100;1500\n200;3100\n", "t.csv", ""}});
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = jsonParse(r.body).value_or(Json());
  EXPECT_EQ(j["cal"].dump(),
            R"({"kind":"sounding","trims":[],"rows":[{"h":10,"v":[1.5]},{"h":20,"v":[3.1]}]})");
  EXPECT_EQ(j["info"]["unit"], "mm");
  EXPECT_EQ(j["info"]["volLitre"], true);
  EXPECT_EQ(read("tanks.json"), "<absent>");  // nothing stored

  // The unit field overrides the headings; a second file part is not read.
  r = upload({{"unit", "m", "", ""},
              {"file", "h;v\n1;1\n2;2\n", "a.txt", ""},
              {"file", "junk", "b.csv", ""}});
  ASSERT_EQ(r.status, 200) << r.body;
  // These headings name no unit, so the field decides: 2 m becomes 200 cm.
  EXPECT_EQ(jsonParse(r.body).value_or(Json())["cal"]["rows"][1]["h"], 200.0);

  // One row isn't enough for a table, while the two rows above were accepted.
  r = upload({{"file", "h;v\n1;1\n", "a.csv", ""}});
  EXPECT_THAT(r.body, HasSubstr(R"("code":"cal_nodata")"));
  r = upload({{"unit", "cm", "", ""}});
  EXPECT_EQ(r.status, 400);
  EXPECT_THAT(r.body, HasSubstr(R"("code":"bad_request","detail":"file")"));
  EXPECT_EQ(errCode("POST", "/api/eng/tanks/cal", "{}"), "bad_request");  // not multipart

  r = call("GET", "/api/eng/tanks/template.csv?lang=ru");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.get_header_value("Content-Type"), "text/csv; charset=utf-8");
  EXPECT_THAT(r.get_header_value("Content-Disposition"),
              HasSubstr("filename*=UTF-8''Tank_calibration_template.csv"));
  EXPECT_EQ(r.body, calTemplateCSV("ru"));
  // The template is sent back as it was received, so what the route hands out must be a table that
  // the upload can read, with its four trims and no row skipped.
  r = upload({{"file", r.body, "Tank_calibration_template.csv", ""}});
  EXPECT_EQ(jsonParse(r.body).value_or(Json())["info"].dump(),
            R"({"rows":16,"kind":"sounding","unit":"cm","trims":[-1,0,1,2],"skipped":0})");
}

TEST_F(EngineRoute, OverlargeUploadIsRefusedWhole) {
  // One byte over the limit is enough to be refused.
  httplib::Response r = upload({{"file", std::string(kEngUploadLimit + 1, '1'), "big.csv", ""}});
  EXPECT_EQ(r.status, 400);
  EXPECT_THAT(r.body, HasSubstr(R"("code":"too_large")"));
  r = upload({{"file", "h;v\n1;1\n2;2\n", "a.csv", ""}});  // the server still answers
  EXPECT_EQ(r.status, 200) << r.body;
}

TEST_F(EngineRoute, RoundsSaveInOrderAndRefuseWhatCannotBeSaved) {
  const std::string t = postTank("HFO 1P");
  // Three refusals follow: no date, no line with a reading, and an id that doesn't exist. Unlike a
  // tank, a round with an unknown id isn't saved as a new one.
  EXPECT_EQ(errCode("POST", "/api/eng/rounds",
                    R"({"round":{"date":"","lines":[{"tank":")" + t + R"(","reading":5}]}})"),
            "eng_when");
  EXPECT_EQ(errCode("POST", "/api/eng/rounds",
                    R"({"round":{"date":"2026-03-10","time":"08:00","lines":[{"tank":")" + t +
                        R"("}]}})"),
            "eng_empty");
  EXPECT_EQ(
      errCode("POST", "/api/eng/rounds",
              R"({"round":{"id":"gone","date":"2026-03-10","time":"08:00","lines":[{"tank":")" + t +
                  R"(","reading":5}]}})"),
      "eng_gone");

  const std::string first = postRound(t, 50, R"(,"kind":"after","place":"Rotterdam")");
  // A reading of 20 cm is 10 m³, and at a density of 0.95 that makes the 9.5 expected below. The
  // second line has no reading and names no real tank.
  Json j = json("POST", "/api/eng/rounds",
                R"({"round":{"date":"2026-03-11","time":"08:00","place":"Sea","lines":[{"tank":")" +
                    t + R"(","reading":20,"temp":15,"dens":0.95},{"tank":"x"}]}})");
  EXPECT_EQ(j["round"]["kind"], "routine");
  EXPECT_EQ(j["round"]["saved"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(j["round"]["lines"].size(), 1u);  // the line without a reading is dropped
  EXPECT_EQ(j["round"]["totals"][0]["rob"], "9.5");
  j = json("GET", "/api/eng/rounds");
  // The round of 11 March was saved last and is also the later one, so it comes first and is the
  // one that /rob uses without an id.
  ASSERT_EQ(j["rounds"].size(), 2u);
  EXPECT_EQ(j["rounds"][0]["place"], "Sea");  // newest first
  EXPECT_EQ(j["rounds"][1]["id"], first);
  EXPECT_EQ(j["rounds"][1]["by"], "");  // every summary key is written

  j = json("GET", "/api/eng/rob");
  EXPECT_EQ(j["round"]["place"], "Sea");
  EXPECT_EQ(j["rob"].dump(), R"({"rob_hfo":"9.5"})");
  // The earlier round had 50 cm, which is 25 m³, or about 23.7 t at 0.95.
  EXPECT_EQ(json("GET", "/api/eng/rob?id=" + first)["rob"]["rob_hfo"], "23.7");
  EXPECT_TRUE(json("GET", "/api/eng/rob?id=nosuch")["round"].is_null());

  j = json("POST", "/api/eng/rounds", R"({"delete":")" + first + R"("})");
  EXPECT_EQ(j["rounds"].size(), 1u);
  EXPECT_EQ(onDisk("soundings.json").size(), 1u);
}

TEST_F(EngineRoute, RoundForEditingAndNewRounds) {
  const std::string t1 = postTank("HFO 1P");
  const std::string id =
      postRound(t1, 50, R"(,"kind":"after","place":"Rotterdam","by":"3/E","draftF":8)");
  // This tank is added after the round was saved. Opening the round for editing must still list
  // it, with empty figures, so that it can be filled in.
  const std::string t2 = postTank("HFO 2S");
  Json j = json("GET", "/api/eng/round?id=" + id);
  ASSERT_EQ(j["round"]["lines"].size(), 2u);
  EXPECT_EQ(
      j["round"]["lines"][1].dump(),
      R"({"tank":")" + t2 +
          R"(","reading":null,"temp":null,"dens":null,"name":"HFO 2S","grade":"hfo","ok":false})");
  EXPECT_EQ(errCode("GET", "/api/eng/round?id=nosuch"), "eng_gone");

  // A new round takes the tank's temperature and density from the round before, but not the
  // reading or the draught, which have to be measured again.
  j = json("GET", "/api/eng/round?id=new")["round"];  // after an "after" round: no place
  EXPECT_EQ(j["date"], "2026-03-10");
  EXPECT_EQ(j["time"], "12:00");
  EXPECT_FALSE(j.contains("place"));
  EXPECT_TRUE(j["draftF"].is_null());
  EXPECT_EQ(j["lines"][0]["temp"], 15.0);
  EXPECT_EQ(j["lines"][0]["dens"], 0.95);
  EXPECT_TRUE(j["lines"][0]["reading"].is_null());

  // This round has no kind and so counts as routine. Unlike the "after" round, it hands its place
  // on to the next new one.
  postRound(t1, 50, R"(,"place":"Sea","by":"3/E")", "2026-03-12");
  j = json("GET", "/api/eng/round")["round"];
  EXPECT_EQ(j["place"], "Sea");
  EXPECT_EQ(j["by"], "3/E");
  // A delivery note newer than the last round replaces its typed density.
  {
    std::lock_guard lock(app->mu);
    reportsOf(*app).reports.push_back(
        Report{.id = "b1",
               .type = "bunker",
               .when = *parseRFC3339("2026-03-13T00:00:00Z"),
               .fields = {{"grade", "HFO"}, {"density", "980"}, {"bdn", "x1"}}});
  }
  j = json("GET", "/api/eng/round")["round"];
  // The density is left empty for the user and the source names the delivery note, whose number is
  // shown in capitals. The note is dated 13 March and the last round 12 March; an older note would
  // not replace the typed value.
  EXPECT_TRUE(j["lines"][0]["dens"].is_null());
  EXPECT_EQ(j["lines"][0]["densSrc"], "bdn");
  EXPECT_EQ(j["lines"][0]["densRef"], "X1");
}

TEST_F(EngineRoute, RoundCalcAndRobWithoutRounds) {
  // With no round at all the "rob" member is missing, so a reader has to check "round" first.
  EXPECT_EQ(json("GET", "/api/eng/rob").dump(), R"({"round":null})");
  const std::string t = postTank("HFO 1P");
  // 50 cm is 25 m³, which shrinks to 24.573 m³ from 40 °C to 15 °C. The density of 991 is taken as
  // 0.991: 24.573 x 0.991 = 24.352. The ROB of 24.3 isn't that mass rounded, which would be 24.4.
  Json j = json("POST", "/api/eng/round/calc",
                R"({"date":"2026-03-10","time":"08:00","lines":[{"tank":")" + t +
                    R"(","reading":50,"temp":40,"dens":991}]})");
  EXPECT_EQ(j["lines"][0]["v15"], 24.573);
  EXPECT_EQ(j["lines"][0]["massVac"], 24.352);
  EXPECT_EQ(j["totals"][0]["rob"], "24.3");
  // An empty round still gets its "lines" as an array and not as null, so a page can loop over it.
  EXPECT_EQ(json("POST", "/api/eng/round/calc", "{}")["lines"], Json::array());
  EXPECT_EQ(read("soundings.json"), "<absent>");
  EXPECT_EQ(errCode("POST", "/api/eng/round/calc", "[1"), "bad_request");
}

TEST_F(EngineRoute, BunkerChecksKeepNoFiguresOnDisk) {
  // A grade in capitals and a date written day first are refused, not converted.
  EXPECT_EQ(
      errCode("POST", "/api/eng/bunkers", R"({"check":{"grade":"VLSFO","date":"2026-03-10"}})"),
      "eng_grade");
  EXPECT_EQ(
      errCode("POST", "/api/eng/bunkers", R"({"check":{"grade":"vlsfo","date":"10.03.2026"}})"),
      "eng_when");
  // The request also sends an id, a creation time, a basis and a result of its own. The unknown id
  // and the creation time are replaced, the basis "x" falls back to "air", and the result is
  // worked out again.
  Json j = json(
      "POST", "/api/eng/bunkers",
      R"({"check":{"id":"nosuch","grade":"vlsfo","date":"2026-03-10","bdn":"n-1","bdnQty":630,)"
      R"("bdnDens":938,"shipQty":625.812,"basis":"x","created":"2020-01-01T00:00:00Z",)"
      R"("calc":{"over":false}}})");
  const Json check = j["check"];
  EXPECT_NE(check["id"], "nosuch");
  EXPECT_EQ(check["created"], "2026-03-10T12:00:00Z");
  EXPECT_EQ(check["basis"], "air");
  // 625.812 - 630 = -4.188, which is 0.66 % of the delivery note's quantity and so over the
  // threshold of 0.5, although the request claimed otherwise.
  EXPECT_EQ(check["calc"]["diff"], -4.188);
  EXPECT_EQ(check["calc"]["over"], true);
  EXPECT_EQ(check["calc"]["fromRounds"], false);
  EXPECT_THAT(check["calc"].value("protest", ""), HasSubstr("as determined by the ship's figures"));
  EXPECT_FALSE(onDisk("bunkercheck.json")[0].contains("calc"));

  // A second, later check is stored so that the order of the list can be seen. Saving it writes
  // the first check again, which must still go to disk without its figures.
  json("POST", "/api/eng/bunkers",
       R"({"check":{"grade":"mgo","date":"2026-03-12","time":"06:00"}})");
  {
    std::lock_guard lock(app->mu);
    // This report has a grade but no density. It shows up among the reports of the page, yet adds
    // nothing to the densities asked for below.
    reportsOf(*app).reports.push_back(
        Report{.id = "r1", .type = "bunker", .fields = {{"grade", "VLSFO"}}});
  }
  j = json("GET", "/api/eng/bunkers");
  ASSERT_EQ(j["list"].size(), 2u);
  EXPECT_EQ(j["list"][0]["grade"], "mgo");  // newest first
  EXPECT_TRUE(j["list"][1].contains("calc"));
  EXPECT_EQ(j["reports"][0]["fields"]["grade"], "VLSFO");
  EXPECT_EQ(j["rounds"], Json::array());
  EXPECT_EQ(j["threshold"], 0.5);
  EXPECT_FALSE(onDisk("bunkercheck.json")[1].contains("calc"));

  // The delivery note density of a check counts only for its own grade spelling.
  EXPECT_EQ(json("GET", "/api/eng/tanks")["bdn"].dump(),
            R"({"vlsfo":{"dens":0.938,"ref":"N-1","when":"2026-03-10T12:00:00Z"}})");

  // An empty check gets every member with a zero or empty value, so nothing has to be tested for
  // presence. Without a ship's quantity it can't be over the threshold.
  j = json("POST", "/api/eng/bunker/calc", "{}");
  EXPECT_EQ(j.dump(), R"({"haveShip":false,"shipQty":0,"fromRounds":false,"diff":0,"pct":0,)"
                      R"("thr":0.5,"over":false,"tanks":[],"protest":"","warn":[]})");
  j = json("POST", "/api/eng/bunkers", R"({"delete":")" + check.value("id", "") + R"("})");
  EXPECT_EQ(j["list"].size(), 1u);
}

TEST_F(EngineRoute, AFailedWriteIsAnsweredAndLeavesTheStateAsItWas) {
  const std::string t = postTank("HFO 1P");
  const std::string body = R"({"round":{"date":"2026-03-10","time":"08:00","lines":[{"tank":")" +
                           t + R"(","reading":5}]}})";
  // The tank is posted before this, as its own save must succeed. Only the file of the rounds is
  // blocked.
  blockWrites("soundings.json");
  EXPECT_EQ(errCode("POST", "/api/eng/rounds", body), "write_fail");
  // The round must be gone from memory as well, or the list would show something that a restart
  // loses.
  EXPECT_EQ(json("GET", "/api/eng/rounds")["rounds"].size(), 0u);
  unblockWrites("soundings.json");
  json("POST", "/api/eng/rounds", body);  // the retry adds one round, not two
  EXPECT_EQ(json("GET", "/api/eng/rounds")["rounds"].size(), 1u);

  for (const auto& [file, path, post] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"tanks.json", "/api/eng/tanks", R"({"delete":")" + t + R"("})"},
           {"bunkercheck.json", "/api/eng/bunkers",
            R"({"check":{"grade":"hfo","date":"2026-03-10"}})"}}) {
    // The file of the checks doesn't exist yet, so the text compared is the marker for a missing
    // file: a failed first save must not leave a file behind.
    const std::string before = read(file);
    blockWrites(file);
    EXPECT_EQ(errCode("POST", path, post), "write_fail") << path;
    unblockWrites(file);
    EXPECT_EQ(read(file), before) << path;
  }
  // The files were compared above. These two requests show that the state in memory was put back
  // too: the deleted tank is there again and the refused check isn't.
  EXPECT_EQ(json("GET", "/api/eng/tanks")["tanks"].size(), 1u);
  EXPECT_EQ(json("GET", "/api/eng/bunkers")["list"].size(), 0u);
}

}  // namespace
}  // namespace brinmar
