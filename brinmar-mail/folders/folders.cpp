/*
 * Keeps an in-memory index of the files in registered ship folders in step with the disk, and
 * saves it with the folder list and the date-check settings. folderLoop wakes at intervals,
 * folderLoopPass picks the folders due, and folderScan walks one of them, compares size, time and
 * hash with the index and has readFolderFile classify the bytes of new and changed files. They
 * share fst: folderScan holds scanMu throughout but takes mu in short steps, so reading and
 * parsing don't block other users of the state. fload must have run under mu before the state is
 * used. The path helpers settle whether two spellings mean one folder, which also keeps excluded
 * directories out of a walk.
 */
#include "folders/folders.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/clock.h"
#include "core/routes.h"
#include "core/store.h"
#include "crew/crew.h"
#include "folders/folder_apply.h"
#include "folders/folder_docx.h"
#include "folders/folder_extract.h"
#include "folders/folder_pdftext.h"
#include "module/module.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/picker.h"
#include "platform/text.h"
#include "reports/xlsx.h"

namespace brinmar {

FolderState fst;

// Searched anywhere in the base name, so "MV Ship Data 2.pdf" matches. The Russian alternative is
// a stem without its ending, so it matches the inflected forms too.
const RuleRegex sfPartName("sfPartName", "(?i)particular|q88|vessel ?data|ship ?data|характеристик",
                           kRE2);

namespace {

namespace fs = std::filesystem;

// What the index file holds; the index is taken only when "entries" is there.
struct IndexFile {
  std::optional<std::map<std::string, FEntry>> entries;
};
void from_json(const Json& j, IndexFile& f) { jread(j, "entries", f.entries); }

// The index file's value of entries by key, held or copied (a missing one as an empty entry).
template <typename Entries>
Json indexJson(const Entries& entries) {
  // Works for both a map of shared pointers and a vector of key and optional pairs, because it
  // needs just a truth test and a dereference. The "entries" wrapper has to stay: fload ignores an
  // index file without it.
  Json all = Json::object();
  for (const auto& [key, e] : entries) all[key] = e ? Json(*e) : Json(FEntry{.key = key});
  return Json{{"entries", std::move(all)}};
}

Json indexValue() { return indexJson(fst.entries); }

// Writes the index value numbered `n` unless a later one is already written; logged.
Status writeIndex(uint64_t n, const Json& value) {
  // The text is made before saveMu is taken, so a slow conversion doesn't hold up another writer.
  Result<std::string> text = storeText(value);
  Status st = text ? Status{} : Status(std::unexpected(text.error()));
  if (st) {
    std::lock_guard lock(fst.saveMu);
    // Skipping counts as success, because newer content is already on disk. If copy 5 was written
    // while copy 4 was still being converted, 4 stops here. A failed write leaves indexWritten as
    // it was, so a later attempt with the same number is still let through.
    if (n < fst.indexWritten) return {};
    st = store_detail::saveText(kFolderIndexFile, *text);
    if (st) fst.indexWritten = n;
  }
  if (!st) logf("folders: save {}: {}", kFolderIndexFile, st.error().text());
  return st;
}

// Any name other than the first two yields the date-check settings, so callers pass one of the
// three file names. Reads fst, so the caller holds fst.mu.
Json valueOf(std::string_view name) {
  if (name == kFoldersFile) return Json(fst.folders);  // an empty list is []
  if (name == kFolderIndexFile) return indexValue();
  return Json(fst.dc);
}

void resetLocked() {
  fst.folders.clear();
  fst.entries.clear();
  fst.dc = DCConf{};
  // Marked as loaded so that the next fload doesn't bring the old files' content back into the
  // emptied state. The index numbers are left alone, so a copy taken before a reset still counts
  // as older than the one saved by it.
  fst.loaded = true;
}

// Decodes "%20" to 2 * 16 + 0 = 32, a blank. A "%" without two hex digits after it, as in "100%"
// or "%zz", is kept as it stands, and "+" is not turned into a blank.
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
      // A ".." removes the part before it, so "/a/b/../c" gives "/a/c". With nothing left to
      // remove it is dropped under "/" ("/../x" gives "/x") but kept in a relative path, where
      // "../x" still means something. A ".." already kept can't be removed by the next one.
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
  // Weakly canonical, so a path whose last parts don't exist yet can still be compared: the
  // existing front is resolved and the rest cleaned lexically.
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
  // These three stay raw JSON, so their shape is checked here: a value that is no array is ignored
  // and the member keeps its empty array.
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

// "certs/2/a.pdf" gives "a.pdf"; a file directly in the root has no slash and its rel is the name
// already.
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
  // Set before the files are read, so a file that fails to load is not tried again on each call;
  // the state then goes on from the defaults set below.
  fst.loaded = true;
  fst.folders.clear();
  fst.entries.clear();
  fst.dc = DCConf{};
  loadJSON(kFoldersFile, fst.folders);
  IndexFile idx;
  loadJSON(kFolderIndexFile, idx);
  if (idx.entries) {
    // Filed under the key of the JSON object, not under the entry's own key member.
    for (auto& [key, e] : *idx.entries) fst.entries[key] = std::make_shared<FEntry>(std::move(e));
  }
  loadJSON(kDateCheckFile, fst.dc);
  // 0 is a valid setting and stays; -1 or 120 becomes 7, not the nearest bound.
  if (fst.dc.portDays < 0 || fst.dc.portDays > 90) fst.dc.portDays = 7;
  (void)failStaleFills();  // written with the next save of the index
}

bool failStaleFills() {
  // A fill under way leaves "filling" on its entry. The folder scan skips unchanged files unless
  // their status is "error", so this status is what gets the file read again.
  bool any = false;
  for (auto& [key, e] : fst.entries) {
    if (!e || e->status != "filling") continue;
    e->status = "error";
    e->note = "docs_fail";
    any = true;
  }
  return any;
}

Status fsave(std::initializer_list<std::string_view> names) {
  Status first;
  for (std::string_view name : names) {
    Status st;
    if (name == kFolderIndexFile) {
      // The number is taken under fst.mu together with the content, so the order of the numbers is
      // the order of the states they describe.
      st = writeIndex(++fst.indexMade, indexValue());
    } else {
      st = saveJSON(name, valueOf(name));
      if (!st) logf("folders: save {}: {}", name, st.error().text());
    }
    if (!st && first) first = st;
  }
  return first;
}

IndexSave indexSaveLocked() {
  IndexSave out{.n = ++fst.indexMade};
  out.entries.reserve(fst.entries.size());
  // Entries are copied by value, not by pointer, since a scan may change an entry in place after
  // fst.mu is released and before the copy is written. A null entry is kept as an empty optional
  // so its key survives.
  for (const auto& [key, e] : fst.entries)
    out.entries.emplace_back(key, e ? std::optional<FEntry>(*e) : std::nullopt);
  return out;
}

Status IndexSave::write() const { return writeIndex(n, indexJson(entries)); }

std::optional<Json> folderSaveValue(std::string_view name) {
  // Foreign names are turned away before the lock is taken and before anything is loaded.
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
  // Saved while fst.mu is still held, so no other holder of the lock can add a folder or an entry
  // between the emptying and the writing.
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
  // cleanLexical reduces leading slashes to one, so one is put back: "//share/x/../y" gives
  // "//share/y".
  if (p.starts_with("//")) return "/" + cleanLexical(p);
  if (p.starts_with("\\\\")) return cleanLexical(p);  // no separator on Linux
  if (p.front() != '/') {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // Without a current directory there is nothing to make the path absolute against, so it is
    // returned relative and uncleaned.
    if (ec) return p;
    p = (cwd / p).string();
  }
  return cleanLexical(p);
}

bool samePath(std::string_view a, std::string_view b) {
  const std::string ca = cleanFolderPath(a), cb = cleanFolderPath(b);
  // Two empty paths are the same, an empty and a real one are not; neither case touches the disk.
  if (ca.empty() || cb.empty()) return ca == cb;
  return resolved(ca) == resolved(cb);
}

bool within(std::string_view p, std::string_view root) {
  if (p.empty() || root.empty()) return false;
  // Compared part by part, not as text, so "/a/bc" is not inside "/a/b". Links are resolved first,
  // so a link below root that leads elsewhere counts as where it leads.
  const fs::path rp = resolved(cleanFolderPath(p)), rr = resolved(cleanFolderPath(root));
  auto r = rr.begin(), q = rp.begin();
  for (; r != rr.end(); ++r, ++q) {
    if (r->empty() && std::next(r) == rr.end()) break;  // a trailing separator
    // The end of p is tested before its part is read: a p shorter than root, such as "/a" against
    // "/a/b", is outside it.
    if (q == rp.end() || *r != *q) return false;
  }
  return true;
}

std::string fileSHA256(std::string_view bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr) != 1) return {};
  return hexEncode(std::string_view(reinterpret_cast<const char*>(d), n));
}

