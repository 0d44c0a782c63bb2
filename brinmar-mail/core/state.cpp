#include "core/state.h"

#include <algorithm>
#include <filesystem>

#include "auto/feed.h"
#include "core/clock.h"
#include "core/store.h"
#include "folders/folders.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar {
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
  CrewMerge m = dedupe(a.crew);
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
  a.crew = std::move(m.crew);
  a.save("crew.json");
  logf("crew: merged {} duplicates on start: {}", m.notes.size(), joined(m.notes, "; "));
}

template <typename T>
void saveValue(std::string_view name, const T& value) {
  if (auto st = saveJSON(name, value); !st) logf("save {}: {}", name, st.error().text());
}

}  // namespace

bool isDocsFeedFile(std::string_view name) {
  return std::find(docsFeedFiles.begin(), docsFeedFiles.end(), name) != docsFeedFiles.end();
}

void setDedupeCrewForTest(std::function<CrewMerge(const std::vector<CrewMember>&)> f) {
  std::lock_guard lock(dedupeMu);
  dedupeOverride = std::move(f);
}

void App::save(std::string_view name) {
  if (name == "profile.json") {
    profile.updated = now();
    ++profileGen;
    saveValue(name, profile);
  } else if (name == "templates.json") {
    saveValue(name, templates);
  } else if (name == "reports.json") {
    saveValue(name, reports);
  } else if (name == "tasks.json") {
    saveValue(name, tasks);
  } else if (name == "stats.json") {
    saveValue(name, stats);
  } else if (name == "reminders.json") {
    saveValue(name, rem);
  } else if (name == "portcalls.json") {
    saveValue(name, ports);
  } else if (name == "certs.json") {
    saveValue(name, certs);
  } else if (name == "crew.json") {
    saveValue(name, crew);
  } else if (name == "files.json") {
    saveValue(name, files);
  } else if (name == "sources.json") {
    saveValue(name, sources);  // an empty list is written as []
  } else if (name == "folders.json" || name == "folderindex.json" || name == "datecheck.json") {
    if (auto v = folderSaveValue(name)) saveValue(name, *v);
  } else if (name == "tanks.json" || name == "soundings.json" || name == "bunkercheck.json" ||
             name == "orb.json" || name == "machinery.json") {
    if (auto v = engValue(*this, name)) saveValue(name, *v);
  } else {
    logf("save {}: {}", name, BErr{.code = "unknown_file", .detail = "not a data file"}.text());
    return;
  }
  if (isDocsFeedFile(name)) writeDocsFeed(*this);
}

std::shared_ptr<Bridge> App::getBridge() {
  std::lock_guard lock(mu);
  if (bridge && bmode == profile.outlookMode) return bridge;
  bridge = makeBridge(profile.outlookMode);
  bmode = profile.outlookMode;
  return bridge;
}

std::unique_ptr<App> newApp() {
  auto a = std::make_unique<App>();
  a->profile = defaultProfile();
  loadJSON("profile.json", a->profile);
  a->profile.normalize();

  loadJSON("templates.json", a->templates);
  if (a->templates.empty()) a->templates = builtinTemplates();

  loadJSON("reports.json", a->reports);
  loadJSON("tasks.json", a->tasks);
  loadJSON("stats.json", a->stats);
  loadJSON("reminders.json", a->rem);
  loadJSON("portcalls.json", a->ports);
  loadJSON("certs.json", a->certs);
  loadJSON("crew.json", a->crew);
  mergeCrewOnStart(*a);

  loadJSON("files.json", a->files);
  loadJSON("sources.json", a->sources);

  loadEngine(*a);
  loadSafety(*a);
  loadNav(*a);

  // A file holding null already leaves tasks and rem as empty maps here.
  a->attDir = subDir("work") + "/att";
  std::error_code ec;
  std::filesystem::remove_all(a->attDir, ec);  // a leftover is harmless
  return a;
}

}  // namespace brinmar
