// The AI side of the folder intake and the index entries made from tables and texts.

#include <mutex>

#include "ai/certmatch.h"
#include "core/state.h"
#include "folders/folder_docx.h"
#include "folders/folder_extract.h"
#include "platform/text.h"
#include "reports/docdates.h"

namespace brinmar {

FolderAIFn folderAICall = [](std::string_view system, std::string_view user,
                             const std::vector<aiImage>& images, const std::optional<Json>& schema,
                             int maxTokens) {
  return aiCall(system, user, images, schema, maxTokens);
};

namespace {

constexpr size_t kAIChars = 9000;
constexpr int kAITokens = 900;

Json strProp() { return Json{{"type", "string"}}; }

const Json& certSchema() {
  static const Json s = {{"type", "object"},
                         {"properties",
                          {{"name", strProp()},
                           {"number", strProp()},
                           {"issuer", strProp()},
                           {"issued", strProp()},
                           {"expires", strProp()},
                           {"anniversary", strProp()},
                           {"permanent", {{"type", "boolean"}}}}},
                         {"required", {"name", "expires"}}};
  return s;
}

const Json& docSchema() {
  static const Json s = {
      {"type", "object"},
      {"properties", {{"number", strProp()}, {"issued", strProp()}, {"expiry", strProp()}}},
      {"required", {"expiry"}}};
  return s;
}

const Json& instrSchema() {
  static const Json s = {
      {"type", "object"},
      {"properties",
       {{"items",
         {{"type", "array"},
          {"items",
           {{"type", "object"}, {"properties", {{"what", strProp()}, {"due", strProp()}}}}}}}}},
      {"required", {"items"}}};
  return s;
}

constexpr std::string_view kCertPrompt =
    "This is a ship's statutory or class certificate. Extract: name (certificate title), number, "
    "issuer (authority or class society), issued, expires (date of expiry), anniversary "
    "(anniversary date if stated), permanent (true if it has no expiry).";
constexpr std::string_view kDocPrompt =
    "This is a seafarer's document. Extract: number, issued, expiry.";
constexpr std::string_view kInstrPrompt =
    "These are a port agent's instructions to the ship. List what the ship must send or prepare, "
    "with the deadline exactly as written (max 10 short items, English).";

std::unexpected<BErr> aiBad(std::string detail) {
  return std::unexpected(BErr{.code = "ai_bad", .detail = std::move(detail)});
}

Json lowerKeys(const Json& j) {
  if (j.is_object()) {
    Json out = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string k = toLower(it.key());
      if (!out.contains(k)) out[k] = lowerKeys(it.value());
    }
    return out;
  }
  if (j.is_array()) {
    Json out = Json::array();
    for (const Json& v : j) out.push_back(lowerKeys(v));
    return out;
  }
  return j;
}

// A string member as the JSON decoder takes it: absent or null leaves it empty, another type
// is an error.
bool strMember(const Json& o, const char* key, std::string& out) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool isoDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i = 0; i < 10; ++i)
    if (i != 4 && i != 7 && (s[i] < '0' || s[i] > '9')) return false;
  const int y = std::atoi(std::string(s.substr(0, 4)).c_str());
  const int m = std::atoi(std::string(s.substr(5, 2)).c_str());
  const int d = std::atoi(std::string(s.substr(8, 2)).c_str());
  if (m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= (m == 2 && leap ? 29 : kDays[m - 1]);
}

}  // namespace

Status folderAIGate(bool personal, std::string_view text, const ShipFolder& f) {
  if (!f.useAI) return std::unexpected(BErr{.code = "ai_off", .detail = "folder"});
  if (aiDemo()) return std::unexpected(BErr{.code = "ai_demo"});
  if (Status r = aiReady(); !r) return r;
  if (!personal && !looksPersonal(text)) return {};
  if (f.aiPersonal && !aiPrivateBlocked()) return {};
  return std::unexpected(BErr{.code = "ai_private"});
}

