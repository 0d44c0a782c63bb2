#include "ai/mt.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ai/ai.h"
#include "core/net.h"
#include "core/settings.h"
#include "core/store.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/mux.h"
#include "platform/packed.h"
#include "platform/text.h"

namespace brinmar {

namespace fs = std::filesystem;

void to_json(Json& j, const mtPack& p) {
  Json files = Json::object();
  for (const auto& [type, f] : p.files)
    files[type] = Json{{"name", f.name}, {"version", f.version}, {"size", f.size}};
  j = Json{{"pair", p.pair}, {"from", p.from}, {"to", p.to}, {"files", std::move(files)}};
  if (p.builtin) j["builtin"] = true;
  j["size"] = p.size;
}

void from_json(const Json& j, mtPack& p) {
  jread(j, "pair", p.pair);
  jread(j, "from", p.from);
  jread(j, "to", p.to);
  if (auto it = j.find("files"); it != j.end() && it->is_object())
    for (const auto& [type, f] : it->items()) {
      if (!f.is_object()) throw Json::type_error::create(302, "a file is not an object", &f);
      mtFileMeta m;
      jread(f, "name", m.name);
      jread(f, "version", m.version);
      jread(f, "size", m.size);
      p.files[type] = std::move(m);
    }
  jread(j, "builtin", p.builtin);
  jread(j, "size", p.size);
}

void to_json(Json& j, const mtJob& m) {
  j = Json{{"code", m.code}, {"total", m.total}, {"done", m.done}, {"state", m.state}};
  if (!m.err.empty()) j["err"] = m.err;
}

namespace {

// --- The packed files and their stand-in overlay ---

// The stand-in folder's "mt", when BRINMAR_STANDIN names one.
std::string standinMT() {
  const char* dir = std::getenv("BRINMAR_STANDIN");
  if (!dir || !*dir) return {};
  std::error_code ec;
  const std::string mt = (fs::path(dir) / "mt").string();
  return fs::is_directory(mt, ec) ? mt : std::string();
}

// The bytes of mtassets/<rel>; a stand-in file wins. Kept alive by `own` when read from disk.
struct Asset {
  std::shared_ptr<const std::string> own;
  std::string_view bytes;
};
std::optional<Asset> mtAsset(const std::string& rel) {
  if (const std::string sd = standinMT(); !sd.empty()) {
    std::error_code ec;
    const std::string p = sd + "/" + rel;
    if (fs::is_regular_file(p, ec))
      if (auto b = readFile(p)) {
        auto own = std::make_shared<const std::string>(std::move(*b));
        return Asset{.own = own, .bytes = *own};
      }
  }
  if (auto b = packedFile("mtassets/" + rel)) return Asset{.bytes = *b};
  return std::nullopt;
}

// The folder names below mtassets/models (stand-in ones too), sorted and unique.
std::vector<std::string> builtinDirs() {
  std::vector<std::string> out;
  constexpr std::string_view pre = "mtassets/models/";
  for (std::string_view n : packedNames())
    if (n.starts_with(pre)) {
      n.remove_prefix(pre.size());
      if (size_t slash = n.find('/'); slash != std::string_view::npos)
        out.emplace_back(n.substr(0, slash));
    }
  if (const std::string sd = standinMT(); !sd.empty()) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(sd + "/models", ec))
      if (e.is_directory(ec)) out.push_back(e.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string_view> splitSlash(std::string_view s) {
  std::vector<std::string_view> out;
  for (;;) {
    const size_t i = s.find('/');
    out.push_back(s.substr(0, i));
    if (i == std::string_view::npos) return out;
    s.remove_prefix(i + 1);
  }
}

// "404 Not Found" and the like, for a failed download's detail.
std::string statusLine(long status) {
  static const std::map<long, std::string_view> texts = {{301, "Moved Permanently"},
                                                         {302, "Found"},
                                                         {400, "Bad Request"},
                                                         {401, "Unauthorized"},
                                                         {403, "Forbidden"},
                                                         {404, "Not Found"},
                                                         {410, "Gone"},
                                                         {429, "Too Many Requests"},
                                                         {500, "Internal Server Error"},
                                                         {502, "Bad Gateway"},
                                                         {503, "Service Unavailable"},
                                                         {504, "Gateway Timeout"}};
  auto it = texts.find(status);
  return it == texts.end() ? std::to_string(status) : fmt::format("{} {}", status, it->second);
}

bool codeChars(std::string_view s) {
  if (s.size() < 2 || s.size() > 8) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A name a pack folder may hold: no separator, not "." or "..", no NUL.
bool plainName(std::string_view n) {
  return !n.empty() && n != "." && n != ".." &&
         n.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<mtPack> parsePack(std::string_view text) {
  auto j = jsonParse(text);
  if (!j || !j->is_object()) return std::nullopt;
  try {
    mtPack p;
    from_json(*j, p);
    return p;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// --- Catalogue ---

std::mutex mtCatOnce;  // the once-guard: the first caller parses, the others wait
std::unique_ptr<mtCatalog> mtCat;

mtCatalog parseCatalog() {
  mtCatalog c;
  auto a = mtAsset("catalog.json");
  if (!a) return c;
  auto j = jsonParse(a->bytes);
  if (!j || !j->is_object()) return c;
  try {
    jread(*j, "source", c.source);
    jread(*j, "cdn", c.cdn);
    if (auto it = j->find("langs"); it != j->end() && it->is_object())
      for (const auto& [code, dirs] : it->items()) {
        if (!dirs.is_object()) continue;
        for (const auto& [dir, e] : dirs.items()) {
          if (!e.is_object()) continue;
          mtCatEntry entry;
          jread(e, "version", entry.version);
          if (auto f = e.find("files"); f != e.end() && f->is_array())
            for (const Json& fj : *f) {
              mtCatFile cf;
              jread(fj, "type", cf.type);
              jread(fj, "name", cf.name);
              jread(fj, "size", cf.size);
              jread(fj, "sha256", cf.sha256);
              jread(fj, "loc", cf.loc);
              entry.files.push_back(std::move(cf));
            }
          c.langs[code][dir] = std::move(entry);
        }
      }
  } catch (const Json::exception&) {
    return mtCatalog{};
  }
  return c;
}

// --- Jobs and the pack folders' lock ---

std::mutex mtMu;  // mtJobs and every job's fields
std::map<std::string, mtJob> mtJobs;
std::condition_variable mtIdle;
int mtRunning = 0;  // download tasks alive, under mtMu

// Serialises every change of <data>/lang (a swap, a removal, an import) and an export's reads,
// so no two of them work on one pair's folders at once. Never held with App::mu.
std::mutex mtDirMu;

std::string hexOf(const unsigned char* d, unsigned n) {
  static constexpr char hx[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; i++) {
    out += hx[d[i] >> 4];
    out += hx[d[i] & 15];
  }
  return out;
}

struct Sha256 {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
  Sha256() { EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr); }
  void add(std::string_view s) { EVP_DigestUpdate(ctx.get(), s.data(), s.size()); }
  std::string hex() {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_DigestFinal_ex(ctx.get(), d, &n);
    return hexOf(d, n);
  }
};

void removeAll(const std::string& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

// A fresh staging folder (0700), an old one removed first.
Status freshDir(const std::string& p) {
  removeAll(p);
  if (::mkdir(p.c_str(), 0700) != 0)
    return fail("write_fail", fmt::format("mkdir {}: {}", p, std::strerror(errno)));
  return {};
}

// Puts the complete staging folder in the pack's place: the installed pack is renamed aside
// (".<pair>.old"), the new one moved in, then the old one deleted; a failed move puts the old
// one back. Caller holds mtDirMu.
Status swapIn(const std::string& staging, const std::string& pair) {
  const std::string dir = mtLangDir();
  const std::string target = dir + "/" + pair, old = dir + "/." + pair + ".old";
  std::error_code ec;
  removeAll(old);
  const bool had = fs::exists(target, ec);
  if (had && ::rename(target.c_str(), old.c_str()) != 0)
    return fail("write_fail", fmt::format("rename {}: {}", target, std::strerror(errno)));
  if (::rename(staging.c_str(), target.c_str()) != 0) {
    const int e = errno;
    if (had) (void)::rename(old.c_str(), target.c_str());
    return fail("write_fail", fmt::format("rename {}: {}", staging, std::strerror(e)));
  }
  if (had) removeAll(old);
  return {};
}

// Writes a pack's record (mode 0600). A file "pack-write-fails" in the stand-in "mt" folder
// makes it fail (tests).
Status writeRecord(const std::string& path, std::string_view bytes);

// pack.json as written: pair "", size 0, one space of indent, file types sorted (std::map).
std::string packText(const std::string& from, const std::string& to,
                     const std::map<std::string, mtFileMeta>& files) {
  mtPack p{.from = from, .to = to, .files = files};
  return jsonText(Json(p), 1);
}

Status writeMode(const std::string& path, std::string_view bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return fail("write_fail", fmt::format("open {}: {}", path, std::strerror(errno)));
  size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return fail("write_fail", fmt::format("write {}: {}", path, std::strerror(e)));
    }
    off += size_t(n);
  }
  if (::close(fd) != 0)
    return fail("write_fail", fmt::format("close {}: {}", path, std::strerror(errno)));
  return {};
}

Status writeRecord(const std::string& path, std::string_view bytes) {
  if (const std::string sd = standinMT(); !sd.empty()) {
    std::error_code ec;
    if (fs::exists(sd + "/pack-write-fails", ec)) return fail("write_fail", "write " + path);
  }
  return writeMode(path, bytes, 0600);
}

// Fetches and installs one direction into lang/<from>_<to>.
Status fetchPack(const std::string& cdn, const std::string& from, const std::string& to,
                 const std::string& code, const mtCatEntry& entry) {
  const std::string pair = from + "_" + to;
  const std::string staging = mtLangDir() + "/." + pair + ".tmp";
  if (auto st = freshDir(staging); !st) return st;
  struct Cleanup {
    std::string p;
    ~Cleanup() { removeAll(p); }
  } cleanup{staging};
  const NetClient client = netClient(std::chrono::milliseconds(0));
  std::map<std::string, mtFileMeta> files;
  for (const mtCatFile& f : entry.files) {
    if (!plainName(f.name)) return fail("mt_bad", f.name);
    const std::string path = staging + "/" + f.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail("write_fail", fmt::format("create {}: {}", path, std::strerror(errno)));
    Sha256 sum;
    int64_t copied = 0;
    bool writeFailed = false;
    NetReq req{.method = "GET",
               .url = cdn + f.loc,
               .headers = {{"User-Agent", fmt::format("Brinmar-Mail/{}", appVersion)}},
               .maxBody = 4096,
               .onBody =
                   [&](std::string_view piece) {
                     out.write(piece.data(), std::streamsize(piece.size()));
                     if (!out) {
                       writeFailed = true;
                       return false;
                     }
                     sum.add(piece);
                     copied += int64_t(piece.size());
                     std::lock_guard lock(mtMu);
                     mtJobs[code].done += int64_t(piece.size());
                     return true;
                   },
               .idleTimeout = std::chrono::seconds(90)};
    auto r = client.send(std::move(req));
    out.close();
    if (writeFailed) return fail("write_fail", "write " + path);
    if (!r) return fail("mt_net", r.error().text());
    if (r->status != 200) return fail("mt_net", statusLine(r->status));
    if (!out) return fail("write_fail", "close " + path);
    if (sum.hex() != f.sha256) return fail("mt_bad", f.name);
    files[f.type] = mtFileMeta{.name = f.name, .version = entry.version, .size = copied};
  }
  if (auto st = writeRecord(staging + "/pack.json", packText(from, to, files)); !st) return st;
  std::lock_guard lock(mtDirMu);
  if (auto st = swapIn(staging, pair); !st) return st;
  cleanup.p.clear();
  return {};
}

// --- The ZIP of an export: stored entries, written whole into one string ---

struct ZipOut {
  std::string buf;
  std::string central;
  uint16_t count = 0;
  uint16_t dosTime = 0, dosDate = 0;

  static void le16(std::string& s, uint16_t v) {
    s += char(v & 0xff);
    s += char(v >> 8);
  }
  static void le32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; i++) s += char((v >> (8 * i)) & 0xff);
  }
  ZipOut() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    dosTime = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    dosDate =
        uint16_t(((std::max(tm.tm_year, 80) - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  }
  // One stored entry of `size` bytes that `fill` appends to the buffer.
  Status add(const std::string& name, uint64_t size,
             const std::function<Status(std::string&)>& fill) {
    if (buf.size() + size + 1024 > 0xFFFFFFFFull || count == 0xFFFF)
      return fail("too_large", "the packs exceed 4 GiB");
    const uint32_t at = uint32_t(buf.size());
    std::string head;
    le32(head, 0x04034b50);
    le16(head, 10);     // version needed
    le16(head, 0x800);  // UTF-8 names
    le16(head, 0);      // stored
    le16(head, dosTime);
    le16(head, dosDate);
    const size_t crcAt = head.size();
    le32(head, 0);
    le32(head, uint32_t(size));
    le32(head, uint32_t(size));
    le16(head, uint16_t(name.size()));
    le16(head, 0);
    head += name;
    buf += head;
    const size_t dataAt = buf.size();
    if (auto st = fill(buf); !st) return st;
    if (buf.size() - dataAt != size) return fail("read_fail", name + " changed size");
    const uint32_t crc = uint32_t(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(buf.data() + dataAt), size));
    for (int i = 0; i < 4; i++) buf[at + crcAt + i] = char((crc >> (8 * i)) & 0xff);
    le32(central, 0x02014b50);
    le16(central, 0x031e);  // made by: Unix, 3.0
    le16(central, 10);
    le16(central, 0x800);
    le16(central, 0);
    le16(central, dosTime);
    le16(central, dosDate);
    le32(central, crc);
    le32(central, uint32_t(size));
    le32(central, uint32_t(size));
    le16(central, uint16_t(name.size()));
    le16(central, 0);
    le16(central, 0);
    le16(central, 0);
    le16(central, 0);
    le32(central, 0100644u << 16);
    le32(central, at);
    central += name;
    count++;
    return {};
  }
  std::string finish() {
    const uint32_t cdAt = uint32_t(buf.size());
    buf += central;
    le32(buf, 0x06054b50);
    le16(buf, 0);
    le16(buf, 0);
    le16(buf, count);
    le16(buf, count);
    le32(buf, uint32_t(central.size()));
    le32(buf, cdAt);
    le16(buf, 0);
    return std::move(buf);
  }
};

// Appends the file at `path` (exactly `size` bytes are expected).
Status appendFile(std::string& out, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("read_fail", fmt::format("open {}: {}", path, std::strerror(errno)));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return fail("read_fail", fmt::format("read {}: {}", path, std::strerror(e)));
    }
    if (n == 0) break;
    out.append(chunk, size_t(n));
  }
  ::close(fd);
  return {};
}

// A slash-separated path cleaned as Go's path.Clean does, then one leading "/" dropped.
std::vector<std::string> cleanParts(std::string_view name) {
  std::vector<std::string> parts;
  for (std::string_view p : splitSlash(name)) {
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!name.starts_with('/'))
        parts.emplace_back("..");
      continue;
    }
    parts.emplace_back(p);
  }
  return parts;
}

