// The support routes: new requests from the support dialog and the welcome page, the list,
// retry, remove, the mail draft of a queued request, read marks and the details shown first.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/routes.h"
#include "core/sample_mode.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/names.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "update/server_update.h"
#include "update/support.h"
#include "update/support_diag.h"
#include "update/support_mask.h"

namespace fs = std::filesystem;

namespace brinmar {
namespace {

// Bounds the content bytes taken over all parts of one form. The finer limit, kSupMaxBytes, is
// checked in takeRequest, where the refusal can name the size.
constexpr size_t kFormCap = size_t(12) << 20;
// Counted in characters, not bytes. The "sup_long" refusal spells the number out again, so both
// change together.
constexpr size_t kTextMax = 8000;
// The "sup_many" refusal repeats this number as its detail.
constexpr size_t kFilesMax = 10;

// The body of the calls that name one request. A missing or non-string id stays empty.
struct IdReq {
  std::string id;
};
void from_json(const Json& j, IdReq& r) {
  if (const Json* v = jfind(j, "id"); v && v->is_string()) r.id = v->get<std::string>();
}

struct ReadReq {
  std::vector<std::string> ids;
  bool poll = false;
};
// Wrong types are skipped rather than refused: a number among the ids is left out, and a poll that
// is not a boolean stays false.
void from_json(const Json& j, ReadReq& r) {
  if (const Json* v = jfind(j, "ids"); v && v->is_array())
    for (const Json& e : *v)
      if (e.is_string()) r.ids.push_back(e.get<std::string>());
  if (const Json* v = jfind(j, "poll"); v && v->is_boolean()) r.poll = v->get<bool>();
}

// One file part of the form, held in a temporary file of the owner-only support folder.
struct FormFile {
  // `part` is the form field's name and `name` the file name as the browser sent it. `path` is
  // empty once moveIn has taken the file away.
  std::string part, name, path;
  int64_t size = 0;
};

// The form as read: text fields in memory, file parts in temporary files that go when it does.
struct Form {
  std::map<std::string, std::string> fields;
  std::vector<FormFile> files;
  // Runs on every way out of takeRequest, so a refused form leaves no temporary file behind.
  ~Form() {
    for (const FormFile& f : files)
      if (!f.path.empty()) (void)::unlink(f.path.c_str());  // moved ones are already gone
  }
};

// Reads the streamed multipart body: "sup_big" past 12 MiB or when it is not a form;
// "write_fail" when a temporary file cannot be made.
Status readForm(const httplib::Request& req, Form& form) {
  const httplib::ContentReader* body = postBody();
  if (!body || !req.is_multipart_form_data() ||
      req.get_header_value("Content-Type").find("boundary=") == std::string::npos)
    return fail("sup_big");
  const std::string tmpDir = subDir("support");
  // An open fd means a file part is being written and inField a text part. With neither, the data
  // is dropped.
  int fd = -1;
  std::string field;
  bool inField = false, tooLarge = false;
  std::optional<BErr> err;
  size_t total = 0;
  // The reader reports only where a part begins, so the previous part is closed by the next one's
  // start, and the last by the call after the read.
  const auto endPart = [&] {
    if (fd >= 0) ::close(fd);
    fd = -1;
    inField = false;
  };
  const bool ok = (*body)(
      [&](const httplib::MultipartFormData& p) {
        endPart();
        if (tooLarge || err) return true;
        if (!p.filename.empty()) {
          std::string tmpl = tmpDir + "/form-XXXXXX";
          // mkstemp creates the file for the owner only and writes the real name over the X's, so
          // tmpl is the path to keep.
          fd = ::mkstemp(tmpl.data());
          if (fd < 0) {
            err = BErr{.code = "write_fail", .detail = std::strerror(errno)};
            return true;
          }
          // Listed as soon as it exists, so ~Form removes it even if a later part fails.
          form.files.push_back({p.name, p.filename, tmpl, 0});
        } else {
          inField = true;
          field = p.name;
          // A repeated text field starts over, so the last one wins instead of being joined to the
          // first.
          form.fields[field].clear();
        }
        return true;
      },
      [&](const char* data, size_t n) {
        // Past the cap the rest is read and dropped, so the connection stays usable.
        total += n;
        // The count runs over all parts together: a 13 MiB file sets this once the total passes
        // 12,582,912 bytes, and nothing more is written.
        if (total > kFormCap) tooLarge = true;
        if (tooLarge || err) return true;
        if (fd >= 0) {
          // write may take fewer bytes than asked, so it goes on from where it stopped.
          for (size_t at = 0; at < n;) {
            const ssize_t w = ::write(fd, data + at, n - at);
            if (w < 0) {
              err = BErr{.code = "write_fail", .detail = std::strerror(errno)};
              return true;
            }
            at += size_t(w);
          }
          form.files.back().size += int64_t(n);
        } else if (inField) {
          form.fields[field].append(data, n);
        }
        return true;
      });
  endPart();
  // Size comes before a write failure, and both before a broken read, so the reply names the most
  // specific cause.
  if (tooLarge) return fail("sup_big");
  if (err) return std::unexpected(*err);
  if (!ok) return fail("sup_big");
  return {};
}

// A field that was not sent reads the same as an empty one.
std::string fieldOf(const Form& f, const std::string& name) {
  auto it = f.fields.find(name);
  return it == f.fields.end() ? std::string() : it->second;
}

// Some browser names carry a path: "C:\tmp\README" gives "README" and "sub/log.txt" gives
// "log.txt".
std::string baseName(std::string_view browserName) {
  std::string n(browserName);
  std::replace(n.begin(), n.end(), '\\', '/');
  const size_t slash = n.rfind('/');
  return slash == std::string::npos ? n : n.substr(slash + 1);
}

bool emailOK(std::string_view e) {
  static const Regex re(R"([^\s@<>,;"]+@[^\s@<>,;"]+\.[^\s@<>,;"]{2,})", Regex::kAsciiSpace);
  return re.full(e);
}

// The request's folder, owner-only, removed unless kept.
struct NewDir {
  std::string path;
  bool keep = false;
  ~NewDir() {
    if (keep || path.empty()) return;
    std::error_code ec;
    fs::remove_all(path, ec);  // a leftover would only hold this refused request
  }
};

// Moves a temporary file into the folder under `name`.
Status moveIn(FormFile& f, const std::string& to) {
  // A rename needs both paths on one file system; the temporary files are made inside the support
  // folder for that to hold.
  if (::rename(f.path.c_str(), to.c_str()) != 0)
    return fail("write_fail", fmt::format("{}: {}", fs::path(to).filename().string(),
                                          std::strerror(errno)));
  f.path.clear();
  return {};
}

// Everything that can be judged from the form alone is checked before the request's folder is
// made. After that, each early return lets NewDir and Form clean up, and the store is touched only
// once all the files are in place. A mail request then ends as a draft; a direct one is handed to
// supportStart.
Status takeRequest(RouteCtx& s, const httplib::Request& req, Json& reply) {
  Form form;
  if (auto st = readForm(req, form); !st) return st;
  SupportItem it;
  it.type = std::string(trimSpace(fieldOf(form, "type")));
  std::string text = fieldOf(form, "text");
  // Done before the count, so a line break costs one character of the 8000, not two.
  for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 1);
  it.text = std::string(trimSpace(text));
  it.email = std::string(trimSpace(fieldOf(form, "email")));
  it.page = supportMask(trimSpace(fieldOf(form, "page")));
  it.via = std::string(trimSpace(fieldOf(form, "via")));
  const std::string lang = fieldOf(form, "lang");
  it.lang = lang == "ru" || lang == "en" ? lang : curUILang();
  const std::string diagText = fieldOf(form, "diag");

