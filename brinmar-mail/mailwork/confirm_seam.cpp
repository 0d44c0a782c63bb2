// Seam: the mail-work subsystem replaces this file.

#include "mailwork/confirm.h"

namespace brinmar {

void confirmSent(App&) {}

}  // namespace brinmar
