#pragma once
// The command line and the process-wide settings start-up fixes from it before
// any other task runs; afterwards they are only read.

#include <string>
#include <string_view>
#include <vector>

#include "core/sample_mode.h"

namespace brinmar {

// The running version, set in shell/version.cpp alone so that a build of another version
// only relinks.
extern const std::string_view appVersion;

// The options as given.
struct CmdLine {
  int port = 0;
  bool nobrowser = false;
  bool mock = false;
  bool demo = false;
  bool fresh = false;
  std::string now;
  std::string data;
  std::string mockMode = "outlook";
  std::string mockGuard;
  std::string aiserver;
  bool updated = false;
  std::string updateurl;
  bool portGiven = false;  // the port option was on the command line
};

// The outcome of parsing: the options, or the end of the process with a status
// and the text for standard output (status 0) or standard error.
struct ParsedCmdLine {
  CmdLine opts;
  bool exit = false;
  int status = 0;
  std::string text;
};

// Parses the arguments after the program name. Each option takes one or two
// dashes; a text or integer option takes its value after "=" or as the next
// argument, a boolean one only after "=". Parsing stops at the first argument
// that is not an option, or after "--". "-h"/"-help" end with status 0 and the
// listing, an unknown option or a bad value with status 2, the error and the listing.
ParsedCmdLine parseCmdLine(const std::vector<std::string>& args);

// The usage listing.
std::string usageText();

// Sets the process-wide settings and the sample mode from the options (the data option made
// absolute beforehand by the caller).
void applyCmdLine(const CmdLine& c);

// Sample mode (mockMode, mockKind, mockGuard): core/sample_mode.h, set here too.
// The AI relay and update-manifest addresses: the option's text trimmed, else the
// built-in address (the build settings BRINMAR_RELAY_URL and BRINMAR_UPDATE_URL, both empty
// by default; sample mode takes no built-in update address). Empty: not set up.
std::string aiServerFlagURL();
std::string updateURL();
// Non-empty in a build made for an application store; empty here.
std::string storeBuild();
// Whether the self-update check loop runs: never without an update address.
bool updEnabled();

// Tests: back to the settings and the sample mode of a run without options.
void resetProcessSettingsForTest();

}  // namespace brinmar
