// The ship-folder routes: connecting folders, scans, the preview and apply of what they hold,
// hand entry from scans, the file view and the folder's own window; then the date check's
// report, its port margin, the Master's choices in conflicts and the report's downloads.

#include "folders/server_folders.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "ai/ai.h"
#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/routes.h"
#include "core/settings.h"
#include "core/store.h"
#include "crew/crew.h"
#include "crew/datecheck_export.h"
#include "folders/datecheck.h"
#include "folders/folder_apply.h"
#include "folders/folder_demo.h"
#include "folders/folders.h"
#include "module/module.h"
#include "platform/desktop.h"
#include "platform/log.h"
#include "platform/mime.h"
#include "platform/names.h"
#include "platform/picker.h"
#include "platform/text.h"
#include "reports/docdates.h"
#include "sources/sources.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using Req = const httplib::Request&;
using Res = httplib::Response&;

// The page learns this name through `filledDir` in the overview and openRoute looks for the same
// subfolder, so both must go on using this one constant.
constexpr std::string_view kFilledDir = "Brinmar \u2013 filled";
// Checked only when a folder is added: with 19 connected another is taken, with 20 it is refused
// as "folder_many", while changes to connected ones still pass.
constexpr size_t kMaxFolders = 20;

struct ConfPost {
  int portDays = 0;
};
BRINMAR_JSON(ConfPost, portDays)

struct ResolvePost {
  std::string key, value;
};
BRINMAR_JSON(ResolvePost, key, value)

struct FolderPost {
  std::optional<ShipFolder> folder;
  std::string del;
};
// Written by hand because the JSON key `delete` is a C++ keyword and cannot name a member.
void from_json(const Json& j, FolderPost& p) {
  jread(j, "folder", p.folder);
  jread(j, "delete", p.del);
}

// An empty `id` stands for every connected folder. `wait` runs the scan inside the request and
// answers with the overview; without it the scan goes to the background task.
struct ScanPost {
  std::string id;
  bool wait = false;
};
BRINMAR_JSON(ScanPost, id, wait)

struct PickPost {
  // Conflict key to the value picked for it; applyRoute reads it, the preview does not.
  std::string folder;
  std::vector<std::string> keys;
  std::map<std::string, std::string> resolved;
};
BRINMAR_JSON(PickPost, folder, keys, resolved)

struct ManualPost {
  // The type "cert" makes manualRoute read `cert`; any other type makes it read `doc`.
  std::string key, type;
  std::optional<FCert> cert;
  std::optional<FCrewDoc> doc;
};
BRINMAR_JSON(ManualPost, key, type, cert, doc)

struct IgnorePost {
  std::string key;
  bool undo = false;
};
BRINMAR_JSON(IgnorePost, key, undo)

struct OpenPost {
  std::string id;
  bool filled = false;
};
BRINMAR_JSON(OpenPost, id, filled)

// What the overview needs from outside the folder state, worked out before fst.mu is taken:
// the AI state may wait on the relay.
struct OverviewOutside {
  bool aiReady = false, aiBlocked = false;
  std::string provider;
  bool docs = false;
  std::optional<docs::FillSummary> shipfill;
};

OverviewOutside overviewOutside(RouteCtx& s) {
  OverviewOutside o{.aiReady = bool(aiReady()),
                    .aiBlocked = aiPrivateBlocked(),
                    .provider = aiGet().provider,
                    .docs = bool(s.docs)};
  if (s.docs) {
    // The summary is kept only when `has` is set; otherwise the optional stays empty and
    // overviewText leaves out both shipfill members.
    auto [sum, has] = s.docs->ShipFillInfo();
    if (has) o.shipfill = sum;
  }
  return o;
}

// A copy of the folder state for the overview, made under fst.mu and written out after it.
struct Overview {
  OverviewOutside out;
  std::vector<ShipFolder> folders;
  std::vector<std::map<std::string, int>> counts;  // by folder, in folder order
  std::vector<FFileOut> files;
  folderRun run;
  bool card = false;  // `files` holds only the card's lists; `total` and `pending` count all
  int total = 0, pending = 0;
};

// The files the Sources card lists: the first to enter by hand and the first filled or failed
// forms, in the order of the whole list.
constexpr int kCardNeeds = 8, kCardForms = 6;

