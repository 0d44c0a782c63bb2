// The server's half of scan recognition: results, states, the queue and its leases.

#include "app/ocr.h"

#include <fmt/format.h>

#include <map>
#include <mutex>

#include "app/clock.h"
#include "app/intake.h"
#include "app/seams.h"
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

Result<OCRCounts> ocrApply(App& a, Doc& d, OCRResult r) {
  if (d.format != "scan") return fail("not_scan");
  if (r.at.isZero()) r.at = brinmar::Time::fromSys(Clock::now());
  if (const std::optional<OCRResult> old = loadOCR(d.id)) r.tries = old->tries;
  ++r.tries;
  auto path = ocrPath(d.id);
  if (!path) return fail("write_fail", path.error().detail);
  if (auto st = writeFileAtomic(*path, brinmar::jsonText(brinmar::Json(r)), 0600); !st)
    return fail("write_fail", st.error().detail);

  dropLease(d.id);
  a.lays.erase(d.id);
  analyse(a, d, "");
  scanTablesYellow(d);
  if (!r.err.empty()) d.warn.insert(d.warn.begin(), "ocr_fail");
  const OCRCounts n{int(d.fields.size()), int(d.tables.size())};
  std::string lang = !r.pages.empty() ? r.pages.front().lang : "";
  if (lang.empty()) lang = "eng";
  d.audit.push_back(
      Audit{.at = now(),
            .action = "ocr",
            .note = !r.err.empty() ? "OCR failed: " + r.err
                                   : fmt::format("OCR (local, Tesseract {}): {} pages, {} fields, "
                                                 "{} tables",
                                                 lang, r.pages.size(), n.fields, n.tables)});
  if (auto st = saveDoc(a, d); !st) return std::unexpected(st.error());
  return n;
}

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
