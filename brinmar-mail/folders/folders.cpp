#include "folders/folders.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/store.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar {

FolderState fst;

const RuleRegex sfPartName("sfPartName", "(?i)particular|q88|vessel ?data|ship ?data|характеристик",
                           kRE2);

namespace {

namespace fs = std::filesystem;

// What the index file holds; the index is taken only when "entries" is there.
struct IndexFile {
  std::optional<std::map<std::string, FEntry>> entries;
};
void from_json(const Json& j, IndexFile& f) { jread(j, "entries", f.entries); }

Json indexValue() {
  Json entries = Json::object();
  for (const auto& [key, e] : fst.entries) entries[key] = e ? Json(*e) : Json(FEntry{.key = key});
  return Json{{"entries", std::move(entries)}};
}

Json valueOf(std::string_view name) {
  if (name == kFoldersFile) return Json(fst.folders);  // an empty list is []
  if (name == kFolderIndexFile) return indexValue();
  return Json(fst.dc);
}

void resetLocked() {
  fst.folders.clear();
  fst.entries.clear();
  fst.dc = DCConf{};
  fst.loaded = true;
}

std::string percentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
      continue;
    }
    out += s[i];
  }
  return out;
}

// The path as Go's filepath.Clean gives it: redundant separators, "." and ".." resolved
// lexically, no trailing separator, "." for nothing.
std::string cleanLexical(std::string_view p) {
  if (p.empty()) return ".";
  const bool rooted = p.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    const std::string_view part = p.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

// The path with its existing part's links resolved; the path as it is when that fails.
fs::path resolved(std::string_view p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::path(std::string(p)), ec);
  if (ec || r.empty()) return fs::path(std::string(p));
  return r;
}

}  // namespace

void to_json(Json& j, const ShipFolder& f) {
  j = Json::object();
  j["id"] = f.id;
  j["path"] = f.path;
  putIf(j, "name", f.name, !f.name.empty());
  j["subdirs"] = f.subdirs;
  j["onStart"] = f.onStart;
  j["everyMin"] = f.everyMin;
  j["autoApply"] = f.autoApply;
  j["forms"] = f.forms;
  j["useAI"] = f.useAI;
  j["aiPersonal"] = f.aiPersonal;
  j["created"] = f.created;
  j["scanned"] = f.scanned;
  putIf(j, "err", f.err, !f.err.empty());
  j["files"] = f.files;
  putIf(j, "partial", f.partial, f.partial);
}

void from_json(const Json& j, ShipFolder& f) {
  jread(j, "id", f.id);
  jread(j, "path", f.path);
  jread(j, "name", f.name);
  jread(j, "subdirs", f.subdirs);
  jread(j, "onStart", f.onStart);
  jread(j, "everyMin", f.everyMin);
  jread(j, "autoApply", f.autoApply);
  jread(j, "forms", f.forms);
  jread(j, "useAI", f.useAI);
  jread(j, "aiPersonal", f.aiPersonal);
  jread(j, "created", f.created);
  jread(j, "scanned", f.scanned);
  jread(j, "err", f.err);
  jread(j, "files", f.files);
  jread(j, "partial", f.partial);
}

void to_json(Json& j, const FTable& t) {
  j = Json::object();
  j["kind"] = t.kind;
  j["headers"] = t.headers;
  j["rows"] = t.rows;
  putIf(j, "order", t.order, !t.order.empty());
  putIf(j, "warn", t.warn, !t.warn.empty());
}

void from_json(const Json& j, FTable& t) {
  jread(j, "kind", t.kind);
  jread(j, "headers", t.headers);
  jread(j, "rows", t.rows);
  jread(j, "order", t.order);
  jread(j, "warn", t.warn);
}

void to_json(Json& j, const FFill& f) {
  j = Json::object();
  j["green"] = f.green;
  j["yellow"] = f.yellow;
  j["red"] = f.red;
  j["total"] = f.total;
  putIf(j, "format", f.format, !f.format.empty());
}

void from_json(const Json& j, FFill& f) {
  jread(j, "green", f.green);
  jread(j, "yellow", f.yellow);
  jread(j, "red", f.red);
  jread(j, "total", f.total);
  jread(j, "format", f.format);
}

void to_json(Json& j, const FEntry& e) {
  j = Json::object();
  j["key"] = e.key;
  j["folder"] = e.folder;
  j["rel"] = e.rel;
  j["size"] = e.size;
  j["mtime"] = e.mtime;
  putIf(j, "sha", e.sha, !e.sha.empty());
  j["kind"] = e.kind;
  j["status"] = e.status;
  putIf(j, "note", e.note, !e.note.empty());
  putIf(j, "personal", e.personal, e.personal);
  putIf(j, "via", e.via, !e.via.empty());
  putIf(j, "title", e.title, !e.title.empty());
  putIf(j, "certs", e.certs, e.certs.is_array() && !e.certs.empty());
  putIf(j, "crew", e.crew, !e.crew.empty());
  putIf(j, "docs", e.docs, e.docs.is_array() && !e.docs.empty());
  if (e.table) j["table"] = *e.table;
  putIf(j, "asked", e.asked, e.asked.is_array() && !e.asked.empty());
  putIf(j, "facts", e.facts, !e.facts.empty());
  putIf(j, "aiNote", e.aiNote, !e.aiNote.empty());
  putIf(j, "bad", e.bad, !e.bad.empty());
  if (e.fill) j["fill"] = *e.fill;
  putIf(j, "filled", e.filled, !e.filled.empty());
  putIf(j, "srcId", e.srcId, !e.srcId.empty());
  j["read"] = e.read;
  if (e.applied) j["applied"] = *e.applied;
}

