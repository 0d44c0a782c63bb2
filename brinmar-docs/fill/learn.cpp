/*
 * Turns the fields and tables of a form into signatures, a label set and a short digest, and uses
 * them to find and extend what was saved for the same form before. Labels are compared through
 * normKey, so different spellings with one normal form meet in one entry. placeSigs and labelSet
 * read the form, fingerprint condenses the label set, and findTemplate takes both the print and
 * the labels. The add and merge functions change the store's vectors in place, so a pointer from
 * findTemplate or answerFor holds only until its vector next grows or is replaced.
 */
#include "fill/learn.h"

#include <openssl/evp.h>

#include <algorithm>
#include <exception>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "app/store.h"
#include "fill/norm.h"
#include "platform/parallel.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using brinmar::jread;

// Each distinct text's normal key, worked out once: a form repeats its few labels and sections
// on thousands of places. Keys are views into the caller's texts, which outlive the memo.
class NormKeys {
 public:
  // The reference stays good while further texts are added, since an unordered_map does not move
  // its elements on a rehash; placeSigs holds two such references at once.
  const std::string& operator()(const std::string& text) {
    auto [it, added] = keys_.try_emplace(text);
    if (added) it->second = normKey(text);
    return it->second;
  }

 private:
  std::unordered_map<std::string_view, std::string> keys_;
};

// Signatures in order, the n-th repeat of one given "#n". Repeats are counted on the texts as
// they stand before any number is appended.
void number(std::vector<std::string>& sigs) {
  // Counting is a pass of its own because appending during it would change the text under a map
  // key. Three equal "a|text" count 0, 1 and 2 and end as "a|text", "a|text#1" and "a|text#2".
  std::vector<int> nth(sigs.size());
  {
    std::unordered_map<std::string_view, int> seen;  // views into sigs, unchanged meanwhile
    seen.reserve(sigs.size());
    for (size_t i = 0; i < sigs.size(); ++i) nth[i] = seen[sigs[i]]++;
  }
  for (size_t i = 0; i < sigs.size(); ++i) {
    if (nth[i] > 0) {
      sigs[i] += '#';
      sigs[i] += std::to_string(nth[i]);
    }
  }
}

// kind ":" the normal key of every header joined by ","; `norm` gives a header's normal key.
template <typename Norm>
std::string tableSigWith(const TableSpec& t, Norm&& norm) {
  // A header with an empty normal key still leaves its comma, so later columns keep their
  // positions, as in "crew:rank,,signature". Without headers the result is the kind and the colon.
  std::string s = t.kind + ":";
  for (size_t i = 0; i < t.headers.size(); ++i) {
    if (i > 0) s += ',';
    s += norm(t.headers[i]);
  }
  return s;
}

// The entry as another ship may take it: its key or skip mark, nothing typed by hand.
bool fleetEntry(const TplEntry& in, TplEntry& out) {
  // An entry with neither key nor skip mark has nothing to pass on, and `out` is then left
  // untouched. One with a key and a replaced value passes, but loses `base` and `over` together,
  // as each has a meaning only beside the other.
  if (in.key.empty() && !in.skip) return false;
  out = in;
  out.constText.clear();
  out.base.clear();
  out.over.clear();
  return true;
}

std::map<std::string, TplEntry> fleetMap(const std::map<std::string, TplEntry>& m) {
  std::map<std::string, TplEntry> out;
  for (const auto& [sig, e] : m) {
    TplEntry clean;
    if (fleetEntry(e, clean)) out.emplace(sig, std::move(clean));
  }
  return out;
}

// Self is the answer vector, const or not, and the return type follows it, so both answerFor
// overloads share this one search. The result points into that vector.
template <typename Self>
auto newestAnswer(Self& answers, std::string_view label) -> decltype(&answers[0]) {
  const std::string norm = normKey(label);
  // Without this check a label without tokens would match every stored answer whose label also
  // normalises to nothing.
  if (norm.empty()) return nullptr;
  decltype(&answers[0]) best = nullptr;
  for (auto& a : answers) {
    if (a.deleted || normKey(a.label) != norm) continue;
    // Strictly greater keeps the first of equal times: with times 1, 5 and 5 the second answer
    // wins.
    if (!best || a.at > best->at) best = &a;
  }
  return best;
}

}  // namespace

// Optional members are written only when they differ from their default, so reading into a fresh
// entry restores the same values.
void to_json(Json& j, const TplEntry& e) {
  j = jobject(8);
  j["label"] = e.label;
  putIf(j, "key", e.key, !e.key.empty());
  putIf(j, "skip", e.skip, e.skip);
  putIf(j, "const", e.constText, !e.constText.empty());
  putIf(j, "base", e.base, !e.base.empty());
  putIf(j, "over", e.over, !e.over.empty());
  j["src"] = e.src;
  j["at"] = e.at;
}

