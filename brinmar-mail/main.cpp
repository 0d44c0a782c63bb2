// brinmar: the mail application's executable.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/store.h"

namespace {

// The value of the data option ("-data X", "--data X", "-data=X", "--data=X"); empty when absent.
std::string dataOption(int argc, char** argv) {
  std::string value;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.starts_with("--")) a.remove_prefix(1);
    if (a == "-data" && i + 1 < argc) {
      value = argv[++i];
    } else if (a.starts_with("-data=")) {
      value = std::string(a.substr(6));
    }
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string data = dataOption(argc, argv); !data.empty()) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(data, ec);
    if (!ec) brinmar::setDataFlag(abs.string());  // a path that cannot be made absolute is ignored
  }
  std::printf("Brinmar Mail %s\n", BRINMAR_VERSION);
  std::printf("data: %s\n", brinmar::dataDir().c_str());
  return 0;
}
