#pragma once

#include <memory>

#include "app/state.h"

namespace brinmar::docs {

// newApp without the documents' records, which loadDocs reads: the mount reads them beside the
// first requests.
std::unique_ptr<App> newAppWithoutDocs();

}  // namespace brinmar::docs
