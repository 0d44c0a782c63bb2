/*
 * Parses the command line against one table of flags, prints the usage text from the same table
 * and hands part of the result to the process settings. parseCmdLine looks up each name, works out
 * where its value comes from and lets setOption convert and store it. The first error ends parsing
 * with status 2, the reason and the usage text. Parsing itself changes no settings; that takes a
 * call to applyCmdLine.
 */
#include "shell/options.h"

#include <fmt/format.h>

#include <charconv>
#include <functional>
#include <map>
#include <optional>

#include "core/settings.h"

namespace brinmar {
namespace {

enum class Kind { Bool, Int, Text };

// `def` serves the listing only: parsing never reads it, so changing it here does not change the
// value an option starts with.
struct Flag {
  Kind kind;
  std::string usage;
  std::string def;  // shown as the listing's default when not empty
};

// The map sorts by name, which gives the listing its alphabetical order. A new flag needs an entry
// here and a branch in setOption; without the branch its use ends in the "invalid value" error.
const std::map<std::string, Flag>& flags() {
  static const std::map<std::string, Flag> kFlags = {
      {"port", {Kind::Int, "port (default: first free from 48650)", ""}},
      {"nobrowser", {Kind::Bool, "do not open a window (tests)", ""}},
      {"mock", {Kind::Bool, "use the sample mailbox instead of Outlook", ""}},
      {"demo",
       {Kind::Bool, "fill a sample ship profile, history, certificates and crew (implies -mock)",
        ""}},
      {"fresh", {Kind::Bool, "start with empty data (first-run wizard)", ""}},
      {"now", {Kind::Text, "freeze the clock, e.g. 2026-11-05T08:00Z (mock/demo only)", ""}},
      {"data",
       {Kind::Text, "data folder (default ~/.config/Brinmar Mail, $XDG_CONFIG_HOME when set)", ""}},
      {"mock-mode", {Kind::Text, "mock: outlook | file", "outlook"}},
      {"mock-guard", {Kind::Text, "mock: deny = Outlook security prompt denied", ""}},
      {"aiserver",
       {Kind::Text, "Brinmar AI relay URL (overrides the built-in one; tests and trials)", ""}},
      {"updated",
       {Kind::Bool,
        "started by the updater: wait for the old version to free the port, reuse its window", ""}},
      {"updateurl", {Kind::Text, "update manifest URL (tests)", ""}},
  };
  return kFlags;
}

// Only these spellings count. "yes" or "tRUE" gives nullopt, which parseCmdLine reports as an
// invalid value.
std::optional<bool> parseBool(std::string_view v) {
  if (v == "1" || v == "t" || v == "T" || v == "true" || v == "TRUE" || v == "True") return true;
  if (v == "0" || v == "f" || v == "F" || v == "false" || v == "FALSE" || v == "False")
    return false;
  return std::nullopt;
}

std::optional<int> parseInt(std::string_view v) {
  int n = 0;
  // from_chars accepts a minus sign but no plus, so "+80" needs this to parse.
  if (v.starts_with('+')) v.remove_prefix(1);
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The whole text must be a number: "80x" stops at the x and is refused, and a value too large
  // for int sets ec.
  if (v.empty() || ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
  return n;
}

// Stores one option's value; false when the value does not fit its kind.
bool setOption(CmdLine& c, const std::string& name, std::string_view v) {
  auto text = [&](std::string& out) {
    out = std::string(v);
    return true;
  };
  auto flag = [&](bool& out) {
    // A bad value leaves `out` as it was.
    auto b = parseBool(v);
    if (b) out = *b;
    return b.has_value();
  };
  if (name == "port") {
    auto n = parseInt(v);
    if (!n) return false;
    c.port = *n;
    // Lets a port that was asked for be told apart from an untouched one, whatever its value.
    c.portGiven = true;
    return true;
  }
  if (name == "nobrowser") return flag(c.nobrowser);
  if (name == "mock") return flag(c.mock);
  if (name == "demo") return flag(c.demo);
  if (name == "fresh") return flag(c.fresh);
  if (name == "updated") return flag(c.updated);
  if (name == "now") return text(c.now);
  if (name == "data") return text(c.data);
  if (name == "mock-mode") return text(c.mockMode);
  if (name == "mock-guard") return text(c.mockGuard);
  if (name == "aiserver") return text(c.aiserver);
  if (name == "updateurl") return text(c.updateurl);
  return false;
}

// Returns a fresh result, so options stored before the error are dropped.
ParsedCmdLine failed(std::string why) {
  return ParsedCmdLine{.exit = true, .status = 2, .text = why + "\n" + usageText()};
}

}  // namespace

std::string usageText() {
  std::string out = "Usage of brinmar:\n";
  for (const auto& [name, f] : flags()) {
    out += "  -" + name;
    if (f.kind == Kind::Int) out += " int";
    if (f.kind == Kind::Text) out += " string";
    out += "\n    \t" + f.usage;
    if (!f.def.empty()) out += fmt::format(" (default \"{}\")", f.def);
    out += "\n";
  }
  return out;
}

ParsedCmdLine parseCmdLine(const std::vector<std::string>& args) {
  ParsedCmdLine r;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // A lone "-" or a plain word ends the options; what follows is ignored without an error.
    if (a.size() < 2 || a[0] != '-') break;  // the first argument that is no option
    size_t dashes = a[1] == '-' ? 2 : 1;
    if (dashes == 2 && a.size() == 2) break;  // "--"
    std::string_view body = a.substr(dashes);
    if (body.empty() || body[0] == '-' || body[0] == '=')
      return failed(fmt::format("bad flag syntax: {}", a));
    // Splits at the first '=', so "-data=a=b" gives the name "data" and the value "a=b".
    std::string name(body.substr(0, body.find('=')));
    const bool hasValue = body.find('=') != std::string_view::npos;
    std::string_view value = hasValue ? body.substr(body.find('=') + 1) : std::string_view{};
    // Help ends parsing too, but leaves `status` at its default. An error in an earlier argument
    // is reported instead.
    if (name == "h" || name == "help") return ParsedCmdLine{.exit = true, .text = usageText()};
    auto it = flags().find(name);
    if (it == flags().end()) return failed("flag provided but not defined: -" + name);
    // A Bool takes a value only after '='. In "-mock false" the flag becomes true, and "false"
    // then ends the options as a plain word.
    if (it->second.kind == Kind::Bool && !hasValue) {
      value = "true";
    } else if (!hasValue) {
      if (i + 1 >= args.size()) return failed("flag needs an argument: -" + name);
      // The next argument is taken as it stands, even with a dash: "-data -mock" names a folder
      // "-mock". The increment keeps the loop from reading it again as an option.
      value = args[++i];
    }
    // A repeated option overwrites the earlier value, so the last one wins.
    if (!setOption(r.opts, name, value))
      return failed(fmt::format("invalid value \"{}\" for flag -{}: parse error", value, name));
  }
  return r;
}

void applyCmdLine(const CmdLine& c) {
  // The demo implies the sample mailbox here; c.mock itself stays as given. The port, data folder,
  // clock, fresh and updated options are not passed on, so the caller must read them from CmdLine.
  setProcessSettings(ProcessOptions{.sample = c.mock || c.demo,
                                    .mockMode = c.mockMode,
                                    .mockGuard = c.mockGuard,
                                    .aiserver = c.aiserver,
                                    .updateurl = c.updateurl,
                                    .nobrowser = c.nobrowser});
}

}  // namespace brinmar
