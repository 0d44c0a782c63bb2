/*
 * Finds deadlines, waiting periods, port-call events and urgency words in a mail and makes at most
 * one task of them. taskBaseOf does the work that depends on the mail alone: it drops bulk mail,
 * cleans the body, extracts scored hits from subject and body and cuts snippets. taskFrom then
 * settles the due times for a zone and an ETA and picks the best hit, so one base can serve
 * several zones and ETAs. Hits hold byte offsets into the very text they were read from, so that
 * text must not change between extraction and snippet.
 */
#include "mailwork/deadline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "bridge/eml_write.h"
#include "core/addrs.h"
#include "mailwork/mailwork.h"
#include "platform/text.h"

namespace brinmar {

namespace {

using namespace std::chrono_literals;

// A text shorter than the prefix is compared whole and simply differs; substr from 0 cannot throw.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// An index past the end is no digit, which lets callers look ahead without a length check.
bool isDigitAt(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// Reads the leading digits and stops at the first other character; no digits give 0. The check on
// v ends the loop long before an int could overflow, as v stays below 1,000,010.
int toInt(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    if (v > 100000) break;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// ---- body cleaning and bulk mail ----

namespace {

const RuleRegex reQuoteHdr(
    "reQuoteHdr",
    R"((?im)^\s*(-{2,}\s*(original message|исходное сообщение|forwarded message|пересылаемое сообщение|ursprüngliche nachricht)\s*-{2,}|_{8,}\s*$|on .{4,80} wrote:\s*$|.{2,60} написал\(а\):\s*$))",
    kRE2);
// A "From:" line counts as a mail header only with a "Sent:" or "Date:" line close below it, so a
// lone "From:" in the writer's own text does not cut the mail.
const RuleRegex reFromSent(
    "reFromSent",
    R"((?im)^\s*(from|от|de)\s*:\s*.+\n(.*\n){0,3}?\s*(sent|date|отправлено|дата|envoyé)\s*:)",
    kRE2);
// The signature mark: a line of two dashes and nothing else but blanks.
const RuleRegex reSigDash("reSigDash", R"((?m)^--\s*$)", kRE2);
const RuleRegex reFooterLine(
    "reFooterLine",
    R"((?im)^.*(please consider the environment|think before you print|scanned (by|for viruses)|sent from my (iphone|ipad|android|mobile)).*$)",
    kRE2);
// One of these phrases also occurs in honest business text, so cleanBody asks for a second sign
// before it drops a paragraph.
const RuleRegex reDisclaimer(
    "reDisclaimer",
    R"((?i)(confidential|privileged|intended (solely |only )?for|received (this|it) in error|notify the sender|конфиденциальн|получили (это|данное) (письмо|сообщение) по ошибке))",
    kRE2);
// The whole part before the @ must fit: "news@" is bulk, "newsdesk@" is not.
const RuleRegex reBulkAddr(
    "reBulkAddr",
    R"((?i)^(no-?reply|do-?not-?reply|donotreply|newsletter|news|marketing|mailer-daemon|postmaster|bounce[s]?|notifications?|offers|promo|info-?mail)@)",
    kRE2);
const RuleRegex reAutoSubj(
    "reAutoSubj",
    R"((?i)^\s*(automatic reply|auto(matic)?[- ]?reply|autoreply|out of (the )?office|undeliverable|undelivered|delivery status notification|delivery has failed|mail delivery (failed|subsystem)|returned mail|read:|прочитано:|автоматический ответ|автоответ|не доставлено|недоставленное))",
    kRE2);
const RuleRegex reUnsub(
    "reUnsub",
    R"((?i)(unsubscribe|отписаться|view (this email|it) in (your|a) browser|manage (your )?(email )?preferences|you are receiving this (email|newsletter)))",
    kRE2);

// Cuts `text` at the first match of `re`, or with `fwd` and a short own text above it,
// removes only the match.
void cutAt(std::string& text, const Regex& re, bool fwd) {
  auto m = re.find(text);
  if (!m) return;
  const std::string_view before = std::string_view(text).substr(0, m->pos());
  // Under 60 bytes above the header, as in "Please see below.", the forwarded text is the real
  // message and stays. With more text of the sender's own, everything from the header down goes.
  if (fwd && trimSpace(before).size() < 60)
    text.erase(m->pos(), m->end() - m->pos());
  else
    text.resize(m->pos());
}

// The pieces are views into `s`, which must outlive them. Empty pieces are kept, and an empty `s`
// gives one empty piece.
std::vector<std::string_view> splitOn(std::string_view s, std::string_view sep) {
  std::vector<std::string_view> out;
  size_t last = 0;
  for (size_t at; (at = s.find(sep, last)) != std::string_view::npos; last = at + sep.size())
    out.push_back(s.substr(last, at - last));
  out.push_back(s.substr(last));
  return out;
}

}  // namespace

// The steps build on each other: line ends are unified first because the later patterns and splits
// know "\n" alone, quoted mail and signature are cut next, then quoted lines, footer lines and
// disclaimer paragraphs are taken from what is left.
std::string cleanBody(std::string_view body, bool keepForwarded) {
  std::string text;
  text.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    // Both "\r\n" and a lone "\r" become one "\n"; two would look like a paragraph break.
    if (body[i] == '\r') {
      text += '\n';
      if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
    } else {
      text += body[i];
    }
  }
  cutAt(text, reQuoteHdr, keepForwarded);
  cutAt(text, reFromSent, keepForwarded);
  if (auto m = reSigDash.find(text)) text.resize(m->pos());

  std::string kept;
  kept.reserve(text.size());
  bool first = true;
  for (std::string_view line : splitOn(text, "\n")) {
    if (startsWith(trimSpace(line), ">")) continue;
    // The break goes before each kept line but the first, so "a", "> b", "c" gives "a\nc". A flag
    // is used because the first kept line may itself be empty.
    if (!first) kept += '\n';
    kept.append(line);
    first = false;
  }
  kept = reFooterLine.replaceAll(kept, "");

  std::string out;
  first = true;
  for (std::string_view para : splitOn(kept, "\n\n")) {
    // Two disclaimer phrases drop the paragraph; a single one does so only if it also speaks of
    // e-mail. "This crew data is confidential" stays, "This email is confidential" goes.
    const size_t hits = reDisclaimer.findAll(para, 2).size();
    if (hits >= 2) continue;
    if (hits == 1) {
      const std::string low = toLower(para);
      if (low.find("e-mail") != std::string::npos || low.find("email") != std::string::npos)
        continue;
    }
    if (!first) out += "\n\n";
    out.append(para);
    first = false;
  }
  return std::string(trimSpace(out));
}

// One sign is enough. The body is searched as it came, before cleanBody.
bool isBulk(const MailItem& m) {
  return m.bulk || reBulkAddr.search(trimSpace(m.senderAddr)) || reAutoSubj.search(m.subject) ||
         reUnsub.search(m.body);
}

// ---- date and time phrases ----

namespace {

// Keyed by the three letters the date patterns capture. std::less<> allows a lookup by
// string_view.
const std::map<std::string, int, std::less<>> enMonths = {
    {"jan", 1}, {"feb", 2}, {"mar", 3}, {"apr", 4},  {"may", 5},  {"jun", 6},
    {"jul", 7}, {"aug", 8}, {"sep", 9}, {"oct", 10}, {"nov", 11}, {"dec", 12}};
// Stems, to cover the case endings. "ма" is four bytes long and would fit March as well as May, so
// readDate settles those two by whole words and skips the stem.
const std::vector<std::pair<std::string_view, int>> ruMonths = {
    {"январ", 1}, {"феврал", 2}, {"март", 3},    {"апрел", 4},   {"ма", 5},     {"июн", 6},
    {"июл", 7},   {"август", 8}, {"сентябр", 9}, {"октябр", 10}, {"ноябр", 11}, {"декабр", 12}};
// Sunday is 0, the count that resolve uses with Civil's weekday.
const std::vector<std::pair<std::string_view, int>> weekdays = {
    {"mon", 1},     {"tue", 2},    {"wed", 3},         {"thu", 4},       {"fri", 5},
    {"sat", 6},     {"sun", 0},    {"понедельник", 1}, {"вторник", 2},   {"сред", 3},
    {"четверг", 4}, {"пятниц", 5}, {"суббот", 6},      {"воскресень", 0}};
const std::map<std::string, double, std::less<>> withinWords = {
    {"one", 1},          {"a", 1},
    {"an", 1},           {"two", 2},
    {"three", 3},        {"four", 4},
    {"six", 6},          {"twelve", 12},
    {"twenty-four", 24}, {"twenty four", 24},
    {"forty-eight", 48}, {"forty eight", 48},
    {"seventy-two", 72}, {"seventy two", 72}};

// Filler between the parts of a date phrase. From here to reAfterNum the patterns have no case
// flag and expect lower-cased text; those that start with ^ are tried at the reading position.
const RuleRegex reSkip("reSkip", R"(^(?:\s|,|/|\bon\b|\bat\b|\bthe\b|\bof\b|\bin\b|\bв\b)+)",
                       kRE2Word);
const RuleRegex reISO("reISO", R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})\b)", kRE2Word);
const RuleRegex reDMon(
    "reDMon",
    R"(^([0-9]{1,2})(?:st|nd|rd|th)?(?:\s*(?:of\s+)?|-|/)(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?(?:(?:\s+|-|/|,\s*)((?:19|20)[0-9][0-9]|[0-9][0-9])\b)?)",
    kRE2Word);
const RuleRegex reMonD(
    "reMonD",
    R"(^(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?\s+([0-9]{1,2})(?:st|nd|rd|th)?\b(?:,?\s*((?:19|20)[0-9][0-9])\b)?)",
    kRE2Word);
const RuleRegex reRuDate(
    "reRuDate",
    R"(^(\d{1,2})\s+(январ[яь]|феврал[яь]|марта?|апрел[яь]|ма[яй]|июн[яь]|июл[яь]|августа?|сентябр[яь]|октябр[яь]|ноябр[яь]|декабр[яь])(?:\s+(\d{4})(?:\s*г\.?)?)?)",
    kRE2);
// The day comes first: "08.05.2026" is 8 May.
const RuleRegex reNumDM("reNumDM", R"(^(\d{1,2})[./](\d{1,2})(?:[./](\d{4}|\d{2}))?)", kRE2);
const RuleRegex reRelDay(
    "reRelDay",
    R"(^(the day after tomorrow|today|tonight|tomorrow|tmrw|tmr|послезавтра|сегодня|завтра)\b)",
    kRE2Word);
const RuleRegex reWDay(
    "reWDay",
    R"(^(?:this\s+|next\s+|coming\s+)?(mon|tue|wed|thu|fri|sat|sun)[a-z]*\b|^(?:в\s+)?(понедельник|вторник|сред[уа]|четверг|пятниц[уа]|суббот[уа]|воскресенье))",
    kRE2Word);
const RuleRegex reEOD(
    "reEOD",
    R"(^(?:the\s+)?(end of (?:the |today'?s? )?(?:day|business(?: day)?|week)|eod|cob|close of business|конца (?:рабочего )?дня|конца недели))",
    kRE2);
const RuleRegex reHM(
    "reHM", R"(^([01]?[0-9]|2[0-3])[:.]([0-5][0-9])(?:\s*(?:hrs|hours|hr|h|ч\.?|час(?:ов|а)?)\b)?)",
    kRE2Word);
const RuleRegex reAmPm("reAmPm", R"(^(1[0-2]|0?[1-9])(?::([0-5]\d))?\s*(am|pm|a\.m\.|p\.m\.))",
                       kRE2);
const RuleRegex reNoon("reNoon", R"(^(noon|midday|midnight|полудня|полдня|полуночи))", kRE2);
const RuleRegex reHHMM("reHHMM", R"(^([01][0-9]|2[0-3])([0-5][0-9])(?:\s*(hrs|hours|hr|h)\b)?)",
                       kRE2Word);
const RuleRegex reZone(
    "reZone",
    R"(^(lt|local time|local|ship'?s time|smt|utc|gmt|zulu|z|мск|лт|по судовому времени|судового времени|по местному времени|местного времени|по гринвичу)\b)",
    kRE2Word);
// Units that make a four-digit number an amount: "1200 mt" is cargo, not noon.
const RuleRegex reUnit(
    "reUnit",
    R"(^\s*(mt|mts|t|tons?|tonnes?|m3|cbm|kg|nm|nms|miles?|kn|kts|knots|usd|us\$|\$|eur|rpm|kw|bbls?|ltrs?|l|liters?|litres?|%|pcs|units|rob|years?|yrs|m|cm|mm|ft|feet|days?|cases?|teu|psi|bar|deg|°)\b)",
    kRE2Word);
// What may follow a bare four-digit number for it to pass as a time, as in "by 1800 please".
const RuleRegex reAfterNum(
    "reAfterNum",
    R"(^\s*([,.;!)\n]|$|and\b|please\b|pls\b|tomorrow\b|today\b|on\b|at\b|lt\b|utc\b|hrs\b))",
    kRE2Word);

std::string_view ltrimBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// Noon UTC of day/month in `year` minus `ref`, in days.
double daysFrom(int year, int month, int day, const Time& ref) {
  const Time noon = Time::fromCivil(year, month, day, 12);
  // The difference is counted in microseconds, 86,400 million to the day.
  return double(noon.sub(ref).count()) / 86'400e6;
}

// One pass's date forms (step 2); the end of what was read, or 0 when nothing was.
size_t readDate(DtParts& p, std::string_view rest, const Time& ref) {
  const int refYear = ref.civil().year;
  // A year of 0 means that none was written; DtParts::resolve picks it then.
  auto setDate = [&p](int y, int mo, int d) {
    p.Y = y;
    p.M = mo;
    p.D = d;
    p.hasDate = true;
  };
  bool tryForms = true;
  if (auto m = reISO.find(rest)) {
    const int y = toInt((*m)[1]), mo = toInt((*m)[2]), d = toInt((*m)[3]);
    if (d >= 1 && d <= 31 && mo >= 1 && mo <= 12) {
      setDate(y, mo, d);
      return m->end();
    }
    // Shaped like an ISO date but impossible, as "2026-13-01": the other calendar forms must not
    // pick a date out of it.
    tryForms = false;
  }
  if (tryForms) {
    if (auto m = reDMon.find(rest)) {
      // The lookup needs no check, as the pattern admits just the twelve keys of the map.
      const int d = toInt((*m)[1]), mo = enMonths.find((*m)[2])->second;
      if (d >= 1 && d <= 31) {
        size_t end = m->end();
        int y = 0;
        if (m->has(3)) {
          int v = toInt((*m)[3]);
          if (v < 100) v += 2000;
          // A number too far from the mail's year is taken for a clock time. In a mail of 2026, "8
          // may 2000" first reads 2000 as the year; the end then moves back behind "may", and the
          // next pass reads 20:00.
          if (v >= refYear - 1 && v <= refYear + 2) {
            y = v;
          } else {
            end = m->groups[3].pos;
            // Steps back over the separators too, but not into the month's name.
            while (end > m->groups[2].pos + m->groups[2].len &&
                   std::string_view(" \t\n\f\r,-/").find(rest[end - 1]) != std::string_view::npos)
              --end;
          }
        }
        setDate(y, mo, d);
        return end;
      }
    }
    if (auto m = reMonD.find(rest)) {
      // A bare "may" can be the verb, so its day must follow after exactly one character: "may 8"
      // is a date, while two blanks between them are not accepted.
      const bool bareMay =
          (*m)[1] == "may" && !(rest.size() > 3 && rest[3] >= 'a' && rest[3] <= 'z');
      if (!bareMay || isDigitAt(rest, 4)) {
        const int d = toInt((*m)[2]);
        if (d >= 1 && d <= 31) {
          setDate(m->has(3) ? toInt((*m)[3]) : 0, enMonths.find((*m)[1])->second, d);
          return m->end();
        }
      }
    }
    if (auto m = reRuDate.find(rest)) {
      const std::string_view mon = (*m)[2];
      int mo = 0;
      // May and March share their first letters, so they are compared as whole words before the
      // stems are tried.
      if (mon == "мая" || mon == "май") {
        mo = 5;
      } else if (mon == "март" || mon == "марта") {
        mo = 3;
      } else {
        for (const auto& [stem, v] : ruMonths)
          if (stem.size() >= 5 && startsWith(mon, stem)) {
            mo = v;
            break;
          }
      }
      const int d = toInt((*m)[1]);
      if (d >= 1 && d <= 31 && mo >= 1) {
        setDate(m->has(3) ? toInt((*m)[3]) : 0, mo, d);
        return m->end();
      }
    }
    // A further digit means a longer number: "1.125" would otherwise read as 1 December.
    if (auto m = reNumDM.find(rest); m && !isDigitAt(rest, m->end())) {
      const int d = toInt((*m)[1]), mo = toInt((*m)[2]);
      if (d >= 1 && d <= 31 && mo >= 1 && mo <= 12) {
        if (m->has(3)) {
          int y = toInt((*m)[3]);
          if (y < 100) y += 2000;
          setDate(y, mo, d);
          return m->end();
        }
        // Without a year, "08.05" may also be the time 08:05. It is a date only with a two-digit
        // month and a day from 10 days before to 120 days after the mail; otherwise readTime gets
        // its turn.
        if ((*m)[2].size() == 2) {
          double days = daysFrom(refYear, mo, d, ref);
          // Brings a date across New Year next to the mail: on 20 December "05.01" lies 349 days
          // back in the same year, which becomes 16 days ahead.
          if (days < -200) days += 365;
          if (days > 165) days -= 365;
          if (days > -10 && days < 120) {
            setDate(0, mo, d);
            return m->end();
          }
        }
      }
    }
  }
  if (auto m = reRelDay.find(rest)) {
    const std::string_view w = (*m)[1];
    p.rel = (w == "the day after tomorrow" || w == "послезавтра") ? 2
            : (w == "today" || w == "tonight" || w == "сегодня")  ? 0
                                                                  : 1;
    p.hasRel = true;
    // "Tonight" brings its own hour, 22:00, but a time read earlier wins: "20:00 tonight" stays
    // 20:00.
    if (w == "tonight" && !p.hasTime) {
      p.h = 22;
      p.m = 0;
      p.hasTime = true;
    }
    return m->end();
  }
  if (auto m = reWDay.find(rest)) {
    const std::string_view w = m->has(1) && !(*m)[1].empty() ? (*m)[1] : (*m)[2];
    for (const auto& [key, v] : weekdays)
      if (startsWith(w, key)) {
        p.wd = v;
        p.hasWD = true;
        return m->end();
      }
  }
  // This sets no day, so a later pass can add one: "cob friday" ends up as Friday 17:00.
  if (!p.hasTime)
    if (auto m = reEOD.find(rest)) {
      p.eod = std::string((*m)[1]);
      return m->end();
    }
  return 0;
}

// One pass's time forms (step 3); the end of what was read, or 0.
size_t readTime(DtParts& p, std::string_view rest, bool readBefore) {
  auto set = [&p](int h, int m) {
    p.h = h;
    p.m = m;
    p.hasTime = true;
  };
  // A digit right behind the minutes means that this is some longer number, not a time.
  if (auto m = reHM.find(rest); m && !isDigitAt(rest, m->end())) {
    set(toInt((*m)[1]), toInt((*m)[2]));
    return m->end();
  }
  if (auto m = reAmPm.find(rest)) {
    int h = toInt((*m)[1]);
    const std::string_view ap = (*m)[3];
    // 12 is the odd hour of this clock: 12 pm stays 12 and 12 am becomes 0.
    if ((ap == "pm" || ap == "p.m.") && h < 12) h += 12;
    if ((ap == "am" || ap == "a.m.") && h == 12) h = 0;
    set(h, m->has(2) ? toInt((*m)[2]) : 0);
    return m->end();
  }
  if (auto m = reNoon.find(rest)) {
    const std::string_view w = (*m)[1];
    // Midnight is the last minute of the named day, not its first, so a deadline of "friday
    // midnight" leaves the whole Friday.
    if (w == "midnight" || w == "полуночи")
      set(23, 59);
    else
      set(12, 0);
    return m->end();
  }
  if (auto m = reHHMM.find(rest); m && !isDigitAt(rest, m->end())) {
    const std::string_view tail = rest.substr(m->end());
    const bool strong = m->has(3) || reZone.search(ltrimBlanks(tail)) || startsWith(tail, "z");
    // A unit rules the time out even when a date came before: "8 may 1200 mt" keeps the date
    // alone.
    if (reUnit.search(tail)) return 0;
    // Four bare digits need support: an hour word or zone behind them, something already read in
    // this phrase, or a follower that reAfterNum knows.
    if (strong || p.hasDate || p.hasRel || p.hasWD || readBefore || reAfterNum.search(tail)) {
      set(toInt((*m)[1]), toInt((*m)[2]));
      return m->end();
    }
  }
  return 0;
}

// One pass's zone (step 4); the bytes read from `rest`, or 0.
size_t readZone(DtParts& p, std::string_view rest) {
  const std::string_view t = ltrimBlanks(rest);
  const size_t blanks = rest.size() - t.size();
  if (startsWith(t, "z")) {
    // The "z" must not begin a longer word. Bytes from 0x80 up belong to non-ASCII characters and
    // count as letters here; the length is tested first because t[1] may not exist.
    const bool alone =
        t.size() == 1 || !((t[1] >= 'a' && t[1] <= 'z') || (t[1] >= 'A' && t[1] <= 'Z') ||
                           static_cast<unsigned char>(t[1]) >= 0x80);
    if (alone) {
      p.zone = "utc";
      return blanks + 1;
    }
  }
  if (auto m = reZone.find(t)) {
    const std::string_view w = (*m)[1];
    // Words for UTC give "utc"; the other words the pattern knows all give "lt", which resolve
    // reads in the caller's zone.
    p.zone =
        (w == "z" || w == "gmt" || w == "utc" || w == "zulu" || w == "по гринвичу") ? "utc" : "lt";
    return blanks + m->end();
  }
  return 0;
}

}  // namespace

// Reads one part per pass, in whatever order the parts come: "8 may 1800 lt" takes the date, then
// the time, then the zone, and the fourth pass finds nothing and stops. `low` must be lower-cased.
// Filler after the last part is not counted in the end.
DtRead parseDT(std::string_view low, size_t pos, const Time& ref) {
  DtRead r;
  DtParts& p = r.parts;
  bool readAny = false;
  size_t end = pos;
  for (int pass = 0; pass < 5 && pos <= low.size(); ++pass) {
    size_t a = pos;
    if (auto m = reSkip.find(low.substr(pos))) {
      // Filler may run over a line break but not over a blank line: the next paragraph is no part
      // of the phrase.
      if ((*m)[0].find("\n\n") != std::string_view::npos) break;
      a += m->end();
    }
    const std::string_view rest = low.substr(a);
    size_t got = 0;
    if (!p.hasDate && !p.hasRel && !p.hasWD) got = readDate(p, rest, ref);
    if (got == 0 && !p.hasTime) got = readTime(p, rest, readAny);
    // A zone makes sense only behind a time or date; "local" on its own is just a word.
    if (got == 0 && p.zone.empty() && (p.hasTime || p.hasDate)) got = readZone(p, rest);
    if (got == 0) break;
    readAny = true;
    pos = end = a + got;
  }
  r.end = end;
  r.found = readAny && (p.hasDate || p.hasTime || p.hasRel || p.hasWD || !p.eod.empty());
  return r;
}

// Turns the parts into a UTC time, counted from `ref`; the second value says that only a day was
// given. Without a zone in the phrase the caller's offset applies, and without that one UTC.
std::pair<Time, bool> DtParts::resolve(const Time& ref, std::optional<int> zoneMin) const {
  const int zone = this->zone == "utc" ? 0 : zoneMin.value_or(0);
  // "Today" is the day in the phrase's zone: at 20:00 UTC on 8 May, an offset of 480 minutes makes
  // it 9 May.
  const Time r = ref.in(zone);
  const Civil rc = r.civil();
  int y = rc.year, mo = rc.month, d = rc.day;
  if (!hasDate) {
    // A weekday means its next occurrence, today included: from a Friday (5), Monday (1) is (1 - 5
    // + 7) % 7 = 3 days on. The day may run past the month's end and goes to Time::fromCivil like
    // that.
    if (hasRel)
      d += rel;
    else if (hasWD)
      d += (wd - rc.weekday + 7) % 7;
  } else {
    mo = M;
    d = D;
    y = Y;
    // No year written: the date goes to next year when more than 120 days back, and to last year
    // when more than 240 days ahead. On 20 December "5 jan" is the coming January; on 10 January
    // "28 dec" is the past December.
    if (Y == 0) {
      y = rc.year;
      const Time noon = Time::fromCivil(y, M, D, 12, 0, 0, 0, zone);
      if (noon < r.add(-2880h))
        y++;
      else if (noon > r.add(5760h))
        y--;
    }
  }
  // A day without a time runs to its last minute.
  int hh = 23, mm = 59;
  bool dateOnly = false;
  if (hasTime) {
    hh = h;
    // The end of the week is Friday 17:00, whatever day was read besides: from Wednesday (3) two
    // days on, from Saturday (6) six.
    mm = m;
  } else if (eod.find("week") != std::string::npos || eod.find("недел") != std::string::npos) {
    y = rc.year;
    mo = rc.month;
    d = rc.day + (5 - rc.weekday + 7) % 7;
    hh = 17;
    mm = 0;
  } else if (eod == "cob" || eod.find("business") != std::string::npos ||
             eod.find("рабочего") != std::string::npos) {
    hh = 17;
    mm = 0;
  } else {
    dateOnly = true;
  }
  Time due = Time::fromCivil(y, mo, d, hh, mm, 0, 0, zone);
  // A time alone that had passed by more than 30 minutes means tomorrow. In a mail of 10:00, "by
  // 0900" is the next morning, while "by 0945" stays today.
  if (hasTime && !hasDate && !hasRel && !hasWD && due < ref.add(-30min)) due = due.add(24h);
  return {due.toUTC(), dateOnly};
}

// ---- the extractor ----

const RuleRegex reNoAction(
    "reNoAction",
    R"((?i)\bno (further )?(action|reply|response|need to (reply|respond|confirm))( is)?( required| needed| necessary)?\b|\bfor (your )?information only\b|\bответ не требуется\b|\bне требует ответа\b|\bдля информации\b)",
    kRE2Word);
// Polite openers that ask for nothing; isRequest takes them out before it looks for request words.
const RuleRegex rePleaseNote(
    "rePleaseNote",
    R"((?i)\b(please|pls|plse|kindly)\s+(note|find|see|be (informed|advised|noted)|do not hesitate|don'?t hesitate|ignore|disregard)\b)",
    kRE2Word);
const RuleRegex reRequest(
    "reRequest",
    R"((?i)\b(please|pls|plse|kindly|appreciate if you (?:could|can|would)|request you to|you are requested to)\s+(?:[0-9A-Za-z_]+\s+){0,2}?(confirm|acknowledge|ack|advise|revert|reply|respond|send|provide|submit|forward|arrange|inform|update|return|sign|fill|complete|prepare|check|comment)\b|\b(confirm receipt|awaiting your (?:kind )?(?:reply|confirmation|feedback|comments|response)|your (?:urgent |prompt )?(?:reply|confirmation) is (?:required|needed|appreciated))\b|(прошу|просьба|просим|пожалуйста)\s+(?:\p{L}+\s+){0,2}?(подтвердить|подтвердите|сообщить|сообщите|прислать|пришлите|направить|направьте|ответить|ответьте|предоставить|предоставьте|выслать|вышлите|заполнить|подписать)|(ждём|ждем|ожидаем)\s+(ответа|подтверждения|информации))",
    kRE2Word);
// The sender tells what they will do themselves, which is no task for the reader unless the
// sentence also asks for something.
const RuleRegex reWeWill(
    "reWeWill",
    R"((?i)\b(we|i)\s*('ll|’ll| will| shall| would| are going to| am going to| can| hope to| plan to)\b|(^|[^\p{L}])(мы|я)\s+(\p{L}+\s+)?(сообщим|направим|вышлем|пришл[её]м|ответим|будем|постараемся|проинформируем))",
    kRE2Word);
const RuleRegex reExpected(
    "reExpected",
    R"((?i)\b(expected|expect|prospects?|estimated|etb|etd|scheduled|planned|tentative(ly)?|forecast|anticipated)\b|(ожидается|ориентировочно|планируется))",
    kRE2Word);
// Takes a whole run such as "RE: FW[2]: " at once. It stands outside the unnamed namespace because
// normSubj uses it too.
const RuleRegex reSubjPfx("reSubjPfx",
                          R"((?i)^\s*((re|fw|fwd|aw|wg|тема|ответ|пересл)\s*(\[\d+\])?\s*:\s*)+)",
                          kRE2);
// Looks at the first prefix alone: "RE: FW: x" is a reply, not a forward.
const RuleRegex reFwdSubj("reFwdSubj", R"((?i)^\s*(fw|fwd|wg)\s*:)", kRE2);

namespace {

// Wording that states a deadline outright. The pattern also eats a colon and blanks, so the match
// ends where the date should begin.
const RuleRegex reDue(
    "reDue",
    R"((?i)\b(no later than|not later than|nlt|latest by|at the latest by|on or before|deadline(?:\s+(?:is|date|for\s+[0-9A-Za-z_]+(?:\s+[0-9A-Za-z_]+)?\s+is))?|due(?:\s+(?:date|by|on))?|cut[- ]?off(?:\s+time)?(?:\s+is)?)\s*:?\s*)",
    kRE2Word);
// Weak wording: "by" and "before" have many other uses, so accept asks for more evidence.
const RuleRegex reBy("reBy", R"((?i)\b(by|before|prior to|until)\s+)", kRE2Word);
// The first group takes the character before the word, in place of a word boundary; the phrase
// itself starts at group 2.
const RuleRegex reRuBy(
    "reRuBy", R"((?i)(^|[^\p{L}])(не позднее|не позже|крайний срок\s*:?|срок\s*:|до|к)\s+)", kRE2);
const RuleRegex reWithin(
    "reWithin",
    R"((?i)\bwithin\s+(?:the\s+next\s+|next\s+)?([0-9]{1,3}|one|two|three|four|six|twelve|twenty[- ]four|forty[- ]eight|seventy[- ]two|a|an)\s*(hours?|hrs?|h|days?|working days?|business days?)\b|(^|[^\p{L}])в течение\s+(?:([0-9]{1,3})\s*)?(час(?:а|ов)?|ч\.?|суток|сут\.?|дн(?:я|ей)|дней|дня))",
    kRE2Word);
const RuleRegex reNBefore(
    "reNBefore",
    R"((?i)\b([0-9]{1,3})\s*(hours?|hrs?|h|days?)\s+(before|prior to|prior|ahead of)\s+(?:the\s+|vessel'?s?\s+|ship'?s?\s+)*(arrival|berthing|eta)\b)",
    kRE2Word);
const RuleRegex reEvent(
    "reEvent",
    R"((?i)\b(before|prior to|prior|ahead of|upon|latest (?:on|upon|before)|not later than|no later than|nlt)\s+(?:the\s+|your\s+|vessel'?s?\s+|ship'?s?\s+|our\s+)*(arrival|berthing|berth|departure|sailing|eosp|eta|nor tendering|commencement of (?:loading|discharg(?:e|ing)|cargo operations?)|loading|discharging|pilot boarding|anchoring)\b|(^|[^\p{L}])(до|перед|к)\s+(приход(?:ом|а|у)|прибыти(?:я|ем|ю)|швартовк(?:и|ой|е)|постановк(?:и|ой) к причалу|отход(?:а|ом|у)|выход(?:а|ом)|начал(?:а|у) (?:погрузки|выгрузки|грузовых операций)))",
    kRE2Word);
const RuleRegex reAsap(
    "reAsap",
    R"((?i)\b(asap|a\.s\.a\.p\.?|as soon as possible|at your earliest (?:convenience|opportunity)|at the earliest|immediately|without delay|right away)\b|(как можно скорее|в кратчайший срок|в кратчайшие сроки|незамедлительно|немедленно))",
    kRE2Word);
const RuleRegex reNotUrgent(
    "reNotUrgent",
    R"((?i)\bnot\s+(so\s+|very\s+|that\s+)?urgent\b|\bno rush\b|\bне срочно\b|\bнесрочно\b)",
    kRE2Word);
const RuleRegex reUrgent(
    "reUrgent",
    R"((?i)\b(urgent(?:ly)?|urgt|most urgent|top priority)\b|(срочно|срочн(?:ый|ая|ое|ые)))",
    kRE2Word);
const RuleRegex reReqWord(
    "reReqWord",
    R"((?i)\b(please|pls|plse|kindly|request(ed)?|required|requires|must|need|needs|needed|should|shall|has to|have to|is to be|are to be|ensure|make sure|remind(er)?|appreciate|deadline|asap|urgent(ly)?|action)\b|(прошу|просьба|просим|пожалуйста|необходимо|нужно|требуется|обязательно|должн|следует|обеспечьте|не забудьте|напоминаем|срочно|просил))",
    kRE2Word);
// Bound to the start of the sentence, where a command puts its verb.
const RuleRegex reImperative(
    "reImperative",
    R"((?i)^(send|submit|provide|forward|complete|arrange|confirm|ensure|prepare|advise|report|update|fill|return|sign|check|inform|revert|reply|acknowledge|make|keep|pass|deliver|upload|отправьте|направьте|пришлите|подтвердите|сообщите|предоставьте|подготовьте|вышлите|заполните)\b)",
    kRE2Word);
const RuleRegex reVerb(
    "reVerb", R"((?i)\b(is|are|was|were|will|enters?|comes?|takes?|has|have)\b|(был|будет))",
    kRE2Word);

// The steps between kinds are at least 10, more than the 5 added for a subject hit. So the subject
// wins within a kind, but a "due" in the body (100) still beats a "within" in the subject (95).
int kindScore(std::string_view kind) {
  if (kind == "due") return 100;
  if (kind == "within") return 90;
  if (kind == "event") return 80;
  if (kind == "asap") return 70;
  if (kind == "urgent") return 60;
  return 40;
}

bool isBoundary(std::string_view t, size_t i) {
  const char c = t[i];
  if (c == '\n' || c == '!' || c == ';' || c == '?') return true;
  if (c != '.') return false;
  // A dot inside a word or number, as in "18.00", ends no sentence.
  if (i + 1 < t.size() && t[i + 1] != ' ' && t[i + 1] != '\n') return false;
  // Nor does a dot between digits with a blank behind it, as in "08. 05. 2026".
  return !(i > 0 && isDigitAt(t, i - 1) && isDigitAt(t, i + 2));
}

// Counts the starts of words, so leading, trailing and doubled blanks add nothing.
size_t wordCount(std::string_view s) {
  size_t n = 0;
  bool in = false;
  for (size_t i = 0; i < s.size();) {
    const char32_t c = nextRune(s, i);
    const bool sp = isUnicodeSpace(c);
    if (!sp && !in) n++;
    in = !sp;
  }
  return n;
}

// Runs the patterns over the lower-cased text and gathers the hits that pass accept. `low` must be
// declared before `sents`, whose initializer reads it. The phrases are cut from `text` at offsets
// found in `low`, so both need the same byte positions.
struct Extractor {
  std::string_view text;
  std::string low;
  Sentences sents{low};
  Time ref;
  bool noAction = false;
  std::vector<Hit> hits;

