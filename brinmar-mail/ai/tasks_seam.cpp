// Seam: the AI tasks replace this file.

#include "ai/tasks.h"
#include "platform/text.h"

namespace brinmar {

Status aiBuildTask(App&, const aiIn&, std::string_view, aiJob&) { return fail("ai_input"); }

Result<aiRunOut> aiAsk(App&, const aiIn&, aiJob) { return fail("ai_input"); }

Result<aiRunOut> aiExplain(App&, const aiIn&, bool) { return fail("ai_input"); }

// Seam: the text comes back as it was, in one part.
Result<aiResp> aiTranslateChunked(App&, std::string_view, std::string_view text, std::string_view,
                                  std::string_view, int& parts) {
  parts = 1;
  return aiResp{.text = std::string(text), .model = aiCur().id};
}

// Seam: a demo answer of the trimmed input.
Result<aiResp> aiMock(App&, const aiExtra&, const aiIn& in) {
  return aiResp{.text = std::string(trimSpace(in.text)), .model = aiCur().id, .demo = true};
}

}  // namespace brinmar
