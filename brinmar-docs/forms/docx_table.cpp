// The table step of Word form detection: yes/no question tables, waste grids, list tables,
// label/value cells and section rows; other cell paragraphs go to the paragraph step.

#include "forms/docx_table.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <map>
#include <set>
#include <unordered_map>

#include "fill/keys.h"
#include "fill/match.h"
#include "fill/table.h"
#include "forms/datefmt.h"
#include "platform/text.h"

namespace brinmar::docs {

// Matches a cell that holds nothing but the prompt, with optional brackets and a closing asterisk:
// "(Yes / No) *" passes, "Yes/No/NA" does not. valueLike takes such a cell as a blank and pair
// turns it into a choice.
const Regex& yesNoRe() {
  static const Regex re(
      R"((?i)^\s*\(?\s*(yes\s*/\s*no|y\s*/\s*n|yes\s+no|да\s*/\s*нет|sí\s*/\s*no|si\s*/\s*no|sim\s*/\s*não)\s*\)?\s*\*?\s*$)");
  return re;
}

// One to three digits with an optional full stop: "12" and "12." pass, "1234" and "1)" do not. The
// pattern allows no spaces, so callers trim the text first.
const Regex& rowNoRe() {
  static const Regex re(R"(^\d{1,3}\.?$)");
  return re;
}

namespace {

bool has(std::string_view s, std::string_view part) { return s.find(part) != s.npos; }

bool hasBox(std::string_view s) { return has(s, "☐") || has(s, "☒") || has(s, "☑") || has(s, "□"); }

// Either of these two private-use characters keeps a cell from counting as empty, plain or fit for
// a value, so pairs does not write over it.
bool hasControl(std::string_view s) { return has(s, "\uE000") || has(s, "\uE001"); }

std::string_view trimmed(const DCell& c) { return trimSpace(c.text); }

// What one thread has taken from the memo of one detection, by answer map and text, so a
// text asked again is found without the memo's lock; the views point into the memo's nodes,
// which never move or change while it lives.
struct SeenAnswers {
  // The gen of the memo that the stored pointers belong to.
  uint64_t gen = 0;
  std::unordered_map<const CellAnswers::Answers*,
                     std::unordered_map<std::string_view, const KeyScore*>>
      by;
};

// The memo's answer for key, asked of the dictionary (outside the lock) the first time.
template <class Ask>
const KeyScore& remembered(CellAnswers& memo, CellAnswers::Answers& answers, std::string_view key,
                           Ask ask) {
  // There is one cache for each thread and each type of Ask. Functions with the same signature
  // share an instantiation, so the waste measures and waste categories may meet in one cache; the
  // outer key, the address of the answer map, keeps them apart.
  thread_local SeenAnswers seen;
  // Pointers and views from another memo may dangle, and a new map may even lie at an old address.
  // Everything is dropped before the first lookup when gen differs, which relies on each memo
  // having a gen of its own.
  if (seen.gen != memo.gen) {
    seen.by.clear();
    seen.gen = memo.gen;
  }
  auto& mine = seen.by[&answers];
  if (auto it = mine.find(key); it != mine.end()) return *it->second;
  auto node = [&] {
    {
      std::lock_guard lock(memo.mu);
      if (auto it = answers.find(key); it != answers.end()) return it;
    }
    // The lock is not held while asking, so two threads may work out the same key at once.
    // try_emplace then keeps the answer stored first and hands its node to both.
    KeyScore v = ask(key);
    std::lock_guard lock(memo.mu);
    return answers.try_emplace(std::string(key), std::move(v)).first;
  }();
  // The view must be of the node's key and not of the argument, which can be a caller's local
  // string, such as a header in listTable, that is gone before the thread's cache is.
  mine.emplace(node->first, &node->second);
  return node->second;
}

bool labelCell(const DCell& c) { return labelLike(trimmed(c)); }

// A column header that names the answers below it, not a fact ("Answer", "Quantity").
bool answerHead(std::string_view t) {
  // "Answer (Yes/No)" is cut at the last opening bracket to "Answer " and then loses its space.
  // Without an opening bracket rfind gives npos and min keeps the whole text.
  if (t.ends_with(')')) t = t.substr(0, std::min(t.rfind('('), t.size()));  // "Answer (Yes/No)"
  while (!t.empty() && (t.back() == ':' || t.back() == ' ')) t.remove_suffix(1);
  static constexpr std::string_view kHeads[] = {
      "answer",   "answers",  "reply", "response",   "value", "quantity", "qty",
      "details",  "ответ",    "ответы", "значение", "количество", "сведения"};
  const std::string low = toLower(t);
  return std::find(std::begin(kHeads), std::end(kHeads), low) != std::end(kHeads);
}

// The header of a list's row numbers written as a sign ("№", "#"), which reads as no label.
bool rowNoHead(std::string_view t) { return t == "№" || t == "#" || t == "N°" || t == "Nº"; }

// The cell's text as a label: line breaks read as spaces.
std::string cellLabel(const DCell& c) {
  std::string t(trimmed(c));
  for (char& ch : t) {
    if (ch == '\n') ch = ' ';
  }
  return cleanLabel(t);
}

// Reads one table into `out`; the sections of its places are set when they are added.
struct TableStep {
  const DTable& t;
  CellAnswers& memo;
  TableFound& out;
  DMem& mem;            // the document's, for the anchors' box lists
  PlaceBudget* budget;  // none: no cap
  size_t noted = 0;     // of out.places, in the budget
  // Cells taken as a label or a value. They are not offered to a later pair, and tableFound does
  // not send their paragraphs to the paragraph step.
  std::set<const DCell*> used;
  std::set<std::string> ids;  // of the pairs made so far: only this table makes "dc<index>:" ids
  bool lastMaster = false;    // the last pair's label names the master

