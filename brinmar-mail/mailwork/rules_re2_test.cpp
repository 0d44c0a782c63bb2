// The mail rules' patterns against RE2 itself, and the rules over a corpus of real and
// generated mail: same matches at the same byte offsets, no crash, positions in range.

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <filesystem>
#include <random>

#include "bridge/eml_read.h"
#include "mailwork/deadline.h"
#include "mailwork/mailsum.h"
#include "mailwork/mailwork.h"
#include "platform/files.h"
#include "platform/text.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// Python's own test mails (Debian libpython3.11-testsuite).
constexpr const char* kPyMail = "/usr/lib/python3.11/test/test_email/data";

// The entries feed the patterns with requests and dates in English and Russian, sign-offs, quoted
// history, certificates and crew lists. Near misses stand among them, such as "not urgent",
// 31.04.2025 or 2024-40-05, and letters such as İ whose lower case can differ in byte length.
// generated() draws by the list's size, so adding or removing an entry changes the generated mails
// throughout.
constexpr const char* kSentences[] = {
    "Please send the crew list no later than 12 May 1400 LT.",
    "Kindly confirm receipt by 0900 UTC tomorrow.",
    "We will send the documents by Friday.",
    "ETA is expected by 12 May.",
    "Reply within 24 hours, not urgent.",
    "Submit the NOR 48 hours before arrival.",
    "Deadline for submission of documents is 15.06.",
    "Cut-off: 2026-03-14 18:00 LT",
    "URGENT!!! ASAP pls advise ETA",
    "Просим направить судовые документы до 12:00 15 марта.",
    "Прошу подтвердить получение в течение 2 суток.",
    "Срочно! Документы до прихода судна. Не срочно.",
    "Ответ не требуется. Для информации.",
    "Сообщите время прибытия к 18:00 по местному времени.",
    "Best regards,\nCapt. Ivan Petrov\nMaster of MV OCEAN STAR",
    "-- \nsent from my iPhone",
    "On Mon, 3 Jun 2024 at 10:12, Ops <ops@x.example> wrote:\n> old",
    "From: Ops\nSent: Monday\nSubject: x",
    "IMO 9074729 / Call sign 9V1234 / т/х Капелла",
    "1. Crew list\n- Ship's stores declaration\n• Passports",
    "Please provide the following documents:",
    "12 may, may be, may 5, 05.06, 5.6, 31.04.2025, 1400z, 12 am, COB Friday",
    "ВАЖНО: до 1 января! İstanbul ǅ ß ﬁ Ω ΣΑΣ",
    "Documents required:\v\nFrom:\vA\nSent:\vB\nBest regards,\v",  // PCRE2's \s takes \v
    // Certificates and crew lists, for the ship folders' date patterns.
    "INTERNATIONAL OIL POLLUTION PREVENTION CERTIFICATE No. IOPP-2024/117\n"
    "Date of issue: 12.05.2024  Date of expiry: 11 May 2029  Annual survey 12/05 ±3 months",
    "This certificate is valid until 31 Dec 2026, subject to surveys. Issued at Piraeus on the "
    "5th day of March 2024. Completion date of the survey: March 5th, 2024",
    "Свидетельство о праве плавания. Выдано 12 МАЯ 2024 г. Действительно до 03.нояб.2029; "
    "срок действия: 1 сентября 2025 — 31 августа 2030",
    "No. Family name Given names Rank Nationality Date of birth Passport Expiry\n"
    "1 NORDBERG Karl Emil Master NOR 05/06/1975 P1234567 01.02.2024-03.04.2025\n"
    "2 IVANOV Pyotr C/O RUS 13/05/1980 7512345678 2031-13-05 12 / 05 / 2024 112.05.2024",
    "Seaman's book SB-778 exp. 29.02.2023; CoC II/2 valid thru Mar 5 24, 5-Mar-24, 05.Mar.2024, "
    "2024-40-05, 00.05.2024, 12.05-2024, 12.05.70, 12.05.69, Sept 9 2025, ДЕКАБРЯ 2027",
    // Ship folder files: certificates, seafarers' documents, crew lists, forms and agents' letters.
    "CARGO SHIP SAFETY RADIO CERTIFICATE\nunder the authority of the Government of the Marshall "
    "Islands by Nordic Register\nCertificate No.: SR-23-0815\nDistinctive number or letters: "
    "Z7UZ3        IMO Number: 9876543\nPort of registry: Majuro        Gross tonnage: 36,412\n"
    "This certificate is valid until 20 JAN 2028. Issued at Piraeus on 20/01/2023\n"
    "ENDORSEMENT FOR PERIODICAL SURVEYS\n1st periodical survey   Date: 12 Feb 2024\n"
    "Anniversary date: 15 March; anniversary date 29.02; DWT (summer): 58,000 t; SafCon, IOPP, "
    "BWM certificate, NLS, ISSC, MLC, IEE, ITC, anti-fouling, continuous synopsis record",
    "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<\nL898902C36UTO7408122F1204159ZE184226B<<<<<10\n"
    "Passport No.: AB 1234567  Seaman's book No. SB 778123  CDC no. 44-A/7  Name of holder: Mr. "
    "John Smith  Surname: Nordberg  Given names: Karl Emil  Date of birth: 05.06.1975  Medical "
    "fitness certificate, fit for sea duty; Certificate of Competency, STCW regulation II/2; "
    "visa C1/D",
    "Фамилия: Иванов  Имя: Пётр  Дата рождения: 12.03.1980  Паспорт моряка № МК 1234567 "
    "действителен до 01.02.2030; мореходная книжка; медицинское заключение; диплом; виза; "
    "Судовая роль; свидетельство бессрочно; годовщина 15 марта; дата выдачи 01.03.2024",
    "CREW LIST / List of crew\n1 NORDBERG Karl Master P1234567\n2 IVANOV Petr C/O AB 7654321\n"
    "PORT INFORMATION - pre-arrival: Please send the following documents 72 hours before ETA; "
    "kindly advise; documents required; to be completed and signed; Master's signature ________; "
    "please fill in; заполнить; Ship's particulars / vessel’s particulars / Q88; permanent, no "
    "expiry, valid indefinitely; issuing authority: Panama Maritime Authority, date of issue 1.1.2024",
};
// Filler between the sentences. Words such as "by", "до", "Friday" and "12" can land side by side
// and form a deadline phrase or half of one.
constexpr const char* kWords[] = {"vessel", "arrival", "cargo",  "port",   "agent", "berth",
                                  "pilot",  "судно",   "причал", "груз",   "агент", "please",
                                  "by",     "до",      "the",    "Friday", "мая",   "12"};