// The caller holds fst.mu and has loaded the state.
Overview overviewLocked(OverviewOutside out, bool card = false) {
  // Folders and run are copied, not referenced, so that overviewText can work after the lock is
  // gone.
  Overview ov{.out = std::move(out), .folders = fst.folders, .run = fst.run, .card = card};
  std::map<std::string, size_t> at;
  for (size_t i = 0; i < ov.folders.size(); ++i) at.emplace(ov.folders[i].id, i);
  // Sized for all folders up front, so one without entries still gets an empty `counts` object.
  ov.counts.resize(ov.folders.size());
  if (!card) ov.files.reserve(fst.entries.size());
  int needs = 0, done = 0, failed = 0;
  for (const auto& [key, e] : fst.entries) {
    if (!e) continue;
    // An entry whose folder is not in the list adds to no folder's counts, yet it still goes into
    // the files and into the card's totals.
    if (auto it = at.find(e->folder); it != at.end()) {
      auto& c = ov.counts[it->second];
      // A form is counted twice, under its status and under "form": one pending form gives pending
      // 1 and form 1. The counts of a folder therefore do not sum to its number of files.
      ++c[e->status];
      if (e->kind == "form") ++c["form"];
    }
    if (card) {
      ++ov.total;
      if (e->status == "pending") ++ov.pending;
      const bool form = e->kind == "form";
      // The counter stands last in each condition, so it moves only for an entry that passed the
      // tests before it. The ninth "needs" entry finds the counter at 8, and 8 < 8 fails. With
      // separate limits for filled and failed forms the card gets at most 8 + 6 + 6 = 20 files.
      const bool shown = (e->status == "needs" && needs++ < kCardNeeds) ||
                         (form && e->status == "done" && !e->filled.empty() && done++ < kCardForms) ||
                         (form && e->status == "error" && failed++ < kCardForms);
      if (!shown) continue;
    }
    ov.files.push_back(fileOut(*e));
  }
  return ov;
}

// The overview's text. Each file is written as it is made, so no tree of every file is built:
// the reply of 100,000 entries is some 30 MB.
std::string overviewText(const Overview& ov) {
  // Works on the copy alone and needs no lock.
  Json folders = Json::array();
  for (size_t i = 0; i < ov.folders.size(); ++i) {
    Json f = ov.folders[i];
    f["counts"] = Json::object();
    for (const auto& [k, n] : ov.counts[i]) f["counts"][k] = n;
    folders.push_back(std::move(f));
  }
  Json rest = Json::object();
  rest["run"] = ov.run;
  rest["dialog"] = true;
  rest["docs"] = ov.out.docs;
  rest["ai"] =
      Json{{"ready", ov.out.aiReady}, {"blocked", ov.out.aiBlocked}, {"provider", ov.out.provider}};
  rest["filledDir"] = kFilledDir;
  if (ov.out.shipfill) {
    rest["shipfill"] = *ov.out.shipfill;
    // True when at least one value is new or differs: New 0 and Differs 2 give true, 0 and 0 give
    // false.
    rest["shipfillOpen"] = ov.out.shipfill->New + ov.out.shipfill->Differs > 0;
  }
  if (ov.card) {
    rest["total"] = ov.total;
    rest["pending"] = ov.pending;
  }
  std::string out = "{\"folders\":" + jsonText(folders) + ",\"files\":[";
  for (size_t i = 0; i < ov.files.size(); ++i) {
    if (i) out += ',';
    out += jsonText(Json(ov.files[i]));
  }
  out += "],";
  // Dropping the first brace of `rest` joins its members to the object opened above, and its last
  // brace closes the reply. `run` and `dialog` are set every time, so the comma after the files is
  // always followed by a member. The view points into a temporary string, which lives until this
  // statement ends.
  out += std::string_view(jsonText(rest)).substr(1);  // its members after the files
  return out;
}

// The overview, whole or the card's: the outside state first, then the copy under fst.mu.
std::string overview(RouteCtx& s, bool card = false) {
  OverviewOutside out = overviewOutside(s);
  Overview ov;
  {
    std::lock_guard lock(fst.mu);
    // The state must be loaded before it is read, and under the lock; the other routes here that
    // use `fst` directly do the same.
    fload();
    ov = overviewLocked(std::move(out), card);
  }
  return overviewText(ov);
}

