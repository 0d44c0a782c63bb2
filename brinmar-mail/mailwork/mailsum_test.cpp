/*
 * Pins the summary rules on small mails, and the chunking and merging on plain strings. Summaries
 * go through sum, which fixes the reference time, zone 0 and no arrival time, so the expected
 * dates don't depend on the clock. Several mails let rules compete in one text, such as a request
 * beside a no-reply note.
 */
#include "mailwork/mailsum.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace brinmar {
namespace {

const Time kRef = *parseRFC3339("2026-03-03T08:00:00Z");

MailSummary sum(std::string subject, std::string body, std::vector<std::string> attach = {}) {
  return SummarizeMail(
      MailItem{.id = "m", .subject = std::move(subject), .body = std::move(body), .attach = attach},
      kRef, 0, std::nullopt);
}

std::vector<std::string> texts(const std::vector<SumItem>& items) {
  std::vector<std::string> out;
  for (const SumItem& i : items) out.push_back(i.text);
  return out;
}

TEST(SummarizeMail, EmptyBodyListsNeverNull) {
  const MailSummary s = sum("Hello", "");
  EXPECT_EQ(s.chars, 0);
  EXPECT_EQ(s.chunks, 0);
  EXPECT_EQ(s.sentences, 0);
  EXPECT_FALSE(s.reply);
  const Json j = s;
  for (const char* k : {"requests", "deadlines", "questions", "docs", "attach"})
    EXPECT_TRUE(j[k].is_array()) << k;
  EXPECT_FALSE(j.contains("signer"));
  EXPECT_FALSE(j.contains("lang"));
  EXPECT_EQ(j["chunkLimit"], 9000);
  // The subject still gives deadlines and documents.
  const MailSummary d = sum("Crew list by tomorrow", "");
  // Asserted rather than expected, since the next line reads element 0.
  ASSERT_EQ(d.deadlines.size(), 1u);
  // Tomorrow, seen from kRef, is 4 March; without an hour the due time is 23:59.
  EXPECT_EQ(formatRFC3339(*d.deadlines[0].due), "2026-03-04T23:59:00Z");
  EXPECT_EQ(d.docs, std::vector<std::string>{"Crew list"});
}

TEST(SummarizeMail, RequestsQuestionsAndListItems) {
  // The sentence in capitals repeats the first one and must be dropped. The "Please note" and "We
  // shall" sentences must come out as neither request nor question.
  const MailSummary s = sum("Docs",
                            "Dear Captain,\n\nPlease provide the following documents:\n1. Crew "
                            "list\n- Ship's stores declaration\n\nWhat is your ETA? Please note "
                            "the berth is changed. We shall send the documents. Could you please "
                            "confirm the berth? PLEASE PROVIDE THE FOLLOWING DOCUMENTS:\n\nBest "
                            "regards,\nMarta Lind\nmarta@x.example\n+47 1234\nOperations\nHalvard");
  EXPECT_EQ(texts(s.requests),
            (std::vector<std::string>{
                "Please provide the following documents:", "Please: Crew list",
                "Please: Ship's stores declaration", "Could you please confirm the berth?"}));
  EXPECT_EQ(s.questions, std::vector<std::string>{"What is your ETA?"});
  EXPECT_TRUE(s.reply);
  EXPECT_EQ(s.signer, "Marta Lind, Operations, Halvard");
  // ETA is listed because the document table has a row for it, and last because the mail names it
  // last.
  EXPECT_EQ(s.docs, (std::vector<std::string>{"Crew list", "Ship's stores declaration", "ETA"}));
}

TEST(SummarizeMail, ReplyNoteDocumentsAndDeadlines) {
  MailSummary s = sum("Info", "Please send the crew list. No reply required.");
  EXPECT_FALSE(s.reply);
  EXPECT_EQ(s.replyNote, "No reply required");
  EXPECT_EQ(s.requests[0].text, "Please send the crew list.");  // the note wins over requests

  EXPECT_EQ(sum("x", "Please send scans of the engine log.").docs,
            std::vector<std::string>{"Copy of engine log"});
  EXPECT_EQ(sum("x", "Please send a copy of the crew list.").docs,
            std::vector<std::string>{"Crew list"});

  s = sum("Crew list by tomorrow", "Please send the crew list by tomorrow.");
  // The deadline text lacks the full stop that the request text keeps, so their keys differ and
  // both are listed.
  EXPECT_EQ(
      texts(s.deadlines),
      (std::vector<std::string>{"Crew list by tomorrow", "Please send the crew list by tomorrow"}));
  EXPECT_EQ(formatRFC3339(*s.requests[0].due), "2026-03-04T23:59:00Z");
  EXPECT_EQ(sum("x", "Approx. 5 tons.").sentences, 1);
  EXPECT_EQ(sum("x", "Please send it. PLEASE SEND IT.").requests.size(), 1u);
}

TEST(ChunkText, LimitsAndCuts) {
  std::string s;
  // This gives 9000 code points but 17100 bytes, as ж takes two, so the checks show that the limit
  // counts code points. The last blank becomes x so that trimming can't shorten the text; one more
  // letter then passes the limit.
  for (int i = 0; i < 9000; i++) s += i % 10 == 9 ? " " : "ж";
  s.back() = 'x';
  EXPECT_EQ(chunkText(s, 9000).size(), 1u);
  const auto parts = chunkText(s + "y", 9000);
  EXPECT_GE(parts.size(), 2u);
  for (const auto& p : parts) EXPECT_LE(runeCount(p), 9000u);

  // A limit of 50 is raised to 200, hence the equal results.
  const std::string word(450, 'a');
  EXPECT_EQ(chunkText(word, 50), chunkText(word, 200));
  // The blanks at the end are trimmed first, so the 450 letters give 200, 200 and 50.
  const auto runs = chunkText(word + "   ", 200);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].size(), 200u);
  EXPECT_EQ(runs[2].size(), 50u);
  EXPECT_EQ(chunkText("", 9000), std::vector<std::string>{""});
  EXPECT_EQ(mergeStrs({{" A ", "b"}, {"a", "", "B", "c"}}),
            (std::vector<std::string>{"A", "b", "c"}));
}

}  // namespace
}  // namespace brinmar
