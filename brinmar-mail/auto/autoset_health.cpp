// The set-up checklist: what the program set, what stands at its default, what the user set
// and what still needs the user.

#include "ai/ai.h"
#include "auto/autoset.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {

namespace {

// The settings the user must give when nothing was found.
bool autoNeed(std::string_view key) {
  // An empty value of one of these keys is shown as "need"; the other keys fall back to "default".
  return key == "vessel" || key == "imo" || key == "callSign" || key == "flag" || key == "master" ||
         key == "groups";
}

// Blank address strings do not count, and neither do agent or technical groups, so a list without
// a company address is still incomplete for the checklist.
bool companyAddr(const std::vector<Group>& groups) {
  for (const Group& g : groups)
    if (g.kind == "company")
      for (const std::string& e : g.emails)
        if (!trimSpace(e).empty()) return true;
  return false;
}

// Works out one line from the stored record and the profile's current value. The branches run from
// special to general, so their order matters: the exceptions for single keys must come before the
// tests for an empty value and for a missing record.
AutoItem keyItem(const AutoData& d, const Profile& p, std::string_view key) {
  const AutoPlace place = autoField(key);
  AutoItem it{
      .key = std::string(key), .tab = std::string(place.tab), .field = std::string(place.field)};
  const std::string cur = autoGet(p, key);
  const auto ri = d.fields.find(std::string(key));
  const AutoRec* rec = ri == d.fields.end() ? nullptr : &ri->second;
  // Without this case a signature that has no record would reach the general branch below and be
  // shown as typed by the user.
  if (key == "signature" && !rec && !cur.empty()) {
    it.state = "auto";
    it.source = "derived";
  } else if (key == "account" && !rec && cur.empty()) {
    // No account chosen and none recorded is a working state here, not a gap.
    it.state = "auto";
    it.source = "outlook";
  } else if ((key == "shipSystem" || key == "prioritySenders") && cur.empty()) {
    it.state = "default";
  } else if (key == "prefix" && !rec && cur == defaultProfile().prefix) {
    // A prefix still equal to the built-in one is not the user's choice, though it has no record
    // and is not empty.
    it.state = "default";
  } else if (cur.empty() || (key == "groups" && !companyAddr(p.groups))) {
    // An empty vessel name stays "need" even if the user cleared it by hand, whereas groups the
    // user owns become "manual" although they hold no company address.
    it.state = !autoNeed(key)                          ? "default"
               : key == "groups" && rec && rec->manual ? "manual"
                                                       : "need";
  } else if (!rec || rec->manual) {
    // A filled value without a record counts as the user's. When the record holds a different
    // finding, it is shown beside the user's value; the two list settings are left out of that
    // comparison.
    it.state = "manual";
    if (rec && !rec->value.empty() && !sameVal(rec->value, cur) && key != "groups" &&
        key != "prioritySenders") {
      it.source = rec->source;
      it.found = rec->value;
      // The record keeps the zone as minutes, such as "180", so it is turned into a label for
      // display; text that is not a whole number is shown as it stands.
      if (key == "tz")
        if (auto v = wholeNumber(rec->value)) it.found = tzLabel(*v);
    }
  } else {
    it.state = "auto";
    it.source = rec->source;
    it.n = rec->n;
  }
  return it;
}

// `asNew` means the value equals the default, so a setting the user changed and then put back
// reads as "default" again.
AutoItem plain(std::string_view key, std::string_view tab, std::string_view field, bool asNew) {
  return AutoItem{.key = std::string(key),
                  .tab = std::string(tab),
                  .field = std::string(field),
                  .state = asNew ? "default" : "manual"};
}

AutoItem byPC(std::string_view key, std::string_view tab, std::string_view field) {
  return AutoItem{.key = std::string(key),
                  .tab = std::string(tab),
                  .field = std::string(field),
                  .state = "auto",
                  .source = "pc"};
}

// Gives two lists a comparable text: 60 and 30 become "60,30,". Order counts, so the same numbers
// in another order differ.
std::string listText(const std::vector<int>& v) {
  std::string out;
  for (int x : v) out += std::to_string(x) + ",";
  return out;
}

}  // namespace

void to_json(Json& j, const AutoItem& i) {
  j = Json::object();
  j["key"] = i.key;
  j["tab"] = i.tab;
  j["field"] = i.field;
  j["state"] = i.state;
  if (!i.source.empty()) j["source"] = i.source;
  if (i.n != 0) j["n"] = i.n;
  if (!i.found.empty()) j["found"] = i.found;
}

void to_json(Json& j, const AutoHealth& h) {
  j = Json::object();
  j["items"] = h.items;
  j["total"] = h.total;
  j["auto"] = h.autoN;
  j["found"] = h.found;
  j["manual"] = h.manual;
  j["need"] = h.need;
  // Written as null rather than left out, so the reader always finds the key.
  j["first"] = h.first ? Json(*h.first) : Json(nullptr);
  j["role"] = h.role;
  j["scanned"] = h.scanned;
}