// --- Serving ---

constexpr size_t kGzChunk = 1 << 18;

struct Inflater {
  z_stream z{};
  std::shared_ptr<const void> keep;
  bool ended = false;
  Inflater() = default;
  Inflater(const Inflater&) = delete;
  ~Inflater() { inflateEnd(&z); }
};

}  // namespace

bool mtPairOK(std::string_view pair) {
  const size_t u = pair.find('_');
  return u != std::string_view::npos && codeChars(pair.substr(0, u)) &&
         codeChars(pair.substr(u + 1));
}

std::string mtLangDir() { return subDir("lang"); }

const mtCatalog& mtCatalogGet() {
  std::lock_guard lock(mtCatOnce);
  if (!mtCat) mtCat = std::make_unique<mtCatalog>(parseCatalog());
  return *mtCat;
}

Json mtCatalogBrief() {
  Json out = Json::array();
  for (const auto& [code, dirs] : mtCatalogGet().langs) {  // std::map: sorted by code
    Json row{{"code", code}};
    for (const char* d : {"fromEn", "toEn"})
      if (auto it = dirs.find(d); it != dirs.end()) {
        int64_t sum = 0;
        for (const mtCatFile& f : it->second.files) sum += f.size;
        row[d] = sum;
      }
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<mtPack> mtPacks() {
  std::vector<mtPack> out;
  for (const std::string& d : builtinDirs()) {
    auto a = mtAsset("models/" + d + "/pack.json");
    if (!a) continue;
    auto p = parsePack(a->bytes);
    if (!p || !codeChars(p->from) || !codeChars(p->to)) continue;
    p->pair = p->from + "_" + p->to;
    p->builtin = true;
    p->size = 0;
    for (const auto& [type, f] : p->files) p->size += f.size;
    out.push_back(std::move(*p));
  }
  const size_t builtins = out.size();
  std::error_code ec;
  const std::string dir = mtLangDir();
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    std::error_code ec2;
    if (!mtPairOK(name) || !e.is_directory(ec2)) continue;
    auto text = readFile(e.path().string() + "/pack.json", 1 << 20);
    if (!text) continue;
    auto p = parsePack(*text);
    if (!p || p->from + "_" + p->to != name) continue;
    p->builtin = false;
    p->size = 0;
    bool whole = true;
    for (const auto& [type, f] : p->files) {
      struct stat st {};
      if (!plainName(f.name) || ::stat((e.path().string() + "/" + f.name).c_str(), &st) != 0 ||
          !S_ISREG(st.st_mode) || int64_t(st.st_size) != f.size) {
        whole = false;
        break;
      }
      p->size += f.size;
    }
    if (!whole) continue;
    if (std::any_of(out.begin(), out.begin() + builtins,
                    [&](const mtPack& b) { return b.pair == name; }))
      continue;
    p->pair = name;
    out.push_back(std::move(*p));
  }
  std::sort(out.begin(), out.end(),
            [](const mtPack& x, const mtPack& y) { return x.pair < y.pair; });
  return out;
}

std::vector<mtJob> mtJobsList() {
  std::lock_guard lock(mtMu);
  std::vector<mtJob> out;
  for (const auto& [code, j] : mtJobs) out.push_back(j);  // std::map: sorted by code
  return out;
}

Status mtDownload(const std::string& code, std::vector<std::string> dirs) {
  const mtCatalog& cat = mtCatalogGet();
  auto lang = cat.langs.find(code);
  if (lang == cat.langs.end()) return fail("mt_lang", code);
  if (dirs.empty()) dirs = {"toEn", "fromEn"};
  const std::vector<mtPack> have = mtPacks();
  struct Dir {
    std::string from, to;
    const mtCatEntry* entry;
  };
  std::vector<Dir> queue;
  int64_t total = 0;
  for (const std::string& d : dirs) {
    auto e = lang->second.find(d);
    if (e == lang->second.end()) continue;
    Dir q = d == "fromEn" ? Dir{"en", code, &e->second} : Dir{code, "en", &e->second};
    const std::string pair = q.from + "_" + q.to;
    if (std::any_of(have.begin(), have.end(), [&](const mtPack& p) { return p.pair == pair; }) ||
        std::any_of(queue.begin(), queue.end(),
                    [&](const Dir& x) { return x.from == q.from && x.to == q.to; }))
      continue;
    for (const mtCatFile& f : e->second.files) total += f.size;
    queue.push_back(q);
  }
  if (queue.empty()) return {};
  {
    std::lock_guard lock(mtMu);
    if (auto it = mtJobs.find(code); it != mtJobs.end() && it->second.state == "run") return {};
    mtJobs[code] = mtJob{.code = code, .total = total, .state = "run"};
    mtRunning++;
  }
  std::thread([code, queue, cdn = cat.cdn] {
    Status st;
    for (const Dir& q : queue)
      if (st = fetchPack(cdn, q.from, q.to, code, *q.entry); !st) break;
    {
      std::lock_guard lock(mtMu);
      mtJob& j = mtJobs[code];
      if (st) {
        j.state = "ok";
      } else {
        j.state = "err";
        const BErr& e = st.error();
        j.err = e.code == "mt_net" || e.code == "mt_bad" ? e.code : e.text();
        logf("mt {}: {}", code, e.text());
      }
      mtRunning--;
    }
    mtIdle.notify_all();
  }).detach();
  return {};
}

Status mtRemove(const std::string& pair) {
  const std::vector<mtPack> have = mtPacks();
  auto it = std::find_if(have.begin(), have.end(), [&](const mtPack& p) { return p.pair == pair; });
  if (!mtPairOK(pair) || it == have.end()) return fail("bad_request", pair);
  if (it->builtin) return fail("mt_builtin", pair);
  std::lock_guard lock(mtDirMu);
  std::error_code ec;
  fs::remove_all(mtLangDir() + "/" + pair, ec);
  if (ec) return fail("write_fail", fmt::format("remove {}: {}", pair, ec.message()));
  return {};
}

Result<std::string> mtExport(const std::vector<std::string>& pairs) {
  std::lock_guard lock(mtDirMu);
  const std::vector<mtPack> have = mtPacks();
  std::vector<const mtPack*> chosen;
  uint64_t total = 0;
  for (const std::string& pair : pairs) {
    auto it =
        std::find_if(have.begin(), have.end(), [&](const mtPack& p) { return p.pair == pair; });
    if (it == have.end() || it->builtin) continue;
    chosen.push_back(&*it);
    total += uint64_t(it->size) + 4096;
  }
  ZipOut z;
  z.buf.reserve(total + 1024);
  const std::string dir = mtLangDir();
  for (const mtPack* p : chosen) {
    const std::string base = dir + "/" + p->pair + "/";
    const std::string prefix = "Brinmar-lang/" + p->pair + "/";
    struct stat st {};
    if (::stat((base + "pack.json").c_str(), &st) != 0)
      return fail("read_fail", "pack.json of " + p->pair);
    if (auto s = z.add(prefix + "pack.json", uint64_t(st.st_size),
                       [&](std::string& out) { return appendFile(out, base + "pack.json"); });
        !s)
      return std::unexpected(s.error());
    for (const auto& [type, f] : p->files)
      if (auto s = z.add(prefix + f.name, uint64_t(f.size),
                         [&](std::string& out) { return appendFile(out, base + f.name); });
          !s)
        return std::unexpected(s.error());
  }
  return z.finish();
}

Result<std::vector<std::string>> mtImport(const std::string& path) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!z) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string why = zip_error_strerror(&err);
    zip_error_fini(&err);
    return fail("mt_import", why);
  }
  std::unique_ptr<zip_t, decltype(&zip_discard)> zip(z, zip_discard);
  // pair → file name → entry index; a later entry replaces an earlier one.
  std::map<std::string, std::map<std::string, zip_uint64_t>> groups;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; i++) {
    const char* raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (!raw) continue;
    const std::vector<std::string> parts = cleanParts(raw);
    if (parts.size() < 2) continue;
    const std::string& pair = parts[parts.size() - 2];
    const std::string& file = parts.back();
    if (!mtPairOK(pair) || file.find("..") != std::string::npos) continue;
    groups[pair][file] = zip_uint64_t(i);
  }
  std::map<std::string, std::string> known;  // "name|size" → digest
  for (const auto& [lang, dirs] : mtCatalogGet().langs)
    for (const auto& [d, e] : dirs)
      for (const mtCatFile& f : e.files) known[f.name + "|" + std::to_string(f.size)] = f.sha256;

  // Reads at most `max` bytes of entry `idx` into `sink`; the count read.
  auto readEntry =
      [&](zip_uint64_t idx, uint64_t max,
          const std::function<bool(std::string_view)>& sink) -> std::optional<uint64_t> {
    zip_file_t* f = zip_fopen_index(z, idx, 0);
    if (!f) return std::nullopt;
    uint64_t got = 0;
    char buf[1 << 16];
    bool ok = true;
    while (got < max) {
      const zip_int64_t r = zip_fread(f, buf, std::min<uint64_t>(sizeof buf, max - got));
      if (r < 0) {
        ok = false;
        break;
      }
      if (r == 0) break;
      got += uint64_t(r);
      if (!sink(std::string_view(buf, size_t(r)))) {
        ok = false;
        break;
      }
    }
    zip_fclose(f);
    if (!ok) return std::nullopt;
    return got;
  };

  std::lock_guard lock(mtDirMu);
  const std::string dir = mtLangDir();
  std::vector<std::string> added;
  for (const auto& [pair, files] : groups) {
    auto pj = files.find("pack.json");
    if (pj == files.end()) continue;
    std::string packBytes;
    if (!readEntry(pj->second, 1 << 20, [&](std::string_view s) {
          packBytes += s;
          return true;
        }))
      continue;
    auto rec = parsePack(packBytes);
    if (!rec || rec->from + "_" + rec->to != pair) continue;
    const std::string staging = dir + "/." + pair + ".imp";
    if (!freshDir(staging)) continue;
    bool good = !rec->files.empty();
    for (const auto& [type, meta] : rec->files) {
      if (!good) break;
      good = false;
      if (!plainName(meta.name)) break;
      auto ent = files.find(meta.name);
      if (ent == files.end()) break;
      zip_stat_t zs;
      if (zip_stat_index(z, ent->second, 0, &zs) != 0 || !(zs.valid & ZIP_STAT_SIZE) ||
          meta.size < 0 || int64_t(zs.size) != meta.size || meta.size >= 314572800)
        break;
      auto want = known.find(meta.name + "|" + std::to_string(meta.size));
      if (want == known.end()) break;
      std::ofstream out(staging + "/" + meta.name, std::ios::binary | std::ios::trunc);
      if (!out) break;
      Sha256 sum;
      auto got = readEntry(ent->second, uint64_t(meta.size) + 1, [&](std::string_view s) {
        sum.add(s);
        out.write(s.data(), std::streamsize(s.size()));
        return bool(out);
      });
      out.close();
      good = got && *got == uint64_t(meta.size) && out && sum.hex() == want->second;
    }
    // A pack whose record cannot be written would never be listed: it is rejected, and the
    // installed pack of the pair stays.
    if (good) good = bool(writeRecord(staging + "/pack.json", packBytes));
    if (!good || !swapIn(staging, pair)) {
      removeAll(staging);
      continue;
    }
    added.push_back(pair);
  }
  if (added.empty()) return fail("mt_import");
  std::sort(added.begin(), added.end());
  return added;
}

