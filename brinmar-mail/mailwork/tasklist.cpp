/*
 * Turns the mails of the inbox and the imported files into the sorted task list, counts the day's
 * digest and records the user's word on tasks. keptTaskRows first asks the memo for the last list;
 * if that no longer holds, it gets a slot per mail, makes again the rows whose inputs changed,
 * sorts, and hands the result back to the memo. digest counts over such a list and keeps the
 * counts for a span of time. setTaskState raises the counter of the user's word, so the next
 * keptTaskRows call no longer takes the last list as it is. The memo is shared state under
 * App::mu.
 */
#include "mailwork/tasklist.h"

#include <cmath>
#include <cstring>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/portcalls.h"
#include "core/state.h"
#include "core/words.h"
#include "mailwork/mailwork.h"
#include "mailwork/mailwork_state.h"
#include "platform/parallel.h"
#include "platform/text.h"

namespace brinmar {

void to_json(Json& j, const TaskState& s) {
  j = Json::object();
  j["state"] = s.state;
  if (!s.until.isZero()) j["until"] = s.until;
  j["at"] = s.at;
  if (!s.via.empty()) j["via"] = s.via;
  if (!s.subj.empty()) j["subj"] = s.subj;
  if (!s.to.empty()) j["to"] = s.to;
  if (s.sentAt) j["sentAt"] = *s.sentAt;
}

void from_json(const Json& j, TaskState& s) {
  jread(j, "state", s.state);
  jread(j, "until", s.until);
  jread(j, "at", s.at);
  jread(j, "via", s.via);
  jread(j, "subj", s.subj);
  jread(j, "to", s.to);
  jread(j, "sentAt", s.sentAt);
}

void to_json(Json& j, const TaskStates& s) { j = s.all(); }

// Assigning a Map goes through TaskStates::operator=, so a load raises gen() as any other change
// does and a list made before it is not given again.
void from_json(const Json& j, TaskStates& s) { s = j.get<TaskStates::Map>(); }

void to_json(Json& j, const Digest& d) {
  j = Json::object();
  j["newToday"] = d.newToday;
  j["unread"] = d.unread;
  j["needAction"] = d.needAction;
  j["needReply"] = d.needReply;
  j["soon"] = d.soon;
  j["overdue"] = d.overdue;
  j["scanned"] = d.scanned;
}

// sortTasks reads the due time of rank 0 tasks without a check, so 0 may be returned only when
// hasDue is true. The due time wins over the kind: an "event" with a due time ranks 0, not 2.
int taskRank(bool hasDue, std::string_view kind) {
  if (hasDue) return 0;
  if (kind == "urgent" || kind == "asap") return 1;
  if (kind == "event") return 2;
  if (kind == "due" || kind == "within" || kind == "request") return 3;
  return 4;
}

bool needsReply(std::string_view kind) {
  return kind == "due" || kind == "asap" || kind == "urgent" || kind == "within" ||
         kind == "request";
}

namespace {

uint64_t mix(uint64_t a, uint64_t b) {
  // The full 128-bit product is needed, as its high half carries what a 64-bit product would drop.
  // mix(2^63, 4) is 2^65: the low half is 0, the high half 2, and the result 2.
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return uint64_t(r) ^ uint64_t(r >> 64);
}

uint64_t word(const char* p) {
  // memcpy reads the 8 bytes at any alignment. The value follows the machine's byte order, which
  // is fine for prints that stay in memory.
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// A 64-bit print of the bytes, chained on `h`: two lanes of 16 bytes multiplied and folded.
uint64_t printBytes(uint64_t h, std::string_view s) {
  constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull,
                     k2 = 0x8ebc6af09c88c6e3ull;
  uint64_t a = h ^ k0, b = h ^ k1;
  const char* p = s.data();
  size_t n = s.size();
  for (; n >= 32; p += 32, n -= 32) {
    a = mix(word(p) ^ k1, word(p + 8) ^ a);
    b = mix(word(p + 16) ^ k2, word(p + 24) ^ b);
  }
  // The loop leaves 0 to 31 bytes, which fit the zeroed tail: 70 bytes take two rounds and leave
  // 6. The tail is mixed in even when nothing is left.
  char tail[32] = {};
  std::memcpy(tail, p, n);
  a = mix(word(tail) ^ k1, word(tail + 8) ^ a);
  b = mix(word(tail + 16) ^ k2, word(tail + 24) ^ b);
  // The length goes in because the tail is padded with zeros: without it, "a" and "a" followed by
  // a zero byte would print the same.
  return mix(a ^ k2, b ^ (uint64_t(s.size()) * k0));
}

// What taskBaseOf and a task row read of a mail, printed; the flags a row reads are compared
// with its Applied.
uint64_t mailPrint(const MailItem& m) {
  uint64_t h = m.bulk ? 1 : 2;
  // Each field's print seeds the next and holds the field's length, so text that moves from the
  // end of one field to the start of the next still changes the result.
  for (std::string_view s :
       {std::string_view(m.id), std::string_view(m.messageId), std::string_view(m.subject),
        std::string_view(m.body), std::string_view(m.senderName), std::string_view(m.senderAddr),
        std::string_view(m.store), std::string_view(m.source)})
    h = printBytes(h, s);
  // The offset is printed beside the instant, so the same moment in another zone counts as changed
  // bytes. Two int64_t values leave no padding, whose bytes would be undefined.
  const int64_t at[2] = {m.received.utc.time_since_epoch().count(), m.received.offsetMin};
  return printBytes(h, std::string_view(reinterpret_cast<const char*>(at), sizeof at));
}

}  // namespace

bool TaskMemo::Applied::operator==(const Applied& o) const {
  const auto same = [](const Time& x, const Time& y) {
    return x == y && x.offsetMin == y.offsetMin;
  };
  // The has_value test comes first, so both ETAs are there when they are dereferenced. A field
  // added to Applied must be compared here too, or rows would be kept after it changed.
  return zone == o.zone && eta.has_value() == o.eta.has_value() && (!eta || same(*eta, *o.eta)) &&
         priority == o.priority && unread == o.unread && important == o.important &&
         noBody == o.noBody && related == o.related && portZone == o.portZone &&
         callId == o.callId && state == o.state && same(until, o.until) && answered == o.answered;
}

bool TaskMemo::Made::operator==(const Made& o) const {
  return word == o.word && shipTz == o.shipTz && eta.has_value() == o.eta.has_value() &&
         (!eta || (*eta == *o.eta && eta->offsetMin == o.eta->offsetMin)) && call == o.call &&
         callId == o.callId && callTz == o.callTz && relatedFor == o.relatedFor &&
         priorityFor == o.priorityFor;
}

bool TaskMemo::samePlaces(const std::vector<const MailItem*>& mails, uint64_t gen) const {
  // Only addresses are compared, not the mails' contents; a change inside a mail at the same
  // address shows through `gen` alone. Before the first slots call gen_ is empty and matches no
  // number, so even an empty list is not taken as known.
  return gen_ == gen && mails.size() == last_.size() &&
         std::ranges::equal(mails, last_, {}, {}, [](const auto& e) { return e.first; });
}

std::vector<TaskMemo::Slot*> TaskMemo::slots(const std::vector<const MailItem*>& mails,
                                             uint64_t gen) {
  const size_t n = mails.size();
  // This path leaves round_ as it is, so the entries still carry the current round and bulk() goes
  // on finding them.
  if (samePlaces(mails, gen)) {
    std::vector<Slot*> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = &last_[i].second->second.slot;
    return out;
  }
  gen_ = gen;
  const uint64_t round = ++round_;
  std::vector<uint64_t> prints(n);
  // The prints are made before the map is touched; each call writes its own element, so they can
  // run side by side.
  eachIndex(
      n, [&](size_t i) { prints[i] = mailPrint(*mails[i]); }, 256);
  std::vector<Slot*> out(n);
  std::vector<size_t> make;
  std::vector<std::pair<const MailItem*, std::pair<const std::string, Entry>*>> at(n);
  for (size_t i = 0; i < n; ++i) {
    std::pair<const std::string, Entry>* node = nullptr;
    bool added = false;
    // The old mail pointer is compared but not followed, since that mail may be gone. The round
    // test refuses an entry already taken in this call, and the id test sends a mail that had a
    // suffixed key, or whose address now holds another mail, to the look-up.
    if (i < last_.size() && last_[i].first == mails[i] && last_[i].second->second.round != round &&
        last_[i].second->first == mails[i]->id) {
      node = last_[i].second;  // the same mail at the same place: its entry without a look-up
    } else {
      // A second mail of the same id in the list gets an entry of its own; the print, which
      // holds the id, keeps any key it might share with another id apart.
      auto [it, fresh] = byId_.try_emplace(mails[i]->id);
      // Goes on until a key is new or not yet taken in this round. Three mails with id "x" get the
      // keys "x", "x" + zero byte + "1" and "x" + zero byte + "2".
      for (int k = 1; !fresh && it->second.round == round; ++k)
        std::tie(it, fresh) =
            byId_.try_emplace(mails[i]->id + std::string(1, '\0') + std::to_string(k));
      node = &*it, added = fresh;
    }
    at[i] = {mails[i], node};
    Entry& e = node->second;
    e.round = round;
    e.seen = mails[i];
    if (added || e.print != prints[i]) {
      // The whole entry is replaced, so the old row, its Applied and the per-mail readings go with
      // the old base. The new base is null until the parallel step below fills it.
      e = Entry{.print = prints[i], .round = round, .seen = mails[i]};
      make.push_back(i);
    }
    // The address outlives later insertions: an unordered_map may rehash but does not move its
    // elements.
    out[i] = &e.slot;
  }
  eachIndex(
      make.size(),
      [&](size_t k) {
        out[make[k]]->base = std::make_shared<const TaskBase>(taskBaseOf(*mails[make[k]]));
      },
      4);
  // Runs after the loop has marked the listed entries with this round. last_ may point at erased
  // entries until the next line replaces it with `at`, which holds only entries of this round.
  std::erase_if(byId_, [round](const auto& kv) { return kv.second.round != round; });
  last_ = std::move(at);
  return out;
}

const std::shared_ptr<const TaskRows>* TaskMemo::keptOrder(
    const std::vector<const TaskRow*>& rows) const {
  // Comparing row addresses is enough: kept_ shares ownership of these rows, so no new row can
  // take the address of one in keptRows_ while it is kept.
  return kept_ && rows == keptRows_ ? &kept_ : nullptr;
}

void TaskMemo::keepOrder(std::vector<const TaskRow*> rows, std::shared_ptr<const TaskRows> sorted) {
  keptRows_ = std::move(rows);
  kept_ = std::move(sorted);
}

const std::shared_ptr<const TaskRows>* TaskMemo::unchanged(
    const std::vector<const MailItem*>& mails, uint64_t gen, const Made& made,
    const Time& t) const {
  // A clock set back before the making also ends the span. `until` itself is outside it, because a
  // snooze is on only while its end is later than now.
  if (!kept_ || !made_ || t < made_->from || (made_->until && t >= *made_->until) ||
      !(made_->made == made) || !samePlaces(mails, gen))
    return nullptr;
  return &kept_;
}

void TaskMemo::keepMade(Made made, const Time& t, std::optional<Time> until) {
  made_ = KeptMade{std::move(made), t, until};
}

const Digest* TaskMemo::keptDigest(const TaskRows& list, uint64_t gen, int tz,
                                   const Time& t) const {
  // digest_ shares ownership of its list, so another list cannot turn up at the same address and
  // be taken for it.
  if (!digest_ || digest_->list.get() != &list || digest_->gen != gen || digest_->tz != tz ||
      t < digest_->from || t >= digest_->until)
    return nullptr;
  return &digest_->d;
}

void TaskMemo::keepDigest(const TaskRows& list, const Digest& d, uint64_t gen, int tz,
                          const Time& t, const Time& until) {
  // `list` comes as a plain reference, so only kept_ can give the shared ownership that
  // keptDigest's address test relies on; the digest of another list is dropped silently.
  if (kept_.get() == &list) digest_ = KeptDigest{kept_, gen, tz, t, until, d};
}

const TaskBase* TaskMemo::find(const MailItem& m) const {
  // Looks under the plain id only. A second mail with that id but other bytes fails the print test
  // and gets null, though it has an entry under a suffixed key.
  auto it = byId_.find(m.id);
  return it != byId_.end() && it->second.print == mailPrint(m) ? it->second.slot.base.get()
                                                               : nullptr;
}

bool TaskMemo::bulk(const MailItem& m) const {
  auto it = byId_.find(m.id);
  // The address test spares printing the mail again, which matters as digestOf may ask this for
  // many mails in one count.
  if (it != byId_.end() && it->second.round == round_ && it->second.seen == &m)
    return it->second.slot.base->bulk;
  const TaskBase* b = find(m);
  return b ? b->bulk : isBulk(m);
}

// Reuse has three levels: the whole list if nothing changed, single rows if only some mails'
// inputs did, and the order if the rows came out the same. A lapsed snooze ends the first level,
// but only that mail's row is made again.
std::shared_ptr<const TaskRows> keptTaskRows(App& a) {
  const PortCall* call = currentPort(a);
  const std::optional<Time> eta = currentETA(a);
  const int shipTz = tzLoc(a.profile.tz).offsetMin;
  const Time t = now();
  std::vector<const MailItem*> mails;
  mails.reserve(mailOf(a).cache.inbox.size() + mailOf(a).files.size());
  for (const auto* list : {&mailOf(a).cache.inbox, &mailOf(a).files})
    for (const MailItem& m : *list) mails.push_back(&m);
  // Prints of what a mail's port-call and priority readings depend on besides its own bytes.
  uint64_t relatedFor = 0;
  if (call) {
    relatedFor = printBytes(printBytes(1, call->agent), call->port);
    for (const Group& g : a.profile.groups) {
      for (std::string_view s : {std::string_view(g.id), std::string_view(g.kind),
                                 std::string_view(g.port)})
        relatedFor = printBytes(relatedFor, s);
      for (const std::string& e : g.emails) relatedFor = printBytes(relatedFor, e);
      // Closes the group, so that moving an address or a field across the border between two
      // groups changes the print.
      relatedFor = printBytes(relatedFor, "\n");
    }
    // Keeps the print off 0, which in a slot means not read yet and here means no port call.
    relatedFor |= 1;
  }
  // Different seeds tell an empty list of priority senders (3) from none at all (5).
  uint64_t priorityFor = a.profile.prioritySenders ? 3 : 5;
  if (a.profile.prioritySenders)
    for (const std::string& e : *a.profile.prioritySenders) priorityFor = printBytes(priorityFor, e);
  priorityFor |= 1;
  TaskMemo::Made made{.word = mailworkOf(a).tasks.gen(),
                      .shipTz = shipTz,
                      .eta = eta,
                      .call = call != nullptr,
                      .relatedFor = relatedFor,
                      .priorityFor = priorityFor};
  if (call) made.callId = call->id, made.callTz = call->tz;
  if (const auto* kept = mailworkOf(a).taskMemo.unchanged(mails, mailOf(a).mailGen, made, t))
    return *kept;
  // The list holds until the first snooze that is on now ends.
  std::optional<Time> until;
  // Takes the earliest end still ahead: at 08:00, with snoozes ending at 07:00, 09:00 and 14:00,
  // the list holds until 09:00. Without a running snooze it has no end in time.
  for (const auto& [key, st] : mailworkOf(a).tasks)
    if (st.state == "snoozed" && st.until > t && (!until || st.until < *until)) until = st.until;

  // Must come after the unchanged() test, which compares against the places of the last call;
  // slots() overwrites them.
  const std::vector<TaskMemo::Slot*> slots = mailworkOf(a).taskMemo.slots(mails, mailOf(a).mailGen);
  // Each mail's row is made again only when what it is applied to changed; the calls read the
  // state and write their own slot.
  eachIndex(
      mails.size(),
      [&](size_t i) {
        const MailItem& m = *mails[i];
        TaskMemo::Slot& slot = *slots[i];
        const TaskBase& b = *slot.base;
        if (b.bulk) return;
        if (call && slot.relatedFor != relatedFor) {
          slot.related = portRelated(a, m, call);
          slot.relatedFor = relatedFor;
        }
        if (slot.priorityFor != priorityFor) {
          slot.priority = isPriority(m.senderAddr, a.profile.prioritySenders);
          slot.priorityFor = priorityFor;
        }
        // slot.related may be left from a call that is no longer current, so it counts only while
        // there is one.
        const bool related = call && slot.related;
        // With the ship at +120 and a related call at +480, the row is read in zone 480 and
        // portZone is true; an unrelated mail stays at 120.
        TaskMemo::Applied in{
            .zone = related && call->tz != shipTz ? tzLoc(call->tz).offsetMin : shipTz,
            .eta = eta,
            .priority = slot.priority,
            .unread = m.unread,
            .important = m.importance >= 2,
            .noBody = m.noBody,
            .related = related,
            .portZone = related && call->tz != shipTz};
        // Set only for related mails, so a change of call id alone leaves the rows of the others
        // as they are.
        if (related) in.callId = call->id;
        // applyTaskState's reading of the user's word.
        if (auto st = mailworkOf(a).tasks.find(b.key); st != mailworkOf(a).tasks.end()) {
          // Must agree with applyTaskState, or a row could be kept with an old state. A snooze
          // that is over leaves 'o' and no end, which differs from the kept 's', so the row is
          // made again as open.
          if (st->second.state == "done") {
            in.state = 'd';
            in.answered = st->second.via;
          } else if (st->second.state == "snoozed" && st->second.until > t) {
            in.state = 's';
            in.until = st->second.until;
          }
        }
        // `made` is tested rather than `row`, since a null row is a valid result: the mail asks
        // for nothing and need not be read again.
        if (slot.made && slot.applied == in) return;
        slot.row = nullptr;
        slot.made = true;
        std::optional<Task> task = taskFrom(b, m, in.zone, eta, a.profile.prioritySenders);
        // Moved only after taskFrom has used in.zone, and stored before the return below, so that
        // a mail without a task is remembered too.
        slot.applied = std::move(in);
        if (!task) return;
        // What every screen and reminder shows of the mail.
        task->subject = listCut(task->subject);
        task->senderName = listCut(task->senderName);
        if (related) {
          task->portCall = call->id;
          task->portLT = call->tz != shipTz && task->ltUsed;
        }
        task->greet = b.greet;
        applyTaskState(*task, mailworkOf(a).tasks, t);
        // The text is written after applyTaskState, so it carries the state, and before the task
        // is moved into the row.
        std::string text = jsonText(Json(*task));
        slot.row = std::make_shared<const TaskRow>(TaskRow{std::move(*task), std::move(text)});
      },
      64);
  // The same rows as last time keep their order: it is read from them alone.
  std::vector<const TaskRow*> rows;
  rows.reserve(mails.size());
  for (const TaskMemo::Slot* slot : slots)
    if (slot->row) rows.push_back(slot->row.get());
  std::shared_ptr<const TaskRows> list;
  if (const auto* kept = mailworkOf(a).taskMemo.keptOrder(rows)) {
    list = *kept;
  } else {
    TaskRows out;
    out.reserve(rows.size());
    // Collected in mail order, the same as `rows`; the stable sort keeps that order among equal
    // tasks.
    for (const TaskMemo::Slot* slot : slots)
      if (slot->row) out.push_back(slot->row);
    sortTasks(out);
    list = std::make_shared<const TaskRows>(std::move(out));
    mailworkOf(a).taskMemo.keepOrder(std::move(rows), list);
  }
  // Needed on both paths: when the order was reused, the list still gets the new `made` and a span
  // that starts at t. It comes after keepOrder, as it describes kept_.
  mailworkOf(a).taskMemo.keepMade(std::move(made), t, until);
  return list;
}

// Copies the vector of pointers; the rows themselves stay shared with the memo.
TaskRows taskRows(App& a) { return *keptTaskRows(a); }

std::vector<Task> taskList(App& a) {
  std::vector<Task> out;
  for (const auto& row : *keptTaskRows(a)) out.push_back(row->task);
  return out;
}

namespace {

template <typename List>
Digest digestIn(App& a, const List& tasks, const Time& t, int tz) {
  return digestOf(t, tz, mailOf(a).cache.inbox, mailOf(a).files, tasks,
                  [&a](const MailItem& m) { return mailworkOf(a).taskMemo.bulk(m); });
}

// The first instant after `t` at which digestOf over `tasks` in zone `tz` may count otherwise:
// the next day's start (new today) or the first open task's due time that moves into the
// coming day (soon) or into the past (overdue).
Time digestHolds(const TaskRows& tasks, const Time& t, int tz) {
  Time until = t.in(tz).startOfDay().add(std::chrono::hours(24));
  const auto from = [&](const Time& edge) {
    // The extra microsecond follows digestOf's strict comparisons: a task due at 15:00 is not
    // overdue at 15:00 sharp but one microsecond later, and one due in exactly 24 hours is not yet
    // soon. An edge equal to t therefore still lies ahead.
    if (edge >= t && edge < until) until = edge.add(Micros(1));
  };
  for (const auto& row : tasks)
    if (const Task& task = row->task; task.state == "open" && task.due) {
      from(*task.due);
      from(task.due->add(-std::chrono::duration_cast<Micros>(std::chrono::hours(24))));
    }
  return until;
}

}  // namespace

Digest digest(App& a, const std::vector<Task>& tasks) {
  return digestIn(a, tasks, now(), tzLoc(a.profile.tz).offsetMin);
}

Digest digest(App& a, const TaskRows& tasks) {
  const Time t = now();
  const int tz = tzLoc(a.profile.tz).offsetMin;
  if (const Digest* kept = mailworkOf(a).taskMemo.keptDigest(tasks, mailOf(a).mailGen, tz, t))
    return *kept;
  const Digest d = digestIn(a, tasks, t, tz);
  // Takes effect only for the object keptTaskRows returned; for a copy from taskRows the digest is
  // counted anew at each call.
  mailworkOf(a).taskMemo.keepDigest(tasks, d, mailOf(a).mailGen, tz, t, digestHolds(tasks, t, tz));
  return d;
}

Micros snoozeLength(double hours) {
  // The clamp also keeps the cast in range: 8784 hours are about 3.2e13 microseconds. 1.5 hours
  // give 5.4e9, and negative hours give 0. NaN would pass through the clamp, so setTaskState turns
  // it away first.
  hours = std::clamp(hours, 0.0, kMaxSnoozeHours);
  return Micros(int64_t(hours * 3.6e9));
}

Status setTaskState(App& a, const TaskAction& r) {
  if (r.key.empty()) return fail("bad_request");
  if (!std::isfinite(r.hours)) return fail("bad_request", "hours is not a number");
  const Time t = now();
  if (r.action == "done") {
    // Replaces the whole entry, so via, the reply's fields and a snooze end from an earlier state
    // are gone.
    mailworkOf(a).tasks[r.key] = TaskState{.state = "done", .at = t};
  } else if (r.action == "snooze") {
    Time end = t.add(snoozeLength(r.hours));
    // A readable `until` takes the place of the end worked out from hours. If the end is not after
    // now, the task stays open.
    if (!r.until.empty())
      if (auto u = parseClock(r.until)) end = *u;
    mailworkOf(a).tasks[r.key] = TaskState{.state = "snoozed", .until = end, .at = t};
  } else {
    mailworkOf(a).tasks.erase(r.key);
  }
  // The word in memory is changed before the save, and the save's own Status is what the caller
  // gets.
  return a.save("tasks.json");
}

}  // namespace brinmar
