/*
 * Works out what the pending files of the ship folders would change in the crew list, the
 * certificates and the imported tables, and writes those changes on an apply. Both folderPreview
 * and folderApply first read the table files without a lock, then take fst.mu, call fload, take
 * App::mu and run previewLocked, which differs between them by its apply flag. Crew and
 * certificate rows are first merged among the selected files and then into the register, crew
 * documents are laid over that result, tables go through srcApply, and the date check runs last.
 * folderApply then marks the entries, saves the index and fills the forms once both locks are
 * released.
 */
#include "folders/folder_apply.h"

#include <algorithm>
#include <filesystem>

#include "core/clock.h"
#include "core/routes.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "folders/datecheck.h"
#include "folders/folder_docx.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "reports/xlsx.h"
#include "sources/sources.h"
#include "sources/src_apply.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// Elements are converted one by one, so a broken one costs only itself. A value that is not an
// array gives an empty list, and callers can use the size as the number of readable elements.
template <typename T>
std::vector<T> listOf(const Json& j) {
  std::vector<T> out;
  if (!j.is_array()) return out;
  for (const Json& x : j) {
    try {
      out.push_back(x.get<T>());
    } catch (const Json::exception&) {  // a damaged element is left out
    }
  }
  return out;
}

// A day counts only when aiDate gives back exactly the same text; a string that aiDate would
// rewrite is refused, not converted.
bool isoDay(std::string_view s) { return !s.empty() && aiDate(s) == s; }

// A row whose dates the preview reports as errors ("bad"): it is held back from the apply.
bool datesBad(const std::vector<std::string>& bad, std::string_view issued,
              std::string_view expires) {
  // The dates are compared as text, which orders them rightly only in YYYY-MM-DD form:
  // "2024-05-09" < "2025-05-10" holds the row back. Equal days pass, and with either date empty
  // only `bad` decides.
  return !bad.empty() || (!issued.empty() && !expires.empty() && expires < issued);
}

// A table of planned maintenance, requisitions or defects: imported as a source.
bool tableImport(const FEntry& e) {
  // Entries of the three excluded kinds may carry a table too, but their rows reach the registers
  // through combined() and docChanges(), so importing them here would take them twice.
  return e.table && e.kind != "crew" && e.kind != "certs" && e.kind != "crewdocs";
}

// The pointer goes into fst.folders: use it only while fst.mu is held and the list is not changed.
// Null means that no folder has this id.
const ShipFolder* folderOf(std::string_view id) {
  for (const ShipFolder& f : fst.folders)
    if (f.id == id) return &f;
  return nullptr;
}

// A table file read before the locks, with the entry's SHA-256 it was checked against.
struct PreRead {
  std::string sha;
  Result<srcTable> table;
};
using PreReads = std::map<std::string, PreRead>;

// Copies what the table imports need under fst.mu, then reads and hashes without a lock.
PreReads readTables(std::string_view folder, const KeySet& keys) {
  // Entries and folders are copied whole, because another thread may change or drop them once the
  // lock is released.
  std::vector<std::pair<FEntry, ShipFolder>> todo;
  {
    std::lock_guard lock(fst.mu);
    fload();
    for (const auto& e : pendingEntries(folder, keys)) {
      if (!tableImport(*e)) continue;
      // An entry whose folder is gone is not read at all; previewLocked gives it "folder_gone"
      // before it looks for a read table.
      if (const ShipFolder* f = folderOf(e->folder)) todo.emplace_back(*e, *f);
    }
  }
  PreReads out;
  // A failed read is kept as the Result's error, so one bad file shows up in its own row and does
  // not stop the others.
  for (const auto& [e, f] : todo) out.emplace(e.key, PreRead{e.sha, folderTable(e, f)});
  return out;
}

// The certificate's file reference: relative to the data folder when the file lies in it
// (the register's references are), else none.
std::string dataRel(const fs::path& abs) {
  const std::string data = dataDir();
  if (!within(abs.string(), data)) return "";
  return abs.lexically_relative(data).generic_string();
}

