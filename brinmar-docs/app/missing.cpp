/*
 * Turns empty red fields and red tables of the documents into questions, lists those still
 * unanswered and stores the answers. collect scans the documents, notes questions in the store
 * kept in App and returns which documents ask them now; itemOf joins the two and drops what the
 * ship data or learned answers already settle. A question id is either a ship key or a text
 * starting with "label:", "table:" or "group:". missingSave checks the ids, stores the answers and
 * refills unsaved documents. Records are only added to the store here, so a list has to start with
 * a fresh collect.
 */
#include "app/missing.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "app/intake.h"
#include "app/ocr.h"
#include "app/routes_ship.h"
#include "app/state.h"
#include "app/store.h"
#include "fill/engine.h"
#include "fill/keys.h"
#include "fill/match.h"
#include "fill/norm.h"
#include "fill/vocab.h"
#include "forms/datefmt.h"
#include "forms/model.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// One question stands for all waste fields, so a form with ten of them asks once.
constexpr std::string_view kWasteID = "group:waste";
constexpr std::string_view kLabelPfx = "label:";
constexpr std::string_view kTablePfx = "table:";
constexpr std::string_view kGroupPfx = "group:";

// Labels of places that are never asked about: signatures, stamps, remarks, official use.
const brinmar::Regex& missSkipRe() {
  // Built on the first call and kept. Most of these words also match inside longer ones, as "seal"
  // does in "sealed", while "remark" and "comment" must end at a word edge.
  static const brinmar::Regex re(
      "(?i)signature|signed|stamp|seal|remarks?\\b|comments?\\b|for official use|"
      "official use only|подпись|печать|примечани|замечани");
  return re;
}

// Tells the prefixed ids from plain ship keys, which must be known to keyDef.
bool hasPrefix(std::string_view id) {
  return id.starts_with(kLabelPfx) || id.starts_with(kTablePfx) || id.starts_with(kGroupPfx);
}

bool shipHas(const App& a, std::string_view key) { return !a.ship.Get(key).v.empty(); }

// Colours as the counts take them: anything else is red.
bool fieldRed(const Field& f) {
  return f.conf != "green" && f.conf != "yellow" && f.conf != "skip";
}
// Unlike a field, a table has no "skip" colour here, so that value counts as red.
bool tableRed(const Table& t) { return t.conf != "green" && t.conf != "yellow"; }

// The questions each document still asks now, as (question id, document id).
using Asked = std::set<std::pair<std::string, std::string>>;

// A pass over the documents: the store it notes into and what they ask now.
struct Collect {
  // A reference, so notes reach the shared store at once; `changed` only decides whether it is
  // written to disk.
  MissStore& st;
  bool changed = false;
  // Sorted by question id first, which lets itemOf read one question's documents as a single
  // range.
  Asked asked;
};

// Notes the question in a document: a new record gets key and label; a document already noted
// changes nothing in the store.
void note(Collect& c, const Doc& d, const std::string& id, std::string_view key,
          std::string_view label) {
  // Comes before the early return below: a document noted in an earlier pass must still count as
  // asking now.
  c.asked.emplace(id, d.id);
  bool& changed = c.changed;
  auto [it, made] = c.st.items.try_emplace(id);
  MissRec& r = it->second;
  if (made) {
    r.key = key;
    r.label = label;
    changed = true;
  }
  // A document counts once for a question, however many of its fields ask it. Three such fields
  // add one to the count of the first one's label and nothing for the other two.
  if (r.docs.contains(d.id)) return;
  r.docs[d.id] = d.name;
  ++r.labels[std::string(label)];
  r.last = now();
  changed = true;
}

// The label seen most often; of equal counts the smaller text, the record's own without any.
std::string topLabel(const MissRec& r) {
  const std::string* best = nullptr;
  int n = 0;
  for (const auto& [label, count] : r.labels)
    if (count > n) {
      best = &label;
      n = count;
    }
  return best ? *best : r.label;
}

