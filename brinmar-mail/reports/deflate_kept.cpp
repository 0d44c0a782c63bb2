#include "reports/deflate_kept.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/heap.h"

namespace brinmar {
namespace {

using Digest = std::array<unsigned char, 32>;

Digest digestOf(std::string_view s) {
  Digest d{};
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), d.data(), &n, EVP_sha256(), nullptr);
  return d;
}

using Stream = std::shared_ptr<z_stream>;

void endStream(z_stream* z) {
  deflateEnd(z);  // harmless on a stream whose init or copy failed
  delete z;
}

// A raw deflate stream as libzip makes it.
Stream newStream() {
  Stream z(new z_stream{}, endStream);
  if (deflateInit2(z.get(), Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return nullptr;
  return z;
}

Stream copyOf(z_stream* from) {
  Stream z(new z_stream{}, endStream);
  if (deflateCopy(z.get(), from) != Z_OK) return nullptr;
  return z;
}

// The compressor as it stood after `at` bytes of a member; never changed once kept (copies
// go on from it).
struct Resume {
  size_t at = 0;      // input bytes taken in
  size_t outLen = 0;  // stream bytes written by then: a prefix of the member's data
  uint32_t crc = 0;   // CRC-32 of the input before `at`
  Stream z;
};

struct Kept {
  std::vector<Digest> steps;  // of each whole kKeptStep of the input
  Digest rest{};              // of the bytes after the last whole step
  size_t size = 0;
  Deflated out;
  std::vector<Resume> resumes;  // ascending `at`
};

constexpr size_t kKeptMembers = 4;
constexpr size_t kResumes = 2;

struct KeptSet {
  std::mutex mu;                                  // leaf: list
  std::vector<std::shared_ptr<const Kept>> list;  // most recent first
};

// Never destroyed: a pool thread may still deflate while the process exits.
KeptSet& keptSet() {
  static KeptSet* const set = new KeptSet;
  return *set;
}
thread_local size_t reused = 0;

// Feeds `in` to the stream, writing at out[total_out...] and growing out; with `finish` ends
// the stream and cuts out to its length.
bool pump(z_stream& z, std::string_view in, std::string& out, bool finish) {
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  for (;;) {
    const size_t at = z.total_out;
    if (out.size() <= at) out.resize(at + std::max<size_t>(out.size() / 2, 64u << 10));
    z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    z.avail_out = uInt(std::min<size_t>(out.size() - at, 1u << 30));
    const int rc = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      out.resize(z.total_out);
      return finish;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
    if (!finish && z.avail_in == 0) return true;
  }
}

uint32_t crcOf(uint32_t crc, std::string_view s) {
  return uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

std::optional<Deflated> deflateSmall(std::string_view in) {
  Stream z = newStream();
  if (!z) return std::nullopt;
  std::string out(deflateBound(z.get(), uLong(in.size())), '\0');
  if (!pump(*z, in, out, true)) return std::nullopt;
  return Deflated{.data = std::move(out), .crc = crcOf(0, in)};
}

void keep(std::shared_ptr<const Kept> k, const Kept* replaces) {
  static QuietHook drop([] {
    std::unique_lock lock(keptSet().mu, std::try_to_lock);
    if (lock) keptSet().list.clear();
  });
  KeptSet& set = keptSet();
  std::lock_guard lock(set.mu);
  std::erase_if(set.list, [&](const auto& e) { return e.get() == replaces; });
  set.list.insert(set.list.begin(), std::move(k));
  if (set.list.size() > kKeptMembers) set.list.resize(kKeptMembers);
}

}  // namespace

std::optional<Deflated> deflateMember(std::string_view in) {
  reused = 0;
  if (in.size() < kKeptFrom) return deflateSmall(in);
  auto k = std::make_shared<Kept>();
  k->size = in.size();
  const size_t whole = in.size() / kKeptStep;
  for (size_t i = 0; i < whole; ++i)
    k->steps.push_back(digestOf(in.substr(i * kKeptStep, kKeptStep)));
  k->rest = digestOf(in.substr(whole * kKeptStep));

  // The kept member, or else the kept state, that shares the most leading bytes.
  std::shared_ptr<const Kept> from;
  const Resume* best = nullptr;
  Stream z;
  {
    KeptSet& set = keptSet();
    std::lock_guard lock(set.mu);
    for (const auto& e : set.list) {
      size_t same = 0;
      while (same < whole && same < e->steps.size() && e->steps[same] == k->steps[same]) ++same;
      if (same == whole && e->steps.size() == whole && e->size == in.size() && e->rest == k->rest) {
        reused = in.size();
        return e->out;
      }
      for (const Resume& r : e->resumes)
        if (r.at <= same * kKeptStep && (!best || r.at > best->at)) {
          best = &r;
          from = e;
        }
    }
    if (best) z = copyOf(best->z.get());
  }
  size_t at = 0;
  uint32_t crc = 0;
  std::string out;
  if (z) {
    at = best->at;
    crc = best->crc;
    out.assign(from->out.data, 0, best->outLen);
    for (const Resume& r : from->resumes)
      if (r.at <= at) k->resumes.push_back(r);
    reused = at;
  } else {
    from = nullptr;
    z = newStream();
    if (!z) return std::nullopt;
  }
  out.resize(out.size() + compressBound(uLong(in.size() - at)) + 1024);

  // A state is kept at the last boundaries before the end: an appended row or a changed recent
  // one leaves the bytes before them as they were.
  std::vector<size_t> marks;
  for (size_t p = (in.size() - 1) / kKeptStep * kKeptStep; p > at && marks.size() < kResumes;
       p -= kKeptStep)
    marks.insert(marks.begin(), p);
  for (const size_t p : marks) {
    if (!pump(*z, in.substr(at, p - at), out, false)) return std::nullopt;
    crc = crcOf(crc, in.substr(at, p - at));
    at = p;
    if (Stream c = copyOf(z.get()))
      k->resumes.push_back({.at = p, .outLen = z->total_out, .crc = crc, .z = std::move(c)});
  }
  if (!pump(*z, in.substr(at), out, true)) return std::nullopt;
  crc = crcOf(crc, in.substr(at));
  if (k->resumes.size() > kResumes)
    k->resumes.erase(k->resumes.begin(), k->resumes.end() - kResumes);
  k->out = {.data = std::move(out), .crc = crc};
  Deflated got = k->out;
  keep(std::move(k), from.get());
  return got;
}

size_t lastDeflateReused() { return reused; }

void dropKeptDeflates() {
  KeptSet& set = keptSet();
  std::lock_guard lock(set.mu);
  set.list.clear();
}

}  // namespace brinmar
