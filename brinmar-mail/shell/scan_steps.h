#pragma once
// The steps after each mail scan that belong to the parts above the mail.

namespace brinmar {

// Adds, once, the steps after a scan (bridge/scan.h): the automatic set-up from the mail read
// (its memo built before the lock, then applied and saved), the sent reports confirmed, then the
// position search of the mails as a background task. Before the first scan.
void addScanSteps();

}  // namespace brinmar
