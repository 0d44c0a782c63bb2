/*
 * Takes the voyage state of an App through first use, loading, demo seeding and reset, and checks
 * both the objects in memory and the text of the files behind them. The fixture's put writes a
 * file into the data folder and file reads one back. Stored files have to be in place before the
 * App first uses them, so a test that changes them later builds a second App. Times are fixed
 * instants, which makes the record counts and dates below exact.
 */
#include "voyage/voyage.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/clock.h"
#include "core/test_app.h"
#include "engine/fuellog.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "platform/files.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

class VoyageStateTest : public FreshAppTest {
 protected:
  fs::path data() { return dir.path() / "data"; }
  // A missing file reads as "", which differs from the "{}" and "[]" of a saved empty state, so a
  // save that never happened fails the comparison.
  std::string file(const char* name) {
    auto t = readFile((data() / name).string());
    return t ? *t : "";
  }
  void put(const char* name, std::string_view text) {
    ASSERT_TRUE(writeSync((data() / name).string(), text));
  }
};

TEST_F(VoyageStateTest, StartsEmptyAndSavesItsThreeFiles) {
  navData* n = navd(*a);
  EXPECT_EQ(n, navd(*a));
  EXPECT_TRUE(n->gps && n->peer && n->phone && n->ais && voyageHold(*a).wx);
  EXPECT_FALSE(n->route);
  EXPECT_TRUE(fuelOf(*a).days.empty() && sofsOf(*a).empty());
  const GPSStatus st = n->gps->Status();
  EXPECT_EQ(Json(st.config).dump(),
            R"({"enabled":false,"mode":"udp","udpPort":10110,"bind":"","tcpAddr":"","logMin":10,)"
            R"("freshMin":5,"sim":false,"baud":4800})");
  EXPECT_FALSE(st.running);
  EXPECT_FALSE(navReady(*a) && fuelLNG(*a));

  // An unknown name writes nothing.
  navSave(*a, "route.json");
  (void)saveSOFs(*a);
  navSave(*a, "gps.json");
  // Without a route the file is still written, as an empty object; an empty list of statements is
  // written as an array.
  EXPECT_EQ(file("route.json"), "{}");
  EXPECT_EQ(file("sof.json"), "[]");
  EXPECT_FALSE(fs::exists(data() / "gps.json"));
  (void)saveFuelLog(*a);
  EXPECT_EQ(file("fuellog.json"), "{\n  \"days\": []\n}");
}

TEST_F(VoyageStateTest, LoadsRouteFuelLogAndStatements) {
  put("route.json", R"({"name":"One","wps":[{"lat":1,"lon":2}]})");
  // The second entry is a string rather than an object and must be dropped without losing s1.
  put("sof.json", R"([{"id":"s1","events":[{"k":"x"}]},"damaged"])");
  put("fuellog.json", R"({"days":[
      {"id":"b","date":"2026-03-02","time":"","tz":0,"cons":{"me":{"vlsfo":0},"ae":{"vlsfo":2}}},
      {"id":"a","date":"2026-03-01","time":"0900","tz":60},
      {"id":"c","date":"2026-03-02","time":"12:00","tz":180,"rob":{"vlsfo":5}}],"lng":true})");
  // Set before the load: day b is stored without a time, and takes noon and this offset of 180
  // minutes. That is 09:00Z, the same instant as day c.
  a->profile.tz = 180;
  loadNav(*a);
  loadVoyage(*a);
  navData* n = navd(*a);
  EXPECT_FALSE(n->route);  // one waypoint is no route
  ASSERT_EQ(fuelOf(*a).days.size(), 3u);
  EXPECT_EQ(fuelOf(*a).days[0].id, "a");
  // Day a was stored second but sorts first: "0900" is read without its colon, and at 60 minutes
  // east it is 08:00Z.
  EXPECT_EQ(fuelOf(*a).days[0].when, Time::fromCivil(2026, 3, 1, 8, 0));
  const FuelDay& b = fuelOf(*a).days[1];
  EXPECT_EQ(b.id, "b");  // equal instants keep their stored order
  EXPECT_EQ(b.time, "12:00");
  EXPECT_EQ(b.tz, 180);
  // The zero for me is dropped and, as nothing else is left under it, its key goes too.
  EXPECT_EQ(b.cons, (ConsT{{"ae", {{"vlsfo", 2}}}}));
  EXPECT_EQ(fuelOf(*a).days[2].id, "c");
  EXPECT_TRUE(fuelLNG(*a));
  // Statements are read as records (a damaged one skipped) and written in the record's form.
  (void)saveSOFs(*a);
  // The event's key "k" does not come back; fields the record lacked are written with their
  // defaults.
  EXPECT_EQ(Json::parse(file("sof.json")),
            Json::parse(R"([{"id":"s1","portCall":"","port":"","op":"","tz":0,"events":[)"
                        R"({"id":"","code":"","when":"0001-01-01T00:00:00Z","src":"manual"}],)"
                        R"("created":"0001-01-01T00:00:00Z","updated":"0001-01-01T00:00:00Z"}])"));
  navSave(*a, "route.json");
  EXPECT_EQ(file("route.json"), "{}");

  put("route.json",
      R"({"name":"","wps":[{"lat":0,"lon":0,"name":"A"},{"lat":0,"lon":1,"name":"B","speed":6}],"speed":0})");
  const std::unique_ptr<App> next = newApp();  // the records are read once, by a start's first use
  n = navd(*next);
  ASSERT_TRUE(n->route);
  EXPECT_EQ(n->route->wps.size(), 2u);
}

