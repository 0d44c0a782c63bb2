// The local engine's files: the parts list, which parts are present, the one install job
// (download with resume or copy from a folder, each file verified by its digest), the notices
// file and the removal of the engine.

#include "lai/lai.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "ai/ai.h"
#include "core/net.h"
#include "core/settings.h"
#include "core/store.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/net_post.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

#ifndef BRINMAR_LAI_BASE
#define BRINMAR_LAI_BASE ""
#endif
#ifndef BRINMAR_LAI_SHA_CORE
#define BRINMAR_LAI_SHA_CORE ""
#endif
#ifndef BRINMAR_LAI_SHA_CORE_C
#define BRINMAR_LAI_SHA_CORE_C ""
#endif
#ifndef BRINMAR_LAI_SHA_A
#define BRINMAR_LAI_SHA_A ""
#endif
#ifndef BRINMAR_LAI_SHA_B
#define BRINMAR_LAI_SHA_B ""
#endif

namespace brinmar {

namespace fs = std::filesystem;

// Kept in lower case with the dot, because laiReads lowers what it is asked: ".PDF" is found,
// "pdf" is not.
std::set<std::string, std::less<>> laiExts = {".pdf", ".docx", ".docm", ".xlsx", ".xlsm",
                                              ".csv", ".tsv",  ".txt",  ".md"};

bool laiReads(std::string_view ext) { return laiExts.contains(asciiLower(ext)); }

// The default takes fst.mu itself, loads the folder list if needed and answers copies of id and
// path, so the caller can use the result without the lock.
std::function<std::vector<std::pair<std::string, std::string>>()> laiFolders = [] {
  std::vector<std::pair<std::string, std::string>> out;
  std::lock_guard lock(fst.mu);
  fload();
  for (const ShipFolder& f : fst.folders) out.emplace_back(f.id, f.path);
  return out;
};

namespace {

constexpr int64_t kMiB = 1024 * 1024;
// Room that must stay free on top of the parts themselves, checked before an install writes
// anything.
constexpr int64_t kSpareBytes = 500 * kMiB;
constexpr const char* kModelStore = "https://huggingface.co";

std::mutex partsMu;
std::optional<std::vector<laiPart>> partsList;

// The sizes are exact byte counts, not estimates: laiHave and the download compare against them.
// Both runtimes have the same size, so only the digest tells one from the other.
std::vector<laiPart> builtinParts() {
  const std::string base = BRINMAR_LAI_BASE;
  auto at = [&](std::string path) {
    return base.empty() ? std::vector<std::string>{} : std::vector<std::string>{base + path};
  };
  return {
      {"core", "bxx-core.exe", 17'769'472, BRINMAR_LAI_SHA_CORE, at("/update/bxx/bxx-core.exe")},
      {"core-c", "bxx-core-c.exe", 17'769'472, BRINMAR_LAI_SHA_CORE_C,
       at("/update/bxx/bxx-core-c.exe")},
      {"a",
       "bxx-a.bin",
       2'497'281'120,
       BRINMAR_LAI_SHA_A,
       {std::string(kModelStore) +
        "/unsloth/Qwen3-4B-Instruct-2507-GGUF/resolve/main/Qwen3-4B-Instruct-2507-Q4_K_M.gguf"}},
      {"b",
       "bxx-b.bin",
       639'150'592,
       BRINMAR_LAI_SHA_B,
       {std::string(kModelStore) +
        "/Qwen/Qwen3-Embedding-0.6B-GGUF/resolve/main/Qwen3-Embedding-0.6B-Q8_0.gguf"}},
  };
}

// The stand-in folder's parts list, when it reads and names only loopback http addresses.
std::optional<std::vector<laiPart>> standinParts() {
  const char* dir = std::getenv("BRINMAR_STANDIN");
  if (!dir || !*dir) return std::nullopt;
  auto text = readFile(std::string(dir) + "/lai_parts.json");
  if (!text) return std::nullopt;
  const Json j = Json::parse(*text, nullptr, false);
  // One unusable entry rejects the whole list and the built-in one is used. Text that does not
  // parse arrives here as a discarded value, which is not an array.
  if (!j.is_array() || j.size() != 4) return std::nullopt;
  std::vector<laiPart> out;
  for (const Json& r : j) {
    if (!r.is_object()) return std::nullopt;
    laiPart p;
    jread(r, "id", p.id);
    jread(r, "file", p.file);
    jread(r, "size", p.size);
    jread(r, "sha", p.sha);
    jread(r, "urls", p.urls);
    // The name is later joined to the engine folder, for writing and for removal. With a slash or
    // a leading dot, as in "../x", it could point outside that folder.
    if (p.file.empty() || p.file.find('/') != std::string::npos || p.file.starts_with("."))
      return std::nullopt;
    for (const std::string& u : p.urls) {
      auto h = urlHost(u);
      if (!h || h->scheme != "http" || !loopbackHost(h->host)) return std::nullopt;
    }
    out.push_back(std::move(p));
  }
  return out;
}

std::string enginePath(std::string_view file) { return laiDir() + "/" + std::string(file); }

// Follows links and answers nothing for a missing path or a directory, so callers can treat both
// as not there.
std::optional<int64_t> regularSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return int64_t(st.st_size);
}

void removeFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);  // a missing file is as good
}