// The pattern is searched, so its anchors decide: the first group matches the start of the name,
// the second the extension at its end, the last two whole names. "partial.pdf" is therefore listed
// and "report.partial" is not.
const RuleRegex fwSkipFile(
    "fwSkipFile",
    R"((?i)^(~\$|\.~lock\.|~wrl|\._)|\.(tmp|temp|crdownload|part|partial|download|lnk|url|ini|db|ds_store|gdoc|gsheet|gslides|gdraw|gform|gmap|gsite|bak|lock)$|^thumbs\.db$|^desktop\.ini$)",
    kRE2);
// Anchored at both ends, so a folder called "my node_modules" is still entered. The last
// alternative covers the folder that filled forms are written to, with a hyphen or a dash; without
// it the next scan would index those copies as new files.
const RuleRegex fwSkipDir(
    "fwSkipDir",
    R"((?i)^(\$recycle\.bin|system volume information|\.git|\.svn|node_modules|\.tmp\.drivedownload|\.tmp\.driveupload|\.dropbox\.cache|brinmar\s*[–-]\s*filled)$)",
    kRE2);

namespace {

// Held while the hook runs in folderScan, so a hook must not call setFolderWalkHookForTest itself:
// that would deadlock.
std::mutex walkHookMu;
std::function<void(FolderWalk&)> walkHook;

// Holds the state of one walk, with the results gathered in out across the recursion. skip refers
// to the caller's list, which must outlive the walker.
struct Walker {
  bool subdirs;
  size_t max;
  const std::vector<std::string>& skip;
  FolderWalk out;