  // Notes the places made since the last call.
  void note() {
    // noted moves up to the current count, so calling this again without new places adds nothing
    // to the budget.
    if (!budget) return;
    budget->add(out.places.size() - noted);
    noted = out.places.size();
  }
  // Whether the places made so far pass the form's cap: the step stops.
  bool spent() {
    // The new places must be counted first, or the check would answer from a stale total. Without
    // a budget the answer is false.
    note();
    return budget && budget->spent();
  }

  bool valueLike(const DCell* c) const {
    if (!c || used.count(c) || c->vcont) return false;
    // A cell passes when it is empty or holds just a yes/no prompt. The next line is still needed
    // for empty ones: a box followed by a rule has no letters and can count as empty, yet it is
    // not a place for text.
    if (!cellEmpty(*c) && !yesNoRe().search(trimmed(*c))) return false;
    return !hasBox(c->text) && !hasControl(c->text);
  }

  void pair(const DCell& l, const DCell& v) {
    std::string id = fmt::format(FMT_COMPILE("dc{}:{}:{}"), t.index, v.row, v.col);
    // The id is made from the value cell, so a second label that reaches the same blank stops
    // here. Its own cell then stays out of used and can still go to the paragraph step.
    if (!ids.insert(id).second) return;
    FieldSpec f{.id = std::move(id), .label = cellLabel(l), .kind = "text"};
    if (std::string hint = detectDateStyle(f.label); !hint.empty()) f.hint = hint;
    if (yesNoRe().search(trimmed(v))) {
      f.kind = "choice";
      f.opts = {"Yes", "No"};
    }
    const bool master = askedOfMaster(f.label);
    // A bare "Nationality" is taken as the master's when the pair just before it named the master,
    // as in "Master's name" then "Nationality". The flag is read here before it is set for the
    // next pair, so any other pair in between ends the link.
    if (lastMaster && bareNationality(f.label)) {
      f.keyHint = "master.nationality";
      f.hintSc = kAfterMaster;
    }
    lastMaster = master;
    // The section is the number of section rows met so far in this table. 0 stands for the section
    // in force before the table, which addTable looks up.
    out.places.push_back({.spec = std::move(f),
                          .anchor = DAnchor{.mode = "cell", .para = -1, .cell = &v},
                          .section = int(out.sections.size()),
                          .values = {&v},
                          .label = &l});
    used.insert(&l);
    used.insert(&v);
  }

