#include "ship/shipfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/clock.h"
#include "app/state.h"
#include "app/testroot.h"
#include "fill/keys.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

Time at(int y, int m, int d, int h = 0, int mi = 0) { return Time::fromCivil(y, m, d, h, mi); }

class Ship : public testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    setClock(at(2025, 6, 2, 1));
    reindexKeys({});
  }
  void TearDown() override {
    setClock(Time{});
    reindexKeys({});
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void own(const std::string& k, const std::string& v, Time t, std::string src = "manual") {
    s.vals[k] = Val{v, std::move(src), t, {}};
  }
  MailSnap& host() {
    if (!s.mail) s.mail = MailSnap{.at = now()};
    return *s.mail;
  }
  void hostVal(const std::string& k, const std::string& v, Time t) {
    host().vals[k] = Val{v, "mail", t, {}};
  }
  std::string root;
  ShipFile s;
};

TEST_F(Ship, MembersInOrderAndOldFilesReadWhole) {
  // A file of the first wave: crew, ports, certificates and stores rode as read.
  const std::string old =
      R"({"vals":{},"custom":[],"customSyn":{},"crew":[{"id":"c1","family":"Ivanov",)"
      R"("given":"Ivan","rank":"Master","sex":"M"}],"crewSrc":"manual",)"
      R"("crewAt":"2025-01-01T00:00:00Z","ports":[{"port":"Riga","country":"Latvia",)"
      R"("arr":"2025-01-02","dep":"2025-01-03","level":"1"}],"portsAt":"2025-01-04T00:00:00Z",)"
      R"("certs":[{"id":"x","name":"ISSC","number":"77","expires":"2026-01-01"}],)"
      R"("certsSrc":"","certsAt":"2025-01-05T00:00:00Z","stores":[{"item":"Wine",)"
      R"("qty":"12","location":"Bond"}],"storesAt":"2025-01-06T00:00:00Z",)"
      R"("updated":"2025-01-07T00:00:00Z"})";
  ShipFile f;
  from_json(*jsonParse(old), f);
  ASSERT_EQ(f.crew.size(), 1u);
  EXPECT_EQ(f.crew[0].sex, "M");
  EXPECT_EQ(f.crewSrc, "manual");
  ASSERT_EQ(f.ports.size(), 1u);
  EXPECT_EQ(f.ports[0].dep, "2025-01-03");
  ASSERT_EQ(f.certs.size(), 1u);
  EXPECT_EQ(f.certs[0].expires, "2026-01-01");
  ASSERT_EQ(f.stores.size(), 1u);
  EXPECT_EQ(f.stores[0].location, "Bond");
  EXPECT_TRUE(f.rest.empty()) << f.rest.dump();
  Json back = f;
  // The empty customSyn is left out; an absent snapshot too.
  std::vector<std::string> names;
  for (auto it = back.begin(); it != back.end(); ++it) names.push_back(it.key());
  EXPECT_EQ(names, (std::vector<std::string>{"vals", "custom", "crew", "crewSrc", "crewAt", "ports",
                                             "portsAt", "certs", "certsSrc", "certsAt", "stores",
                                             "storesAt", "updated"}));
  EXPECT_EQ(back["crew"][0].dump(),
            R"({"id":"c1","family":"Ivanov","given":"Ivan","rank":"Master","nationality":"",)"
            R"("dob":"","pob":"","docType":"","docNo":"","docState":"","docExp":"",)"
            R"("seamanBook":"","sbExp":"","coc":"","cocExp":"","sex":"M"})");
  EXPECT_EQ(back["certs"][0].dump(),
            R"({"id":"x","name":"ISSC","number":"77","expires":"2026-01-01"})");
  f.mail = MailSnap{.at = at(2025, 1, 8)};
  f.mail->crew = f.crew;
  f.customSyn["custom.x"] = {"X"};
  back = f;
  EXPECT_TRUE(back.contains("customSyn"));
  EXPECT_EQ(back["mail"]["crew"][0]["family"], "Ivanov");
  EXPECT_EQ(std::prev(back.end()).key(), "updated");
}

