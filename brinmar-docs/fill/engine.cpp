#include "fill/engine.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <unordered_map>

#include "app/ops.h"
#include "fill/keys.h"
#include "fill/match.h"
#include "fill/norm.h"
#include "fill/options.h"
#include "fill/vocab.h"
#include "forms/datefmt.h"
#include "platform/files.h"
#include "platform/parallel.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

constexpr double kTakeKey = 0.72;
constexpr double kGreen = 0.9;
constexpr double kClose = 0.02;
constexpr double kEps = 1e-9;  // scores are products of factors: 0.72 may read 0.7199…
constexpr size_t kMaxCands = 8;
constexpr size_t kKeptCands = 4;
constexpr size_t kTplFiles = 12;

const Regex& parenRe() {
  static const Regex re(R"(\([^)]*\))");
  return re;
}
const Regex& dateHintRe() {
  static const Regex re(
      R"((?i)\b(dd|d)[/.\-](mm|m|mmm)[/.\-](yyyy|yy)\b|\byyyy[/.\-]mm[/.\-]dd\b)");
  return re;
}
const Regex& timeHintRe() {
  static const Regex re(R"((?i)\bhh|\btime\b|\bLT\b|\bUTC\b|\bGMT\b|\bhrs\b|:mm|время)");
  return re;
}
const Regex& dateOnlyLabelRe() {
  static const Regex re(R"((?i)^(date of issue|date issued|issued on|date|on)$)");
  return re;
}

// The issue date of the certificate whose place of issue or issuer `key` is: a bare "Date"
// after "Issued at" on a certificate's line is that certificate's date, never today's. Empty
// for other keys.
std::string issueDateKey(std::string_view key) {
  if (key == "health.ssc_place") return "health.ssc_date";
  if (key == "isps.issc_issuer") return "isps.issc_issued";
  if (key.starts_with("cert.") && key.ends_with(".issuer") && key.size() > 12)
    return std::string(key.substr(0, key.size() - 6)) + "issued";
  return {};
}

// Every character of the text that a pattern could read as syntax, escaped.
std::string quoteRe(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (std::string_view("\\^$.|?*+()[]{}-/#&~").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The whole-word pattern of a port name, compiled once while the port stays the same.
std::shared_ptr<const Regex> portRe(std::string_view name) {
  static std::mutex mu;
  static std::string last;
  static std::shared_ptr<const Regex> re;
  std::lock_guard lock(mu);
  if (!re || last != name) {
    re = std::make_shared<const Regex>("(?i)\\b" + quoteRe(name) + "\\b");
    last = std::string(name);
  }
  return re;
}

std::string withoutParens(std::string_view label) {
  return std::string(trimSpace(parenRe().replaceAll(label, " ")));
}

// A unit after a comma at the end of a label: "Deadweight, t", "Дедвейт, т", "Мощность, кВт".
const Regex& unitTailRe() {
  static const Regex re(
      R"((?i),\s*(t|mt|m|m3|m³|kg|kw|hp|kn|knots|nm|cbm|teu|т|мт|м|м3|м³|кг|квт|л\.с|уз)\.?\s*$)");
  return re;
}

// Whether one of the label's words (lower case) is one of `words`.
bool holdsWord(std::string_view label, std::span<const std::string_view> words) {
  const std::string low = toLower(label);
  const std::string_view text = low;
  size_t start = 0;
  for (size_t i = 0; i <= text.size();) {
    const size_t at = i;
    const bool letter = i < text.size() && isLetter(nextRune(text, i));
    if (at == text.size()) ++i;
    if (letter) continue;
    const std::string_view word = text.substr(start, at - start);
    if (std::find(words.begin(), words.end(), word) != words.end()) return true;
    start = i;
  }
  return false;
}

// Whether a label asks for a reference, remarks, a signature or a stamp, word by word.
bool asksNoName(std::string_view label) {
  static constexpr std::string_view kWords[] = {
      "ref",        "reference",  "remark",    "remarks", "comment", "comments",
      "note",       "notes",      "signature", "signed",  "stamp",   "seal",
      "примечание", "примечания", "замечания", "ссылка",  "подпись", "печать"};
  return holdsWord(label, kWords);
}

// Whether a label asks what the ship wants supplied ("Fresh water required"), which no
// remaining-on-board key tells.
bool asksNeed(std::string_view label) {
  static constexpr std::string_view kWords[] = {"required",  "requested",  "needed", "requirement",
                                                "требуется", "требуемое", "заявка"};
  return holdsWord(label, kWords);
}

// Whether a label asks where something was issued ("issued at", "place of issue"), which no
// date answers.
bool asksPlaceOfIssue(std::string_view label) {
  const std::string low = toLower(label);
  return low.find("issued at") != std::string::npos ||
         low.find("place of issue") != std::string::npos ||
         low.find("место выдачи") != std::string::npos;
}

// Whether a label asks about changes ("Crew changes"), which no head count answers.
bool asksChange(std::string_view label) {
  static constexpr std::string_view kWords[] = {"change", "changes", "смена", "смены", "замена"};
  return holdsWord(label, kWords);
}

// Whether a date label names a certificate's or document's own date ("Date of issue", "Valid
// until"), which is never the day the form is filled.
bool asksOwnDate(std::string_view label) {
  static constexpr std::string_view kWords[] = {"issue",  "issued",   "expiry",  "expires",
                                                "valid",  "validity", "выдачи",  "действия",
                                                "годно", "expiration"};
  static constexpr std::string_view kThis[] = {"this", "настоящей", "настоящего"};
  return holdsWord(label, kWords) && !holdsWord(label, kThis);
}

bool nameKey(std::string_view key) { return key.ends_with(".name"); }

// Whether a label asks for a security level; *past when it is that of a port called before
// (the last port's level is the one key that holds it).
bool asksLevel(std::string_view label, bool* past) {
  if (label.find("evel") == std::string_view::npos &&
      label.find("EVEL") == std::string_view::npos &&
      label.find("ровень") == std::string_view::npos &&
      label.find("РОВЕНЬ") == std::string_view::npos)
    return false;
  const std::string low = toLower(label);
  if (low.find("security level") == std::string::npos &&
      low.find("уровень охраны") == std::string::npos &&
      low.find("isps level") == std::string::npos)
    return false;
  *past = low.find("last port") != std::string::npos ||
          low.find("previous port") != std::string::npos ||
          low.find("последнем порту") != std::string::npos ||
          low.find("предыдущем порту") != std::string::npos;
  return true;
}

// Whether the label names two facts ("Name and address of owner", "Date and time of arrival")
// of which the key's value gives one.
bool oneOfTwoFacts(const Field& f) {
  const std::string_view l = f.label;
  if (l.find(" and ") == std::string_view::npos && l.find(" AND ") == std::string_view::npos &&
      l.find('&') == std::string_view::npos && l.find(" и ") == std::string_view::npos)
    return false;
  const std::string low = toLower(l);
  auto holds = [&](std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](std::string_view p) { return low.find(p) != std::string::npos; });
  };
  if (holds({"name and address", "name & address", "наименование и адрес", "название и адрес",
             "имя и адрес"}))
    return f.key.ends_with(".name") || f.key.ends_with(".address");
  if (holds({"date and time", "date & time", "дата и время"}))
    return f.value.find(':') == std::string::npos;
  return false;
}

