/*
 * Reads, authenticates and applies program updates. ReadPack opens a zip, finds the program entry
 * and parses the JSON manifest beside it; Manifest::Verify then checks an Ed25519 signature over
 * the text that Signed builds, and copyPackExe streams the program out through the still open
 * archive. Bspatch instead rebuilds a new file from an old one plus a BSDIFF40 patch, using three
 * bzip2 streams read side by side. The SHA-256 helpers hash a stream or a file, and Newer orders
 * versions. Failures travel back as UpdResult errors carrying a text.
 */
#include "update/updfmt.h"

#include <bzlib.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/base64.h"
#include "platform/text.h"

#ifndef BRINMAR_UPD_LABEL
#define BRINMAR_UPD_LABEL "brinmar-update-v1"
#endif

namespace brinmar {

// sizeof counts the terminating NUL, hence 18 for 17 bytes. A label supplied through the macro
// must keep that length or the build stops.
static_assert(sizeof(BRINMAR_UPD_LABEL) == 18, "the signing label is 17 bytes");
const std::string_view updLabel = BRINMAR_UPD_LABEL;

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr int64_t kMaxManifest = 1 << 20;

// Folds ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The 32 or 64 bytes a trimmed base64 text decodes to, else none.
std::optional<std::string> decoded(std::string_view text, size_t want) {
  auto b = base64Decode(trimSpace(text));
  if (!b || b->size() != want) return std::nullopt;
  return b;
}

}  // namespace

// Wrong key or signature lengths give false before OpenSSL sees them. The digest argument stays
// null because Ed25519 does its own hashing, which also means the whole message goes in with one
// call.
bool Ed25519Verify(std::string_view key, std::string_view sig, std::string_view msg) {
  if (key.size() != 32 || sig.size() != 64) return false;
  EVP_PKEY* pk = EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  if (!pk) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pk) == 1 &&
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                             reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pk);
  return ok;
}

namespace {

// Sign and magnitude, little-endian.
int64_t offtin(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  const int64_t mag = int64_t(v & 0x7fffffffffffffffULL);
  return (v >> 63) ? -mag : mag;
}

// One bzip2 stream over a slice of the patch, read exactly.
class BzIn {
 public:
  // The stream points into src without copying, so those bytes must outlive this object. bzlib
  // counts input in 32 bits, which is why the length is clamped.
  BzIn(std::string_view src) {
    s_.next_in = const_cast<char*>(src.data());
    s_.avail_in = unsigned(std::min<size_t>(src.size(), 0xffffffffu));
    ok_ = BZ2_bzDecompressInit(&s_, 0, 0) == BZ_OK;
  }
  ~BzIn() {
    if (ok_) BZ2_bzDecompressEnd(&s_);
  }
  // bzlib's internal state points back at its bz_stream, and a copy would also release that state
  // twice.
  BzIn(const BzIn&) = delete;
  BzIn& operator=(const BzIn&) = delete;

  // Succeeds only when all n bytes were produced. Asking for 0 bytes succeeds whatever the
  // stream's state, so an empty diff or extra block does no harm while nothing is wanted from it.
  bool read(char* out, int64_t n) {
    while (n > 0) {
      if (!ok_ || end_) return false;
      const unsigned take = unsigned(std::min<int64_t>(n, 1 << 30));
      s_.next_out = out;
      s_.avail_out = take;
      const int rc = BZ2_bzDecompress(&s_);
      const unsigned got = take - s_.avail_out;
      out += got;
      n -= got;
      // The last bytes can arrive together with the end marker, so this is no failure by itself;
      // the next pass fails if bytes are still owed. In the other branch, no output with no input
      // left means a truncated stream, which would otherwise loop forever.
      if (rc == BZ_STREAM_END) {
        end_ = true;
      } else if (rc != BZ_OK || (got == 0 && s_.avail_in == 0)) {
        return false;
      }
    }
    return true;
  }

 private:
  bz_stream s_{};
  bool ok_ = false, end_ = false;
};

}  // namespace

