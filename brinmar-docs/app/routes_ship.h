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

// Tells the host's card callback, on a task of its own, of a new value of one of the ship's
// identity keys; nothing for other keys or without a callback.
void notifyShip(std::string_view key, std::string_view value);

// Writes a bundle file as a download named `name`.
void sendBundle(httplib::Response& res, const std::string& name, std::string body);

}  // namespace brinmar::docs
