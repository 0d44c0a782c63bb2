#pragma once
// A pull reader of XML: start tags, end tags and character data in document order, read
// straight from the bytes with no tree. It accepts and refuses exactly the input parseXSpan
// does, with the same error, so a reader built on it skips the same parts; the elements it
// reports and their offsets are the ones that tree would hold.

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/xspan.h"
#include "platform/result.h"

namespace brinmar::docs {

class XScan {
 public:
  enum class Tok : uint8_t {
    start,  // a start or empty-element tag: name, attrs, s, se, self
    end,    // an end tag closing the innermost open element: s (its '<'), e (past its '>')
    text,   // character data or a CDATA section of the innermost open element, decoded
    done,   // the end of the input; elements still open are tolerated as parseXSpan does
    error,  // the input is refused: error() says why; next() keeps answering error
  };

  // src must outlive the reader and what it hands out.
  explicit XScan(std::string_view src, size_t maxElements = kMaxElements)
      : src_(src), maxElements_(maxElements) {}

  Tok next();

  // Of the last start tag. The name is a view of the bytes; attribute values are views of the
  // bytes or, when decoded, of the reader's own store, valid until the next start tag.
  std::string_view name() const { return name_; }
  std::span<const XAttr> attrs() const { return attrs_; }
  // The first attribute with that qualified name; empty when absent.
  std::string_view attr(std::string_view n) const {
    for (const XAttr& a : attrs_) {
      if (a.name == n) return a.value;
    }
    return {};
  }
  bool self() const { return self_; }
  // Offsets of the last tag: a start tag's '<' (s) and past its '>' (se); an end tag's '<' (s)
  // and past its '>' (e).
  uint32_t s() const { return s_; }
  uint32_t se() const { return se_; }
  uint32_t e() const { return e_; }
  // Of the last text: valid until the next call.
  std::string_view text() const { return text_; }
  // Elements open below the document; a start tag just read counts unless it is self-closed.
  int depth() const { return depth_; }
  // Why the input was refused, as parseXSpan fails ("bad_xml" or "too_big").
  const BErr& error() const { return err_; }

  // The commonest shapes read in one step each, with what next() would leave behind; each
  // reads nothing and answers false when the bytes are not that shape, for next() to read.
  // "<name>" with no attributes right at the reader's place: next()'s start token.
  // Inline, so a literal name is compared without a call.
  bool plainStart(std::string_view name) {
    const size_t past = pos_ + name.size() + 2;
    return past <= src_.size() && src_[pos_] == '<' && src_[past - 1] == '>' &&
           src_.compare(pos_ + 1, name.size(), name) == 0 && takeStart(name.size());
  }
  // With an element open: character data with nothing to decode (perhaps none) up to an end
  // tag, which closes the innermost element: next()'s text and end tokens.
  bool plainLeaf(std::string_view& text);
  // An end tag right at the reader's place closing an open element: next()'s end token.
  bool plainEnd();

 private:
  // The error's text kept for fail(); false, for the reader's functions to return.
  bool bad(size_t at, std::string_view what);
  Tok fail(std::string code);
  bool startTag();
  bool endTag(bool& closed);
  // plainStart once the bytes are its tag of a name of len bytes.
  bool takeStart(size_t len);
  // The end tag from src_[at] to src_[end] closes the innermost element; true.
  bool closeAt(size_t at, size_t end);
  // Past the '>' of the well-formed end tag at src_[at], or 0 when none stands there.
  size_t endTagAt(size_t at) const;
  bool procInst();
  bool doctype();
  bool skipPast(size_t from, std::string_view term, std::string_view what);
  bool decode(std::string_view raw, size_t base, std::string& out);
  std::string& value();

  std::string_view src_;
  size_t maxElements_;
  size_t pos_ = 0;
  bool begun_ = false, failed_ = false;
  int depth_ = 0;
  size_t elements_ = 0;
  std::string_view name_;
  std::vector<XAttr> attrs_;
  std::deque<std::string> values_;  // decoded attribute values; the first used_ are the tag's
  size_t used_ = 0;
  bool self_ = false;
  uint32_t s_ = 0, se_ = 0, e_ = 0;
  std::string_view text_;
  std::string textBuf_;
  std::string detail_;  // why the input is refused, once it is
  BErr err_;
};

}  // namespace brinmar::docs
