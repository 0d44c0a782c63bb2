#include "core/state.h"

#include <algorithm>

namespace brinmar {

bool isDocsFeedFile(std::string_view name) {
  return std::find(docsFeedFiles.begin(), docsFeedFiles.end(), name) != docsFeedFiles.end();
}

}  // namespace brinmar
