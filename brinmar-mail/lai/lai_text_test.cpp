#include <gtest/gtest.h>

#include "lai/lai.h"
#include "platform/text.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

std::vector<size_t> sizes(const laiPassages& p) {
  std::vector<size_t> out;
  for (const std::string& t : p.texts) out.push_back(t.size());
  return out;
}

TEST(LaiChunks, CutsLongLinesAtMarksBlanksOrCharacterBounds) {
  // No mark and no blank: cut at byte 699 each time.
  EXPECT_EQ(sizes(laiChunks(std::string(1500, 'x'), 700)), (std::vector<size_t>{700, 700, 100}));

  // The only full stop at byte 500 (past half the size) ends the first passage.
  std::string mark = std::string(500, 'y') + "." + std::string(299, 'z');
  laiPassages p = laiChunks(mark, 700);
  ASSERT_EQ(p.texts.size(), 2u);
  EXPECT_EQ(p.texts[0].size(), 501u);
  EXPECT_EQ(p.texts[1], std::string(299, 'z'));

  // Byte 699 is the first byte of "ж": the cut moves on to its end, so no passage holds half.
  std::string wide = std::string(699, 'a') + "ж" + std::string(300, 'b');
  p = laiChunks(wide, 700);
  ASSERT_EQ(p.texts.size(), 2u);
  EXPECT_EQ(p.texts[0].size(), 701u);
  EXPECT_TRUE(validUTF8(p.texts[0]));
  EXPECT_EQ(p.texts[1], std::string(300, 'b'));
}

TEST(LaiChunks, PassagesNeedTwentyFiveCharactersAndKeepToTheirPage) {
  EXPECT_TRUE(laiChunks(std::string(24, 'q'), 700).texts.empty());
  // 25 characters of two bytes each are one passage: characters count, not bytes.
  std::string ru;
  for (int i = 0; i < 25; i++) ru += "щ";
  EXPECT_EQ(laiChunks(ru, 700).texts.size(), 1u);

  const std::string line = "Fire pump test once a week by the engineer on watch.";
  laiPassages one = laiChunks(line + "\n" + line, 700);
  ASSERT_EQ(one.texts.size(), 1u);
  EXPECT_EQ(one.pages, (std::vector<int16_t>{0}));

  laiPassages three = laiChunks(line + "\f" + line + "\f" + line, 700);
  EXPECT_EQ(three.pages, (std::vector<int16_t>{1, 2, 3}));
  for (const std::string& t : three.texts) EXPECT_EQ(t, line);
}

TEST(LaiChunks, CarriesAShortLastSentenceIntoTheNextPassage) {
  const std::string first = std::string(380, 'a') + ". Short tail here.";
  const std::string second = std::string(400, 'b');
  laiPassages p = laiChunks(first + "\n" + second, 700);
  ASSERT_EQ(p.texts.size(), 2u);
  EXPECT_EQ(p.texts[0], first);
  EXPECT_EQ(p.texts[1], "Short tail here. " + second);

  // A last sentence of 175 bytes or more is not carried.
  const std::string longTail = std::string(200, 'a') + ". " + std::string(190, 'c') + ".";
  p = laiChunks(longTail + "\n" + second, 700);
  ASSERT_EQ(p.texts.size(), 2u);
  EXPECT_EQ(p.texts[1], second);

  // Tabs, carriage returns and no-break spaces fold to one blank inside a line.
  p = laiChunks("Ballast\t \r\xc2\xa0water  exchange  record   book  ", 700);
  ASSERT_EQ(p.texts.size(), 1u);
  EXPECT_EQ(p.texts[0], "Ballast water exchange record book");
}

TEST(LaiText, ReadsByExtensionAndTablesAsLines) {
  EXPECT_EQ(*laiText("notes/Readme.MD", "plain\xff bytes"), "plain\xff bytes");
  EXPECT_EQ(*laiText("a.csv", "Name,Rank\n Ivanov , Master\n,,\n"),
            "Name | Rank\nIvanov | Master\n");
  // .TSV goes to the table reader as delimited text whatever its letter case.
  EXPECT_EQ(*laiText("crew.TSV", "Name\tRank\nPetrov\tBosun\n"), "Name | Rank\nPetrov | Bosun\n");
  EXPECT_EQ(laiText("old.doc", "x").error().code, "lai_type");
  EXPECT_EQ(laiText("dir.v2/file", "x").error().code, "lai_type");  // a dot of the folder
  EXPECT_EQ(laiText("bad.pdf", "not a pdf").error().code, "pdf_bad");
  EXPECT_EQ(laiText("bad.docx", "not a zip").error().code, "docx_bad");

  std::vector<std::vector<std::string>> rows(5000, {"row", " ", ""});
  rows[0] = {" ", ""};  // all blank: no line
  const std::string text = rowsText(rows);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2999);
}

TEST(LaiText, LastSentenceEndsAtTheLastMarkOrLine) {
  EXPECT_EQ(lastSentence("First one. Second one!"), "Second one!");
  EXPECT_EQ(lastSentence("line one\nline two?"), "line two?");
  EXPECT_EQ(lastSentence("no mark at all"), "");
  EXPECT_EQ(lastSentence("  Ends here...  "), "");
}

}  // namespace
}  // namespace brinmar