void serveGz(const httplib::Request& req, httplib::Response& res, std::string_view gz,
             std::shared_ptr<const void> keep) {
  const std::string type = res.get_header_value("Content-Type");
  res.headers.erase("Content-Type");
  if (req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
    putHeader(res, "Content-Encoding", "gzip");
    res.set_content(gz.data(), gz.size(), type);
    return;
  }
  auto inf = std::make_shared<Inflater>();
  if (inflateInit2(&inf->z, 16 + MAX_WBITS) != Z_OK) return textError(res, 500, "inflate");
  inf->keep = std::move(keep);
  inf->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  inf->z.avail_in = uInt(std::min<size_t>(gz.size(), 1u << 30));
  // The first piece is inflated here, so a bad header is still a 500.
  std::string first(kGzChunk, '\0');
  inf->z.next_out = reinterpret_cast<Bytef*>(first.data());
  inf->z.avail_out = uInt(first.size());
  const int rc = inflate(&inf->z, Z_NO_FLUSH);
  if (rc != Z_OK && rc != Z_STREAM_END) {
    return textError(res, 500, inf->z.msg ? inf->z.msg : "gzip: invalid header");
  }
  first.resize(first.size() - inf->z.avail_out);
  inf->ended = rc == Z_STREAM_END;
  auto pending = std::make_shared<std::string>(std::move(first));
  res.set_chunked_content_provider(type, [inf, pending](size_t, httplib::DataSink& sink) {
    if (!pending->empty()) {
      if (!sink.write(pending->data(), pending->size())) return false;
      pending->clear();
      return true;
    }
    if (inf->ended) {
      sink.done();
      return true;
    }
    std::string out(kGzChunk, '\0');
    inf->z.next_out = reinterpret_cast<Bytef*>(out.data());
    inf->z.avail_out = uInt(out.size());
    const int r = inflate(&inf->z, Z_NO_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) {
      sink.done();  // an error while copying goes unreported
      return true;
    }
    inf->ended = r == Z_STREAM_END || (r == Z_OK && inf->z.avail_in == 0 && inf->z.avail_out != 0);
    out.resize(out.size() - inf->z.avail_out);
    if (!out.empty() && !sink.write(out.data(), out.size())) return false;
    return true;
  });
}

