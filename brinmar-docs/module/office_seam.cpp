// Seam: the converter of legacy Word and Excel files replaces this file.

#include "module/office.h"

namespace brinmar::docs {
namespace {

class NoOffice : public Office {
 public:
  OfficeStatus status() override { return {}; }
};

}  // namespace

std::unique_ptr<Office> makeOffice() { return std::make_unique<NoOffice>(); }

}  // namespace brinmar::docs
