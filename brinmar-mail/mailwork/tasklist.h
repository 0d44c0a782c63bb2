#pragma once
// The mail task list: the user's word on tasks (tasks.json), the list's order and what it
// keeps of each mail, and the day's counters.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bridge/bridge.h"
#include "mailwork/mailwork.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// The user's word on one task (tasks.json, keyed by task key).
struct TaskState {
  std::string state;            // "done" or "snoozed"
  Time until;                   // end of a snooze; left out when zero
  Time at;                      // when the state was set
  std::string via;              // how it was done ("draft", "sent"); left out when empty
  std::string subj;             // the reply's subject; left out when empty
  std::vector<std::string> to;  // the reply's recipients; left out when empty
  std::optional<Time> sentAt;   // when the reply was seen sent; left out when none
};
void to_json(Json& j, const TaskState& s);
void from_json(const Json& j, TaskState& s);

// The user's word on tasks by task key. It is read through the const members; every change
// goes through a non-const one, which raises gen(): the task list reads the word per mail again
// only after it rose.
class TaskStates {
 public:
  using Map = std::map<std::string, TaskState>;
  TaskStates() = default;
  TaskStates(const TaskStates& o) : m_(o.m_) {}
  TaskStates& operator=(const TaskStates& o) { return *this = o.m_; }
  TaskStates& operator=(Map m) {
    m_ = std::move(m);
    ++gen_;
    return *this;
  }

  const Map& all() const { return m_; }
  operator const Map&() const { return m_; }
  Map::const_iterator find(const std::string& key) const { return m_.find(key); }
  Map::const_iterator begin() const { return m_.begin(); }
  Map::const_iterator end() const { return m_.end(); }
  bool empty() const { return m_.empty(); }
  size_t size() const { return m_.size(); }
  bool contains(const std::string& key) const { return m_.contains(key); }

  TaskState& operator[](const std::string& key) {
    ++gen_;
    return m_[key];
  }
  size_t erase(const std::string& key) {
    ++gen_;
    return m_.erase(key);
  }
  void clear() {
    ++gen_;
    m_.clear();
  }
  // Raised at each change; never the same for two different words of one object.
  uint64_t gen() const { return gen_; }

 private:
  Map m_;
  uint64_t gen_ = 0;
};
void to_json(Json& j, const TaskStates& s);
void from_json(const Json& j, TaskStates& s);

struct Digest {
  int newToday = 0, unread = 0, needAction = 0, needReply = 0, soon = 0, overdue = 0, scanned = 0;
};
void to_json(Json& j, const Digest& d);

// The task's state from its stored word: "done" (with `answered` = via), "snoozed"
// while `until` is after `now`, else "open". Task is the mail-work record.
template <typename Task>
void applyTaskState(Task& t, const std::map<std::string, TaskState>& states, const Time& now) {
  t.state = "open";
  auto it = states.find(t.key);
  if (it == states.end()) return;
  if (it->second.state == "done") {
    t.state = "done";
    t.answered = it->second.via;
  } else if (it->second.state == "snoozed" && it->second.until > now) {
    t.state = "snoozed";
    t.until = it->second.until;
  }
}

// 0 with a due time, else by kind: urgent/asap 1, event 2, due/within/request 3, others 4.
int taskRank(bool hasDue, std::string_view kind);

// A listed task and its text in a reply (jsonText of the task), as the task memo keeps them.
// Never changed once made: a reply may be written from it after a.mu is let go.
struct TaskRow {
  Task task;
  std::string text;
};
using TaskRows = std::vector<std::shared_ptr<const TaskRow>>;

// The task of a list's element: a task, or a kept row's task.
template <typename T>
const T& listedTask(const T& t) {
  return t;
}
inline const Task& listedTask(const std::shared_ptr<const TaskRow>& r) { return r->task; }