TEST_F(Ship, SnapshotLinkMembersAreTypedAndReadBackUnchanged) {
  struct Case {
    std::string file;
    int kbps;
    double tariff;
    std::string currency;
  } cases[] = {
      {R"({"at":"2025-01-08T00:00:00Z","vals":{},"crew":[],"certs":[],"ports":[],)"
       R"("dir":"/m","linkKbps":64,"tariff":0.5,"currency":"NOK","portTz":60})",
       64, 0.5, "NOK"},
      {R"({"at":"2025-01-08T00:00:00Z","vals":{},"crew":[],"certs":[],"ports":[],"dir":"/m"})", 0,
       0, ""},
  };
  for (const Case& c : cases) {
    const Json in = *jsonParse(c.file);
    MailSnap m;
    from_json(in, m);
    EXPECT_EQ(m.linkKbps, c.kbps) << c.file;
    EXPECT_EQ(m.tariff, c.tariff) << c.file;
    EXPECT_EQ(m.currency, c.currency) << c.file;
    EXPECT_FALSE(m.rest.contains("linkKbps") || m.rest.contains("tariff") ||
                 m.rest.contains("currency"))
        << c.file;
    const Json back = m;
    // Member order aside, what was stored comes back.
    EXPECT_EQ(nlohmann::json::parse(back.dump()), nlohmann::json::parse(in.dump())) << c.file;
  }
}

TEST_F(Ship, PrecedenceOfOwnAndHostValues) {
  const Time yesterday = at(2025, 6, 1), today = at(2025, 6, 2), older = at(2025, 5, 1);
  struct Case {
    std::string key;
    Time ownAt, hostAt;
    std::string wins;
  } cases[] = {
      {"voyage.eta", yesterday, today, "mail"},               // live, host newer
      {"vessel.name", yesterday, today, "manual"},            // not live
      {"arr.rob.fo", today, older, "mail"},                   // authoritative even when older
      {"waste.oily_sludge.deliver", today, older, "manual"},  // live, own newer
      {"waste.oily_sludge.rob", today, older, "mail"},        // authoritative
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    own(c.key, "own", c.ownAt);
    hostVal(c.key, "host", c.hostAt);
    const ShipGot g = s.Get(c.key);
    EXPECT_EQ(g.src, c.wins);
    EXPECT_EQ(g.v, c.wins == "mail" ? "host" : "own");
    EXPECT_EQ(s.vals[c.key].v, "own") << "the own value stays stored";
  }
  host().vals.erase("voyage.eta");
  EXPECT_EQ(s.Get("voyage.eta").v, "own");
}

TEST_F(Ship, CrewAndCertificateLists) {
  for (const char* id : {"A", "B", "C"})
    host().crew.push_back({.id = id, .family = std::string("Host") + id, .rank = "AB"});
  s.crew = {{.id = "A", .family = "Mine", .sex = "M"}, {.id = "Z", .family = "Zed"}};
  auto l = s.CrewList();
  ASSERT_EQ(l.rows.size(), 3u);
  EXPECT_EQ(l.src, "mail");
  EXPECT_EQ(l.rows[0].family, "HostA");
  EXPECT_EQ(l.rows[0].sex, "M");

  s.crew.clear();
  s.crewSrc = "manual";
  EXPECT_EQ(s.CrewList().src, "mail") << "a manual list without rows follows the host";
  s.crew = {{.id = "Z", .family = "Zed"}};
  EXPECT_EQ(s.CrewList().rows[0].family, "Zed");

  host().certs = {{.name = "Bunker CLC Certificate"}, {.name = "CLC Certificate"}};
  EXPECT_EQ(s.certByCode("clc")->name, "CLC Certificate");
  EXPECT_EQ(s.certByCode("bclc")->name, "Bunker CLC Certificate");
  EXPECT_FALSE(s.certByCode("nope"));
  s.certsSrc = "manual";
  EXPECT_TRUE(s.CertList().rows.empty());
  EXPECT_EQ(s.CertList().src, "manual");

  for (const auto& [rank, isMaster] : std::vector<std::pair<std::string, bool>>{
           {"Master Mariner", true}, {"CAPTAIN", true}, {"Ship Master", false}}) {
    s.crew = {{.family = "X", .rank = rank}};
    EXPECT_EQ(s.master().has_value(), isMaster) << rank;
  }
}