void to_json(Json& j, const Patch& p) {
  j = Json::object();
  j["from"] = p.from;
  j["fromSha256"] = p.fromSha256;
  j["url"] = p.url;
  j["size"] = p.size;
  j["sha256"] = p.sha256;
}
void from_json(const Json& j, Patch& p) {
  jread(j, "from", p.from);
  jread(j, "fromSha256", p.fromSha256);
  jread(j, "url", p.url);
  jread(j, "size", p.size);
  jread(j, "sha256", p.sha256);
}

void to_json(Json& j, const Manifest& m) {
  j = Json::object();
  j["product"] = m.product;
  j["version"] = m.version;
  j["url"] = m.url;
  j["size"] = m.size;
  j["sha256"] = m.sha256;
  j["date"] = m.date;
  j["notesRu"] = m.notesRu;
  j["notesEn"] = m.notesEn;
  j["sig"] = m.sig;
  if (!m.patches.empty()) j["patches"] = m.patches;
}
void from_json(const Json& j, Manifest& m) {
  // Thrown as a Json exception so that ReadPack's catch turns it into an ordinary error.
  if (!j.is_object()) throw Json::type_error::create(302, "a manifest is an object", &j);
  jread(j, "product", m.product);
  jread(j, "version", m.version);
  jread(j, "url", m.url);
  jread(j, "size", m.size);
  jread(j, "sha256", m.sha256);
  jread(j, "date", m.date);
  jread(j, "notesRu", m.notesRu);
  jread(j, "notesEn", m.notesEn);
  jread(j, "sig", m.sig);
  jread(j, "patches", m.patches);
}

// Label and fields are joined by newlines in a fixed order that signer and verifier must share;
// changing it invalidates existing signatures. The hash is lowercased, so the case of its hex
// digits does not matter.
std::string Manifest::Signed() const {
  std::string s(updLabel);
  for (const std::string* f : {&product, &version, &url}) s += "\n" + *f;
  s += "\n" + std::to_string(size) + "\n" + lower(sha256);
  for (const std::string* f : {&date, &notesRu, &notesEn}) s += "\n" + *f;
  return s;
}

// The signature is settled first, so the field checks below judge only content the key holder
// signed.
UpdResult<void> Manifest::Verify(std::string_view pubKey) const {
  auto key = decoded(pubKey, 32);
  if (!key) return std::unexpected("bad public key");
  auto s = decoded(sig, 64);
  if (!s) return std::unexpected("no signature");
  if (!Ed25519Verify(*key, *s, Signed())) return std::unexpected("signature mismatch");
  if (product != "Brinmar" || !ParseVersion(version) || size <= 0 || sha256.size() != 64)
    return std::unexpected("bad manifest");
  return {};
}

std::optional<std::array<int64_t, 4>> ParseVersion(std::string_view v) {
  v = trimSpace(v);
  if (v.starts_with('v')) v.remove_prefix(1);
  std::array<int64_t, 4> out{};
  size_t n = 0;
  while (true) {
    const size_t dot = v.find('.');
    std::string_view part = v.substr(0, dot);
    // Checked before parsing, so a fifth part never reaches out[4].
    if (n == 4) return std::nullopt;
    // from_chars does not accept a plus sign, so one is removed here.
    if (part.starts_with('+')) part.remove_prefix(1);
    int64_t x = 0;
    // The parse must consume the whole part: "3rc1" stops early and is refused, as are an empty
    // part and a number too large for int64_t.
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), x);
    if (part.empty() || ec != std::errc{} || end != part.data() + part.size() || x < 0)
      return std::nullopt;
    out[n++] = x;
    if (dot == std::string_view::npos) break;
    v.remove_prefix(dot + 1);
  }
  if (n < 2) return std::nullopt;
  return out;
}

bool Newer(std::string_view a, std::string_view b) {
  auto x = ParseVersion(a), y = ParseVersion(b);
  // Arrays compare number by number, so 1.10 is newer than 1.9. If either text doesn't parse, the
  // answer is false.
  return x && y && *x > *y;
}

// The callback fills up to the given number of bytes and returns the count; short reads are fine,
// 0 ends the input, and an error is passed on unchanged. The result is 64 lowercase hex digits.
UpdResult<std::string> SHA256Hex(const std::function<UpdResult<size_t>(char*, size_t)>& read) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return std::unexpected("sha256 unavailable");
  std::string buf(kBlock, '\0');
  while (true) {
    auto n = read(buf.data(), buf.size());
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf.data(), *n);
  }
  unsigned char md[32];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx.get(), md, &len);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

