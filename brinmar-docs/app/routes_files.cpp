// Uploads, the document list, saving, drafts, the folder opener and the mailbox routes.

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "app/edits.h"
#include "app/gate.h"
#include "app/intake.h"
#include "app/mount_env.h"
#include "app/ops.h"
#include "app/seams.h"
#include "app/server.h"
#include "fill/learn.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

// At most this much of one uploaded or taken file is analysed; a larger one is reported.
constexpr size_t kPartLimit = 128u << 20;

// The body of both save and draft: the documents to work on, in the order the page wants them.
struct IdsReq {
  std::vector<std::string> ids;
};
BRINMAR_JSON(IdsReq, ids)

struct FolderReq {
  // Which names a known folder and wins over path; path counts when which is empty or not one of
  // the known names.
  std::string path;
  std::string which;
};
BRINMAR_JSON(FolderReq, path, which)

struct TakeReq {
  // id and store say which message to take from and names which attachments. The rest describes
  // the message and is copied into the MailRef that the new documents keep.
  std::string id, store;
  std::vector<std::string> names;
  std::string subject, from, fromName, to, cc;
};
BRINMAR_JSON(TakeReq, id, store, names, subject, from, fromName, to, cc)

std::string baseName(std::string_view name) {
  // Both separators are cut at, so "C:\forms\a.docx" and "forms/a.docx" give "a.docx". A name that
  // ends in a separator gives an empty string.
  const size_t slash = name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// What the intakes of one request made and could not take, as the pages list them.
struct Taken {
  // One file may add several ids, and also errors beside them, so ids and errors need not add up
  // to the number of files.
  std::vector<std::string> ids;
  brinmar::Json errors = brinmar::Json::array();

  void error(std::string_view name, const BErr& e) {
    errors.push_back({{"name", name}, {"error", e.text()}, {"code", e.code}});
  }
  // One file through intake (which takes the module lock itself).
  void take(App& a, std::string_view name, std::string_view data, const MailRef* mail,
            std::string_view batch) {
    auto got = intake(a, name, data, mail, batch);
    // A refusal of the whole file is listed under the name it came with; the errors in the loop
    // below are listed under the name intake gave them.
    if (!got) return error(name, got.error());
    ids.insert(ids.end(), got->ids.begin(), got->ids.end());
    for (const IntakeErr& e : got->errors) error(e.name, e.err);
  }
  // The file at path, at most kPartLimit of it; a larger one is reported, never cut.
  void takeFile(App& a, const std::string& path, std::string_view name, const MailRef* mail,
                std::string_view batch) {
    std::error_code ec;
    // The size is asked for before reading, so a file over the limit costs no memory. Exactly 128
    // MiB still passes.
    const auto size = fs::file_size(path, ec);
    if (ec) return error(name, BErr{"read_fail", ec.message()});
    if (size > kPartLimit)
      return error(name, BErr{"too_big", fmt::format("more than {} MiB", kPartLimit >> 20)});
    auto bytes = brinmar::readFile(path, kPartLimit);
    if (!bytes) return error(name, bytes.error());
    take(a, name, *bytes, mail, batch);
  }
  // Takes the module lock itself to build the summaries. A document deleted since its intake is
  // left out of docs without an error.
  brinmar::Json reply(App& a, const std::string& batch) {
    brinmar::Json docs = brinmar::Json::array();
    {
      std::lock_guard lock(a.mu);
      for (const std::string& id : ids)
        if (auto it = a.docs.find(id); it != a.docs.end()) docs.push_back(docSum(it->second));
    }
    return brinmar::Json{{"batch", batch}, {"docs", docs}, {"errors", errors}};
  }
};

bool multipart(const httplib::Request& req) {
  // A multipart type without a boundary cannot be split into parts, so it is refused before
  // anything is read.
  return req.is_multipart_form_data() &&
         req.get_header_value("Content-Type").find("boundary=") != std::string::npos;
}

// /api/upload: the parts are streamed to a temporary folder, then each file goes through
// intake without the module lock.
void upload(server& s, const httplib::Request& req, httplib::Response& res) {
  // The reader exists only for a path registered with streamBody, so this handler depends on that
  // call in fileRoutes.
  const httplib::ContentReader* body = postBody();
  if (!body || !multipart(req)) return errOut(res, BErr{"bad_request", "not a multipart form"});
  TempDir tmp("bkx-up-");
  if (tmp.path().empty()) return errOut(res, BErr{"write_fail", "temporary folder"});
  std::optional<StreamedForm> form = streamForm(*body, tmp.path(), "batch", 4096, kPartLimit);
  if (!form) return errOut(res, BErr{"bad_request", "the upload could not be read"});
  // A batch sent by the page lets several uploads share one; a blank one is replaced by a name
  // from clockBatch.
  std::string batch(brinmar::trimSpace(form->field));
  if (batch.empty()) batch = clockBatch();
  Taken got;
  for (const FormFile& p : form->files) {
    // Names that start with "~$" are the small lock files Office puts beside an open document;
    // they are passed over without an error.
    if (p.name.empty() || p.name.starts_with("~$")) continue;
    if (p.bad) {
      // Our own copy failed (a full disk): the file was not taken, and says so.
      got.error(p.name, BErr{"write_fail", "temporary copy"});
      continue;
    }
    // The copy on disk was cut off at the limit, so its size there could look acceptable; p.size
    // is the count of all bytes received.
    if (p.size > kPartLimit) {
      got.error(p.name, BErr{"too_big", fmt::format("more than {} MiB", kPartLimit >> 20)});
      continue;
    }
    got.takeFile(s.a, p.path, p.name, nullptr, batch);
    std::error_code ec;
    // Removed right after its intake, so that a large upload does not keep every finished copy on
    // disk until the end.
    fs::remove(p.path, ec);
  }
  jsonOut(res, got.reply(s.a, batch));
}

void docsList(server& s, const httplib::Request& req, httplib::Response& res) {
  // A missing or empty batch lists all documents.
  const std::string batch = req.has_param("batch") ? req.get_param_value("batch") : "";
  brinmar::Json out = brinmar::Json::array();
  {
    std::lock_guard lock(s.a.mu);
    for (const Doc* d : docList(s.a))
      if (batch.empty() || d->batch == batch) out.push_back(docSum(*d));
  }
  jsonOut(res, out);
}

void save(server& s, const httplib::Request& req, httplib::Response& res) {
  IdsReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  // The forms are written and converted without the lock.
  const std::vector<SaveResult> results = saveFilledUnlocked(s.a, in.ids);
  std::string folder;
  for (const SaveResult& r : results)
    if (!r.path.empty()) folder = fs::path(r.path).parent_path().string();
  brinmar::Json out;
  {
    std::lock_guard lock(s.a.mu);
    // The counts are read after saving and under the lock, since the saving may have changed what
    // was learned.
    out = brinmar::Json{
        {"results", results}, {"folder", folder}, {"learned", learnCounts(s.a.learn)}};
  }
  jsonOut(res, out);
}

// The mail application's data folder as the module knows it.
std::string mailDataDir(const App& a) {
  return !mountEnv().mailDirOverride.empty() ? mountEnv().mailDirOverride : a.set.mailDir;
}

void openFolderRoute(server& s, const httplib::Request& req, httplib::Response& res) {
  FolderReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  std::string base, mail;
  {
    // The settings are copied under the lock; the folder itself is opened without it.
    std::lock_guard lock(s.a.mu);
    base = outBase(s.a);
    mail = mailDataDir(s.a);
  }
  const std::string root = rootDir();
  const std::string filled = (fs::path(root) / "Filled").string();
  std::string dir;
  if (in.which == "filled" || (in.which.empty() && in.path.empty())) {
    (void)brinmar::makeDirs(filled, 0755);  // a folder that cannot be made fails to open
    dir = filled;
  } else if (in.which == "mail") {
    dir = mail;
  } else if (in.which == "root") {
    dir = root;
  } else {
    // Normalised before the checks, so that "Filled/../x" is judged by where it leads. The
    // trailing slash goes too, except when the path is "/" alone.
    dir = fs::path(in.path).lexically_normal().string();
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const std::string cleanMail =
        mail.empty() ? std::string() : fs::path(mail).lexically_normal().string();
    // A path from the page must be absolute and lie inside the module's root or the output folder.
    // The mail folder matches only as itself, without regard to case, and not the folders below
    // it.
    if (!(fs::path(dir).is_absolute() &&
          (insideDir(dir, root) || insideDir(dir, base) ||
           (!cleanMail.empty() && brinmar::equalFold(dir, cleanMail)))))
      return errOut(res, BErr{"forbidden", "path"});
  }
  if (auto st = openFolder(dir); !st)
    return errOut(
        res, BErr{"open_fail", st.error().detail.empty() ? st.error().code : st.error().detail});
  jsonOut(res, brinmar::Json{{"ok", true}, {"path", dir}});
}

// Works in four stages: copy what is needed to see which files are out of date, save those, open a
// reply or a new draft, then record it. The lock is held only for the short steps in between, so
// documents are looked up by id again each time and may have gone meanwhile.
void draft(server& s, const httplib::Request& req, httplib::Response& res) {
  IdsReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  std::vector<std::string> attach, names, used, to;
  std::optional<MailRef> target;
  std::string text, subject;
  // A saved file is sent as it is only when nothing changed since it was written; the others
  // are saved first, without the lock. Whether the fill changed is worked out on a copy of it,
  // without the lock.
  struct Check {
    // known tells a document that exists from an id that does not; without it an unknown id would
    // look like one that was never saved.
    bool known = false, onDisk = false;
    std::vector<Field> fields;
    std::vector<Table> tables;
    std::string dateFmt, savedSig;
  };
  std::vector<Check> checks(in.ids.size());
  {
    std::lock_guard lock(s.a.mu);
    for (size_t i = 0; i < in.ids.size(); ++i) {
      auto it = s.a.docs.find(in.ids[i]);
      if (it == s.a.docs.end()) continue;
      const Doc& d = it->second;
      Check& c = checks[i];
      c.known = true;
      std::error_code ec;
      // The path, the file and the signature must all be there; if one is missing, the document is
      // saved again and no copy of its fields is needed.
      c.onDisk = !d.saved.empty() && fs::is_regular_file(d.saved, ec) && !d.savedSig.empty();
      if (!c.onDisk) continue;
      c.fields = d.fields;
      c.tables = d.tables;
      c.dateFmt = d.dateFmt;
      c.savedSig = d.savedSig;
    }
  }
  std::vector<std::string> stale;
  for (size_t i = 0; i < in.ids.size(); ++i) {
    const Check& c = checks[i];
    // The signature covers fields, tables and date format, so a change in any of them since the
    // last save makes the file stale.
    if (c.known && (!c.onDisk || fillSig(c.fields, c.tables, c.dateFmt) != c.savedSig))
      stale.push_back(in.ids[i]);
  }
  checks.clear();
  std::set<std::string> failed;
  for (const SaveResult& r : saveFilledUnlocked(s.a, stale))
    if (!r.err.empty()) failed.insert(r.id);
  {
    std::lock_guard lock(s.a.mu);
    for (const std::string& id : in.ids) {
      auto it = s.a.docs.find(id);
      // A document whose save failed may still have an older file; leaving it out keeps outdated
      // values from being attached.
      if (it == s.a.docs.end() || failed.contains(id)) continue;
      Doc& d = it->second;
      if (d.saved.empty()) continue;
      attach.push_back(d.saved);
      names.push_back(fs::path(d.saved).filename().string());
      used.push_back(d.id);
      // The first attached document that came from a message decides which message is answered,
      // even when others came from elsewhere.
      if (!target && d.mail && !d.mail->id.empty()) target = d.mail;
    }
    text = draftText(s.a, names);
    subject = draftSubject(s.a);
    to = agentAddrs(s.a);
  }
  if (attach.empty()) return errOut(res, BErr{"nothing_saved"});
  if (!s.a.bridge) return errOut(res, BErr{"no_outlook"});
  Bridge& bridge = *s.a.bridge;
  std::optional<DraftResult> result;
  bool reply = false;
  if (target) {
    auto r = bridge.ReplyAll(target->id, target->store, text, attach);
    if (r) {
      result = *r;
      reply = true;
    } else if (r.error().code == "com_timeout") {
      // The reply may still open in Outlook: a second mail now would be a duplicate.
      return errOut(res, r.error());
    } else {
      logf("reply all failed ({}) — new draft", r.error().text());
      // With no agent address known, the new draft goes to whoever sent the message that could not
      // be answered.
      if (!target->from.empty() && to.empty()) to = {target->from};
    }
  }
  if (!result) {
    auto r =
        bridge.CreateDraft(Draft{.to = to, .subject = subject, .body = text, .attach = attach});
    if (!r) return errOut(res, r.error());
    result = *r;
  }
  std::vector<LateSave> late;  // the records, written after the lock
  {
    std::lock_guard lock(s.a.mu);
    std::string joined;
    // The recipients are joined with ", " for the audit entry; an empty list leaves its value
    // empty.
    for (const std::string& x : to) joined += (joined.empty() ? "" : ", ") + x;
    for (const std::string& id : used) {
      auto it = s.a.docs.find(id);
      if (it == s.a.docs.end()) continue;
      it->second.audit.push_back(Audit{.at = now(), .action = "draft", .value = joined});
      late.push_back(lateSaveDoc(s.a, it->second));
    }
  }
  for (LateSave& l : late) (void)l.run();  // each logs its failure
  jsonOut(res, brinmar::Json{{"result", *result}, {"to", to}, {"files", names}, {"reply", reply}});
}

// Expects addrs and domains in lower case, as outlookList prepares them. The domain is what
// follows the last @ and must match whole, so a subdomain does not count.
bool isAgent(std::string_view addr, const std::set<std::string>& addrs,
             const std::set<std::string>& domains) {
  const std::string low = brinmar::toLower(brinmar::trimSpace(addr));
  if (low.empty()) return false;
  if (addrs.contains(low)) return true;
  const size_t at = low.rfind('@');
  return at != std::string::npos && domains.contains(low.substr(at + 1));
}

void outlookList(server& s, httplib::Response& res) {
  if (!s.a.bridge) return errOut(res, BErr{"no_outlook"});
  // The mailbox is asked before the lock is taken, so a slow answer does not hold up the other
  // routes.
  auto items = s.a.bridge->RecentForms(21, 400);
  if (!items) return errOut(res, items.error());
  std::set<std::string> addrs, domains, taken;
  {
    std::lock_guard lock(s.a.mu);
    for (const std::string& x : agentAddrs(s.a)) addrs.insert(brinmar::toLower(x));
    for (const std::string& x : agentDomains(s.a)) domains.insert(brinmar::toLower(x));
    // Ids of messages that some document already came from, so that the page can mark them as
    // taken.
    for (const auto& [id, d] : s.a.docs)
      if (d.mail) taken.insert(d.mail->id);
  }
  for (MailItem& m : *items) {
    m.agent = isAgent(m.senderAddr, addrs, domains);
    m.taken = taken.contains(m.id);
  }
  std::stable_sort(items->begin(), items->end(), [](const MailItem& x, const MailItem& y) {
    // Senders known as agents come first, then the newest. This is a strict order, which the sort
    // requires, and ties keep the order the bridge gave.
    if (x.agent != y.agent) return x.agent;
    return x.received > y.received;
  });
  jsonOut(res, brinmar::Json{{"items", *items}, {"status", s.a.bridge->status(false)}});
}

void outlookTake(server& s, const httplib::Request& req, httplib::Response& res) {
  TakeReq in;
  if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
  if (!s.a.bridge) return errOut(res, BErr{"no_outlook"});
  // Must live until the loop below has read the saved attachments out of it.
  TempDir tmp("bkx-att-");
  if (tmp.path().empty()) return errOut(res, BErr{"write_fail", "temporary folder"});
  auto paths = s.a.bridge->SaveAttachments(in.id, in.store, in.names, tmp.path());
  if (!paths) return errOut(res, paths.error());
  // Every file taken here carries the same message reference, which is what later lets draft
  // answer that message.
  const MailRef mail{.id = in.id,
                     .store = in.store,
                     .from = in.from,
                     .fromName = in.fromName,
                     .subject = in.subject,
                     .to = in.to,
                     .cc = in.cc};
  const std::string batch = clockBatch();
  Taken got;
  for (const std::string& p : *paths) got.takeFile(s.a, p, baseName(p), &mail, batch);
  jsonOut(res, got.reply(s.a, batch));
}

}  // namespace

