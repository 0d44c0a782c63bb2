// The particulars and ship-needs routes (/api/ship/particulars…, /api/ship/fromfolder,
// /api/ship/needs) and the host's folder fill through the Module handle. Documents are read
// without the module lock; it is taken to number, store and review them.

#include <fmt/format.h>

#include <filesystem>
#include <mutex>

#include "app/clock.h"
#include "app/demo.h"
#include "app/mount_env.h"
#include "app/names.h"
#include "app/ocr.h"
#include "app/ops.h"
#include "app/seams.h"
#include "app/server.h"
#include "module/module.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/mux.h"
#include "platform/text.h"
#include "ship/particulars.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

// One document of an upload is read up to this much; a larger one is listed "too_large".
constexpr size_t kPartFileLimit = size_t(50) << 20;
// The OCR result of a scan of many pages.
constexpr size_t kPartOCRLimit = size_t(16) << 20;

struct SampleReq {
  std::string name, id;
};
BRINMAR_JSON(SampleReq, name, id)

struct OCRReq {
  std::string id;
  int n = 0;
  // A result brings either pages or an error; ocrResult turns a body with neither into "ocr_fail".
  std::vector<OCRPage> pages;
  std::string err;
};
void from_json(const Json& j, OCRReq& o) {
  brinmar::jread(j, "id", o.id);
  brinmar::jread(j, "n", o.n);
  brinmar::jread(j, "pages", o.pages);
  brinmar::jread(j, "err", o.err);
}

struct ApplyReq {
  std::string id;
  std::vector<PartAccept> items;
};
void from_json(const Json& j, ApplyReq& o) {
  brinmar::jread(j, "id", o.id);
  brinmar::jread(j, "items", o.items);
}

struct IdReq {
  std::string id;
};
BRINMAR_JSON(IdReq, id)

// Changes are made only by POST, so that no link (whose token rides in `t`) can make one.
bool postOnly(const httplib::Request& req, httplib::Response& res) {
  if (req.method == "POST") return true;
  textError(res, 405, "method not allowed");
  return false;
}

// Called with a.mu held, since the import belongs to the shared store.
void viewOut(App& a, httplib::Response& res, const PartImport& imp) {
  jsonOut(res, partView(a, imp));
}

// The import of a request under a.mu; null after answering "part_gone".
PartImport* importOf(App& a, const std::string& id, httplib::Response& res) {
  PartStore& st = partSt(a);
  const auto it = st.Imports.find(id);
  if (it == st.Imports.end()) {
    errOut(res, BErr{"part_gone", id});
    return nullptr;
  }
  // Points into the store's map, so it must not be used after a.mu is released or the import is
  // dropped.
  return &it->second;
}

// Reads the documents without the lock, then adds them to the upload import of `id`.
void addReads(App& a, std::string_view id, std::vector<PartRead>&& reads, httplib::Response& res) {
  // Held until the view is written, so the answer shows the import just as these documents left
  // it.
  std::lock_guard lock(a.mu);
  PartImport& imp = partImportFor(partSt(a), id);
  for (PartRead& r : reads) (void)partAppend(imp, std::move(r), "", "");
  (void)partSave(a);  // logged; the import stays in memory for the review
  viewOut(a, res, imp);
}

// /api/ship/particulars/upload: the form's files are streamed to disk, each cut at 50 MiB.
void upload(server& s, const httplib::Request& req, httplib::Response& res) {
  if (!postOnly(req, res)) return;
  const httplib::ContentReader* body = postBody();
  if (!body || !req.is_multipart_form_data())
    return errOut(res, BErr{"bad_request", "not a multipart form"});
  // Must outlive the loop below, which reads the streamed files from this folder.
  TempDir tmp("bkx-part-");
  if (tmp.path().empty()) return errOut(res, BErr{"write_fail", "temporary folder"});
  std::string id = req.has_param("id") ? req.get_param_value("id") : "";
  std::optional<StreamedForm> form = streamForm(*body, tmp.path(), "id", 64, kPartFileLimit);
  if (!form) return errOut(res, BErr{"bad_request", "the upload could not be read"});
  // An id in the form wins over the one in the query, unless it is blank.
  if (!trimSpace(form->field).empty()) id = std::string(trimSpace(form->field));
  std::vector<PartRead> reads;
  bool any = false;
  for (const FormFile& p : form->files) {
    // Skips parts without a file name and the "~$" owner files that Office keeps beside an open
    // document.
    if (p.name.empty() || p.name.starts_with("~$")) continue;
    // Checked before reading, so a cut file is listed as refused and never parsed as if it were
    // whole.
    if (p.size > kPartFileLimit) {
      reads.push_back(partRefused(p.name, "too_large"));
      continue;
    }
    // A file that was not written properly is not opened; it takes the same "write_fail" path as
    // one that cannot be read.
    auto bytes = p.bad ? Result<std::string>(std::unexpected(BErr{"write_fail"}))
                       : brinmar::readFile(p.path, kPartFileLimit);
    if (!bytes) {
      reads.push_back(partRefused(p.name, "write_fail"));
      continue;
    }
    reads.push_back(partExtract(p.name, *bytes));
    any = true;
    std::error_code ec;
    // Frees the disk space before the next document is read. A failed removal is ignored and does
    // not end the upload.
    fs::remove(p.path, ec);
  }
  if (!any) return errOut(res, BErr{"bad_request", "files"});
  addReads(s.a, id, std::move(reads), res);
}

