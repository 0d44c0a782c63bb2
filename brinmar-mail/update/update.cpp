#include "update/update.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "core/net.h"
#include "core/settings.h"
#include "core/store.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/net_post.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

#ifndef BRINMAR_UPD_PUBKEY
#define BRINMAR_UPD_PUBKEY ""
#endif

namespace brinmar {

const std::string_view updPubKey = BRINMAR_UPD_PUBKEY;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr size_t kMaxManifestReply = 65536;
constexpr int64_t kMaxUpload = int64_t(1) << 29;
constexpr int kTries = 8;

// update.json.
struct UpdFile {
  int64_t checked = 0;
  std::optional<Manifest> latest;
};
void to_json(Json& j, const UpdFile& f) {
  j = Json::object();
  j["checked"] = f.checked;
  j["latest"] = f.latest;
}
void from_json(const Json& j, UpdFile& f) {
  jread(j, "checked", f.checked);
  jread(j, "latest", f.latest);
}

// Lock order: loadMu, then updMu, then the store lock. selfMu and hooksMu are taken alone.
std::mutex loadMu, updMu, selfMu, hooksMu, taskMu;
bool updLoaded = false;                     // loadMu
UpdSnap updSt;                              // updMu
std::optional<std::stop_source> updCancel;  // updMu
std::string updPatchFailed;                 // updMu
std::string selfPath, selfSHA;              // selfMu
UpdHooks hooks;                             // hooksMu

// The download task's thread. At the end of the process a running download is cancelled and
// waited for (it watches the signal about once a second), so no thread outlives the state.
struct Task {
  std::thread t;
  ~Task() {
    {
      std::lock_guard lock(updMu);
      if (updCancel) updCancel->request_stop();
    }
    if (t.joinable()) t.join();
  }
} task;  // taskMu; declared after the state it uses, so destroyed before it

UpdHooks curHooks() {
  std::lock_guard lock(hooksMu);
  return hooks;
}

bool pause(std::chrono::milliseconds d, std::stop_token st) {
  if (auto h = curHooks(); h.wait) return h.wait(d, st);
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  cv.wait_for(lock, st, d, [] { return false; });
  return !st.stop_requested();  // the wait gives false both when stopped and when it ran out
}

std::string runningExe() {
  if (auto h = curHooks(); h.exe) return h.exe();
  std::string p = exePath();
  std::error_code ec;
  if (!p.empty())
    if (fs::path r = fs::canonical(p, ec); !ec) p = r.string();
  return p;
}

// A stand-in failure of a step of the swap ("copy", "mode", "sync copy", "link old",
// "rename new", "sync folder"); errno holds its reason.
bool failed(std::string_view step) {
  auto h = curHooks();
  const int err = h.failStep ? h.failStep(step) : 0;
  if (err == 0) return false;
  errno = err;
  return true;
}

bool noRoom(int err) { return err == ENOSPC || err == EDQUOT; }

// Bytes the user may still write on the file system of `dir`; -1 when unknown.
int64_t freeBytes(const std::string& dir) {
  if (auto h = curHooks(); h.freeBytes) return h.freeBytes(dir);
  struct statvfs st {};
  if (::statvfs(dir.c_str(), &st) != 0) return -1;
  return int64_t(st.f_bavail) * int64_t(st.f_frsize);
}

int64_t nowMs() {
  if (auto h = curHooks(); h.now) return h.now();
  return wallMillis();
}

std::chrono::milliseconds stallLimit() {
  auto h = curHooks();
  return h.stall.count() > 0 ? h.stall : std::chrono::milliseconds(90s);
}

std::string stagedName(std::string_view version) {
  return updDir() + "/Brinmar-" + std::string(version) + ".exe";
}

bool exists(const std::string& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

int64_t fileLen(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Under updMu.
void saveLocked() {
  if (auto st = saveJSON("update.json", UpdFile{updSt.checked, updSt.latest}); !st)
    logf("update: save update.json: {}", st.error().text());
}

// The one-time load of update.json and of an intact staged file; the digest is taken outside
// updMu.
void ensureLoaded() {
  std::lock_guard once(loadMu);
  if (updLoaded) return;
  UpdFile f;
  loadJSON("update.json", f);
  if (!f.latest || !f.latest->Verify(updPubKey)) f = UpdFile{};
  UpdSnap s;
  s.phase = "idle";
  s.checked = f.checked;
  s.latest = f.latest;
  if (s.latest && Newer(s.latest->version, appVersion)) {
    const std::string path = stagedName(s.latest->version);
    if (exists(path) && updFileOK(path, *s.latest)) {
      s.phase = "ready";
      s.staged = path;
      s.done = s.total = s.latest->size;
    }
  }
  std::lock_guard lock(updMu);
  updSt = std::move(s);
  updLoaded = true;
}

BErr berr(std::string code, std::string detail = {}) {
  return BErr{.code = std::move(code), .detail = std::move(detail)};
}

// --- download ---

// One transfer from `offset`. The body streams to `dest`; the caller holds no lock.
Status updRange(const std::string& url, const std::string& dest, int64_t offset, int64_t size,
                std::stop_token cancel) {
  int fd = -1;
  std::optional<BErr> why;
  bool cancelled = false, stalled = false;
  auto lastByte = std::chrono::steady_clock::now();
  const auto stall = stallLimit();
  NetReq req{.method = "GET", .url = url};
  req.headers = {{"User-Agent", "Brinmar/" + std::string(appVersion)}};
  if (offset > 0) req.range = std::to_string(offset) + "-";
  bool started = false;
  req.onStream = [&](long status, const auto& headers, std::string_view piece) {
    if (status != 200 && status != 206) return true;  // an error page: only its status counts
    if (!started) {
      started = true;
      int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
      if (status == 206) {
        // Only the range asked for is appended; anything else starts the file again.
        std::string cr;
        for (const auto& [k, v] : headers)
          if (asciiLower(k) == "content-range") cr = v;
        const std::string want = fmt::format("bytes {}-{}/{}", offset, size - 1, size);
        if (trimSpace(cr) != want) {
          why = berr("upd_net", "bad content range");
          (void)::truncate(dest.c_str(), 0);
          return false;
        }
        flags |= O_APPEND;
      } else {
        flags |= O_TRUNC;
        offset = 0;
      }
      fd = ::open(dest.c_str(), flags, 0600);
      if (fd < 0) {
        why = berr("upd_disk", errnoText("open " + dest));
        return false;
      }
    }
    lastByte = std::chrono::steady_clock::now();
    for (size_t off = 0; off < piece.size();) {
      const ssize_t w = ::write(fd, piece.data() + off, piece.size() - off);
      if (w < 0) {
        const int err = errno;
        why = berr("upd_disk", errnoText("write " + dest));
        if (noRoom(err)) {
          // A partial file on a full disk would make every later save fail.
          ::close(fd);
          fd = -1;
          (void)::unlink(dest.c_str());  // gone already is as good
        }
        return false;
      }
      off += size_t(w);
    }
    offset += int64_t(piece.size());
    {
      std::lock_guard lock(updMu);
      updSt.done = offset;
    }
    if (offset > size) {
      why = berr("upd_bad", "too long");
      return false;
    }
    return true;
  };
  req.onProgress = [&] {
    if (cancel.stop_requested()) {
      cancelled = true;
      return false;
    }
    if (std::chrono::steady_clock::now() - lastByte > stall) {
      stalled = true;
      return false;
    }
    return true;
  };
  auto r = netClient(0ms).send(std::move(req));
  if (fd >= 0) ::close(fd);
  if (cancelled) return std::unexpected(berr("upd_cancel"));
  if (stalled) return std::unexpected(berr("upd_net", "stalled"));
  if (why) return std::unexpected(*why);
  if (!r)
    return std::unexpected(
        berr("upd_net", r.error().detail.empty() ? r.error().code : r.error().detail));
  if (r->status == 404) return std::unexpected(berr("upd_server", "404"));
  if (r->status != 200 && r->status != 206)
    return std::unexpected(berr("upd_net", std::to_string(r->status)));
  if (!started && r->status == 200) {
    // An empty 200 body still starts the file again.
    (void)::truncate(dest.c_str(), 0);  // a missing file is as good
    offset = 0;
  }
  if (offset > size) return std::unexpected(berr("upd_bad", "too long"));
  if (offset < size) return std::unexpected(berr("upd_net", "short"));
  return {};
}

// Moves a checked ".part" to the staged name.
Status stageFrom(const std::string& part, const std::string& staged) {
  (void)::unlink(staged.c_str());  // a missing file is the usual case
  if (::rename(part.c_str(), staged.c_str()) != 0)
    return std::unexpected(berr("upd_disk", errnoText("rename " + part)));
  return {};
}

Status updFetchPatch(const Patch& p, const Manifest& m, std::stop_token cancel) {
  auto url = updExeURL(p.url);
  if (!url) return std::unexpected(berr("upd_server", url.error()));
  const std::string staged = stagedName(m.version), file = staged + ".patch";
  if (auto st = updGet(*url, file, p.size, cancel); !st) return st;
  auto bytes = readFile(file);
  (void)::unlink(file.c_str());  // used once, whatever comes of it
  if (!bytes) return std::unexpected(berr("upd_disk", bytes.error().detail));
  Manifest pm;
  pm.sha256 = p.sha256;
  auto sum = SHA256Hex([&, off = size_t(0)](char* b, size_t n) mutable -> UpdResult<size_t> {
    const size_t k = std::min(n, bytes->size() - off);
    std::memcpy(b, bytes->data() + off, k);
    off += k;
    return k;
  });
  if (!sum || asciiLower(*sum) != asciiLower(p.sha256))
    return std::unexpected(berr("upd_bad", "patch checksum"));
  std::string exe;
  {
    std::lock_guard lock(selfMu);
    exe = selfPath;
  }
  if (exe.empty()) exe = runningExe();
  auto old = readFile(exe);
  if (!old) return std::unexpected(berr("upd_disk", old.error().detail));
  auto out = Bspatch(*old, *bytes);
  if (!out) return std::unexpected(berr("upd_bad", out.error()));
  const std::string part = staged + ".part";
  if (auto st = writeSync(part, *out); !st) {
    (void)::unlink(part.c_str());  // a partial result is never resumed
    return std::unexpected(berr("upd_disk", st.error().detail));
  }
  if (auto ok = updFileOK(part, m); !ok) {
    (void)::unlink(part.c_str());
    return std::unexpected(berr("upd_bad", ok.error()));
  }
  return stageFrom(part, staged);
}

Status updFetch(std::stop_token cancel, const Manifest& m) {
  const std::string staged = stagedName(m.version);
  if (exists(staged) && updFileOK(staged, m)) return {};
  if (auto p = updPatchFor(m)) {
    auto st = updFetchPatch(*p, m, cancel);
    if (st || st.error().code == "upd_cancel") return st;
    // Without room for it the whole file fails as well; the patch stays usable for the next try.
    if (const int64_t room = freeBytes(updDir());
        st.error().code == "upd_disk" && room >= 0 && room < m.size)
      return st;
    logf("update patch {}→{} failed, full download: {}", appVersion, m.version, st.error().text());
    std::lock_guard lock(updMu);
    updPatchFailed = m.version;
    updSt.done = 0;
    updSt.total = m.size;
  }
  auto url = updExeURL(m.url);
  if (!url) return std::unexpected(berr("upd_server", url.error()));
  const std::string part = staged + ".part";
  if (auto st = updGet(*url, part, m.size, cancel); !st) return st;
  if (auto ok = updFileOK(part, m); !ok) {
    (void)::unlink(part.c_str());
    return std::unexpected(berr("upd_bad", ok.error()));
  }
  return stageFrom(part, staged);
}

void downloadTask(Manifest m, std::stop_token cancel) {
  const auto p = updPatchFor(m);
  {
    std::lock_guard lock(updMu);
    updSt.total = p ? p->size : m.size;
  }
  auto st = updFetch(cancel, m);
  if (!st) logf("update download: {}", st.error().text());
  std::lock_guard lock(updMu);
  if (!st) {
    if (st.error().code == "upd_cancel") {
      updSt.phase = "idle";
      updSt.err.clear();
    } else {
      updSt.phase = "error";
      updSt.err = st.error().code.empty() ? "upd_net" : st.error().code;
    }
    return;
  }
  updSt.phase = "ready";
  updSt.staged = stagedName(m.version);
  updSt.done = updSt.total;
}

// The executable's arguments as the system holds them.
std::vector<std::string> ownArgs() {
  auto raw = readFile("/proc/self/cmdline", 1 << 20);
  std::vector<std::string> out;
  if (!raw) return out;
  size_t start = 0;
  for (size_t i = 0; i < raw->size(); ++i)
    if ((*raw)[i] == '\0') {
      out.emplace_back(raw->substr(start, i - start));
      start = i + 1;
    }
  if (!out.empty()) out.erase(out.begin());
  return out;
}

// Writes a new file `to` (0755) with the bytes of `from` and flushes it to disk. Fails with the
// error's text and its errno; a failed copy may leave a partial file.
std::expected<void, std::pair<std::string, int>> writeCopy(const std::string& from,
                                                           const std::string& to) {
  auto failure = [](const std::string& what) {
    const int err = errno;
    return std::unexpected(std::pair(what + ": " + std::strerror(err), err));
  };
  (void)::unlink(to.c_str());  // a copy of a swap that was cut short; never written through
  if (failed("copy")) return failure("copy " + to);
  struct Fd {
    int fd;
    ~Fd() {
      if (fd >= 0) ::close(fd);
    }
  } src{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (src.fd < 0) return failure("open " + from);
  Fd dst{::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700)};
  if (dst.fd < 0) return failure("open " + to);
  std::string buf(1 << 20, '\0');
  for (;;) {
    const ssize_t n = ::read(src.fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure("read " + from);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(dst.fd, buf.data() + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return failure("write " + to);
      done += w;
    }
  }
  // Its final mode before its final name: the program's path never names a file that cannot run.
  if (failed("mode") || ::fchmod(dst.fd, 0755) != 0) return failure("chmod " + to);
  if (failed("sync copy") || ::fsync(dst.fd) != 0) return failure("sync " + to);
  const int fd = std::exchange(dst.fd, -1);
  if (::close(fd) != 0) return failure("close " + to);
  return {};
}

// Fails with "upd_disk" when the update folder has no room for what is still to fetch of `m`
// plus the copy the swap writes beside the program (on its own disk when that is another one).
// A file system whose room is unknown passes.
Status roomFor(const Manifest& m) {
  const std::string dir = updDir(), staged = stagedName(m.version);
  int64_t need = m.size;
  if (fileLen(staged) == m.size) {
    need = 0;  // staged already; the fetch checks its digest
  } else if (const int64_t part = fileLen(staged + ".part"); part > 0 && part <= m.size) {
    need -= part;  // resumed
  }
  std::vector<std::pair<std::string, int64_t>> needs{{dir, need}};
  if (const std::string exe = runningExe(); !exe.empty()) {
    const std::string exeDir = fs::path(exe).parent_path().string();
    struct stat up {};
    struct stat prog {};
    if (::stat(dir.c_str(), &up) == 0 && ::stat(exeDir.c_str(), &prog) == 0 &&
        up.st_dev == prog.st_dev)
      needs[0].second += m.size;
    else
      needs.emplace_back(exeDir, m.size);
  }
  for (const auto& [d, n] : needs) {
    const int64_t room = freeBytes(d);
    if (room >= 0 && room < n)
      return std::unexpected(
          berr("upd_disk", fmt::format("{}: {} bytes free, {} needed", d, room, n)));
  }
  return {};
}

}  // namespace

Status updGet(const std::string& url, const std::string& dest, int64_t size,
              std::stop_token cancel) {
  BErr last = berr("upd_net");
  for (int n = 1; n <= kTries; ++n) {
    if (cancel.stop_requested()) return std::unexpected(berr("upd_cancel"));
    int64_t offset = std::max<int64_t>(fileLen(dest), 0);
    if (offset > size) {
      (void)::unlink(dest.c_str());
      offset = 0;
    }
    auto st = updRange(url, dest, offset, size, cancel);
    if (st) return {};
    last = st.error();
    // A full disk stays full for the next try.
    if (last.code == "upd_cancel" || last.code == "upd_server" || last.code == "upd_disk")
      return st;
    if (!pause(std::chrono::seconds(n), cancel)) return std::unexpected(berr("upd_cancel"));
  }
  return std::unexpected(last);
}

std::string updDir() {
  const std::string d = subDir("update");
  (void)::chmod(d.c_str(), 0700);  // an existing folder keeps working either way
  return d;
}

bool updStoreInstall() { return curHooks().store || !storeBuild().empty() || packagedApp(); }

std::string updAvailable() {
  ensureLoaded();
  std::lock_guard lock(updMu);
  if (updSt.latest && Newer(updSt.latest->version, appVersion)) return updSt.latest->version;
  return {};
}

bool newerThanCurrent(std::string_view version) {
  const std::string v = updAvailable();
  return !v.empty() && v == version;
}

UpdSnap updSnapshot() {
  ensureLoaded();
  std::lock_guard lock(updMu);
  return updSt;
}

Status updCheck() {
  if (updStoreInstall()) return {};
  ensureLoaded();
  // Nothing was asked, so the state (and the ship's link) learn nothing.
  const std::string url = updateURL();
  if (url.empty()) return std::unexpected(berr("upd_unset"));
  NetReq req{.method = "GET", .url = url, .maxBody = kMaxManifestReply};
  req.headers = {{"User-Agent", "Brinmar/" + std::string(appVersion)},
                 {"Cache-Control", "no-cache"}};
  auto r = netClient(45s).send(std::move(req));
  std::optional<BErr> e;
  std::optional<Manifest> got;
  if (!r) {
    e = berr("upd_net", r.error().detail.empty() ? r.error().code : r.error().detail);
  } else if (r->status == 404) {
    // The endpoint publishes no release.
  } else if (r->status == 200) {
    auto j = r->cut ? std::nullopt : jsonParse(trimSpace(r->body));
    Manifest m;
    bool ok = j && j->is_object();
    if (ok) {
      try {
        from_json(*j, m);
      } catch (const Json::exception&) {
        ok = false;
      }
    }
    if (!ok) {
      e = berr("upd_server", "bad json");
    } else if (auto v = m.Verify(updPubKey); !v) {
      logf("update: manifest rejected: {}", v.error());
      e = berr("upd_sig", v.error());
    } else {
      got = std::move(m);
    }
  } else {
    e = berr("upd_server", std::to_string(r->status));
  }

  std::lock_guard lock(updMu);
  updSt.checked = nowMs();
  if (e) {
    updSt.err = e->code;
    saveLocked();
    return std::unexpected(*e);
  }
  updSt.err.clear();
  // A stale cache may hand out an older signed manifest: a known newer release stays.
  if (got && !(updSt.latest && Newer(updSt.latest->version, got->version))) {
    if ((!updSt.latest || updSt.latest->version != got->version) &&
        (updSt.phase == "ready" || updSt.phase == "error")) {
      updSt.phase = "idle";
      updSt.staged.clear();
      updSt.done = 0;
    }
    updSt.latest = std::move(got);
  }
  saveLocked();
  return {};
}

void updLoop(std::stop_token stop) {
  if (!updEnabled() || updStoreInstall()) return;
  if (!pause(15s, stop)) return;
  if (auto st = updCheck(); !st) logf("update check: {}", st.error().text());
  while (pause(std::chrono::hours(1), stop)) {
    if (nowMs() - updSnapshot().checked < int64_t(6) * 3600 * 1000) continue;
    if (auto st = updCheck(); !st) logf("update check: {}", st.error().text());
  }
}

UpdResult<void> updFileOK(const std::string& path, const Manifest& m) {
  auto sum = SHA256File(path);
  if (!sum) return std::unexpected(sum.error());
  if (*sum != asciiLower(m.sha256)) return std::unexpected("checksum mismatch");
  return {};
}

UpdResult<std::string> updExeURL(std::string_view url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u) return std::unexpected("bad url");
  const std::string base = updateURL(), rel(url);
  CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0);
  if (rc == CURLUE_OK) rc = curl_url_set(u.get(), CURLUPART_URL, rel.c_str(), 0);
  if (rc != CURLUE_OK) return std::unexpected(std::string(curl_url_strerror(rc)));
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD}) {
    char* s = nullptr;
    if (curl_url_get(u.get(), part, &s, 0) == CURLUE_OK && s) {
      curl_free(s);
      return std::unexpected("bad url");
    }
  }
  char* s = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &s, 0) != CURLUE_OK || !s)
    return std::unexpected("bad url");
  std::string out(s);
  curl_free(s);
  if (!remoteURLOK(out)) return std::unexpected("bad url");
  return out;
}

