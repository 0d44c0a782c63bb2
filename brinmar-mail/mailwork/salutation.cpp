// The name after "Dear " in a reply: the sender's signed first name, else the display
// name's, else a formal address.

#include <set>

#include "mailwork/deadline.h"
#include "mailwork/mailwork.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {

namespace {

// Picks the salutation from three sources in order: the lines under the last sign-off of the
// sender's own text, the display name, then signs of an authority in name, address or text end.
// Quoted history is cut off before the body is looked at, so a correspondent's older signature
// does not count. The signature and the display name go through the same name test, which answers
// an empty string for no name, and each empty answer hands over to the next source. Nothing is
// kept between calls; the lists and patterns are constants.
const std::set<std::string, std::less<>> nameParticles = {"de", "van", "von", "der", "den",
                                                          "da", "di",  "del", "dos", "das",
                                                          "le", "la",  "bin", "ben", "al"};

// Lower-case words that are no part of a person's name. One of them anywhere rules out the whole
// text: "Blue Sea Agency" has the shape of a name but gives none.
const std::set<std::string, std::less<>> orgWords = [] {
  std::set<std::string, std::less<>> s;
  const std::string_view words =
      "management manning agencies agency agent agents shipping ship ships maritime marine ltd "
      "limited pte inc llc gmbh co company corp corporation group lines line logistics services "
      "service solutions department dept office team desk operations ops accounts accounting "
      "finance chartering technical crewing crew hseq hse qhse safety fleet it support helpdesk "
      "port authority clearance harbour harbor customs immigration vetting fuels fuel bunkers "
      "bunker oil petroleum trading terminal terminals stevedores insurance club p&i surveyors "
      "survey registry administration ministry coast guard pilots pilotage traffic control centre "
      "center noreply no-reply info admin master captain vessel mv mt";
  size_t i = 0;
  while (i < words.size()) {
    size_t j = words.find(' ', i);
    // The last word has no space after it: j becomes the size, and i then passes the end and stops
    // the loop.
    if (j == std::string_view::npos) j = words.size();
    s.emplace(words.substr(i, j - i));
    i = j + 1;
  }
  return s;
}();

const Regex reQuoteHdr(
    R"((?im)^\s*(-{2,}\s*(original message|исходное сообщение|forwarded message|пересылаемое сообщение|ursprüngliche nachricht)\s*-{2,}|_{8,}\s*$|on .{4,80} wrote:\s*$|.{2,60} написал\(а\):\s*$))",
    kRE2);
const Regex reFromSent(
    R"((?im)^\s*(from|от|de)\s*:\s*.+\n(.*\n){0,3}?\s*(sent|date|отправлено|дата|envoyé)\s*:)",
    kRE2);
// The sign-off must fill its line, so "Noted, thanks." is ordinary text.
const Regex reSalutSignOff(
    R"((?im)^\s*(best regards|kind regards|warm regards|regards|br|b\.r\.|thanks and regards|thank you and regards|yours faithfully|yours sincerely|sincerely yours|sincerely|yours truly|cheers|thanks|thank you|с уважением|спасибо)[\s,.!]*$)",
    kRE2);
// Only the title ignores case; the next word must start with a capital, so "captain said" is no
// signature.
const Regex reCaptLine(R"(^(?i:capt\.?|captain)\s+\p{Lu})", kRE2);
const Regex reAuthority(
    R"((?i)\b(authority|clearance|customs|immigration|harbou?r master|port state|coast ?guard|ministry|administration|registry|mpa|vts|quarantine|health office)\b|\.gov\b|\.gov\.)",
    kRE2);

// The second test leaves out digits and scripts without case, which upper-casing does not change
// either.
bool isUpperRune(char32_t c) {
  const std::string s = fromRunes(std::u32string(1, c));
  return toUpper(s) == s && toLower(s) != s;
}

// Cuts whole characters, as « and » take more than one byte. The result is a view into `s` and
// must not outlive it.
std::string_view trimChars(std::string_view s, std::u32string_view cut) {
  std::u32string r = toRunes(s);
  size_t b = 0, e = r.size();
  while (b < e && cut.find(r[b]) != std::u32string_view::npos) b++;
  while (e > b && cut.find(r[e - 1]) != std::u32string_view::npos) e--;
  // Back to byte offsets of the original text.
  size_t from = fromRunes(r.substr(0, b)).size();
  size_t len = fromRunes(r.substr(b, e - b)).size();
  return s.substr(from, len);
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0, start = std::string_view::npos;
  while (i < s.size()) {
    // nextRune moves i past the character, so the word's start or end is taken before it.
    const size_t at = i;
    const char32_t c = nextRune(s, i);
    if (isUnicodeSpace(c)) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

// A full stop or comma fails the letter test, so neither "J. Smith" nor "Smith, John" gives a
// name.
bool namePart(std::string_view w) {
  const std::u32string r = toRunes(w);
  if (r.size() < 2 || !isUpperRune(r[0])) return false;
  if (orgWords.contains(toLower(trimChars(w, U".,")))) return false;
  for (size_t i = 1; i < r.size(); i++)
    if (!isLetter(r[i]) && r[i] != U'-' && r[i] != U'\'') return false;
  return true;
}

bool isUpperWord(std::string_view w) {
  return toUpper(w) == w && toLower(w) != w && runeCount(w) > 1;
}

std::string titleWord(std::string_view w) {
  const std::string low = toLower(w);
  size_t i = 0;
  // Puts i after the first character, however many bytes it has.
  nextRune(low, i);
  return toUpper(low.substr(0, i)) + low.substr(i);
}

std::string personName(std::string_view text) {
  std::string_view s = trimChars(trimSpace(text), U"\"'«»,.");
  for (size_t i = 1; i < s.size(); i++)
    if (std::string_view("<(|/").find(s[i]) != std::string_view::npos) {
      s = trimSpace(s.substr(0, i));
      break;
    }
  const auto w = words(s);
  // One word alone could be anything, so "Olga" gives no name.
  if (w.size() < 2 || w.size() > 4) return {};
  for (size_t i = 0; i < w.size(); i++) {
    // Particles pass only between the first and last word: in "Jan van der Berg" just "Jan" and
    // "Berg" are tested.
    if (i > 0 && i + 1 < w.size() && nameParticles.contains(w[i])) continue;
    if (!namePart(w[i])) return {};
  }
  // A first word in capitals before a mixed-case one is taken as the surname: "LINDQVIST Olga"
  // gives "Olga".
  if (isUpperWord(w[0]) && !isUpperWord(w[1])) return std::string(w[1]);
  if (isUpperWord(w[0])) return titleWord(w[0]);
  return std::string(w[0]);
}

std::string ownText(std::string_view body) {
  std::string s(body);
  // Each pass removes one \r, so the loop ends, and "\r\r\n" also comes down to "\n".
  for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.erase(p, 1);
  if (auto m = reQuoteHdr.find(s)) s.resize(m->pos());
  if (auto m = reFromSent.find(s)) s.resize(m->pos());
  return s;
}

std::string signatureName(std::string_view body) {
  const std::string own = ownText(body);
  const auto all = reSalutSignOff.findAll(own);
  if (all.empty()) return {};
  const std::string_view rest = std::string_view(own).substr(all.back().end());
  size_t i = 0;
  // Blank lines count towards the six, not towards the three. The first line is what is left of
  // the sign-off's own line, mostly empty.
  for (int lines = 0, examined = 0; lines < 6 && examined < 3 && i <= rest.size(); lines++) {
    const size_t nl = rest.find('\n', i);
    const std::string_view line =
        trimSpace(rest.substr(i, nl == std::string_view::npos ? std::string_view::npos : nl - i));
    i = nl == std::string_view::npos ? rest.size() + 1 : nl + 1;
    if (line.empty()) continue;
    // Must come before personName, which refuses "captain" as a word of orgWords.
    if (reCaptLine.search(line)) return "Captain";
    // personName drops what follows a slash, so the whole line is checked for digits and marks:
    // "Olga Lindqvist / +7 900" is a contact line and is passed over.
    if (std::string n = personName(line);
        !n.empty() && line.find_first_of("@:+0123456789") == std::string_view::npos)
      return n;
    examined++;
  }
  return {};
}

std::string sigTail(std::string_view text) {
  const auto all = reSalutSignOff.findAll(text);
  if (!all.empty()) {
    std::string_view t = text.substr(all.back().end());
    if (t.size() > 200) {
      // If a two-byte letter lies at bytes 199 and 200, the cut moves back to 199.
      size_t cut = 200;
      while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) cut--;
      t = t.substr(0, cut);  // whole characters only
    }
    return std::string(t);
  }
  const std::string_view t = trimSpace(text);
  std::vector<std::string_view> lines;
  size_t i = 0;
  while (true) {
    const size_t nl = t.find('\n', i);
    lines.push_back(t.substr(i, nl == std::string_view::npos ? std::string_view::npos : nl - i));
    if (nl == std::string_view::npos) break;
    i = nl + 1;
  }
  std::string out;
  // The space keeps the last word of one line apart from the first of the next, for the word
  // boundaries in reAuthority.
  for (size_t k = lines.size() > 2 ? lines.size() - 2 : 0; k < lines.size(); k++)
    out += (out.empty() ? "" : " ") + std::string(lines[k]);
  return out;
}

}  // namespace

std::string salutationName(std::string_view senderName, std::string_view senderAddr,
                           std::string_view body) {
  if (std::string n = signatureName(body); !n.empty()) return n;
  if (std::string n = personName(senderName); !n.empty()) return n;
  if (reAuthority.search(senderName) || reAuthority.search(senderAddr)) return "Sir or Madam";
  // Only the end of the text is searched, so an authority mentioned earlier in a longer mail does
  // not change the address.
  if (reAuthority.search(sigTail(ownText(body)))) return "Sir or Madam";
  return "Sirs";
}

}  // namespace brinmar
