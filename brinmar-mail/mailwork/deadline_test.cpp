/*
 * Pins the behaviour of the mail rules with small literal inputs, from body cleaning and phrase
 * parsing up to the finished task of a whole mail. Most tests walk a table or a short run of calls
 * and print the input on failure, so a broken row can be found without a debugger. Times are fixed
 * RFC 3339 strings rather than the clock: hitsOf and mailOf both use 08:00 UTC on Tuesday 10 March
 * 2026, and expected due times are worked out from that instant. Two functions are also compared
 * with a second way of getting the same answer: dedupe with a simple walk, and Sentences with
 * sentenceAt.
 */
#include "mailwork/deadline.h"

#include <gtest/gtest.h>

#include <random>

#include "mailwork/mailwork.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// The parse result is dereferenced without a check, so pass only well-formed literals.
Time at(std::string_view rfc) { return *parseRFC3339(rfc); }

TEST(CleanBody, CutsHistorySignatureAndFooters) {
  struct Case {
    const char* in;
    bool fwd;
    const char* want;
  };
  const std::string ru30(60, '\0');
  // Neighbouring rows differ in one detail, to fix where a cut begins. A From: line counts as the
  // head of quoted mail when Sent: follows after three lines, but not after four. The same forward
  // marker drops the rest of the text when `fwd` is false and loses only its own line when it is
  // true. A last paragraph that says "This is confidential" stays, while "This email is
  // confidential" goes.
  const Case cases[] = {
      {"Noted, see below.\r\nRegards\r\n\r\nOn Mon, 3 Jun 2024 at 10:12, Ops <o@x.example> "
       "wrote:\r\n> old text\r\n",
       false, "Noted, see below.\nRegards"},
      {"FYI\n\n---------- Forwarded message ----------\nFrom: A\nPlease send the list.", true,
       "FYI\n\nFrom: A\nPlease send the list."},
      {"FYI\n\n---------- Forwarded message ----------\nPlease send the list.", false, "FYI"},
      {"Ok\nFrom: Ops\na\nb\nc\nSent: Monday\nold", false, "Ok"},
      {"Ok\nFrom: Ops\na\nb\nc\nd\nSent: Monday\nold", false,
       "Ok\nFrom: Ops\na\nb\nc\nd\nSent: Monday\nold"},
      {"Text\n--  \nSignature", false, "Text"},
      {"Text\n---\nmore", false, "Text\n---\nmore"},
      {"Thanks.\n\n> Please find attached\n  > again", false, "Thanks."},
      {"Para one.\n\nThis is confidential.", false, "Para one.\n\nThis is confidential."},
      {"Para one.\n\nThis email is confidential.", false, "Para one."},
      {"Para one.\n\nConfidential and privileged.", false, "Para one."},
      {"Hello\nSent from my iPhone\nBye", false, "Hello\n\nBye"},
      {"Hello\nSent from my iPhone", false, "Hello"},
      {"", false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanBody(c.in, c.fwd), c.want) << c.in;

  // 29 Cyrillic letters (58 bytes) keep the forward; 30 (60 bytes) reach the limit.
  auto ru = [](int n) {
    // The letter takes two bytes in UTF-8, so n letters give 2n bytes ahead of the marker line.
    std::string s;
    for (int i = 0; i < n; i++) s += "ж";
    return s + "\n-----Original Message-----\nforwarded";
  };
  // substr(0, 58) takes the 29 letters back out of the built text. The marker line becomes empty,
  // which leaves the two line breaks before "forwarded".
  EXPECT_EQ(cleanBody(ru(29), true), std::string(ru(29)).substr(0, 58) + "\n\nforwarded");
  EXPECT_EQ(cleanBody(ru(30), true), std::string(ru(30)).substr(0, 60));
}

TEST(IsBulk, MarksMachineAndNewsletterMail) {
  // The helper sets just the fields a row varies; the others keep their MailItem defaults.
  auto mail = [](std::string from, std::string subj, std::string body) {
    return MailItem{.subject = subj, .senderAddr = from, .body = body};
  };
  // The sender is matched without regard to case or the blanks around it.
  EXPECT_TRUE(isBulk(mail(" No-Reply@x.example ", "Crew list", "")));
  EXPECT_TRUE(isBulk(mail("a@x.example", "Automatic reply: away", "")));
  EXPECT_TRUE(isBulk(mail("a@x.example", "Прочитано: отчёт", "")));
  EXPECT_TRUE(isBulk(mail("a@x.example", "News", "text\n\nUnsubscribe")));
  // The flag alone is enough here, with no telling subject, sender or body.
  EXPECT_TRUE(isBulk(MailItem{.senderAddr = "a@x.example", .bulk = true}));
  // The automatic-reply words count at the start of the subject; behind "RE:" they belong to a
  // person's answer.
  EXPECT_FALSE(isBulk(mail("ops@x.example", "RE: Automatic reply", "Please send")));
}

// One phrase read at `ref`; `zone` is in minutes east of UTC and `due` is the expected instant in
// UTC, so "14:00 lt" with zone 180 gives 11:00Z.
struct DtCase {
  const char* phrase;
  const char* ref;
  int zone;
  const char* due;  // "" when no phrase is found
  bool dateOnly;
  const char* rest = nullptr;  // the text left after the phrase, when checked
};

TEST(ParseDT, ReadsAndResolvesPhrases) {
  // Several phrases appear twice because the reference time decides their meaning. "05.06" is 5
  // June when read on 1 June, but 05:06 when read on 1 January. "12 may 23" takes 23 as the year
  // in 2022 and leaves it unread in 2030. "18:00" moves to the next day at 19:00 but stays on the
  // same day at 18:20. Days past the end of a month roll over, so 31.04.2025 becomes 1 May, while
  // month 13 is refused.
  const DtCase cases[] = {
      {"12 may", "2026-03-10T12:00:00Z", 0, "2026-05-12T23:59:00Z", true},
      {"may be", "2026-03-10T12:00:00Z", 0, "", false},
      {"may 5", "2026-03-10T12:00:00Z", 0, "2026-05-05T23:59:00Z", true},
      {"12 may 23", "2022-03-10T12:00:00Z", 0, "2023-05-12T23:59:00Z", true},
      {"12 may 23", "2030-03-10T12:00:00Z", 0, "2030-05-12T23:59:00Z", true, " 23"},
      {"05.06", "2026-06-01T08:00:00Z", 0, "2026-06-05T23:59:00Z", true},
      {"05.06", "2026-01-01T08:00:00Z", 0, "2026-01-02T05:06:00Z", false},  // no date: a time
      {"5.6", "2026-06-01T08:00:00Z", 0, "", false},
      {"05.06.24", "2030-01-01T08:00:00Z", 0, "2024-06-05T23:59:00Z", true},
      {"31.04.2025", "2025-04-01T08:00:00Z", 0, "2025-05-01T23:59:00Z", true},
      {"5 january", "2025-12-20T08:00:00Z", 0, "2026-01-05T23:59:00Z", true},
      {"5 jan", "2025-12-20T08:00:00Z", 0, "2026-01-05T23:59:00Z", true},
      {"1200 mt", "2026-03-10T08:00:00Z", 0, "", false},
      {"1400 hrs", "2026-03-10T08:00:00Z", 0, "2026-03-10T14:00:00Z", false},
      {"1500 tomorrow", "2026-03-10T08:00:00Z", 0, "2026-03-11T15:00:00Z", false},
      {"1400z", "2026-03-10T08:00:00Z", 180, "2026-03-10T14:00:00Z", false},
      {"14:00 lt", "2026-03-10T08:00:00Z", 180, "2026-03-10T11:00:00Z", false},
      {"14:00 мск", "2026-03-10T08:00:00Z", 180, "2026-03-10T11:00:00Z", false},
      {"14:00 по гринвичу", "2026-03-10T08:00:00Z", 180, "2026-03-10T14:00:00Z", false},
      {"10 am", "2026-03-10T08:00:00Z", 0, "2026-03-10T10:00:00Z", false},
      {"12 am", "2026-03-09T23:00:00Z", 0, "2026-03-10T00:00:00Z", false},
      {"12 pm", "2026-03-10T08:00:00Z", 0, "2026-03-10T12:00:00Z", false},
      {"midnight", "2026-03-10T08:00:00Z", 0, "2026-03-10T23:59:00Z", false},
      {"18:00", "2026-03-10T19:00:00Z", 0, "2026-03-11T18:00:00Z", false},
      {"18:00", "2026-03-10T18:20:00Z", 0, "2026-03-10T18:00:00Z", false},
      {"18:00 tonight", "2026-03-10T08:00:00Z", 0, "2026-03-10T18:00:00Z", false},
      {"tonight", "2026-03-10T08:00:00Z", 0, "2026-03-10T22:00:00Z", false},
      // 2026-03-13 is a Friday, 2026-03-14 a Saturday.
      {"friday", "2026-03-13T08:00:00Z", 0, "2026-03-13T23:59:00Z", true},
      {"end of week", "2026-03-14T08:00:00Z", 0, "2026-03-20T17:00:00Z", false},
      {"eod", "2026-03-10T08:00:00Z", 0, "2026-03-10T23:59:00Z", true},
      {"close of business", "2026-03-10T08:00:00Z", 0, "2026-03-10T17:00:00Z", false},
      {"cob friday", "2026-03-10T08:00:00Z", 0, "2026-03-13T17:00:00Z", false},
      {"friday cob", "2026-03-10T08:00:00Z", 0, "2026-03-13T23:59:00Z", true, " cob"},
      {"завтра до 12:00", "2026-03-10T08:00:00Z", 0, "2026-03-11T23:59:00Z", true, " до 12:00"},
      {"15 мая 2026 г.", "2026-03-10T08:00:00Z", 0, "2026-05-15T23:59:00Z", true},
      {"2026-02-30 12:00", "2026-03-10T08:00:00Z", 0, "2026-03-02T12:00:00Z", false},
      {"2026-13-01", "2026-03-10T08:00:00Z", 0, "", false},
      {"12 may\n\n14:00", "2026-03-10T08:00:00Z", 0, "2026-05-12T23:59:00Z", true},
  };
  for (const auto& c : cases) {
    // Offsets in the result count bytes of this lowered copy, so the rest of the text is cut from
    // `low` and not from the phrase.
    const std::string low = lowerKeep(c.phrase);
    const DtRead r = parseDT(low, 0, at(c.ref));
    EXPECT_EQ(r.found, *c.due != 0) << c.phrase << " @ " << c.ref;
    if (c.rest) EXPECT_EQ(low.substr(r.end), c.rest) << c.phrase;
    // Runs after the checks above, so a wrong `found` is still reported; what it skips is
    // resolving parts that were not read or have no expected time.
    if (!r.found || !*c.due) continue;
    // The same reference time must go to both the parse and the resolve, since each of them
    // depends on it.
    const auto [due, dateOnly] = r.parts.resolve(at(c.ref), c.zone);
    EXPECT_EQ(formatRFC3339(due), c.due) << c.phrase << " @ " << c.ref;
    EXPECT_EQ(dateOnly, c.dateOnly) << c.phrase;
  }
}

TEST(ParseDT, NeverLeavesTheText) {
  const Time ref = at("2026-03-10T08:00:00Z");
  // Broken UTF-8, cut-off dates and impossible numbers are included because mail text can hold any
  // bytes.
  for (const char* s : {"", "12", "31.", "99.99.9999", "\xff\xfe 12 may", "may", "2400", "z"}) {
    const std::string low = lowerKeep(s);
    // Starts at each byte, inside a word or number and at the very end too. `found` is not looked
    // at, so the bound on `end` covers failed reads as well.
    for (size_t i = 0; i <= low.size(); ++i) EXPECT_LE(parseDT(low, i, ref).end, low.size());
  }
}

// Reads in a zone three hours east of UTC, so 1400 LT on 12 May is expected as 11:00Z. Without an
// ETA, phrases tied to the arrival get no due time.
std::vector<Hit> hitsOf(std::string_view text, std::optional<Time> eta = std::nullopt) {
  return ExtractText(text, at("2026-03-10T08:00:00Z"), 180, eta);
}

TEST(ExtractText, FindsDeadlinesAndRequests) {
  auto hs = hitsOf("Please send the crew list no later than 12 May 1400 LT");
  // Hits do not come in text order: the deadline is first although "Please send" opens the
  // sentence.
  ASSERT_EQ(hs.size(), 2u);
  EXPECT_EQ(hs[0].kind, "due");
  EXPECT_EQ(hs[0].phrase, "no later than 12 May 1400 LT");
  EXPECT_EQ(hs[0].score, 100);
  EXPECT_TRUE(hs[0].lt);
  EXPECT_EQ(formatRFC3339(*hs[0].due), "2026-05-12T11:00:00Z");
  EXPECT_EQ(hs[1].kind, "request");
  EXPECT_EQ(hs[1].phrase, "Please send");

  // A promise by the writer is no task for the reader, so the deadline inside it is dropped too;
  // the same words after "Please" give both hits below.
  EXPECT_TRUE(hitsOf("We will send the documents by Friday").empty());
  EXPECT_TRUE(hitsOf("ETA is expected by 12 May").empty());
  hs = hitsOf("Please send the documents by Friday");
  ASSERT_EQ(hs.size(), 2u);
  EXPECT_EQ(hs[0].phrase, "by Friday");
  // The two Deadline lines differ by one word, "the", and that is enough to lose the hit.
  EXPECT_EQ(hitsOf("Deadline for submission of documents is 15 May").size(), 1u);
  EXPECT_TRUE(hitsOf("Deadline for submission of the documents is 15 May").empty());
  EXPECT_TRUE(hitsOf("For information only. Cargo documents by 20 May.").empty());
}

TEST(ExtractText, PeriodsEventsAndMarkers) {
  struct Case {
    const char* text;
    const char* kind;
    double offsetH;
    const char* event = "";
  };
  // Offsets are in hours whatever unit is written: two days and "2 суток" give 48, and "часа"
  // without a number gives 1. Event rows without a period have offset 0.
  const Case cases[] = {
      {"Reply within 24 hours", "within", 24},
      {"Reply within two days", "within", 48},
      {"Reply within twenty-four hours", "within", 24},
      {"Ответ в течение 2 суток", "within", 48},
      {"Ответ в течение часа", "within", 1},
      {"Send 48 hours before arrival", "event", 48, "arrival"},
      {"Сообщите до прихода судна", "event", 0, "arrival"},
      {"Сообщите перед отходом", "event", 0, "departure"},
      {"Sign prior to commencement of loading", "event", 0, "cargo"},
      {"Please confirm receipt", "request", 0},
  };
  for (const auto& c : cases) {
    // The ETA is passed for all rows, but only the first hit is compared, so a row may yield more
    // hits than it names.
    const auto hs = hitsOf(c.text, at("2026-03-20T00:00:00Z"));
    // Has to be an ASSERT, because the lines below index the first hit.
    ASSERT_FALSE(hs.empty()) << c.text;
    EXPECT_EQ(hs[0].kind, c.kind) << c.text;
    EXPECT_EQ(hs[0].offsetH, c.offsetH) << c.text;
    EXPECT_EQ(hs[0].event, c.event) << c.text;
  }
  auto hs = hitsOf("Send the list 48 hours before arrival", at("2026-03-20T00:00:00Z"));
  ASSERT_EQ(hs.size(), 1u);  // "before arrival" overlaps with the same score and is shorter
  // The ETA of 20 March 00:00 less 48 hours.
  EXPECT_EQ(formatRFC3339(*hs[0].due), "2026-03-18T00:00:00Z");
  // The hit itself remains without an ETA; only its due time is empty.
  EXPECT_FALSE(hitsOf("Send the list 48 hours before arrival")[0].due);
  // A period runs from the reference instant, 08:00Z plus 2 hours, so the zone plays no part.
  EXPECT_EQ(hitsOf("Within 2 hours")[0].due, at("2026-03-10T10:00:00Z"));

  EXPECT_TRUE(hitsOf("Please note that the vessel is at anchor").empty());
  // A "not urgent" later in the text cancels the earlier marker as well.
  for (const char* t : {"Urgent. Not urgent otherwise.", "Срочно! Остальное не срочно."})
    for (const Hit& h : hitsOf(t)) EXPECT_NE(h.kind, "urgent") << t;
  EXPECT_EQ(hitsOf("URGENT: the berth")[0].kind, "urgent");
  // "ответ не требуется" makes "no action": a bare date line is no deadline then.
  EXPECT_FALSE(hitsOf("Документы до 15 мая").empty());
  EXPECT_TRUE(hitsOf("Документы до 15 мая. Ответ не требуется.").empty());
}

TEST(Dedupe, KeepsTheStrongerOrLongerHit) {
  // b ties with a in score and both span 5 bytes, so the earlier one stays. c spans 7 and wins on
  // length; d is a single byte but wins on score, which is compared first.
  const std::vector<Hit> in = {{.kind = "a", .start = 0, .end = 5, .score = 40},
                               {.kind = "b", .start = 3, .end = 8, .score = 40},
                               {.kind = "c", .start = 2, .end = 9, .score = 40},
                               {.kind = "d", .start = 3, .end = 4, .score = 90},
                               {.kind = "e", .start = 10, .end = 12, .score = 10}};
  const auto out = dedupe(in);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, "d");  // c replaced a (longer), then d replaced c (higher)
  EXPECT_EQ(out[1].kind, "e");
}

