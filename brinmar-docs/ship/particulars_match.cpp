// The particulars import's vocabulary and value rules: which keys a document may fill, how a
// row label is cleaned and matched, and how a value is checked and converted for its key.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>

#include "fill/keys.h"
#include "fill/match.h"
#include "fill/norm.h"
#include "forms/datefmt.h"
#include "forms/xlsx.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "ship/identity.h"
#include "ship/particulars.h"

namespace brinmar::docs {
namespace {

// The import's own label synonyms: the printed labels of particulars forms and certificates,
// their abbreviations and the Russian terms.
const std::vector<std::pair<std::string_view, std::string_view>>& partSyn() {
  static const std::vector<std::pair<std::string_view, std::string_view>> t = {
      {"vessel.name",
       "vessel's name|vessels name|vessel name|name of vessel|ship's name|ships name|name of "
       "ship|ship name|name|vessel|ship|название судна|наименование судна|судно"},
      {"vessel.prefix", "prefix"},
      {"vessel.imo",
       "imo number|imo no|imo|imo ship identification number|ship identification number|imo "
       "identification number|номер имо|номер имо|идентификационный номер имо|имо"},
      {"vessel.mmsi", "mmsi|mmsi number|mmsi no|номер mmsi|ммси"},
      {"vessel.callsign",
       "call sign|callsign|call letters|distinctive number or letters|distinctive "
       "letters|signal letters|позывной|позывной сигнал|позывные"},
      {"vessel.flag", "flag|flag state|nationality|flag of ship|флаг|государство флага"},
      {"vessel.port_reg",
       "port of registry|port of register|port of registration|home port|registry port|порт "
       "приписки|порт регистрации"},
      {"vessel.official_no",
       "official number|official no|official no.|registration number|register number|"
       "регистровый номер|регистрационный номер"},
      {"vessel.type", "type of vessel|vessel type|type of ship|ship type|type|тип судна|тип"},
      {"vessel.hull", "hull|hull type|type of hull|тип корпуса|корпус"},
      {"vessel.yard_no", "yard number|yard no|hull number|hull no|строительный номер"},
      {"vessel.year",
       "date delivered|delivery date|year built|year of build|date of build|built|year of "
       "delivery|delivered|год постройки|дата постройки"},
      {"vessel.builder",
       "builder|shipbuilder|shipyard|builder (where built)|place of build|where built|"
       "судостроительный завод|верфь|строитель"},
      {"vessel.class",
       "classification society|class society|classed by|class|классификационное "
       "общество|класс"},
      {"vessel.class_notation",
       "class notation|notation|class notations|символ класса|знак класса"},
      {"vessel.class_no",
       "class number|class no|class id|class identification number|register number of "
       "class|регистровый номер класса"},
      {"vessel.gt",
       "gross tonnage|gross tonnage (itc 69)|gross tonnage itc|gt|grt|gross register "
       "tonnage|international gross tonnage|валовая вместимость|валовая"},
      {"vessel.nt",
       "net tonnage|net tonnage (itc 69)|net tonnage itc|nt|nrt|net register "
       "tonnage|international net tonnage|чистая вместимость|чистая"},
      {"vessel.dwt",
       "deadweight|dead weight|deadweight tonnage|summer deadweight|dwt|dwat|дедвейт"},
      {"vessel.loa",
       "length overall|length over all|length overall (loa)|loa|длина наибольшая|длина"},
      {"vessel.lbp",
       "length between perpendiculars|lbp|lpp|length bp|длина между перпендикулярами"},
      {"vessel.breadth",
       "breadth|breadth moulded|breadth (moulded)|beam|extreme breadth|breadth "
       "extreme|ширина"},
      {"vessel.depth", "depth|depth moulded|moulded depth|высота борта"},
      {"vessel.draft_summer",
       "summer draft|summer draught|draft summer|draught summer|summer draft (sw)|max "
       "draft|maximum draft|осадка по летнюю марку|осадка летняя|осадка"},
      {"vessel.air_draft",
       "air draft|air draught|air draft (light)|height above waterline|надводный габарит"},
      {"vessel.freeboard", "freeboard|summer freeboard|freeboard summer|надводный борт"},
      {"vessel.displacement", "displacement|summer displacement|displacement summer|водоизмещение"},
      {"vessel.lightship",
       "lightship|light ship|lightweight|lightship weight|light displacement|водоизмещение "
       "порожнем"},
      {"vessel.engine",
       "main engine|main engines|main engine type|m/e|m/e type|engine type|главный "
       "двигатель|гд"},
      {"vessel.power",
       "main engine power|engine power|power|m/e power|max. continuous rating (mcr)|max "
       "continuous rating|maximum continuous rating|mcr|mcr power|installed "
       "power|power output|мощность|мощность гд|мощность главного двигателя"},
      {"vessel.aux_engines",
       "auxiliary engines|auxiliary engine|aux engines|aux. engines|generators|diesel "
       "generators|вспомогательные двигатели|дизель-генераторы"},
      {"vessel.speed",
       "speed|service speed|max speed|maximum speed|loaded speed|speed (knots)|скорость"},
      {"vessel.cargo_capacity",
       "cargo capacity|total cargo capacity|cargo tank capacity|total cargo tank "
       "capacity|cargo tank capacity (100%)|total cubic capacity|total cubic capacity "
       "(100%)|cubic capacity|capacity 100%|grain capacity|грузовместимость|вместимость "
       "грузовых танков"},
      {"vessel.cargo_tanks", "cargo tanks|number of cargo tanks|no. of cargo tanks|грузовые танки"},
      {"vessel.holds", "holds|holds/hatches|number of holds|no. of holds|hatches|трюмы|трюмы/люки"},
      {"vessel.gear", "cargo gear|gear|cranes|derricks|грузовые устройства|краны"},
      {"vessel.email",
       "vessel's email|vessel email|vessel's e-mail address|ship's email|ship "
       "email|email|e-mail|e-mail судна|электронная почта"},
      {"vessel.phone",
       "vessel's satcom phone number|satcom phone|sat phone|satellite phone|ship's "
       "phone|vessel phone|telephone|phone|fbb|fleet broadband|vsat|vsat "
       "phone|телефон|телефон судна"},
      {"vessel.inmarsat", "inmarsat|inmarsat c|inmarsat-c|inmarsat c number|sat-c|sat c|инмарсат"},
      {"vessel.pi",
       "p&i club|p & i club - full style|p&i club - full style|p & i club|p and i "
       "club|p&i|p&i insurer|protection and indemnity|protection & indemnity club|name of "
       "insurer|insurer|п&и клуб|клуб p&i"},
      {"vessel.hm",
       "hull and machinery|hull & machinery|h&m|h&m insurer|hull underwriters|страховщик "
       "корпуса"},
      {"vessel.lifeboats", "lifeboats|lifeboat|life boats|спасательные шлюпки|шлюпки"},
      {"vessel.liferafts", "liferafts|liferaft|life rafts|спасательные плоты|плоты"},
      {"vessel.rescue_boat", "rescue boat|rescue boats|дежурная шлюпка"},
      {"vessel.lsa_persons",
       "total number of persons for whom life-saving appliances are provided|persons for "
       "whom life-saving appliances are provided|life-saving appliances for (persons)|lsa "
       "capacity|total lsa capacity"},
      {"owner.name",
       "registered owner|registered owner - full style|registered owners|owner|owners|"
       "shipowner|ship owner|name of owner|name of registered "
       "owner|судовладелец|владелец|собственник"},
      {"owner.address",
       "owner's address|owners address|address of owner|registered owner address|адрес "
       "владельца"},
      {"manager.name",
       "technical operator|technical operator - full style|technical "
       "manager|manager|managers|ship manager|operator|management company|managing "
       "company|оператор|менеджер|управляющая компания"},
      {"ism.name",
       "ism company|ism manager|doc holder|document of compliance holder|company "
       "(ism)|name of company|ism company name|компания по мкуб|компания (мкуб)"},
      {"ism.imo",
       "company imo number|company imo no|ism company imo number|imo company "
       "number|идентификационный номер компании"},
      {"company.dpa", "designated person ashore|dpa|name of dpa|назначенное лицо"},
      {"isps.cso", "company security officer|cso|name of cso|офицер охраны компании"},
      {"isps.cso_phone", "cso phone|cso telephone|cso 24h phone|телефон cso"},
      {"isps.cso_email", "cso email|cso e-mail|e-mail cso"},
      {"isps.issc_no", "issc number|issc no|issc certificate number|номер issc"},
      {"isps.issc_issuer", "issc issued by|issc issuing authority"},
      {"isps.issc_issued", "issc issued|issc date of issue|issc issue date"},
      {"isps.issc_expiry", "issc expiry|issc expiry date|issc valid until"},
      {"bw.capacity",
       "ballast capacity|ballast water capacity|total ballast capacity|segregated ballast "
       "capacity|вместимость балластных танков"},
      {"bw.tanks_total", "number of ballast tanks|ballast tanks|no. of ballast tanks"},
      {"bw.bwms",
       "ballast water management system|bwms|bwts|ballast water treatment system|система "
       "управления балластными водами"},
  };
  return t;
}

const Regex& pandiOCRRe() {
  static const Regex re(R"(\b[Pp]\s*&\s*[l1|]\b)");
  return re;
}
const Regex& numLeadRe() {
  static const Regex re(R"(^\s*(?:\(?\d{1,2}(?:\.\d{1,2}){0,3}[.)]?|\(?[a-hA-H][.)])\s+)");
  return re;
}
const Regex& unitTailRe() {
  static const Regex re(
      R"((?i)[(\[,]\s*(m|mtr|metres|meters|mm|ft|feet|mt|t|tonnes|tons|lt|kw|bhp|hp|ps|knots|kn|kts|m3|m³|cbm|cu\.? ?m|bbls?|barrels)\s*[)\]]?\s*$)");
  return re;
}
const Regex& partSkipRe() {
  static const Regex re(
      R"((?i)\b(suez|panama|scnt|pcnt|pc/ums)\b|^if other\b|\bex[- ]?names?\b|previous names?|former names?|\bwinter\b|\btropical\b|fresh ?water (draft|freeboard|allowance)|\bballast (draft|condition)\b|\bdate updated\b|\bkeel to mast|\bktm\b|\b98\s?%)");
  return re;
}
const Regex& letterRe() {
  static const Regex re(R"(\pL)");
  return re;
}
const Regex& digitRe() {
  static const Regex re(R"(\d)");
  return re;
}
const Regex& prefixRe() {
  static const Regex re(R"(^(M/?V|M/?T|M\.V\.|M\.T\.|MS|SS|LPG/?C|LNG/?C)\s+\S)");
  return re;
}
const Regex& yearRe() {
  static const Regex re(R"(\b(19[5-9]\d|20[0-4]\d)\b)");
  return re;
}
const Regex& emailRe() {
  static const Regex re(R"([\w.+-]+@[\w-]+(?:\.[\w-]+)+)");
  return re;
}
const Regex& unitRe() {
  static const Regex re(
      R"((?i)(mm|m3|m³|cbm|cu\.?\s?m|bbls?|barrels|cu\.?\s?ft|ft3|ft|feet|metres|meters|mtr|m|long tons|lt|mt|tonnes|tons|t|kw|bhp|hp|ps|cv|knots|kts|kn)\b|[m]³|')");
  return re;
}
const Regex& cuMRe() {
  static const Regex re(R"(^cu\.?\s?m$)");
  return re;
}
// Volume words that unitRe does not name: "cubic metres", Russian "м3", "куб. м".
const Regex& volWordRe() {
  static const Regex re(R"((?i)^(cubic|м3|м³|куб))");
  return re;
}
// A word at the start of a text: a letter.
const Regex& wordStartRe() {
  static const Regex re(R"(^\pL)");
  return re;
}
// Blanks and dots between two digits, which the usual writings of IMO and MMSI numbers put in.
const Regex& digitSepRe() {
  static const Regex re(R"((?<=\d)[ .]+(?=\d))");
  return re;
}
const Regex& imo7Re() {
  static const Regex re(R"((?<!\d)(\d{7})(?!\d))");
  return re;
}
const Regex& mmsi9Re() {
  static const Regex re(R"((?<!\d)(\d{9})(?!\d))");
  return re;
}

const std::vector<std::string_view> kPartParties = {"owner", "manager", "operator", "master",
                                                    "cso",   "company", "agent",    "insur"};

bool hasLetter(std::string_view s) { return letterRe().search(s); }

const Regex& latinRe() {
  static const Regex re(R"([A-Za-z])");
  return re;
}
const Regex& cyrillicRe() {
  static const Regex re(R"(\p{Cyrillic})");
  return re;
}

// The two halves of a label written once in Latin and once in Cyrillic letters around one
// " / "; none for any other label (a composite label keeps its own meaning).
std::optional<std::pair<std::string_view, std::string_view>> bilingual(std::string_view label) {
  const size_t at = label.find(" / ");
  if (at == std::string_view::npos || label.find(" / ", at + 1) != std::string_view::npos)
    return std::nullopt;
  const std::string_view a = trimSpace(label.substr(0, at)), b = trimSpace(label.substr(at + 3));
  auto latinOnly = [](std::string_view s) {
    return latinRe().search(s) && !cyrillicRe().search(s);
  };
  auto cyrOnly = [](std::string_view s) { return cyrillicRe().search(s) && !latinRe().search(s); };
  if ((latinOnly(a) && cyrOnly(b)) || (cyrOnly(a) && latinOnly(b))) return std::pair{a, b};
  return std::nullopt;
}
bool hasDigit(std::string_view s) { return digitRe().search(s); }

bool isOneOf(std::string_view s, std::initializer_list<std::string_view> set) {
  return std::ranges::find(set, s) != set.end();
}

std::string collapse(std::string_view raw) {
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < raw.size();) {
    const size_t at = i;
    const char32_t c = nextRune(raw, i);
    if (isUnicodeSpace(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out.append(raw.substr(at, i - at));
  }
  return out;
}

std::string removeChars(std::string_view s, std::string_view chars) {
  std::string out;
  for (char c : s)
    if (chars.find(c) == std::string_view::npos) out += c;
  return out;
}

PartValue valid(std::string v) { return {.v = std::move(v), .conf = 1}; }

// The unit written behind a number, normalised.
std::string normUnit(std::string_view u) {
  static const std::pair<std::string_view, std::string_view> repl[] = {
      {"³", "3"}, {"metres", "m"}, {"meters", "m"}, {"mtr", "m"}, {"tonnes", "t"}, {"tons", "t"}};
  std::string out;
  for (size_t i = 0; i < u.size();) {
    bool done = false;
    for (const auto& [from, to] : repl) {
      if (u.substr(i).starts_with(from)) {
        out += to;
        i += from.size();
        done = true;
        break;
      }
    }
    if (!done) out += u[i++];
  }
  if (cuMRe().full(out) || out == "cbm") return "m3";
  return out;
}

const std::set<std::string_view> kLengthKeys = {
    "vessel.loa",          "vessel.lbp",       "vessel.breadth",  "vessel.depth",
    "vessel.draft_summer", "vessel.air_draft", "vessel.freeboard"};
const std::set<std::string_view> kMassKeys = {"vessel.dwt", "vessel.displacement",
                                              "vessel.lightship"};
const std::set<std::string_view> kVolKeys = {"vessel.cargo_capacity", "bw.capacity"};
const std::set<std::string_view> kIntKeys = {"vessel.gt", "vessel.nt", "bw.tanks_total",
                                             "vessel.lsa_persons"};

PartValue numValue(std::string_view key, std::string_view w, std::string_view hint) {
  const auto tok = readNumTok(w);
  if (!tok) return {};
  double f = tok->v;
  std::string rest = toLower(trimSpace(tok->rest));
  std::string unit;
  bool written = false;  // a unit named behind the number
  if (auto m = unitRe().find(rest); m && m->pos() == 0) {
    std::string u((*m)[0]);
    while (u.ends_with('.')) u.pop_back();
    unit = std::string(trimSpace(u));
    if (unit == "m" && rest.starts_with("m³")) unit = "m3";  // "³" ends no word for the pattern
    written = true;
  } else {
    unit = std::string(hint);
  }
  unit = normUnit(unit);
  PartValue out{.conf = 1};
  int decimals = 3;
  if (kLengthKeys.contains(key)) {
    if (unit == "ft" || unit == "feet" || unit == "'") {
      f *= 0.3048;
      out.unit = "ft";
      out.note = "conv";
    } else if (unit == "mm") {
      f *= 0.001;
      out.unit = "mm";
      out.note = "conv";
    } else if (unit.empty() && key == "vessel.freeboard" && f > 200) {
      f *= 0.001;
      out.unit = "mm";
      out.note = "mm";
    }
    if (f > 500 || f <= 0) return {};
  } else if (kMassKeys.contains(key)) {
    if (unit == "lt" || unit == "long t" || unit == "long tons") {
      f *= 1.016047;
      out.unit = unit;
      out.note = "conv";
      decimals = 0;
    }
  } else if (key == "vessel.power") {
    if (unit == "hp") {
      return {.v = fmtNum(3, f) + " HP", .unit = "hp", .note = "unit_kept", .conf = 0.9};
    } else if (unit == "ps" || unit == "cv") {
      f *= 0.735499;
      out.unit = unit;
      out.note = "conv";
      decimals = 0;
    } else if (unit == "bhp") {
      f *= 0.7457;
      out.unit = "bhp";
      out.note = "conv";
      decimals = 0;
    }
  } else if (key == "vessel.speed") {
    if (f > 40 || f <= 0) return {};
  } else if (kVolKeys.contains(key)) {
    // "7 holds / 7 hatches" or "2,500 t" is a count or a mass, not a volume.
    if (written ? !isOneOf(unit, {"m3", "bbl", "bbls", "barrels", "ft3", "cuft", "cu ft", "cu.ft",
                                  "cu. ft"})
                : wordStartRe().search(rest) && !volWordRe().search(rest))
      return {};
    if (unit == "bbl" || unit == "bbls" || unit == "barrels") {
      f *= 0.158987;
      out.unit = unit;
      out.note = "conv";
      decimals = 0;
    } else if (isOneOf(unit, {"ft3", "cuft", "cu ft", "cu.ft", "cu. ft"})) {
      f *= 0.0283168;
      out.unit = "ft3";
      out.note = "conv";
      decimals = 0;
    }
  } else if (kIntKeys.contains(key)) {
    if (f != std::trunc(f) || f <= 0) return {};
  }
  out.v = fmtNum(decimals, f);
  return out;
}

}  // namespace

std::pair<std::string, std::string> partLabel(std::string_view label) {
  std::string s(trimSpace(label));
  s = pandiOCRRe().replaceAll(s, "P&I");
  s = numLeadRe().replaceAll(s, "");
  for (;;) {
    std::string_view v = trimSpace(s);
    bool cut = false;
    for (std::string_view tail : {":", "：", ".", "-", "–", "—"}) {
      if (v.ends_with(tail)) {
        v.remove_suffix(tail.size());
        cut = true;
        break;
      }
    }
    s = std::string(trimSpace(v));
    if (!cut) break;
  }
  if (auto m = unitTailRe().find(s)) {
    return {std::string(trimSpace(std::string_view(s).substr(0, m->pos()))), toLower((*m)[1])};
  }
  return {s, ""};
}

const std::map<std::string, std::string>& partSynMap() {
  static const std::map<std::string, std::string> index = [] {
    std::vector<std::pair<std::string_view, std::string_view>> rows = partSyn();
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      return keyOrder(a.first) < keyOrder(b.first);
    });
    std::map<std::string, std::string> m;
    for (const auto& [key, text] : rows) {
      for (const std::string& syn : splitSyn(text)) {
        std::string n = normKey(syn);
        if (!n.empty()) m.try_emplace(std::move(n), std::string(key));
      }
    }
    return m;
  }();
  return index;
}

