#include "core/tasks.h"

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

void to_json(Json& j, const RemState& s) {
  j = Json::object();
  if (s.dismissed) j["dismissed"] = true;
  if (!s.snooze.isZero()) j["snooze"] = s.snooze;
  if (s.notified) j["notified"] = true;
}

void from_json(const Json& j, RemState& s) {
  jread(j, "dismissed", s.dismissed);
  jread(j, "snooze", s.snooze);
  jread(j, "notified", s.notified);
}

}  // namespace brinmar