TEST_F(Ship, DerivedValues) {
  const Time t1 = at(2025, 5, 1), t2 = at(2025, 5, 3);
  own("rob.hfo", "1,200", t1);
  own("rob.vlsfo", "300.25", t1);
  EXPECT_EQ(s.Get("rob.fo").v, "1500.25");
  own("rob.hfo", "120,5", t1);
  s.vals.erase("rob.vlsfo");
  EXPECT_EQ(s.Get("rob.fo").v, "120.5") << "a decimal comma";

  own("rob.draft_fwd", "7.2", t1);
  EXPECT_EQ(s.Get("rob.draft_fa").v, "");
  own("rob.draft_aft", "7.9", t1);
  EXPECT_EQ(s.Get("rob.draft_fa").v, "7.2 / 7.9 m");
  EXPECT_EQ(s.Get("rob.draft_max").v, "7.9");
  own("rob.draft_fwd", "7,2", t1);
  own("rob.draft_aft", "6.9", t1);
  EXPECT_EQ(s.Get("rob.draft_max").v, "7,2");

  own("vessel.gt", "5000", t1);
  hostVal("vessel.nt", "2500", t2);
  ShipGot g = s.Get("vessel.gt_nt");
  EXPECT_EQ(g.v, "5000 / 2500");
  EXPECT_EQ(g.src, "manual");
  EXPECT_EQ(g.at, t2);

  own("voyage.eta", "2025-06-01T14:00", t1);
  EXPECT_EQ(s.Get("voyage.eta_date").v, "2025-06-01");
  EXPECT_EQ(s.Get("voyage.eta_time").v, "14:00");
  EXPECT_EQ(s.Get("voyage.direction").v, "Arrival") << "ETA + 12 h is after 01:00";
  setClock(at(2025, 6, 2, 3));
  EXPECT_EQ(s.Get("voyage.direction").v, "");
  own("voyage.etd", "2025-06-02 18:00", t2);
  EXPECT_EQ(s.Get("voyage.direction").v, "Departure");
  EXPECT_EQ(s.Get("voyage.direction").at, t2);
  own("voyage.eta", "2025-06-01", t1);
  EXPECT_EQ(s.Get("voyage.eta_time").v, "");

  s.ports = {{.port = "Old", .arr = "2025-04-01", .dep = "2025-04-02"},
             {.port = "Santos", .country = "Brazil", .arr = "2025-04-23", .dep = "2025-05-13"},
             {.port = "Recent", .arr = "2025-05-23"}};
  EXPECT_EQ(s.Get("health.ports30").v, "Santos, Brazil, Recent");
  EXPECT_EQ(s.Get("ports.last10").v, "Old; Santos, Brazil; Recent");

  s.certs = {{.name = "Certificate of Registry", .number = "R-1", .issued = "2020-02-03"},
             {.name = "ISSC", .number = "S-9", .issuer = "Flag", .expires = "2025-06-02"}};
  s.certsAt = t1;
  own("vessel.port_reg", "Valletta", t1);
  EXPECT_EQ(s.Get("cert.reg.full").v, "Valletta, 03 Feb 2020, R-1");
  EXPECT_EQ(s.Get("cert.issc.no").v, "S-9");
  EXPECT_EQ(s.Get("cert.issc.issuer").src, "manual");
  EXPECT_EQ(s.Get("cert.issc.nothing").v, "");
  EXPECT_EQ(s.Get("isps.issc_valid").v, "Yes") << "valid through its expiry day";
  setClock(at(2025, 6, 3));
  EXPECT_EQ(s.Get("isps.issc_valid").v, "No");

  // Bonded stores by the first word of the article; two rows of one kind answer nothing.
  s.stores = {{"Cigarettes", "3,600 pcs", "Bonded store"},
              {"Cigars, Cuban", "50 pcs", ""},
              {"Spirits (whisky, vodka) 0.7 l", "36 bottles", ""},
              {"Wine red 0.75 l", "12 bottles", ""},
              {"Wine white 0.75 l", "12 bottles", ""},
              {"Beer 0.33 l", "", ""}};
  EXPECT_EQ(s.Get("stores.cigarettes").v, "3,600 pcs");
  EXPECT_EQ(s.Get("stores.cigars").v, "50 pcs");
  EXPECT_EQ(s.Get("stores.spirits").v, "36 bottles");
  EXPECT_EQ(s.Get("stores.wine").v, "");
  EXPECT_EQ(s.Get("stores.beer").v, "") << "a row without a quantity";
  EXPECT_EQ(s.Get("stores.tobacco").v, "");
}

