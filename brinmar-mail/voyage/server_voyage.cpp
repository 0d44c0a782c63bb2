// The voyage routes: the port calls, then the certificates and crew.

#include "voyage/server_voyage.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "bridge/eml_write.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/portcalls.h"
#include "core/routes.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "crew/crewlist.h"
#include "mailwork/mailwork.h"
#include "mailwork/tasklist.h"
#include "platform/files.h"
#include "platform/gate.h"
#include "platform/log.h"
#include "platform/mime.h"
#include "platform/mux.h"
#include "platform/names.h"
#include "platform/text.h"
#include "reports/portcall.h"
#include "reports/report.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

// A mail body as a one-line snippet: the sender's own text, blanks made single, at most
// 140 characters and "…".
std::string snippet(std::string_view body) {
  const std::string own = cleanBody(body, false);
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < own.size();) {
    const size_t at = i;
    const char32_t c = nextRune(own, i);
    if (isUnicodeSpace(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out.append(own, at, i - at);
  }
  if (runeCount(out) <= 140) return out;
  return std::string(firstRunes(out, 140)) + "…";
}

int statusRank(const std::string& s) { return s == "planned" ? 1 : s == "departed" ? 2 : 0; }

Time orZero(const std::optional<Time>& t) { return t.value_or(Time{}); }

namespace fs = std::filesystem;

constexpr size_t kCertFileMax = size_t(200) << 20;
constexpr size_t kCertMetaMax = size_t(1) << 20;

// The file's last name, whichever slash the sender's system uses.
std::string baseName(std::string_view name) {
  const size_t cut = name.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// A certificate form as read: the text of `meta` and the `file` part staged in the certs
// folder under a name of its own; the staged file goes with the form unless it was taken.
struct CertForm {
  std::string meta;
  std::string staged;    // path of the staged file; empty once taken or when none came
  std::string fileName;  // the part's file name
  int64_t size = 0;
  CertForm() = default;
  CertForm(const CertForm&) = delete;
  CertForm& operator=(const CertForm&) = delete;
  ~CertForm() { drop(); }
  void drop() {
    if (!staged.empty()) ::unlink(staged.c_str());
    staged.clear();
    size = 0;
  }
};

// Reads the streamed multipart body: `meta` up to 1 MiB, `file` up to 200 MiB straight into a
// temporary file in `dir`; other parts are skipped, a repeated part replaces the earlier one.
// Fails with "bad_request" (not multipart, broken off), "too_large" (a part over its bound,
// nothing kept) and "write_fail".
Status readCertForm(const httplib::Request& req, const std::string& dir, CertForm& f) {
  const httplib::ContentReader* body = postBody();
  if (!body || !req.is_multipart_form_data() ||
      req.get_header_value("Content-Type").find("boundary=") == std::string::npos)
    return fail("bad_request", "not a multipart form");
  enum class Part { skip, meta, file } part = Part::skip;
  int fd = -1;
  std::optional<BErr> err;
  bool tooLarge = false;
  const auto closeFile = [&] {
    if (fd < 0) return;
    if (::close(std::exchange(fd, -1)) != 0 && !err)
      err = BErr{.code = "write_fail", .detail = fmt::format("close: {}", std::strerror(errno))};
  };
  const bool ok = (*body)(
      [&](const httplib::MultipartFormData& p) {
        closeFile();
        part = p.name == "meta" ? Part::meta : p.name == "file" ? Part::file : Part::skip;
        if (part == Part::meta) f.meta.clear();
        if (part != Part::file || err || tooLarge) return true;
        f.drop();
        f.fileName = p.filename;
        std::string tmpl = dir + "/.upload-XXXXXX";
        fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) {
          err = BErr{.code = "write_fail",
                     .detail = fmt::format("temporary file: {}", std::strerror(errno))};
          return true;
        }
        f.staged = tmpl;
        (void)::fchmod(fd, 0644);  // the stored file's mode; a failure leaves it private
        return true;
      },
      [&](const char* data, size_t n) {
        // Past a bound the rest is read and dropped, so the connection stays usable.
        if (tooLarge || err) return true;
        if (part == Part::meta) {
          if (f.meta.size() + n > kCertMetaMax) {
            tooLarge = true;
          } else {
            f.meta.append(data, n);
          }
        } else if (part == Part::file && fd >= 0) {
          if (size_t(f.size) + n > kCertFileMax) {
            tooLarge = true;
            return true;
          }
          for (size_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, data + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
              err = BErr{.code = "write_fail",
                         .detail = fmt::format("write: {}", std::strerror(errno))};
              return true;
            }
            done += size_t(w);
            f.size += w;
          }
        }
        return true;
      });
  closeFile();
  if (tooLarge) {
    f.drop();
    return fail("too_large",
                fmt::format("the file exceeds {} or its details {}",
                            humanSize(int64_t(kCertFileMax)), humanSize(int64_t(kCertMetaMax))));
  }
  if (!ok) {
    f.drop();
    return fail("bad_request", "the upload broke off");
  }
  if (err) {
    f.drop();
    return std::unexpected(*err);
  }
  if (f.size == 0) f.drop();  // an empty file part is no file
  return {};
}