// Takes the same path as an upload, extraction and then addReads, but with the bytes of a named
// sample; an unknown name is a bad request.
void sample(server& s, const httplib::Request& req, httplib::Response& res) {
  if (!postOnly(req, res)) return;
  SampleReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  const auto bytes = sampleParticulars(in.name);
  if (!bytes) return errOut(res, BErr{"bad_request", in.name});
  std::vector<PartRead> reads;
  reads.push_back(partExtract(in.name, *bytes));
  addReads(s.a, in.id, std::move(reads), res);
}

void scan(server& s, const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.has_param("id") ? req.get_param_value("id") : "";
  const int64_t n = brinmar::qInt(req, "n", 0);
  // Set only if this import has a file with this number that still needs OCR; other scans are not
  // served.
  bool waits = false;
  {
    std::lock_guard lock(s.a.mu);
    const PartStore& st = partSt(s.a);
    if (auto it = st.Imports.find(id); it != st.Imports.end())
      for (const PartFile& f : it->second.Files)
        if (f.N == n && f.NeedOCR) waits = true;
  }
  // The file is read after the lock is released, so a large scan does not hold up other requests.
  // If it is gone by then, the answer is the same 404 as for a scan that is not waiting.
  auto bytes = waits ? brinmar::readFile(partScanPath(id, int(n)))
                     : Result<std::string>(std::unexpected(BErr{"read_fail"}));
  if (!bytes) return textError(res, 404, "404 page not found");
  res.status = 200;
  // Removed first so that the PDF type set below is the only one sent.
  res.headers.erase("Content-Type");
  brinmar::putHeader(res, "Cache-Control", "no-store");
  res.set_content(std::move(*bytes), "application/pdf");
}

void ocrResult(server& s, const httplib::Request& req, httplib::Response& res) {
  if (!postOnly(req, res)) return;
  OCRReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  if (in.pages.empty() && in.err.empty()) in.err = "ocr_fail";
  std::string name;
  {
    std::lock_guard lock(s.a.mu);
    // The first lookup ends the request before any words are read if the import is gone. Only the
    // file's name is copied out, because the pointer does not survive the unlock.
    PartImport* imp = importOf(s.a, in.id, res);
    if (!imp) return;
    for (const PartFile& f : imp->Files)
      if (f.N == in.n) name = f.Name;
  }
  // The pages' words are read without the lock; the file is looked up again to store them.
  PartOCRRead read = in.err.empty() ? partOCRRead(name, in.pages) : PartOCRRead{};
  std::lock_guard lock(s.a.mu);
  PartImport* imp = importOf(s.a, in.id, res);
  if (!imp) return;
  if (auto st = partOCRApply(*imp, in.n, std::move(read), in.err); !st)
    return errOut(res, st.error());
  (void)partSave(s.a);  // logged
  viewOut(s.a, res, *imp);
}

void apply(server& s, const httplib::Request& req, httplib::Response& res) {
  if (!postOnly(req, res)) return;
  ApplyReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  std::lock_guard lock(s.a.mu);
  PartImport* imp = importOf(s.a, in.id, res);
  if (!imp) return;
  // Copied before partApply runs, because keepShip is handed the state from before the change.
  ShipFile before = s.a.ship;
  const Time appliedBefore = imp->Applied;
  const int n = partApply(s.a, *imp, in.items);
  // With nothing applied the ship is neither stored nor revalued, but the import is still saved.
  if (n > 0) {
    if (auto st = keepShip(s.a, std::move(before), false); !st) {
      // The ship was not stored, so the import must not count as applied; needs would otherwise
      // stop offering a folder fill.
      imp->Applied = appliedBefore;
      return errOut(res, st.error());
    }
    revalueAll(s.a);
  }
  (void)partSave(s.a);  // logged
  jsonOut(res, Json{{"applied", n}, {"completeness", s.a.ship.completeness()}});
}

