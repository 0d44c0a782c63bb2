// The attachments workshop's route for the certificates' scans: copied into the set from the
// data folder only.

#include "folders/server_folders_att.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "core/routes.h"
#include "core/store.h"
#include "crew/crew.h"
#include "folders/folders.h"
#include "mailwork/attset.h"
#include "mailwork/mailwork_state.h"
#include "mailwork/server_att.h"
#include "platform/log.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

struct CertsReq {
  std::vector<std::string> ids;
  bool clear = false;
};
BRINMAR_JSON(CertsReq, ids, clear)

// A certificate's scanned file copied for the set, with the certificate as it was copied.
struct CertCopy {
  Cert cert;
  AttFile file;
};

// Copies the scanned files of `certs` (copied under the lock) in the order of `ids` into
// attDir, without the lock; a file whose resolved path leaves the data folder is skipped. A
// failed copy removes the copies made and fails.
Result<std::vector<CertCopy>> copyCerts(const std::vector<Cert>& certs,
                                        const std::vector<std::string>& ids,
                                        const std::string& attDir) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(dataDir(), ec);
  std::vector<CertCopy> out;
  for (const std::string& id : ids) {
    for (const Cert& c : certs) {
      if (c.id != id || c.fileRel.empty()) continue;
      const fs::path p = fs::weakly_canonical(root / c.fileRel, ec);
      if (ec || !within(p.string(), root.string())) {
        logf("att: certificate {}: file outside the data folder, skipped", c.id);
        continue;
      }
      auto f = attCopyIn(attDir, p.string(), c.fileName, c.id);
      if (!f) {
        for (const CertCopy& done : out) attDropCopy(attDir, done.file);
        return std::unexpected(f.error());
      }
      out.push_back(CertCopy{.cert = c, .file = std::move(*f)});
    }
  }
  return out;
}

// Whether the certificate the file was copied from is still in the state as it was.
bool certStill(const App& a, const Cert& was) {
  return std::ranges::any_of(crewOf(a).certs, [&](const Cert& c) {
    return c.id == was.id && c.fileRel == was.fileRel && c.fileName == was.fileName &&
           c.size == was.size;
  });
}

}  // namespace

void folderAttRoutes(RouteCtx& s, const ApiRoute& apiRoute) {
  apiRoute("/api/att/certs", [&s](const httplib::Request& req, httplib::Response& res) {
    CertsReq in;
    (void)readJSON(req, in);  // unreadable: adds nothing
    std::vector<Cert> certs;
    std::string attDir;
    {
      std::lock_guard lock(s.a.mu);
      certs = crewOf(s.a).certs;
      attDir = mailworkOf(s.a).attDir;
    }
    // The scans are copied without the lock; one whose certificate changed or went meanwhile
    // is left out, as an unknown id is.
    auto copies = copyCerts(certs, in.ids, attDir);
    if (!copies) return errOut(res, attCoded(copies.error()));
    Json reply;
    {
      std::lock_guard lock(s.a.mu);
      if (in.clear) attClear(s.a);
      for (CertCopy& c : *copies) {
        if (certStill(s.a, c.cert)) {
          mailworkOf(s.a).att.push_back(std::move(c.file));
        } else {
          attDropCopy(attDir, c.file);
        }
      }
      mailworkOf(s.a).plan.reset();
      reply = attState(s.a);
    }
    jsonOut(res, reply);
  });
}

}  // namespace brinmar
