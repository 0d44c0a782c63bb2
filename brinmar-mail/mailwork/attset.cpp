/*
 * Keeps the workshop's set of attachments: the files in one folder per id under attDir, their
 * records in memory and a JSON copy of the records beside attDir, which brings the set back after
 * a restart. attCopyIn fills a folder and attAddPath adds the record; attKeep writes the records
 * when they changed, and attRestore reads them back and clears away folders without one. attState
 * first takes over outside saves, then keeps the set, then adds up the reply. It calls attRefresh,
 * so its caller must hold a.mu.
 */
#include "mailwork/attset.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <system_error>

#include "bridge/eml_write.h"
#include "core/state.h"
#include "mailwork/attach.h"
#include "mailwork/attedit.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/names.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// 0 means that no test has set a limit and kAttUploadMax holds.
std::atomic<size_t> uploadLimit{0};

// id must not be empty, as attDir joined with an empty name is attDir itself.
void dropFolder(const App& a, const std::string& id) {
  std::error_code ec;
  fs::remove_all(fs::path(mailworkOf(a).attDir) / id, ec);  // a folder left behind is harmless
}

// The file beside the workshop's folder that keeps the set's records.
std::string keptPath(const App& a) { return mailworkOf(a).attDir + ".json"; }

// A path of the set as kept: relative to attDir; empty for one outside it.
std::string relPath(const App& a, const std::string& p) {
  // With attDir "/d/att", "/d/att/ab/orig/x.pdf" becomes "ab/orig/x.pdf". The slash at the end of
  // top keeps "/d/att2/x" from passing as inside.
  const std::string top = mailworkOf(a).attDir + "/";
  return p.starts_with(top) ? p.substr(top.size()) : std::string();
}

// A kept path back under attDir; empty when it could lead out of it.
std::string absPath(const App& a, const std::string& rel) {
  if (rel.empty() || rel.front() == '/') return {};
  // Compared part by part, so a name such as "a..b" is still accepted.
  for (const auto& part : fs::path(rel))
    if (part == "..") return {};
  return mailworkOf(a).attDir + "/" + rel;
}

bool isFile(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

// A record as kept: the reply's members, the paths relative to attDir and the edit's backup;
// watches of outside programs end with the process, the documents module's stays.
Json keptRecord(const App& a, const AttFile& f) {
  Json j = f;
  j.erase("watch");
  j.erase("pickedAt");
  j["path"] = relPath(a, f.path);
  putIf(j, "outPath", relPath(a, f.outPath), !f.outPath.empty());
  putIf(j, "orig", relPath(a, f.orig), !f.orig.empty());
  putIf(j, "origName", f.origName, !f.origName.empty());
  if (f.watch == "docs") {
    // Put back after the erase above, together with the hand-over time that a later save is
    // measured against.
    j["watch"] = f.watch;
    j["docAt"] = f.docAt;
  }
  return j;
}

// The record from its kept form, or nothing when a member has the wrong type, the id is malformed
// or the working copy is gone. A missing result or backup costs just that part.
std::optional<AttFile> fromKept(const App& a, const Json& j) {
  AttFile f;
  // The kept paths are relative, so they go through absPath before they reach the record.
  std::string path, outPath, orig;
  try {
    jread(j, "id", f.id);
    jread(j, "name", f.name);
    jread(j, "size", f.size);
    jread(j, "path", path);
    jread(j, "outName", f.outName);
    jread(j, "outSize", f.outSize);
    jread(j, "outPath", outPath);
    jread(j, "action", f.action);
    jread(j, "note", f.note);
    jread(j, "kind", f.kind);
    jread(j, "done", f.done);
    jread(j, "certId", f.certId);
    jread(j, "orig", orig);
    jread(j, "origName", f.origName);
    jread(j, "edited", f.edited);
    jread(j, "quality", f.quality);
    jread(j, "maxSide", f.maxSide);
    jread(j, "pages", f.pages);
    jread(j, "watch", f.watch);
    jread(j, "docId", f.docId);
    jread(j, "docAt", f.docAt);
    jread(j, "gen", f.gen);
    jread(j, "ver", f.ver);
  } catch (const Json::exception&) {
    // One unreadable record is dropped without losing the others of the list.
    return std::nullopt;
  }
  // The id names the folder that dropFolder deletes, so just 16 lowercase hex digits are accepted.
  if (f.id.size() != 16 || f.id.find_first_not_of("0123456789abcdef") != std::string::npos)
    return std::nullopt;
  f.path = absPath(a, path);
  // The working copy must lie in the folder of its own id, so that removing one record cannot take
  // another's file.
  if (!isFile(f.path) || !f.path.starts_with(mailworkOf(a).attDir + "/" + f.id + "/"))
    return std::nullopt;
  if (std::string p = absPath(a, outPath); isFile(p)) {
    f.outPath = std::move(p);
  } else if (!outPath.empty()) {  // the result went: compressed again on demand
    f.outName.clear();
    f.outSize = 0;
    f.action.clear();
    f.note.clear();
    f.done = false;
  }
  if (std::string p = absPath(a, orig); isFile(p)) f.orig = std::move(p);
  if (f.watch != "docs") f.watch.clear();
  return f;
}

}  // namespace

