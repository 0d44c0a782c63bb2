/*
 * Fills the profile's settings from the mail, the crew list, the reports and the PC, and remembers
 * in autoset.json where each value came from. autoApply drives it: autoCandidates proposes a value
 * per key, each is weighed against the profile and its AutoRec, and autoPortCall may then add a
 * first port call before the records are saved. A record marked manual means the user's value
 * stands, and autoApply leaves that key alone. autoUserSave keeps those marks in step with the
 * user's edits. The record is loaded on first use through autod, and the costly mail findings are
 * kept in a memo tied to the mail cache's generation.
 */
#include "auto/autoset.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "auto/finders.h"
#include "bridge/mail_state.h"
#include "core/addrs.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "core/words.h"
#include "crew/crew.h"
#include "mailwork/detect.h"
#include "mailwork/mailwork.h"
#include "mailwork/mailwork_state.h"
#include "platform/log.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/portcalls.h"
#include "reports/report.h"

namespace brinmar {

namespace {

constexpr std::string_view kFile = "autoset.json";
constexpr size_t kGroupMax = 8;  // addresses a merge lets a group grow to

// Takes one or two words after "ETA". As case is ignored, "ETA Busan tomorrow" captures "Busan
// tomorrow", which is why autoPortCall also accepts a port name followed by a blank.
const Regex reETASubject(R"((?i)\bETA\s+([A-Z][A-Za-z]+(?:\s[A-Z][A-Za-z]+)?))", kRE2);
// Groups: day, month, optional year, hour, minute, optional LT or UTC. In "ETA 10 May 1400 LT" the
// 1400 is not taken as the year, because the time is required and the year is not.
const Regex reETABody(
    R"((?i)\bETA\b[^\n]{0,40}?\b(\d{1,2})[ ./-]?(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\.?(?:[ ./-]?(\d{4}))?[ ,/at]{0,5}(\d{2}):?(\d{2})\s*(?:hrs?\s*)?(LT|UTC)?)",
    kRE2);

std::string lowSp(std::string_view s) { return toLower(normSp(s)); }

// The addresses trimmed, lower-cased, empties dropped, sorted.
std::vector<std::string> addrKeys(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const std::string& e : list)
    if (std::string k = toLower(trimSpace(e)); !k.empty()) out.push_back(std::move(k));
  std::sort(out.begin(), out.end());
  return out;
}

bool validDay(int y, int m, int d) {
  // An impossible date comes back changed from the round trip: 31 February 2026 returns as 3
  // March.
  const Civil c = Time::fromCivil(y, m, d).civil();
  return c.year == y && c.month == m && c.day == d;
}

// The latest own-position report (noon, arrival, departure) with a non-empty `tz`; of equal
// times the earlier in the list.
const Report* latestWithTZ(const std::vector<Report>& reports) {
  // The pointer leads into the caller's vector and holds only while that is unchanged.
  const Report* best = nullptr;
  for (const Report& r : reports) {
    if (r.type != "noon" && r.type != "arrival" && r.type != "departure") continue;
    if (fields{r.fields}.s("tz").empty()) continue;
    if (!best || r.when > best->when) best = &r;
  }
  return best;
}

// The mail step's findings, worked out again only when the scan did not hand them over.
const AutoMailMemo& mailMemo(App& a) {
  AutoMailMemo& m = autoOf(a).autoData.memo;
  if (m.gen == mailOf(a).cache.gen) return m;
  m = autoMailMemo(mailOf(a).cache.inbox, mailOf(a).cache.sent, mailOf(a).cache.accounts);
  // Must follow the assignment above, which replaces the whole memo including its generation.
  m.gen = mailOf(a).cache.gen;
  return m;
}

}  // namespace