  bool skipDir(const std::string& name, const std::string& abs) const {
    // The tests on the name come first because samePath below resolves links on disk for each
    // folder in skip.
    if (!subdirs || name.starts_with('.') || fwSkipDir.search(name)) return true;
    for (const std::string& p : skip)
      if (!p.empty() && samePath(abs, p)) return true;
    return false;
  }

  // Walks one folder; false once the walk must stop (the limit, or the root unreadable).
  bool walk(const std::string& abs, const std::string& rel, bool root) {
    std::error_code ec;
    std::vector<std::string> names;
    // The names are collected and the iterator closed before the recursion, so a deep tree doesn't
    // keep one directory handle open per level.
    for (fs::directory_iterator it(abs, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    if (ec) {
      if (root) {
        out.err = BErr{.code = "folder_read", .detail = ec.message()};
        return false;
      }
      // The names read before the error are dropped too, but the walk goes on with the next
      // sibling. folderScan uses this list to keep the entries below the folder.
      out.unread.push_back(rel);  // what was listed under it stays in the index
      return true;
    }
    // Directory order is arbitrary. Sorting makes a walk that hits the limit stop at the same file
    // each time while the disk is unchanged.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string a = abs + "/" + name, r = rel.empty() ? name : rel + "/" + name;
      // lstat doesn't follow links, so a link to a folder is neither directory nor regular file
      // here and is left out below. This also keeps the recursion free of link loops.
      struct stat st {};
      if (::lstat(a.c_str(), &st) != 0) continue;  // vanished meanwhile
      if (S_ISDIR(st.st_mode)) {
        if (skipDir(name, a)) continue;
        if (!walk(a, r, false)) return false;
        continue;
      }
      if (!S_ISREG(st.st_mode) || name.starts_with('~') || fwSkipFile.search(name)) continue;
      // Tested when a further listable file turns up, so with max 5000 a folder of exactly 5000
      // files is complete and the 5001st makes it partial.
      if (out.files.size() >= max) {
        out.partial = true;
        return false;
      }
      out.files.push_back(fwFile{.rel = r,
                                 .abs = a,
                                 .size = int64_t(st.st_size),
                                 .mtime = Time::fromUnix(int64_t(st.st_mtim.tv_sec)),
                                 .cloud = fileCloudOnly(std::nullopt)});
    }
    return true;
  }
};

// The extension from the last "." of the base name, lower case; "" for none.
std::string extOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : asciiLower(name.substr(dot));
}

// The text's words joined by one blank.
std::string collapsed(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t j = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Nothing but blanks was left, so no empty word or trailing blank is added.
    if (i == j) break;
    if (!out.empty()) out += ' ';
    out.append(text.substr(j, i - j));
  }
  return out;
}