UpdResult<std::string> SHA256File(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("open " + path + ": " + std::strerror(errno));
  // The result is held so that the descriptor is closed on success and failure alike.
  auto r = SHA256Hex([&](char* b, size_t n) -> UpdResult<size_t> {
    const ssize_t got = ::read(fd, b, n);
    if (got < 0) return std::unexpected("read " + path + ": " + std::strerror(errno));
    return size_t(got);
  });
  ::close(fd);
  return r;
}

void ZipClose::operator()(zip* z) const {
  // Discarding closes the archive without writing anything back.
  if (z) zip_discard(z);
}

// Needs both the program entry and a manifest with a version, in either order; if a name repeats,
// the later entry wins. The signature is not checked here, that is Manifest::Verify's job.
UpdResult<Pack> ReadPack(const std::string& path, int64_t size) {
  zip_error_t err;
  zip_error_init(&err);
  // The message belongs to err, so it is copied before err is released.
  auto fail = [&err](std::string head) {
    std::string t = head + zip_error_strerror(&err);
    zip_error_fini(&err);
    return std::unexpected(t);
  };
  zip_source_t* src = zip_source_file_create(path.c_str(), 0, size, &err);
  if (!src) return fail("not an update file: ");
  Pack p;
  p.archive.reset(zip_open_from_source(src, ZIP_RDONLY, &err));
  if (!p.archive) {
    // libzip takes over the source only when the open succeeds; after a failure it still has to be
    // freed here.
    zip_source_free(src);
    return fail("not an update file: ");
  }
  zip_error_fini(&err);
  bool exe = false;
  const zip_int64_t n = zip_get_num_entries(p.archive.get(), 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(p.archive.get(), uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
      continue;
    const std::string_view name = st.name;
    if (name == "Brinmar.exe") {
      exe = true;
      p.exeIndex = uint64_t(i);
      p.exeSize = int64_t(st.size);
    } else if (name == "brinmar.json") {
      // Bounds the allocation below, which is sized from the archive's own figure.
      if (st.size > uint64_t(kMaxManifest)) return std::unexpected("manifest too large");
      zip_file_t* f = zip_fopen_index(p.archive.get(), uint64_t(i), 0);
      if (!f) return std::unexpected(std::string(zip_strerror(p.archive.get())));
      std::string text(size_t(st.size), '\0');
      const zip_int64_t got = zip_fread(f, text.data(), text.size());
      // Copied now because the error lives inside f, which the next call destroys.
      const std::string ferr = got < 0 ? zip_error_strerror(zip_file_get_error(f)) : "";
      zip_fclose(f);
      if (got < 0) return std::unexpected(ferr);
      text.resize(size_t(got));
      std::string why;
      auto j = jsonParse(trimSpace(text), &why);
      if (!j) return std::unexpected(why.empty() ? std::string("bad json") : why);
      try {
        Manifest m;
        from_json(*j, m);
        p.manifest = std::move(m);
      } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
      }
    }
  }
  if (!exe || p.manifest.version.empty()) return std::unexpected("not an update file");
  // Compares the manifest with the uncompressed size the archive records for the program.
  if (p.manifest.size != p.exeSize) return std::unexpected("size mismatch");
  return p;
}

// Writes at most max bytes and returns the count, so a longer entry is cut off at max without an
// error. The descriptor stays open for the caller, and a failure can leave part of the data
// written.
UpdResult<int64_t> copyPackExe(const Pack& p, int fd, int64_t max) {
  zip_file_t* f = zip_fopen_index(p.archive.get(), p.exeIndex, 0);
  if (!f) return std::unexpected(std::string(zip_strerror(p.archive.get())));
  std::string buf(kBlock, '\0');
  int64_t total = 0;
  std::string why;
  while (total < max) {
    const zip_int64_t got =
        zip_fread(f, buf.data(), size_t(std::min<int64_t>(int64_t(buf.size()), max - total)));
    if (got < 0) {
      why = zip_error_strerror(zip_file_get_error(f));
      break;
    }
    if (got == 0) break;
    // write may take fewer bytes than offered, so the rest is offered again.
    for (zip_int64_t off = 0; off < got;) {
      const ssize_t w = ::write(fd, buf.data() + off, size_t(got - off));
      if (w < 0) {
        why = std::string("write: ") + std::strerror(errno);
        break;
      }
      off += w;
    }
    // The break above leaves only the inner loop; this one ends the copy.
    if (!why.empty()) break;
    total += got;
  }
  zip_fclose(f);
  if (!why.empty()) return std::unexpected(why);
  return total;
}

