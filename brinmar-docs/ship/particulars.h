#pragma once
// The ship particulars import: documents read as rows of cells, their labels matched to ship
// keys and their values checked, the candidates of one document, the imports kept with their
// scans, the review weighed against the ship file, and the ship card's missing values.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/mount_env.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

struct App;
class DocxDoc;
class XlsxDoc;
struct PdfDoc;
struct OCRPage;

// One cell of a source row: trimmed text (never empty), horizontal position (its unit is the
// reader's: PDF points, pixels, or a table position × 100), confidence 0..100, boldness.
struct pCellT {
  std::string T;
  double X = 0;
  double Conf = 100;
  bool Bold = false;
};

// One row: its page (from 1) and its cells left to right (never empty).
struct pRowT {
  int Page = 1;
  std::vector<pCellT> Cells;
};

// The row readers never fail: what they cannot read gives no rows.
std::vector<pRowT> partRowsPDF(const PdfDoc& pdf);
std::vector<pRowT> partRowsDOCX(const DocxDoc& doc);
std::vector<pRowT> partRowsXLSX(const XlsxDoc& book);
// One page of Tesseract TSV.
std::vector<pRowT> partRowsOCR(std::string_view tsv, int page);
// Valid UTF-8 text; a line is split at its form feeds, each piece on its own page.
std::vector<pRowT> partRowsText(std::string_view text);
// Each row's cell texts joined by a blank, each row ended by a line feed.
std::string rowsText(const std::vector<pRowT>& rows);

// The cleaned label and the unit named at its end (lower case; empty when none).
std::pair<std::string, std::string> partLabel(std::string_view label);
// The key of a row label under a section heading, admitted by `ok`, with its score 0..1;
// an empty key and 0 when none.
struct PartKey {
  std::string key;
  double score = 0;
};
using KeyOK = std::function<bool(std::string_view)>;
PartKey partMatch(std::string_view label, std::string_view section, const KeyOK& ok);
// Whether the import may propose a value for the key at all.
bool partKeyOK(std::string_view key);
// A value checked and normalised for its key: empty `v` when invalid; `unit` as read when
// converted or kept; `note` "conv", "mm", "unit_kept" or "imo_check".
struct PartValue {
  std::string v;
  std::string unit;
  std::string note;
  double conf = 0;
};
PartValue partValue(std::string_view key, std::string_view raw, std::string_view unitHint);
// Fixed-point with `decimals`, trailing zeros and point dropped, thousands by ",".
std::string fmtNum(int decimals, double f);
// The key's position in the dictionary's key list; keys outside it sort last.
int keyOrder(std::string_view key);
// Normalised synonym → key of the import's own synonym table, built once.
const std::map<std::string, std::string>& partSynMap();

// One proposed value of a document.
struct PartField {
  std::string Key;
  std::string Label;
  std::string V;
  std::string Raw;
  std::string Unit;
  std::string Note;  // "conv", "mm", "unit_kept", "imo_check" or "cert"
  std::string File;
  int Page = 0;
  double Conf = 0;
  std::string DocKind;
};
void to_json(Json& j, const PartField& f);
void from_json(const Json& j, PartField& f);

// One document of an import. `scan` (the PDF to recognise) is never serialised.
struct PartFile {
  int N = 0;
  std::string Name;
  std::string Rel;
  std::string Kind;  // "pdf", "docx", "xlsx", "text", "legacy", "unknown"
  std::string DocKind;
  std::string Via;  // "text", "scan", "ocr"
  int Pages = 0;
  int Fields = 0;
  bool NeedOCR = false;
  // "bad_file", "legacy", "unsupported", "too_large", "write_fail", "ocr_fail", "ocr_empty"
  std::string Err;
  std::string Sig;
  std::string scan;
};
void to_json(Json& j, const PartFile& f);
void from_json(const Json& j, PartFile& f);

// The document kind by file name and text: "particulars", a certificate kind, "cert", "other".
std::string partDocKind(std::string_view name, std::string_view text);
// The deduplicated candidates of rows, and the document kind.
std::pair<std::vector<PartField>, std::string> partFromRows(const std::vector<pRowT>& rows,
                                                            std::string_view file, bool ocr);
// Reads one document by its extension: its candidates and its record (without N, Rel, Sig).
// Slow (a whole parse): called without the module lock.
struct PartRead {
  std::vector<PartField> cands;
  PartFile file;
};
PartRead partExtract(std::string_view name, std::string_view data);
// The record of a document that was not read (`err` "too_large", "write_fail"), its reader's
// kind by its extension.
PartRead partRefused(std::string_view name, std::string_view err);