void dismiss(server& s, const httplib::Request& req, httplib::Response& res) {
  if (!postOnly(req, res)) return;
  IdReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  std::lock_guard lock(s.a.mu);
  PartStore& st = partSt(s.a);
  if (auto it = st.Imports.find(in.id); it != st.Imports.end()) {
    // The folder's import stays and is only marked as dealt with, which takes its summary out of
    // the needs answer. An import from any other source is dropped.
    if (it->second.Source == "folder") {
      it->second.Applied = now();
    } else {
      partDrop(s.a, in.id);
    }
    (void)partSave(s.a);  // logged
  }
  // An unknown id gets the same answer, so dismissing twice does no harm.
  jsonOut(res, Json{{"ok", true}});
}

void needs(server& s, httplib::Response& res) {
  std::lock_guard lock(s.a.mu);
  // A failed mail import is logged and the needs are answered from what is already there.
  if (auto st = importMail(s.a, false); !st) logf("mail import: {}", st.error().text());
  Json j{{"items", cardNeeds(s.a)}, {"folder", bool(mountEnv().onShipFill)}};
  const PartStore& st = partSt(s.a);
  // The summary is offered while the folder import is not yet applied or dismissed, and only if it
  // has something new, something that differs or a scan to show.
  if (auto it = st.Imports.find("folder"); it != st.Imports.end() && it->second.Applied.isZero()) {
    const PartView v = partView(s.a, it->second);
    if (v.New + v.Differs + v.Scans > 0) j["fill"] = summaryOf(v);
  }
  jsonOut(res, j);
}

}  // namespace

// Registers the routes. The handlers capture the server or its App by reference, so the server
// must outlive them.
void partRoutes(server& s) {
  App& a = s.a;
  // Upload reads its body through postBody() as a stream and answers "bad_request" without one, so
  // this path must stay the same as the route below, with the base in front.
  brinmar::streamBody(s.base + "api/ship/particulars/upload");
  s.api("/api/ship/particulars/upload",
        [&s](const httplib::Request& req, httplib::Response& res) { upload(s, req, res); });
  s.api("/api/ship/particulars/sample",
        [&s](const httplib::Request& req, httplib::Response& res) { sample(s, req, res); });
  s.api("/api/ship/particulars/samples", [&s](const httplib::Request&, httplib::Response& res) {
    jsonOut(res, Json{{"samples", sampleList()}, {"demo", s.demo || mountEnv().mockMode}});
  });
  s.api("/api/ship/particulars", [&a](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.has_param("id") ? req.get_param_value("id") : "";
    std::lock_guard lock(a.mu);
    // The pointer is used inside the condition's scope, under the lock; when it is null, importOf
    // has already answered.
    if (PartImport* imp = importOf(a, id, res)) viewOut(a, res, *imp);
  });
  s.api("/api/ship/particulars/scan",
        [&s](const httplib::Request& req, httplib::Response& res) { scan(s, req, res); });
  s.api(
      "/api/ship/particulars/ocr",
      [&s](const httplib::Request& req, httplib::Response& res) { ocrResult(s, req, res); },
      kPartOCRLimit);
  s.api("/api/ship/particulars/apply",
        [&s](const httplib::Request& req, httplib::Response& res) { apply(s, req, res); });
  s.api("/api/ship/particulars/dismiss",
        [&s](const httplib::Request& req, httplib::Response& res) { dismiss(s, req, res); });
  // The host's fill takes the module's lock itself (Module::ShipFill): none is held here.
  s.api("/api/ship/fromfolder", [](const httplib::Request& req, httplib::Response& res) {
    if (!postOnly(req, res)) return;
    const auto& fill = mountEnv().onShipFill;
    if (!fill) return errOut(res, BErr{"no_folder"});
    // The fill reports its own error, which is passed to the client unchanged.
    auto got = fill();
    if (!got) return errOut(res, got.error());
    jsonOut(res, *got);
  });
  s.api("/api/ship/needs",
        [&s](const httplib::Request&, httplib::Response& res) { needs(s, res); });
}

FillSummary Module::ShipFill(const std::vector<FillDoc>& docs) {
  // Tested before s_ is used: a closed module answers with an empty summary and reads none of the
  // documents.
  if (closed_) return {};
  return shipFill(s_->a, docs);
}

std::pair<FillSummary, bool> Module::ShipFillInfo() {
  // For a closed module the flag is false, next to an empty summary.
  if (closed_) return {FillSummary{}, false};
  return shipFillInfo(s_->a);
}

}  // namespace brinmar::docs
