#include "fill/vocab.h"

#include <span>

#include "fill/keys.h"

namespace brinmar::docs {
namespace {

using Row = std::pair<const char*, const char*>;

std::vector<ReRepl> compileAll(std::span<const Row> rows) {
  std::vector<ReRepl> out;
  out.reserve(rows.size());
  for (const auto& [pattern, repl] : rows) out.push_back({Regex(pattern), repl});
  return out;
}

// One alternation of the rows' patterns (none refers back to a group): where it finds nothing,
// no row matches.
Regex anyOf(std::span<const Row> rows) {
  std::string all;
  for (const auto& [pattern, repl] : rows) {
    if (!all.empty()) all += '|';
    all.append("(?:").append(pattern).append(")");
  }
  return Regex(all);
}

constexpr Row kAbbr[] = {
      {R"((?i)p\s*&\s*i)", " pandi "},
      {R"((?i)h\s*&\s*m)", " handm "},
      {R"((?i)\bb\s*/\s*l\b)", " bl "},
      {R"((?i)\bun\s*/\s*locode\b)", " unlocode "},
      {R"((?i)\be\s*[-‐]?\s*mail\b)", " email "},
      {R"((?i)\bm\s*/\s*[vt]\b)", " mv "},
      {R"((?i)\bc\s*/\s*o\b)", " chiefofficer "},
      {R"((?i)\bc\s*/\s*e\b)", " chiefengineer "},
      {R"((?i)\bd\.\s*o\.\s*b\.?)", " dob "},
      {R"((?i)\bn\s*[º°o]\s*\.?(\s|$))", " number "},
      {R"((?i)\bnr\.?(\s|$))", " number "},
      {R"(#)", " number "},
      {R"(№)", " number "},
      {R"(&)", " and "},
      {R"((?i)\bm\s*³|\bm3\b|\bcbm\b)", " "},
};

constexpr Row kPhrase[] = {
      {R"(\b(estimated|expected) (date and )?time of arrival\b)", "eta"},
      {R"(\b(estimated|expected) (date and )?time of departure\b)", "etd"},
      {R"(\b(estimated|expected) time of berthing\b)", "etb"},
      {R"(\bgross (register(ed)? )?ton(nage|s)?\b|\bgrt\b)", "gt"},
      {R"(\bnet (register(ed)? )?ton(nage|s)?\b|\bnrt\b)", "nt"},
      {R"(\blength (overall|o a|oa)\b|\boverall length\b)", "loa"},
      {R"(\bremain(ing)? on board\b)", "rob"},
      {R"(\bdead ?weight( tonnage)?\b|\bdwat\b|\bdwt\b|\bsdwt\b)", "deadweight"},
      {R"(\bcall ?sign\b|\bcall letters\b)", "callsign"},
      {R"(\bbill of lading\b)", "bl"},
      {R"(\bdate of birth\b|\bbirth date\b|\bbirthdate\b)", "dob"},
      {R"(\bplace of birth\b|\bbirth ?place\b)", "pob"},
      {R"(\bpersons on board\b)", "personsonboard"},
      {R"(\bship security officer\b|\bships security officer\b)", "sso"},
      {R"(\bcompany security officer\b)", "cso"},
      {R"(\binternational ship security certificate\b)", "issc"},
      {R"(\bfresh water\b)", "fw"},
      {R"(\blub(e|ricating)? oil\b)", "lo"},
      {R"(\bmarine gas ?oil\b|\bgas ?oil\b)", "mgo"},
      {R"(\bmarine diesel oil\b)", "mdo"},
      {R"(\bheavy fuel oil\b)", "hfo"},
      {R"(\bfuel oil\b)", "fo"},
      {R"(\bseaman s book\b|\bseamans book\b|\bseaman book\b|\bseafarer s identity document\b)",
       "seamanbook"},
      {R"(\bdesignated person ashore\b)", "dpa"},
      {R"(\bballast water management system\b)", "bwms"},
      {R"(\bimo dangerous goods\b)", "dangerous goods"},
};

}  // namespace

const std::vector<ReRepl>& abbrRepl() {
  static const std::vector<ReRepl> rows = compileAll(kAbbr);
  return rows;
}

const Regex& abbrAny() {
  static const Regex re = anyOf(kAbbr);
  return re;
}

const std::vector<ReRepl>& phraseRepl() {
  static const std::vector<ReRepl> rows = compileAll(kPhrase);
  return rows;
}

const Regex& phraseAny() {
  static const Regex re = anyOf(kPhrase);
  return re;
}

const std::unordered_map<std::string, std::string>& tokAlias() {
  static const std::unordered_map<std::string, std::string> table = [] {
    const std::pair<const char*, std::vector<const char*>> groups[] = {
        {"ship", {"vessel", "vessels", "vsl", "vsls", "ships", "buque", "barco", "navio", "nave"}},
        {"number", {"nr", "no", "num", "nbr", "numero", "numer", "nos"}},
        {"phone", {"tel", "telephone", "ph", "tlf", "tele"}},
        {"mobile", {"mob", "cell"}},
        {"email", {"mail", "emails"}},
        {"draft", {"draught", "draughts", "drafts"}},
        {"arrival", {"arr", "arrv"}},
        {"departure", {"dep", "dept", "depart"}},
        {"quantity", {"qty"}},
        {"year", {"yr"}},
        {"nationality", {"nat"}},
        {"passenger", {"pax", "passengers"}},
        {"certificate", {"cert", "certif", "certs"}},
        {"registry", {"regd", "reg", "registration", "register", "registered"}},
        {"manager", {"mgr", "mngr", "managers"}},
        {"owner", {"owners"}},
        {"operator", {"operators"}},
        {"address", {"add", "addr", "adress"}},
        {"forward", {"fwd", "fore"}},
        {"breadth", {"brgth", "beam"}},
        {"master", {"captain", "capt", "masters", "mstr", "mster"}},
        {"family", {"surname", "familyname", "lastname"}},
        {"given", {"firstname", "forename", "forenames"}},
        {"isps", {"isps"}},
        {"security", {"sec"}},
        {"30", {"thirty"}},
        {"last", {"past", "previous", "prev", "preceding"}},
        {"",
         {"mt", "mts", "kw", "kn", "knots", "tons", "tonnes", "m", "lt", "utc", "hrs", "dd", "yyyy",
          "yy", "hh", "hhmm", "mmm", "mm"}},
    };
    std::unordered_map<std::string, std::string> m;
    for (const auto& [canon, toks] : groups) {
      for (const char* t : toks) m.emplace(t, canon);
    }
    return m;
  }();
  return table;
}

const std::unordered_set<std::string>& stopWords() {
  static const std::unordered_set<std::string> set = {
      "the",        "of",   "a",        "an",    "and",     "or",        "for",     "in",
      "on",         "at",   "by",       "with",  "is",      "are",       "was",     "were",
      "has",        "have", "been",     "does",  "did",     "any",       "your",    "please",
      "state",      "give", "indicate", "enter", "provide", "insert",    "specify", "if",
      "applicable", "eg",   "etc",      "s",     "be",      "this",      "its",     "de",
      "del",        "la",   "el",       "los",   "las",     "da",        "das",     "dos",
      "des",        "du",   "le",       "les",   "et",      "y",         "e",       "en",
      "um",         "uma",  "и",        "в",     "на",      "по",        "для",     "о",
      "от",         "u",    "here",     "below", "above",   "following", "kindly",  "required",
  };
  return set;
}

const std::unordered_map<std::string, double>& tokWeight() {
  static const std::unordered_map<std::string, double> table = [] {
    const std::pair<double, std::vector<const char*>> groups[] = {
        {0.3, {"details", "detail", "information", "info", "general", "data"}},
        {0.35, {"particular"}},
        {0.4, {"expected", "estimated", "full", "mv"}},
        {0.45, {"number"}},
        {0.5, {"ship", "current", "present", "actual"}},
        {0.6, {"name", "total", "contact", "time"}},
        {0.7, {"date"}},
        {0.8, {"type", "company"}},
        {0.9, {"port", "level"}},
        {1.0, {"year", "delivered"}},
        {1.1, {"arrival", "departure", "security", "phone", "address", "discharge"}},
        {1.2,
         {"cargo", "forward", "aft", "registry", "class", "built", "email", "voyage", "official",
          "ill"}},
        {1.3,
         {"operator", "crew", "passenger", "last", "next", "waste", "garbage", "draft",
          "nationality", "fo", "mgo", "lo", "fw", "summer", "purpose", "berth"}},
        {1.4,
         {"master", "owner", "manager", "agent", "ballast", "builder", "hfo", "vlsfo", "dangerous",
          "sanitation", "died", "infectious", "animal"}},
        {1.5, {"flag", "sewage", "breadth", "bl", "ism", "charterer", "stowaway", "stowaways"}},
        {1.6,
         {"eta", "etd", "etb", "gt", "nt", "deadweight", "loa", "callsign", "cso", "sso", "issc",
          "inmarsat", "pandi", "handm", "dpa"}},
        {2.0, {"imo", "mmsi"}},
    };
    std::unordered_map<std::string, double> m;
    for (const auto& [w, toks] : groups) {
      for (const char* t : toks) m.emplace(t, w);
    }
    return m;
  }();
  return table;
}

const std::vector<std::string>& skipLabels() {
  static const std::vector<std::string> rows = splitSyn(
      "signature|signatures|signature of master|master's signature|masters signature|signature "
      "and stamp|stamp|ship's stamp|ships stamp|official stamp|seal|for official use|for official "
      "use only|official use|for customs use|customs use|for port authority use|for office "
      "use|for agent use|reserved for authorities|date and signature by master, authorized agent "
      "or officer|date and signature by master|signature by master, authorized agent or "
      "officer|signed|signature of ship's agent|agent signature|firma|firma del "
      "capitán|sello|uso oficial|para uso oficial|assinatura|carimbo|uso "
      "oficial|签名|签字|盖章|imza|mühür|resmi kullanım|подпись|печать|для служебных "
      "отметок|signature du capitaine|cachet");
  return rows;
}

const std::vector<std::string>& genericLabels() {
  static const std::vector<std::string> rows = {
      "name",     "address",   "phone",   "telephone",   "tel",         "fax",           "email",
      "e mail",   "mobile",    "contact", "date",        "number",      "place",         "type",
      "total",    "remarks",   "country", "city",        "company",     "from",          "to",
      "issued",   "issued by", "expiry",  "expiry date", "valid until", "date of issue", "port",
      "quantity", "qty",
  };
  return rows;
}

const std::unordered_set<std::string>& directionWords() {
  static const std::unordered_set<std::string> set = {
      "arrival", "departure", "llegada", "salida", "приход", "отход", "arrival departure",
  };
  return set;
}

const std::unordered_set<std::string>& ocrSureKeys() {
  static const std::unordered_set<std::string> set = {
      "vessel.name",     "vessel.full_name", "vessel.prefix", "vessel.imo",
      "vessel.callsign", "vessel.flag",      "vessel.gt",     "vessel.nt",
      "vessel.dwt",      "vessel.loa",       "vessel.mmsi",   "vessel.port_reg",
      "vessel.type",     "vessel.email",     "master.name",   "vessel.gt_nt",
  };
  return set;
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& missParts() {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
      {"vessel.full_name", {"vessel.name"}},
      {"vessel.name_type", {"vessel.name", "vessel.type"}},
      {"vessel.gt_nt", {"vessel.gt", "vessel.nt"}},
      {"rob.draft_fa", {"rob.draft_fwd", "rob.draft_aft"}},
      {"rob.draft_max", {"rob.draft_fwd", "rob.draft_aft"}},
      {"voyage.particulars", {"voyage.last_port", "voyage.port"}},
      {"voyage.last_next", {"voyage.last_port", "voyage.next_port"}},
      {"cert.reg.full", {"vessel.port_reg"}},
      {"vessel.email_generic", {"vessel.email"}},
  };
  return rows;
}

const std::map<std::string, int>& missKindOrder() {
  static const std::map<std::string, int> m = {
      {"ask", 0}, {"table", 1}, {"source", 2}, {"voyage", 3}};
  return m;
}

}  // namespace brinmar::docs
