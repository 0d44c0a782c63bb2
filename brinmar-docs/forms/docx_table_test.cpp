/*
 * Builds small Word documents in memory from rows of cell texts, opens them and compares what was
 * detected with expected lines of text. The texts become table XML, the XML becomes a packed
 * document, and the opened document is flattened to one line a place and one a list table, so a
 * case is just its tables and its wanted lines. Other tests look past those lines at anchors, the
 * maps from cells to ids, order numbers and the cell tests. Paragraph ids also count the
 * paragraphs inside cells, so an added cell or paragraph shifts the later ones.
 */
#include "forms/docx_table.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "forms/testfixture.h"
#include "forms/testzip.h"

namespace brinmar::docs {
namespace {

// A cell: its text (lines become paragraphs) and the grid columns it spans.
struct C {
  std::string text;
  // With 1 no gridSpan is written and the cell takes one grid column; a section row across a
  // two-column table needs 2.
  int span = 1;
};
using Rows = std::vector<std::vector<C>>;

// Cell texts go in unescaped, so a case that wants & or < has to write the entity. A cell gets
// exactly one paragraph, even when its text is empty, and the paragraph numbers in the expected
// ids rely on that.
std::string tableXml(const Rows& rows) {
  std::string x = "<w:tbl>";
  for (const auto& row : rows) {
    x += "<w:tr>";
    for (const C& c : row) {
      x += "<w:tc><w:tcPr>";
      if (c.span > 1) x += fmt::format(R"(<w:gridSpan w:val="{}"/>)", c.span);
      x += "</w:tcPr><w:p>";
      // An empty text leaves a paragraph with no run at all, rather than a run holding an empty
      // string.
      if (!c.text.empty())
        x += fmt::format(R"(<w:r><w:t xml:space="preserve">{}</w:t></w:r>)", c.text);
      x += "</w:p></w:tc>";
    }
    x += "</w:tr>";
  }
  return x + "</w:tbl>";
}

std::unique_ptr<DocxDoc> openTables(const std::vector<Rows>& tables, std::string_view lead = "") {
  std::string body;
  if (!lead.empty()) body += fmt::format(R"(<w:p><w:r><w:t>{}</w:t></w:r></w:p>)", lead);
  // The empty paragraph after each table is a body paragraph with an index of its own, so it has
  // to be counted when an expected d id is worked out.
  for (const Rows& t : tables) body += tableXml(t) + "<w:p/>";
  auto d = openDOCX(makeDocx(
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
      body + "</w:body></w:document>"));
  // The message is built only when the check fails, which is when there is an error to read. The
  // null returned then is why callers assert on the result before using it.
  EXPECT_TRUE(d) << d.error().text();
  return d ? std::move(*d) : nullptr;
}

// One line per place: id|kind|label|opts|existing|mode|section|keyHint, and per list table
// id|kind|title|headers|rows.
std::vector<std::string> shown(const DocxDoc& d) {
  std::vector<std::string> out;
  // Fields come first and list tables after them, whatever their order in the document. The at()
  // throws when a place has no anchor, which fails the test too.
  for (const FieldSpec& f : d.fspecs) {
    out.push_back(fmt::format("{}|{}|{}|{}|{}|{}|{}|{}", f.id, f.kind, f.label,
                              fmt::join(f.opts, "/"), f.existing, d.anchors.at(f.id).mode,
                              f.section, f.keyHint));
  }
  for (const TableSpec& t : d.tspecs) {
    out.push_back(
        fmt::format("{}|{}|{}|{}|{}", t.id, t.kind, t.title, fmt::join(t.headers, "/"), t.rows));
  }
  return out;
}

TEST(DocxTable, FindsThePlacesOfEachTableKind) {
  // The third data row shows that a filler counts as blank just as an empty cell does: all three
  // rows are counted, hence the 3 that ends the expected t0 line.
  const Rows crew = {{{"No."}, {"Family name"}, {"Given names"}, {"Rank"}},
                     {{"1"}, {""}, {""}, {""}},
                     {{"2."}, {""}, {""}, {""}},
                     {{"3"}, {"___"}, {""}, {""}}};
  Rows crewTotal = crew;
  crewTotal.push_back({{"Total"}, {"3"}, {""}, {""}});
  // Four rows of plain numbers put the header at row index 4. Dropping one of them below gives
  // index 3, the lowest position at which the expected results still show a list table.
  Rows deepHeader = {
      {{"1"}, {"2"}}, {{"3"}, {"4"}}, {{"5"}, {"6"}}, {{"7"}, {"8"}}, {{"Family name"}, {"Rank"}},
      {{""}, {""}}};
  // A waste grid whose measure header is the third row, and the same one row lower.
  const Rows wasteAt2 = {{{"1"}, {"2"}, {"3"}},
                         {{"4"}, {"5"}, {"6"}},
                         {{"Type"}, {"To be delivered"}, {"Amount retained on board"}},
                         {{"Plastics"}, {""}, {""}}};
  Rows wasteAt3 = wasteAt2;
  wasteAt3.insert(wasteAt3.begin(), {{"7"}, {"8"}, {"9"}});
  Rows header4 = deepHeader;
  header4.erase(header4.begin());  // the header is now the fourth row
  struct Case {
    std::string name;
    std::vector<Rows> tables;
    std::vector<std::string> want;
  };
  // In the ids, dc is followed by table, row and cell, dy by table and row, d by paragraph and
  // place within it, and t by table. In the yes/no questions, ☐ under Yes with ☒ under No expects
  // No as the existing answer, two blank cells expect none, and the Remarks row, with text under
  // Yes, gives no place.
  const Case cases[] = {
      {"label cells and blanks",
       {{{{"Name of ship"}, {"_____"}},
         {{"Flag"}, {""}},
         {{"Date of arrival (dd.mm.yyyy)"}, {""}}}},
       {"dc0:0:1|text|Name of ship|||cell||", "dc0:1:1|text|Flag|||cell||",
        "dc0:2:1|text|Date of arrival (dd.mm.yyyy)|||cell||"}},
      {"value below when the right cell is not a blank",
       {{{{"Port of call"}, {"☐ Yes"}},
         {{"____"}, {"x"}},
         {{"Stowaways?"}, {"Other"}},
         {{""}, {"y"}}}},
       // The box cell goes to the paragraph step; never downward after a question mark.
       {"dc0:1:0|text|Port of call|||cell||", "d1:0|check|Yes|||box||"}},
      {"yes/no prompt cell",
       {{{{"Stowaways on board"}, {"Yes / No"}}}},
       {"dc0:0:1|choice|Stowaways on board|Yes/No||cell||"}},
      {"section rows",
       {{{{"VESSEL DETAILS", 2}}, {{"Flag"}, {""}}, {{"Remarks:", 2}}, {{"____", 2}}}},
       {"dc0:1:1|text|Flag|||cell|VESSEL DETAILS|",
        "dc0:3:0|text|Remarks|||cell|VESSEL DETAILS|"}},  // a colon makes it a label
      {"yes/no questions",
       {{{{"Question"}, {"Yes"}, {"No"}},
         {{"Any stowaways on board"}, {"☐"}, {"☒"}},
         {{"Dangerous goods"}, {""}, {""}},
         {{"Sick animal"}, {"☒"}, {"☐"}},
         {{"Remarks"}, {"see below"}, {""}}}},
       {"dy0:1|choice|Any stowaways on board|Yes/No|No|yncell||",
        "dy0:2|choice|Dangerous goods|Yes/No||yncell||",
        "dy0:3|choice|Sick animal|Yes/No|Yes|yncell||"}},
      // A header naming no fact leaves the blank below it to the row's own label.
      {"answer header over labelled rows",
       {{{{"No."}, {"Question"}, {"Answer (Yes/No)"}},
         {{"1"}, {"Name of ship"}, {""}},
         {{"2"}, {"IMO number"}, {""}}}},
       {"dc0:1:2|text|Name of ship|||cell||", "dc0:2:2|text|IMO number|||cell||"}},
      {"numbering column before the questions",
       {{{{"No."}, {"Question"}, {"Yes"}, {"No"}}, {{"1"}, {"Any stowaways"}, {""}, {""}}}},
       {"dc0:1:2|text|Yes|||cell||", "dc0:1:3|text|No|||cell||"}},
      {"waste notification",
       {{{{"Type"},
          {"To be delivered"},
          {"Maximum dedicated storage capacity"},
          {"Amount retained on board"}},
         {{"MARPOL Annex V"}, {""}, {""}, {""}},
         {{"Plastics"}, {""}, {""}, {""}},
         {{"Food waste"}, {"1.5"}, {""}, {"___"}}}},
       {"dc0:2:1|text|Plastics — To be delivered|||cell||waste.garb_a.deliver",
        "dc0:2:2|text|Plastics — Maximum dedicated storage capacity|||cell||waste.garb_a.capacity",
        "dc0:2:3|text|Plastics — Amount retained on board|||cell||waste.garb_a.rob",
        "dc0:3:2|text|Food waste — Maximum dedicated storage "
        "capacity|||cell||waste.garb_b.capacity",
        "dc0:3:3|text|Food waste — Amount retained on board|||cell||waste.garb_b.rob"}},
      {"waste header on the third row",
       {wasteAt2},
       {"dc0:3:1|text|Plastics — To be delivered|||cell||waste.garb_a.deliver",
        "dc0:3:2|text|Plastics — Amount retained on board|||cell||waste.garb_a.rob"}},
      // Below the third row the header is no waste header: the cells pair as labels.
      {"waste header below the third row",
       {wasteAt3},
       {"dc0:4:1|text|To be delivered|||cell||", "dc0:4:2|text|Amount retained on board|||cell||"}},
      {"crew list", {crew}, {"t0|crew||No./Family name/Given names/Rank|3"}},
      // A filled total row ends the blank rows before the last row: no list table.
      {"crew list with a total row",
       {crewTotal},
       {"dc0:1:1|text|Family name|||cell||", "dc0:1:2|text|Given names|||cell||",
        "dc0:1:3|text|Rank|||cell||"}},
      {"header on the fourth row", {header4}, {"t0|crew||Family name/Rank|1"}},
      {"header below the fourth row",
       {deepHeader},
       {"dc0:5:0|text|Family name|||cell||", "dc0:5:1|text|Rank|||cell||"}},
      {"one grid column is never a special table",
       {{{{"Family name"}}, {{""}}}},
       {"dc0:1:0|text|Family name|||cell||"}},
      // A section row of one table titles the list table that follows.
      {"ids, order and sections run across tables",
       {{{{"Flag"}, {""}}, {{"Crew on board", 2}}}, crew},
       {"dc0:0:1|text|Flag|||cell||", "t1|crew|Crew on board|No./Family name/Given names/Rank|3"}},
      // The cell paragraphs come after the pairs and take the table's last section.
      {"cell paragraphs after the section rows",
       {{{{"Flag"}, {""}}, {{"Crew on board", 2}}, {{"Master ____"}, {"x"}}}, crew},
       {"dc0:0:1|text|Flag|||cell||", "d3:0|text|Master|||fill|Crew on board|",
        "t1|crew|Crew on board|No./Family name/Given names/Rank|3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = openTables(c.tables);
    // Leaves the whole test on a failed open, since the next line would dereference null.
    ASSERT_TRUE(d);
    EXPECT_EQ(shown(*d), c.want);
  }
}

// Enough tables to be read on several threads: each place takes the section row before it,
// a list table its title, the ids and order run on, and every open reads them alike.
TEST(DocxTable, ManyTablesInDocumentOrder) {
  const Rows crew = {{{"No."}, {"Family name"}, {"Given names"}, {"Rank"}},
                     {{"1"}, {""}, {""}, {""}},
                     {{"2."}, {""}, {""}, {""}},
                     {{"3"}, {"___"}, {""}, {""}}};
  std::vector<Rows> tables;
  std::vector<std::string> want, lists;
  // Round k owns tables 2k and 2k + 1. Flag stands above the round's own section row and so
  // carries the section of round k - 1, or none in round 0, while Master and the crew table below
  // that row carry the section of round k.
  for (int k = 0; k < 300; ++k) {
    const std::string section = fmt::format("Crew on board {}", k);
    tables.push_back({{{"Flag"}, {""}}, {{section, 2}}, {{"Master ____"}, {"x"}}});
    tables.push_back(crew);
    const std::string before = k ? fmt::format("Crew on board {}", k - 1) : "";
    want.push_back(fmt::format("dc{}:0:1|text|Flag|||cell|{}|", 2 * k, before));
    // 23 paragraphs a pair of tables: 5 cells, 16 cells and a paragraph after each table.
    want.push_back(fmt::format("d{}:0|text|Master|||fill|{}|", 23 * k + 3, section));
    lists.push_back(
        fmt::format("t{}|crew|{}|No./Family name/Given names/Rank|3", 2 * k + 1, section));
  }
  // The lists go last because shown() prints them after the fields; where they really stand is
  // tested by the order numbers below.
  want.insert(want.end(), lists.begin(), lists.end());
  // Both opens of the same input must agree, so a result that hung on thread timing would have a
  // chance to show.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    auto d = openTables(tables);
    ASSERT_TRUE(d);
    EXPECT_EQ(shown(*d), want);
    // A round takes three order numbers: Flag, Master, then the crew table, which is not in
    // fspecs. The integer division comes first, so i = 5 gives 5 / 2 * 3 + 1 = 7, the Master of
    // round 2, and 8 is left to that round's list.
    for (size_t i = 0; i < d->fspecs.size(); ++i)
      EXPECT_EQ(d->fspecs[i].order, int(i / 2 * 3 + i % 2));
  }
}

TEST(DocxTable, AnchorsSamplesAndCellTests) {
  const Rows crew = {
      {{"No."}, {"Family name"}, {"Rank"}}, {{"1"}, {""}, {""}}, {{"2"}, {""}, {""}}};
  auto d = openTables(
      {{{{"Date"}, {"12.03.2024"}}, {{"ETA"}, {"14 Mar 2025 / 15-03-25"}}, {{"ETD"}, {"3/16/25"}}},
       {{{"Question"}, {"Yes"}, {"No"}}, {{"Stowaways"}, {"☐"}, {"☐"}}},
       crew});
  ASSERT_TRUE(d);
  // The order goes cell by cell, and within a cell numeric dates come before those with a month
  // name, so 15-03-25 precedes 14 Mar 2025 though it is written after it.
  EXPECT_EQ(d->dateSamples(),
            (std::vector<std::string>{"12.03.2024", "15-03-25", "14 Mar 2025", "3/16/25"}));
  const DAnchor& yn = d->anchors.at("dy1:1");
  // The last two numbers are the Yes cell and the No cell of the row, 1 and 2 here, not the text
  // offsets that boxes hold for a box place in a paragraph.
  EXPECT_EQ(std::vector<int>(yn.boxes.begin(), yn.boxes.end()), (std::vector<int>{1, 1, 2}));
  // The answer cell and the question cell lead back to the same place id, through separate maps.
  EXPECT_EQ(d->cellFid.at(d->tables[1]->rows[1][2]), "dy1:1");
  EXPECT_EQ(d->lblFid.at(d->tables[1]->rows[1][0]), "dy1:1");
  const DTabAnchor& ta = d->tanch.at("t2");
  // Row numbers start at 0 and last is inclusive: the header is row 0, the blank rows are 1 and 2.
  EXPECT_EQ(ta.head, 0);
  EXPECT_EQ(ta.first, 1);
  EXPECT_EQ(ta.last, 2);
  EXPECT_EQ(ta.cols, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(d->tcells.at(d->tables[2]->rows[2][1]), "t2");
  // The yes/no row takes 0 and the crew table 1, so fields and list tables draw on one numbering.
  std::vector<int> orders;
  for (const FieldSpec& f : d->fspecs) orders.push_back(f.order);
  orders.push_back(d->tspecs.at(0).order);
  EXPECT_EQ(orders, (std::vector<int>{0, 1}));  // the date cells are no blanks

  struct Cell {
    std::string text;
    bool empty, plain;
  };
  // Empty and plain are not opposites: a cell without text is both, while Name ____ is neither,
  // having letters and also a filler. Digits do not keep a cell from being empty, as 20.....
  // shows. U+E000 is the code point that stands for a legacy form field.
  const Cell cells[] = {
      {"", true, true},         {"_____", true, false},      {"__/__/____", true, false},
      {"20.....", true, false}, {"Name ____", false, false}, {"Flag", false, true},
      {"☐ Yes", false, false},  {"\uE000", false, false},
  };
  for (const Cell& c : cells) {
    DCell cell;
    cell.text = c.text;
    EXPECT_EQ(cellEmpty(cell), c.empty) << c.text;
    EXPECT_EQ(cellPlain(cell), c.plain) << c.text;
  }
  // The whole trimmed text has to be a known word, so y and non give 0. Lower-casing reaches
  // Cyrillic too, as *ДА* shows.
  EXPECT_EQ(ynWord(" Yes. "), 1);
  EXPECT_EQ(ynWord("*ДА*"), 1);
  EXPECT_EQ(ynWord("Não"), 2);
  EXPECT_EQ(ynWord("y"), 0);
  EXPECT_EQ(ynWord("non"), 0);
}

TEST(DocxTable, RealisticCrewDeclaration) {
  // The paragraph tests read the same stored form, so a change to it can move expectations in both
  // places. Only its list tables are compared here.
  auto d = openDOCX(fixture("crew_declaration.docx"));
  ASSERT_TRUE(d) << d.error().text();
  std::vector<std::string> tables;
  for (const TableSpec& t : (*d)->tspecs) {
    tables.push_back(fmt::format("{}|{}|{}|{}", t.id, t.kind, fmt::join(t.headers, "/"), t.rows));
  }
  EXPECT_EQ(tables, std::vector<std::string>{"t0|crew|No./Family name/Given names/Rank|3"});
}

}  // namespace
}  // namespace brinmar::docs