TEST(Dedupe, AsTheWalkOverAllKeptHits) {
  // The plain rule: compare with the first overlapping kept hit.
  auto plain = [](const std::vector<Hit>& hits) {
    std::vector<Hit> out;
    for (const Hit& h : hits) {
      auto it = std::find_if(out.begin(), out.end(),
                             [&h](const Hit& o) { return o.end > h.start && h.end > o.start; });
      if (it == out.end())
        out.push_back(h);
      else if (h.score > it->score ||
               (h.score == it->score && h.end - h.start > it->end - it->start))
        *it = h;
    }
    return out;
  };
  // A fixed seed makes a failing round repeatable; the round number is printed with the failure.
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    std::vector<Hit> hits;
    for (int i = 0, n = 1 + int(rng() % 30); i < n; ++i) {
      // Starts from 0 to 59, lengths from 1 to 15 and just three scores make overlaps and ties
      // frequent, and no hit is empty.
      const size_t st = rng() % 60;
      // The index serves as identity, so comparing `kind` shows that the very same hit was kept.
      hits.push_back({.kind = std::to_string(i),
                      .start = st,
                      .end = st + 1 + rng() % 15,
                      .score = int(rng() % 3) * 10});
    }
    const auto want = plain(hits), got = dedupe(hits);
    ASSERT_EQ(got.size(), want.size()) << round;
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i].kind, want[i].kind) << round;
  }
}