// A key the label can never mean though its words reach it: a name for a reference, remarks,
// signature or stamp; anything but a security level for a security level (none for that of
// a port called before, but the last port's).
bool barredKey(std::string_view label, std::string_view key) {
  if (nameKey(key) && asksNoName(label)) return true;
  if (key.starts_with("rob.") && asksNeed(label)) return true;
  if ((key == "voyage.crew_count" || key == "voyage.pob") && asksChange(label)) return true;
  if (key == "doc.date" && asksOwnDate(label)) return true;
  if (key.ends_with("issued") || key.ends_with("date") || key.ends_with(".exp") ||
      key.ends_with("expiry")) {
    const auto def = keyDef(key);
    if (def && def->type == "date" && asksPlaceOfIssue(label)) return true;
  }
  bool past = false;
  if (!asksLevel(label, &past)) return key == "voyage.last_port_level";
  if (past) return key != "voyage.last_port_level";
  const auto def = keyDef(key);
  return !def || def->type != "level" || key == "voyage.last_port_level";
}

std::string formatCodeOf(const Doc& d) {
  if (d.format == "docx" || d.legacy == "doc") return "d";
  if (d.format == "xlsx" || d.legacy == "xls") return "x";
  return "p";
}

}  // namespace

namespace {

// A unit as a label or a unit cell writes it, in the value's spelling: "квт" is "kw".
std::string unitWord(std::string_view u) {
  std::string low = toLower(trimSpace(u));
  if (low.size() > 2 && ((low.front() == '(' && low.back() == ')') ||
                         (low.front() == '[' && low.back() == ']')))
    low = std::string(trimSpace(std::string_view(low).substr(1, low.size() - 2)));
  static constexpr std::pair<std::string_view, std::string_view> kSame[] = {
      {"квт", "kw"}, {"м", "m"}, {"т", "t"}, {"мт", "mt"}, {"л", "l"}, {"шт", "pcs"}};
  for (const auto& [from, to] : kSame) {
    if (low == from) return std::string(to);
  }
  return low;
}

}  // namespace

std::string unitOnce(std::string_view label, std::string value, std::string_view unitCell) {
  const size_t sp = value.rfind(' ');
  if (sp == std::string::npos || sp == 0 || sp + 1 >= value.size() || value.size() - sp > 8)
    return value;
  const std::string_view num = std::string_view(value).substr(0, sp);
  const std::string unit = asciiLower(std::string_view(value).substr(sp + 1));
  if (!std::ranges::all_of(unit, [](char c) { return c >= 'a' && c <= 'z'; })) return value;
  if (!std::ranges::all_of(num, [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == ' ';
      }))
    return value;
  const std::string l = asciiLower(label);
  const size_t comma = label.rfind(", ");
  if (l.find("(" + unit + ")") == std::string::npos && l.find("[" + unit + "]") == std::string::npos &&
      !l.ends_with(", " + unit) && !l.ends_with(" in " + unit) &&
      (comma == std::string_view::npos || unitWord(label.substr(comma + 2)) != unit) &&
      (unitCell.empty() || unitWord(unitCell) != unit))
    return value;
  value.resize(sp);
  return value;
}