// Each control triple (x, y, z) means: take x diff bytes and add old bytes to them, append y extra
// bytes, then move the old position by x + z.
UpdResult<std::string> Bspatch(std::string_view old, std::string_view patch) {
  if (patch.size() < 32 || patch.substr(0, 8) != "BSDIFF40")
    return std::unexpected("not a bsdiff patch");
  const auto* h = reinterpret_cast<const unsigned char*>(patch.data());
  const int64_t ctrlLen = offtin(h + 8), diffLen = offtin(h + 16), newLen = offtin(h + 24);
  const int64_t body = int64_t(patch.size()) - 32;
  // Lengths are compared by subtraction so that huge values can't overflow. In a 132-byte patch
  // the body is 100; with ctrlLen 30 and diffLen 50, the extra block is the remaining 20.
  if (ctrlLen < 0 || diffLen < 0 || newLen < 0 || newLen > kMaxPatchedSize || ctrlLen > body ||
      diffLen > body - ctrlLen)
    return std::unexpected("corrupt patch header");
  if (newLen == 0) return std::string();
  BzIn ctrl(patch.substr(32, size_t(ctrlLen)));
  BzIn diff(patch.substr(32 + size_t(ctrlLen), size_t(diffLen)));
  BzIn extra(patch.substr(32 + size_t(ctrlLen) + size_t(diffLen)));

  std::string out;  // allocated once the first triple reads
  const int64_t oldLen = int64_t(old.size());
  int64_t pos = 0, oldPos = 0;
  while (pos < newLen) {
    unsigned char t[24];
    if (!ctrl.read(reinterpret_cast<char*>(t), 24)) return std::unexpected("corrupt patch control");
    const int64_t x = offtin(t), y = offtin(t + 8), z = offtin(t + 16);
    if (out.empty()) out.assign(size_t(newLen), '\0');
    // x and y are each held to the room left in out before anything is written, so the reads stay
    // inside the buffer.
    if (x < 0 || y < 0 || x > newLen - pos) return std::unexpected("corrupt patch");
    if (!diff.read(out.data() + pos, x)) return std::unexpected("corrupt patch diff");
    // The old bytes under [oldPos, oldPos + x) that lie inside the old file.
    const int64_t from = std::clamp<int64_t>(oldPos, 0, oldLen);
    int64_t end = 0;
    if (__builtin_add_overflow(oldPos, x, &end)) end = INT64_MAX;
    const int64_t to = std::clamp<int64_t>(end, 0, oldLen);
    auto* o = reinterpret_cast<unsigned char*>(out.data()) + pos;
    const auto* src = reinterpret_cast<const unsigned char*>(old.data());
    // The sum wraps modulo 256, so a diff byte of 0 keeps the old byte and 0xff lowers it by one.
    // A range wholly outside the old file makes from equal to, and nothing is added.
    for (int64_t i = from; i < to; ++i)
      o[i - oldPos] = static_cast<unsigned char>(o[i - oldPos] + src[i]);
    pos += x;
    if (y > newLen - pos) return std::unexpected("corrupt patch");
    if (!extra.read(out.data() + pos, y)) return std::unexpected("corrupt patch extra");
    pos += y;
    // Saturated: a position far outside the old file only ever reads diff bytes unchanged.
    int64_t next = 0;
    if (__builtin_add_overflow(oldPos, x, &next) || __builtin_add_overflow(next, z, &oldPos))
      oldPos = z < 0 ? INT64_MIN / 2 : INT64_MAX / 2;
  }
  return out;
}

}  // namespace brinmar
