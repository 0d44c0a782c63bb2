#pragma once
// The mail work's part of the application state: the user's word on tasks and the
// attachment set.

#include <optional>
#include <string>
#include <vector>

#include "mailwork/att.h"
#include "mailwork/tasklist.h"

namespace brinmar {

struct App;

// Every member is guarded by App::mu.
struct MailworkState {
  TaskStates tasks;   // by task key
  TaskMemo taskMemo;  // what the task list read of each mail
  std::vector<AttFile> att;
  std::string attDir;   // <data>/work/att: one folder per file of the set
  std::string attKept;  // the set's records as last written to <data>/work/att.json
  std::optional<Detected> detected;
  std::optional<Plan> plan;
};
MailworkState& mailworkOf(App& a);
const MailworkState& mailworkOf(const App& a);

}  // namespace brinmar