namespace {

// The ship value written the way the place wants it; a unit its label names is not repeated.
std::string formatted(const Doc* d, const Field& f, std::string_view v) {
  const auto def = keyDef(f.key);
  return unitOnce(f.label,
                  fmtValue(f.key, def ? def->type : "", v, fieldDateStyle(d, f), timeStyleFor(f)),
                  f.near);
}

// The ship file's value of f.key for the place f, formatted, with its source and provenance;
// `has` false when the ship file has none.
struct KeyValue {
  bool has = false;
  std::string value, src, from;
};
KeyValue keyValue(const App& a, const Doc* d, const Field& f) {
  ShipGot g = a.ship.GetFor(f.key, f);
  if (g.v.empty()) return {};
  std::string value = choiceValue(&f, formatted(d, f, g.v));
  return {true, std::move(value), std::move(g.src), std::move(g.from)};
}

void takeValue(Field& f, const KeyValue& v) {
  if (!v.has) return;
  f.src = v.src;
  f.from = v.from;
  f.value = v.value;
}

// Sets the key and, when the ship file has one, its formatted value.
void setKey(const App& a, const Doc* d, Field& f, std::string_view key) {
  f.key = key;
  if (key.empty()) return;
  takeValue(f, keyValue(a, d, f));
}

const TplEntry* tplEntry(const Template* tpl, std::string_view sig, std::string_view loose) {
  if (!tpl) return nullptr;
  if (auto it = tpl->map.find(std::string(sig)); it != tpl->map.end()) return &it->second;
  if (loose.empty()) return nullptr;
  if (auto it = tpl->loose.find(std::string(loose)); it != tpl->loose.end()) return &it->second;
  return nullptr;
}

// Whether a tick box or choice asks for the call's direction: by its label (labelSays, when
// known, is directionLabel of it) or by its two options.
bool directionLabel(std::string_view label) { return directionWords().contains(normKey(label)); }
bool directionPlace(const FieldSpec& s, const bool* labelSays = nullptr) {
  if (s.kind != "check" && s.kind != "choice") return false;
  if (labelSays ? *labelSays : directionLabel(s.label)) return true;
  const auto& words = directionWords();
  return s.opts.size() == 2 && words.contains(normKey(s.opts[0])) &&
         words.contains(normKey(s.opts[1]));
}

// The ship values of two keys name different things (blanks and case aside).
bool differentValues(const App& a, std::string_view first, std::string_view second) {
  const std::string v2 = a.ship.Get(second).v;
  if (v2.empty() || v2 == "0") return false;
  return !equalFold(trimSpace(v2), trimSpace(a.ship.Get(first).v));
}

// What matching a place reads besides the place itself, worked out on the spot; CandMemo
// offers the same within one fill, each answer worked out once.
struct OnTheSpot {
  const App& a;
  const Doc* d;
  bool skip(const FieldSpec& spec) const { return isSkipLabel(spec.label); }
  std::vector<Cand> cands(const FieldSpec& spec) const { return candidates(a, spec); }
  bool generic(const Field& f) const { return isGenericLabel(f.label); }
  bool barred(const Field& f, std::string_view key) const { return barredKey(f.label, key); }
  bool direction(const FieldSpec& spec) const { return directionPlace(spec); }
  const Answer* answer(const Field& f) const { return a.learn.answerFor(f.label); }
  bool different(std::string_view first, std::string_view second) const {
    return differentValues(a, first, second);
  }
  void setKey(Field& f, std::string_view key) const { docs::setKey(a, d, f, key); }
};

// A choice whose value selects none of its options: the form has no place to show it.
bool offOptions(const Field& f) {
  if (f.kind != "choice" || f.opts.empty() || f.value.empty()) return false;
  return std::none_of(f.opts.begin(), f.opts.end(), [&](const std::string& o) {
    return optMatches(o, f.value) || equalFold(trimSpace(o), trimSpace(f.value));
  });
}

// list: a std::vector<Cand> or a std::span<const CandView>, best first.
template <class List, class Rules>
void grade(const App& a, Field& f, const List& list, bool ocr, Rules& rules) {
  if (f.value.empty()) {
    f.conf = "red";
    f.why = "nodata";
    return;
  }
  if (f.score + kEps < kGreen) {
    f.conf = "yellow";
    return;
  }
  f.conf = "green";
  const std::string_view via = list.front().via;
  if (via != "ctx" && via != "learned" && via != "custom" && rules.generic(f)) {
    f.conf = "yellow";
    f.why = "generic";
  } else if (list.size() > 1 && list[1].score + kClose + kEps >= list[0].score &&
             list[1].key != list[0].key && f.why != "synonym" &&
             rules.different(list[0].key, list[1].key)) {
    f.conf = "yellow";
    f.why = "ambiguous";
  }
  if (f.conf == "green" && offOptions(f)) {
    f.conf = "yellow";
    f.why = "noopt";
  }
  if (ocr && f.conf == "green") {
    if (ocrAccept(f, a.ship.Get(f.key).v)) {
      f.why = "ocrok";
    } else {
      f.conf = "yellow";
    }
  }
}

// One reading of a label that candidates scores, and the factor and cap of its scores.
struct Reading {
  LabelQuery q;
  double factor = 1;
  double cap = 1;
};

// The readings that depend on the label and the port alone: the label, then without its
// parenthesised parts, without the current port, and that without its parenthesised parts.
std::vector<Reading> mainReadings(const App& a, const std::string& label) {
  std::vector<Reading> out;
  out.push_back({LabelQuery(label), 1, 1});
  const std::string bare = withoutParens(label);
  if (bare != label && labelLike(bare)) out.push_back({LabelQuery(bare), 0.99, 1});
  if (label.find(',') != std::string::npos) {
    if (const auto m = unitTailRe().find(label)) {
      const std::string plain(trimSpace(std::string_view(label).substr(0, m->pos())));
      if (labelLike(plain)) out.push_back({LabelQuery(plain), 0.99, 1});
    }
  }
  if (auto port = a.ship.rawOK("voyage.port")) {
    const std::string_view name = trimSpace(port->v);
    if (!name.empty()) {
      const std::string without(trimSpace(portRe(name)->replaceAll(label, " ")));
      if (without != label && labelLike(without)) {
        out.push_back({LabelQuery(without), 0.99, 1});
        const std::string bare2 = withoutParens(without);
        if (bare2 != without && labelLike(bare2)) out.push_back({LabelQuery(bare2), 0.985, 1});
      }
    }
  }
  return out;
}

// The pieces of a label split at "/", read when no other reading reaches green.
std::vector<Reading> pieceReadings(const std::string& label) {
  std::vector<Reading> out;
  if (label.find('/') == std::string::npos) return out;
  const std::string whole = withoutParens(label);
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string_view piece = trimSpace(std::string_view(whole).substr(start, end - start));
    if (runeCount(piece) > 2 && labelLike(piece)) {
      LabelQuery q(piece);
      if (q.tokens().size() < 7) out.push_back({std::move(q), 0.96, 0.88});
    }
    start = end + 1;
  }
  return out;
}

// At most 8 candidates from a label's readings in the place's context, best first; pieces()
// gives the "/" pieces. The list is the thread's, valid until its next call, and borrows its
// texts from the readings' dictionary.
template <class PiecesFn>
const std::vector<CandView>& rankReadings(const std::vector<Reading>& main, const PiecesFn& pieces,
                                          const LabelQuery& context) {
  thread_local std::vector<CandView> byKey;  // one per key, the best reading's; a few dozen
  thread_local std::vector<CandView> found;
  thread_local std::vector<std::pair<int, size_t>> order;
  thread_local std::vector<CandView> out;
  byKey.clear();
  auto add = [&](const Reading& r) {
    matchLabelInto(r.q, context, found);
    for (CandView& c : found) {
      c.score = std::min(c.score * r.factor, r.cap);
      auto it = std::find_if(byKey.begin(), byKey.end(),
                             [&](const CandView& k) { return k.key == c.key; });
      if (it == byKey.end()) {
        byKey.push_back(c);
      } else if (c.score > it->score) {
        *it = c;
      }
    }
  };
  for (const Reading& r : main) add(r);
  double best = 0;
  for (const CandView& c : byKey) best = std::max(best, c.score);
  if (best + kEps < kGreen) {
    for (const Reading& r : pieces()) add(r);
  }

  // Score, then Freq (read once per key), then the key.
  order.clear();
  for (size_t i = 0; i < byKey.size(); ++i) order.emplace_back(keyFreq(byKey[i].key), i);
  std::sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
    const CandView &a = byKey[x.second], &b = byKey[y.second];
    if (a.score != b.score) return a.score > b.score;
    if (x.first != y.first) return x.first > y.first;
    return a.key < b.key;
  });
  out.clear();
  for (size_t i = 0; i < order.size() && i < kMaxCands; ++i) out.push_back(byKey[order[i].second]);
  return out;
}

// The very same text: a ranking's candidates are views of the dictionary's entries.
bool sameText(std::string_view a, std::string_view b) {
  return a.data() == b.data() && a.size() == b.size();
}

Cand toCand(const Cand& c) { return c; }
Cand toCand(const CandView& c) {
  return {std::string(c.key), c.score, std::string(c.via), std::string(c.syn)};
}

// A step run once by its first caller while any other caller waits: unlike std::call_once
// (a futex wake-up after every step), a step already done costs one load and a finished one
// makes no system call unless a caller marked that it waits (the library's own notify calls
// the kernel whenever any thread waits on an address of the same hash).
class Once {
 public:
  template <class F>
  void operator()(F&& step) {
    int s = state_.load(std::memory_order_acquire);
    if (s == kDone) return;
    if (s == kFree && state_.compare_exchange_strong(s, kBusy, std::memory_order_acquire)) {
      step();
      if (state_.exchange(kDone, std::memory_order_acq_rel) == kWaited) state_.notify_all();
      return;
    }
    while (s != kDone) {
      if (s == kBusy && !state_.compare_exchange_weak(s, kWaited, std::memory_order_acquire))
        continue;
      state_.wait(kWaited, std::memory_order_acquire);
      s = state_.load(std::memory_order_acquire);
    }
  }

