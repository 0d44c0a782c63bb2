#include "pdf/objects.h"

#include <cmath>
#include <exception>
#include <qpdf/Pipeline.hh>

namespace brinmar::docs {
namespace {

struct OverBudget : std::exception {
  const char* what() const noexcept override { return "pdf work budget spent"; }
};

// Collects what qpdf decodes, taking each byte from the budget.
class BudgetSink : public Pipeline {
 public:
  BudgetSink(std::string& out, pBudget& b) : Pipeline("budget", nullptr), out_(out), b_(b) {}
  void write(unsigned char const* data, size_t len) override {
    if (int64_t(len) > b_.bytes) {
      b_.bytes = 0;
      over = true;
      throw OverBudget();
    }
    b_.bytes -= int64_t(len);
    out_.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}
  bool over = false;

 private:
  std::string& out_;
  pBudget& b_;
};

}  // namespace

std::optional<std::string> pdfStreamData(QPDFObjectHandle h, pBudget& budget) {
  if (budget.spent()) return std::nullopt;
  std::string out;
  BudgetSink sink(out, budget);
  try {
    if (!h.isStream()) return std::nullopt;
    bool ok = h.pipeStreamData(&sink, nullptr, 0, qpdf_dl_specialized, true, false);
    if (!ok || sink.over) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return out;
}

std::optional<double> pdfNumber(QPDFObjectHandle h) {
  try {
    if (h.isInteger()) return double(h.getIntValue());
    if (h.isReal()) {
      const double v = h.getNumericValue();
      if (std::isfinite(v)) return v;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

double pdfNum0(QPDFObjectHandle h) { return pdfNumber(h).value_or(0); }

std::string pdfName(QPDFObjectHandle h) {
  if (!h.isName()) return {};
  std::string n = h.getName();
  return n.empty() ? n : n.substr(1);
}

QPDFObjectHandle pdfKey(QPDFObjectHandle h, std::string_view key) {
  if (!h.isDictionary()) return QPDFObjectHandle::newNull();
  return h.getKey("/" + std::string(key));
}

}  // namespace brinmar::docs
