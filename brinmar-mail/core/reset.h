#pragma once
// The reset of all data (the fresh option and the reset route).

#include "platform/result.h"

namespace brinmar {

struct App;

// Replaces every data file by its empty state and saves the files of kSaveNames in order,
// but the three ship-folder files: those are the folder state's, reset and written by
// folderResetAndSave (folders/folders.h), which the caller runs first, without a.mu, since
// the folder-state lock comes before it. Runs with a.mu held or before the state is shared;
// takes no lock. What it does not name (mail cache, bridge, attachments, profileGen, raw
// mail copies, the settings in files of their own) stays. Every part is reset, a failed save
// included; fails as the first failed save. Defined by the assembly (shell/reset.cpp), which
// calls each part's reset in turn.
[[nodiscard]] Status resetAll(App& a);

}  // namespace brinmar