// Decides which question, if any, a field raises. The order matters: fields without a key go by
// label, waste keys share one question, composite keys are split into parts, and only what remains
// is asked by its own key.
void collectField(App& a, Collect& c, const Doc& d, const Field& f) {
  // A field the user has edited is never asked about, even when left empty; a value of spaces
  // counts as empty.
  if (f.edited || !fieldRed(f) || !brinmar::trimSpace(f.value).empty()) return;
  const std::string label(brinmar::trimSpace(f.label));
  if (label.empty() || isSkipLabel(label) || missSkipRe().search(label)) return;
  if (f.key.empty()) {
    const std::string id = missLabelID(label);
    // "label:" takes six bytes, so ids with three bytes or fewer of normalised text are dropped as
    // too short to tell questions apart.
    if (id.size() <= 9 || missJunk(label)) return;
    return note(c, d, id, "", label);
  }
  if (f.key.starts_with("waste.")) {
    return note(c, d, std::string(kWasteID), "", "Waste notification (MARPOL)");
  }
  for (const auto& [composite, parts] : missParts()) {
    if (composite != f.key) continue;
    for (const std::string& part : parts) {
      // Only the parts the ship data lacks are asked. With all of them present the composite field
      // raises no question, although it is still red.
      if (shipHas(a, part)) continue;
      auto def = keyDef(part);
      note(c, d, part, part, def && !def->en.empty() ? def->en : part);
    }
    // Leaves here even when nothing was noted, so the composite key itself is not asked.
    return;
  }
  note(c, d, f.key, f.key, label);
}

// The item of a record with documents that still ask it, or nothing when the question is
// answered. Each form name once; a name is "saved" when every document of it was saved.
std::optional<MissingItem> itemOf(const App& a, const std::string& id, const MissRec& r,
                                  const Asked& asked) {
  MissingItem m{.id = id, .key = r.key, .label = topLabel(r)};
  std::map<std::string, bool> names;  // name → every document of it saved
  // An empty document id sorts before any other, so this finds the first pair of the question; the
  // loop ends at the next question's id.
  for (auto at = asked.lower_bound({id, std::string()});
       at != asked.end() && at->first == id; ++at) {
    auto it = a.docs.find(at->second);
    if (it == a.docs.end()) continue;
    ++m.count;
    const bool saved = !it->second.savedAt.isZero();
    if (!saved) ++m.open;
    // Documents of the same name share one entry, which stays saved only while all of them are.
    // Two documents "Crew list", one of them saved, give count 2, open 1 and one form that is not
    // listed as saved.
    auto [n, made] = names.try_emplace(it->second.name, saved);
    if (!made) n->second = n->second && saved;
  }
  if (m.count == 0) return std::nullopt;
  for (const auto& [name, saved] : names) {
    // At most six names are listed, in name order; count and open still cover all the documents.
    if (m.forms.size() == 6) break;
    m.forms.push_back(name);
    if (saved) m.saved.push_back(name);
  }

  if (id == kWasteID) {
    m.ru = "Уведомление об отходах (MARPOL): что сдаём и сколько на борту";
    m.en = m.label = "Waste notification (MARPOL): delivery and amounts on board";
    m.group = "waste";
    m.kind = "voyage";
    m.from = "waste";
    return m;
  }
  if (id.starts_with(kTablePfx)) {
    const std::string kind = id.substr(kTablePfx.size());
    // A single row of this kind in the ship data settles the question for all documents.
    if (!a.ship.TableRows(kind).rows.empty()) return std::nullopt;
    m.kind = "table";
    m.from = kind;
    for (const TableDef& t : tableDefs())
      if (t.kind == kind) {
        m.ru = t.ru;
        m.en = t.en;
      }
    return m;
  }
  if (id.starts_with(kLabelPfx)) {
    // The top label can come from a store loaded from disk, so it is tested again and not only
    // when it is noted.
    if (missJunk(m.label)) return std::nullopt;
    if (const Answer* ans = a.learn.answerFor(m.label); ans && !ans->value.empty())
      return std::nullopt;
    const std::vector<Cand> cands = matchLabel(m.label);
    // A close match whose key already has a value settles the question. A score under 0.9 or an
    // empty key leaves it open.
    if (!cands.empty() && cands[0].score >= 0.9 && shipHas(a, cands[0].key)) return std::nullopt;
    m.kind = "ask";
    m.input = true;
    return m;
  }
  auto def = keyDef(id);
  // A key the vocabulary does not know cannot be asked, and one with a value is already answered.
  if (!def || shipHas(a, id)) return std::nullopt;
  m.ru = def->ru;
  m.en = def->en;
  m.group = def->group;
  if (!def->type.empty()) m.type = def->type;
  if (std::string src = keySource(id); !src.empty()) {
    m.kind = "source";
    m.from = std::move(src);
    // A value with a source can still be typed in, except derived ones and these three keys.
    m.input = !def->derived && id != "voyage.crew_count" && id != "ports.last10" &&
              id != "health.ports30";
    return m;
  }
  static const std::set<std::string, std::less<>> kVoyageGroups = {"bw", "rob", "waste", "health",
                                                                   "voyage"};
  m.kind = kVoyageGroups.contains(def->group) ? "voyage" : "ask";
  m.input = !def->derived;
  return m;
}

