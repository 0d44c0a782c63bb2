#include "fill/aimap.h"

#include <gtest/gtest.h>

#include "app/testdoc.h"
#include "fill/keys.h"
#include "pdf/open.h"
#include "pdf/testpdf.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"

namespace brinmar::docs {
namespace {

Field place(std::string id, std::string label, std::string conf, std::string why = "") {
  Field f;
  f.id = std::move(id);
  f.label = std::move(label);
  f.conf = std::move(conf);
  f.why = std::move(why);
  return f;
}

aiResult reply(std::string text) {
  aiResult r;
  r.text = std::move(text);
  r.in = 1200;
  r.out = 85;
  r.bytes = 30000;
  r.usd = 0.01316;
  r.model = "claude-test";
  return r;
}

class AIMap : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    d = Doc{.id = "d1", .name = "Arrival.docx", .format = "docx", .title = "PRE-ARRIVAL"};
    d.dateFmt = "dd.mm.yyyy";
    d.fields = {place("g", "Name of vessel", "green", "dict"),
                place("s", "Signature", "skip", "skiplabel"),
                place("e", "Call sign", "yellow"),
                place("n", "Deadweight", "red", "nodata"),
                place("y", "Flag <state> & port", "yellow", "generic"),
                place("r", "Expected arrival", "red", "none"),
                place("c", "Stowaways", "red", "none"),
                place("k", "Dead weight", "red", "none")};
    d.fields[2].edited = true;
    d.fields[4].section = "Vessel";
    d.fields[4].key = "vessel.flag";
    d.fields[4].value = "Malta";
    d.fields[5].near = "  arrival  ";
    d.fields[6].kind = "choice";
    d.fields[6].opts = {"Yes", "No"};
  }
  Field& at(std::string_view id) { return *field(d, id); }

  Doc d;
};

TEST_F(AIMap, RequestCarriesOnlyOpenPlacesLabelsAndKeys) {
  a.ship.AddCustom("Berth number", "custom");
  auto ask = aiRequest(a, d);
  ASSERT_TRUE(ask) << ask.error().text();
  EXPECT_FALSE(ask->image);
  EXPECT_EQ(ask->req.maxTokens, 40 * 4 + 120);
  EXPECT_EQ(ask->req.system, aiMapSystem());
  EXPECT_TRUE(ask->req.image.empty());
  EXPECT_EQ(jsonText(ask->req.schema),
            R"({"properties":{"mappings":{"items":{"properties":{"confidence":{"type":"number"},)"
            R"("id":{"type":"string"},"key":{"description":"one of the given keys, empty string )"
            R"(if none fits","type":"string"}},"required":["id","key","confidence"],"type":)"
            R"("object"},"type":"array"}},"required":["mappings"],"type":"object"})");

  const std::string& text = ask->req.text;
  EXPECT_TRUE(text.starts_with(
      R"({"fields":[{"id":"y","label":"Flag \u003cstate\u003e \u0026 port","section":"Vessel",)"
      R"("kind":"text"},{"id":"r","label":"Expected arrival","kind":"text","near":"arrival"},)"
      R"({"id":"c","label":"Stowaways","kind":"choice","options":["Yes","No"]},)"
      R"({"id":"k","label":"Dead weight","kind":"text"}],"form":"PRE-ARRIVAL","keys":[{"k":)"))
      << text;
  EXPECT_EQ(text.find("<"), std::string::npos);
  const Json j = Json::parse(text);
  std::vector<std::string> keys;
  for (const Json& k : j["keys"]) keys.push_back(k["k"]);
  auto has = [&](std::string_view k) { return std::ranges::find(keys, k) != keys.end(); };
  EXPECT_TRUE(has("vessel.flag"));
  EXPECT_TRUE(has("cert.issc.no"));  // a certificate key without frequency
  EXPECT_EQ(keys.back(), "custom.berth_number");
  EXPECT_FALSE(has("vessel.email_generic"));  // no frequency
  EXPECT_FALSE(has("crew.family"));           // a column key
  EXPECT_EQ(j["keys"][0]["t"], keyDef(keys[0])->en);

  for (Field& f : d.fields)
    if (f.conf != "green") f.edited = true;
  EXPECT_EQ(aiRequest(a, d).error().code, "ai_nothing");
  d.fields.clear();
  EXPECT_EQ(aiRequest(a, d).error().code, "ai_nothing");
}