  // Whether the step has run: what it wrote may then be read.
  bool done() const { return state_.load(std::memory_order_acquire) == kDone; }

 private:
  static constexpr int kFree = 0, kBusy = 1, kWaited = 2, kDone = 3;
  std::atomic<int> state_{kFree};
};

// A place's candidates once per label and section within one fill: forms repeat their labels
// (every crew row, every "Date"), and the candidates read nothing else that changes meanwhile.
// A label's readings and a section's tokens are worked out once each, for all their pairs;
// so are a label's rules, and each key's value for the places that read it alike.
class CandMemo {
 public:
  CandMemo(const App& a, const Doc* d, const std::vector<FieldSpec>& specs,
           const std::vector<size_t>& which)
      : a_(a), d_(d), slot_(specs.size()) {
    // Labels and sections by number (the specs outlive the memo); a form lists a section's
    // places together, so each section is first compared with the one before.
    std::unordered_map<std::string_view, uint32_t> labels, sections;
    std::vector<uint64_t> codes(which.size());  // label << 32 | section
    const std::string* lastSection = nullptr;
    uint64_t c = 0;
    for (size_t n = 0; n < which.size(); ++n) {
      const FieldSpec& s = specs[which[n]];
      const uint64_t l = labels.try_emplace(s.label, labels.size()).first->second;
      if (!lastSection || s.section != *lastSection) {
        c = sections.try_emplace(s.section, sections.size()).first->second;
        lastSection = &s.section;
      }
      codes[n] = l << 32 | c;
    }
    // Pairs by number in the order of their first places: from a table of every label and
    // section when that is small, else from a map.
    constexpr uint32_t kNone = UINT32_MAX;
    const size_t nl = labels.size(), ns = sections.size();
    const bool dense = nl * ns <= 16 * which.size() + 1024;
    std::vector<uint32_t> table(dense ? nl * ns : 0, kNone);
    std::unordered_map<uint64_t, uint32_t> map;
    std::vector<uint64_t> pairCode;
    std::vector<char> tier(which.size(), 2);  // 0: its section's first place, 1: its pair's
    std::vector<char> seen(ns);
    for (size_t n = 0; n < which.size(); ++n) {
      const uint64_t code = codes[n];
      uint32_t* at;
      if (dense) {
        at = &table[(code >> 32) * ns + (code & 0xffffffff)];
      } else {
        at = &map.try_emplace(code, kNone).first->second;
      }
      if (*at == kNone) {
        *at = static_cast<uint32_t>(pairCode.size());
        pairCode.push_back(code);
        char& section = seen[code & 0xffffffff];
        tier[n] = section ? 1 : 0;
        section = 1;
      }
      slot_[which[n]] = *at;
    }
    labels_ = std::make_unique<Label[]>(nl);
    sections_ = std::make_unique<Section[]>(ns);
    pairs_ = std::make_unique<Pair[]>(pairCode.size());
    for (size_t p = 0; p < pairCode.size(); ++p) {
      pairs_[p].label = pairCode[p] >> 32;
      pairs_[p].section = pairCode[p] & 0xffffffff;
    }
    order_.reserve(which.size());
    for (char t = 0; t < 3; ++t) {
      for (size_t n = 0; n < which.size(); ++n) {
        if (tier[n] == t) order_.push_back(which[n]);
      }
    }
  }
  // The places to match: each section's first place, then each pair's, then the rest, so a
  // place seldom waits on a section or pair another thread is still working out (the threads
  // take the places in runs of a few, which would else meet in one section).
  const std::vector<size_t>& order() const { return order_; }
  bool skip(size_t i, const FieldSpec& spec) { return rules(i, spec.label).skip; }
  std::span<const CandView> get(size_t i, const FieldSpec& spec) {
    Pair& p = pairs_[slot_[i]];
    p.once([&] {
      Label& l = labels_[p.label];
      l.once([&] {
        l.main = mainReadings(a_, spec.label);
        l.pieces = pieceReadings(spec.label);
        l.serial = l.main.front().q.dictSerial();
        for (const auto* rs : {&l.main, &l.pieces}) {
          for (const Reading& r : *rs) {
            if (r.q.dictSerial() != l.serial) l.serial = 0;
          }
        }
      });
      Section& c = sections_[p.section];
      c.once([&] {
        c.q = LabelQuery(spec.section);
        c.serial = c.q.dictSerial();
        std::string key = contextKey(c.q);
        if (key.empty()) return;
        std::lock_guard lock(classMu_);
        c.cls = classOf_.try_emplace(std::move(key), uint32_t(classOf_.size())).first->second;
      });
      // A place reads the first few only (takeWith); their texts stay in the readings. Which
      // of them the label bars reads the label alone.
      auto rank = [&](Ranked& out) {
        const std::vector<CandView>& ranked = rankReadings(
            l.main, [&]() -> const std::vector<Reading>& { return l.pieces; }, c.q);
        out.n = std::min(ranked.size(), kKeptCands);
        std::copy_n(ranked.begin(), out.n, out.cands.begin());
        for (size_t k = 0; k < out.n; ++k) out.barred[k] = barred(spec.label, out.cands[k].key);
      };
      if (c.cls == kNoClass || l.serial == 0 || l.serial != c.serial) {
        rank(p.ranked);
        p.values = &p.ranked;
        return;
      }
      // Sections that read alike share the label's ranking (numbered sections, mostly).
      Ranked* shared;
      {
        std::lock_guard lock(l.mu);
        std::unique_ptr<Ranked>& at = l.byClass[c.cls];
        if (!at) at = std::make_unique<Ranked>();
        shared = at.get();
      }
      shared->once([&] { rank(*shared); });
      p.ranked.n = shared->n;
      p.ranked.cands = shared->cands;
      p.ranked.barred = shared->barred;
      p.values = shared;
    });
    return {p.ranked.cands.data(), p.ranked.n};
  }
  bool generic(size_t i, const Field& f) { return rules(i, f.label).generic; }
  const Answer* answer(size_t i, const Field& f) { return rules(i, f.label).answer; }