// Saved documents are left out, because missingSave does not refill them and their counts would
// not move.
int unsavedRed(const App& a) {
  int n = 0;
  for (const auto& [id, d] : a.docs)
    if (d.savedAt.isZero()) n += d.counts.red;
  return n;
}

// Stores the answer to a label question: a custom key for the label (its other labels as
// synonyms) holding the value, and the learned answer. False when the record is unknown.
bool answerLabel(App& a, const std::string& id, const std::string& value,
                 std::vector<std::pair<std::string, std::string>>& told) {
  const MissStore& st = missStore(a);
  auto it = st.items.find(id);
  if (it == st.items.end()) return false;
  const std::string label = topLabel(it->second);
  const std::string key = a.ship.AddCustom(cleanLabel(label), "custom");
  std::vector<std::string>& syn = a.ship.customSyn[key];
  // The remaining spellings become synonyms of the new key without repeats, so forms that word the
  // label differently can find the same value.
  for (const auto& [other, count] : it->second.labels)
    if (other != label && std::ranges::find(syn, other) == syn.end()) syn.push_back(other);
  a.ship.Set(key, value, "manual");
  told.emplace_back(key, value);
  a.learn.addAnswer(label, value, key, "questionnaire");
  return true;
}

}  // namespace

// Label, table and waste questions have no ship key, so theirs is left out instead of written
// empty.
void to_json(brinmar::Json& j, const MissRec& r) {
  j = brinmar::Json::object();
  brinmar::putIf(j, "key", r.key, !r.key.empty());
  j["label"] = r.label;
  j["labels"] = r.labels;
  j["docs"] = r.docs;
  j["last"] = r.last;
}

void from_json(const brinmar::Json& j, MissRec& r) {
  brinmar::jread(j, "key", r.key);
  brinmar::jread(j, "label", r.label);
  brinmar::jread(j, "labels", r.labels);
  brinmar::jread(j, "docs", r.docs);
  brinmar::jread(j, "last", r.last);
}

// Empty optional texts are left out, while the counts, type, kind and flags are written even when
// zero or false.
void to_json(brinmar::Json& j, const MissingItem& m) {
  j = brinmar::Json::object();
  j["id"] = m.id;
  brinmar::putIf(j, "key", m.key, !m.key.empty());
  j["label"] = m.label;
  brinmar::putIf(j, "ru", m.ru, !m.ru.empty());
  brinmar::putIf(j, "en", m.en, !m.en.empty());
  brinmar::putIf(j, "group", m.group, !m.group.empty());
  j["type"] = m.type;
  j["count"] = m.count;
  j["forms"] = m.forms;
  brinmar::putIf(j, "saved", m.saved, !m.saved.empty());
  j["kind"] = m.kind;
  brinmar::putIf(j, "from", m.from, !m.from.empty());
  j["input"] = m.input;
  j["open"] = m.open;
}

// Labels that normalise to the same text share one question. If normKey gives "port agent", the id
// is "label:port_agent".
std::string missLabelID(std::string_view label) {
  std::string id(kLabelPfx);
  for (char c : normKey(label)) id += c == ' ' ? '_' : c;
  return id;
}

