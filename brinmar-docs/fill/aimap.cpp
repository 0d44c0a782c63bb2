/*
 * Builds the request that asks the model about a document and writes its answer back into the
 * document's fields. aiRequest sends either the labels of the fields still open or, for a scan,
 * the picture of page 1, both with the list of allowed keys. aiApply takes the same choice and the
 * fields that were sent, extracts the JSON, reads it whole and only then changes anything. The
 * model supplies keys and places; the values are looked up in a.ship here. What it fills is marked
 * yellow or red, never green.
 */
#include "fill/aimap.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <set>

#include "app/clock.h"
#include "app/intake.h"
#include "fill/engine.h"
#include "fill/keys.h"
#include "forms/datefmt.h"
#include "pdf/ocrscan.h"
#include "pdf/open.h"
#include "pdf/pageimage.h"
#include "platform/files.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// One mapping of the reply; a null or absent key maps nothing.
struct Mapping {
  std::string id;
  // Null and absent both end as no value, and labelApply treats an empty string the same way.
  std::optional<std::string> key;
  // A mapping without a confidence keeps 0 and so falls below the 0.5 that labelApply asks for.
  double confidence = 0;
};

// A member's value for the reply reader's message.
std::string_view typeName(const Json& v) {
  if (v.is_string()) return "string";
  if (v.is_number()) return "number";
  if (v.is_boolean()) return "bool";
  if (v.is_array()) return "array";
  if (v.is_object()) return "object";
  return "null";
}

// A "box" holding text, for example, gives "cannot read string as field box".
BErr badShape(std::string_view what, const Json& v) {
  return berr("ai_badjson", fmt::format("cannot read {} as {}", typeName(v), what));
}

// The value of member `name` of `item` (matched as the module's JSON reader matches names),
// none when it is absent or null; a value that `fits` refuses fails with `what`.
Result<const Json*> member(const Json& item, std::string_view name, std::string_view what,
                           bool (Json::*fits)() const noexcept) {
  // The result has three states: an error, a null pointer for "not there", and a pointer to the
  // value. Callers therefore test twice, first the Result and then the pointer. The pointer leads
  // into `item` and is valid only as long as that lives.
  const Json* v = jfind(item, name);
  if (!v || v->is_null()) return nullptr;
  if (!(v->*fits)()) return std::unexpected(badShape(what, *v));
  return v;
}

// The reply's objects under `list`, each read by `read` (a null item reads as a default
// one); an absent or null list is empty.
template <typename Item, typename Read>
Result<std::vector<Item>> readReply(std::string_view text, std::string_view list,
                                    std::string_view itemName, Read read) {
  std::string err;
  std::optional<Json> j = jsonParse(text, &err);
  if (!j) return std::unexpected(berr("ai_badjson", err));
  if (!j->is_object()) return std::unexpected(badShape("the reply object", *j));
  // The items own copies of their texts, because the parsed reply ends with this function.
  std::vector<Item> out;
  // The list's name serves as its description in the message too.
  auto items = member(*j, list, list, &Json::is_array);
  if (!items) return std::unexpected(items.error());
  if (!*items) return out;
  for (const Json& item : **items) {
    Item it;
    if (!item.is_null()) {
      if (!item.is_object()) return std::unexpected(badShape(itemName, item));
      if (auto st = read(item, it); !st) return std::unexpected(st.error());
    }
    // A null item still takes its slot. scanApply numbers its places by position, so in [null,
    // {...}] the second one becomes "ai2".
    out.push_back(std::move(it));
  }
  return out;
}

// A text member into `out` when present.
template <typename T>
Status text(const Json& item, std::string_view name, std::string_view what, T& out) {
  // T is a plain or an optional string. When the member is missing, `out` is left untouched, which
  // is what keeps "no key" apart from an empty one.
  auto v = member(item, name, what, &Json::is_string);
  if (!v) return std::unexpected(v.error());
  if (*v) out = (*v)->get<std::string>();
  return {};
}

