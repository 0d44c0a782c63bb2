#pragma once
// The command line: parsing it and applying it to the process-wide settings
// (core/settings.h) before any other task runs.

#include <string>
#include <string_view>
#include <vector>

namespace brinmar {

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

// Sets the process-wide settings and the sample mode from the options through
// setProcessSettings (the data option made absolute beforehand by the caller).
void applyCmdLine(const CmdLine& c);

}  // namespace brinmar