TEST_F(Ship, NextPortFromTheHostsCalls) {
  const std::string dir = root + "/mail";
  writeText(dir + "/portcalls.json",
            R"([{"port":"A","status":"arrived","eta":"2025-06-01T00:00:00Z"},)"
            R"({"port":"B","status":"planned","eta":"2025-06-10T00:00:00Z"},)"
            R"({"port":"a","status":"planned","eta":"2025-06-03T00:00:00Z"},)"
            R"({"port":"Z","status":"planned","eta":"2025-05-30T00:00:00Z"},)"
            R"({"port":"C","status":"planned","eta":"2025-06-05T00:00:00Z"}])");
  MailSnap snap{.at = at(2025, 6, 2)};
  deriveMailExtras(dir, snap);
  const Val& v = snap.vals["voyage.next_port"];
  EXPECT_EQ(v.v, "C");
  EXPECT_EQ(v.src, "mail");
  EXPECT_EQ(v.from, "Port call C");
  EXPECT_EQ(v.at, snap.at);
  snap.vals["voyage.next_port"].v = "Kept";
  deriveMailExtras(dir, snap);
  EXPECT_EQ(snap.vals["voyage.next_port"].v, "Kept");
  MailSnap none;
  deriveMailExtras(root + "/absent", none);
  EXPECT_TRUE(none.vals.empty());
}

TEST_F(Ship, OwnPortsMergedWithLaterCalls) {
  for (int i = 1; i <= 12; ++i)
    s.ports.push_back(
        {.port = "P" + std::to_string(i), .arr = "2025-04-" + std::to_string(10 + i)});
  s.ports[0].arr = "2025-05-01";
  s.ports[1] = {.port = "Lagos", .country = "Nigeria", .locode = "NGLOS", .arr = "2025-03-01"};
  EXPECT_EQ(s.PortList().src, "manual");
  EXPECT_EQ(s.PortList().rows.size(), 12u);
  host().ports = {{.port = "Early", .arr = "2025-04-20"}, {.port = "LAGOS", .arr = "2025-05-10"}};
  auto l = s.PortList();
  EXPECT_EQ(l.src, "mail");
  ASSERT_EQ(l.rows.size(), 10u);
  EXPECT_EQ(l.rows[0].port, "LAGOS");
  EXPECT_EQ(l.rows[0].country, "Nigeria") << "completed from the own row";
  EXPECT_EQ(l.rows[1].port, "P1");
  s.ports.clear();
  EXPECT_EQ(s.PortList().rows.size(), 2u);
}

TEST_F(Ship, ViewsAndCompleteness) {
  const std::string key = s.AddCustom("Garbage port", "custom");
  s.Set(key, "Riga", "manual");
  own("vessel.name", "Aurora", at(2025, 5, 1));
  s.vals["vessel.name"].from = "q88.pdf";
  hostVal("vessel.name", "AURORA II", at(2025, 5, 2));
  const auto views = s.Views();
  const auto& groups = stateGroups();
  size_t last = 0;
  bool sawCustom = false;
  for (const KeyView& v : views) {
    EXPECT_FALSE(v.key.starts_with("cert.")) << v.key;
    EXPECT_NE(v.key, "vessel.email_generic");
    size_t g = std::find_if(groups.begin(), groups.end(),
                            [&](const StateGroup& x) { return x.id == v.group; }) -
               groups.begin();
    EXPECT_GE(g, last) << v.key;
    last = g;
    if (v.key == key) {
      sawCustom = true;
      EXPECT_TRUE(v.custom);
      EXPECT_EQ(v.v, "Riga");
    }
    if (v.key == "vessel.name") {
      EXPECT_EQ(v.mailV, "AURORA II");
      EXPECT_EQ(v.from, "q88.pdf");
    }
  }
  EXPECT_TRUE(sawCustom);

  const Completeness before = s.completeness();
  own("vessel.gt", "5000", at(2025, 5, 1));
  own("vessel.nt", "2500", at(2025, 5, 1));
  const Completeness after = s.completeness();
  EXPECT_GE(after.filled, before.filled + 3) << "vessel.gt_nt counts as derived";
  EXPECT_GT(before.total, 0);
}

