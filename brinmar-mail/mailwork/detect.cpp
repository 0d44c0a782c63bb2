/*
 * Infers a ship's profile and its contact groups from the mail it has sent. DetectProfile makes
 * one pass over the sent messages, where regular expressions pull out candidate values and Counter
 * objects tally them, and the top count then settles each field. The same pass collects recipients
 * by address; they are next gathered by domain, ranked by how often they were written to, and
 * sorted into company, technical, agent, charterer and other groups. The owner's address has to be
 * settled before the domains are built, because it is left out of them and helps pick the company.
 * The remaining functions are the parsing steps this relies on.
 */
#include "mailwork/detect.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/addrs.h"
#include "mailwork/deadline.h"
#include "mailwork/mailwork.h"
#include "platform/names.h"
#include "platform/text.h"

namespace brinmar {

namespace {

// \b before the Russian prefix and call-sign word needs word characters of every script.
const RuleRegex reVessel(
    "reVessel",
    R"((?i)\b(m/?v|m/?t|m/?s|lpg/?c|lng/?c|т/х|т/х\.)[ \t]+([A-Z][A-Z0-9\- ]{1,30}?)[ \t]*(?:/|-|–|,|\(|\r|\n|$|\bnoon\b|\beta\b|\bdeparture\b|\barrival\b))",
    kRE2Word);
// Must fill a whole line, with the ship prefix optional: "Master of MV Ocean Star" gives "Ocean
// Star" in group 2, which is the group DetectProfile reads.
const RuleRegex reMasterOf(
    "reMasterOf",
    R"RE((?im)^\s*(?:master|капитан)\s*(?:,|of|т/х)?\s*(m/?v|m/?t|m/?s|lpg/?c|lng/?c|т/х)?\s*["«]?([A-Za-z][A-Za-z0-9\- ]{1,30}?)["»]?\s*$)RE",
    kRE2);
// Case-sensitive on purpose of the match: one to three all-capital words at the very start, then a
// spaced dash or slash and more text. "OCEAN STAR - Noon report" gives "OCEAN STAR". Reply
// prefixes have to be stripped first or the anchor fails.
const RuleRegex reSubjVessel("reSubjVessel",
                             R"(^([A-Z][A-Z0-9]*(?: [A-Z][A-Z0-9]*){0,2})\s+(?:-|–|/)\s+\S)", kRE2);
// The outer group repeats, so a stacked "RE: FW: " goes in a single match.
const RuleRegex reSubjPrefix("reSubjPrefix", R"((?i)^\s*((re|fw|fwd|aw|wg|отв|пер)\s*:\s*)+)",
                             kRE2);
// Checks only for seven digits; validIMO tests the check digit afterwards.
const RuleRegex reIMO("reIMO", R"((?i)\bIMO\s*(?:no\.?|number|#|:)?\s*(\d{7})\b)", kRE2);
// Case is ignored, so ordinary words after "call sign" match too; DetectProfile filters them by
// asking for both a letter and a digit.
const RuleRegex reCallSign(
    "reCallSign", R"((?i)\b(?:call\s*sign|callsign|c/s|позывной)\s*[:.]?\s*([A-Z0-9]{3,7})\b)",
    kRE2Word);
const RuleRegex reMasterName(
    "reMasterName",
    R"((?m)^\s*(?:Capt\.?|Captain|Master|Капитан)\s+([A-ZА-Я][a-zа-яё]+(?:\s+[A-ZА-Я]\.?)?(?:\s+[A-ZА-Я][a-zа-яё\-]+){1,2})\s*$)",
    kRE2);
// The sign-off has to stand alone on its line, apart from one closing punctuation mark, so
// "regards" inside a sentence does not count.
const RuleRegex reRegards(
    "reRegards",
    R"((?im)^\s*(best regards|kind regards|regards|rgds|br|yours faithfully|sincerely|с уважением)[,.!]?\s*$)",
    kRE2);
// Needs a space, line break or comma after the role, so a role at the very end of a text matches
// only if something is appended.
const RuleRegex reRoleLine(
    "reRoleLine",
    R"((?im)^\s*(master|chief officer|chief mate|c/o|2nd officer|second officer|2/o|3rd officer|third officer|3/o|chief engineer|c/e)\b[\s,])",
    kRE2);
// Anchored at the start and needing a separator, so a local part "ops" or "ops.desk" matches but
// "opsman" does not.
const RuleRegex reRoleAddr(
    "reRoleAddr",
    R"((?i)^(ops|operations|tech|technical|hseq|dpa|cso|fleet|crew(ing)?|marine|supt|superintendent)[@._-])",
    kRE2);
// The "^s\." branch works only at the start of the searched text, so local parts and names are
// tested separately, not joined.
const RuleRegex reTechnical("reTechnical", R"((?i)(tech|supt|superintend|engineer|^s\.))", kRE2);
const RuleRegex reCharterer("reCharterer",
                            R"((?i)(charter|chartering|commod|trading|cargo|freight))", kRE2);
const RuleRegex reAgent("reAgent",
                        R"((?i)(agenc|agent|shipping-?services|port-?services|husbandry))", kRE2);
const RuleRegex reCrewing("reCrewing", R"((?i)(crew|manning))", kRE2);
const RuleRegex reWeather("reWeather", R"((?i)(weather|routing|wx))", kRE2);
// Fallback for ports absent from knownPorts. Takes one or two words after ETA; because case is
// ignored, they need not be capitalised.
const RuleRegex rePortAfterETA("rePortAfterETA",
                               R"((?i)\bETA\s+([A-Z][A-Za-z]+(?:\s[A-Z][A-Za-z]+)?))", kRE2);

// Subject openings that look like ship names to reSubjVessel. Compared with the whole captured
// text, so entries must be upper case and complete.
const std::set<std::string, std::less<>> subjStop = {
    "NOON",    "NOON REPORT", "ETA", "ETD",       "URGENT",  "REPORT", "DAILY REPORT",
    "ARRIVAL", "DEPARTURE",   "NOR", "SOF",       "BUNKER",  "CREW",   "CREW CHANGE",
    "INVOICE", "PDA",         "FDA", "IMPORTANT", "REMINDER"};

// Public mail hosts, whose domain says nothing about the correspondent's organisation. Entries
// must be lower case, because the addresses they are compared with have been lowered.
const std::set<std::string, std::less<>> freeMail = {
    "gmail.com",   "yahoo.com", "mail.ru",    "yandex.ru", "ya.ru",      "hotmail.com",
    "outlook.com", "live.com",  "icloud.com", "ukr.net",   "rambler.ru", "bk.ru",
    "inbox.ru",    "list.ru",   "gmx.com",    "gmx.de",    "aol.com",    "protonmail.com",
    "proton.me",   "i.ua",      "meta.ua"};



std::string trimmed(std::string_view s) { return std::string(trimSpace(s)); }

// One recipient, keyed in DetectProfile by lower-case address so that different spellings of the
// same address share a record.
struct Correspondent {
  std::string addr, name;
  // Appearances in To and Cc lines; a person on both lines of one message counts twice.
  int n = 0;
  // Capped at 20 when filled, and read only to find an agent's port.
  std::vector<std::string> subjects;
};

// Recipients sharing a mail domain, with n as the sum of their counts.
struct Domain {
  std::string name;
  int n = 0;
  // Borrowed pointers into DetectProfile's map of correspondents, which must outlive them. Map
  // nodes do not move on insertion, so later additions would not break them.
  std::vector<const Correspondent*> addrs;
};

// Keeps at most six addresses in the order given, so the list must already be sorted with the most
// frequent first.
std::vector<std::string> firstAddrs(const std::vector<const Correspondent*>& list) {
  std::vector<std::string> out;
  for (size_t i = 0; i < list.size() && i < 6; ++i) out.push_back(list[i]->addr);
  return out;
}

// Returns a view into addr, which must stay alive. Without an "@" the find gives npos and the
// whole text comes back.
std::string_view localPart(std::string_view addr) { return addr.substr(0, addr.find('@')); }

}  // namespace

// Names findPort looks for in a subject. List order matters only when two names match at the same
// position: the earlier entry then wins.
const std::vector<std::string_view> knownPorts = {"Singapore",
                                                  "Rotterdam",
                                                  "Richards Bay",
                                                  "Port Hedland",
                                                  "Qingdao",
                                                  "Santos",
                                                  "Houston",
                                                  "Fujairah",
                                                  "Novorossiysk",
                                                  "Ust-Luga",
                                                  "Primorsk",
                                                  "St Petersburg",
                                                  "Saint Petersburg",
                                                  "Vladivostok",
                                                  "Nakhodka",
                                                  "Murmansk",
                                                  "Antwerp",
                                                  "Hamburg",
                                                  "Gibraltar",
                                                  "Piraeus",
                                                  "Istanbul",
                                                  "Busan",
                                                  "Shanghai",
                                                  "Ningbo",
                                                  "Tianjin",
                                                  "Dalian",
                                                  "Kaohsiung",
                                                  "Hong Kong",
                                                  "Yokohama",
                                                  "Chiba",
                                                  "Kandla",
                                                  "Mumbai",
                                                  "Paradip",
                                                  "Chittagong",
                                                  "Colombo",
                                                  "Durban",
                                                  "Cape Town",
                                                  "Lagos",
                                                  "Abidjan",
                                                  "Dakar",
                                                  "Las Palmas",
                                                  "Algeciras",
                                                  "Valencia",
                                                  "Barcelona",
                                                  "Genoa",
                                                  "Marseille",
                                                  "Le Havre",
                                                  "Amsterdam",
                                                  "Gdansk",
                                                  "Klaipeda",
                                                  "Riga",
                                                  "Tallinn",
                                                  "Constanta",
                                                  "Odessa",
                                                  "Batumi",
                                                  "Poti",
                                                  "Jebel Ali",
                                                  "Dammam",
                                                  "Ras Tanura",
                                                  "Kuwait",
                                                  "Basra",
                                                  "Karachi",
                                                  "Port Louis",
                                                  "Mombasa",
                                                  "Dar es Salaam",
                                                  "Suez",
                                                  "Port Said",
                                                  "Jeddah",
                                                  "New Orleans",
                                                  "Baltimore",
                                                  "Savannah",
                                                  "Vancouver",
                                                  "Balboa",
                                                  "Cristobal",
                                                  "Callao",
                                                  "Valparaiso",
                                                  "Buenos Aires",
                                                  "Paranagua",
                                                  "Rio de Janeiro",
                                                  "Tubarao",
                                                  "Newcastle",
                                                  "Gladstone",
                                                  "Dampier",
                                                  "Hay Point",
                                                  "Melbourne",
                                                  "Sydney",
                                                  "Brisbane",
                                                  "Port Klang",
                                                  "Jakarta",
                                                  "Surabaya",
                                                  "Manila",
                                                  "Haiphong",
                                                  "Bangkok",
                                                  "Laem Chabang",
                                                  "Novorossiysk",
                                                  "Tuapse",
                                                  "Taman",
                                                  "Kavkaz"};

// Returns the entry with the highest count, or an empty key and 0 when nothing was counted.
// Callers rely on that empty key to detect missing evidence.
std::pair<std::string, int> Counter::top() const {
  std::pair<std::string, int> best{"", 0};
  bool any = false;
  // The strict comparison keeps the first entry met on a tie, and the flag lets the first entry in
  // whatever its count.
  for (const auto& [k, v] : n)
    if (!any || v > best.second) {
      best = {k, v};
      any = true;
    }
  return best;
}

// Accepts seven digits with an optional "IMO" in front, in either case, and verifies the last
// digit against the other six.
bool validIMO(std::string_view s) {
  std::string t = toUpper(trimSpace(s));
  if (t.starts_with("IMO")) t = trimmed(std::string_view(t).substr(3));
  if (t.size() != 7 ||
      !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // Weights run from 7 down to 2. For 9074729: 63 + 0 + 35 + 16 + 21 + 4 = 139, whose last digit 9
  // equals the seventh digit, so it passes.
  int sum = 0;
  for (int i = 0; i < 6; ++i) sum += (t[i] - '0') * (7 - i);
  return sum % 10 == t[6] - '0';
}

// Picks the known port that appears earliest in the subject, not the first in the list: in "Noon
// Santos to Rotterdam", Santos at position 5 beats Rotterdam at 15. Failing that, uses the words
// after ETA, and otherwise returns an empty string.
std::string findPort(std::string_view subject) {
  const std::string low = toLower(subject);
  size_t bestPos = std::string::npos;
  std::string_view best;
  for (std::string_view p : knownPorts) {
    const size_t at = low.find(toLower(p));
    // A port that is not found gives npos, the largest size_t, which can never be below bestPos,
    // so misses need no separate test.
    if (at < bestPos) {
      bestPos = at;
      best = p;
    }
  }
  if (!best.empty()) return std::string(best);
  if (auto m = rePortAfterETA.find(subject)) return titleWords((*m)[1]);
  return {};
}

// Returns the text after the last sign-off line, with each line trimmed, or an empty string if
// there is no sign-off or nothing follows it.
std::string signatureBlock(std::string_view body) {
  const std::string text = cleanBody(body, false);
  const std::vector<Match> all = reRegards.findAll(text);
  if (all.empty()) return {};
  const std::string_view after = trimSpace(std::string_view(text).substr(all.back().end()));
  if (after.empty()) return {};
  std::vector<std::string> lines;
  size_t last = 0;
  for (;;) {
    const size_t nl = after.find('\n', last);
    lines.push_back(trimmed(after.substr(last, nl == std::string_view::npos ? nl : nl - last)));
    if (nl == std::string_view::npos) break;
    last = nl + 1;
  }
  // More than eight lines, blank ones between included, is taken as further message text and not a
  // signature.
  if (lines.size() > 8) return {};
  return trimmed(joined(lines, "\n"));
}

// Uses only the label before the first dot and turns hyphens and underscores into spaces, so
// "blue-sea.co.uk" becomes "blue sea" before title-casing.
std::string orgName(std::string_view domain) {
  std::string label(domain.substr(0, domain.find('.')));
  std::replace(label.begin(), label.end(), '-', ' ');
  std::replace(label.begin(), label.end(), '_', ' ');
  return titleWords(label);
}

// Splits a recipient line at semicolons and commas into pairs of display name and address. Parts
// in which no address is found are dropped, and the name is empty when the address stands alone.
std::vector<std::pair<std::string, std::string>> splitAddrList(std::string_view line) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t last = 0;
  for (;;) {
    const size_t sep = line.find_first_of(";,", last);
    const std::string_view part =
        trimSpace(line.substr(last, sep == std::string_view::npos ? sep : sep - last));
    if (!part.empty())
      if (auto m = addrRe.find(part)) {
        // The name is whatever surrounds the address, so it may come before or after it. Cutting
        // the address out leaves quotes and empty angle brackets, which are then stripped from
        // both ends.
        std::string name(part.substr(0, m->pos()));
        name.append(part.substr(m->end()));
        const size_t b = name.find_first_not_of("<>\"' ");
        const size_t e = name.find_last_not_of("<>\"' ");
        name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
        out.emplace_back(trimmed(name), std::string((*m)[0]));
      }
    if (sep == std::string_view::npos) break;
    last = sep + 1;
  }
  return out;
}

Detected DetectProfile(const std::vector<MailItem>&, const std::vector<MailItem>& sent,
                       const std::vector<Account>& accounts) {
  // Each counter collects votes for one field over all sent messages. subjVessel is kept apart
  // because its evidence is weaker and has to pass a threshold first.
  Counter vessel, prefix, imo, call, master, sig, own, subjVessel;
  std::map<std::string, Correspondent> corr;
  for (const MailItem& m : sent) {
    if (!m.senderAddr.empty()) own.add(toLower(m.senderAddr));
    // The line break gives a ship name at the end of the subject the terminator reVessel needs and
    // keeps it from running into the body.
    const std::string text = m.subject + "\n" + m.body;
    for (const Match& v : reVessel.findAll(text)) {
      // Looks back past blanks to see what precedes the prefix. In "500 MT GASOIL," the character
      // before is a digit, so MT is a quantity and the match is skipped; a full stop or comma
      // there also rules it out.
      std::string_view before = std::string_view(text).substr(0, v.pos());
      while (!before.empty() && (before.back() == ' ' || before.back() == '\t'))
        before.remove_suffix(1);
      // isdigit is undefined for negative values, which the bytes of Cyrillic text can be when
      // char is signed, hence the cast.
      if (!before.empty() && (std::isdigit(static_cast<unsigned char>(before.back())) ||
                              before.back() == '.' || before.back() == ','))
        continue;
      const std::string name = trimmed(toUpper(v[2]));
      if (name.size() < 3) continue;
      vessel.add(name);
      std::string p = toUpper(v[1]);
      // Dropping the slash lets "M/V" and "MV" count as the same prefix.
      std::erase(p, '/');
      prefix.add(p);
    }
    std::string subj = m.subject;
    if (auto p = reSubjPrefix.find(subj)) subj.erase(0, p->end());
    if (auto sv = reSubjVessel.find(subj)) {
      const std::string w((*sv)[1]);
      if (!subjStop.contains(w) && w.size() >= 3) subjVessel.add(w);
    }
    // A line naming the master's ship is stronger evidence and weighs 2. If it also carries a
    // prefix, as in "Master of MV Ocean Star", the loop above has already counted it once, making
    // 3.
    for (const Match& mo : reMasterOf.findAll(m.body)) vessel.add(trimmed(toUpper(mo[2])), 2);
    for (const Match& i : reIMO.findAll(text))
      if (validIMO(i[1])) imo.add(std::string(i[1]));
    for (const Match& c : reCallSign.findAll(text)) {
      const std::string sign = toUpper(c[1]);
      const bool digit =
          std::any_of(sign.begin(), sign.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
      const bool letter =
          std::any_of(sign.begin(), sign.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; });
      // Drops plain words caught by the loose pattern: "callsign changed" captures "changed",
      // which has no digit.
      if (digit && letter) call.add(sign);
    }
    for (const Match& n : reMasterName.findAll(m.body)) master.add(trimmed(n[1]));
    const std::string block = signatureBlock(m.body);
    // A block counts as a signature only if it holds a titled name or a role line. The added line
    // break lets reRoleLine match a role that ends the trimmed block.
    if (!block.empty() && (reMasterName.search(block) || reRoleLine.search(block + "\n")))
      sig.add(block);
    for (const std::string* line : {&m.to, &m.cc})
      for (const auto& [name, addr] : splitAddrList(*line)) {
        const std::string key = toLower(addr);
        // Inserts only if the address is new, so the display name from its first appearance stays.
        auto [it, fresh] = corr.try_emplace(key);
        if (fresh) {
          it->second.addr = key;
          it->second.name = name;
        }
        it->second.n++;
        if (it->second.subjects.size() < 20) it->second.subjects.push_back(m.subject);
      }
  }

  // Capitals in a subject may be anything, so a name needs at least two messages before it counts.
  // Its full tally is then added to the mentions found in the text: 3 subjects and 4 mentions make
  // 7. Both sides are upper case, so the keys meet.
  for (const auto& [w, n] : subjVessel.n)
    if (n >= 2) vessel.add(w, n);
  Detected d;
  const auto [vName, vN] = vessel.top();
  d.vessel = titleWords(vName);
  d.vesselN = vN;
  // Restores the slash to the gas carrier prefixes and turns other forms, such as the Russian one,
  // into "MV". With no prefix seen, the field keeps its default.
  if (const std::string p = prefix.top().first; !p.empty())
    d.prefix = p == "MS" || p == "MT" || p == "MV" ? p
               : p == "LNGC"                       ? "LNG/C"
               : p == "LPGC"                       ? "LPG/C"
                                                   : "MV";
  std::tie(d.imo, d.imoN) = imo.top();
  std::tie(d.callSign, d.callN) = call.top();
  std::tie(d.master, d.masterN) = master.top();
  std::tie(d.signature, d.sigN) = sig.top();
  d.signature = trimmed(d.signature);
  // The most frequent sender address is taken as the owner's, with the first account as fallback
  // when no sent message has a sender.
  d.self = own.top().first;
  if (d.self.empty() && !accounts.empty()) d.self = accounts.front().smtp;

  std::map<std::string, Domain> doms;
  // Groups recipients by domain, leaving out public mail hosts and the owner. c refers to the map
  // element itself, so &c remains valid as long as corr does.
  for (const auto& [addr, c] : corr) {
    const std::string dom = domainOf(addr);
    if (dom.empty() || freeMail.contains(dom) || equalFold(addr, d.self)) continue;
    Domain& dm = doms[dom];
    dm.name = dom;
    dm.n += c.n;
    dm.addrs.push_back(&c);
  }
  std::vector<Domain*> order;
  for (auto& [name, dm] : doms) {
    // Most written-to first, with the address breaking ties. Both firstAddrs and the lists built
    // below depend on this order.
    std::stable_sort(dm.addrs.begin(), dm.addrs.end(),
                     [](const Correspondent* a, const Correspondent* b) {
                       return a->n != b->n ? a->n > b->n : a->addr < b->addr;
                     });
    order.push_back(&dm);
  }
  // Busiest domain first, the name breaking ties; this sets both the search for the company and
  // the order of the groups.
  std::stable_sort(order.begin(), order.end(), [](const Domain* a, const Domain* b) {
    return a->n != b->n ? a->n > b->n : a->name < b->name;
  });

  // Prefers the owner's own domain, which is present only if someone else there was written to.
  // Otherwise takes the busiest domain with an operational address such as "ops" or "crewing". May
  // stay null, and then every domain is classified as an outside contact.
  const Domain* company = nullptr;
  if (auto it = doms.find(domainOf(d.self)); it != doms.end()) company = &it->second;
  for (size_t i = 0; !company && i < order.size(); ++i)
    for (const Correspondent* c : order[i]->addrs)
      if (reRoleAddr.search(c->addr)) {
        company = order[i];
        break;
      }
  if (company) d.company = orgName(company->name);

  std::vector<const Correspondent*> tech, office;
  int techN = 0, officeN = 0;
  for (const Domain* dm : order) {
    if (dm == company) {
      for (const Correspondent* c : dm->addrs) {
        // Tests the local part and name but not the domain, since a company domain containing
        // "tech" would otherwise make all its staff technical.
        if (reTechnical.search(localPart(c->addr)) || reTechnical.search(c->name)) {
          tech.push_back(c);
          techN += c->n;
        } else {
          office.push_back(c);
          officeN += c->n;
        }
      }
      continue;
    }
    // Joins the domain, local parts and names, so one telling address or name is enough to
    // classify the whole domain.
    std::string search = dm->name + " ";
    for (const Correspondent* c : dm->addrs)
      search += std::string(localPart(c->addr)) + " " + c->name + " ";
    Group g{.id = newID(), .emails = firstAddrs(dm->addrs), .found = dm->n};
    // The first matching test decides, so their order matters: a domain with both "cargo" and
    // "agency" in it becomes an agent, not a charterer.
    if (reAgent.search(search)) {
      // The port named most often in the subjects sent to this agent; stays empty if none names
      // one.
      Counter ports;
      for (const Correspondent* c : dm->addrs)
        for (const std::string& s : c->subjects)
          if (std::string p = findPort(s); !p.empty()) ports.add(p);
      g.kind = "agent";
      g.name = orgName(dm->name);
      g.port = ports.top().first;
    } else if (reCharterer.search(search)) {
      g.kind = "charterer";
      g.name = orgName(dm->name);
    } else if (reCrewing.search(search)) {
      g.kind = "other";
      g.name = "Crewing — " + orgName(dm->name);
    } else if (reWeather.search(search)) {
      g.kind = "other";
      g.name = "Weather routing — " + orgName(dm->name);
    } else if (dm->n > 1) {
      // Unrecognised domains are kept only with two or more recorded appearances; a single one is
      // dropped as chance contact.
      g.kind = "other";
      g.name = orgName(dm->name);
    } else {
      continue;
    }
    d.groups.push_back(std::move(g));
  }
  // Each insertion goes to the front, so technical must be added before company to give the final
  // order: company, technical, then the others by traffic.
  if (!tech.empty())
    d.groups.insert(
        d.groups.begin(),
        Group{.id = newID(), .kind = "technical", .emails = firstAddrs(tech), .found = techN});
  if (!office.empty())
    d.groups.insert(
        d.groups.begin(),
        Group{.id = newID(), .kind = "company", .emails = firstAddrs(office), .found = officeN});
  d.scanned = int(sent.size());
  return d;
}

}  // namespace brinmar
