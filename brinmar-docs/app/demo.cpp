/*
 * Supplies the demo ship's data: fixed values, waste figures and stores, and certificates, crew
 * and port calls whose dates move with the caller's now. The dated tables hold day offsets, which
 * demoDate turns into text each time a list is built. Fixed lists are built on the first call and
 * handed out by reference, while dated ones are returned as new vectors. No clock is read here, so
 * the same now gives the same data.
 */
#include "app/demo.h"

#include <fmt/format.h>

#include <chrono>
#include <optional>

#include "app/demo_crew.h"

namespace brinmar::docs {

namespace {

using std::chrono::hours;
using std::chrono::minutes;

constexpr const char* kFlagAdmin = "Marshall Islands Maritime Administrator";
constexpr const char* kClass = "Arcturus Classification Society";

// Both dates are whole days from now, negative for the past. The optional keeps an expiry of 0,
// which means today, apart from no expiry at all.
struct CertRow {
  const char* name;
  const char* number;
  const char* issuer;
  int issued;
  std::optional<int> expires;  // none: no expiry
};

// With now on 2025-03-14, the Safety Equipment Certificate's 25 gives 2025-04-08 and the
// sanitation certificate's -2 gives 2025-03-12, already past. The order fixes the ids cert-01 to
// cert-10. Keep the array size equal to the rows: a missing row would be zero-filled, and its null
// name can't become a string.
const CertRow kCerts[10] = {
    {"Certificate of Registry", "MI-REG-4471", kFlagAdmin, -900, std::nullopt},
    {"Safety Management Certificate (SMC)", "ACS-SMC-10392", kClass, -500, 1300},
    {"International Ship Security Certificate (ISSC)", "ACS-ISSC-10417", kClass, -480, 1320},
    {"Safety Construction Certificate", "ACS-SC-8825", kClass, -700, 380},
    {"Safety Equipment Certificate", "ACS-SE-8826", kClass, -700, 25},
    {"International Load Line Certificate", "ACS-LL-7310", kClass, -1000, 58},
    {"IOPP Certificate", "ACS-IOPP-7311", kClass, -1000, 85},
    {"Maritime Labour Certificate (MLC)", "ACS-MLC-11208", kClass, -400, 1420},
    {"Ship Sanitation Control Exemption Certificate", "RCB-SSCE-2093", "Port Health Richards Bay",
     -180, -2},
    {"Minimum Safe Manning Document", "MI-MSM-4472", kFlagAdmin, -900, std::nullopt},
};

struct PortRowDef {
  const char *port, *country, *locode, *facility;
  int arr, dep;
};

// Runs backwards in time without overlaps: the call at Port Louis ended at -26, before the arrival
// at Richards Bay at -17. A new call belongs at the top, and the first row has to agree with
// demoship::kPrevPort and kPrevCountry.
const PortRowDef kPorts[10] = {
    {"Richards Bay", "South Africa", "ZARCB", "Coal Terminal, berth 306", -17, -14},
    {"Port Louis", "Mauritius", "MUPLU", "Bulk Terminal, Mer Rouge", -27, -26},
    {"Paradip", "India", "INPRT", "Mechanised Coal Berth 2", -45, -42},
    {"Port Klang", "Malaysia", "MYPKG", "Westport Bulk Terminal", -58, -55},
    {"Qingdao", "China", "CNTAO", "Qianwan Ore Terminal", -79, -74},
    {"Newcastle", "Australia", "AUNTL", "Kooragang Coal Terminal", -98, -95},
    {"Gladstone", "Australia", "AUGLT", "Coal Terminal, berth 4", -116, -113},
    {"Kaohsiung", "Taiwan", "TWKHH", "Bulk Wharf 70", -134, -130},
    {"Vung Tau", "Viet Nam", "VNVUT", "Cai Mep Bulk Terminal", -153, -149},
    {"Chittagong", "Bangladesh", "BDCGP", "Outer Anchorage, lighterage", -172, -169},
};

}  // namespace

// The string_views point at string literals and so stay valid for the whole run; text built at run
// time must not be put in. The entry voyage.next_port repeats demoship::kNextPort by hand, while
// demoWaste reads the constant, so the two have to change together.
const std::vector<std::pair<std::string_view, std::string_view>>& demoVals() {
  static const std::vector<std::pair<std::string_view, std::string_view>> vals = {
      {"vessel.port_reg", "Majuro"},
      {"vessel.official_no", "4471"},
      {"vessel.mmsi", "538004471"},
      {"vessel.type", "Bulk carrier"},
      {"vessel.gt", "43,012"},
      {"vessel.nt", "27,268"},
      {"vessel.dwt", "81,600"},
      {"vessel.loa", "229.00"},
      {"vessel.lbp", "225.50"},
      {"vessel.breadth", "32.26"},
      {"vessel.depth", "20.05"},
      {"vessel.draft_summer", "14.45"},
      {"vessel.air_draft", "49.80"},
      {"vessel.year", "2012"},
      {"vessel.builder", "Hanseong Heavy Industries, Geoje"},
      {"vessel.class", "Arcturus Classification Society"},
      {"vessel.class_no", "ACS 1204471"},
      {"vessel.engine", "MAN B&W 6S60MC-C8"},
      {"vessel.power", "11,060 kW"},
      {"vessel.speed", "14.0 knots"},
      {"vessel.holds", "7 / 7"},
      {"vessel.gear", "Gearless (no cranes)"},
      {"vessel.hull", "Single side skin, double bottom, steel"},
      {"vessel.phone", "+870 773 150 471"},
      {"vessel.inmarsat", "Inmarsat C 453 804 471"},
      {"vessel.pi", "North Cape Mutual P&I Association"},
      {"vessel.hm", "Meridian Marine Underwriters"},
      {"owner.name", "Tern Navigation Inc."},
      {"owner.address", "Trust Company Complex, Ajeltake Road, Majuro MH 96960, Marshall Islands"},
      {"owner.phone", "+30 210 555 0140"},
      {"owner.email", "owners@tern-nav.example"},
      {"manager.address", "Halvard Ship Management, 14 Akti Miaouli, 185 38 Piraeus, Greece"},
      {"manager.phone", "+30 210 555 0100"},
      {"manager.email", "ops@halvard-sm.example"},
      {"ism.name", "Halvard Ship Management"},
      {"ism.imo", "5893214"},
      {"ism.address", "14 Akti Miaouli, 185 38 Piraeus, Greece"},
      {"company.dpa", "Capt. Nikos Vardakis, +30 694 555 0177"},
      {"charterer.name", "Corvina Chartering"},
      {"isps.level", "1"},
      {"isps.sso", "Tomasz Wojcik, Chief Officer"},
      {"isps.cso", "Capt. Nikos Vardakis"},
      {"isps.cso_phone", "+30 694 555 0177"},
      {"isps.cso_email", "cso@halvard-sm.example"},
      {"isps.ssp", "Yes"},
      {"isps.measures", "None"},
      {"isps.incidents", "No"},
      {"isps.sts", "None"},
      {"voyage.next_port", "Kaohsiung"},
      {"voyage.berth", "Western Anchorage, then Jurong bulk berth 3"},
      {"voyage.purpose", "Discharging cargo and bunkering"},
      {"voyage.cargo_bl", "RCB-2611-01"},
      {"voyage.shipper", "Southern Coal Exports (Pty) Ltd"},
      {"voyage.consignee", "Straits Power Generation Pte Ltd"},
      {"voyage.dg", "No"},
      {"voyage.pax_count", "0"},
      {"voyage.stowaways", "No"},
      {"voyage.stay", "4 days"},
      {"bw.capacity", "38500"},
      {"bw.tanks_total", "18"},
      {"bw.on_board", "2100"},
      {"bw.tanks_ballast", "4"},
      {"bw.exchanged", "No"},
      {"bw.method", "D-2 treatment (BWMS)"},
      {"bw.bwms", "AquaClear UV-1500"},
      {"bw.bwmp", "Yes"},
      {"bw.discharge", "0"},
      {"bw.source", "Richards Bay, South Africa"},
      {"waste.deliver_all", "Some"},
      {"health.died", "No"},
      {"health.infectious", "No"},
      {"health.ill_greater", "No"},
      {"health.ill_now", "No"},
      {"health.practitioner", "No"},
      {"health.condition", "No"},
      {"health.sanitary", "No"},
      {"health.stowaways", "No"},
      {"health.animal", "No"},
      {"health.affected", "No"},
      {"health.doctor", "No"},
      {"health.ssc", "No"},
      {"health.ssc_place", "Richards Bay"},
      {"health.reinspect", "Yes"},
  };
  return vals;
}

const std::vector<DemoWaste>& demoWaste() {
  static const std::vector<DemoWaste> waste = [] {
    const std::string next(demoship::kNextPort);
    // Puts the texts in the order of kWasteMeasures. The flag is true just for the rows whose rob
    // is not 0: oily_bilge keeps 6.4 on board and names the next port, while garb_a delivers 1.2,
    // keeps 0 and leaves the port empty.
    const auto row = [&](std::string_view cat, const char* d, const char* c, const char* r,
                         bool port, const char* g) {
      return DemoWaste{cat, {d, c, r, port ? next : std::string(), g}};
    };
    return std::vector<DemoWaste>{
        row("oily_bilge", "0", "18.0", "6.4", true, "1.5"),
        row("oily_sludge", "0", "28.5", "9.2", true, "3.1"),
        row("sewage", "0", "12.0", "2.0", true, "4.5"),
        row("garb_a", "1.2", "6.0", "0", false, "0.4"),
        row("garb_b", "0", "2.0", "0.3", true, "0.6"),
        row("garb_c", "2.5", "8.0", "0", false, "0.8"),
        row("garb_d", "0.1", "0.5", "0", false, "0.05"),
        row("garb_e", "0", "1.0", "0.2", true, "0.1"),
        row("garb_f", "0.6", "4.0", "0", false, "0.3"),
        row("garb_i", "0.05", "0.5", "0", false, "0"),
    };
  }();
  return waste;
}

std::string demoDate(const brinmar::Time& now, int days) { return demoDayDate(now, days); }

// The shift comes before the formatting because the date depends on the zone: 2025-03-14 20:00 UTC
// at 480 minutes is 04:00 on the 15th, giving 2025-03-15.
std::string ymdTZ(const brinmar::Time& t, int zoneMin) {
  return brinmar::formatDate(t.in(zoneMin));
}

brinmar::Time demoETA(const brinmar::Time& now) {
  const int64_t s = now.add(hours(70)).unix();
  // C++ remainders take the sign of the dividend, so adding 1800 and taking the remainder again
  // brings it into 0 to 1799, and the cut never goes forward. For s = 5000 it is 1400, giving
  // 3600; for s = -100 it is 1700, giving -1800, where a plain s % 1800 would give 0.
  return brinmar::Time::fromUnix(s - ((s % 1800) + 1800) % 1800);
}

std::vector<Cert> demoCerts(const brinmar::Time& now) {
  std::vector<Cert> out;
  int i = 0;
  for (const CertRow& r : kCerts) {
    out.push_back(Cert{.id = fmt::format("cert-{:02d}", ++i),
                       .name = r.name,
                       .number = r.number,
                       .issuer = r.issuer,
                       .issued = demoDate(now, r.issued),
                       .expires = r.expires ? demoDate(now, *r.expires) : std::string()});
  }
  return out;
}

// Birth dates are copied as they stand, while the expiries of passport, seaman's book and
// certificate are offsets dated from now. Ids run from crew-01 to crew-18 in row order.
std::vector<CrewMember> demoCrew(const brinmar::Time& now) {
  std::vector<CrewMember> out;
  int i = 0;
  for (const DemoCrewRow& r : demoCrewRows()) {
    CrewMember m;
    m.id = fmt::format("crew-{:02d}", ++i);
    m.family = r.family;
    m.given = r.given;
    m.rank = r.rank;
    m.nationality = r.nationality;
    m.dob = r.dob;
    m.pob = r.pob;
    m.docType = "Passport";
    m.docNo = r.passport;
    m.docExp = demoDate(now, r.docExp);
    m.seamanBook = r.book;
    m.sbExp = demoDate(now, r.sbExp);
    // Rows without a certificate hold a null coc and an offset of 0. Without this test the null
    // would go into a string, and demoDate would date the expiry today.
    if (r.coc) {
      m.coc = r.coc;
      m.cocExp = demoDate(now, r.cocExp);
    }
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<PortRow> demoPorts(const brinmar::Time& now) {
  std::vector<PortRow> out;
  for (const PortRowDef& r : kPorts) {
    out.push_back(PortRow{.port = r.port,
                          .country = r.country,
                          .locode = r.locode,
                          .arr = demoDate(now, r.arr),
                          .dep = demoDate(now, r.dep),
                          .level = "1",
                          .facility = r.facility,
                          .measures = "None"});
  }
  return out;
}

// Quantities are display texts with their unit, such as 3,600 pcs, not numbers to add up.
const std::vector<StoreRow>& demoStores() {
  static const std::vector<StoreRow> stores = {
      {"Cigarettes", "3,600 pcs", "Bonded store"},
      {"Spirits (whisky, vodka) 0.7 l", "36 bottles", "Bonded store"},
      {"Beer 0.33 l", "480 cans", "Bonded store"},
      {"Wine 0.75 l", "24 bottles", "Bonded store"},
      {"Fresh provisions", "650 kg", "Provision store"},
      {"Frozen meat and fish", "1,100 kg", "Freezer room"},
      {"Medicines (ship's medical chest)", "1 set", "Ship's hospital"},
      {"Paints", "1,200 l", "Paint store"},
  };
  return stores;
}

}  // namespace brinmar::docs
