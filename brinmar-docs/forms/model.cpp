#include "forms/model.h"

#include <algorithm>

#include "forms/datefmt.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

const Regex& labelTailRe() {
  static const Regex re(R"([\s:：*\-–—=]+$)");
  return re;
}
bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether labelTailRe can match: its last character is one of the class (a line feed
// included, which `$` may stand before) or not ASCII.
bool mayEndInTail(std::string_view s) {
  if (s.empty()) return false;
  const char c = s.back();
  return (c & 0x80) != 0 || asciiSpace(c) || c == ':' || c == '*' || c == '-' || c == '=';
}

// Whether collapseSpaces can change the text: a white space other than one blank.
bool mayHoldSpaceRun(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != ' ' && asciiSpace(s[i])) return true;
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') return true;
  }
  return false;
}

const Regex& blankRe() {
  static const Regex re(R"(^[\s_.…:\-\x{2002}\x{2003}\x{00a0}]*$)");
  return re;
}
// Whether letterRe matches: true at the first ASCII letter, false for ASCII text without
// one; the regex decides only for other text.
bool hasLetter(std::string_view s) {
  bool ascii = true;
  for (char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if ((c & 0x80) != 0) ascii = false;
  }
  return !ascii && letterRe().search(s);
}
const Regex& contactRe() {
  static const Regex re(
      R"((?i)[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}|www\.|https?://|\btel\.?\s*[:+(]?\s*\+?\d)");
  return re;
}

bool allAscii(std::string_view s) {
  for (char c : s) {
    if ((c & 0x80) != 0) return false;
  }
  return true;
}

// Each run of ASCII white space (what \s is without UCP) becomes one blank, in place.
void collapseSpaces(std::string& s) {
  size_t w = 0;
  for (size_t i = 0; i < s.size();) {
    if (!asciiSpace(s[i])) {
      s[w++] = s[i++];
      continue;
    }
    while (i < s.size() && asciiSpace(s[i])) ++i;
    s[w++] = ' ';
  }
  s.resize(w);
}