// Builds 60 bodies of 3 to 27 lines, a line being a ready sentence about one time in three and
// otherwise 2 to 11 loose words.
std::vector<std::string> generated() {
  // The fixed seed gives the same mails on every run: the standard lays down the output of
  // mt19937_64, and plain % is used where std::uniform_int_distribution may differ between
  // libraries.
  std::mt19937_64 rng(17);
  auto pick = [&rng](size_t n) { return size_t(rng() % n); };
  std::vector<std::string> out;
  for (int m = 0; m < 60; ++m) {
    std::string b;
    for (int l = 0, n = 3 + int(pick(25)); l < n; ++l) {
      if (pick(3) == 0) {
        b += kSentences[pick(std::size(kSentences))];
      } else {
        for (int w = 0, k = 2 + int(pick(10)); w < k; ++w)
          b += std::string(w ? " " : "") + kWords[pick(std::size(kWords))];
      }
      // About one line in five ends in a blank CRLF line, another fifth in a full stop and the
      // rest in a bare newline, so phrases get split over lines or run on within one.
      b += pick(5) == 0 ? "\r\n\r\n" : pick(4) == 0 ? ". " : "\n";
    }
    out.push_back(std::move(b));
  }
  return out;
}

struct Corpus {
  std::vector<MailItem> mails;
  std::vector<std::string> texts;  // subjects and bodies, valid UTF-8, with lowered copies
};

