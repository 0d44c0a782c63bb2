/*
 * Searches the app's crew, certificates, deadlines, mail, port calls, documents, reply templates
 * and reports for one query, and returns ranked hits with links to their pages. FindMatcher
 * prepares the query once in several spellings, so text typed in the other alphabet or with the
 * wrong keyboard layout still matches. Each record is offered to it as a list of fields and
 * becomes a hit if all words of one spelling are found. Hits are then sorted by score and limited
 * per type.
 */
#include "desk/find.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "bridge/mail_state.h"
#include "core/state.h"
#include "core/words.h"
#include "crew/crew.h"
#include "mailwork/tasklist.h"
#include "platform/text.h"
#include "platform/time.h"
#include "reports/report.h"

namespace brinmar {
namespace {

constexpr size_t kPerType = 8, kMaxReports = 200;

const std::map<char32_t, std::string_view>& translit() {
  static const std::map<char32_t, std::string_view> t = {
      {U'а', "a"},  {U'б', "b"},  {U'в', "v"},   {U'г', "g"}, {U'д', "d"},  {U'е', "e"},
      {U'ё', "e"},  {U'ж', "zh"}, {U'з', "z"},   {U'и', "i"}, {U'й', "y"},  {U'к', "k"},
      {U'л', "l"},  {U'м', "m"},  {U'н', "n"},   {U'о', "o"}, {U'п', "p"},  {U'р', "r"},
      {U'с', "s"},  {U'т', "t"},  {U'у', "u"},   {U'ф', "f"}, {U'х', "kh"}, {U'ц', "ts"},
      {U'ч', "ch"}, {U'ш', "sh"}, {U'щ', "sch"}, {U'ъ', ""},  {U'ы', "y"},  {U'ь', ""},
      {U'э', "e"},  {U'ю', "yu"}, {U'я', "ya"}};
  return t;
}

// The two strings pair by position, 32 keys each: "q" with "й", "." with "ю". An edit to one needs
// the matching edit in the other, or kbSwap would pair the wrong keys or index past the end.
constexpr std::u32string_view kLatinKeys = U"qwertyuiop[]asdfghjkl;'zxcvbnm,.";
constexpr std::u32string_view kCyrKeys = U"йцукенгшщзхъфывапролджэячсмитьбю";

// Splits at any Unicode white space, so a no-break space also separates words; the other bytes are
// copied unchanged.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  size_t i = 0;
  while (i < s.size()) {
    const size_t at = i;
    const char32_t c = nextRune(s, i);
    if (isUnicodeSpace(c)) {
      if (!cur.empty()) out.push_back(std::exchange(cur, {}));
    } else {
      cur.append(s.substr(at, i - at));
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Whether the character before byte `at` of `s` separates words.
bool afterSeparator(std::string_view s, size_t at) {
  if (at == 0) return true;
  // Steps back over UTF-8 continuation bytes to the start of the previous character, so that a
  // separator of several bytes such as "·" is decoded whole.
  size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  size_t i = start;
  const char32_t c = nextRune(s, i);
  return c == U' ' || c == U'\n' || c == U'(' || c == U'-' || c == U'/' || c == U'·' || c == U',' ||
         c == U'.';
}

// Trims blanks and middle dots from both ends.
std::string trimDots(std::string_view s) {
  auto isTrim = [](char32_t c) { return c == U'·' || isUnicodeSpace(c); };
  std::u32string r = toRunes(s);
  size_t b = 0, e = r.size();
  while (b < e && isTrim(r[b])) ++b;
  while (e > b && isTrim(r[e - 1])) --e;
  return fromRunes(std::u32string_view(r).substr(b, e - b));
}

// "02 Jan 15:04", or with the year "02 Jan 2006 15:04", in the zone `tz`.
std::string shortWhen(const Time& t, int tz, bool year) {
  const Civil c = t.in(tz).civil();
  if (year)
    return fmt::format("{:02} {} {:04} {:02}:{:02}", c.day, monthAbbr(c.month), c.year, c.hour,
                       c.minute);
  return fmt::format("{:02} {} {:02}:{:02}", c.day, monthAbbr(c.month), c.hour, c.minute);
}

// The numbers are masked for display, while find matches against the full ones: a hit by passport
// number shows only its last characters.
std::string docNames(const CrewMember& m) {
  std::vector<std::string> parts;
  if (!trimSpace(m.docNo).empty()) parts.push_back("passport " + maskNo(m.docNo));
  if (!trimSpace(m.coc).empty()) parts.push_back("CoC " + maskNo(m.coc));
  return joined(parts, " · ");
}

}  // namespace

void to_json(Json& j, const FindHit& h) {
  j = Json::object();
  j["type"] = h.type;
  j["id"] = h.id;
  j["title"] = h.title;
  // An empty sub is left out of the object, so readers must allow for its absence. The score is
  // not sent at all; it shows only in the order.
  if (!h.sub.empty()) j["sub"] = h.sub;
  j["href"] = h.href;
}

// Lower-cases the text and writes Russian letters in Latin: "Жуков" gives "zhukov", and "Ольга"
// gives "olga" because the soft sign maps to nothing. Characters outside the table pass through.
std::string findLatin(std::string_view s) {
  const std::string low = toLower(s);
  std::string out;
  size_t i = 0;
  while (i < low.size()) {
    const size_t at = i;
    const char32_t c = nextRune(low, i);
    if (auto it = translit().find(c); it != translit().end()) {
      out += it->second;
    } else {
      out.append(low, at, i - at);
    }
  }
  return out;
}

// Retypes the text as if the other keyboard layout had been on, in both directions: "bdfyjd"
// becomes "иванов". Digits and other keys outside the two rows stay as they are.
std::string kbSwap(std::string_view s) {
  std::u32string r = toRunes(toLower(s));
  for (char32_t& c : r) {
    if (size_t k = kLatinKeys.find(c); k != std::u32string_view::npos) {
      c = kCyrKeys[k];
    } else if (size_t k2 = kCyrKeys.find(c); k2 != std::u32string_view::npos) {
      c = kLatinKeys[k2];
    }
  }
  return fromRunes(r);
}

std::string maskNo(std::string_view s) {
  std::u32string r = toRunes(trimSpace(s));
  // Three characters stay visible only from a length of four up, so "AB12345" shows as "••••345",
  // while "123" is masked completely instead of being shown whole.
  const size_t keep = r.size() < 4 ? 0 : 3;
  std::string out;
  for (size_t i = 0; i < r.size(); ++i) {
    if (i + keep < r.size()) {
      out += "•";
    } else {
      appendRune(out, r[i]);
    }
  }
  return out;
}

FindMatcher::FindMatcher(std::string_view query) {
  const std::string s = toLower(trimSpace(query));
  // The spellings are the query as typed, its Latin form, its keyboard-swapped form and the Latin
  // form of that. "bdfyjd" is thus also tried as "иванов" and "ivanov", and the last finds a name
  // stored in Latin letters.
  variants_.push_back(words(s));
  const std::string lat = findLatin(s), swapped = kbSwap(s);
  for (const std::string& v : {lat, swapped, findLatin(swapped)})
    if (v != s) variants_.push_back(words(v));
}

// All words of one spelling must be found, in any order and in any of the fields; words of
// different spellings are not mixed. The best spelling gives the score.
std::pair<int, bool> FindMatcher::match(const std::vector<std::string_view>& fields) const {
  std::string joined;
  for (size_t i = 0; i < fields.size(); ++i) {
    // The line break keeps fields apart even in the compact text below, which loses its blanks but
    // not its breaks, so no word can match across two fields.
    if (i) joined += " \n ";
    joined += fields[i];
  }
  const std::string text = toLower(joined), lat = findLatin(text);
  // Without blanks, hyphens and slashes, "ab12345" finds a number stored as "AB 123-45". It is the
  // last resort and only for words longer than three bytes, since short ones would turn up by
  // chance across word boundaries.
  std::string compact;
  for (char c : lat)
    if (c != ' ' && c != '-' && c != '/') compact += c;

  int best = 0;
  bool matched = false;
  for (const auto& variant : variants_) {
    // A blank spelling has no word that could fail, so without this it would match every record.
    if (variant.empty()) continue;
    int score = 0;
    bool all = true;
    for (const std::string& w : variant) {
      const std::string* in = nullptr;
      size_t at = text.find(w);
      if (at != std::string::npos) {
        in = &text;
      } else if ((at = lat.find(w)) != std::string::npos) {
        in = &lat;
      } else if (w.size() > 3 && (at = compact.find(w)) != std::string::npos) {
        in = &compact;
      }
      if (!in) {
        all = false;
        break;
      }
      // A word found at the start of a word earns 15, one found inside earns 10: for "van", "Van
      // Dijk" scores above "Ivanov". Only the first occurrence in the text is judged.
      score += afterSeparator(*in, at) ? 15 : 10;
    }
    if (!all) continue;
    if (!matched || score > best) best = score;
    matched = true;
  }
  return {best, matched};
}

std::vector<FindHit> find(App& a, std::string_view query, const std::vector<FindDoc>& docs,
                          bool ru) {
  const std::string_view q = trimSpace(query);
  // One character would match nearly everything, so shorter queries return nothing.
  if (runeCount(q) < 2) return {};
  const FindMatcher m(q);
  const int tz = a.profile.tz;
  std::vector<FindHit> hits;
  // Returns whether the record matched, which the deadline loop needs; the other callers ignore
  // it.
  auto add = [&](const std::vector<std::string_view>& fields, FindHit h) {
    const auto [score, ok] = m.match(fields);
    if (!ok) return false;
    h.score = score;
    hits.push_back(std::move(h));
    return true;
  };

  for (const CrewMember& c : crewOf(a).crew) {
    // The rank may be blank, which leaves a leading " · " before the documents; trimDots removes
    // it. The certificates below rely on the same trimming when a number or expiry is missing.
    std::string sub = c.rank;
    if (const std::string d = docNames(c); !d.empty()) sub += " · " + d;
    add({c.family, c.given, c.rank, c.nationality, c.docNo, c.seamanBook, c.coc},
        {.type = "crew",
         .id = c.id,
         .title = std::string(trimSpace(toUpper(c.family) + " " + std::string(trimSpace(c.given)))),
         .sub = trimDots(sub),
         .href = "#/crew?id=" + c.id});
  }
  for (const Cert& c : crewOf(a).certs)
    add({c.name, c.number, c.issuer}, {.type = "cert",
                                       .id = c.id,
                                       .title = c.name,
                                       .sub = trimDots(c.number + " · " + c.expires),
                                       .href = "#/certs?id=" + c.id});

  // Mails already listed through their deadline are remembered so that they do not appear twice.
  // This loop must therefore run before the mails. A mail whose task is closed or did not match
  // can still be listed as mail.
  std::set<std::string> taskMails;
  for (const Task& t : taskList(a)) {
    if (t.state != "open" && t.state != "snoozed") continue;
    const std::string& who = t.senderName.empty() ? t.senderAddr : t.senderName;
    const std::string sub = t.due ? shortWhen(*t.due, tz, false) + " · " + who : who;
    if (add({t.subject, t.senderName, t.senderAddr, t.phrase},
            {.type = "deadline",
             .id = t.key,
             .title = t.subject.empty() ? t.phrase : t.subject,
             .sub = sub,
             .href = "#/deadlines?task=" + t.key}))
      taskMails.insert(t.itemId);
  }
  auto mail = [&](const MailItem& it) {
    if (taskMails.contains(it.id)) return;
    const std::string& who = it.senderName.empty() ? it.senderAddr : it.senderName;
    add({it.subject, it.senderName, it.senderAddr},
        {.type = "mail",
         .id = it.id,
         .title = !it.subject.empty() ? it.subject : who,
         .sub = shortWhen(it.received, tz, false) + " · " + who,
         .href = "#/translate?id=" + it.id});
  };
  for (const MailItem& it : mailOf(a).cache.inbox) mail(it);
  for (const MailItem& it : mailOf(a).files) mail(it);

  std::vector<std::string> portsSeen;
  // Runs from the last stored call to the first, so the last call of each port links to the port
  // call page and its earlier calls link to their own SOF. Ports are noted before matching, which
  // keeps the links the same whatever the query. Names differing only in case are one port.
  for (auto it = reportsOf(a).ports.rbegin(); it != reportsOf(a).ports.rend(); ++it) {
    const PortCall& p = *it;
    const bool first = std::none_of(portsSeen.begin(), portsSeen.end(),
                                    [&](const std::string& s) { return equalFold(s, p.port); });
    if (first) portsSeen.push_back(p.port);
    std::string sub = p.status;
    // The arrival time is shown in the port's own zone, unlike the other times here, which use the
    // ship's.
    if (p.eta) sub += " · ETA " + shortWhen(*p.eta, p.tz, false) + " LT";
    add({p.port, p.notes}, {.type = "port",
                            .id = p.id,
                            .title = p.port,
                            .sub = sub,
                            .href = first ? "#/portcall" : "#/sof?pc=" + p.id});
  }
  for (const FindDoc& d : docs)
    add({d.name, d.from},
        {.type = "doc", .id = d.id, .title = d.name, .sub = d.from, .href = "#/docs/doc/" + d.id});
  // Both languages are searched whatever the display language; the title falls back to the other
  // language when the wanted one is empty.
  for (const Template& t : a.templates) {
    const std::string& title = ru ? (t.titleRu.empty() ? t.titleEn : t.titleRu)
                                  : (t.titleEn.empty() ? t.titleRu : t.titleEn);
    add({t.titleEn, t.titleRu, t.text},
        {.type = "reply", .id = t.id, .title = title, .href = "#/replies?tpl=" + t.id});
  }
  // Only the first 200 reports in stored order are looked at, and only by subject, so their text
  // is not searched here.
  for (size_t i = 0; i < reportsOf(a).reports.size() && i < kMaxReports; ++i) {
    const Report& r = reportsOf(a).reports[i];
    add({r.subject}, {.type = "report",
                      .id = r.id,
                      .title = r.subject,
                      .sub = shortWhen(r.when, tz, true),
                      .href = "#/reports/history"});
  }

  // Equal scores keep the order of the sections above: crew, certificates, deadlines, mail, ports,
  // documents, replies, reports.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const FindHit& x, const FindHit& y) { return x.score > y.score; });
  std::map<std::string, size_t> per;
  std::vector<FindHit> out;
  for (FindHit& h : hits) {
    // The count rises before the test, so the ninth hit of a type is the first to go. As the hits
    // are already sorted, the eight kept are the best of that type.
    if (++per[h.type] > kPerType) continue;
    // Cutting happens after matching, so words beyond the visible part can still be found.
    h.title = listCut(h.title);
    h.sub = listCut(h.sub);
    out.push_back(std::move(h));
  }
  return out;
}

}  // namespace brinmar
