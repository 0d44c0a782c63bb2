#include "pdf/notform.h"

#include <gtest/gtest.h>

#include "pdf/testpdf.h"

namespace brinmar::docs {
namespace {

// Two flat pages: a letter with one blank on page 1, a question on page 2.
PdfDoc twoPages(bool secondBlank) {
  const std::string letter = "BT /F1 10 Tf 50 700 Td (Dear Master, please sign here ____) Tj ET";
  const std::string form = secondBlank ? "BT /F1 10 Tf 50 700 Td (Name of ship ____) Tj ET"
                                       : "BT /F1 10 Tf 50 700 Td (Thank you) Tj ET";
  auto doc = openPDF(makePDF({.contents = {letter, form}}));
  EXPECT_TRUE(doc) << doc.error().code;
  return std::move(*doc);
}

// Twelve prose lines on page 1 only; the words are counted to see what the test gives.
ProseCount prosePage1(const std::vector<ProseWord>& words) {
  const bool letter = std::ranges::any_of(
      words, [](const ProseWord& w) { return w.text.find("Dear") != std::string::npos; });
  return letter ? ProseCount{12, 100} : ProseCount{1, 2};
}

TEST(PdfNotForm, BlanksOnProsePagesGo) {
  PdfDoc only = twoPages(false);
  ASSERT_TRUE(only.flat);
  ASSERT_EQ(only.fspecs.size(), 1u);
  EXPECT_EQ(docPages(only, prosePage1), std::set<int>{1});
  EXPECT_TRUE(dropIfDocument(only, prosePage1));
  EXPECT_TRUE(only.fspecs.empty());
  EXPECT_TRUE(only.anchors.empty());
  EXPECT_TRUE(only.notForm());

  PdfDoc kept = twoPages(true);
  ASSERT_EQ(kept.fspecs.size(), 2u);
  EXPECT_FALSE(dropIfDocument(kept, prosePage1));
  ASSERT_EQ(kept.fspecs.size(), 1u);
  EXPECT_EQ(kept.fspecs[0].page, 2);
  EXPECT_TRUE(kept.anchors.contains(kept.fspecs[0].id));
  EXPECT_FALSE(kept.notForm());
}

TEST(PdfNotForm, WordBoxesAndTheScoreRule) {
  PdfDoc doc = twoPages(false);
  std::vector<ProseWord> seen;
  // One blank on page 1 scores 2: 60 prose words are not more than 30 × 2, 61 are.
  for (const int words : {60, 61}) {
    const auto got = docPages(doc, [&](const std::vector<ProseWord>& w) {
      if (seen.empty()) seen = w;
      return ProseCount{1, words};
    });
    EXPECT_EQ(got.contains(1), words == 61) << words;
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].x, 50);
  EXPECT_DOUBLE_EQ(seen[0].y, 842 - 700 - 7.5);  // 0.75 of the 10 pt size above the baseline
  EXPECT_DOUBLE_EQ(seen[0].h, 9.5);
  EXPECT_EQ(seen[0].conf, 95);
}

TEST(PdfNotForm, ScansAndInteractiveFormsAreNotJudged) {
  PdfDoc doc = twoPages(false);
  doc.flat = false;
  EXPECT_FALSE(dropIfDocument(doc, prosePage1));
  EXPECT_EQ(doc.fspecs.size(), 1u);
  doc.flat = doc.scan = true;
  EXPECT_FALSE(dropIfDocument(doc, prosePage1));
  EXPECT_EQ(doc.fspecs.size(), 1u);
}

}  // namespace
}  // namespace brinmar::docs
