#include "core/reset.h"

#include "auto/autoset.h"
#include "bridge/mail_state.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "desk/today.h"
#include "engine/engine.h"
#include "folders/folders.h"
#include "mailwork/mailwork_state.h"
#include "nav/nav.h"
#include "reports/report.h"
#include "safety/safety.h"
#include "sources/sources.h"
#include "voyage/voyage.h"

namespace brinmar {

Status resetAll(App& a) {
  Status first;
  const auto keep = [&first](Status st) {
    if (first && !st) first = std::move(st);
  };
  a.profile = defaultProfile();
  a.templates = builtinTemplates();
  reportsOf(a).reports.clear();
  a.stats.clear();
  reportsOf(a).ports.clear();
  resetCrew(a);
  mailOf(a).files.clear();
  mailOf(a).mailChanged();
  mailworkOf(a).tasks.clear();
  deskOf(a).rem = {};
  resetSources(a);
  resetEngine(a);
  // Each failed save is logged by save; the reset goes on.
  for (std::string_view name : kSaveNames)
    if (name != kFoldersFile && name != kFolderIndexFile && name != kDateCheckFile)
      keep(a.save(name));
  autoOf(a).autoData = AutoData{};
  keep(autoSave(a));  // logged; the reset goes on as for the files above
  keep(resetSafety(a));
  keep(resetNav(a));
  keep(resetVoyage(a));
  mailworkOf(a).detected.reset();
  return first;
}

}  // namespace brinmar
