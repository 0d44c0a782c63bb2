// Seeding the demo ship: the module reset, the demo copy of the mail application's files, the
// ship's values and lists, and the five documents of the agent's pre-arrival mail.

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "app/clock.h"
#include "app/demo.h"
#include "app/intake.h"
#include "app/mount_env.h"
#include "app/seams.h"
#include "app/store.h"
#include "forms/datefmt.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/packed.h"

namespace brinmar::docs {

namespace {

namespace fs = std::filesystem;
using brinmar::Json;
using std::chrono::hours;
using std::chrono::minutes;

// The trailing slash matters: demoFormNames cuts exactly this prefix off each packed name, and a
// slash left at the front would make a direct child look like a file of a subfolder.
constexpr std::string_view kFormsDir = "docsdemo/demoforms/";
constexpr std::string_view kSamplesDir = "docsdemo/testdata/particulars/";
constexpr int kPrevZone = 120;  // the previous port, minutes east of UTC

// Document id and packed form. The ids are fixed, so seeding again lands on the same entries of
// a.docs, and the position sets each document's age in seconds in seedDemoDocs.
const std::pair<std::string_view, std::string_view> kDemoDocs[5] = {
    {"demo-particulars", "01_ship_particulars.xlsx"},
    {"demo-prearrival", "02_pre_arrival_notification.docx"},
    {"demo-isps", "03_isps_pre_arrival.docx"},
    {"demo-fal1", "04_fal1_general_declaration.pdf"},
    {"demo-crew", "05_fal5_crew_list.xlsx"},
};

// Moves by whole 24-hour steps and keeps the time of day in UTC; a negative `n` goes back.
brinmar::Time days(const brinmar::Time& t, int n) { return t.add(hours(24 * n)); }

// 12:00 local time in the zone, daysAgo days before today there.
brinmar::Time noonBefore(const brinmar::Time& now, int daysAgo, int zone) {
  // The date is read in the zone first, so "today" is the day there and not the UTC day. With now
  // 10 March 10:50 UTC, one day ago at zone 360 gives 9 March 12:00 local, which is 06:00 UTC.
  const brinmar::Civil c = now.in(zone).civil();
  return brinmar::Time::fromCivil(c.year, c.month, c.day - daysAgo, 12, 0, 0, 0, zone).toUTC();
}

// The shortest text that reads back as the same number: 3960.0 becomes "3960" and 862.4 stays
// "862.4", as a typed report field would look.
std::string num(double v) { return fmt::format("{}", v); }

// The departed call's ATD: 18:00 at the previous port, 14 days before now there.
brinmar::Time prevATD(const brinmar::Time& now) {
  // The day may fall to zero or below, and fromCivil carries it into the month before: 10 March
  // gives day -4, which is 24 February. 18:00 there at UTC+2 is then 16:00 UTC.
  const brinmar::Civil c = now.in(kPrevZone).civil();
  return brinmar::Time::fromCivil(c.year, c.month, c.day - 14, 18, 0, 0, 0, kPrevZone).toUTC();
}

// The group ids made here are what demoPortCalls names as each call's agent, so an id changed in
// one place must change in the other.
Json demoProfile(const brinmar::Time& now) {
  using namespace demoship;
  auto group = [](std::string_view id, std::string_view kind, std::string_view name,
                  std::string_view port, std::vector<std::string> emails) {
    // `name` and `port` are left out when empty instead of being written as empty strings;
    // `emails` is there in each group.
    Json g = {{"id", id}, {"kind", kind}, {"emails", std::move(emails)}};
    if (!name.empty()) g["name"] = name;
    if (!port.empty()) g["port"] = port;
    return g;
  };
  // `tz` is in minutes east of UTC and equals the zone of the latest noon report in demoReports,
  // so the ship's clock and its last report agree.
  return Json{
      {"vessel", kVessel},
      {"prefix", kPrefix},
      {"imo", kIMO},
      {"callSign", kCallSign},
      {"flag", kFlag},
      {"company", kCompany},
      {"master", kMaster},
      {"tz", 360},
      {"linkKbps", 400},
      {"tariffPerMB", 4.5},
      {"currency", "USD"},
      {"account", kShipAddr},
      {"setupDone", true},
      {"updated", now},
      {"groups", Json::array({
                     group("g-company", "company", "", "",
                           {"ops@halvard-sm.example", "hseq@halvard-sm.example"}),
                     group("g-tech", "technical", "", "",
                           {"tech@halvard-sm.example", "j.morrow@halvard-sm.example"}),
                     group("g-chr", "charterer", "Corvina Chartering", "",
                           {"chartering@corvina-chr.example"}),
                     group("g-agt-sin", "agent", kAgentName, kPort, {std::string(kAgentAddr)}),
                     group("g-agt-rbay", "agent", "uMhlathuze Port Services", kPrevPort,
                           {"rbay@umhlathuze-ps.example"}),
                     group("g-crew", "other", "Crewing - Baltic Crew Link", "",
                           {"crew@balticcrewlink.example"}),
                 })},
  };
}

Json demoPortCalls(const brinmar::Time& now) {
  const brinmar::Time atd = prevATD(now);
  // A stay of 72 hours: departure on 24 February 16:00 UTC puts arrival on 21 February 16:00 UTC.
  const brinmar::Time ata = atd.add(hours(-72));
  // The departed call carries `ata` and `atd`, the planned one only `eta`. The times go in as
  // instants and `tz` holds the port's zone beside them.
  return Json::array({
      Json{{"id", "pc-rbay"},
           {"port", demoship::kPrevPort},
           {"tz", kPrevZone},
           {"agent", "g-agt-rbay"},
           {"ata", ata},
           {"atd", atd},
           {"status", "departed"},
           {"notices", Json::object()},
           {"certIds", Json::array()},
           {"created", ata}},
      Json{{"id", "pc-sin"},
           {"port", demoship::kPort},
           {"tz", demoship::kPortZone},
           {"agent", "g-agt-sin"},
           {"eta", demoETA(now)},
           {"status", "planned"},
           {"notices", Json::object()},
           {"certIds", Json::array()},
           {"crewList", true},
           {"created", now},
           {"notes",
            "Anchor at Western Anchorage on arrival; berth at Jurong for discharge; bunkers "
            "by barge at berth."}},
  });
}

Json demoReports(const brinmar::Time& now) {
  // The departure report takes its time from the same function as the port call's `atd`, so the
  // two files cannot disagree. The "18:00" and "120" in its fields repeat prevATD's hour and
  // kPrevZone as text and must follow them.
  const brinmar::Time when = prevATD(now);
  Json out = Json::array();
  out.push_back(Json{{"id", "r-dep"},
                     {"type", "departure"},
                     {"created", when.add(minutes(30))},
                     {"when", when},
                     {"port", demoship::kPrevPort},
                     {"status", "draft"},
                     {"fields",
                      {{"voy", "2611"},
                       {"port", demoship::kPrevPort},
                       {"time", "18:00"},
                       {"tz", "120"},
                       {"date", ymdTZ(when, kPrevZone)},
                       {"draftF", "12.45"},
                       {"draftA", "12.85"},
                       {"cargo", "Steam coal in bulk"},
                       {"cargoQty", "64500"},
                       {"rob_hfo", "0"},
                       {"rob_vlsfo", "1180.5"},
                       {"rob_mgo", "96.2"},
                       {"rob_lo", "4200"},
                       {"rob_fw", "210"},
                       {"nextPort", demoship::kPort},
                       {"dtg", "5612"},
                       {"plSpd", "12.5"}}}});
  // Three noons on passage, oldest first. The zone moves from 300 to 360 for the last one as the
  // ship goes east, and each quantity on board falls from row to row.
  const struct {
    int daysAgo, zone;
    double vlsfo, mgo, lo, fw;
  } noons[3] = {{3, 300, 862.4, 92.1, 3960, 186},
                {2, 300, 832.1, 91.6, 3935, 180.5},
                {1, 360, 803.4, 91, 3912, 175}};
  int i = 0;
  for (const auto& n : noons) {
    const brinmar::Time w = noonBefore(now, n.daysAgo, n.zone);
    // The counter is raised before use, so the ids run from r-noon-1 for the oldest to r-noon-3
    // for yesterday, and the array stays in time order after the departure.
    out.push_back(Json{{"id", fmt::format("r-noon-{}", ++i)},
                       {"type", "noon"},
                       {"created", w.add(minutes(25))},
                       {"when", w},
                       {"status", "draft"},
                       {"fields",
                        {{"voy", "2611"},
                         {"from", demoship::kPrevPort},
                         {"to", demoship::kPort},
                         {"rob_hfo", "0"},
                         {"rob_vlsfo", num(n.vlsfo)},
                         {"rob_mgo", num(n.mgo)},
                         {"rob_lo", num(n.lo)},
                         {"rob_fw", num(n.fw)},
                         {"remarks", "All well on board."}}}});
  }
  return out;
}

// A file of the demo copy, replaced whole: mode 0644.
brinmar::Status writeMailFile(const std::string& folder, std::string_view name, const Json& j) {
  const std::string path = (fs::path(folder) / name).string();
  std::error_code ec;
  // The removal's error is dropped on purpose here: a file that is not there yet is the normal
  // case on a first run, and the result of writeNew alone decides the answer.
  fs::remove(path, ec);
  if (int e = brinmar::writeNew(path, j.dump(2)); e != 0)
    return std::unexpected(berr("write_fail", path + ": " + std::strerror(e)));
  return {};
}

// Sets one ship value as if typed in by hand, replacing any value already under the key, an
// imported one included.
void manual(App& a, std::string_view key, std::string v, const brinmar::Time& at) {
  a.ship.vals[std::string(key)] = Val{.v = std::move(v), .src = "manual", .at = at};
}

// The mail application's data folder the module reads: the host's, else the demo copy.
std::string demoMailFolder() { return (fs::path(dataDir()) / "demo-brinmar-mail").string(); }

}  // namespace

std::vector<std::string> demoFormNames() {
  std::vector<std::string> out;
  for (std::string_view n : brinmar::packedNames()) {
    if (!n.starts_with(kFormsDir)) continue;
    n.remove_prefix(kFormsDir.size());
    // Only direct children are listed. "twins/11_crew_list_agent.xlsx" still holds a slash after
    // the cut and is left out here, though demoForm opens it by that name.
    if (n.find('/') == std::string_view::npos) out.emplace_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string_view> demoForm(std::string_view name) {
  // Forward slashes are let through, unlike in sampleParticulars, because forms in subfolders are
  // asked for by their relative name.
  if (name.empty() || name.find('\\') != std::string_view::npos) return std::nullopt;
  return brinmar::packedFile(std::string(kFormsDir) + std::string(name));
}

const std::vector<std::string>& sampleList() {
  // Built once at the first call and handed out by reference. Each name must match a packed file
  // exactly; SampleParticulars leaves out one that does not.
  static const std::vector<std::string> list = {
      std::string(demoship::kVessel) + " - Ship particulars (Q88).pdf",
      std::string(demoship::kVessel) + " - Ship particulars.xlsx",
      std::string(demoship::kVessel) + " - Vessel data.docx",
      std::string(demoship::kVessel) + " - Ship particulars (scan).pdf",
  };
  return list;
}

std::optional<std::string_view> sampleParticulars(std::string_view name) {
  // Either kind of slash is refused, so only a plain file name reaches the lookup. A packed sample
  // that sampleList does not offer is still found by its name.
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  return brinmar::packedFile(std::string(kSamplesDir) + std::string(name));
}

std::map<std::string, std::string> SampleParticulars() {
  // The map orders the samples by name, so the order of sampleList is lost here; callers that show
  // the list take it from there.
  std::map<std::string, std::string> out;
  for (const std::string& n : sampleList())
    if (auto b = sampleParticulars(n)) out[n] = std::string(*b);
  return out;
}

std::vector<MailItem> demoAutoMail(const brinmar::Time& now) {
  using namespace demoship;
  MailItem m;
  m.id = "mock-sg-revised";
  // The "6 forms" in the subject counts the names in `attach` below; the two must change together.
  m.subject = fmt::format(
      "{} {} / {} - revised pre-arrival documents (6 forms), please return "
      "before arrival",
      kPrefix, kVessel, kPort);
  m.senderName = std::string(kAgentName);
  m.senderAddr = std::string(kAgentAddr);
  m.to = std::string(kShipAddr);
  m.cc = "ops@halvard-sm.example; husbandry@straitsmeridian.example";
  // Set relative to `now`, so the mail looks fresh, 50 minutes old, whenever the demo is started.
  m.received = now.add(minutes(-50));
  m.unread = true;
  m.attach = {"13_scanned_pre_arrival_questionnaire.pdf",
              "02_pre_arrival_notification.docx",
              "03_isps_pre_arrival.docx",
              "05_fal5_crew_list.xlsx",
              "06_fal3_ships_stores.xlsx",
              "07_fal4_crew_effects.docx"};
  return {m};
}

brinmar::Status writeDemoMail(const std::string& folder, const brinmar::Time& now) {
  std::error_code ec;
  // A folder that already exists is no error, so this can run over an earlier copy.
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(berr("write_fail", folder + ": " + ec.message()));
  ::chmod(folder.c_str(), 0755);
  // All five contents are built from the same `now` before the first file is written, so their
  // dates fit together.
  const std::pair<std::string_view, Json> files[] = {
      {"profile.json", demoProfile(now)},   {"portcalls.json", demoPortCalls(now)},
      {"certs.json", Json(demoCerts(now))}, {"crew.json", Json(demoCrew(now))},
      {"reports.json", demoReports(now)},
  };
  // Stops at the first file that fails; files written before it stay in the folder.
  for (const auto& [name, j] : files)
    if (auto st = writeMailFile(folder, name, j); !st) return st;
  return {};
}

brinmar::Status seedDemoDocs(App& a, const brinmar::Time& now) {
  // Holds the first failure only. A form that fails does not stop the ones after it, so the demo
  // comes up with as many documents as can be written.
  brinmar::Status first;
  using namespace demoship;
  const MailRef ref{
      .id = "mock-sg-prearrival",
      .from = std::string(kAgentAddr),
      .fromName = std::string(kAgentName),
      .subject = fmt::format("{} {} / {} pre-arrival documents", kPrefix, kVessel, kPort)};
  int i = 0;
  for (const auto& [id, file] : kDemoDocs) {
    // Counted before any `continue`, so a skipped form does not shift the others. demo-particulars
    // is added at `now` and demo-crew 4 seconds earlier, which gives the documents distinct times
    // in a fixed order.
    const int age = i++;
    auto bytes = demoForm(file);
    if (!bytes) continue;
    Doc d{.id = std::string(id), .name = std::string(file), .ext = extOf(file)};
    d.size = int64_t(bytes->size());
    d.added = now.add(std::chrono::seconds(-age));
    d.batch = "demo";
    d.mail = ref;
    d.demo = true;
    auto path = origPath(d);
    if (!path) continue;
    // The original is on disk before the document enters a.docs, so an entry there has its file
    // behind it; a failed write leaves the loop step before the entry is made.
    if (auto st = brinmar::writeSync(*path, *bytes); !st) {
      // A copy cut short by a full disk must not stand as the form's original.
      std::error_code ec;
      fs::remove(*path, ec);
      logf("demo form {}: {}", file, st.error().text());
      if (first) first = std::move(st);
      continue;
    }
    // The ids are the same at each seeding, so an entry kept for an earlier document of this id
    // must go before the new one is analysed.
    a.lays.erase(d.id);
    // std::move only casts, so d.id is still whole when it picks the slot. After this line `d` is
    // spent, and analysing and saving must work on `kept`, the stored document.
    Doc& kept = a.docs[d.id] = std::move(d);
    analyse(a, kept, "");
    // When only this save fails, the document stays in memory and the failure is still answered.
    if (auto st = saveDoc(a, kept); !st && first) first = std::move(st);  // logged by saveDoc
  }
  return first;
}

// Takes no lock itself; the tests hold a.mu around the call. The order counts: reset, mail files,
// import, then the demo's own values over the imported ones, and the documents last, when the ship
// they are analysed against is complete. A failed step does not end the seeding.
brinmar::Status seedDemo(App& a) {
  brinmar::Status first;
  // Keeps the first failure for the answer and drops later ones, which are logged where they
  // happen.
  const auto keep = [&first](brinmar::Status st) {
    if (!st && first) first = std::move(st);
  };
  // Read once and passed on, so that all dates agree even if midnight passes while the seeding
  // runs.
  const brinmar::Time t = now();
  resetAll(a);
  // With an override the mail folder belongs to the host: it is read by the import below but
  // neither emptied nor written.
  if (mountEnv().mailDirOverride.empty()) {
    const std::string folder = demoMailFolder();
    std::error_code ec;
    // Clears the whole folder, so files that writeDemoMail does not write are gone too.
    fs::remove_all(folder, ec);
    if (auto st = writeDemoMail(folder, t); !st) {
      logf("demo mail: {}", st.error().text());
      keep(std::move(st));
    }
  }
  // Must follow writeDemoMail, as the import reads the files just written.
  if (auto st = importMail(a, true); !st) {
    logf("demo import: {}", st.error().text());
    keep(std::move(st));
  }

  const brinmar::Time at = days(t, -20);
  for (const auto& [k, v] : demoVals()) manual(a, k, std::string(v), at);
  const brinmar::Time eta = demoETA(t);
  // Date and time are both taken at the port's zone. ETA 13 March 08:30 UTC plus 18 hours is 14
  // March 02:30 UTC, shown as "2026-03-14 10:30" at UTC+8.
  auto local = [](const brinmar::Time& x) {
    const brinmar::Civil c = x.in(demoship::kPortZone).civil();
    return fmt::format("{} {:02d}:{:02d}", ymdTZ(x, demoship::kPortZone), c.hour, c.minute);
  };
  const std::string prev(demoship::kPrevPort);
  // One day before the departure 14 days ago, so the last waste delivery and the ballast exchange
  // fall within the stay at the previous port.
  const std::string lastDate = demoDate(t, -15);
  manual(a, "voyage.etb", local(eta.add(hours(18))), at);
  manual(a, "voyage.etd", local(eta.add(hours(96))), at);
  manual(a, "waste.last_port", prev, at);
  manual(a, "waste.last_date", lastDate, at);
  manual(a, "health.ssc_date", demoDate(t, -180), at);
  manual(a, "bw.last_exchange",
         "Treated by BWMS at uptake, " + prev + ", " + fmtDateStyle(lastDate, "dd-Mmm-yyyy"), at);
  // `texts` runs parallel to kWasteMeasures, so `m` picks both the measure's name and its text, as
  // in "waste.oily_sludge.rob". A category without a port has an empty text there, and the seeded
  // ship ends up without that value.
  for (const DemoWaste& w : demoWaste())
    for (size_t m = 0; m < kWasteMeasures.size(); ++m)
      manual(a, fmt::format("waste.{}.{}", w.category, kWasteMeasures[m]), w.texts[m], at);

  a.ship.ports = demoPorts(t);
  a.ship.portsAt = t;
  a.ship.stores = demoStores();
  a.ship.storesAt = t;
  a.ship.crew = demoCrew(t);
  // The crew rows carry neither sex nor effects, so both are filled in here. Effects go by id, not
  // by position, and everyone not named declares "Nil".
  for (CrewMember& m : a.ship.crew) {
    m.sex = "M";
    m.effects = m.id == "crew-01"   ? "Cigarettes 200 pcs"
                : m.id == "crew-05" ? "Whisky 1 bottle (0.7 l)"
                : m.id == "crew-08" ? "Laptop, camera"
                                    : "Nil";
  }
  a.ship.crewSrc = "manual";
  a.ship.crewAt = t;
  a.ship.updated = t;
  // Comes before the indexing and the saves, so that the key index, the file and the memory all
  // hold the same normalised ship.
  a.ship.normalize();
  indexShipKeys(a);
  keep(saveShip(a));                         // logged by saveShip
  keep(saveSettings(a));                     // logged by saveSettings
  keep(saveJSON("learning.json", a.learn));  // demo data: seeded again by the next demo start
  keep(seedDemoDocs(a, t));
  return first;
}

}  // namespace brinmar::docs