  if (it.type != "problem" && it.type != "idea" && it.type != "question")
    return fail("bad_request", "type");
  if (it.text.empty()) return fail("sup_text");
  if (runeCount(it.text) > kTextMax) return fail("sup_long", "8000");
  if (!it.email.empty() && !emailOK(it.email)) return fail("sup_email");
  if (it.via != "direct" && it.via != "mail") return fail("bad_request", "via");
  // Each way needs its own target: an address for mail, a ready endpoint for direct.
  if (it.via == "mail" ? supportAddr().empty() : !supportDirectReady()) return fail("sup_unset");
  std::optional<Json> diag;
  if (!diagText.empty()) {
    auto d = supportCleanDiag(diagText);
    if (!d) return std::unexpected(d.error());
    diag = std::move(*d);
  }
  std::vector<FormFile*> shots, files;
  // Parts under other names are ignored, and their temporary files go with the form.
  for (FormFile& f : form.files) {
    if (f.part == "screenshot") shots.push_back(&f);
    if (f.part == "files") files.push_back(&f);
  }
  if (files.size() > kFilesMax) return fail("sup_many", "10");
  // Bytes this time, not characters. Every screenshot sent counts, even though only the first is
  // stored; the diagnostics do not.
  int64_t size = int64_t(it.text.size());
  for (const FormFile* f : shots) size += f->size;
  for (const FormFile* f : files) size += f->size;
  if (size > kSupMaxBytes) return fail("sup_big", humanSize(size));
  // The lowercased extension decides, so "big.PDF" passes, while a name without a listed extension
  // is refused.
  for (const FormFile* f : files) {
    const std::string ext = toLower(fileExt(f->name));
    const auto& exts = supExts();
    if (std::none_of(exts.begin(), exts.end(), [&](const auto& e) { return e.first == ext; }))
      return fail("sup_type", baseName(f->name));
  }
  // Sent requests and drafts do not count against the limit. Mail requests skip the check, since
  // they are stored as drafts.
  if (it.via == "direct") {
    std::lock_guard lock(supMu);
    const auto& items = supDB().items;
    if (size_t(std::count_if(items.begin(), items.end(), [](const SupportItem& x) {
          return x.state != "sent" && x.state != "draft";
        })) >= kSupKeep)
      return fail("sup_full", std::to_string(kSupKeep));
  }