  // barredKey: for one of the place's ranked candidates as its ranking found, else once per
  // label and key on each thread.
  bool barred(size_t i, const Field& f, std::string_view key) {
    const Pair& p = pairs_[slot_[i]];
    if (p.once.done()) {
      for (size_t k = 0; k < p.ranked.n; ++k) {
        if (sameText(p.ranked.cands[k].key, key)) return p.ranked.barred[k];
      }
    }
    return barred(f.label, key);
  }
  // The answers are kept by the thread for this memo alone (by its serial), so asking takes no
  // lock; a thread that has kept many starts again.
  bool barred(std::string_view label, std::string_view key) {
    thread_local uint64_t forMemo = 0;
    thread_local std::unordered_map<std::string, bool> seen;
    thread_local std::string k;
    if (forMemo != serial_ || seen.size() >= 4096) {
      seen.clear();
      forMemo = serial_;
    }
    k.assign(label);
    k += '\0';
    k += key;
    if (auto it = seen.find(k); it != seen.end()) return it->second;
    const bool barred = barredKey(label, key);
    seen.try_emplace(k, barred);
    return barred;
  }
  bool direction(size_t i, const FieldSpec& spec) {
    if (spec.kind != "check" && spec.kind != "choice") return false;
    return directionPlace(spec, &rules(i, spec.label).direction);
  }

  // differentValues, once per pair of keys (kept by the place's label, whose places are the
  // ones to ask).
  bool different(size_t i, std::string_view first, std::string_view second) {
    Label& l = labels_[pairs_[slot_[i]].label];
    thread_local std::string k;
    k.assign(first);
    k += '\0';
    k += second;
    {
      std::lock_guard lock(l.mu);
      if (auto it = l.different.find(k); it != l.different.end()) return it->second;
    }
    const bool diff = differentValues(a_, first, second);
    std::lock_guard lock(l.mu);
    l.different.try_emplace(k, diff);
    return diff;
  }

  // setKey through the values already worked out: a key's value reads the place's label (the
  // map is the label's), hint, kind, options and unit cell (formatted, choiceValue), and of a
  // "rob." key its section as well (ShipFile::GetFor); the document's date style stays the same.
  void setKey(size_t i, Field& f, std::string_view key) {
    f.key = key;
    if (key.empty()) return;
    // The first candidate of a ranking for a place that reads nothing else (the ranking is the
    // label's, and a "rob." key reads the section too): the value the ranking keeps.
    Pair& p = pairs_[slot_[i]];
    if (p.once.done() && p.ranked.n > 0 && sameText(p.ranked.cands[0].key, key) && f.hint.empty() &&
        f.kind == "text" && f.opts.empty() && f.near.empty() && !key.starts_with("rob.")) {
      Ranked& r = *p.values;
      r.plainOnce([&] { r.plain = keyValue(a_, d_, f); });
      takeValue(f, r.plain);
      return;
    }
    Label& l = labels_[p.label];
    // Each text after its length, so no two lists of texts read alike.
    thread_local std::string k;
    k.clear();
    auto part = [](std::string_view t) {
      const auto n = static_cast<uint32_t>(t.size());
      k.append(reinterpret_cast<const char*>(&n), sizeof n);
      k += t;
    };
    part(key);
    part(f.hint);
    part(f.kind);
    part(f.near);
    for (const std::string& o : f.opts) part(o);
    if (key.starts_with("rob.")) part(f.section);
    {
      std::lock_guard lock(l.mu);
      if (auto it = l.values.find(k); it != l.values.end()) {
        takeValue(f, it->second);
        return;
      }
    }
    KeyValue v = keyValue(a_, d_, f);
    takeValue(f, v);
    std::lock_guard lock(l.mu);
    l.values.try_emplace(k, std::move(v));
  }

 private:
  static constexpr uint32_t kNoClass = UINT32_MAX;
  // The first candidates of a ranking, whether the label bars each, and the value of the first
  // one's key for the places that read nothing but the key and the label (setKey).
  struct Ranked {
    Once once;  // for a ranking shared by a class of sections
    std::array<CandView, kKeptCands> cands;
    size_t n = 0;
    std::array<bool, kKeptCands> barred{};
    Once plainOnce;
    KeyValue plain;
  };
  // A label's readings and rules, made once whichever of its sections comes first, and the
  // values and key comparisons of its places, each place's worked out by the first alike.
  struct Label {
    Once once, rulesOnce;
    std::vector<Reading> main, pieces;
    uint64_t serial = 0;  // the readings' dictionary; 0 when they differ
    bool skip = false;
    bool generic = false;
    bool direction = false;  // directionLabel
    const Answer* answer = nullptr;
    std::mutex mu;  // a leaf: guards the three maps
    std::unordered_map<uint32_t, std::unique_ptr<Ranked>> byClass;
    std::unordered_map<std::string, KeyValue> values;
    std::unordered_map<std::string, bool> different;
  };
  struct Section {
    Once once;
    LabelQuery q;
    uint64_t serial = 0;
    uint32_t cls = kNoClass;  // sections of one class rank every label alike (contextKey)
  };
  struct Pair {
    Once once;
    size_t label = 0, section = 0;
    Ranked ranked;
    Ranked* values = nullptr;  // the ranking whose plain value the pair's places take
  };
  const Label& rules(size_t i, const std::string& label) {
    Label& l = labels_[pairs_[slot_[i]].label];
    l.rulesOnce([&] {
      l.skip = isSkipLabel(label);
      l.generic = isGenericLabel(label);
      l.direction = directionLabel(label);
      l.answer = a_.learn.answerFor(label);
    });
    return l;
  }
  const App& a_;
  const Doc* d_;
  const uint64_t serial_ = freshSerial();  // never that of another memo
  std::mutex classMu_;  // a leaf: guards classOf_
  std::unordered_map<std::string, uint32_t> classOf_;
  std::vector<size_t> slot_, order_;
  std::unique_ptr<Label[]> labels_;
  std::unique_ptr<Section[]> sections_;
  std::unique_ptr<Pair[]> pairs_;
};

// One place's side of CandMemo.
struct MemoPlace {
  CandMemo& memo;
  size_t i;
  bool skip(const FieldSpec& spec) const { return memo.skip(i, spec); }
  std::span<const CandView> cands(const FieldSpec& spec) const { return memo.get(i, spec); }
  bool generic(const Field& f) const { return memo.generic(i, f); }
  bool barred(const Field& f, std::string_view key) const { return memo.barred(i, f, key); }
  bool direction(const FieldSpec& spec) const { return memo.direction(i, spec); }
  const Answer* answer(const Field& f) const { return memo.answer(i, f); }
  bool different(std::string_view first, std::string_view second) const {
    return memo.different(i, first, second);
  }
  void setKey(Field& f, std::string_view key) const { memo.setKey(i, f, key); }
};