AutoMailMemo autoMailMemo(const std::vector<MailItem>& inbox, const std::vector<MailItem>& sent,
                          const std::vector<Account>& accounts) {
  AutoMailMemo m;
  m.det = DetectProfile(inbox, sent, accounts);
  m.tz = tzFromSent(sent);
  m.role = roleFromSent(sent);
  m.shipSystem = shipSystemFromMail(inbox, sent);
  // The set leaves the addresses unique and sorted, and ownAddrsOnly needs that order for its
  // binary search.
  std::set<std::string> own;
  for (const MailItem& s : sent)
    for (const std::string* line : {&s.to, &s.cc})
      for (const auto& [name, addr] : splitAddrList(*line)) own.insert(toLower(addr));
  m.own.assign(own.begin(), own.end());
  return m;
}

void to_json(Json& j, const AutoRec& r) {
  j = Json::object();
  j["value"] = r.value;
  j["source"] = r.source;
  // Zero counts, unset manual marks and absent news are left out of the file.
  if (r.n != 0) j["n"] = r.n;
  j["at"] = r.at;
  if (r.manual) j["manual"] = true;
  if (r.news) j["news"] = *r.news;
}

void from_json(const Json& j, AutoRec& r) {
  jread(j, "value", r.value);
  jread(j, "source", r.source);
  jread(j, "n", r.n);
  jread(j, "at", r.at);
  jread(j, "manual", r.manual);
  jread(j, "news", r.news);
}

void to_json(Json& j, const AutoData& d) {
  j = Json::object();
  j["fields"] = d.fields;
  if (d.portSeeded) j["portSeeded"] = true;
  if (!d.role.empty()) j["role"] = d.role;
}

void from_json(const Json& j, AutoData& d) {
  jread(j, "fields", d.fields);
  jread(j, "portSeeded", d.portSeeded);
  jread(j, "role", d.role);
}

void to_json(Json& j, const TZSuggest& s) {
  j = Json::object();
  j["tz"] = s.tz;
  j["cur"] = s.cur;
  j["why"] = s.why;
  if (s.lon) j["lon"] = *s.lon;
}

AutoData& autod(App& a) {
  if (!autoOf(a).autoData.loaded) {
    // Read into a separate object and moved over member by member, so that the memo and the other
    // values held only in memory are not reset by the load.
    AutoData d;
    loadJSON(kFile, d);
    autoOf(a).autoData.fields = std::move(d.fields);
    autoOf(a).autoData.portSeeded = d.portSeeded;
    autoOf(a).autoData.role = std::move(d.role);
    autoOf(a).autoData.loaded = true;
  }
  return autoOf(a).autoData;
}

Status autoSave(App& a) {
  autoOf(a).autoData.loaded = true;  // memory holds the record from now on
  auto st = saveJSON(kFile, autoOf(a).autoData);
  if (!st) logf("save autoset.json: {}", st.error().text());
  return st;
}

