#include "forms/docx.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>

#include "platform/parallel.h"
#include "platform/text.h"

namespace brinmar::docs {

std::optional<double> number(std::string_view s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

namespace {

std::optional<int> integer(std::string_view s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The "w:tr" (or "w:tc") children of n, looking through change-tracking, custom-XML
// and content-control wrappers at any depth.
void wrappedChildren(const XNode& n, std::string_view name, std::vector<const XNode*>& out) {
  for (const XNode* k : n.kids) {
    if (k->name == name) {
      out.push_back(k);
    } else if (k->name == "w:ins" || k->name == "w:customXml") {
      wrappedChildren(*k, name, out);
    } else if (k->name == "w:sdt") {
      if (const XNode* c = k->child("w:sdtContent")) wrappedChildren(*c, name, out);
    }
  }
}

bool boldOn(const XNode* b) {
  if (!b) return false;
  const std::string_view v = b->attr("w:val");
  return v != "0" && v != "false";
}

// The first w:pgSz and w:pgMar below an element and all its w:headerReference, depth first
// as find and findAll give them: those of the parser's noted elements (in the order of their
// start tags, which is that order) that start inside it (anywhere after it when never closed).
constexpr std::string_view kSectNames[] = {"w:pgSz", "w:pgMar", "w:headerReference"};
struct SectInfo {
  const XNode* pgSz = nullptr;
  const XNode* pgMar = nullptr;
  std::vector<const XNode*> hdrRefs;
};
SectInfo sectInfo(const XTree& tree, const XNode& n) {
  SectInfo out;
  for (const XNode* k : tree.noted) {
    if (k->s <= n.s || (n.e != 0 && k->s >= n.e)) continue;
    if (k->name == "w:pgSz") {
      if (!out.pgSz) out.pgSz = k;
    } else if (k->name == "w:pgMar") {
      if (!out.pgMar) out.pgMar = k;
    } else {
      out.hdrRefs.push_back(k);
    }
  }
  return out;
}

std::string folderOf(std::string_view path) {
  const size_t at = path.rfind('/');
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at));
}

}  // namespace

int boxIdx(char32_t c) {
  if (c == 0x25A1 || c == 0x2610) return 1;
  if (c == 0x2611 || c == 0x2612) return 2;
  return 0;
}

namespace {
// A block a thread takes from, and whose it is.
struct MemCursor {
  uint64_t owner = 0;
  std::byte* next = nullptr;
  size_t left = 0;
};
// The blocks of the last few DMem this thread took from, the latest first: a reading thread
// takes from the document's and the detection's in turn.
thread_local MemCursor memCursors[4];
}  // namespace

// The reading model's records hold views only, so the stores free their blocks without
// visiting each record.
static_assert(std::is_trivially_destructible_v<DPara> && std::is_trivially_destructible_v<DCell> &&
              std::is_trivially_destructible_v<DTable>);

// A large form's parts are freed on several threads, its places in slices; what is left for
// the members' own destructors is empty.
DocxDoc::~DocxDoc() {
  constexpr size_t kSlice = 512;
  if (fspecs.size() < 2 * kSlice && paras.size() < 4 * kSlice) return;  // a small form at once
  const size_t slices = (fspecs.size() + kSlice - 1) / kSlice, walkers = walkers_.size();
  brinmar::eachIndex(
      slices + walkers + 5,
      [&](size_t i) {
        if (i < slices) {
          for (size_t j = i * kSlice; j < std::min(fspecs.size(), (i + 1) * kSlice); ++j)
            fspecs[j] = FieldSpec();
          return;
        }
        if (i < slices + walkers) {
          walkers_[i - slices].reset();
          return;
        }
        switch (i - slices - walkers) {
          case 0: anchors.clear(); break;
          case 1: marks.clear(); break;
          case 2: cellFid.clear(), lblFid.clear(), tcells.clear(); break;
          case 3: tree = XTree(), htree = XTree(); break;
          default: tspecs.clear(), tanch.clear(), styles.clear(), samples.clear(); break;
        }
      },
      1);
}

DMem::DMem() : id_(freshSerial()) {}

std::byte* DMem::block(size_t n) {
  std::lock_guard lock(mu_);
  return blocks_.emplace_back(std::make_unique_for_overwrite<std::byte[]>(n)).get();
}

std::byte* DMem::take(size_t n) {
  // Blocks stay below the sizes glibc maps apart or frees by consolidating its small chunks
  // (64 KiB), so their pages are reused from one document to the next and freeing is cheap.
  constexpr size_t kBlock = 32 * 1024 - 64;
  n = (n + 15) & ~size_t{15};
  // A large request gets a block of its own and leaves the thread's block as it was.
  if (n > kBlock / 4) return block(n);
  MemCursor* cs = memCursors;
  size_t k = 0;
  while (k < std::size(memCursors) - 1 && cs[k].owner != id_) ++k;
  MemCursor c = cs[k].owner == id_ ? cs[k] : MemCursor{};
  std::move_backward(cs, cs + k, cs + k + 1);
  if (c.owner != id_ || c.left < n) c = {id_, block(kBlock), kBlock};
  std::byte* at = c.next;
  c.next += n;
  c.left -= n;
  cs[0] = c;
  return at;
}

void* DMem::do_allocate(size_t n, size_t align) {
  if (align <= 16) return take(n);
  const auto at = reinterpret_cast<uintptr_t>(take(n + align));
  return reinterpret_cast<void*>((at + align - 1) & ~(uintptr_t(align) - 1));
}

DCell* DTable::cellAt(int row, int col) const {
  if (row < 0 || row >= int(rows.size())) return nullptr;
  for (DCell* c : rows[row]) {
    if (c->col == col) return c;
  }
  return nullptr;
}

void DocxDoc::parseStyles(std::string_view data) {
  if (data.empty()) return;
  auto t = parseXSpan(data, kMaxWordElements);
  if (!t) return;
  for (const XNode* s : t->root().findAll("w:style")) {
    const std::string id(s->attr("w:styleId"));
    if (id.empty()) continue;
    DStyle st;
    const XNode* nameN = s->child("w:name");
    const std::string name = toLower(nameN ? nameN->attr("w:val") : "");
    st.head = name.find("heading") != std::string::npos || name == "title" ||
              id.starts_with("Title") || id.starts_with("title");
    if (const XNode* b = s->child("w:basedOn")) st.based = b->attr("w:val");
    if (const XNode* rpr = s->child("w:rPr")) {
      st.bold = rpr->child("w:b") && boldOn(rpr->child("w:b"));
      if (const XNode* sz = rpr->child("w:sz")) {
        if (auto v = number(sz->attr("w:val"))) st.size = *v * 0.5;
      }
    }
    styles[id] = std::move(st);
  }
  // Each style takes from its own chain of bases as they were read, so the resolved values
  // are gathered first and set afterwards, without a copy of the map.
  struct Resolved {
    double size;
    bool bold, head;
  };
  std::vector<Resolved> resolved;
  resolved.reserve(styles.size());
  for (const auto& [id, st] : styles) {
    Resolved r{st.size, st.bold, st.head};
    std::string_view based = st.based;
    for (int depth = 0; depth < 8 && !based.empty(); ++depth) {
      auto it = styles.find(based);
      if (it == styles.end()) break;
      if (r.size == 0) r.size = it->second.size;
      r.bold = r.bold || it->second.bold;
      r.head = r.head || it->second.head;
      based = it->second.based;
    }
    resolved.push_back(r);
  }
  size_t k = 0;
  for (auto& [id, st] : styles) {
    st.size = resolved[k].size;
    st.bold = resolved[k].bold;
    st.head = resolved[k].head;
    ++k;
  }
}

namespace {

// A cell's shading and width, which nothing in the serial walk needs: read beside its text.
void cellLook(DCell& c) {
  const XNode* pr = c.node->child("w:tcPr");
  if (!pr) return;
  if (const XNode* shd = pr->child("w:shd")) {
    const std::string_view fill = shd->attr("w:fill");
    if (!fill.empty() && fill != "auto" && asciiLower(fill) != "ffffff") c.shade = fill;
  }
  if (const XNode* w = pr->child("w:tcW")) {
    const std::string_view type = w->attr("w:type");
    if (type.empty() || type == "dxa") {
      if (auto v = number(w->attr("w:w"))) c.w = *v / 15;
    }
  }
}

}  // namespace

std::vector<DBlock> DocxDoc::readBlocks(const XNode& n, std::string_view part) {
  // The blocks are walked in runs of the element's children, a run to a thread, each into
  // records of its own: one thread alone would wait on every node that the parsing threads
  // left in their caches.
  constexpr size_t kRunKids = 512, kMaxRuns = 32;
  const size_t runs = std::clamp(n.kids.size() / kRunKids, size_t{1}, kMaxRuns);
  const size_t first = walkers_.size();
  for (size_t r = 0; r < runs; ++r) walkers_.push_back(std::make_unique<Walker>());
  std::vector<std::vector<DBlock>> outs(runs);
  brinmar::eachIndex(
      runs,
      [&](size_t r) {
        const size_t from = n.kids.size() * r / runs, to = n.kids.size() * (r + 1) / runs;
        walkBlocks(*walkers_[first + r], n.kids.subspan(from, to - from), part, nullptr, outs[r]);
      },
      1);
  // Each run's paragraphs and tables take their place in the document's lists; a paragraph's
  // index is moved on by those before its run as it is read, a table's here.
  std::vector<DBlock> out;
  std::vector<std::pair<DPara*, int>> madeParas;  // each with its run's offset
  std::vector<std::pair<DCell*, int>> madeCells;
  for (size_t r = 0; r < runs; ++r) {
    Walker& w = *walkers_[first + r];
    const int paraOff = int(paras.size()), tableOff = int(tables.size());
    for (DTable* t : w.tables) t->index += tableOff;
    paras.insert(paras.end(), w.paras.begin(), w.paras.end());
    tables.insert(tables.end(), w.tables.begin(), w.tables.end());
    out.insert(out.end(), outs[r].begin(), outs[r].end());
    for (size_t i = 0; i < w.paraStore.size(); ++i) madeParas.emplace_back(&w.paraStore[i], paraOff);
    for (size_t i = 0; i < w.cellStore.size(); ++i) madeCells.emplace_back(&w.cellStore[i], paraOff);
  }
  // One call reads a paragraph outside the cells, or a cell's own paragraphs and then its
  // text; each writes only its own.
  brinmar::eachIndex(madeParas.size() + madeCells.size(), [&](size_t i) {
    if (i < madeParas.size()) {
      if (auto [p, off] = madeParas[i]; !p->cell) {
        p->index += off;
        readPara(*p);
      }
      return;
    }
    auto [cp, off] = madeCells[i - madeParas.size()];
    DCell& c = *cp;
    cellLook(c);
    size_t bytes = c.paras.empty() ? 0 : c.paras.size() - 1;
    for (DPara* p : c.paras) {
      p->index += off;
      readPara(*p);
      bytes += p->text().size();
    }
    if (c.paras.size() == 1) {
      c.text = c.paras[0]->text();
    } else if (bytes > 0) {
      char* at = reinterpret_cast<char*>(mem_.take(bytes));
      c.text = {at, bytes};
      for (size_t k = 0; k < c.paras.size(); ++k) {
        if (k > 0) *at++ = '\n';
        at = std::copy_n(c.paras[k]->text().data(), c.paras[k]->text().size(), at);
      }
    }
  });
  return out;
}

void DocxDoc::walkBlocks(Walker& w, std::span<XNode* const> kids, std::string_view part,
                         DCell* cell, std::vector<DBlock>& out) const {
  for (const XNode* k : kids) {
    if (k->name == "w:p") {
      out.push_back({.para = parsePara(w, *k, part, cell)});
    } else if (k->name == "w:tbl") {
      DTable* t = parseTable(w, *k, part);
      out.push_back({.table = t});
    } else if (k->name == "w:sdt") {
      if (const XNode* c = k->child("w:sdtContent")) walkBlocks(w, c->kids, part, cell, out);
    } else if (k->name == "w:ins" || k->name == "w:customXml") {
      walkBlocks(w, k->kids, part, cell, out);
    }
  }
}

DTable* DocxDoc::parseTable(Walker& w, const XNode& n, std::string_view part) const {
  DTable& t = w.tableStore.emplace_back();
  t.node = &n;
  t.index = int(w.tables.size());
  if (part == "doc") w.tables.push_back(&t);
  // The rows and cells of the tables being walked, and the cells of their rows, stack up on
  // w.walkNodes and w.walkCells and come off again, nested tables first; each list kept is
  // copied into the document's stores at its exact size.
  const size_t trFrom = w.walkNodes.size();
  wrappedChildren(n, "w:tr", w.walkNodes);
  const size_t trEnd = w.walkNodes.size();
  t.rowNs = w.rowNodes.copy(std::span<const XNode* const>(w.walkNodes).subspan(trFrom));
  const std::span<std::span<DCell* const>> rows = w.rowSpans.take(trEnd - trFrom);
  for (size_t ri = 0; ri < rows.size(); ++ri) {
    const XNode* tr = w.walkNodes[trFrom + ri];
    int col = 0;
    if (const XNode* pr = tr->child("w:trPr")) {
      if (const XNode* gb = pr->child("w:gridBefore")) {
        if (auto v = integer(gb->attr("w:val")); v && *v >= 1) col = *v;
      }
    }
    const size_t tcFrom = w.walkNodes.size();
    wrappedChildren(*tr, "w:tc", w.walkNodes);
    const size_t tcEnd = w.walkNodes.size(), rowFrom = w.walkCells.size();
    for (size_t ci = tcFrom; ci < tcEnd; ++ci) {
      const XNode* tc = w.walkNodes[ci];
      DCell& c = w.cellStore.emplace_back();
      c.node = tc;
      c.row = int(ri);
      c.col = col;
      c.table = &t;
      if (const XNode* pr = tc->child("w:tcPr")) {
        if (const XNode* gs = pr->child("w:gridSpan")) {
          if (auto v = integer(gs->attr("w:val")); v && *v > 1) c.span = *v;
        }
        if (const XNode* vm = pr->child("w:vMerge")) c.vcont = vm->attr("w:val") != "restart";
      }
      // The cell's blocks go on the end of w.cellBlocks and come off again, nested cells
      // first.
      const size_t from = w.cellBlocks.size();
      walkBlocks(w, tc->kids, part, &c, w.cellBlocks);
      w.cellParas.clear();
      for (size_t b = from; b < w.cellBlocks.size(); ++b) {
        if (w.cellBlocks[b].para) w.cellParas.push_back(w.cellBlocks[b].para);
      }
      c.paras = w.paraLists.copy(w.cellParas);
      w.cellBlocks.resize(from);
      col = c.span > INT_MAX - col ? INT_MAX : col + c.span;  // hostile counts stop at the top
      w.walkCells.push_back(&c);
    }
    t.cols = std::max(t.cols, col);
    rows[ri] = w.rowCells.copy(std::span<DCell* const>(w.walkCells).subspan(rowFrom));
    w.walkCells.resize(rowFrom);
    w.walkNodes.resize(tcFrom);
  }
  w.walkNodes.resize(trFrom);
  t.rows = rows;
  // Vertical merges, bottom up in one pass: run holds, by grid column, how many continuing
  // cells start there in the row below and go on down. A row's columns never decrease, so
  // both lists stay sorted and each row is read against the one below in a single merge.
  auto& run = w.mergeRun;
  auto& above = w.mergeAbove;
  run.clear();
  for (size_t r = t.rows.size(); r-- > 0;) {
    above.clear();
    size_t j = 0;
    for (DCell* c : t.rows[r]) {
      while (j < run.size() && run[j].first < c->col) ++j;
      const int below = j < run.size() && run[j].first == c->col ? run[j].second : 0;
      // The first cell at a column decides, as in cellAt.
      const bool first = above.empty() || above.back().first != c->col;
      if (c->vcont) {
        if (first) above.emplace_back(c->col, 1 + below);
      } else {
        if (first) above.emplace_back(c->col, 0);
        c->vspan = 1 + below;
      }
    }
    std::swap(run, above);
  }
  return &t;
}

Result<std::unique_ptr<DocxDoc>> openDOCX(std::string data) {
  PlaceBudget budget;
  return openDOCX(std::move(data), budget);
}

Result<std::unique_ptr<DocxDoc>> openDOCX(std::string data, PlaceBudget& budget) {
  auto pkg = openOOXML(std::move(data));
  if (!pkg) return std::unexpected(pkg.error());
  auto d = std::make_unique<DocxDoc>();
  d->pkg = std::move(*pkg);
  d->src = d->pkg.read("word/document.xml");
  if (d->src.empty()) return fail("bad_file", "no document.xml");
  // The styles do not depend on the document's tree: both are parsed at once.
  const std::string_view styleData = d->pkg.read("word/styles.xml");
  Result<XTree> tree;
  brinmar::eachIndex(
      2,
      [&](size_t i) {
        if (i == 0) {
          tree = parseXSpanSplit(d->src, "w:body", kMaxWordElements, kSectNames);
        } else {
          d->parseStyles(styleData);
        }
      },
      1);
  if (!tree && tree.error().code == "too_big")
    return fail("too_big", "more than " + std::to_string(kMaxWordElements) + " elements");
  if (!tree) return fail("bad_file", tree.error().detail);
  d->tree = std::move(*tree);
  d->rels = relMap(d->pkg.read("word/_rels/document.xml.rels"), "word");
  const XNode* body = d->tree.root().find("w:body");
  if (!body) return fail("bad_file", "no body");

  const SectInfo sect = sectInfo(d->tree, *body);
  if (const XNode* sz = sect.pgSz) {
    if (auto w = number(sz->attr("w:w"))) {
      double left = 1440, right = 1440;
      if (const XNode* m = sect.pgMar) {
        if (auto v = number(m->attr("w:left"))) left = *v;
        if (auto v = number(m->attr("w:right"))) right = *v;
      }
      if (*w > left + right) d->pageW = (*w - left - right) / 15;
    }
  }

  d->blocks = d->readBlocks(*body, "doc");

  std::string hdrPath;
  const std::vector<const XNode*>& refs = sect.hdrRefs;
  if (!refs.empty()) {
    const XNode* pick = refs.front();
    for (const XNode* r : refs) {
      if (r->attr("w:type") == "default") {
        pick = r;
        break;
      }
    }
    if (auto it = d->rels.find(std::string(pick->attr("r:id"))); it != d->rels.end())
      hdrPath = it->second;
  } else {
    std::vector<std::string> cands;
    for (const auto& [id, path] : d->rels) {
      if (path.find("header") != std::string::npos && path.ends_with(".xml")) cands.push_back(path);
    }
    std::sort(cands.begin(), cands.end());
    if (!cands.empty()) hdrPath = cands.front();
  }
  if (!hdrPath.empty()) {
    const std::string_view h = d->pkg.read(hdrPath);
    auto ht = parseXSpan(h, kMaxWordElements);
    if (!h.empty() && ht) {
      if (const XNode* hdr = ht->root().find("w:hdr")) {
        d->hsrc = h;
        d->htree = std::move(*ht);
        hdr = d->htree.root().find("w:hdr");
        const std::string dir = folderOf(hdrPath);
        const std::string file = hdrPath.substr(dir.empty() ? 0 : dir.size() + 1);
        auto docRels = std::move(d->rels);
        d->rels =
            relMap(d->pkg.read((dir.empty() ? "" : dir + "/") + "_rels/" + file + ".rels"), dir);
        d->header = d->readBlocks(*hdr, "hdr");
        d->rels = std::move(docRels);
      }
    }
  }

  if (auto st = d->detect(budget); !st) return std::unexpected(st.error());
  return d;
}

}  // namespace brinmar::docs