// list: a std::vector<Cand> or a std::span<const CandView>, best first.
template <class List, class Rules>
void takeWith(const App& a, Field& f, const List& list, bool ocr, Rules& rules) {
  if (!list.empty() && rules.barred(f, list.front().key)) {
    std::vector<Cand> rest;
    // A date of issue or expiry that names no certificate is no date the ship knows.
    for (const auto& c : list) {
      if (!rules.barred(f, c.key) && list.front().key != "doc.date") rest.push_back(toCand(c));
    }
    return takeWith(a, f, rest, ocr, rules);
  }
  f.cands.clear();
  f.cands.reserve(std::min(list.size(), kKeptCands));
  for (size_t i = 0; i < list.size() && i < kKeptCands; ++i) f.cands.push_back(toCand(list[i]));
  if (!list.empty() && list.front().score + kEps >= kTakeKey) {
    f.score = list.front().score;
    f.why = list.front().via == "learned" ? "synonym" : list.front().via;
    f.learned = list.front().via == "learned";
    rules.setKey(f, list.front().key);
    grade(a, f, list, ocr, rules);
    if (f.conf == "green" && oneOfTwoFacts(f)) f.conf = "yellow";
    return;
  }
  f.conf = "red";
  if (const Answer* ans = rules.answer(f)) {
    f.why = "answer";
    f.conf = "yellow";
    f.learned = true;
    f.value = ans->value;
    f.src = "learned";
    if (!ans->key.empty()) {
      if (const ShipGot g = a.ship.Get(ans->key); !g.v.empty()) {
        f.key = ans->key;
        f.value = g.v;
      }
    }
  } else {
    f.why = "unknown";
  }
}

// Matches one place into f, which must be a default-built Field.
template <class Rules>
void matchFieldWith(Field& f, const App& a, const Template* tpl, std::string_view sig,
                    std::string_view loose, bool ocr, const FieldSpec& spec, Rules& rules) {
  static_cast<FieldSpec&>(f) = spec;
  f.remember = true;

  if (const TplEntry* e = tplEntry(tpl, sig, loose)) {
    if (e->skip || !e->key.empty() || !e->constText.empty()) {
      f.why = "template";
      f.learned = true;
      f.score = 1;
      if (e->skip) {
        f.conf = "skip";
      } else if (!e->key.empty()) {
        rules.setKey(f, e->key);
        if (!e->over.empty() && f.value == e->base) {
          f.value = e->over;
          f.src = "learned";
        }
        f.conf = f.value.empty() ? "red" : "green";
        if (f.value.empty()) f.why = "nodata";
      } else {
        f.value = e->constText;
        f.src = "learned";
        f.conf = "green";
      }
      return;
    }
  }
  if (!f.existing.empty() && !isPlaceholder(f.existing)) {
    f.conf = "skip";
    f.why = "prefilled";
    return;
  }
  if (rules.skip(spec)) {
    f.conf = "skip";
    f.why = "skip";
    return;
  }

  std::vector<Cand> list;
  if (!f.keyHint.empty()) {
    list.push_back(Cand{f.keyHint, f.hintSc == 0 ? 1.0 : f.hintSc, "dict", {}});
  } else if (rules.direction(spec)) {
    list.push_back(Cand{"voyage.direction", 1, "dict", {}});
  } else {
    takeWith(a, f, rules.cands(spec), ocr, rules);
    return;
  }
  takeWith(a, f, list, ocr, rules);
}

}  // namespace

Field matchField(const App& a, const Doc* d, const Template* tpl, std::string_view sig,
                 std::string_view loose, bool ocr, const FieldSpec& spec) {
  Field f;
  OnTheSpot rules{a, d};
  matchFieldWith(f, a, tpl, sig, loose, ocr, spec, rules);
  return f;
}

void takeCandidates(const App& a, const Doc* d, Field& f, const std::vector<Cand>& list, bool ocr) {
  OnTheSpot rules{a, d};
  takeWith(a, f, list, ocr, rules);
}

std::vector<Cand> candidates(const App& a, const FieldSpec& spec) {
  const LabelQuery context(spec.section);
  const std::vector<Reading> main = mainReadings(a, spec.label);
  std::vector<Reading> pieces;
  const std::vector<CandView>& ranked = rankReadings(
      main, [&]() -> const std::vector<Reading>& { return pieces = pieceReadings(spec.label); },
      context);
  std::vector<Cand> out;
  out.reserve(ranked.size());
  for (const CandView& c : ranked) out.push_back(toCand(c));
  return out;
}

std::string choiceValue(const Field* f, std::string_view v) {
  if (v.empty() || !f) return std::string(v);
  if (f->kind == "check") {
    const auto def = keyDef(f->key);
    if (def && def->type == "bool") {
      if (optMatches("yes", v)) return "Yes";
      if (optMatches("no", v)) return "No";
    }
    return std::string(v);
  }
  if (f->kind == "choice") {
    for (const std::string& o : f->opts) {
      if (optMatches(o, v)) return o;
    }
    for (const std::string& o : f->opts) {
      if (equalFold(trimSpace(o), trimSpace(v))) return o;
    }
  }
  return std::string(v);
}

std::string timeStyleFor(const FieldSpec& f) {
  const std::string s = f.label + " " + f.hint;
  if (std::string t = detectTimeStyle(s); !t.empty()) return t;
  if (dateHintRe().search(s) && !timeHintRe().search(s)) return "none";
  return {};
}

std::string docDateStyle(const Layout& lay, const std::vector<FieldSpec>& specs) {
  std::map<std::string, int> votes;
  auto vote = [&](std::string style) {
    if (!style.empty()) ++votes[std::move(style)];
  };
  for (const TableSpec& t : lay.specs().tables) {
    for (const std::string& h : t.headers) vote(detectDateStyle(h));
  }
  for (const FieldSpec& s : specs) {
    if (s.hint.starts_with("xls:")) vote(s.hint.substr(4));
  }
  for (const std::string& sample : lay.dateSamples()) vote(styleFromSample(sample));
  std::string best;
  int most = 0;
  for (const auto& [style, n] : votes) {
    if (n > most) {
      most = n;
      best = style;
    }
  }
  return best;
}

std::string effDateStyle(const App& a, const Doc& d) {
  if (!d.dateOver.empty()) return d.dateOver;
  if (!a.set.dateStyle.empty() && a.set.dateStyle != "auto") return a.set.dateStyle;
  if (!d.dateAuto.empty()) return d.dateAuto;
  return a.set.dateDefault;
}

std::string fieldDateStyle(const Doc* d, const FieldSpec& f) {
  if (d && !d->dateOver.empty()) return d->dateOver;
  std::string_view hint = f.hint;
  if (hint.starts_with("xls:")) hint.remove_prefix(4);
  if (!hint.empty()) return std::string(hint);
  return d ? d->dateFmt : std::string();
}

bool ocrAccept(const Field& f, std::string_view value) {
  if (!f.low || f.key.empty() || value.empty()) return false;
  if (!f.existing.empty() && normKey(f.existing) == normKey(value)) return true;
  return ocrSureKeys().contains(f.key) && f.score + kEps >= kGreen && f.why != "generic" &&
         f.why != "ambiguous";
}

