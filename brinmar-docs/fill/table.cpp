/*
 * Maps the column headers of a form's list table to keys, fills its rows from the ship's rows and
 * grades the result. Keys come from a learned template when its column count fits, else from
 * header scores, which are then corrected for certificate columns. Only after the keys are settled
 * are the cells written and counted, because the grade rests on those counts. A memo shared
 * between tables spares repeated headers and row sets from being worked out again.
 */
#include "fill/table.h"

#include <algorithm>
#include <initializer_list>

#include "fill/keys.h"
#include "fill/match.h"
#include "fill/norm.h"
#include "forms/datefmt.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// One threshold for column headers and for certificate names, so changing it moves both.
constexpr double kColumnMin = 0.8;

// A crew member's "dd Mmm yyyy, place": the date in the form's style, the place kept.
std::string dobPob(const std::string& text, std::string_view dateFmt) {
  // Without ", " the whole text is taken as the date. With it, the tail is put back separator and
  // all; a date that cannot be read leaves the text as it was.
  const size_t cut = text.find(", ");
  const std::string date = text.substr(0, cut);
  if (date.empty()) return text;
  const std::string iso = parseAnyDate(date);
  if (iso.empty()) return text;
  std::string out = fmtDateStyle(iso, dateFmt);
  if (cut != std::string::npos) out += text.substr(cut);
  return out;
}

// Only the header is lowered, so the parts must be given in lower case. They match inside words as
// well: "date" is found in "validated".
bool holdsAny(std::string_view header, std::initializer_list<std::string_view> parts) {
  const std::string low = toLower(header);
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view p) { return low.find(p) != std::string::npos; });
}

// "Number" and "No." read alike; a number spelled out in a certificates table is the
// certificate's, not the row's.
bool spelledNumber(std::string_view header) {
  return holdsAny(header, {"number", "номер", "número", "numéro", "numara"});
}

// "Issued on" reads as "issued at" once its small words are gone: a date of issue.
bool issueDate(std::string_view header) { return holdsAny(header, {"issued on", "date", "дата"}); }

// A place of issue, which the ship's certificates do not hold: it reads as the issuer only
// when no other column is the issuer.
bool placeOfIssue(std::string_view header) {
  return holdsAny(header, {"place of issue", "issued at", "место выдачи", "lugar de expedición",
                           "local de emissão"});
}

}  // namespace

std::string certColumnField(std::string_view header) {
  if (isSkipLabel(header)) return {};
  const KeyScore m = matchColumn(header, "certs");
  if (m.score < kColumnMin) return {};
  if (m.key == "certrow.no") return spelledNumber(header) ? "no" : "row";
  if (m.key == "certrow.issuer") {
    // The date test comes first, so a header that speaks of both a date and a place of issue
    // counts as the date.
    if (issueDate(header)) return "issued";
    return placeOfIssue(header) ? "place" : "issuer";
  }
  if (m.key == "certrow.number") return "no";
  if (m.key == "certrow.issued") return "issued";
  if (m.key == "certrow.expires") return "exp";
  if (m.key == "certrow.name") return "name";
  return {};
}

int certHeadWord(std::string_view header) {
  // The limit is in bytes, which leaves about 30 letters for a Cyrillic header.
  if (header.size() > 60) return 0;
  // Asked first, so "Certificate number" gives 1 and not 2.
  if (holdsAny(header, {"certificate", "свидетельство", "сертификат"})) return 1;
  return holdsAny(header, {"issue", "expir", "valid", "number", "выдач", "номер", "действ"}) ? 2
                                                                                            : 0;
}

KeyScore certNameCode(std::string_view name) {
  const std::vector<Cand> c = matchLabel(name);
  if (c.empty() || c[0].score < kColumnMin) return {};
  const std::string_view key = c[0].key;
  if (key.starts_with("isps.issc_")) return {"issc", c[0].score};
  if (!key.starts_with("cert.")) return {};
  // The search starts behind "cert.", so a key of the form "cert.smc.number" yields "smc"; a key
  // without a second dot names no single certificate's detail and gives an empty result.
  const size_t dot = key.find('.', 5);
  if (dot == std::string_view::npos) return {};
  return {std::string(key.substr(5, dot - 5)), c[0].score};
}

