// Intake of taken files as documents, and their analysis.

#include "app/intake.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>

#include "app/clock.h"
#include "app/names.h"
#include "app/ocr.h"
#include "app/store.h"
#include "fill/engine.h"
#include "forms/docx.h"
#include "forms/xlsx.h"
#include "pdf/image2pdf.h"
#include "pdf/notform.h"
#include "pdf/open.h"
#include "pdf/winansi.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using brinmar::fail;

std::mutex intakeMu;  // one intake at a time in the process; taken before App::mu

std::string baseOf(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string codeOf(const BErr& e) { return e.code.empty() ? "error" : e.code; }

// Whether the PDF overlay font (Windows-1252 at 32-255) shows every character of `s`;
// control characters other than tab are ignored.
bool overlayShows(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const char32_t c = brinmar::nextRune(s, i);
    if (c == '\t') return false;
    if (c < 32) continue;
    // The five codes Windows-1252 leaves unassigned pass as themselves.
    if (c >= 0x80 && c <= 0x9F && winAnsi(uint8_t(c)) == c) continue;
    if (!winAnsiByte(c)) return false;
  }
  return true;
}

// The taken file stored as it arrived (mode 0644).
Status storeOrig(const Doc& d, std::string_view data) {
  auto path = origPath(d);
  if (!path) return std::unexpected(path.error());
  if (auto st = brinmar::writeSync(*path, data); !st) {
    std::error_code ec;  // a full disk leaves no empty or cut copy behind
    std::filesystem::remove(*path, ec);
    std::filesystem::remove(std::filesystem::path(*path).parent_path(), ec);  // only when empty
    return st;
  }
  ::chmod(path->c_str(), 0644);
  return {};
}

Status convertLegacy(App& a, const Doc& d) {
  auto src = origPath(d);
  auto dst = workPath(d);
  if (!src) return std::unexpected(src.error());
  if (!dst) return std::unexpected(dst.error());
  if (!a.office) return fail("no_office");
  return a.office->Convert(*src, *dst, d.legacy == "doc" ? "docx" : "xlsx");
}

void endAs(Doc& d, std::string format, std::string warn) {
  d.format = std::move(format);
  d.warn = {std::move(warn)};
  recount(d);
}

}  // namespace

Result<std::unique_ptr<Layout>> openLayout(const Doc& d, std::string_view kind) {
  std::string k(kind);
  if (k == "doc") k = "docx";
  if (k == "xls") k = "xlsx";
  if (k.empty()) {
    if (d.format.starts_with("pdf") || d.format.starts_with("scan")) {
      k = "pdf";
    } else if (d.legacy == "doc") {
      k = "docx";
    } else if (d.legacy == "xls") {
      k = "xlsx";
    } else {
      k = d.format;
    }
  }
  auto path = workPath(d);
  if (!path) return fail("bad_file", path.error().detail);
  auto bytes = brinmar::readFile(*path);
  if (!bytes) return fail("bad_file", bytes.error().detail);
  if (k != "docx" && k != "xlsx" && k != "pdf") return fail("unsupported");
  if (k == "docx") {
    auto doc = openDOCX(std::move(*bytes));
    if (!doc) return std::unexpected(doc.error());
    if (!d.forceForm) (*doc)->dropIfDocument();
    return std::unique_ptr<Layout>(std::move(*doc));
  }
  if (k == "xlsx") {
    auto book = openXLSX(std::move(*bytes));
    if (!book) return std::unexpected(book.error());
    return std::unique_ptr<Layout>(std::move(*book));
  }
  auto doc = openPDF(*bytes, d.name);
  if (!doc) return std::unexpected(doc.error());
  if (!d.forceForm) dropIfDocument(*doc);
  for (const Field& f : d.fields)  // the places an AI reading of the page added
    if (f.id.starts_with("ai")) doc->addAIPlace(f);
  return std::unique_ptr<Layout>(std::make_unique<PdfDoc>(std::move(*doc)));
}

