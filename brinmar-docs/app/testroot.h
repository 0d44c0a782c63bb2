#pragma once
// Tests: a fresh temporary root folder for the module's data.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/store.h"

namespace brinmar::docs {

// Creates an empty temporary folder and makes it the module's root. The folders a test process
// made are removed when it exits (not in a forked child), whether or not its fixture does.
inline std::string freshTestRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "bkx-test-XXXXXX").string();
  const char* made = ::mkdtemp(tmpl.data());
  std::string root = made ? made : tmpl;
  struct Made {
    pid_t owner = ::getpid();
    std::vector<std::string> roots;
    ~Made() {
      if (::getpid() != owner) return;
      std::error_code ec;
      for (const std::string& r : roots) std::filesystem::remove_all(r, ec);
    }
  };
  static Made all;
  if (made) all.roots.push_back(root);
  resetRootForTests(root);
  return root;
}

inline std::string readText(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

inline void writeText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

}  // namespace brinmar::docs
