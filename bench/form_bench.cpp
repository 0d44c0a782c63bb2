// Opening a 30-page Word form: the package alone, and the package with the reading
// model and place detection. bench/form_open.py times python-docx on the same file.
//
//   form_bench [--benchmark_...] [FILE.docx]   (default: the 30-page fixture)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "forms/docx.h"
#include "platform/files.h"

namespace {

using namespace brinmar::docs;

std::string& formBytes() {
  static std::string bytes;
  return bytes;
}

void BM_OpenPackage(benchmark::State& state) {
  for (auto _ : state) {
    auto pkg = openOOXML(formBytes());
    if (!pkg) state.SkipWithError(pkg.error().text().c_str());
    benchmark::DoNotOptimize(pkg);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * formBytes().size()));
}
BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMillisecond);

void BM_OpenAndDetect(benchmark::State& state) {
  size_t places = 0, paras = 0;
  for (auto _ : state) {
    auto d = openDOCX(formBytes());
    if (!d) {
      state.SkipWithError(d.error().text().c_str());
      break;
    }
    places = (*d)->fspecs.size();
    paras = (*d)->paras.size();
    benchmark::DoNotOptimize(d);
  }
  state.counters["places"] = double(places);
  state.counters["paragraphs"] = double(paras);
  state.SetBytesProcessed(int64_t(state.iterations() * formBytes().size()));
}
BENCHMARK(BM_OpenAndDetect)->Unit(benchmark::kMillisecond);

// The 30-page fixture. A relative __FILE__ is relative to the build folder, where the
// program lies.
std::string defaultForm() {
  std::filesystem::path src = std::filesystem::path(__FILE__).parent_path();
  if (src.is_relative()) {
    std::error_code ec;
    src = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / src;
  }
  return (src / "../brinmar-docs/forms/testdata/form30.docx").lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string path = argc > 1 ? argv[1] : defaultForm();
  auto bytes = brinmar::readFile(path);
  if (!bytes) {
    std::fprintf(stderr, "form_bench: %s\n", bytes.error().text().c_str());
    return 1;
  }
  formBytes() = std::move(*bytes);
  std::fprintf(stderr, "form_bench: %s, %zu bytes\n", path.c_str(), formBytes().size());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