Result<std::string> folderAIAsk(std::string_view text, std::string_view prompt, const Json& schema,
                                bool personal, int* aiN, const ShipFolder& f) {
  if (!aiN || *aiN <= 0) return std::unexpected(BErr{.code = "ai_budget", .detail = "folder"});
  if (Status g = folderAIGate(personal, text, f); !g) return std::unexpected(g.error());
  --*aiN;
  const std::string_view body = firstRunes(text, kAIChars);
  std::string user = "<document>\n";
  user.append(body);
  user += "\n</document>\n\n";
  user.append(prompt);
  std::optional<Json> sch;
  sch.emplace(schema);
  auto r = folderAICall(kFolderAISystem, user, {}, sch, kAITokens);
  if (!r) {
    const std::string& c = r.error().code;
    if (c == "ai_net" || c == "ai_daily" || c == "ai_budget" || c == "ai_server" ||
        c == "ai_busyday")
      *aiN = 0;
    return std::unexpected(r.error());
  }
  return !r->data.empty() ? r->data : r->text;
}

Result<Json> aiJSON(std::string_view s) {
  s = trimSpace(s);
  const size_t open = s.find('{'), close = s.rfind('}');
  if (open != std::string_view::npos && close != std::string_view::npos && open < close)
    s = s.substr(open, close - open + 1);
  try {
    Json j = Json::parse(s);
    if (!j.is_object()) return aiBad("not a JSON object");
    return lowerKeys(j);
  } catch (const Json::exception& e) {
    return aiBad(e.what());
  }
}

std::string aiDate(std::string_view s) {
  s = trimSpace(s);
  return isoDate(s) ? std::string(s) : "";
}

Result<aiCertOut> folderAICert(std::string_view text, bool personal, int* aiN,
                               const ShipFolder& f) {
  auto ans = folderAIAsk(text, kCertPrompt, certSchema(), personal, aiN, f);
  if (!ans) return std::unexpected(ans.error());
  auto j = aiJSON(*ans);
  if (!j) return std::unexpected(j.error());
  aiCertOut o;
  bool ok = strMember(*j, "name", o.Name) && strMember(*j, "number", o.Number) &&
            strMember(*j, "issuer", o.Issuer) && strMember(*j, "issued", o.Issued) &&
            strMember(*j, "expires", o.Expires) && strMember(*j, "anniversary", o.Anniversary);
  if (auto p = j->find("permanent"); p != j->end() && !p->is_null()) {
    if (p->is_boolean())
      o.Permanent = p->get<bool>();
    else
      ok = false;
  }
  if (!ok) return aiBad("a value of the wrong type");
  o.Name = std::string(trimSpace(o.Name));
  o.Number = std::string(trimSpace(o.Number));
  o.Issuer = std::string(trimSpace(o.Issuer));
  o.Issued = aiDate(o.Issued);
  o.Expires = aiDate(o.Expires);
  o.Anniversary = aiDate(o.Anniversary);
  return o;
}

Result<aiDocOut> folderAICrewDoc(std::string_view text, bool personal, int* aiN,
                                 const ShipFolder& f) {
  auto ans = folderAIAsk(text, kDocPrompt, docSchema(), personal, aiN, f);
  if (!ans) return std::unexpected(ans.error());
  auto j = aiJSON(*ans);
  if (!j) return std::unexpected(j.error());
  aiDocOut o;
  if (!(strMember(*j, "number", o.Number) && strMember(*j, "issued", o.Issued) &&
        strMember(*j, "expiry", o.Expiry)))
    return aiBad("a value of the wrong type");
  o.Number = std::string(trimSpace(o.Number));
  o.Issued = aiDate(o.Issued);
  o.Expiry = aiDate(o.Expiry);
  return o;
}

Result<std::vector<std::string>> folderAIInstr(std::string_view text, bool personal, int* aiN,
                                               const ShipFolder& f) {
  auto ans = folderAIAsk(text, kInstrPrompt, instrSchema(), personal, aiN, f);
  if (!ans) return std::unexpected(ans.error());
  auto j = aiJSON(*ans);
  if (!j) return std::unexpected(j.error());
  std::vector<std::string> out;
  auto items = j->find("items");
  if (items == j->end() || items->is_null()) return out;
  if (!items->is_array()) return aiBad("a value of the wrong type");
  for (const Json& it : *items) {
    if (it.is_null()) continue;
    std::string what, due;
    if (!it.is_object() || !strMember(it, "what", what) || !strMember(it, "due", due))
      return aiBad("a value of the wrong type");
    if (out.size() == 10) continue;  // the rest is still checked, as the decoder does
    const std::string w(trimSpace(what)), d(trimSpace(due));
    if (w.empty()) continue;
    out.push_back(d.empty() ? w : w + " — " + d);
  }
  return out;
}