void from_json(const Json& j, TplEntry& e) {
  jread(j, "label", e.label);
  jread(j, "key", e.key);
  jread(j, "skip", e.skip);
  jread(j, "const", e.constText);
  jread(j, "base", e.base);
  jread(j, "over", e.over);
  jread(j, "src", e.src);
  jread(j, "at", e.at);
}

// Files, labels, map and tables are written even when empty, unlike the members that go through
// putIf.
void to_json(Json& j, const Template& t) {
  j = jobject(16);
  j["id"] = t.id;
  j["name"] = t.name;
  putIf(j, "title", t.title, !t.title.empty());
  j["files"] = t.files;
  j["format"] = t.format;
  j["fp"] = t.fp;
  j["labels"] = t.labels;
  j["map"] = t.map;
  putIf(j, "loose", t.loose, !t.loose.empty());
  j["tables"] = t.tables;
  putIf(j, "dateFmt", t.dateFmt, !t.dateFmt.empty());
  j["added"] = t.added;
  j["updated"] = t.updated;
  j["uses"] = t.uses;
  putIf(j, "deleted", t.deleted, t.deleted);
  putIf(j, "fleet", t.fleet, t.fleet);
}

void from_json(const Json& j, Template& t) {
  jread(j, "id", t.id);
  jread(j, "name", t.name);
  jread(j, "title", t.title);
  jread(j, "files", t.files);
  jread(j, "format", t.format);
  jread(j, "fp", t.fp);
  jread(j, "labels", t.labels);
  jread(j, "map", t.map);
  jread(j, "loose", t.loose);
  jread(j, "tables", t.tables);
  jread(j, "dateFmt", t.dateFmt);
  jread(j, "added", t.added);
  jread(j, "updated", t.updated);
  jread(j, "uses", t.uses);
  jread(j, "deleted", t.deleted);
  jread(j, "fleet", t.fleet);
}

void to_json(Json& j, const Synonym& s) {
  j = jobject(9);
  j["id"] = s.id;
  j["label"] = s.label;
  j["key"] = s.key;
  putIf(j, "ctx", s.ctx, !s.ctx.empty());
  j["src"] = s.src;
  putIf(j, "from", s.from, !s.from.empty());
  j["at"] = s.at;
  j["uses"] = s.uses;
  putIf(j, "deleted", s.deleted, s.deleted);
}

void from_json(const Json& j, Synonym& s) {
  jread(j, "id", s.id);
  jread(j, "label", s.label);
  jread(j, "key", s.key);
  jread(j, "ctx", s.ctx);
  jread(j, "src", s.src);
  jread(j, "from", s.from);
  jread(j, "at", s.at);
  jread(j, "uses", s.uses);
  jread(j, "deleted", s.deleted);
}

void to_json(Json& j, const Answer& a) {
  j = jobject(8);
  j["id"] = a.id;
  j["label"] = a.label;
  j["value"] = a.value;
  putIf(j, "key", a.key, !a.key.empty());
  putIf(j, "from", a.from, !a.from.empty());
  j["at"] = a.at;
  j["uses"] = a.uses;
  putIf(j, "deleted", a.deleted, a.deleted);
}

void from_json(const Json& j, Answer& a) {
  jread(j, "id", a.id);
  jread(j, "label", a.label);
  jread(j, "value", a.value);
  jread(j, "key", a.key);
  jread(j, "from", a.from);
  jread(j, "at", a.at);
  jread(j, "uses", a.uses);
  jread(j, "deleted", a.deleted);
}

void to_json(Json& j, const LearnStore& s) {
  j = jobject(3);
  j["templates"] = s.templates;
  j["synonyms"] = s.synonyms;
  j["answers"] = s.answers;
}

void from_json(const Json& j, LearnStore& s) {
  // Null entries (an earlier writer's empty slots) are dropped; other items decode whole,
  // and one that does not makes the file damaged for the store to repair. Items decode on
  // several threads; the first failure in list order is the one thrown.
  auto list = [&j](std::string_view name, auto& out) {
    const Json* v = jfind(j, name);
    if (!v) return;
    // Cleared before the null test, so an explicit null empties the list, while an absent member
    // leaves it as it was.
    out.clear();
    if (v->is_null()) return;
    if (!v->is_array()) throw Json::type_error::create(302, "list expected", v);
    std::vector<const Json*> items;
    items.reserve(v->size());
    for (const Json& item : *v) {
      if (item.is_null()) continue;
      if (!item.is_object()) throw Json::type_error::create(302, "object expected", &item);
      items.push_back(&item);
    }
    // Both vectors get their full size before the decoding starts. Each call then writes only to
    // its own index, and nothing is reallocated while another thread is writing.
    out.resize(items.size());
    std::vector<std::exception_ptr> failed(items.size());
    eachIndex(
        items.size(),
        [&](size_t i) {
          try {
            // Caught per item, so that thread timing cannot decide which error is reported.
            from_json(*items[i], out[i]);
          } catch (...) {
            failed[i] = std::current_exception();
          }
        },
        32);
    for (const std::exception_ptr& e : failed)
      if (e) std::rethrow_exception(e);
  };
  list("templates", s.templates);
  list("synonyms", s.synonyms);
  list("answers", s.answers);
}

