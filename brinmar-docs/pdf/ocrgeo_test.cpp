#include "pdf/ocrgeo.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

#include "pdf/testpdf.h"

namespace brinmar::docs {
namespace {

// One word line of the recogniser's TSV, in pixels.
std::string tsvWord(double x, double y, double w, double h, double conf, std::string_view text) {
  return fmt::format("5\t1\t1\t1\t1\t1\t{}\t{}\t{}\t{}\t{}\t{}\n", x, y, w, h, conf, text);
}

// A word in points.
ocrWord word(std::string t, double x, double y, double w, double h = 10) {
  return {.T = std::move(t), .X = x, .Y = y, .W = w, .H = h, .Conf = 90};
}

std::vector<ocrItem> itemsOf(const std::vector<ocrWord>& words) {
  std::vector<ocrRow> rows = ocrRows(words);
  EXPECT_EQ(rows.size(), 1u);
  return rows.empty() ? std::vector<ocrItem>{} : ocrItems(rows[0], {});
}

TEST(OcrGeo, ParseTSV) {
  struct Case {
    std::string tsv;
    size_t words;
    std::string text;
    char rule = 0;
  };
  const std::vector<Case> cases = {
      {"4\t1\t1\t1\t1\t0\t10\t10\t100\t20\t-1\t\n", 0, ""},  // a text line
      {"5\t1\t1\t1\t1\t1\t10\t10\t100\t20\t90\n", 0, ""},    // 11 columns
      {tsvWord(10, 10, 100, 20, 90, "Port\tof"), 1, "Port of"},
      {tsvWord(10, 10, 100, 20, 12, "Ship's"), 1, "Ship's"},
      {tsvWord(10, 10, 100, 20, 12, ".,;:!?-"), 0, ""},
      {tsvWord(10, 10, 100, 20, 5, "_____"), 1, "_____"},
      {tsvWord(10, 10, 400, 6, 95, ""), 1, "", 'h'},
      {tsvWord(10, 10, 400, 40, 95, ""), 0, ""},
      {tsvWord(10, 10, 6, 400, 95, ""), 1, "", 'v'},
      {tsvWord(10, 10, 0, 20, 95, "zero"), 0, ""},
  };
  for (const Case& c : cases) {
    const auto got = parseTSV(c.tsv, 300);
    ASSERT_EQ(got.size(), c.words) << c.tsv;
    if (got.empty()) continue;
    EXPECT_EQ(got[0].T, c.text) << c.tsv;
    EXPECT_EQ(got[0].Rule, c.rule) << c.tsv;
  }
  const auto w = parseTSV(tsvWord(300, 600, 150, 50, 96.5, "Vessel") + "\r\n", 300);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_DOUBLE_EQ(w[0].X, 72);
  EXPECT_DOUBLE_EQ(w[0].Y, 144);
  EXPECT_DOUBLE_EQ(w[0].W, 36);
  EXPECT_DOUBLE_EQ(w[0].H, 12);
  EXPECT_DOUBLE_EQ(w[0].Conf, 96.5);
  EXPECT_DOUBLE_EQ(parseTSV(tsvWord(72, 0, 10, 10, 90, "x1"), 0)[0].X, 72);  // dpi 0 is 72
}

TEST(OcrGeo, WithBoxes) {
  // At 72 dpi pixels are points.
  const std::vector<ocrWord> words = {word("Vessel", 100, 100, 40), word("[]", 300, 100, 10),
                                      word("No", 320, 100, 12), word("of", 400, 100, 12),
                                      word("O", 500, 100, 10)};
  const auto got = withBoxes(
      words, {{110, 100, 10, 10}, {300, 100, 10, 10}, {400, 100, 6, 8}, {500, 100, 10, 10}}, 72);
  ASSERT_EQ(got.size(), 5u);
  // The boxes over "[]" and "O" kept, those inside "Vessel" and the "o" of "of" dropped; the
  // readings of the kept boxes go.
  EXPECT_TRUE(got[0].Box);
  EXPECT_EQ(got[0].X, 300);
  EXPECT_EQ(got[0].Conf, 100);
  EXPECT_TRUE(got[1].Box);
  EXPECT_EQ(got[1].X, 500);
  EXPECT_EQ(got[2].T, "Vessel");
  EXPECT_EQ(got[3].T, "No");
  EXPECT_EQ(got[4].T, "of");
  EXPECT_EQ(withBoxes(words, {}, 72).size(), 5u);
}

TEST(OcrGeo, Median) {
  EXPECT_EQ(median({}), 0);
  EXPECT_EQ(median({3}), 3);
  EXPECT_EQ(median({4, 1, 3, 2}), 3);  // the upper one of an even list
  EXPECT_EQ(median({5, 1, 3}), 3);
}

TEST(OcrGeo, Rows) {
  // Two lines, words out of order; a row of rules and boxes keeps its first word's height.
  const std::vector<ocrWord> words = {
      word("two", 100, 40, 20),
      word("one", 10, 10, 20),
      word("b", 40, 11, 10),
      ocrWord{.X = 10, .Y = 80, .W = 300, .H = 1.5, .Rule = 'h'},
      ocrWord{.X = 320, .Y = 78, .W = 6, .H = 6, .Conf = 100, .Box = true},
      word("tiny", 10, 120, 20, 3)};
  const auto rows = ocrRows(words);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].Words.size(), 2u);
  EXPECT_EQ(rows[0].Words[0].T, "one");
  EXPECT_EQ(rows[0].Top, 10);
  EXPECT_EQ(rows[0].Bot, 21);
  EXPECT_EQ(rows[1].Words[0].T, "two");
  EXPECT_EQ(rows[2].Words.size(), 2u);
  EXPECT_DOUBLE_EQ(rows[2].H, 1.5);
  EXPECT_EQ(rows[3].H, 8);  // letters 3 pt high
}

