#pragma once
// What every form reader reports (fillable places and list tables), the interface of
// an opened form, and the label helpers all readers share.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/regex.h"
#include "platform/result.h"
#include "platform/thin_string.h"

namespace brinmar::docs {

// One fillable place. JSON members are left out when empty, except id, label, kind
// and order. The members seldom set are ThinStrings: a form can hold thousands of places.
struct FieldSpec {
  std::string id;
  std::string label;
  std::string section = {};
  std::string kind = "text";  // "text", "check" or "choice"
  std::vector<std::string> opts = {};
  ThinString hint = {};  // a date style, or "xls:" + style
  ThinString existing = {};
  ThinString where = {};
  int page = 0;
  std::vector<double> rect = {};
  ThinString keyHint = {};
  double hintSc = 0;
  bool low = false;
  ThinString near = {};
  int order = 0;
  int max = 0;
};
void to_json(Json& j, const FieldSpec& f);
void from_json(const Json& j, FieldSpec& f);

// One list table (crew, ports, certs, stores).
struct TableSpec {
  std::string id;
  std::string kind;
  std::string title = {};
  std::vector<std::string> headers = {};
  int rows = 0;
  std::string where = {};
  int order = 0;
};
void to_json(Json& j, const TableSpec& t);
void from_json(const Json& j, TableSpec& t);

// One ranked key for a label. `via`: "dict", "custom", "learned", or "ctx" when a dictionary
// phrase won through the field's context. `syn`: the normal form of the phrase that scored.
struct Cand {
  std::string key;
  double score = 0;
  std::string via;
  std::string syn;
};
void to_json(Json& j, const Cand& c);
void from_json(const Json& j, Cand& c);

// One filled place: its spec's members at the top level, then its fill state. `learned`,
// `cands`, `edited`, `fmt`, `aiKey`, `first` and `from` are left out when empty.
struct Field : FieldSpec {
  std::string key;
  std::string value;  // the text to show and write, already formatted
  std::string conf;   // "green", "yellow", "red" or "skip"; anything else counts as red
  bool learned = false;
  std::string why;
  std::string src;  // the ship value's source, or "learned"
  double score = 0;
  std::vector<Cand> cands;  // at most 4
  bool remember = false;
  bool edited = false;
  ThinString fmt;
  ThinString aiKey;
  ThinString first;
  ThinString from;  // the ship value's provenance
};
void to_json(Json& j, const Field& f);
void from_json(const Json& j, Field& f);

// The stored record of a filled list table (fill/table.h).
struct Table;

// The reader's own lists; callers copy what they keep.
struct SpecLists {
  const std::vector<FieldSpec>& fields;
  const std::vector<TableSpec>& tables;
};

// One opened form, whatever its format. Preview and write leave it unchanged.
class Layout {
 public:
  virtual ~Layout() = default;
  // Dates already written in the form, as written, in the order found.
  virtual std::vector<std::string> dateSamples() const = 0;
  // An HTML fragment of the form with the current values; lang is the page's
  // interface language (may be empty).
  virtual std::string preview(const std::map<std::string, Field>& fields,
                              const std::map<std::string, Table>& tables,
                              std::string_view lang) const = 0;
  virtual SpecLists specs() const = 0;
  virtual std::string title() const = 0;
  // The complete filled file in the form's own format.
  [[nodiscard]] virtual Result<std::string> write(const std::map<std::string, Field>& fields,
                                                  const std::map<std::string, Table>& tables,
                                                  std::string_view dateFmt) const = 0;
};

// Offered by layouts that can tell a prose document from a form.
class NotFormLayout {
 public:
  virtual ~NotFormLayout() = default;
  virtual bool notForm() const = 0;
};

// A run of filler characters: "_{3,}|\.{4,}|…{2,}|-{6,}".
const Regex& fillerRe();
// A letter of any script: "\pL".
const Regex& letterRe();
// Whether fillerRe can match: a literal test that lets most text skip the pattern.
bool mayHoldFiller(std::string_view s);

// A label tidied: fillers become spaces, trailing colons, dashes, asterisks and
// equals signs go, white space collapses.
std::string cleanLabel(std::string_view text);
// Whether the text only holds a blank (underscores, dots, a date skeleton, "TBC" ...).
bool isPlaceholder(std::string_view text);
// Whether the text can name a place: a letter, at most 160 characters, no contact
// details past 40 characters, fewer than two line feeds.
bool labelLike(std::string_view text);

}  // namespace brinmar::docs