TEST(SentenceAt, StopsAtBoundaries) {
  const std::string t = "First one. Due 12. 05 here; next? Last";
  // The stop in "12. 05" does not end the sentence because a digit follows, whereas the semicolon
  // does.
  EXPECT_EQ(sentenceAt(t, 11, 14), "Due 12. 05 here");
  EXPECT_EQ(sentenceAt(t, 35, 36), "Last");
  // Reversed bounds give an empty view.
  EXPECT_EQ(sentenceAt(t, 5, 2), "");
  // Holds a view of the text, so `t` has to outlive it unchanged.
  const Sentences idx(t);
  // Covers all pairs of offsets up to one past the size, reversed ones included, so the index must
  // agree with the plain scan on bad ranges too.
  for (size_t a = 0; a <= t.size() + 1; ++a)
    for (size_t b = 0; b <= t.size() + 1; ++b)
      ASSERT_EQ(idx.at(a, b), sentenceAt(t, a, b)) << a << " " << b;
  // List numbers and bullets before the verb are skipped.
  EXPECT_TRUE(isImperative("1) send the list"));
  EXPECT_TRUE(isImperative("• Подтвердите"));
  EXPECT_FALSE(isRequest("Please note the berth"));
}

TEST(IsPriority, MatchesAddressesAndDomains) {
  // The blank entry is there to show that it matches nothing, not even the empty address.
  const std::optional<std::vector<std::string>> list =
      std::vector<std::string>{" ", "Boss@Owner.example", "halvard.example", "@corvina.example"};
  EXPECT_TRUE(isPriority(" boss@owner.example ", list));
  EXPECT_TRUE(isPriority("a@halvard.example", list));
  // A bare domain covers its subdomains, but only at a dot: "ops.halvard.example" matches and
  // "xhalvard.example" does not.
  EXPECT_TRUE(isPriority("a@ops.halvard.example", list));
  EXPECT_FALSE(isPriority("a@xhalvard.example", list));
  EXPECT_TRUE(isPriority("a@corvina.example", list));
  EXPECT_FALSE(isPriority("a@sub.corvina.example.org", list));
  EXPECT_FALSE(isPriority("", list));
  EXPECT_FALSE(isPriority("a@b.example", std::nullopt));
}