void to_json(Json& j, const Table& t) {
  // The cast picks the overload for the base type; without it the function would call itself. The
  // base goes first and the fill state is then added to the same object. A new field has to be
  // added here and in from_json.
  to_json(j, static_cast<const TableSpec&>(t));
  j["cols"] = t.cols;
  j["data"] = t.data;
  j["src"] = t.src;
  j["conf"] = t.conf;
  j["learned"] = t.learned;
  j["addRows"] = t.addRows;
  j["remember"] = t.remember;
}

void from_json(const Json& j, Table& t) {
  from_json(j, static_cast<TableSpec&>(t));
  jread(j, "cols", t.cols);
  jread(j, "data", t.data);
  jread(j, "src", t.src);
  jread(j, "conf", t.conf);
  jread(j, "learned", t.learned);
  jread(j, "addRows", t.addRows);
  jread(j, "remember", t.remember);
}

int countSkips(const Table& t) {
  int n = 0;
  for (const TableCol& c : t.cols) n += isSkipLabel(c.header) || normKey(c.header).empty();
  return n;
}

// The line break keeps kind and header apart, so two different pairs do not run together into one
// key. The returned reference stays good while the memo lives, as std::map does not move its
// entries and none are erased. The shared key buffer means that two threads must not use one memo
// at once.
const KeyScore& TableMemo::column(const std::string& header, const std::string& kind) {
  key_.assign(kind);
  key_ += '\n';
  key_ += header;
  auto it = cols_.find(key_);
  if (it == cols_.end()) it = cols_.emplace(key_, matchColumn(header, kind)).first;
  return it->second;
}

bool TableMemo::skip(const std::string& header) {
  auto it = skips_.find(header);
  if (it == skips_.end()) it = skips_.emplace(header, isSkipLabel(header)).first;
  return it->second;
}

const ShipRows& TableMemo::rows(const std::string& kind) {
  auto it = rows_.find(kind);
  if (it == rows_.end()) it = rows_.emplace(kind, ship_.TableRows(kind)).first;
  return it->second;
}

Table matchTable(const Template* tpl, std::string_view dateFmt, const TableSpec& ts,
                 const ShipFile& ship) {
  TableMemo memo(ship);
  return matchTable(tpl, dateFmt, ts, memo);
}

Table matchTable(const Template* tpl, std::string_view dateFmt, const TableSpec& ts,
                 TableMemo& memo) {
  Table t;
  static_cast<TableSpec&>(t) = ts;
  t.remember = true;
  const TplTable* learned = nullptr;
  if (tpl) {
    if (auto it = tpl->tables.find(tableSig(ts)); it != tpl->tables.end()) learned = &it->second;
  }
  // Learned keys are matched to headers by position, so they are used only when the counts agree;
  // otherwise the headers are scored as if nothing had been learned.
  const bool useLearned = learned && learned->keys.size() == ts.headers.size();
  t.cols.reserve(ts.headers.size());
  for (size_t i = 0; i < ts.headers.size(); ++i) {
    TableCol c{.header = ts.headers[i]};
    if (useLearned) {
      c.key = learned->keys[i];
      // An empty learned key is a decision too: the column stays unfilled and is not scored again.
      c.score = c.key.empty() ? 0 : 1;
      c.learned = true;
    } else if (!memo.skip(c.header)) {
      const KeyScore& m = memo.column(c.header, ts.kind);
      if (m.score >= kColumnMin) {
        c.key = m.key;
        c.score = m.score;
      }
    }
    // These two corrections must precede the pass below, which counts the issuer columns: an
    // "Issued on" column still keyed as issuer would make a place of issue look like a second one.
    if (!useLearned && c.key == "certrow.no" && spelledNumber(c.header)) c.key = "certrow.number";
    if (!useLearned && c.key == "certrow.issuer" && issueDate(c.header)) c.key = "certrow.issued";
    t.cols.push_back(std::move(c));
  }
  if (!useLearned) {
    for (TableCol& c : t.cols) {
      if (c.key != "certrow.issuer" || !placeOfIssue(c.header)) continue;
      // Counted afresh for each column, so with two places of issue and no other issuer the first
      // is cleared and the last keeps the key.
      if (std::count_if(t.cols.begin(), t.cols.end(),
                        [](const TableCol& o) { return o.key == "certrow.issuer"; }) > 1) {
        c.key.clear();
        c.score = 0;
      }
    }
  }
  t.learned = learned != nullptr;
  // Comes last because the grade depends on both the columns and the learned flag.
  tableData(t, dateFmt, memo.rows(ts.kind));
  return t;
}

