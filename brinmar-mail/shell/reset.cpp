#include "core/reset.h"

#include "auto/autoset.h"
#include "core/state.h"
#include "core/store.h"
#include "folders/folders.h"
#include "nav/nav.h"
#include "safety/safety.h"

namespace brinmar {

void resetAll(App& a) {
  a.profile = defaultProfile();
  a.templates = builtinTemplates();
  a.reports.clear();
  a.stats.clear();
  a.ports.clear();
  a.certs.clear();
  a.crew.clear();
  a.files.clear();
  a.mailChanged();
  a.tasks.clear();
  a.rem = {};
  for (const Source& src : a.sources) removeData(srcDataName(src.id));
  a.sources.clear();
  a.srcCache = {};
  a.srcDueMemo = {};
  engSet(a, EngState{});
  engOf(a).normalize();
  // Each failed save is logged by save; the reset goes on.
  for (std::string_view name : kSaveNames)
    if (name != kFoldersFile && name != kFolderIndexFile && name != kDateCheckFile)
      (void)a.save(name);
  a.autoData = AutoData{};
  (void)autoSave(a);  // logged; the reset goes on as for the files above
  resetSafety(a);
  resetNav(a);
  a.detected.reset();
}

}  // namespace brinmar
