/*
 * Cuts PDF content bytes into tokens in one forward pass that has no error result: malformed input
 * is skipped or kept as far as it goes. The byte at the current position picks the branch, and the
 * string helpers take that position by reference and move it past what they read. Finished tokens
 * go to the callback, or into the innermost open container, which is itself handed on once its
 * closer is read. The caller's budget falls as tokens are read and ends the pass at zero;
 * containers still open at the end are dropped.
 */
#include "pdf/tokens.h"

#include <charconv>
#include <cmath>

namespace brinmar::docs {
namespace {

bool isWhite(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
bool isDelim(unsigned char c) {
  switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
      return true;
    default:
      return false;
  }
}
bool isRegular(unsigned char c) { return !isWhite(c) && !isDelim(c); }

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A regular run that reads whole as a decimal number: sign, digits with at most one point,
// at least one digit, an optional exponent; finite.
bool readNumber(std::string_view s, double& out) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const size_t start = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    // An exponent mark without digits, as in 1e or 1e+, makes the run no number, so it ends up as
    // an operator token.
    if (j == start) return false;
    i = j;
  }
  if (i != s.size()) return false;
  // from_chars takes no leading '+'; a leading '.' is fine.
  std::string_view body = s[0] == '+' ? s.substr(1) : s;
  double v = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  // 1e999 has the right shape but is out of range for a double, and is refused here with out left
  // unchanged.
  if (ec != std::errc{} || end != body.data() + body.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// The bytes of a literal string whose opening parenthesis stands before `i`; `i` ends after
// the closing parenthesis, or at the end of the data.
std::string literal(std::string_view d, size_t& i) {
  std::string out;
  int depth = 1;
  while (i < d.size()) {
    const unsigned char c = d[i++];
    if (c == '\\') {
      if (i >= d.size()) {
        out += '\\';
        break;
      }
      const unsigned char e = d[i++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case '\n':
          break;
        case '\r':
          if (i < d.size() && d[i] == '\n') ++i;
          break;
        default:
          if (e >= '0' && e <= '7') {
            int v = e - '0';
            // Up to three octal digits in all: \053 gives 43, a plus sign, and \777 gives 511, cut
            // to 255 by the mask.
            for (int k = 0; k < 2 && i < d.size() && d[i] >= '0' && d[i] <= '7'; ++k)
              v = v * 8 + (d[i++] - '0');
            out += char(v & 0xFF);
          } else {
            // For any other byte just the backslash goes, so an escaped parenthesis is kept
            // without touching depth.
            out += char(e);
          }
      }
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      // Balanced inner parentheses belong to the string: (a(b)c) gives a(b)c, and only the one
      // that brings depth to 0 is left out.
      break;
    }
    out += char(c);
  }
  return out;
}

// The bytes of a hex string whose '<' stands before `i`; `i` ends after the '>'.
std::string hexString(std::string_view d, size_t& i) {
  std::string out;
  int hi = -1;
  while (i < d.size() && d[i] != '>') {
    const int v = hexValue(d[i++]);
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out += char(hi * 16 + v);
      hi = -1;
    }
  }
  if (i < d.size()) ++i;
  // A last odd digit counts as the high half: <417> gives the bytes 0x41 and 0x70.
  if (hi >= 0) out += char(hi * 16);
  return out;
}

// The position right after the inline image's closing EI, searched from `i`; the end of the
// data when there is none.
size_t afterInlineImage(std::string_view d, size_t i) {
  for (size_t p = d.find("EI", i); p != std::string_view::npos; p = d.find("EI", p + 1)) {
    // Image data may hold the bytes EI by chance, so they count only with white space or an end of
    // the data on both sides.
    const bool before = p == 0 || isWhite(d[p - 1]);
    const bool after = p + 2 >= d.size() || isWhite(d[p + 2]);
    if (before && after) return p + 2;
  }
  return d.size();
}

}  // namespace

std::vector<ptok> pdfTokens(std::string_view data) {
  std::vector<ptok> top;
  int64_t budget = INT64_MAX;
  pdfTokensEach(data, budget, [&](ptok&& t) { top.push_back(std::move(t)); });
  return top;
}

void pdfTokensEach(std::string_view d, int64_t& budget, const std::function<void(ptok&&)>& each) {
  std::vector<ptok> open;  // open containers, innermost last
  auto emit = [&](ptok&& t) {
    // Charged even for a token that is then dropped. A kept container pays on opening and again on
    // closing, so [1 2] costs 4.
    --budget;
    if (open.empty()) {
      each(std::move(t));
    } else if (open.back().arr.size() < kMaxElems) {
      open.back().arr.push_back(std::move(t));
    }
  };
  size_t deep = 0;  // containers opened past kMaxDepth: read, never kept
  auto push = [&](char kind) {
    --budget;
    if (open.size() >= kMaxDepth) {
      ++deep;
    } else {
      open.push_back(ptok{.kind = kind});
    }
  };
  auto close = [&](char kind) {
    // Closers go first to the containers past the depth limit; otherwise they would end kept ones
    // too early.
    if (deep > 0) {
      --deep;
      return;
    }
    if (open.empty()) return;
    ptok t = std::move(open.back());
    open.pop_back();
    t.kind = kind;
    emit(std::move(t));
  };
  size_t i = 0;
  while (i < d.size() && budget > 0) {
    const unsigned char c = d[i];
    if (isWhite(c)) {
      ++i;
    } else if (c == '%') {
      while (i < d.size() && d[i] != '\n' && d[i] != '\r') ++i;
    } else if (c == '(') {
      ++i;
      emit(ptok{.kind = '(', .s = literal(d, i)});
    } else if (c == '<') {
      if (i + 1 < d.size() && d[i + 1] == '<') {
        push('d');
        i += 2;
      } else {
        ++i;
        emit(ptok{.kind = 'h', .s = hexString(d, i)});
      }
    } else if (c == '>') {
      if (i + 1 < d.size() && d[i + 1] == '>') {
        close('d');
        i += 2;
      } else {
        ++i;
      }
    } else if (c == '[') {
      push('[');
      ++i;
    } else if (c == ']') {
      close('[');
      ++i;
    } else if (c == '/') {
      const size_t start = ++i;
      while (i < d.size() && isRegular(d[i])) ++i;
      emit(ptok{.kind = '/', .s = std::string(d.substr(start, i - start))});
    } else if (!isRegular(c)) {
      ++i;  // a stray ')', '{' or '}'
    } else {
      const size_t start = i;
      while (i < d.size() && isRegular(d[i])) ++i;
      const std::string_view run = d.substr(start, i - start);
      double v = 0;
      if (readNumber(run, v)) {
        emit(ptok{.kind = 'n', .f = v});
      } else {
        emit(ptok{.kind = 'o', .s = std::string(run)});
        // The image's raw bytes would otherwise be read as tokens; the skip takes the EI along, so
        // no EI token comes out.
        if (run == "ID") i = afterInlineImage(d, i);
      }
    }
  }
}

}  // namespace brinmar::docs
