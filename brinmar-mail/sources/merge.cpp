// Merging table rows into the crew list and the certificates without duplicating people or
// certificates, and the display-text cut.

#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/log.h"
#include "platform/names.h"
#include "platform/text.h"
#include "sources/sources.h"
#include "sources/src_apply.h"

namespace brinmar {
namespace {

// Matches incoming crew, certificate and table records to the stored ones and reports in a SrcDiff
// what is new, changed, unchanged or gone. mergeCrew and mergeCerts drop exact repeats, pair
// records through matchKeys from the strictest key to the loosest, copy values into a working copy
// of the stored list and return that list; crew also gets a looser pairing by person and a final
// dedupeCrew pass. diffTable only compares, pairing rows by rowKey, and returns no merged rows.
// Saving the result is left to the caller.
constexpr size_t kListMax = 30;

using KeyFn = std::function<std::string(bool incoming, size_t i)>;

// For each incoming record the stored index it matched (-1 for none) and the level.
struct Matches {
  std::vector<int> to;
  std::vector<int> level;
};

// Tries the keys in order of their position, so a weaker key sees only what the stronger ones left
// over. An incoming record takes at most one stored record and the other way round: if two
// incoming records share a key held by one stored record, the first takes it and the second goes
// on to the next key. An empty key never matches.
Matches matchKeys(size_t n, size_t m, const std::vector<KeyFn>& keys) {
  Matches out{std::vector<int>(n, -1), std::vector<int>(n, -1)};
  std::vector<bool> taken(m, false);
  for (size_t lv = 0; lv < keys.size(); ++lv) {
    std::unordered_map<std::string, std::vector<size_t>> index;
    for (size_t j = 0; j < m; ++j) {
      if (taken[j]) continue;
      if (std::string k = keys[lv](false, j); !k.empty()) index[k].push_back(j);
    }
    for (size_t i = 0; i < n; ++i) {
      if (out.to[i] >= 0) continue;
      const std::string k = keys[lv](true, i);
      if (k.empty()) continue;
      auto it = index.find(k);
      if (it == index.end()) continue;
      for (size_t j : it->second) {
        // The index was built at the start of this level, so an earlier incoming record may have
        // taken this entry since.
        if (taken[j]) continue;
        taken[j] = true;
        out.to[i] = int(j);
        out.level[i] = int(lv);
        break;
      }
    }
  }
  return out;
}

// Only the labels are capped, not the counters: 45 added rows give added = 45 and 30 labels.
void listed(std::vector<std::string>& list, std::string label) {
  if (list.size() < kListMax) list.push_back(std::move(label));
}

std::string nameKey(const CrewMember& m) {
  // Without this, nameless records would all share the key "|" and match one another.
  if (m.family.empty() && m.given.empty()) return "";
  return keyNorm(m.family) + "|" + keyNorm(m.given);
}

std::string crewLabel(const CrewMember& m) {
  return std::string(trimSpace(m.family + " " + m.given));
}

// The fields a match copies, from rank to the CoC's expiry.
constexpr std::string CrewMember::*kCrewFields[] = {
    &CrewMember::rank,       &CrewMember::nationality, &CrewMember::dob,      &CrewMember::pob,
    &CrewMember::docType,    &CrewMember::docNo,       &CrewMember::docState, &CrewMember::docExp,
    &CrewMember::seamanBook, &CrewMember::sbExp,       &CrewMember::coc,      &CrewMember::cocExp};

// Every compared field of a record, so that equal records give equal texts (repeats).
std::string crewFields(const CrewMember& m) {
  // The \x01 separator keeps field borders apart, so "ab" with "c" does not equal "a" with "bc".
  std::string out = m.family + '\x01' + m.given;
  for (auto f : kCrewFields) out += '\x01' + m.*f;
  return out;
}

std::string certFields(const Cert& c) {
  return c.name + '\x01' + c.number + '\x01' + c.issuer + '\x01' + c.issued + '\x01' + c.expires +
         '\x01' + c.survey;
}

// The key fields of a table kind, in order.
const std::vector<std::string>& keyFields(std::string_view kind) {
  static const std::map<std::string, std::vector<std::string>, std::less<>> fields = {
      {"crew", {"family", "given"}},
      {"crewdocs", {"person", "doc", "number"}},
      {"certs", {"number", "name"}},
      {"pms", {"code", "job", "component"}},
      {"reqs", {"number"}},
      {"defects", {"number", "title"}},
      {"other", {"name"}}};
  // A static empty list, so that the returned reference stays valid for an unknown kind too;
  // rowKey then falls back to the first cell.
  static const std::vector<std::string> none;
  auto it = fields.find(kind);
  return it == fields.end() ? none : it->second;
}

// Up to three non-blank cells, trimmed: "", " 12 ", "Pump", "Oil", "x" gives "12 · Pump · Oil".
std::string rowLabel(const std::vector<std::string>& row) {
  std::string out;
  int n = 0;
  for (const std::string& c : row) {
    const std::string_view t = trimSpace(c);
    if (t.empty()) continue;
    if (n++) out += " · ";
    out += t;
    if (n == 3) break;
  }
  return out;
}

// Cells are joined untrimmed, so diffTable reports a row as changed even when only its spacing
// differs.
std::string cellsOf(const std::vector<std::string>& row) {
  std::string out;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i) out += '\x01';
    out += row[i];
  }
  return out;
}

