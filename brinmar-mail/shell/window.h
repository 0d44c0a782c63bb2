#pragma once
// The program's browser window.

#include <string>

namespace brinmar {

struct server;

// The address of the home page with the launch key: base + "?k=" + key + "#/today".
std::string launchURL(int port, const std::string& key);

// Opens the first window of the run. Seam: no window yet; returns false.
bool openFirstWindow(server& s, bool updated);

}  // namespace brinmar
