/*
 * Drives the ship, learning, settings, key-list and AI-test routes through the server's handler
 * and checks both the reply and what the call left behind. A test prepares the module's state
 * directly, calls paths through ok() or err(), then looks at that state again; several also reload
 * the saved JSON file to see that the change reached the disk. Both suites run on one fixture,
 * LearnRoutes being another name for ShipRoutes. Steps within a test build on each other, so their
 * order matters.
 */
#include "app/routes_ship.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/mount_env.h"
#include "app/testdoc.h"
#include "platform/test_ai.h"
#include "platform/log.h"
#include "platform/store.h"

namespace brinmar::docs {
namespace {

class ShipRoutes : public DocTest {
 protected:
  // The base set-up runs first, since this one hands `owned` over to the server; a test must not
  // use `owned` afterwards.
  void SetUp() override {
    DocTest::SetUp();
    srv = std::make_unique<server>(std::move(owned));
    srv->token = "tok";
    h = srv->handler();
  }
  // A status other than 200 is recorded without ending the test, and a null Json comes back, so
  // the caller's checks on members go on and fail in their turn.
  Json ok(const std::string& path, std::string body = {}, std::string method = {}) {
    httplib::Response res = call(h, path, std::move(body), std::move(method));
    EXPECT_EQ(res.status, 200) << path << ": " << res.body;
    return res.status == 200 ? Json::parse(res.body) : Json();
  }
  // The counterpart of ok() for refusals: it expects 400 and unpacks the error's code and detail.
  // With another status it returns empty strings, so a comparison with an expected code fails too.
  BErr err(const std::string& path, std::string body = {}) {
    httplib::Response res = call(h, path, std::move(body));
    EXPECT_EQ(res.status, 400) << path << ": " << res.body;
    if (res.status != 400) return {};
    Json e = Json::parse(res.body)["error"];
    return BErr{e.value("code", ""), e.value("detail", "")};
  }
  // Builds an import file with a head the import routes accept. The kind "x" does not stop it: the
  // import_empty cases below get past the head check with it. A member passed in replaces one of
  // the head with the same name.
  static std::string bundle(Json members) {
    Json b{{"app", "Brinmar Docs"}, {"kind", "x"}, {"format", 1}};
    b.update(members);
    return b.dump();
  }