// The name half of samePerson: the shorter word list (the first on a tie) covered by the other.
bool namesMayCover(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty()) return false;
  return a.size() <= b.size() ? wordsCover(a, b) : wordsCover(b, a);
}

// Sets `to` from a non-empty value that differs; whether it did.
bool take(std::string& to, const std::string& from) {
  if (from.empty() || from == to) return false;
  to = from;
  return true;
}

// The dates of a crew record: a merge takes only a year-month-day value into them, so "TBA"
// in a table never replaces a stored date.
bool crewDateField(std::string CrewMember::*f) {
  return f == &CrewMember::dob || f == &CrewMember::docExp || f == &CrewMember::sbExp ||
         f == &CrewMember::cocExp;
}

// Copies one field if it has a usable value. With emptyOnly a stored value always wins, and the
// incoming one only fills a blank.
bool takeCrew(CrewMember& w, const CrewMember& m, std::string CrewMember::*f, bool emptyOnly) {
  const std::string& v = m.*f;
  if (v.empty() || (crewDateField(f) && !isYMD(v))) return false;
  if (emptyOnly && !(w.*f).empty()) return false;
  return take(w.*f, v);
}

}  // namespace

void to_json(Json& j, const SrcDiff& d) {
  j = Json::object();
  j["added"] = d.added;
  j["changed"] = d.changed;
  j["same"] = d.same;
  j["missing"] = d.missing;
  putIf(j, "addedList", d.addedList, !d.addedList.empty());
  putIf(j, "changedList", d.changedList, !d.changedList.empty());
  putIf(j, "missingList", d.missingList, !d.missingList.empty());
  j["target"] = d.target;
  j["rows"] = d.rows;
  putIf(j, "dup", d.dup, d.dup != 0);
  putIf(j, "noRemove", d.noRemove, !d.noRemove.empty());
  putIf(j, "dateOrder", d.dateOrder, !d.dateOrder.empty());
  putIf(j, "dateWarn", d.dateWarn, !d.dateWarn.empty());
  putIf(j, "dateAmbig", d.dateAmbig, d.dateAmbig != 0);
}

// Trimming comes before the cut, so leading blanks do not use up the n characters.
std::string cutRunes(std::string_view s, size_t n) {
  return std::string(firstRunes(trimSpace(s), n));
}

