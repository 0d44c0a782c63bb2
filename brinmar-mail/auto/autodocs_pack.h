#pragma once
// The pre-arrival pack: which files it holds and their names, the head of the FAL-style lists,
// the list printouts, the files written into the port call's output folder and the covering
// mail text.

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/profile.h"
#include "crew/certs_crew.h"
#include "crew/crewlist.h"
#include "mailwork/mailwork.h"
#include "module/module.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

struct App;

// One file of the pack; path is set once written and never sent.
struct packFile {
  std::string kind;  // "crew", "crewx", "certs", "ports", "particulars", "stores", "effects"
  std::string name;  // without folder
  std::string path;
  int rows = 0;      // the data rows behind the file
};
void to_json(Json& j, const packFile& f);

// The files of the pack in order, unwritten; a kind in `covered` ("crew" covers both crew
// files) is left out, particulars never. The caller holds a.mu.
std::vector<packFile> prearrivalPlan(App& a, const std::set<std::string>& covered,
                                     const docs::PackData& pd);

// The head of the lists: the current call's port and date (its ATA, else ETA, in its zone;
// a departure list for an arrived call), the last port and voyage of the latest departure
// report, else the last port of the pack's first port row. The caller holds a.mu.
FALHead falHead(App& a, const docs::PackData& pd);

// What the pack's files are drawn from, copied out of the state so that drawing and writing
// need no lock.
struct PackSource {
  Profile profile;
  std::vector<CrewMember> crew;
  std::vector<Cert> certs;
  FALHead head;
};
// The caller holds a.mu.
PackSource packSource(App& a, const docs::PackData& pd);

// Writes the planned files into the folder of prearrivalDir, each through "<name>.tmp" and a
// rename, and returns them with their paths in plan order; a drawing without bytes is skipped.
// Fails with "write_fail" (files written before stay). Takes no lock.
[[nodiscard]] Result<std::vector<packFile>> prearrivalWrite(const PackSource& src,
                                                            const std::vector<packFile>& plan,
                                                            const docs::PackData& pd);
// The folder of pd.OutDir, its own name made safe; "write_fail" unless it lies right in
// pd.OutBase.
[[nodiscard]] Result<std::string> prearrivalDir(const docs::PackData& pd);

// Marks answered by draft each of `keys` that names one of the `offered` tasks (keys from a
// request are taken only when the pack's preview offers them); the keys marked. The caller
// holds a.mu.
std::vector<std::string> closePackTasks(App& a, const std::vector<Task>& offered,
                                        const std::vector<std::string>& keys);

// The covering text to the agent, ending with "Best regards," (no line feed).
std::string prearrivalText(std::string_view ship, std::string_view port,
                           const std::vector<std::string>& names);

// A list on A4 (landscape or portrait): title, subtitle, the six head boxes, the column heads
// repeated on each page, banded rows and the master's signature. Widths are relative.
std::string tablePDF(const Profile& p, std::string_view title, std::string_view subtitle,
                     const std::vector<std::string>& cols, bool landscape, const FALHead& h,
                     const std::vector<double>& widths,
                     const std::vector<std::vector<std::string>>& rows);

std::string certsListPDF(const Profile& p, const std::vector<Cert>& certs, const FALHead& h);
std::string portsListPDF(const Profile& p, const std::vector<docs::PortRow>& ports,
                         const FALHead& h);
std::string particularsPDF(const Profile& p,
                           const std::vector<std::pair<std::string, std::string>>& vals,
                           const FALHead& h);
std::string storesPDF(const Profile& p, const std::vector<docs::StoreRow>& stores,
                      const FALHead& h);
std::string effectsPDF(const Profile& p,
                       const std::vector<std::pair<std::string, std::string>>& effects,
                       const FALHead& h);

}  // namespace brinmar