  // What the acceptance test reads of one sentence, worked out once per sentence.
  struct Facts {
    bool req, imp, weWill, expected, shortLine;
  };
  std::map<std::pair<size_t, size_t>, Facts> facts;

  // Keyed by the sentence's span, so several hits in one sentence share one run of the patterns.
  // The reference stays valid because std::map does not move its entries.
  const Facts& factsOf(size_t st, size_t en) {
    const auto span = sents.span(st, en);
    auto it = facts.find(span);
    if (it != facts.end()) return it->second;
    const std::string_view s =
        trimSpace(std::string_view(low).substr(span.first, span.second - span.first));
    const Facts f{.req = isRequest(s),
                  .imp = isImperative(s),
                  .weWill = reWeWill.search(s),
                  .expected = reExpected.search(s),
                  .shortLine = wordCount(s) <= 8 && !reVerb.search(s)};
    return facts.emplace(span, f).first->second;
  }

  // Decides whether a match asks something of the reader. "We will send it by friday" fails, as do
  // forecasts without a request. Strong deadline words pass unless the mail says that no action is
  // needed. Weak ones need a request or a command, or a short line without a verb, such as "Crew
  // list by 1800".
  bool accept(size_t st, size_t en, bool strong, std::string_view kind) {
    const Facts& f = factsOf(st, en);
    if (f.weWill && !f.req) return false;
    if (kind != "due" && kind != "within" && kind != "event") return true;
    if (f.expected && !f.req && !f.imp) return false;
    if (strong) return !noAction || f.req;
    if (f.req || f.imp) return true;
    if (noAction) return false;
    return f.shortLine;
  }