// Returns a new list and leaves `stored` alone; d is reset first, so nothing from an earlier run
// carries over. With remove set, stored members that no incoming record matched are dropped;
// otherwise they are kept and still counted as missing.
std::vector<CrewMember> mergeCrew(const std::vector<CrewMember>& stored,
                                  const std::vector<CrewMember>& incoming, bool remove,
                                  SrcDiff& d) {
  d = SrcDiff{.target = "crew", .rows = int(incoming.size())};
  std::vector<CrewMember> in;
  std::unordered_set<std::string> seen;
  for (const CrewMember& m : incoming) {
    if (!seen.insert(crewFields(m)).second) {
      ++d.dup;
      continue;
    }
    in.push_back(m);
  }
  std::vector<CrewMember> work = stored;
  const auto of = [&](bool inc, size_t i) -> const CrewMember& { return inc ? in[i] : work[i]; };
  // Positions here are the match levels: name with document number, document number, seaman's
  // book, name, then nameSetKey. The merge below tests for levels 4 and kPerson, so adding or
  // reordering keys means adjusting those numbers too.
  const std::vector<KeyFn> keys = {
      [&](bool inc, size_t i) {
        const CrewMember& m = of(inc, i);
        const std::string n = nameKey(m), p = docKey(m.docNo);
        return n.empty() || p.empty() ? std::string() : n + "#" + p;
      },
      [&](bool inc, size_t i) { return docKey(of(inc, i).docNo); },
      [&](bool inc, size_t i) { return docKey(of(inc, i).seamanBook); },
      [&](bool inc, size_t i) { return nameKey(of(inc, i)); },
      [&](bool inc, size_t i) { return nameSetKey(of(inc, i).family, of(inc, i).given); },
  };
  Matches mk = matchKeys(in.size(), work.size(), keys);
  // One past the last key level, marking pairs found by samePerson rather than by a key.
  constexpr int kPerson = 5;
  std::vector<bool> taken(work.size(), false);
  for (int j : mk.to)
    if (j >= 0) taken[size_t(j)] = true;
  // The pairs are many: the name words, worked out once, rule out most before samePerson.
  std::vector<std::vector<std::string>> inWords, workWords;
  for (const CrewMember& m : in) inWords.push_back(nameWords(m));
  for (const CrewMember& m : work) workWords.push_back(nameWords(m));
  const auto same = [&](size_t i, size_t j) {
    return namesMayCover(inWords[i], workWords[j]) && samePerson(in[i], work[j]);
  };
  // Second pass for records that no key matched. A pair is made only if it is unambiguous both
  // ways: exactly one free stored record fits, and no other unmatched incoming record fits that
  // same one. In any other case the record is added as new rather than merged into a wrong person.
  for (size_t i = 0; i < in.size(); ++i) {
    if (mk.to[i] >= 0) continue;
    int cand = -1, count = 0;
    for (size_t j = 0; j < work.size(); ++j)
      if (!taken[j] && same(i, j)) cand = int(j), ++count;
    if (count != 1) continue;
    bool shared = false;
    for (size_t o = 0; o < in.size() && !shared; ++o)
      shared = o != i && mk.to[o] < 0 && same(o, size_t(cand));
    if (shared) continue;
    mk.to[i] = cand;
    mk.level[i] = kPerson;
    taken[size_t(cand)] = true;
  }
  for (size_t i = 0; i < in.size(); ++i) {
    const CrewMember& m = in[i];
    if (mk.to[i] < 0) {
      CrewMember add = m;
      // An added member gets a fresh id, while a matched one keeps its stored id because the merge
      // copies only names and the listed fields.
      add.id = newID();
      work.push_back(std::move(add));
      ++d.added;
      listed(d.addedList, crewLabel(m));
      continue;
    }
    CrewMember& w = work[size_t(mk.to[i])];
    bool changed = false;
    if (mk.level[i] == kPerson) {
      const std::vector<std::string> words = nameWords(m);
      const bool initials = std::any_of(words.begin(), words.end(),
                                        [](const std::string& x) { return runeCount(x) == 1; });
      // For a pair found by samePerson, the name is replaced only by a fuller record without
      // single-letter words, so "J Smith" does not overwrite "John Smith". This must run before
      // the blanks are filled below, as filling them could alter what crewInfo gives for w.
      if (crewInfo(m) > crewInfo(w) && !initials && (w.family != m.family || w.given != m.given)) {
        w.family = m.family;
        w.given = m.given;
        changed = true;
      }
      for (auto f : kCrewFields) changed |= takeCrew(w, m, f, true);
    } else {
      // The |= matters: a short-circuiting || would stop copying after the first field that
      // changed.
      for (auto f : kCrewFields) changed |= takeCrew(w, m, f, false);
      // Level 4 paired the two through nameSetKey, after the stricter keys had found no free
      // record, so the stored split into family and given name is kept.
      if (mk.level[i] != 4) {
        changed |= take(w.family, m.family);
        changed |= take(w.given, m.given);
      }
    }
    if (changed) {
      ++d.changed;
      listed(d.changedList, crewLabel(m));
    } else {
      ++d.same;
    }
  }
  // mk.to holds indices into the stored part only, as matching ended before anything was appended.
  // Added members sit at stored.size() and beyond, which is why the loop below never counts them
  // as missing.
  std::vector<bool> hit(work.size(), false);
  for (int j : mk.to)
    if (j >= 0) hit[size_t(j)] = true;
  std::vector<CrewMember> out;
  for (size_t j = 0; j < work.size(); ++j) {
    if (j < stored.size() && !hit[j]) {
      ++d.missing;
      listed(d.missingList, crewLabel(work[j]));
      if (remove) continue;
    }
    out.push_back(std::move(work[j]));
  }
  // Runs over stored and added members together, so it can also join duplicates that were already
  // in the stored list. dup therefore counts both repeated incoming rows and the notes from this
  // pass.
  CrewMerge merged = dedupeCrew(out);
  d.dup += int(merged.notes.size());
  return std::move(merged.crew);
}