int keyOrder(std::string_view key) {
  static const std::map<std::string, int, std::less<>> order = [] {
    std::map<std::string, int, std::less<>> m;
    for (const KeyDef& d : allKeys()) m.try_emplace(d.key, int(m.size()));
    return m;
  }();
  const auto it = order.find(key);
  return it == order.end() ? int(order.size()) : it->second;
}

PartKey partMatch(std::string_view raw, std::string_view section, const KeyOK& ok) {
  const std::string label = partLabel(raw).first;
  if (!hasLetter(label) || runeCount(label) > 90 || partSkipRe().search(label)) return {};
  const std::string n = normKey(label);
  if (n.empty()) return {};
  const std::string sect = toLower(section);
  const bool party = std::ranges::any_of(
      kPartParties, [&](std::string_view w) { return sect.find(w) != std::string::npos; });
  const bool generic = isGenericLabel(label);
  const bool partyWord = isOneOf(n, {"name", "email", "phone", "tel", "telephone"});
  if (!section.empty() && (party || generic)) {
    const std::vector<Cand> cands = matchLabel(label, section);
    if (!cands.empty() && cands[0].via == "ctx" && cands[0].score >= 0.9 && ok(cands[0].key))
      return {cands[0].key, std::min(cands[0].score, 0.95)};
  }
  if (!(party && partyWord)) {
    std::vector<std::string> tries = {n};
    const size_t open = label.rfind('(');
    if (open != std::string::npos && open > 0 && label.ends_with(')')) {
      tries.push_back(normKey(std::string_view(label).substr(0, open)));
      tries.push_back(normKey(std::string_view(label).substr(open + 1, label.size() - open - 2)));
    }
    // A label given in two languages ("Flag / Флаг"): each half on its own.
    if (const auto halves = bilingual(label)) {
      tries.push_back(normKey(halves->first));
      tries.push_back(normKey(halves->second));
    }
    const auto& syn = partSynMap();
    for (size_t i = 0; i < tries.size(); ++i) {
      const auto it = syn.find(tries[i]);
      if (tries[i].empty() || it == syn.end() || !ok(it->second)) continue;
      if (it->second == "vessel.flag" && tries[i] == "nationality") {
        const std::string ns = normKey(section);
        if (ns.find("crew") != std::string::npos || ns.find("master") != std::string::npos ||
            ns.find("officer") != std::string::npos)
          break;
      }
      return {it->second, i == 0 ? 1.0 : 0.97};
    }
  }
  if (generic || (party && partyWord)) return {};
  const std::vector<Cand> cands = matchLabel(label);
  if (!cands.empty() && cands[0].score >= 0.82 && ok(cands[0].key)) {
    if (cands[0].key == "vessel.phone" || cands[0].key == "vessel.email") return {};
    return {cands[0].key, cands[0].score};
  }
  return {};
}

