#pragma once
// The Word form reader: a DOCX package read into blocks, tables on a column grid
// and paragraphs of atoms that tie every character to the element that produced it,
// with the form's places detected as it opens.

#include <deque>
#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "forms/limits.h"
#include "forms/model.h"
#include "forms/ooxml.h"
#include "forms/xspan.h"
#include "platform/result.h"

namespace brinmar::docs {

struct DCell;
struct DTable;
struct TableFound;
struct CellAnswers;

// A legacy form field (text, check box or drop-down), in the document's reading memory.
struct DFF {
  const XNode* begin = nullptr;          // the run of the "begin" mark
  std::string_view name;                 // the parsed part's
  std::string_view type;                 // "text", "checkbox" or "ddlist"
  std::span<const XNode* const> result;  // runs with text between "separate" and "end"
  const XNode* sepRun = nullptr;
  const XNode* checkBox = nullptr;
};

// One piece of a paragraph's text and the element behind it. The views point into the
// parsed parts or the paragraph's own texts, and live as long as the document does.
struct DAtom {
  std::string_view kind;  // "t", "br", "tab", "box", "img", "ff", "sdt"
  const XNode* node = nullptr;
  const XNode* run = nullptr;
  std::string_view text;
  int start = 0, len = 0;  // code points in the paragraph's runes
  bool checked = false;
  std::string_view boxSrc;  // "sym", "ff" or "sdt"
  const DFF* ff = nullptr;
  std::string_view img;       // package path
  double imgW = 0, imgH = 0;  // pixels at 96 per inch
};

struct DPara {
  const XNode* node = nullptr;
  // The atoms, runes, the atom index of every rune and the runes as UTF-8, side by side in
  // the document's reading memory (DMem), set once the paragraph is read.
  std::span<const DAtom> atoms;
  std::u32string_view runes;
  std::string_view utf8;
  std::span<const int> atomAt;
  DCell* cell = nullptr;
  std::string_view style, align;  // attribute values of the parsed part
  bool bold = false;
  double size = 0;  // points
  bool head = false;
  int index = 0;
  std::string_view part;  // "doc" or "hdr"
  // Its legacy form fields and the texts no element holds as they stand (a control's or
  // field result's joined text, a picture's path), which atoms point into, live in the
  // document's reading memory too, so a paragraph needs no destructor.

  DPara() = default;
  DPara(const DPara&) = delete;
  DPara& operator=(const DPara&) = delete;

  std::string_view text() const { return utf8; }
};

struct DCell {
  const XNode* node = nullptr;
  std::span<DPara* const> paras;  // its own, not those of nested tables
  int row = 0, col = 0, span = 1;
  bool vcont = false;
  int vspan = 1;
  // Its paragraphs' texts joined by line feeds: the one paragraph's own text, or the joined
  // copy in the document's reading memory.
  std::string_view text;
  std::string_view shade;  // the parsed part's
  double w = 0;            // pixels at 96 per inch
  DTable* table = nullptr;
};

struct DTable {
  const XNode* node = nullptr;
  // Its rows' cells and the rows' elements, in the document's stores.
  std::span<const std::span<DCell* const>> rows;
  std::span<const XNode* const> rowNs;
  int cols = 0;
  int index = 0;

  // The first cell of the row starting at the grid column, or null.
  DCell* cellAt(int row, int col) const;
};

// Exactly one of the two is set.
struct DBlock {
  DPara* para = nullptr;
  DTable* table = nullptr;
};

struct DStyle {
  bool bold = false;
  double size = 0;
  bool head = false;
  std::string based;
};

// Memory given out from blocks and given back all at once when it goes: the reading model's
// arrays, the cells' texts and the anchors' box and option lists, the nodes of the detection
// maps, and what the reading threads find. Each thread takes from a block of its own, so several
// may take at once; as a memory resource it frees nothing before its end.
class DMem : public std::pmr::memory_resource {
 public:
  DMem();
  DMem(const DMem&) = delete;
  DMem& operator=(const DMem&) = delete;
  // n bytes aligned for any record; safe on several threads at once.
  std::byte* take(size_t n);
  // A copy of the items or the text, or a new record; what is made here is never destroyed.
  template <class T>
  std::span<const T> copy(std::span<const T> items) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (items.empty()) return {};
    T* at = reinterpret_cast<T*>(take(items.size_bytes()));
    std::uninitialized_copy(items.begin(), items.end(), at);
    return {at, items.size()};
  }
  std::string_view copy(std::string_view s) {
    const std::span<const char> c = copy(std::span<const char>(s));
    return {c.data(), c.size()};
  }
  template <class T>
  T& make() {
    static_assert(std::is_trivially_destructible_v<T>);
    return *std::construct_at(reinterpret_cast<T*>(take(sizeof(T))));
  }

 private:
  void* do_allocate(size_t n, size_t align) override;
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override {
    return this == &o;
  }
  std::byte* block(size_t n);

