#pragma once
// The ship profile (profile.json): who the ship is, how its mail travels, its
// contact groups and reminder settings; its repair and the texts derived from it.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

// A contact group.
struct Group {
  std::string id;                   // newID; given by normalize when empty
  std::string kind;                 // "company", "technical", "charterer", "agent" or "other"
  std::string name;                 // left out of the JSON when empty
  std::string port;                 // the port an agent serves; left out when empty
  std::vector<std::string> emails;  // cleaned by cleanAddrs
  int found = 0;                    // mails the detection found it in; left out when 0
};
void to_json(Json& j, const Group& g);
void from_json(const Json& j, Group& g);

struct Profile {
  std::string vessel;
  std::string prefix = "MV";
  std::string imo;
  std::string callSign;
  std::string flag;
  std::string company;
  std::string master;
  std::string signature;  // empty: the automatic signature
  int tz = 0;             // minutes east of UTC, -720..840
  std::vector<Group> groups;
  std::map<std::string, std::string> subjects;  // report type → the user's subject pattern
  std::string link = "vsat";
  int linkKbps = 2000;
  int limitKB = 2048;  // KiB per mail
  double tariffPerMB = 0;
  std::string currency = "USD";
  bool htmlReports = false;
  int scanDays = 14;  // 1..120
  std::optional<std::vector<std::string>> prioritySenders;
  bool readBodies = true;
  std::optional<std::vector<std::string>> extraFolders;  // kept and returned as given
  std::string outlookMode = "auto";                      // "outlook", "file" or "auto"
  std::string account;
  bool noonRemind = true;
  std::string noonRemindAt = "11:30";
  double deadlineRemindH = 2;
  bool briefOn = true;
  std::string briefAt = "07:30";
  std::vector<int> certWarnDays = {90, 60, 30};
  bool setupDone = false;
  std::string myLang;
  bool autoTr = false;
  std::string shipSystem;  // a key of shipSystemKinds, or empty
  Time updated;            // the clock's now at each save of profile.json
  double etaJumpH = 0;     // left out of the JSON when 0; 0 or less means 2

  // Repairs out-of-range and missing values in place; a second call changes nothing.
  void normalize();
  // "MV OCEAN STAR": trimmed, upper-cased name after the upper-cased prefix; empty without a name.
  std::string VesselFull() const;
  // The trimmed typed signature, else autoSignature.
  std::string SignatureText() const;
  // The first agent group whose port equals, contains or is contained in `port`
  // (trimmed, ignoring case); nullptr for an empty port or when none fits.
  const Group* agentFor(std::string_view port) const;
};
void to_json(Json& j, const Profile& p);
// Decodes over the current members; absent members keep their values.
void from_json(const Json& j, Profile& p);

// The profile every store starts from.
Profile defaultProfile();

// Up to three lines: "Capt. <master>", "Master, <VesselFull>" (or "Master"), and
// "IMO <imo> / Call sign <CALL>" with those present.
std::string autoSignature(const Profile& p);

// The company systems, key → how it is reached ("web", "desktop" or "both").
const std::map<std::string, std::string, std::less<>>& shipSystemKinds();

}  // namespace brinmar