LearnCounts learnCounts(const LearnStore& s) {
  LearnCounts c;
  for (const Template& t : s.templates) {
    if (t.deleted) continue;
    ++c.templates;
    // Only entries of the exact map count: a template with two of them and three loose ones adds
    // 2.
    c.fields += static_cast<int>(t.map.size());
  }
  for (const Synonym& x : s.synonyms) c.synonyms += !x.deleted;
  for (const Answer& x : s.answers) c.answers += !x.deleted;
  return c;
}

std::string formatCode(std::string_view format) {
  // Codes pass through unchanged, so applying this to an already converted format does no harm.
  // The comparison is case-sensitive.
  if (format == "doc" || format == "docx") return "d";
  if (format == "xls" || format == "xlsx") return "x";
  return std::string(format);
}

// Both lists run parallel to the fields: index i belongs to field i. "Name of ship" under
// "Particulars" with kind "text" gives the exact "particular|name ship|text" and the loose "name
// ship|text".
PlaceSigs placeSigs(const std::vector<FieldSpec>& fields) {
  NormKeys norm;
  PlaceSigs out;
  out.exact.reserve(fields.size());
  out.loose.reserve(fields.size());
  for (const FieldSpec& f : fields) {
    const std::string& section = norm(f.section);
    const std::string& label = norm(f.label);
    std::string& loose = out.loose.emplace_back();
    loose.reserve(label.size() + f.kind.size() + 4);
    loose += label;
    loose += '|';
    loose += f.kind;
    std::string& exact = out.exact.emplace_back();
    // The loose size already covers the label, one bar and the kind; the extra 4 holds the second
    // bar and a short "#n" added by number().
    exact.reserve(section.size() + loose.size() + 4);
    exact += section;
    exact += '|';
    exact += label;
    exact += '|';
    exact += f.kind;
  }
  // Each list is numbered by itself. One label in two sections has two different exact signatures,
  // both bare, but its second loose signature gets "#1".
  number(out.exact);
  number(out.loose);
  return out;
}

std::vector<std::string> fieldSigs(const std::vector<FieldSpec>& fields) {
  return std::move(placeSigs(fields).exact);
}

std::vector<std::string> looseSigs(const std::vector<FieldSpec>& fields) {
  return std::move(placeSigs(fields).loose);
}

std::string tableSig(const TableSpec& t) {
  return tableSigWith(t, [](const std::string& h) { return normKey(h); });
}

std::vector<std::string> labelSet(const std::vector<FieldSpec>& fields,
                                  const std::vector<TableSpec>& tables) {
  std::set<std::string> set;
  std::unordered_set<std::string_view> seen;  // views into the fields' labels
  for (const FieldSpec& f : fields) {
    // Skips a second normKey call for a text already met. Different texts with one normal form
    // still come together in `set`.
    if (!seen.insert(f.label).second) continue;
    if (std::string n = normKey(f.label); !n.empty()) set.insert(std::move(n));
  }
  NormKeys norm;
  // Two tables of the same kind with the same normal headers leave one entry, so a repeated table
  // does not change the fingerprint.
  for (const TableSpec& t : tables) set.insert("table:" + tableSigWith(t, norm));
  // The set's order makes the result independent of the order of fields and tables on the form,
  // which fingerprint needs to give the same print again.
  return {set.begin(), set.end()};
}

// The digest depends on the order of the labels and on the exact format text: "docx" and "d" give
// different prints. Without labels the format and a line feed are hashed.
std::string fingerprint(std::string_view format, const std::vector<std::string>& labels) {
  std::string text(format);
  text += '\n';
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) text += '\n';
    text += labels[i];
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), md, &n, EVP_sha1(), nullptr);
  return hexEncode(std::string_view(reinterpret_cast<const char*>(md), 10));
}