// One import: documents the user gave ("upload") or the ship's folders ("folder").
struct PartImport {
  std::string ID;
  std::string Source;
  Time Created;
  std::vector<PartFile> Files;
  std::vector<PartField> Cands;
  Time Applied;
};
void to_json(Json& j, const PartImport& p);
void from_json(const Json& j, PartImport& p);

// particulars.json.
struct PartStore {
  std::map<std::string, PartImport> Imports;
};
void to_json(Json& j, const PartStore& s);
void from_json(const Json& j, PartStore& s);

// One key of the review.
struct PartItem {
  std::string Key, RU, EN, Group, Type;
  std::string V, Label, Raw, Unit, Note, File;
  int Page = 0;
  double Conf = 0;
  std::vector<PartField> Alts;
  std::string Old, OldSrc;
  std::string State;  // "new", "same", "differs"
  bool Conflict = false;
  bool Check = false;
};
void to_json(Json& j, const PartItem& i);

struct PartView {
  std::string ID, Source;
  Time Created;
  std::vector<PartFile> Files;
  Time Applied;
  std::vector<PartItem> Items;
  int New = 0, Differs = 0, Same = 0, Conflicts = 0, Scans = 0;
};
void to_json(Json& j, const PartView& v);

// One value the user accepted.
struct PartAccept {
  std::string Key, V, File;
};
void from_json(const Json& j, PartAccept& a);

// How much a document kind is trusted for a key (1 for most).
double docWeight(std::string_view key, std::string_view kind);

// The caller holds a.mu for each of these.

// The store, loaded from particulars.json on first use.
PartStore& partSt(App& a);
// Prunes the oldest upload imports beyond 12 (never "folder") and saves the store.
[[nodiscard]] Status partSave(App& a);
// Removes the import's scan files and the import (does not save); an unknown id does nothing.
void partDrop(App& a, const std::string& id);
// Data/particulars/<safeName(id)>-<n>.pdf, its folder created.
std::string partScanPath(std::string_view id, int n);
// The open upload import of that id, else a new one registered in the store.
PartImport& partImportFor(PartStore& st, std::string_view id);
// Numbers a read document into the import, writes its scan (0600) and appends it with its
// candidates; the stored record.
PartFile partAppend(PartImport& imp, PartRead&& read, std::string_view rel, std::string_view sig);
// partExtract then partAppend, for callers that may read under the lock (tests, samples).
PartFile partAdd(PartImport& imp, std::string_view name, std::string_view rel, std::string_view sig,
                 std::string_view data);
// What a browser's OCR pages of one file give: its candidates and kind, or `empty` when the
// pages hold no words. Slow for many pages: called without the module lock.
struct PartOCRRead {
  std::vector<PartField> cands;
  std::string kind;
  int pages = 0;
  bool empty = true;
};
PartOCRRead partOCRRead(std::string_view file, const std::vector<OCRPage>& pages);
// Stores the result of file n (the browser's error text, or what its pages gave): "part_gone"
// when the import has no such file.
[[nodiscard]] Status partOCRApply(PartImport& imp, int n, PartOCRRead&& read, std::string_view err);
// partOCRRead then partOCRApply.
[[nodiscard]] Status partOCR(App& a, PartImport& imp, int n, const std::vector<OCRPage>& pages,
                             std::string_view err);
// Writes the accepted values to the ship file (source "doc"); the number written. The caller
// saves the ship file.
int partApply(App& a, PartImport& imp, const std::vector<PartAccept>& items);
PartView partView(App& a, const PartImport& imp);
FillSummary summaryOf(const PartView& v);

// Renews the "folder" import from the host's documents: unchanged files kept, new and changed
// ones read without the lock (over again when the import changed meanwhile), gone ones
// dropped with their scans. The caller holds no lock.
FillSummary shipFill(App& a, const std::vector<FillDoc>& docs);
// Tests only: called each time shipFill has read its documents without the lock, before it
// takes the lock again; empty: nothing.
void setShipFillReadHookForTest(std::function<void()> hook);
// The "folder" import's summary; false without one. The caller holds no lock.
std::pair<FillSummary, bool> shipFillInfo(App& a);

// A card value the ship file lacks, its uses and the document kind that usually holds it.
struct CardNeed {
  std::string Key, RU, EN, Group;
  std::vector<std::string> Uses;
  int Forms = 0;
  std::string Doc;
};
void to_json(Json& j, const CardNeed& n);
// The caller holds a.mu.
std::vector<CardNeed> cardNeeds(App& a);

}  // namespace brinmar::docs
