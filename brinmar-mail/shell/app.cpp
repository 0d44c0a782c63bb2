#include "shell/app.h"

#include <algorithm>
#include <filesystem>

#include "auto/docsfeed.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/store.h"
#include "crew/crew.h"
#include "desk/today.h"
#include "engine/fuellog.h"
#include "folders/folders.h"
#include "mailwork/attset.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "reports/report.h"
#include "sources/sources.h"

namespace brinmar {

// The subsystems' parts of the assembled state.
#define BRINMAR_PART(Type, accessor, member)                                   \
  Type& accessor(App& a) { return static_cast<ShellApp&>(a).member; }          \
  const Type& accessor(const App& a) { return static_cast<const ShellApp&>(a).member; }
BRINMAR_PART(ReportsState, reportsOf, reports)
BRINMAR_PART(MailworkState, mailworkOf, mailwork)
BRINMAR_PART(DeskState, deskOf, desk)
BRINMAR_PART(CrewState, crewOf, crew)
BRINMAR_PART(MailState, mailOf, mail)
BRINMAR_PART(SourcesState, sourcesOf, sources)
BRINMAR_PART(EngHold, engHold, eng)
BRINMAR_PART(AutoState, autoOf, autoState)
#undef BRINMAR_PART
SafetyHold& safetyHold(App& a) { return static_cast<ShellApp&>(a).safety; }
NavHold& navHold(App& a) { return static_cast<ShellApp&>(a).nav; }
VoyageHold& voyageHold(App& a) { return static_cast<ShellApp&>(a).voyage; }

namespace {

std::mutex dedupeMu;
std::function<CrewMerge(const std::vector<CrewMember>&)> dedupeOverride;

CrewMerge dedupe(const std::vector<CrewMember>& crew) {
  std::function<CrewMerge(const std::vector<CrewMember>&)> f;
  {
    std::lock_guard lock(dedupeMu);
    f = dedupeOverride;
  }
  return f ? f(crew) : dedupeCrew(crew);
}

// Merges duplicate crew records once at start. The file as it was is kept in
// crew-before-dedupe.json first; when that copy cannot be made the merge waits
// for a later start, so no record is lost without a copy.
void mergeCrewOnStart(App& a) {
  CrewMerge m = dedupe(crewOf(a).crew);
  if (m.notes.empty()) return;
  const std::string dir = dataDir();
  auto bytes = readFile(dir + "/crew.json");
  if (!bytes) {
    logf("crew: {} duplicates not merged on start: {}", m.notes.size(), bytes.error().text());
    return;
  }
  if (auto st = writeSync(dir + "/crew-before-dedupe.json", *bytes); !st) {
    logf("crew: {} duplicates not merged on start: {}", m.notes.size(), st.error().text());
    return;
  }
  crewOf(a).crew = std::move(m.crew);
  (void)a.save("crew.json");  // logged by save; the copy is kept either way
  logf("crew: merged {} duplicates on start: {}", m.notes.size(), joined(m.notes, "; "));
}

// One data file of the state and how to get the value written for it; nullopt when
// its subsystem has nothing to write yet.
struct SaveFile {
  std::string_view name;
  std::optional<Json> (*value)(App& a, std::string_view name);
};

// The value of a member of the assembled state: Part the member of ShellApp, Member the
// member of that part (none for a member of the base).
template <auto Part, auto Member>
std::optional<Json> member(App& a, std::string_view) {
  return Json(static_cast<ShellApp&>(a).*Part.*Member);
}
template <auto Member>
std::optional<Json> base(App& a, std::string_view) {
  return Json(a.*Member);
}

std::optional<Json> profileValue(App& a, std::string_view) {
  a.profile.updated = now();
  ++a.profileGen;
  return Json(a.profile);
}

std::optional<Json> folderValue(App&, std::string_view name) { return folderSaveValue(name); }

std::optional<Json> engineValue(App& a, std::string_view name) { return engValue(a, name); }

constexpr SaveFile kSaveFiles[] = {
    {"profile.json", profileValue},
    {"templates.json", base<&App::templates>},
    {"reports.json", member<&ShellApp::reports, &ReportsState::reports>},
    {"tasks.json", member<&ShellApp::mailwork, &MailworkState::tasks>},
    {"stats.json", base<&App::stats>},
    {"reminders.json", member<&ShellApp::desk, &DeskState::rem>},
    {"portcalls.json", member<&ShellApp::reports, &ReportsState::ports>},
    {"certs.json", member<&ShellApp::crew, &CrewState::certs>},
    {"crew.json", member<&ShellApp::crew, &CrewState::crew>},
    {"files.json", member<&ShellApp::mail, &MailState::files>},
    // an empty list is written as []
    {"sources.json", member<&ShellApp::sources, &SourcesState::sources>},
    {"folders.json", folderValue},
    {"folderindex.json", folderValue},
    {"datecheck.json", folderValue},
    {"tanks.json", engineValue},
    {"soundings.json", engineValue},
    {"bunkercheck.json", engineValue},
    {"orb.json", engineValue},
    {"machinery.json", engineValue},
};

constexpr std::array<std::string_view, std::size(kSaveFiles)> namesOf() {
  std::array<std::string_view, std::size(kSaveFiles)> out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = kSaveFiles[i].name;
  return out;
}

// The value for one entry, or the encoder's failure.
Result<std::optional<Json>> valueOf(const SaveFile& f, App& a) {
  try {
    return f.value(a, f.name);
  } catch (const Json::exception& e) {
    return fail("write_fail", e.what());
  }
}

// Each save of the fuel log, which the engine state writes itself, rewrites the documents feed
// as the feed's files of the table do.
[[maybe_unused]] const bool kFuelFeed = (setAfterFuelSave(writeDocsFeed), true);

}  // namespace

void setDedupeCrewForTest(std::function<CrewMerge(const std::vector<CrewMember>&)> f) {
  std::lock_guard lock(dedupeMu);
  dedupeOverride = std::move(f);
}

constexpr std::array<std::string_view, 19> kSaveNames = namesOf();

Status App::save(std::string_view name) {
  const auto f = std::find_if(std::begin(kSaveFiles), std::end(kSaveFiles),
                              [name](const SaveFile& e) { return e.name == name; });
  if (f == std::end(kSaveFiles)) {
    const BErr e{.code = "unknown_file", .detail = "not a data file"};
    logf("save {}: {}", name, e.text());
    return std::unexpected(e);
  }
  Status st;
  if (auto v = valueOf(*f, *this); !v) {
    st = std::unexpected(v.error());
  } else if (ColdRecs* cold = engCold(*this, name); cold && *v) {
    st = cold->save(name, std::move(**v), "");
  } else if (*v) {
    st = saveJSON(name, **v);
  }
  if (!st) {
    logf("save {}: {}", name, st.error().text());
    return st;  // the feed keeps what the files hold; the caller may put memory back
  }
  if (isDocsFeedFile(name)) writeDocsFeed(*this);
  return st;
}

std::unique_ptr<App> newBlankApp() { return std::make_unique<ShellApp>(); }

std::unique_ptr<App> newApp() {
  auto a = std::make_unique<ShellApp>();
  a->profile = defaultProfile();
  loadJSON("profile.json", a->profile);
  a->profile.normalize();

  loadJSON("templates.json", a->templates);
  if (a->templates.empty()) a->templates = builtinTemplates();

  loadJSON("reports.json", reportsOf(*a).reports);
  loadJSON("tasks.json", mailworkOf(*a).tasks);
  loadJSON("stats.json", a->stats);
  loadJSON("reminders.json", deskOf(*a).rem);
  loadJSON("portcalls.json", reportsOf(*a).ports);
  loadJSON("certs.json", crewOf(*a).certs);
  loadJSON("crew.json", crewOf(*a).crew);
  mergeCrewOnStart(*a);

  loadJSON("files.json", mailOf(*a).files);
  loadJSON("sources.json", sourcesOf(*a).sources);

  // The engine records and the safety registers are read on their first use (engOf, safetyOf).
  loadNav(*a);
  loadVoyage(*a);

  // A file holding null already leaves tasks and rem as empty maps here.
  // The workshop's set is kept in work/att.json; the crew lists and samples start empty.
  const std::string work = subDir("work");
  mailworkOf(*a).attDir = work + "/att";
  attRestore(*a);
  for (const char* sub : {"/crew", "/samples"}) {
    std::error_code ec;
    std::filesystem::remove_all(work + sub, ec);  // a leftover is harmless
  }
  return a;
}

}  // namespace brinmar
