// /api/missing: the questions the open forms still ask, and the answers to them.

#include <charconv>
#include <vector>

#include "app/missing.h"
#include "app/server.h"

namespace brinmar::docs {
namespace {

struct AnswersReq {
  std::vector<MissingAnswer> answers;
};
BRINMAR_JSON(AnswersReq, answers)

// The query's limit when it reads as a whole number above 0; else 0 (all).
size_t limitOf(const httplib::Request& req) {
  const std::string v = req.has_param("limit") ? req.get_param_value("limit") : "";
  long long n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc{} || end != v.data() + v.size() || n <= 0) return 0;
  return size_t(n);
}

void missingRoute(App& a, const httplib::Request& req, httplib::Response& res) {
  std::unique_lock lock(a.mu);  // before the body is read
  brinmar::Json out = brinmar::Json::object();
  if (req.method == "POST") {
    AnswersReq in;
    if (auto st = readJSON(req, in); !st) {
      lock.unlock();
      return errOut(res, st.error());
    }
    auto filled = missingSave(a, in.answers);
    if (!filled) {
      lock.unlock();
      return errOut(res, filled.error());
    }
    out["filled"] = *filled;
    out["items"] = missingItems(a);
    out["pending"] = pendingCount(a);
  } else {
    std::vector<MissingItem> items = missingItems(a);
    if (const size_t n = limitOf(req); n > 0 && n < items.size()) items.resize(n);
    out["items"] = std::move(items);
    out["forms"] = pendingCount(a);
  }
  lock.unlock();
  jsonOut(res, out);
}

}  // namespace

void missingRoutes(server& s) {
  App& a = s.a;
  s.api("/api/missing",
        [&a](const httplib::Request& req, httplib::Response& res) { missingRoute(a, req, res); });
}

}  // namespace brinmar::docs