// The handlers keep a reference to the server, so it must outlive them. streamBody is given the
// path with the base in front, whereas api gets it without.
void fileRoutes(server& s) {
  // Uploads are read part by part to disk, never whole into memory.
  brinmar::streamBody(s.base + "api/upload");
  s.api("/api/upload",
        [&s](const httplib::Request& req, httplib::Response& res) { upload(s, req, res); });
  s.api("/api/docs",
        [&s](const httplib::Request& req, httplib::Response& res) { docsList(s, req, res); });
  s.api("/api/save",
        [&s](const httplib::Request& req, httplib::Response& res) { save(s, req, res); });
  s.api("/api/openfolder", [&s](const httplib::Request& req, httplib::Response& res) {
    openFolderRoute(s, req, res);
  });
  s.api("/api/draft",
        [&s](const httplib::Request& req, httplib::Response& res) { draft(s, req, res); });
  s.api("/api/outlook/list",
        [&s](const httplib::Request&, httplib::Response& res) { outlookList(s, res); });
  s.api("/api/outlook/take",
        [&s](const httplib::Request& req, httplib::Response& res) { outlookTake(s, req, res); });
  // The sample mailbox's records; they touch no module state.
  s.api("/api/mock/records", [&s](const httplib::Request&, httplib::Response& res) {
    // Outside mock mode the records are refused; in mock mode without a bridge the list is empty.
    if (!mountEnv().mockMode) return errOut(res, BErr{"forbidden"});
    jsonOut(res, s.a.bridge ? s.a.bridge->Records() : std::vector<MockRecord>{});
  });
}

