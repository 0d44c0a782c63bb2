// Seam: the AI tasks replace this file.

#include "ai/tasks.h"
#include "platform/text.h"

namespace brinmar {

// Seam: a demo answer of the trimmed input.
Result<aiResp> aiMock(App&, const aiExtra&, const aiIn& in) {
  return aiResp{.text = std::string(trimSpace(in.text)), .model = aiCur().id, .demo = true};
}

}  // namespace brinmar