TEST(OcrGeo, Items) {
  struct Case {
    std::vector<ocrWord> words;
    std::string kinds;  // one letter per item: t, f, b
  };
  const std::vector<Case> cases = {
      // A label, a colon and six underscores in one word, then a word.
      {{word("Name:______", 10, 10, 110), word("Rank", 140, 10, 30)}, "tft"},
      {{word("Yes", 10, 10, 20), word("O", 35, 10, 9), word("No", 50, 10, 15)}, "tbt"},
      {{word("Red", 10, 10, 20), word("O", 35, 10, 9), word("Blue", 50, 10, 25)}, "t"},
      {{word("Port", 10, 10, 25), word("of", 38, 10, 10), word("call:", 52, 10, 25),
        word("Riga", 80, 10, 25)},
       "tt"},
      {{word("Date", 10, 10, 25), word("_____", 40, 10, 60)}, "tf"},
  };
  for (const Case& c : cases) {
    std::string kinds;
    for (const ocrItem& it : itemsOf(c.words)) kinds += it.Kind[0];
    EXPECT_EQ(kinds, c.kinds) << c.words[0].T << " " << c.words[1].T;
  }
  const auto fill = itemsOf({word("Name:______", 10, 10, 110), word("Rank", 140, 10, 30)});
  ASSERT_EQ(fill.size(), 3u);
  EXPECT_EQ(fill[0].T, "Name:");
  EXPECT_DOUBLE_EQ(fill[0].X2, 60);  // 5 of 11 characters at 10 pt each
  EXPECT_DOUBLE_EQ(fill[1].X1, 60);
  EXPECT_DOUBLE_EQ(fill[1].X2, 120);
  EXPECT_EQ(fill[2].T, "Rank");
  const auto joined = itemsOf({word("Port", 10, 10, 25), word("of", 38, 10, 10),
                               word("call:", 52, 10, 25), word("Riga", 80, 10, 25)});
  EXPECT_EQ(joined[0].T, "Port of call:");
  EXPECT_EQ(joined[0].N, 3);

  // A vertical rule between two words splits them; a bar on it goes.
  std::vector<ocrRow> rows =
      ocrRows({word("Left", 10, 10, 25), word("|", 50, 10, 2), word("Right", 56, 10, 25)});
  const auto split = ocrItems(rows[0], {ocrWord{.X = 50, .Y = 0, .W = 1, .H = 40, .Rule = 'v'}});
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].T, "Left");
  EXPECT_EQ(split[1].T, "Right");
}

TEST(OcrGeo, BoxLikeToken) {
  struct Case {
    std::string t, prev, next;
    bool box;
  };
  for (const Case& c : std::vector<Case>{{"O", "Yes", "No", true},
                                         {"o", "", "Male", true},
                                         {"0", "Ship", "Name", false},
                                         {"[]", "", "", true},
                                         {"", "Yes", "No", false}})
    EXPECT_EQ(boxLikeToken(c.t, c.prev, c.next), c.box) << c.t << " " << c.prev;
}

// Rows of one text word each, at the given tops, 10 pt high.
std::vector<ocrRow> column(const std::vector<std::pair<std::string, double>>& lines) {
  std::vector<ocrWord> words;
  for (const auto& [t, y] : lines) words.push_back(word(t, 10, y, 200));
  std::vector<ocrRow> rows = ocrRows(words);
  for (ocrRow& r : rows) r.Items = ocrItems(r, {});
  ocrLink(rows);
  return rows;
}