std::string normSp(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const size_t at = i;
    const char32_t c = nextRune(s, i);
    if (isUnicodeSpace(c)) {
      // Leading space adds nothing because out is still empty, and a run adds one blank at most.
      // So " Ocean \t Star " becomes "Ocean Star" once the last blank is cut below.
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out.append(s, at, i - at);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Case and spacing do not count as a change: "OCEAN  STAR" equals "Ocean Star", so autoApply
// neither rewrites such a value nor takes it for a user's edit.
bool sameVal(std::string_view a, std::string_view b) { return equalFold(normSp(a), normSp(b)); }

// Gives a text that is equal for equal groups whatever their order. Groups without addresses are
// ignored. A company or technical group is compared by addresses alone, so renaming it is no
// change: one with addresses B and A gives "company|||a,b".
std::string groupsSig(const std::vector<Group>& groups) {
  std::vector<std::string> entries;
  for (const Group& g : groups) {
    const std::vector<std::string> addrs = addrKeys(g.emails);
    if (addrs.empty()) continue;
    const bool bare = g.kind == "company" || g.kind == "technical";
    entries.push_back(g.kind + "|" + (bare ? "" : lowSp(g.name)) + "|" +
                      (bare ? "" : lowSp(g.port)) + "|" + joined(addrs, ","));
  }
  std::sort(entries.begin(), entries.end());
  return joined(entries, "\n");
}

// Decides which groups mergeGroups treats as the same. Company and technical groups match by kind
// alone, agents by port and name, the others by kind and name.
std::string groupKey(const Group& g) {
  if (g.kind == "agent") return "agent|" + lowSp(g.port) + "|" + lowSp(g.name);
  if (g.kind == "company" || g.kind == "technical") return g.kind + "|";
  return g.kind + "|" + lowSp(g.name);
}

std::vector<Group> mergeGroups(const std::vector<Group>& old, const std::vector<Group>& found) {
  std::vector<Group> out = old;
  std::map<std::string, size_t> first;
  // When two old groups share a key, the first one receives the new addresses.
  for (size_t i = 0; i < out.size(); ++i) first.try_emplace(groupKey(out[i]), i);
  for (const Group& f : found) {
    auto it = first.find(groupKey(f));
    if (it == first.end()) {
      // The index is taken before the push, so it is that of the new group; a later finding with
      // the same key then joins it.
      first.emplace(groupKey(f), out.size());
      out.push_back(f);
      continue;
    }
    Group& g = out[it->second];
    for (const std::string& e : f.emails) {
      // The limit holds for additions only: a group of seven takes one more, while a longer
      // existing group keeps all it has.
      if (g.emails.size() >= kGroupMax) break;
      const bool have = std::any_of(g.emails.begin(), g.emails.end(),
                                    [&e](const std::string& x) { return equalFold(x, e); });
      if (!have) g.emails.push_back(e);
    }
  }
  return out;
}

// own must be lower-case and sorted, as autoMailMemo leaves it. A group that loses every address
// is dropped, and leftOut counts the addresses removed over all groups.
std::vector<Group> ownAddrsOnly(const std::vector<Group>& groups,
                                const std::vector<std::string>& own, int& leftOut) {
  std::vector<Group> out;
  leftOut = 0;
  for (const Group& g : groups) {
    Group k = g;
    k.emails.clear();
    for (const std::string& e : g.emails) {
      if (std::binary_search(own.begin(), own.end(), toLower(trimSpace(e))))
        k.emails.push_back(e);
      else
        ++leftOut;
    }
    if (!k.emails.empty()) out.push_back(std::move(k));
  }
  return out;
}

// The text form serves comparison. Lists become sorted signatures, and an unknown key gives "".
// Zone 0 gives "0", never an empty text, so autoApply needs its own test for an unset tz.
std::string autoGet(const Profile& p, std::string_view key) {
  if (key == "vessel") return p.vessel;
  if (key == "prefix") return p.prefix;
  if (key == "imo") return p.imo;
  if (key == "callSign") return p.callSign;
  if (key == "flag") return p.flag;
  if (key == "company") return p.company;
  if (key == "master") return p.master;
  if (key == "signature") return std::string(trimSpace(p.signature));
  if (key == "tz") return std::to_string(p.tz);
  if (key == "groups") return groupsSig(p.groups);
  if (key == "prioritySenders")
    return p.prioritySenders ? joined(addrKeys(*p.prioritySenders), ",") : std::string();
  if (key == "account") return p.account;
  if (key == "shipSystem") return p.shipSystem;
  return {};
}

// For groups and prioritySenders the value comes from the candidate's lists, as val holds just
// their signature. A tz that is not a whole number leaves the profile as it was.
void autoPut(Profile& p, std::string_view key, const AutoCand& c) {
  if (key == "tz") {
    if (auto v = wholeNumber(trimSpace(c.val))) p.tz = *v;
  } else if (key == "groups") {
    p.groups = c.groups;
  } else if (key == "prioritySenders") {
    p.prioritySenders = c.list;
  } else if (key == "vessel") {
    p.vessel = c.val;
  } else if (key == "prefix") {
    p.prefix = c.val;
  } else if (key == "imo") {
    p.imo = c.val;
  } else if (key == "callSign") {
    p.callSign = c.val;
  } else if (key == "flag") {
    p.flag = c.val;
  } else if (key == "company") {
    p.company = c.val;
  } else if (key == "master") {
    p.master = c.val;
  } else if (key == "signature") {
    p.signature = c.val;
  } else if (key == "account") {
    p.account = c.val;
  } else if (key == "shipSystem") {
    p.shipSystem = c.val;
  }
}

// Later steps overwrite earlier ones, so their order is the ranking: the crew list beats mail for
// the master, a report beats mail for the zone, and the PC's zone is the last resort. The profile
// is not changed, but the detected data, the role and groupsLeftOut are.
std::map<std::string, AutoCand> autoCandidates(App& a) {
  std::map<std::string, AutoCand> out;
  AutoData& d = autod(a);
  const auto manual = [&d](std::string_view key) {
    auto it = d.fields.find(std::string(key));
    return it != d.fields.end() && it->second.manual;
  };

  // Without a finished, error-free scan and some sent mail, the mail gives no candidates; the
  // sources further down still do.
  if (mailOf(a).cache.scanned && !mailOf(a).cache.err && !mailOf(a).cache.sent.empty()) {
    const AutoMailMemo& m = mailMemo(a);
    const Detected& det = m.det;
    mailworkOf(a).detected = det;
    // A name needs a count of at least two, and the prefix is proposed only together with it.
    if (det.vesselN >= 2 && !det.vessel.empty()) {
      out["vessel"] = {.val = det.vessel, .src = "mail", .n = det.vesselN};
      if (!det.prefix.empty()) out["prefix"] = {.val = det.prefix, .src = "mail", .n = det.vesselN};
    }
    if (!det.imo.empty()) out["imo"] = {.val = det.imo, .src = "mail", .n = det.imoN};
    if (!det.callSign.empty())
      out["callSign"] = {.val = det.callSign, .src = "mail", .n = det.callN};
    if (!det.master.empty()) out["master"] = {.val = det.master, .src = "mail", .n = det.masterN};
    if (!det.signature.empty())
      out["signature"] = {.val = det.signature, .src = "mail", .n = det.sigN};
    if (!det.company.empty()) out["company"] = {.val = det.company, .src = "mail"};
    // The detected address must belong to a known account, whose own spelling is then used.
    for (const Account& acc : mailOf(a).cache.accounts)
      if (!det.self.empty() && equalFold(acc.smtp, det.self)) {
        out["account"] = {.val = acc.smtp, .src = "mail"};
        break;
      }
    if (!det.groups.empty()) {
      // An address only the detection vouches for could be a stranger's imitation of the
      // company's pattern; the ship's own sent mail must hold it too.
      int left = 0;
      std::vector<Group> found = ownAddrsOnly(det.groups, m.own, left);
      // Logs only when the number changes, so repeated runs do not repeat the line.
      if (left != d.groupsLeftOut) {
        if (left > 0) logf("auto: groups +{} proposed", left);
        d.groupsLeftOut = left;
      }
      // autoPut replaces the whole list, so the present groups have to be merged in or they would
      // be lost.
      if (!a.profile.groups.empty() && !manual("groups"))
        found = mergeGroups(a.profile.groups, found);
      if (!found.empty()) {
        AutoCand c{.val = groupsSig(found), .src = "mail", .n = int(found.size())};
        c.groups = std::move(found);
        out["groups"] = std::move(c);
      }
    }
    if (m.tz) {
      out["tz"] = {.val = std::to_string(*m.tz), .src = "mail"};
    } else if (auto lon = lonFromSent(mailOf(a).cache.sent)) {
      // Zones are 15 degrees wide and centred on their meridian: 100 E gives floor(107.5 / 15) =
      // 7, or 420 minutes. Floor is needed in the west: 100 W gives -6.17, which must become -7,
      // where a plain cast would give -6.
      const int zone = std::clamp(int(std::floor((*lon + 7.5) / 15)), -12, 12);
      out["tz"] = {.val = std::to_string(zone * 60), .src = "position"};
    }
    // A company read from the signature replaces the one detected above.
    if (std::string c = companyFromSignature(det.signature, det.vessel); !c.empty())
      out["company"] = {.val = std::move(c), .src = "mail"};
    // Once found, the role is kept and later mail does not replace it.
    if (d.role.empty()) d.role = m.role;
    if (!m.shipSystem.empty()) out["shipSystem"] = {.val = m.shipSystem, .src = "mail"};
  }

  if (std::string master = masterFromCrew(crewOf(a).crew); !master.empty()) {
    if (auto sig = out.find("signature"); sig != out.end()) {
      // Takes the last word of the name; with no blank, npos + 1 wraps to 0 and the whole name is
      // used. A signature lacking that word would name someone other than the proposed master, so
      // it is withdrawn.
      const std::string last = toLower(master.substr(master.rfind(' ') + 1));
      if (toLower(sig->second.val).find(last) == std::string::npos) out.erase(sig);
    }
    out["master"] = {.val = std::move(master), .src = "crew"};
  }

  if (const Report* r = latestWithTZ(reportsOf(a).reports))
    out["tz"] = {.val = std::to_string(fields{r->fields}.tz(a.profile.tz)), .src = "reports"};

  if (!out.contains("tz")) out["tz"] = {.val = std::to_string(pcTZ()), .src = "pc"};

  {
    auto cs = out.find("callSign");
    // The flag follows the proposed call sign, or the profile's when there is no proposal or the
    // user has set the sign.
    const std::string sign =
        cs != out.end() && !manual("callSign") ? cs->second.val : a.profile.callSign;
    if (std::string flag = flagFromCallSign(sign); !flag.empty())
      out["flag"] = {.val = std::move(flag), .src = "callsign"};
  }

  {
    auto g = out.find("groups");
    // Uses the proposed groups, so domains of newly found groups count in the same run; groups set
    // by the user take their place.
    const std::vector<Group>& groups =
        g != out.end() && !manual("groups") ? g->second.groups : a.profile.groups;
    std::set<std::string> doms;
    for (const Group& grp : groups)
      if (grp.kind == "company" || grp.kind == "charterer")
        for (const std::string& e : grp.emails)
          if (std::string dom = domainOf(trimSpace(e)); !dom.empty()) doms.insert(std::move(dom));
    if (!doms.empty()) {
      AutoCand c{.src = "derived"};
      c.list.assign(doms.begin(), doms.end());
      // Sorted and comma-joined, the same form autoGet gives for the profile's list.
      c.val = joined(c.list, ",");
      out["prioritySenders"] = std::move(c);
    }
  }
  return out;
}

// Returns true when the profile or the port calls changed, and false when at most the records did.
Result<bool> autoApply(App& a) {
  AutoData& d = autod(a);
  // The copies must be taken before autoCandidates runs, because that already changes the record.
  const AutoData dataBefore = d;
  const Profile profileBefore = a.profile;
  const std::vector<PortCall> portsBefore = reportsOf(a).ports;
  bool profileSaved = false;
  // Puts the record, the profile and the port calls in memory back as they were. profile.json is
  // written again only if the new profile had been saved.
  const auto undo = [&](const BErr& e) -> Result<bool> {
    d = dataBefore;
    a.profile = profileBefore;
    reportsOf(a).ports = portsBefore;
    if (profileSaved) (void)a.save("profile.json");  // logged; the file held the new profile
    return std::unexpected(e);
  };
  const std::string roleBefore = d.role;
  const std::map<std::string, AutoCand> cands = autoCandidates(a);
  const Time t = now();
  const bool done = a.profile.setupDone;
  bool changed = false, recs = d.role != roleBefore;
  for (std::string_view key : autoKeys) {
    const auto ci = cands.find(std::string(key));
    // A source that has nothing to say never clears a setting.
    if (ci == cands.end() || ci->second.val.empty()) continue;
    const AutoCand& c = ci->second;
    const std::string cur = autoGet(a.profile, key);
    auto ri = d.fields.find(std::string(key));
    AutoRec* rec = ri == d.fields.end() ? nullptr : &ri->second;

    bool empty = cur.empty();
    // Zero is also a real zone, so "unset" is judged differently: with a record it means 0,
    // without one that setup is not done. After setup, a zone without a record is kept and only
    // recorded: present 480 against a proposed 540 is marked manual.
    if (key == "tz") {
      empty = rec ? a.profile.tz == 0 : !done;
      if (done && !rec) {
        d.fields[std::string(key)] = AutoRec{
            .value = c.val, .source = c.src, .n = c.n, .at = t, .manual = !sameVal(c.val, cur)};
        recs = true;
        continue;
      }
    }
    // The profile's default prefix counts as unset until a record exists, except when the user set
    // the vessel's name, since the detected prefix goes with the detected name.
    if (key == "prefix" && !rec && cur == defaultProfile().prefix) {
      auto v = d.fields.find("vessel");
      if (v == d.fields.end() || !v->second.manual) empty = true;
    }
    if (rec && rec->manual) continue;
    // The profile holds something other than what was last recorded here, so it is taken as the
    // user's and kept. Without a record, a value equal to the candidate is not marked manual and
    // goes on following the sources.
    if (!empty && (!rec || !sameVal(rec->value, cur))) {
      if (rec) {
        rec->manual = true;
      } else {
        d.fields[std::string(key)] = AutoRec{
            .value = c.val, .source = c.src, .n = c.n, .at = t, .manual = !sameVal(c.val, cur)};
      }
      recs = true;
      continue;
    }
    bool put = false;
    // From here the setting is either unset or still holds the recorded value, so it may be
    // overwritten.
    if (!sameVal(c.val, cur)) {
      autoPut(a.profile, key, c);
      put = changed = true;
      logf("auto: {} set from {}", key, c.src);
    }
    // Nothing new to record. If the value had to be put back into the profile after setup, that
    // alone is marked as news.
    if (rec && sameVal(rec->value, c.val) && rec->source == c.src && rec->n == c.n) {
      if (done && put) {
        rec->news = t;
        recs = true;
      }
      continue;
    }
    AutoRec nr{.value = c.val, .source = c.src, .n = c.n, .at = t};
    if (rec) {
      nr.news = rec->news;
      // When only the source or the count changed, the value keeps its first date.
      if (sameVal(rec->value, c.val)) nr.at = rec->at;
    }
    // Values filled in before setup is done are not marked as news.
    if (done && put) nr.news = t;
    d.fields[std::string(key)] = std::move(nr);
    recs = true;
  }
  if (changed) {
    a.profile.normalize();
    if (auto st = a.save("profile.json"); !st) return undo(st.error());
    // Set only after a successful save, since undo relies on it.
    profileSaved = true;
  }
  // Runs after the profile is settled, because the ETA is read in the profile's zone.
  const auto port = autoPortCall(a);
  if (!port) return undo(port.error());
  if (*port || changed || recs)
    if (auto st = autoSave(a); !st) return undo(st.error());
  return changed || *port;
}

// Expects the new settings already in a.profile and the previous ones in old. Only keys whose
// value really differs are touched.
Status autoUserSave(App& a, const Profile& old) {
  AutoData& d = autod(a);
  const AutoData before = d;
  const Time t = now();
  for (std::string_view key : autoKeys) {
    const std::string was = autoGet(old, key), is = autoGet(a.profile, key);
    if (sameVal(was, is)) continue;
    const std::string k(key);
    if (trimSpace(is).empty()) {
      // Clearing a setting drops its record and any manual mark with it, so autoApply may fill it
      // again.
      d.fields.erase(k);
      continue;
    }
    if (auto it = d.fields.find(k); it != d.fields.end()) {
      // Typing the recorded value back in returns the setting to automatic. With "Ocean Star"
      // recorded, "Sea Star" marks it manual and "ocean star" later lifts the mark.
      it->second.manual = !sameVal(is, it->second.value);
      it->second.at = t;
    } else {
      d.fields[k] = AutoRec{.value = is, .at = t, .manual = true};
    }
  }
  auto st = autoSave(a);
  // Only the records are put back; the profile is left to the caller.
  if (!st) d = before;
  return st;
}

Status autoMark(App& a, std::string_view key, std::string_view value, std::string_view source) {
  AutoData& d = autod(a);
  const AutoData before = d;
  // Replaces the whole record, so a manual mark, count or news is gone afterwards. The profile
  // must hold the same value, or the next autoApply takes the difference for a user's edit.
  d.fields[std::string(key)] =
      AutoRec{.value = std::string(value), .source = std::string(source), .at = now()};
  auto st = autoSave(a);
  if (!st) d = before;
  return st;
}

// Reads the first ETA with day, month and time in the body. offsetMin is the zone for times not
// marked UTC, those marked LT included.
std::optional<Time> etaFromOwnMail(const MailItem& m, int offsetMin) {
  const auto x = reETABody.find(m.body);
  if (!x) return std::nullopt;
  const auto num = [&x](size_t g) { return std::atoi(std::string((*x)[g]).c_str()); };
  const int day = num(1), hour = num(4), minute = num(5);
  // The pattern checks only digit counts, so 45 May or 27:80 gets this far; 24:00 is refused too.
  if (day < 1 || day > 31 || hour > 23 || minute >= 60) return std::nullopt;
  static constexpr std::string_view months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                "jul", "aug", "sep", "oct", "nov", "dec"};
  const std::string mon = toLower((*x)[2]);
  const int month = int(std::find(std::begin(months), std::end(months), mon) - months) + 1;
  const int zone = equalFoldASCII((*x)[6], "UTC") ? 0 : tzLoc(offsetMin).offsetMin;
  const bool hasYear = x->has(3);
  // Without a year, the one in which the mail was received, seen in the ETA's zone, is tried
  // first.
  int year = hasYear ? num(3) : m.received.in(zone).civil().year;
  // An impossible day (31 Feb) is refused rather than rolled into the next month.
  if (!validDay(year, month, day)) return std::nullopt;
  Time t = Time::fromCivil(year, month, day, hour, minute, 0, 0, zone);
  // Handles the turn of the year: "2 Jan 0600" in a mail of 30 December 2026 is first read as
  // January 2026, then moved to 2027. The 48 hours let a recent ETA stay in the past.
  if (!hasYear && t < m.received.add(-std::chrono::hours(48))) {
    ++year;
    // Checked again because 29 February may not exist in the following year.
    if (!validDay(year, month, day)) return std::nullopt;
    t = Time::fromCivil(year, month, day, hour, minute, 0, 0, zone);
  }
  // A result more than 60 days from the mail's date, either way, is refused, even with the year
  // written out.
  const auto window = std::chrono::hours(24 * 60);
  if (t < m.received.add(-window) || t > m.received.add(window)) return std::nullopt;
  return t;
}

Result<bool> autoPortCall(App& a) {
  AutoData& d = autod(a);
  // Works only on an empty list after a scan, and once at most: portSeeded is kept in the record,
  // so a call the user deletes does not come back.
  if (!reportsOf(a).ports.empty() || d.portSeeded || !mailOf(a).cache.scanned) return false;
  const Time t = now();
  const Time from = t.add(-std::chrono::hours(24 * 20));
  const MailItem* best = nullptr;
  std::string_view bestPort;
  for (const MailItem& m : mailOf(a).cache.sent) {
    // Keeps the newest matching mail of the last 20 days; of equal times the first stays.
    if (m.received < from || (best && m.received <= best->received)) continue;
    const auto x = reETASubject.find(m.subject);
    if (!x) continue;
    const std::string named = toLower(trimSpace((*x)[1]));
    for (std::string_view p : knownPorts) {
      const std::string low = toLower(p);
      // The blank after the name stops a port from matching the start of a longer word.
      if (named == low || named.starts_with(low + " ")) {
        best = &m;
        bestPort = p;
        break;
      }
    }
  }
  if (!best) return false;
  d.portSeeded = true;
  PortCall* call = portByName(a, bestPort, true);
  // An ETA more than 12 hours past is not used, and one the call already has is kept.
  if (auto eta = etaFromOwnMail(*best, a.profile.tz);
      eta && *eta > t.add(-std::chrono::hours(12)) && !call->eta)
    call->eta = *eta;
  call->notes = "From your e-mail “" + best->subject + "” — check the ETA.";
  // On failure portSeeded and the new call are still set in memory; autoApply's undo takes both
  // back.
  if (auto st = a.save("portcalls.json"); !st) return std::unexpected(st.error());
  logf("auto: port call created from own ETA notice");
  return true;
}

// Looks only at the latest own-position report: if that has no tz or is 36 hours old or more, an
// earlier one is not tried. It proposes and changes nothing, for example 540 when the profile has
// 480.
std::optional<TZSuggest> tzSuggest(App& a) {
  if (!a.profile.setupDone) return std::nullopt;
  const Report* r = latestOf(reportsOf(a).reports, {"noon", "arrival", "departure"});
  if (!r || fields{r->fields}.s("tz").empty()) return std::nullopt;
  if (r->when <= now().add(-std::chrono::hours(36))) return std::nullopt;
  const int tz = fields{r->fields}.tz(a.profile.tz);
  if (tz == a.profile.tz) return std::nullopt;
  return TZSuggest{.tz = tz, .cur = a.profile.tz, .why = "report"};
}

AutoText autoLabel(std::string_view key) {
  // Built once, on the first call. Each entry holds the Russian text, then the English; an unknown
  // key gives empty texts.
  static const std::map<std::string_view, AutoText> t = {
      {"vessel", {"Название судна", "Vessel name"}},
      {"prefix", {"Тип судна", "Prefix"}},
      {"imo", {"Номер IMO", "IMO number"}},
      {"callSign", {"Позывной", "Call sign"}},
      {"flag", {"Флаг", "Flag"}},
      {"company", {"Компания", "Company"}},
      {"master", {"Имя капитана", "Master's name"}},
      {"signature", {"Подпись", "Signature"}},
      {"groups", {"Группы получателей", "Contact groups"}},
      {"prioritySenders", {"Важные отправители", "Priority senders"}},
      {"account", {"Учётная запись", "Account"}},
      {"shipSystem", {"Система компании", "Company system"}},
      {"tz", {"Судовое время", "Ship's time"}},
  };
  auto it = t.find(key);
  return it == t.end() ? AutoText{} : it->second;
}

AutoText autoSrcLabel(std::string_view source) {
  // The keys are the source names that autoCandidates puts in src, among others; a new source
  // needs an entry here or its label stays empty.
  static const std::map<std::string_view, AutoText> t = {
      {"mail", {"из писем", "from e-mails"}},
      {"crew", {"из судовой роли", "from the crew list"}},
      {"reports", {"из отчётов", "from reports"}},
      {"callsign", {"по позывному", "by call sign"}},
      {"position", {"по долготе места", "by the ship's longitude"}},
      {"pc", {"с компьютера", "from this PC"}},
      {"derived", {"из других настроек", "from other settings"}},
      {"shipfile", {"из карточки судна", "from the ship file"}},
  };
  auto it = t.find(source);
  return it == t.end() ? AutoText{} : it->second;
}

AutoPlace autoField(std::string_view key) {
  // Has the same keys as autoGet, autoPut and autoLabel, so a new setting needs an entry in all
  // four.
  static const std::map<std::string_view, AutoPlace> t = {
      {"vessel", {"ship", "s-vessel"}},
      {"prefix", {"ship", "s-prefix"}},
      {"imo", {"ship", "s-imo"}},
      {"callSign", {"ship", "s-callSign"}},
      {"flag", {"ship", "s-flag"}},
      {"company", {"ship", "s-company"}},
      {"master", {"ship", "s-master"}},
      {"signature", {"ship", "s-signature"}},
      {"tz", {"ship", "s-tz"}},
      {"groups", {"mail", "gcards"}},
      {"prioritySenders", {"mail", "f-priority"}},
      {"account", {"mail", "s-account"}},
      {"shipSystem", {"prog", "s-shipSystem"}},
  };
  auto it = t.find(key);
  return it == t.end() ? AutoPlace{} : it->second;
}

}  // namespace brinmar
