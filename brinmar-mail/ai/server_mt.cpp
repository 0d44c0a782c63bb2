// The translation-pack routes: the list, downloads, removal, export and import. None of them
// holds App::mu beyond reading the two profile values.

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "ai/mt.h"
#include "ai/server_ai.h"
#include "core/routes.h"
#include "core/state.h"
#include "platform/http.h"
#include "platform/mux.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// The bound of an uploaded pack file.
constexpr size_t kImportMax = size_t(1) << 30;

struct DownloadIn {
  std::string code;
  std::vector<std::string> dirs;
};
BRINMAR_JSON(DownloadIn, code, dirs)

struct RemoveIn {
  std::string pair;
};
BRINMAR_JSON(RemoveIn, pair)

// A temporary file that is removed with this object.
struct Spool {
  std::string path;
  int fd = -1;
  Spool() = default;
  Spool(const Spool&) = delete;
  ~Spool() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// Writes the multipart field "file" of the streamed body to a new temporary file in the
// packs' folder (its name begins with "." so it is never a pack): "bad_request" without the
// field or for a body that breaks off, "too_large" past kImportMax.
Status spoolUpload(const httplib::Request& req, Spool& sp) {
  const httplib::ContentReader* body = postBody();
  if (!body || !req.is_multipart_form_data() ||
      req.get_header_value("Content-Type").find("boundary=") == std::string::npos)
    return fail("bad_request");
  std::string tmpl = mtLangDir() + "/.upload-XXXXXX";
  sp.fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (sp.fd < 0) return fail("write_fail", fmt::format("temporary file: {}", std::strerror(errno)));
  sp.path = tmpl;
  bool inFile = false, haveFile = false, tooLarge = false, writeFailed = false;
  size_t total = 0;
  const bool ok = (*body)(
      [&](const httplib::MultipartFormData& p) {
        inFile = p.name == "file" && !haveFile;
        haveFile = haveFile || inFile;
        return true;
      },
      [&](const char* data, size_t n) {
        if (!inFile || tooLarge || writeFailed) return true;  // the rest is read and dropped
        total += n;
        if (total > kImportMax) {
          tooLarge = true;
          return true;
        }
        while (n > 0) {
          const ssize_t w = ::write(sp.fd, data, n);
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) {
            writeFailed = true;
            return true;
          }
          data += w;
          n -= size_t(w);
        }
        return true;
      });
  if (tooLarge)
    return fail("too_large", fmt::format("a file exceeds {}", humanSize(int64_t(kImportMax))));
  if (!ok) return fail("bad_request", "the upload broke off");
  if (!haveFile) return fail("bad_request", "file");
  if (writeFailed) return fail("write_fail", "temporary file");
  return {};
}

std::vector<std::string> commaList(std::string_view s) {
  std::vector<std::string> out;
  while (!s.empty()) {
    const size_t i = s.find(',');
    std::string_view one = trimSpace(s.substr(0, i));
    if (!one.empty()) out.emplace_back(one);
    if (i == std::string_view::npos) break;
    s.remove_prefix(i + 1);
  }
  return out;
}

}  // namespace

void mtRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/mt", [&s](const httplib::Request&, httplib::Response& res) {
    std::string myLang;
    bool autoTr = false;
    {
      std::lock_guard lock(s.a.mu);
      myLang = s.a.profile.myLang;
      autoTr = s.a.profile.autoTr;
    }
    jsonOut(res, Json{{"packs", mtPacks()},
                      {"catalog", mtCatalogBrief()},
                      {"jobs", mtJobsList()},
                      {"myLang", myLang},
                      {"autoTr", autoTr}});
  });

  apiRoute("/api/mt/download", [](const httplib::Request& req, httplib::Response& res) {
    DownloadIn in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    if (auto st = mtDownload(in.code, in.dirs); !st) return errOut(res, st.error());
    jsonOut(res, Json{{"jobs", mtJobsList()}});
  });

  apiRoute("/api/mt/remove", [](const httplib::Request& req, httplib::Response& res) {
    RemoveIn in;
    if (auto st = readJSON(req, in); !st) return errOut(res, st.error());
    if (auto st = mtRemove(in.pair); !st) return errOut(res, st.error());
    jsonOut(res, Json{{"packs", mtPacks()}});
  });

  apiRoute("/api/mt/export", [](const httplib::Request& req, httplib::Response& res) {
    auto zip = mtExport(commaList(qText(req, "pairs")));
    if (!zip) return errOut(res, zip.error());
    putHeader(res, "Cache-Control", "no-store");
    putHeader(res, "Content-Disposition", "attachment; filename=\"Brinmar-Mail-languages.zip\"");
    auto body = std::make_shared<std::string>(std::move(*zip));
    res.set_content_provider(body->size(), "application/zip",
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                               return sink.write(body->data() + offset, length);
                             });
  });

  // A pack file is far above the body limit: it is spooled to disk as it arrives.
  streamBody("/api/mt/import");
  apiRoute("/api/mt/import", [](const httplib::Request& req, httplib::Response& res) {
    Spool sp;
    if (auto st = spoolUpload(req, sp); !st) return errOut(res, st.error());
    auto added = mtImport(sp.path);
    if (!added) return errOut(res, added.error());
    jsonOut(res, Json{{"added", *added}, {"packs", mtPacks()}});
  });
}

}  // namespace brinmar