void asForm(FEntry& e, std::string_view name) {
  // Replaces the whole entry, so facts from an earlier attempt at the same file are gone. The key,
  // path, size and times are filled in afterwards by folderScan.
  e = FEntry{.kind = "form", .status = "pending", .title = std::string(name)};
}

// Old binary formats are judged by name alone. The words match anywhere, so "Crew List.doc" and
// "checklist.xls" both count as forms.
const RuleRegex legacyFormName("legacyFormName", "(?i)form|declaration|бланк|анкет|list", kRE2);

}  // namespace

FolderWalk walkFolder(std::string_view root, bool subdirs, int max,
                      const std::vector<std::string>& skip) {
  // A negative max becomes 0, with which the first listable file already makes the walk partial.
  Walker w{.subdirs = subdirs, .max = size_t(std::max(max, 0)), .skip = skip, .out = {}};
  const std::string r(root);
  std::error_code ec;
  // Follows links, unlike the walk below it: the registered root may itself be a link to a folder.
  const fs::file_status st = fs::status(r, ec);
  if (ec) {
    w.out.err = BErr{.code = "folder_gone", .detail = ec.message()};
    return std::move(w.out);
  }
  if (!fs::is_directory(st)) {
    w.out.err = BErr{.code = "folder_gone"};
    return std::move(w.out);
  }
  // A trailing slash is cut because the walk joins names with "/" itself.
  w.walk(r.ends_with('/') && r.size() > 1 ? r.substr(0, r.size() - 1) : r, "", true);
  return std::move(w.out);
}

void setFolderWalkHookForTest(std::function<void(FolderWalk&)> f) {
  std::lock_guard lock(walkHookMu);
  walkHook = std::move(f);
}

