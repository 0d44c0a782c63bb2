// Seam: the value freshness subsystem replaces this file.

#include "app/import.h"

namespace brinmar::docs {

// TODO: the data feed is merged once value freshness lands; until then the snapshot holds the
// watched files' values only.
void readFeed(const std::string&, MailSnap&) {}

// TODO: open forms are re-filled once value freshness lands.
void refreshDocs(App&) {}

}  // namespace brinmar::docs
