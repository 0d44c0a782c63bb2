#pragma once
// Word table places: the cell tests and patterns that the table step and the write-back share,
// and the date samples both detection steps take.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fill/match.h"
#include "forms/docx.h"
#include "platform/parallel.h"

namespace brinmar::docs {

// Whether the cell counts as empty: a placeholder, or only fillers with no letter left.
bool cellEmpty(const DCell& cell);
// Whether the cell holds plain text: no box glyph, form field, control or filler.
bool cellPlain(const DCell& cell);
// 1 for a yes-word, 2 for a no-word, 0 otherwise (after trimming " .*" and lower-casing).
int ynWord(std::string_view s);
// A cell that offers a written yes/no choice ("Yes / No", "Да/Нет", …).
const Regex& yesNoRe();
// A row number: "^\d{1,3}\.?$".
const Regex& rowNoRe();
// A bare "Nationality" right after a label naming the master asks for the master's: such a
// place takes that key at this score (short of green).
inline constexpr double kAfterMaster = 0.85;
bool askedOfMaster(std::string_view label);
bool bareNationality(std::string_view label);
// Appends the dates of text (dateNumRe, then dateDMonYRe2) to out.
void addDateSamples(std::string_view text, std::vector<std::string>& out);

// What the table step finds in one body table before the section is known.
struct TableFound {
  struct Place {
    FieldSpec spec;
    DAnchor anchor;
    int section = 0;  // 0: the section before the table; k: the table's k-th section row
    std::vector<const DCell*> values;  // the cells the place fills
    const DCell* label = nullptr;      // the cell naming it
  };
  // A cell paragraph of a label/value table, read unless its cell was paired (take false).
  struct Para {
    const DPara* para = nullptr;
    bool take = false;
    DocxDoc::Found found;
  };
  const DTable* table = nullptr;
  std::vector<std::string> samples;
  std::vector<std::string> sections;  // the section rows' labels, in order
  std::vector<Place> places;
  std::optional<TableSpec> list;  // a list table: its spec, anchor and data cells
  DTabAnchor listAnchor;
  std::vector<const DCell*> listCells;
  bool whole = false;  // a yes/no, waste, list or named-certificates table: its paragraphs need nothing more
  std::vector<Para> paras;
};

// The dictionary's answers for cell texts, asked once per text while one form is read:
// a long form repeats the same headers and row labels in table after table. Tables read on
// several threads share it: answers are looked up and added under mu, never changed.
struct CellAnswers {
  using Answers = std::map<std::string, KeyScore, std::less<>>;
  std::mutex mu;
  // Never 0 nor that of an earlier memo: what a thread keeps of one memo is never read for
  // another.
  const uint64_t gen = freshSerial();
  std::map<std::string, Answers, std::less<>> column;  // by table kind (all made here), header
  Answers measure, cat;
  Answers certCol, certName;  // a certificates table's header field, a row's certificate code

  CellAnswers();
};

}  // namespace brinmar::docs