  // Needs a first row with a Yes and a No column and takes every fitting row below it as one
  // question. Returns whether the table was claimed.
  bool yesNoTable() {
    if (t.rows.size() < 2) return false;
    const auto& first = t.rows[0];
    int yes = -1, no = -1;
    for (size_t i = 0; i < first.size(); ++i) {
      const int w = ynWord(first[i]->text);
      if (w == 1) yes = int(i);
      if (w == 2) no = int(i);
    }
    if (yes < 0 || no < 0 || yes == no) return false;
    int lab = -1;
    // Yes and No fill at most two of the first three columns, so one is left for the label:
    // columns 1 and 2 leave 0. In a table of two columns the label would be column 2, which the
    // check below the loop turns down.
    for (int i = 0; i < 3; ++i) {
      if (i != yes && i != no) {
        lab = i;
        break;
      }
    }
    if (lab < 0 || lab >= int(first.size())) return false;
    auto boxOrEmpty = [](const DCell& c) {
      return cellEmpty(c) || has(c.text, "☐") || has(c.text, "☒");
    };
    bool any = false;
    for (size_t r = 1; r < t.rows.size(); ++r) {
      // Returns true even if no question was made, so that tableFound does not try the other
      // readers once the cap is passed.
      if (spent()) return true;
      const auto& row = t.rows[r];
      // The indexes come from the header row and hold just for rows with the same number of cells;
      // merged rows are passed over. This test comes first, so row[lab] is in range.
      if (row.size() != first.size() || !labelCell(*row[lab])) continue;
      const DCell& yc = *row[yes];
      const DCell& nc = *row[no];
      if (!boxOrEmpty(yc) || !boxOrEmpty(nc)) continue;
      FieldSpec f{.id = fmt::format(FMT_COMPILE("dy{}:{}"), t.index, r),
                  .label = cellLabel(*row[lab]),
                  .kind = "choice",
                  .opts = {"Yes", "No"}};
      // A form that has both boxes crossed counts as "Yes".
      f.existing = has(yc.text, "☒") ? "Yes" : has(nc.text, "☒") ? "No" : "";
      // For this mode the list holds the row and the two column indexes, not positions in a text.
      // The array is local, so the anchor gets a copy in the document's memory.
      const int boxes[] = {int(r), yes, no};
      out.places.push_back({.spec = std::move(f),
                            .anchor = DAnchor{.mode = "yncell",
                                              .para = -1,
                                              .cell = &yc,
                                              .boxes = mem.copy(std::span<const int>(boxes)),
                                              .opts = yesNoOpts},
                            .values = {&yc, &nc},
                            .label = row[lab]});
      any = true;
    }
    return any;
  }

  bool wasteTable() {
    // Looks for the header in the first three rows, as long as a row follows it.
    for (size_t h = 0; h < 3 && h + 1 < t.rows.size(); ++h) {
      std::map<int, std::pair<std::string, std::string>> measures;  // col → (measure, header)
      for (const DCell* c : t.rows[h]) {
        const KeyScore& m = remembered(memo, memo.measure, c->text, matchWasteMeasure);
        // Measures are filed under the grid column and not the index in the row, so that cells
        // line up when a merged cell shifts the indexes. Column 0 is left out because the rows
        // take their waste category from their first cell.
        if (m.score >= 0.8 && c->col > 0) measures[c->col] = {m.key, std::string(c->text)};
      }
      // One matching header may be chance, so a grid needs two.
      if (measures.size() < 2) continue;
      bool any = false;
      for (size_t r = h + 1; r < t.rows.size(); ++r) {
        const auto& row = t.rows[r];
        if (row.empty() || !labelCell(*row[0])) continue;
        const KeyScore& cat = remembered(memo, memo.cat, row[0]->text, matchWasteCat);
        if (cat.score < 0.8) continue;
        const std::string rowLabel = cellLabel(*row[0]);
        for (size_t i = 1; i < row.size(); ++i) {
          if (spent()) return true;
          const DCell& c = *row[i];
          auto m = measures.find(c.col);
          // Cells that already hold text are left alone, and so are cells under a header that
          // names no measure.
          if (m == measures.end() || !cellEmpty(c)) continue;
          std::string header = m->second.second;
          for (char& ch : header) {
            if (ch == '\n') ch = ' ';
          }
          // These ids have the same form as those of pair. They cannot clash, since a table that
          // gets places here is claimed whole and pairs does not run on it.
          FieldSpec f{.id = fmt::format(FMT_COMPILE("dc{}:{}:{}"), t.index, r, c.col),
                      .label = rowLabel + " — " + cleanLabel(trimSpace(header)),
                      .kind = "text",
                      .keyHint = "waste." + cat.key + "." + m->second.first,
                      .hintSc = cat.score};
          out.places.push_back({.spec = std::move(f),
                                .anchor = DAnchor{.mode = "cell", .para = -1, .cell = &c},
                                .values = {&c}});
          any = true;
        }
      }
      if (any) return true;
    }
    return false;
  }