void recount(Doc& d) {
  // Views compare their lengths first: most confidences differ from a word in length alone.
  using namespace std::string_view_literals;
  Counts c;
  for (const Field& f : d.fields) {
    ++c.total;
    if (f.conf == "skip"sv) {
      ++c.skip;
    } else if (f.conf == "green"sv) {
      ++c.green;
    } else if (f.conf == "yellow"sv) {
      ++c.yellow;
    } else {
      ++c.red;
    }
  }
  for (const Table& t : d.tables) {
    ++c.total;
    if (t.conf == "green"sv) {
      ++c.green;
    } else if (t.conf == "yellow"sv) {
      ++c.yellow;
    } else {
      ++c.red;
    }
  }
  d.counts = c;
}

namespace {

// The form's list tables, each with the columns of an edited earlier table of its id when keep
// is on; d.dateFmt is set.
void fillTables(const App& a, Doc& d, const Template* tpl, const std::vector<TableSpec>& specs,
                bool keep) {
  std::map<std::string, Table> prevTables;
  if (keep) {
    for (Table& t : d.tables) prevTables.emplace(t.id, std::move(t));
  }
  std::vector<Table> tables;
  tables.reserve(specs.size());
  TableMemo tableMemo(a.ship);
  for (const TableSpec& spec : specs) {
    Table t = matchTable(tpl, d.dateFmt, spec, tableMemo);
    if (auto it = prevTables.find(spec.id); keep && it != prevTables.end()) {
      const Table& prev = it->second;
      const bool edited = std::any_of(prev.cols.begin(), prev.cols.end(),
                                      [](const TableCol& c) { return c.edited; });
      if (edited && prev.cols.size() == t.cols.size()) {
        t.cols = prev.cols;
        t.remember = prev.remember;
        tableData(t, d.dateFmt, tableMemo.rows(t.kind));
      }
    }
    tables.push_back(std::move(t));
  }
  d.tables = std::move(tables);
}

}  // namespace

void fillDoc(App& a, Doc& d, const Layout& lay, bool keep) {
  const SpecLists specs = lay.specs();
  d.title = lay.title();
  const std::string code = formatCodeOf(d);

  // With keep on, the earlier fields by id (the first of a repeated id), left in place until
  // an edited one is taken.
  std::unordered_map<std::string_view, Field*> before;
  if (keep) {
    before.reserve(d.fields.size());
    for (Field& f : d.fields) before.try_emplace(f.id, &f);
  }
  std::vector<size_t> toMatch;
  std::vector<std::pair<size_t, Field*>> taken;  // edited earlier fields, in place order
  toMatch.reserve(specs.fields.size());
  for (size_t i = 0; i < specs.fields.size(); ++i) {
    if (before.empty()) {
      toMatch.push_back(i);  // a first fill: no id to look up
    } else if (auto it = before.find(specs.fields[i].id);
               it != before.end() && it->second->edited) {
      taken.emplace_back(i, it->second);
    } else {
      toMatch.push_back(i);
    }
  }
  // The label set with the template it finds (then the signatures, which only a template reads),
  // the date style and the tables, which read only the template and the style; the fields'
  // storage; and the memo's pairs need nothing of each other: on a form with many places they
  // are made side by side.
  const Template* tpl = nullptr;
  PlaceSigs placeSig;
  std::vector<Field> fields;
  std::optional<CandMemo> memoHere;
  const size_t places = specs.fields.size();
  brinmar::eachIndex(
      3,
      [&](size_t job) {
        if (job == 0) {
          d.labels = labelSet(specs.fields, specs.tables);
          d.fp = fingerprint(code, d.labels);
          const TemplateFit fit = a.learn.findTemplate(code, d.fp, d.labels);
          tpl = fit.tpl;
          d.fromMemory = tpl != nullptr;
          d.tplId = tpl ? tpl->id : std::string();
          d.tplSim = tpl ? fit.sim : 0;
          d.dateAuto = docDateStyle(lay, specs.fields);
          if (tpl && !tpl->dateFmt.empty() && d.dateOver.empty()) d.dateOver = tpl->dateFmt;
          d.dateFmt = effDateStyle(a, d);
          fillTables(a, d, tpl, specs.tables, keep);
          if (tpl) placeSig = placeSigs(specs.fields);
        } else if (job == 1) {
          fields.resize(places);
          for (auto [i, earlier] : taken) {
            fields[i] = std::move(*earlier);
            static_cast<FieldSpec&>(fields[i]) = specs.fields[i];
          }
        } else {
          memoHere.emplace(a, &d, specs.fields, toMatch);
        }
      },
      places >= 64 ? 1 : 3);
  auto sigOf = [&](const std::vector<std::string>& sigs, size_t i) {
    return tpl ? std::string_view(sigs[i]) : std::string_view();
  };
  const bool ocr = d.format == "scan";
  // Each place is matched on its own against state nobody changes meanwhile.
  CandMemo& memo = *memoHere;
  const std::vector<size_t>& order = memo.order();
  brinmar::eachIndex(order.size(), [&](size_t n) {
    const size_t i = order[n];
    MemoPlace rules{memo, i};
    matchFieldWith(fields[i], a, tpl, sigOf(placeSig.exact, i), sigOf(placeSig.loose, i), ocr,
                   specs.fields[i], rules);
  });
  d.fields = std::move(fields);

  using namespace std::string_view_literals;
  for (size_t i = 0; i + 1 < d.fields.size(); ++i) {
    const Field& place = d.fields[i];
    Field& next = d.fields[i + 1];
    const std::string dateKey = issueDateKey(place.key);
    if (dateKey.empty() || place.edited || next.edited) continue;
    if (!next.key.empty() && next.key != "doc.date"sv) continue;
    if (!dateOnlyLabelRe().search(trimSpace(next.label))) continue;
    const ShipGot g = a.ship.Get(dateKey);
    next.key = dateKey;
    next.why = "pair";
    next.src = g.src;
    next.value = formatted(&d, next, g.v);
    next.conf = next.value.empty() ? "red" : "yellow";
  }
  for (Field& f : d.fields) {
    if (f.max > 0 && f.conf == "green"sv && runeCount(f.value) > size_t(f.max)) f.conf = "yellow";
  }
  recount(d);
  if (!d.first) d.first = d.counts;
}

void revalue(App& a, Doc& d) {
  d.dateFmt = effDateStyle(a, d);
  for (Field& f : d.fields) {
    if (f.edited || f.conf == "skip" || f.key.empty()) continue;
    const ShipGot g = a.ship.GetFor(f.key, f);
    if (g.v.empty()) continue;
    f.value = choiceValue(&f, formatted(&d, f, g.v));
    f.src = g.src;
    f.from = g.from;
    if (f.conf == "red") f.conf = "yellow";
  }
  for (Table& t : d.tables) tableData(t, d.dateFmt, a.ship);
  recount(d);
}