// Folds the selected files into one crew list and one certificate list, in the order of `pend`, so
// a newer file is merged over an older one. The inner diffs are dropped: the counts shown come
// from the later merge with the register, where a person found in two files is one row.
void combined(const std::vector<std::shared_ptr<FEntry>>& pend, std::vector<CrewMember>& crewIn,
              std::vector<Cert>& certsIn) {
  for (const auto& e : pend) {
    if (e->crew.empty()) continue;
    SrcDiff inner;
    crewIn = mergeCrew(crewIn, e->crew, false, inner);
  }
  for (const auto& e : pend) {
    std::vector<Cert> certs;
    const ShipFolder* f = folderOf(e->folder);
    for (const FCert& fc : listOf<FCert>(e->certs)) {
      // A certificate without a name or with date errors is skipped alone; the others of the same
      // file still go in.
      if (fc.Name.empty() || datesBad(fc.Bad, fc.Issued, fc.Expires)) continue;
      Cert c = fcertToCert(fc);
      if (f) c.fileRel = dataRel(fs::path(f->path) / fs::path(e->rel));
      c.fileName = e->name();
      certs.push_back(std::move(c));
    }
    if (certs.empty()) continue;
    SrcDiff inner;
    certsIn = mergeCerts(certsIn, certs, false, inner);
  }
}

// Matches each crew document to a person in `crew` and lists the expiries that differ. Only with
// `apply` is `crew` changed, so a second document of the same person is then compared with the
// first one's expiry, while a preview compares both with the same value.
std::vector<FDocChange> docChanges(const std::vector<std::shared_ptr<FEntry>>& pend,
                                   std::vector<CrewMember>& crew, bool apply) {
  std::vector<FDocChange> out;
  const std::vector<std::string> keys = crewNameKeys(crew);  // changes leave the names alone
  for (const auto& e : pend) {
    for (const FCrewDoc& d : listOf<FCrewDoc>(e->docs)) {
      if (d.Expiry.empty() || datesBad(d.Bad, d.Issued, d.Expiry)) continue;
      const int i = matchDocPerson(d, crew, keys);
      if (i < 0) continue;
      CrewMember& m = crew[size_t(i)];
      // These point into the matched member, so one piece of code below serves the three document
      // kinds. They hold because `crew` is not resized in the loop.
      std::string *number = nullptr, *expiry = nullptr;
      if (d.Doc == "passport") {
        number = &m.docNo, expiry = &m.docExp;
      } else if (d.Doc == "seamanBook") {
        number = &m.seamanBook, expiry = &m.sbExp;
      } else if (d.Doc == "coc") {
        number = &m.coc, expiry = &m.cocExp;
      } else {
        continue;
      }
      // Two known numbers that differ mean another document, so its expiry is not taken:
      // "X9999999" leaves "P1234567" alone, while "P 1234567" has the same docKey and passes. If
      // either number is missing there is nothing to compare.
      if (!d.Number.empty() && !number->empty() && docKey(d.Number) != docKey(*number)) continue;
      if (*expiry == d.Expiry) continue;
      out.push_back(FDocChange{.person = std::string(trimSpace(m.given + " " + m.family)),
                               .doc = d.Doc,
                               .from = *expiry,
                               .to = d.Expiry,
                               .file = e->name()});
      if (!apply) continue;
      *expiry = d.Expiry;
      // A number already in the register is never overwritten here; only an empty one is filled.
      if (number->empty() && !d.Number.empty()) *number = std::string(trimSpace(d.Number));
    }
  }
  return out;
}

// Failures of a table import after which its file stays "pending".
bool unread(std::string_view err) {
  // The other errors, such as "folder_changed" and "folder_gone", are not in this list, so
  // folderApply marks those entries "done".
  return err == "read_fail" || err == "table_bad" || err == "docx_bad" || err == "write_fail";
}