void from_json(const Json& j, FEntry& e) {
  jread(j, "key", e.key);
  jread(j, "folder", e.folder);
  jread(j, "rel", e.rel);
  jread(j, "size", e.size);
  jread(j, "mtime", e.mtime);
  jread(j, "sha", e.sha);
  jread(j, "kind", e.kind);
  jread(j, "status", e.status);
  jread(j, "note", e.note);
  jread(j, "personal", e.personal);
  jread(j, "via", e.via);
  jread(j, "title", e.title);
  for (auto [name, list] : {std::pair{"certs", &e.certs}, {"docs", &e.docs}, {"asked", &e.asked}})
    if (const Json* v = jfind(j, name); v && v->is_array()) *list = *v;
  jread(j, "crew", e.crew);
  jread(j, "table", e.table);
  jread(j, "facts", e.facts);
  jread(j, "aiNote", e.aiNote);
  jread(j, "bad", e.bad);
  jread(j, "fill", e.fill);
  jread(j, "filled", e.filled);
  jread(j, "srcId", e.srcId);
  jread(j, "read", e.read);
  jread(j, "applied", e.applied);
}

std::string FEntry::name() const {
  const size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

void to_json(Json& j, const folderRun& r) {
  j = Json::object();
  j["running"] = r.running;
  putIf(j, "folder", r.folder, !r.folder.empty());
  j["done"] = r.done;
  j["total"] = r.total;
  putIf(j, "cur", r.cur, !r.cur.empty());
  j["started"] = r.started;
  putIf(j, "last", r.last, !r.last.empty());
}

void fload() {
  if (fst.loaded) return;
  fst.loaded = true;
  fst.folders.clear();
  fst.entries.clear();
  fst.dc = DCConf{};
  loadJSON(kFoldersFile, fst.folders);
  IndexFile idx;
  loadJSON(kFolderIndexFile, idx);
  if (idx.entries) {
    for (auto& [key, e] : *idx.entries) fst.entries[key] = std::make_shared<FEntry>(std::move(e));
  }
  loadJSON(kDateCheckFile, fst.dc);
  if (fst.dc.portDays < 0 || fst.dc.portDays > 90) fst.dc.portDays = 7;
}

Status fsave(std::initializer_list<std::string_view> names) {
  Status first;
  for (std::string_view name : names) {
    Status st = saveJSON(name, valueOf(name));
    if (st) continue;
    logf("folders: save {}: {}", name, st.error().text());
    if (first) first = st;
  }
  return first;
}

std::optional<Json> folderSaveValue(std::string_view name) {
  if (name != kFoldersFile && name != kFolderIndexFile && name != kDateCheckFile)
    return std::nullopt;
  std::lock_guard lock(fst.mu);
  fload();
  return valueOf(name);
}

void folderReset() {
  std::lock_guard lock(fst.mu);
  resetLocked();
}

Status folderResetAndSave() {
  std::lock_guard lock(fst.mu);
  resetLocked();
  return fsave({kFoldersFile, kFolderIndexFile, kDateCheckFile});
}

std::string cleanFolderPath(std::string_view s) {
  std::string_view t = trimSpace(s);
  while (!t.empty() && (t.front() == '"' || t.front() == '\'')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == '"' || t.back() == '\'')) t.remove_suffix(1);
  t = trimSpace(t);
  std::string p(t);
  if (p.size() >= 7 && asciiLower(std::string_view(p).substr(0, 7)) == "file://")
    p = percentDecode(std::string_view(p).substr(7));
  if (p.empty()) return p;
  if (p.starts_with("//")) return "/" + cleanLexical(p);
  if (p.starts_with("\\\\")) return cleanLexical(p);  // no separator on Linux
  if (p.front() != '/') {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) return p;
    p = (cwd / p).string();
  }
  return cleanLexical(p);
}

bool samePath(std::string_view a, std::string_view b) {
  const std::string ca = cleanFolderPath(a), cb = cleanFolderPath(b);
  if (ca.empty() || cb.empty()) return ca == cb;
  return resolved(ca) == resolved(cb);
}

bool within(std::string_view p, std::string_view root) {
  if (p.empty() || root.empty()) return false;
  const fs::path rp = resolved(cleanFolderPath(p)), rr = resolved(cleanFolderPath(root));
  auto r = rr.begin(), q = rp.begin();
  for (; r != rr.end(); ++r, ++q) {
    if (r->empty() && std::next(r) == rr.end()) break;  // a trailing separator
    if (q == rp.end() || *r != *q) return false;
  }
  return true;
}

}  // namespace brinmar
