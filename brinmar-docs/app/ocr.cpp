// The server's half of scan recognition: results, states, the queue and its leases.

#include "app/ocr.h"

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "app/clock.h"
#include "app/intake.h"
#include "app/seams.h"
#include "app/store.h"
#include "fill/engine.h"
#include "pdf/ocrscan.h"
#include "platform/files.h"

namespace brinmar::docs {
namespace {

using brinmar::fail;
using Clock = std::chrono::system_clock;

constexpr auto kLease = std::chrono::seconds(240);
constexpr int kMaxTries = 3;

// Document id → end of its lease, for every runner of the process.
std::mutex leaseMu;
std::map<std::string, Clock::time_point, std::less<>> leases;

void dropLease(std::string_view id) {
  std::lock_guard lock(leaseMu);
  if (auto it = leases.find(id); it != leases.end()) leases.erase(it);
}

std::mutex applyMu;  // one result stored at a time in the process; taken before App::mu

std::function<void()>& applyHook() {
  static std::function<void()> hook;
  return hook;
}

// Writes r as the scan's ocr.json: stamped now when unstamped, its tries counted on from the
// stored result's. Fails "write_fail".
Status storeResult(std::string_view id, OCRResult& r) {
  if (r.at.isZero()) r.at = brinmar::Time::fromSys(Clock::now());
  r.tries = 1;
  if (const std::optional<OCRResult> old = loadOCR(id)) r.tries += old->tries;
  auto path = ocrPath(id);
  if (!path) return fail("write_fail", path.error().detail);
  if (auto st = writeFileAtomic(*path, brinmar::jsonText(brinmar::Json(r)), 0600); !st)
    return fail("write_fail", st.error().detail);
  return {};
}

// The document as the stored result r leaves it, worked out from d with `fill` for matching,
// and the layout to keep for it (null when the work file did not open): the scan layout of r's
// pages, or the PDF layout alone for a result with an error or without pages. Reads nothing of
// the state but `fill`.
std::pair<Doc, std::shared_ptr<Layout>> laidOut(App& fill, Doc d, const OCRResult& r) {
  std::shared_ptr<Layout> lay;
  if (auto opened = openLayout(d, "")) {
    lay = std::move(*opened);
    if (const auto* pdf = dynamic_cast<const PdfDoc*>(lay.get());
        pdf && pdf->scan && r.err.empty() && !r.pages.empty())
      lay = buildScanLayout(*pdf, r.pages, ocrKeep, d.forceForm);
  }
  analyseLaidOut(fill, d, lay.get());
  scanTablesYellow(d);
  if (!r.err.empty()) d.warn.insert(d.warn.begin(), "ocr_fail");
  std::string lang = !r.pages.empty() ? r.pages.front().lang : "";
  if (lang.empty()) lang = "eng";
  d.audit.push_back(
      Audit{.at = now(),
            .action = "ocr",
            .note = !r.err.empty()
                        ? "OCR failed: " + r.err
                        : fmt::format("OCR (local, Tesseract {}): {} pages, {} fields, {} tables",
                                      lang, r.pages.size(), d.fields.size(), d.tables.size())});
  return {std::move(d), std::move(lay)};
}

// What the outcome of a result must find as it was in the record: all of it as text but the
// fields and tables, which the analysis works out anew whatever they held (the places an AI
// reading added excepted: the layout reads them). They are set aside for the while, so the
// cost does not grow with the places; the caller holds a.mu for a record of a.docs.
std::string recordSig(Doc& d) {
  std::vector<Field> fields, ai;
  std::vector<Table> tables;
  for (const Field& f : d.fields)
    if (f.id.starts_with("ai")) ai.push_back(f);
  fields.swap(d.fields);
  tables.swap(d.tables);
  d.fields.swap(ai);
  struct Back {
    Doc& d;
    std::vector<Field>& fields;
    std::vector<Table>& tables;
    ~Back() {
      d.fields.swap(fields);
      d.tables.swap(tables);
    }
  } back{d, fields, tables};
  return brinmar::jsonText(brinmar::Json(d));
}

// The scan went while its result was worked out: the folder the result was written into goes
// too, as the removal would have taken it. The caller holds a.mu.
Result<OCRCounts> gone(std::string_view id) {
  if (validDocID(id)) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(dataDir()) / "files" / std::string(id), ec);
  }
  return fail("doc_gone");
}

}  // namespace

void to_json(brinmar::Json& j, const OCRPage& p) {
  j = brinmar::Json{{"page", p.page}, {"w", p.w},   {"h", p.h},
                    {"dpi", p.dpi},   {"tf", p.tf}, {"tsv", p.tsv}};
  brinmar::putIf(j, "boxes", p.boxes, !p.boxes.empty());
  brinmar::putIf(j, "rules", p.rules, !p.rules.empty());
  brinmar::putIf(j, "lang", p.lang, !p.lang.empty());
  brinmar::putIf(j, "conf", p.conf, p.conf != 0);
  brinmar::putIf(j, "ms", p.ms, p.ms != 0);
}

void from_json(const brinmar::Json& j, OCRPage& p) {
  brinmar::jread(j, "page", p.page);
  brinmar::jread(j, "w", p.w);
  brinmar::jread(j, "h", p.h);
  brinmar::jread(j, "dpi", p.dpi);
  brinmar::jread(j, "tf", p.tf);
  brinmar::jread(j, "tsv", p.tsv);
  brinmar::jread(j, "boxes", p.boxes);
  brinmar::jread(j, "rules", p.rules);
  brinmar::jread(j, "lang", p.lang);
  brinmar::jread(j, "conf", p.conf);
  brinmar::jread(j, "ms", p.ms);
}