Layout* keepLayout(App& a, const Doc& d, std::unique_ptr<Layout> lay) {
  if (const auto* pdf = dynamic_cast<const PdfDoc*>(lay.get()); pdf && pdf->scan)
    if (auto ocr = ocrLayout(a, d, *pdf)) lay = std::move(ocr);
  Layout* out = lay.get();
  a.lays[d.id] = std::move(lay);
  return out;
}

Result<Layout*> layoutFor(App& a, const Doc& d, std::string_view kind) {
  if (auto it = a.lays.find(d.id); it != a.lays.end()) return it->second.get();
  auto lay = openLayout(d, kind);
  if (!lay) return std::unexpected(lay.error());
  return keepLayout(a, d, std::move(*lay));
}

Result<std::shared_ptr<const Layout>> sharedLayout(App& a, const Doc& d, std::string_view kind) {
  if (auto lay = layoutFor(a, d, kind); !lay) return std::unexpected(lay.error());
  return std::shared_ptr<const Layout>(a.lays.at(d.id));
}

namespace {

// The time analysis spends on a document, without its waits for the lock; set as d.ms when
// it ends, however it ends.
class Spent {
 public:
  explicit Spent(Doc& d) : d_(d) {}
  ~Spent() {
    pause();
    d_.ms = std::chrono::duration_cast<std::chrono::milliseconds>(sum_).count();
  }
  void pause() {
    if (running_) sum_ += std::chrono::steady_clock::now() - from_;
    running_ = false;
  }
  void resume() {
    from_ = std::chrono::steady_clock::now();
    running_ = true;
  }

 private:
  Doc& d_;
  std::chrono::steady_clock::duration sum_{};
  std::chrono::steady_clock::time_point from_ = std::chrono::steady_clock::now();
  bool running_ = true;
};

// The format and warnings a layout of kind k gives.
void formatOf(Doc& d, const Layout& lay, std::string_view k) {
  d.format = k;
  if (const auto* pdf = dynamic_cast<const PdfDoc*>(&lay)) {
    d.format = pdf->scan ? "scan" : pdf->flat ? "pdf-flat" : "pdf-form";
    if (pdf->scan || pdf->flat) d.warn.push_back(pdf->scan ? "scan" : "flat");
    if (pdf->enc) d.warn.push_back("encrypted");
  } else if (k == "pdf") {  // a scan laid out from its recognised text
    d.format = "scan";
    d.warn.push_back("ocr");
  }
}

// analyse before the fill: the legacy conversion, the layout, the format and its warnings;
// the layout to fill, or null when the document ended "legacy" or "unsupported".
std::shared_ptr<const Layout> analyseHead(App& a, Doc& d, std::string_view kind) {
  d.warn.clear();
  std::string k(kind);
  if (k.empty()) {
    auto path = origPath(d);
    auto bytes =
        path ? brinmar::readFile(*path) : Result<std::string>(std::unexpected(path.error()));
    k = sniff(d.name, bytes ? std::string_view(*bytes) : std::string_view());
  }
  if (k == "doc" || k == "xls") {
    d.legacy = k;
    k = k == "doc" ? "docx" : "xlsx";
    auto work = workPath(d);
    std::error_code ec;
    if (!work || !std::filesystem::exists(*work, ec)) {
      std::string err = d.convErr;
      if (err.empty())
        if (auto st = convertLegacy(a, d); !st) err = codeOf(st.error());
      if (!err.empty()) {
        d.legacyErr = err;
        endAs(d, "legacy", "legacy_no_office");
        return nullptr;
      }
    }
    d.legacyErr.clear();
  }
  auto lay = sharedLayout(a, d, k);
  if (!lay) {
    endAs(d, "unsupported", lay.error().code == "pdf_lib" ? "pdf_lib" : "bad_file");
    return nullptr;
  }
  formatOf(d, **lay, k);
  return std::move(*lay);
}

// analyse after the fill.
void analyseTail(Doc& d, const Layout& lay) {
  const auto* nf = dynamic_cast<const NotFormLayout*>(&lay);
  d.notForm = nf && nf->notForm();
  if (d.notForm) d.warn.insert(d.warn.begin(), "not_form");
  if (d.format == "pdf-flat" && d.fields.empty() && !d.notForm) d.warn.push_back("flat_nothing");
  overlayYellow(d);
  recount(d);
}

std::function<void(const Doc&)>& fillHook() {
  static std::function<void(const Doc&)> hook;
  return hook;
}

// analyse for a new document no other request can reach yet, its places matched on a copy of
// the state without a.mu: called and left with `lock` (of a.mu) held. When what matching reads
// changed meanwhile the document is matched again, under the lock after the third time.
void analyseNew(App& a, std::unique_lock<std::mutex>& lock, Doc& d, std::string_view kind,
                FillCopy& base) {
  Spent spent(d);
  const std::shared_ptr<const Layout> lay = analyseHead(a, d, kind);
  if (!lay) return;
  const Doc before = d;
  for (int tries = 0; tries < 3; ++tries) {
    if (tries > 0) d = before;
    takeFillCopy(a, base);
    lock.unlock();
    fillDoc(*base.app, d, *lay, false);
    if (const auto& hook = fillHook()) hook(d);
    spent.pause();
    lock.lock();
    spent.resume();
    if (base.ver == a.fillVer) {
      analyseTail(d, *lay);
      return;
    }
  }
  d = before;
  fillDoc(a, d, *lay, false);
  analyseTail(d, *lay);
}

}  // namespace