TEST_F(VoyageStateTest, SeedsTheDemoVoyageAndResetsIt) {
  const Time now = *parseRFC3339("2026-03-10T12:00:00Z");
  // Fixes the clock at the instant handed to both seeders, which is also where the position log
  // must end.
  setClock(now);
  ASSERT_TRUE(seedNav(*a, now));
  ASSERT_TRUE(seedVoyage(*a, now));
  navData* n = navd(*a);
  n->gps->Stop();
  ASSERT_TRUE(n->route);
  const Route& r = *n->route;
  EXPECT_EQ(r.name, "Richards Bay – Singapore");
  EXPECT_EQ(r.wps.size(), 12u);
  EXPECT_EQ(r.speed, 12.5);
  EXPECT_EQ(r.file, "Richards Bay - Singapore.bxnav.json");
  EXPECT_EQ(formatRFC3339(*r.etd), "2026-02-24T18:00:00+02:00");
  const Json saved = Json::parse(file("route.json"));
  EXPECT_EQ(saved["wps"].size(), 12u);
  EXPECT_EQ(saved["total"], r.total);

  const Json cfg = Json::parse(file("gps.json"));
  EXPECT_EQ(cfg.dump(),
            R"({"enabled":true,"mode":"udp","udpPort":10110,"bind":"127.0.0.1","tcpAddr":"",)"
            R"("logMin":10,"freshMin":5,"sim":true})");
  const Json log = Json::parse(file("poslog.json"));
  // The span is 331.5 hours, so 663 half-hour intervals and 664 records with both ends counted.
  ASSERT_EQ(log.size(), 664u);  // 16:30Z on 24 Feb to 12:00Z on 10 Mar, every 30 minutes
  EXPECT_EQ(log.front()["t"], "2026-02-24T16:30:00Z");
  EXPECT_EQ(log.back()["t"], "2026-03-10T12:00:00Z");
  for (const Json& rec : log) {
    const std::string t = rec["t"];
    // Characters 14 to 18 of the timestamp are its minutes and seconds.
    ASSERT_TRUE(t.substr(14, 5) == "00:00" || t.substr(14, 5) == "30:00") << t;
  }
  // The first demo noon (07:00Z on 7 Mar) lies on the fourth waypoint.
  for (const Json& rec : log)
    if (rec["t"] == "2026-03-07T07:00:00Z") {
      EXPECT_NEAR(rec["la"].get<double>(), -3.20667, 1e-5);
      EXPECT_NEAR(rec["lo"].get<double>(), 76.81, 1e-5);
      EXPECT_GT(rec["s"].get<double>(), 10);
    }

  const Json fuel = Json::parse(file("fuellog.json"));
  ASSERT_EQ(fuel["days"].size(), 13u);
  // The number in an id counts days back from now while the list runs oldest first, so index 10
  // holds fd-03.
  EXPECT_EQ(fuel["days"][0]["id"], "fd-13");
  EXPECT_EQ(fuel["days"][12]["id"], "fd-01");
  EXPECT_EQ(fuel["days"][10]["id"], "fd-03");
  EXPECT_EQ(fuel["days"][10]["rob"]["vlsfo"], 862.4);
  EXPECT_EQ(fuel["days"][9]["rob"]["vlsfo"], 891.1);  // fd-04: burned evenly from 1180.5
  EXPECT_EQ(fuel["days"][0]["rob"],
            Json::parse(R"({"fw":208.4,"hfo":0.0,"lo":4184.0,"mgo":95.9,"vlsfo":1159.3})"));

  // Planted so that the reset has a plan file to remove.
  put("navplan.json", "{}");
  ASSERT_TRUE(resetNav(*a));
  ASSERT_TRUE(resetVoyage(*a));
  EXPECT_FALSE(fs::exists(data() / "navplan.json"));
  EXPECT_EQ(file("route.json"), "{}");
  EXPECT_EQ(file("sof.json"), "[]");
  EXPECT_EQ(file("poslog.json"), "[]");
  EXPECT_EQ(Json::parse(file("fuellog.json")), Json::parse(R"({"days":[]})"));
  // The reset writes gps.json again with the receiver off instead of deleting it.
  EXPECT_EQ(Json::parse(file("gps.json"))["enabled"], false);
  EXPECT_FALSE(n->gps->Status().running);
  EXPECT_FALSE(n->route);
}

TEST_F(VoyageStateTest, SeedsOnlyTheFuelDaysSinceDeparture) {
  const Time now = *parseRFC3339("2026-03-10T12:00:00Z");
  // Between the noons of 5 and 4 days back (ship's noons at UTC+4: 08:00Z).
  ASSERT_TRUE(seedFuelLog(*a, now, *parseRFC3339("2026-03-05T12:00:00Z")));
  std::vector<std::string> ids;
  for (const FuelDay& d : fuelOf(*a).days) ids.push_back(d.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"fd-04", "fd-03", "fd-02", "fd-01"}));
  const FuelDay& d = fuelOf(*a).days[0];
  EXPECT_EQ(d.date, "2026-03-06");
  EXPECT_EQ(d.tz, 240);
  EXPECT_EQ(d.when, *parseRFC3339("2026-03-06T08:00:00Z"));
  // A seeded day counts as saved 20 minutes after its noon.
  EXPECT_EQ(d.saved, *parseRFC3339("2026-03-06T08:20:00Z"));
}

}  // namespace
}  // namespace brinmar
