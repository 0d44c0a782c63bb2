/*
 * Holds the demo crew as rows whose expiry dates are day offsets, and the function that turns an
 * offset into a date. The demo's crew, certificates and port calls go through that one function,
 * so their dates share one base and one format.
 */
#include "app/demo_crew.h"

#include "platform/text.h"

namespace brinmar::docs {

namespace {

// The three numbers are days from now for passport, seaman's book and certificate of competency.
// The first eight rows hold a certificate; the other ten end in nullptr and 0, which demoCrew
// takes as none. Short offsets, such as the Chief Engineer's passport at 9, give expiries close at
// hand.
const DemoCrewRow kCrew[18] = {
    {"Grinev", "Pavel", "Master", "Russian", "1971-04-12", "Kaliningrad", "754120398", 1650,
     "RUS0148823", 900, "CoC II/2 Master", 700},
    {"Wojcik", "Tomasz", "Chief Officer", "Polish", "1982-09-03", "Gdynia", "EK4419027", 2100,
     "PL0082714", 1200, "CoC II/2 C/O", 520},
    {"Santos", "Rafael", "2nd Officer", "Filipino", "1990-01-22", "Iloilo", "P7734102A", 1400,
     "PH2207751", 800, "CoC II/1 OOW", 20},
    {"Nair", "Arjun", "3rd Officer", "Indian", "1996-06-15", "Kochi", "W4410287", 2700, "MUM118092",
     1500, "CoC II/1 OOW", 1300},
    {"Ozols", "Janis", "Chief Engineer", "Latvian", "1974-11-30", "Riga", "LV5520981", 9,
     "LV0033418", 600, "CoC III/2 C/E", 800},
    {"Beridze", "Levan", "2nd Engineer", "Georgian", "1985-02-08", "Batumi", "GE1190374", 130,
     "GE0047120", 700, "CoC III/2 2/E", 900},
    {"Kovalenko", "Andriy", "3rd Engineer", "Ukrainian", "1991-07-19", "Odesa", "FX2210488", 1900,
     "UA0091733", 1100, "CoC III/1 OOW", 1000},
    {"Reyes", "Marlon", "Electro-Technical Officer", "Filipino", "1987-03-27", "Cebu", "P5520914B",
     1600, "PH1881042", 900, "CoC III/6 ETO", 1100},
    {"Dela Cruz", "Ramon", "Bosun", "Filipino", "1978-12-05", "Batangas", "P3319027A", 1700,
     "PH0950318", 400, nullptr, 0},
    {"Villanueva", "Jomar", "AB", "Filipino", "1993-05-11", "Manila", "P8812033B", 2400,
     "PH2419907", 1300, nullptr, 0},
    {"Bautista", "Noel", "AB", "Filipino", "1995-08-24", "Tacloban", "P9021145A", 2600, "PH2530118",
     1450, nullptr, 0},
    {"Garcia", "Edwin", "AB", "Filipino", "1984-10-02", "Davao", "P4478120A", 1100, "PH1420376",
     700, nullptr, 0},
    {"Mendoza", "Kevin", "OS", "Filipino", "2000-02-14", "Iloilo", "P9920471C", 3000, "PH3011284",
     1700, nullptr, 0},
    {"Singh", "Harpreet", "Oiler", "Indian", "1988-04-09", "Amritsar", "V2291843", 2000,
     "MUM097231", 1000, nullptr, 0},
    {"Pillai", "Suresh", "Oiler", "Indian", "1980-09-17", "Chennai", "T8830145", 1500, "MUM071488",
     500, nullptr, 0},
    {"Aquino", "Dennis", "Fitter", "Filipino", "1979-06-28", "Cavite", "P2218846A", 900,
     "PH0772315", 300, nullptr, 0},
    {"Navarro", "Jun", "Cook", "Filipino", "1983-01-07", "Bacolod", "P6641209A", 1800, "PH1290554",
     600, nullptr, 0},
    {"Ramos", "Carlo", "Messman", "Filipino", "1998-11-21", "Zamboanga", "P9470312C", 3200,
     "PH2871046", 1800, nullptr, 0},
};

}  // namespace

std::span<const DemoCrewRow> demoCrewRows() { return kCrew; }

std::string demoDayDate(const brinmar::Time& now, int days) {
  const brinmar::Civil c = now.civil();
  // Only the day is moved, which leaves it to fromCivil to carry over months and years: 2025-03-14
  // with -17 becomes March -3, which is 2025-02-25. The time of day is dropped, so a whole day
  // shares one result.
  return brinmar::formatDate(brinmar::Time::fromCivil(c.year, c.month, c.day + days));
}

}  // namespace brinmar::docs
