// The table step of Word form detection.

#include "forms/datefmt.h"
#include "forms/docx.h"

namespace brinmar::docs {

// TODO: label/value pairs, section rows, yes/no question tables, waste grids and list
// tables need the field dictionary's column and waste matching; they replace this
// interim step, which collects the table's date samples and searches every cell
// paragraph like a body paragraph.
void DocxDoc::tableFields(const DTable& t, std::string& section, std::set<const DPara*>& done) {
  for (const auto& row : t.rows) {
    for (const DCell* c : row) {
      for (const Match& m : dateNumRe().findAll(c->text)) samples.emplace_back(m[0]);
      for (const Match& m : dateDMonYRe2().findAll(c->text)) samples.emplace_back(m[0]);
    }
  }
  for (const auto& row : t.rows) {
    for (const DCell* c : row) {
      for (size_t i = 0; i < c->paras.size(); ++i) {
        const DPara* p = c->paras[i];
        if (!done.insert(p).second) continue;
        const DBlock next{.para = i + 1 < c->paras.size() ? c->paras[i + 1] : nullptr};
        paraFields(*p, section, next.para ? &next : nullptr);
      }
    }
  }
}

}  // namespace brinmar::docs