  std::mutex mu_;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  uint64_t id_;  // never reused, so a thread's block of a freed one is never taken from
};

// The options of a yes/no place.
inline constexpr std::string_view yesNoOpts[] = {"Yes", "No"};

// Where the value of one field goes.
struct DAnchor {
  // A constant: "fill", "ff", "sdt", "box", "yesno", "append"; table modes
  std::string_view mode;
  int para = -1;
  int s = 0, e = 0;
  const DCell* cell = nullptr;
  // In the document's reading memory (DMem) or constants, so freeing an anchor frees nothing.
  std::span<const int> boxes;
  std::span<const std::string_view> opts;
  const XNode* sdt = nullptr;
  const DFF* ff = nullptr;
  int atomI = 0;
};

// A place the preview marks inside a paragraph.
struct DMark {
  int s = 0, e = 0;
  std::string id;
  std::string_view mode;  // a constant: "fill", "ff", "sdt", "box", "yesno" or "append"
  int opt = 0;
};

struct DTabAnchor {
  const DTable* table = nullptr;
  int head = 0, first = 0, last = 0;
  std::vector<int> cols;
  std::string kind;
};

// The prose words of one line: the words with a letter when there are 7 or more, or 4 to 6
// that end a sentence; else 0.
int proseLineWords(std::string_view text);

// 0 for no box, 1 for an empty box (□ ☐), 2 for a ticked one (☑ ☒).
int boxIdx(char32_t c);
// An attribute's whole text as a finite number; empty for anything else.
std::optional<double> number(std::string_view s);

class DocxDoc : public Layout, public NotFormLayout {
 public:
  Ooxml pkg;
  std::string_view src;  // word/document.xml as the package holds it; body offsets refer to it
  XTree tree;
  std::vector<DBlock> blocks;
  std::vector<DPara*> paras;
  std::vector<DTable*> tables;
  std::vector<FieldSpec> fspecs;
  std::vector<TableSpec> tspecs;
  // The nodes of the detection maps below, made one after another as places are added and
  // given back all at once with the document.
  DMem placeArena;
  std::pmr::unordered_map<std::string, DAnchor> anchors{&placeArena};
  std::map<std::string, DTabAnchor> tanch;
  std::pmr::unordered_map<const DPara*, std::pmr::vector<DMark>> marks{&placeArena};
  std::pmr::unordered_map<const DCell*, std::string> cellFid{&placeArena}, lblFid{&placeArena},
      tcells{&placeArena};
  std::string titleText;
  std::vector<std::string> samples;
  std::map<std::string, std::string> rels;
  std::vector<DBlock> header;
  std::string_view hsrc;  // the header part as the package holds it
  XTree htree;
  double pageW = 0;
  std::map<std::string, DStyle, std::less<>> styles;
  int order = 0;
  bool notDoc = false;

  DocxDoc() = default;
  ~DocxDoc() override;
  DocxDoc(const DocxDoc&) = delete;
  DocxDoc& operator=(const DocxDoc&) = delete;

  std::vector<std::string> dateSamples() const override { return samples; }
  std::string preview(const std::map<std::string, Field>& fields,
                      const std::map<std::string, Table>& tables,
                      std::string_view lang) const override;
  SpecLists specs() const override { return {fspecs, tspecs}; }
  std::string title() const override { return titleText; }
  [[nodiscard]] Result<std::string> write(const std::map<std::string, Field>& fields,
                                          const std::map<std::string, Table>& tables,
                                          std::string_view dateFmt) const override;

  void parseStyles(std::string_view data);
  // The blocks of n with their paragraphs read (on several threads) and the cells' texts set.
  std::vector<DBlock> readBlocks(const XNode& n, std::string_view part);
  // What one walk over a run of blocks makes (the records of its paragraphs, cells and tables
  // and their lists) and the lists it works with. The body's runs are walked on several threads.
  struct Walker {
    XStore<DPara> paraStore;
    XStore<DCell> cellStore;
    XStore<DTable> tableStore;
    XChunks<DPara*> paraLists;
    XChunks<DCell*> rowCells;
    XChunks<std::span<DCell* const>> rowSpans;
    XChunks<const XNode*> rowNodes;
    std::vector<DBlock> cellBlocks;
    std::vector<const XNode*> walkNodes;
    std::vector<DCell*> walkCells;
    std::vector<DPara*> cellParas;
    std::vector<std::pair<int, int>> mergeRun, mergeAbove;
    // The run's paragraphs and tables of part "doc", whose index counts from the run's first.
    std::vector<DPara*> paras;
    std::vector<DTable*> tables;
  };
  // The blocks of kids appended to out, each paragraph made but not yet read (nor its cell's
  // shading and width).
  void walkBlocks(Walker& w, std::span<XNode* const> kids, std::string_view part, DCell* cell,
                  std::vector<DBlock>& out) const;
  DTable* parseTable(Walker& w, const XNode& n, std::string_view part) const;
  DPara* parsePara(Walker& w, const XNode& n, std::string_view part, DCell* cell) const;
  // A made paragraph's style, alignment, atoms, runes and text; reads only the tree, styles and
  // rels, and takes its memory from mem_.
  void readPara(DPara& p) const;

