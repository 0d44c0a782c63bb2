/*
 * Checks the Word reader on archives and XML fragments built in memory, with no files on disk.
 * Small helpers nest into each other: a cell wraps a paragraph, body wraps the whole, and zipOf
 * packs the result for readDocx. Tests of parseDocxXML and docxEmptyAnswers skip the archive and
 * feed the XML or the rows directly. Several tests run a table of named cases, and the trace
 * prints the name of the one that failed.
 */
#include "folders/folder_docx.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace brinmar {
namespace {

// A ZIP archive of the given entries.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t err;
  zip_error_init(&err);
  // An empty buffer source, which libzip fills with the finished archive when z is closed.
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  // Adds a reference, as closing the archive drops its own; without it src would be gone before it
  // is read below. The zip_source_free at the end gives this reference back.
  zip_source_keep(src);
  for (const auto& [name, data] : parts) {
    // The entry's bytes are not copied here, so the strings in parts must live until zip_close has
    // written them.
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
    zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
  }
  std::string out;
  // zip_close does the real writing, so the source can be read only after it. If either call
  // fails, the result is an empty string.
  if (zip_close(z) == 0 && zip_source_open(src) == 0) {
    char buf[8192];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    zip_source_close(src);
  }
  zip_source_free(src);
  return out;
}

// Adds the XML declaration and the document root. Tests of cut input later remove its closing tags
// by their length.
std::string body(std::string_view inner) {
  return std::string(
             R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
             R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)") +
         std::string(inner) + "</w:body></w:document>";
}

// The text goes in unescaped, so a caller may pass entities and must not pass a bare "<" as text.
std::string para(std::string_view text) {
  return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}
std::string cell(std::string_view text) { return "<w:tc>" + para(text) + "</w:tc>"; }

