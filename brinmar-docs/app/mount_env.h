#pragma once
// The process-wide values the mount sets (there is one documents module per process): written
// by Mount before the module serves anything, only read afterwards.

#include <functional>
#include <string>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

// The answer of the host's import of ship documents from its folders.
struct FillSummary {
  std::string ID;
  int Files = 0;
  int Read = 0;
  int Found = 0;
  int New = 0;
  int Differs = 0;
  int Conflicts = 0;
  int Scans = 0;
  brinmar::Time At;
};
void to_json(brinmar::Json& j, const FillSummary& s);
void from_json(const brinmar::Json& j, FillSummary& s);

// One ship document the host found in its folders: its file name, its path relative to the
// ship folders (its identity across scans), the host's signature of its content state (size and
// modification time) and its bytes.
struct FillDoc {
  std::string Name;
  std::string Rel;
  std::string Sig;
  std::string Data;
};

struct MountEnv {
  std::string mailDirOverride;  // the host's data folder, absolute; empty when not given
  bool mockMode = false;        // sample mode
  std::string mockKind;         // the demo converter's kind ("none": no Office)
  bool headless = false;        // open nothing on the desktop
  std::function<bool()> browserOK;
  std::function<void(const std::string& key, const std::string& value)> onCard;
  std::function<brinmar::Result<FillSummary>()> onShipFill;
};

MountEnv& mountEnv();

}  // namespace brinmar::docs