// Same course as mergeCrew but with three key levels (name with number, number, name) and no
// pairing by person or final dedupe. A matched certificate keeps its stored name and id.
std::vector<Cert> mergeCerts(const std::vector<Cert>& stored, const std::vector<Cert>& incoming,
                             bool remove, SrcDiff& d) {
  d = SrcDiff{.target = "certs", .rows = int(incoming.size())};
  std::vector<Cert> in;
  std::unordered_set<std::string> seen;
  for (const Cert& c : incoming) {
    if (!seen.insert(certFields(c)).second) {
      ++d.dup;
      continue;
    }
    in.push_back(c);
  }
  std::vector<Cert> work = stored;
  const auto of = [&](bool inc, size_t i) -> const Cert& { return inc ? in[i] : work[i]; };
  const std::vector<KeyFn> keys = {
      [&](bool inc, size_t i) {
        const std::string n = keyNorm(of(inc, i).name), k = docKey(of(inc, i).number);
        return n.empty() || k.empty() ? std::string() : n + "#" + k;
      },
      [&](bool inc, size_t i) { return docKey(of(inc, i).number); },
      [&](bool inc, size_t i) { return keyNorm(of(inc, i).name); },
  };
  const Matches mk = matchKeys(in.size(), work.size(), keys);
  const Time t = now();
  for (size_t i = 0; i < in.size(); ++i) {
    const Cert& c = in[i];
    if (mk.to[i] < 0) {
      Cert add = c;
      add.id = newID();
      add.updated = t;
      work.push_back(std::move(add));
      ++d.added;
      listed(d.addedList, c.name);
      continue;
    }
    Cert& w = work[size_t(mk.to[i])];
    bool changed = false;
    for (auto f : {&Cert::number, &Cert::issuer, &Cert::expires, &Cert::survey})
      changed |= take(w.*f, c.*f);
    if (isYMD(c.issued)) changed |= take(w.issued, c.issued);  // never text over a date
    // A certificate's expiry is a date, permanent, or without a date, and these branches keep the
    // three from mixing. An incoming date was already copied by the loop above, so here the other
    // two marks and the raw text are cleared.
    if (!c.expires.empty()) {
      if (w.permanent || w.noDate || !w.expRaw.empty()) {
        w.permanent = w.noDate = false;
        w.expRaw.clear();
        changed = true;
      }
    } else if (c.permanent && !w.permanent) {
      // Permanent replaces a stored date, which has to go or the certificate would hold both.
      w.expires.clear();
      w.expRaw.clear();
      w.permanent = true;
      w.noDate = false;
      changed = true;
    } else if (c.noDate && w.expires.empty() && !w.permanent &&
               !(w.noDate && w.expRaw == c.expRaw)) {
      // The weakest statement: it applies only where neither a date nor permanent is stored.
      // Importing the same raw text again does not count as a change.
      w.noDate = true;
      w.expRaw = c.expRaw;
      changed = true;
    }
    if (changed) {
      // The time moves only on a real change, so importing an identical table leaves it alone.
      w.updated = t;
      ++d.changed;
      listed(d.changedList, c.name);
    } else {
      ++d.same;
    }
  }
  std::vector<bool> hit(work.size(), false);
  for (int j : mk.to)
    if (j >= 0) hit[size_t(j)] = true;
  std::vector<Cert> out;
  for (size_t j = 0; j < work.size(); ++j) {
    if (j < stored.size() && !hit[j]) {
      ++d.missing;
      listed(d.missingList, work[j].name);
      if (remove) continue;
    }
    out.push_back(std::move(work[j]));
  }
  return out;
}