// Both instruction sets are required. On a processor of another family the answer is false, which
// leads to the core-c runtime.
bool cpuHasAVX2FMA() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

// Reads errno, so it has to be called right after the failing call. Callers build the error before
// closing files, as close may change errno.
BErr diskErr(std::string_view what, const std::string& path) {
  return BErr{.code = "lai_disk",
              .detail = fmt::format("{} {}: {}", what, path, std::strerror(errno))};
}

constexpr std::string_view kNotices =
    "Brinmar assistant: outside components\n"
    "=====================================\n\n"
    "Runtime: llama.cpp server (files bxx-core.exe and bxx-core-c.exe)\n"
    "  Copyright (c) 2023-2025 The ggml authors. MIT License.\n"
    "  Licence text: https://github.com/ggml-org/llama.cpp/blob/master/LICENSE\n\n"
    "Chat model: Qwen3-4B-Instruct-2507 (file bxx-a.bin, GGUF Q4_K_M)\n"
    "  Copyright (c) Alibaba Cloud, Qwen team. Apache License, Version 2.0.\n"
    "  Licence text: https://www.apache.org/licenses/LICENSE-2.0\n\n"
    "Embedding model: Qwen3-Embedding-0.6B (file bxx-b.bin, GGUF Q8_0)\n"
    "  Copyright (c) Alibaba Cloud, Qwen team. Apache License, Version 2.0.\n"
    "  Licence text: https://www.apache.org/licenses/LICENSE-2.0\n";

// Failures are ignored here: the parts are already in place and verified, and a missing notices
// file does not undo the install.
void writeNotices() {
  std::error_code ec;
  fs::create_directories(laiDir(), ec);
  std::ofstream(enginePath("NOTICES.txt"), std::ios::binary | std::ios::trunc) << kNotices;
}

}  // namespace

// A known status gives number and words, such as "404 Not Found"; one outside the table gives the
// number alone, so 418 becomes "418".
std::string laiStatusLine(long status) {
  static const std::map<long, std::string_view> reasons = {{200, "OK"},
                                                           {206, "Partial Content"},
                                                           {400, "Bad Request"},
                                                           {401, "Unauthorized"},
                                                           {403, "Forbidden"},
                                                           {404, "Not Found"},
                                                           {408, "Request Timeout"},
                                                           {410, "Gone"},
                                                           {416, "Range Not Satisfiable"},
                                                           {429, "Too Many Requests"},
                                                           {500, "Internal Server Error"},
                                                           {502, "Bad Gateway"},
                                                           {503, "Service Unavailable"},
                                                           {504, "Gateway Timeout"}};
  auto it = reasons.find(status);
  return it == reasons.end() ? std::to_string(status) : fmt::format("{} {}", status, it->second);
}

void to_json(Json& j, const laiInst& s) {
  // These three are sent in any state. The members below appear only when filled, so a reader must
  // not expect part or err to exist.
  j = Json{{"busy", s.busy}, {"done", s.done}, {"total", s.total}};
  putIf(j, "part", s.part, !s.part.empty());
  putIf(j, "err", s.err, !s.err.empty());
  putIf(j, "from", s.from, !s.from.empty());
}

