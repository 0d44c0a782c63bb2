#pragma once
// A PDF form opened: its pages read (at most 60), its AcroForm's terminal fields, and its kind
// (interactive, flat or scan) with a title guessed from page 1.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/model.h"
#include "pdf/content.h"
#include "pdf/pageimage.h"
#include "platform/result.h"

namespace brinmar::docs {

using pBox = std::array<double, 4>;  // x1, y1, x2, y2 with x1 <= x2, y1 <= y2

// One terminal AcroForm field, in the order the walk meets it.
struct pField {
  std::string Full;               // partial names of the field and its ancestors joined by "."
  std::string TU;                 // tooltip, trimmed
  std::string FT;                 // Tx, Btn, Ch… inherited from the nearest ancestor that has one
  int Ff = 0;                     // flags, inherited likewise
  pBox Rect{};                    // the first widget's rectangle
  int Page = 0;                   // the first widget's page, 1-based
  std::vector<std::string> Opts;  // choice options, or the option text of each radio state
  // A radio group's on-states, one per widget state in widget order, beside Opts; States[k]
  // shows on WRects[k].
  std::vector<std::string> States;
  std::vector<pBox> WRects;
  std::string OnState;  // the state that shows a check box ticked
  std::string V;
  int Kids = 0;  // widgets
  int MaxLen = 0;
};

// Where and how one place is written and previewed.
struct pAnchor {
  int field = -1;  // index into the document's fields; -1 for places without a field
  int Page = 0;
  pBox Rect{};
  std::string Mode;  // "", "box" (a row of check boxes) or "text"
  std::vector<pBox> Boxes;
  std::vector<std::string> Opts;
};

inline constexpr size_t kMaxPdfPages = 60;

// An opened PDF form: interactive places "p1"… on its fields, flat blanks "q1"…, or a scan
// without places.
struct PdfDoc : Layout, NotFormLayout {
  std::vector<std::string> dateSamples() const override;
  std::string preview(const std::map<std::string, Field>& fields,
                      const std::map<std::string, Table>& tables,
                      std::string_view lang) const override;
  SpecLists specs() const override;
  std::string title() const override;
  [[nodiscard]] Result<std::string> write(const std::map<std::string, Field>& fields,
                                          const std::map<std::string, Table>& tables,
                                          std::string_view dateFmt) const override;
  bool notForm() const override;
  // Adds a place the AI saw (written as text over its rectangle on its page) unless one of
  // that id is there; the layout becomes flat.
  void addAIPlace(const FieldSpec& spec);

  std::string raw;               // the file as received; writers start from it
  std::vector<pPageInfo> pages;  // at most kMaxPdfPages
  std::vector<pField> fields;
  std::vector<FieldSpec> fspecs;  // the places in reading order
  std::map<std::string, pAnchor> anchors;
  bool flat = false;  // written by overlay
  bool scan = false;
  std::string titleText;
  bool enc = false;  // the file carries an encryption dictionary
  bool notDoc = false;
  // Page 1's picture for the AI reading of a scan, decoded once for this opened file.
  std::shared_ptr<const Result<pImage>> page1Image;
};

// A PDF string or hex string (resolved) as trimmed text: UTF-16BE after FE FF, else UTF-8
// (its byte-order mark dropped), else Windows-1252; empty for anything else.
std::string pdfString(QPDFObjectHandle h);

// One node of the AcroForm field tree as the walks see it: its partial name, its full name
// under `parent`, and its type and flags, its own or else the inherited `ft` and `ff`.
struct pFieldNode {
  std::string partial, full, type;
  int flags = 0;
};
pFieldNode fieldNode(QPDFObjectHandle node, const std::string& parent, const std::string& ft,
                     int ff);

// Opens and classifies a PDF. Fails with "bad_file" (the reader's reason, which names the
// file by `name`, as detail) when the file cannot be read (a password it asks for, too), its
// page count is unknown or the reader breaks; unreadable pages, annotations and form parts
// are skipped; "too_big" past kMaxPlaces fields or places (the field walk stops there).
[[nodiscard]] Result<PdfDoc> openPDF(std::string_view data, std::string_view name = "form.pdf");

}  // namespace brinmar::docs
