#pragma once
// The AI task runner: the request of one task, the job built for it, and the hand-over to the
// provider, a task's own flow or the demo responder.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

struct App;

struct aiField {
  std::string n, lab, unit;
};
BRINMAR_JSON(aiField, n, lab, unit)

struct aiFile {
  std::string name;
  int64_t size = 0;
};
BRINMAR_JSON(aiFile, name, size)

// The body of /api/ai/run.
struct aiIn {
  std::string task, lang, id, text, from, to, mode, tone, type, purpose, port;
  std::vector<aiField> fields;
  std::vector<aiFile> files;
  std::vector<Json> items;
  std::string instruction;
};
BRINMAR_JSON(aiIn, task, lang, id, text, from, to, mode, tone, type, purpose, port, fields, files,
             items, instruction)

using aiExtra = std::map<std::string, Json>;

struct aiJob {
  std::string sys, text;
  std::optional<Json> schema;
  int max = 1200;
  aiExtra extra;
};

// What a run gives the page.
struct aiRunOut {
  aiExtra extra;
  aiResp res;
};

// Runs one task: readiness, the mail-scan wait, the job and its answer. Called without a.mu.
[[nodiscard]] Result<aiRunOut> aiRun(App& a, aiIn in);
// Builds the job of a task into `job`; the caller holds a.mu. On error the job still carries
// the system text, an empty extra map and the limit 1200. "bad_request" "task" for an unknown
// task.
[[nodiscard]] Status aiBuild(App& a, const aiIn& in, aiJob& job);

// The flow of the "ask" task, which answers the question from the search's hits; the assembly
// sets it. runAsk calls it with the job of the task's first step, without a.mu; unset, the task
// is unknown ("bad_request" "task").
using AskFlow = Result<aiRunOut> (*)(App& a, const aiIn& in, aiJob job);
void setAskFlow(AskFlow f);
[[nodiscard]] Result<aiRunOut> runAsk(App& a, const aiIn& in, aiJob job);

// The flows of their own tasks and the demo responder, called without a.mu.
[[nodiscard]] Result<aiRunOut> aiExplain(App& a, const aiIn& in, bool demo);
[[nodiscard]] Result<aiResp> aiTranslateChunked(App& a, std::string_view sys, std::string_view text,
                                                std::string_view fromName, std::string_view to,
                                                int& parts);
[[nodiscard]] Result<aiResp> aiMock(App& a, const aiExtra& extra, const aiIn& in);
// The builder of every task but "en_text" and "explain". The caller holds a.mu.
[[nodiscard]] Status aiBuildTask(App& a, const aiIn& in, std::string_view lang, aiJob& job);

}  // namespace brinmar
