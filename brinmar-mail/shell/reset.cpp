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

void resetAll(App& a) {
  a.profile = defaultProfile();
  a.templates = builtinTemplates();
  reportsOf(a).reports.clear();
  a.stats.clear();
  reportsOf(a).ports.clear();
  crewOf(a).certs.clear();
  crewOf(a).crew.clear();
  mailOf(a).files.clear();
  mailOf(a).mailChanged();
  mailworkOf(a).tasks.clear();
  deskOf(a).rem = {};
  for (const Source& src : sourcesOf(a).sources) removeData(srcDataName(src.id));
  sourcesOf(a).sources.clear();
  sourcesOf(a).srcCache = {};
  sourcesOf(a).srcDueMemo = {};
  engSet(a, EngState{});
  engOf(a).normalize();
  // Each failed save is logged by save; the reset goes on.
  for (std::string_view name : kSaveNames)
    if (name != kFoldersFile && name != kFolderIndexFile && name != kDateCheckFile)
      (void)a.save(name);
  autoOf(a).autoData = AutoData{};
  (void)autoSave(a);  // logged; the reset goes on as for the files above
  resetSafety(a);
  resetNav(a);
  resetVoyage(a);
  mailworkOf(a).detected.reset();
}

}  // namespace brinmar