TEST_F(Ship, TableRowsForForms) {
  s.crew = {{.family = "van Berg",
             .given = "Anna Maria",
             .nationality = " Filipino ",
             .dob = "1980-03-05",
             .pob = "Manila"},
            {.nationality = "Indonesia", .dob = "1980-03-05"},
            {.pob = "Manila", .docType = "PP", .docNo = "123"}};
  auto crew = s.TableRows("crew");
  EXPECT_EQ(crew.src, "manual");
  ASSERT_EQ(crew.rows.size(), 3u);
  EXPECT_EQ(crew.rows[0]["crew.full_name"], "VAN BERG Anna Maria");
  EXPECT_EQ(crew.rows[0]["crew.dob_pob"], "05 Mar 1980, Manila");
  EXPECT_EQ(crew.rows[0]["crew.dob"], "1980-03-05");
  EXPECT_EQ(crew.rows[0]["crew.doc_state"], "Philippines");
  EXPECT_EQ(crew.rows[1]["crew.dob_pob"], "05 Mar 1980");
  EXPECT_EQ(crew.rows[1]["crew.doc_state"], "Indonesia");
  EXPECT_EQ(crew.rows[2]["crew.dob_pob"], "Manila");
  EXPECT_EQ(crew.rows[2]["crew.doc_type_no"], "PP 123");
  EXPECT_EQ(crew.rows[2]["crew.no"], "3");

  for (int i = 1; i <= 12; ++i) s.ports.push_back({.port = "P" + std::to_string(i)});
  auto ports = s.TableRows("ports");
  ASSERT_EQ(ports.rows.size(), 10u);
  EXPECT_EQ(ports.rows[9]["port.no"], "10");
  EXPECT_EQ(ports.rows[9]["port.name"], "P10");

  auto stores = s.TableRows("stores");
  EXPECT_TRUE(stores.rows.empty());
  EXPECT_EQ(stores.src, "manual");
  auto cargo = s.TableRows("cargo");
  EXPECT_TRUE(cargo.rows.empty());
  EXPECT_EQ(cargo.src, "");
}

TEST_F(Ship, BundleReadAndExport) {
  struct Case {
    std::string name, text, code, detail;
  } cases[] = {
      {"not json", "{\"app\":", "import_bad", ""},
      {"other app", R"({"app":"Other","format":1,"ship":{}})", "import_bad",
       "not a Brinmar Docs file"},
      {"format 2", R"({"app":"Brinmar Docs","format":2,"ship":{}})", "import_bad",
       "not a Brinmar Docs file"},
      {"nothing", R"({"app":"Brinmar Docs","kind":"shipfile","format":1})", "import_empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    auto b = readBundle(in);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().code, c.code);
    if (c.name == "not json") {
      EXPECT_FALSE(b.error().detail.empty());
    } else {
      EXPECT_EQ(b.error().detail, c.detail);
    }
  }
  // A file cut at 64 MiB does not decode.
  std::string big =
      R"({"app":"Brinmar Docs","format":1,"ship":{},"pad":")" + std::string(64u << 20, 'x') + "\"}";
  std::istringstream bigIn(big);
  EXPECT_EQ(readBundle(bigIn).error().code, "import_bad");

  EXPECT_EQ(exportShip(s).name, "Brinmar Docs - Ship file - ship.json");
  own("vessel.name", "Aurora/2", at(2025, 5, 1));
  const std::string key = s.AddCustom("Garbage port", "custom");
  s.Set(key, "Riga", "manual");
  s.crew = {{.id = "c1", .family = "Ivanov"}};
  s.stores = {{.item = "Wine", .qty = "12"}};
  const ShipExport e = exportShip(s);
  EXPECT_EQ(e.name, "Brinmar Docs - Ship file - AURORA_2.json");
  EXPECT_TRUE(
      e.body.starts_with("{\n  \"app\": \"Brinmar Docs\",\n  \"kind\": \"shipfile\",\n"
                         "  \"format\": 1,\n  \"exported\": "))
      << e.body.substr(0, 120);

  auto app = newApp();
  std::istringstream in(e.body);
  auto c = importShip(*app, in);
  ASSERT_TRUE(c) << c.error().text();
  EXPECT_EQ(app->ship.Get("vessel.name").v, "Aurora/2");
  EXPECT_EQ(app->ship.Get(key).v, "Riga");
  EXPECT_TRUE(keyDef(key));
  EXPECT_EQ(app->ship.crew[0].family, "Ivanov");
  EXPECT_EQ(app->ship.stores[0].qty, "12");
  std::istringstream learning(R"({"app":"Brinmar Docs","kind":"learning","format":1,"learn":{}})");
  EXPECT_EQ(importShip(*app, learning).error().code, "import_empty");
}

}  // namespace
}  // namespace brinmar::docs