size_t attUploadLimit() {
  const size_t n = uploadLimit.load();
  return n ? n : kAttUploadMax;
}

void setAttUploadLimitForTest(size_t bytes) { uploadLimit.store(bytes); }

// kind and path must be set before; when the file cannot be read, pages stays as it was.
void attInitPages(AttFile& f) {
  if (f.kind != "pdf") return;
  if (auto bytes = readFile(f.path)) f.pages = pdfPageCount(*bytes);
}

// Copies src into a new folder and builds its record without adding it to the set. It works from
// attDir alone and touches no App, so it does not need a.mu.
Result<AttFile> attCopyIn(const std::string& attDir, const std::string& src,
                          std::string_view name, std::string_view certId) {
  const std::string id = newID();
  const fs::path dir = fs::path(attDir) / id / "orig";
  // Called on each failure after the id is chosen, so that no half-filled folder remains.
  auto drop = [&] {
    std::error_code ec;
    fs::remove_all(fs::path(attDir) / id, ec);  // a folder left behind is harmless
  };
  if (auto st = makeDirs(dir.string(), 0755); !st) {
    drop();
    return std::unexpected(st.error());
  }
  const std::string dest = (dir / safeName(name)).string();
  if (auto st = copyFile(src, dest); !st) {
    drop();
    return std::unexpected(st.error());
  }
  std::error_code ec;
  const auto size = fs::file_size(dest, ec);
  // The name is taken from dest, as safeName may have altered it, while the kind comes from the
  // name as given. A size that cannot be read counts as 0 and does not fail the copy.
  AttFile f{.id = id,
            .name = fs::path(dest).filename().string(),
            .size = ec ? 0 : int64_t(size),
            .path = dest,
            .kind = kindOf(name),
            .certId = std::string(certId)};
  attInitPages(f);
  return f;
}

Result<AttFile*> attAddPath(App& a, const std::string& src, std::string_view name,
                            std::string_view certId) {
  auto f = attCopyIn(mailworkOf(a).attDir, src, name, certId);
  if (!f) return std::unexpected(f.error());
  mailworkOf(a).att.push_back(std::move(*f));
  // The pointer holds until the vector next grows or loses an element.
  return &mailworkOf(a).att.back();
}

// "*" removes the whole set.
void attRemove(App& a, std::string_view id) {
  std::erase_if(mailworkOf(a).att, [&](const AttFile& f) {
    if (id != "*" && f.id != id) return false;
    // erase_if asks once for each record, so deleting the folder inside the test happens once as
    // well.
    dropFolder(a, f.id);
    return true;
  });
  // The plan was made for the set as it was before.
  mailworkOf(a).plan.reset();
}

