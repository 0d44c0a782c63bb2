// The mail health, attachment stripping, connection check and open-folder routes.

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "mailwork/mailwork_state.h"
#include "platform/desktop.h"
#include "shell/mail_health.h"
#include "shell/routes.h"
#include "shell/server.h"

namespace brinmar {
namespace {

// The bodies are objects: a list, number or text would act on empty members.
void needObject(const Json& j) {
  if (!j.is_object()) throw Json::type_error::create(302, "object expected", &j);
}

struct StripBody {
  std::string id, store, subject;
};
void from_json(const Json& j, StripBody& b) {
  needObject(j);
  jread(j, "id", b.id);
  jread(j, "store", b.store);
  jread(j, "subject", b.subject);
}

struct StepBody {
  std::string step;
};
void from_json(const Json& j, StepBody& b) {
  needObject(j);
  jread(j, "step", b.step);
}

struct FolderBody {
  std::string which;
};
void from_json(const Json& j, FolderBody& b) {
  needObject(j);
  jread(j, "which", b.which);
}

}  // namespace

void healthRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  // Bridge calls run without the state lock: the Outlook bridge may take minutes.
  apiRoute("/api/health", [&s](const httplib::Request&, httplib::Response& res) {
    const Result<Health> h = getBridge(s.a)->Health(6);
    LinkCost link;
    {
      std::lock_guard lock(s.a.mu);
      link = {s.a.profile.linkKbps, s.a.profile.limitKB, s.a.profile.tariffPerMB};
    }
    jsonOut(res, healthReply(h, link));
  });

  // Bodies that do not parse are refused rather than acted on with empty values.
  apiRoute("/api/health/strip", [&s](const httplib::Request& req, httplib::Response& res) {
    StripBody b;
    if (auto st = readJSON(req, b); !st) return errOut(res, st.error());
    const std::string dir = stripDir(outSub("Saved attachments"), now(), b.subject);
    auto files = getBridge(s.a)->StripAttachments(b.id, b.store, dir);
    if (!files) return errOut(res, files.error());
    jsonOut(res, Json{{"files", *files}, {"dir", dir}});
  });

  apiRoute("/api/diag/steps", [&s](const httplib::Request&, httplib::Response& res) {
    auto b = getBridge(s.a);
    jsonOut(res, Json{{"steps", b->DiagSteps()}, {"bridge", b->Name()}});
  });

  apiRoute("/api/diag/run", [&s](const httplib::Request& req, httplib::Response& res) {
    StepBody b;
    if (auto st = readJSON(req, b); !st) return errOut(res, st.error());
    jsonOut(res, getBridge(s.a)->Diag(b.step));
  });

  apiRoute("/api/openfolder", [&s](const httplib::Request& req, httplib::Response& res) {
    FolderBody b;
    if (auto st = readJSON(req, b); !st) return errOut(res, st.error());
    std::string att;
    {
      std::lock_guard lock(s.a.mu);
      att = mailworkOf(s.a).attDir;
    }
    const std::string path = folderFor(b.which, att, s.docs ? s.docs->RootDir() : "");
    if (auto st = openFolder(path); !st) return errOut(res, st.error());
    jsonOut(res, Json{{"path", path}});
  });
}

}  // namespace brinmar