// {"mappings":[{"id":text,"key":text|null,"confidence":number}]}; an absent or null member
// keeps its empty value.
Result<std::vector<Mapping>> readMappings(std::string_view reply) {
  return readReply<Mapping>(reply, "mappings", "a mapping", [](const Json& item, Mapping& m) {
    if (auto st = text(item, "id", "mapping id", m.id); !st) return st;
    if (auto st = text(item, "key", "mapping key", m.key); !st) return st;
    auto c = member(item, "confidence", "mapping confidence", &Json::is_number);
    // The lambda's return type is deduced, so each return must have the type Status; a bare
    // std::unexpected would not compile beside the others.
    if (!c) return Status(std::unexpected(c.error()));
    if (*c) m.confidence = (*c)->get<double>();
    return Status{};
  });
}

// One place the model saw on a scanned page.
struct ScanItem {
  std::string label;
  std::optional<std::string> key;
  // Taken over with whatever length the model sent; boxOnPage judges it later.
  std::vector<double> box;
};

// {"fields":[{"label":text,"key":text|null,"box":[numbers],"confidence":number}]}; the
// confidence is read for its type only.
Result<std::vector<ScanItem>> readScanItems(std::string_view reply) {
  return readReply<ScanItem>(reply, "fields", "a field", [](const Json& item, ScanItem& s) {
    if (auto st = text(item, "label", "field label", s.label); !st) return st;
    if (auto st = text(item, "key", "field key", s.key); !st) return st;
    auto box = member(item, "box", "field box", &Json::is_array);
    if (!box) return Status(std::unexpected(box.error()));
    if (*box)
      for (const Json& n : **box) {
        // A box entry of the wrong type rejects the whole reply, whereas a box with the wrong
        // count or range only costs its own item in scanApply.
        if (!n.is_number()) return Status(std::unexpected(badShape("a box number", n)));
        s.box.push_back(n.get<double>());
      }
    // The value is dropped, so on a scan a low confidence does not remove a place.
    if (auto c = member(item, "confidence", "field confidence", &Json::is_number); !c)
      return Status(std::unexpected(c.error()));
    return Status{};
  });
}

// Four finite fractions of the page whose box stays on it.
bool boxOnPage(const std::vector<double>& b) {
  // Checked first, since the sums below index four entries.
  if (b.size() != 4) return false;
  for (double v : b)
    if (!std::isfinite(v) || v < 0 || v > 1) return false;
  // Order is x, y, width, height: [0.7, 0, 0.4, 0.1] is refused because 0.7 + 0.4 runs past the
  // right edge, although each number is within range.
  return b[0] + b[2] <= 1 && b[1] + b[3] <= 1;
}

// A field is asked about unless it is skipped, already green, edited, or red for the reason
// "nodata". Yellow fields and other red ones are sent, so a mapping may replace an earlier guess.
bool openForAI(const Field& f) {
  return f.conf != "skip" && f.conf != "green" && !f.edited &&
         !(f.conf == "red" && f.why == "nodata");
}

// Serves number properties as well, since the type is a parameter. An empty description is left
// out.
Json stringProp(std::string_view type, std::string_view description = {}) {
  Json p = Json::object();
  if (!description.empty()) p["description"] = description;
  p["type"] = type;
  return p;
}

// A reply of one list of objects with the given properties, all members in byte order of
// their names at every level.
Json replySchema(std::string_view list, Json props, Json required) {
  // Built from the inside out, because each level is moved into the one around it and is empty
  // afterwards.
  Json item = Json::object();
  item["properties"] = std::move(props);
  item["required"] = std::move(required);
  item["type"] = "object";
  Json items = Json::object();
  items["items"] = std::move(item);
  items["type"] = "array";
  Json s = Json::object();
  s["properties"] = Json{{list, std::move(items)}};
  s["required"] = Json::array({list});
  s["type"] = "object";
  return s;
}