// The certificate as the form describes it, before the register is looked at.
Result<Cert> certOfMeta(const std::string& meta) {
  Cert c;
  if (!trimSpace(meta).empty()) {
    std::string why;
    std::optional<Json> j = jsonParse(meta, &why);
    if (!j) return fail("bad_request", why);
    if (!j->is_object()) return fail("bad_request", "meta: object expected");
    try {
      from_json(*j, c);
    } catch (const std::exception& e) {
      return fail("bad_request", e.what());
    }
  }
  c.name = std::string(trimSpace(c.name));
  c.issued = normDate(c.issued);
  c.survey = normDate(c.survey);
  if (c.permanent) {
    c.expires.clear();
    c.noDate = false;
    c.expRaw.clear();
  } else {
    const std::string raw = c.expires;
    applyExpiry(c, raw, "");
  }
  return c;
}

// Puts the staged file in place as the certificate's only file: renamed over the old one,
// then every other entry of its folder removed. A failure keeps the old file. The caller holds
// a.mu.
Status placeCertFile(Cert& c, CertForm& f) {
  const fs::path dir = fs::path(subDir("certs")) / c.id;
  if (auto st = makeDirs(dir.string(), 0755); !st) return fail("write_fail", st.error().detail);
  (void)::chmod(dir.c_str(), 0755);  // makeDirs' mode passes the umask
  const std::string name = safeName(baseName(f.fileName));
  const fs::path target = dir / name;
  if (::rename(f.staged.c_str(), target.c_str()) != 0)
    return fail("write_fail", fmt::format("{}: {}", name, std::strerror(errno)));
  f.staged.clear();
  c.file = target.string();
  c.fileRel = (fs::path("certs") / c.id / name).string();
  c.fileName = name;
  c.size = f.size;
  return {};
}

// Removes every file of the certificate's folder but its current one.
void dropOldCertFiles(const Cert& c) {
  const fs::path dir = fs::path(subDir("certs")) / c.id;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code rm;
    if (it->path().filename() != c.fileName)
      fs::remove_all(it->path(), rm);  // a leftover is harmless
  }
}