// Open tasks first; then by rank; earlier due within rank 0, newer mail in the others. Stable.
// The elements are tasks or kept rows.
template <typename T>
void sortTasks(std::vector<T>& tasks) {
  // The keys once per task and the order as positions: a task is large to move and compare.
  struct Key {
    bool open;
    int rank;
    T* e;
  };
  std::vector<Key> keys;
  keys.reserve(tasks.size());
  for (T& e : tasks) {
    const auto& t = listedTask(e);
    keys.push_back({t.state == "open", taskRank(bool(t.due), t.kind), &e});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.open != b.open) return a.open;
    if (a.rank != b.rank) return a.rank < b.rank;
    const auto &ta = listedTask(*a.e), &tb = listedTask(*b.e);
    if (a.rank == 0) return *ta.due < *tb.due;
    return ta.received > tb.received;
  });
  std::vector<T> sorted;
  sorted.reserve(tasks.size());
  for (const Key& k : keys) sorted.push_back(std::move(*k.e));
  tasks = std::move(sorted);
}

// Whether a task kind asks for a reply (due, asap, urgent, within, request).
bool needsReply(std::string_view kind);

// The day's counters over the cached inbox, the imported mail files and the tasks.
template <typename T>
Digest digestOf(const Time& now, int tzMin, const std::vector<MailItem>& inbox,
                const std::vector<MailItem>& files, const std::vector<T>& tasks,
                const std::function<bool(const MailItem&)>& isBulk) {
  Digest d;
  const Time dayStart = now.in(tzMin).startOfDay();
  for (const auto* list : {&inbox, &files})
    for (const MailItem& m : *list) {
      if (m.received >= dayStart && !isBulk(m)) d.newToday++;
      if (m.unread) d.unread++;
    }
  d.scanned = int(inbox.size() + files.size());
  for (const T& e : tasks) {
    const auto& t = listedTask(e);
    if (t.state != "open") continue;
    d.needAction++;
    if (needsReply(t.kind)) d.needReply++;
    if (!t.due) continue;
    if (*t.due < now) {
      d.overdue++;
    } else if (t.due->sub(now) < std::chrono::hours(24)) {
      d.soon++;
    }
  }
  return d;
}

// Each mail's TaskBase, kept by the mail's id while the bytes it was made of are the same
// (a 64-bit print of them is compared after the mail lists changed), and the mail's last task
// row with what it was applied to. Guarded by App::mu.
class TaskMemo {
 public:
  // What a row was made of besides the base: the list's zone and ETA, the mail's flags, the port
  // call it is about and the user's word on the task.
  struct Applied {
    int zone = 0;
    std::optional<Time> eta;
    bool priority = false, unread = false, important = false, noBody = false;
    bool related = false, portZone = false;  // portZone: the call's zone is not the ship's
    std::string callId;                      // when related
    char state = 'o';                        // 'o' open, 'd' done, 's' snoozed
    Time until;                              // when snoozed
    std::string answered;                    // when done
    // Times compare with their zones: a row writes both.
    bool operator==(const Applied& o) const;
  };
  struct Slot {
    std::shared_ptr<const TaskBase> base;
    bool made = false;  // `row` was made for `applied`
    Applied applied;
    std::shared_ptr<const TaskRow> row;  // null when the mail asks for nothing
    // The mail's port-call and priority readings and the prints of what they were read
    // against (0: not read since the mail's bytes were).
    uint64_t relatedFor = 0, priorityFor = 0;
    bool related = false, priority = false;
  };
  // The slots of `mails`, in order: kept bases reused, the others made (on several threads when
  // there are many) and kept. Slots of mails not among `mails` are dropped, so the memo holds no
  // more than the last list. The pointers stay valid until the next call. `gen` is
  // MailState::mailGen: while it and the mails' places are those of the last call, the last slots
  // are given again and no mail is printed.
  std::vector<Slot*> slots(const std::vector<const MailItem*>& mails, uint64_t gen);
  // The kept base of `m`, or null when none is kept for its bytes.
  const TaskBase* find(const MailItem& m) const;
  // Whether `m` is bulk: the last `slots` call's reading when `m` is the very mail it listed
  // (the caller has held a.mu since), else read again.
  bool bulk(const MailItem& m) const;
  size_t size() const { return byId_.size(); }
  // The sorted list of the last `keepOrder` when it was made of the same rows in the same mail
  // order (`rows`: each slot's row in mail order, nulls left out); else null.
  const std::shared_ptr<const TaskRows>* keptOrder(const std::vector<const TaskRow*>& rows) const;
  void keepOrder(std::vector<const TaskRow*> rows, std::shared_ptr<const TaskRows> sorted);

