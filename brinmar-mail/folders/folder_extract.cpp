/*
 * Reads the text of ship and crew papers with labelled patterns and turns it into a document
 * class, certificate fields, ship particulars or crew document fields. fileClass decides what a
 * text is; extractCert, extractParticulars and extractCrewDoc each read one kind of record from
 * it. Several of them scan the text once with findDates and pass that list to labelDate beside the
 * same text, since the dates carry positions in it. crewDocsFromCols and badTableDates work on
 * table rows whose columns are already mapped to fields. What is not found stays empty, and dates
 * that could not be read are handed back as written.
 */
#include "folders/folder_extract.h"

#include <algorithm>
#include <memory>
#include <set>

#include "core/clock.h"
#include "core/words.h"
#include "platform/text.h"
#include "reports/docdates.h"

namespace brinmar {

// Labels of dates.
const RuleRegex fxExpiry(
    "fxExpiry",
    R"((?i)date\s+of\s+expiry|expiry\s+date|expiration\s+date|date\s+of\s+expiration|valid\s+(?:until|till|thru|through|up\s*to|to)\b|expires?\s+(?:on|at)?|is\s+valid\s+until|will\s+expire\s+on|действител\pL*\s+до|срок\s+действия(?:\s+до)?|годен\s+до)",
    kRE2);
// "issued at ... on" lets a place of up to 40 characters stand between the words, as in "issued at
// Piraeus on", but not a line break.
const RuleRegex fxIssue(
    "fxIssue",
    R"((?i)date\s+of\s+issue|issue\s+date|date\s+issued|issued\s+on|issued\s+at\s+[^\n]{1,40}?\s+on|place\s+and\s+date\s+of\s+issue|дата\s+выдачи)",
    kRE2);
const RuleRegex fxAnniv("fxAnniv", R"((?i)anniversary\s+date|date\s+of\s+anniversary|годовщин\pL*)",
                        kRE2);
const RuleRegex fxDOB("fxDOB", R"((?i)date\s+of\s+birth|birth\s+date|\bDOB\b|дата\s+рождения)",
                      kRE2);
// These matches are the anchors from which extractCert looks for endorsement dates.
const RuleRegex fxSurvey(
    "fxSurvey",
    R"((?i)(?:annual|intermediate|periodical|renewal)\s+(?:survey|verification|inspection)|endorsement\s+for\s+(?:annual|intermediate|periodical))",
    kRE2);
// Numbers (group 1).
const RuleRegex fxCertNo(
    "fxCertNo",
    R"((?i)(?:certificate|cert\.?|document|doc\.?)\s*(?:no\.?|number|nr\.?|№|#)\s*[:.]?\s*([A-Z0-9][A-Z0-9\-/.]{1,24}[A-Z0-9]))",
    kRE2);
// The fallback when no certificate label is found. It wants a non-letter or the start of the text
// before "no", so the end of a longer word does not count, and at least one digit in the number.
const RuleRegex fxNo(
    "fxNo",
    R"((?i)(?:^|[^\pL])(?:no\.?|number|№)\s*[:.]?\s*([A-Z]{0,6}[\-/]?\d[A-Z0-9\-/.]{1,22}[A-Z0-9]))",
    kRE2);
const RuleRegex fxPassportNo(
    "fxPassportNo",
    R"((?i)passport\s*(?:no\.?|number|№)\s*[:.]?\s*([A-Z0-9][A-Z0-9 ]{4,12}[A-Z0-9]))", kRE2);
const RuleRegex fxBookNo(
    "fxBookNo",
    R"((?i)(?:book|cdc|discharge\s+book|identity\s+document)\s*(?:no\.?|number|№)\s*[:.]?\s*([A-Z0-9][A-Z0-9 /-]{3,14}[A-Z0-9]))",
    kRE2);
// One or two capitals and six to eight digits, with no label needed. fileClass takes three such
// hits as a sign of a crew list.
const RuleRegex fxPassNoAny("fxPassNoAny", R"(\b[A-Z]{1,2}\s?\d{6,8}[A-Z]?\b)", kRE2);
// Issuer and status words.
const RuleRegex fxIssuer(
    "fxIssuer",
    R"((?i)(?:issued\s+by|issuing\s+authority|on\s+behalf\s+of(?:\s+the\s+government\s+of)?|under\s+the\s+authority\s+of(?:\s+the\s+government\s+of)?)\s*[:.]?\s*(?:the\s+)?([^\n,;]{3,70}))",
    kRE2);
const RuleRegex fxPermanent("fxPermanent",
                            R"((?i)\bpermanent\b|valid\s+indefinitely|no\s+expiry|бессрочн)", kRE2);
const RuleRegex fxCertWord(
    "fxCertWord",
    R"((?i)\bcertificate\b|\bthis\s+is\s+to\s+certify\b|\bcertify\s+that\b|свидетельство|сертификат)",
    kRE2);
// Ship particulars (group 1). A label may carry its Russian after a "/" ("IMO number / Номер
// ИМО"), as bilingual ship papers print them.
const RuleRegex fxIMO(
    "fxIMO",
    R"((?i)\bIMO\s*(?:no\.?|number|№)?(?:\s*/\s*\p{Cyrillic}[\p{Cyrillic} .]{0,40})?\s*[:.]?\s*(\d{7})\b)",
    kRE2);
const RuleRegex fxCallSign(
    "fxCallSign",
    R"((?i)(?:call\s*sign|distinctive\s+(?:number|letters)(?:\s+or\s+letters)?)(?:\s*/\s*\p{Cyrillic}[\p{Cyrillic} .]{0,40})?\s*[:.]?\s*([A-Z0-9]{3,7})\b)",
    kRE2);
const RuleRegex fxFlag(
    "fxFlag",
    R"((?i)\b(?:flag|port\s+of\s+registry)(?:\s*/\s*\p{Cyrillic}[\p{Cyrillic} .]{0,40})?\s*[:.]?\s*([A-Z][A-Za-z .]{2,30}))",
    kRE2);
// Group 1 takes 3 to 10 characters of digits, blanks, commas and points, so "25,400" and "25 400"
// both fit; cleanVal removes separators left hanging at the end.
const RuleRegex fxGT(
    "fxGT",
    R"((?i)\b(?:gross\s+tonnage|GT)(?:\s*/\s*\p{Cyrillic}[\p{Cyrillic} .]{0,40})?\s*[:.]?\s*([\d][\d ,.]{2,9}))",
    kRE2);
const RuleRegex fxDWT(
    "fxDWT",
    R"((?i)\b(?:deadweight|DWT)\s*(?:\(?\s*(?:summer|mt|t)\s*\)?)?(?:\s*/\s*\p{Cyrillic}[\p{Cyrillic} .]{0,40})?\s*[:.]?\s*([\d][\d ,.]{2,9}))",
    kRE2);
const RuleRegex fxParticulars(
    "fxParticulars",
    R"((?i)(?:ship|vessel)['’`]?s?\s+particulars|principal\s+particulars|q88|questionnaire\s+88)",
    kRE2);
// Crew documents.
const RuleRegex fxMedical(
    "fxMedical",
    R"((?i)medical\s+(?:fitness\s+)?certificate|certificate\s+of\s+medical|medical\s+examination|fit\s+for\s+(?:sea\s+)?(?:duty|service)|медицинск\pL*\s+(?:свидетельств|заключени|сертификат))",
    kRE2);
const RuleRegex fxCoC(
    "fxCoC",
    R"((?i)certificate\s+of\s+competency|\bCoC\b|endorsement\s+attesting|certificate\s+of\s+proficiency|STCW\s+regulation|диплом)",
    kRE2);
const RuleRegex fxSeamanBook(
    "fxSeamanBook",
    R"((?i)seaman'?s?'?\s*(?:'s\s*)?(?:book|record\s+book|discharge)|discharge\s+book|seafarer'?s?\s+identity|seafarers?\s+identity\s+document|\bCDC\b|мореходн\pL*\s+книжк|паспорт\s+моряка)",
    kRE2);
const RuleRegex fxPassport("fxPassport", R"((?i)\bpassport\b|паспорт)", kRE2);
const RuleRegex fxVisa("fxVisa", R"((?i)\bvisa\b|\bC1/D\b|виза)", kRE2);
// First row of a passport's machine-readable zone: group 1 is the issuing state, group 2 the
// names, with "<<" between family and given names.
const RuleRegex fxMRZ1("fxMRZ1", R"(P[A-Z<]([A-Z<]{3})([A-Z<]{2,39}))", kRE2);
// Second row of the zone. extractCrewDoc reads groups 1 (document number), 3 (nationality), 4
// (birth) and 7 (expiry), so a new group placed before them would shift these numbers.
const RuleRegex fxMRZ2("fxMRZ2", R"(([A-Z0-9<]{9})(\d)([A-Z<]{3})(\d{6})(\d)([MFX<])(\d{6})(\d))",
                       kRE2);
const RuleRegex fxSurname(
    "fxSurname",
    R"((?i)(?:surname|family\s+name|last\s+name|фамилия)\s*[:/.]?\s*([A-ZА-ЯЁ][A-Za-zА-Яа-яЁё' -]{1,40}))",
    kRE2);
const RuleRegex fxGiven(
    "fxGiven",
    R"((?i)(?:given\s+names?|first\s+names?|имя)\s*[:/.]?\s*([A-ZА-ЯЁ][A-Za-zА-Яа-яЁё' -]{1,50}))",
    kRE2);
const RuleRegex fxHolder(
    "fxHolder",
    R"((?i)(?:name\s+of\s+(?:the\s+)?(?:holder|seafarer)|holder'?s?\s+name|full\s+name|this\s+is\s+to\s+certify\s+that)\s*[:.]?\s*(?:mr\.?|mrs\.?|ms\.?)?\s*([A-ZА-ЯЁ][A-Za-zА-Яа-яЁё' .-]{3,60}))",
    kRE2);
// Document classes.
const RuleRegex fxForm(
    "fxForm",
    R"((?i)to\s+be\s+(?:completed|filled)|please\s+(?:fill|complete)|kindly\s+(?:fill|complete)|fill\s+in\b|signature\s+of\s+(?:the\s+)?master|master'?s\s+signature|заполн\pL*)",
    kRE2);
const RuleRegex fxInstr(
    "fxInstr",
    R"((?i)port\s+information|pre-?arrival|agency\s+(?:instructions|appointment)|documents\s+required|required\s+documents|please\s+(?:send|provide|forward|advise)|kindly\s+(?:send|provide|forward|advise)|on\s+arrival\s+the\s+following|following\s+documents)",
    kRE2);
const RuleRegex fxCrewList("fxCrewList", R"((?i)crew\s+list|судовая\s+роль|list\s+of\s+crew)",
                           kRE2);

namespace {

// Narrower than fxHolder: "full name" and "this is to certify that" are left out, so these phrases
// alone do not make fileClass take a text for a crew document.
const RuleRegex fxHolderLabel("fxHolderLabel",
                              R"((?i)name\s+of\s+(?:the\s+)?(?:holder|seafarer)|holder'?s?\s+name)",
                              kRE2);
const RuleRegex fxEndorsementWord("fxEndorsementWord", R"((?i)endorsement)", kRE2);
// Group 1 is the day, group 2 a month name, group 3 a month number: "15 March" fills 1 and 2,
// "15.03" fills 1 and 3. The month alternation must bring no capturing group of its own, or these
// numbers shift. The string must stay above fxAnnivDay, as objects of one file are initialised in
// the order of their definition.
const std::string kAnnivDay = R"((?i)^[\s:.]*(\d{1,2})(?:st|nd|rd|th)?(?:[\s.\-/]*()" +
                              fdMonthAlternation() + R"()\.?|[./](\d{1,2})(?:[^\d]|$)))";
const RuleRegex fxAnnivDay("fxAnnivDay", kAnnivDay, kRE2);
const RuleRegex fxNonWord("fxNonWord", R"([^\p{L}\p{N}]+)", kRE2);
// This pattern and the next two are looser than their namesakes above and are used by docTypeOf
// only, which may get no more than a short title.
const RuleRegex fxMedical2("fxMedical2", R"((?i)\bmedical\b|медкомисс|медицин)", kRE2);
const RuleRegex fxCoC2("fxCoC2", R"((?i)\bcompetency\b|\blicen[cs]e\b)", kRE2);
const RuleRegex fxSeamanBook2("fxSeamanBook2", R"((?i)seaman|seafarer'?s?\s+book|\bSID\b)", kRE2);

// The first `n` bytes cut back to a whole UTF-8 character.
std::string_view headBytes(std::string_view s, size_t n) {
  // Besides the shortcut, this makes s[n] in the loop below a valid position.
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// Upper case with every blank removed (for the machine-readable zone).
std::string upperNoBlanks(std::string_view s) {
  std::string u = toUpper(s);
  // Line breaks stay, so a machine-readable row cannot be matched across two lines.
  std::erase(u, ' ');
  return u;
}

// The pieces are views into s and live no longer than it does. An empty text gives one empty line,
// and a final line feed gives an empty last one.
std::vector<std::string_view> lines(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (true) {
    const size_t j = s.find('\n', i);
    out.push_back(s.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return out;
}

std::string trimDots(std::string_view s) {
  while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  return std::string(s);
}

std::string trimChars(std::string_view s, std::string_view chars) {
  const size_t a = s.find_first_not_of(chars);
  // A string made up of the unwanted characters alone comes back empty.
  if (a == std::string_view::npos) return "";
  return std::string(s.substr(a, s.find_last_not_of(chars) - a + 1));
}

bool hasLower(std::string_view s) { return toUpper(s) != s; }

}  // namespace

// Strips punctuation left over from the label, then keeps what stands before a gap of three
// blanks, which parts columns in laid-out text: "PANAMA   Port" gives "PANAMA".
std::string cleanVal(std::string_view s) {
  std::string v = trimChars(s, " :.,;-\t");
  v = std::string(trimSpace(v));
  if (const size_t gap = v.find("   ", 1); gap != std::string::npos) v.resize(gap);
  return std::string(trimSpace(v));
}

// Gives the index of the one crew member whose family name and first given name both stand in the
// text as whole words, or -1. Runs of other characters become one blank and blanks are put at both
// ends, so a search for " LEE " does not hit "SLEEP".
int matchCrewName(std::string_view text, const std::vector<CrewMember>& crew) {
  const std::string search = " " + toUpper(fxNonWord.replaceAll(text, " ")) + " ";
  int found = -1;
  for (size_t i = 0; i < crew.size(); ++i) {
    const std::string fam = toUpper(trimSpace(crew[i].family));
    // Family names of one byte or none are passed over, as they would match too easily.
    if (fam.size() <= 1 || search.find(" " + fam + " ") == std::string::npos) continue;
    const std::vector<std::string> given = wsWords(crew[i].given);
    // A given name that is empty or just "X" is not checked; the family name then decides alone.
    if (!given.empty() && given[0] != "X" && given[0] != "x") {
      if (search.find(" " + toUpper(given[0]) + " ") == std::string::npos) continue;
    }
    // A second match makes the answer ambiguous, so none is given.
    if (found >= 0) return -1;
    found = int(i);
  }
  return found;
}

// Gives an anniversary as a date in the year 2000, since only its day and month matter. 2000 was a
// leap year, so 29 February has a place in it.
std::string annivAfter(std::string_view text) {
  auto m = fxAnniv.find(text);
  if (!m) return "";
  std::string_view rest = text.substr(m->end());
  // Only the rest of the label's line is searched, so a date in the next row is not taken.
  rest = rest.substr(0, rest.find('\n'));
  for (const fDate& d : findDates(rest, ""))
    if (d.Pos < 25 && !d.Bad && !d.ISO.empty()) return "2000" + d.ISO.substr(4);
  auto day = fxAnnivDay.find(rest);
  if (!day) return "";
  const int dd = std::atoi(std::string((*day)[1]).c_str());
  // Group 3 is set when the month was written as a number; otherwise group 2 holds its name.
  const int mm = day->has(3) ? std::atoi(std::string((*day)[3]).c_str()) : fdMonthNumber((*day)[2]);
  return fdISO(2000, mm, dd).value_or("");
}

// Fills one certificate from its text; base is the file name. Each field has its own search, and
// the name goes through three sources until one gives a value.
FCert extractCert(std::string_view text, std::string_view base) {
  FCert c;
  const std::vector<fDate> dates = findDates(text, "");
  c.Name = certTitleOf(text);
  if (c.Name.empty()) {
    for (std::string_view l : lines(text)) {
      l = trimSpace(l);
      // The second source for the name is the first line with a certificate word that has no
      // lower-case letter and at most 90 bytes, which keeps out sentences that merely mention a
      // certificate.
      if (l.size() <= 90 && fxCertWord.search(l) && !hasLower(l)) {
        c.Name = titleWords(l);
        break;
      }
    }
  }
  if (c.Name.empty()) {
    const size_t dot = base.rfind('.');
    // The last source is the file name without its extension. A name whose only dot comes first is
    // kept whole.
    c.Name = std::string(dot != std::string_view::npos && dot > 0 ? base.substr(0, dot) : base);
  }
  if (auto m = fxCertNo.find(text)) {
    c.Number = trimDots((*m)[1]);
  } else {
    for (const Match& n : fxNo.findAll(text)) {
      // Looks at up to 12 bytes before the label, so that "IMO No. 9876543" or a telephone number
      // is not taken for the certificate's number.
      const size_t from = n.pos() >= 12 ? n.pos() - 12 : 0;
      const std::string before = asciiLower(text.substr(from, n.pos() - from));
      bool skip = false;
      for (const char* w : {"imo", "official", "call", "tel", "fax"})
        if (before.find(w) != std::string::npos) skip = true;
      if (!skip) {
        c.Number = trimDots(n[1]);
        break;
      }
    }
  }
  if (auto m = fxIssuer.find(text)) c.Issuer = cleanVal((*m)[1]);
  const LabelDate exp = labelDate(text, dates, fxExpiry, 80);
  c.Expires = exp.iso;
  if (exp.bad) c.Bad.push_back(exp.raw);
  const LabelDate iss = labelDate(text, dates, fxIssue, 80);
  c.Issued = iss.iso;
  if (iss.bad) c.Bad.push_back(iss.raw);
  c.Anniv = annivAfter(text);
  // A date that was found outweighs the words, so this is set only without one.
  c.Permanent = c.Expires.empty() && fxPermanent.search(text);

  // Seeded with the empty string and the two main dates, so neither expiry nor issue shows up as
  // an endorsement, and a repeated date is taken once.
  std::set<std::string> seen = {"", c.Expires, c.Issued};
  size_t from = 0;
  // Survey words before the first "endorsement" are ignored. Without that word from stays 0 and
  // each survey label counts.
  if (auto e = fxEndorsementWord.find(text)) from = e->pos();
  const std::vector<Match> surveys = fxSurvey.findAll(text);
  for (size_t i = 0; i < surveys.size(); ++i) {
    if (surveys[i].pos() < from) continue;
    const size_t start = surveys[i].end();
    // A label owns the dates in the 160 bytes behind it or up to the next label, whichever is
    // nearer: if it ends at 500 and the next starts at 560, positions 500 to 559 are its own.
    size_t end = start + 160;
    if (i + 1 < surveys.size()) end = std::min(end, surveys[i + 1].pos());
    // The insert must stay last in the condition. Run earlier, it would mark a date outside this
    // window as seen and hide it from the label it belongs to.
    for (const fDate& d : dates)
      if (!d.Bad && !d.ISO.empty() && size_t(d.Pos) >= start && size_t(d.Pos) < end &&
          seen.insert(d.ISO).second)
        c.Endorsed.push_back(d.ISO);
  }
  // Dates written year first sort by time when sorted as text.
  std::sort(c.Endorsed.begin(), c.Endorsed.end());
  return c;
}

// Takes the first match of each label; a label that is not found leaves no key, so a caller can
// tell it is missing.
std::map<std::string, std::string> extractParticulars(std::string_view text) {
  std::map<std::string, std::string> out;
  const std::pair<const char*, const Regex*> t[] = {{"imo", &fxIMO},
                                                    {"callSign", &fxCallSign},
                                                    {"flag", &fxFlag},
                                                    {"gt", &fxGT},
                                                    {"dwt", &fxDWT}};
  for (const auto& [key, re] : t)
    if (auto m = re->find(text)) out[key] = cleanVal((*m)[1]);
  return out;
}

// Wider than the personal flag of fileClass: a birth date label is enough without a date, and so
// are words for a seaman's book or a medical paper.
bool looksPersonal(std::string_view text) {
  return fxMRZ2.search(upperNoBlanks(text)) || fxDOB.search(text) || fxPassportNo.search(text) ||
         fxSeamanBook.search(text) || fxMedical.search(text);
}

// The tests run from the most telling sign to the weakest and the first that holds decides, so
// their order is part of the result. The second value returned says whether the text holds
// personal data.
FileClass fileClass(std::string_view text, int blanks, const std::vector<CrewMember>& crew) {
  const std::string_view t = headBytes(text, 60000);
  const std::vector<fDate> dates = findDates(t, "");
  // Needs a date that goes with the label, so an unfilled "Date of birth" on a form does not
  // count.
  const bool dob = !labelDate(t, dates, fxDOB, 40).iso.empty();
  const bool mrz = fxMRZ2.search(upperNoBlanks(t));
  const bool named = fxSurname.search(t) || fxHolderLabel.search(t);
  const bool crewHit = matchCrewName(t, crew) >= 0;
  const bool passNo = fxPassportNo.search(t);
  const bool personal = mrz || dob || crewHit || passNo;
  const bool docWord =
      fxMedical.search(t) || fxSeamanBook.search(t) || fxCoC.search(t) || fxPassport.search(t);
  // Comes before the machine-readable test, so a list that also contains such a row is still a
  // crew list.
  if (fxCrewList.search(t) && fxPassNoAny.findAll(t, 3).size() >= 3) return {"crewlist", true};
  if (mrz) return {"crewdoc", true};
  if (docWord && (dob || named || crewHit || passNo)) return {"crewdoc", true};
  // Four blank places make a form on their own; two or three need wording such as "please
  // complete" as well.
  if (blanks > 3 || (fxForm.search(t) && blanks > 1)) return {"form", personal};
  const bool instr = fxInstr.search(t), expiry = fxExpiry.search(t);
  // A request text with an expiry label or certificate number is not settled here. It goes on to
  // the particulars and certificate tests and comes back to instructions only if those fail.
  if (instr && !expiry && !fxCertNo.search(t)) return {"instructions", personal};
  if (fxParticulars.search(t)) return {"particulars", personal};
  const bool certWord = fxCertWord.search(t);
  if (!certTitleOf(t).empty() && (certWord || expiry)) return {"cert", personal};
  // Particulars without a heading are known by three labelled values together; one alone also
  // appears on certificates.
  if (fxIMO.search(t) && fxGT.search(t) && fxCallSign.search(t)) return {"particulars", personal};
  if (instr) return {"instructions", personal};
  if (certWord && expiry) return {"cert", personal};
  return {"unknown", personal};
}

// The order settles texts that fit several kinds. "паспорт моряка" also contains the word for
// passport, so the seaman's book has to be tested first, and a visa that mentions a passport stays
// a visa.
std::string docTypeOf(std::string_view text) {
  if (fxMedical.search(text) || fxMedical2.search(text)) return "medical";
  if (fxVisa.search(text)) return "visa";
  if (fxCoC.search(text) || fxCoC2.search(text)) return "coc";
  if (fxSeamanBook.search(text) || fxSeamanBook2.search(text)) return "seamanBook";
  if (fxPassport.search(text)) return "passport";
  return "other";
}

// Reads six digits as year, month and day. The two-digit year is moved by a century where needed:
// a birth cannot lie after the current year, so 2068 becomes 1968, and an expiry is taken to be in
// 2000 or later, so 1975 becomes 2075.
std::optional<std::string> mrzDate(std::string_view s, bool birth) {
  if (s.size() != 6) return std::nullopt;
  const auto num = [&](size_t at) {
    const char a = s[at], b = s[at + 1];
    // Anything but two digits gives 0, which is no valid month or day.
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    return (a - '0') * 10 + (b - '0');
  };
  if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return std::nullopt;
  int year = fdYear(s.substr(0, 2));
  if (birth) {
    if (year > now().civil().year) year -= 100;
  } else if (year < 2000) {
    year += 100;
  }
  return fdISO(year, num(2), num(4));
}

// Reads a crew document from the strongest source down: the machine-readable rows first, then
// labels for what is still empty. A match with the crew list then replaces the names and adds id
// and rank.
FCrewDoc extractCrewDoc(std::string_view text, const std::vector<CrewMember>& crew) {
  FCrewDoc d;
  const std::vector<fDate> dates = findDates(text, "");
  d.Doc = docTypeOf(text);
  const std::string up = toUpper(text);
  for (std::string_view raw : lines(up)) {
    // Visas, medical papers and certificates of competency skip the machine-readable search and go
    // straight to the labels.
    if (d.Doc != "passport" && d.Doc != "seamanBook" && d.Doc != "other") break;
    std::string line(trimSpace(raw));
    // Text taken from a scan or a PDF may have blanks between the characters, which would break
    // the fixed widths of the patterns.
    std::erase(line, ' ');
    if (line.size() < 30) continue;
    if (line[0] == 'P' && line.find("<<") != std::string::npos && d.Family.empty()) {
      auto m = fxMRZ1.find(line);
      if (!m || m->pos() != 0) continue;
      const std::string_view field = (*m)[2];
      // In "P<UTOSMITH<<JOHN<PAUL<<<" the field is "SMITH<<JOHN<PAUL<<<": the part before the
      // first "<<" is the family name, and in the rest each "<" becomes a blank, leaving "JOHN
      // PAUL".
      const size_t cut = field.find("<<");
      std::string fam = trimChars(field.substr(0, cut), "<");
      std::replace(fam.begin(), fam.end(), '<', ' ');
      std::string giv(cut == std::string_view::npos ? std::string_view{} : field.substr(cut + 2));
      std::replace(giv.begin(), giv.end(), '<', ' ');
      d.Family = titleWords(fam);
      d.Given = titleWords(trimSpace(giv));
      continue;
    }
    // Once a second row has given an expiry date, later lines cannot overwrite it.
    if (!d.Expiry.empty()) continue;
    auto m = fxMRZ2.find(line);
    if (!m) continue;
    std::string_view num = (*m)[1];
    while (!num.empty() && num.back() == '<') num.remove_suffix(1);
    d.Number = std::string(num);
    d.Nationality = trimChars((*m)[3], "<");
    d.DOB = mrzDate((*m)[4], true).value_or("");
    d.Expiry = mrzDate((*m)[7], false).value_or("");
    // Such a row is proof enough for a text with no telling words; a seaman's book keeps its own
    // type.
    if (d.Doc == "other") d.Doc = "passport";
  }
  if (d.Family.empty()) {
    if (auto m = fxSurname.find(text)) d.Family = cleanVal((*m)[1]);
    if (auto m = fxGiven.find(text)) d.Given = cleanVal((*m)[1]);
  }
  if (d.Family.empty())
    if (auto m = fxHolder.find(text)) d.Person = cleanVal((*m)[1]);
  if (const int i = matchCrewName(text, crew); i >= 0) {
    // The crew list's spelling replaces what was read, so documents of one person carry the same
    // name.
    d.CrewID = crew[size_t(i)].id;
    d.Family = crew[size_t(i)].family;
    d.Given = crew[size_t(i)].given;
    d.Rank = crew[size_t(i)].rank;
  }
  // A name read from a holder label is kept here even when the crew list gave the name parts.
  if (d.Person.empty()) d.Person = std::string(trimSpace(d.Given + " " + d.Family));
  if (d.Number.empty()) {
    const Regex& re = d.Doc == "passport"     ? static_cast<const Regex&>(fxPassportNo)
                      : d.Doc == "seamanBook" ? static_cast<const Regex&>(fxBookNo)
                                              : static_cast<const Regex&>(fxCertNo);
    if (auto m = re.find(text))
      d.Number = std::string(trimSpace((*m)[1]));
    else if (auto n = fxNo.find(text))
      d.Number = std::string(trimSpace((*n)[1]));
  }
  // A date from the machine-readable row is kept, and the printed label is not read at all in that
  // case.
  if (d.Expiry.empty()) {
    const LabelDate e = labelDate(text, dates, fxExpiry, 80);
    d.Expiry = e.iso;
    if (e.bad) d.Bad.push_back(e.raw);
  }
  const LabelDate iss = labelDate(text, dates, fxIssue, 80);
  d.Issued = iss.iso;
  if (iss.bad) d.Bad.push_back(iss.raw);
  if (d.DOB.empty()) d.DOB = labelDate(text, dates, fxDOB, 60).iso;
  static const std::map<std::string, std::string, std::less<>> titles = {
      {"medical", "Medical certificate"},
      {"visa", "Visa"},
      {"coc", "Certificate of Competency"},
      {"seamanBook", "Seaman's book"},
      {"passport", "Passport"},
      {"other", "Crew document"}};
  // at() throws on an unknown key, so a new return value of docTypeOf needs an entry in this map.
  d.Title = titles.at(d.Doc);
  return d;
}

// Makes one record per row that names a person. Without a person column the result is empty; order
// is passed on to the date parsers.
std::vector<FCrewDoc> crewDocsFromCols(const std::vector<SrcCol>& cols,
                                       const std::vector<std::vector<std::string>>& rows,
                                       std::string_view order) {
  const bool hasPerson =
      std::any_of(cols.begin(), cols.end(), [](const SrcCol& c) { return c.field == "person"; });
  const bool hasExpiry =
      std::any_of(cols.begin(), cols.end(), [](const SrcCol& c) { return c.field == "expiry"; });
  std::vector<FCrewDoc> out;
  if (!hasPerson) return out;
  for (const auto& row : rows) {
    FCrewDoc d;
    d.Person = colCell(cols, row, "person");
    if (d.Person.empty()) continue;
    d.Rank = colCell(cols, row, "rank");
    d.Title = colCell(cols, row, "doc");
    d.Number = colCell(cols, row, "number");
    d.Doc = docTypeOf(d.Title);
    // Tries the plain date parser, then the expiry parser, and reports the cell as bad only if
    // both fail and the first one marked it so. An empty cell changes nothing.
    const auto readDate = [&](const std::string& cell, std::string& into) {
      if (cell.empty()) return;
      const DocDate dd = parseDocDate(cell, order);
      if (dd.ok) {
        into = dd.iso;
      } else if (const ExpiryRead r = parseExpiry(cell, order); r.state == "date") {
        into = r.iso;
      } else if (dd.bad) {
        d.Bad.push_back(cell);
      }
    };
    const std::string exp = colCell(cols, row, "expiry");
    bool goOn = true;
    if (hasExpiry) {
      const ExpiryRead r = parseExpiry(exp, order);
      if (r.state == "empty")
        d.NoDate = true, goOn = false;
      else if (r.state == "unlimited")
        d.Permanent = true, goOn = false;
      else if (r.state == "unparsed")
        d.NoDate = true;
    }
    if (goOn) readDate(exp, d.Expiry);
    readDate(colCell(cols, row, "issued"), d.Issued);
    if (!d.Expiry.empty()) d.NoDate = false;
    const std::vector<std::string> w = wsWords(d.Person);
    // A name of one word stays in Person alone, with family and given name left empty.
    if (w.size() > 1) {
      // Capitals in the first word but not in the last mean the family name comes first: "IVANOV
      // Petr" gives the family name "IVANOV". Otherwise the last word is taken, so "Petr Ivanov"
      // gives "Ivanov".
      if (toUpper(w.front()) == w.front() && toUpper(w.back()) != w.back()) {
        d.Family = w.front();
        d.Given = joined(std::vector<std::string>(w.begin() + 1, w.end()), " ");
      } else {
        d.Family = w.back();
        d.Given = joined(std::vector<std::string>(w.begin(), w.end() - 1), " ");
      }
    }
    out.push_back(std::move(d));
  }
  return out;
}

// Collects the cells of the kind's date columns that look like dates but cannot be read, trimmed
// and ordered by field, then by row.
std::vector<std::string> badTableDates(std::string_view kind, const std::vector<SrcCol>& cols,
                                       const std::vector<std::vector<std::string>>& rows,
                                       std::string_view order) {
  std::vector<std::string> out;
  for (const std::string& f : srcDateFields(kind)) {
    // cols.size() stands for "not found"; the loop stops at the first column mapped to the field.
    size_t col = cols.size();
    for (size_t i = 0; i < cols.size() && col == cols.size(); ++i)
      if (cols[i].field == f) col = i;
    if (col == cols.size()) continue;
    for (const auto& row : rows) {
      // Rows may be shorter than the header, so a missing cell is passed over.
      if (col >= row.size()) continue;
      const DocDate d = parseDocDate(row[col], order);
      if (!d.ok && d.bad) out.emplace_back(trimSpace(row[col]));
    }
  }
  return out;
}

}  // namespace brinmar