// Built once on first use and shared by the tests, which only read it.
const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus c;
    std::error_code ec;
    std::vector<fs::path> files;
    // With ec a missing directory gives an empty loop instead of an exception; CorpusIsThere then
    // reports it.
    for (const auto& e : fs::directory_iterator(kPyMail, ec))
      if (e.path().filename().string().starts_with("msg_")) files.push_back(e.path());
    // Directory order is unspecified, so sorting keeps the order of the mails, and with it the
    // first failure reported, the same between runs.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
      auto bytes = readFile(p.string());
      if (!bytes) continue;
      auto m = ParseEML(*bytes);
      if (!m) continue;
      // One fixed time, so that words such as "tomorrow" are read against the same day on every
      // run.
      m->received = *parseRFC3339("2026-03-10T08:00:00Z");
      c.mails.push_back(*m);
    }
    int i = 0;
    // Braced initialisers are evaluated left to right, so .subject already sees the raised i: g0
    // tests 1 % 3 and gets the reply subject, g2 tests 3 % 3 and gets "Отчёт".
    for (std::string& b : generated())
      c.mails.push_back(MailItem{.id = "g" + std::to_string(i++),
                                 .subject = i % 3 ? "RE: FW: Crew list by 12 May" : "Отчёт",
                                 .senderAddr = "ops@halvard.example",
                                 .to = "Ops <ops@halvard.example>; agent@port.example",
                                 .received = *parseRFC3339("2026-03-10T08:00:00Z"),
                                 .body = std::move(b),
                                 .unread = true,
                                 .importance = 2});
    for (const char* t : kSentences) {  // each once as it stands, besides the mails
      c.texts.push_back(t);
      c.texts.push_back(lowerKeep(t));
    }
    for (const MailItem& m : c.mails)
      for (const std::string& t : {m.subject, m.body, cleanBody(m.body, true)}) {
        // Repaired first, since the engines are compared on valid UTF-8 only; broken bytes have
        // their turn in HugeAndBrokenBodies.
        const std::string v = fixUTF8(t);
        c.texts.push_back(v);
        c.texts.push_back(lowerKeep(v));
      }
    return c;
  }();
  return c;
}

TEST(RulesRE2, CorpusIsThere) {
  size_t py = 0;
  // Generated ids begin with "g", which tells the parsed mails apart from them.
  for (const MailItem& m : corpus().mails) py += !m.id.starts_with("g");
  EXPECT_GE(py, 40u) << "Python's email test mails missing under " << kPyMail
                     << " (scripts/install-deps installs libpython3.11-testsuite)";
}

// Every match, left to right, as RE2 finds them (an empty match steps one character on).
std::vector<std::vector<std::pair<long, long>>> re2All(const RE2& re, std::string_view s) {
  std::vector<std::vector<std::pair<long, long>>> out;
  const int n = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> g(static_cast<size_t>(n));
  size_t pos = 0;
  // The whole text is passed with a start position, not a substring, so that \b still sees the
  // character before pos. pos may equal the size, which lets an empty match at the very end be
  // found.
  while (pos <= s.size() && re.Match(re2::StringPiece(s.data(), s.size()), pos, s.size(),
                                     RE2::UNANCHORED, g.data(), n)) {
    std::vector<std::pair<long, long>> m;
    // An unset group has a null data pointer and becomes (-1, 0), which keeps it apart from a
    // group that matched empty text.
    for (const auto& p : g)
      m.emplace_back(p.data() ? long(p.data() - s.data()) : -1, p.data() ? long(p.size()) : 0);
    size_t next = size_t(m[0].first + m[0].second);
    // Without a step an empty match would be found at the same place for ever. Bytes of the form
    // 10xxxxxx continue a character, so from the start of "до" the next position is 2, not 1.
    if (m[0].second == 0) {
      next = size_t(m[0].first) + 1;
      while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) ++next;
    }
    out.push_back(std::move(m));
    pos = next;
  }
  return out;
}

// Brings findAll's result into the shape of re2All, with npos turned into the same (-1, 0), so the
// two can be compared directly.
std::vector<std::vector<std::pair<long, long>>> oursAll(const Regex& re, std::string_view s) {
  std::vector<std::vector<std::pair<long, long>>> out;
  for (const Match& m : re.findAll(s)) {
    std::vector<std::pair<long, long>> v;
    for (const Match::Group& g : m.groups)
      v.emplace_back(g.pos == std::string_view::npos ? -1 : long(g.pos),
                     g.pos == std::string_view::npos ? 0 : long(g.len));
    out.push_back(std::move(v));
  }
  return out;
}