namespace {

Template& templateFor(App& a, const Doc& d) {
  for (Template& t : a.learn.templates) {
    if (t.deleted) continue;
    if (!d.tplId.empty() ? t.id == d.tplId : (!d.fp.empty() && t.fp == d.fp)) return t;
  }
  Template& t = a.learn.templates.emplace_back();
  t.id = newID();
  t.name = d.title.empty() ? d.name : d.title;
  t.title = d.title;
  t.format = formatCodeOf(d);
  t.fp = d.fp;
  t.labels = d.labels;
  t.added = now();
  return t;
}

bool holdsSomething(const TplEntry& e) { return !e.key.empty() || e.skip || !e.constText.empty(); }

}  // namespace

bool learnDoc(App& a, Doc& d, const Layout& lay) {
  if (!a.set.learn) return false;
  const SpecLists specs = lay.specs();
  const PlaceSigs placeSig = placeSigs(specs.fields);
  const std::vector<std::string>& sigs = placeSig.exact;
  const std::vector<std::string>& loose = placeSig.loose;
  const Time at = now();

  Template& tpl = templateFor(a, d);
  tpl.updated = at;
  if (std::find(tpl.files.begin(), tpl.files.end(), d.name) == tpl.files.end())
    tpl.files.push_back(d.name);
  if (tpl.files.size() > kTplFiles) tpl.files.erase(tpl.files.begin(), tpl.files.end() - kTplFiles);
  ++tpl.uses;
  if (!d.dateOver.empty()) tpl.dateFmt = d.dateOver;

  std::map<std::string, const Field*> byId;
  for (const Field& f : d.fields) byId.emplace(f.id, &f);
  for (size_t i = 0; i < specs.fields.size(); ++i) {
    const FieldSpec& spec = specs.fields[i];
    auto it = byId.find(spec.id);
    if (it == byId.end()) continue;
    const Field& f = *it->second;
    if (!f.remember || (f.conf == "yellow" && !f.edited)) continue;
    auto store = [&](const TplEntry& e) {
      tpl.map[sigs[i]] = e;
      if (!loose[i].empty()) tpl.loose[loose[i]] = e;
    };
    // A learned constant or override the user left alone is carried over as it was.
    if (f.why == "template" && f.src == "learned" && !f.edited) {
      if (const TplEntry* old = tplEntry(&tpl, sigs[i], loose[i])) {
        const TplEntry keep = *old;
        store(keep);
        continue;
      }
    }
    TplEntry e{.label = spec.label,
               .src = f.edited ? "master" : (f.why == "ai" ? "ai" : "auto"),
               .at = at};
    if (f.conf == "skip") {
      if (f.why == "prefilled") continue;
      e.skip = true;
    } else if (!f.key.empty()) {
      e.key = f.key;
      if (f.edited && !f.value.empty()) {
        const std::string engine = choiceValue(&f, formatted(&d, f, a.ship.Get(f.key).v));
        if (engine != f.value) {
          e.base = engine;
          e.over = f.value;
        }
      }
    } else if (!f.value.empty() && (f.edited || f.why == "answer")) {
      e.constText = f.value;
    } else if (auto old = tpl.map.find(sigs[i]);
               old != tpl.map.end() && holdsSomething(old->second)) {
      continue;  // an empty place never wipes what was learned for it
    }
    store(e);

    if (!f.key.empty() && f.key != "@skip" && (f.edited || f.why == "ai") &&
        !isSkipLabel(f.label)) {
      const std::vector<Cand> found = matchLabel(f.label, f.section);
      const std::string known =
          !found.empty() && found.front().score + kEps >= kGreen ? found.front().key : "";
      if (known != f.key) {
        a.learn.addSynonym(f.label, f.key, isGenericLabel(f.label) ? f.section : "",
                           f.edited ? "master" : "ai", d.name);
      }
    }
    if (f.edited && !f.value.empty()) {
      if (f.key.empty()) {
        a.learn.addAnswer(f.label, f.value, "", d.name);
      } else if (f.key.starts_with("custom.")) {
        a.learn.addAnswer(f.label, f.value, f.key, d.name);
      }
    }
  }

  std::map<std::string, const Table*> tablesById;
  for (const Table& t : d.tables) tablesById.emplace(t.id, &t);
  for (const TableSpec& spec : specs.tables) {
    auto it = tablesById.find(spec.id);
    if (it == tablesById.end() || !it->second->remember) continue;
    TplTable tt{.headers = spec.headers, .keys = {}, .at = at};
    for (const TableCol& c : it->second->cols) {
      tt.keys.push_back(c.key);
      if (c.edited && !c.key.empty()) a.learn.addSynonym(c.header, c.key, "", "master", d.name);
    }
    tpl.tables[tableSig(spec)] = std::move(tt);
  }

  d.learned = true;
  rebuildDict(a);
  return true;
}

std::string outFolderPath(const App& a) {
  const std::string base = outBase(a);
  const auto port = a.ship.rawOK("voyage.port");
  const std::string day = formatDate(now()) + " " + (port && !port->v.empty() ? port->v : "Port");
  return (fs::path(base) / safeName(day)).string();
}

std::string outFolder(App& a) {
  const std::string dir = outFolderPath(a);
  // A folder that cannot be made shows as the write's own failure.
  (void)brinmar::makeDirs(dir, 0755);
  return dir;
}

std::string outName(const App& a, const Doc& d, std::string_view ext) {
  std::string base = d.name;
  const size_t slash = base.find_last_of("/\\");
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  const auto vessel = a.ship.rawOK("vessel.name");
  const std::string upper = vessel ? toUpper(vessel->v) : std::string();
  if (a.set.nameSuffix && !upper.empty() && toUpper(base).find(upper) == std::string::npos)
    base += " - " + upper;
  return safeName(base) + std::string(ext);
}

Status writeFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
  const fs::path target(path);
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  std::string tmp;
  int err = EEXIST;
  for (int tries = 0; tries < 5 && err == EEXIST; ++tries) {
    tmp = (fs::path(dir) / ("." + target.filename().string() + "." + randomToken() + ".tmp"))
              .string();
    err = brinmar::writeNew(tmp, data, mode);
  }
  if (err != 0) return fail("write_fail", "write " + path + ": " + std::strerror(err));
  if (auto st = brinmar::renameRetry(tmp, path); !st) {
    ::unlink(tmp.c_str());
    return st;
  }
  return brinmar::syncDir(dir);
}

Result<std::string> stageFile(const std::string& dir, std::string_view data, unsigned mode) {
  std::string tmp;
  int err = EEXIST;
  for (int tries = 0; tries < 5 && err == EEXIST; ++tries) {
    tmp = (fs::path(dir) / (".save." + randomToken() + ".tmp")).string();
    err = brinmar::writeNew(tmp, data, mode);
  }
  if (err != 0) return fail("write_fail", "write " + tmp + ": " + std::strerror(err));
  return tmp;
}

}  // namespace brinmar::docs