// Collects one small text field and writes the parts named "files" to dir; other parts are read
// and dropped. If the reader fails, nothing is returned, and files already written stay in dir for
// the caller to deal with.
std::optional<StreamedForm> streamForm(const httplib::ContentReader& body, const std::string& dir,
                                       std::string_view field, size_t fieldCap, size_t limit) {
  StreamedForm form;
  bool inField = false;
  std::ofstream out;
  // Ends the current file, if one is open. Buffered bytes may fail to reach the disk only on
  // closing, so the stream is checked after that. A file is open only once its entry was added, so
  // back() is valid.
  auto close = [&] {
    if (!out.is_open()) return;
    out.close();
    if (!out) form.files.back().bad = true;
  };
  const bool ok = body(
      [&](const httplib::MultipartFormData& head) {
        // A new header is the only sign that the previous part has ended, so its file is closed
        // before anything else is set.
        close();
        inField = head.name == field && head.filename.empty();
        if (head.name != "files" || head.filename.empty()) return true;
        // The copy is named by its index, dir/0, dir/1 and so on, so two uploads with the same
        // name do not collide and the sender's name never becomes a path.
        form.files.push_back({baseName(head.filename), fmt::format("{}/{}", dir, form.files.size())});
        out.open(form.files.back().path, std::ios::binary);
        // Noted here because close() returns early for a stream that never opened and would miss
        // the failure.
        if (!out) form.files.back().bad = true;
        return true;
      },
      [&](const char* data, size_t n) {
        if (inField) {
          // Only the room left is filled: with 4000 of 4096 bytes held, a piece of 200 adds 96,
          // and the rest is dropped without an error.
          if (form.field.size() < fieldCap)
            form.field.append(data, std::min(n, fieldCap - form.field.size()));
          return true;
        }
        if (form.files.empty() || !out.is_open()) return true;
        FormFile& f = form.files.back();
        f.size += n;
        // Counting goes on after writing has stopped, so the caller can tell an oversized file
        // from one that fits.
        if (f.size <= limit) out.write(data, std::streamsize(n));
        return true;
      });
  // The last part has no header after it, so its file is closed here.
  close();
  if (!ok) return std::nullopt;
  return form;
}

}  // namespace brinmar::docs
