#pragma once
// The number and date rules moved to core/numbers.h; this name is kept for the users still to
// switch.

#include "core/numbers.h"