std::vector<std::string> crewNameKeys(const std::vector<CrewMember>& crew) {
  std::vector<std::string> keys;
  keys.reserve(crew.size());
  for (const CrewMember& m : crew) keys.push_back(nameSetKey(m.family, m.given));
  return keys;
}

int matchDocPerson(const FCrewDoc& d, const std::vector<CrewMember>& crew) {
  return matchDocPerson(d, crew, crewNameKeys(crew));
}

int matchDocPerson(const FCrewDoc& d, const std::vector<CrewMember>& crew,
                   const std::vector<std::string>& nameKeys) {
  if (!d.CrewID.empty())
    for (size_t i = 0; i < crew.size(); ++i)
      if (crew[i].id == d.CrewID) return int(i);
  const std::string key = !d.Family.empty() || !d.Given.empty() ? nameSetKey(d.Family, d.Given)
                                                                : nameSetKey(d.Person, "");
  // One member only: with two seafarers of one name the document belongs to neither.
  const auto only = [&](const auto& fits) {
    int found = -1;
    for (size_t i = 0; i < crew.size(); ++i) {
      if (!fits(i)) continue;
      if (found >= 0) return -2;
      found = int(i);
    }
    return found;
  };
  if (!key.empty()) {
    const int i = only([&](size_t j) { return nameKeys[j] == key; });
    if (i != -1) return std::max(i, -1);
  }
  CrewMember probe{.family = d.Family, .given = d.Given, .rank = d.Rank, .dob = d.DOB};
  if (probe.family.empty() && probe.given.empty()) probe.family = d.Person;
  return std::max(only([&](size_t j) { return samePerson(probe, crew[j]); }), -1);
}

bool filledParticulars(std::string_view name, const std::vector<std::vector<std::string>>& rows) {
  if (!sfPartName.search(name)) return false;
  int filled = 0;
  for (const auto& row : rows) {
    int n = 0;
    for (const std::string& c : row) n += !trimSpace(c).empty();
    filled += n >= 2;
  }
  return filled >= 10 && docxEmptyAnswers(rows) < filled;
}

bool tableEntry(FEntry& e, std::string_view name, const std::vector<std::vector<std::string>>& rows,
                std::string_view sys, const std::vector<CrewMember>& crew) {
  const TableRead tr = tableFromRows(name, rows);
  if (!tr.ok) return false;
  const srcTable& t = tr.t;
  const std::string kind = srcGuessKind(t.headers, sys);
  if (kind == "other") return false;
  const std::vector<SrcCol> cols = srcMatchCols(kind, sys, t.headers);
  const DateOrder dord = srcDateOrder(kind, cols, t.rows, "");
  e.kind = kind;
  e.via = "table";
  e.status = "pending";
  if (!dord.warn.empty()) e.note = "dates_" + dord.warn;
  e.bad = badTableDates(kind, cols, t.rows, dord.order);
  e.table = FTable{.kind = kind,
                   .headers = t.headers,
                   .rows = int(t.rows.size()),
                   .order = dord.order,
                   .warn = dord.warn};
  const auto iso = [](std::string& v) {
    if (!isoDate(v)) v.clear();
  };
  if (kind == "crew") {
    e.crew = crewFromCols(cols, t.rows, dord.order);
    for (CrewMember& m : e.crew) iso(m.dob), iso(m.docExp), iso(m.sbExp), iso(m.cocExp);
    e.personal = true;
    if (e.crew.empty()) e.status = "info", e.note = "crew_empty";
    e.title = std::to_string(e.crew.size());
  } else if (kind == "certs") {
    e.certs = Json::array();
    const std::vector<Cert> certs = certsFromCols(cols, t.rows, dord.order);
    for (const Cert& c : certs) {
      FCert fc{.Name = c.name, .Number = c.number, .Issuer = c.issuer, .Survey = c.survey};
      if (isoDate(c.issued)) fc.Issued = c.issued;
      if (isoDate(c.expires)) fc.Expires = c.expires;
      fc.Permanent = c.permanent;
      if (!c.expRaw.empty()) fc.Bad.push_back(c.expRaw);
      if (!c.issued.empty() && !isoDate(c.issued)) fc.Bad.push_back(c.issued);
      if (const std::vector<fDate> ds = findDates(c.survey, "");
          ds.size() == 1 && !ds[0].Bad && !ds[0].ISO.empty())
        fc.Anniv = ds[0].ISO;
      e.certs.push_back(fc);
    }
    if (certs.empty()) e.status = "info", e.note = "certs_empty";
    e.title = std::to_string(certs.size());
  } else if (kind == "crewdocs") {
    e.docs = Json::array();
    std::vector<FCrewDoc> docs = crewDocsFromCols(cols, t.rows, dord.order);
    const std::vector<std::string> keys = crewNameKeys(crew);
    for (FCrewDoc& d : docs) {
      if (const int i = matchDocPerson(d, crew, keys); i >= 0) d.CrewID = crew[size_t(i)].id;
      e.docs.push_back(d);
    }
    e.personal = true;
    e.title = std::to_string(docs.size());
  } else {
    e.title = std::to_string(t.rows.size());
  }
  return true;
}