// Lists the set-up keys first, then the further settings judged against a fresh default profile,
// and finally counts the states. The added settings are never "need"; only the set-up keys can be.
AutoHealth autoHealth(App& a) {
  const AutoData& d = autod(a);
  const Profile& p = a.profile;
  const Profile fresh = defaultProfile();
  AutoHealth h;
  for (std::string_view key : autoKeys) h.items.push_back(keyItem(d, p, key));

  // One subject with text is enough to make the whole setting the user's.
  bool subjectsBlank = true;
  for (const auto& [type, subj] : p.subjects)
    if (!trimSpace(subj).empty()) subjectsBlank = false;
  GPSConfig gps;
  {
    // The receiver's settings are copied under its own lock, which is released at the end of the
    // block. The caller already holds a.mu, so the order is a.mu, then g.mu; taking them the other
    // way round elsewhere could deadlock.
    gpsSvc& g = *navd(a)->gps;
    std::lock_guard lock(g.mu);
    gps = g.cfg;
  }
  const AIConf ai = aiGet();

  // Where a line covers two values, both must be at their defaults; changing only the reminder
  // time makes it "manual".
  h.items.push_back(
      plain("noonRemind", "ship", "s-noonRemind",
            p.noonRemind == fresh.noonRemind && p.noonRemindAt == fresh.noonRemindAt));
  h.items.push_back(plain("brief", "ship", "s-briefOn",
                          p.briefOn == fresh.briefOn && p.briefAt == fresh.briefAt));
  h.items.push_back(
      plain("deadlineRemindH", "ship", "s-dlh", p.deadlineRemindH == fresh.deadlineRemindH));
  h.items.push_back(plain("certWarnDays", "ship", "s-certDays",
                          listText(p.certWarnDays) == listText(fresh.certWarnDays)));
  h.items.push_back(plain("subjects", "mail", "s-subj-noon", subjectsBlank));
  h.items.push_back(plain("htmlReports", "mail", "s-html", p.htmlReports == fresh.htmlReports));
  h.items.push_back(plain("scanDays", "mail", "s-scanDays", p.scanDays == fresh.scanDays));
  h.items.push_back(plain("readBodies", "mail", "s-readBodies", p.readBodies == fresh.readBodies));
  h.items.push_back(p.outlookMode == "auto" ? byPC("outlookMode", "mail", "setMode")
                                            : plain("outlookMode", "mail", "setMode", false));
  h.items.push_back(
      plain("link", "pos", "s-link", p.link == fresh.link && p.linkKbps == fresh.linkKbps));
  h.items.push_back(plain("limitKB", "pos", "s-limit", p.limitKB == fresh.limitKB));
  h.items.push_back(plain("tariff", "pos", "s-tariff", p.tariffPerMB == fresh.tariffPerMB));
  // A receiver that is off is the default. A serial one with a port named is credited to the PC,
  // and any other enabled set-up to the user.
  if (!gps.enabled)
    h.items.push_back(plain("gps", "pos", "gs-on", true));
  else if (gps.mode == "serial" && !trimSpace(gps.comPort).empty())
    h.items.push_back(byPC("gps", "pos", "gs-on"));
  else
    h.items.push_back(plain("gps", "pos", "gs-on", false));
  // The interval is judged even while the receiver is off.
  h.items.push_back(plain("gpsLog", "pos", "gs-logMin", gps.logMin == 10));
  h.items.push_back(byPC("pcName", "pos", "ps-name"));
  h.items.push_back(p.myLang.empty() ? byPC("myLang", "ai", "slTo")
                                     : plain("myLang", "ai", "slTo", false));
  h.items.push_back(plain("autoTr", "ai", "slAuto", !p.autoTr));
  // The provider is always filled in after loading; the AI counts as set once it is on.
  h.items.push_back(plain("ai", "ai", "aiOn", !(ai.enabled && !ai.provider.empty())));
  h.items.push_back(byPC("dataDir", "prog", ""));

  for (const AutoItem& it : h.items) {
    // A default also counts in autoN but not in found, so autoN, manual and need add up to total.
    // With 20 auto, 6 default, 4 manual and 2 need, autoN is 26, found 20 and total 32.
    if (it.state == "auto") {
      ++h.autoN;
      ++h.found;
    } else if (it.state == "default") {
      ++h.autoN;
    } else if (it.state == "manual") {
      ++h.manual;
    } else if (it.state == "need") {
      ++h.need;
      // Follows the order of autoKeys, so a missing vessel name comes before missing groups.
      if (!h.first) h.first = it;
    }
  }
  h.total = int(h.items.size());
  h.role = d.role;
  h.scanned = mailOf(a).cache.scanned;
  return h;
}

}  // namespace brinmar