// Gives the part of the program that supplies a key, or an empty text when there is none, which
// itemOf takes as a value to be asked for. Listed keys must match whole; the others match by
// prefix.
std::string keySource(std::string_view key) {
  auto any = [&](std::initializer_list<std::string_view> keys) {
    return std::ranges::find(keys, key) != keys.end();
  };
  if (any({"voyage.crew_count", "voyage.pob", "crew.chief_officer", "crew.chief_engineer"}) ||
      key.starts_with("master."))
    return "crew";
  if (key.starts_with("isps.issc_") || key.starts_with("cert.")) return "certs";
  if (any({"ports.last10", "health.ports30"})) return "ports";
  if (any({"voyage.port", "voyage.etb", "voyage.last_port", "voyage.last_port_dep",
           "voyage.next_port", "voyage.direction"}) ||
      key.starts_with("voyage.eta") || key.starts_with("voyage.etd") || key.starts_with("agent."))
    return "portcall";
  if (any({"voyage.no", "voyage.cargo", "voyage.cargo_qty"}) || key.starts_with("rob."))
    return "reports";
  return "";
}

// Refuses texts that are unlikely to be a field's label: two letters or fewer, more than 8 words
// or more than 70 characters, or a digit or quote mark at the start. "No. 12" has two letters and
// is refused; "ETA" passes, but "3. Port of call" fails on its first character.
bool missJunk(std::string_view label) {
  label = brinmar::trimSpace(label);
  if (label.empty()) return true;
  size_t letters = 0, runes = 0, words = 0;
  bool inWord = false;
  for (size_t i = 0; i < label.size();) {
    // nextRune moves i forward, so Cyrillic letters count as one character each and not as two
    // bytes. A word is counted where a space, or the start, is followed by something else.
    const char32_t c = brinmar::nextRune(label, i);
    ++runes;
    if (brinmar::isLetter(c)) ++letters;
    const bool space = brinmar::isUnicodeSpace(c);
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  if (letters <= 2 || words > 8 || runes > 70) return true;
  size_t i = 0;
  const char32_t first = brinmar::nextRune(label, i);
  return brinmar::isDecimalDigit(first) || first == U'"' || first == U'“' || first == U'«' ||
         first == U'\'';
}

MissStore& missStore(App& a) {
  // The file is read on the first call only; later calls share the same store in memory, including
  // notes not yet written.
  if (!a.miss) {
    a.miss = std::make_shared<MissStore>();
    (void)loadJSON("missing.json", *a.miss);  // absent or unreadable: an empty store
  }
  return *a.miss;
}

namespace {

Asked collect(App& a) {
  Collect c{.st = missStore(a)};
  for (const auto& [id, d] : a.docs) {
    if (d.notForm) continue;
    for (const Field& f : d.fields) collectField(a, c, d, f);
    for (const Table& t : d.tables) {
      // A table without a kind has nothing to build an id from, so it cannot be asked about.
      if (!tableRed(t) || t.kind.empty()) continue;
      note(c, d, std::string(kTablePfx) + t.kind, "", t.title.empty() ? t.kind : t.title);
    }
  }
  // A failed save keeps the store in memory; the next change writes it again.
  if (c.changed) (void)saveJSON("missing.json", c.st);
  return std::move(c.asked);
}

}  // namespace

void missingCollect(App& a) { (void)collect(a); }

std::vector<MissingItem> missingItems(App& a) {
  // Must run before the store is read: it adds new records and tells which of the old ones are
  // still asked.
  const Asked asked = collect(a);
  std::vector<MissingItem> out;
  for (const auto& [id, r] : missStore(a).items)
    if (auto m = itemOf(a, id, r, asked)) out.push_back(std::move(*m));
  const auto& order = missKindOrder();
  auto rank = [&](const MissingItem& m) {
    // A kind missing from the order gets the map's size as its rank.
    auto it = order.find(m.kind);
    return it == order.end() ? int(order.size()) : it->second;
  };
  // Orders by kind, then by the number of asking documents, then by how often the key occurs, with
  // 0 for questions without one. Ids are unique, so the last comparison settles every tie and the
  // list is stable between calls.
  std::ranges::stable_sort(out, [&](const MissingItem& x, const MissingItem& y) {
    if (rank(x) != rank(y)) return rank(x) < rank(y);
    if (x.count != y.count) return x.count > y.count;
    const int fx = x.key.empty() ? 0 : keyFreq(x.key), fy = y.key.empty() ? 0 : keyFreq(y.key);
    if (fx != fy) return fx > fy;
    return x.id < y.id;
  });
  return out;
}

MissingSummary missingSummary(App& a) {
  const std::vector<MissingItem> items = missingItems(a);
  MissingSummary s{.items = int(items.size())};
  std::set<std::string> forms;
  for (const MissingItem& m : items) {
    // Table questions count as something to ask although their input flag is not set by itemOf.
    if (m.input || m.kind == "table") ++s.ask;
    // Adds up over questions, so one unsaved document with three open questions counts three
    // times.
    s.open += m.open;
    if (s.top.size() < 3) s.top.push_back(!m.ru.empty() ? m.ru : m.label);
    // The set counts a form name once, however many questions list it.
    forms.insert(m.forms.begin(), m.forms.end());
  }
  s.forms = int(forms.size());
  return s;
}

// Applies the answers in memory, saves the ship data, then the learned answers, and only then
// tells others and refills. Returns how many red marks went away in the unsaved documents.
Result<int> missingSave(App& a, const std::vector<MissingAnswer>& answers) {
  // Every identifier first, so a bad one leaves the ship data as it was.
  for (const MissingAnswer& ans : answers) {
    if (hasPrefix(ans.id)) continue;
    auto def = keyDef(ans.id);
    if (!def || def->derived) return std::unexpected(berr("bad_key", ans.id));
  }
  const int before = unsavedRed(a);
  // The state before the first change, handed to keepShip together with the result of the save.
  ShipFile shipBefore = a.ship;
  std::optional<LearnStore> learnBefore;  // only a label's answer teaches
  std::vector<std::pair<std::string, std::string>> told;
  bool custom = false;
  for (const MissingAnswer& ans : answers) {
    std::string v(brinmar::trimSpace(ans.value));
    // An empty answer is passed over and does not clear a stored value. Table and group questions
    // are not stored through this call.
    if (v.empty() || ans.id.starts_with(kTablePfx) || ans.id.starts_with(kGroupPfx)) continue;
    if (ans.id.starts_with(kLabelPfx)) {
      // Copied once, before the first label answer, so the copy holds none of the new answers.
      if (!learnBefore) learnBefore = a.learn;
      // answerLabel stands on the left so that it runs for each label answer; the other way round,
      // || would skip it after the first success.
      custom = answerLabel(a, ans.id, v, told) || custom;
      continue;
    }
    // The lookup cannot be empty here, because the first loop has refused unknown keys. A date
    // that cannot be parsed is stored as typed.
    if (keyDef(ans.id)->type == "date")
      if (std::string iso = parseAnyDate(v); !iso.empty()) v = std::move(iso);
    a.ship.Set(ans.id, v, "manual");
    told.emplace_back(ans.id, v);
  }
  if (custom) {
    indexShipKeys(a);  // the custom keys with their synonyms, then the dictionary
  } else {
    rebuildDict(a);
  }
  if (auto st = keepShip(a, std::move(shipBefore), true); !st) {
    if (learnBefore) {
      // The label answers were already in memory, so they are taken back and the dictionary is
      // built again without them.
      a.learn = std::move(*learnBefore);
      rebuildDict(a);
    }
    return std::unexpected(st.error());
  }
  if (learnBefore)
    if (auto st = keepLearning(a, std::move(*learnBefore)); !st) return std::unexpected(st.error());
  // Reached only when the saves have succeeded, so no one is told of a value that was not kept.
  for (const auto& [key, v] : told) notifyShip(key, v);
  for (auto& [id, d] : a.docs)
    if (d.savedAt.isZero()) refill(a, d);
  // Refilling can also add red marks, so the difference is held at zero: 12 before and 9 after
  // give 3, 9 before and 12 after give 0.
  return std::max(0, before - unsavedRed(a));
}

// Fills a document again from the current ship data. The counts are taken after the filling and
// both yellow passes, since those can change colours and missingSave reads the red count
// afterwards.
void refill(App& a, Doc& d) {
  if (d.format == "legacy" || d.format == "unsupported") return;
  auto lay = layoutFor(a, d, "");
  // Without a layout the document keeps its present values and counts.
  if (!lay) return;
  fillDoc(a, d, **lay, true);
  scanTablesYellow(d);
  overlayYellow(d);
  recount(d);
  (void)saveDoc(a, d);  // logs its own failure
}

}  // namespace brinmar::docs