// The entry's view and a JSON reply of it. The caller holds fst.mu.
Json entryReply(const FEntry& e) { return Json{{"entry", fileOut(e)}}; }

// Null when the key is unknown. The caller holds fst.mu. Routes that change an entry copy it and
// put the copy in the map, so a pointer taken earlier still shows the old values.
std::shared_ptr<FEntry> entryOf(const std::string& key) {
  auto it = fst.entries.find(key);
  return it == fst.entries.end() ? nullptr : it->second;
}

// The pointer leads into the vector of folders: use it only while fst.mu is held and before the
// vector changes.
const ShipFolder* folderOf(std::string_view id) {
  for (const ShipFolder& f : fst.folders)
    if (f.id == id) return &f;
  return nullptr;
}

// A typed date as YYYY-MM-DD, empty when it reads as none.
std::string typedDate(std::string_view s) {
  const DocDate d = parseDocDate(trimSpace(s), "");
  return d.ok ? d.iso : std::string();
}

// The one background scan task; a new one is started only after the last has ended.
std::mutex bgMu;
// Read and replaced only under bgMu.
std::jthread bgScan;

// The caller has already set run.running and fst.task, and must not hold fst.mu: the previous task
// may still be waiting for that lock, and the join below would then never return.
void startBackgroundScan(RouteCtx& s, std::vector<std::string> ids) {
  std::lock_guard lock(bgMu);
  if (bgScan.joinable()) bgScan.join();  // it has cleared run.running: it is at its end
  // The ids are moved into the task because the request that brought them ends first. `s` is held
  // by reference and must outlive the task, which joinFolderScanTask can wait for.
  bgScan = std::jthread([&s, ids = std::move(ids)] {
    for (const std::string& id : ids)
      if (auto st = folderScan(s, id); !st) logf("folders: scan {}: {}", id, st.error().text());
    // Reached after failed scans too, as they are only logged. If `running` stayed set, scanRoute
    // would answer "running" to every later background request.
    std::lock_guard lock(fst.mu);
    fst.task = false;
    fst.run.running = false;
  });
}

// Serves `path` (already checked to lie in its folder) from the open descriptor: ETag,
// Last-Modified and 304 as the attachment file view, byte ranges by the library.
void serveFile(Req req, Res res, int fd, const struct stat& st, std::string_view name) {
  // Nanoseconds tell apart two writes within one second. For example, 1 s and 5 ns with 4096 bytes
  // give the tag "3b9aca05-1000". The function owns `fd` from here on and closes it on the 304
  // path or in the release callback.
  const int64_t mtimeNs = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  const std::string etag = fmt::format("\"{:x}-{:x}\"", mtimeNs, int64_t(st.st_size));
  const std::string modified =
      fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", fmt::gmtime(std::time_t(st.st_mtim.tv_sec)));
  res.set_header("Cache-Control", "no-store");
  res.set_header("ETag", etag);
  res.set_header("Last-Modified", modified);
  const std::string inm = req.get_header_value("If-None-Match");
  const std::string ims = req.get_header_value("If-Modified-Since");
  // The date is looked at only when no tag was sent, since a tag takes precedence in HTTP. Both
  // are compared as exact text with what this function sends.
  if ((!inm.empty() && inm == etag) || (inm.empty() && !ims.empty() && ims == modified)) {
    ::close(fd);
    res.status = 304;
    return;
  }
  res.set_header("Content-Disposition", "inline");
  // The pointer shares the descriptor's number between the two callbacks and closes nothing by
  // itself; the release callback does that once the transfer has ended.
  auto owner = std::make_shared<int>(fd);
  res.set_content_provider(
      size_t(st.st_size), mimeByExt(toLower(fs::path(std::string(name)).extension().string())),
      [owner](size_t offset, size_t length, httplib::DataSink& sink) {
        char buf[65536];
        while (length > 0) {
          // pread takes its offset from the call, so a byte range can start anywhere without
          // moving a shared file position.
          const ssize_t n = ::pread(*owner, buf, std::min(length, sizeof buf), off_t(offset));
          // Zero means the file has become shorter since its size was taken. Giving up ends the
          // transfer; going on would loop, as `length` would never reach 0.
          if (n <= 0) return false;
          if (!sink.write(buf, size_t(n))) return false;
          offset += size_t(n);
          length -= size_t(n);
        }
        return true;
      },
      [owner](bool) { ::close(*owner); });
}

