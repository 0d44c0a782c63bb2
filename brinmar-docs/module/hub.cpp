#include "module/hub.h"

namespace brinmar::docs {

std::string codeOf(const brinmar::BErr& e, std::string_view def) {
  return e.code.empty() ? std::string(def) : e.code;
}

}  // namespace brinmar::docs
