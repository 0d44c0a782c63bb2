#pragma once
// Sample mode: the mock or demo option and its two settings, fixed by start-up from the
// command line (applyCmdLine) before any other task runs; afterwards only read.

#include <string>

namespace brinmar {

struct SampleMode {
  bool on = false;               // the mock or demo option
  std::string kind = "outlook";  // the mock-mode option as given
  std::string guard;             // the mock-guard option
};

// Replaces the settings; SampleMode{} is a run without options.
void setSampleMode(SampleMode m);

// Sample mode: the mock or demo option.
bool mockMode();
// The mock-mode option as given ("outlook", "file", or what the user typed).
std::string mockKind();
// The mock-guard option ("deny": the sample bridge acts as if the prompt was refused).
std::string mockGuard();

}  // namespace brinmar
