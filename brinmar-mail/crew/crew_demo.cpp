#include "crew/crew_demo.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "module/module.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "reports/pdfgen.h"
#include "reports/report.h"

namespace brinmar {
namespace {

struct CertRow {
  const char* name;
  const char* letters;
  const char* issuer;
  int issued;
  std::optional<int> expires;
  bool permanent;
  int serial;
};

constexpr const char* kFlagAdmin = "Marshall Islands Maritime Administrator";
constexpr const char* kClass = "Arcturus Classification Society";

const CertRow kCerts[10] = {
    {"Certificate of Registry", "REG", kFlagAdmin, -900, std::nullopt, false, 4471},
    {"Safety Management Certificate (SMC)", "SMC", kClass, -500, 1300, false, 10392},
    {"International Ship Security Certificate (ISSC)", "ISSC", kClass, -480, 1320, false, 10417},
    {"Safety Construction Certificate", "SC", kClass, -700, 380, false, 8825},
    {"Safety Equipment Certificate", "SE", kClass, -700, 25, false, 8826},
    {"International Load Line Certificate", "LL", kClass, -1000, 58, false, 7310},
    {"IOPP Certificate", "IOPP", kClass, -1000, 85, false, 7311},
    {"Maritime Labour Certificate (MLC)", "MLC", kClass, -400, 1420, false, 11208},
    {"Ship Sanitation Control Exemption Certificate", "SSCE", "Port Health Richards Bay", -180, -2,
     false, 2093},
    {"Minimum Safe Manning Document", "MSM", kFlagAdmin, -900, std::nullopt, true, 4472},
};

// The size of the demo's scans.
constexpr int kScanW = 820, kScanH = 1060;
// Certificate files larger than this are not ours: they are replaced unread.
constexpr size_t kMaxCertFile = 4u << 20;

// The scan inside a certificate file this writer made (the image object of SimplePDF: a whole
// JPEG of the scan's size); empty when `pdf` is not such a file.
std::string scanOf(std::string_view pdf) {
  const std::string head = fmt::format(
      "/Width {} /Height {} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode "
      "/Length ",
      kScanW, kScanH);
  size_t at = pdf.find(head);
  if (at == std::string_view::npos) return {};
  at += head.size();
  size_t len = 0;
  const auto [end, ec] = std::from_chars(pdf.data() + at, pdf.data() + pdf.size(), len);
  if (ec != std::errc{}) return {};
  at = size_t(end - pdf.data());
  constexpr std::string_view open = " >>\nstream\n", close = "\nendstream";
  if (pdf.substr(at, open.size()) != open) return {};
  at += open.size();
  if (len > pdf.size() - at || pdf.substr(at + len, close.size()) != close) return {};
  const std::string_view jpeg = pdf.substr(at, len);
  if (!jpeg.starts_with("\xFF\xD8") || !jpeg.ends_with("\xFF\xD9")) return {};
  return std::string(jpeg);
}

// One certificate's file: what it shows, and how writing it went.
struct CertFile {
  std::string path, title;
  std::vector<std::string> lines;
  uint32_t seed = 0;
  int64_t size = 0;   // of the file in place
  std::string error;  // why it could not be written
};

// Writes the certificate's PDF unless the file already holds these bytes. The scan comes from
// the file in place when this writer made it (the same seed gives the same bytes), else it is
// drawn.
void writeCertFile(CertFile& f) {
  auto old = readFile(f.path, kMaxCertFile + 1);
  std::string scan = old ? scanOf(*old) : std::string();
  if (scan.empty()) scan = scanJPEG(kScanW, kScanH, f.seed);
  const std::string pdf = SimplePDF(f.title, f.lines, {scan});
  if (!old || *old != pdf) {
    if (auto st = writeSync(f.path, pdf); !st) {
      f.error = st.error().detail;
      return;
    }
  }
  ::chmod(f.path.c_str(), 0644);
  f.size = int64_t(pdf.size());
}

}  // namespace

// The ten certificates while their files are being written.
struct CertSeed {
  std::vector<Cert> certs;
  std::vector<CertFile> files;
  std::vector<std::jthread> workers;
};

std::shared_ptr<CertSeed> startDemoCerts(const Profile& p, const Time& now) {
  auto seed = std::make_shared<CertSeed>();
  const std::string root = (std::filesystem::path(dataDir()) / "certs").string();
  (void)makeDirs(root, 0755);  // a failure shows as certificates without files
  const std::string shipLine = fmt::format("MV {}  -  IMO {}", toUpper(trimSpace(p.vessel)), p.imo);
  seed->files.resize(10);
  for (int i = 0; i < 10; i++) {
    const CertRow& row = kCerts[i];
    Cert c;
    c.id = fmt::format("cert-{:02d}", i + 1);
    c.name = row.name;
    c.issuer = row.issuer;
    c.issued = docs::demoDayDate(clockLocal(now), row.issued);
    if (row.expires) c.expires = docs::demoDayDate(clockLocal(now), *row.expires);
    c.permanent = row.permanent;
    c.number = fmt::format("{}-{}-{:05d}", row.letters, c.issued.substr(2, 2), row.serial);
    c.updated = now;
    std::string_view base = c.name;
    if (size_t cut = base.find(" ("); cut != std::string_view::npos) base = base.substr(0, cut);
    c.fileName = safeName(base) + ".pdf";

    const std::string dir = (std::filesystem::path(root) / c.id).string();
    (void)makeDirs(dir, 0755);
    ::chmod(dir.c_str(), 0755);
    seed->files[i] =
        CertFile{.path = (std::filesystem::path(dir) / c.fileName).string(),
                 .title = c.name,
                 .lines = {shipLine, "Certificate No. " + c.number, "Issued by: " + c.issuer,
                           fmt::format("Issued: {}   Valid until: {}", c.issued,
                                       c.expires.empty() ? "permanent" : c.expires)},
                 .seed = uint32_t(i)};
    seed->certs.push_back(std::move(c));
  }
  for (CertFile& f : seed->files) {
    try {
      seed->workers.emplace_back([&f] { writeCertFile(f); });
    } catch (const std::system_error&) {
      writeCertFile(f);  // no thread to be had: written here
    }
  }
  return seed;
}

Status finishDemoCerts(App& a, CertSeed& seed) {
  seed.workers.clear();  // joins
  for (int i = 0; i < 10; i++) {
    Cert& c = seed.certs[i];
    const CertFile& f = seed.files[i];
    if (!f.error.empty()) {
      logf("demo: certificate file {}: {}", c.id, f.error);
      c.fileName.clear();
      continue;
    }
    c.file = f.path;
    c.fileRel = (std::filesystem::path("certs") / c.id / c.fileName).string();
    c.size = f.size;
  }
  crewOf(a).certs = std::move(seed.certs);
  return a.save("certs.json");
}

Status seedCerts(App& a, const Time& now) {
  auto seed = startDemoCerts(a.profile, now);
  return finishDemoCerts(a, *seed);
}

Status seedCrew(App& a, const Time& now) {
  crewOf(a).crew.clear();
  const auto rows = docs::demoCrewRows();
  for (size_t i = 0; i < rows.size(); i++) {
    const docs::DemoCrewRow& r = rows[i];
    CrewMember m{.id = fmt::format("crew-{:02d}", i + 1),
                 .family = r.family,
                 .given = r.given,
                 .rank = r.rank,
                 .nationality = r.nationality,
                 .dob = r.dob,
                 .pob = r.pob,
                 .docType = "Passport",
                 .docNo = r.passport,
                 .docExp = docs::demoDayDate(clockLocal(now), r.docExp),
                 .seamanBook = r.book,
                 .sbExp = docs::demoDayDate(clockLocal(now), r.sbExp)};
    if (r.coc) {
      m.coc = r.coc;
      m.cocExp = docs::demoDayDate(clockLocal(now), r.cocExp);
    }
    crewOf(a).crew.push_back(std::move(m));
  }
  return a.save("crew.json");
}

Status seedPortCallCerts(App& a) {
  for (PortCall& pc : reportsOf(a).ports) {
    if (pc.id != "pc-sin") continue;
    for (const Cert& c : crewOf(a).certs)
      for (std::string_view w : {"Registry", "Safety", "Load Line", "ISSC", "Security"})
        if (c.name.find(w) != std::string::npos) {
          pc.certIds.push_back(c.id);
          break;
        }
  }
  return a.save("portcalls.json");
}

}  // namespace brinmar