// The brief form the Today card asks for: counts, the "bad" and "warn" findings, the port call.
Json briefOf(const DCReport& r) {
  Json j = Json::object();
  j["counts"] = Json::object();
  for (const auto& [k, n] : r.counts) j["counts"][k] = n;
  // Without an ETA the key is still present, as null.
  j["eta"] = r.eta ? Json(*r.eta) : Json(nullptr);
  j["folders"] = r.folders;
  j["items"] = Json::array();
  for (const DCItem& d : r.items)
    if (d.level == "bad" || d.level == "warn") j["items"].push_back(d);
  j["port"] = r.port;
  j["portTz"] = r.portTz;
  return j;
}

// "Date_check_<vessel>_<YYYY-MM-DD><ext>", blanks of the vessel's name as "_".
std::string exportName(App& a, std::string_view ext) {
  std::string vessel;
  {
    // The lock covers only the copy of the name.
    std::lock_guard lock(a.mu);
    vessel = a.profile.vessel;
  }
  std::string name = safeName(vessel);
  for (char& c : name)
    if (c == ' ') c = '_';
  return "Date_check_" + name + "_" + formatDate(clockLocal(now())) + std::string(ext);
}

// POST /api/folders: connect, change or disconnect. The caller holds no lock.
void postFolder(RouteCtx& s, Req req, Res res) {
  FolderPost in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  std::string path, pathErr;
  if (in.folder) {
    // The disk is asked before fst.mu is taken, as a slow or lost network drive would otherwise
    // hold up every route that needs the lock. The verdict waits in pathErr and counts only when a
    // folder is being saved.
    path = cleanFolderPath(in.folder->path);
    std::error_code ec;
    const auto st = fs::status(path, ec);
    if (!path.empty() && ec) {
      pathErr = ec.message();
    } else if (!path.empty() && !fs::is_directory(st)) {
      pathErr = "not a folder";
    }
  }
  const OverviewOutside out = overviewOutside(s);
  Overview ov;
  // The index is written only when entries went, after the lock: it may hold thousands.
  std::optional<IndexSave> index;
  {
    std::lock_guard lock(fst.mu);
    fload();
    // Between here and the comparison further down entries are only erased, so a different count
    // means that some went and the index must be written.
    const size_t entries = fst.entries.size();
    // A deletion wins when the body also holds a folder. An unknown id erases nothing and is still
    // answered with the overview.
    if (!in.del.empty()) {
      std::erase_if(fst.folders, [&](const ShipFolder& f) { return f.id == in.del; });
      // The entries go under the same lock as their folder, so no other route sees files of a
      // folder that is gone.
      std::erase_if(fst.entries,
                    [&](const auto& kv) { return kv.second && kv.second->folder == in.del; });
      if (auto st = fsave({kFoldersFile}); !st) return errOut(res, st.error());
    } else {
      if (!in.folder) return errOut(res, BErr{.code = "bad_request", .detail = "folder"});
      if (path.empty() || !pathErr.empty())
        return errOut(res, BErr{.code = "folder_bad", .detail = pathErr});
      const std::string data = dataDir();
      // Refused in both directions: a folder inside the data folder and one that contains it,
      // since a scan there would read the program's own files. Only the demo folder is let
      // through.
      if ((within(path, data) || within(data, path)) && !within(path, demoFolderPath()))
        return errOut(res, BErr{.code = "folder_own", .detail = path});
      ShipFolder f = *in.folder;
      f.path = path;
      // A folder is not compared with itself, so it can be saved again under its own path. A new
      // one has an empty id and is compared with all.
      for (const ShipFolder& o : fst.folders)
        if (o.id != f.id && samePath(o.path, path))
          return errOut(res, BErr{.code = "folder_dup", .detail = path});
      // Out-of-range values are pulled to the nearest limit, not refused: -5 becomes 0 and 2000
      // becomes 1440.
      f.everyMin = std::clamp(f.everyMin, 0, 1440);
      f.name = cutRunes(f.name, 80);
      auto it = f.id.empty() ? fst.folders.end()
                             : std::find_if(fst.folders.begin(), fst.folders.end(),
                                            [&](const ShipFolder& o) { return o.id == f.id; });
      if (it != fst.folders.end()) {
        f.created = it->created;
        if (samePath(it->path, path)) {
          // The results of the last scan come from the stored folder; whatever the request sent in
          // these fields is overwritten.
          f.scanned = it->scanned, f.err = it->err, f.files = it->files, f.partial = it->partial;
        } else {
          // At a new path the old results and entries describe other files, so the folder starts
          // again as never scanned.
          f.scanned = Time{}, f.err.clear(), f.files = 0, f.partial = false;
          std::erase_if(fst.entries,
                        [&](const auto& kv) { return kv.second && kv.second->folder == f.id; });
        }
        *it = std::move(f);
      } else {
        if (fst.folders.size() >= kMaxFolders) return errOut(res, BErr{.code = "folder_many"});
        // An id that matches no stored folder also ends up here and is replaced by a new one.
        f.id = newID();
        f.created = now();
        f.scanned = Time{}, f.err.clear(), f.files = 0, f.partial = false;
        fst.folders.push_back(std::move(f));
      }
      if (auto st = fsave({kFoldersFile}); !st) return errOut(res, st.error());
    }
    // Taken under the lock and written after it is released.
    if (fst.entries.size() != entries) index = indexSaveLocked();
    ov = overviewLocked(out);
  }
  if (index)
    if (auto st = index->write(); !st) return errOut(res, st.error());
  jsonOutText(res, overviewText(ov));
}

