#pragma once
// A light XML element tree that keeps the byte offsets of every tag, and byte-range
// edits spliced into the untouched bytes. Names keep their prefixes; namespaces are
// never resolved.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace brinmar::docs {

// Names and values point into the parsed bytes, or into the tree's own store for values
// whose entities were decoded: they live as long as both do.
struct XAttr {
  std::string_view name;   // qualified: "w:val", "r:id", "Target"
  std::string_view value;  // decoded
};

// One element, or the root ("#doc"). Offsets refer to the parsed bytes (parts are at most
// 4 GiB): S..E is the whole element, SE..ES its content. An element never closed keeps
// ES = E = 0. Attributes, children and text are views into the bytes or the tree's stores.
struct XNode {
  std::string_view name;  // into the parsed bytes
  std::span<const XAttr> attrs;
  uint32_t s = 0, se = 0, es = 0, e = 0;
  bool self = false;
  std::span<XNode* const> kids;
  XNode* parent = nullptr;
  std::string_view text;  // character data directly inside, decoded

  // First element below this one (depth first, itself excluded) with the name.
  const XNode* find(std::string_view n) const;
  std::vector<const XNode*> findAll(std::string_view n) const;
  // Own text, then each child's allText in order.
  std::string allText() const;
  // Value of the first attribute with that qualified name; empty when absent. These three are
  // inline so a name given as a literal is compared without a call.
  std::string_view attr(std::string_view n) const {
    for (const XAttr& a : attrs) {
      if (a.name == n) return a.value;
    }
    return {};
  }
  bool hasAttr(std::string_view n) const {
    return std::any_of(attrs.begin(), attrs.end(), [&](const XAttr& a) { return a.name == n; });
  }
  const XNode* child(std::string_view n) const {
    for (const XNode* k : kids) {
      if (k->name == n) return k;
    }
    return nullptr;
  }
  std::vector<const XNode*> childrenNamed(std::string_view n) const;
  // Bytes S..E and SE..ES of the source the tree was parsed from.
  std::string_view raw(std::string_view src) const;
  std::string_view inner(std::string_view src) const;
};

// Arrays handed out in blocks that never move, so views into them stay valid.
template <class T>
class XChunks {
 public:
  // The first block holds n items (made when none is yet), so a store sized from its input
  // takes one allocation.
  void reserve(size_t n) {
    if (!blocks_.empty() || n == 0) return;
    blocks_.push_back(std::make_unique_for_overwrite<T[]>(n));
    next_ = blocks_.back().get();
    left_ = n;
  }
  std::span<T> copy(std::span<const T> items) {
    const std::span<T> at = take(items.size());
    std::copy(items.begin(), items.end(), at.begin());
    return at;
  }
  // Room for n items, default-initialised, for the caller to fill.
  std::span<T> take(size_t n) {
    if (n == 0) return {};
    if (blocks_.empty() || left_ < n) {
      const size_t size = std::max<size_t>(n, 4096);
      blocks_.push_back(std::make_unique_for_overwrite<T[]>(size));
      next_ = blocks_.back().get();
      left_ = size;
    }
    T* at = next_;
    next_ += n;
    left_ -= n;
    return {at, n};
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  T* next_ = nullptr;
  size_t left_ = 0;
};

// Objects made in blocks that never move, so pointers to them stay valid as more are made;
// one allocation per block instead of a deque's one per few objects. A store sized ahead
// (reserve) takes its first block at that size and goes on in kBlock blocks past it.
template <class T, size_t kBlock = 256>
class XStore {
 public:
  XStore() = default;
  XStore(XStore&& o) noexcept
      : blocks_(std::move(o.blocks_)),
        size_(std::exchange(o.size_, 0)),
        cap_(std::exchange(o.cap_, 0)),
        first_(std::exchange(o.first_, 0)) {}
  XStore& operator=(XStore&& o) noexcept {
    if (this != &o) {
      reset();
      blocks_ = std::move(o.blocks_);
      size_ = std::exchange(o.size_, 0);
      cap_ = std::exchange(o.cap_, 0);
      first_ = std::exchange(o.first_, 0);
    }
    return *this;
  }
  XStore(const XStore&) = delete;
  XStore& operator=(const XStore&) = delete;
  ~XStore() { reset(); }