void attClear(App& a) {
  for (const AttFile& f : mailworkOf(a).att) dropFolder(a, f.id);
  mailworkOf(a).att.clear();
}

void attKeep(App& a) {
  Json list = Json::array();
  for (const AttFile& f : mailworkOf(a).att) list.push_back(keptRecord(a, f));
  std::string text = jsonText(list);
  // Unchanged records cost no write, which makes the call cheap enough for each attState.
  if (text == mailworkOf(a).attKept) return;
  // Written to the side and then renamed, so that a crash midway leaves the old list whole.
  const std::string path = keptPath(a), tmp = path + ".tmp";
  Status st = writeSync(tmp, text);
  if (st) st = renameRetry(tmp, path);
  if (!st) {
    logf("workshop: keep the set: {}", st.error().text());
    std::error_code ec;
    fs::remove(tmp, ec);
    // attKept keeps its old text, so the next call finds a difference and tries again.
    return;
  }
  mailworkOf(a).attKept = std::move(text);
}

// Rebuilds the set from the kept list. The records must be in place before the sweep below, which
// goes by them.
void attRestore(App& a) {
  mailworkOf(a).att.clear();
  mailworkOf(a).attKept.clear();
  if (auto text = readFile(keptPath(a))) {
    mailworkOf(a).attKept =
        *text;  // written again below only when the set restored reads otherwise
    // Of two records with one id the first wins; a list that cannot be parsed gives an empty set.
    if (auto list = jsonParse(*text); list && list->is_array())
      for (const Json& j : *list)
        if (auto f = fromKept(a, j);
            f && std::ranges::none_of(mailworkOf(a).att,
                                      [&](const AttFile& g) { return g.id == f->id; }))
          mailworkOf(a).att.push_back(std::move(*f));
  }
  std::error_code ec;
  for (auto it = fs::directory_iterator(mailworkOf(a).attDir, ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Whatever lies in attDir under a name that is no record's id goes, such as the folder of a
    // record refused above.
    if (std::ranges::none_of(mailworkOf(a).att, [&](const AttFile& f) { return f.id == name; })) {
      // An error code of its own: a failed removal must not end the loop, which stops on ec.
      std::error_code rm;
      fs::remove_all(it->path(), rm);  // a folder left behind is harmless
    }
  }
  attKeep(a);
}

Json attState(App& a) {
  // Refreshed first, so that the sizes below and the kept list include what outside editors just
  // saved.
  attRefresh(a);
  attKeep(a);
  const Profile& p = a.profile;
  int64_t total = 0, orig = 0;
  Json files = Json::array();
  for (const AttFile& f : mailworkOf(a).att) {
    // total adds up what would be sent, orig the working copies.
    total += f.sendSize();
    orig += f.size;
    files.push_back(f);
  }
  const int64_t wire = linkWire(total);
  // "over" compares bytes: with a limit of 100 KB, 102400 still fits and 102401 does not. The cast
  // comes before the multiplication so that a large limit cannot overflow an int. "docs" tests the
  // hook before calling it, as calling an empty std::function throws.
  return Json{
      {"files", std::move(files)},
      {"total", total},
      {"orig", orig},
      {"wire", wire},
      {"seconds", linkSeconds(wire, p.linkKbps)},
      {"cost", linkCost(wire, p.tariffPerMB)},
      {"limitKB", p.limitKB},
      {"kbps", p.linkKbps},
      {"link", p.link},
      {"tariff", p.tariffPerMB},
      {"cur", p.currency},
      {"over", int64_t(p.limitKB) * 1024 < wire},
      {"plan", mailworkOf(a).plan ? Json(*mailworkOf(a).plan) : Json(nullptr)},
      {"tools", Json{{"pdfApp", !brinmarPDFExe().empty()}, {"docs", attDocsOK && attDocsOK()}}}};
}

}  // namespace brinmar