  bool listTable() {
    for (size_t j = 0; j < 4 && j + 1 < t.rows.size(); ++j) {
      const auto& head = t.rows[j];
      if (head.size() < 2) continue;
      bool ok = true;
      // A cell that continues one from the row above, or one that is neither a label nor a number
      // sign, rules this row out as the header.
      for (const DCell* c : head) ok = ok && !c->vcont && (labelCell(*c) || rowNoHead(trimmed(*c)));
      if (!ok) continue;
      std::vector<std::string> headers;
      for (const DCell* c : head) headers.push_back(cellLabel(*c));
      const TableDef* best = nullptr;
      int bestHits = 0;
      for (const TableDef& def : tableDefs()) {
        int hits = 0;
        bool need = def.need.empty();
        for (const std::string& h : headers) {
          // The answers are kept per table kind, because the same header can match different
          // columns in different kinds. The lambda asks with h itself, which is the same text as
          // the key.
          const KeyScore& m = remembered(memo, memo.column.at(def.kind), h, [&](std::string_view) {
            return matchColumn(h, def.kind);
          });
          if (m.score < 0.8) continue;
          ++hits;
          need = need || std::find(def.need.begin(), def.need.end(), m.key) != def.need.end();
        }
        // The kind must reach its minimum of recognised columns and, if it lists needed ones,
        // include at least one of them. The strict comparison keeps the earlier kind on a tie.
        if (need && hits >= def.min && hits > bestHits) {
          best = &def;
          bestHits = hits;
        }
      }
      if (!best) continue;
      size_t last = j;
      for (size_t r = j + 1; r < t.rows.size(); ++r) {
        const auto& row = t.rows[r];
        bool blank = row.size() == head.size();
        for (const DCell* c : row) {
          // A printed row number does not make a row filled: "2." beside empty cells is still
          // blank.
          blank = blank && (cellEmpty(*c) || rowNoRe().search(trimmed(*c)));
        }
        if (!blank) break;
        last = r;
      }
      // There must be a blank row, and the blank rows must run to the end of the table. A
      // signature row below them rules the header out, and the search goes on with the next row.
      if (last == j || last + 1 != t.rows.size()) continue;
      // With the header in row 0 and blanks in rows 1 to 3, last is 3 and rows is 3 - 0 = 3.
      out.list = TableSpec{.id = fmt::format("t{}", t.index),
                           .kind = best->kind,
                           .headers = std::move(headers),
                           .rows = int(last - j)};
      DTabAnchor& a = out.listAnchor;
      a = {.table = &t, .head = int(j), .first = int(j + 1), .last = int(last), .kind = best->kind};
      // List column i is cell i of the row. This holds because each blank row was checked to have
      // as many cells as the header.
      for (size_t i = 0; i < head.size(); ++i) a.cols.push_back(int(i));
      for (size_t r = j + 1; r <= last; ++r) {
        for (const DCell* c : t.rows[r]) out.listCells.push_back(c);
      }
      return true;
    }
    return false;
  }

