/*
 * Checks the index from its byte format up to the background loop. The first tests round-trip,
 * damage and compact a small hand-made index. The fixture's tests write real files into a folder,
 * run indexOnce directly on the test's own thread, and compare the index, the status and the
 * embedding requests that were sent. The last test starts the loop itself and holds one pass
 * still, to show how kicks during it are merged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "lai/lai_test_util.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

TEST(LaiQuant, ScalesBy508AndClips) {
  // 0.25 × 508 is exactly 127, the largest value that needs no clipping. -0.001 gives -0.508 and
  // rounds to -1, while 0.0005 gives 0.254 and rounds to 0.
  const std::pair<float, int> cases[] = {{0.1f, 51},    {0.3f, 127},  {-0.3f, -127},
                                         {-0.001f, -1}, {0.0005f, 0}, {0.25f, 127}};
  for (auto [x, want] : cases) EXPECT_EQ(quant({x})[0], want) << x;
}

// Deliberately uneven: passages are not in document order, one has no vector, and the last points
// to document 7, which does not exist.
laiIndex sample() {
  laiIndex ix;
  ix.docs = {{"f1", "a.txt", 10, 100, "", 1},
             {"f1", "logs/Noon report 12.pdf", 20, 200, "pdf_bad: x", 0},
             {"f2", "b.md", 30, 300, "", 2}};
  ix.chunks = {{0, 0, "alpha", {1, -2}},
               {2, 3, "gamma", {}},
               {1, 0, "beta", {5}},
               {2, 4, "delta", {-127, 127}},
               {7, 0, "stray", {}}};
  return ix;
}

TEST(LaiIndexFile, RoundTripsAndRefusesDamage) {
  const laiIndex ix = sample();
  const std::string bytes = encodeIndex(ix);
  auto back = decodeIndex(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(encodeIndex(*back), bytes);
  EXPECT_EQ(back->docs[1].err, "pdf_bad: x");
  EXPECT_EQ(back->chunks[3].q, (std::vector<int8_t>{-127, 127}));
  EXPECT_EQ(back->chunks[1].page, 3);

  // One byte less cuts into the last passage's vector length; one byte more leaves a remainder
  // after the last field. Both must be refused.
  EXPECT_FALSE(decodeIndex(bytes.substr(0, bytes.size() - 1)));
  EXPECT_FALSE(decodeIndex(bytes + "x"));
  std::string other = bytes;
  // The magic takes bytes 0 to 3, so byte 4 is the lowest byte of the version.
  other[4] = 2;  // version 2
  EXPECT_FALSE(decodeIndex(other));
  EXPECT_FALSE(decodeIndex(""));
}

TEST(LaiIndexFile, CompactKeepsOrderAndRenumbers) {
  laiIndex ix = sample();
  // Without document 1, "beta" goes with it and document 2 becomes 1. "stray" disappears as well,
  // since its document number was never valid.
  ix.compact({1});
  ASSERT_EQ(ix.docs.size(), 2u);
  EXPECT_EQ(ix.docs[1].rel, "b.md");
  std::vector<std::pair<int, std::string>> got;
  for (const laiChunk& c : ix.chunks) got.emplace_back(c.doc, c.text);
  EXPECT_EQ(got,
            (std::vector<std::pair<int, std::string>>{{0, "alpha"}, {1, "gamma"}, {1, "delta"}}));
  EXPECT_EQ(laiDocLabel(sample(), sample().chunks[2]), "Noon report 12");
  EXPECT_EQ(laiDocLabel(sample(), sample().chunks[4]), "");
}

class LaiIndexPass : public LaiTest {
 protected:
  void SetUp() override {
    LaiTest::SetUp();
    installFiles();
  }
  void pass() { laiG.indexOnce(laiCtx{}); }
  Json idx() { return laiG.status()["index"]; }
  std::vector<std::string> rels() {
    std::lock_guard lock(laiG.idxMu);
    std::vector<std::string> out;
    for (const laiDoc& d : laiG.load().docs) out.push_back(d.folder + ":" + d.rel);
    return out;
  }
};

// The form feed separates pages, so the fire pump passage belongs to page 2.
const std::string kManual =
    "Oily water separator\nThe 15 ppm alarm stops discharge overboard at once.\n\f"
    "Fire pumps\nThe emergency fire pump is tested weekly by the engineer on watch.\n";

TEST_F(LaiIndexPass, ReadsTheFoldersEmbedsInBatchesAndKeepsTheCache) {
  const std::string f1 = folder("f1");
  put(f1 + "/Manual.txt", kManual);
  put(f1 + "/forms/Crew list.csv", "Name,Rank\nIvanov Ivan Ivanovich,Master\n");
  put(f1 + "/broken.pdf", "not a pdf at all");
  put(f1 + "/old.doc", "never read: not an index type");
  pass();
  // The .doc file leaves no entry at all, while the broken PDF is kept as a document with an
  // error. That is why the status shows three documents and one bad.
  EXPECT_EQ(rels(),
            (std::vector<std::string>{"f1:Manual.txt", "f1:broken.pdf", "f1:forms/Crew list.csv"}));
  const Json st = idx();
  EXPECT_EQ(st["docs"], 3);
  EXPECT_EQ(st["chunks"], 3);
  EXPECT_EQ(st["vec"], 3);
  EXPECT_EQ(st["bad"], 1);
  EXPECT_EQ(st["err"], "");
  EXPECT_EQ(st["busy"], false);
  EXPECT_TRUE(st.contains("at"));

  const std::vector<Json> sent = embRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["model"], "b");
  // The document's name goes in front of the passage, so the vector reflects both.
  EXPECT_EQ(sent[0]["input"][0],
            "Manual\nOily water separator\nThe 15 ppm alarm stops discharge overboard at once.");
  EXPECT_EQ(sent[0]["input"][2], "Crew list\nName | Rank\nIvanov Ivan Ivanovich | Master");

  // A second pass reads and embeds nothing; the cache file holds the index.
  pass();
  EXPECT_EQ(embRequests().size(), 1u);
  const std::string before = encodeIndex(*laiG.idx);
  {
    std::lock_guard lock(laiG.idxMu);
    // Dropping the index in memory forces load() to read the cache file; equal bytes show that the
    // save was complete.
    laiG.idx.reset();
    EXPECT_EQ(encodeIndex(laiG.load()), before);
  }

  // A changed time alone reads the file again; its passages go to the end.
  fs::last_write_time(f1 + "/Manual.txt",
                      fs::last_write_time(f1 + "/Manual.txt") - std::chrono::hours(1));
  fs::remove(f1 + "/broken.pdf");
  pass();
  // The changed manual was dropped and appended again, so it now follows the crew list, and its
  // last passage points to document 1.
  EXPECT_EQ(rels(), (std::vector<std::string>{"f1:forms/Crew list.csv", "f1:Manual.txt"}));
  std::lock_guard lock(laiG.idxMu);
  EXPECT_EQ(laiG.load().chunks.back().page, 2);
  EXPECT_EQ(laiG.load().chunks.back().doc, 1);
}

TEST_F(LaiIndexPass, KeepsTheFileAndPassageLimits) {
  const std::string f1 = folder("f1");
  // Sparse files: the Word reader refuses them at once, so only their size costs.
  put(f1 + "/limit.docx", "");
  // Exactly the limit is still accepted; one byte more keeps the file out of the index.
  fs::resize_file(f1 + "/limit.docx", kLaiMaxFile);
  put(f1 + "/over.docx", "");
  fs::resize_file(f1 + "/over.docx", kLaiMaxFile + 1);
  std::string many;
  // Two lines of 690 don't fit into one passage of 700, so the text yields more passages than the
  // 600 that are kept.
  for (int i = 0; i < 900; i++) many += std::string(690, char('a' + i % 26)) + "\n";
  put(f1 + "/many.txt", many);
  pass();
  EXPECT_EQ(rels(), (std::vector<std::string>{"f1:limit.docx", "f1:many.txt"}));
  std::lock_guard lock(laiG.idxMu);
  EXPECT_EQ(laiG.load().docs[1].chunks, 600);
  EXPECT_EQ(laiG.load().chunks.size(), 600u);
  const std::vector<Json> sent = embRequests();
  EXPECT_EQ(sent.size(), 38u);  // 37 batches of 16 and one of 8
  EXPECT_EQ(sent.back()["input"].size(), 8u);
}

TEST_F(LaiIndexPass, ABatchMissingAVectorStoresNoneOfIt) {
  const std::string f1 = folder("f1");
  put(f1 + "/a.txt",
      "A passage that is long enough to count here.\n#novec marks this one for the stand-in.");
  pass();
  const Json st = idx();
  EXPECT_EQ(st["chunks"], 1);
  // The passage stays in the index without a vector, so a later pass can try it again.
  EXPECT_EQ(st["vec"], 0);
  EXPECT_EQ(st["err"], "lai_run: embedding missing");
}

TEST_F(LaiIndexPass, ADamagedCacheCountsAsAbsent) {
  // Twenty bytes hold the magic, version, document count and first folder name, and end inside the
  // length of the first path.
  put(laiDir() + "/index.gob", encodeIndex(sample()).substr(0, 20));
  std::lock_guard lock(laiG.idxMu);
  EXPECT_TRUE(laiG.load().docs.empty());
}

TEST_F(LaiIndexPass, KicksDuringAPassGiveOneMorePass) {
  laiG.startLoop();
  // The starting pass must be over before laiFolders is replaced, because that pass calls it from
  // the loop's thread.
  const int before = laiG.waitIdle();
  std::promise<void> entered, release;
  std::shared_future<void> go = release.get_future().share();
  std::atomic<int> calls = 0;
  laiFolders = [&] {
    if (calls++ == 0) {
      entered.set_value();
      go.wait();
    }
    return folders;
  };
  laiG.kick();
  // Makes sure the pass is held inside laiFolders, so the three kicks below fall within it.
  entered.get_future().wait();
  laiG.kick();
  laiG.kick();
  laiG.kick();
  release.set_value();
  // One pass for the first kick and one for the three that came during it.
  EXPECT_EQ(laiG.waitIdle(), before + 2);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace brinmar
