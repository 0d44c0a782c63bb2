// The routes of the recognition runner in the browser: the queue, the next scan under lease
// and the result it posts (stored, laid out and matched with the module's lock taken only for
// short holds).

#include "app/clock.h"
#include "app/intake.h"
#include "app/ocr.h"
#include "app/ops.h"
#include "app/server.h"

namespace brinmar::docs {
namespace {

// The runner's post: the document and what it recognised.
struct OCRPost {
  std::string id;
  std::vector<OCRPage> pages;
  std::string err;
};
BRINMAR_JSON(OCRPost, id, pages, err)

void queueRoute(server& s, httplib::Response& res) {
  std::lock_guard lock(s.a.mu);
  brinmar::Json out = brinmar::Json::array();
  for (const Doc* d : ocrQueue(s.a)) out.push_back({{"id", d->id}, {"name", d->name}});
  jsonOut(res, out);
}

void nextRoute(server& s, const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(s.a.mu);
  const OCRJob job = ocrNext(s.a, req.get_param_value("id"));
  if (!job.doc) return jsonOut(res, brinmar::Json{{"busy", job.busy}});
  size_t pages = 0;
  if (auto lay = layoutFor(s.a, *job.doc, ""))
    if (const auto* pdf = dynamic_cast<const PdfDoc*>(*lay)) pages = pdf->pages.size();
  jsonOut(res, brinmar::Json{{"id", job.doc->id}, {"name", job.doc->name}, {"pages", pages}});
}

void resultRoute(server& s, const httplib::Request& req, httplib::Response& res) {
  OCRPost in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  OCRResult r{.at = brinmar::Time::fromSys(std::chrono::system_clock::now()),
              .pages = std::move(in.pages),
              .err = std::move(in.err)};
  if (r.err.empty() && r.pages.empty()) r.err = "empty";
  brinmar::Json sum;
  auto n = ocrApply(s.a, in.id, std::move(r), [&](const Doc& d) { sum = docSum(d); });
  if (!n) return errOut(res, n.error());
  jsonOut(res,
          brinmar::Json{{"doc", std::move(sum)}, {"fields", n->fields}, {"tables", n->tables}});
}

}  // namespace

void ocrRoutes(server& s) {
  s.api("/api/ocr/queue",
        [&s](const httplib::Request&, httplib::Response& res) { queueRoute(s, res); });
  s.api("/api/ocr/next",
        [&s](const httplib::Request& req, httplib::Response& res) { nextRoute(s, req, res); });
  // Twelve recognised pages of a dense form hold several MiB of TSV.
  s.api(
      "/api/ocr/result",
      [&s](const httplib::Request& req, httplib::Response& res) { resultRoute(s, req, res); },
      brinmar::kMaxJSONBody);
}

}  // namespace brinmar::docs