void scanRoute(RouteCtx& s, Req req, Res res) {
  ScanPost in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  std::vector<std::string> ids;
  bool running = false;
  {
    std::lock_guard lock(fst.mu);
    fload();
    for (const ShipFolder& f : fst.folders)
      if (in.id.empty() || f.id == in.id) ids.push_back(f.id);
    running = fst.run.running;
    // Only a named folder can be gone. With no id an empty list is accepted, and the scan simply
    // has nothing to do.
    if (!in.id.empty() && ids.empty()) return errOut(res, BErr{.code = "folder_gone"});
    if (!in.wait && !running) {
      // The test of `running` and this claim share one hold of the lock, so of two requests at the
      // same moment only one starts a task. Setting it before the thread exists also lets an
      // overview asked for right afterwards show the run.
      fst.run = folderRun{.running = true, .folder = in.id, .started = now()};
      fst.task = true;
    }
  }
  if (!in.wait) {
    if (running) return jsonOut(res, Json{{"running", true}});
    startBackgroundScan(s, std::move(ids));
    return jsonOut(res, Json{{"started", true}});
  }
  for (const std::string& id : ids) {
    auto st = folderScan(s, id);
    if (st) continue;
    // A folder may be disconnected after its id was listed. That is an error for the page only
    // when it was the one folder to scan; among several it is logged and the rest go on.
    if (ids.size() == 1 && st.error().code == "folder_gone") return errOut(res, st.error());
    if (st.error().code == "write_fail") return errOut(res, st.error());  // the disk, for all
    logf("folders: scan {}: {}", id, st.error().text());
  }
  jsonOutText(res, overview(s));
}

void applyRoute(RouteCtx& s, Req req, Res res) {
  PickPost in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  // Unlike the preview, where no keys means all pending files, applying needs them named.
  if (in.keys.empty()) return errOut(res, BErr{.code = "bad_request", .detail = "keys"});
  std::map<std::string, std::string> chosen;
  {
    // Where both locks are held, fst.mu comes first. Keep that order: taking them the other way
    // round elsewhere could deadlock.
    std::lock_guard folders(fst.mu);
    fload();
    std::lock_guard lock(s.a.mu);
    for (const DCItem& c : dcConflicts(s.a, dcObservations(s.a))) {
      auto it = in.resolved.find(c.key);
      if (it == in.resolved.end()) continue;
      // The conflicts are worked out afresh, and a choice counts only if its value is still among
      // those in conflict. Others are dropped without an error.
      if (std::ranges::find(c.values, it->second, &DCValue::value) == c.values.end()) continue;
      // Value and signature are joined by "@", so value V with valSig S is passed on as "V@S".
      chosen[c.key] = it->second + "@" + c.valSig;
    }
  }
  // Both locks have been released by now. The set drops repeated keys before the files are
  // applied.
  auto applied =
      folderApply(s, in.folder, std::set<std::string>(in.keys.begin(), in.keys.end()), chosen);
  if (!applied) return errOut(res, applied.error());
  FPreview& p = *applied;
  // The reply's files are read again from the state, in the order of the request, to show them as
  // they stand after applying. A key sent twice is listed twice, and one without an entry is left
  // out.
  p.files.clear();
  {
    std::lock_guard lock(fst.mu);
    for (const std::string& k : in.keys)
      if (auto e = entryOf(k)) p.files.push_back(fileOut(*e));
  }
  jsonOut(res, p);
}

