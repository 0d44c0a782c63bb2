#pragma once
// The stored states of tasks and reminders (tasks.json, reminders.json).

#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

// What the user did with a task, keyed by task key in tasks.json.
struct TaskState {
  std::string state;            // "done" or "snoozed"
  Time until;                   // end of a snooze; left out when zero
  Time at;                      // when the state was set
  std::string via;              // "draft", "sent", …; left out when empty
  std::string subj;             // the reply's subject; left out when empty
  std::vector<std::string> to;  // the reply's recipients; left out when empty
  std::optional<Time> sentAt;   // the reply seen in the sent items; left out when none
};
void to_json(Json& j, const TaskState& s);
void from_json(const Json& j, TaskState& s);

// A reminder's state, keyed by reminder id in reminders.json; members left out when false or zero.
struct RemState {
  bool dismissed = false;
  Time snooze;  // hidden until then
  bool notified = false;
};
void to_json(Json& j, const RemState& s);
void from_json(const Json& j, RemState& s);

}  // namespace brinmar
