#include "platform/deflate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/parallel.h"

namespace brinmar {
namespace {

static_assert(std::endian::native == std::endian::little, "the match compare reads words");

constexpr uint32_t kWSize = 32768, kWMask = kWSize - 1;
constexpr uint32_t kMinMatch = 3, kMaxMatch = 258;
constexpr uint32_t kMinLookahead = kMaxMatch + kMinMatch + 1;
constexpr uint32_t kMaxDist = kWSize - kMinLookahead;
constexpr uint32_t kHashSize = 1u << 16, kHashMask = kHashSize - 1;
constexpr uint32_t kMaxChain = 4096, kGoodLength = 32, kTooFar = 4096;
// A block ends when it holds this many symbols (the symbol buffer less one).
constexpr size_t kBlockSyms = (1u << 15) - 1;

// Pieces of the input parsed side by side; a piece records every state of its first kAllTops
// positions, and parses on kContinue positions into the next piece to meet one of them.
constexpr uint32_t kPiece = 64u << 10;
constexpr uint32_t kAllTops = 4u << 10, kContinue = 2u << 10;

uint32_t hash3(const uint8_t* p) {
  return ((uint32_t(p[0]) << 12) ^ (uint32_t(p[1]) << 6) ^ p[2]) & kHashMask;
}

uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// How many leading bytes of a and b agree, up to max.
uint32_t common(const uint8_t* a, const uint8_t* b, uint32_t max) {
  uint32_t n = 0;
  for (; n + 8 <= max; n += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + uint32_t(std::countr_zero(x ^ y) >> 3);
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

// The parser's state where its loop starts on a position: whether a literal or match is
// pending, the match found at the position before and where it starts (which counts only for a
// pending match of 3 or more), and how many symbols were written before it.
struct Top {
  uint32_t pos = 0;
  uint32_t syms = 0;
  uint32_t mstart = 0;
  uint16_t mlen = kMinMatch - 1;
  bool pending = false;
};

// Two parses in these states at the same position go on alike.
bool sameState(const Top& a, const Top& b) {
  return a.pending == b.pending &&
         (!a.pending || (a.mlen == b.mlen && (a.mlen < kMinMatch || a.mstart == b.mstart)));
}

// The lazy match parse over the whole input, started on any position. Positions are the
// input's own; 0 in the tables means none, so position 0 is never a match's source.
class Parser {
 public:
  Parser(const uint8_t* b, uint32_t size)
      : b_(b), e_(size), head_(new uint32_t[kHashSize]()), prev_(new uint32_t[kWSize]) {}

  // Goes to the state `t`, with the window before it in the tables.
  void start(const Top& t) {
    const uint32_t to = std::min(t.pos, e_ >= kMinMatch ? e_ - kMinMatch + 1 : 0);
    for (uint32_t x = t.pos > kWSize ? t.pos - kWSize : 0; x < to; ++x) insert(x);
    s_ = t.pos;
    mlen_ = t.mlen;
    mstart_ = t.mstart;
    pending_ = t.pending;
  }

  // Parses on, appending to out; atTop(state) is asked first at each position the loop starts
  // on and stops the parse by returning true. True when the input's end was reached.
  template <class AtTop>
  bool run(std::vector<DeflateSym>& out, AtTop&& atTop) {
    const uint8_t* const b = b_;
    const uint32_t e = e_;
    uint32_t s = s_, mlen = mlen_, mstart = mstart_;
    bool pending = pending_;
    for (;;) {
      if (atTop(Top{.pos = s,
                    .syms = uint32_t(out.size()),
                    .mstart = mstart,
                    .mlen = uint16_t(mlen),
                    .pending = pending})) {
        s_ = s, mlen_ = mlen, mstart_ = mstart, pending_ = pending;
        return false;
      }
      if (s == e) {
        if (pending) out.push_back(b[e - 1]);
        s_ = s, mlen_ = kMinMatch - 1, pending_ = false;
        return true;
      }
      const uint32_t head = e - s >= kMinMatch ? insert(s) : 0;
      const uint32_t prevLen = mlen, prevMatch = mstart;
      mlen = kMinMatch - 1;
      if (head != 0 && prevLen < kMaxMatch && s - head <= kMaxDist) {
        mlen = longest(s, head, prevLen, mstart);
        if (mlen == kMinMatch && s - mstart > kTooFar) mlen = kMinMatch - 1;
      }
      if (prevLen >= kMinMatch && mlen <= prevLen) {
        out.push_back(((s - 1 - prevMatch) << 8) | (prevLen - kMinMatch));
        const uint32_t end = s - 1 + prevLen;
        const uint32_t last = std::min(end - 1, e - kMinMatch);
        for (uint32_t x = s + 1; x <= last; ++x) insert(x);
        pending = false;
        mlen = kMinMatch - 1;
        s = end;
      } else if (pending) {
        out.push_back(b[s - 1]);
        ++s;
      } else {
        pending = true;
        ++s;
      }
    }
  }

 private:
  // Enters position x; the newest position before it with the same hash, or 0.
  uint32_t insert(uint32_t x) {
    const uint32_t h = hash3(b_ + x);
    const uint32_t was = head_[h];
    prev_[x & kWMask] = was;
    head_[h] = x;
    return was;
  }

  // The longest match at s longer than `best`, searched along the chain from `cur`: the
  // first of the longest found, at most min(258, bytes left); its start in mstart.
  uint32_t longest(uint32_t s, uint32_t cur, uint32_t best, uint32_t& mstart) const {
    const uint32_t max = std::min(kMaxMatch, e_ - s);
    if (best >= max) return max;
    uint32_t chain = best >= kGoodLength ? kMaxChain >> 2 : kMaxChain;
    const uint32_t limit = s > kMaxDist ? s - kMaxDist : 0;
    const uint8_t* const scan = b_ + s;
    const uint16_t start = load16(scan);
    uint16_t end = load16(scan + best - 1);
    do {
      // A candidate can only be longer if it agrees on the current best's last two bytes and
      // on the first two (the third agrees with the hash).
      const uint8_t* const m = b_ + cur;
      if (load16(m + best - 1) != end || load16(m) != start) continue;
      const uint32_t len = 2 + common(scan + 2, m + 2, max - 2);
      if (len > best) {
        mstart = cur;
        best = len;
        if (len >= max) break;
        end = load16(scan + best - 1);
      }
    } while ((cur = prev_[cur & kWMask]) > limit && --chain != 0);
    return best;
  }

  const uint8_t* b_;
  uint32_t e_;
  std::unique_ptr<uint32_t[]> head_, prev_;
  uint32_t s_ = 0, mlen_ = kMinMatch - 1, mstart_ = 0;
  bool pending_ = false;
};

// One piece of the input and its own parse, started afresh at `from`.
struct Piece {
  uint32_t from = 0, to = 0;
  std::vector<DeflateSym> syms;
  std::vector<Top> own;   // its states: all below from + kAllTops, then those with nothing pending
  size_t endSyms = 0;     // symbols before its first position at or past `to`
  std::vector<Top> cont;  // its states from there on, into the next piece
  bool finished = false;  // its parse reached the end of the input
};

void parsePiece(const uint8_t* b, uint32_t e, Piece& p, bool last, uint32_t allTops,
                uint32_t cont) {
  Parser ps(b, e);
  ps.start(Top{.pos = p.from});
  p.syms.reserve((p.to - p.from) / 4 + 64);
  const uint64_t to = last ? std::numeric_limits<uint64_t>::max() : p.to;
  const uint64_t allUntil = uint64_t(p.from) + allTops, contUntil = uint64_t(p.to) + cont;
  bool inCont = false;
  p.finished = ps.run(p.syms, [&](const Top& t) {
    if (t.pos < to) {
      if (t.pos < allUntil || !t.pending) p.own.push_back(t);
      return false;
    }
    if (!inCont) {
      inCont = true;
      p.endSyms = t.syms;
    }
    p.cont.push_back(t);
    return t.pos >= contUntil;
  });
  if (last) p.endSyms = p.syms.size();
}

void append(std::vector<DeflateSym>& out, const std::vector<DeflateSym>& from, size_t a, size_t z) {
  out.insert(out.end(), from.begin() + ptrdiff_t(a), from.begin() + ptrdiff_t(z));
}

// The parse of the whole input from the pieces' own: each piece's parse is the input's from
// the first state the parse leading into it shares with it.
void join(const uint8_t* b, uint32_t e, const std::vector<Piece>& ps,
          std::vector<DeflateSym>& out) {
  size_t c = 0, from = 0;  // ps[c]'s symbols from `from` on are the input's
  for (;;) {
    const Piece& p = ps[c];
    if (c + 1 == ps.size()) return append(out, p.syms, from, p.syms.size());
    append(out, p.syms, from, p.endSyms);
    const std::vector<Top>& own = ps[c + 1].own;
    bool joined = false;
    for (size_t i = 0, k = 0; i < p.cont.size() && !joined; ++i) {
      const Top& t = p.cont[i];
      while (k < own.size() && own[k].pos < t.pos) ++k;
      if (k < own.size() && own[k].pos == t.pos && sameState(t, own[k])) {
        append(out, p.syms, p.endSyms, t.syms);
        from = own[k].syms;
        ++c;
        joined = true;
      }
    }
    if (joined) continue;
    if (p.finished) return append(out, p.syms, p.endSyms, p.syms.size());
    // No meeting so close: parse on from where the piece stopped until a later piece's
    // parse is met.
    const Top at = p.cont.back();
    append(out, p.syms, p.endSyms, at.syms);
    Parser f(b, e);
    f.start(at);
    std::vector<DeflateSym> tail;
    size_t j = c + 1, k = 0, tailSyms = 0;
    bool met = false;
    f.run(tail, [&](const Top& t) {
      while (j + 1 < ps.size() && t.pos >= ps[j].to) ++j, k = 0;
      const std::vector<Top>& o = ps[j].own;
      while (k < o.size() && o[k].pos < t.pos) ++k;
      if (k < o.size() && o[k].pos == t.pos && sameState(t, o[k])) {
        met = true;
        tailSyms = t.syms;
        from = o[k].syms;
        return true;
      }
      return false;
    });
    if (!met) return append(out, tail, 0, tail.size());
    append(out, tail, 0, tailSyms);
    c = j;
  }
}

// ---- blocks and their codes

constexpr int kLCodes = 286, kDCodes = 30, kBLCodes = 19, kLengthCodes = 29;
constexpr int kHeapSize = 2 * kLCodes + 1, kMaxBits = 15, kMaxBLBits = 7, kEndBlock = 256;
constexpr uint8_t kExtraL[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kExtraD[kDCodes] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kExtraBL[kBLCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
constexpr uint8_t kBLOrder[kBLCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

uint16_t reversed(uint32_t code, int len) {
  uint32_t r = 0;
  for (int i = 0; i < len; ++i, code >>= 1) r = (r << 1) | (code & 1);
  return uint16_t(r);
}

// Canonical codes for lengths (bit order reversed, as sent).
void codesOf(const uint16_t* len, int maxCode, const uint16_t* blCount, uint16_t* code) {
  uint16_t next[kMaxBits + 1];
  uint32_t c = 0;
  for (int bits = 1; bits <= kMaxBits; ++bits)
    next[bits] = uint16_t(c = (c + blCount[bits - 1]) << 1);
  for (int n = 0; n <= maxCode; ++n)
    if (len[n]) code[n] = reversed(next[len[n]]++, len[n]);
}

struct Statics {
  uint8_t lengthCode[256];
  uint8_t distCode[512];
  uint16_t baseLength[kLengthCodes] = {};
  uint16_t baseDist[kDCodes] = {};
  uint16_t lLen[288], lCode[288];
  uint16_t dLen[kDCodes], dCode[kDCodes];

  Statics() {
    int length = 0, code = 0;
    for (code = 0; code < kLengthCodes - 1; ++code) {
      baseLength[code] = uint16_t(length);
      for (int n = 0; n < 1 << kExtraL[code]; ++n) lengthCode[length++] = uint8_t(code);
    }
    lengthCode[length - 1] = uint8_t(code);  // 258 takes its own code
    int dist = 0;
    for (code = 0; code < 16; ++code) {
      baseDist[code] = uint16_t(dist);
      for (int n = 0; n < 1 << kExtraD[code]; ++n) distCode[dist++] = uint8_t(code);
    }
    dist >>= 7;
    for (; code < kDCodes; ++code) {
      baseDist[code] = uint16_t(dist << 7);
      for (int n = 0; n < 1 << (kExtraD[code] - 7); ++n) distCode[256 + dist++] = uint8_t(code);
    }
    uint16_t count[kMaxBits + 1] = {};
    for (int n = 0; n < 288; ++n) ++count[lLen[n] = n < 144 ? 8 : n < 256 ? 9 : n < 280 ? 7 : 8];
    codesOf(lLen, 287, count, lCode);
    for (int n = 0; n < kDCodes; ++n) dLen[n] = 5, dCode[n] = reversed(uint32_t(n), 5);
  }
  uint8_t dcode(uint32_t d) const { return d < 256 ? distCode[d] : distCode[256 + (d >> 7)]; }
};

const Statics& statics() {
  static const Statics s;
  return s;
}

// One tree as the block's code builds it: a heap by frequency then depth, bit lengths cut to
// the most allowed by moving leaves, and the bit counts of the block.
struct TreeBuilder {
  uint32_t freq[kHeapSize];
  uint16_t dad[kHeapSize], len[kHeapSize];
  uint8_t depth[kHeapSize];
  int heap[kHeapSize], heapLen = 0, heapMax = 0;
  uint16_t blCount[kMaxBits + 1];

  bool smaller(int n, int m) const {
    return freq[n] < freq[m] || (freq[n] == freq[m] && depth[n] <= depth[m]);
  }
  void down(int k) {
    const int v = heap[k];
    for (int j = k << 1; j <= heapLen; j <<= 1) {
      if (j < heapLen && smaller(heap[j + 1], heap[j])) ++j;
      if (smaller(v, heap[j])) break;
      heap[k] = heap[j];
      k = j;
    }
    heap[k] = v;
  }

  // freq[0..elems) set; fills len[0..elems) and code, adds to the bit counts, and gives the
  // largest code in use.
  int build(int elems, const uint16_t* stree, const uint8_t* extra, int base, int maxLength,
            uint16_t* code, uint64_t& optLen, uint64_t& staticLen) {
    heapLen = 0;
    heapMax = kHeapSize;
    int maxCode = -1;
    for (int n = 0; n < elems; ++n) {
      if (freq[n]) {
        heap[++heapLen] = maxCode = n;
        depth[n] = 0;
      } else {
        len[n] = 0;
      }
    }
    while (heapLen < 2) {  // at least two codes, so that one bit is always sent
      const int node = heap[++heapLen] = maxCode < 2 ? ++maxCode : 0;
      freq[node] = 1;
      depth[node] = 0;
      --optLen;
      if (stree) staticLen -= stree[node];
    }
    for (int n = heapLen / 2; n >= 1; --n) down(n);
    int node = elems;
    do {
      const int n = heap[1];
      heap[1] = heap[heapLen--];
      down(1);
      const int m = heap[1];
      heap[--heapMax] = n;
      heap[--heapMax] = m;
      freq[node] = freq[n] + freq[m];
      depth[node] = uint8_t(std::max(depth[n], depth[m]) + 1);
      dad[n] = dad[m] = uint16_t(node);
      heap[1] = node++;
      down(1);
    } while (heapLen >= 2);
    heap[--heapMax] = heap[1];

    // Bit lengths from the root down, too long ones cut to maxLength.
    std::fill(blCount, blCount + kMaxBits + 1, 0);
    len[heap[heapMax]] = 0;
    int overflow = 0, h;
    for (h = heapMax + 1; h < kHeapSize; ++h) {
      const int n = heap[h];
      int bits = len[dad[n]] + 1;
      if (bits > maxLength) bits = maxLength, ++overflow;
      len[n] = uint16_t(bits);
      if (n > maxCode) continue;
      ++blCount[bits];
      const int xbits = n >= base ? extra[n - base] : 0;
      optLen += uint64_t(freq[n]) * uint32_t(bits + xbits);
      if (stree) staticLen += uint64_t(freq[n]) * uint32_t(stree[n] + xbits);
    }
    if (overflow) {
      do {
        int bits = maxLength - 1;
        while (blCount[bits] == 0) --bits;
        --blCount[bits];
        blCount[bits + 1] += 2;
        --blCount[maxLength];
        overflow -= 2;
      } while (overflow > 0);
      for (int bits = maxLength; bits != 0; --bits) {
        for (int n = blCount[bits]; n != 0;) {
          const int m = heap[--h];
          if (m > maxCode) continue;
          if (len[m] != bits) {
            optLen += (uint64_t(bits) - len[m]) * freq[m];
            len[m] = uint16_t(bits);
          }
          --n;
        }
      }
    }
    codesOf(len, maxCode, blCount, code);
    return maxCode;
  }
};

// Bits out, least significant first.
class BitOut {
 public:
  explicit BitOut(std::string& out) : out_(out) {}
  void put(uint32_t v, int n) {
    acc_ |= uint64_t(v) << n_;
    n_ += n;
    if (n_ >= 32) {
      const uint32_t w = uint32_t(acc_);
      char c[4];
      std::memcpy(c, &w, 4);
      out_.append(c, 4);
      acc_ >>= 32;
      n_ -= 32;
    }
  }
  void align() {
    for (; n_ > 0; n_ -= 8, acc_ >>= 8) out_ += char(acc_ & 0xFF);
    n_ = 0;
    acc_ = 0;
  }
  std::string& bytes() { return out_; }
  uint64_t count() const { return uint64_t(out_.size()) * 8 + uint64_t(n_); }
  // Goes on after `n` bits of a last, partly written byte.
  void resume(uint8_t partial, int n) {
    acc_ = n ? partial & ((1u << n) - 1) : 0;
    n_ = n;
  }

 private:
  std::string& out_;
  uint64_t acc_ = 0;
  int n_ = 0;
};

// The runs of a tree's lengths as the code-length codes send them: each(length, count,
// previous length, least count sent as a repeat). Past the largest code stands a length no
// code has.
template <class Each>
void lengthRuns(const uint16_t* len, int maxCode, Each&& each) {
  int prevlen = -1, nextlen = len[0], count = 0, maxCount = 7, minCount = 4;
  if (nextlen == 0) maxCount = 138, minCount = 3;
  for (int n = 0; n <= maxCode; ++n) {
    const int curlen = nextlen;
    nextlen = n < maxCode ? len[n + 1] : 0xFFFF;
    if (++count < maxCount && curlen == nextlen) continue;
    each(curlen, count, prevlen, minCount);
    count = 0;
    prevlen = curlen;
    if (nextlen == 0)
      maxCount = 138, minCount = 3;
    else if (curlen == nextlen)
      maxCount = 6, minCount = 3;
    else
      maxCount = 7, minCount = 4;
  }
}

// One run in code-length codes: code(c) for each code, bits(v, n) for its extra bits.
template <class Code, class Bits>
void sendRun(int curlen, int count, int prevlen, int minCount, Code&& code, Bits&& bits) {
  if (count < minCount) {
    while (count--) code(curlen);
  } else if (curlen != 0) {
    if (curlen != prevlen) code(curlen), --count;
    code(16);
    bits(count - 3, 2);
  } else if (count <= 10) {
    code(17);
    bits(count - 3, 3);
  } else {
    code(18);
    bits(count - 11, 7);
  }
}

void encodeBlock(BitOut& out, const uint8_t* in, const DeflateSym* sym, size_t nsym,
                 uint32_t byteFrom, uint32_t byteTo, bool storable, bool last) {
  const Statics& st = statics();
  TreeBuilder lt, dt, bt;
  std::fill(lt.freq, lt.freq + kLCodes, 0);
  std::fill(dt.freq, dt.freq + kDCodes, 0);
  std::fill(bt.freq, bt.freq + kBLCodes, 0);
  lt.freq[kEndBlock] = 1;
  for (size_t i = 0; i < nsym; ++i) {
    const DeflateSym v = sym[i];
    if (v < 256) {
      ++lt.freq[v];
    } else {
      ++lt.freq[st.lengthCode[v & 0xFF] + 257];
      ++dt.freq[st.dcode((v >> 8) - 1)];
    }
  }
  uint64_t optLen = 0, staticLen = 0;
  uint16_t lCode[kHeapSize], dCode[kHeapSize], bCode[kHeapSize];
  const int lMax = lt.build(kLCodes, st.lLen, kExtraL, 257, kMaxBits, lCode, optLen, staticLen);
  const int dMax = dt.build(kDCodes, st.dLen, kExtraD, 0, kMaxBits, dCode, optLen, staticLen);
  // Code-length codes of both trees' lengths.
  auto count = [&](int curlen, int n, int prevlen, int minCount) {
    sendRun(
        curlen, n, prevlen, minCount, [&](int c) { ++bt.freq[c]; }, [](int, int) {});
  };
  lengthRuns(lt.len, lMax, count);
  lengthRuns(dt.len, dMax, count);
  uint64_t ignored = 0;
  bt.build(kBLCodes, nullptr, kExtraBL, 0, kMaxBLBits, bCode, optLen, ignored);
  int maxBL = kBLCodes - 1;
  for (; maxBL >= 3; --maxBL)
    if (bt.len[kBLOrder[maxBL]] != 0) break;
  optLen += 3 * (uint64_t(maxBL) + 1) + 5 + 5 + 4;

  uint64_t optBytes = (optLen + 3 + 7) >> 3;
  const uint64_t staticBytes = (staticLen + 3 + 7) >> 3;
  if (staticBytes <= optBytes) optBytes = staticBytes;
  const uint32_t stored = byteTo - byteFrom;
  auto data = [&](const uint16_t* lc, const uint16_t* ll, const uint16_t* dc, const uint16_t* dl) {
    for (size_t i = 0; i < nsym; ++i) {
      const DeflateSym v = sym[i];
      if (v < 256) {
        out.put(lc[v], ll[v]);
        continue;
      }
      uint32_t lcv = v & 0xFF;
      const int code = st.lengthCode[lcv];
      out.put(lc[code + 257], ll[code + 257]);
      if (kExtraL[code]) out.put(lcv - st.baseLength[code], kExtraL[code]);
      uint32_t dist = (v >> 8) - 1;
      const int dcode = st.dcode(dist);
      out.put(dc[dcode], dl[dcode]);
      if (kExtraD[dcode]) out.put(dist - st.baseDist[dcode], kExtraD[dcode]);
    }
    out.put(lc[kEndBlock], ll[kEndBlock]);
  };
  if (uint64_t(stored) + 4 <= optBytes && storable) {
    out.put(last ? 1 : 0, 3);
    out.align();
    std::string& o = out.bytes();
    o += char(stored & 0xFF);
    o += char(stored >> 8 & 0xFF);
    o += char(~stored & 0xFF);
    o += char(~stored >> 8 & 0xFF);
    o.append(reinterpret_cast<const char*>(in + byteFrom), stored);
  } else if (staticBytes == optBytes) {
    out.put((1 << 1) + (last ? 1 : 0), 3);
    data(st.lCode, st.lLen, st.dCode, st.dLen);
  } else {
    out.put((2 << 1) + (last ? 1 : 0), 3);
    out.put(uint32_t(lMax + 1 - 257), 5);
    out.put(uint32_t(dMax + 1 - 1), 5);
    out.put(uint32_t(maxBL + 1 - 4), 4);
    for (int r = 0; r <= maxBL; ++r) out.put(bt.len[kBLOrder[r]], 3);
    auto send = [&](int curlen, int n, int prevlen, int minCount) {
      sendRun(
          curlen, n, prevlen, minCount, [&](int c) { out.put(bCode[c], bt.len[c]); },
          [&](int v, int nb) { out.put(uint32_t(v), nb); });
    };
    lengthRuns(lt.len, lMax, send);
    lengthRuns(dt.len, dMax, send);
    data(lCode, lt.len, dCode, dt.len);
  }
  if (last) out.align();
}

}  // namespace

std::vector<DeflateSym> deflateParse(std::string_view in, const std::vector<DeflateSym>* prior,
                                     size_t same, DeflateTaken* taken) {
  return deflateParsePieces(in, kPiece, prior, same, taken);
}

std::vector<DeflateSym> deflateParsePieces(std::string_view in, size_t piece,
                                           const std::vector<DeflateSym>* prior, size_t same,
                                           DeflateTaken* taken) {
  const auto* b = reinterpret_cast<const uint8_t*>(in.data());
  const uint32_t e = uint32_t(in.size());
  std::vector<DeflateSym> out;
  // The prior parse holds up to the last match ending where the bytes a decision reads are
  // still shared: nothing pending there, and the tables are those of the shared bytes.
  uint32_t r = 0;
  size_t keep = 0;
  if (prior && same > kMinLookahead) {
    const uint64_t limit = std::min<uint64_t>(same, in.size()) - kMinLookahead;
    uint64_t pos = 0;
    for (size_t i = 0; i < prior->size(); ++i) {
      const DeflateSym v = (*prior)[i];
      pos += v < 256 ? 1 : (v & 0xFF) + kMinMatch;
      if (pos > limit) break;
      if (v >= 256) r = uint32_t(pos), keep = i + 1;
    }
    out.assign(prior->begin(), prior->begin() + ptrdiff_t(keep));
  }
  if (taken) *taken = {.bytes = r, .syms = keep};
  piece = std::max<size_t>(piece, 64);
  const size_t n = std::max<size_t>(1, (e - r) / piece);
  const uint32_t allTops = uint32_t(std::min<size_t>(kAllTops, piece)),
                 cont = uint32_t(std::min<size_t>(kContinue, piece / 2));
  std::vector<Piece> ps(n);
  for (size_t i = 0; i < n; ++i) {
    ps[i].from = uint32_t(r + uint64_t(e - r) * i / n);
    ps[i].to = uint32_t(r + uint64_t(e - r) * (i + 1) / n);
  }
  eachIndex(
      n, [&](size_t i) { parsePiece(b, e, ps[i], i + 1 == n, allTops, cont); }, 1);
  size_t total = out.size();
  for (const Piece& p : ps) total += p.syms.size();
  out.reserve(total);
  join(b, e, ps, out);
  return out;
}

DeflateStream deflateStream(std::string_view in, const std::vector<DeflateSym>& syms,
                            const DeflateStream* prior, size_t sameSyms) {
  const auto* b = reinterpret_cast<const uint8_t*>(in.data());
  const uint32_t e = uint32_t(in.size());
  DeflateStream got;
  std::string& out = got.data;
  out.reserve(in.size() / 4 + 1024);
  BitOut bits(out);
  // Where the window starts: it slides by half when the loop starts on a position past its
  // last MAX_DIST bytes with fewer than MIN_LOOKAHEAD bytes left in it. A block whose start has
  // slid out of it cannot be stored.
  DeflateBlockEnd at;
  if (prior) {
    for (const DeflateBlockEnd& x : prior->ends) {
      if (x.syms > sameSyms) break;
      got.ends.push_back(x);
    }
    if (!got.ends.empty()) {
      at = got.ends.back();
      out.assign(prior->data, 0, at.bits / 8);
      if (at.bits % 8) bits.resume(uint8_t(prior->data[at.bits / 8]), int(at.bits % 8));
    }
  }
  auto top = [&](uint64_t t) {
    if (int64_t(t) <= at.lastTop) return;
    at.lastTop = int64_t(t);
    const uint64_t end = std::min<uint64_t>(at.base + 2 * kWSize, e);
    if (end - t < kMinLookahead && t - at.base >= kWSize + kMaxDist) at.base += kWSize;
  };
  uint64_t blockStart = at.pos;
  size_t from = at.syms;
  for (size_t i = from; i < syms.size(); ++i) {
    const DeflateSym v = syms[i];
    top(at.pos);
    top(at.pos + 1);
    at.pos += v < 256 ? 1 : (v & 0xFF) + kMinMatch;
    // The literal of the last byte is counted after the loop, with no check for a full block.
    const bool lastLiteral = i + 1 == syms.size() && v < 256;
    if (i + 1 - from == kBlockSyms && !lastLiteral) {
      encodeBlock(bits, b, syms.data() + from, i + 1 - from, uint32_t(blockStart), uint32_t(at.pos),
                  blockStart >= at.base, false);
      from = i + 1;
      blockStart = at.pos;
      at.syms = from;
      at.bits = bits.count();
      got.ends.push_back(at);
    }
  }
  top(e);
  encodeBlock(bits, b, syms.data() + from, syms.size() - from, uint32_t(blockStart), e,
              blockStart >= at.base, true);
  return got;
}

std::string deflateEncode(std::string_view in, const std::vector<DeflateSym>& syms) {
  return deflateStream(in, syms).data;
}

std::string deflateRaw(std::string_view in) { return deflateEncode(in, deflateParse(in)); }

}  // namespace brinmar
