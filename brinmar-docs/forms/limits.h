#pragma once
// The most places a form may have, checked by every reader while it detects.

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/result.h"

namespace brinmar::docs {

// The most places (fields and list tables) one form may have: real port forms have well under
// a thousand, the generated 200-page benchmark form 7,000. A reader that finds more stops
// detecting and fails "too_big", so nothing is matched or stored of a file built to hold
// hundreds of thousands.
inline constexpr size_t kMaxPlaces = 10'000;

// The most elements the Word reader builds of a form's body, header or styles part: a 200-page
// form has about 100,000. Every element read costs its node, and the body's paragraphs and
// cells theirs, before any place is found, so a body past it fails "too_big" unread.
inline constexpr size_t kMaxWordElements = 400'000;

// The error of a form past `cap` places.
inline BErr tooManyPlaces(size_t cap = kMaxPlaces) {
  return BErr{.code = "too_big", .detail = "more than " + std::to_string(cap) + " places"};
}

// The places one detection has made so far, shared by the threads that find them: each notes
// what it makes and asks before it makes more. Once the count passes the cap the budget stays
// spent: what was found is incomplete and the form fails tooManyPlaces(cap()).
class PlaceBudget {
 public:
  explicit PlaceBudget(size_t cap = kMaxPlaces) : cap_(cap) {}
  PlaceBudget(const PlaceBudget&) = delete;
  PlaceBudget& operator=(const PlaceBudget&) = delete;

  // Notes n places made.
  void add(size_t n) {
    if (n && n_.fetch_add(n, std::memory_order_relaxed) + n > cap_)
      over_.store(true, std::memory_order_relaxed);
  }
  // Gives back n places noted and dropped since.
  void giveBack(size_t n) { n_.fetch_sub(n, std::memory_order_relaxed); }
  // Whether the noted places pass the cap; true from then on. Until the count has once passed
  // the cap, asking reads only flags the threads seldom write, not the count they all write.
  bool spent() {
    if (spent_.load(std::memory_order_relaxed)) return true;
    if (!over_.load(std::memory_order_relaxed)) return false;
    if (n_.load(std::memory_order_relaxed) <= cap_) return false;
    spent_.store(true, std::memory_order_relaxed);
    return true;
  }
  bool isSpent() const { return spent_.load(std::memory_order_relaxed); }
  // The places noted so far.
  size_t count() const { return n_.load(std::memory_order_relaxed); }
  size_t cap() const { return cap_; }

 private:
  alignas(64) std::atomic<size_t> n_{0};
  alignas(64) std::atomic<bool> over_{false};  // the count has passed the cap at some time
  std::atomic<bool> spent_{false};
  const size_t cap_;
};

}  // namespace brinmar::docs
