#include <gtest/gtest.h>

#include "lai/lai_test_util.h"

namespace brinmar {
namespace {

TEST(LaiTerms, StemsWordsAndDropsStopWords) {
  EXPECT_EQ(laiTerms("Engines, the valve; pump двигатель SOLAS a 5"),
            (std::vector<std::string>{"engin", "valv", "pump", "двигате", "sola"}));
  // Repeats go; two words with one stem both stay.
  EXPECT_EQ(laiTerms("Pump pump pumps"), (std::vector<std::string>{"pump", "pump"}));
  EXPECT_TRUE(laiTerms("what is the a I").empty());
}

// Four passages of three documents; vectors as given.
laiIndex fixture(bool vectors) {
  laiIndex ix;
  // The last number of each entry equals its count of passages below: 2, 1 and 1.
  ix.docs = {{"f1", "Manual.pdf", 1, 1, "", 2},
             {"f1", "Crew list.xlsx", 1, 1, "", 1},
             {"f1", "Pump manual.txt", 1, 1, "", 1}};
  // The first number is the passage's position in ix.docs. Passage 3 has "valve" in its text but
  // "pump" only in its document's name.
  ix.chunks = {{0, 0, "The fire pump is tested weekly. Pumps and pumping records.", {}},
               {0, 0, "Ballast water exchange at sea.", {}},
               {1, 0, "Master Ivanov; Chief Engineer Petrov", {}},
               {2, 0, "Valve overhaul every 5000 hours.", {}}};
  if (vectors) {
    ix.chunks[0].q = {0, 50};
    ix.chunks[1].q = {0, 40};
    ix.chunks[2].q = {0, 30};
    ix.chunks[3].q = {100, 0};
  }
  return ix;
}

TEST(LaiRank, BM25MatchesTheReferenceAndFusesByRank) {
  // Scores of a short Python reference of the same formula over the same passages.
  const std::vector<double> want = {1.3520540317445418, 0, 0, 3.0766267657163624};
  const std::vector<double> got = laiWordScores(fixture(false), {"pump", "valv"});
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(got[i], want[i], 1e-12) << i;

  // Words alone: weight 1.0.
  std::vector<laiHit> h = laiRank(fixture(false), "pump valve", {}, 4);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].id, 3);
  EXPECT_DOUBLE_EQ(h[0].score, 1.0 / 60);
  EXPECT_EQ(h[1].id, 0);

  // First by meaning and by words: 1/60 + 0.8/60.
  h = laiRank(fixture(true), "pump valve", {1.0f, 0.0f}, 4);
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].id, 3);
  EXPECT_NEAR(h[0].score, 0.03, 1e-15);
  EXPECT_NEAR(h[1].score, 1.0 / 61 + 0.8 / 61, 1e-15);  // second in both rankings
  // The rest by meaning alone.
  EXPECT_EQ(h[2].id, 1);
  EXPECT_EQ(h[3].id, 2);
}

TEST(LaiRank, TakesTwoPassagesOfADocumentAtMost) {
  laiIndex ix;
  ix.docs = {{"f1", "a.txt", 1, 1, "", 5}, {"f1", "b.txt", 1, 1, "", 1}};
  for (int i = 0; i < 5; i++) ix.chunks.push_back({0, 0, "pump pump pump", {}});
  ix.chunks.push_back({1, 0, "one pump among many other words of a longer passage", {}});
  std::vector<int> ids;
  for (const laiHit& h : laiRank(ix, "pump", {}, 4)) ids.push_back(h.id);
  // Passages 2 to 4 equal the first two, yet the weaker passage of b.txt comes next; three hits
  // return though four were allowed.
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 5}));
}

class LaiSearch : public LaiTest {
 protected:
  void SetUp() override {
    LaiTest::SetUp();
    installFiles();
  }
  void useIndex(laiIndex ix) {
    // The index is replaced whole under idxMu, the lock status() also takes before reading it.
    std::lock_guard lock(laiG.idxMu);
    laiG.idx = std::make_shared<laiIndex>(std::move(ix));
  }
  std::vector<int> ids(std::string_view q) {
    std::vector<int> out;
    for (const laiHit& h : laiG.laiSearch(laiCtx{}, q, 4)) out.push_back(h.id);
    return out;
  }
};

TEST_F(LaiSearch, AsksForAQuestionVectorOnlyWhenPassagesHaveOne) {
  useIndex(laiIndex{});
  EXPECT_TRUE(ids("pump").empty());
  useIndex(fixture(false));
  EXPECT_EQ(ids("pump valve"), (std::vector<int>{3, 0}));
  EXPECT_TRUE(embRequests().empty());

  useIndex(fixture(true));
  EXPECT_EQ(ids("pump valve").size(), 4u);
  const std::vector<Json> sent = embRequests();
  // The log covers the whole test, so one entry also proves that the two earlier indexes sent
  // nothing.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["input"][0],
            "Instruct: Given a question from a ship's officer, retrieve the passage of the "
            "ship's documents that answers it\nQuery: pump valve");
}

TEST_F(LaiSearch, AnUnreachableEmbeddingsServerLeavesTheWordRanking) {
  env.set("LAI_CORE_EXIT", "1");
  useIndex(fixture(true));
  // The same ids as for an index without vectors: the search neither fails nor comes back empty.
  EXPECT_EQ(ids("pump valve"), (std::vector<int>{3, 0}));
}

}  // namespace
}  // namespace brinmar
