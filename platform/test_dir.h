#pragma once
// Tests: a fresh folder of their own, removed again at the end of the scope. Several builds'
// tests may run at once, so no fixed names under the shared temporary folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace brinmar {

class TestDir {
 public:
  explicit TestDir(const std::string& prefix = "t") {
    std::string t = testing::TempDir() + "brinmar-" + prefix + "-XXXXXX";
    if (::mkdtemp(t.data())) path_ = t;
  }
  ~TestDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace brinmar