// Saves the certificate of the form: a known id keeps its stored file unless a new one came;
// any other id is replaced by a fresh one. A failed file write or certs.json save ("write_fail")
// leaves the register as it was. The caller holds a.mu.
Status saveCert(App& a, Cert c, CertForm& f) {
  if (c.name.empty()) return fail("cert_name");
  auto it = std::find_if(crewOf(a).certs.begin(), crewOf(a).certs.end(),
                         [&](const Cert& k) { return !c.id.empty() && k.id == c.id; });
  if (it != crewOf(a).certs.end()) {
    c.file = it->file;
    c.fileRel = it->fileRel;
    c.fileName = it->fileName;
    c.size = it->size;
  } else {
    c.id = newID();
    c.file.clear();
    c.fileRel.clear();
    c.fileName.clear();
    c.size = 0;
  }
  const bool known = it != crewOf(a).certs.end();
  const std::string oldName = known ? it->fileName : std::string();
  const bool placed = !f.staged.empty();
  if (placed) {
    if (auto st = placeCertFile(c, f); !st) return st;
  }
  c.updated = now();
  std::vector<Cert> before = crewOf(a).certs;
  const Cert saved = c;
  if (known) {
    *it = std::move(c);
  } else {
    crewOf(a).certs.push_back(std::move(c));
  }
  if (auto st = a.save("certs.json"); !st) {
    crewOf(a).certs = std::move(before);
    // The register does not name the new file: it goes (a same-named old one is replaced).
    std::error_code ec;
    if (!known && placed) {
      fs::remove_all(fs::path(subDir("certs")) / saved.id, ec);
    } else if (placed && saved.fileName != oldName) {
      fs::remove(saved.file, ec);
    }
    return st;
  }
  if (placed) dropOldCertFiles(saved);
  return {};
}

// Ids the program makes (hex) and the demo's ("cert-09").
bool certIdOK(std::string_view id) {
  return !id.empty() && std::ranges::all_of(id, [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-';
  });
}

// Drops the certificate, saves the register and then removes its folder; only a folder that
// resolves directly under certs/ is removed. A failed save ("write_fail") keeps both. The
// caller holds a.mu.
Status deleteCert(App& a, const std::string& id) {
  std::vector<Cert> before = crewOf(a).certs;
  const bool erased = std::erase_if(crewOf(a).certs, [&](const Cert& c) { return c.id == id; }) > 0;
  // The register is written even when the id is unknown: a missing file is made again.
  if (auto st = a.save("certs.json"); !st) {
    crewOf(a).certs = std::move(before);
    return st;
  }
  if (!erased) return {};
  const std::string root = subDir("certs");
  const fs::path dir = fs::path(root) / id;
  std::error_code ec;
  if (!insideDir(dir.string(), root)) return {};
  const fs::path real = fs::canonical(dir, ec);
  if (ec || real.parent_path() != fs::canonical(root, ec) || ec) return {};
  fs::remove_all(real, ec);
  if (ec) logf("certs: remove {}: {}", id, ec.message());
  return {};
}

// The register as every certificate route answers it: each record with `days` (null without
// a readable expiry) and `level`, by days, those without last. The caller holds a.mu.
Json certList(const App& a) {
  const Time t = now();
  std::vector<std::pair<std::optional<int>, const Cert*>> order;
  for (const Cert& c : crewOf(a).certs) order.emplace_back(daysLeft(c, t), &c);
  std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
    if (!x.first || !y.first) return x.first.has_value() && !y.first.has_value();
    return *x.first < *y.first;
  });
  Json out = Json::array();
  for (const auto& [days, c] : order) {
    Json j = *c;
    j["days"] = days ? Json(*days) : Json(nullptr);
    j["level"] = certLevel(*c, t);
    out.push_back(std::move(j));
  }
  return out;
}

// The crew view: the list, its warnings and the head proposed for the crew list. The caller
// holds a.mu.
Json crewView(App& a) {
  FALHead h{.arrival = true};
  if (const PortCall* p = currentPort(a)) {
    h.port = p->port;
    if (p->eta) h.date = formatDate(p->eta->in(tzLoc(p->tz).offsetMin));
  }
  if (const Report* r = latestOf(reportsOf(a).reports, {"departure"})) {
    const auto get = [&](const char* k) {
      const auto it = r->fields.find(k);
      return it == r->fields.end() ? std::string() : it->second;
    };
    h.lastPort = get("port");
    h.voyage = get("voy");
  }
  return Json{{"crew", crewOf(a).crew}, {"warnings", crewWarnings(a)}, {"head", h}};
}

