// The attachments workshop's routes: the working set, uploads, compression, the send plan
// and its drafts, the demo set.

#include "mailwork/server_att.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <tuple>

#include "bridge/eml_write.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/routes.h"
#include "core/store.h"
#include "core/tables.h"
#include "core/timesaved.h"
#include "mailwork/attach.h"
#include "mailwork/attdraft.h"
#include "mailwork/attsample.h"
#include "mailwork/attset.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/names.h"
#include "platform/text.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

struct IdReq {
  std::string id;
  bool undo = false;
};
BRINMAR_JSON(IdReq, id, undo)

// The values the plan is made for; the draft's typed text, when given, has its room kept.
struct PlanReq {
  int limitKB = 0;
  int kbps = 0;
  std::vector<std::string> to, cc;
  std::string subject, body;
};
BRINMAR_JSON(PlanReq, limitKB, kbps, to, cc, subject, body)

// Bytes of the headers and text a draft's officer typed: subject, recipients, body.
int64_t ownText(const std::vector<std::string>& to, const std::vector<std::string>& cc,
                std::string_view subject, std::string_view body) {
  // The subject of a numbered mail grows by its " (Part i/n)".
  int64_t n = int64_t(attDraftSubject(subject, 99999, 99999).size() + body.size());
  for (const auto* list : {&to, &cc})
    for (const std::string& r : *list) n += int64_t(r.size()) + 2;  // ", " between them
  return n;
}