bool partKeyOK(std::string_view key) {
  const auto def = keyDef(key);
  if (!def || def->derived || def->type == "table") return false;
  const std::string& g = def->group;
  if (g == "vessel") return true;
  if (g == "company") return !isOneOf(key, {"agent.name", "agent.email", "charterer.name"});
  if (g == "bw") return isOneOf(key, {"bw.capacity", "bw.tanks_total", "bw.bwms"});
  if (g == "isps")
    return isOneOf(key, {"isps.cso", "isps.cso_phone", "isps.cso_email"}) ||
           key.starts_with("isps.issc_");
  return false;
}

PartValue partValue(std::string_view key, std::string_view raw, std::string_view hint) {
  const auto def = keyDef(key);
  if (!def) return {};
  const std::string w = collapse(raw);
  if (key == "vessel.imo" || key == "ism.imo") {
    // Only the blanks and dots between digits go, so "IMO 9876543" keeps its seven digits.
    const std::string s = digitSepRe().replaceAll(w, "");
    const auto m = imo7Re().find(s);
    if (!m) return {};
    const std::string d((*m)[1]);
    if (key == "vessel.imo") {
      int sum = 0;
      for (int i = 0; i < 6; ++i) sum += (d[i] - '0') * (7 - i);
      if (sum % 10 != d[6] - '0') return {.v = d, .note = "imo_check", .conf = 0.6};
    }
    return valid(d);
  }
  if (key == "vessel.name") {
    std::string u = toUpper(w);
    if (auto m = prefixRe().find(u)) u = std::string(trimSpace(u.substr(m->groups[1].len)));
    if (u.empty() || runeCount(u) > 38 || !hasLetter(u)) return {};
    return valid(u);
  }
  if (key == "vessel.year") {
    const auto m = yearRe().find(w);
    return m ? valid(std::string((*m)[1])) : PartValue{};
  }
  if (isOneOf(key, {"vessel.email", "vessel.email_generic", "owner.email", "manager.email",
                    "isps.cso_email"})) {
    const auto m = emailRe().find(w);
    return m ? valid(toLower((*m)[0])) : PartValue{};
  }
  if (key == "vessel.flag") {
    const std::string l = toLower(w);
    if (isOneOf(l, {"count", "number", "country", "nationality"}) || !hasLetter(w) ||
        runeCount(w) > 40)
      return {};
    return valid(w);
  }
  if (key == "vessel.mmsi") {
    const std::string s = digitSepRe().replaceAll(w, "");
    const auto m = mmsi9Re().find(s);
    return m ? valid(std::string((*m)[1])) : PartValue{};
  }
  if (key == "vessel.phone") {
    return std::ranges::count_if(w, [](char c) { return c >= '0' && c <= '9'; }) > 5 ? valid(w)
                                                                                     : PartValue{};
  }
  if (key == "vessel.engine" || key == "vessel.aux_engines") {
    return hasDigit(w) && runeCount(w) <= 160 ? valid(w) : PartValue{};
  }
  if (isOneOf(key, {"isps.issc_no", "vessel.class_no", "vessel.official_no"})) {
    return !parseAnyDate(w).empty() || !hasDigit(w) ? PartValue{} : valid(w);
  }
  if (key == "vessel.callsign") {
    const std::string c = toUpper(removeChars(w, " "));
    if (c.size() < 3 || c.size() > 8) return {};
    if (!(hasDigit(c) || c.size() <= 6)) return {};
    for (char ch : c)
      if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) return {};
    return valid(c);
  }
  if (def->type == "num") return numValue(key, w, hint);
  if (def->type == "date") {
    std::string d = parseAnyDate(w);
    return d.empty() ? PartValue{} : valid(std::move(d));
  }
  return runeCount(w) <= 160 && !w.empty() ? valid(w) : PartValue{};
}

std::string fmtNum(int decimals, double f) {
  std::string s = fmt::format("{:.{}f}", f, decimals);
  if (s.find('.') != std::string::npos) {
    while (s.ends_with('0')) s.pop_back();
    if (s.ends_with('.')) s.pop_back();
  }
  if (s == "-0") s = "0";
  if (std::fabs(f) >= 1000) {
    const bool neg = s.starts_with('-');
    s = (neg ? "-" : "") + commaNum(neg ? s.substr(1) : s);
  }
  return s;
}

}  // namespace brinmar::docs