void tableData(Table& t, std::string_view dateFmt, const ShipFile& shipFile) {
  tableData(t, dateFmt, shipFile.TableRows(t.kind));
}

void tableData(Table& t, std::string_view dateFmt, const ShipRows& ship) {
  const size_t n = t.kind == "ports" ? std::min(ship.rows.size(), kMaxPortRows) : ship.rows.size();
  t.src = ship.src;

  // How each mapped column writes its cells.
  struct Writer {
    size_t col;
    // Points into t.cols, which must not be changed while the writers are in use.
    const std::string* key;
    bool date = false;
    bool dobPob = false;
    std::string style;
  };
  std::vector<Writer> writers;
  for (size_t i = 0; i < t.cols.size(); ++i) {
    const TableCol& c = t.cols[i];
    if (c.key.empty()) continue;
    Writer w{.col = i, .key = &c.key};
    auto def = keyDef(c.key);
    if (def && def->type == "date") {
      w.date = true;
      w.style = detectDateStyle(c.header);
      if (w.style.empty()) w.style = dateFmt;
    } else {
      w.dobPob = c.key == "crew.dob_pob";
    }
    writers.push_back(std::move(w));
  }

  const size_t mapped = writers.size();
  std::vector<int> perCol(mapped, 0);
  int filled = 0;
  t.data.clear();
  t.data.reserve(n);
  for (size_t r = 0; r < n; ++r) {
    const auto& row = ship.rows[r];
    // Each row has the full width, so unmapped columns keep an empty cell and positions match the
    // headers.
    std::vector<std::string> cells(t.cols.size());
    for (size_t w = 0; w < mapped; ++w) {
      const Writer& wr = writers[w];
      auto it = row.find(*wr.key);
      if (it == row.end() || it->second.empty()) continue;
      std::string cell = wr.date     ? fmtDateStyle(it->second, wr.style)
                         : wr.dobPob ? dobPob(it->second, dateFmt)
                                     : it->second;
      // A value that formats to nothing counts as not filled, just like a missing one.
      if (cell.empty()) continue;
      ++perCol[w];
      ++filled;
      cells[wr.col] = std::move(cell);
    }
    t.data.push_back(std::move(cells));
  }

  bool emptyCol = false;
  if (n > 0) {
    for (int c : perCol) emptyCol = emptyCol || c == 0;
  }
  t.addRows = int(n) > t.rows ? int(n) - t.rows : 0;

  if (n == 0 || mapped == 0) {
    t.conf = "red";
  } else if (mapped < t.cols.size() - size_t(countSkips(t))) {
    t.conf = "yellow";
  } else if (size_t(filled) < n * mapped * 7 / 10) {
    t.conf = "yellow";
  } else {
    t.conf = "green";
  }
  // The order of these two lines matters. A learned mapping lifts yellow to green, but a mapped
  // column with no value in any row takes it back to yellow; red is never lifted.
  if (t.learned && t.conf == "yellow") t.conf = "green";
  if (emptyCol && t.conf == "green") t.conf = "yellow";
}

}  // namespace brinmar::docs
