#pragma once
// The question over the mail: answered by the AI from the search's hits in mail and reports.

#include "ai/tasks.h"
#include "platform/result.h"

namespace brinmar {

struct App;

// The "ask" task's flow (the AI runner's AskFlow): the provider's search queries from `job`,
// the eight best hits of mail and reports as sources, then the answer citing them; in sample
// mode the demo responder gives both steps. Called without a.mu; takes it to read the hits.
[[nodiscard]] Result<aiRunOut> aiAsk(App& a, const aiIn& in, aiJob job);

}  // namespace brinmar
