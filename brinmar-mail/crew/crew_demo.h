#pragma once
// The demo ship's certificates, with their scanned PDF files, its crew, and the certificates its
// port call carries.

#include <memory>

#include "core/profile.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;
struct CertSeed;

// The caller holds a.mu for all of these.
// Starts writing the ten demo certificates' files of `p`'s ship, dated from `now`, into
// <data>/certs/<id>/, each on its own thread: drawing a scan and flushing a file dominate, and
// neither depends on another certificate. Needs no lock.
std::shared_ptr<CertSeed> startDemoCerts(const Profile& p, const Time& now);
// Waits for the files, puts the certificates into `a` (a file that could not be written is
// logged and left out) and saves certs.json; fails as that save.
[[nodiscard]] Status finishDemoCerts(App& a, CertSeed& seed);
// Both of the above at once.
[[nodiscard]] Status seedCerts(App& a, const Time& now);
// The eighteen demo crew members; saves crew.json and fails as that save.
[[nodiscard]] Status seedCrew(App& a, const Time& now);
// Gives the demo's Singapore call the certificates of crewOf(a).certs it carries (registry, safety,
// load line, security) and saves portcalls.json; fails as that save.
[[nodiscard]] Status seedPortCallCerts(App& a);

}  // namespace brinmar