TEST_F(AIMap, ReplyJSONComesFromDataElseBetweenTheOuterBraces) {
  aiResult r = reply("Here you are: {\"a\":{\"b\":1}} hope it helps");
  EXPECT_EQ(*aiJSON(r), R"({"a":{"b":1}})");
  r.data = R"({"mappings":[]})";
  EXPECT_EQ(*aiJSON(r), R"({"mappings":[]})");
  r.data = " null ";
  EXPECT_EQ(*aiJSON(r), R"({"a":{"b":1}})");

  r = reply("I cannot help with that.");
  EXPECT_EQ(aiJSON(r).error().text(), "ai_badjson: I cannot help with that.");
  r = reply(std::string(150, 'x') + std::string(60, 'y') + "} {");
  const BErr e = aiJSON(r).error();
  EXPECT_EQ(e.detail, std::string(150, 'x') + std::string(50, 'y') + "…");
  r = reply(std::string(199, 'x') + "ж");  // 200 characters are shown whole
  EXPECT_EQ(aiJSON(r).error().detail, r.text);
}

TEST_F(AIMap, MappingsApplyOnlySentIdsAndKnownKeysAtHalfConfidence) {
  auto ask = aiRequest(a, d);
  ASSERT_TRUE(ask);
  const std::string text = R"({"mappings":[
    {"id":"r","key":"voyage.eta","confidence":0.5},
    {"id":"c","key":"voyage.stowaways","confidence":0.9},
    {"id":"y","key":"vessel.flag","confidence":0.95},
    {"id":"k","key":"vessel.dwt","confidence":0.7},
    {"id":"g","key":"vessel.imo","confidence":1},
    {"id":"e","key":"vessel.callsign","confidence":1},
    {"id":"y","key":"vessel.made_up","confidence":1},
    {"id":"y","key":null,"confidence":1},
    {"id":"y","key":"","confidence":1},
    {"id":"k","key":"vessel.gt","confidence":0.49},
    {"id":"zz","key":"vessel.gt","confidence":1}]})";
  auto n = aiApply(a, d, reply("```json\n" + text + "\n```"), ask->fields, false);
  ASSERT_TRUE(n) << n.error().text();
  EXPECT_EQ(*n, 4);

  struct Want {
    std::string id, key, value, conf, why, aiKey;
  };
  const Want wants[] = {
      {"r", "voyage.eta", "16.03.2025 06:00", "yellow", "ai", "voyage.eta"},
      {"c", "voyage.stowaways", "No", "yellow", "ai", "voyage.stowaways"},
      {"y", "vessel.flag", "Malta", "yellow", "ai", "vessel.flag"},  // kept: same key, a value
      {"k", "vessel.dwt", "", "red", "ai", "vessel.dwt"},            // the ship has no value
      {"g", "", "", "green", "dict", ""},                            // not sent
      {"e", "", "", "yellow", "", ""},                               // edited: not sent
  };
  for (const Want& w : wants) {
    const Field& f = at(w.id);
    EXPECT_EQ(f.key, w.key) << w.id;
    EXPECT_EQ(f.value, w.value) << w.id;
    EXPECT_EQ(f.conf, w.conf) << w.id;
    EXPECT_EQ(f.why, w.why) << w.id;
    EXPECT_EQ(f.aiKey, w.aiKey) << w.id;
  }
  EXPECT_EQ(at("r").src, "mail");
  EXPECT_TRUE(d.aiAsked);
  EXPECT_EQ(d.counts.green, 1);
  EXPECT_EQ(d.counts.yellow, 4);
  EXPECT_EQ(d.counts.red, 2);
  EXPECT_EQ(d.counts.total, 8);
  ASSERT_EQ(d.audit.size(), 1u);
  EXPECT_EQ(d.audit[0].action, "ai");
  EXPECT_EQ(d.audit[0].at, now());
  EXPECT_EQ(d.audit[0].note, "model claude-test, 4 fields, tokens 1200/85, 29 KB, $0.0132");

  // The same id twice: both count, the last stands; a free run says so.
  aiResult free = reply(R"({"mappings":[{"id":"k","key":"vessel.gt","confidence":0.8},
                                        {"id":"k","key":"vessel.imo","confidence":0.8}]})");
  free.free = true;
  free.model.clear();
  a.set.ai.model = "claude-configured";
  ASSERT_EQ(aiApply(a, d, free, ask->fields, false), 2);
  EXPECT_EQ(at("k").value, "9312345");
  EXPECT_EQ(at("k").aiKey, "vessel.imo");
  EXPECT_EQ(d.audit.back().note, "model claude-configured, 2 fields, tokens 1200/85, 29 KB, free");
}

