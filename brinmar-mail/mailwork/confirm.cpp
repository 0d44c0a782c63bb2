#include "mailwork/confirm.h"

namespace brinmar {

void confirmSent(App&) {}

}  // namespace brinmar