// Picks a reader by the extension and starts from "unknown" with status "info", which is what an
// extension not handled here keeps. A file that can't be parsed comes back as an "error" entry,
// not as a failure, so one bad file doesn't end the scan.
FEntry readFolderFile(RouteCtx& s, std::string_view rel, std::string_view data,
                      const std::vector<CrewMember>& crew, const ShipFolder& f,
                      std::string_view sys, int& aiN) {
  const size_t slash = rel.rfind('/');
  const std::string name(slash == std::string_view::npos ? rel : rel.substr(slash + 1));
  const std::string ext = extOf(name);
  FEntry e{.kind = "unknown", .status = "info"};
  // For files without usable text. The name has the last word: "Ship particulars.jpg" becomes
  // "particulars" with status "info", though the note set before it stays.
  const auto scanOf = [&](std::string_view note) {
    e.kind = "scan", e.status = "needs", e.note = note;
    if (sfPartName.search(name)) e.kind = "particulars", e.status = "info";
  };
  if (ext == ".pdf") {
    auto pdf = pdfReadText(data, 6);
    if (!pdf) {
      e.status = "error", e.note = "pdf_bad";
    } else if (pdf->formFields > 0) {
      e.kind = "form", e.title = name, e.status = f.forms ? "pending" : "info";
    } else if (collapsed(pdf->text).size() >= 40) {
      textEntry(s.a, e, name, pdf->text, docxBlankRuns(pdf->text), &aiN, f, crew);
    } else {
      scanOf(pdf->images > 0 ? "scan" : "empty");
    }
  } else if (ext == ".docx" || ext == ".docm") {
    auto doc = readDocx(data);
    if (!doc) {
      e.status = "error", e.note = "docx_bad";
      return e;
    }
    // The first recognised table that yields crew, certificates or documents decides the file. A
    // crew table recognised by its headers but without people is remembered in crewForm: it marks
    // a blank list to fill in.
    bool crewForm = false, decided = false;
    for (const docxTable& t : doc->Tables) {
      // One row can hold headers at most, so there is nothing to read from it.
      if (t.size() < 2) continue;
      const bool known = tableEntry(e, name, t, sys, crew);
      if (known && (!e.crew.empty() || !e.certs.empty() || !e.docs.empty())) {
        decided = true;
        break;
      }
      if (known && e.kind == "crew") crewForm = true;
      // tableEntry writes into e, so it is reset before the next table or the text reading starts.
      e = FEntry{.kind = "unknown", .status = "info"};
    }
    if (decided) return e;
    if (crewForm && f.forms) {
      asForm(e, name);
    } else {
      textEntry(s.a, e, name, doc->Text, doc->Blanks, &aiN, f, crew);
    }
  } else if (ext == ".xlsx" || ext == ".xlsm" || ext == ".csv" || ext == ".tsv") {
    // The table reader reads ".txt" as delimited text, whatever the separator.
    const std::string as = ext == ".tsv" ? name.substr(0, name.size() - 4) + ".txt" : name;
    auto rows = ReadTable(as, data);
    if (!rows) {
      e.status = "error", e.note = "table_bad";
    } else if ((ext == ".xlsx" || ext == ".xlsm") && filledParticulars(name, *rows)) {
      e.kind = "particulars", e.status = "info";
    } else if (tableEntry(e, name, *rows, sys, crew)) {
      // A crew table with headers but no people is a blank to fill, as for Word files; here this
      // applies to ".xlsx" alone.
      if (e.kind == "crew" && e.crew.empty() && ext == ".xlsx" && f.forms) asForm(e, name);
    } else if (ext == ".xlsx" && f.forms && docxEmptyAnswers(*rows) >= 4) {
      asForm(e, name);
    } else {
      e.note = "table_unknown";
    }
  } else if (ext == ".txt") {
    auto rows = ReadTable(name, data);
    if (!rows || !tableEntry(e, name, *rows, sys, crew)) {
      // Cleared of whatever the table attempt left before the content is read as plain text.
      e = FEntry{.kind = "unknown", .status = "info"};
      textEntry(s.a, e, name, data, 0, &aiN, f, crew);
    }
  } else if (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".bmp" || ext == ".tif" ||
             ext == ".tiff" || ext == ".webp" || ext == ".heic") {
    scanOf("scan");
  } else if (ext == ".doc" || ext == ".xls" || ext == ".rtf" || ext == ".odt" || ext == ".ods") {
    if ((ext == ".doc" || ext == ".xls") && f.forms && legacyFormName.search(name)) {
      asForm(e, name);
    } else {
      e.kind = "legacy", e.status = "skip", e.note = "legacy";
    }
  }
  return e;
}

