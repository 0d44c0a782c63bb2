#include "app/fresh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "app/clock.h"
#include "app/import.h"
#include "app/mount_env.h"
#include "app/seams.h"
#include "app/testroot.h"
#include "fill/keys.h"
#include "platform/log.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

Time at(int d, int h = 0) { return Time::fromCivil(2025, 6, d, h); }

class Fresh : public testing::Test {
 protected:
  void SetUp() override {
    root = freshTestRoot();
    setClock(at(10));
    reindexKeys({});
    setLogSink([this](std::string_view m) { logs.emplace_back(m); });
  }
  void TearDown() override {
    setLogSink(nullptr);
    setClock(Time{});
    mountEnv() = MountEnv{};
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void own(const std::string& k, const std::string& v, std::string from = {}) {
    a.ship.vals[k] = Val{v, "manual", at(1), std::move(from)};
  }
  static Field place(std::string id, std::string key, std::string value, std::string conf,
                     std::string src = "manual") {
    Field f;
    f.id = std::move(id);
    f.label = "Label " + f.id;
    f.key = std::move(key);
    f.value = std::move(value);
    f.conf = std::move(conf);
    f.src = std::move(src);
    return f;
  }
  Doc& doc(std::vector<Field> fields, std::string name = "Form.docx") {
    Doc d{.id = newID(), .name = std::move(name), .format = "docx"};
    d.fields = std::move(fields);
    return a.docs[d.id] = std::move(d);
  }
  static const Field& byId(const Doc& d, std::string_view id) {
    for (const Field& f : d.fields)
      if (f.id == id) return f;
    ADD_FAILURE() << "no field " << id;
    return d.fields.front();
  }

  std::string root;
  App a;
  std::vector<std::string> logs;
};

struct FeedCase {
  std::string name;
  std::map<std::string, Val> snap;  // before the merge
  std::string feed;                 // docsfeed.json; empty: no file
  std::map<std::string, std::optional<Val>> want;
};

TEST_F(Fresh, FeedMergesIntoTheSnapshot) {
  const Time snapAt = at(9), older = at(5), newer = at(8, 12);
  const Val eta{"2025-06-12 06:00", "mail", at(7), ""};
  const Val rob{"900", "mail", at(7), "Noon report"};
  const std::vector<FeedCase> cases = {
      {"an older arrival figure still replaces the snapshot's",
       {{"arr.rob.hfo", rob}},
       R"({"version":1,"vals":{"arr.rob.hfo":{"v":" 850 ","at":"2025-06-05T00:00:00Z",
           "from":"Projected to ETA"}}})",
       {{"arr.rob.hfo", Val{"850", "mail", older, "Projected to ETA"}}}},
      {"an older ETA stays and lends its provenance to an equal text",
       {{"voyage.eta", eta}},
       R"({"vals":{"voyage.eta":{"v":"2025-06-12 06:00","at":"2025-06-05T00:00:00Z",
           "from":"Noon report 05 Jun"}}})",
       {{"voyage.eta", Val{eta.v, "mail", eta.at, "Noon report 05 Jun"}}}},
      {"an older ETA of another text lends nothing",
       {{"voyage.eta", eta}},
       R"({"vals":{"voyage.eta":{"v":"2025-06-13 06:00","at":"2025-06-05T00:00:00Z",
           "from":"Noon report"}}})",
       {{"voyage.eta", eta}}},
      {"a provenance of its own is kept",
       {{"voyage.eta", Val{eta.v, "mail", eta.at, "Port call Santos"}}},
       R"({"vals":{"voyage.eta":{"v":"2025-06-12 06:00","at":"2025-06-05T00:00:00Z",
           "from":"Noon report"}}})",
       {{"voyage.eta", Val{eta.v, "mail", eta.at, "Port call Santos"}}}},
      {"a newer ETA replaces",
       {{"voyage.eta", eta}},
       R"({"vals":{"voyage.eta":{"v":"2025-06-13 06:00","at":"2025-06-08T12:00:00Z"}}})",
       {{"voyage.eta", Val{"2025-06-13 06:00", "mail", newer, ""}}}},
      {"an older authoritative waste figure replaces, a waste port does not",
       {{"waste.oily_sludge.rob", rob}, {"waste.oily_sludge.port", Val{"Santos", "mail", at(7)}}},
       R"({"vals":{"waste.oily_sludge.rob":{"v":"4.5","at":"2025-06-05T00:00:00Z"},
           "waste.oily_sludge.port":{"v":"Rio","at":"2025-06-05T00:00:00Z"}}})",
       {{"waste.oily_sludge.rob", Val{"4.5", "mail", older, ""}},
        {"waste.oily_sludge.port", Val{"Santos", "mail", at(7), ""}}}},
      {"a zero or absent fed time takes the snapshot's",
       {},
       R"({"vals":{"rob.mgo":{"v":"120","at":"0001-01-01T00:00:00Z"},"rob.lo":{"v":"5 L"}}})",
       {{"rob.mgo", Val{"120", "mail", snapAt, ""}}, {"rob.lo", Val{"5 L", "mail", snapAt, ""}}}},
      {"blanks and an empty key change nothing",
       {{"rob.hfo", rob}},
       R"({"vals":{"rob.hfo":{"v":"  ","at":"2025-06-09T12:00:00Z"},"":{"v":"1"},
           "rob.fw":{"v":""}}})",
       {{"rob.hfo", rob}, {"", std::nullopt}, {"rob.fw", std::nullopt}}},
      {"no feed changes nothing", {{"rob.hfo", rob}}, "", {{"rob.hfo", rob}}},
      {"a feed that is no JSON changes nothing",
       {{"rob.hfo", rob}},
       R"({"vals":{"rob.hfo":{"v":"1")",
       {{"rob.hfo", rob}}},
      {"a feed of the wrong shape changes nothing",
       {{"rob.hfo", rob}},
       R"({"vals":[{"v":"1"}]})",
       {{"rob.hfo", rob}}},
      {"a bad time anywhere changes nothing",
       {{"rob.hfo", rob}},
       R"({"vals":{"rob.hfo":{"v":"1","at":"2025-06-09T00:00:00Z"},
           "rob.mgo":{"v":"2","at":"yesterday"}}})",
       {{"rob.hfo", rob}, {"rob.mgo", std::nullopt}}},
  };
  for (const FeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = root + "/feed";
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (!c.feed.empty()) writeText(dir + "/docsfeed.json", c.feed);
    MailSnap snap{.at = snapAt, .vals = c.snap};
    readFeed(dir, snap);
    for (const auto& [key, want] : c.want) {
      SCOPED_TRACE(key);
      auto it = snap.vals.find(key);
      if (!want) {
        EXPECT_EQ(it, snap.vals.end());
        continue;
      }
      ASSERT_NE(it, snap.vals.end());
      EXPECT_EQ(it->second.v, want->v);
      EXPECT_EQ(it->second.src, want->src);
      EXPECT_EQ(it->second.at, want->at);
      EXPECT_EQ(it->second.from, want->from);
    }
  }
}