// The caller holds fst.mu (loaded) and then a.mu. `failed` gets the keys of unread tables. With
// `apply`, a failed save of crew.json or certs.json ("write_fail") ends it with that register as
// it was (crew saved before certs fail stays: it is on disk).
Result<FPreview> previewLocked(RouteCtx& s, std::string_view folder, const KeySet& keys, bool apply,
                               const PreReads& pre, std::set<std::string>* failed) {
  App& a = s.a;
  FPreview p;
  const std::vector<std::shared_ptr<FEntry>> pend = pendingEntries(folder, keys);
  for (const auto& e : pend) p.files.push_back(fileOut(*e));
  // Counted over the folder, whatever `keys` selects, so the number can exceed the files listed.
  for (const auto& [key, e] : fst.entries)
    if (e && e->status == "needs" && (folder.empty() || e->folder == folder)) ++p.needs;

  std::vector<CrewMember> crewIn;
  std::vector<Cert> certsIn;
  combined(pend, crewIn, certsIn);
  // All merging is done on this copy; the register itself changes only in the exchange below,
  // which a preview does not reach.
  std::vector<CrewMember> crew = crewOf(a).crew;
  if (!crewIn.empty()) {
    SrcDiff d;
    crew = mergeCrew(crew, crewIn, false, d);
    p.crew = std::move(d);
  }
  // Runs after the crew lists are merged, so a document wins over a list, and `from` is the merged
  // value: with 2026-05-01 in the register, 2029-01-01 in a list and 2031-01-01 on a scan, the
  // change reads 2029-01-01 to 2031-01-01.
  p.docs = docChanges(pend, crew, apply);
  if (apply && (!crewIn.empty() || !p.docs.empty())) {
    // The save takes the register from memory, so the new list goes in first and the old one is
    // kept to be put back if the save fails.
    std::vector<CrewMember> before = std::exchange(crewOf(a).crew, std::move(crew));
    if (auto st = a.save("crew.json"); !st) {
      crewOf(a).crew = std::move(before);
      return std::unexpected(st.error());
    }
  }
  if (!certsIn.empty()) {
    SrcDiff d;
    std::vector<Cert> merged = mergeCerts(crewOf(a).certs, certsIn, false, d);
    p.certs = std::move(d);
    if (apply) {
      std::vector<Cert> before = std::exchange(crewOf(a).certs, std::move(merged));
      if (auto st = a.save("certs.json"); !st) {
        crewOf(a).certs = std::move(before);
        return std::unexpected(st.error());
      }
    }
  }

  // Names of the selected files, matched below against the files of each "bad" item. The match is
  // by name alone, without the folder.
  std::set<std::string> names;
  for (const auto& e : pend) {
    names.insert(e->name());
    if (e->kind == "form") {
      p.forms.push_back(e->name());
      continue;
    }
    if (!tableImport(*e)) continue;
    FTableOut row{.key = e->key, .name = e->name(), .kind = e->table->kind};
    // The checks run from the outside in: the folder must still exist, then the read must belong
    // to the entry's present SHA-256, and only then is the read's own error or table used.
    auto it = pre.find(e->key);
    if (!folderOf(e->folder)) {
      row.err = "folder_gone";
    } else if (it == pre.end() || it->second.sha != e->sha) {
      row.err = "folder_changed";  // the entry changed after its file was read
    } else if (!it->second.table) {
      row.err = it->second.table.error().code.empty() ? "read_fail" : it->second.table.error().code;
    } else {
      Source src{.name = e->name(), .kind = e->table->kind};
      // A file imported before starts from its stored source, whose name and kind replace the ones
      // set just above. If that source is no longer in the list, the new one is used.
      if (!e->srcId.empty()) {
        auto si = std::find_if(sourcesOf(a).sources.begin(), sourcesOf(a).sources.end(),
                               [&](const Source& x) { return x.id == e->srcId; });
        if (si != sourcesOf(a).sources.end()) src = *si;
      }
      if (auto r = srcApply(a, apply, false, std::move(src), *it->second.table); !r) {
        row.err = r.error().code;
      } else {
        row.diff = std::move(r->diff);
        // Links the entry to its source for the next import. It reaches the disk with the index
        // that folderApply saves.
        if (apply) e->srcId = r->src.id;
      }
    }
    if (failed && unread(row.err)) failed->insert(e->key);
    p.tables.push_back(std::move(row));
  }

  // With `apply` this sees the registers as just changed. Open conflicts are reported whichever
  // files they name, but bad dates only when a selected file is among them.
  const DCReport rep = dateCheckLocked(a);
  for (const DCItem& d : rep.items) {
    if (d.cat == "conflict" && d.resolved.empty()) {
      p.conflicts.push_back(d);
    } else if (d.cat == "bad" && std::any_of(d.files.begin(), d.files.end(),
                                             [&](const auto& f) { return names.contains(f); })) {
      p.bad.push_back(d);
    }
  }
  if (apply) {
    // A failure here is only logged and the apply still succeeds, since the registers were saved
    // before.
    if (auto st = reapplyResolutions(a); !st)
      logf("folders: apply: {}", st.error().text());  // the registers' saves logged it too
  }
  return p;
}

}  // namespace

