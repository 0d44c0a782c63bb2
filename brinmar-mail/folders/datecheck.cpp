/*
 * Finds doubtful dates in certificates and crew documents and writes a chosen date back to the
 * register. Folder files and source tables are read into observations, which are grouped by
 * certificate number or by person; a group with two or more different dates is a conflict. The
 * report adds findings on the register's own certificates and crew and on impossible or inverted
 * dates in the files. A choice is stored with the set of values it was made from, so it lapses
 * when that set changes. The code shares the folder state fst and the App, and the public entry
 * points lock fst.mu before the App's mu.
 */
#include "folders/datecheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "core/clock.h"
#include "core/state.h"
#include "crew/crew.h"
#include "folders/folders.h"
#include "platform/log.h"
#include "platform/text.h"
#include "reports/docdates.h"
#include "reports/report.h"
#include "sources/sources.h"

namespace brinmar {
namespace {

bool isISO(std::string_view s) { return parseYMD(s).has_value(); }

// Runs of white space made one blank, the ends trimmed.
std::string collapse(std::string_view s) {
  std::string out;
  // A blank is only remembered here and written before the next visible character, so leading and
  // trailing white space never reaches the result.
  bool blank = false;
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    const char32_t c = nextRune(s, i);
    if (isUnicodeSpace(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    // Copies the original bytes between the two positions, since nextRune has moved i past the
    // character.
    out.append(s.substr(at, i - at));
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (const std::string& p : parts) {
    // The separator depends on the text so far, not on the index, so leading empty parts leave no
    // separator: "", "a", "b" gives "a, b".
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

// Sorted, without repeats and empty texts.
std::vector<std::string> uniqSorted(std::vector<std::string> v) {
  std::erase(v, std::string());
  // The sort must come before unique, which drops only neighbouring repeats.
  std::ranges::sort(v);
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

std::string enLabel(std::string_view doc) { return docLabel(doc, "", "en"); }

// Decodes the elements one by one, so an element of the wrong shape costs itself and not the rest
// of the list. Anything but an array gives an empty list.
template <typename T>
std::vector<T> jsonList(const Json& j) {
  std::vector<T> out;
  if (!j.is_array()) return out;
  for (const Json& x : j) {
    try {
      out.push_back(x.get<T>());
    } catch (const Json::exception&) {
      // an unreadable fact gives no observation
    }
  }
  return out;
}

// The crew conflict key split into person id and group; nothing without a "|".
std::optional<std::pair<std::string, std::string>> crewKey(std::string_view key) {
  // The key must start with "crew:", whose five characters are cut without a check. The split is
  // at the last bar, so "crew:n:x|passport" gives "n:x" and "passport", and a bar inside the id
  // would stay with the id.
  std::string_view rest = key.substr(5);
  const size_t bar = rest.rfind('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

// Maps a conflict group to the register member that holds its date. Groups without such a member,
// for example visas, give null, and applyResolution then writes nothing.
std::string CrewMember::*crewField(std::string_view field) {
  if (field == "passport") return &CrewMember::docExp;
  if (field == "seamanBook") return &CrewMember::sbExp;
  if (field == "coc") return &CrewMember::cocExp;
  if (field == "dob") return &CrewMember::dob;
  return nullptr;
}

// The register members a crew choice lands on: linked by the person's passport or seaman's
// book keys, else the one member of the person's name.
Result<std::vector<size_t>> crewTargets(const App& a, const DCItem& c, const std::string& id) {
  // Only passport and seaman's book keys count as a link; a name key among the persons' keys is
  // left to the weaker match below.
  std::set<std::string> docKeys;
  for (const std::string& k : c.persons)
    if (k.starts_with("pp:") || k.starts_with("sb:")) docKeys.insert(k);
  std::vector<size_t> linked, named;
  for (size_t i = 0; i < crewOf(a).crew.size(); ++i) {
    // The register member goes through the same key making as an observation, so both sides
    // compare in the same form.
    const ObsPerson p = obsPerson(dcObs{.crew = crewOf(a).crew[i]});
    bool link = false, name = false;
    for (const auto& [kind, k] : p.keys) {
      if (docKeys.contains(k)) link = true;
      if (k == id) name = true;
    }
    if (link) linked.push_back(i);
    if (name) named.push_back(i);
  }
  // A document link outranks a name, and several linked members are all returned. Without a link,
  // two members of the same name are refused rather than guessed between; no match at all is an
  // empty success.
  if (!linked.empty()) return linked;
  if (named.size() > 1) return fail("bad_request", "ambiguous");
  return named;
}

// Rank for sorting, the lowest first. An unlisted level, "bad" among them, ranks 0 and leads the
// report.
int levelRank(std::string_view l) {
  if (l == "warn") return 1;
  if (l == "info") return 2;
  if (l == "ok") return 3;
  return 0;
}

// Rank within one level. "conflict" is not listed and so ranks 0, ahead of "bad".
int catRank(std::string_view c) {
  if (c == "bad") return 1;
  if (c == "cert") return 2;
  if (c == "crew") return 3;
  if (c == "survey") return 4;
  return 0;
}

}  // namespace

// Takes a value only if it reads as a date, so empty or unreadable texts can never make a
// conflict. A source that repeats the same value is named once.
void valueGroup::add(std::string_view value, std::string_view src, std::string_view key) {
  if (!isISO(value)) return;
  std::vector<std::string>& labels = vals[std::string(value)];
  if (std::ranges::find(labels, src) == labels.end()) labels.emplace_back(src);
  if (!key.empty()) keys.emplace(key);
}

std::vector<DCValue> valueGroup::values() const {
  std::vector<DCValue> out;
  for (const auto& [v, labels] : vals) {
    DCValue d{.value = v, .sources = labels};
    std::ranges::sort(d.sources);
    out.push_back(std::move(d));
  }
  return out;
}

// The distinct values joined by commas, without their sources. One more source with a known value
// leaves it unchanged, while a new or vanished value changes it and so ends a stored choice.
std::string valueGroup::sig() const {
  std::string out;
  for (const auto& [v, labels] : vals) {
    if (!out.empty()) out += ',';
    out += v;
  }
  return out;
}

std::string dcPerson::name() const { return names.empty() ? std::string() : names.front(); }

// Prefers the name key, else the first key of the person. The id becomes part of the conflict key
// under which choices are stored, so changing how it is picked would orphan the stored choices.
std::string dcPerson::id() const {
  for (const std::string& k : keys)
    if (k.starts_with("n:")) return k;
  return keys.empty() ? std::string() : *keys.begin();
}

// The part between the scheme and the first slash, with a port if there is one. A text without a
// scheme is cut the same way, and an empty one stays empty, for which dcObservations uses the
// source's name.
std::string srcHostOf(std::string_view url) {
  if (url.starts_with("https://")) {
    url.remove_prefix(8);
  } else if (url.starts_with("http://")) {
    url.remove_prefix(7);
  }
  return std::string(url.substr(0, url.find('/')));
}

// Gives the keys an observation can be matched by, at most one of each kind. The prefixes keep a
// passport number from matching a seaman's book of the same number. Empty keys are left out,
// because they would join strangers.
ObsPerson obsPerson(const dcObs& o) {
  ObsPerson p;
  const auto put = [&p](const char* kind, std::string_view prefix, std::string k) {
    if (!k.empty()) p.keys[kind] = std::string(prefix) + k;
  };
  if (o.crew) {
    const CrewMember& m = *o.crew;
    p.name = collapse(m.given + " " + m.family);
    put("n", "n:", nameSetKey(m.family, m.given));
    put("passport", "pp:", docKey(m.docNo));
    put("seamanBook", "sb:", docKey(m.seamanBook));
  } else if (o.doc) {
    const FCrewDoc& d = *o.doc;
    p.name = collapse(d.Person);
    if (p.name.empty()) p.name = collapse(d.Given + " " + d.Family);
    std::string n = nameSetKey(d.Family, d.Given);
    // A document may carry the name in one piece only; the key is then made from that whole text.
    if (n.empty()) n = nameSetKey(d.Person, "");
    put("n", "n:", std::move(n));
    // Other documents' numbers do not identify a person, so such a document joins its holder by
    // name alone.
    if (!d.Number.empty() && d.Doc == "passport") put("passport", "pp:", docKey(d.Number));
    if (!d.Number.empty() && d.Doc == "seamanBook") put("seamanBook", "sb:", docKey(d.Number));
  }
  return p;
}

// Joins observations into persons by any shared key, also through a third one: if A has a name
// key, B a passport key and C both, C merges A and B into one person. The result points into obs,
// so obs must outlive it and must not be resized meanwhile.
std::vector<dcPerson> dcPersons(const std::vector<dcObs>& obs) {
  std::vector<dcPerson> people;
  std::vector<bool> gone;
  std::map<std::string, size_t> byKey;
  for (const dcObs& o : obs) {
    if (!o.crew && !o.doc) continue;
    const ObsPerson p = obsPerson(o);
    if (p.keys.empty()) continue;
    // The first known person found among the keys survives; any further one found is folded into
    // it.
    std::optional<size_t> first;
    for (const auto& [kind, k] : p.keys) {
      auto it = byKey.find(k);
      if (it == byKey.end()) continue;
      const size_t found = it->second;
      if (!first) {
        first = found;
        continue;
      }
      if (found == *first) continue;
      dcPerson& to = people[*first];
      dcPerson& from = people[found];
      for (const std::string& fk : from.keys) {
        to.keys.insert(fk);
        // Every key of the absorbed person must point to the survivor, or a later observation
        // would be added to the emptied slot.
        byKey[fk] = *first;
      }
      to.names.insert(to.names.end(), from.names.begin(), from.names.end());
      to.obs.insert(to.obs.end(), from.obs.begin(), from.obs.end());
      // The slot is emptied and marked, not erased, because byKey holds positions in people and
      // erasing would shift them.
      from = dcPerson{};
      gone[found] = true;
    }
    if (!first) {
      first = people.size();
      people.emplace_back();
      gone.push_back(false);
    }
    dcPerson& who = people[*first];
    for (const auto& [kind, k] : p.keys) {
      who.keys.insert(k);
      byKey[k] = *first;
    }
    if (const std::string n(trimSpace(p.name)); !n.empty()) who.names.push_back(n);
    who.obs.push_back(&o);
  }
  std::vector<dcPerson> out;
  for (size_t i = 0; i < people.size(); ++i)
    if (!gone[i]) out.push_back(std::move(people[i]));
  return out;
}

// Reads the folder files and the crew, certificate and crew document sources. The register itself
// is not among the observations, so a conflict is between files and sources. It locks nothing:
// resolveConflict and dateCheck hold both locks around it.
std::vector<dcObs> dcObservations(const App& a) {
  std::vector<dcObs> out;
  std::set<std::string> fromFiles;
  // Sources that a folder entry already stands for are skipped below, so that their content is not
  // observed twice.
  for (const auto& [key, e] : fst.entries)
    if (!e->srcId.empty()) fromFiles.insert(e->srcId);
  for (const auto& [key, e] : fst.entries) {
    if (e->status == "skip" || e->status == "error") continue;
    const std::string src = e->name();
    for (FCert& c : jsonList<FCert>(e->certs)) out.push_back({.src = src, .key = key, .cert = c});
    for (const CrewMember& m : e->crew) out.push_back({.src = src, .key = key, .crew = m});
    for (FCrewDoc& d : jsonList<FCrewDoc>(e->docs))
      out.push_back({.src = src, .key = key, .doc = d});
  }
  for (const Source& s : sourcesOf(a).sources) {
    if (fromFiles.contains(s.id)) continue;
    if (s.kind != "crew" && s.kind != "certs" && s.kind != "crewdocs") continue;
    const Json* table = srcData(a, s.id);
    if (!table) continue;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    try {
      if (table->contains("headers")) headers = (*table)["headers"].get<std::vector<std::string>>();
      if (table->contains("rows"))
        rows = (*table)["rows"].get<std::vector<std::vector<std::string>>>();
    } catch (const Json::exception&) {
      continue;  // a stored table of another shape contributes nothing
    }
    const std::vector<SrcCol> cols = colsFor(s.cols, headers, s.kind, a.profile.shipSystem);
    // One date order is settled for the whole table before any row is read, so its rows are not
    // read in different orders.
    const std::string order = srcDateOrder(s.kind, cols, rows, s.dateOrder).order;
    std::string src = srcHostOf(s.url);
    if (src.empty()) src = s.name;
    // The prefix marks an observation that comes from a source and not from a folder entry.
    const std::string key = "src:" + s.id;
    if (s.kind == "crew") {
      for (CrewMember& m : crewFromCols(cols, rows, order))
        out.push_back({.src = src, .key = key, .crew = std::move(m)});
    } else if (s.kind == "certs") {
      for (const Cert& c : certsFromCols(cols, rows, order)) {
        // Passes on only what reads as a date. A certificate with an unreadable date is still
        // observed, with that date empty.
        const auto iso = [](const std::string& d) { return isISO(d) ? d : std::string(); };
        out.push_back({.src = src,
                       .key = key,
                       .cert = FCert{.Name = c.name,
                                     .Number = c.number,
                                     .Issuer = c.issuer,
                                     .Issued = iso(c.issued),
                                     .Expires = iso(c.expires),
                                     .Permanent = c.permanent,
                                     .Survey = c.survey}});
      }
    } else {
      for (FCrewDoc& d : crewDocsFromCols(cols, rows, order))
        out.push_back({.src = src, .key = key, .doc = std::move(d)});
    }
  }
  return out;
}

namespace {

// The conflicts of the observations and of the persons made of them (dcPersons(obs)).
std::vector<DCItem> conflictsOf(const std::vector<dcObs>& obs, std::vector<dcPerson> people) {
  std::vector<DCItem> out;
  // Fills in what certificate and crew conflicts have in common and looks up a stored choice. The
  // item's key must be set before the call, since the id, the link and the lookup are made from
  // it.
  const auto finish = [&out](DCItem it, const valueGroup& g) {
    it.id = "x:" + it.key;
    it.cat = "conflict";
    it.level = "bad";
    it.values = g.values();
    it.keys.assign(g.keys.begin(), g.keys.end());
    it.valSig = g.sig();
    std::vector<std::string> files;
    for (const auto& [v, labels] : g.vals) files.insert(files.end(), labels.begin(), labels.end());
    it.files = uniqSorted(std::move(files));
    it.href = it.key.starts_with("crew:") ? "#/crew" : "#/certs";
    if (auto r = fst.dc.resolved.find(it.key); r != fst.dc.resolved.end() && !r->second.empty()) {
      // A choice is stored as value@signature. "2027-05-01@2027-05-01,2028-05-01" counts while
      // exactly those two dates are found; a third date changes the signature, and the conflict is
      // open again at level "bad".
      const size_t at = r->second.rfind('@');
      if (at != std::string::npos && r->second.substr(at + 1) == it.valSig) {
        it.resolved = r->second.substr(0, at);
        it.level = "ok";
      }
    }
    out.push_back(std::move(it));
  };

  struct CertGroup {
    std::string title, sub;
    valueGroup g;
  };
  std::map<std::string, CertGroup> certs;
  for (const dcObs& o : obs) {
    if (!o.cert) continue;
    const std::string nk = docKey(o.cert->Number);
    // Without a number there is nothing to tell that two certificates are the same one, so it is
    // left out of the comparison.
    if (nk.empty()) continue;
    auto [it, fresh] = certs.try_emplace(nk);
    // The title and number shown are those of the first observation; later ones add only their
    // dates.
    if (fresh) it->second.title = o.cert->Name, it->second.sub = o.cert->Number;
    it->second.g.add(o.cert->Expires, o.src, o.key);
  }
  for (const auto& [nk, cg] : certs) {
    if (cg.g.vals.size() < 2) continue;
    finish(DCItem{.title = cg.title,
                  .sub = cg.sub,
                  .msg = {"Один номер сертификата — разные сроки действия в источниках",
                          "Same certificate number, different expiry dates in the sources"},
                  .field = "expires",
                  .key = "cert:" + nk + "|expires"},
           cg.g);
  }

  // Conflicts come out in the order of the persons' ids instead of the order of reading. Moving
  // the persons is harmless to their observation pointers, which lead into obs.
  std::ranges::stable_sort(people, {}, [](const dcPerson& p) { return p.id(); });
  for (const dcPerson& p : people) {
    struct Group {
      std::string sub;
      valueGroup g;
    };
    std::map<std::string, Group> groups;
    const auto add = [&groups](const std::string& name, std::string_view sub, std::string_view v,
                               const dcObs& o) {
      auto [it, fresh] = groups.try_emplace(name);
      if (fresh) it->second.sub = std::string(sub);
      it->second.g.add(v, o.src, o.key);
    };
    for (const dcObs* o : p.obs) {
      if (o->crew) {
        add("passport", "", o->crew->docExp, *o);
        add("seamanBook", "", o->crew->sbExp, *o);
        add("coc", "", o->crew->cocExp, *o);
        add("dob", "", o->crew->dob, *o);
      } else if (o->doc) {
        const FCrewDoc& d = *o->doc;
        std::string g = d.Doc.empty() ? "other" : d.Doc;
        // A person may hold several visas or other papers with different expiries, so these are
        // compared only under the same title. The remaining kinds have one group each.
        if (g == "other" || g == "visa") g += ":" + keyNorm(d.Title);
        add(g, d.Title, d.Expiry, *o);
        // Birth dates from documents share a group with those of crew lists, so the two are
        // compared with each other.
        add("dob", d.Title, d.DOB, *o);
      }
    }
    const std::string id = p.id();
    const std::vector<std::string> pkeys(p.keys.begin(), p.keys.end());
    for (const auto& [g, grp] : groups) {
      if (grp.g.vals.size() < 2) continue;
      DCItem it{.title = p.name(), .key = "crew:" + id + "|" + g, .persons = pkeys};
      if (g == "dob") {
        it.doc = "dob";
        it.field = "dob";
        it.msg = {"Один человек — разные даты рождения в источниках",
                  "Same person, different dates of birth in the sources"};
      } else {
        // Drops the title part of the group: a group "visa:x" gives the document kind "visa".
        it.doc = g.substr(0, g.find(':'));
        it.sub = grp.sub;
        it.field = "expiry";
        it.msg = {
            "Один человек — разные сроки документа «" + docLabel(it.doc, it.sub, "ru") +
                "» в источниках",
            "Same person, different " + docLabel(it.doc, it.sub, "en") + " expiry in the sources"};
      }
      finish(std::move(it), grp.g);
    }
  }
  return out;
}

}  // namespace

std::vector<DCItem> dcConflicts(const App&, const std::vector<dcObs>& obs) {
  return conflictsOf(obs, dcPersons(obs));
}

// Writes the value into the register entries the conflict stands for and saves only if something
// changed, so repeating it costs no write. The value is not checked here; resolveConflict has
// compared it with the conflict's values beforehand.
Status applyResolution(App& a, const DCItem& conflict, std::string_view value) {
  const std::string& key = conflict.key;
  if (key.starts_with("cert:")) {
    std::string nk = key.substr(5);
    // Eight is the length of "|expires"; what remains is the number key, to be compared with
    // docKey of each register number.
    if (nk.ends_with("|expires")) nk.resize(nk.size() - 8);
    bool changed = false;
    for (Cert& c : crewOf(a).certs) {
      if (c.number.empty() || docKey(c.number) != nk || c.expires == value) continue;
      c.expires = std::string(value);
      // The certificate now has a date, so the marks for no date and for permanent, and the raw
      // text of an unreadable expiry, must go with the old value.
      c.noDate = c.permanent = false;
      c.expRaw.clear();
      c.updated = now();
      changed = true;
    }
    if (changed) return a.save("certs.json");
    return {};
  }
  if (!key.starts_with("crew:")) return {};
  const auto idGroup = crewKey(key);
  if (!idGroup) return {};
  // The title part after a colon is cut off before the lookup. For a kind without a register field
  // the choice lives only in the stored resolutions.
  const auto field = crewField(idGroup->second.substr(0, idGroup->second.find(':')));
  if (!field) return {};
  auto targets = crewTargets(a, conflict, idGroup->first);
  if (!targets) return std::unexpected(targets.error());
  bool changed = false;
  for (size_t i : *targets) {
    std::string& v = crewOf(a).crew[i].*field;
    if (v == value) continue;
    v = std::string(value);
    changed = true;
  }
  if (changed) return a.save("crew.json");
  return {};
}

// Writes the stored choices into the register again, for conflicts whose set of values is still
// the one chosen from. It takes no lock, although it reads and changes what fst.mu and the App's
// mu guard elsewhere.
Status reapplyResolutions(App& a) {
  Status first;
  for (const DCItem& c : dcConflicts(a, dcObservations(a))) {
    if (c.resolved.empty()) continue;
    Status st = applyResolution(a, c, c.resolved);
    // An ambiguous person is passed over silently. Any other failure is kept, the first one only,
    // and the remaining conflicts are still tried.
    if (!st && st.error().code != "bad_request" && first) first = st;
  }
  return first;
}

// Stores a choice and applies it. The conflicts are worked out afresh under both locks, so a key
// that no longer exists gives dc_gone, and a value that none of the sources holds is refused.
Status resolveConflict(App& a, std::string_view key, std::string_view value) {
  std::lock_guard folders(fst.mu);
  fload();
  std::lock_guard lock(a.mu);
  const std::vector<DCItem> all = dcConflicts(a, dcObservations(a));
  auto it = std::ranges::find(all, key, &DCItem::key);
  if (key.empty() || it == all.end()) return fail("dc_gone");
  if (std::ranges::find(it->values, value, &DCValue::value) == it->values.end())
    return fail("bad_request", "value");
  if (it->key.starts_with("crew:")) {
    // An ambiguous person takes no choice at all.
    if (const auto idGroup = crewKey(it->key)) {
      // Checked before the choice is stored; applyResolution would find the same fault only after
      // that.
      if (auto t = crewTargets(a, *it, idGroup->first); !t) return std::unexpected(t.error());
    }
  }
  // The signature is stored with the value so that conflictsOf can tell whether the choice still
  // fits what is found.
  fst.dc.resolved[it->key] = std::string(value) + "@" + it->valSig;
  const Status saved = fsave({kDateCheckFile});
  // Runs even if the choice could not be saved. When both fail, the error of saving the choice is
  // the one returned.
  const Status applied = applyResolution(a, *it, value);
  if (!saved) return saved;
  return applied;
}

// Builds the whole report. The caller holds fst.mu and the App's mu and has loaded the folder
// state, as dateCheck does. The order of the parts matters: file faults are gathered first, the
// register's findings mark those they tell, and the folder part at the end reports what is left.
DCReport dateCheckLocked(App& a) {
  const Time nw = now();
  const Time ref = clockToday(nw);
  DCReport r{.at = nw,
             .vessel = a.profile.VesselFull(),
             .imo = a.profile.imo,
             .portDays = fst.dc.portDays,
             .folders = int(fst.folders.size()),
             .files = int(fst.entries.size()),
             .certs = int(crewOf(a).certs.size()),
             .crew = int(crewOf(a).crew.size())};
  const std::optional<PortCall> next = nextPortCall(a, nw);
  if (next) {
    r.port = next->port;
    r.eta = next->eta;
    r.portTz = next->tz;
  }
  const int pd = fst.dc.portDays;
  std::vector<DCItem>& items = r.items;
  const std::vector<dcObs> obs = dcObservations(a);

  // Matches a file's certificate with the register's by number, or by name if there is no number.
  // The "n:" prefix marks a key made from a name.
  const auto certKey = [](std::string_view number, std::string_view name) {
    std::string k = docKey(number);
    return k.empty() ? "n:" + keyNorm(name) : k;
  };
  // The date faults of the folder files' certificates by certificate key: each fault gives one
  // finding, the register's copy of the certificate naming the files too.
  struct FileFault {
    std::vector<std::string> files, keys;  // of every fault
    std::vector<std::string> invFiles, invKeys;  // of expiries before the issue
    std::vector<std::string> texts;              // impossible date texts
    bool told = false;  // by the register's finding
  };
  std::map<std::string, FileFault> faults;
  for (const auto& [key, e] : fst.entries) {
    if (e->status == "skip" || e->status == "error") continue;
    for (const FCert& c : jsonList<FCert>(e->certs)) {
      // Dates are compared as text, which gives the order in time for year-month-day: "2026-12-31"
      // is less than "2027-01-01".
      const bool inv = !c.Issued.empty() && !c.Expires.empty() && c.Expires < c.Issued;
      if (!inv && c.Bad.empty()) continue;
      FileFault& f = faults[certKey(c.Number, c.Name)];
      f.files.push_back(e->name());
      f.keys.push_back(key);
      if (inv) f.invFiles.push_back(e->name()), f.invKeys.push_back(key);
      f.texts.insert(f.texts.end(), c.Bad.begin(), c.Bad.end());
    }
  }
  // The register and the faulty files in one sorted list, for the brackets at the end of a
  // message. A null fault gives the register alone.
  const auto sources = [](const FileFault* f, std::string_view lang) {
    std::vector<std::string> names = {lang == "ru" ? "реестр" : "register"};
    if (f) names.insert(names.end(), f->files.begin(), f->files.end());
    return join(uniqSorted(std::move(names)), ", ");
  };

  std::map<std::string, std::string> annivs;
  std::map<std::string, std::vector<std::string>> endorsed;
  for (const dcObs& o : obs) {
    if (!o.cert) continue;
    const std::string k = certKey(o.cert->Number, o.cert->Name);
    // The last observed anniversary wins, while the endorsements below are collected from all
    // observations of the certificate.
    if (!o.cert->Anniv.empty()) annivs[k] = o.cert->Anniv;
    auto& e = endorsed[k];
    e.insert(e.end(), o.cert->Endorsed.begin(), o.cert->Endorsed.end());
  }

  // The register's certificates.
  for (const Cert& c : crewOf(a).certs) {
    DCItem base{.title = c.name, .sub = c.number, .href = "#/certs"};
    if (!c.expires.empty() && !isISO(c.expires)) {
      DCItem it = base;
      it.id = "bc:" + c.id, it.cat = "bad", it.level = "bad";
      it.msg = {"Дата окончания не читается как дата: «" + c.expires + "»",
                "The expiry date is not a valid date: “" + c.expires + "”"};
      items.push_back(std::move(it));
      // An expiry that does not read can be neither graded nor compared with the issue date, so
      // the certificate gets this one finding.
      continue;
    }
    const std::string state = expiryState(c);
    FileFault* fault = nullptr;
    if (auto f = faults.find(certKey(c.number, c.name)); f != faults.end()) fault = &f->second;
    if (state == "nodate" && c.expRaw.empty() && fault && !fault->texts.empty()) {
      // Its file's expiry was an impossible date: the file's finding, naming the register.
      DCItem it = base;
      const std::string texts = join(uniqSorted(fault->texts), ", ");
      it.id = "bc:" + c.id, it.cat = "bad", it.level = "bad";
      it.files = uniqSorted(fault->files), it.keys = uniqSorted(fault->keys);
      it.msg = {"Дата в файле невозможна: «" + texts + "» — нет даты окончания (" +
                    sources(fault, "ru") + ")",
                "Impossible date in the file: “" + texts + "” — no expiry date (" +
                    sources(fault, "en") + ")"};
      // Makes the folder part skip this certificate, so the same impossible date is not reported a
      // second time under the file.
      fault->told = true;
      items.push_back(std::move(it));
      continue;
    }
    if (state == "nodate") {
      DCItem it = base;
      it.cat = "cert", it.level = "warn";
      // A raw text that did not read is quoted and takes the id prefix "bc:"; a date that is
      // simply absent takes "cn:".
      if (!c.expRaw.empty()) {
        it.id = "bc:" + c.id;
        it.msg = {"Дата окончания не читается как дата: «" + c.expRaw + "» — проверьте",
                  "The expiry date is not a valid date: “" + c.expRaw + "” — check"};
      } else {
        it.id = "cn:" + c.id;
        it.msg = {"Нет даты окончания — проверьте (бессрочным не считаю)",
                  "No expiry date — check (not treated as permanent)"};
      }
      items.push_back(std::move(it));
      continue;
    }
    if (state == "unlimited") continue;
    // Both dates are needed: a missing or unreadable issue date proves nothing about the expiry.
    const bool inverted = !c.issued.empty() && isISO(c.issued) && c.issued > c.expires;
    if (inverted) {
      // One finding for the fault, wherever it is written; its expiry is in doubt, so it makes
      // no expiry finding of its own.
      DCItem it = base;
      it.id = "bo:" + c.id, it.cat = "bad", it.level = "bad", it.date = c.expires;
      it.days = daysFrom(c.expires, ref);
      std::string ru = fmt::format("Срок действия ({}) раньше даты выдачи ({})",
                                   dmy(c.expires, "ru"), dmy(c.issued, "ru")),
                  en = fmt::format("Expiry date ({}) is earlier than the issue date ({})",
                                   dmy(c.expires, "en"), dmy(c.issued, "en"));
      // The files are named only if one of them has the inversion too; otherwise the fault is the
      // register's own.
      if (fault && !fault->invKeys.empty()) {
        ru += " (" + sources(fault, "ru") + ")";
        en += " (" + sources(fault, "en") + ")";
        it.files = uniqSorted(fault->files), it.keys = uniqSorted(fault->keys);
        fault->told = true;
      }
      it.msg = {std::move(ru), std::move(en)};
      items.push_back(std::move(it));
    }
    // An inverted certificate gets no expiry finding but still goes on to the survey check below.
    // Level "info" is left out of the report.
    if (const ExpiryGrade g = expiryReasons(c.expires, ref, next, pd);
        !inverted && g.ok && g.level != "info") {
      DCItem it = base;
      it.id = "c:" + c.id, it.cat = "cert", it.level = g.level, it.date = c.expires;
      it.days = g.days;
      it.msg = {capFirst(join(g.ru, "; ")), capFirst(join(g.en, "; "))};
      items.push_back(std::move(it));
    }
    const std::string ck = certKey(c.number, c.name);
    std::string anniv;
    if (auto an = annivs.find(ck); an != annivs.end()) anniv = an->second;
    std::array<std::string, 2> win;
    const std::vector<fDate> sd = findDates(c.survey, "");
    // Two readable dates in the survey text are taken as the window. A single one serves as the
    // anniversary, and only if the observations gave none.
    if (sd.size() >= 2 && !sd[0].Bad && !sd[1].Bad) {
      win = {sd[0].ISO, sd[1].ISO};
    } else if (sd.size() == 1 && !sd[0].Bad && anniv.empty()) {
      anniv = sd[0].ISO;
    }
    static const std::vector<std::string> kNone;
    auto en = endorsed.find(ck);
    // surveyItem may find nothing to report. Without endorsements it gets a shared empty list,
    // static so that the reference stays valid.
    if (auto s = surveyItem(c, anniv, en == endorsed.end() ? kNone : en->second, ref, next, win))
      items.push_back(std::move(*s));
  }

  // The register's crew.
  for (const CrewMember& m : crewOf(a).crew) {
    const std::string person(trimSpace(m.given + " " + m.family));
    if (!m.dob.empty()) {
      DCItem it{.id = "bd:" + m.id,
                .cat = "bad",
                .level = "bad",
                .title = person,
                .doc = "dob",
                .href = "#/crew"};
      if (const std::optional<Time> b = parseYMD(m.dob); !b) {
        it.msg = {"Дата рождения не читается: «" + m.dob + "»",
                  "The date of birth is not a valid date: “" + m.dob + "”"};
        items.push_back(std::move(it));
      } else if (ref < *b || b->civil().year < 1920 ||
                 std::chrono::duration<double, std::ratio<86400>>(ref.sub(*b)).count() / 365 < 15) {
        // Reached for a birth date after today, before 1920 or less than 15 years back. A year
        // counts as 365 days, so the limit is 5475 days, a few days short of the fifteenth
        // birthday.
        it.date = m.dob;
        it.msg = {"Невозможная дата рождения: " + dmy(m.dob, "ru"),
                  "Impossible date of birth: " + dmy(m.dob, "en")};
        items.push_back(std::move(it));
      }
    }
    const std::tuple<const char*, const std::string*, const std::string*> docs[] = {
        {"passport", &m.docNo, &m.docExp},
        {"seamanBook", &m.seamanBook, &m.sbExp},
        {"coc", &m.coc, &m.cocExp}};
    for (const auto& [kind, num, exp] : docs) {
      // A register document without an expiry gives no finding here, unlike a certificate without
      // one.
      if (exp->empty()) continue;
      const std::string ru = docLabel(kind, "", "ru"), en = docLabel(kind, "", "en");
      DCItem it{.title = person, .sub = *num, .doc = kind, .href = "#/crew"};
      if (!isISO(*exp)) {
        it.id = fmt::format("bm:{}:{}", m.id, kind), it.cat = "bad", it.level = "bad";
        it.msg = {ru + ": срок не читается как дата — «" + *exp + "»",
                  en + ": the expiry is not a valid date — “" + *exp + "”"};
        items.push_back(std::move(it));
        continue;
      }
      const ExpiryGrade g = expiryReasons(*exp, ref, next, pd);
      if (!g.ok || g.level == "info") continue;
      it.id = fmt::format("m:{}:{}", m.id, kind), it.cat = "crew", it.level = g.level;
      it.date = *exp;
      it.days = g.days;
      it.msg = {ru + ": " + join(g.ru, "; "), en + ": " + join(g.en, "; ")};
      items.push_back(std::move(it));
    }
  }

  // Crew documents of the files and sources, gathered per person.
  struct docAgg {
    // One document of one person, with the files and sources that show it.
    std::string title, sub, doc, num, exp, docTitle;
    std::vector<std::string> keys, files;
  };
  std::map<std::string, docAgg> dated, undated;
  // Adds an observation to the document under key k. The first one sets the title, number and
  // labels; later ones add only where it was seen. The returned pointer stays valid, as a map does
  // not move its elements when it grows.
  const auto join_ = [](std::map<std::string, docAgg>& m, const std::string& k, const dcPerson& p,
                        const dcObs& o, const std::string& kind) {
    const FCrewDoc& d = *o.doc;
    auto [it, fresh] = m.try_emplace(k);
    docAgg& g = it->second;
    if (fresh) {
      g.title = p.name();
      g.sub = d.Title.empty() ? enLabel(kind) : d.Title;
      g.doc = kind;
      g.num = d.Number;
      g.docTitle = d.Title;
    }
    g.keys.push_back(o.key);
    g.files.push_back(o.src);
    return &g;
  };
  std::vector<dcPerson> people = dcPersons(obs);
  for (const dcPerson& p : people) {
    const std::string id = p.id();
    // Signatures of the person's documents that have an expiry somewhere. They are gathered in a
    // full pass before the undated ones are looked at, so the order of the files does not matter.
    std::set<std::string> sigs;
    const auto kindOf = [](const FCrewDoc& d) {
      return d.Doc.empty() ? std::string("other") : d.Doc;
    };
    const auto sigOf = [&kindOf](const FCrewDoc& d) {
      return kindOf(d) + ":" + docKey(d.Number) + ":" + keyNorm(d.Title);
    };
    for (const dcObs* o : p.obs) {
      if (!o->doc || o->doc->Expiry.empty()) continue;
      const FCrewDoc& d = *o->doc;
      sigs.insert(sigOf(d));
      const std::string kind = kindOf(d);
      // These three are graded from the register above, so their dates in files count here only
      // for conflicts. Their signatures are already noted, which still silences undated copies.
      if (kind == "passport" || kind == "seamanBook" || kind == "coc") continue;
      docAgg* g = join_(dated, id + "|" + kind + ":" + docKey(d.Number), p, *o, kind);
      // The latest expiry seen for the document counts, so an old scan beside a renewed one raises
      // no alarm.
      if (g->exp.empty() || g->exp < d.Expiry) g->exp = d.Expiry;
    }
    for (const dcObs* o : p.obs) {
      if (!o->doc || !o->doc->NoDate || !o->doc->Expiry.empty()) continue;
      const std::string sig = sigOf(*o->doc);
      // Another copy of the same kind, number and title has the date, so this one is not reported
      // as lacking it.
      if (sigs.contains(sig)) continue;
      join_(undated, id + "|" + sig, p, *o, kindOf(*o->doc));
    }
  }
  for (const auto& [k, g] : undated) {
    items.push_back(DCItem{.id = "dn:" + k,
                           .cat = "crew",
                           .level = "warn",
                           .title = g.title,
                           .sub = g.sub,
                           .doc = g.doc,
                           .msg = {docLabel(g.doc, g.docTitle, "ru") +
                                       ": нет даты окончания — проверьте (бессрочным не считаю)",
                                   docLabel(g.doc, g.docTitle, "en") +
                                       ": no expiry date — check (not treated as permanent)"},
                           .files = uniqSorted(g.files),
                           .href = "#/crew",
                           .keys = uniqSorted(g.keys)});
  }
  for (const auto& [k, g] : dated) {
    const ExpiryGrade e = expiryReasons(g.exp, ref, next, pd);
    if (!e.ok || e.level == "info") continue;
    items.push_back(DCItem{.id = "d:" + k,
                           .cat = "crew",
                           .level = e.level,
                           .title = g.title,
                           .sub = g.sub,
                           .doc = g.doc,
                           .date = g.exp,
                           .days = e.days,
                           .msg = {docLabel(g.doc, g.docTitle, "ru") + ": " + join(e.ru, "; "),
                                   docLabel(g.doc, g.docTitle, "en") + ": " + join(e.en, "; ")},
                           .files = uniqSorted(g.files),
                           .href = "#/crew",
                           .keys = uniqSorted(g.keys)});
  }

  // The persons are handed over here and must not be used afterwards. Resolved conflicts are
  // listed as well, at level "ok".
  for (DCItem& c : conflictsOf(obs, std::move(people))) items.push_back(std::move(c));

  // Impossible and inverted dates of the folder files.
  for (const auto& [key, e] : fst.entries) {
    if (e->status == "skip" || e->status == "error") continue;
    const std::string name = e->name();
    std::vector<std::string> bad = e->bad;
    const DCItem base{.cat = "bad", .level = "bad", .files = {name}, .keys = {key}};
    std::set<std::string> told;  // texts the register's findings name
    for (const FCert& c : jsonList<FCert>(e->certs)) {
      auto f = faults.find(certKey(c.Number, c.Name));
      if (f != faults.end() && f->second.told) {
        // The file's own list may hold the same impossible text, so it is remembered and dropped
        // when the texts are put together below.
        told.insert(c.Bad.begin(), c.Bad.end());
        continue;
      }
      bad.insert(bad.end(), c.Bad.begin(), c.Bad.end());
      if (c.Issued.empty() || c.Expires.empty() || !(c.Expires < c.Issued)) continue;
      // Several files may hold the same inverted certificate; the first one makes the finding and
      // names them all. front() has an element here, because this certificate was entered in
      // invKeys when the faults were gathered.
      if (f == faults.end() || f->second.invKeys.front() != key) continue;  // told with the first
      const FileFault& ff = f->second;
      DCItem it = base;
      const std::string in = join(uniqSorted(ff.invFiles), ", ");
      it.id = "bf:" + key + ":" + c.Number, it.title = c.Name, it.sub = c.Number;
      it.files = uniqSorted(ff.invFiles), it.keys = uniqSorted(ff.invKeys);
      it.msg = {fmt::format("Срок действия ({}) раньше даты выдачи ({}) в файле {}",
                            dmy(c.Expires, "ru"), dmy(c.Issued, "ru"), in),
                fmt::format("Expiry date ({}) is earlier than the issue date ({}) in {}",
                            dmy(c.Expires, "en"), dmy(c.Issued, "en"), in)};
      items.push_back(std::move(it));
    }
    for (const FCrewDoc& d : jsonList<FCrewDoc>(e->docs)) {
      // Crew documents have no register finding to merge with, so each file reports its own.
      bad.insert(bad.end(), d.Bad.begin(), d.Bad.end());
      if (d.Issued.empty() || d.Expiry.empty() || !(d.Expiry < d.Issued)) continue;
      DCItem it = base;
      it.id = "bf:" + key + ":" + d.Person + d.Doc, it.title = d.Person, it.sub = enLabel(d.Doc);
      it.msg = {
          fmt::format("{}: срок ({}) раньше даты выдачи ({}) в файле {}", docLabel(d.Doc, "", "ru"),
                      dmy(d.Expiry, "ru"), dmy(d.Issued, "ru"), name),
          fmt::format("{}: expiry ({}) is earlier than the issue date ({}) in {}", enLabel(d.Doc),
                      dmy(d.Expiry, "en"), dmy(d.Issued, "en"), name)};
      items.push_back(std::move(it));
    }
    // Repeats removed, the first order kept.
    std::vector<std::string> texts;
    // Runs after the certificates and documents of the file, when told is complete. The remaining
    // texts make one finding for the file.
    for (std::string& b : bad)
      if (!b.empty() && !told.contains(b) && std::ranges::find(texts, b) == texts.end())
        texts.push_back(std::move(b));
    if (texts.empty()) continue;
    DCItem it = base;
    it.id = "bx:" + key, it.title = name;
    it.msg = {"Невозможные даты в файле: " + join(texts, ", ") +
                  " — исправьте в файле или введите верные",
              "Impossible dates in the file: " + join(texts, ", ") +
                  " — correct the file or enter the right dates"};
    items.push_back(std::move(it));
  }

  // Worst level first, then category, then fewer days. A finding without days counts as 1073741824
  // and so follows the dated ones of its level and category; equal ones keep the order in which
  // they were added.
  std::ranges::stable_sort(items, {}, [](const DCItem& d) {
    return std::tuple{levelRank(d.level), catRank(d.cat), d.days.value_or(1 << 30)};
  });
  for (const DCItem& d : items) {
    if (d.level != "ok") r.counts[d.level]++;
    // Open conflicts and surveys are counted under their category in addition to their level, so
    // an open conflict adds one to "bad" and one to "conflict". A resolved conflict adds to
    // neither.
    if ((d.cat == "conflict" && d.level != "ok") || d.cat == "survey") r.counts[d.cat]++;
  }
  return r;
}

// Takes the locks in the same order as resolveConflict, which keeps the two from blocking each
// other, and loads the folder state before the App is locked.
DCReport dateCheck(App& a) {
  std::lock_guard folders(fst.mu);
  fload();
  std::lock_guard lock(a.mu);
  return dateCheckLocked(a);
}

}  // namespace brinmar