void mtServe(RouteCtx&, const httplib::Request& req, httplib::Response& res) {
  putHeader(res, "Cache-Control", "no-cache");
  std::string_view rest = req.path;
  if (!rest.starts_with("/mt/")) return notFound(res);
  rest.remove_prefix(4);
  if (rest == "engine.js") {
    auto a = mtAsset("bergamot-translator.js");
    if (!a) return notFound(res);
    res.set_content(a->bytes.data(), a->bytes.size(), "text/javascript; charset=utf-8");
    return;
  }
  if (rest == "engine.wasm") {
    auto a = mtAsset("bergamot-translator.wasm.gz");
    if (!a) return notFound(res);
    putHeader(res, "Content-Type", "application/wasm");
    return serveGz(req, res, a->bytes, a->own);
  }
  if (!rest.starts_with("m/")) return notFound(res);
  rest.remove_prefix(2);
  const std::vector<std::string_view> parts = splitSlash(rest);
  if (parts.size() != 2 || !mtPairOK(parts[0])) return notFound(res);
  const std::vector<mtPack> have = mtPacks();
  auto it =
      std::find_if(have.begin(), have.end(), [&](const mtPack& p) { return p.pair == parts[0]; });
  if (it == have.end()) return notFound(res);
  auto f = it->files.find(std::string(parts[1]));
  if (f == it->files.end() || !plainName(f->second.name)) return notFound(res);
  putHeader(res, "Content-Type", "application/octet-stream");
  if (it->builtin) {
    std::string folder = it->pair;
    folder.erase(std::remove(folder.begin(), folder.end(), '_'), folder.end());
    auto a = mtAsset("models/" + folder + "/" + f->second.name + ".gz");
    if (!a) {
      res.headers.erase("Content-Type");
      return notFound(res);
    }
    return serveGz(req, res, a->bytes, a->own);
  }
  const std::string path = mtLangDir() + "/" + it->pair + "/" + f->second.name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    res.headers.erase("Content-Type");
    return notFound(res);
  }
  const std::string modified =
      fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", fmt::gmtime(std::time_t(st.st_mtime)));
  putHeader(res, "Last-Modified", modified);
  if (req.get_header_value("If-Modified-Since") == modified) {
    ::close(fd);
    res.status = 304;
    return;
  }
  auto file = std::shared_ptr<int>(new int(fd), [](int* p) {
    ::close(*p);
    delete p;
  });
  res.set_content_provider(size_t(st.st_size), "application/octet-stream",
                           [file](size_t offset, size_t length, httplib::DataSink& sink) {
                             char buf[1 << 16];
                             const ssize_t n =
                                 ::pread(*file, buf, std::min(sizeof buf, length), off_t(offset));
                             if (n <= 0) return false;
                             return sink.write(buf, size_t(n));
                           });
}

void mtWaitForTest() {
  std::unique_lock lock(mtMu);
  mtIdle.wait(lock, [] { return mtRunning == 0; });
}

void resetMTForTest() {
  mtWaitForTest();
  {
    std::lock_guard lock(mtMu);
    mtJobs.clear();
  }
  std::lock_guard lock(mtCatOnce);
  mtCat.reset();
}

}  // namespace brinmar
