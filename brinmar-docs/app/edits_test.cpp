#include "app/edits.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/testdoc.h"
#include "forms/ooxml.h"
#include "pdf/open.h"
#include "platform/files.h"
#include "platform/store.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

class Edits : public DocTest {};

std::string wasteKey() {
  for (const KeyDef& d : allKeys())
    if (d.key.starts_with("waste.")) return d.key;
  return {};
}

TEST_F(Edits, KeysAndTypedValuesReachTheShipFileOnlyWhenTheyMeanSomethingNew) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  a.ship.Set("vessel.gt", "12,000", "mail");
  a.ship.Set("isps.issc_issued", "2025-03-14", "mail");
  const std::string waste = wasteKey();
  ASSERT_FALSE(waste.empty());
  struct Case {
    std::string what, field;
    FieldEdit edit;
    std::string value, conf, shipKey, shipValue, shipSrc;
  };
  const Case cases[] = {
      {"same number",
       "dc0:1:1",
       {.value = " 12 000 "},
       "12 000",
       "green",
       "vessel.gt",
       "12,000",
       "mail"},
      {"new number",
       "dc0:1:1",
       {.value = "12 500"},
       "12 500",
       "green",
       "vessel.gt",
       "12 500",
       "manual"},
      {"same date",
       "d4:0",
       {.key = "isps.issc_issued", .value = "14/03/2025"},
       "14/03/2025",
       "green",
       "isps.issc_issued",
       "2025-03-14",
       "mail"},
      {"new date as ISO",
       "d4:0",
       {.value = "15/03/2025"},
       "15/03/2025",
       "green",
       "isps.issc_issued",
       "2025-03-15",
       "manual"},
      {"derived key never written",
       "d5:0",
       {.key = "voyage.eta_date", .value = "01/01/2026"},
       "01/01/2026",
       "green",
       "voyage.eta_date",
       "2025-03-16",
       "mail"},
      {"ship flag off",
       "d2:0",
       {.value = "OTHER", .ship = false},
       "OTHER",
       "green",
       "vessel.name",
       "NORDIC STAR",
       "manual"},
      {"empty clears the ship value",
       "d3:1",
       {.value = "  "},
       "",
       "red",
       "vessel.callsign",
       "",
       ""},
      {"waste key never written",
       "dc0:2:1",
       {.key = waste, .value = "42"},
       "42",
       "green",
       waste,
       "",
       ""},
  };
  for (const Case& c : cases) {
    Field* f = setField(a, d, c.field, c.edit);
    ASSERT_TRUE(f) << c.what;
    EXPECT_EQ(f->value, c.value) << c.what;
    EXPECT_EQ(f->conf, c.conf) << c.what;
    EXPECT_EQ(f->src, "typed") << c.what;
    EXPECT_TRUE(f->edited) << c.what;
    auto v = a.ship.rawOK(c.shipKey);
    EXPECT_EQ(v ? v->v : "", c.shipValue) << c.what;
    EXPECT_EQ(v ? v->src : "", c.shipSrc) << c.what;
    EXPECT_EQ(d.audit.back().action, "edit") << c.what;
    EXPECT_EQ(d.audit.back().value, c.value) << c.what;
  }
  EXPECT_FALSE(setField(a, d, "nope", {.value = "x"}));
}

TEST_F(Edits, KeyChoicesSkipAndAcceptRecount) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  const Counts before = d.counts;
  Field* f = setField(a, d, "d2:0", {.key = "@skip"});
  EXPECT_EQ(f->value, "");
  EXPECT_EQ(f->conf, "skip");
  EXPECT_EQ(d.counts.green, before.green - 1);
  EXPECT_EQ(d.counts.skip, before.skip + 1);
  EXPECT_EQ(d.counts.total, before.total);

  f = setField(a, d, "d5:0", {.key = "vessel.mmsi"});  // no ship value
  EXPECT_EQ(f->conf, "red");
  EXPECT_EQ(f->src, "manual");
  f = setField(a, d, "d5:0", {.key = "vessel.flag", .remember = false});
  EXPECT_EQ(f->value, "Malta");
  EXPECT_EQ(f->conf, "green");
  EXPECT_FALSE(f->remember);
  EXPECT_EQ(d.audit.back().action, "key");
  EXPECT_EQ(d.audit.back().key, "vessel.flag");
  EXPECT_EQ(d.audit.back().src, "manual");

  // A key and a value at once: the typed value wins and both lines are written.
  const size_t lines = d.audit.size();
  f = setField(a, d, "dc0:2:1", {.key = "vessel.flag", .value = "Panama", .ship = false});
  EXPECT_EQ(f->value, "Panama");
  ASSERT_EQ(d.audit.size(), lines + 2);
  EXPECT_EQ(d.audit[lines].action, "key");
  EXPECT_EQ(d.audit[lines + 1].action, "edit");

  // Accepting: only a yellow field with a value turns green and leaves a line.
  field(d, "d3:0")->conf = "yellow";
  const size_t n = d.audit.size();
  setField(a, d, "d2:0", {.accept = true});   // skip
  setField(a, d, "d3:1", {.accept = true});   // green
  setField(a, d, "d10:0", {.accept = true});  // green
  field(d, "d10:0")->conf = "red";
  setField(a, d, "d10:0", {.accept = true});  // red
  EXPECT_EQ(d.audit.size(), n);
  f = setField(a, d, "d3:0", {.accept = true});
  EXPECT_EQ(f->conf, "green");
  ASSERT_EQ(d.audit.size(), n + 1);
  EXPECT_EQ(d.audit.back().action, "accept");
  EXPECT_EQ(d.audit.back().value, "9312345");
  EXPECT_EQ(d.audit.back().src, "");
}

