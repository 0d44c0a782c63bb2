/*
 * Handles opening, answering, drafting and checking mail, and reading, detecting and changing the
 * profile. Handlers that need the bridge copy what they want out of the state under a.mu, call the
 * bridge without the lock, and take the lock again to record the outcome. Profile changes instead
 * hold the lock from reading the old values to saving the new ones. They pass through
 * saveUserProfile, which needs the former profile to undo a failed save.
 */
#include <chrono>
#include <cmath>
#include <filesystem>

#include "auto/autoset.h"
#include "bridge/eml_write.h"
#include "bridge/mail_state.h"
#include "bridge/scan.h"
#include "core/clock.h"
#include "core/precheck.h"
#include "core/store.h"
#include "core/tables.h"
#include "core/timesaved.h"
#include "desk/smartreply.h"
#include "mailwork/mailwork.h"
#include "mailwork/mailwork_state.h"
#include "platform/desktop.h"
#include "platform/text.h"
#include "safety/safety.h"
#include "shell/routes.h"
#include "shell/server.h"

namespace brinmar {
namespace {

using std::chrono::duration_cast;

// The body of the open and reply routes. A source of "file" selects an imported mail; other values
// go to the bridge by id and store. The taskKey counts only when the mail itself is not found.
struct MailRef {
  std::string id, store, source, text, taskKey;
};
BRINMAR_JSON(MailRef, id, store, source, text, taskKey)

struct DraftIn {
  Draft d;
  std::string kind;
};
void from_json(const Json& j, DraftIn& in) {
  // The draft's members and `kind` lie side by side in one object, so both reads take the same j.
  from_json(j, in.d);
  jread(j, "kind", in.kind);
}

struct CheckIn {
  std::vector<std::string> to, cc;
  std::string subject, body;
  int64_t bytes = 0;
  int files = 0;
  std::string kind, port;
};
BRINMAR_JSON(CheckIn, to, cc, subject, body, bytes, files, kind, port)

struct TZIn {
  // Empty tells a missing offset from 0, which is a valid zone.
  std::optional<double> tz;  // read as a number so that no size or fraction is cut away
};
BRINMAR_JSON(TZIn, tz)

double replyMinutes() {
  // Without a "reply" entry the answer is still counted, with no minutes saved.
  auto it = actionMinutes().find("reply");
  return it == actionMinutes().end() ? 0 : it->second;
}

// An error that is not a BErr of the bridge reaches the user as "error" with its text.
BErr bridgeErr(const BErr& e) {
  return e.code.empty() ? BErr{.code = "error", .detail = e.detail} : e;
}

// The posted profile over the stored one: members absent from the body keep their
// stored value; an explicit null clears a member (text "", number 0, false, empty list).
Result<Profile> postedProfile(const httplib::Request& req, const Profile& stored) {
  if (req.body.size() > kMaxJSONBody) return fail("bad_request", "body too large");
  std::string why;
  // An empty body is read as an empty object, so it changes no member but still goes on to be
  // saved.
  auto j = jsonParse(req.body.empty() ? std::string_view("{}") : std::string_view(req.body), &why);
  if (!j) return fail("bad_request", why);
  if (!j->is_object()) return fail("bad_request", "not a profile");
  const Json old = stored;
  Json body = std::move(*j);  // a copy would recurse once per nesting level
  for (auto& [k, v] : body.items()) {
    if (!v.is_null()) continue;
    // The stored profile supplies the type that decides the blank value: {"vessel":null} turns
    // into {"vessel":""} because the stored vessel is text. Unknown members and lists match no
    // branch and keep their null.
    const Json* was = jfind(old, k);
    if (!was) continue;
    if (was->is_string())
      v = "";
    else if (was->is_boolean())
      v = false;
    else if (was->is_number())
      v = 0;
    else if (was->is_object())
      v = Json::object();
  }
  // Decoding goes over a copy, so absent members keep their stored values and a body that fails
  // halfway leaves the stored profile untouched.
  Profile p = stored;
  try {
    from_json(body, p);
  } catch (const std::exception& e) {
    return fail("bad_request", e.what());
  }
  p.normalize();
  return p;
}

// Saves the profile the user changed from `old`, then the set-up record of what they typed. A
// failed save ("write_fail") puts both back, profile.json too when only the record failed.
// The caller holds a.mu.
Status saveUserProfile(App& a, const Profile& old) {
  // a.profile already holds the new values here, which is why callers must copy the old profile
  // before they assign.
  if (auto st = a.save("profile.json"); !st) {
    a.profile = old;
    return st;
  }
  if (auto st = autoUserSave(a, old); !st) {
    a.profile = old;
    (void)a.save("profile.json");  // logged; the file held the refused profile
    // The caller gets the record's error, whatever became of the save that put the file back.
    return st;
  }
  return {};
}

}  // namespace

void mailRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/open", [&s](const httplib::Request& req, httplib::Response& res) {
    MailRef r;
    (void)readJSON(req, r);
    if (r.source == "file") {
      std::string_view id = r.id;
      // The prefix is optional: "f:abc" and "abc" both lead to abc.eml or abc.msg.
      if (id.starts_with("f:")) id.remove_prefix(2);
      const std::filesystem::path dir = subDir("files");
      for (const char* ext : {".eml", ".msg"}) {
        // safeName makes a plain file name of the id, so an id such as "../files/abc" does not
        // work as a path.
        const std::string path = (dir / (safeName(id) + ext)).string();
        if (!std::filesystem::exists(path)) continue;
        if (auto st = openPath(path); !st) return errOut(res, st.error());
        return jsonOut(res, Json{{"ok", true}, {"path", path}});
      }
      return errOut(res, BErr{.code = "item_gone"});
    }
    if (auto st = getBridge(s.a)->Open(r.id, r.store); !st)
      return errOut(res, bridgeErr(st.error()));
    jsonOut(res, Json{{"ok", true}});
  });

  apiRoute("/api/reply", [&s](const httplib::Request& req, httplib::Response& res) {
    MailRef r;
    (void)readJSON(req, r);
    Result<DraftResult> dr;
    if (r.source == "file") {
      std::optional<MailItem> m;
      std::string self;
      {
        std::lock_guard lock(s.a.mu);
        // The mail is copied because findMail points into the state, which may change once the
        // lock is released for the bridge call.
        if (const MailItem* found = findMail(s.a, r.id)) m = *found;
        self = s.a.profile.account;
      }
      if (!m) return errOut(res, BErr{.code = "item_gone"});
      dr = getBridge(s.a)->CreateDraft(replyDraft(*m, r.text, self));
    } else {
      dr = getBridge(s.a)->ReplyAll(r.id, r.store, r.text);
    }
    if (!dr) return errOut(res, bridgeErr(dr.error()));
    Json reply = *dr;
    {
      // Recording waits until the draft exists, so a failed reply adds no statistic and marks no
      // task.
      std::lock_guard lock(s.a.mu);
      addStat(s.a, "reply", 0, replyMinutes());
      std::string key;
      // Looked up afresh, since the mail may have come or gone while the lock was free. If it is
      // not there, the posted task key is the second way to the task.
      if (findMail(s.a, r.id)) {
        key = markAnswered(s.a, r.id, "draft");
      } else if (!r.taskKey.empty()) {
        key = markTaskAnswered(s.a, r.taskKey, "draft", "", {});
      }
      if (!key.empty()) reply["task"] = key;
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/reply/smart", [&s](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.has_param("id") ? req.get_param_value("id") : "";
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      const MailItem* m = findMail(s.a, id);
      if (!m) return errOut(res, BErr{.code = "item_gone"});
      // The mail is handed over as a copy, not as a reference into the state that smartReply is
      // also given.
      reply = smartReply(s.a, MailItem(*m));
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/draft", [&s](const httplib::Request& req, httplib::Response& res) {
    DraftIn in;
    // Unlike the reply route, this one refuses a body that does not parse, before any draft is
    // made.
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    if (in.d.account.empty()) {
      std::lock_guard lock(s.a.mu);
      in.d.account = s.a.profile.account;
    }
    auto dr = getBridge(s.a)->CreateDraft(in.d);
    if (!dr) return errOut(res, bridgeErr(dr.error()));
    // Only drafts of kind "reply" are counted here, and no task is marked for them.
    if (in.kind == "reply") {
      std::lock_guard lock(s.a.mu);
      addStat(s.a, "reply", 0, replyMinutes());
    }
    jsonOut(res, *dr);
  });

  apiRoute("/api/precheck", [&s](const httplib::Request& req, httplib::Response& res) {
    CheckIn in;
    (void)readJSON(req, in);
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      reply = precheck(s.a, DraftCheck{.to = in.to,
                                       .cc = in.cc,
                                       .subject = in.subject,
                                       .body = in.body,
                                       .bytes = in.bytes,
                                       .files = in.files,
                                       .kind = in.kind,
                                       .port = in.port});
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/detect", [&s](const httplib::Request&, httplib::Response& res) {
    // The scan and the status call come before the lock because both can take long, and other
    // requests need the state meanwhile.
    scanWait(s.a, duration_cast<Micros>(std::chrono::minutes(30)),
             duration_cast<Micros>(std::chrono::minutes(10)), false);
    const MailStatus st = getBridge(s.a)->Status(false);
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      mailworkOf(s.a).detected = DetectProfile(mailOf(s.a).cache.inbox, mailOf(s.a).cache.sent,
                                               st.accounts ? *st.accounts : std::vector<Account>{});
      reply = *mailworkOf(s.a).detected;
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/profile", [&s](const httplib::Request& req, httplib::Response& res) {
    Json reply;
    {
      // Held from reading the stored profile to saving the new one, so of two posts at once the
      // second is laid over the first's result and does not wipe it.
      std::lock_guard lock(s.a.mu);
      if (req.method == "POST") {
        auto p = postedProfile(req, s.a.profile);
        if (!p) return errOut(res, p.error());
        const Profile old = s.a.profile;
        s.a.profile = std::move(*p);
        if (auto st = saveUserProfile(s.a, old); !st) return errOut(res, st.error());
        // Logged; a refused save is put back and the reply shows what the files hold.
        (void)autoApply(s.a);
      }
      // Read after autoApply, so the reply includes what that step changed.
      reply = s.a.profile;
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/profile/tz", [&s](const httplib::Request& req, httplib::Response& res) {
    TZIn in;
    (void)readJSON(req, in);
    // The offset is in minutes, from -720 (UTC-12) to 840 (UTC+14). A body that does not parse
    // leaves tz empty and is refused here too. The checks run on the double, before the cast:
    // 4294967356 cut to 32 bits would pass as 60, and 60.5 would lose its half.
    if (!in.tz || *in.tz < -720 || *in.tz > 840 || *in.tz != std::trunc(*in.tz))
      return errOut(res, BErr{.code = "bad_request", .detail = "tz"});
    const int tz = int(*in.tz);
    {
      std::lock_guard lock(s.a.mu);
      const Profile old = s.a.profile;
      s.a.profile.tz = tz;
      if (auto st = saveUserProfile(s.a, old); !st) return errOut(res, st.error());
      // Comes after the save, so a refused zone leaves the rest clock alone.
      restClockFromTZ(s.a, old.tz, tz);
    }
    jsonOut(res, Json{{"tz", tz}});
  });
}

}  // namespace brinmar