  it.localId = newID();
  it.clientId = randomToken().substr(0, 32);
  it.created = now();
  NewDir dir{supDir(it.localId)};
  // mkdir also fails when the folder already exists, and then it belongs to another request.
  if (::mkdir(dir.path.c_str(), 0700) != 0) {
    const std::string why = std::strerror(errno);
    dir.path.clear();  // not ours to remove
    return fail("write_fail", why);
  }
  if (!shots.empty()) {
    FormFile& f = *shots.front();
    const std::string tmp = dir.path + "/screen.tmp";
    if (auto st = moveIn(f, tmp); !st) return st;
    // The first bytes decide the type, not the sent name: a GIF called screen.png ends in
    // "sup_shot", and dir takes the folder away again.
    const std::string head = readFile(tmp, 16).value_or("");
    std::string ext;
    if (head.starts_with(std::string_view("\x89PNG\r\n\x1A\n", 8))) ext = ".png";
    if (head.starts_with("\xFF\xD8\xFF")) ext = ".jpg";
    if (ext.empty()) return fail("sup_shot");
    it.shot = "Brinmar-screen" + ext;
    if (::rename(tmp.c_str(), (dir.path + "/" + it.shot).c_str()) != 0)
      return fail("write_fail", std::strerror(errno));
    it.bytes += f.size;
  }
  // Names the request uses itself, so an attachment cannot overwrite them. Compared in lower case,
  // "LOG.txt" and "log.txt" also count as the same.
  std::set<std::string> taken = {"diag.json", "brinmar-details.txt", toLower(it.shot)};
  for (FormFile* f : files) {
    const std::string base = safeName(baseName(f->name));
    const std::string ext(fileExt(base));
    const std::string stem = base.substr(0, base.size() - ext.size());
    std::string name = base;
    // A second "log.txt" becomes "log (2).txt", and an attached "diag.json" becomes "diag
    // (2).json".
    for (int n = 2; taken.contains(toLower(name)); n++) name = fmt::format("{} ({}){}", stem, n, ext);
    taken.insert(toLower(name));
    if (auto st = moveIn(*f, dir.path + "/" + name); !st) return st;
    it.files.push_back({name, name, f->size});
    it.bytes += f->size;
  }
  if (diag) {
    const std::string text = diag->dump(2);
    if (auto st = writeSync(dir.path + "/diag.json", text); !st) return st;
    it.diag = true;
    it.bytes += int64_t(text.size());
  }
  it.bytes += int64_t(it.text.size());