// Page 1's picture of the scan, decoded once and kept with its cached layout: the plan of
// every view of a waiting scan asks for it.
Result<pImage> scanImage(App& a, const Doc& d) {
  // Stays null when there is no layout or one of another kind; then the picture is read from the
  // file below, without being kept.
  PdfDoc* pdf = nullptr;
  if (auto lay = layoutFor(a, d, "")) {
    pdf = dynamic_cast<PdfDoc*>(*lay);
    // A scan layout is no PdfDoc itself but holds one, whose raw bytes and cached picture are
    // used.
    if (auto* scan = dynamic_cast<scanLayout*>(*lay)) pdf = &scan->pd;
  }
  if (pdf) {
    // The whole Result is kept, so a failed decoding is remembered as well and not repeated while
    // this layout lives.
    if (!pdf->page1Image)
      pdf->page1Image = std::make_shared<const Result<pImage>>(pdfPageImages(pdf->raw, 1));
    // Returned as a copy, which lets scanRequest move the bytes out without emptying the cache.
    return *pdf->page1Image;
  }
  auto path = origPath(d);
  if (!path) return std::unexpected(path.error());
  auto bytes = brinmar::readFile(*path);
  if (!bytes) return std::unexpected(berr("bad_file", bytes.error().detail));
  return pdfPageImages(*bytes, 1);
}

// The scanned page's request: page 1's picture of the stored file with the key list.
Result<AIAsk> scanRequest(App& a, const Doc& d) {
  AIAsk ask;
  ask.image = true;
  // Asked before the picture is decoded, so a refusal costs no work on the file.
  if (auto st = imagesOK(aiView(a)); !st) return std::unexpected(st.error());
  auto img = scanImage(a, d);
  if (!img) return std::unexpected(img.error());
  Json body = Json::object();
  body["form"] = d.name;
  body["keys"] = aiKeyList(a);
  ask.req.system = aiScanSystem();
  ask.req.text = jsonText(body);
  ask.req.image = std::move(img->data);
  ask.req.imageMime = std::move(img->mime);
  ask.req.schema = aiScanSchema();
  // A fixed budget, as there is no field count to derive it from; the label request scales with
  // its fields.
  ask.req.maxTokens = 4000;
  return ask;
}

// The label mapping's reply applied to the places that were sent.
Result<int> labelApply(App& a, Doc& d, std::string_view json, const std::vector<aiField>& sent) {
  auto mappings = readMappings(json);
  if (!mappings) return std::unexpected(mappings.error());
  // The set holds views into the strings of `sent`, which must stay unchanged while it is used.
  std::set<std::string_view> ids;
  for (const aiField& f : sent) ids.insert(f.id);
  int n = 0;
  for (const Mapping& m : *mappings) {
    // An id that was not asked about is ignored, as is a missing key. A confidence of 0.5 passes,
    // 0.49 does not.
    if (!ids.contains(m.id) || !m.key || m.key->empty() || m.confidence < 0.5) continue;
    // This is where a key the model invented is dropped.
    const auto def = keyDef(*m.key);
    if (!def || def->group.empty()) continue;
    // The document may have changed since the request was built, so the field is looked up again
    // and may be gone.
    auto f = std::ranges::find(d.fields, m.id, &Field::id);
    if (f == d.fields.end()) continue;
    f->aiKey = *m.key;
    ++n;
    // The model confirms the key the field already has: value, source and colour stay, and only
    // the reason changes. It still counts in n.
    if (f->key == *m.key && !f->value.empty()) {
      f->why = "ai";
      continue;
    }
    f->key = *m.key;
    f->why = "ai";
    const ShipGot g = a.ship.Get(f->key);
    // The value is formatted for the key's type and the field's date style, then fitted to the
    // field's choices. It comes from the ship's data, not from the reply.
    f->value =
        choiceValue(&*f, fmtValue(f->key, def->type, g.v, fieldDateStyle(&d, *f), a.set.timeStyle));
    f->src = g.src;
    f->from = g.from;
    // Even a filled field stays yellow; red means that the key is set but there is no value for
    // it.
    f->conf = f->value.empty() ? "red" : "yellow";
  }

  return n;
}