// A copy: a test's reset may drop the list while the index loop reads it.
std::vector<laiPart> laiParts() {
  std::lock_guard lock(partsMu);
  // Chosen on first use and then kept, so a later change of the environment has no effect until
  // resetLaiPartsForTest.
  if (!partsList) {
    auto st = standinParts();
    partsList = st ? std::move(*st) : builtinParts();
  }
  return *partsList;
}

void resetLaiPartsForTest() {
  std::lock_guard lock(partsMu);
  partsList.reset();
}

std::string laiDir() { return dataDir() + "/engine"; }

std::function<uint64_t(const std::string&)> laiDiskFree = diskFree;

// The processor is asked once per process. As a function object it can be replaced to choose the
// other runtime.
std::function<bool()> laiFast = [] {
  static const bool fast = cpuHasAVX2FMA();
  return fast;
};

// The order is fixed as runtime, a, b, whatever the order of the list, and laiCorePath relies on
// the runtime coming first. An id missing from the list makes the result shorter.
std::vector<laiPart> laiNeeded() {
  const std::vector<laiPart> all = laiParts();
  const std::string core = laiFast() ? "core" : "core-c";
  std::vector<laiPart> out;
  for (const char* id : {core.c_str(), "a", "b"})
    for (const laiPart& p : all)
      if (p.id == id) out.push_back(p);
  return out;
}

// Looks only at parts that are still missing, so a part already on disk needs neither an address
// nor a digest.
bool laiCanDownload() {
  for (const laiPart& p : laiNeeded())
    if (!laiHave(p) && (p.urls.empty() || p.sha.empty())) return false;
  return true;
}

// Only the runtimes can come with the program, and only in a store or packaged build. They are
// looked for in the engine folder beside the executable; an empty answer means not bundled.
std::string laiBundled(const laiPart& p) {
  if (p.id != "core" && p.id != "core-c") return {};
  if (storeBuild().empty() && !packagedApp()) return {};
  const std::string exe = exePath();
  if (exe.empty()) return {};
  const std::string path = (fs::path(exe).parent_path() / "engine" / p.file).string();
  return regularSize(path) ? path : std::string();
}

bool laiHave(const laiPart& p) {
  if (!laiBundled(p).empty()) return true;
  // Comparing the size is enough here because a file gets this name only after finishPart has
  // verified its digest. Hashing gigabytes on each call would be slow.
  auto size = regularSize(enginePath(p.file));
  return size && *size == p.size;
}

bool laiInstalled() {
  const std::vector<laiPart> need = laiNeeded();
  // Without this check a parts list that lacks an id would count as installed as soon as the
  // remaining parts were there.
  if (need.size() != 3) return false;
  for (const laiPart& p : need)
    if (!laiHave(p)) return false;
  return true;
}

std::string laiCorePath() {
  // An override from the environment comes before the bundled runtime, and that before the
  // downloaded one. The path is not checked for existence here.
  if (const char* env = std::getenv("BRINMAR_ENGINE_CORE"); env && *env) return env;
  const std::vector<laiPart> need = laiNeeded();
  if (need.empty()) return {};
  if (std::string b = laiBundled(need[0]); !b.empty()) return b;
  return enginePath(need[0].file);
}

Result<std::string> fileSHA(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(diskErr("open", path));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  // Read in pieces of 1 MiB, so a model of 2.5 GB is hashed without being held in memory.
  std::vector<char> buf(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      BErr e = diskErr("read", path);
      ::close(fd);
      return std::unexpected(e);
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf.data(), size_t(n));
  }
  ::close(fd);
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx.get(), d, &len);
  return hexEncode(std::string_view(reinterpret_cast<const char*>(d), len));
}