void takeFillCopy(const App& a, FillCopy& have) {
  if (have.app && have.ver == a.fillVer) return;
  auto app = std::make_unique<App>();
  app->ship = a.ship;
  app->learn = a.learn;
  app->set = a.set;
  have = FillCopy{.ver = a.fillVer, .app = std::move(app)};
}

void setIntakeFillHookForTest(std::function<void(const Doc&)> hook) {
  fillHook() = std::move(hook);
}

void analyse(App& a, Doc& d, std::string_view kind) {
  Spent spent(d);
  const std::shared_ptr<const Layout> lay = analyseHead(a, d, kind);
  if (!lay) return;
  fillDoc(a, d, *lay, false);
  analyseTail(d, *lay);
}

void analyseLaidOut(App& fill, Doc& d, const Layout* lay) {
  Spent spent(d);
  d.warn.clear();
  if (!lay) return endAs(d, "unsupported", "bad_file");
  formatOf(d, *lay, "pdf");
  fillDoc(fill, d, *lay, false);
  analyseTail(d, *lay);
}

void overlayYellow(Doc& d) {
  if (d.format != "pdf-flat" && d.format != "scan") return;
  for (Field& f : d.fields)
    if (f.conf == "green" && !overlayShows(f.value)) f.conf = "yellow";
}