TEST(SameValue, ByTextDateOrNumber) {
  const KeyDef date{.key = "d", .type = "date"}, text{.key = "t", .type = "text"};
  struct Case {
    const KeyDef* def;
    std::string x, y;
    bool same;
  };
  const Case cases[] = {
      {&text, " Malta ", "MALTA", true},
      {&text, "12 000", "12,000", true},
      {nullptr, "12,5", "12.5", true},
      {&text, "12 500", "12,000", false},
      {&text, "abc", "abd", false},
      {&date, "14/03/2025", "2025-03-14", true},
      {&date, "15/03/2025", "2025-03-14", false},
      {&date, "soon", "2025-03-14", false},
      {&date, "", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(sameValue(c.def, c.x, c.y), c.same) << c.x << " / " << c.y;
}

TEST_F(Edits, MakeCustomAddsLearnsAndAudits) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  setField(a, d, "dc0:2:1", {.value = "All well", .ship = false});
  Field* f = makeCustom(a, d, "dc0:2:1").value_or(nullptr);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->key, "custom.remarks");
  EXPECT_EQ(f->src, "learned");
  EXPECT_EQ(f->why, "custom");
  EXPECT_EQ(f->conf, "green");
  EXPECT_TRUE(keyDef("custom.remarks"));
  EXPECT_EQ(a.ship.rawV("custom.remarks"), "All well");
  EXPECT_EQ(a.ship.rawOK("custom.remarks")->src, "learned");
  ASSERT_FALSE(a.learn.answers.empty());
  EXPECT_EQ(a.learn.answers.back().key, "custom.remarks");
  EXPECT_EQ(a.learn.answers.back().value, "All well");
  EXPECT_EQ(d.audit.back().action, "custom");
  EXPECT_EQ(d.audit.back().key, "custom.remarks");
  EXPECT_TRUE(fs::exists(dataDir() + "/learning.json"));
  EXPECT_EQ(makeCustom(a, d, "nope").value_or(f), nullptr);
}

TEST_F(Edits, MakeCustomOnARefusedSaveLeavesTheShip) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  setField(a, d, "dc0:2:1", {.value = "All well", .ship = false});
  TestDir standin{"standin"};
  EnvGuard env;
  env.set("BRINMAR_STANDIN", standin.path().string());
  ASSERT_TRUE(writeSync((standin.path() / std::string(kStoreFailSwitch)).string(), ""));
  auto made = makeCustom(a, d, "dc0:2:1");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().code, "write_fail");
  EXPECT_FALSE(a.ship.rawOK("custom.remarks"));
}