void manualRoute(RouteCtx& s, Req req, Res res) {
  ManualPost in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  const bool cert = in.type == "cert";
  std::optional<CrewMember> member;
  // The member is copied under the app's lock, which is released before fst.mu is taken, so the
  // two are not nested in the reverse order.
  if (!cert && in.doc && !in.doc->CrewID.empty()) {
    std::lock_guard lock(s.a.mu);
    for (const CrewMember& m : crewOf(s.a).crew)
      if (m.id == in.doc->CrewID) member = m;
  }
  std::lock_guard lock(fst.mu);
  fload();
  auto old = entryOf(in.key);
  if (!old) return errOut(res, BErr{.code = "folder_gone"});
  // All edits go to a copy. A refusal further down leaves the stored entry as it was.
  auto e = std::make_shared<FEntry>(*old);
  if (cert) {
    if (!in.cert || trimSpace(in.cert->Name).empty())
      return errOut(res, BErr{.code = "folder_manual"});
    FCert c{.Name = cutRunes(in.cert->Name, 160),
            .Number = cutRunes(in.cert->Number, 60),
            .Issuer = cutRunes(in.cert->Issuer, 120),
            .Issued = typedDate(in.cert->Issued),
            .Expires = typedDate(in.cert->Expires)};
    // A readable expiry date overrides the permanent mark: with both sent, Permanent becomes
    // false.
    c.Permanent = in.cert->Permanent && c.Expires.empty();
    // Only month and day count for the anniversary. substr(4) keeps "-02-29" and the result is
    // "2000-02-29", a valid date because 2000 is a leap year.
    if (const std::string an = typedDate(in.cert->Anniv); !an.empty())
      c.Anniv = "2000" + an.substr(4);
    e->kind = "cert";
    e->certs = Json::array({c});
    e->docs = Json::array();
    e->title = c.Name;
  } else {
    if (!in.doc) return errOut(res, BErr{.code = "folder_manual"});
    FCrewDoc d = *in.doc;
    d.Person = cutRunes(d.Person, 100);
    // The chosen member's details replace those sent, but a typed Person is kept. If the id
    // matched nobody, the document stays as typed.
    if (member) {
      d.CrewID = member->id, d.Family = member->family, d.Given = member->given;
      d.Rank = member->rank;
      if (d.Person.empty()) d.Person = std::string(trimSpace(member->given + " " + member->family));
    }
    // Tested after the member's name was filled in, so choosing a member is enough without typing
    // a name.
    if (trimSpace(d.Person).empty()) return errOut(res, BErr{.code = "folder_manual"});
    if (d.Doc.empty()) d.Doc = "other";
    d.Title = cutRunes(d.Title, 100);
    d.Number = cutRunes(d.Number, 60);
    d.Issued = typedDate(d.Issued);
    d.Expiry = typedDate(d.Expiry);
    d.Bad.clear();
    // An expiry that cannot be read was emptied just above, so it counts as no date unless the
    // document is permanent.
    d.NoDate = d.Expiry.empty() && !d.Permanent;
    e->kind = "crewdoc";
    e->docs = Json::array({d});
    e->certs = Json::array();
    e->personal = true;
    e->title = std::string(trimSpace(d.Person + " " + d.Title));
  }
  // Typed data replaces what the entry held before and makes it pending, the state the preview
  // picks up.
  e->via = "manual";
  e->status = "pending";
  e->note.clear();
  e->bad.clear();
  fst.entries[in.key] = e;
  if (auto st = fsave({kFolderIndexFile}); !st) return errOut(res, st.error());
  jsonOut(res, entryReply(*e));
}

