/*
 * Exercises the question side of the engine from plain text helpers up to whole questions. The
 * first tests call the trimming, cleaning and number-checking functions directly. The fixture's
 * tests put a hand-made index into the shared laiG, ask a question, wait for the job to finish and
 * then read its phase, error, answer and the request recorded in chat.json. Words such as #hang or
 * #500 inside a question choose how the engine's reply goes wrong. Job state is polled under
 * laiG.mu, and the index is replaced under laiG.idxMu.
 */
#include <gtest/gtest.h>

#include <thread>

#include "lai/lai_test_util.h"
#include "platform/text.h"

namespace brinmar {
namespace {

TEST(LaiTrim, CutsAroundTheBestSentence) {
  const std::string shortText(300, 's');
  EXPECT_EQ(laiTrim(shortText, {"pump"}, 480), shortText);

  // The matching sentence starts at 1000; a sentence start lies 100 characters before it.
  const std::string marked = std::string(899, 'x') + "." + std::string(99, 'y') + "." +
                             "pump check " + std::string(989, 'z');
  // 899 + 1 + 99 + 1 puts the matching sentence at 1000 and the one before it at 900, so the
  // expected cut runs from 900 to 1380 and has an ellipsis at both ends.
  ASSERT_EQ(marked.size(), 2000u);
  EXPECT_EQ(laiTrim(marked, {"pump"}, 480), "…" + marked.substr(900, 480) + "…");
  // None among the 120 characters before it: 120 before it.
  const std::string plain = std::string(999, 'x') + "." + "pump check " + std::string(989, 'z');
  EXPECT_EQ(laiTrim(plain, {"pump"}, 480), "…" + plain.substr(880, 480) + "…");
  // No term found: the start.
  EXPECT_EQ(laiTrim(plain, {"valv"}, 480), plain.substr(0, 480) + "…");
  // Counted in characters.
  std::string ru;
  // Each of these letters takes two bytes in UTF-8, so a limit counted in bytes would keep only
  // 240 of them. The expected 481 is 480 letters and the ellipsis.
  for (int i = 0; i < 500; i++) ru += "ж";
  EXPECT_EQ(runeCount(laiTrim(ru, {}, 480)), 481u);
}

TEST(LaiClean, DropsReasoningBlocks) {
  EXPECT_EQ(laiClean("<think>\nfirst\nsecond\n</think>\n The limit is 15 ppm [2]. "),
            "The limit is 15 ppm [2].");
}

TEST(LaiVerify, ListsNumbersTheSourcesDoNotHold) {
  const std::vector<laiSrc> src = {
      {1, "f1", "certs/2019/Manual.pdf", 3, "The limit is 15 ppm. Dosage 1.5 l per tank."},
      {2, "f1", "Crew list.xlsx", 0, "Valid from 2024-03-05 onwards."}};
  // The comparison looks past notation: 1,5 matches 1.5 and 05.03.2024 matches 2024-03-05.
  // Citation marks are not reported, nor is 2019, which stands only in a source's path. 2025
  // occurs twice but is listed once.
  EXPECT_EQ(laiVerify("Limit 15 ppm [2], dose 1,5, from 05.03.2024, renew by 2025 with 3 pumps; "
                      "2025 again, see 2019 [1, 2].",
                      src),
            (std::vector<std::string>{"2025"}));
  // A time or date is judged as a whole: 15:30 is reported although 15 alone stands in the first
  // source.
  EXPECT_EQ(laiVerify("Dose 2,5 and 15:30 on 06.03.2024.", src),
            (std::vector<std::string>{"2,5", "15:30", "06.03.2024"}));
}

class LaiAsk : public LaiTest {
 protected:
  void SetUp() override {
    LaiTest::SetUp();
    installFiles();
  }
  // Replaces the whole index object instead of editing it. With idx set, load() returns it and
  // does not look at the cache file.
  void useIndex(laiIndex ix) {
    std::lock_guard lock(laiG.idxMu);
    laiG.idx = std::make_shared<laiIndex>(std::move(ix));
  }
  // Two documents: a manual passage on page 12 and a crew list without pages.
  void shipIndex() {
    laiIndex ix;
    ix.docs = {{"f1", "sms/Manual.pdf", 1, 1, "", 1}, {"f1", "Crew list.xlsx", 1, 1, "", 1}};
    // The passage is well over 480 characters with its match in the middle, so the excerpt must be
    // cut on both sides.
    ix.chunks = {{0,
                  12,
                  std::string(700, 'a') + ". The oil limit is 15 ppm at the separator. " +
                      std::string(700, 'b'),
                  {}},
                 {1, 0, "Master Ivanov | crew list of the ship", {}}};
    useIndex(std::move(ix));
  }
  std::shared_ptr<laiJob> askDone(std::string_view q) {
    auto job = laiG.ask(q, "en");
    EXPECT_TRUE(job) << (job ? "" : job.error().text());
    // A refused question has already been recorded as a failure here; returning keeps the loop
    // below from dereferencing a missing job.
    if (!job) return nullptr;
    while (!done(**job)) std::this_thread::yield();
    return *job;
  }
  // Holds the lock for one read only, so the answering thread can take it between polls.
  static bool done(const laiJob& j) {
    std::lock_guard lock(laiG.mu);
    return j.done;
  }
  Json chatSent() {
    auto t = readFile(coreDir + "/chat.json");
    return t ? Json::parse(*t) : Json();
  }
};

TEST_F(LaiAsk, RefusesEmptyQuestionsAndCutsLongOnes) {
  EXPECT_EQ(laiG.ask(" \n\t ", "en").error().code, "lai_q");
  auto job = askDone(std::string(1200, 'q'));
  EXPECT_EQ(job->q, std::string(1000, 'q'));
  // Comes last because every question after it is refused for the missing engine file.
  std::filesystem::remove(enginePath("a"));
  EXPECT_EQ(laiG.ask("pump", "en").error().code, "lai_none");
}

TEST_F(LaiAsk, AnEmptyIndexAnswersNoDocsWithoutTheChatServer) {
  auto job = askDone("What is the oil limit?");
  EXPECT_EQ(job->phase, "done");
  // Phase "done" does not by itself mean there is an answer; err has to be read as well.
  EXPECT_EQ(job->err, "lai_nodocs");
  EXPECT_TRUE(job->sources.empty());
  EXPECT_TRUE(coreRun("a").is_null());
}

TEST_F(LaiAsk, AnswersFromNumberedExcerptsAndChecksTheNumbers) {
  env.set("LAI_CORE_ANSWER", "<think>\nlooking\n</think>The oil limit is 15 ppm [1], since 2025.");
  shipIndex();
  auto job = askDone("What is the oil limit in ppm at the separator for the crew?");
  EXPECT_EQ(job->err, "");
  EXPECT_EQ(job->phase, "done");
  EXPECT_EQ(job->answer, "The oil limit is 15 ppm [1], since 2025.");
  // 15 stands in the first excerpt and passes; 2025 stands in neither and is reported.
  EXPECT_EQ(job->check, (std::vector<std::string>{"2025"}));
  ASSERT_EQ(job->sources.size(), 2u);
  EXPECT_EQ(job->sources[0].rel, "sms/Manual.pdf");
  EXPECT_EQ(job->sources[0].page, 12);

  const Json sent = chatSent();
  EXPECT_EQ(sent["model"], "a");
  EXPECT_EQ(sent["stream"], true);
  EXPECT_EQ(sent["max_tokens"], 450);
  EXPECT_EQ(sent["cache_prompt"], true);
  const std::string sys = sent["messages"][0]["content"];
  EXPECT_TRUE(sys.starts_with("You are the assistant of a ship's officer, built into Brinmar."));
  EXPECT_NE(sys.find("(if unclear, in English)"), std::string::npos);
  EXPECT_TRUE(sys.ends_with("ISM, ISPS, MARPOL, SOLAS, STCW keep their names."));
  const std::string user = sent["messages"][1]["content"];
  const size_t one = user.find("[1] Manual.pdf, p. 12:\n…");
  const size_t two = user.find("[2] Crew list.xlsx:\nMaster Ivanov | crew list of the ship\n\n");
  ASSERT_NE(one, std::string::npos) << user;
  ASSERT_NE(two, std::string::npos) << user;
  // The heading "[1] Manual.pdf, p. 12:" and its line break take 23 bytes, and the blank line
  // before the second heading takes 2 more, hence 25.
  const std::string excerpt = user.substr(one + 23, two - one - 25);
  EXPECT_TRUE(excerpt.starts_with("…") && excerpt.ends_with("…")) << excerpt;
  EXPECT_EQ(runeCount(excerpt), 482u);
  EXPECT_TRUE(user.starts_with("Excerpts from the ship's documents:\n\n[1] "));
  EXPECT_TRUE(
      user.ends_with("Question: What is the oil limit in ppm at the separator for the crew?"));
}

TEST_F(LaiAsk, StreamsEndingOddlyStillFinishOrFailClearly) {
  shipIndex();
  struct Case {
    std::string_view tag, phase, err;
  };
  const Case cases[] = {
      {"#nodone", "done", ""},
      {"#break", "done", ""},
      {"#500", "error", R"(lai_run: 500 Internal Server Error {"error": "model failed"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    auto job = askDone("oil limit ppm " + std::string(c.tag));
    EXPECT_EQ(job->phase, c.phase);
    EXPECT_EQ(job->err, c.err);
    if (c.phase == "done") {
      EXPECT_FALSE(job->answer.empty());
    }
  }
}

TEST_F(LaiAsk, ANewQuestionStopsTheOneStillAnswering) {
  shipIndex();
  auto first = laiG.ask("oil limit ppm #hang", "ru");
  ASSERT_TRUE(first);
  // Waits until part of the answer has arrived, so that the second question interrupts a running
  // stream and not a job that has yet to start.
  for (;;) {
    std::lock_guard lock(laiG.mu);
    if ((*first)->phase == "think" && !(*first)->answer.empty()) break;
  }
  {
    std::lock_guard lock(laiG.mu);
    EXPECT_TRUE(laiG.askBusy());
  }
  EXPECT_NE(
      chatSent()["messages"][0]["content"].get<std::string>().find("(if unclear, in Russian)"),
      std::string::npos);
  // Asking again is the only thing that ends the hanging job; nothing here cancels it directly.
  auto second = askDone("oil limit ppm");
  while (!done(**first)) std::this_thread::yield();
  EXPECT_EQ((*first)->phase, "error");
  EXPECT_EQ((*first)->err, "lai_cancel");
  EXPECT_EQ(second->phase, "done");
  std::lock_guard lock(laiG.mu);
  EXPECT_FALSE(laiG.askBusy());
}

}  // namespace
}  // namespace brinmar