TEST(RulesRE2, AsciiWordPatternsMatchAsRE2) {
  RE2::Options opt;
  opt.set_log_errors(false);
  size_t compared = 0;
  for (const RulePattern& p : rulePatterns()) {
    if (p.flags & Regex::kUCP) continue;  // RE2's \b is ASCII only
    const RE2 re(re2::StringPiece(p.pattern.data(), p.pattern.size()), opt);
    ASSERT_TRUE(re.ok()) << p.name << ": " << re.error();
    for (const std::string& t : corpus().texts) {
      const auto want = re2All(re, t), got = oursAll(*p.re, t);
      if (want != got) {
        // ADD_FAILURE lets the other patterns go on, and the break keeps it to one report for each
        // pattern.
        ADD_FAILURE() << p.name << " differs (" << got.size() << " against RE2's " << want.size()
                      << ") on: " << quoteGo(t.substr(0, 300));
        break;
      }
    }
    compared++;
  }
  // Guards against a pass with next to nothing compared, should the filter above skip most
  // patterns.
  EXPECT_GE(compared, 40u);
}

TEST(RulesRE2, CorpusThroughTheRules) {
  // The corpus goes in as sent mail, because the inbox is not read.
  const Detected d = DetectProfile({}, corpus().mails, {});
  EXPECT_EQ(d.scanned, int(corpus().mails.size()));
  for (const MailItem& m : corpus().mails) {
    for (const std::string& t : {m.subject, m.body}) {
      // Start and end are byte offsets, so the bound is size(), while hl below counts characters
      // and is held against runeCount.
      for (const Hit& h : ExtractText(t, m.received, 180, m.received)) {
        ASSERT_LE(h.start, h.end);
        ASSERT_LE(h.end, t.size());
      }
    }
    // No task is a valid outcome; the checks apply when there is one. halvard.example is the
    // domain of the generated mails' sender.
    if (auto task = TaskFor(m, 180, m.received, std::vector<std::string>{"halvard.example"})) {
      ASSERT_EQ(task->hl.size(), 2u);
      EXPECT_LE(0, task->hl[0]);
      EXPECT_LE(task->hl[0], task->hl[1]);
      EXPECT_LE(size_t(task->hl[1]), runeCount(task->snippet)) << m.id;
    }
    const MailSummary s = SummarizeMail(m, m.received, 180, std::nullopt);
    EXPECT_LE(s.chars, int(runeCount(s.text)));
    for (const std::string& part : chunkText(m.body, 200)) EXPECT_LE(runeCount(part), 200u);
  }
}

TEST(RulesRE2, HugeAndBrokenBodies) {
  std::string big;
  while (big.size() < 2'000'000) big += "by by by by до до 12 12 may may \xff\xfe ";
  MailItem m{.subject = "by", .body = big, .unread = true, .importance = 2};
  // Only that the call returns is checked, and the result is dropped. The body is over 2 million
  // bytes of words that can start a deadline, broken up by invalid bytes.
  EXPECT_NO_FATAL_FAILURE((void)TaskFor(m, 0, std::nullopt, std::nullopt));
  // Many phrases in one endless sentence.
  std::string run;
  while (run.size() < 600'000) run += "please send by friday asap ";
  m.body = run;
  auto t = TaskFor(m, 0, std::nullopt, std::nullopt);
  ASSERT_TRUE(t);
  // The body offers both a day and "asap"; the deadline with a day has to win.
  EXPECT_EQ(t->kind, "due");
  // Three kinds of damage: bytes that never occur in UTF-8, a lead byte without its continuation,
  // and a text cut off inside a character.
  const std::string bad = "Please send \xff\xfe by 12 May\xc3 до 15 мая \xd0";
  const auto hs = ExtractText(bad, Time{}, std::nullopt, std::nullopt);
  ASSERT_FALSE(hs.empty());
  for (const Hit& h : hs) EXPECT_LE(h.end, bad.size());
  // Offsets found in a lowered copy fit the original only while both have the same length.
  EXPECT_EQ(lowerKeep(bad).size(), bad.size());
  EXPECT_NO_FATAL_FAILURE((void)SummarizeMail(MailItem{.body = bad}, Time{}, 0, std::nullopt));
}

}  // namespace
}  // namespace brinmar