  // The returned reference is for filling in the rest at once; the next add may move the vector's
  // elements. Closing punctuation is cut from the phrase only, while start and end keep the full
  // match.
  Hit& add(std::string kind, size_t st, size_t en) {
    Hit h{.kind = std::move(kind), .start = st, .end = en};
    h.score = kindScore(h.kind);
    std::string_view ph = text.substr(st, en - st);
    while (!ph.empty() && std::string_view(" \t,:;.").find(ph.back()) != std::string_view::npos)
      ph.remove_suffix(1);
    h.phrase = std::string(trimSpace(ph));
    hits.push_back(std::move(h));
    return hits.back();
  }

  void deadlines() {
    // The patterns may match the same words twice, "latest by" and its "by" for instance; dedupe
    // settles that at the end.
    for (const Regex* re : {&reDue, &reBy, &reRuBy}) {
      for (const Match& m : re->findAll(low)) {
        const size_t st = re == &reRuBy ? m.groups[2].pos : m.pos();
        size_t at = m.end();
        const std::string_view kw = trimSpace(std::string_view(low).substr(st, at - st));
        const bool strong = re == &reDue || startsWith(kw, "не поз") || startsWith(kw, "крайний") ||
                            startsWith(kw, "срок");
        // After these words the subject matter may come before the date. In "deadline for crew
        // list: 8 may" the reading starts at "for" and moves on word by word until the fourth try
        // finds "8 may".
        const int tries = strong && (startsWith(kw, "deadline") || startsWith(kw, "cut") ||
                                     startsWith(kw, "срок") || startsWith(kw, "крайний"))
                              ? 6
                              : 1;
        std::optional<DtRead> got;
        for (int i = 0; i < tries && at < low.size(); ++i) {
          DtRead r = parseDT(low, at, ref);
          if (r.found) {
            got = std::move(r);
            break;
          }
          const size_t sp = low.find_first_of(" \n", at);
          // The date must stand on the same line as the keyword.
          if (sp == std::string::npos || low[sp] == '\n') break;
          at = sp + 1;
        }
        if (!got || !accept(st, got->end, strong, "due")) continue;
        Hit& h = add("due", st, got->end);
        // Only the parts are stored: the time itself depends on a zone that is not known here, and
        // dueOf works it out later.
        h.from = Hit::From::phrase;
        h.parts = got->parts;
        h.lt = got->parts.zone == "lt";
        h.utc = got->parts.zone == "utc";
      }
    }
  }