// The crew list as posted: a JSON list of crew records, each given an id when it has none and
// its four dates read. An empty body is refused: it would empty the register.
Result<std::vector<CrewMember>> crewOfBody(std::string_view body) {
  if (trimSpace(body).empty()) return fail("bad_request", "empty body");
  std::string why;
  std::optional<Json> j = jsonParse(body, &why);
  if (!j) return fail("bad_request", why);
  if (!j->is_array()) return fail("bad_request", "a list of crew records expected");
  std::vector<CrewMember> crew;
  try {
    for (const Json& m : *j) {
      if (!m.is_object()) return fail("bad_request", "a crew record is an object");
      crew.push_back(m.get<CrewMember>());
    }
  } catch (const std::exception& e) {
    return fail("bad_request", e.what());
  }
  for (CrewMember& m : crew) {
    if (m.id.empty()) m.id = newID();
    for (std::string* d : {&m.dob, &m.docExp, &m.sbExp, &m.cocExp}) *d = normDate(*d);
  }
  return crew;
}

// "Crew_list_<port>" with the port's blanks as "_", made a file name ("draft" when empty).
std::string crewListName(std::string port) {
  std::replace(port.begin(), port.end(), ' ', '_');
  return "Crew_list_" + safeName(port);
}

// Sends the certificate's file from the open descriptor, shown in place.
void sendFile(httplib::Response& res, int fd, int64_t size, const std::string& name) {
  inlineHeader(res, name);
  putHeader(res, "Cache-Control", "no-store");
  auto owner = std::make_shared<int>(fd);
  res.set_content_provider(
      size_t(size), mimeByExt(toLower(fs::path(name).extension().string())),
      [owner](size_t offset, size_t length, httplib::DataSink& sink) {
        char buf[65536];
        while (length > 0) {
          const ssize_t n = ::pread(*owner, buf, std::min(length, sizeof buf), off_t(offset));
          if (n <= 0) return false;
          if (!sink.write(buf, size_t(n))) return false;
          offset += size_t(n);
          length -= size_t(n);
        }
        return true;
      },
      [owner](bool) { ::close(*owner); });
}

}  // namespace

// The port calls as the page lists them. The caller holds a.mu.
Json portList(App& a) {
  const PortCall* cur = currentPort(a);
  const std::string curID = cur ? cur->id : "";
  const std::vector<Task> tasks = taskList(a);
  std::vector<const PortCall*> order;
  for (const PortCall& p : reportsOf(a).ports) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(), [](const PortCall* x, const PortCall* y) {
    const int rx = statusRank(x->status), ry = statusRank(y->status);
    if (rx != ry) return rx < ry;
    if (x->status == "departed") return orZero(x->atd) > orZero(y->atd);
    return orZero(x->eta) < orZero(y->eta);
  });
  // The bulk test reads the raw body: once per mail, whatever the number of calls.
  std::vector<const MailItem*> all;
  for (const auto* list : {&mailOf(a).cache.inbox, &mailOf(a).files})
    for (const MailItem& m : *list) all.push_back(&m);
  std::vector<int8_t> bulk(all.size(), -1);
  Json out = Json::array();
  for (const PortCall* p : order) {
    Json j = *p;
    j["plan"] = noticePlan(a, p);
    j["current"] = !curID.empty() && p->id == curID;
    Json tj = Json::array();
    for (const Task& t : tasks)
      if (t.portCall == p->id) tj.push_back(t);
    j["tasks"] = std::move(tj);
    std::vector<MailItem> mails;
    for (size_t i = 0; i < all.size(); ++i) {
      if (!portRelated(a, *all[i], p)) continue;
      if (bulk[i] < 0) bulk[i] = isBulk(*all[i]);
      if (bulk[i]) continue;
      MailItem c = *all[i];
      c.body = snippet(c.body);
      mails.push_back(std::move(c));
    }
    std::stable_sort(mails.begin(), mails.end(),
                     [](const MailItem& x, const MailItem& y) { return x.received > y.received; });
    j["mails"] = mails;
    out.push_back(std::move(j));
  }
  return out;
}

void voyageRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  // The port calls; POST {"delete": id, "port": call} removes first, then stores.
  apiRoute("/api/ports", [&s](const httplib::Request& req, httplib::Response& res) {
    App& a = s.a;
    std::lock_guard lock(a.mu);
    if (req.method == "POST") {
      Json body;
      if (auto st = readJSON(req, body); !st) return errOut(res, st.error());
      std::string del;
      std::optional<PortCall> sent;
      try {
        if (!body.is_null() && !body.is_object())
          return errOut(res, BErr{.code = "bad_request", .detail = "object expected"});
        if (!body.is_null()) {
          jread(body, "delete", del);
          jread(body, "port", sent);
        }
      } catch (const std::exception& e) {
        return errOut(res, BErr{.code = "bad_request", .detail = e.what()});
      }
      if (sent && (sent->tz < -720 || sent->tz > 840))
        return errOut(res, BErr{.code = "bad_request", .detail = "tz"});
      std::vector<PortCall> before = reportsOf(a).ports;
      if (!del.empty())
        std::erase_if(reportsOf(a).ports, [&](const PortCall& p) { return p.id == del; });
      if (sent) {
        if (sent->status.empty()) sent->status = "planned";
        auto it =
            std::find_if(reportsOf(a).ports.begin(), reportsOf(a).ports.end(),
                         [&](const PortCall& p) { return !sent->id.empty() && p.id == sent->id; });
        if (it != reportsOf(a).ports.end()) {
          sent->created = it->created;
          *it = std::move(*sent);
        } else {
          sent->id = newID();
          sent->created = now();
          reportsOf(a).ports.push_back(std::move(*sent));
        }
      }
      if (auto st = a.save("portcalls.json"); !st) {
        reportsOf(a).ports = std::move(before);
        return errOut(res, BErr{.code = "write_fail", .detail = st.error().detail});
      }
    }
    jsonOut(res, portList(a));
  });

  // The certificates. POST a form (`meta`, `file`) saves one; POST with `delete` removes one;
  // anything else lists them. The file is written to disk as it arrives.
  streamBody("/api/certs");
  apiRoute("/api/certs", [&s](const httplib::Request& req, httplib::Response& res) {
    App& a = s.a;
    if (req.has_param("delete")) {
      // A link cannot delete: only a POST of an id the program could have made.
      const std::string del = qText(req, "delete");
      if (req.method != "POST")
        return errOut(res, BErr{.code = "bad_request", .detail = "delete takes a POST"});
      if (!certIdOK(del)) return errOut(res, BErr{.code = "bad_request", .detail = "id"});
      std::lock_guard lock(a.mu);
      if (auto st = deleteCert(a, del); !st) return errOut(res, st.error());
      return jsonOut(res, certList(a));
    }
    if (req.method == "POST") {
      CertForm f;
      if (auto st = readCertForm(req, subDir("certs"), f); !st) return errOut(res, st.error());
      auto c = certOfMeta(f.meta);
      if (!c) return errOut(res, c.error());
      std::lock_guard lock(a.mu);
      if (auto st = saveCert(a, std::move(*c), f); !st) return errOut(res, st.error());
      return jsonOut(res, certList(a));
    }
    std::lock_guard lock(a.mu);
    jsonOut(res, certList(a));
  });

  // A certificate's file, shown in place; 404 for an unknown id or a file that is not there.
  apiRoute("/api/certs/file", [&s](const httplib::Request& req, httplib::Response& res) {
    const std::string id = qText(req, "id");
    std::string path, name;
    {
      std::lock_guard lock(s.a.mu);
      for (const Cert& c : crewOf(s.a).certs) {
        if (id.empty() || c.id != id || c.fileRel.empty()) continue;
        path = (fs::path(dataDir()) / c.fileRel).string();
        name = c.fileName.empty() ? fs::path(c.fileRel).filename().string() : c.fileName;
        break;
      }
    }
    // As the attachments' copy of a scan: a stored path leading out of the data folder is none.
    if (path.empty() || !insideDir(path, dataDir())) return notFound(res);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return notFound(res);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return notFound(res);
    }
    sendFile(res, fd, int64_t(st.st_size), name);
  });

  // The crew view; POST a JSON list replaces the crew list, duplicates merged first.
  apiRoute("/api/crew", [&s](const httplib::Request& req, httplib::Response& res) {
    App& a = s.a;
    if (req.method == "POST") {
      auto crew = crewOfBody(req.body);
      if (!crew) return errOut(res, crew.error());
      // The merge compares every pair: done before the lock is taken.
      CrewMerge m = dedupeCrew(*crew);
      if (!m.notes.empty())
        logf("crew: merged {} duplicates: {}", m.notes.size(), fmt::join(m.notes, "; "));
      std::lock_guard lock(a.mu);
      std::vector<CrewMember> before = std::exchange(crewOf(a).crew, std::move(m.crew));
      if (auto st = a.save("crew.json"); !st) {
        crewOf(a).crew = std::move(before);
        return errOut(res, st.error());
      }
      return jsonOut(res, crewView(a));
    }
    std::lock_guard lock(a.mu);
    jsonOut(res, crewView(a));
  });

  // The crew records of an uploaded table (the form's first part), read without the lock;
  // nothing is stored.
  apiRoute("/api/crew/import", [](const httplib::Request& req, httplib::Response& res) {
    if (!req.is_multipart_form_data())
      return errOut(res, BErr{.code = "bad_request", .detail = "not a multipart form"});
    if (req.files.empty()) return errOut(res, BErr{.code = "bad_request", .detail = "EOF"});
    // The parts are kept by name: the screens' one part is `file`.
    auto part = req.files.find("file");
    if (part == req.files.end()) part = req.files.begin();
    auto rows = ReadTable(part->second.filename, part->second.content);
    if (!rows) return errOut(res, rows.error());
    auto got = ImportCrew(*rows);
    if (!got) {
      BErr e = got.error();
      const std::string low = toLower(part->second.filename);
      if (e.detail.empty() && (low.ends_with(".csv") || low.ends_with(".txt")))
        e.detail = fmt::format("read as {}", tableTextEncoding(part->second.content));
      return errOut(res, e);
    }
    jsonOut(res, Json{{"crew", got->crew}, {"cols", got->cols}});
  });

  // The crew list form of the stored crew under the head the query gives; written from a copy.
  apiRoute("/api/crew/list", [&s](const httplib::Request& req, httplib::Response& res) {
    const FALHead h{.arrival = qText(req, "arrival") != "0",
                    .port = qText(req, "port"),
                    .date = qText(req, "date"),
                    .lastPort = qText(req, "last"),
                    .voyage = qText(req, "voy")};
    Profile p;
    std::vector<CrewMember> crew;
    {
      std::lock_guard lock(s.a.mu);
      p = s.a.profile;
      crew = crewOf(s.a).crew;
    }
    const std::string base = crewListName(h.port);
    if (qText(req, "format") == "xlsx") {
      res.set_content(CrewListXLSX(p, crew, h), mimeByExt(".xlsx"));
      return attachmentHeader(res, base + ".xlsx");
    }
    res.set_content(CrewListPDF(p, crew, h), "application/pdf");
    if (!qText(req, "download").empty()) attachmentHeader(res, base + ".pdf");
  });

  apiRoute("/api/crew/template.xlsx", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(CrewTemplateXLSX(), mimeByExt(".xlsx"));
    attachmentHeader(res, "Crew_list_template.xlsx");
  });
}

}  // namespace brinmar