void to_json(Json& j, const FFileOut& f) {
  j = Json::object();
  j["key"] = f.key;
  j["folder"] = f.folder;
  j["rel"] = f.rel;
  j["name"] = f.name;
  j["kind"] = f.kind;
  j["status"] = f.status;
  putIf(j, "note", f.note, !f.note.empty());
  putIf(j, "personal", f.personal, f.personal);
  putIf(j, "via", f.via, !f.via.empty());
  putIf(j, "title", f.title, !f.title.empty());
  j["size"] = f.size;
  j["mtime"] = f.mtime;
  putIf(j, "nCrew", f.nCrew, f.nCrew != 0);
  putIf(j, "nCerts", f.nCerts, f.nCerts != 0);
  putIf(j, "nDocs", f.nDocs, f.nDocs != 0);
  if (f.cert) j["cert"] = *f.cert;
  if (f.doc) j["doc"] = *f.doc;
  putIf(j, "asked", f.asked, f.asked.is_array() && !f.asked.empty());
  putIf(j, "facts", f.facts, !f.facts.empty());
  putIf(j, "aiNote", f.aiNote, !f.aiNote.empty());
  putIf(j, "bad", f.bad, !f.bad.empty());
  if (f.fill) j["fill"] = *f.fill;
  putIf(j, "filled", f.filled, !f.filled.empty());
  putIf(j, "tableRows", f.tableRows, f.tableRows != 0);
  if (f.applied) j["applied"] = *f.applied;
}

FFileOut fileOut(const FEntry& e) {
  FFileOut f{.key = e.key,
             .folder = e.folder,
             .rel = e.rel,
             .name = e.name(),
             .kind = e.kind,
             .status = e.status,
             .note = e.note,
             .personal = e.personal,
             .via = e.via,
             .title = e.title,
             .size = e.size,
             .mtime = e.mtime,
             .asked = e.asked,
             .facts = e.facts,
             .aiNote = e.aiNote,
             .bad = e.bad,
             .fill = e.fill,
             .filled = e.filled,
             .applied = e.applied};
  // Read through listOf, so damaged elements are missing from the counts, and a list with one
  // readable element counts as single.
  const std::vector<FCert> certs = listOf<FCert>(e.certs);
  const std::vector<FCrewDoc> docs = listOf<FCrewDoc>(e.docs);
  if (e.kind == "crew") f.nCrew = int(e.crew.size());
  if (e.kind == "certs") f.nCerts = int(certs.size());
  if (e.kind == "crewdocs") f.nDocs = int(docs.size());
  if (certs.size() == 1 && e.kind != "certs") f.cert = certs[0];
  if (docs.size() == 1 && e.kind != "crewdocs") f.doc = docs[0];
  if (e.table && e.kind != "crew" && e.kind != "certs" && e.kind != "crewdocs")
    f.tableRows = e.table->rows;
  return f;
}

void to_json(Json& j, const FTableOut& t) {
  j = Json::object();
  j["key"] = t.key;
  j["name"] = t.name;
  j["kind"] = t.kind;
  j["diff"] = t.diff;
  putIf(j, "err", t.err, !t.err.empty());
}

void to_json(Json& j, const FPreview& p) {
  j = Json::object();
  j["files"] = p.files;  // an empty vector is written []
  if (p.crew) j["crew"] = *p.crew;
  if (p.certs) j["certs"] = *p.certs;
  j["docs"] = p.docs;
  j["tables"] = p.tables;
  j["forms"] = p.forms;
  j["conflicts"] = p.conflicts;
  j["bad"] = p.bad;
  j["needs"] = p.needs;
}

// The pointers are shared with fst.entries, so a change made through them changes the index
// itself. Null entries are skipped.
std::vector<std::shared_ptr<FEntry>> pendingEntries(std::string_view folder, const KeySet& keys) {
  std::vector<std::shared_ptr<FEntry>> out;
  for (const auto& [key, e] : fst.entries) {
    if (!e || e->status != "pending") continue;
    if (!folder.empty() && e->folder != folder) continue;
    if (keys && !keys->contains(key)) continue;
    out.push_back(e);
  }
  // The merges depend on this order. The key settles equal file times, so a preview and its apply
  // take the files in the same sequence.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a->mtime != b->mtime) return a->mtime < b->mtime;
    return a->key < b->key;
  });
  return out;
}

Cert fcertToCert(const FCert& c) {
  Cert out{.name = c.Name,
           .number = c.Number,
           .issuer = c.Issuer,
           .permanent = c.Permanent,
           .survey = c.Survey};
  if (isoDay(c.Issued)) out.issued = c.Issued;
  if (isoDay(c.Expires)) {
    out.expires = c.Expires;
    out.permanent = false;
  }
  // A date text refused by isoDay leaves `expires` empty, so such a certificate has noDate set
  // unless it is permanent.
  out.noDate = out.expires.empty() && !out.permanent;
  return out;
}

