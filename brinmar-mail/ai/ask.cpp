// The "ask" task's first step, the search queries for the Master's question, and the hook of
// the flow that answers it from the search's hits.

#include <atomic>

#include "ai/prompt.h"
#include "ai/tasks.h"
#include "ai/tasks_build.h"
#include "platform/text.h"

namespace brinmar {
namespace {

std::atomic<AskFlow> askFlow{nullptr};

}  // namespace

Status buildAsk(const aiIn& in, aiJob& job) {
  const std::string_view q = trimSpace(in.text);
  if (q.empty()) return fail("ai_input");
  job.text = "<text>\n" + aiFrameSafe(q) +
             "\n</text>\n\nThe Master asks a question about the ship's e-mail. Give 2-4 short "
             "search queries (1-3 words each, in English and, if different, in the language of "
             "the question) that would find the relevant e-mails by keywords.";
  job.schema = sObj({{"queries", sStrs()}}, {"queries"});
  job.max = 300;
  return {};
}

void setAskFlow(AskFlow f) { askFlow.store(f); }

Result<aiRunOut> runAsk(App& a, const aiIn& in, aiJob job) {
  const AskFlow f = askFlow.load();
  if (!f) return fail("bad_request", "task");
  return f(a, in, std::move(job));
}

}  // namespace brinmar
