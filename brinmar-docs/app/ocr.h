#pragma once
// Recognition of scanned documents in the browser, the server's half: the stored result per
// scan (ocr.json), the state derived from it, the queue with its leases and the storing of a
// result, which analyses the document again.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "pdf/open.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

// One page recognised in the browser. `boxes` are empty check-box squares and `rules` printed
// horizontal and vertical lines, both [x, y, w, h] in pixels of the rendered image; `boxes`,
// `rules`, `lang`, `conf` and `ms` are left out when empty (results stored before the runner
// reported rules have none).
struct OCRPage {
  int page = 0;
  double w = 0;
  double h = 0;
  double dpi = 0;
  std::vector<double> tf;  // the page-view transform at scale 1
  std::string tsv;
  std::vector<std::vector<double>> boxes;
  std::vector<std::vector<double>> rules;
  std::string lang;  // "eng" or "rus+eng"
  double conf = 0;
  int64_t ms = 0;
};
void to_json(brinmar::Json& j, const OCRPage& p);
void from_json(const brinmar::Json& j, OCRPage& p);

// The stored result of one scan, stamped by the wall clock (the module clock may stand
// still); `err` and `tries` are left out when empty.
struct OCRResult {
  brinmar::Time at;
  std::vector<OCRPage> pages;
  std::string err;
  int tries = 0;
};
void to_json(brinmar::Json& j, const OCRResult& r);
void from_json(const brinmar::Json& j, OCRResult& r);

// ocr.json in the document's folder.
[[nodiscard]] Result<std::string> ocrPath(std::string_view id);
// The stored result; none when it is missing or does not read.
std::optional<OCRResult> loadOCR(std::string_view id);

// "" for a document that is not a scan; "wait" without a readable result, or after an error
// stored more than an hour before `at` (wall clock) with fewer than 3 tries; "fail" for
// another error; "done" for a result without error.
std::string ocrStateOf(const Doc& d,
                       std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

// The caller holds a.mu for ocrQueue and ocrNext.

// The scans waiting for recognition at `at`, in document-list order.
std::vector<Doc*> ocrQueue(
    App& a, std::chrono::system_clock::time_point at = std::chrono::system_clock::now());
// What a recognition runner gets.
struct OCRJob {
  Doc* doc = nullptr;
  bool busy = false;  // the scan asked for by id is leased to another runner
};
// The first waiting scan (with `id`, only that one) not under lease, leased for 240 s of wall
// clock from `at`. The lease table is shared by every App of the process.
OCRJob ocrNext(App& a, std::string_view id,
               std::chrono::system_clock::time_point at = std::chrono::system_clock::now());
// The numbers of fields and tables after a result was stored.
struct OCRCounts {
  int fields = 0;
  int tables = 0;
};
// Stores the result for the scan `id` (at the wall clock when unset, tries counted on) as
// ocr.json (0600), frees the lease, analyses the document again, marks its tables yellow, adds
// "ocr_fail" first for an error, audits "ocr" and saves it. The caller holds no lock: a.mu is
// taken only to copy the document and what matching reads, and to put the outcome back, which
// is laid out and matched without it; the outcome goes back only into the record as it was
// copied (a record changed meanwhile is worked out again, under the lock after the third time).
// `done`, when given, runs under a.mu with the stored document. One result is stored at a time
// in the process. Fails "doc_gone", "not_scan" or "write_fail" (the document unchanged), or with
// the record's save error.
[[nodiscard]] Result<OCRCounts> ocrApply(App& a, std::string_view id, OCRResult r,
                                         const std::function<void(const Doc&)>& done = {});

// Tests: called once the outcome was worked out without the lock, before the lock is taken
// again to put it back; empty clears it.
void setOCRApplyHookForTest(std::function<void()> hook);

// A scan's green tables turn yellow and add no rows; then the counts. Other documents stay.
void scanTablesYellow(Doc& d);

// The layout of a scan read from its stored result (`buildScanLayout` with `ocrKeep`, the
// document's ForceForm as force); none without a stored result, with an error or no pages.
std::unique_ptr<Layout> ocrLayout(App& a, const Doc& d, const PdfDoc& pdf);

}  // namespace brinmar::docs