  // Fails "too_big" (tooManyPlaces) past the budget's cap, before any place is added; the
  // threads stop finding places once they pass it.
  [[nodiscard]] Status detect(PlaceBudget& budget);
  // t: the paragraph's text without its outer white space.
  bool isHeading(const DPara& p, std::string_view t) const;
  // The places of one paragraph, found without the section and kept until they are added;
  // detection keeps them in an arena of the reading thread's while the document is read.
  struct Found {
    std::pmr::vector<std::pair<FieldSpec, DAnchor>> specs;
    std::pmr::vector<DMark> marks;

    Found() = default;
    explicit Found(std::pmr::memory_resource* mem) : specs(mem), marks(mem) {}
  };
  // mem: what the Found's vectors take their memory from. Notes the places it makes in the
  // budget (when given) and stops once that is spent.
  Found paraFound(const DPara& p, const DBlock* next,
                  std::pmr::memory_resource* mem = std::pmr::get_default_resource(),
                  PlaceBudget* budget = nullptr) const;
  // The serial walk that adds what the threads found in order: the sections so far (the last
  // is the current one; a deque, so each place views the one it falls under), the places in
  // order with their anchors, the marks of each paragraph added and the tables whose places were
  // added, and the paragraphs handled (by DPara::index). The walk only notes them: the anchors,
  // the marks and the cell maps are filed from these lists afterwards, each on a thread of its
  // own (fileWalk), and the places then moved into fspecs on the threads.
  struct Added {
    FieldSpec* spec = nullptr;
    DAnchor* anchor = nullptr;
    const std::string* section = nullptr;
    int order = 0;
  };
  struct Walk {
    std::deque<std::string> sections{std::string()};
    std::vector<Added> added;
    std::vector<std::pair<const DPara*, std::pmr::vector<DMark>*>> marked;
    std::vector<const TableFound*> tables;
    std::vector<char> done;
  };
  // Files what the walk noted into anchors, marks and the cell maps, in the walk's order.
  void fileWalk(Walk& w);
  void addFound(const DPara& p, Found& f, Walk& w);
  bool sdtPlaceholder(const XNode& sdt) const;
  bool introducesList(const DPara& p, const DBlock* next) const;
  // Notes the place and its anchor under section, which must outlive the walk; both stay where
  // they are until fileWalk files the anchor.
  void addSpec(FieldSpec& spec, DAnchor& anchor, const std::string& section, Walk& w);
  // The places of one body table, read without the section; memo: the dictionary's answers
  // for the cell texts of this form's tables. Notes the places it keeps in the budget (when
  // given) and stops once that is spent.
  TableFound tableFound(const DTable& t, CellAnswers& memo,
                        std::pmr::memory_resource* mem = std::pmr::get_default_resource(),
                        PlaceBudget* budget = nullptr) const;
  // Adds what tableFound read (f stays in place until fileWalk has run); may start a section
  // for what follows and marks the paragraphs it handled done.
  void addTable(TableFound& f, Walk& w);

  // Whether the file reads as prose for the number and kind of its places.
  bool isDocument() const;
  // The places, "append" ones aside, whose labels the dictionary maps at 0.8 or more.
  std::set<std::string> shipSpecs() const;
  // Keeps only the places of `ids` and drops every table.
  void keepOnly(const std::set<std::string>& ids);
  // Empties a prose file (true, notDoc set) unless four or more places ask for ship data,
  // which then stay alone.
  bool dropIfDocument();
  bool notForm() const override { return notDoc; }

 private:
  std::vector<std::unique_ptr<Walker>> walkers_;  // the reading model's records
  mutable DMem mem_;  // what the paragraphs and cells view
};

// The run properties a value written into `run` takes: its w:rPr without bold; empty for none.
std::string runRPr(std::string_view src, const XNode* run);
// The run properties a value added to paragraph `p` takes: its mark's w:rPr without revision
// marks and bold, or empty when nothing is left.
std::string paraMarkRPr(std::string_view src, const XNode* p);
// The edits by start, stable; a replacement of the span the edit kept before it replaced is
// dropped (the first made wins), insertions are kept.
std::vector<XEdit> dedupeEdits(std::vector<XEdit> edits);

// Opens a Word form from its bytes and detects its places. Fails with "bad_file":
// the package's own error, "no document.xml", the XML parser's text, or "no body"; and
// "too_big" for a body of more than kMaxWordElements elements (nothing detected), past
// kMaxPlaces, or past the cap of the budget given (which then holds the places found before
// detection stopped).
[[nodiscard]] Result<std::unique_ptr<DocxDoc>> openDOCX(std::string data);
[[nodiscard]] Result<std::unique_ptr<DocxDoc>> openDOCX(std::string data, PlaceBudget& budget);

}  // namespace brinmar::docs