std::map<std::string, std::string> laiFindParts(const std::string& root) {
  std::map<std::string, std::string> found;
  const std::vector<laiPart> need = laiNeeded();
  auto sorted = [](const fs::path& dir) {
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    // A folder that cannot be read gives an empty list, and an error on the way ends the listing
    // with what was found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      out.push_back(*it);
    // Directory order is arbitrary; sorting makes the choice between two copies of one part
    // repeatable, as the first by name wins.
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
      return x.path().filename() < y.path().filename();
    });
    return out;
  };
  auto consider = [&](const fs::directory_entry& e) {
    std::error_code ec;
    // Links are not followed, neither for files here nor for folders below.
    if (!e.is_regular_file(ec) || e.is_symlink(ec)) return;
    const int64_t size = int64_t(e.file_size(ec));
    if (ec) return;
    std::optional<std::string> sha;
    for (const laiPart& p : need) {
      // The size is compared first, so a file is hashed only when it could be a part that is still
      // wanted. The digest is then kept in sha, so parts of equal size do not cause a second read.
      if (p.size != size || found.contains(p.id)) continue;
      if (!sha) {
        auto s = fileSHA(e.path().string());
        if (!s) return;  // unreadable: skipped
        sha = *s;
      }
      if (*sha == p.sha && !p.sha.empty()) {
        found[p.id] = e.path().string();
        return;
      }
    }
  };
  // Looks at the files in root and one level below it, no deeper. Subfolders are taken in turn
  // with the files by name.
  for (const fs::directory_entry& e : sorted(root)) {
    std::error_code ec;
    if (e.is_directory(ec) && !e.is_symlink(ec)) {
      for (const fs::directory_entry& sub : sorted(e.path())) consider(sub);
      continue;
    }
    consider(e);
  }
  return found;
}

// ---- the install job ----

void lai::progress(int64_t n) {
  // Takes mu, so a caller must not hold it.
  std::lock_guard lock(mu);
  inst.done += n;
}

// Starts the job on a thread of its own and returns at once. Only a job already running or a
// missing source is answered here; later failures show in inst.err, and waitInstall waits for the
// end.
Status lai::install(const std::string& from) {
  std::stop_source src;
  {
    std::lock_guard lock(mu);
    if (inst.busy || installRunning) return fail("lai_busy");
    // A download that cannot pass its check would cost the ship gigabytes for nothing.
    if (from.empty() && !laiCanDownload()) return fail("lai_nosrc");
    // The copy shares its stop state with src, so stopInstall can reach the thread's token after
    // this function has returned.
    cancel = src;
    inst = laiInst{.busy = true, .from = from.empty() ? "net" : "folder"};
    // base is the size of the parts finished by this job, while total covers the missing parts
    // only, so done can reach total even when some parts were present before.
    base = 0;
    for (const laiPart& p : laiNeeded())
      if (!laiHave(p)) inst.total += p.size;
    installRunning = true;
  }
  std::thread([this, st = src.get_token(), from] {
    Status r = installRun(st, from);
    if (r) {
      writeNotices();
      kick();  // before the job shows as ended, so whoever waits for it sees the pass coming
    }
    {
      std::lock_guard lock(mu);
      inst.busy = false;
      inst.part.clear();
      // A job stopped by the user ends without an err, so that it is not shown as a failure.
      if (!r && !st.stop_requested()) {
        inst.err = r.error().text();
        logf("lai: install: {}", inst.err);
      }
      cancel.reset();
      installRunning = false;
    }
    installCv.notify_all();
  }).detach();
  return {};
}

void lai::waitInstall() {
  std::unique_lock lock(mu);
  // Returns at once when no job runs. The condition is installRunning and not busy, and it is
  // checked under mu, so an end just before the wait is not missed.
  installCv.wait(lock, [this] { return !installRunning; });
}

