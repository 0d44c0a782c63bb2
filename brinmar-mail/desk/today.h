#pragma once
// The reminders of the Today screen: the user's word on them (reminders.json), the list made
// from every register, and the word's changes.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/profile.h"
#include "core/reminder.h"
#include "mailwork/tasklist.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// The user's word on one reminder (reminders.json, keyed by reminder id).
struct RemState {
  bool dismissed = false;  // left out when false
  Time snooze;             // hidden until then; left out when zero
  bool notified = false;   // left out when false
};
void to_json(Json& j, const RemState& s);
void from_json(const Json& j, RemState& s);

// What the reminder list is made of, gathered by the state object under its lock.
struct RemInputs {
  Profile profile;
  Time now;
  std::map<std::string, RemState> rem;
  bool atSea = true;  // the latest arrival/departure report is a departure, or none
  struct Noon {
    Time when;
    std::string tzField;  // the report's field "tz"
  };
  std::vector<Noon> noons;  // every noon report
  struct Slot {
    int hours = 0;
    Time at;
    std::string status;  // "planned", "due", "missed", "sent"
  };
  struct Jump {
    Time from, to, at;
  };
  struct Call {
    std::string id, port, status;
    int tz = 0;
    std::optional<Time> eta;
    std::optional<Jump> etaJump;
    std::vector<Slot> plan;  // the call's notice plan
  };
  std::optional<Call> call;  // the current port call
  struct OpenTask {
    std::string key, subject;
    Time due;
  };
  std::vector<OpenTask> dueTasks;  // open tasks with a due time
  struct Cert {
    std::string id, name;
    std::optional<int> daysLeft;
  };
  std::vector<Cert> certs;
  struct CrewWarn {
    std::string id, name, doc, date, level;
  };
  std::vector<CrewWarn> crew;
  std::vector<Reminder> safety;     // made by the safety registers, admitted here
  int needAction = 0, overdue = 0;  // of the digest over the same tasks
  std::string update;               // an available update's version, or empty
};

// The reminder list: empty before set-up is done; sorted by rank and due, the
// update last; each candidate admitted against `rem`.
std::vector<Reminder> remindersOf(const RemInputs& in);

// Drops a candidate dismissed or snoozed past `now` in `rem`; else appends it with
// `new` unless notified.
void admitReminder(std::vector<Reminder>& out, Reminder r,
                   const std::map<std::string, RemState>& rem, const Time& now);

// The certificate's warning stage: the smallest of `warnDays` at least `daysLeft`; none
// when no value qualifies or it is not positive.
std::optional<int> certStage(const std::vector<int>& warnDays, int daysLeft);

struct App;
struct safetySum;

// The caller holds a.mu for these.
// remindersOf the state's data and `tasks` (taskRows' or taskList's result, a.mu held since).
std::vector<Reminder> reminders(App& a, const std::vector<Task>& tasks);
// `sum`: the safety summary when the caller made it already for this state.
std::vector<Reminder> reminders(App& a, const TaskRows& tasks, const safetySum* sum = nullptr);

// The user's word on reminders, as the reminder route receives it.
struct RemAction {
  std::string id;
  std::vector<std::string> ids;  // changed before `id`
  std::string action;            // "dismiss", "snooze", "notified"; others change nothing
  double minutes = 0;            // snooze length; clamped to 0..kMaxSnoozeHours hours
};
BRINMAR_JSON(RemAction, id, ids, action, minutes)

// Changes the state of each id (`ids`, then `id` when set; an id without a state gets
// an empty one) and saves reminders.json, also when no id was given. "bad_request"
// for minutes that are not a finite number and for an id that is neither a reminder of the
// data now nor stored before; nothing changes then. The caller holds a.mu.
[[nodiscard]] Status setReminderStates(App& a, const RemAction& r);

// The reminders' part of the application state; guarded by App::mu.
struct DeskState {
  std::map<std::string, RemState> rem;  // by reminder id
};
DeskState& deskOf(App& a);
const DeskState& deskOf(const App& a);

}  // namespace brinmar