  // Room for n objects in one block; only before the first object is made.
  void reserve(size_t n) {
    if (!blocks_.empty() || n <= kBlock) return;
    blocks_.push_back(std::allocator<T>().allocate(n));
    cap_ = first_ = n;
  }
  // A new object at the end, default-initialised: every record kept here gives each member an
  // initialiser of its own, which sets it member by member, while value-initialising first
  // clears the whole object (a slow rep stos for a node).
  T& emplace_back() {
    if (size_ == cap_) {
      blocks_.push_back(std::allocator<T>().allocate(kBlock));
      cap_ += kBlock;
    }
    T* at = ::new (static_cast<void*>(slot(size_))) T;
    ++size_;
    return *at;
  }
  T& operator[](size_t i) { return *slot(i); }
  const T& operator[](size_t i) const { return *slot(i); }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  size_t size() const { return size_; }

 private:
  T* slot(size_t i) const {
    if (i < first_) return blocks_[0] + i;
    const size_t j = i - first_;
    return blocks_[j / kBlock + (first_ > 0 ? 1 : 0)] + j % kBlock;
  }
  void reset() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (size_t i = 0; i < size_; ++i) std::destroy_at(slot(i));
    }
    for (size_t b = 0; b < blocks_.size(); ++b)
      std::allocator<T>().deallocate(blocks_[b], b == 0 && first_ > 0 ? first_ : kBlock);
    blocks_.clear();
    size_ = cap_ = first_ = 0;
  }

  std::vector<T*> blocks_;
  size_t size_ = 0, cap_ = 0;
  size_t first_ = 0;  // objects in blocks_[0] when it was sized ahead, else 0
};

// A parsed tree; nodes live as long as it does (moving it keeps them in place). Its names
// and attribute values point into the bytes it was parsed from, which must outlive it.
struct XTree {
  XStore<XNode> nodes;
  std::deque<std::string> values;  // attribute values and texts that differ from their raw bytes
  XChunks<XAttr> attrStore;
  XChunks<XNode*> kidStore;
  std::vector<const XNode*> noted;  // the elements of the names parseXSpan was asked to note
  std::vector<XTree> parts;  // pieces read apart (parseXSpanSplit), holding some of the nodes
  XTree() = default;
  XTree(XTree&&) = default;
  XTree& operator=(XTree&&) = default;
  XTree(const XTree&) = delete;
  XTree& operator=(const XTree&) = delete;
  const XNode& root() const { return nodes.front(); }
};

// prefix + ":" + local, or local alone.
std::string qname(std::string_view prefix, std::string_view local);

// More elements than any form holds (a 200-page form has about 100,000, a sheet of
// 2000 x 200 cells 800,000): parsing stops there.
inline constexpr size_t kMaxElements = 3'000'000;

// Parses without expanding document types; fails on malformed tags, undefined
// entities, invalid UTF-8, characters outside XML, XML other than 1.0 or encodings
// other than UTF-8, elements nested more than 1000 deep and input over 4 GiB ("bad_xml"), and
// stops at the element past maxElements ("too_big"). Unclosed elements at the end are tolerated.
// The elements named in `note` (a few names) are gathered in XTree::noted in document order as
// they are read, so a caller looking for them anywhere need not walk the whole tree again.
[[nodiscard]] Result<XTree> parseXSpan(std::string_view src, size_t maxElements = kMaxElements,
                                       std::span<const std::string_view> note = {});

// parseXSpan's tree, errors and noted elements, with the content of the first element named
// `split` (a Word document's body) read in pieces on several threads when the input is at
// least minBytes long: cut at start tags as deep as the element's children, each piece checked
// to stay within it, and read again whole when one does not.
[[nodiscard]] Result<XTree> parseXSpanSplit(std::string_view src, std::string_view split,
                                            size_t maxElements = kMaxElements,
                                            std::span<const std::string_view> note = {},
                                            size_t minBytes = 256 * 1024);

// One byte-range edit: S..E replaced by text (S == E inserts). ord breaks ties.
struct XEdit {
  size_t s = 0, e = 0;
  std::string text;
  int ord = 0;
};

// The bytes with the edits applied; overlapping, reversed or out-of-range edits are
// dropped silently.
std::string applyEdits(std::string_view src, const std::vector<XEdit>& edits);

// Text escaped for XML character data or an attribute value.
std::string xesc(std::string_view s);

}  // namespace brinmar::docs
