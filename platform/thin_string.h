#pragma once
// A text that takes one pointer while it is empty, for the seldom-set members of records kept
// by the thousand (a form's places, a template's entries): an empty std::string takes 32 bytes.

#include <compare>
#include <memory>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace brinmar {

// Reads as a `const std::string&` (or a view); assigning an empty text frees it. Copies copy
// the text.
class ThinString {
 public:
  ThinString() = default;
  ThinString(const char* s) { assign(std::string_view(s)); }
  ThinString(std::string_view s) { assign(s); }
  ThinString(const std::string& s) { assign(std::string_view(s)); }
  ThinString(std::string&& s) { assign(std::move(s)); }
  ThinString(const ThinString& o) { assign(o.view()); }
  ThinString(ThinString&&) noexcept = default;
  ThinString& operator=(const ThinString& o) {
    if (this != &o) assign(o.view());
    return *this;
  }
  ThinString& operator=(ThinString&&) noexcept = default;
  ThinString& operator=(const char* s) { return assign(std::string_view(s)); }
  ThinString& operator=(std::string_view s) { return assign(s); }
  ThinString& operator=(const std::string& s) { return assign(std::string_view(s)); }
  ThinString& operator=(std::string&& s) { return assign(std::move(s)); }

  const std::string& str() const { return p_ ? *p_ : none(); }
  operator const std::string&() const { return str(); }
  std::string_view view() const { return str(); }
  operator std::string_view() const { return str(); }
  bool empty() const { return !p_; }
  size_t size() const { return p_ ? p_->size() : 0; }
  const char* c_str() const { return str().c_str(); }
  const char* data() const { return str().data(); }
  std::string::const_iterator begin() const { return str().begin(); }
  std::string::const_iterator end() const { return str().end(); }
  bool starts_with(std::string_view s) const { return view().starts_with(s); }
  bool ends_with(std::string_view s) const { return view().ends_with(s); }
  size_t find(std::string_view s, size_t pos = 0) const { return view().find(s, pos); }
  std::string substr(size_t pos, size_t n = std::string::npos) const { return str().substr(pos, n); }
  void clear() { p_.reset(); }

  friend bool operator==(const ThinString& a, const ThinString& b) { return a.view() == b.view(); }
  friend bool operator==(const ThinString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ThinString& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const ThinString& a, const char* b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const ThinString& a, const ThinString& b) {
    return a.view() <=> b.view();
  }

 private:
  static const std::string& none() {
    static const std::string empty;
    return empty;
  }
  ThinString& assign(std::string_view s) {
    if (s.empty()) {
      p_.reset();
    } else if (p_) {
      p_->assign(s);
    } else {
      p_ = std::make_unique<std::string>(s);
    }
    return *this;
  }
  ThinString& assign(std::string&& s) {
    if (s.empty()) {
      p_.reset();
    } else {
      p_ = std::make_unique<std::string>(std::move(s));
    }
    return *this;
  }

  std::unique_ptr<std::string> p_;  // null while empty, never an empty string
};

inline std::string operator+(const std::string& a, const ThinString& b) { return a + b.str(); }
inline std::string operator+(const ThinString& a, const std::string& b) { return a.str() + b; }
inline std::string operator+(const char* a, const ThinString& b) { return a + b.str(); }
inline std::string operator+(const ThinString& a, const char* b) { return a.str() + b; }

inline void to_json(Json& j, const ThinString& s) { j = s.str(); }
inline void from_json(const Json& j, ThinString& s) { s = j.get<std::string>(); }

}  // namespace brinmar