// Builds the key from the kind's key fields, skipping blank cells and fields without a column. For
// "certs", number "A-1" with a blank name gives just the normalised "A-1". If nothing is left, the
// first cell is used, and an empty row gives an empty key.
std::string rowKey(std::string_view kind, const std::vector<SrcCol>& cols,
                   const std::vector<std::string>& row) {
  std::vector<std::string> parts;
  for (const std::string& f : keyFields(kind)) {
    for (size_t i = 0; i < cols.size(); ++i) {
      if (cols[i].field != f) continue;
      // A row may be shorter than the column list, and a missing cell is treated like a blank one.
      if (i < row.size()) {
        if (const std::string_view t = trimSpace(row[i]); !t.empty()) parts.push_back(keyNorm(t));
      }
      break;
    }
  }
  if (!parts.empty()) return joined(parts, "|");
  return row.empty() ? std::string() : keyNorm(row[0]);
}

// With stored keys A, B, C and new rows A (equal), B (edited) and D, the result is same 1, changed
// 1, added 1, missing 1. If nothing is stored, every row counts as added.
SrcDiff diffTable(std::string_view kind, const std::vector<SrcCol>& cols, const Json* stored,
                  const std::vector<std::vector<std::string>>& rows) {
  SrcDiff d{.target = "table", .rows = int(rows.size())};
  std::map<std::string, std::string> old;
  if (stored && stored->is_object()) {
    std::vector<std::string> heads;
    std::vector<std::vector<std::string>> oldRows;
    try {
      jread(*stored, "headers", heads);
      jread(*stored, "rows", oldRows);
    } catch (const Json::exception&) {
      // Both are cleared because the headers may have been read before the rows failed.
      heads.clear(), oldRows.clear();  // a stored table of another shape: every row is new
    }
    // The stored rows are keyed by columns worked out from their own headers, since the old table
    // may have its columns in other places than the new one.
    const std::vector<SrcCol> oc = colsFor(Json(cols), heads, kind, "");
    // Stored rows with the same key collapse into one entry, and the last one is compared.
    for (const auto& r : oldRows) old[rowKey(kind, oc, r)] = cellsOf(r);
  }
  std::set<std::string> hit;
  for (const auto& r : rows) {
    const std::string k = rowKey(kind, cols, r);
    auto it = old.find(k);
    if (it == old.end()) {
      ++d.added;
      listed(d.addedList, rowLabel(r));
      continue;
    }
    hit.insert(k);
    if (it->second == cellsOf(r)) {
      ++d.same;
    } else {
      ++d.changed;
      listed(d.changedList, rowLabel(r));
    }
  }
  // Counts stored keys that no new row used; because equal keys were collapsed, this is a number
  // of keys, not of rows.
  for (const auto& [k, cells] : old) d.missing += !hit.contains(k);
  return d;
}

}  // namespace brinmar
