#pragma once
// What the application state holds for the attachments workshop and the
// profile detection. Seam: the mail-work subsystem gives them their members.

namespace brinmar {

// One file of the attachments workshop.
struct AttFile {};

// The last send plan of the workshop.
struct Plan {};

// The last profile detection from mail.
struct Detected {};

}  // namespace brinmar