Result<srcTable> folderTable(const FEntry& e, const ShipFolder& f) {
  auto data = readFile((fs::path(f.path) / fs::path(e.rel)).string());
  if (!data) return fail("read_fail", data.error().detail);
  // The hash is taken over the same bytes that are parsed below, so the file cannot change between
  // check and use. An entry without a SHA-256 is not checked.
  if (!e.sha.empty() && fileSHA256(*data) != e.sha) return fail("folder_changed");
  const std::string name = e.name();
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : asciiLower(name.substr(dot));
  std::vector<std::vector<std::string>> rows;
  if (ext == ".docx" || ext == ".docm") {
    auto doc = readDocx(*data);
    if (!doc) return std::unexpected(doc.error());
    // The table with the most rows is taken, and the first of several equally long ones. A
    // document without tables leaves `rows` empty.
    for (const docxTable& t : doc->Tables)
      if (t.size() > rows.size()) rows = t;
  } else {
    // Only this copy of the name is changed, so "Jobs.TSV" is handed to ReadTable as "Jobs.txt"
    // while the table below is still built under the file's own name.
    std::string as = name;
    if (const size_t at = asciiLower(as).find(".tsv"); at != std::string::npos)
      as.replace(at, 4, ".txt");
    auto read = ReadTable(as, *data);
    if (!read) return fail("table_bad", read.error().detail);
    rows = std::move(*read);
  }
  srcTable t = tableFromRows(name, rows).t;
  t.url = "folder:" + e.key;
  t.sig = srcSig(t.headers);
  return t;
}

FPreview folderPreview(RouteCtx& s, std::string_view folder, const KeySet& keys) {
  const PreReads pre = readTables(folder, keys);
  std::lock_guard lock(fst.mu);
  fload();
  std::lock_guard appLock(s.a.mu);
  auto p = previewLocked(s, folder, keys, false, pre, nullptr);
  return p ? std::move(*p) : FPreview{};  // without apply nothing is saved, so nothing fails
}

Result<FPreview> folderApply(RouteCtx& s, std::string_view folder, const KeySet& keys,
                             const std::map<std::string, std::string>& resolved) {
  const PreReads pre = readTables(folder, keys);
  std::vector<std::string> forms;
  FPreview p;
  {
    std::lock_guard lock(fst.mu);
    fload();
    // Stored before previewLocked, so that its date check and reapplyResolutions already see the
    // choices. They stay saved even if a later step fails.
    if (!resolved.empty()) {
      const auto before = fst.dc.resolved;
      for (const auto& [k, v] : resolved) fst.dc.resolved[k] = v;
      if (auto st = fsave({kDateCheckFile}); !st) {
        fst.dc.resolved = before;
        return std::unexpected(st.error());
      }
    }
    std::set<std::string> failed;
    {
      std::lock_guard appLock(s.a.mu);
      auto r = previewLocked(s, folder, keys, true, pre, &failed);
      // Leaves before any entry is marked, so the files stay pending for another try.
      if (!r) return std::unexpected(r.error());
      p = std::move(*r);
    }
    const Time t = now();
    // The entries as they were, for a folder index that cannot be written: the files stay
    // pending and a later apply merges them again, which changes nothing twice.
    std::vector<std::pair<std::shared_ptr<FEntry>, FEntry>> was;
    // fst.mu has been held since previewLocked made its list, so this selects the same entries
    // again.
    for (const auto& e : pendingEntries(folder, keys)) {
      // Copied after previewLocked, so a new srcId survives the restore below and a repeated apply
      // finds the source it already made.
      was.emplace_back(e, *e);
      if (e->kind == "form") {
        e->status = "filling";
        forms.push_back(e->key);
      } else if (!failed.contains(e->key)) {
        e->status = "done";
        e->applied = t;
      }
    }
    if (auto st = fsave({kFolderIndexFile}); !st) {
      // Writes the old contents back into the same shared objects, so other holders of these
      // pointers see the restored entry too.
      for (auto& [e, old] : was) *e = std::move(old);
      return std::unexpected(st.error());
    }
  }
  // The forms take the registers as this apply left them, over the module's own lists.
  std::vector<std::string> fresh;
  if (p.crew || !p.docs.empty()) fresh.push_back("crew");
  if (p.certs) fresh.push_back("certs");
  // Runs outside both locks, with the keys copied to `forms`, since the entries may change as soon
  // as fst.mu is free.
  for (const std::string& key : forms) fillForm(s, key, fresh);
  return p;
}

}  // namespace brinmar
