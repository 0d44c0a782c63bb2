#include "app/edits.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/intake.h"
#include "fill/engine.h"
#include "forms/datefmt.h"
#include "forms/values.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/names.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

Field* findField(Doc& d, std::string_view id) {
  for (Field& f : d.fields)
    if (f.id == id) return &f;
  return nullptr;
}

void audit(Doc& d, std::string action, const Field& f, std::string key, std::string value,
           std::string where, std::string src, brinmar::Time at) {
  d.audit.push_back(Audit{.at = at,
                          .action = std::move(action),
                          .field = f.id,
                          .label = f.label,
                          .key = std::move(key),
                          .value = std::move(value),
                          .where = std::move(where),
                          .src = std::move(src)});
}

// The ship value of the key in the field's date and time styles and own spelling.
std::string shipValueFor(const App& a, const Doc& d, const Field& f, std::string_view key) {
  const ShipGot got = a.ship.Get(key);
  const auto def = keyDef(key);
  std::string style = d.dateOver;
  if (style.empty()) {
    std::string_view hint = f.hint;
    if (hint.starts_with("xls:")) hint.remove_prefix(4);
    style = std::string(hint);
  }
  if (style.empty()) style = d.dateFmt;
  return choiceValue(&f, fmtValue(key, def ? def->type : "", got.v, style, timeStyleFor(f)));
}

// A typed value flows back into the ship file when it says something new about a stored key.
void typedToShip(App& a, std::string_view key, std::string_view typed) {
  if (key.empty() || key == "@skip" || key.starts_with("waste.")) return;
  const auto def = keyDef(key);
  if (!def || def->derived) return;
  std::string v(typed);
  if (def->type == "date") {
    if (std::string iso = parseAnyDate(v); !iso.empty()) v = std::move(iso);
  }
  if (sameValue(def.get(), v, a.ship.Get(key).v)) return;
  a.ship.Set(key, v, "manual");
  (void)saveShip(a);  // logged by saveShip; an edit never fails on it
}

std::string lowerExt(std::string_view name) {
  return brinmar::asciiLower(fs::path(std::string(name)).extension().string());
}

}  // namespace

void to_json(brinmar::Json& j, const SaveResult& r) {
  j = brinmar::Json::object();
  j["id"] = r.id;
  putIf(j, "path", r.path, !r.path.empty());
  putIf(j, "name", r.name, !r.name.empty());
  putIf(j, "err", r.err, !r.err.empty());
  putIf(j, "detail", r.detail, !r.detail.empty());
  putIf(j, "asX", r.asX, r.asX);
}

bool sameValue(const KeyDef* def, std::string_view x, std::string_view y) {
  x = brinmar::trimSpace(x);
  y = brinmar::trimSpace(y);
  if (brinmar::equalFold(x, y)) return true;
  if (def && (def->type == "date" || def->type == "datetime")) {
    const std::string dx = parseAnyDate(x);
    return !dx.empty() && dx == parseAnyDate(y);
  }
  const auto nx = parseNum(x), ny = parseNum(y);
  return nx && ny && *nx == *ny;
}

Field* setField(App& a, Doc& d, std::string_view fieldID, const FieldEdit& e) {
  Field* f = findField(d, fieldID);
  if (!f) return nullptr;
  const brinmar::Time t = now();
  if (e.remember) f->remember = *e.remember;
  if (e.key && *e.key != f->key) {
    f->key = *e.key;
    f->learned = false;
    f->src = "manual";
    if (f->key.empty()) {
      f->value.clear();
      f->conf = "red";
    } else if (f->key == "@skip") {
      f->value.clear();
      f->conf = "skip";
    } else {
      f->value = shipValueFor(a, d, *f, f->key);
      f->conf = f->value.empty() ? "red" : "green";
    }
    f->edited = true;
    audit(d, "key", *f, f->key, f->value, f->where, "manual", t);
  }
  if (e.value) {
    f->value = std::string(brinmar::trimSpace(*e.value));
    f->edited = true;
    f->src = "typed";
    f->conf = f->value.empty() ? "red" : "green";
    if (e.ship) typedToShip(a, f->key, f->value);
    audit(d, "edit", *f, f->key, f->value, f->where, "typed", t);
  }
  if (e.accept && f->conf == "yellow" && !f->value.empty()) {
    f->conf = "green";
    audit(d, "accept", *f, f->key, f->value, f->where, "", t);
  }
  recount(d);
  return f;
}