  void periods() {
    for (const Match& m : reWithin.findAll(low)) {
      double n = 0;
      std::string_view unit;
      size_t st = m.pos();
      if (m.has(1)) {
        const std::string_view g = m[1];
        if (isDigitAt(g, 0)) {
          n = toInt(g);
        } else {
          std::string w(g);
          // Hyphens become blanks to fit the map's keys: "forty-eight" is looked up as "forty
          // eight". A word not found gives 0 and is skipped below.
          std::replace(w.begin(), w.end(), '-', ' ');
          auto it = withinWords.find(w);
          n = it == withinWords.end() ? 0 : it->second;
        }
        unit = m[2];
      } else {
        // No number means one: "в течение суток" is 24 hours.
        n = m.has(4) ? toInt(m[4]) : 1;
        unit = m[5];
        // The match may begin with the character before the phrase, so the start is moved to the
        // phrase itself.
        st = m.pos() + m[0].find("в течение");
      }
      if (n <= 0) continue;
      const bool days = startsWith(unit, "day") || startsWith(unit, "working") ||
                        startsWith(unit, "business") || startsWith(unit, "дн") ||
                        startsWith(unit, "сут");
      const double hours = days ? n * 24 : n;
      if (!accept(st, m.end(), false, "within")) continue;
      Hit& h = add("within", st, m.end());
      // Counted from the reference time, so neither zone nor ETA matters later: "within two days"
      // is 48 hours after it.
      h.due = ref.add(Micros(int64_t(hours * 3.6e9))).toUTC();
      h.offsetH = hours;
    }
  }