std::string updSelfSHA() {
  const std::string exe = runningExe();
  std::lock_guard lock(selfMu);
  if (exe.empty()) return {};
  if (exe == selfPath && !selfSHA.empty()) return selfSHA;
  auto sum = SHA256File(exe);
  if (!sum) return {};
  selfPath = exe;
  selfSHA = *sum;
  return selfSHA;
}

std::optional<Patch> updPatchFor(const Manifest& m) {
  if (updStoreInstall()) return std::nullopt;
  {
    std::lock_guard lock(updMu);
    if (updPatchFailed == m.version) return std::nullopt;
  }
  std::string self;
  for (const Patch& p : m.patches) {
    if (p.from != appVersion || p.sha256.size() != 64 || p.fromSha256.size() != 64) continue;
    if (self.empty()) self = updSelfSHA();
    if (!self.empty() && asciiLower(p.fromSha256) == self) return p;
  }
  return std::nullopt;
}

Status updDownload() {
  if (updStoreInstall()) return std::unexpected(berr("upd_store"));
  ensureLoaded();
  std::lock_guard tl(taskMu);
  Manifest m;
  std::stop_token cancel;
  // The room is looked at without updMu; a release that changed meanwhile is looked at again.
  for (bool roomFound = false;;) {
    {
      std::lock_guard lock(updMu);
      if (!updSt.latest || !Newer(updSt.latest->version, appVersion))
        return std::unexpected(berr("upd_none"));
      if (updSt.phase == "downloading" || updSt.phase == "ready" || updSt.phase == "installing")
        return {};
      if (roomFound && updSt.latest->version == m.version && updSt.latest->size == m.size) {
        updSt.phase = "downloading";
        updSt.err.clear();
        updSt.done = 0;
        updSt.total = m.size;
        updCancel.emplace();
        cancel = updCancel->get_token();
        break;
      }
      m = *updSt.latest;
    }
    if (auto room = roomFor(m); !room) return room;
    roomFound = true;
  }
  if (task.t.joinable()) task.t.join();  // the last task has ended: its phase was left
  task.t = std::thread(downloadTask, std::move(m), cancel);
  return {};
}

