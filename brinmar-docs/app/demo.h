#pragma once
// The demo ship of the documents module: its values, waste figures, certificates, crew, last
// ports and stores dated from a given now, the embedded demo forms and sample files, and the
// seeding of the demo documents and of the demo copy of the mail application's files.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/state.h"
#include "module/bridge.h"
#include "platform/result.h"
#include "platform/time.h"
#include "ship/shipfile.h"

namespace brinmar::docs {

// The demo's ship and the two calls of its voyage.
namespace demoship {
inline constexpr std::string_view kVessel = "Northern Tern";
inline constexpr std::string_view kPrefix = "MV";
inline constexpr std::string_view kIMO = "9472153";
inline constexpr std::string_view kCallSign = "V7NT4";
inline constexpr std::string_view kFlag = "Marshall Islands";
inline constexpr std::string_view kCompany = "Halvard Ship Management";
inline constexpr std::string_view kMaster = "Pavel Grinev";
inline constexpr std::string_view kShipAddr = "master.ntern@halvard-sm.example";
inline constexpr std::string_view kPrevPort = "Richards Bay";
inline constexpr std::string_view kPrevCountry = "South Africa";
inline constexpr std::string_view kPort = "Singapore";
inline constexpr std::string_view kNextPort = "Kaohsiung";
inline constexpr std::string_view kAgentName = "Straits Meridian Agencies";
inline constexpr std::string_view kAgentAddr = "sin.ops@straitsmeridian.example";
inline constexpr int kPortZone = 480;  // the coming port, minutes east of UTC
}  // namespace demoship

// The 83 demo ship values by dictionary key.
const std::vector<std::pair<std::string_view, std::string_view>>& demoVals();

// One waste category's texts: deliver, capacity, rob, port, gen.
struct DemoWaste {
  std::string_view category;
  std::array<std::string, 5> texts;
};
inline constexpr std::array<std::string_view, 5> kWasteMeasures = {"deliver", "capacity", "rob",
                                                                   "port", "gen"};
// The ten waste categories, "port" filled with the port after the coming call or empty.
const std::vector<DemoWaste>& demoWaste();

std::vector<Cert> demoCerts(const brinmar::Time& now);
std::vector<CrewMember> demoCrew(const brinmar::Time& now);
// Newest first; the first row is the previous port of the voyage.
std::vector<PortRow> demoPorts(const brinmar::Time& now);
const std::vector<StoreRow>& demoStores();

// The ETA of the coming call: now + 70 hours, cut down to a whole half hour.
brinmar::Time demoETA(const brinmar::Time& now);
// The time's date as yyyy-mm-dd in the fixed zone (minutes east of UTC).
std::string ymdTZ(const brinmar::Time& t, int zoneMin);
// The UTC date of now moved by whole days, as yyyy-mm-dd.
std::string demoDate(const brinmar::Time& now, int days);

// The embedded demo forms: the sorted names directly in the folder (the twins left out), and
// the bytes of one ("twins/<name>" reads a twin); none for an unknown name.
std::vector<std::string> demoFormNames();
std::optional<std::string_view> demoForm(std::string_view name);
// The four offered sample particulars files, in their offered order.
const std::vector<std::string>& sampleList();
// One embedded sample particulars file by its exact name; none for an unknown name or one
// holding a slash or a backslash.
std::optional<std::string_view> sampleParticulars(std::string_view name);
// Every offered sample by name.
std::map<std::string, std::string> SampleParticulars();

// The agent's unread mail that the automatic mode takes, with its attachment names.
std::vector<MailItem> demoAutoMail(const brinmar::Time& now);

// Writes the demo copy of the mail application's data files into the folder (created): the
// profile, port calls, certificates, crew and reports; the first failure ends it.
[[nodiscard]] brinmar::Status writeDemoMail(const std::string& folder, const brinmar::Time& now);
// Adds the five demo documents of the agent's pre-arrival mail; the caller holds a.mu. A document
// that cannot be written is left out; the first such failure is returned.
[[nodiscard]] brinmar::Status seedDemoDocs(App& a, const brinmar::Time& now);

}  // namespace brinmar::docs