// The file's last name, whichever slash the sender's system uses.
std::string baseName(std::string_view name) {
  const size_t cut = name.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// An upload's files, each written to its own folder as it arrives, so no file is held in
// memory. The first write failure ends the taking of files.
class AttUpload {
 public:
  explicit AttUpload(std::string attDir) : attDir_(std::move(attDir)) {}
  ~AttUpload() { abort(); }
  AttUpload(const AttUpload&) = delete;
  AttUpload& operator=(const AttUpload&) = delete;

  void begin(std::string_view fileName) {
    end();
    if (fileName.empty() || err) return;
    cur_ = AttFile{.id = newID()};
    const fs::path dir = fs::path(attDir_) / cur_.id / "orig";
    (void)makeDirs(dir.string(), 0755);  // a failure shows in the open below
    cur_.path = (dir / safeName(baseName(fileName))).string();
    fd_ = ::open(cur_.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return failed("create");
  }
  void data(std::string_view chunk) {
    while (fd_ >= 0 && !chunk.empty()) {
      const ssize_t n = ::write(fd_, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return failed("write");
      cur_.size += n;
      chunk.remove_prefix(size_t(n));
    }
  }
  void end() {
    if (fd_ < 0) return;
    const int rc = ::close(std::exchange(fd_, -1));
    if (rc != 0) return failed("close");
    cur_.name = fs::path(cur_.path).filename().string();
    cur_.kind = kindOf(cur_.path);
    done.push_back(std::move(cur_));
  }
  // Drops the file being written (the body broke off).
  void abort() {
    if (fd_ < 0) return;
    ::close(std::exchange(fd_, -1));
    drop(cur_.id);
  }
  // Drops every file of the upload.
  void discard() {
    abort();
    for (const AttFile& f : done) drop(f.id);
    done.clear();
  }

  std::vector<AttFile> done;  // finished files in upload order
  std::optional<BErr> err;    // the first write failure

 private:
  void failed(std::string_view what) {
    err = BErr{.code = "write_fail",
               .detail = fmt::format("{} {}: {}", what, fs::path(cur_.path).filename().string(),
                                     std::strerror(errno))};
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    drop(cur_.id);
  }
  void drop(const std::string& id) {
    std::error_code ec;
    fs::remove_all(fs::path(attDir_) / id, ec);
  }

  std::string attDir_;
  AttFile cur_;
  int fd_ = -1;
};

bool multipartBody(const httplib::Request& req) {
  return req.is_multipart_form_data() &&
         req.get_header_value("Content-Type").find("boundary=") != std::string::npos;
}

std::mutex planMu;  // one plan at a time: each cuts files into the set's parts folders

// What a plan depends on of each file of the set.
std::vector<std::tuple<std::string, int, std::string, int64_t>> planStamp(
    const std::vector<AttFile>& set) {
  std::vector<std::tuple<std::string, int, std::string, int64_t>> out;
  for (const AttFile& f : set) out.emplace_back(f.id, f.ver, f.sendPath(), f.sendSize());
  return out;
}

// Tries of a plan while its set keeps changing: only a set changed during every one of them
// (a watched file saved again and again) is given up.
constexpr int kPlanTries = 10;

// The plan of the set as it is: the set and the profile copied under a.mu, the files cut
// into parts without it, each mail keeping room for `text` bytes of typed text. A set changed
// meanwhile (a file edited, renamed, replaced or picked up while being cut) is planned again,
// cutting again only the files that changed; a set still changing after kPlanTries answers
// "item_gone". `take` runs under a.mu with the plan of the set as it is.
Status planSet(App& a, const PlanReq& in, int64_t text, const std::function<void(Plan&&)>& take) {
  std::lock_guard turn(planMu);
  PlanCuts cuts;
  for (int tries = 0; tries < kPlanTries; ++tries) {
    std::vector<AttFile> set;
    Profile p;
    std::string attDir;
    {
      std::lock_guard lock(a.mu);
      // The request's values hold in memory only; profile.json stays as it was.
      if (in.limitKB > 0) a.profile.limitKB = in.limitKB;
      if (in.kbps > 0) a.profile.linkKbps = in.kbps;
      set = mailworkOf(a).att;
      p = a.profile;
      attDir = mailworkOf(a).attDir;
    }
    auto plan = MakePlan(set, p.limitKB, p.linkKbps, attDir, p.tariffPerMB, text, &cuts);
    std::lock_guard lock(a.mu);
    // A file renamed or replaced meanwhile fails the cut ("read_fail"): the set is planned again.
    if (planStamp(mailworkOf(a).att) != planStamp(set) || a.profile.limitKB != p.limitKB ||
        a.profile.linkKbps != p.linkKbps || a.profile.tariffPerMB != p.tariffPerMB)
      continue;
    if (!plan) return std::unexpected(plan.error());
    take(std::move(*plan));
    return {};
  }
  return fail("item_gone", "the set changed meanwhile");
}

void replyState(RouteCtx& s, httplib::Response& res) {
  attSettle(s.a);
  Json reply;
  {
    std::lock_guard lock(s.a.mu);
    reply = attState(s.a);
  }
  jsonOut(res, reply);
}

// Reads the upload part by part into the set's folders. A body over the limit is refused
// whole and keeps nothing; one that breaks off keeps the files finished before the break.
void upload(RouteCtx& s, const httplib::Request& req, httplib::Response& res) {
  const httplib::ContentReader* body = postBody();
  if (!body || !multipartBody(req))
    return errOut(res, BErr{.code = "bad_request", .detail = "not a multipart form"});
  std::string attDir;
  {
    std::lock_guard lock(s.a.mu);
    attDir = mailworkOf(s.a).attDir;
  }
  AttUpload up(attDir);
  const size_t limit = attUploadLimit();
  size_t total = 0;
  bool tooLarge = false;
  const bool ok = (*body)(
      [&](const httplib::MultipartFormData& part) {
        if (!tooLarge) up.begin(part.filename);
        return true;
      },
      [&](const char* data, size_t n) {
        // Past the limit the rest is read and dropped, so the connection stays usable.
        total += n;
        if (total > limit && !tooLarge) {
          tooLarge = true;
          up.discard();
        }
        if (!tooLarge) up.data(std::string_view(data, n));
        return true;
      });
  if (tooLarge || res.status == 413) {
    up.discard();
    return errOut(res, BErr{.code = "too_large",
                            .detail = fmt::format("the files of one upload exceed {}",
                                                  humanSize(int64_t(limit)))});
  }
  if (ok) {
    up.end();
  } else {
    up.abort();
  }
  for (AttFile& f : up.done) attInitPages(f);
  Json reply;
  {
    std::lock_guard lock(s.a.mu);
    for (AttFile& f : up.done) mailworkOf(s.a).att.push_back(std::move(f));
    reply = attState(s.a);
  }
  if (up.err) return errOut(res, *up.err);
  if (!ok) return errOut(res, BErr{.code = "bad_request", .detail = "the upload broke off"});
  jsonOut(res, reply);
}

void draft(RouteCtx& s, const httplib::Request& req, httplib::Response& res) {
  AttDraftReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  Result<Plan> plan = fail("error");
  std::string account;
  if (auto st = planSet(s.a, PlanReq{}, ownText(in.to, in.cc, in.subject, in.body),
                        [&](Plan&& p) {
                          plan = std::move(p);
                          account = s.a.profile.account;
                        });
      !st)
    return errOut(res, attCoded(st.error()));
  if (plan->mails.empty()) return errOut(res, BErr{.code = "att_empty"});
  const std::shared_ptr<Bridge> bridge = getBridge(s.a);
  std::vector<DraftResult> results;
  for (const Draft& d : attDrafts(*plan, in, account)) {
    auto r = bridge->CreateDraft(d);
    if (!r) return errOut(res, attCoded(r.error()));
    results.push_back(std::move(*r));
  }
  {
    std::lock_guard lock(s.a.mu);
    const std::string kind = attStatKind(in.kind);
    const auto it = actionMinutes().find(kind);
    addStat(s.a, kind, plan->saved, it == actionMinutes().end() ? 0 : it->second);
  }
  jsonOut(res, Json{{"results", results}, {"mails", plan->mails.size()}});
}

}  // namespace

BErr attCoded(const BErr& e) {
  return e.code.empty() ? BErr{.code = "error", .detail = e.detail} : e;
}

void attDropCopy(const std::string& attDir, const AttFile& f) {
  std::error_code ec;
  fs::remove_all(fs::path(attDir) / f.id, ec);  // a folder left behind is harmless
}

void attachRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/att",
           [&s](const httplib::Request&, httplib::Response& res) { replyState(s, res); });

  // Uploads are read part by part straight to disk, never whole into memory.
  streamBody("/api/att/add");
  apiRoute("/api/att/add",
           [&s](const httplib::Request& req, httplib::Response& res) { upload(s, req, res); });

  apiRoute("/api/att/remove", [&s](const httplib::Request& req, httplib::Response& res) {
    IdReq in;
    (void)readJSON(req, in);  // unreadable: removes nothing
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      attRemove(s.a, in.id);
      reply = attState(s.a);
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/att/compress", [&s](const httplib::Request& req, httplib::Response& res) {
    IdReq in;
    (void)readJSON(req, in);  // unreadable: names no file
    if (auto st = attCompress(s.a, in.id, in.undo); !st) return errOut(res, attCoded(st.error()));
    replyState(s, res);
  });

  apiRoute("/api/att/plan", [&s](const httplib::Request& req, httplib::Response& res) {
    PlanReq in;
    (void)readJSON(req, in);  // unreadable: the profile's values
    Json reply;
    if (auto st = planSet(s.a, in, ownText(in.to, in.cc, in.subject, in.body),
                          [&](Plan&& plan) {
                            mailworkOf(s.a).plan = std::move(plan);
                            reply = attState(s.a);
                          });
        !st)
      return errOut(res, attCoded(st.error()));
    jsonOut(res, reply);
  });

  apiRoute("/api/att/draft",
           [&s](const httplib::Request& req, httplib::Response& res) { draft(s, req, res); });

  apiRoute("/api/att/demo", [&s](const httplib::Request& req, httplib::Response& res) {
    // Made and copied into the set's folders outside the lock: the photos take a while, and
    // are made only once per folder.
    auto paths = GenSamples(subDir("work") + "/samples");
    if (!paths) return errOut(res, attCoded(paths.error()));
    const bool photos = req.get_param_value("set") == "photos";
    std::string attDir;
    {
      std::lock_guard lock(s.a.mu);
      attDir = mailworkOf(s.a).attDir;
    }
    std::vector<AttFile> files;
    for (const std::string& p : *paths) {
      if (photos && !p.ends_with(".jpg")) continue;
      auto f = attCopyIn(attDir, p, fs::path(p).filename().string(), "");
      if (!f) {
        for (const AttFile& done : files) attDropCopy(attDir, done);
        return errOut(res, attCoded(f.error()));
      }
      files.push_back(std::move(*f));
    }
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      attClear(s.a);
      mailworkOf(s.a).plan.reset();
      for (AttFile& f : files) mailworkOf(s.a).att.push_back(std::move(f));
      reply = attState(s.a);
    }
    jsonOut(res, reply);
  });
}

}  // namespace brinmar
