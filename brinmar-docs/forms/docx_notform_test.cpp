/*
 * Checks when a Word layout counts as running text and what is left of its places afterwards. The
 * layouts are put together in memory by Made, so no package or XML is read. The scoring cases come
 * in pairs on either side of a limit, which makes a changed weight or threshold fail one of the
 * two. The later tests take dropIfDocument through its outcomes: emptied, cut down to the ship
 * places, or left alone.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "forms/docx.h"

namespace brinmar::docs {
namespace {

TEST(ProseLineWords, Lines) {
  const struct {
    const char* text;
    int want;
  } cases[] = {
      {"one two three four five six seven", 7},
      {"One, two, three, four, five, six, seven.", 7},
      {"The master shall sign below.", 5},
      {"The master shall sign below", 0},
      {"The master shall sign below.\u201D)", 5},
      {"Please sign below.", 0},
      {"Name: ________", 0},
      {"1 2 3 4 5 6 7", 0},
      {"  \t ", 0},
      {"Капитан подписывает ниже этой строки.", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(proseLineWords(c.text), c.want) << c.text;
}

// A layout made by hand: paragraphs of given texts and places of given modes and labels.
struct Made {
  // Deques, because growing at the end leaves existing elements where they are: d.paras holds
  // pointers into store while more paragraphs are added.
  std::deque<DPara> store;
  std::deque<std::string> texts;
  DocxDoc d;

  void prose(int paras, int words) {
    // Paragraphs of `words` words each ending in a full stop.
    for (int i = 0; i < paras; ++i) {
      std::string t;
      for (int w = 0; w < words; ++w) t += w ? " word" : "Word";
      t += ".";
      para(t);
    }
  }
  DPara& para(std::string text) {
    DPara& p = store.emplace_back();
    p.utf8 = texts.emplace_back(std::move(text));
    d.paras.push_back(&p);
    return p;
  }
  // mode: a constant, as detection's are.
  void place(std::string id, std::string_view mode, std::string label = "Remarks") {
    // The id is copied here and moved only in the last statement, after the anchor has used it as
    // a key. The mark goes on the first paragraph, so prose or para must have been called before
    // place.
    d.fspecs.push_back(FieldSpec{.id = id, .label = std::move(label)});
    d.anchors[id].mode = mode;
    d.marks[d.paras.front()].push_back(DMark{.id = std::move(id)});
  }
};

TEST(DocxNotForm, ProseAgainstPlaces) {
  const struct {
    int paras, words, places;
    const char* mode;
    int tables;
    bool doc;
  } cases[] = {
      {12, 7, 0, "", 0, true},       {11, 7, 0, "", 0, false},        // no places: 12 prose lines
      {1, 601, 10, "fill", 0, true}, {1, 600, 10, "fill", 0, false},  // score 20
      {1, 40, 1, "append", 0, true}, {1, 39, 1, "append", 0, false},  // the floor of 40
      {1, 91, 2, "cell", 0, true},   {1, 90, 2, "cell", 0, false},    // 1.5 each
      {1, 121, 0, "", 1, true},      {1, 120, 0, "", 1, false},       // a table weighs 4
  };
  // The "Name: ________" paragraph has one word and must add neither words nor a prose line to the
  // count.
  for (const auto& c : cases) {
    Made m;
    m.prose(c.paras, c.words);
    m.para("Name: ________");
    for (int i = 0; i < c.places; ++i) m.place(fmt::format("f{}", i), c.mode);
    for (int i = 0; i < c.tables; ++i) m.d.tspecs.push_back(TableSpec{.id = "t", .kind = "crew"});
    EXPECT_EQ(m.d.isDocument(), c.doc) << c.paras << "x" << c.words << " " << c.mode;
  }
}

// 600 words of prose stand against a score of 13 for three ship places (3 * 2, 1 for append, 2 for
// Remarks, 4 for the table) or 15 for four. Those need more than 390 or 450 words, so both runs
// are documents and only the number of ship places decides the outcome.
TEST(DocxNotForm, DropKeepsFourShipPlacesOrEmpties) {
  const char* ship[] = {"Name of vessel", "IMO number", "Call sign", "Flag"};
  for (int n : {3, 4}) {
    Made m;
    m.prose(60, 10);
    for (int i = 0; i < n; ++i) m.place(fmt::format("s{}", i), "fill", ship[i]);
    m.place("a", "append", "Port of registry");  // never counts
    m.place("r", "fill", "Remarks");
    DCell cell;
    // The cell belongs to "r", which is not a ship place, so its entry has to go in both runs.
    m.d.cellFid[&cell] = "r";
    m.d.tspecs.push_back(TableSpec{.id = "t", .kind = "crew"});
    m.d.tanch["t"] = {};
    m.d.tcells[&cell] = "t";
    ASSERT_TRUE(m.d.isDocument());
    EXPECT_EQ(m.d.shipSpecs().size(), static_cast<size_t>(n));
    EXPECT_EQ(m.d.dropIfDocument(), n < 4) << n;
    EXPECT_EQ(m.d.notForm(), n < 4);
    EXPECT_EQ(m.d.fspecs.size(), n < 4 ? 0u : 4u);
    EXPECT_EQ(m.d.anchors.size(), n < 4 ? 0u : 4u);
    EXPECT_EQ(m.d.marks.empty(), n < 4);
    if (n == 4) {
      // Made put the marks on one paragraph, so its single list must hold exactly the four kept
      // ones.
      EXPECT_EQ(m.d.marks.begin()->second.size(), 4u);
    }
    EXPECT_TRUE(m.d.tspecs.empty() && m.d.tanch.empty() && m.d.tcells.empty());
    EXPECT_TRUE(m.d.cellFid.empty());
  }
}

// 30 words are under the floor of 40, so the form keeps its place. A layout without paragraphs is
// left alone before any scoring.
TEST(DocxNotForm, FormAndEmptyLayoutsStay) {
  Made form;
  form.prose(3, 10);
  form.place("r", "fill");
  EXPECT_FALSE(form.d.dropIfDocument());
  EXPECT_EQ(form.d.fspecs.size(), 1u);
  EXPECT_FALSE(form.d.notForm());
  DocxDoc empty;
  EXPECT_FALSE(empty.dropIfDocument());
  EXPECT_FALSE(empty.notForm());
}

}  // namespace
}  // namespace brinmar::docs
