#include "shell/window.h"

#include <fmt/format.h>

namespace brinmar {

std::string launchURL(int port, const std::string& key) {
  return fmt::format("http://127.0.0.1:{}/?k={}#/today", port, key);
}

bool openFirstWindow(server&, bool) { return false; }

}  // namespace brinmar