TEST_F(AIMap, UnreadableRepliesLeaveTheDocumentAsItWas) {
  auto ask = aiRequest(a, d);
  ASSERT_TRUE(ask);
  const Json before = d;
  for (const std::string text : {
           R"(no json at all)",
           R"({"mappings":[]} and {"mappings":[]})",
           R"({"mappings":"r"})",
           R"({"mappings":[1]})",
           R"({"mappings":[{"id":7,"key":"vessel.flag","confidence":1}]})",
           R"({"mappings":[{"id":"r","key":["vessel.flag"],"confidence":1}]})",
           R"({"mappings":[{"id":"r","key":"vessel.flag","confidence":"high"}]})",
           R"(["mappings"])",
       }) {
    auto n = aiApply(a, d, reply(text), ask->fields, false);
    ASSERT_FALSE(n) << text;
    EXPECT_EQ(n.error().code, "ai_badjson") << text;
    EXPECT_FALSE(n.error().detail.empty()) << text;
    EXPECT_EQ(Json(d), before) << text;
  }
}

// A scanned A4 page without places, stored as taken.
class AIScan : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    d = Doc{.id = newID(), .name = "Scan.pdf", .ext = ".pdf", .format = "scan"};
    d.dateFmt = "dd.mm.yyyy";
    writeText(*origPath(d), makePDF({.contents = {kCover90}}));
    a.set.ai.images = true;
  }
  PdfDoc& pdf() { return *dynamic_cast<PdfDoc*>(*layoutFor(a, d, "")); }

  Doc d;
};

TEST_F(AIScan, RequestSendsPageOnesPictureWithTheKeys) {
  auto ask = aiRequest(a, d);
  ASSERT_TRUE(ask) << ask.error().text();
  EXPECT_TRUE(ask->image);
  EXPECT_TRUE(ask->fields.empty());
  EXPECT_EQ(ask->req.maxTokens, 4000);
  EXPECT_EQ(ask->req.system, aiScanSystem());
  EXPECT_EQ(ask->req.imageMime, "image/jpeg");
  EXPECT_TRUE(ask->req.image.starts_with("\xFF\xD8"));
  EXPECT_TRUE(ask->req.text.starts_with(R"({"form":"Scan.pdf","keys":[{"k":)")) << ask->req.text;
  EXPECT_EQ(jsonText(ask->req.schema),
            R"({"properties":{"fields":{"items":{"properties":{"box":{"items":{"type":"number"},)"
            R"("type":"array"},"confidence":{"type":"number"},"key":{"description":"one of the )"
            R"(given keys, empty string if none fits","type":"string"},"label":{"type":"string"}},)"
            R"("required":["label","key","box","confidence"],"type":"object"},"type":"array"}},)"
            R"("required":["fields"],"type":"object"})");

  // The picture is decoded once and kept with the cached layout for the next view's plan.
  const auto kept = pdf().page1Image;
  ASSERT_TRUE(kept);
  ASSERT_TRUE(aiRequest(a, d));
  EXPECT_EQ(pdf().page1Image, kept);

  a.set.ai.images = false;  // never "ai_nothing": the refusal to send pictures
  EXPECT_EQ(aiRequest(a, d).error().code, "ai_images_off");
  a.set.ai.images = true;
  writeText(*origPath(d), "not a PDF");
  a.lays.erase(d.id);  // a changed file is opened again
  auto bad = aiRequest(a, d);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "bad_file");
}

