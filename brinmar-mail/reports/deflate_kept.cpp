#include "reports/deflate_kept.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/deflate.h"
#include "platform/heap.h"
#include "platform/parallel.h"

namespace brinmar {
namespace {

using Digest = std::array<unsigned char, 32>;

Digest digestOf(std::string_view s) {
  Digest d{};
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), d.data(), &n, EVP_sha256(), nullptr);
  return d;
}

// A small member's stream, from zlib itself.
std::optional<Deflated> deflateSmall(std::string_view in) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  std::string out(deflateBound(&z, uLong(in.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return Deflated{
      .data = std::move(out),
      .crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(in.data()), uInt(in.size())))};
}

// A big member: its bytes' digests, its stream and the parse it came from.
struct Kept {
  std::vector<Digest> steps;  // of each whole kKeptStep of the input
  Digest rest{};              // of the bytes after the last whole step
  size_t size = 0;
  uint32_t crc = 0;
  DeflateStream out;
  std::vector<DeflateSym> parse;
};

constexpr size_t kKeptMembers = 4;
// Above this, zlib's own stream (a ZIP member's sizes stop far below).
constexpr size_t kOwnMax = 1u << 30;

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
  if (in.size() < kKeptFrom || in.size() > kOwnMax) return deflateSmall(in);
  auto k = std::make_shared<Kept>();
  k->size = in.size();
  const size_t whole = in.size() / kKeptStep;
  k->steps.resize(whole);
  eachIndex(
      whole, [&](size_t i) { k->steps[i] = digestOf(in.substr(i * kKeptStep, kKeptStep)); }, 64);
  k->rest = digestOf(in.substr(whole * kKeptStep));

  // The kept member sharing the most leading bytes; its parse is taken over as far as those
  // bytes decide it.
  std::shared_ptr<const Kept> from;
  size_t same = 0;
  {
    KeptSet& set = keptSet();
    std::lock_guard lock(set.mu);
    for (const auto& e : set.list) {
      size_t n = 0;
      while (n < whole && n < e->steps.size() && e->steps[n] == k->steps[n]) ++n;
      if (n == whole && e->steps.size() == whole && e->size == in.size() && e->rest == k->rest) {
        reused = in.size();
        return Deflated{.data = e->out.data, .crc = e->crc};
      }
      if (n > 0 && n * kKeptStep > same) {
        same = n * kKeptStep;
        from = e;
      }
    }
  }
  DeflateTaken taken;
  k->parse = deflateParse(in, from ? &from->parse : nullptr, same, &taken);
  reused = taken.bytes;
  k->out = deflateStream(in, k->parse, from ? &from->out : nullptr, taken.syms);
  k->crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(in.data()), uInt(in.size())));
  Deflated got{.data = k->out.data, .crc = k->crc};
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