TEST_F(Fresh, ImportMergesTheFeedAndRefillsOpenFormsButDraftedOnes) {
  const std::string mail = root + "/mail";
  mountEnv().mailDirOverride = mail;
  writeText(mail + "/profile.json", R"({"vessel":"Ocean Star"})");
  writeText(mail + "/docsfeed.json",
            R"({"version":1,"vals":{"rob.hfo":{"v":"850","at":"2025-06-09T00:00:00Z",
                "from":"Noon report 09 Jun"}}})");
  Doc& open = doc({place("p1", "rob.hfo", "900", "green", "mail")});
  Doc& drafted = doc({place("p1", "rob.hfo", "900", "green", "mail")});
  writeText(dataDir() + "/auto.json", R"({"cards":[{"mailId":"m1","docs":[")" + drafted.id +
                                          R"("],"status":"drafted"},{"mailId":"m2","docs":[")" +
                                          open.id + R"("],"status":"new"}]})");

  ASSERT_TRUE(importMail(a, true));
  EXPECT_EQ(a.ship.Get("rob.hfo").v, "850");
  EXPECT_EQ(open.fields[0].value, "850");
  EXPECT_EQ(open.fields[0].from, "Noon report 09 Jun");
  EXPECT_EQ(drafted.fields[0].value, "900") << "its reply went out with the old figure";
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "fresh data: 1 field(s) re-filled in open forms"),
            1);
  Doc stored;
  ASSERT_TRUE(loadJSON("docs/" + open.id + ".json", stored));
  EXPECT_EQ(stored.fields[0].value, "850");
  EXPECT_FALSE(fs::exists(dataDir() + "/docs/" + drafted.id + ".json"));

  logs.clear();
  EXPECT_TRUE(refreshDocs(a).empty()) << "nothing new";
  EXPECT_TRUE(logs.empty());

  // A change of the feed alone is a change of the host's files.
  writeText(mail + "/docsfeed.json",
            R"({"version":1,"vals":{"rob.hfo":{"v":"812.5","at":"2025-06-09T12:00:00Z"}}})");
  ASSERT_TRUE(importMail(a, false));
  EXPECT_EQ(open.fields[0].value, "812.5");
  EXPECT_EQ(open.fields[0].from, "") << "the new figure has no provenance";
  ASSERT_EQ(open.audit.size(), 2u);
  EXPECT_EQ(open.audit[1].note, "850 → 812.5");
}