TEST_F(Edits, SaveWritesReplacesSameDayAndRecords) {
  a.ship.Set("voyage.port", "Rotterdam", "manual");
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  setField(a, d, "dc0:2:1", {.value = "All well", .ship = false});
  const SaveResult r = saveFilled(a, d);
  ASSERT_EQ(r.err, "") << r.detail;
  EXPECT_EQ(fs::path(r.path).parent_path().filename(), "2025-03-14 Rotterdam");
  EXPECT_EQ(r.name, fs::path(r.path).filename().string());
  EXPECT_EQ(d.saved, r.path);
  EXPECT_EQ(d.savedAt, now());

  // The written file reads back with the values.
  auto bytes = brinmar::readFile(r.path);
  ASSERT_TRUE(bytes);
  auto back = openOOXML(*bytes);
  ASSERT_TRUE(back);
  EXPECT_NE(back->read("word/document.xml").find("All well"), std::string::npos);

  // "write" for every field with a value that is not skipped, then the tables, then "save".
  size_t writes = 0;
  for (const Field& f : d.fields) writes += f.conf != "skip" && !f.value.empty();
  const size_t n = d.audit.size();
  ASSERT_GE(n, writes + d.tables.size() + 1);
  for (size_t i = n - 1 - d.tables.size() - writes; i < n - 1 - d.tables.size(); ++i)
    EXPECT_EQ(d.audit[i].action, "write");
  EXPECT_EQ(d.audit.back().action, "save");
  EXPECT_EQ(d.audit.back().value, r.name);

  // Same day and port: the same file again; another port: a new one.
  EXPECT_EQ(saveFilled(a, d).path, r.path);
  a.ship.Set("voyage.port", "Antwerp", "manual");
  const SaveResult other = saveFilled(a, d);
  EXPECT_EQ(fs::path(other.path).parent_path().filename(), "2025-03-14 Antwerp");
  EXPECT_TRUE(fs::exists(r.path));

  // A failed write keeps the earlier save.
  writeText(root + "/blocker", "x");
  a.set.outDir = root + "/blocker";
  const SaveResult bad = saveFilled(a, d);
  EXPECT_EQ(bad.err, "write_fail");
  EXPECT_EQ(d.saved, other.path);
}

TEST_F(Edits, SaveWritesWithoutTheLockAndKeepsAChangeMeanwhile) {
  enum Meanwhile { kNothing, kEdited, kRemoved };
  for (Meanwhile m : {kNothing, kEdited, kRemoved}) {
    SCOPED_TRACE(m);
    std::string id;
    auto lay = std::make_shared<HookLayout>();
    bool free = false;
    {
      std::lock_guard lock(a.mu);
      Doc& d = take("arrival_form.docx", "Arrival form.docx");
      id = d.id;
      lay->field = d.fields.at(0).id;
      ASSERT_NE(setField(a, d, lay->field, {.value = "SAVED", .ship = false}), nullptr);
      a.lays[id] = lay;
    }
    lay->onWrite = [&] {
      free = a.mu.try_lock();
      if (!free) return;
      if (m == kEdited)
        (void)setField(a, a.docs.at(id), lay->field, {.value = "EDITED", .ship = false});
      if (m == kRemoved) deleteDoc(a, id);
      a.mu.unlock();
    };
    const std::vector<SaveResult> r = saveFilledUnlocked(a, {id});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(free) << "the form is written without the lock";
    std::lock_guard lock(a.mu);
    if (m == kRemoved) {
      EXPECT_EQ(r[0].err, "nothing");
      EXPECT_EQ(r[0].path, "");
      EXPECT_FALSE(a.docs.contains(id));
      for (const auto& e : fs::directory_iterator(outFolderPath(a)))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "staged for it, left";
      continue;
    }
    ASSERT_EQ(r[0].err, "") << r[0].detail;
    const Doc& d = a.docs.at(id);
    EXPECT_EQ(readText(r[0].path), "filled:SAVED") << "the fill as it was when the save began";
    EXPECT_EQ(d.saved, r[0].path);
    EXPECT_EQ(d.fields.at(0).value, m == kEdited ? "EDITED" : "SAVED") << "the edit is kept";
    EXPECT_EQ(d.savedSig == fillSig(d), m == kNothing) << "an edited form reads as changed";
    EXPECT_EQ(d.savedSig.size(), 32u) << "a digest is kept, not the fill's text";
  }
}