Status lai::installRun(std::stop_token st, const std::string& from) {
  std::error_code ec;
  fs::create_directories(laiDir(), ec);
  if (ec) return fail("lai_disk", ec.message());
  ::chmod(laiDir().c_str(), 0700);
  int64_t need = 0;
  std::vector<laiPart> todo;
  for (const laiPart& p : laiNeeded())
    if (!laiHave(p)) {
      need += p.size;
      todo.push_back(p);
    }
  // A free space of 0 is taken as unknown and does not block the install. With all three parts
  // missing, need is 3,154,201,184 bytes and 3,678,489,184 must be free; the error then says
  // "2.9", the parts without the spare room.
  const uint64_t free = laiDiskFree(laiDir());
  if (free != 0 && int64_t(free) < need + kSpareBytes)
    return fail("lai_space", fmt::format("{:.1f}", double(need) / 1073741824.0));
  std::map<std::string, std::string> found;
  if (!from.empty()) found = laiFindParts(from);
  for (const laiPart& p : todo) {
    {
      std::lock_guard lock(mu);
      inst.part = p.id;
    }
    Status r;
    if (!from.empty()) {
      auto it = found.find(p.id);
      if (it == found.end()) return fail("lai_notin", p.file);
      r = copyPart(st, p, it->second);
    } else {
      // This is what remains when the part has no address at all, as the loop then never sets r.
      r = fail("lai_net", "no address");
      for (const std::string& u : p.urls) {
        r = fetchPart(st, p, u);
        // The first address that delivers ends the loop. After a broken transfer the .part file
        // stays, so the next address continues where the last one stopped.
        if (r || st.stop_requested()) break;
        logf("lai: {} from {}: {}", p.id, u, r.error().text());
      }
    }
    // One failed part ends the job, but the parts finished before it stay, and the next install
    // asks only for the rest.
    if (!r) return r;
    std::lock_guard lock(mu);
    base += p.size;
    // Set outright and not added, which evens out whatever progress counted for retries or for
    // bytes already on disk.
    inst.done = base;
  }
  return {};
}

Status lai::copyPart(std::stop_token st, const laiPart& p, const std::string& src) {
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail("lai_read", fmt::format("open {}: {}", src, std::strerror(errno)));
  const std::string part = enginePath(p.file + ".part");
  // A copy begins afresh and cuts off any earlier .part, unlike a download, which resumes it.
  const int out = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    BErr e = diskErr("create", part);
    ::close(in);
    return std::unexpected(e);
  }
  {
    std::lock_guard lock(mu);
    inst.done = base;
  }
  std::optional<BErr> why;
  bool cancelled = false;
  std::vector<char> buf(1 << 20);
  for (;;) {
    if (st.stop_requested()) {
      cancelled = true;
      break;
    }
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why =
          BErr{.code = "lai_disk", .detail = fmt::format("read {}: {}", src, std::strerror(errno))};
      break;
    }
    if (n == 0) break;
    // A write may take fewer bytes than offered, so the rest is offered again until the piece is
    // through.
    for (ssize_t off = 0; off < n;) {
      const ssize_t w = ::write(out, buf.data() + off, size_t(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        why = diskErr("write", part);
        break;
      }
      off += w;
    }
    if (why) break;
    progress(n);
  }
  ::close(in);
  // A full or failing disk may show only on close. An earlier error is kept, as it is nearer to
  // the cause.
  if (::close(out) != 0 && !why) why = diskErr("close", part);
  if (cancelled || why) {
    // Nothing half copied stays behind, as a later download would take it for its own beginning
    // and resume from there.
    removeFile(part);
    if (cancelled) return fail("lai_cancel");
    return std::unexpected(*why);
  }
  return finishPart(p, part);
}