// The received time is what dates in the text are read against, and the sender's domain is the one
// the priority case lists.
MailItem mailOf(std::string subject, std::string body) {
  return MailItem{.id = "m1",
                  .subject = std::move(subject),
                  .senderAddr = "ops@halvard.example",
                  .received = at("2026-03-10T08:00:00Z"),
                  .body = std::move(body),
                  .messageId = "<a@b>"};
}

TEST(TaskFor, BestHitSnippetAndKey) {
  auto t = TaskFor(mailOf("RE: FW: Crew list by 12 May", "Thanks."), 0, std::nullopt, {});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, "due");
  EXPECT_TRUE(t->inSubject);
  EXPECT_EQ(t->snippet, "Crew list by 12 May");
  // Byte offsets into the snippet, after the reply and forward prefixes are gone: "Crew list "
  // takes 10 bytes and "by 12 May" the next 9.
  EXPECT_EQ(t->hl, (std::vector<int>{10, 19}));
  EXPECT_TRUE(t->dateOnly);
  EXPECT_FALSE(t->ltUsed);
  EXPECT_EQ(t->key.size(), 18u);
  EXPECT_TRUE(t->key.starts_with("t:"));
  // Another subject, body and phrase give the same key, as both mails share their ids, sender and
  // time.
  EXPECT_EQ(TaskFor(mailOf("other", "Please send by 1400 LT."), 0, std::nullopt, {})->key, t->key);

  // The subject's forward prefix keeps the forwarded text; a reply cuts it.
  const std::string fwdBody = "FYI\n-----Original Message-----\nPlease send the list by 12 May.";
  EXPECT_EQ(TaskFor(mailOf("FW: list", fwdBody), 0, std::nullopt, {})->kind, "due");
  // Once the quoted part is cut only "FYI" is left, which yields no task.
  EXPECT_FALSE(TaskFor(mailOf("RE: list", fwdBody), 0, std::nullopt, {}));

  // Bulk mail gives no task even when it holds a clear deadline.
  for (auto m :
       {mailOf("Automatic reply: by 12 May", ""), mailOf("Crew", "by 12 May\nUnsubscribe")})
    EXPECT_FALSE(TaskFor(m, 0, std::nullopt, {}));

  // A body without any phrase leaves importance, and later the sender, as the only grounds for a
  // task.
  MailItem imp = mailOf("Hello", std::string(200, 'a'));
  imp.importance = 2;
  // High importance is not enough on its own; the mail must be unread too.
  EXPECT_FALSE(TaskFor(imp, 0, std::nullopt, {}));
  imp.unread = true;
  t = TaskFor(imp, 0, std::nullopt, {});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, "important");
  // The snippet is cut after 160 letters and the ellipsis is added beyond them.
  EXPECT_EQ(t->snippet, std::string(160, 'a') + "…");
  imp.importance = 1;
  EXPECT_EQ(TaskFor(imp, 0, std::nullopt, std::vector<std::string>{"halvard.example"})->kind,
            "priority");

  // A deadline competes here with an urgent subject and a row of requests. It wins, and four of
  // the other hits are kept beside it.
  t = TaskFor(mailOf("Urgent: docs",
                     "Please send a. Please confirm b. Please advise c. Please check d. Please "
                     "sign e. Please submit f by 14:00."),
              0, std::nullopt, {});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, "due");
  // "14:00" names no zone and is read as local time, which sets the flag; the whole-day "12 May"
  // above left it false.
  EXPECT_TRUE(t->ltUsed);
  EXPECT_EQ(t->others.size(), 4u);

  Json j = *TaskFor(mailOf("Crew list by 12 May", ""), 0, std::nullopt, {});
  EXPECT_EQ(j["hl"], Json::array({10, 19}));
  // Fields that are empty or false are left out of the JSON, so a reader must take a missing key
  // as the default.
  EXPECT_FALSE(j.contains("portLT"));
  EXPECT_FALSE(j.contains("others"));
  EXPECT_FALSE(j.contains("greet"));
  EXPECT_FALSE(j.contains("ltUsed"));
  EXPECT_TRUE(j.contains("due"));
}

}  // namespace
}  // namespace brinmar
