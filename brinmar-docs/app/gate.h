#pragma once
// The module's names for the platform access gate and security helpers it calls.

#include "platform/gate.h"
#include "platform/mux.h"
#include "platform/secure.h"

namespace brinmar::docs {

using brinmar::activeContent;
using brinmar::activeGuard;
using brinmar::CheckOpenFolder;
using brinmar::CheckOpenPath;
using brinmar::constEq;
using brinmar::CSVSafe;
using brinmar::detectContentType;
using brinmar::Gate;
using brinmar::gateDenied;
using brinmar::GateOptions;
using brinmar::Handler;
using brinmar::insideDir;
using brinmar::LocalHost;
using brinmar::Nonce;
using brinmar::originOK;
using brinmar::RandomKey;
using brinmar::RestrictDir;
using brinmar::RiskyToOpen;
using brinmar::secureRemote;

}  // namespace brinmar::docs