Status lai::fetchPart(std::stop_token st, const laiPart& p, const std::string& url) {
  const std::string part = enginePath(p.file + ".part");
  for (int attempt = 0;; attempt++) {
    // The file on disk is the only record of how far the download got. It is measured anew on each
    // try, so resuming also works after the program was restarted.
    int64_t have = regularSize(part).value_or(0);
    if (have > p.size) {
      removeFile(part);
      have = 0;
    }
    // All the bytes are there already, for instance when the program ended before the rename, so
    // only the check and the rename remain.
    if (have == p.size) return finishPart(p, part);
    {
      std::lock_guard lock(mu);
      inst.done = base + have;
    }
    NetReq req{.method = "GET", .url = url};
    req.headers = {{"User-Agent", "Brinmar/" + std::string(appVersion)}};
    // With 1000 bytes on disk the range is "1000-". Offsets start at 0, so this asks for the first
    // byte still missing.
    if (have > 0) req.range = std::to_string(have) + "-";
    int fd = -1;
    bool opened = false, cancelled = false;
    long got = 0;
    std::optional<BErr> why;
    req.onStream = [&](long status, const auto&, std::string_view piece) {
      got = status;
      // The body of an error answer must not end up in the part file. As the file is opened only
      // further down, what was already downloaded stays intact.
      if (status != 200 && status != 206) return true;  // only the status counts
      if (st.stop_requested()) {
        cancelled = true;
        return false;
      }
      if (!opened) {
        opened = true;
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
        // 206 continues the file, so it is appended to. On 200 the server sends everything from
        // the start, so the old bytes are cut off and the count goes back to base.
        if (status == 206 && have > 0) {
          flags |= O_APPEND;
        } else {
          flags |= O_TRUNC;
          std::lock_guard lock(mu);
          inst.done = base;
        }
        fd = ::open(part.c_str(), flags, 0600);
        if (fd < 0) {
          why = diskErr("open", part);
          return false;
        }
      }
      for (size_t off = 0; off < piece.size();) {
        const ssize_t w = ::write(fd, piece.data() + off, piece.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
          why = diskErr("write", part);
          return false;
        }
        off += size_t(w);
      }
      progress(int64_t(piece.size()));
      return true;
    };
    // A second place to notice the stop request, so cancelling does not depend on a further piece
    // arriving.
    req.onProgress = [&] {
      if (!st.stop_requested()) return true;
      cancelled = true;
      return false;
    };
    auto r = netClient(std::chrono::milliseconds(0)).send(std::move(req));
    if (fd >= 0 && ::close(fd) != 0 && !why) why = diskErr("close", part);
    // The .part file is kept on a cancel, so the next download goes on from there.
    if (cancelled || st.stop_requested()) return fail("lai_cancel");
    if (why) return std::unexpected(*why);
    const long status = r ? r->status : got;
    if (!r && got == 0) {
      // No answer at all.
      if (attempt >= 5)
        return fail("lai_net", r.error().detail.empty() ? r.error().code : r.error().detail);
      // The pause grows from one to five times retryPause; the sixth failure in a row without an
      // answer gives up. The counter is shared with broken transfers below.
      std::this_thread::sleep_for(retryPause * (attempt + 1));
      continue;
    }
    if (status != 200 && status != 206) return fail("lai_net", laiStatusLine(status));
    if (status == 200 && !opened) {
      // An empty 200 body still starts the file again.
      const int t = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (t >= 0) ::close(t);
    }
    if (!r) {
      // The transfer broke off.
      if (attempt >= 20)
        return fail("lai_net", r.error().detail.empty() ? r.error().code : r.error().detail);
      std::this_thread::sleep_for(retryPause);
      // A broken transfer is allowed far more tries than no answer, as the next request resumes
      // from what has reached the disk.
      continue;
    }
    if (regularSize(part).value_or(-1) == p.size) return finishPart(p, part);
  }
}

Status lai::finishPart(const laiPart& p, const std::string& part) {
  auto sha = fileSHA(part);
  if (!sha) return std::unexpected(sha.error());
  // A part without a digest is refused as well. The wrong file has to go: at full size it would be
  // found complete on the next download and fail here again.
  if (p.sha.empty() || *sha != p.sha) {
    removeFile(part);
    return fail("lai_hash", p.file);
  }
  std::error_code ec;
  // Both names lie in the engine folder, so the rename takes effect at once and the final name
  // never shows a partly written file.
  fs::rename(part, enginePath(p.file), ec);
  if (ec) return fail("lai_disk", fmt::format("rename {}: {}", part, ec.message()));
  return {};
}

// Only asks for the stop and does not wait; the job notices it at its next check. Without a
// running job there is nothing to ask and the call does nothing.
void lai::stopInstall() {
  std::lock_guard lock(mu);
  if (cancel) cancel->request_stop();
}

Status lai::remove() {
  {
    std::lock_guard lock(mu);
    if (inst.busy || installRunning) return fail("lai_busy");
  }
  // Stopped before the files go, as what runs may still be using them.
  stopAll();
  {
    std::lock_guard lock(idxMu);
    // The index is replaced and not emptied, so a reader that still holds the old one can finish
    // with it.
    idx = std::make_shared<laiIndex>();
  }
  // Goes through all parts and not just the needed ones, so both runtimes are removed, along with
  // unfinished downloads.
  for (const laiPart& p : laiParts()) {
    removeFile(enginePath(p.file));
    removeFile(enginePath(p.file + ".part"));
  }
  removeFile(enginePath("index.gob"));
  removeFile(enginePath("NOTICES.txt"));
  return {};
}

}  // namespace brinmar