// Runs in fixed steps: copy the folder and the crew, walk the disk, read new and changed files one
// by one, drop vanished entries, save the index, apply if allowed, and renew the ship file. A
// failed save doesn't stop the later steps.
Status folderScan(RouteCtx& s, const std::string& id) {
  std::lock_guard scanLock(fst.scanMu);
  ShipFolder f;
  {
    std::lock_guard lock(fst.mu);
    fload();
    auto it = std::find_if(fst.folders.begin(), fst.folders.end(),
                           [&](const ShipFolder& x) { return x.id == id; });
    // Returns before the run is set, so the progress of the previous run stays as it was.
    if (it == fst.folders.end()) return fail("folder_gone");
    f = *it;
    fst.run = folderRun{.running = true, .folder = id, .started = now()};
  }
  // Every way out, an exception included, ends the run.
  struct RunEnd {
    // Declared after scanLock and so destroyed before it: the run is marked as ended while scanMu
    // is still held, and can't overwrite the state of a following scan. It locks fst.mu itself, so
    // that lock must not be held when the function unwinds.
    ~RunEnd() {
      std::lock_guard lock(fst.mu);
      fst.run.running = fst.task;  // a background task ends the run after its last folder
      fst.run.cur.clear();
    }
  } runEnd;

  std::vector<CrewMember> crew;
  std::string sys;
  {
    std::lock_guard lock(s.a.mu);
    // Copied, so the files below are classified without holding App::mu for the length of the
    // scan.
    crew = crewOf(s.a).crew;
    sys = s.a.profile.shipSystem;
  }
  // The program's own output and data folders and the documents module's root may lie inside a
  // ship folder; without this their files would be indexed as ship files.
  std::vector<std::string> skip = {outDir(), dataDir()};
  if (s.docs) skip.push_back(s.docs->RootDir());

  FolderWalk w = walkFolder(f.path, f.subdirs, kScanMaxFiles, skip);
  Status saved;  // the first refused save of the scan, answered once it is done
  {
    std::lock_guard lock(walkHookMu);
    if (walkHook) walkHook(w);
  }
  {
    std::lock_guard lock(fst.mu);
    for (ShipFolder& x : fst.folders) {
      if (x.id != id) continue;
      x.scanned = now();
      // A failed walk isn't marked partial; err tells that case.
      x.partial = !w.err && w.partial;
      x.err = w.err ? w.err->code : "";
      x.files = int(w.files.size());
    }
    fst.run.total = int(w.files.size());
    saved = fsave({kFoldersFile});  // logged too
    if (w.err) fst.run.last = "error";
  }
  if (w.err) return std::unexpected(*w.err);

  // One budget for the whole scan: readFolderFile gets aiN by reference, so what one file uses up
  // is missing for the ones after it.
  int aiN = kScanAIBudget, changed = 0;
  std::set<std::string> seen;
  for (size_t k = 0; k < w.files.size(); ++k) {
    const fwFile& file = w.files[k];
    const std::string key = id + "/" + file.rel;
    // Noted before the checks that skip a file, since unchanged files must count as present when
    // vanished entries are dropped.
    seen.insert(key);
    // What the comparison needs of the old entry, not its facts.
    struct Old {
      int64_t size;
      Time mtime;
      std::string status, sha, srcId;
    };
    std::optional<Old> old;
    {
      std::lock_guard lock(fst.mu);
      fst.run.done = int(k);
      fst.run.cur = file.rel;
      if (auto it = fst.entries.find(key); it != fst.entries.end() && it->second) {
        const FEntry& o = *it->second;
        old = Old{o.size, o.mtime, o.status, o.sha, o.srcId};
      }
    }
    // Equal size and time spare the read. An entry with size -1 can't match a real file and is
    // read, and so is one with status "error", even if the file hasn't changed.
    if (old && old->size == file.size && old->mtime == file.mtime && old->status != "error")
      continue;
    FEntry e;
    if (file.cloud) {
      e = FEntry{.kind = "cloud", .status = "skip", .note = "cloud_only"};
    } else if (file.size > kScanMaxBytes) {
      e = FEntry{.kind = "big", .status = "skip", .note = "too_big"};
    } else if (auto data = readFile(file.abs, size_t(kScanMaxBytes) + 1); !data) {
      e = FEntry{.kind = "unknown", .status = "error", .note = "read_fail"};
    } else {
      const std::string sha = fileSHA256(*data);
      // The file was touched or copied back with the same bytes. Taking over the new size and time
      // keeps its status, facts and fill, and lets the cheap check above succeed next time.
      if (old && old->sha == sha && old->status != "error") {
        std::lock_guard lock(fst.mu);
        if (auto it = fst.entries.find(key); it != fst.entries.end() && it->second)
          it->second->size = file.size, it->second->mtime = file.mtime;
        continue;
      }
      e = readFolderFile(s, file.rel, *data, crew, f, sys, aiN);
      e.sha = sha;
    }
    e.key = key;
    e.folder = id;
    e.rel = file.rel;
    e.size = file.size;
    e.mtime = file.mtime;
    e.read = now();
    // The new entry starts blank, so srcId is the one member carried over; an earlier status, fill
    // or applied time doesn't apply to changed content.
    if (old) e.srcId = old->srcId;
    ++changed;
    std::lock_guard lock(fst.mu);
    // Swapped in as a new object, so code still holding the old pointer goes on reading a
    // consistent entry.
    fst.entries[key] = std::make_shared<FEntry>(std::move(e));
  }

  int pending = 0;
  IndexSave index;
  {
    std::lock_guard lock(fst.mu);
    // The slash keeps ids apart: entries of "ab" don't start with "a/". The same goes for folder
    // names in underUnread, where "crew" must not cover "crew2/x.pdf".
    const std::string prefix = id + "/";
    const auto underUnread = [&](const std::string& rel) {
      return std::any_of(w.unread.begin(), w.unread.end(),
                         [&](const std::string& u) { return rel.starts_with(u + "/"); });
    };
    for (auto it = fst.entries.begin(); it != fst.entries.end();) {
      const bool mine = it->first.starts_with(prefix);
      // An entry goes only if the walk was complete, didn't list it, and could read the folders
      // above it. After a partial walk, not being listed proves nothing.
      const bool drop = mine && !w.partial && !seen.contains(it->first) &&
                        !underUnread(it->first.substr(prefix.size()));
      // Counts pending entries left by earlier scans as well, so files whose apply was refused are
      // tried again even when nothing changed on disk.
      if (mine && !drop && it->second && it->second->status == "pending") ++pending;
      it = drop ? fst.entries.erase(it) : std::next(it);
    }
    fst.run.done = int(w.files.size());
    // Copied under the lock and written after it, so other users of the state don't wait for the
    // disk.
    index = indexSaveLocked();
  }
  // The index stays in memory; the next scan saves it again.
  if (auto st = index.write(); !st && saved) saved = st;
  std::string last = pending ? "pending" : "none";
  // Applied by itself only while nothing conflicts anywhere and no selected date is bad; the
  // apply works everything out again under its own locks.
  if (pending && f.autoApply) {
    const FPreview pv = folderPreview(s, id, std::nullopt);
    if (pv.conflicts.empty() && pv.bad.empty()) {
      // A refused save is logged, its files stay pending and the next scan applies them again.
      if (folderApply(s, id, std::nullopt, {})) last = "applied";
    }
  }
  {
    std::lock_guard lock(fst.mu);
    fst.run.last = last;
  }
  logf("folders: {} scanned: {} files, {} new or changed, {}", f.path, w.files.size(), changed,
       last);
  // Called after fst.mu is released but still under scanMu, which fits the lock order: the
  // ship-fill lock comes between the two.
  shipFillAfterScan(s, changed);
  return saved;
}

