#pragma once
// Reply templates: short ready-made answers with {TOKEN} placeholders, the
// built-in list, and the token values made of the ship's own data.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/profile.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct Template {
  std::string id;        // fixed for the built-ins, newID for the user's own
  std::string titleRu;   // title in a Russian interface
  std::string titleEn;   // title in an English interface
  std::string text;      // English reply text, lines joined by "\n", with tokens
  std::string cat;       // category ("ack", "eta", …); left out of the JSON when empty
  bool builtin = false;  // as the program created it; left out when false
};
void to_json(Json& j, const Template& t);
void from_json(const Json& j, Template& t);

// The twelve built-in templates in display order, built anew on every call.
std::vector<Template> builtinTemplates();

// Gives every template with an empty id a newID; nothing else is checked or changed
// (duplicate ids, empty titles and texts are kept as sent).
void giveTemplateIDs(std::vector<Template>& list);

// What the token values are made of; each optional is absent when its source is.
struct TokenInputs {
  Profile profile;
  Time now;
  struct Call {
    std::string port;
    int tz = 0;  // the call's own zone, minutes east of UTC
    std::optional<Time> eta;
  };
  std::optional<Call> call;  // the current port call
  struct Nor {
    Time when;
    std::string tzField;  // the report's field "tz" as stored
  };
  std::optional<Nor> nor;               // the latest "nor" report
  std::optional<std::string> nextPort;  // field nextPort of the latest "departure" report
};

// Token name → value: VESSEL, IMO, CALLSIGN, MASTER, SIGNATURE, COMPANY and DATE always;
// PORT with a current call, ETA when it has one, NOR with a nor report, NEXTPORT with a
// departure report. NAME is the reply window's own.
std::map<std::string, std::string> tokenValues(const TokenInputs& in);

// "05 MAR 2025" of the instant in the zone `offsetMin`.
std::string capsDate(const Time& t, int offsetMin);
// "05 MAR 2025 1430" of the instant in the zone `offsetMin`.
std::string capsDateTime(const Time& t, int offsetMin);

struct App;
// Replaces the state's list by `list` (new ids given) when it is set, then by the
// built-ins when `reset`; saves templates.json after each change. The caller holds a.mu.
// Fails as the last save failed, the list put back as templates.json holds it.
[[nodiscard]] Status replaceTemplates(App& a, std::optional<std::vector<Template>> list,
                                      bool reset);

}  // namespace brinmar