  // Declared before h, so that h is destroyed first: the routes registered in server::handler()
  // capture the server's address and are of use only while it lives.
  std::unique_ptr<server> srv;
  Handler h;
};

TEST_F(ShipRoutes, SetStoresManualValuesAndRefusesKeysItCannotHold) {
  struct Case {
    std::string key, v;
    std::string code, stored;
  };
  // An empty code marks a case that must succeed. A text that reads as a date is stored in ISO
  // form (" 5 March 2027 " becomes "2027-03-05"), while "early spring" under the same key is kept
  // as text, only trimmed.
  const Case cases[] = {
      {"voyage.etd_date", "2025-03-20", "bad_key", ""},  // derived
      {"vessel.no_such_key", "x", "bad_key", ""},
      {"isps.issc_expiry", " 5 March 2027 ", "", "2027-03-05"},
      {"isps.issc_expiry", "  early spring ", "", "early spring"},
      {"vessel.flag", "  Malta ", "", "Malta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " = " + c.v);
    // The member is spelled "KEY", yet the checks below find the key named in the error detail or
    // the value stored under it: member names match without regard to case.
    const std::string body = Json{{"KEY", c.key}, {"v", c.v}}.dump();
    if (!c.code.empty()) {
      BErr e = err("/api/ship/set", body);
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.detail, c.key);
      EXPECT_FALSE(a.ship.vals.contains(c.key));
      continue;
    }
    Json j = ok("/api/ship/set", body);
    // The reply gives the value as stored, not as sent, so the page can show the normalised text.
    EXPECT_EQ(j["v"], c.stored);
    EXPECT_EQ(j["src"], "manual");
    EXPECT_TRUE(j.contains("completeness"));
    EXPECT_EQ(a.ship.vals.at(c.key).v, c.stored);
  }
  // Read back from disk, since a value held only in memory would pass the checks above.
  ShipFile saved;
  ASSERT_TRUE(loadJSON("shipfile.json", saved));
  EXPECT_EQ(saved.vals.at("vessel.flag").v, "Malta");

  // A misspelt value member stores nothing.
  BErr e = err("/api/ship/set", R"({"key":"vessel.flag","value":"Panama"})");
  // The unknown member is refused by name. Were it ignored, v would count as empty, and an empty v
  // removes the manual value, as EmptyValueShowsWhatTakesItsPlace shows; Malta would be lost.
  EXPECT_EQ(e.code, "bad_request");
  EXPECT_EQ(e.detail, "value");
  EXPECT_EQ(a.ship.vals.at("vessel.flag").v, "Malta");
}

TEST_F(ShipRoutes, AnIdentityValueSetReachesTheHostsCard) {
  // Shared with the callback's task, which may still be unwinding when the test ends.
  struct Heard {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::pair<std::string, std::string>> calls;
  };
  auto heard = std::make_shared<Heard>();
  // The callback runs on another task, so it records under the lock and holds its own share of
  // `heard`.
  mountEnv().onCard = [heard](const std::string& k, const std::string& v) {
    std::lock_guard lock(heard->mu);
    heard->calls.emplace_back(k, v);
    heard->cv.notify_all();
  };
  // Of the six values set here only four are expected at the card: gross tonnage and type are
  // stored but are not identity keys. The call sign arrives trimmed, and the emptied name arrives
  // as an empty string.
  ok("/api/ship/set", R"({"key":"vessel.gt","v":"28450"})");
  ok("/api/ship/set", R"({"key":"vessel.type","v":"Bulk carrier"})");
  ok("/api/ship/set", R"({"key":"vessel.callsign","v":" 9HA1234 "})");
  ok("/api/ship/set", R"({"key":"vessel.imo","v":"9876543"})");
  ok("/api/ship/set", R"({"key":"vessel.callsign","v":"9HA1235"})");
  ok("/api/ship/set", R"({"key":"vessel.name","v":""})");
  // All four calls are still awaited after this, so clearing the callback must not drop changes
  // already queued.
  mountEnv().onCard = nullptr;
  std::unique_lock lock(heard->mu);
  // The predicate covers calls that came before the wait began. It accepts more than four, so that
  // a surplus call shows up in the comparison below.
  heard->cv.wait(lock, [&] { return heard->calls.size() >= 4; });
  // One task delivers them in the order they were made.
  EXPECT_EQ(heard->calls, (std::vector<std::pair<std::string, std::string>>{
                              {"vessel.callsign", "9HA1234"},
                              {"vessel.imo", "9876543"},
                              {"vessel.callsign", "9HA1235"},
                              {"vessel.name", ""}}));
}

TEST_F(ShipRoutes, EmptyValueShowsWhatTakesItsPlace) {
  // Two sources hold the flag: Panama from mail and Liberia set by hand, which hides it. Blank
  // input trims to nothing and removes the manual entry, so the reply falls back to Panama with
  // source "mail".
  a.ship.mail = MailSnap{.at = now()};
  a.ship.mail->vals["vessel.flag"] = Val{"Panama", "mail", now(), ""};
  a.ship.Set("vessel.flag", "Liberia", "manual");
  Json j = ok("/api/ship/set", R"({"key":"vessel.flag","v":"  "})");
  EXPECT_EQ(j["v"], "Panama");
  EXPECT_EQ(j["src"], "mail");
  EXPECT_FALSE(a.ship.vals.contains("vessel.flag"));
}

TEST_F(ShipRoutes, TablesReplaceResetOrRefuseWithoutChange) {
  Json j = ok(
      "/api/ship/table",
      R"({"kind":"crew","rows":[{"family":"Petrov","rank":"Master"},{"id":"c2","family":"Ivanov"}]})");
  EXPECT_EQ(j["ok"], true);
  // The rows sent replace the table. A row without an id is given one, while a given id such as
  // "c2" is kept, so later calls can refer to the same person.
  ASSERT_EQ(a.ship.crew.size(), 2u);
  EXPECT_FALSE(a.ship.crew[0].id.empty());
  EXPECT_EQ(a.ship.crew[1].id, "c2");
  EXPECT_EQ(a.ship.crewSrc, "manual");
  EXPECT_EQ(a.ship.crewAt, now());

  a.ship.crewSrc = "";  // the mail application's crew with the officer's extras
  // With extras the rows are stored but crewSrc stays empty, so the list does not turn into a
  // manual one. They still replace what was there: c2 was second and is now at index 0.
  ok("/api/ship/table", R"({"kind":"crew","extras":true,"rows":[{"id":"c2","effects":"Camera"}]})");
  EXPECT_EQ(a.ship.crewSrc, "");
  EXPECT_EQ(a.ship.crew.at(0).effects, "Camera");

  // A reset clears the source and the time along with the rows; otherwise an empty list would
  // still count as entered by hand.
  ok("/api/ship/table", R"({"kind":"crew","reset":true})");
  EXPECT_TRUE(a.ship.crew.empty());
  EXPECT_EQ(a.ship.crewSrc, "");
  EXPECT_TRUE(a.ship.crewAt.isZero());

  ok("/api/ship/table", R"({"kind":"ports","rows":[{"port":"Singapore","country":"Singapore"}]})");
  ASSERT_EQ(a.ship.ports.size(), 1u);

  struct Bad {
    std::string body, detail;
  };
  // An empty detail here means that the detail is not compared, not that it must be empty. The
  // cases are a missing rows member, rows that are no list, a member of the wrong type and an
  // unknown table.
  const Bad bad[] = {
      {R"({"kind":"ports","reset":true})", ""},  // ports read no reset: rows are needed
      {R"({"kind":"stores","rows":{"item":"Rice"}})", ""},
      {R"({"kind":"certs","rows":[{"name":5}]})", ""},
      {R"({"kind":"bunkers","rows":[]})", "bunkers"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.body);
    BErr e = err("/api/ship/table", b.body);
    EXPECT_EQ(e.code, "bad_request");
    if (!b.detail.empty()) EXPECT_EQ(e.detail, b.detail);
  }
  // The single port from the last good call is still there, so a refused body was rejected before
  // it touched its table.
  EXPECT_EQ(a.ship.ports.size(), 1u);
  EXPECT_TRUE(a.ship.stores.empty());
  EXPECT_TRUE(a.ship.certs.empty());
}

TEST_F(ShipRoutes, CustomKeysTakeFreeSlugsAndGoWithTheirValue) {
  // The same label is sent three times. It is trimmed and turned into "port_agent", and since that
  // slug is taken the next ones get _2 and _3.
  for (const char* want : {"custom.port_agent", "custom.port_agent_2", "custom.port_agent_3"}) {
    ok("/api/ship/custom", R"({"label":" Port agent ","v":"Wilhelmsen"})");
    EXPECT_EQ(a.ship.custom.back().key, want);
  }
  ASSERT_EQ(a.ship.custom.size(), 3u);
  EXPECT_EQ(a.ship.custom[2].key, "custom.port_agent_3");
  EXPECT_EQ(a.ship.vals.at("custom.port_agent").v, "Wilhelmsen");
  EXPECT_EQ(a.ship.vals.at("custom.port_agent").src, "manual");
  // The route also has to refresh the key index, not just the ship file: keyDef finds the new key
  // at once, and no longer finds it after the delete below.
  ASSERT_TRUE(keyDef("custom.port_agent_2"));

  ok("/api/ship/custom", R"({"delete":"custom.port_agent_2"})");
  // Deleting a key that does not exist still answers 200 and changes nothing, so a repeated delete
  // does no harm.
  ok("/api/ship/custom", R"({"delete":"custom.never_made"})");
  ASSERT_EQ(a.ship.custom.size(), 2u);
  // The remaining keys keep their names: _3 does not move up to _2, so whatever refers to it stays
  // valid.
  EXPECT_EQ(a.ship.custom[1].key, "custom.port_agent_3");
  EXPECT_FALSE(a.ship.vals.contains("custom.port_agent_2"));
  EXPECT_FALSE(a.ship.customSyn.contains("custom.port_agent_2"));
  EXPECT_FALSE(keyDef("custom.port_agent_2"));

  EXPECT_EQ(err("/api/ship/custom", R"({"label":"  ","v":"x"})").detail, "label");
}

TEST_F(ShipRoutes, ShipReplyTakesCertificatesFromMailUnlessOwnAreManual) {
  // Both sources have certificates while certsSrc is empty, so the mailed ones are shown. Only the
  // source "manual" brings the ship's own list forward, as the second half checks with the same
  // data.
  a.ship.certs = {Cert{.id = "o1", .name = "Own"}};
  a.ship.mail = MailSnap{.at = now()};
  a.ship.mail->certs = {Cert{.id = "m1", .name = "Mailed"}};
  Json j = ok("/api/ship");
  for (const char* m :
       {"keys", "groups", "completeness", "mail", "crew", "crewSrc", "crewAt", "ports", "portsSrc",
        "portsAt", "certs", "certsSrc", "certsAt", "stores", "storesAt", "custom"})
    EXPECT_TRUE(j.contains(m)) << m;
  // The count has to follow when a key group is added or removed.
  EXPECT_EQ(j["groups"].size(), 12u);
  EXPECT_EQ(j["certsSrc"], "mail");
  EXPECT_EQ(j["certs"][0]["name"], "Mailed");

  a.ship.certsSrc = "manual";
  j = ok("/api/ship");
  EXPECT_EQ(j["certsSrc"], "manual");
  EXPECT_EQ(j["certs"][0]["name"], "Own");
}

TEST_F(ShipRoutes, ExportAndImportRoundTripAndRefuseForeignFiles) {
  httplib::Response res = call(h, "/api/ship/export");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(res.get_header_value("Content-Disposition"),
            "attachment; filename=\"Brinmar Docs - Ship file - NORDIC STAR.json\"");
  EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store");
  Json b = Json::parse(res.body);
  std::vector<std::string> members;
  for (auto it = b.begin(); it != b.end(); ++it) members.push_back(it.key());
  // This compares order as well as names. Sorted members would put "exported" before "format", so
  // the file must keep them as they were written.
  EXPECT_EQ(members, (std::vector<std::string>{"app", "kind", "format", "exported", "ship"}));
  EXPECT_EQ(b["format"], 1);

  struct Bad {
    std::string body, code, detail;
  };
  // The cases differ in how far the file gets: a foreign app name, a valid head with nothing for
  // the ship in it, and text that is no JSON at all.
  const Bad bad[] = {
      {R"({"app":"Brinmar Mail","format":1,"ship":{}})", "import_bad", "not a Brinmar Docs file"},
      {bundle({{"learn", {{"templates", Json::array()}}}}), "import_empty", ""},
      {"{", "import_bad", ""},
  };
  for (const Bad& x : bad) {
    SCOPED_TRACE(x.body);
    BErr e = err("/api/ship/import", x.body);
    EXPECT_EQ(e.code, x.code);
    if (!x.detail.empty()) EXPECT_EQ(e.detail, x.detail);
  }
  // None of the refused files changed the ship.
  EXPECT_EQ(a.ship.rawV("vessel.name"), "NORDIC STAR");

  // Another ship's file: its values, never its snapshot of its own mail data.
  b["ship"]["vals"]["vessel.name"] = {{"v", "SOUTHERN CROSS"}, {"src", "manual"}};
  // The mail snapshot is added to the file by hand, so that the import has one to drop, both in
  // memory and in the saved file.
  b["ship"]["mail"] = {{"at", "2025-03-01T00:00:00Z"}, {"crew", {{{"family", "Other"}}}}};
  Json j = ok("/api/ship/import", b.dump());
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(a.ship.rawV("vessel.name"), "SOUTHERN CROSS");
  EXPECT_FALSE(a.ship.mail);
  ShipFile saved;
  ASSERT_TRUE(loadJSON("shipfile.json", saved));
  EXPECT_FALSE(saved.mail);
}

TEST_F(ShipRoutes, MailImportReportsTheSnapshot) {
  Json j = ok("/api/mail/import");
  // Holds with or without a snapshot: the reply must only agree with the state. The file list must
  // be an array even when empty, so that pages can loop over it unchecked.
  EXPECT_EQ(j["imported"], a.ship.mail.has_value());
  EXPECT_TRUE(j["mail"]["files"].is_array());
  EXPECT_TRUE(j.contains("completeness"));
}

using LearnRoutes = ShipRoutes;

// Two templates, two synonyms and an answer, one of each kind deleted; times one day apart.
void fillStore(LearnStore& st) {
  auto day = [](int d) { return Time::fromCivil(2025, 3, d); };
  // `typed` has constant text and no key; `keyed` points to a ship key but also carries text in
  // base and over. The export test relies on all three being filled, to show that they are left
  // out.
  TplEntry typed{.label = "Agent", .constText = "Wilhelmsen", .src = "master", .at = day(1)};
  TplEntry keyed{.label = "Name of ship",
                 .key = "vessel.name",
                 .base = "NORDIC STAR",
                 .over = "M/V NORDIC STAR",
                 .src = "master",
                 .at = day(1)};
  // The deleted template has the latest time, so it would head the list if deleted entries were
  // not filtered out. The loose entry of t-old is there to show that it is not counted as a field.
  st.templates = {
      Template{.id = "t-old",
               .name = "Old",
               .map = {{"a", typed}, {"b", keyed}},
               .loose = {{"a", typed}},
               .updated = day(2)},
      Template{
          .id = "t-new", .name = "New", .fp = "fp-new", .map = {{"b", keyed}}, .updated = day(5)},
      Template{.id = "t-gone", .name = "Gone", .updated = day(9), .deleted = true},
  };
  st.synonyms = {
      Synonym{.id = "s1", .label = "Ship", .key = "vessel.name", .at = day(1)},
      Synonym{.id = "s2", .label = "Flag", .key = "vessel.flag", .at = day(3)},
      Synonym{.id = "s3", .label = "Gone", .key = "vessel.imo", .at = day(4), .deleted = true}};
  st.answers = {Answer{.id = "a1", .label = "Agent", .value = "Wilhelmsen", .at = day(2)}};
}

// Keeps the order of the list, so a comparison checks sorting as well as content; an entry without
// an id shows up as an empty string.
std::vector<std::string> ids(const Json& list) {
  std::vector<std::string> out;
  for (const Json& x : list) out.push_back(x.value("id", ""));
  return out;
}

TEST_F(LearnRoutes, ListsNewestFirstAndDeletesWithUndo) {
  fillStore(a.learn);
  Json j = ok("/api/learned");
  // Newest first is the reverse of the order in which fillStore puts them.
  EXPECT_EQ(ids(j["templates"]), (std::vector<std::string>{"t-new", "t-old"}));
  EXPECT_EQ(j["templates"][1]["fields"], 2);
  EXPECT_EQ(ids(j["synonyms"]), (std::vector<std::string>{"s2", "s1"}));
  EXPECT_EQ(ids(j["answers"]), (std::vector<std::string>{"a1"}));
  // Fields are the map entries of the templates not deleted: two in t-old and one in t-new make 3.
  // Counting the loose entry would give 4.
  EXPECT_EQ(j["counts"], (Json{{"templates", 2}, {"synonyms", 2}, {"answers", 1}, {"fields", 3}}));

  struct Step {
    std::string body;
    Json counts;  // templates, synonyms, answers, fields
  };
  // The counts run on from step to step, starting at 2, 2, 1, 3. With a key only that field goes
  // (fields 3 to 2); without one the whole template goes with its field (2 to 1), and undo brings
  // both back. Undo also revives s3, which was deleted from the start. An unknown kind answers 200
  // and changes nothing.
  const Step steps[] = {
      {R"({"kind":"synonym","id":"s2"})", {2, 1, 1, 3}},
      {R"({"kind":"answer","id":"a1"})", {2, 1, 0, 3}},
      {R"({"kind":"template","id":"t-old","key":"a"})", {2, 1, 0, 2}},
      {R"({"kind":"template","id":"t-new"})", {1, 1, 0, 1}},
      {R"({"kind":"template","id":"t-new","undo":true})", {2, 1, 0, 2}},
      {R"({"kind":"synonym","id":"s3","undo":true})", {2, 2, 0, 2}},
      {R"({"kind":"nothing","id":"s1"})", {2, 2, 0, 2}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.body);
    Json c = ok("/api/learned/delete", s.body)["counts"];
    EXPECT_EQ(Json({c["templates"], c["synonyms"], c["answers"], c["fields"]}), s.counts);
  }
  LearnStore saved;
  ASSERT_TRUE(loadJSON("learning.json", saved));
  EXPECT_EQ(saved.templates.size(), 3u);  // marks stay in the file
  EXPECT_TRUE(saved.answers.at(0).deleted);
  // A single field is really removed from the map, unlike a whole entry, which is only marked.
  EXPECT_FALSE(saved.templates.at(0).map.contains("a"));
}

TEST_F(LearnRoutes, ExportCarriesNoAnswerNothingDeletedAndNoTypedText) {
  fillStore(a.learn);
  httplib::Response res = call(h, "/api/learned/export");
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(res.get_header_value("Content-Disposition"),
            "attachment; filename=\"Brinmar Docs - Learning - NORDIC STAR.json\"");
  EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store");
  Json b = Json::parse(res.body);
  EXPECT_EQ(b["kind"], "learning");
  EXPECT_FALSE(b.contains("ship"));
  const Json& learn = b["learn"];
  // The export keeps the order of the store, oldest first here, while /api/learned sorts newest
  // first.
  EXPECT_EQ(ids(learn["templates"]), (std::vector<std::string>{"t-old", "t-new"}));
  EXPECT_EQ(ids(learn["synonyms"]), (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(learn["answers"], Json::array());
  // The raw body is searched, so neither a typed text nor the member names that would hold one may
  // appear anywhere in the file, at whatever depth.
  for (const char* typed : {"Wilhelmsen", "M/V NORDIC STAR", "const", "\"base\"", "\"over\""})
    EXPECT_EQ(res.body.find(typed), std::string::npos) << typed;
  EXPECT_EQ(learn["templates"][0]["map"]["b"]["key"], "vessel.name");

  // The store itself keeps everything.
  EXPECT_EQ(a.learn.templates[0].map.at("a").constText, "Wilhelmsen");
  EXPECT_EQ(a.learn.answers.size(), 1u);

  // Into another ship: what was exported is what is added.
  a.learn = LearnStore{};
  Json j = ok("/api/learned/import", res.body);
  EXPECT_EQ(j["added"]["templates"], 2);
  EXPECT_EQ(j["added"]["synonyms"], 2);
  EXPECT_EQ(j["counts"]["answers"], 0);
  EXPECT_EQ(err("/api/learned/import", bundle({{"ship", Json::object()}})).code, "import_empty");
  // A learn part of the wrong type is a bad file, whereas one that is absent, as above, makes the
  // file empty for this route.
  EXPECT_EQ(err("/api/learned/import", bundle({{"learn", {{"templates", 5}}}})).code, "import_bad");
}

TEST_F(LearnRoutes, SettingsKeepAbsentMembersAndTheStoredKey) {
  const std::string key(40, 'k');
  a.set.ai.key = key;
  a.set.ai.model = "m-1";
  a.set.currency = "EUR";
  Json j = ok("/api/settings");
  EXPECT_EQ(j["settings"]["ai"]["key"], maskKey(key));
  EXPECT_TRUE(j["mail"]["files"].is_array());

  // The key comes back in masked form, as a page would return it from the reply above. It must be
  // taken as "unchanged", or saving another setting would overwrite the real key with bullets.
  j = ok("/api/settings", R"({"ai":{"key":"\u2022\u2022\u2022\u2022kkkk","model":"m-2"}})", "POST");
  EXPECT_EQ(a.set.ai.key, key);
  EXPECT_EQ(a.set.ai.model, "m-2");
  EXPECT_EQ(a.set.currency, "EUR");
  EXPECT_EQ(j["settings"]["ai"]["key"], maskKey(key));
  // The full key must not appear anywhere in the reply, not just be masked in its own member.
  EXPECT_EQ(j.dump().find(key), std::string::npos);

  // Only POST changes.
  ok("/api/settings", R"({"currency":"RUB"})", "PUT");
  EXPECT_EQ(a.set.currency, "EUR");
  EXPECT_EQ(err("/api/settings", "{").code, "bad_request");
}

TEST_F(LearnRoutes, AKeyThatCouldNotBeOpenedStaysStoredUntilANewOne) {
  // Only the sealed form is set and the plain key stays empty, as when it could not be opened
  // here. The page's own keyEnc must not replace it, or saving the model would destroy the stored
  // key.
  a.set.ai.keyEnc = "sealed-elsewhere";
  ok("/api/settings", R"({"ai":{"keyEnc":"page-sent","model":"m-3"}})", "POST");
  Settings saved;
  ASSERT_TRUE(loadJSON("settings.json", saved));
  EXPECT_EQ(saved.ai.keyEnc, "sealed-elsewhere");
  EXPECT_EQ(saved.ai.model, "m-3");

  ok("/api/settings", R"({"ai":{"key":"sk-new-key-000000000000"}})", "POST");
  ASSERT_TRUE(loadJSON("settings.json", saved));
  // A new plain key is sealed afresh and takes the place of the old sealed text.
  EXPECT_NE(saved.ai.keyEnc, "sealed-elsewhere");
  EXPECT_FALSE(saved.ai.keyEnc.empty());
  EXPECT_EQ(a.set.ai.key, "sk-new-key-000000000000");
}

TEST_F(LearnRoutes, AITestOverTheHostsHooks) {
  auto hub = std::make_shared<HubAI>();
  Status ready = fail("ai_budget", "spent");
  // Captures `ready` by reference, so that each assignment below changes what the next test call
  // is told.
  hub->Ready = [&] { return ready; };
  hub->Complete = [](const HubReq&) -> Result<HubResp> { return HubResp{}; };
  hub->Info = [] { return HubInfo{"hub", "m1", true}; };
  a.hub = hub;
  BErr e = err("/api/ai/test", R"({"key":"ignored"})");
  EXPECT_EQ(e.code, "ai_budget");
  EXPECT_EQ(e.detail, "spent");
  // A failure without a code is reported as ai_off, so the page still gets a code it can show.
  ready = fail("");
  EXPECT_EQ(err("/api/ai/test").code, "ai_off");
  ready = {};
  Json j = ok("/api/ai/test");
  EXPECT_EQ(j["hub"], true);
  EXPECT_EQ(j["ai"]["status"], "ok");
  EXPECT_EQ(j["ai"]["model"], "m1");
  // With the host's hooks in use, the key sent in the first call is not kept.
  EXPECT_TRUE(a.set.ai.key.empty());
}

TEST_F(LearnRoutes, AFailedOwnProviderTestChangesNothing) {
  a.set.ai = AISettings{.enabled = true,
                        .key = "sk-old",
                        .model = "m-old",
                        .baseUrl = "http://a",
                        .tested = "2025-03-01T00:00:00Z"};
  const Json before = a.set.ai;
  // The first body tries new values throughout; the second sends only a masked key. Both tests
  // fail, and a failure must leave key, model, address and the time of the last good test as they
  // were.
  for (const char* body : {R"({"key":"sk-new","model":"m-new","baseUrl":"http://b"})",
                           R"({"key":"\u2022\u2022\u2022\u2022"})"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(err("/api/ai/test", body).code.empty());
    EXPECT_EQ(Json(a.set.ai), before);
    EXPECT_EQ(a.set.ai.key, "sk-old");
  }
  a.set.ai.enabled = false;
  // With the module's AI switched off the test is refused with its own code, and the key sent is
  // not kept.
  EXPECT_EQ(err("/api/ai/test", R"({"key":"sk-new"})").code, "ai_off");
  EXPECT_EQ(a.set.ai.key, "sk-old");
}

TEST_F(LearnRoutes, AnOwnProviderTestKeepsTheTriedKeyAndStampsTheTime) {
  MessagesStub stub;
  ASSERT_TRUE(stub.ok());
  std::vector<std::string> logged;
  // The sink writes to a local vector by reference, so it has to be taken out again before the
  // test ends.
  setLogSink([&](std::string_view line) { logged.emplace_back(line); });
  a.set.ai = AISettings{.enabled = true, .key = "sk-old", .model = "m-old"};
  const std::string body =
      R"({"key":"sk-new-7f3a","model":"m-new","baseUrl":")" + stub.base() + R"("})";
  stub.reply(401, R"({"error":{"type":"auth","message":"bad key sk-new-7f3a"}})");
  const BErr e = err("/api/ai/test", body);
  EXPECT_EQ(e.code, "ai_auth");
  // The provider's message repeats the key; it must be replaced by *** before the text reaches the
  // page.
  EXPECT_EQ(e.detail, "HTTP 401: bad key ***");
  EXPECT_EQ(a.set.ai.key, "sk-old");

  stub.reply(200, R"({"content":[{"type":"text","text":" OK "}]})");
  Json j = ok("/api/ai/test", body);
  EXPECT_EQ(j["reply"], "OK");
  const auto got = stub.seen();
  ASSERT_EQ(got.size(), 2u);
  // The second request is the one that succeeded. It carries the tried key and model, which become
  // the stored ones only after that answer.
  EXPECT_EQ(got[1].key, "sk-new-7f3a");
  EXPECT_EQ(Json::parse(got[1].body)["model"], "m-new");
  EXPECT_EQ(a.set.ai.key, "sk-new-7f3a");
  EXPECT_FALSE(a.set.ai.tested.empty());
  setLogSink(nullptr);
  for (const std::string& line : logged) EXPECT_EQ(line.find("sk-new"), std::string::npos) << line;
}

TEST_F(LearnRoutes, KeysListCustomFirstWithoutGenericMailOrEmptyCertificates) {
  a.ship.AddCustom("Port agent", "custom");
  // AddCustom is called directly here, past the route that would refresh the index, so the new key
  // has to be indexed by hand.
  indexShipKeys(a);
  Json j = ok("/api/keys");
  ASSERT_TRUE(j.is_array());
  EXPECT_EQ(j[0]["key"], "custom.port_agent");
  for (const Json& k : j) {
    const std::string key = k["key"];
    EXPECT_NE(key, "vessel.email_generic");
    // A certificate key is listed only when it has a value.
    if (key.starts_with("cert.")) EXPECT_TRUE(k.contains("v")) << key;
  }
}

}  // namespace
}  // namespace brinmar::docs