TEST_F(Edits, SaveStoresRecordAndLearningWithoutTheLockNeverOverAChangeMeanwhile) {
  enum Meanwhile { kNothing, kSaved, kRemoved };
  for (Meanwhile m : {kNothing, kSaved, kRemoved}) {
    SCOPED_TRACE(m);
    std::string id, fid, record;
    {
      std::lock_guard lock(a.mu);
      Doc& d = take("arrival_form.docx", "Arrival form.docx");
      id = d.id;
      fid = d.fields.at(0).id;
      record = "docs/" + id + ".json";
      ASSERT_NE(setField(a, d, fid, {.value = "SAVED", .ship = false}), nullptr);
    }
    std::map<std::string, bool> free;  // by the store file being written
    std::vector<std::string> flushedUnderLock;
    bool meanwhile = false;  // the hook's own saves take the lock
    setFsyncForTest([&](int fd) {
      if (meanwhile) return 0;
      if (!a.mu.try_lock())
        flushedUnderLock.push_back(fs::read_symlink("/proc/self/fd/" + std::to_string(fd)));
      else
        a.mu.unlock();
      return 0;
    });
    setLateSaveHookForTest([&](std::string_view name) {
      const bool got = a.mu.try_lock();
      free[std::string(name)] = got;
      if (!got) return;
      meanwhile = true;
      if (m == kSaved && name == "learning.json") {
        LearnStore before = a.learn;
        a.learn.addAnswer("Asked meanwhile", "kept", "", "other.docx");
        (void)keepLearning(a, std::move(before));
      }
      if (m == kSaved && name == record) {
        Doc& d = a.docs.at(id);
        (void)setField(a, d, fid, {.value = "EDITED", .ship = false});
        (void)saveDoc(a, d);
      }
      if (m == kRemoved && name == record) deleteDoc(a, id);
      meanwhile = false;
      a.mu.unlock();
    });
    const std::vector<SaveResult> r = saveFilledUnlocked(a, {id});
    setLateSaveHookForTest(nullptr);
    setFsyncForTest(nullptr);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].err, "") << r[0].detail;
    EXPECT_EQ(free, (std::map<std::string, bool>{{"learning.json", true}, {record, true}}));
    EXPECT_EQ(flushedUnderLock, std::vector<std::string>{})
        << "the filled file, its folder and the store are flushed without the lock";

    LearnStore learned;
    ASSERT_TRUE(loadJSON("learning.json", learned));
    EXPECT_FALSE(learned.templates.empty()) << "the save's learning is stored";
    if (m == kSaved)
      EXPECT_NE(learned.answerFor("Asked meanwhile"), nullptr)
          << "an earlier copy never lands over a later save";
    Doc stored;
    const bool has = loadJSON(record, stored);
    if (m == kRemoved) {
      EXPECT_FALSE(has) << "a record removed meanwhile is not written again";
      continue;
    }
    ASSERT_TRUE(has);
    EXPECT_EQ(stored.saved, r[0].path);
    EXPECT_EQ(stored.fields.at(0).value, m == kSaved ? "EDITED" : "SAVED");
  }
}

TEST_F(Edits, SaveFillsAnInteractivePDF) {
  Doc d{.id = newID(), .name = "FAL1.pdf", .ext = ".pdf", .added = now(), .batch = "b1"};
  auto path = workPath(d);
  ASSERT_TRUE(path);
  writeText(*path, readText(std::string(BRINMAR_SOURCE_DIR) +
                            "/brinmar-docs/demo/demoforms/04_fal1_general_declaration.pdf"));
  Doc& kept = a.docs[d.id] = std::move(d);
  analyse(a, kept, "");
  ASSERT_EQ(kept.format, "pdf-form");
  const SaveResult r = saveFilled(a, kept);
  ASSERT_EQ(r.err, "") << r.detail;
  auto back = openPDF(readText(r.path));
  ASSERT_TRUE(back);
  size_t filled = 0;
  for (const Field& f : kept.fields) {
    if (f.conf == "skip" || f.value.empty()) continue;
    const pField& got = back->fields[size_t(back->anchors.at(f.id).field)];
    EXPECT_EQ(got.V, f.value.substr(0, got.MaxLen > 0 ? size_t(got.MaxLen) : std::string::npos))
        << f.id;
    ++filled;
  }
  EXPECT_GT(filled, 5u);
}

TEST_F(Edits, SaveWritesNothingForWhatIsNoForm) {
  Doc& d = take("arrival_form.docx", "Arrival form.docx");
  const auto fields = d.fields;
  struct Case {
    std::string what, format;
    bool notForm, noFields;
  };
  const Case cases[] = {{"scan without fields", "scan", false, true},
                        {"legacy", "legacy", false, false},
                        {"unsupported", "unsupported", false, false},
                        {"not a form", "docx", true, false}};
  for (const Case& c : cases) {
    d.format = c.format;
    d.notForm = c.notForm;
    d.fields = c.noFields ? std::vector<Field>{} : fields;
    const SaveResult r = saveFilled(a, d);
    EXPECT_EQ(r.err, "nothing") << c.what;
    EXPECT_EQ(r.path, "") << c.what;
  }
  EXPECT_FALSE(fs::exists(root + "/Filled/2025-03-14 Port"));
}

TEST_F(Edits, LegacyWithoutOfficeIsWrittenModern) {
  Doc& d = take("arrival_form.docx", "Vessel info.doc", "doc");
  struct NoOffice : Office {
    OfficeStatus status() override { return {}; }
  };
  a.office = std::make_unique<NoOffice>();  // every conversion fails
  const SaveResult r = saveFilled(a, d);
  ASSERT_EQ(r.err, "") << r.detail;
  EXPECT_TRUE(r.asX);
  EXPECT_EQ(r.name, "Vessel info - NORDIC STAR.docx");
  EXPECT_EQ(Json(r)["asX"], true);
}

}  // namespace
}  // namespace brinmar::docs