void to_json(brinmar::Json& j, const OCRResult& r) {
  j = brinmar::Json{{"at", r.at}, {"pages", r.pages}};
  brinmar::putIf(j, "err", r.err, !r.err.empty());
  brinmar::putIf(j, "tries", r.tries, r.tries != 0);
}

void from_json(const brinmar::Json& j, OCRResult& r) {
  brinmar::jread(j, "at", r.at);
  brinmar::jread(j, "pages", r.pages);
  brinmar::jread(j, "err", r.err);
  brinmar::jread(j, "tries", r.tries);
}

Result<std::string> ocrPath(std::string_view id) {
  auto dir = docDir(id);
  if (!dir) return std::unexpected(dir.error());
  return *dir + "/ocr.json";
}

std::optional<OCRResult> loadOCR(std::string_view id) {
  auto path = ocrPath(id);
  if (!path) return std::nullopt;
  auto text = brinmar::readFile(*path);
  if (!text) return std::nullopt;
  std::optional<brinmar::Json> j = brinmar::jsonParse(*text);
  if (!j || !j->is_object()) return std::nullopt;
  try {
    return j->get<OCRResult>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string ocrStateOf(const Doc& d, Clock::time_point at) {
  if (d.format != "scan") return "";
  const std::optional<OCRResult> r = loadOCR(d.id);
  if (!r) return "wait";
  if (r->err.empty()) return "done";
  const bool retry =
      brinmar::Time::fromSys(at).sub(r->at) > std::chrono::hours(1) && r->tries < kMaxTries;
  return retry ? "wait" : "fail";
}

std::vector<Doc*> ocrQueue(App& a, Clock::time_point at) {
  std::vector<Doc*> out;
  for (Doc* d : docList(a))
    if (d->format == "scan" && ocrStateOf(*d, at) == "wait") out.push_back(d);
  return out;
}

OCRJob ocrNext(App& a, std::string_view id, Clock::time_point at) {
  std::vector<Doc*> queue = ocrQueue(a, at);
  std::lock_guard lock(leaseMu);
  for (Doc* d : queue) {
    if (!id.empty() && d->id != id) continue;
    if (auto it = leases.find(d->id); it != leases.end() && it->second > at) {
      if (!id.empty()) return {.busy = true};
      continue;
    }
    leases[d->id] = at + kLease;
    return {.doc = d};
  }
  return {};
}

Result<OCRCounts> ocrApply(App& a, std::string_view docID, OCRResult r,
                           const std::function<void(const Doc&)>& done) {
  const std::string id(docID);
  std::lock_guard turn(applyMu);
  Doc was;
  FillCopy fill;
  {
    std::lock_guard lock(a.mu);
    auto it = a.docs.find(id);
    if (it == a.docs.end()) return fail("doc_gone");
    if (it->second.format != "scan") return fail("not_scan");
    was = it->second;
    takeFillCopy(a, fill);
  }
  if (auto st = storeResult(id, r); !st) return std::unexpected(st.error());
  dropLease(id);

  std::unique_lock lock(a.mu, std::defer_lock);
  for (int tries = 0;; ++tries) {
    // After the third change meanwhile the outcome is worked out under the lock.
    const bool held = tries >= 3;
    Doc d;
    std::shared_ptr<Layout> lay;
    if (!held) {
      const std::string before = recordSig(was);
      std::tie(d, lay) = laidOut(*fill.app, std::move(was), r);
      if (const auto& hook = applyHook()) hook();
      lock.lock();
      auto it = a.docs.find(id);
      if (it == a.docs.end()) return gone(id);
      if (fill.ver != a.fillVer || recordSig(it->second) != before) {
        was = it->second;
        takeFillCopy(a, fill);
        lock.unlock();
        continue;
      }
    } else {
      lock.lock();
      auto it = a.docs.find(id);
      if (it == a.docs.end()) return gone(id);
      std::tie(d, lay) = laidOut(a, it->second, r);
    }
    // What is replaced is let go after the lock.
    Doc old = std::exchange(a.docs.at(id), std::move(d));
    Doc& kept = a.docs.at(id);
    std::shared_ptr<Layout> oldLay;
    if (auto at = a.lays.find(id); at != a.lays.end()) {
      oldLay = std::exchange(at->second, std::move(lay));
      if (!at->second) a.lays.erase(at);
    } else if (lay) {
      a.lays.emplace(id, std::move(lay));
    }
    const OCRCounts n{int(kept.fields.size()), int(kept.tables.size())};
    LateSave save = lateSaveDoc(a, kept);
    if (done) done(kept);
    lock.unlock();
    if (auto st = save.run(); !st) return std::unexpected(st.error());
    return n;
  }
}

void setOCRApplyHookForTest(std::function<void()> hook) { applyHook() = std::move(hook); }

void scanTablesYellow(Doc& d) {
  if (d.format != "scan") return;
  for (Table& t : d.tables) {
    if (t.conf == "green") t.conf = "yellow";
    t.addRows = 0;
  }
  recount(d);
}

int ocrQueueCount(App& a) { return int(ocrQueue(a).size()); }

std::unique_ptr<Layout> ocrLayout(App&, const Doc& d, const PdfDoc& pdf) {
  std::optional<OCRResult> r = loadOCR(d.id);
  if (!r || !r->err.empty() || r->pages.empty()) return nullptr;
  return buildScanLayout(pdf, r->pages, ocrKeep, d.forceForm);
}

}  // namespace brinmar::docs