FEntry& textEntry(App& a, FEntry& e, std::string_view name, std::string_view text, int blanks,
                  int* aiN, const ShipFolder& f, const std::vector<CrewMember>& crew) {
  const FileClass fc = fileClass(text, blanks, crew);
  e.kind = fc.kind;
  e.personal = fc.personal;
  e.via = "text";
  if (fc.kind == "cert") {
    FCert c = extractCert(text, name);
    if (c.Expires.empty() && !c.Permanent) {
      auto r = folderAICert(text, fc.personal, aiN, f);
      if (!r && r.error().code == "ai_private") {
        e.note = "ai_private";
      } else if (r) {
        const auto fill = [](std::string& into, const std::string& v) {
          if (into.empty()) into = v;
        };
        fill(c.Expires, r->Expires);
        fill(c.Number, r->Number);
        fill(c.Issued, r->Issued);
        fill(c.Issuer, r->Issuer);
        fill(c.Anniv, r->Anniversary);
        c.Permanent = c.Permanent || r->Permanent;
        if (certTitleOf(c.Name).empty() && !r->Name.empty()) c.Name = r->Name;
        e.via = "ai";
      }
    }
    e.certs = Json::array({c});
    e.title = c.Name;
    e.status = "pending";
    if (c.Expires.empty() && !c.Permanent) {
      e.status = "needs";
      if (e.note.empty()) e.note = "no_expiry";
    }
  } else if (fc.kind == "crewdoc") {
    FCrewDoc d = extractCrewDoc(text, crew);
    e.personal = true;
    if (d.Expiry.empty()) {
      auto r = folderAICrewDoc(text, true, aiN, f);
      if (!r && r.error().code == "ai_private") {
        e.note = "ai_private";
      } else if (r) {
        if (d.Number.empty()) d.Number = r->Number;
        if (d.Issued.empty()) d.Issued = r->Issued;
        if (d.Expiry.empty()) d.Expiry = r->Expiry;
        e.via = "ai";
      }
    }
    e.docs = Json::array({d});
    e.title = std::string(trimSpace(d.Person + " " + d.Title));
    e.status = "pending";
    if (d.Expiry.empty()) {
      e.status = "needs";
      if (e.note.empty()) e.note = "no_expiry";
    }
  } else if (fc.kind == "form") {
    e.title = std::string(name);
    e.status = f.forms ? "pending" : "info";
  } else if (fc.kind == "crewlist") {
    e.status = "info";
    e.note = "crewlist_pdf";
  } else if (fc.kind == "particulars") {
    e.facts = extractParticulars(text);
    e.status = "info";
  } else if (fc.kind == "instructions") {
    {
      std::lock_guard lock(a.mu);
      e.asked = Json(certMatch(a, text));
    }
    e.status = "info";
    if (auto r = folderAIInstr(text, fc.personal, aiN, f)) {
      e.aiNote = *r;
      e.via = "ai";
    }
  } else {
    e.status = "info";
  }
  return e;
}

}  // namespace brinmar