Result<IntakeResult> intake(App& a, std::string_view name, std::string_view data,
                            const MailRef* mail, std::string_view batch,
                            std::string_view autoNote) {
  std::lock_guard turn(intakeMu);
  expandLim lim;
  auto items = expandB(name, data, mail, 0, lim);
  if (!items) return std::unexpected(items.error());
  IntakeResult out;
  FillCopy base;  // shared by the intake's forms while the state stays as copied
  const bool single = items->size() == 1;
  for (inItem& it : *items) {
    if (it.err) {
      out.errors.push_back({baseOf(it.name), *it.err});
      continue;
    }
    // A photo becomes a one-page PDF; one that cannot be converted stays an image.
    if (it.kind == "image") {
      if (auto pdf = imageToPDF(it.data)) {
        it.name = it.name.substr(0, it.name.size() - extOf(it.name).size()) + ".pdf";
        it.data = std::move(*pdf);
        it.kind = "pdf";
      }
    }
    Doc d;
    d.id = newID();
    d.name = baseOf(it.name);
    d.ext = extOf(d.name);
    if (d.ext.empty()) d.ext = "." + it.kind;
    d.size = int64_t(it.data.size());
    d.added = now();
    d.batch = std::string(batch);
    d.mail = it.mail;
    if (auto st = storeOrig(d, it.data); !st) {
      if (single) return fail("write_fail", st.error().detail);
      out.errors.push_back({d.name, BErr{"write_fail", st.error().detail}});
      continue;
    }
    if (it.kind == "doc" || it.kind == "xls") {
      d.legacy = it.kind;
      if (auto st = convertLegacy(a, d); !st) d.convErr = codeOf(st.error());
    }
    std::string().swap(it.data);  // the bytes are on disk; keep one entry in memory at a time
    // The form is read and its places found without the lock; a form of too many places
    // is reported and leaves nothing behind.
    Result<std::unique_ptr<Layout>> lay = fail("unsupported");
    if (d.convErr.empty()) {
      try {
        lay = openLayout(d, it.kind);
      } catch (const std::exception& e) {
        lay = fail("bad_file", e.what());
      }
    }
    if (!lay && lay.error().code == "too_big") {
      if (auto dir = docDir(d.id)) {
        std::error_code ec;
        std::filesystem::remove_all(*dir, ec);
      }
      if (single) return std::unexpected(lay.error());
      out.errors.push_back({d.name, lay.error()});
      continue;
    }
    std::unique_lock lock(a.mu);
    if (lay) keepLayout(a, d, std::move(*lay));
    try {
      analyseNew(a, lock, d, it.kind, base);
    } catch (const std::exception& e) {
      if (!lock.owns_lock()) lock.lock();
      brinmar::logf("intake {}: panic {}", d.name, e.what());
      endAs(d, "unsupported", "bad_file");
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      brinmar::logf("intake {}: panic {}", d.name, "unknown fault");
      endAs(d, "unsupported", "bad_file");
    }
    if (!autoNote.empty())
      d.audit.push_back(Audit{.at = now(), .action = "auto", .note = std::string(autoNote)});
    // Its record is written before the document joins a.docs, without the lock; a form whose
    // record the disk does not take is left out with its files.
    lock.unlock();
    const Status saved = saveDocRecord(d);
    lock.lock();
    if (!saved) {
      const auto gone = a.lays.extract(d.id);  // freed without the lock
      lock.unlock();
      if (auto dir = docDir(d.id)) {
        std::error_code ec;
        std::filesystem::remove_all(*dir, ec);
      }
      if (single) return fail("write_fail", saved.error().detail);
      out.errors.push_back({d.name, BErr{"write_fail", saved.error().detail}});
      continue;
    }
    out.ids.push_back(d.id);
    a.docs[d.id] = std::move(d);
    (void)pendingCount(a);  // kept in a.pendingSeen
  }
  if (out.ids.empty()) {
    if (out.errors.empty()) return fail("no_forms");
    if (out.errors.size() == 1) return std::unexpected(out.errors.front().err);
  }
  return out;
}

std::vector<Doc*> docList(App& a) {
  std::vector<Doc*> out;
  for (auto& [id, d] : a.docs) out.push_back(&d);
  std::sort(out.begin(), out.end(), [](const Doc* x, const Doc* y) {
    if (x->added != y->added) return y->added < x->added;
    return x->name < y->name;
  });
  return out;
}

void deleteDoc(App& a, std::string id) {
  a.docs.erase(id);
  a.lays.erase(id);
  (void)pendingCount(a);  // kept in a.pendingSeen
  if (!validDocID(id)) return;
  removeStored("docs/" + id + ".json");  // a save of it under way is dropped
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(dataDir()) / "files" / id, ec);
}

}  // namespace brinmar::docs