void ignoreRoute(Req req, Res res) {
  IgnorePost in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  std::lock_guard lock(fst.mu);
  fload();
  auto old = entryOf(in.key);
  if (!old) return errOut(res, BErr{.code = "folder_gone"});
  auto e = std::make_shared<FEntry>(*old);
  if (in.undo) {
    e->status = "info";
    e->note.clear();
    // No file has the size -1, so the stored size no longer equals the real one.
    e->size = -1;
  } else {
    e->status = "skip";
    e->note = "ignored";
  }
  fst.entries[in.key] = e;
  if (auto st = fsave({kFolderIndexFile}); !st) return errOut(res, st.error());
  jsonOut(res, entryReply(*e));
}

void fileRoute(Req req, Res res) {
  std::string root, path, name;
  {
    std::lock_guard lock(fst.mu);
    fload();
    // Only the strings are taken under the lock; the file is opened and sent without it. An
    // unknown key or folder leaves `root` empty, which gives the same 404 as a missing file.
    if (auto e = entryOf(qText(req, "key"))) {
      if (const ShipFolder* f = folderOf(e->folder)) {
        root = f->path;
        path = (fs::path(f->path) / fs::path(e->rel).make_preferred()).string();
        name = e->name();
      }
    }
  }
  const auto notFound = [&res] { textError(res, 404, "404 page not found"); };
  if (root.empty() || !within(path, root)) return notFound();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return notFound();
  // What was opened, links resolved, must still lie in the folder.
  std::error_code ec;
  const fs::path opened = fs::read_symlink(fmt::format("/proc/self/fd/{}", fd), ec);
  struct stat st {};
  // The test is made on the descriptor that will be read, so swapping a link after the first check
  // changes nothing. Directories and devices are refused as well.
  if (ec || !within(opened.string(), root) || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return notFound();
  }
  // A file of exactly kScanMaxBytes is still served.
  if (st.st_size > kScanMaxBytes) {
    ::close(fd);
    return textError(res, 413, "too big");
  }
  serveFile(req, res, fd, st, name);
}

// The two locks are taken one after the other: the entry's view is copied first, then the crew
// list from which the page offers a member.
void entryRoute(RouteCtx& s, Req req, Res res) {
  std::optional<FFileOut> view;
  {
    std::lock_guard lock(fst.mu);
    fload();
    if (auto e = entryOf(qText(req, "key"))) view = fileOut(*e);
  }
  if (!view) return errOut(res, BErr{.code = "folder_gone"});
  Json crew = Json::array();
  {
    std::lock_guard lock(s.a.mu);
    for (const CrewMember& m : crewOf(s.a).crew)
      crew.push_back(Json{{"id", m.id},
                          {"name", std::string(trimSpace(m.given + " " + m.family))},
                          {"rank", m.rank}});
  }
  jsonOut(res, Json{{"entry", *view}, {"crew", std::move(crew)}});
}

void openRoute(Req req, Res res) {
  OpenPost in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  std::string path;
  {
    std::lock_guard lock(fst.mu);
    fload();
    const ShipFolder* f = folderOf(in.id);
    if (!f) return errOut(res, BErr{.code = "folder_gone"});
    path = f->path;
    if (in.filled) {
      const fs::path sub = fs::path(f->path) / std::string(kFilledDir);
      path = sub.string();
      std::error_code ec;
      // Without the usual subfolder, the parent folder of the most recently applied filled form is
      // opened. For forms applied at times 10, 30 and 20 it is the one of 30; on a tie the first
      // in key order stays. With no such form `path` remains the usual subfolder.
      if (!fs::is_directory(sub, ec)) {
        std::optional<Time> best;
        for (const auto& [k, e] : fst.entries) {
          if (!e || e->folder != f->id || e->filled.empty() || !e->applied) continue;
          if (best && !(*best < *e->applied)) continue;
          best = e->applied;
          path = (fs::path(f->path) / fs::path(e->filled).make_preferred()).parent_path().string();
        }
      }
    }
  }
  if (auto st = openFolder(path); !st) {
    const BErr& e = st.error();
    return errOut(res, BErr{.code = "open_fail", .detail = e.detail.empty() ? e.code : e.detail});
  }
  jsonOut(res, Json{{"path", path}});
}

}  // namespace