TemplateFit LearnStore::findTemplate(std::string_view format, std::string_view fp,
                                     const std::vector<std::string>& labels) {
  const std::string code = formatCode(format);
  // Sets on both sides, so a label listed twice counts once in the sizes below.
  const std::set<std::string> mine(labels.begin(), labels.end());
  TemplateFit best;
  for (Template& t : templates) {
    if (t.deleted || formatCode(t.format) != code) continue;
    // An equal print ends the search at once, even when an earlier template was already similar
    // enough.
    if (t.fp == fp) return {&t, 1.0};
    const std::set<std::string> theirs(t.labels.begin(), t.labels.end());
    size_t both = 0;
    for (const std::string& l : theirs) both += mine.count(l);
    // Shared labels sit in both sizes and are taken off once. With 8 labels on each side and 7
    // shared, 8 + 8 - 7 = 9, and the similarity 7/9 (0.78) passes the limit. Two empty sets give 0
    // here, which the next line must not divide by.
    const size_t either = mine.size() + theirs.size() - both;
    const double sim = either == 0 ? 0 : double(both) / double(either);
    if (sim >= 0.75 && sim > best.sim) best = {&t, sim};
  }
  return best;
}

bool LearnStore::addSynonym(std::string_view label, std::string_view key, std::string_view ctx,
                            std::string_view src, std::string_view from) {
  const std::string norm = normKey(label);
  if (norm.empty() || key.empty()) return false;
  const std::string ctxNorm = normKey(ctx);
  for (Synonym& s : synonyms) {
    // Deleted synonyms take part in this search, so learning a label again reuses its old entry,
    // with its id and uses, instead of adding a second.
    if (normKey(s.label) != norm || normKey(s.ctx) != ctxNorm) continue;
    // A deleted synonym with the same key does not stop here but goes on to be revived, which is a
    // change to save.
    if (s.key == key && !s.deleted) return false;
    s.key = key;
    s.src = src;
    s.from = from;
    s.at = now();
    s.deleted = false;
    return true;
  }
  synonyms.push_back(Synonym{.id = newID(),
                             .label = std::string(label),
                             .key = std::string(key),
                             .ctx = std::string(ctx),
                             .src = std::string(src),
                             .from = std::string(from),
                             .at = now()});
  return true;
}

const Answer* LearnStore::answerFor(std::string_view label) const {
  return newestAnswer(answers, label);
}

Answer* LearnStore::answerFor(std::string_view label) { return newestAnswer(answers, label); }

void LearnStore::addAnswer(std::string_view label, std::string_view value, std::string_view key,
                           std::string_view from) {
  const std::string norm = normKey(label);
  if (norm.empty()) return;
  for (Answer& a : answers) {
    // The first match is updated, deleted or not. Its fresh time also makes it the one answerFor
    // picks, unless another answer with this normal label carries a later time.
    if (normKey(a.label) != norm) continue;
    a.value = value;
    a.key = key;
    a.from = from;
    a.at = now();
    a.deleted = false;
    return;
  }
  answers.push_back(Answer{.id = newID(),
                           .label = std::string(label),
                           .value = std::string(value),
                           .key = std::string(key),
                           .from = std::string(from),
                           .at = now()});
}

LearnCounts LearnStore::merge(const LearnStore* other) {
  LearnCounts added;
  if (!other) return added;
  for (const Template& theirs : other->templates) {
    if (theirs.deleted) continue;
    bool known = false;
    for (Template& mine : templates) {
      // A deleted template does not make the form known, so a form deleted here comes in again as
      // a new copy if the other store still has it live.
      if (mine.deleted || mine.fp != theirs.fp) continue;
      known = true;
      for (const auto& [sig, e] : theirs.map) {
        TplEntry clean;
        // An entry already here wins over the other ship's; only missing signatures are filled.
        // The loose map of a known form is not touched.
        if (mine.map.contains(sig) || !fleetEntry(e, clean)) continue;
        mine.map.emplace(sig, std::move(clean));
        ++added.fields;
      }
    }
    if (known) continue;
    // The copy keeps the name, files, tables and use count of the other ship's template. The id is
    // replaced and both entry maps are cleaned before it joins the list.
    Template copy = theirs;
    copy.id = newID();
    copy.fleet = true;
    copy.map = fleetMap(theirs.map);
    copy.loose = fleetMap(theirs.loose);
    templates.push_back(std::move(copy));
    // Entries of a new template are not added to `fields`, which here counts only what known
    // templates gained.
    ++added.templates;
  }
  for (const Synonym& s : other->synonyms) {
    // Re-pointed and revived synonyms count as well, since addSynonym returns true for each
    // change.
    if (!s.deleted && addSynonym(s.label, s.key, s.ctx, "import", s.from)) ++added.synonyms;
  }
  return added;
}

}  // namespace brinmar::docs