  std::optional<DraftResult> draft;
  // The draft is made before anything is stored, so a failure leaves no entry. `keep` stays false
  // here, so the folder goes on return either way.
  if (it.via == "mail") {
    auto d = supportDraft(s.a, it);
    if (!d) return std::unexpected(d.error());
    draft = *d;
    it.state = "draft";
    it.sentAt = now();
  } else {
    // A direct request needs its folder for the upload and for later retries.
    dir.keep = true;
  }
  Json item;
  {
    std::lock_guard lock(supMu);
    SupportDB& db = supDB();
    db.items.push_back(it);
    if (!it.email.empty()) db.lastEmail = it.email;
    supSave();
    item = supPub(it);
  }
  if (draft) {
    logf("support: draft to {} created ({})", supportAddr(), draft->mode);
    reply = {{"item", item}, {"draft", *draft}};
    return {};
  }
  (void)supportStart(it.localId, false);  // just stored: it is there
  // The upload may already have changed or ended the request, so it is looked up again. If it is
  // gone, the copy taken when it was stored is returned. supMu is not held across supportStart.
  std::lock_guard lock(supMu);
  const SupportItem* cur = supFind(it.localId);
  reply = {{"item", cur ? supPub(*cur) : item}};
  return {};
}

// The caller holds supMu. Unread never goes below zero for a request, even if `seen` exceeds its
// replies.
Json counts(const SupportDB& db) {
  int64_t unread = 0, pending = 0;
  for (const SupportItem& it : db.items) {
    unread += std::max<int64_t>(0, int64_t(it.replies.size()) - it.seen);
    if (it.state == "queued" || it.state == "sending") pending++;
  }
  return {{"unread", unread}, {"pending", pending}};
}

// The light form carries only the counts and the address. s.a.mu is released before supMu is
// taken, so the two are never held together.
Json listReply(RouteCtx& s, bool light) {
  int limitKB = 0;
  if (!light) {
    std::lock_guard lock(s.a.mu);
    limitKB = s.a.profile.limitKB;
  }
  std::lock_guard lock(supMu);
  const SupportDB& db = supDB();
  Json j = counts(db);
  j["count"] = db.items.size();
  j["addr"] = supportAddr();
  if (light) return j;
  Json items = Json::array();
  for (const SupportItem& it : db.items) items.push_back(supPub(it));
  j["items"] = std::move(items);
  j["email"] = db.lastEmail;
  j["target"] = supportTargetHost();
  j["limitKB"] = limitKB;
  j["direct"] = supportDirectReady();
  j["demo"] = mockMode();  // the target is a trial's, never the maker's
  Json exts = Json::array();
  for (const auto& e : supExts()) exts.push_back(e.first);
  j["exts"] = std::move(exts);
  return j;
}