// The places the model saw on page 1 become "ai<n>" places of the PDF layout and red or
// yellow fields; checked whole before anything changes.
Result<int> scanApply(App& a, Doc& d, std::string_view json) {
  // Reading comes before the layout is touched, so a malformed reply leaves the document as it
  // was.
  auto items = readScanItems(json);
  if (!items) return std::unexpected(items.error());
  auto lay = layoutFor(a, d, "pdf");
  if (!lay) return std::unexpected(lay.error());
  const auto* kept = dynamic_cast<const PdfDoc*>(*lay);
  if (!kept || kept->pages.empty()) return std::unexpected(berr("ai_badjson", "no page"));
  // A save may be writing from the kept layout without the lock: the places go into a copy,
  // which replaces it.
  auto pdf = std::make_shared<PdfDoc>(*kept);
  // Replaced before the loop; the places are added through `pdf`, which is the same object.
  a.lays[d.id] = pdf;
  // Taken from the copy, because the kept layout may be released by the assignment above.
  const pPageInfo& p = pdf->pages.front();
  int n = 0;
  for (size_t i = 0; i < items->size(); ++i) {
    const ScanItem& it = (*items)[i];
    if (it.label.empty() || !boxOnPage(it.box)) continue;
    Field f;
    // Numbered by position in the reply, so dropped items leave gaps: if the second is refused,
    // the third is still "ai3".
    f.id = fmt::format("ai{}", i + 1);
    f.label = cleanLabel(it.label);
    f.kind = "text";
    f.where = "1";
    f.page = 1;
    f.low = true;
    f.order = 1000 + int(i);
    // The model measures from the top left, the PDF from the bottom left, so y is flipped. On a
    // page of 600 by 800 at origin 0, the box [0.1, 0.25, 0.5, 0.05] gives left 60 and top 600,
    // and the rectangle {60, 560, 360, 600}.
    const double left = p.X0 + it.box[0] * p.W, top = p.Y0 + p.H - it.box[1] * p.H;
    f.rect = {left, top - it.box[3] * p.H, left + it.box[2] * p.W, top};
    // The layout is given the place while the field has only its identity and geometry; key and
    // value follow.
    pdf->addAIPlace(f);
    f.conf = "red";
    f.why = "ai";
    f.remember = true;
    // With no key or an unknown one the place is still added, red and without a key, for someone
    // to fill.
    if (it.key && !it.key->empty())
      if (const auto def = keyDef(*it.key)) {
        f.key = f.aiKey = *it.key;
        const ShipGot g = a.ship.Get(f.key);
        f.value = fmtValue(f.key, def->type, g.v, d.dateFmt, a.set.timeStyle);
        f.src = g.src;
        f.from = g.from;
        if (!f.value.empty()) f.conf = "yellow";
      }
    d.fields.push_back(std::move(f));
    ++n;
  }
  return n;
}

}  // namespace

// The wording is tied to the code: the member names to readScanItems, the order x, y, w, h to
// boxOnPage, and the top-left corner to the flip in scanApply. Change them together.
const std::string& aiScanSystem() {
  static const std::string text =
      "You read a scanned page of a ship's port-agent form. Find the blank places the master "
      "must fill.\n"
      R"(Reply with STRICT JSON only: {"fields":[{"label":"<label text>","key":"<one of the given keys, or null / empty string>","box":[x,y,w,h],"confidence":<0..1>}]})"
      "\n"
      "box is the empty area where the value goes, in fractions of page width/height from the "
      "top-left corner. Never invent keys.";
  return text;
}

// The key is a plain string here, so "none fits" arrives as an empty string; a null is accepted on
// reading too.
const Json& aiScanSchema() {
  static const Json schema = replySchema(
      "fields",
      Json{{"box", Json{{"items", stringProp("number")}, {"type", "array"}}},
           {"confidence", stringProp("number")},
           {"key", stringProp("string", "one of the given keys, empty string if none fits")},
           {"label", stringProp("string")}},
      Json::array({"label", "key", "box", "confidence"}));
  return schema;
}

// The promise that no values are sent is kept by aiRequest, which does not copy a field's value.
// The member names must match those in readMappings.
const std::string& aiMapSystem() {
  static const std::string text =
      "You map the labels of a ship's port-agent form to data keys of a ship database.\n"
      "You receive only labels and structure, never values. Reply with STRICT JSON only, no "
      "prose:\n"
      R"({"mappings":[{"id":"<field id>","key":"<one of the given keys, or null / empty string>","confidence":<0..1>}]})"
      "\n"
      "Use null (or an empty string) when no key fits or you are unsure. Never invent keys. Use "
      "the section to resolve generic labels (e.g. \"Address\" under \"Owner\").";
  return text;
}