  // What a list was made of besides the mails: the user's word (its counter), the zones, the
  // ETA, the port call and the prints of what the readings per mail were read against.
  struct Made {
    uint64_t word = 0;
    int shipTz = 0;
    std::optional<Time> eta;
    bool call = false;
    std::string callId;
    int callTz = 0;
    uint64_t relatedFor = 0, priorityFor = 0;
    bool operator==(const Made& o) const;  // the ETA with its zone
  };
  // The last list when it was made of the same mails at the same places under `gen`, of `made`,
  // and `t` is within the clock's span it holds for (from its making to the next end of a
  // snooze); else null.
  const std::shared_ptr<const TaskRows>* unchanged(const std::vector<const MailItem*>& mails,
                                                   uint64_t gen, const Made& made,
                                                   const Time& t) const;
  // The list keepOrder kept was made of `made` at `t`; it holds until `until` (none: ever).
  void keepMade(Made made, const Time& t, std::optional<Time> until);

  // The digest of the kept list `list` (the very object) under `gen` and zone `tz` when `t`
  // is within the span it holds for; else null.
  const Digest* keptDigest(const TaskRows& list, uint64_t gen, int tz, const Time& t) const;
  // `d` is the digest of `list` under `gen` and `tz` from `t` until `until`: kept when `list`
  // is the kept list itself.
  void keepDigest(const TaskRows& list, const Digest& d, uint64_t gen, int tz, const Time& t,
                  const Time& until);

 private:
  struct Entry {
    uint64_t print = 0;
    uint64_t round = 0;              // the last `slots` call that listed it
    const MailItem* seen = nullptr;  // the mail that call listed
    Slot slot;
  };
  // Whether `mails` are the last call's at their places under the same mailGen.
  bool samePlaces(const std::vector<const MailItem*>& mails, uint64_t gen) const;

  std::unordered_map<std::string, Entry> byId_;
  uint64_t round_ = 0;
  std::optional<uint64_t> gen_;  // the mailGen of the last call
  // The last call's mails in order and their entries: a mail met again at its place is found
  // without a look-up by id.
  std::vector<std::pair<const MailItem*, std::pair<const std::string, Entry>*>> last_;
  std::vector<const TaskRow*> keptRows_;
  std::shared_ptr<const TaskRows> kept_;
  struct KeptMade {
    Made made;
    Time from;
    std::optional<Time> until;
  };
  std::optional<KeptMade> made_;  // of kept_
  struct KeptDigest {
    std::shared_ptr<const TaskRows> list;
    uint64_t gen = 0;
    int tz = 0;
    Time from, until;
    Digest d;
  };
  std::optional<KeptDigest> digest_;
};

struct App;

// The caller holds a.mu for these.
// One task per mail of the cached inbox and the imported files that asks for something,
// with the user's stored word on it, sorted: the rows the memo keeps, the same object while
// nothing they are made of changed.
std::shared_ptr<const TaskRows> keptTaskRows(App& a);
// keptTaskRows' rows as a list of its own.
TaskRows taskRows(App& a);
// taskRows' tasks as copies.
std::vector<Task> taskList(App& a);
// digestOf over the state's mail and `tasks` (taskRows' or taskList's result, a.mu held since).
Digest digest(App& a, const std::vector<Task>& tasks);
Digest digest(App& a, const TaskRows& tasks);

// The user's word on a task, as the task route receives it.
struct TaskAction {
  std::string key;
  std::string action;  // "done", "snooze", else the task opens again
  double hours = 0;    // snooze length, fractional; clamped to 0..kMaxSnoozeHours
  std::string until;   // snooze end for parseClock; a text it rejects is ignored
};
BRINMAR_JSON(TaskAction, key, action, hours, until)

// The longest snooze of a task or reminder: one year.
inline constexpr double kMaxSnoozeHours = 24 * 366;
// `hours` as a duration, within 0..kMaxSnoozeHours.
Micros snoozeLength(double hours);

// Stores the task's new state (done, snoozed, or none for open) and saves tasks.json.
// "bad_request" without a key or with hours that are not a finite number; nothing
// changes then. The caller holds a.mu.
[[nodiscard]] Status setTaskState(App& a, const TaskAction& r);

}  // namespace brinmar