// The draft is made from a copy with supMu released, so the request must be found and checked
// again before it is changed.
void viaMail(RouteCtx& s, const httplib::Request& req, httplib::Response& res) {
  IdReq in;
  (void)readJSON(req, in);  // unreadable: names no request
  SupportItem copy;
  {
    std::lock_guard lock(supMu);
    const SupportItem* it = supFind(in.id);
    if (!it || (it->state != "queued" && it->state != "failed"))
      return errOut(res, BErr{.code = "item_gone"});
    copy = *it;
  }
  auto d = supportDraft(s.a, copy);
  if (!d) return errOut(res, d.error());
  std::lock_guard lock(supMu);
  SupportItem* it = supFind(in.id);
  // Removed or started uploading meanwhile: the draft already exists, so it is still reported, but
  // the stored request is left alone.
  if (!it || it->state == "sending") return jsonOut(res, Json{{"draft", *d}});
  it->sentAt = now();
  it->via = "mail";
  it->state = "draft";
  std::error_code ec;
  fs::remove_all(supDir(it->localId), ec);  // a leftover folder is harmless
  const Json item = supPub(*it);
  supSave();
  logf("support: draft to {} created ({})", supportAddr(), d->mode);
  jsonOut(res, Json{{"item", item}, {"draft", *d}});
}

}  // namespace

void supportRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/support/diag", [&s](const httplib::Request& req, httplib::Response& res) {
    jsonOut(res, supportDiag(s, trimSpace(req.get_param_value("page"))));
  });

  apiRoute("/api/support/list", [&s](const httplib::Request& req, httplib::Response& res) {
    jsonOut(res, listReply(s, !req.get_param_value("light").empty()));
  });

  apiRoute("/api/support/item", [](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(supMu);
    const SupportItem* it = supFind(req.get_param_value("id"));
    if (!it) return errOut(res, BErr{.code = "item_gone"});
    jsonOut(res, supPub(*it));
  });

  // The form is read part by part, its files into temporary files, never whole into memory.
  streamBody("/api/support/send");
  apiRoute("/api/support/send", [&s](const httplib::Request& req, httplib::Response& res) {
    Json reply;
    if (auto st = takeRequest(s, req, reply); !st) return errOut(res, st.error());
    jsonOut(res, reply);
  });

  apiRoute("/api/support/viamail", [&s](const httplib::Request& req, httplib::Response& res) {
    viaMail(s, req, res);
  });

  apiRoute("/api/support/retry", [](const httplib::Request& req, httplib::Response& res) {
    IdReq in;
    (void)readJSON(req, in);  // unreadable: names no request
    // Called before supMu is taken here. A request already sent stays as it is and is simply
    // returned.
    if (auto st = supportStart(in.id, false); !st) return errOut(res, st.error());
    std::lock_guard lock(supMu);
    const SupportItem* it = supFind(in.id);
    if (!it) return errOut(res, BErr{.code = "item_gone"});
    jsonOut(res, supPub(*it));
  });

  apiRoute("/api/support/remove", [](const httplib::Request& req, httplib::Response& res) {
    IdReq in;
    (void)readJSON(req, in);  // unreadable: names no request
    std::lock_guard lock(supMu);
    auto& items = supDB().items;
    // A request being uploaded counts as not found, so its folder is not deleted under the upload.
    auto it = std::find_if(items.begin(), items.end(), [&](const SupportItem& x) {
      return x.localId == in.id && x.state != "sending";
    });
    if (it == items.end()) return errOut(res, BErr{.code = "item_gone"});
    std::error_code ec;
    // Before the erase, which would leave `it` invalid.
    fs::remove_all(supDir(it->localId), ec);  // a leftover folder is harmless
    items.erase(it);
    supSave();
    jsonOut(res, Json{{"ok", true}});
  });

  apiRoute("/api/support/read", [](const httplib::Request& req, httplib::Response& res) {
    ReadReq in;
    (void)readJSON(req, in);  // unreadable: marks nothing
    Json reply;
    {
      std::lock_guard lock(supMu);
      bool changed = false;
      for (const std::string& id : in.ids) {
        SupportItem* it = supFind(id);
        // Marks that change nothing are skipped, so repeated calls do not rewrite the store.
        if (!it || it->seen == int(it->replies.size())) continue;
        it->seen = int(it->replies.size());
        changed = true;
      }
      if (changed) supSave();
      reply = counts(supDB());
    }
    // After the lock is released, so the woken loop does not have to wait for it.
    if (in.poll) supportWake();
    jsonOut(res, reply);
  });
}

}  // namespace brinmar