  void events() {
    for (const Match& m : reNBefore.findAll(low)) {
      const double e = toInt(m[1]) * (startsWith(m[2], "d") ? 24 : 1);
      if (!accept(m.pos(), m.end(), false, "event")) continue;
      Hit& h = add("event", m.pos(), m.end());
      h.event = normEvent(m[4]);
      // The hours are kept, not a time: dueOf subtracts them from the ETA once there is one.
      h.offsetH = e;
      if (h.event == "arrival") h.from = Hit::From::eta;
    }
    // Also finds the "before arrival" inside "48 hours before arrival". Both score 80, and dedupe
    // keeps the longer.
    for (const Match& m : reEvent.findAll(low)) {
      const bool en = m.has(2);
      const size_t st = en ? m.pos() : m.groups[4].pos;
      if (!accept(st, m.end(), false, "event")) continue;
      Hit& h = add("event", st, m.end());
      h.event = normEvent(en ? m[2] : m[5]);
      if (h.event == "arrival" || h.event == "berthing") h.from = Hit::From::eta;
    }
  }

  void markers() {
    for (const Match& m : reAsap.findAll(low))
      if (accept(m.pos(), m.end(), false, "asap")) add("asap", m.pos(), m.end());
    // A single "not urgent" or "no rush" silences the urgent words of the whole text.
    if (!reNotUrgent.search(low))
      for (const Match& m : reUrgent.findAll(low))
        if (accept(m.pos(), m.end(), false, "urgent")) add("urgent", m.pos(), m.end());
    for (const Match& m : reRequest.findAll(low))
      if (accept(m.pos(), m.end(), false, "request")) add("request", m.pos(), m.end());
  }
};

}  // namespace

// Beyond kind, phrase and score, a field is written only when it says something; a reader must
// take a missing one as false, empty or zero.
void to_json(Json& j, const Hit& h) {
  j = Json::object();
  j["kind"] = h.kind;
  j["phrase"] = h.phrase;
  if (h.due) j["due"] = *h.due;
  if (h.dateOnly) j["dateOnly"] = true;
  if (!h.event.empty()) j["event"] = h.event;
  if (h.offsetH != 0) j["offsetH"] = h.offsetH;
  if (h.lt) j["lt"] = true;
  if (h.utc) j["utc"] = true;
  j["score"] = h.score;
  if (h.inSubject) j["inSubject"] = true;
}

// noAction has to be set before the searches, since accept reads it. Hits that hang on a zone or
// the ETA come back without a due time; settleHit fills it in.
std::vector<Hit> extractText(std::string_view text, const Time& ref) {
  Extractor x{.text = text, .low = lowerKeep(text), .ref = ref};
  x.noAction = reNoAction.search(x.low);
  x.deadlines();
  x.periods();
  x.events();
  x.markers();
  return dedupe(x.hits);
}

namespace {

// The due time and whole-day mark of a hit read in `zoneMin` against `eta`.
std::pair<std::optional<Time>, bool> dueOf(const Hit& h, const Time& ref,
                                           std::optional<int> zoneMin,
                                           const std::optional<Time>& eta) {
  if (h.from == Hit::From::phrase) return h.parts.resolve(ref, zoneMin);
  if (h.from == Hit::From::eta) {
    // No ETA, no due time; the hit itself remains.
    if (!eta) return {std::nullopt, h.dateOnly};
    // With an ETA of 8 May 12:00 and an offset of 48 hours the due time is 6 May 12:00; an offset
    // of 0 gives the ETA itself.
    return {eta->add(Micros(int64_t(-h.offsetH * 3.6e9))).toUTC(), h.dateOnly};
  }
  return {h.due, h.dateOnly};
}

}  // namespace

// The parts, origin and offset stay untouched, so a hit can be settled again for another zone or
// ETA.
void settleHit(Hit& h, const Time& ref, std::optional<int> zoneMin, const std::optional<Time>& eta) {
  std::tie(h.due, h.dateOnly) = dueOf(h, ref, zoneMin, eta);
}

std::vector<Hit> ExtractText(std::string_view text, const Time& ref, std::optional<int> zoneMin,
                             const std::optional<Time>& eta) {
  std::vector<Hit> hits = extractText(text, ref);
  for (Hit& h : hits) settleHit(h, ref, zoneMin, eta);
  return hits;
}

// Walks outward from the range to the nearest boundaries. An end past the text is clamped, and a
// start behind the end gives an empty view.
std::string_view sentenceAt(std::string_view text, size_t start, size_t end) {
  end = std::min(end, text.size());
  if (start > end) return {};
  while (start > 0 && !isBoundary(text, start - 1)) --start;
  while (end < text.size() && !isBoundary(text, end)) ++end;
  return trimSpace(text.substr(start, end - start));
}

// Notes the boundaries once, so that later lookups need no walk. They come out in rising order,
// which the binary searches in span rely on.
Sentences::Sentences(std::string_view text) : text_(text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (isBoundary(text, i)) bounds_.push_back(i);
}

std::pair<size_t, size_t> Sentences::span(size_t start, size_t end) const {
  end = std::min(end, text_.size());
  if (start > end) return {end, end};
  // The sentence starts one past the last boundary before `start` and ends at the first one from
  // `end` on. With boundaries at 1 and 5, the range 3 to 5 gives the span 2 to 5.
  auto it = std::lower_bound(bounds_.begin(), bounds_.end(), start);
  const size_t s = it == bounds_.begin() ? 0 : *(it - 1) + 1;
  it = std::lower_bound(it, bounds_.end(), end);
  return {s, it == bounds_.end() ? text_.size() : *it};
}

std::string_view Sentences::at(size_t start, size_t end) const {
  const auto [s, e] = span(start, end);
  return trimSpace(text_.substr(s, e - s));
}

bool isRequest(std::string_view sentence) {
  // "Please note the ETA" loses its opener and has no request word left, while "please note you
  // must reply" still has "must".
  return reReqWord.search(rePleaseNote.replaceAll(sentence, " "));
}

// Strips list marks and numbering first, so "1) send the crew list" begins with its verb. The
// bullet takes three bytes in UTF-8.
bool isImperative(std::string_view s) {
  for (;;) {
    if (!s.empty() && std::string_view(" -*0123456789.)\t").find(s[0]) != std::string_view::npos)
      s.remove_prefix(1);
    else if (startsWith(s, "•"))
      s.remove_prefix(3);
    else
      break;
  }
  return reImperative.search(s);
}

// Reduces the wordings of both languages to a few names; whatever fits none of the tests, such as
// loading or discharging, is "cargo".
std::string normEvent(std::string_view word) {
  const std::string w = toLower(word);
  auto begins = [&w](std::initializer_list<std::string_view> ps) {
    return std::any_of(ps.begin(), ps.end(), [&w](std::string_view p) { return startsWith(w, p); });
  };
  if (begins({"arriv", "приход", "прибыт"}) || w == "eosp" || w == "eta" || w == "anchoring" ||
      w == "pilot boarding")
    return "arrival";
  if (begins({"berth", "швартов", "постановк"})) return "berthing";
  if (begins({"depart", "sail", "отход", "выход"})) return "departure";
  if (begins({"nor"})) return "nor";
  return "cargo";
}

// Of overlapping hits the higher score stays, at equal scores the longer one. A winner takes the
// place of the hit it replaces, so the order follows the first finds.
std::vector<Hit> dedupe(const std::vector<Hit>& hits) {
  // The kept hits by start, to find overlaps without walking them all: a hit overlapping
  // [start, end) starts before `end` and at most the longest span before `start`.
  std::vector<Hit> out;
  std::multimap<size_t, size_t> byStart;
  size_t longest = 0;
  for (const Hit& h : hits) {
    // Clamped at 0, as the unsigned subtraction would wrap.
    const size_t from = h.start > longest ? h.start - longest : 0;
    size_t first = out.size();
    for (auto it = byStart.lower_bound(from); it != byStart.end() && it->first < h.end; ++it) {
      const Hit& o = out[it->second];
      // Ranges that only touch do not overlap. Of several overlapped hits the one kept earliest is
      // compared.
      if (o.end > h.start && h.end > o.start) first = std::min(first, it->second);
    }
    longest = std::max(longest, h.end - h.start);
    if (first == out.size()) {
      byStart.emplace(h.start, out.size());
      out.push_back(h);
      continue;
    }
    Hit& o = out[first];
    if (h.score > o.score || (h.score == o.score && h.end - h.start > o.end - o.start)) {
      // The index must follow the new start, or later lookups would search at the old one. This
      // comes before `o` is overwritten, because it needs the old start.
      for (auto it = byStart.lower_bound(o.start); it != byStart.end(); ++it)
        if (it->second == first) {
          byStart.erase(it);
          break;
        }
      byStart.emplace(h.start, first);
      o = h;
    }
  }
  return out;
}

// ---- tasks and snippets ----

bool isPriority(std::string_view addr, const std::optional<std::vector<std::string>>& list) {
  const std::string a = toLower(trimSpace(addr));
  if (a.empty() || !list) return false;
  const std::string dom = domainOf(a);
  for (const std::string& raw : *list) {
    const std::string e = toLower(trimSpace(raw));
    // Skipping empty entries also makes the look at e[0] below valid.
    if (e.empty()) continue;
    if (e == a) return true;
    if (e[0] == '@' && a.ends_with(e)) return true;
    // An entry without @ covers the domain and what lies under it: "x.example" fits mail.x.example
    // but not ax.example. With a leading @ it covers just that one domain.
    if (e.find('@') == std::string::npos &&
        (dom == e || (dom.size() > e.size() && dom.ends_with("." + e))))
      return true;
  }
  return false;
}

namespace {

// Whether two hits of one text get the same due time in every zone against every ETA.
bool sameDue(const Hit& a, const Hit& b) {
  if (a.from != b.from) return false;
  if (a.from == Hit::From::eta) return a.offsetH == b.offsetH;
  if (a.from == Hit::From::fixed) return a.due == b.due && a.dateOnly == b.dateOnly;
  const DtParts &p = a.parts, &q = b.parts;
  return p.Y == q.Y && p.M == q.M && p.D == q.D && p.hasDate == q.hasDate && p.h == q.h &&
         p.m == q.m && p.hasTime == q.hasTime && p.rel == q.rel && p.hasRel == q.hasRel &&
         p.wd == q.wd && p.hasWD == q.hasWD && p.eod == q.eod && p.zone == q.zone;
}

}  // namespace

TaskBase taskBaseOf(const MailItem& m) {
  TaskBase b;
  b.bulk = isBulk(m);
  // Bulk mail carries nothing but the mark, which taskFrom tests before it reads anything else.
  if (b.bulk) return b;
  b.key = "t:" + shortHash(m.id + "|" + m.messageId);
  const std::string_view head = firstRunes(m.subject, kSubjectRead);
  b.subj = std::string(head);
  if (auto p = reSubjPfx.find(b.subj)) b.subj.erase(p->pos(), p->end() - p->pos());
  // Read from `head`, since b.subj has lost its prefixes by now. It decides whether the forwarded
  // text stays in the body.
  const bool fwd = reFwdSubj.search(head);
  const std::string body = cleanBody(m.body, fwd);

  std::vector<Hit> hits = extractText(b.subj, m.received);
  for (Hit& h : hits) {
    h.inSubject = true;
    // Lifts a subject hit over a body hit of the same kind.
    h.score += 5;
  }
  // Hits below this index have offsets into b.subj, the others into the cleaned body.
  b.nSubj = hits.size();
  for (Hit& h : extractText(body, m.received)) hits.push_back(std::move(h));
  int top = 0;
  for (const Hit& h : hits) top = std::max(top, h.score);
  // Only a hit of the top score can be the task's, and of hits whose due times follow alike
  // only the first (a later one never has the earlier due): which depends on the zone and
  // the ETA, so each such first hit keeps its snippet.
  std::vector<const Hit*> firsts;
  b.hits.reserve(hits.size());
  for (size_t i = 0; i < hits.size(); ++i) {
    TaskBase::Item it{.hit = std::move(hits[i])};
    it.low = toLower(it.hit.phrase);
    b.hits.push_back(std::move(it));
  }
  // A loop of its own, because `firsts` points into b.hits, which must not grow any more.
  for (size_t i = 0; i < b.hits.size(); ++i) {
    const Hit& h = b.hits[i].hit;
    if (h.score != top) continue;
    if (std::ranges::any_of(firsts, [&h](const Hit* f) { return sameDue(*f, h); })) continue;
    firsts.push_back(&h);
    if (i >= b.nSubj) b.hits[i].snip = snippetHL(body, long(h.start), long(h.end), 220);
  }
  if (b.hits.empty()) b.plain = snippet(body, 160);
  b.greet = salutationName(m.senderName, m.senderAddr, m.body);
  return b;
}

// Gives no task for bulk mail, nor for mail without hits unless it is unread and from a priority
// sender or marked important. What changes with zone, ETA and sender list is worked out here; the
// base stays as it is.
std::optional<Task> taskFrom(const TaskBase& b, const MailItem& m, int zoneMin,
                             const std::optional<Time>& eta,
                             const std::optional<std::vector<std::string>>& prioritySenders) {
  if (b.bulk) return std::nullopt;
  const bool prio = isPriority(m.senderAddr, prioritySenders);
  Task t{.key = b.key,
         .itemId = m.id,
         .store = m.store,
         .source = m.source,
         .subject = m.subject,
         .senderName = m.senderName,
         .senderAddr = m.senderAddr,
         .received = m.received,
         .unread = m.unread,
         .important = m.importance >= 2,
         .priority = prio,
         .hl = {0, 0},
         .noBody = m.noBody};
  if (b.hits.empty()) {
    if (!m.unread || !(prio || t.important)) return std::nullopt;
    t.kind = prio ? "priority" : "important";
    t.snippet = b.plain;
    return t;
  }
  // The due times in this zone against this ETA; the rest of each hit is the mail's own.
  std::vector<std::optional<Time>> due(b.hits.size());
  std::vector<char> dateOnly(b.hits.size());
  for (size_t i = 0; i < b.hits.size(); ++i) {
    bool whole = false;
    std::tie(due[i], whole) = dueOf(b.hits[i].hit, m.received, zoneMin, eta);
    dateOnly[i] = whole;
  }
  size_t best = 0;
  for (size_t i = 1; i < b.hits.size(); ++i) {
    const Hit &h = b.hits[i].hit, &o = b.hits[best].hit;
    // At equal scores the earlier due time wins and a dated hit beats an undated one; otherwise
    // the first stays. This choice must agree with taskBaseOf, which cut snippets only for hits
    // that can win here.
    if (h.score > o.score || (h.score == o.score && due[i] && (!due[best] || *due[i] < *due[best])))
      best = i;
  }
  const TaskBase::Item& it = b.hits[best];
  const Hit& h = it.hit;
  t.kind = h.kind;
  t.phrase = h.phrase;
  t.inSubject = h.inSubject;
  t.due = due[best];
  t.dateOnly = dateOnly[best];
  t.event = h.event;
  t.offsetH = h.offsetH;
  // Tells that the clock time shown depends on zoneMin: a deadline with a time that was not given
  // in UTC.
  t.ltUsed = h.kind == "due" && !h.utc && !t.dateOnly;
  if (best < b.nSubj) {
    t.snippet = b.subj;
    // The hit counts bytes, the highlight characters: four Cyrillic letters before the phrase are
    // 8 bytes but 4 runes.
    t.hl = {int(runeCount(std::string_view(b.subj).substr(0, h.start))),
            int(runeCount(std::string_view(b.subj).substr(0, h.end)))};
  } else {
    t.snippet = it.snip.text;
    t.hl = {it.snip.hlStart, it.snip.hlEnd};
  }
  // Up to four further phrases, without those that differ from the chosen one in letter case
  // alone.
  for (size_t i = 0; i < b.hits.size() && t.others.size() < 4; ++i)
    if (i != best && b.hits[i].low != it.low) t.others.push_back(b.hits[i].hit.phrase);
  return t;
}

// Both stages in one call, for a single zone and ETA.
std::optional<Task> TaskFor(const MailItem& m, int zoneMin, const std::optional<Time>& eta,
                            const std::optional<std::vector<std::string>>& prioritySenders) {
  return taskFrom(taskBaseOf(m), m, zoneMin, eta, prioritySenders);
}

}  // namespace brinmar