// The due folders are chosen under fst.mu and scanned after it is released, because folderScan
// takes scanMu first and then fst.mu itself.
std::vector<std::string> folderLoopPass(RouteCtx& s, Time wall) {
  std::vector<std::string> due;
  {
  std::lock_guard lock(fst.mu);
  fload();
  for (const ShipFolder& f : fst.folders) {
    auto it = fst.last.find(f.id);
    bool now = false;
    if (it == fst.last.end()) {
      now = f.onStart;
      // A folder not scanned on start begins its interval when first seen: with everyMin 30 and a
      // first pass at 10:00, it is due at the first pass from 10:30 on. With neither setting no
      // time is stored, so a later change of the settings is treated as a first sight.
      if (!now && f.everyMin > 0) fst.last[f.id] = wall;
    } else {
      now = f.everyMin > 0 && wall.sub(it->second) >= std::chrono::minutes(f.everyMin);
    }
    if (!now) continue;
    // Set before the scan and whatever its outcome, so a folder that fails waits a full interval
    // and isn't retried on each pass.
    fst.last[f.id] = wall;
    due.push_back(f.id);
  }
  }
  for (const std::string& id : due)
    if (auto st = folderScan(s, id); !st) logf("folders: scan {}: {}", id, st.error().text());
  return due;
}

void folderLoop(RouteCtx& s, std::stop_token stop) {
  std::mutex m;
  std::condition_variable_any cv;
  // False once a stop is asked for (the wait's own answer is false for both ends).
  const auto wait = [&](std::chrono::seconds d) {
    std::unique_lock lock(m);
    // The constant false predicate makes a spurious wake-up go back to waiting; the wait ends when
    // the time is up or at once when a stop is requested. A scan already running is not
    // interrupted.
    cv.wait_for(lock, stop, d, [] { return false; });
    return !stop.stop_requested();
  };
  if (!wait(std::chrono::seconds(15))) return;
  // The pause starts when a pass has ended, so passes don't overlap and a long scan pushes the
  // next one back.
  do {
    (void)folderLoopPass(s, Time::fromSys(std::chrono::system_clock::now()));
  } while (wait(std::chrono::seconds(60)));
}

}  // namespace brinmar
