#include "core/demo.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>

#include "auto/finders.h"
#include "bridge/eml_write.h"
#include "core/clock.h"
#include "core/portcalls.h"
#include "core/sample_mail.h"
#include "core/state.h"
#include "core/store.h"
#include "engine/eng_demo.h"
#include "engine/numbers.h"
#include "folders/folder_demo.h"
#include "module/module.h"
#include "nav/gpssim.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "platform/jpeg.h"
#include "platform/log.h"
#include "platform/text.h"
#include "reports/pdfgen.h"
#include "reports/render.h"
#include "reports/report.h"
#include "safety/safety.h"

namespace brinmar {

const DemoNoon demoNoons[4] = {
    {-3.2066667, 76.81, 300, 862.4, 92.1, 3960, 186, "SW", 5, 4},
    {-0.9766667, 81.0966667, 300, 832.1, 91.6, 3935, 180.5, "SW", 4, 3},
    {1.2, 85.1333333, 360, 803.4, 91.0, 3912, 175, "SSW", 5, 4},
    {3.4083333, 89.335, 360, 774.6, 90.4, 3890, 169.5, "SW", 5, 4},
};

namespace {

constexpr std::string_view kDomain = "halvard-sm.example";
constexpr std::string_view kChrDomain = "corvina-chr.example";

// Shortest decimal form: "3960", not "3960.0".
std::string num(double v) { return fmt::format("{}", v); }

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

Profile demoProfile() {
  Profile p = defaultProfile();
  p.vessel = std::string(demo::kVessel);
  p.prefix = "MV";
  p.imo = std::string(demo::kIMO);
  p.callSign = std::string(demo::kCallSign);
  p.flag = "Marshall Islands";
  p.company = std::string(demo::kCompany);
  p.master = std::string(demo::kMaster);
  p.signature = demo::signature();
  p.tz = demo::kZone;
  p.groups = {
      {.id = "g-company",
       .kind = "company",
       .emails = {std::string(demo::kOpsAddr), fmt::format("hseq@{}", kDomain)}},
      {.id = "g-tech",
       .kind = "technical",
       .emails = {fmt::format("tech@{}", kDomain), fmt::format("j.morrow@{}", kDomain)}},
      {.id = "g-chr",
       .kind = "charterer",
       .name = "Corvina Chartering",
       .emails = {fmt::format("chartering@{}", kChrDomain)}},
      {.id = "g-agt-sin",
       .kind = "agent",
       .name = "Straits Meridian Agencies",
       .port = "Singapore",
       .emails = {std::string(demo::kAgentSinAddr)}},
      {.id = "g-agt-rbay",
       .kind = "agent",
       .name = "uMhlathuze Port Services",
       .port = "Richards Bay",
       .emails = {"rbay@umhlathuze-ps.example"}},
      {.id = "g-crew",
       .kind = "other",
       .name = "Crewing — Baltic Crew Link",
       .emails = {std::string(demo::kCrewAddr)}},
  };
  p.subjects.clear();
  p.link = "fbb";
  p.linkKbps = 400;
  p.limitKB = 2048;
  p.tariffPerMB = 4.5;
  p.currency = "USD";
  p.scanDays = 14;
  p.readBodies = true;
  p.prioritySenders = std::vector<std::string>{std::string(kDomain), std::string(kChrDomain)};
  p.outlookMode = "auto";
  p.account = std::string(demo::kShipAddr);
  p.noonRemind = true;
  p.noonRemindAt = "11:30";
  p.deadlineRemindH = 2;
  p.briefOn = true;
  p.briefAt = "07:30";
  p.certWarnDays = {90, 60, 30};
  p.setupDone = true;
  return p;
}

std::string ymd(const Time& t, int zoneMin) { return formatDate(t.in(tzLoc(zoneMin).offsetMin)); }

std::string hm(const Time& t, int zoneMin) {
  const Civil c = t.in(tzLoc(zoneMin).offsetMin).civil();
  return fmt::format("{:02d}:{:02d}", c.hour, c.minute);
}

Time noonAt(const Time& t, int daysAgo, int zoneMin) {
  const Civil c = t.in(demo::kZone).civil();
  return Time::fromCivil(c.year, c.month, c.day - daysAgo, 12, 0, 0, 0, zoneMin);
}

std::map<std::string, std::string> posFields(double lat, double lon) {
  std::map<std::string, std::string> f;
  auto put = [&f](std::string_view axis, double v, const char* neg, const char* pos) {
    if (!std::isfinite(v)) v = 0;  // no position is written as 0° 0.0'
    const double a = std::fabs(v);
    int deg = int(std::floor(a));
    double min = std::round((a - deg) * 600) / 10;
    if (min >= 60) {  // 59.96' is written as the next whole degree
      deg++;
      min = 0;
    }
    f[fmt::format("{}D", axis)] = std::to_string(deg);
    f[fmt::format("{}M", axis)] = fmt::format("{:.1f}", min);
    f[fmt::format("{}H", axis)] = v < 0 ? neg : pos;
  };
  put("lat", lat, "S", "N");
  put("lon", lon, "W", "E");
  return f;
}

Time demoDeparture(const Time& now) {
  const Civil c = now.add(-std::chrono::hours(24 * 14)).in(120).civil();
  return Time::fromCivil(c.year, c.month, c.day, 18, 0, 0, 0, 120);
}

namespace {

// What was on board at the departure, as the departure report states it.
constexpr double kDepVlsfo = 1180.5, kDepMgo = 96.2, kDepLo = 4200, kDepFw = 210;

// The weather of the noons before the passage points, by days ago from 4.
struct DemoWx {
  const char* dir;
  int bf, sea;
};
constexpr DemoWx kDemoWx[] = {{"S", 3, 2},   {"ESE", 4, 3}, {"SE", 4, 3}, {"SE", 5, 4},
                              {"ESE", 6, 5}, {"SE", 5, 4},  {"SE", 5, 4}, {"SSE", 4, 3},
                              {"S", 5, 4},   {"SW", 6, 5},  {"SW", 5, 4}, {"SW", 5, 4}};

// The distance along the track from its start to where it has the ship at `t`.
double runTo(const nmeaSim& track, const Time& t) {
  const std::vector<simPoint>& p = track.path;
  double run = 0;
  for (size_t i = 0; i + 1 < p.size() && p[i].t < t; ++i) {
    if (t < p[i + 1].t) {
      const simState s = track.At(t);
      return run + rhumbNM(p[i].lat, p[i].lon, s.lat, s.lon);
    }
    run += rhumbNM(p[i].lat, p[i].lon, p[i + 1].lat, p[i + 1].lon);
  }
  return run;
}

}  // namespace

std::vector<DemoDay> demoPassage(const Time& now) {
  const Time dep = demoDeparture(now);
  const nmeaSim track{.path = demoTrack(now)};
  const Route route = demoRoute(dep);
  // The zone the ship keeps, by days ago: clocks go on an hour as she goes east.
  const auto zone = [](int k) { return k <= 3 ? demoNoons[3 - k].tz : k >= 10 ? 180 : 240; };
  // The remains on board are known at the departure and the passage points; the days between
  // burn evenly by the hour.
  struct Mark {
    Time t;
    double vlsfo, mgo, lo, fw;
  };
  std::vector<Mark> marks = {{dep, kDepVlsfo, kDepMgo, kDepLo, kDepFw}};
  for (int k = 3; k >= 1; --k) {
    const DemoNoon& n = demoNoons[3 - k];
    marks.push_back({noonAt(now, k, n.tz), n.robVlsfo, n.robMgo, n.robLo, n.robFw});
  }
  const auto robAt = [&marks](const Time& t) {
    size_t i = 1;
    while (i + 1 < marks.size() && t > marks[i].t) ++i;
    const Mark &a = marks[i - 1], &b = marks[i];
    const double f = double(t.sub(a.t).count()) / double(b.t.sub(a.t).count());
    const auto mid = [f](double x, double y) { return x + (y - x) * f; };
    return Mark{t, engRound(1, mid(a.vlsfo, b.vlsfo)), engRound(1, mid(a.mgo, b.mgo)),
                engRound(0, mid(a.lo, b.lo)), engRound(1, mid(a.fw, b.fw))};
  };

  std::vector<DemoDay> out;
  Mark prev = marks[0];
  double prevRun = 0;
  // From 15 days back: the departure counts on the port's date, the noons on the ship's, which
  // is a day ahead from 18:00 to 22:00 UTC.
  for (int k = 15; k >= 1; --k) {
    const int tz = zone(k);
    const Time t = noonAt(now, k, tz);
    if (t <= dep || t > now) continue;
    DemoDay d{.daysAgo = k, .tz = tz, .t = t};
    const simState s = track.At(t);
    d.lat = k <= 3 ? demoNoons[3 - k].lat : s.lat;
    d.lon = k <= 3 ? demoNoons[3 - k].lon : s.lon;
    // The course made good towards the next point of the track.
    d.course = track.At(t.add(std::chrono::minutes(1))).cog;
    const double run = runTo(track, t);
    d.steam = engRound(1, double(t.sub(prev.t).count()) / 3.6e9);
    d.dist = engRound(1, engRound(1, run) - engRound(1, prevRun));
    if (auto p = route.Progress(d.lat, d.lon)) d.dtg = engRound(1, p->dtg);
    const Mark rob = robAt(t);
    const double burn = engRound(1, prev.vlsfo - rob.vlsfo);
    d.ae = engRound(1, 3.3 * d.steam / 24);
    d.blr = engRound(1, 1.3 * d.steam / 24);
    d.me = engRound(1, burn - d.ae - d.blr);
    d.oth = engRound(1, prev.mgo - rob.mgo);
    d.robVlsfo = rob.vlsfo;
    d.robMgo = rob.mgo;
    d.robLo = rob.lo;
    d.robFw = rob.fw;
    if (k <= 3) {
      const DemoNoon& n = demoNoons[3 - k];
      d.windDir = n.windDir;
      d.windBf = n.windBf;
      d.sea = n.sea;
    } else {
      const DemoWx& w = kDemoWx[std::min<size_t>(k - 4, std::size(kDemoWx) - 1)];
      d.windDir = w.dir;
      d.windBf = w.bf;
      d.sea = w.sea;
    }
    out.push_back(d);
    prev = rob;
    prevRun = run;
  }
  return out;
}

Time demoPortETA(const Time& now) {
  const Time t = now.add(std::chrono::hours(70));
  const auto half = std::chrono::duration_cast<Micros>(std::chrono::minutes(30));
  const auto since = t.utc.time_since_epoch();
  return {SysMicros(since - (since % half + half) % half), t.offsetMin};
}

std::string scanJPEG(int w, int h, uint32_t seed) {
  std::string px(size_t(w) * size_t(h) * 3, '\0');
  uint32_t s = 1 + seed * 2654435761u;
  size_t i = 0;
  for (int y = 0; y < h; y++) {
    const bool band = y > 90 && y < h - 90 && y % 38 < 3;
    for (int x = 0; x < w; x++) {
      s = s * 1664525u + 1013904223u;
      unsigned v = 235 + (s >> 28);
      if (band && x > 60 && x < w - 60) v = 60 + (s >> 27);
      px[i++] = char(v);
      px[i++] = char(v);
      px[i++] = char(v - v / 40);
    }
  }
  auto jpeg = encodeJPEG(px, w, h, 88);
  if (!jpeg) {
    logf("demo: scan image: {}", jpeg.error().detail);
    return {};
  }
  return std::move(*jpeg);
}

void addDemoReport(App& a, const std::string& type, std::map<std::string, std::string> fields,
                   const Time& created) {
  const RenderResult rr = RenderReport(type, fields, a.profile, a.reports);
  Report r{.id = newID(),
           .type = type,
           .created = created,
           .when = rr.when,
           .fields = std::move(fields),
           .subject = rr.subject,
           .text = rr.text,
           .html = rr.html,
           .to = resolveGroups(a.profile, rr.to),
           .cc = resolveGroups(a.profile, rr.cc),
           .status = "draft",
           .eta = rr.eta,
           .port = rr.port};
  a.reports.push_back(std::move(r));
  std::stable_sort(a.reports.begin(), a.reports.end(),
                   [](const Report& x, const Report& y) { return x.when > y.when; });
}

namespace {

// The ten certificates while their files are being written.
struct CertSeed {
  std::vector<Cert> certs;
  std::vector<CertFile> files;
  std::vector<std::jthread> workers;
};

// Starts writing the certificate files of `p`'s ship dated from `now`, each on its own thread:
// drawing a scan and flushing a file dominate, and neither depends on another certificate.
std::unique_ptr<CertSeed> startCerts(const Profile& p, const Time& now) {
  auto seed = std::make_unique<CertSeed>();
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

// Waits for the files, puts the certificates into `a` and saves certs.json.
void finishCerts(App& a, CertSeed& seed) {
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
  a.certs = std::move(seed.certs);
  (void)a.save("certs.json");  // logged; demo data, seeded again by the next demo start
}

}  // namespace

void seedCerts(App& a, const Time& now) {
  auto seed = startCerts(a.profile, now);
  finishCerts(a, *seed);
}

void seedCrew(App& a, const Time& now) {
  a.crew.clear();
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
    a.crew.push_back(std::move(m));
  }
  (void)a.save("crew.json");  // logged; demo data, seeded again by the next demo start
}

void seedDemo(App& a) {
  const Time now = brinmar::now();

  a.profile = demoProfile();
  // The certificate files are written meanwhile, while the saves below wait for the disk.
  auto certs = startCerts(a.profile, now);
  (void)a.save("profile.json");  // logged; demo data, seeded again by the next demo start

  a.autoData = AutoData{};
  (void)autoSave(a);  // logged; demo seeding, made again by the next seed

  a.reports.clear();
  const Time eta = demoPortETA(now);
  const Time departure = demoDeparture(now);
  const Time lastLine = departure.add(-std::chrono::minutes(80));
  addDemoReport(a, "departure",
                {{"voy", "2611"},
                 {"port", "Richards Bay"},
                 {"tz", "120"},
                 {"draftF", "12.45"},
                 {"draftA", "12.85"},
                 {"cargo", "Steam coal in bulk"},
                 {"cargoQty", "64500"},
                 {"rob_hfo", "0"},
                 {"rob_vlsfo", num(kDepVlsfo)},
                 {"rob_mgo", num(kDepMgo)},
                 {"rob_lo", num(kDepLo)},
                 {"rob_fw", num(kDepFw)},
                 {"nextPort", "Singapore"},
                 {"dtg", fmt::format("{:.0f}", demoRoute(departure).total)},
                 {"plSpd", "12.5"},
                 {"llDate", ymd(lastLine, 120)},
                 {"llTime", hm(lastLine, 120)},
                 {"date", ymd(departure, 120)},
                 {"time", hm(departure, 120)}},
                departure.add(std::chrono::minutes(30)));

  for (const DemoDay& d : demoPassage(now)) {
    std::map<std::string, std::string> f = {
        {"voy", "2611"},
        {"from", "Richards Bay"},
        {"to", "Singapore"},
        {"course", fmt::format("{:03.0f}", d.course)},
        {"plSpd", "12.5"},
        {"swellDir", "SW"},
        {"swellH", "2.0"},
        {"rob_hfo", "0"},
        {"remarks", "All well on board."},
        {"date", ymd(d.t, d.tz)},
        {"time", hm(d.t, d.tz)},
        {"tz", std::to_string(d.tz)},
        {"dist", fmt::format("{:.1f}", d.dist)},
        {"dtg", fmt::format("{:.1f}", d.dtg)},
        {"windDir", d.windDir},
        {"windBf", std::to_string(d.windBf)},
        {"sea", std::to_string(d.sea)},
        {"rob_vlsfo", num(d.robVlsfo)},
        {"rob_mgo", num(d.robMgo)},
        {"rob_lo", num(d.robLo)},
        {"rob_fw", num(d.robFw)},
    };
    f.merge(posFields(d.lat, d.lon));
    // The steaming time is left to the report, which counts it from the previous one: typed, the
    // first noon after a counter reading would also bring the hours before it.
    addDemoReport(a, "noon", std::move(f), d.t.add(std::chrono::minutes(25)));
  }
  (void)a.save("reports.json");  // logged; demo data, seeded again by the next demo start

  const Time ata = departure.add(-std::chrono::hours(72));
  a.ports = {
      PortCall{.id = "pc-rbay",
               .port = "Richards Bay",
               .tz = 120,
               .agent = "g-agt-rbay",
               .ata = ata,
               .atd = departure,
               .status = "departed",
               .created = ata},
      PortCall{.id = "pc-sin",
               .port = "Singapore",
               .tz = 480,
               .agent = "g-agt-sin",
               .eta = eta,
               .status = "planned",
               .notes = "Eastern Anchorage, then Jurong berth for discharge. Bunkers VLSFO 600 MT "
                        "by barge.",
               .crewList = true,
               .created = departure},
  };

  finishCerts(a, *certs);
  seedCrew(a, now);

  seedSafety(a, now);
  // TODO: the ship-folder seeders run here once their subsystem lands.

  for (PortCall& pc : a.ports) {
    if (pc.id != "pc-sin") continue;
    for (const Cert& c : a.certs)
      for (std::string_view w : {"Registry", "Safety", "Load Line", "ISSC", "Security"})
        if (c.name.find(w) != std::string::npos) {
          pc.certIds.push_back(c.id);
          break;
        }
  }
  (void)a.save("portcalls.json");  // logged; demo data, seeded again by the next demo start

  auto ago = [&now](int h) { return now.add(-std::chrono::hours(h)); };
  a.stats = {{ago(26), "report.noon", 15, 0},
             {ago(50), "report.noon", 15, 0},
             {ago(22), "reply", 3, 0},
             {ago(20), "reply", 3, 0},
             {ago(18), "attachMail", 5, 21400000},
             {ago(18), "attachMail", 5, 0},
             {ago(5), "reply", 3, 0},
             {ago(30), "certPack", 20, 4100000}};
  (void)a.save("stats.json");  // logged; demo data, seeded again by the next demo start

  a.tasks.clear();
  (void)a.save("tasks.json");  // logged; demo data, seeded again by the next demo start
  a.rem.clear();
  (void)a.save("reminders.json");  // logged; demo data, seeded again by the next demo start

  seedEngine(a, now);
  seedNav(a, now);
  seedDemoFolder(a, now);
}

namespace {

// The instant cut down to a whole 10 minutes of UTC.
Time to10(const Time& t) {
  const auto ten = std::chrono::duration_cast<Micros>(std::chrono::minutes(10));
  const auto since = t.utc.time_since_epoch();
  return {SysMicros(since - (since % ten + ten) % ten), t.offsetMin};
}

}  // namespace

std::map<std::string, std::string> newReportFields(App& a, const std::string& type,
                                                   const std::map<std::string, std::string>& pre,
                                                   bool sample) {
  using F = std::map<std::string, std::string>;
  F f;
  auto get = [&f](const std::string& k) -> std::string {
    auto it = f.find(k);
    return it == f.end() ? std::string() : it->second;
  };
  auto fill = [&f](const std::string& k, const std::string& v) {
    if (!v.empty() && f[k].empty()) f[k] = v;
  };
  auto copy = [&fill](const Report* r, std::initializer_list<const char*> keys) {
    if (!r) return;
    for (const char* k : keys)
      if (auto it = r->fields.find(k); it != r->fields.end()) fill(k, it->second);
  };
  const int tz = a.profile.tz;
  const Time t = now();
  auto setDTz = [&f](const char* dk, const char* tk, const Time& at, int zone) {
    f[dk] = ymd(at, zone);
    f[tk] = hm(at, zone);
  };
  auto setDT = [&setDTz, tz](const char* dk, const char* tk, const Time& at) {
    setDTz(dk, tk, at, tz);
  };
  auto ago = [&t](int minutes) {
    return to10(t.add(-std::chrono::duration_cast<Micros>(std::chrono::minutes(minutes))));
  };

  f["tz"] = std::to_string(tz);
  const Report* noon = latestOf(a.reports, {"noon"});
  const Report* dep = latestOf(a.reports, {"departure"});
  const Report* arr = latestOf(a.reports, {"arrival"});
  const Report* any = latestOf(a.reports, {"noon", "departure", "arrival"});
  const PortCall* call = currentPort(a);
  copy(any, {"voy"});
  if (get("voy").empty()) fill("voy", voyFromSent(a.cache.sent));
  const std::string portName = call ? call->port : "";

  if (type == "eta") {
    auto h = pre.find("hours");
    f["hours"] = h == pre.end() ? "" : h->second;
    fill("port", portName);
    if (call) {
      f["tz"] = std::to_string(call->tz);
      if (call->eta) setDTz("etaDate", "etaTime", *call->eta, call->tz);
      if (f["hours"].empty())
        for (const NoticeSlot& s : noticePlan(a, call)) {
          if (s.status == "due") {
            f["hours"] = std::to_string(s.hours);
            break;
          }
          if (s.status == "planned" && f["hours"].empty()) f["hours"] = std::to_string(s.hours);
        }
    }
    if (f["hours"].empty()) f["hours"] = "72";
    copy(dep, {"cargo", "cargoQty", "draftF", "draftA"});
    fill("reqBerth", "1");
    fill("reqPilot", "1");
    fill("place", "pilot station");
  } else if (type == "nor") {
    setDT("date", "time", to10(t));
    f["op"] = "discharge";
    fill("port", portName);
    if (arr) {
      copy(arr, {"port", "anchDate", "anchTime"});
      setDT("arrDate", "arrTime", arr->when);
    }
    copy(dep, {"cargo", "cargoQty"});
    if (sample) {
      setDT("arrDate", "arrTime", ago(120));
      fill("place", "Eastern Anchorage");
      fill("cpDate",
           formatDate(t.add(-std::chrono::duration_cast<Micros>(std::chrono::hours(24 * 30)))));
      fill("cargo", "Steam coal in bulk");
      fill("cargoQty", "64500");
    }
  } else if (type == "noon") {
    const Civil c = t.in(tz).civil();
    setDT("date", "time", Time::fromCivil(c.year, c.month, c.day, 12, 0, 0, 0, tz));
    if (noon && (!dep || noon->when > dep->when)) {
      copy(noon, {"from", "to", "course", "plSpd"});
    } else if (dep) {
      auto v = [dep](const char* k) {
        auto it = dep->fields.find(k);
        return it == dep->fields.end() ? std::string() : it->second;
      };
      fill("from", v("port"));
      fill("to", v("nextPort"));
      fill("plSpd", v("plSpd"));
    }
    if (sample) {
      const DemoNoon& d = demoNoons[3];
      for (const auto& [k, v] : posFields(d.lat, d.lon)) fill(k, v);
      fill("course", "062");
      fill("swellDir", "SW");
      fill("swellH", "2.5");
      fill("rob_hfo", "0");
      fill("remarks", "All well on board. Crew change list sent to Singapore agent.");
      fill("windDir", d.windDir);
      fill("windBf", std::to_string(d.windBf));
      fill("sea", std::to_string(d.sea));
      fill("rob_vlsfo", num(d.robVlsfo));
      fill("rob_mgo", num(d.robMgo));
      fill("rob_lo", num(d.robLo));
      fill("rob_fw", num(d.robFw));
    }
  } else if (type == "bunker") {
    setDT("date", "time", to10(t));
    f["grade"] = "vlsfo";
    fill("port", portName);
    if (sample) {
      fill("qty", "600");
      fill("bdn", "BDN-SG-240117");
      fill("supplier", "Straits Marine Fuels / barge SMF TERN");
      fill("density", "0.9412");
      fill("sulphur", "0.48");
    }
  } else if (type == "arrival") {
    setDT("date", "time", to10(t));
    if (dep)
      if (auto it = dep->fields.find("nextPort"); it != dep->fields.end()) fill("port", it->second);
    fill("port", portName);
    if (sample) {
      setDT("date", "time", ago(120));
      setDT("anchDate", "anchTime", ago(90));
      for (const auto& [k, v] : F{{"anchorage", "Eastern Anchorage"},
                                  {"draftF", "12.40"},
                                  {"draftA", "12.80"},
                                  {"rob_hfo", "0"},
                                  {"rob_vlsfo", "702.8"},
                                  {"rob_mgo", "88.9"},
                                  {"rob_lo", "3840"},
                                  {"rob_fw", "152.0"},
                                  {"dist", "5598"}})
        fill(k, v);
    }
  } else if (type == "departure") {
    setDT("date", "time", to10(t));
    copy(arr, {"port"});
    fill("port", portName);
    copy(dep, {"cargo", "cargoQty"});
    if (sample) {
      fill("port", "Singapore");
      setDT("llDate", "llTime", ago(80));
      for (const auto& [k, v] : F{{"draftF", "6.10"},
                                  {"draftA", "7.85"},
                                  {"cargo", "In ballast"},
                                  {"cargoQty", "0"},
                                  {"nextPort", "Port Hedland"},
                                  {"dtg", "2214"},
                                  {"plSpd", "13"},
                                  {"rob_hfo", "0"},
                                  {"rob_vlsfo", "1282.4"},
                                  {"rob_mgo", "86.1"},
                                  {"rob_lo", "3790"},
                                  {"rob_fw", "240"}})
        f[k] = v;
    }
  }
  std::erase_if(f, [](const auto& kv) { return kv.second.empty(); });
  for (const auto& [k, v] : pre)
    if (k != "sample" && k != "hours") f[k] = v;
  return f;
}

}  // namespace brinmar
