#pragma once
// The ship, learning, dictionary, settings and AI-test routes of the module.

#include <string>
#include <string_view>

#include "app/server.h"
#include "app/settings.h"
#include "platform/result.h"

namespace brinmar::docs {

// /api/ship[/set|/table|/custom|/export|/import] and /api/mail/import.
void shipRoutes(server& s);
// /api/learned[/delete|/export|/import], /api/keys, /api/settings and /api/ai/test.
void learnRoutes(server& s);

// Tells the host's card callback of a new value of one of the ship's identity keys, without
// waiting for it: one task delivers the changes in the order they were made. Nothing for
// other keys or without a callback. The queue is a leaf lock, taken under a.mu.
void notifyShip(std::string_view key, std::string_view value);

// Writes a bundle file as a download named `name`.
void sendBundle(httplib::Response& res, const std::string& name, std::string body);

}  // namespace brinmar::docs