void updCancelDownload() {
  std::lock_guard lock(updMu);
  if (updCancel) updCancel->request_stop();
  updCancel.reset();
}

Result<Manifest> updFromFile(const UpdBody& body) {
  if (updStoreInstall()) return std::unexpected(berr("upd_store"));
  const std::string in = updDir() + "/incoming.bxupdate";
  const int fd = ::open(in.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(berr("upd_disk", errnoText("open " + in)));
  struct Cleanup {
    int fd;
    const std::string& path;
    ~Cleanup() {
      ::close(fd);
      (void)::unlink(path.c_str());  // the upload is handled, whatever the outcome
    }
  } cleanup{fd, in};
  int64_t total = 0;
  std::string why;
  const bool whole = body([&](const char* data, size_t n) {
    n = size_t(std::min<int64_t>(int64_t(n), kMaxUpload - total));
    for (size_t off = 0; off < n;) {
      const ssize_t w = ::write(fd, data + off, n - off);
      if (w < 0) {
        why = errnoText("write " + in);
        return false;
      }
      off += size_t(w);
    }
    total += int64_t(n);
    return total < kMaxUpload;  // the rest is not read
  });
  if (!why.empty()) return std::unexpected(berr("upd_disk", why));
  if (!whole && total < kMaxUpload)
    return std::unexpected(berr("upd_disk", "the upload broke off"));
  auto pack = ReadPack(in, total);
  if (!pack) return std::unexpected(berr("upd_file", pack.error()));
  const Manifest& m = pack->manifest;
  if (auto v = m.Verify(updPubKey); !v) {
    logf("update file rejected: {}", v.error());
    return std::unexpected(berr("upd_sig", v.error()));
  }
  if (!Newer(m.version, appVersion)) return std::unexpected(berr("upd_old", m.version));
  const std::string staged = stagedName(m.version), part = staged + ".part";
  const int out = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return std::unexpected(berr("upd_disk", errnoText("open " + part)));
  auto copied = copyPackExe(*pack, out, m.size + 1);
  ::close(out);
  if (!copied) {
    (void)::unlink(part.c_str());
    return std::unexpected(berr("upd_file", copied.error()));
  }
  if (auto ok = updFileOK(part, m); !ok) {
    (void)::unlink(part.c_str());
    return std::unexpected(berr("upd_bad", ok.error()));
  }
  if (auto st = stageFrom(part, staged); !st) return std::unexpected(st.error());
  ensureLoaded();
  std::lock_guard lock(updMu);
  updSt.latest = m;
  updSt.phase = "ready";
  updSt.staged = staged;
  updSt.done = updSt.total = m.size;
  updSt.err.clear();
  saveLocked();
  return m;
}

void updDropStaged(const std::string& path, std::string_view reason) {
  logf("update: staged {} failed its check before install: {} — downloading again next time", path,
       reason);
  (void)::unlink(path.c_str());  // it may be gone already
  std::lock_guard lock(updMu);
  if (updSt.staged != path) return;
  updSt.phase = "idle";
  updSt.done = updSt.total = 0;
  updSt.staged.clear();
}

Result<std::string> updSwap() {
  if (updStoreInstall()) return std::unexpected(berr("upd_store"));
  const UpdSnap s = updSnapshot();
  if (s.phase != "ready" || !s.latest) return std::unexpected(berr("upd_notready"));
  if (auto ok = updFileOK(s.staged, *s.latest); !ok) {
    updDropStaged(s.staged, ok.error());
    if (!exists(s.staged)) {
      return std::unexpected(berr("upd_gone"));
    }
    return std::unexpected(berr("upd_bad", ok.error()));
  }
  const std::string exe = runningExe();
  if (exe.empty()) return std::unexpected(berr("upd_disk", "the executable's path is unknown"));
  const std::string dir = fs::path(exe).parent_path().string();
  const std::string copy = dir + "/.Brinmar-new.exe", old = exe + ".old";
  if (auto st = writeCopy(s.staged, copy); !st) {
    (void)::unlink(copy.c_str());  // a partial copy
    // The program's folder has no room for the copy, or refuses it.
    const auto& [why, err] = st.error();
    return std::unexpected(berr(noRoom(err) ? "upd_disk" : "upd_perm", why));
  }
  if (auto ok = updFileOK(copy, *s.latest); !ok) {
    const bool gone = !exists(copy);
    (void)::unlink(copy.c_str());
    if (gone) return std::unexpected(berr("upd_gone"));
    return std::unexpected(berr("upd_bad", ok.error()));
  }
  // The old program stays as a second name of its file; the program's own name is replaced in
  // one rename, so it names the old or the new program at every moment.
  (void)::unlink(old.c_str());  // an earlier run's left-over, if any
  if (failed("link old") || ::link(exe.c_str(), old.c_str()) != 0) {
    const std::string why = errnoText("link " + old);
    (void)::unlink(copy.c_str());
    return std::unexpected(berr("upd_perm", why));
  }
  if (failed("rename new") || ::rename(copy.c_str(), exe.c_str()) != 0) {
    const std::string why = errnoText("rename " + copy);
    (void)::unlink(copy.c_str());
    (void)::unlink(old.c_str());  // the program is still under its own name
    return std::unexpected(berr("upd_perm", why));
  }
  const Status synced =
      failed("sync folder") ? Status(fail("write_fail", errnoText("sync " + dir))) : syncDir(dir);
  // Installed all the same: a power cut before the folder is written brings the old one back.
  if (!synced) logf("update: {}", synced.error().detail);
  logf("update: {} → {} installed at {}", appVersion, s.latest->version, exe);
  return exe;
}

std::vector<std::string> updRestartArgs(const std::vector<std::string>& own, int port) {
  std::vector<std::string> out;
  for (size_t i = 0; i < own.size(); ++i) {
    std::string_view a = own[i];
    std::string_view name = a;
    while (name.starts_with('-')) name.remove_prefix(1);
    const size_t eq = name.find('=');
    const bool hasValue = eq != std::string_view::npos;
    name = name.substr(0, eq);
    if (name == "updated") continue;
    if (name == "port") {
      if (!hasValue) ++i;  // its value follows
      continue;
    }
    out.emplace_back(a);
  }
  out.insert(out.end(), {"-port", std::to_string(port), "-updated"});
  return out;
}

Status updRestart(const std::string& exe, int port, std::string_view launchKey) {
  std::vector<std::string> argv{exe};
  for (std::string& a : updRestartArgs(ownArgs(), port)) argv.push_back(std::move(a));
  SpawnOptions o{.env = envWith("BRINMAR_LAUNCH_KEY", launchKey),
                 .dir = fs::path(exe).parent_path().string(),
                 .newGroup = true};
  auto pid = spawnProcess(argv, o);
  if (!pid) return std::unexpected(pid.error());
  reapInBackground(*pid);
  return {};
}

void updExitAfterInstall(std::string version, std::function<void()> closeDocs) {
  std::thread([version = std::move(version), closeDocs = std::move(closeDocs)] {
    std::this_thread::sleep_for(700ms);
    if (closeDocs) {
      auto done = std::make_shared<std::promise<void>>();
      auto f = done->get_future();
      std::thread([closeDocs, done] {
        closeDocs();
        done->set_value();
      }).detach();
      if (f.wait_for(3s) != std::future_status::ready)
        logf("update: closing the documents module took too long — exiting anyway");
    }
    removeData("instance.json");
    logf("exit: updating to {}", version);
    std::_Exit(0);
  }).detach();
}

void updCleanup() {
  ensureLoaded();  // at start, before a reader under App::mu would digest the staged file
  if (updStoreInstall()) return;
  const std::string exe = runningExe();
  if (!exe.empty()) {
    const std::string copy = fs::path(exe).parent_path().string() + "/.Brinmar-new.exe";
    (void)::unlink(copy.c_str());  // left by a swap that was cut short, if any
    const std::string old = exe + ".old";
    auto h = curHooks();
    auto remove = [&] {
      if (h.removeOld) return h.removeOld(old);
      std::error_code ec;
      fs::remove(old, ec);
      return !ec;
    };
    for (int n = 0; n < 20 && exists(old) && !remove(); ++n)
      if (!pause(3s, std::stop_token())) break;
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(updDir(), ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("Brinmar-") || !name.ends_with(".exe")) continue;
    const std::string v = name.substr(8, name.size() - 12);
    if (Newer(v, appVersion)) continue;
    std::error_code rm;
    fs::remove(e.path(), rm);
  }
}

void setUpdHooksForTest(UpdHooks h) {
  std::lock_guard lock(hooksMu);
  hooks = std::move(h);
}

void updJoinForTest() {
  std::lock_guard tl(taskMu);
  if (task.t.joinable()) task.t.join();
}

void resetUpdForTest() {
  updJoinForTest();
  std::lock_guard once(loadMu);
  std::lock_guard lock(updMu);
  updLoaded = false;
  updSt = UpdSnap{};
  updCancel.reset();
  updPatchFailed.clear();
  std::lock_guard self(selfMu);
  selfPath.clear();
  selfSHA.clear();
}

}  // namespace brinmar
