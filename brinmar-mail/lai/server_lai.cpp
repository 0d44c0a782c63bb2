// The local engine's status and its three routes: install, remove and re-index; questions;
// opening a cited file.

#include <sys/stat.h>

#include "core/routes.h"
#include "core/settings.h"
#include "folders/folders.h"
#include "lai/lai.h"
#include "lai/server_lai.h"
#include "platform/desktop.h"
#include "platform/http.h"
#include "platform/picker.h"
#include "platform/process.h"

namespace brinmar {
namespace {

// A job is asked for repeatedly while it changes, so no answer may be served from a cache.
void jobOut(httplib::Response& res, const Json& j) {
  res.set_header("Cache-Control", "no-store");
  res.set_content(jsonText(j), "application/json");
}

// stat follows symbolic links, so a link to a file passes; a folder or a missing path does not.
bool regularFile(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Gathers the state in two separate steps: the fields under mu are copied out first, then the
// index is counted under idxMu. The two locks are never held together here.
Json lai::status() {
  Json run = Json::object();
  laiInst in;
  bool busy = false;
  std::optional<Time> at;
  std::string err;
  {
    std::lock_guard lock(mu);
    in = inst;
    // Only kinds present in procs get a key, so an absent key means no such process is held.
    for (const auto& [kind, p] : procs) run[kind] = true;
    busy = ixRun;
    at = ixAt;
    err = ixErr;
  }
  int64_t docs = -1, chunks = 0, vec = 0, bad = 0;
  // The lock is only tried, so a status request does not wait for whoever holds the index. In that
  // case docs stays -1, which tells "not known now" from an empty index with 0, and the other
  // counts stay 0.
  if (std::unique_lock lock(idxMu, std::try_to_lock); lock.owns_lock()) {
    const laiIndex& ix = load();
    docs = int64_t(ix.docs.size());
    chunks = int64_t(ix.chunks.size());
    for (const laiChunk& c : ix.chunks) vec += c.q.empty() ? 0 : 1;
    for (const laiDoc& d : ix.docs) bad += d.err.empty() ? 0 : 1;
  }
  const CpuInfo cpu = cpuInfo();
  Json parts = Json::array();
  int64_t size = 0;
  for (const laiPart& p : laiNeeded()) {
    parts.push_back(Json{{"id", p.id}, {"size", p.size}, {"have", laiHave(p)}});
    // The sum covers every needed part, including those already in place.
    size += p.size;
  }
  Json index{{"docs", docs},
             {"chunks", chunks},
             {"vec", vec},
             {"bad", bad},
             {"busy", busy},
             {"err", err},
             {"folders", laiFolders().size()}};
  // The key is left out while ixAt holds no time.
  if (at) index["at"] = *at;
  return Json{{"installed", laiInstalled()},
              {"install", in},
              {"parts", parts},
              {"size", size},
              {"download", laiCanDownload()},
              {"run", run},
              {"cpu", Json{{"cores", cpu.cpus},
                           {"ram", cpu.memBytes},
                           {"fast", laiFast()},
                           {"threads", laiThreads(cpu.cpus)}}},
              {"index", index}};
}

void laiRoutes(RouteCtx&, const ApiRoute& apiRoute) {
  laiG.startLoop();

  // Any method but POST just reads the status. A POST acts on the first flag set, in the order
  // pick, install, cancel, remove, reindex, and answers with the status afterwards; an empty body
  // sets no flag and changes nothing.
  apiRoute("/api/lai", [](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") return jsonOut(res, laiG.status());
    Json body = Json::object();
    if (!trimSpace(req.body).empty())
      if (auto st = readJSON(req, body); !st) return errOut(res, st.error());
    // value() throws on JSON that is not an object, so is_object() has to come first.
    auto flag = [&](const char* k) { return body.is_object() && body.value(k, false) == true; };
    Status st;
    if (flag("pick")) {
      auto dir = pickFolder(curUILang() == "ru" ? "Папка с файлами помощника Brinmar"
                                                : "Folder with the Brinmar assistant files");
      if (!dir) return errOut(res, dir.error());
      // An empty path starts no install and is no error: st stays good and the status is returned.
      if (!dir->empty()) st = laiG.install(*dir);
    } else if (flag("install")) {
      // A missing `from`, or one that is not a string, reaches install as an empty string.
      std::string from;
      if (body.contains("from") && body["from"].is_string()) from = body["from"].get<std::string>();
      st = laiG.install(from);
    } else if (flag("cancel")) {
      laiG.stopInstall();
    } else if (flag("remove")) {
      st = laiG.remove();
    } else if (flag("reindex")) {
      laiG.kick();
    }
    if (!st) return errOut(res, st.error());
    jsonOut(res, laiG.status());
  });

  apiRoute("/api/lai/ask", [](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST") {
      const std::string id = qText(req, "id");
      Json j;
      {
        // The job is turned into JSON under mu, and the answer is sent from that copy after the
        // lock is released.
        std::lock_guard lock(laiG.mu);
        auto it = laiG.jobs.find(id);
        if (it == laiG.jobs.end()) return errOut(res, BErr{.code = "lai_job"});
        j = jobJson(*it->second);
      }
      return jobOut(res, j);
    }
    Json body = Json::object();
    if (!trimSpace(req.body).empty())
      if (auto st = readJSON(req, body); !st) return errOut(res, st.error());
    if (body.is_object() && body.value("cancel", false) == true) {
      laiG.cancelAsk();
      return jsonOut(res, Json{{"ok", true}});
    }
    std::string q;
    if (body.is_object() && body.contains("q") && body["q"].is_string())
      q = body["q"].get<std::string>();
    // A missing question arrives as an empty string; ask decides on it and its error goes back to
    // the caller.
    auto job = laiG.ask(q, curUILang());
    if (!job) return errOut(res, job.error());
    Json j;
    {
      std::lock_guard lock(laiG.mu);
      j = jobJson(**job);
    }
    jobOut(res, j);
  });

  apiRoute("/api/lai/open", [](const httplib::Request& req, httplib::Response& res) {
    Json body = Json::object();
    if (auto st = readJSON(req, body); !st) return errOut(res, st.error());
    std::string folder, rel;
    if (body.is_object()) {
      if (body.contains("folder") && body["folder"].is_string())
        folder = body["folder"].get<std::string>();
      if (body.contains("rel") && body["rel"].is_string()) rel = body["rel"].get<std::string>();
    }
    // The request names a folder by id, and its path comes from laiFolders; an unknown id leaves
    // root empty.
    std::string root;
    for (const auto& [id, path] : laiFolders())
      if (id == folder) root = path;
    const std::string path = root + "/" + rel;
    // root is tested first because with an empty one the path would begin at "/". Every refusal
    // gives the same code, whether the folder, the name or the file is at fault.
    if (root.empty() || rel.empty() || !within(path, root) || !regularFile(path))
      return errOut(res, BErr{.code = "folder_gone"});
    if (auto st = openPath(path); !st) return errOut(res, st.error());
    jsonOut(res, Json{{"ok", true}});
  });
}

}  // namespace brinmar
