// The settings export and import, and the mail files dropped on the inbox.

#include <fmt/format.h>

#include "bridge/mail_files.h"
#include "core/exchange.h"
#include "core/state.h"
#include "core/store.h"
#include "shell/routes.h"
#include "shell/server.h"

namespace brinmar {
namespace {

// Body of a POST to /api/inbox/files. An empty remove stands for "remove nothing", which is also
// what a GET or an unreadable body leaves here.
struct FilesPost {
  std::string remove;
};
BRINMAR_JSON(FilesPost, remove)

bool hasBoundary(const httplib::Request& req) {
  // The type alone is not enough: without a boundary the parts of the body cannot be told apart.
  return req.is_multipart_form_data() &&
         req.get_header_value("Content-Type").find("boundary=") != std::string::npos;
}

}  // namespace

void exportRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/export", [&s](const httplib::Request&, httplib::Response& res) {
    Bundle b;
    {
      // The lock covers taking the bundle and ends before the text is built and sent, so other
      // routes are not held up by that.
      std::lock_guard lock(s.a.mu);
      b = exportBundle(s.a);
    }
    std::string text;
    // Building the text may throw. It comes before the headers are set, so the error answer does
    // not go out as an attachment.
    try {
      text = jsonText(Json(b), 2);
    } catch (const std::exception& e) {
      return errOut(res, BErr{.code = "internal", .detail = e.what()});
    }
    attachmentHeader(res, exportName(b.profile ? b.profile->vessel : ""));
    // Response headers are a multimap; taking out an earlier Content-Type keeps a second one from
    // being sent beside the new one.
    res.headers.erase("Content-Type");
    res.set_content(text + "\n", "application/json");
  });

  apiRoute("/api/import", [&s](const httplib::Request& req, httplib::Response& res) {
    Result<Bundle> b = readBundle(req.body);
    if (!b) return errOut(res, b.error());
    // The body is parsed and checked either way. Without apply=1 the answer is a preview: it reads
    // the parsed bundle alone and needs no lock.
    if (qOn(req, "apply")) {
      std::lock_guard lock(s.a.mu);
      if (auto st = applyBundle(s.a, *b); !st) return errOut(res, st.error());
    }
    jsonOut(res, importSummary(*b));
  });
}

void inboxRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  // Uploads are read part by part straight to disk, never whole into memory.
  streamBody("/api/inbox/import");
  apiRoute("/api/inbox/import", [&s](const httplib::Request& req, httplib::Response& res) {
    const httplib::ContentReader* body = postBody();
    if (!body || !hasBoundary(req))
      return errOut(res, BErr{.code = "bad_request", .detail = "not a multipart form"});
    const UploadLimits lim = mailUploadLimits();
    MailUpload up(subDir("files"), lim.part);
    size_t total = 0, parts = 0;
    bool tooLarge = false, tooMany = false;
    const bool ok = (*body)(
        [&](const httplib::MultipartFormData& part) {
          // Form fields count as parts too. Setting tooLarge as well lets one flag stop all
          // further storing, and abort() runs once.
          if (++parts > kMailUploadParts && !tooLarge) {
            tooLarge = tooMany = true;
            up.abort();
          }
          if (!tooLarge) up.begin(part.filename);
          return true;
        },
        [&](const char* data, size_t n) {
          // Past the limit the rest is read and dropped, so the connection stays usable.
          total += n;
          // With a limit of 300 bytes, chunks of 200 and 150 make 350, so the second chunk is not
          // stored. Exactly 300 would pass.
          if (total > lim.total && !tooLarge) {
            tooLarge = true;
            up.abort();
          }
          if (!tooLarge) up.data(std::string_view(data, n));
          return true;
        });
    // Must be tested before tooLarge, which is also set in this case; otherwise the answer would
    // speak of MiB instead of the number of files.
    if (tooMany) {
      return errOut(res, BErr{.code = "too_large",
                              .detail = fmt::format("one upload holds more than {} files",
                                                    kMailUploadParts)});
    }
    if (tooLarge) {
      return errOut(res, BErr{.code = "too_large",
                              .detail = fmt::format("the files of one upload exceed {} MiB",
                                                    lim.total >> 20)});
    }
    if (ok) {
      // The reader has no callback for the end of the last part, so it is closed here.
      up.end();
    } else {
      up.abort();  // a broken-off part is dropped; the whole ones before it count
    }
    Json reply;
    {
      // Taken after the whole body has been read, so a slow upload does not block the other
      // routes.
      std::lock_guard lock(s.a.mu);
      auto added = addMailFiles(s.a, up.kept);
      if (!added) return errOut(res, added.error());
      reply = Json{{"added", *added}, {"bad", up.bad}};
    }
    jsonOut(res, reply);
  });

  apiRoute("/api/inbox/files", [&s](const httplib::Request& req, httplib::Response& res) {
    FilesPost p;
    if (req.method == "POST") (void)readJSON(req, p);  // an unreadable body removes nothing
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      // A GET passes through here too, with an empty remove. Removal and list share one lock, so
      // the reply shows the state right after the removal.
      if (auto st = removeMailFiles(s.a, p.remove); !st) return errOut(res, st.error());
      reply = mailFileList(s.a);
    }
    jsonOut(res, reply);
  });
}

}  // namespace brinmar