TEST_F(Fresh, RefillTakesCurrentValuesOnlyWhereNoHandOrAnswerDecided) {
  own("rob.hfo", "850", "Noon report");
  own("rob.mgo", "120");
  own("rob.lo", "40 L");
  own("vessel.name", "OCEAN STAR", "Particulars");
  Doc& d = doc({
      place("new", "rob.hfo", "900", "green", "mail"),
      place("red", "rob.mgo", "", "red", ""),
      place("typed", "rob.lo", "35 L", "green"),
      place("learned", "rob.lo", "35 L", "green", "learned"),
      place("answer", "rob.lo", "35 L", "yellow", "answer"),
      place("skip", "rob.lo", "", "skip"),
      place("nokey", "", "free text", "red"),
      place("nothing", "rob.fw", "33", "yellow"),
      place("same", "vessel.name", "OCEAN STAR", "green"),
  });
  d.fields[2].edited = true;
  d.counts = {};

  const std::vector<FieldChange> ch = refreshDoc(a, d);
  ASSERT_EQ(ch.size(), 2u);
  EXPECT_EQ(ch[0].field, "new");
  EXPECT_EQ(ch[0].old, "900");
  EXPECT_EQ(ch[0].new_, "850");
  EXPECT_EQ(ch[0].from, "Noon report");
  EXPECT_EQ(ch[0].doc, "Form.docx");
  EXPECT_EQ(ch[0].docId, d.id);
  EXPECT_EQ(ch[0].key, "rob.hfo");
  EXPECT_EQ(ch[1].field, "red");

  EXPECT_EQ(byId(d, "new").value, "850");
  EXPECT_EQ(byId(d, "new").conf, "green");
  EXPECT_EQ(byId(d, "red").value, "120");
  EXPECT_EQ(byId(d, "red").conf, "yellow");
  for (std::string_view id : {"typed", "learned", "answer"}) EXPECT_EQ(byId(d, id).value, "35 L");
  EXPECT_EQ(byId(d, "skip").value, "");
  EXPECT_EQ(byId(d, "nothing").value, "33") << "an empty current value never blanks a field";
  EXPECT_EQ(byId(d, "same").from, "Particulars") << "only the provenance moves";
  EXPECT_EQ(d.counts.total, 9);
  EXPECT_EQ(d.counts.green, 4);
  EXPECT_EQ(d.counts.yellow, 3);
  EXPECT_EQ(d.counts.skip, 1);
  EXPECT_EQ(d.counts.red, 1);

  ASSERT_EQ(d.audit.size(), 2u);
  EXPECT_EQ(d.audit[0].action, "refresh");
  EXPECT_EQ(d.audit[0].at, now());
  EXPECT_EQ(d.audit[0].field, "new");
  EXPECT_EQ(d.audit[0].label, "Label new");
  EXPECT_EQ(d.audit[0].key, "rob.hfo");
  EXPECT_EQ(d.audit[0].value, "850");
  EXPECT_EQ(d.audit[0].note, "900 → 850");
  EXPECT_EQ(d.audit[1].note, " → 120");

  EXPECT_TRUE(refreshDoc(a, d).empty()) << "a second re-fill finds nothing";
  EXPECT_EQ(d.audit.size(), 2u);

  // A table the ship's rows now fill changes the counts though no field changed.
  Doc& listed = doc({});
  Table t;
  t.id = "t1";
  t.kind = "stores";
  t.headers = {"Item"};
  t.cols = {{.header = "Item", .key = "store.item", .score = 1}};
  t.conf = "red";
  listed.tables = {t};
  listed.counts = {.red = 1, .total = 1};
  a.ship.stores = {{"Wine", "12", "Bond"}};
  EXPECT_TRUE(refreshDoc(a, listed).empty());
  ASSERT_EQ(listed.tables[0].data.size(), 1u);
  EXPECT_NE(listed.tables[0].conf, "red");
  EXPECT_EQ(listed.counts.red, 0);
  EXPECT_EQ(listed.counts.green + listed.counts.yellow, 1);

  for (auto [format, notForm] :
       {std::pair{"legacy", false}, {"unsupported", false}, {"docx", true}}) {
    Doc& other = doc({place("p", "rob.hfo", "1", "red", "")});
    other.format = format;
    other.notForm = notForm;
    EXPECT_TRUE(refreshDoc(a, other).empty()) << format;
    EXPECT_EQ(other.fields[0].value, "1");
    EXPECT_TRUE(other.audit.empty());
  }
}