  // A certificates table whose rows name the certificates asked for ("No. | Certificate |
  // Number | Issued by | …" with "Certificate of Registry" and its blanks below): each blank is
  // the detail its header names of the certificate its row names. A place of issue is the
  // issuer when no other column is; else only the sanitation certificate's, which the ship's
  // data holds. Rows naming no known certificate get no places.
  bool certRows() {
    // At least two rows must follow the header, since fewer could not name the two certificates
    // asked for below.
    for (size_t j = 0; j < 3 && j + 2 < t.rows.size(); ++j) {
      const auto& head = t.rows[j];
      if (head.size() < 3) continue;
      int words = 0;
      for (const DCell* c : head) words |= certHeadWord(trimmed(*c));
      // certHeadWord gives bits that are joined over the whole row; both of the lowest two have to
      // turn up, in one cell or in several.
      if (words != 3) continue;
      // The views point at keys inside the memo's nodes, not at temporaries, so they hold for the
      // rest of the method.
      std::vector<std::string_view> field(head.size());
      int name = -1, details = 0, issuers = 0;
      bool ok = true;
      for (size_t i = 0; i < head.size() && ok; ++i) {
        const DCell& c = *head[i];
        ok = !c.vcont && labelCell(c);
        if (!ok) break;
        field[i] = remembered(memo, memo.certCol, c.text, [](std::string_view h) {
                     return KeyScore{certColumnField(h), 1};
                   }).key;
        // When two headers read as the name, the first one is kept.
        if (field[i] == "name") name = name < 0 ? int(i) : name;
        details += field[i] == "no" || field[i] == "issuer" || field[i] == "issued" ||
                   field[i] == "exp";
        issuers += field[i] == "issuer";
      }
      if (!ok || name < 0 || details < 2) continue;
      int named = 0;
      for (size_t r = j + 1; r < t.rows.size() && ok; ++r) {
        const auto& row = t.rows[r];
        // The size is compared first, so indexing with name stays in range. A single row that
        // fails clears ok, and the whole table is then not read this way.
        ok = row.size() == head.size() && !row[size_t(name)]->vcont && labelCell(*row[size_t(name)]);
        for (size_t i = 0; i < row.size() && ok; ++i) {
          if (int(i) == name) continue;
          ok = cellEmpty(*row[i]) ||
               (field[i] == "row" && rowNoRe().search(trimmed(*row[i])));
        }
        if (ok && !remembered(memo, memo.certName, row[size_t(name)]->text, certNameCode).key.empty())
          ++named;
      }
      if (!ok || named < 2) continue;
      for (size_t r = j + 1; r < t.rows.size(); ++r) {
        const auto& row = t.rows[r];
        const DCell& nameCell = *row[size_t(name)];
        const KeyScore& code = remembered(memo, memo.certName, nameCell.text, certNameCode);
        // The row still counts as part of the table, which is claimed whole, so its blanks get no
        // places from the paragraph step either.
        if (code.key.empty()) continue;
        for (size_t i = 0; i < row.size(); ++i) {
          if (spent()) return true;
          std::string_view f = field[i];
          std::string hint;
          if (f == "place" && issuers == 0) f = "issuer";
          if (f == "no" || f == "issuer" || f == "issued" || f == "exp") {
            hint = "cert." + code.key + "." + std::string(f);
          } else if (f == "place" && code.key == "ssc") {
            hint = "health.ssc_place";
          } else {
            continue;
          }
          const DCell& c = *row[i];
          FieldSpec spec{.id = fmt::format(FMT_COMPILE("dc{}:{}:{}"), t.index, r, c.col),
                         .label = cellLabel(nameCell) + " — " + cellLabel(*head[i]),
                         .kind = "text",
                         .keyHint = std::move(hint),
                         .hintSc = code.score};
          // The date style comes from the column header alone, as the certificate's name says
          // nothing about the format.
          spec.hint = detectDateStyle(cellLabel(*head[i]));
          out.places.push_back({.spec = std::move(spec),
                                .anchor = DAnchor{.mode = "cell", .para = -1, .cell = &c},
                                .values = {&c}});
        }
      }
      return true;
    }
    return false;
  }

  // A label cell of one paragraph whose text ends in its one filler run, with a label
  // before it.
  static bool leaderLabel(const DCell& c) {
    if (c.paras.size() != 1 || hasBox(c.text) || hasControl(c.text)) return false;
    const std::string_view t = trimmed(c);
    // find gives the first filler run. If a second one follows, the first does not reach the end
    // of the text and the cell is no leader label.
    const auto m = mayHoldFiller(t) ? fillerRe().find(t) : std::nullopt;
    return m && m->end() == t.size() && labelLike(t.substr(0, m->pos()));
  }

  // A label on top of a cell with only empty lines or a rule below it, in cells no pair took:
  // the answer goes on the first of those lines.
  void topLabels(std::span<DCell* const> row) {
    {
      for (const DCell* c : row) {
        if (spent()) return;
        if (used.count(c) || c->vcont || c->paras.size() < 2) continue;
        const std::string_view head = trimSpace(c->paras[0]->text());
        if (!labelLike(head) || hasBox(head) || hasControl(head) ||
            (mayHoldFiller(head) && fillerRe().search(head)))
          continue;
        const DPara* line = nullptr;
        bool rest = true;
        for (size_t i = 1; i < c->paras.size() && rest; ++i) {
          const std::string_view u = trimSpace(c->paras[i]->text());
          // A line under the label may hold a rule with signs around it but no letters: "____ /
          // ____" passes, "Date ____" does not, as its text would be a label of its own.
          rest = u.empty() ||
                 (!hasBox(u) && !hasControl(u) && mayHoldFiller(u) && fillerRe().search(u) &&
                  !letterRe().search(fillerRe().replaceAll(u, "")));
          if (rest && !line) line = c->paras[i];
        }
        if (!rest || !line) continue;
        // This is the id that the paragraph step gives the first place of a paragraph. It stays
        // unique because the cell goes into used and its paragraphs are then not searched.
        FieldSpec f{.id = fmt::format(FMT_COMPILE("d{}:0"), line->index),
                    .label = cleanLabel(head),
                    .kind = "text"};
        if (!labelLike(f.label)) continue;
        f.hint = detectDateStyle(f.label);
        // An empty line gets the answer appended; a line with a rule gets it in place of the rule.
        DAnchor a{.mode = "append", .para = line->index};
        const std::string_view lt = line->text();
        if (const auto m = mayHoldFiller(lt) ? fillerRe().find(lt) : std::nullopt) {
          a.mode = "fill";
          // Offsets count characters of the untrimmed paragraph text, not bytes: a no-break space
          // before the rule is two bytes but moves the start by one.
          a.s = int(runeCount(lt.substr(0, m->pos())));
          a.e = int(runeCount(lt.substr(0, m->end())));
        }
        out.places.push_back({.spec = std::move(f),
                              .anchor = a,
                              .section = int(out.sections.size()),
                              .values = {c},
                              .label = c});
        used.insert(c);
      }
    }
  }