TEST(ReadDocx, ArchiveAndEntryErrors) {
  auto notZip = readDocx("plain text, not an archive");
  // Fails while the archive is being opened, before an entry is looked for.
  ASSERT_FALSE(notZip);
  EXPECT_EQ(notZip.error().code, "docx_bad");

  // Only the exact name counts: a part differing in letter case is not the document.
  auto wrongCase = readDocx(zipOf({{"word/Document.xml", body(para("x"))}}));
  ASSERT_FALSE(wrongCase);
  EXPECT_EQ(wrongCase.error().code, "docx_bad");
  EXPECT_EQ(wrongCase.error().detail, "no word/document.xml");

  // A part over 32 MiB is read up to the cut: the rows finished before it stay in the text.
  std::string big = body(para("Crew") + "<w:tbl>");
  // Takes off the closing tags that body added, leaving the table open for more rows.
  big.resize(big.size() - std::string("</w:body></w:document>").size());
  const std::string filler(8000, 'x');
  const std::string row = "<w:tr>" + cell("AB") + cell(filler) + "</w:tr>";
  size_t whole = 0;
  // Runs until the text is more than one row past the limit, so the cut falls among the rows and
  // the table's end tag is never read.
  while (big.size() <= (32u << 20) + row.size()) {
    big += row;
    // Counts the rows that end at or before the limit, the ones whose end tag the parser still
    // sees.
    if (big.size() <= (32u << 20)) ++whole;
  }
  big += "</w:tbl></w:body></w:document>";
  auto cut = readDocx(zipOf({{"word/document.xml", big}}));
  ASSERT_TRUE(cut) << cut.error().text();
  EXPECT_TRUE(cut->Tables.empty());
  // A finished row gives "AB", a tab, the filler and a line feed: 8000 + 4 characters.
  EXPECT_EQ(cut->Text.size(), std::string("Crew\n").size() + whole * (filler.size() + 4));

  // The document is the second entry here, so the search has to go past the first.
  auto ok = readDocx(
      zipOf({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", body(para("Hello"))}}));
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(ok->Text, "Hello\n");
}

TEST(ParseDocxXML, ParagraphsRunsTabsAndBreaks) {
  struct Case {
    const char* name;
    std::string xml, text;
  };
  const Case cases[] = {
      {"tab between runs",
       "<w:p><w:r><w:t>Name</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>Date</w:t></w:r></w:p>",
       "Name\tDate\n"},
      {"break inside the line", "<w:p><w:r><w:t>one</w:t><w:br/><w:t>two</w:t></w:r></w:p>",
       "one\ntwo\n"},
      // Tab stops among the paragraph properties are layout, not text.
      {"tab stops add nothing",
       R"(<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="2880"/><w:tab w:val="right" w:pos="9000"/></w:tabs></w:pPr>)"
       "<w:r><w:t>Port</w:t></w:r></w:p>",
       "Port\n"},
      {"blanks only give an empty line; trailing tabs stay",
       R"(<w:p><w:r><w:t xml:space="preserve">   </w:t></w:r></w:p><w:p><w:r><w:t>A</w:t><w:tab/><w:t xml:space="preserve">  </w:t></w:r></w:p>)",
       "\nA\t\n"},
      {"entities, unquoted attributes and unknown entities",
       "<w:p><w:r w:rsidR=00AB><w:t>R&amp;D &lt;1&gt; &#x416;&#1078; &nbsp;</w:t></w:r></w:p>",
       "R&D <1> Жж &nbsp;\n"},
      {"a long run of bare ampersands",
       "<w:p><w:r><w:t>" + std::string(200000, '&') + ";</w:t></w:r></w:p>",
       std::string(200000, '&') + ";\n"},
      {"field codes are not text",
       "<w:p><w:r><w:instrText> FORMTEXT </w:instrText></w:r><w:r><w:t>v</w:t></w:r></w:p>", "v\n"},
      {"damage ends the reading with what was read",
       "<w:p><w:r><w:t>kept</w:t></w:r></w:p><w:p><w:r><w:t>lost", "kept\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole text, including the line feed that ends each paragraph.
    EXPECT_EQ(parseDocxXML(body(c.xml)).Text, c.text);
  }
}

TEST(ParseDocxXML, TablesCellsAndNesting) {
  const std::string twoRows = "<w:tbl><w:tr>" + cell("Name") + "<w:tc><w:p/></w:tc></w:tr><w:tr>" +
                              cell("Rank") + cell("Master") + "</w:tr></w:tbl>";
  const docxContent t = parseDocxXML(body(twoRows));
  // The empty second cell still gets its tab, since blanks are trimmed from paragraphs and cells
  // but not from the joined row.
  EXPECT_EQ(t.Text, "Name\t\nRank\tMaster\n");
  ASSERT_EQ(t.Tables.size(), 1u);
  EXPECT_EQ(t.Tables[0], (docxTable{{"Name", ""}, {"Rank", "Master"}}));
  // "Name" stands beside an empty cell and counts; "Rank" has an answer.
  EXPECT_EQ(t.Blanks, 1);

  // Two paragraphs of a cell join with a blank; a nested table flows into its cell and is
  // neither a table nor counted for empty answers.
  const std::string nested = "<w:tbl><w:tr><w:tc>" + para("Chief") + para("Engineer") +
                             "</w:tc><w:tc><w:tbl><w:tr>" + cell("Port") +
                             "<w:tc><w:p/></w:tc></w:tr><w:tr>" + cell("a") + cell("b") +
                             "</w:tr></w:tbl></w:tc></w:tr></w:tbl>";
  const docxContent n = parseDocxXML(body(nested));
  // The outer cell gathers "Port", then an empty paragraph that adds nothing, then "a" and "b",
  // which gives "Port a b".
  EXPECT_EQ(n.Text, "Chief Engineer\tPort a b\n");
  ASSERT_EQ(n.Tables.size(), 1u);
  EXPECT_EQ(n.Tables[0], (docxTable{{"Chief Engineer", "Port a b"}}));
  // The inner pair of "Port" and an empty cell would make this 1 if nested tables were counted.
  EXPECT_EQ(n.Blanks, 0);

  // A part cut inside a table keeps the lines of its finished rows; the table is not kept.
  const std::string cut = para("Crew") + "<w:tbl><w:tr>" + cell("A") + cell("B") + "</w:tr><w:tr>" +
                          cell("C") + "<w:tc><w:p><w:r><w:t>D";
  // Without the closing tags the input stops inside the text "D". That paragraph never ends, and
  // neither does its row, so "C" is lost with it.
  const docxContent c = parseDocxXML(
      body(cut).substr(0, body(cut).size() - std::string("</w:body></w:document>").size()));
  EXPECT_EQ(c.Text, "Crew\nA\tB\n");
  EXPECT_TRUE(c.Tables.empty());
}

TEST(ParseDocxXML, BlankAnswerPlaces) {
  struct Case {
    const char* name;
    std::string xml;
    int blanks;
  };
  // The first case adds three "sdt" and one "ffData"; "sdtContent" and "fldChar" add nothing. In
  // the second, the field and the check box inside it count one each.
  const Case cases[] = {
      {"content controls and a legacy field",
       "<w:sdt><w:sdtContent/></w:sdt><w:sdt/><w:sdt/>"
       "<w:p><w:r><w:fldChar><w:ffData><w:name/></w:ffData></w:fldChar></w:r></w:p>",
       4},
      {"a legacy check box counts two",
       "<w:p><w:r><w:fldChar><w:ffData><w:checkBox/></w:ffData></w:fldChar></w:r></w:p>", 2},
      {"signature line of eight underscores", para("Master: ________"), 1},
      {"twelve full stops", para("............"), 1},
      {"runs of three full stops only", para("a... b... c..."), 0},
      {"three ellipsis characters", para("Port ………"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseDocxXML(body(c.xml)).Blanks, c.blanks);
  }
}

TEST(DocxEmptyAnswers, LabelBesideAnEmptyCell) {
  struct Case {
    const char* name;
    docxTable rows;
    int want;
  };
  const Case cases[] = {
      {"Port, empty, ETA counts the first pair", {{"Port", "", "ETA"}}, 1},
      {"a date on the left", {{"12.05.2024", ""}}, 0},
      {"61 characters on the left", {{std::string(61, 'x'), ""}}, 0},
      {"60 Cyrillic characters count",
       {{[] {
           // Each letter takes two bytes, so the label has 120 bytes but 60 characters. It passes
           // only because the limit is measured in characters.
           std::string s;
           for (int i = 0; i < 60; ++i) s += "ж";
           return s;
         }(),
         " "}},
       1},
      {"blank right cell after trimming", {{"Flag", " \t"}, {"IMO", "9876543"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(docxEmptyAnswers(c.rows), c.want);
  }
}

}  // namespace
}  // namespace brinmar