Result<Field*> makeCustom(App& a, Doc& d, std::string_view fieldID) {
  Field* f = findField(d, fieldID);
  if (!f) return nullptr;
  ShipFile was = a.ship;
  const std::string key = a.ship.AddCustom(f->label, "custom");
  if (!f->value.empty()) a.ship.Set(key, f->value, "learned");
  if (auto st = saveShip(a); !st) {
    a.ship = std::move(was);
    return std::unexpected(st.error());
  }
  rebuildDict(a);
  f->key = key;
  f->src = "learned";
  f->why = "custom";
  if (!f->value.empty()) f->conf = "green";
  a.learn.addAnswer(f->label, f->value, key, d.name);
  (void)saveJSON("learning.json", a.learn);  // the store logs its failure
  audit(d, "custom", *f, key, f->value, "", "", now());
  recount(d);
  return f;
}

std::string fillSig(const std::vector<Field>& fields, const std::vector<Table>& tables,
                    std::string_view dateFmt) {
  // The text runs to megabytes for a long form, and a document keeps its last save's: its
  // SHA-256 is kept instead (the text itself should the digest fail).
  std::string text = brinmar::jsonText(brinmar::Json{{"f", fields}, {"t", tables}, {"d", dateFmt}});
  std::string sig(EVP_MAX_MD_SIZE, '\0');
  unsigned int n = 0;
  if (EVP_Digest(text.data(), text.size(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                 EVP_sha256(), nullptr) != 1)
    return text;
  sig.resize(n);
  return sig;
}

std::string fillSig(const Doc& d) { return fillSig(d.fields, d.tables, d.dateFmt); }

SaveJob beginSave(App& a, const Doc& d) {
  SaveJob j{.r = SaveResult{.id = d.id}};
  if ((d.format == "scan" && d.fields.empty()) || d.format == "unsupported" ||
      d.format == "legacy" || d.notForm) {
    j.r.err = "nothing";
    j.ended = true;
    return j;
  }
  auto lay = sharedLayout(a, d, "");
  if (!lay) {
    j.r.err = lay.error().code == "pdf_lib" ? "pdf_lib" : "bad_file";
    j.r.detail = lay.error().text();
    j.ended = true;
    return j;
  }
  j.lay = std::move(*lay);
  j.fieldList = d.fields;  // runSave works out the signature from them, without the lock
  j.tableList = d.tables;
  j.dateFmt = d.dateFmt;
  j.ext = d.ext;
  j.outDir = outFolder(a);
  j.legacy = d.legacy;
  if ((d.legacy == "doc" || d.legacy == "xls") && a.set.legacyMode != "x" && a.office) {
    j.office = a.office.get();
    if (auto files = docDir(d.id)) j.files = *files;
  }
  return j;
}

namespace {

// The filled form's bytes, converted back into the form's own format for a legacy form.
void makeBytes(SaveJob& j) {
  j.sig = fillSig(j.fieldList, j.tableList, j.dateFmt);
  for (Field& f : j.fieldList) j.fields.emplace(f.id, std::move(f));
  for (Table& t : j.tableList) j.tables.emplace(t.id, std::move(t));
  j.fieldList.clear();
  j.tableList.clear();
  auto bytes = j.lay->write(j.fields, j.tables, j.dateFmt);
  j.lay.reset();
  if (!bytes) {
    j.r.err = "write_fail";
    j.r.detail = bytes.error().text();
    j.ended = true;
    return;
  }
  j.bytes = std::move(*bytes);
  if (j.legacy != "doc" && j.legacy != "xls") return;
  const std::string modern = j.legacy == "doc" ? ".docx" : ".xlsx";
  bool converted = false;
  if (j.office && !j.files.empty()) {
    // Back to the form's own format through Office; any failure delivers the modern file.
    // Each save converts under names of its own, so two saves of one form never meet.
    const std::string tag = "filled-" + brinmar::newID();
    const std::string mid = (fs::path(j.files) / (tag + modern)).string();
    const std::string back = (fs::path(j.files) / (tag + j.ext)).string();
    if (writeFileAtomic(mid, j.bytes) && j.office->Convert(mid, back, j.ext.substr(1))) {
      if (auto out = brinmar::readFile(back)) {
        j.bytes = std::move(*out);
        converted = true;
      }
    }
    std::error_code ec;
    fs::remove(mid, ec);
    fs::remove(back, ec);
  }
  if (!converted) {
    j.asX = true;
    j.ext = modern;
  }
}

}  // namespace

void runSave(SaveJob& j) {
  if (j.ended) return;
  makeBytes(j);
  if (j.ended) return;
  // Staged for endSave's rename; without it endSave writes the file itself.
  if (auto staged = stageFile(j.outDir, j.bytes)) j.staged = std::move(*staged);
}

SaveResult endSave(App& a, SaveJob& j) {
  if (j.ended) return std::move(j.r);
  struct Unstage {  // a staged file not renamed into place is removed
    std::string& path;
    ~Unstage() {
      if (!path.empty()) ::unlink(path.c_str());
      path.clear();
    }
  } unstage{j.staged};
  SaveResult r = std::move(j.r);
  r.asX = j.asX;
  auto it = a.docs.find(r.id);
  if (it == a.docs.end()) {  // removed meanwhile
    r.err = "nothing";
    return r;
  }
  Doc& d = it->second;
  const std::string dir = outFolder(a);
  auto target = uniquePath(dir, outName(a, d, j.ext));
  if (!target) {
    r.err = "write_fail";
    r.detail = target.error().text();
    return r;
  }
  std::string path = *target;
  if (!d.saved.empty()) {
    const fs::path old(d.saved), now_(path);
    if (brinmar::equalFold(old.parent_path().string(), now_.parent_path().string()) &&
        lowerExt(d.saved) == lowerExt(path))
      path = d.saved;
  }
  const std::string folder = fs::path(path).parent_path().string();
  if (!j.staged.empty() && folder == fs::path(j.staged).parent_path().string()) {
    if (auto st = brinmar::renameRetry(j.staged, path); !st) {
      r.err = "write_fail";
      r.detail = st.error().text();
      return r;
    }
    j.staged.clear();
    j.flushDir = folder;
  } else if (auto st = writeFileAtomic(path, j.bytes); !st) {
    r.err = "write_fail";
    r.detail = st.error().text();
    return r;
  }
  const brinmar::Time t = now();
  d.saved = path;
  d.savedAt = t;
  // Room for this save's lines at once: a doubled trail of a large form would keep its slack.
  d.audit.reserve(d.audit.size() + j.fields.size() + j.tables.size() + 1);
  for (const auto& [id, f] : j.fields) {
    (void)id;
    if (f.conf == "skip" || f.value.empty()) continue;
    audit(d, "write", f, f.key, f.value, f.where, f.src, t);
  }
  for (const auto& [id, tb] : j.tables) {
    (void)id;
    d.audit.push_back(Audit{.at = t,
                            .action = "write",
                            .field = "table:" + tb.id,
                            .label = tb.title,
                            .value = std::to_string(tb.data.size()) + " rows",
                            .where = tb.where,
                            .src = tb.src});
  }
  const std::string name = fs::path(path).filename().string();
  d.audit.push_back(Audit{.at = t, .action = "save", .value = name});
  // The learning store and the record are copied here and written after the lock (writeLate).
  if (auto lay = layoutFor(a, d, ""); lay && learnDoc(a, d, **lay))
    j.late.emplace_back("learning.json", a.learn);  // the store logs its failure
  d.savedSig = j.sig;
  j.late.push_back(lateSaveDoc(a, d));
  r.path = path;
  r.name = name;
  return r;
}

void writeLate(SaveJob& j) {
  if (!j.flushDir.empty()) {
    if (auto st = brinmar::syncDir(j.flushDir); !st)
      brinmar::logf("save: {}", st.error().text());  // the file is in place already
    j.flushDir.clear();
  }
  for (LateSave& s : j.late) (void)s.run();  // each logs its failure
  j.late.clear();
}

SaveResult saveFilled(App& a, Doc& d) {
  SaveJob j = beginSave(a, d);
  runSave(j);
  SaveResult r = endSave(a, j);
  writeLate(j);
  return r;
}

std::vector<SaveResult> saveFilledUnlocked(App& a, const std::vector<std::string>& ids) {
  std::vector<SaveJob> jobs;
  {
    std::lock_guard lock(a.mu);
    for (const std::string& id : ids)
      if (auto it = a.docs.find(id); it != a.docs.end()) jobs.push_back(beginSave(a, it->second));
  }
  std::vector<SaveResult> out;
  for (SaveJob& j : jobs) {
    runSave(j);
    {
      std::lock_guard lock(a.mu);  // one form at a time: the state routes answer between them
      out.push_back(endSave(a, j));
    }
    writeLate(j);
  }
  return out;
}

}  // namespace brinmar::docs