  // Label/value pairs and section rows.
  void pairs() {
    for (const auto& row : t.rows) {
      // Cells that continue a merge from above are left out, so that they do not hide a row whose
      // one real cell is a heading.
      std::vector<const DCell*> own;
      for (const DCell* c : row) {
        if (!c->vcont) own.push_back(c);
      }
      if (own.size() == 1 && t.cols >= 2) {
        const DCell& c = *own[0];
        // A heading has to span the full width and not end in a colon: "Crew" opens a section,
        // while "Remarks:" is left as a label waiting for an answer.
        if (c.span >= t.cols && cellPlain(c) && labelCell(c) && !trimmed(c).ends_with(":")) {
          out.sections.push_back(cellLabel(c));
          used.insert(&c);
          continue;
        }
      }
      // For each label the cell to the right is tried first, then the one past a lone colon, then
      // the one below. A pair made earlier wins, because valueLike refuses cells already used.
      for (size_t i = 0; i < row.size(); ++i) {
        if (spent()) return;
        const DCell& c = *row[i];
        if (used.count(&c) || c.vcont || !labelCell(c)) continue;
        const DCell* next = i + 1 < row.size() ? row[i + 1] : nullptr;
        if (!cellPlain(c)) {
          // "1.2 IMO No. ........" beside an empty cell: the answer goes there, the leader stays.
          if (leaderLabel(c) && valueLike(next)) pair(c, *next);
          continue;
        }
        // label | ":" | blank: the colon's cell is no blank.
        if (next && !next->vcont && trimmed(*next) == ":" && i + 2 < row.size() &&
            valueLike(row[i + 2])) {
          // The colon's cell is marked as well, or its paragraph would go on to the paragraph
          // step.
          used.insert(next);
          pair(c, *row[i + 2]);
          continue;
        }
        if (valueLike(next)) {
          pair(c, *next);
          continue;
        }
        // A question with no blank to its right does not take the cell below it.
        if (trimmed(c).ends_with("?")) continue;
        // A header naming no fact over a column of blanks that labels on their left ask
        // ("Item | Quantity" over "Cigarettes | "): the blank below is that label's.
        const DCell* below = t.cellAt(c.row + c.vspan, c.col);
        const DCell* left = below && below->col > 0 && answerHead(trimmed(c))
                                ? t.cellAt(below->row, below->col - 1)
                                : nullptr;
        // Rows are read from the top, so without this "Quantity" would take the blank first and
        // "Cigarettes", one row later, would find it used.
        if (left && !left->vcont && !used.count(left) && labelCell(*left) && cellPlain(*left))
          continue;
        // Equal spans are required so that a label does not claim a cell wider or narrower than
        // its own column.
        if (below && below->span == c.span && valueLike(below)) pair(c, *below);
      }
      // Runs after the row's pairs are made, because it must leave alone the cells they took.
      topLabels(row);
    }
  }
};

// A cell of boxes only ("☐ Yes ☐ No", "☐ 1 ☐ 2 ☐ 3") is one choice that the label cell
// to its left asks: it takes that label in place of its options' names.
void boxQuestion(const DCell& left, std::span<TableFound::Para> paras,
                 const std::set<const DCell*>& used) {
  if (used.count(&left) || left.vcont || !labelCell(left) || !cellPlain(left)) return;
  FieldSpec* only = nullptr;
  for (TableFound::Para& tp : paras) {
    for (auto& [f, a] : tp.found.specs) {
      // A second place anywhere in the cell, or one that is not a set of boxes, ends the method
      // with all labels unchanged.
      if (only || a.mode != "box") return;
      if (a.opts.size() < 2) return;
      // Nothing before the boxes but, when each box follows its option, the first option.
      std::u32string_view before = tp.para->runes.substr(0, size_t(a.boxes.front()));
      while (!before.empty() && isUnicodeSpace(before.back())) before.remove_suffix(1);
      // In "Yes ☐ No ☐" the text before the first box is "Yes", which is the first option and is
      // taken off. In "Sex: ☐ Male ☐ Female" the word "Sex:" remains, so the cell keeps its own
      // label.
      if (const std::u32string first = toRunes(a.opts.front()); before.ends_with(first))
        before.remove_suffix(first.size());
      for (const char32_t r : before) {
        if (!isUnicodeSpace(r)) return;
      }
      only = &f;
    }
  }
  if (only) only->label = cellLabel(left);
}

// Drops the boxes of numbers that no label cell named.
void unnamedBoxes(DocxDoc::Found& f) {
  for (size_t i = 0; i < f.specs.size();) {
    if (labelLike(f.specs[i].first.label)) {
      ++i;
      continue;
    }
    // The id is copied because the erase below destroys the spec. The marks with that id go too,
    // or they would point to a field that no longer exists. i stays put, as the next spec moves
    // into its place.
    const std::string id = f.specs[i].first.id;
    f.specs.erase(f.specs.begin() + std::ptrdiff_t(i));
    std::erase_if(f.marks, [&](const DMark& m) { return m.id == id; });
  }
}

}  // namespace

CellAnswers::CellAnswers() {
  // Creates the entry of every table kind up front. listTable can then use at() without an
  // insertion into this outer map, which is not under the lock there.
  for (const TableDef& def : tableDefs()) column[def.kind];
}

bool cellEmpty(const DCell& cell) {
  const std::string_view t = trimSpace(cell.text);
  if (isPlaceholder(t)) return true;
  if (hasControl(t) || !mayHoldFiller(t) || !fillerRe().search(t)) return false;
  // Once the rules are taken out no letter may be left: "____ / ____" is empty, "Name ____" is
  // not.
  return !letterRe().search(fillerRe().replaceAll(t, ""));
}

bool cellPlain(const DCell& cell) {
  return !hasBox(cell.text) && !hasControl(cell.text) &&
         !(mayHoldFiller(cell.text) && fillerRe().search(cell.text));
}

// The word may stand anywhere in the label, as in "Master's signature" or "Name of captain".
bool askedOfMaster(std::string_view label) {
  const std::string low = toLower(label);
  return low.find("master") != std::string::npos || low.find("captain") != std::string::npos ||
         low.find("капитан") != std::string::npos;
}

// The whole label has to be the word: "Nationality of ship" does not pass, so pair does not tie it
// to the master.
bool bareNationality(std::string_view label) {
  const std::string low = toLower(trimSpace(label));
  return low == "nationality" || low == "citizenship" || low == "гражданство" ||
         low == "nacionalidad";
}

// Returns 1 for yes, 2 for no and 0 for anything else, after taking spaces, full stops and
// asterisks off both ends. The number header "No." also gives 2, which is why yesNoTable wants a
// Yes in the same row.
int ynWord(std::string_view s) {
  constexpr std::string_view kTrim = " .*";
  while (!s.empty() && kTrim.find(s.front()) != s.npos) s.remove_prefix(1);
  while (!s.empty() && kTrim.find(s.back()) != s.npos) s.remove_suffix(1);
  const std::string w = toLower(s);
  if (w == "yes" || w == "si" || w == "sí" || w == "sim" || w == "да") return 1;
  if (w == "no" || w == "não" || w == "нет") return 2;
  return 0;
}

void addDateSamples(std::string_view text, std::vector<std::string>& out) {
  // Both patterns start with one or two digits and a separator.
  bool may = false;
  // A cheap scan for a digit followed by a separator, as in "12.05", spares most texts the two
  // patterns. The bound i + 1 < size also covers an empty text.
  for (size_t i = 0; i + 1 < text.size() && !may; ++i) {
    const char c = text[i + 1];
    may = text[i] >= '0' && text[i] <= '9' && (c == '.' || c == '/' || c == '-' || c == ' ');
  }
  if (!may) return;
  for (const Match& m : dateNumRe().findAll(text)) out.emplace_back(m[0]);
  for (const Match& m : dateDMonYRe2().findAll(text)) out.emplace_back(m[0]);
}

// Gathers what one table holds without adding it to the document's specs. addTable does that
// afterwards, when the section in force before the table and the paragraphs already done are
// known.
TableFound DocxDoc::tableFound(const DTable& t, CellAnswers& memo,
                               std::pmr::memory_resource* mem, PlaceBudget* budget) const {
  TableFound out;
  out.table = &t;
  if (t.rows.empty() || (budget && budget->spent())) return out;
  for (const auto& row : t.rows) {
    for (const DCell* c : row) addDateSamples(c->text, out.samples);
  }
  TableStep step{t, memo, out, mem_, budget, 0, {}, {}};
  // The first reader that claims the table wins, so their order decides between them. A table of
  // one column has no room for such layouts and goes straight to pairs.
  if (t.cols > 1 && (step.yesNoTable() || step.wasteTable() || step.listTable() || step.certRows())) {
    out.whole = true;
    step.note();
    // A list makes no place that note could count, so it is charged as one here.
    if (budget && out.list) budget->add(1);
    return out;
  }
  step.pairs();
  step.note();
  for (const auto& row : t.rows) {
    for (size_t k = 0; k < row.size(); ++k) {
      const DCell* c = row[k];
      // Paragraphs of used cells are still recorded below, with nothing found, so that addTable
      // can mark them as done.
      const bool take = !step.used.count(c);
      const size_t first = out.paras.size();
      for (size_t i = 0; i < c->paras.size(); ++i) {
        if (budget && budget->spent()) return out;
        const DPara* p = c->paras[i];
        // The paragraph step sees the next paragraph of the same cell and none beyond it; the last
        // one in a cell gets no neighbour.
        const DBlock next{.para = i + 1 < c->paras.size() ? c->paras[i + 1] : nullptr};
        out.paras.push_back(
            {.para = p,
             .take = take,
             .found = take ? paraFound(*p, next.para ? &next : nullptr, mem, budget) : Found{}});
      }
      if (!take) continue;
      // Taken after the cell's last push_back, since growth of out.paras would invalidate an
      // earlier span.
      const std::span<TableFound::Para> own = std::span(out.paras).subspan(first);
      // Has to come before unnamedBoxes: "☐ 1 ☐ 2 ☐ 3" gets its label from the cell to its left
      // here and would otherwise be dropped for having none.
      if (k > 0) boxQuestion(*row[k - 1], own, step.used);
      for (TableFound::Para& tp : own) {
        const size_t made = tp.found.specs.size();
        unnamedBoxes(tp.found);
        // The dropped places were charged to the budget when they were found.
        if (budget) budget->giveBack(made - tp.found.specs.size());
      }
    }
  }
  return out;
}

void DocxDoc::addTable(TableFound& f, Walk& w) {
  samples.insert(samples.end(), std::make_move_iterator(f.samples.begin()),
                 std::make_move_iterator(f.samples.end()));
  // A reference into w.sections, valid until that list grows. The table's last section is
  // therefore added after the loop over the places.
  const std::string& before = w.sections.back();
  if (f.list) {
    TableSpec& ts = *f.list;
    ts.title = cleanLabel(before);
    ts.order = order++;
    tspecs.push_back(ts);
    tanch[ts.id] = std::move(f.listAnchor);
  }
  // Keeps a pointer and not a copy, so f must outlive the use of w.tables.
  if (f.list || !f.places.empty()) w.tables.push_back(&f);
  // Section n of a place is entry n - 1 of the table's own sections: 1 is the first heading row.
  for (TableFound::Place& pl : f.places) {
    addSpec(pl.spec, pl.anchor, pl.section == 0 ? before : f.sections[size_t(pl.section - 1)],
            w);
  }
  // The last heading inside the table stays in force for what follows it.
  if (!f.sections.empty()) w.sections.push_back(f.sections.back());
  if (f.whole) {
    // Marks every paragraph of a claimed table, headers and filled cells included, so that none of
    // them is searched again.
    for (const auto& row : f.table->rows) {
      for (const DCell* c : row) {
        for (const DPara* p : c->paras) w.done[size_t(p->index)] = 1;
      }
    }
    return;
  }
  for (TableFound::Para& tp : f.paras) {
    // Read before the flag is set: a paragraph met earlier adds its places once. One that is not
    // taken is marked done too, which keeps label and value cells from being read a second time.
    const bool seen = w.done[size_t(tp.para->index)];
    w.done[size_t(tp.para->index)] = 1;
    if (!seen && tp.take) addFound(*tp.para, tp.found, w);
  }
}

}  // namespace brinmar::docs