TEST_F(Fresh, MergedChangesKeepTheFirstOldAndTheLastNew) {
  auto c = [](std::string doc, std::string field, std::string old, std::string now,
              std::string from = {}) {
    return FieldChange{"D " + doc, doc, field, "L", "k", old, now, from};
  };
  const std::vector<FieldChange> merged = mergeChanges({
      c("d1", "f1", "A", "B", "noon"),
      c("d1", "f2", "A", "B"),
      c("d2", "f1", "X", "Y"),
      c("d1", "f1", "B", "C"),
      c("d1", "f2", "B", "A", "late"),
  });
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].docId, "d1");
  EXPECT_EQ(merged[0].field, "f1");
  EXPECT_EQ(merged[0].old, "A");
  EXPECT_EQ(merged[0].new_, "C");
  EXPECT_EQ(merged[0].from, "noon") << "a later change without provenance keeps it";
  EXPECT_EQ(merged[1].docId, "d2");
  EXPECT_TRUE(mergeChanges({}).empty());
}

TEST_F(Fresh, StaleEditsAreLiveHandValuesTheDataContradicts) {
  own("voyage.eta", "2025-06-12 06:00", "Port call Santos");
  own("vessel.name", "OCEAN STAR");
  Doc& d = doc({
      place("same", "voyage.eta", "12.06.2025 06:00 lt", "green"),
      place("other", "voyage.eta", "13.06.2025 06:00 LT", "green"),
      place("name", "vessel.name", "SEA STAR", "green"),
      place("unedited", "voyage.eta", "13.06.2025 06:00 LT", "green"),
      place("nodata", "rob.hfo", "800", "green"),
  });
  d.dateOver = "dd.mm.yyyy";
  for (Field& f : d.fields) f.edited = f.id != "unedited";

  EXPECT_EQ(fieldCurrent(a, &d, d.fields[0]).first, "12.06.2025 06:00 LT");
  const std::vector<FieldChange> st = staleEdits(a, d);
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].field, "other");
  EXPECT_EQ(st[0].old, "13.06.2025 06:00 LT");
  EXPECT_EQ(st[0].new_, "12.06.2025 06:00 LT");
  EXPECT_EQ(st[0].from, "Port call Santos");
}

TEST_F(Fresh, CardFreshnessReadsTheRefillsSinceTheCardBack) {
  own("rob.hfo", "850");
  own("voyage.eta", "2025-06-12 06:00");
  Doc& d = doc({
      place("hfo", "rob.hfo", "900", "green", "mail"),
      place("eta", "voyage.eta", "2025-06-14", "green"),
  });
  d.fields[1].edited = true;
  d.dateOver = "yyyy-mm-dd";
  d.fields[1].label = "ETA date";
  d.audit.push_back({.at = at(2), .action = "refresh", .field = "hfo", .note = "1000 → 950"});
  d.audit.push_back({.at = at(4), .action = "refresh", .field = "hfo", .note = "950 → 900"});
  d.audit.push_back({.at = at(4), .action = "refresh", .field = "x", .note = "no arrow"});

  Freshness f = cardFreshness(a, at(3), {d.id, "gone"});
  ASSERT_EQ(f.refreshed.size(), 1u);
  EXPECT_EQ(f.refreshed[0].field, "hfo");
  EXPECT_EQ(f.refreshed[0].old, "950");
  EXPECT_EQ(f.refreshed[0].new_, "850");
  EXPECT_EQ(f.refreshed[0].doc, "Form.docx");
  ASSERT_EQ(f.stale.size(), 1u);
  EXPECT_EQ(f.stale[0].field, "eta");
  ASSERT_EQ(f.late.size(), 1u) << "the re-filled record, for the caller to save";
  ASSERT_TRUE(f.late[0].run());
  Doc stored;
  EXPECT_TRUE(loadJSON("docs/" + d.id + ".json", stored)) << "the re-filled document is saved";
}

}  // namespace
}  // namespace brinmar::docs
