#pragma once
// The demo ship folder: ship's documents written on disk at every demo seeding (dated from the
// demo time, with the date faults the date check shows) and registered as the folder
// "demo-folder".

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;

inline constexpr std::string_view kDemoFolderId = "demo-folder";

// "Demo ship folder" in the data folder.
std::string demoFolderPath();

// Rebuilds the demo folder from nothing: the crew files from crewOf(a).crew, the certificates, the
// Singapore call's papers, a scan and the module's sample particulars, each file's times set to
// `now` minus its age in days. Every file is tried; fails as the first failed write. The caller
// holds a.mu (or owns a).
[[nodiscard]] Status seedDemoFolder(App& a, const Time& now);

// Registers the demo folder (replacing an earlier "demo-folder" and dropping its index entries,
// the date-check settings reset) and saves the three folder files; failures are logged. Takes
// fst.mu, so the caller holds no App::mu.
void registerDemoFolder(const Time& now);

// A one-page DOCX form: the title, a line of instructions, a table of label cells each beside
// an empty answer cell, and a signature line.
std::string demoFormDocx(std::string_view title, const std::vector<std::string>& labels);

}  // namespace brinmar