// The handlers keep `s` by reference, so it must live as long as the routes can be called.
void folderRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/folders/shipfill", [&s](Req, Res res) {
    auto sum = shipFillNow(s);
    if (!sum) return errOut(res, sum.error());
    jsonOut(res, *sum);
  });

  apiRoute("/api/folders", [&s](Req req, Res res) {
    if (req.method == "POST") return postFolder(s, req, res);
    // `files=card`: the card's lists and counts, which stay small however many files there are.
    const bool card = req.has_param("files");
    // Without the parameter the reply lists every file; any value other than "card" is refused.
    if (card && req.get_param_value("files") != "card")
      return errOut(res, BErr{.code = "bad_request", .detail = "files"});
    jsonOutText(res, overview(s, card));
  });

  apiRoute("/api/folders/pick", [](Req, Res res) {
    auto p =
        pickFolder(curUILang() == "ru" ? "Папка судна для Brinmar" : "Ship folder for Brinmar");
    if (!p) return errOut(res, p.error());
    jsonOut(res, Json{{"path", *p}});
  });

  apiRoute("/api/folders/scan", [&s](Req req, Res res) { scanRoute(s, req, res); });

  apiRoute("/api/folders/preview", [&s](Req req, Res res) {
    PickPost in;
    (void)readJSON(req, in);  // an unreadable body covers all folders and pending files
    KeySet keys;
    if (!in.keys.empty()) keys = std::set<std::string>(in.keys.begin(), in.keys.end());
    jsonOut(res, folderPreview(s, in.folder, keys));
  });

  apiRoute("/api/folders/apply", [&s](Req req, Res res) { applyRoute(s, req, res); });
  apiRoute("/api/folders/file", [](Req req, Res res) { fileRoute(req, res); });
  apiRoute("/api/folders/entry", [&s](Req req, Res res) { entryRoute(s, req, res); });
  apiRoute("/api/folders/manual", [&s](Req req, Res res) { manualRoute(s, req, res); });
  apiRoute("/api/folders/ignore", [](Req req, Res res) { ignoreRoute(req, res); });
  apiRoute("/api/folders/open", [](Req req, Res res) { openRoute(req, res); });

  apiRoute("/api/datecheck", [&s](Req req, Res res) {
    const DCReport r = dateCheck(s.a);
    if (!qText(req, "brief").empty()) return jsonOut(res, briefOf(r));
    jsonOut(res, r);
  });

  apiRoute("/api/datecheck/conf", [&s](Req req, Res res) {
    if (req.method != "POST") return errOut(res, BErr{.code = "bad_request", .detail = "POST"});
    ConfPost in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    // 0 and 90 are both accepted. A value outside is refused, not clamped, and the stored margin
    // stays.
    if (in.portDays < 0 || in.portDays > 90) return errOut(res, BErr{"bad_request", "portDays"});
    {
      std::lock_guard lock(fst.mu);
      fload();
      fst.dc.portDays = in.portDays;
      // The margin stays in memory when the file cannot be written; the page is told.
      if (auto st = fsave({kDateCheckFile}); !st) return errOut(res, st.error());
    }
    // Worked out after the lock is released, so that the reply already uses the new margin.
    jsonOut(res, dateCheck(s.a));
  });

  apiRoute("/api/datecheck/resolve", [&s](Req req, Res res) {
    ResolvePost in;
    (void)readJSON(req, in);  // an unreadable body counts as empty: "dc_gone"
    if (auto st = resolveConflict(s.a, in.key, in.value); !st) return errOut(res, st.error());
    jsonOut(res, dateCheck(s.a));
  });

  apiRoute("/api/datecheck/export.pdf", [&s](Req req, Res res) {
    const DCReport r = dateCheck(s.a);
    const std::string name = exportName(s.a, ".pdf");
    res.set_content(DateCheckPDF(r), "application/pdf");
    if (!qText(req, "download").empty()) {
      attachmentHeader(res, name);
    } else {
      inlineHeader(res, name);
    }
  });

  apiRoute("/api/datecheck/export.xlsx", [&s](Req, Res res) {
    const DCReport r = dateCheck(s.a);
    res.set_content(DateCheckXLSX(r), mimeByExt(".xlsx"));
    attachmentHeader(res, exportName(s.a, ".xlsx"));
  });
}

// Waits until the running scan has gone through all its folders, as no stop is requested; returns
// at once when no task was started. Do not call it with fst.mu held, which the task needs to
// finish.
void joinFolderScanTask() {
  std::lock_guard lock(bgMu);
  if (bgScan.joinable()) bgScan.join();
}

}  // namespace brinmar