TEST_F(AIScan, ItemsBecomePlacesInPointsDrawnOnSaveAndKeptOverARestart) {
  const std::string text = R"({"fields":[
    {"label":"  Flag  ","key":"vessel.flag","box":[0.1,0.2,0.3,0.05],"confidence":0.9},
    {"label":"Three numbers","key":"vessel.flag","box":[0.1,0.2,0.3],"confidence":1},
    {"label":"","key":"vessel.flag","box":[0.1,0.2,0.3,0.05],"confidence":1},
    {"label":"Runs off the page","key":null,"box":[0.8,0.2,0.3,0.05],"confidence":1},
    {"label":"Remarks","key":null,"box":[0,0.95,0.5,0.05],"confidence":0.1},
    {"label":"Negative","key":"","box":[-0.1,0.2,0.3,0.05],"confidence":1},
    {"label":"Unknown key","key":"vessel.made_up","box":[0.5,0.5,0.5,0.5],"confidence":1},
    {"label":"Too tall","key":"","box":[0.1,0.6,0.1,0.5],"confidence":1}]})";
  auto n = aiApply(a, d, reply(text), {}, true);
  ASSERT_TRUE(n) << n.error().text();
  EXPECT_EQ(*n, 3);

  struct Want {
    std::string id, label, key, value, conf;
    std::vector<double> rect;
    int order;
  };
  const Want wants[] = {
      {"ai1", "Flag", "vessel.flag", "Malta", "yellow", {59.5, 631.5, 238, 673.6}, 1000},
      {"ai5", "Remarks", "", "", "red", {0, 0, 297.5, 42.1}, 1004},
      {"ai7", "Unknown key", "", "", "red", {297.5, 0, 595, 421}, 1006},
  };
  ASSERT_EQ(d.fields.size(), std::size(wants));
  for (size_t i = 0; i < std::size(wants); ++i) {
    const Want& w = wants[i];
    const Field& f = d.fields[i];
    EXPECT_EQ(f.id, w.id);
    EXPECT_EQ(f.label, w.label) << w.id;
    EXPECT_EQ(f.key, w.key) << w.id;
    EXPECT_EQ(f.aiKey, w.key) << w.id;
    EXPECT_EQ(f.value, w.value) << w.id;
    EXPECT_EQ(f.conf, w.conf) << w.id;
    EXPECT_EQ(f.why, "ai") << w.id;
    EXPECT_TRUE(f.low && f.remember) << w.id;
    EXPECT_EQ(f.page, 1);
    EXPECT_EQ(f.where, "1");
    EXPECT_EQ(f.order, w.order) << w.id;
    ASSERT_EQ(f.rect.size(), 4u) << w.id;
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(f.rect[k], w.rect[k], 1e-9) << w.id << k;
  }
  EXPECT_TRUE(d.aiAsked);
  EXPECT_EQ(d.counts.yellow, 1);
  EXPECT_EQ(d.counts.red, 2);

  // The layout drawn on save, as it is now and as it is opened again after a restart.
  for (const bool restart : {false, true}) {
    if (restart) a.lays.clear();
    PdfDoc& p = pdf();
    EXPECT_TRUE(p.flat) << restart;
    ASSERT_EQ(p.fspecs.size(), 3u) << restart;
    EXPECT_EQ(p.fspecs[0].id, "ai1");
    ASSERT_TRUE(p.anchors.contains("ai1"));
    EXPECT_EQ(p.anchors["ai1"].Mode, "text");
    EXPECT_EQ(p.anchors["ai1"].Page, 1);
    EXPECT_NEAR(p.anchors["ai1"].Rect[3], 673.6, 1e-9);
    std::map<std::string, Field> values;
    for (const Field& f : d.fields) values[f.id] = f;
    auto out = p.write(values, {}, d.dateFmt);
    ASSERT_TRUE(out) << out.error().text();
    TestDir dir("aiscan");
    const std::string path = (dir / "out.pdf").string();
    ASSERT_TRUE(writeSync(path, *out));
    auto shown = runOutput({"pdftotext", path, "-"}, 1 << 16);
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->find("Malta"), std::string::npos) << restart;
  }
}

TEST_F(AIScan, UnreadableRepliesAndMissingPagesLeaveTheDocumentAsItWas) {
  const Json before = d;
  for (const std::string text : {
           R"(no json)",
           R"({"fields":"x"})",
           R"({"fields":[{"label":1,"box":[0,0,1,1]}]})",
           R"({"fields":[{"label":"A","box":"0 0 1 1"}]})",
           R"({"fields":[{"label":"A","box":[0,"0",1,1]}]})",
           R"({"fields":[{"label":"A","box":[0,0,1,1],"confidence":"high"}]})",
       }) {
    auto n = aiApply(a, d, reply(text), {}, true);
    ASSERT_FALSE(n) << text;
    EXPECT_EQ(n.error().code, "ai_badjson") << text;
    EXPECT_EQ(Json(d), before) << text;
  }
  EXPECT_TRUE(pdf().fspecs.empty());
  EXPECT_FALSE(pdf().flat);

  a.lays[d.id] = std::make_unique<PdfDoc>();  // a PDF layout without pages
  auto n = aiApply(a, d, reply(R"({"fields":[]})"), {}, true);
  EXPECT_EQ(n.error().text(), "ai_badjson: no page");
  EXPECT_EQ(Json(d), before);
}

}  // namespace
}  // namespace brinmar::docs