TEST(OcrGeo, LinkAndProse) {
  // 10 pt lines 12 pt apart link; a gap of 20 pt does not.
  auto rows = column({{"one two three four", 10}, {"five six", 22}, {"far away here", 52}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Items[0].down, &rows[1].Items[0]);
  EXPECT_EQ(rows[1].Items[0].up, &rows[0].Items[0]);
  EXPECT_EQ(rows[1].Items[0].down, nullptr);
  EXPECT_EQ(rows[2].Items[0].up, nullptr);
  EXPECT_TRUE(ocrInProse(rows[1].Items[0]));  // it goes on from an unfinished line
  EXPECT_FALSE(ocrInProse(rows[2].Items[0]));
  EXPECT_EQ(ocrProseWords(rows[0].Items[0]), 4);
  EXPECT_EQ(ocrProseWords(rows[2].Items[0]), 0);  // alone

  auto labels = column({{"Name:", 10}, {"Rank", 22}});
  EXPECT_FALSE(ocrInProse(labels[0].Items[0]));
  EXPECT_TRUE(ocrStrong(labels[0].Items[0]));
  EXPECT_EQ(ocrProseWords(labels[0].Items[0]), 0);

  // Side by side without overlap and far apart: no link.
  std::vector<ocrRow> apart = ocrRows({word("Left side", 10, 10, 50), word("Right", 300, 22, 50)});
  for (ocrRow& r : apart) r.Items = ocrItems(r, {});
  ocrLink(apart);
  EXPECT_EQ(apart[0].Items[0].down, nullptr);
}

// Every ordered pair of text items compared, as the links are defined.
std::map<const ocrItem*, std::pair<const ocrItem*, const ocrItem*>> allPairs(
    const std::vector<ocrRow>& rows) {
  std::vector<const ocrItem*> text;
  for (const ocrRow& r : rows)
    for (const ocrItem& it : r.Items)
      if (it.Kind == "text") text.push_back(&it);
  std::map<const ocrItem*, std::pair<const ocrItem*, const ocrItem*>> out;  // up, down
  for (const ocrItem* a : text)
    for (const ocrItem* b : text) {
      if (a == b || b->Y1 <= a->Y1) continue;
      const double h = std::max(std::min(a->H, b->H), 4.0), d = b->Y1 - a->Y2;
      if (d < -0.5 * h || d > 0.8 * h + 1) continue;
      if (std::min(a->X2, b->X2) - std::max(a->X1, b->X1) <= 0 && std::abs(b->X1 - a->X1) > 2 * h)
        continue;
      auto& down = out[a].second;
      if (!down || b->Y1 < down->Y1) down = b;
      auto& up = out[b].first;
      if (!up || a->Y1 > up->Y1) up = a;
    }
  return out;
}

TEST(OcrGeo, LinksOfABusyPageAreThoseOfAllPairs) {
  // Words of uneven heights and tops in columns, some rows touching.
  std::vector<ocrWord> words;
  unsigned seed = 7;
  const auto next = [&](unsigned m) { return (seed = seed * 1103515245u + 12345u) / 65536u % m; };
  for (int i = 0; i < 600; ++i)
    words.push_back(word("w" + std::to_string(i), 20.0 + 60 * next(9), 20.0 + next(700),
                         20 + next(30), 6 + next(8)));
  std::vector<ocrRow> rows = ocrRows(words);
  for (ocrRow& r : rows) r.Items = ocrItems(r, {});
  ocrLink(rows);
  const auto want = allPairs(rows);
  int links = 0;
  for (const ocrRow& r : rows)
    for (const ocrItem& it : r.Items) {
      const auto w =
          want.contains(&it) ? want.at(&it) : std::pair<const ocrItem*, const ocrItem*>{};
      EXPECT_EQ(it.up, w.first) << it.T;
      EXPECT_EQ(it.down, w.second) << it.T;
      links += it.down != nullptr;
    }
  EXPECT_GT(links, 100);
}

TEST(OcrGeo, TextProseOfAFlatLetter) {
  // Twelve lines of a letter drawn as PDF text read as twelve prose lines.
  std::string content = "BT /F1 10 Tf 50 760 Td 12 TL ";
  for (int i = 0; i < 12; ++i) content += "(we write to you about the coming call at the port) '\n";
  content += "ET";
  auto doc = openPDF(makePDF({.contents = {content}}));
  ASSERT_TRUE(doc) << doc.error().code;
  EXPECT_EQ(docPages(*doc), std::set<int>{1});

  std::vector<ProseWord> words;
  for (int i = 0; i < 3; ++i)
    words.push_back({.text = "a line of running text here",
                     .x = 50,
                     .y = 100.0 + 12 * i,
                     .w = 200,
                     .h = 10,
                     .conf = 95});
  EXPECT_EQ(textProse(words).lines, 3);
  EXPECT_EQ(textProse(words).words, 18);
  EXPECT_EQ(textProse({}).lines, 0);
}

}  // namespace
}  // namespace brinmar::docs