std::string replaceNbsp(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xA0') {
      out += ' ';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

void to_json(Json& j, const FieldSpec& f) {
  j = Json::object();
  j["id"] = f.id;
  j["label"] = f.label;
  if (!f.section.empty()) j["section"] = f.section;
  j["kind"] = f.kind;
  if (!f.opts.empty()) j["opts"] = f.opts;
  if (!f.hint.empty()) j["hint"] = f.hint;
  if (!f.existing.empty()) j["existing"] = f.existing;
  if (!f.where.empty()) j["where"] = f.where;
  if (f.page != 0) j["page"] = f.page;
  if (!f.rect.empty()) j["rect"] = f.rect;
  if (!f.keyHint.empty()) j["keyHint"] = f.keyHint;
  if (f.hintSc != 0) j["hintSc"] = f.hintSc;
  if (f.low) j["low"] = true;
  if (!f.near.empty()) j["near"] = f.near;
  j["order"] = f.order;
  if (f.max != 0) j["max"] = f.max;
}

void from_json(const Json& j, FieldSpec& f) {
  jread(j, "id", f.id);
  jread(j, "label", f.label);
  jread(j, "section", f.section);
  jread(j, "kind", f.kind);
  jread(j, "opts", f.opts);
  jread(j, "hint", f.hint);
  jread(j, "existing", f.existing);
  jread(j, "where", f.where);
  jread(j, "page", f.page);
  jread(j, "rect", f.rect);
  jread(j, "keyHint", f.keyHint);
  jread(j, "hintSc", f.hintSc);
  jread(j, "low", f.low);
  jread(j, "near", f.near);
  jread(j, "order", f.order);
  jread(j, "max", f.max);
}

void to_json(Json& j, const TableSpec& t) {
  j = Json::object();
  j["id"] = t.id;
  j["kind"] = t.kind;
  if (!t.title.empty()) j["title"] = t.title;
  j["headers"] = t.headers;
  j["rows"] = t.rows;
  if (!t.where.empty()) j["where"] = t.where;
  j["order"] = t.order;
}

void from_json(const Json& j, TableSpec& t) {
  jread(j, "id", t.id);
  jread(j, "kind", t.kind);
  jread(j, "title", t.title);
  jread(j, "headers", t.headers);
  jread(j, "rows", t.rows);
  jread(j, "where", t.where);
  jread(j, "order", t.order);
}

void to_json(Json& j, const Cand& c) {
  j = Json::object();
  j["key"] = c.key;
  j["score"] = c.score;
  j["via"] = c.via;
  if (!c.syn.empty()) j["syn"] = c.syn;
}

void from_json(const Json& j, Cand& c) {
  jread(j, "key", c.key);
  jread(j, "score", c.score);
  jread(j, "via", c.via);
  jread(j, "syn", c.syn);
}

void to_json(Json& j, const Field& f) {
  to_json(j, static_cast<const FieldSpec&>(f));
  j["key"] = f.key;
  j["value"] = f.value;
  j["conf"] = f.conf;
  if (f.learned) j["learned"] = true;
  j["why"] = f.why;
  j["src"] = f.src;
  j["score"] = f.score;
  if (!f.cands.empty()) j["cands"] = f.cands;
  j["remember"] = f.remember;
  if (f.edited) j["edited"] = true;
  if (!f.fmt.empty()) j["fmt"] = f.fmt;
  if (!f.aiKey.empty()) j["aiKey"] = f.aiKey;
  if (!f.first.empty()) j["first"] = f.first;
  if (!f.from.empty()) j["from"] = f.from;
}

void from_json(const Json& j, Field& f) {
  from_json(j, static_cast<FieldSpec&>(f));
  jread(j, "key", f.key);
  jread(j, "value", f.value);
  jread(j, "conf", f.conf);
  jread(j, "learned", f.learned);
  jread(j, "why", f.why);
  jread(j, "src", f.src);
  jread(j, "score", f.score);
  jread(j, "cands", f.cands);
  jread(j, "remember", f.remember);
  jread(j, "edited", f.edited);
  jread(j, "fmt", f.fmt);
  jread(j, "aiKey", f.aiKey);
  jread(j, "first", f.first);
  jread(j, "from", f.from);
}

const Regex& letterRe() {
  static const Regex re(R"(\pL)");
  return re;
}

const Regex& fillerRe() {
  static const Regex re(R"(_{3,}|\.{4,}|…{2,}|-{6,})");
  return re;
}

bool mayHoldFiller(std::string_view s) {
  return s.find("___") != std::string_view::npos || s.find("....") != std::string_view::npos ||
         s.find("\u2026\u2026") != std::string_view::npos ||
         s.find("------") != std::string_view::npos;
}

std::string cleanLabel(std::string_view text) {
  std::string s(text.find("\xC2\xA0") == std::string_view::npos ? trimSpace(text)
                                                                : trimSpace(replaceNbsp(text)));
  if (mayHoldFiller(s)) (void)fillerRe().replaceAllIn(s, " ");
  if (mayEndInTail(s)) {
    // The tail's class holds the line feed `$` may stand before, so its one match runs
    // to the end and removing it is a cut.
    Match m;
    if (labelTailRe().findInto(s, 0, m)) {
      if (m.end() == s.size()) {
        s.resize(m.pos());
      } else {
        (void)labelTailRe().replaceAllIn(s, "");
      }
    }
  }
  if (mayHoldSpaceRun(s)) collapseSpaces(s);
  const std::string_view t = trimSpace(s);
  const size_t lead = size_t(t.data() - s.data());
  s.resize(lead + t.size());
  s.erase(0, lead);
  return s;
}

bool isPlaceholder(std::string_view text) {
  const std::string_view t = trimSpace(text);
  if (t.empty() || blankRe().full(t)) return true;
  static constexpr std::string_view kMarks[] = {"-",   "--", "[]",   "...",  "[ ]",  "tbc",
                                                "( )", "—",  "hhmm", "n/a?", "hh:mm"};
  auto isMark = [](std::string_view low) {
    return std::find(std::begin(kMarks), std::end(kMarks), low) != std::end(kMarks);
  };
  if (allAscii(t)) {
    // Lowered ASCII keeps its length and the (caseless) date test's answer; only the
    // short marks need the lowered text.
    if (!detectDateStyle(t).empty()) return t.size() <= 14;
    return t.size() <= 5 && isMark(asciiLower(t));
  }
  // Other text lowers to an ASCII d or y only from one of those, and to a mark only
  // from the one mark that is not ASCII: without both letters the style is empty.
  if (t.find_first_of("dD") == std::string_view::npos ||
      t.find_first_of("yY") == std::string_view::npos) {
    return t == "—";
  }
  const std::string low = toLower(t);
  if (!detectDateStyle(low).empty()) return low.size() <= 14;
  return isMark(low);
}

bool labelLike(std::string_view text) {
  const std::string_view t = trimSpace(text);
  if (t.empty() || !hasLetter(t)) return false;
  const size_t n = runeCount(t);
  if (n > 160) return false;
  if (n > 40 && contactRe().search(t)) return false;
  return std::count(t.begin(), t.end(), '\n') < 2;
}

}  // namespace brinmar::docs