const Json& aiMapSchema() {
  static const Json schema = replySchema(
      "mappings",
      Json{{"confidence", stringProp("number")},
           {"id", stringProp("string")},
           {"key", stringProp("string", "one of the given keys, empty string if none fits")}},
      Json::array({"id", "key", "confidence"}));
  return schema;
}

std::vector<aiKey> aiKeyList(const App& a) {
  std::vector<aiKey> out;
  // Of the built-in keys, those with freq 0 are left out unless they are custom or start with
  // "cert.", which keeps the list sent shorter. The ship's own keys follow without a filter.
  for (const KeyDef& k : allKeys())
    if (k.freq != 0 || k.custom || k.key.starts_with("cert.")) out.push_back({k.key, k.en});
  for (const KeyDef& k : a.ship.custom) out.push_back({k.key, k.en});
  return out;
}

Result<AIAsk> aiRequest(App& a, const Doc& d) {
  // The scan's request leaves `fields` empty, so aiApply must be told that it was an image.
  if (aiImageAsk(d)) return scanRequest(a, d);
  AIAsk ask;
  for (const Field& f : d.fields) {
    if (!openForAI(f)) continue;
    ask.fields.push_back(aiField{.id = f.id,
                                 .label = f.label,
                                 .section = f.section,
                                 .kind = f.kind,
                                 .options = f.opts,
                                 .near = std::string(trimSpace(f.near))});
  }
  // With nothing open no request is built, so nothing can be sent or charged.
  if (ask.fields.empty()) return std::unexpected(berr("ai_nothing"));
  Json body = Json::object();
  body["fields"] = ask.fields;
  body["form"] = !d.title.empty() ? d.title : d.name;
  body["keys"] = aiKeyList(a);
  ask.req.system = aiMapSystem();
  ask.req.text = jsonText(body);
  ask.req.schema = aiMapSchema();
  // Ten fields give 40 * 10 + 120 = 520 tokens.
  ask.req.maxTokens = 40 * int(ask.fields.size()) + 120;
  return ask;
}

Result<std::string> aiJSON(const aiResult& r) {
  // Structured output wins over the text, but blanks or a literal "null" count as none.
  if (std::string_view data = trimSpace(r.data); !data.empty() && data != "null")
    return std::string(r.data);
  // From the first "{" to the last "}", so prose or a code fence around the object does no harm:
  // 'Sure: {"a":1} done' gives '{"a":1}'. Whether it parses is found out by readReply.
  const size_t open = r.text.find('{');
  const size_t close = r.text.rfind('}');
  if (open != std::string::npos && close != std::string::npos && close > open)
    return r.text.substr(open, close - open + 1);
  // The detail quotes at most 200 characters of the reply; the ellipsis appears only when
  // something was cut.
  std::string detail(firstRunes(r.text, 200));
  if (detail.size() < r.text.size()) detail += "…";
  return std::unexpected(berr("ai_badjson", std::move(detail)));
}

Result<int> aiApply(App& a, Doc& d, const aiResult& r, const std::vector<aiField>& sent,
                    bool image) {
  auto json = aiJSON(r);
  if (!json) return std::unexpected(json.error());
  // `sent` matters for labels only; the places of a scan are new and have no ids to compare.
  auto got = image ? scanApply(a, d, *json) : labelApply(a, d, *json, sent);
  if (!got) return std::unexpected(got.error());
  const int n = *got;
  // Reached only after a reply that could be applied, even if it filled nothing; a failure leaves
  // the flag and the audit trail alone.
  d.aiAsked = true;
  d.audit.push_back(Audit{
      .at = now(),
      .action = "ai",
      .note = fmt::format("model {}, {} fields, tokens {}/{}, {}, {}",
                          !r.model.empty() ? r.model : aiModel(aiView(a)).model, n, r.in, r.out,
                          humanSize(r.bytes), r.free ? "free" : fmt::format("${:.4f}", r.usd))});
  // Comes after the fields have their new colours, as both ways change them.
  recount(d);
  return n;
}

}  // namespace brinmar::docs
