// The table machinery of web sources and ship folders: tables from rows, the column
// mapping and kind guess, the order of dates, crew and certificate rows, and identity keys.

#include <algorithm>
#include <map>
#include <set>

#include "core/words.h"
#include "platform/text.h"
#include "sources/sources.h"

namespace brinmar {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct KindDefs {
  std::string kind;
  std::vector<srcField> defs;
};

const std::vector<KindDefs>& srcDefs() {
  static const std::vector<KindDefs> t = {
      {"crewdocs",
       {{"person",
         {"seafarer", "seafarer name", "crew name", "crew member", "name", "full name", "employee",
          "employee name", "фио", "моряк", "член экипажа"}},
        {"rank", {"rank", "rank or rating", "position", "designation", "должность"}},
        {"expiry",
         {"expiry date", "expiry", "date of expiry", "valid until", "valid till", "valid upto",
          "expires", "expiration date", "действителен до", "срок действия", "годен до"}},
        {"issued", {"issue date", "date of issue", "issued", "issued on", "дата выдачи"}},
        {"place",
         {"place of issue", "issued at", "issued by", "issuing authority", "issuing country",
          "кем выдан", "место выдачи"}},
        {"number",
         {"document no", "doc no", "document number", "certificate no", "cert no", "number", "no",
          "номер"}},
        {"doc",
         {"document", "document type", "document name", "doc type", "certificate",
          "certificate name", "type", "документ", "тип документа"}}}},
      {"certs",
       {{"survey",
         {"annual survey", "survey window", "annual window", "window", "next survey", "survey due",
          "endorsement", "range", "ежегодное освидетельствование", "окно освидетельствования"}},
        {"expires",
         {"expiry date", "expiry", "valid until", "valid till", "valid upto", "expires",
          "expiration", "date of expiry", "действителен до", "действует до", "срок действия"}},
        {"issued", {"issue date", "date of issue", "issued", "issued on", "дата выдачи"}},
        {"issuer", {"issued by", "issuing authority", "authority", "issuer", "кем выдан"}},
        {"number",
         {"certificate no", "cert no", "certificate number", "cert number", "number", "no",
          "номер"}},
        {"name",
         {"certificate", "certificate name", "certificate title", "name", "description",
          "cert name", "title", "наименование", "название", "сертификат"}}}},
      {"pms",
       {{"code",
         {"job code", "job no", "wo no", "work order no", "work order number", "code", "job id",
          "код работы"}},
        {"component",
         {"component", "component name", "equipment", "equipment name", "machinery", "system",
          "механизм", "оборудование", "компонент"}},
        {"interval",
         {"interval", "frequency", "period", "periodicity", "периодичность", "интервал"}},
        {"last",
         {"last done", "last done date", "done date", "last performed", "completed on",
          "last completed", "выполнено"}},
        {"due",
         {"due date", "next due", "next due date", "due", "due on", "planned date", "window end",
          "срок", "дата следующей"}},
        {"status", {"status", "job status", "state", "статус", "состояние"}},
        {"resp", {"responsible", "responsible rank", "assigned to", "rank", "ответственный"}},
        {"job",
         {"job", "job title", "job name", "job description", "task", "work order",
          "work order title", "description", "title", "работа", "наименование работы"}}}},
      {"reqs",
       {{"number",
         {"requisition no", "req no", "requisition number", "order no", "number", "no", "номер",
          "номер заявки"}},
        {"due",
         {"required by", "required date", "delivery date", "need by", "date required", "нужно к",
          "срок поставки"}},
        {"status", {"status", "state", "статус"}},
        {"date",
         {"date", "requisition date", "created", "created on", "req date", "дата", "дата заявки"}},
        {"port", {"port", "delivery port", "порт", "порт поставки"}},
        {"dept", {"department", "dept", "отдел"}},
        {"title",
         {"title", "description", "requisition title", "subject", "name", "наименование",
          "описание"}}}},
      {"defects",
       {{"number", {"defect no", "defect number", "ref no", "number", "no", "номер"}},
        {"due",
         {"target date", "due date", "due", "rectify by", "deadline", "срок устранения", "срок"}},
        {"status", {"status", "state", "статус"}},
        {"date",
         {"date", "reported", "reported on", "report date", "date reported", "created", "дата",
          "дата обнаружения"}},
        {"component", {"component", "equipment", "механизм", "оборудование"}},
        {"title",
         {"title", "defect", "description", "defect description", "subject", "name", "описание",
          "дефект", "неисправность"}}}},
      {"other",
       {{"due",
         {"due date", "expiry date", "next due", "due", "expiry", "valid until", "deadline", "срок",
          "действителен до"}},
        {"status", {"status", "статус"}},
        {"date", {"date", "дата"}},
        {"name", {"name", "title", "description", "наименование", "название"}}}},
  };
  return t;
}

// system → kind → field → extra header names.
using SysHeads =
    std::map<std::string, std::map<std::string, std::map<std::string, std::vector<std::string>>>>;
const SysHeads& srcSysHeads() {
  static const SysHeads t = {
      {"pal",
       {{"crew", {{"given", {"seafarer name", "crew name", "employee name"}}}},
        {"crewdocs",
         {{"doc", {"document name", "certificate type"}}, {"expiry", {"expiry dt", "exp date"}}}},
        {"certs",
         {{"name", {"vessel certificate", "certificate type"}},
          {"expires", {"expiry dt", "exp date"}}}},
        {"pms",
         {{"job", {"job title", "job description"}},
          {"due", {"next due date", "due on"}},
          {"interval", {"frequency"}}}},
        {"reqs", {{"number", {"requisition no", "req code"}}, {"title", {"requisition title"}}}}}},
      {"amos",
       {{"pms",
         {{"code", {"wo no", "work order no"}},
          {"job", {"work order", "wo title", "job title"}},
          {"due", {"due date", "next due"}}}},
        {"reqs", {{"number", {"form no", "requisition no"}}}},
        {"defects", {{"title", {"work request", "defect report"}}}}}},
      {"shipnet",
       {{"pms", {{"job", {"job", "job description"}}, {"due", {"next due", "due date"}}}},
        {"reqs", {{"number", {"requisition no", "req no"}}}}}},
      {"bass",
       {{"pms", {{"job", {"job title", "job"}}, {"due", {"due date", "next due"}}}},
        {"reqs", {{"number", {"requisition no"}}}}}},
      {"helm", {{"pms", {{"job", {"task", "work order"}}, {"due", {"due date"}}}}}},
      {"sertica",
       {{"pms", {{"job", {"job", "maintenance job"}}, {"due", {"due date", "next due"}}}}}},
  };
  return t;
}

bool blankCell(const std::string& s) { return trimSpace(s).empty(); }

int nonBlank(const std::vector<std::string>& row) {
  return int(
      std::count_if(row.begin(), row.end(), [](const std::string& c) { return !blankCell(c); }));
}

// The occurrence keys of a header list: normHead, "#", the count of earlier equal ones.
std::vector<std::string> occurrenceKeys(const std::vector<std::string>& heads) {
  std::map<std::string, int> seen;
  std::vector<std::string> out;
  for (const std::string& h : heads) {
    const std::string n = normHead(h);
    out.push_back(n + "#" + std::to_string(seen[n]++));
  }
  return out;
}

std::vector<std::string> sigParts(std::string_view s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  size_t at = 0;
  while (true) {
    const size_t bar = s.find('|', at);
    out.emplace_back(s.substr(at, bar == std::string_view::npos ? bar : bar - at));
    if (bar == std::string_view::npos) break;
    at = bar + 1;
  }
  return out;
}

}  // namespace

const std::vector<SrcKind>& srcKinds() {
  static const std::vector<SrcKind> t = {
      {"crew", "Crew list", "Судовая роль"},
      {"crewdocs", "Crew documents", "Документы экипажа"},
      {"certs", "Ship certificates", "Судовые сертификаты"},
      {"pms", "PMS jobs", "Работы ППО"},
      {"reqs", "Requisitions", "Заявки"},
      {"defects", "Defects", "Дефекты"},
      {"other", "Other", "Другое"},
  };
  return t;
}

bool isSrcKind(std::string_view kind) {
  return std::any_of(srcKinds().begin(), srcKinds().end(),
                     [&](const SrcKind& k) { return k.kind == kind; });
}

std::string srcSig(const std::vector<std::string>& headers) {
  std::vector<std::string> parts;
  for (const std::string& h : headers) {
    const std::string w = toLower(joined(wsWords(h), " "));
    if (!w.empty()) parts.push_back(w);
  }
  return joined(parts, "|");
}

std::string capCell(std::string_view s) {
  if (s.size() <= 2000) return std::string(s);
  size_t n = 2000;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  std::string out(s.substr(0, n));
  if (!validUTF8(out)) out = fixUTF8(out);
  return out + "…";
}

void capTable(srcTable& t) {
  if (t.headers.size() > 200) t.headers.resize(200);
  for (std::string& h : t.headers) h = capCell(h);
  if (t.rows.size() > 5000) {
    t.rows.resize(5000);
    t.truncated = true;
  }
  const size_t width = t.headers.size();
  for (auto& row : t.rows) {
    row.resize(std::min(row.size(), width));
    for (std::string& c : row) c = capCell(c);
    row.resize(width);
  }
}

double sigJaccard(std::string_view a, std::string_view b) {
  const std::vector<std::string> pa = sigParts(a), pb = sigParts(b);
  const std::set<std::string> sa(pa.begin(), pa.end()), sb(pb.begin(), pb.end());
  if (sa.empty() || sb.empty()) return 0;
  size_t both = 0;
  for (const std::string& x : sa) both += sb.contains(x);
  return double(both) / double(sa.size() + sb.size() - both);
}

double sigScore(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return 0;
  if (a == b) return 100;
  const double j = sigJaccard(a, b);
  const std::vector<std::string> pa = sigParts(a), pb = sigParts(b);
  const std::set<std::string> sb(pb.begin(), pb.end());
  size_t hits = 0;
  for (const std::string& x : pa) hits += sb.contains(x);
  const double smaller = double(std::min(sb.size(), pa.size()));
  if (hits >= 3 && double(hits) >= 0.9 * smaller && 80 * j < 70) return 70;
  return 80 * j;
}

TableRead tableFromRows(std::string_view name, const Rows& rows) {
  TableRead r;
  r.t.page = std::string(name);
  r.t.kind = "file";
  size_t head = rows.size();
  for (size_t i = 0; i < rows.size() && i < 15; ++i)
    if (nonBlank(rows[i]) >= 2) {
      head = i;
      break;
    }
  if (head == rows.size()) return r;
  const std::vector<std::string>& h = rows[head];
  for (size_t i = 0; i < h.size() && i < 200; ++i) r.t.headers.push_back(capCell(h[i]));
  const size_t width = r.t.headers.size();
  for (size_t i = head + 1; i < rows.size(); ++i) {
    if (nonBlank(rows[i]) == 0) continue;
    if (r.t.rows.size() == 5000) {
      r.t.truncated = true;
      break;
    }
    std::vector<std::string> row(width);
    for (size_t c = 0; c < width && c < rows[i].size(); ++c) row[c] = capCell(rows[i][c]);
    r.t.rows.push_back(std::move(row));
  }
  r.t.sig = srcSig(r.t.headers);
  r.ok = !r.t.rows.empty();
  return r;
}

std::vector<srcField> srcFields(std::string_view kind, std::string_view sys) {
  std::vector<srcField> out;
  if (kind == "crew") {
    for (const CrewCol& c : crewCols()) out.push_back({c.key, c.heads});
    for (srcField& f : out)
      if (f.key == "given")
        for (const char* h : {"crew name", "seafarer name", "seafarer", "full name",
                              "employee name", "name of seafarer", "фио"})
          f.head.emplace_back(h);
  } else {
    for (const KindDefs& k : srcDefs())
      if (k.kind == kind) out = k.defs;
  }
  const SysHeads& sh = srcSysHeads();
  if (auto s = sh.find(std::string(sys)); s != sh.end())
    if (auto k = s->second.find(std::string(kind)); k != s->second.end())
      for (srcField& f : out)
        if (auto e = k->second.find(f.key); e != k->second.end())
          f.head.insert(f.head.end(), e->second.begin(), e->second.end());
  return out;
}

std::vector<SrcCol> srcMatchCols(std::string_view kind, std::string_view sys,
                                 const std::vector<std::string>& headers) {
  const std::vector<std::string> keys = srcMatch(headers, srcFields(kind, sys));
  std::vector<SrcCol> out;
  for (size_t i = 0; i < headers.size(); ++i) out.push_back({headers[i], keys[i]});
  return out;
}

std::vector<SrcCol> colsFor(const Json& saved, const std::vector<std::string>& headers,
                            std::string_view kind, std::string_view sys) {
  std::vector<std::string> savedHeads, savedFields;
  if (saved.is_array())
    for (const Json& c : saved) {
      if (!c.is_object()) continue;
      SrcCol col;
      try {
        from_json(c, col);
      } catch (const Json::exception&) {
        continue;  // a column of another shape carries nothing over
      }
      savedHeads.push_back(col.head);
      savedFields.push_back(col.field);
    }
  std::map<std::string, std::string> byKey;
  const std::vector<std::string> sk = occurrenceKeys(savedHeads);
  for (size_t i = 0; i < sk.size(); ++i) byKey.emplace(sk[i], savedFields[i]);
  std::set<std::string> valid = {""};
  for (const srcField& f : srcFields(kind, "")) valid.insert(f.key);
  const std::vector<SrcCol> autoCols = srcMatchCols(kind, sys, headers);
  const std::vector<std::string> hk = occurrenceKeys(headers);
  std::vector<SrcCol> out;
  std::vector<bool> settled(headers.size(), false);
  std::set<std::string> taken;
  for (size_t i = 0; i < headers.size(); ++i) {
    out.push_back({headers[i], ""});
    auto it = byKey.find(hk[i]);
    if (it == byKey.end() || !valid.contains(it->second)) continue;
    settled[i] = true;
    if (!it->second.empty() && taken.insert(it->second).second) out[i].field = it->second;
  }
  for (size_t i = 0; i < headers.size(); ++i) {
    if (settled[i]) continue;
    const std::string& f = autoCols[i].field;
    if (!f.empty() && taken.insert(f).second) out[i].field = f;
  }
  return out;
}

std::string srcGuessKind(const std::vector<std::string>& headers, std::string_view sys) {
  std::string best;
  int bestScore = -1;
  for (const char* kind : {"crew", "crewdocs", "certs", "pms", "reqs", "defects"}) {
    const std::vector<std::string> keys = srcMatch(headers, srcFields(kind, sys));
    int score = 0;
    bool person = false;
    for (const std::string& k : keys) {
      if (!k.empty()) ++score;
      if (k == "person") person = true;
    }
    if (std::string_view(kind) == "crewdocs" && !person) --score;
    if (score > bestScore) best = kind, bestScore = score;
  }
  return bestScore < 3 ? "other" : best;
}

const std::vector<std::string>& srcDateFields(std::string_view kind) {
  static const std::map<std::string, std::vector<std::string>, std::less<>> t = {
      {"crew", {"dob", "docExp", "sbExp", "cocExp"}},
      {"certs", {"issued", "expires"}},
      {"crewdocs", {"expiry", "issued"}},
      {"pms", {"due", "last"}},
      {"reqs", {"due", "date"}},
      {"defects", {"due", "date"}},
      {"other", {"due", "date"}},
  };
  static const std::vector<std::string> none;
  auto it = t.find(kind);
  return it != t.end() ? it->second : none;
}

DateOrder srcDateOrder(std::string_view kind, const std::vector<SrcCol>& cols, const Rows& rows,
                       std::string_view chosen) {
  int dmy = 0, mdy = 0, ambig = 0;
  for (const std::string& f : srcDateFields(kind)) {
    size_t col = cols.size();
    for (size_t i = 0; i < cols.size() && col == cols.size(); ++i)
      if (cols[i].field == f) col = i;
    if (col == cols.size()) continue;
    for (const auto& row : rows) {
      if (col >= row.size()) continue;
      switch (dateVote(row[col])) {
        case 'd':
          ++dmy;
          break;
        case 'm':
          ++mdy;
          break;
        case 'a':
          ++ambig;
          break;
        default:
          break;
      }
    }
  }
  const std::string evidence = dmy && mdy ? "mixed" : dmy ? "dmy" : mdy ? "mdy" : "";
  DateOrder r{.ambig = ambig};
  if (chosen == "dmy" || chosen == "mdy") {
    r.order = std::string(chosen);
    if (evidence == "mixed")
      r.warn = "mixed";
    else if (!evidence.empty() && evidence != chosen)
      r.warn = "conflict";
  } else if (evidence == "mixed") {
    r.order = "dmy", r.warn = "mixed";
  } else if (!evidence.empty()) {
    r.order = evidence;
  } else if (ambig > 0) {
    r.order = "dmy", r.warn = "ambiguous";
  }
  return r;
}

std::string colCell(const std::vector<SrcCol>& cols, const std::vector<std::string>& row,
                    std::string_view field) {
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].field == field) return i < row.size() ? std::string(trimSpace(row[i])) : "";
  return "";
}

std::vector<CrewMember> crewFromCols(const std::vector<SrcCol>& cols, const Rows& rows,
                                     std::string_view order) {
  bool surnameFirst = false, hasFamily = false;
  for (const SrcCol& c : cols) {
    if (c.field == "given" && asciiLower(trimSpace(c.head)) == "surname name") surnameFirst = true;
    if (c.field == "family") hasFamily = true;
  }
  std::vector<CrewMember> out;
  for (const auto& row : rows) {
    const auto cell = [&](std::string_view f) { return colCell(cols, row, f); };
    CrewMember m{.family = cell("family"),
                 .given = cell("given"),
                 .rank = cell("rank"),
                 .nationality = cell("nationality"),
                 .dob = normDateOrd(cell("dob"), order),
                 .pob = cell("pob"),
                 .docType = cell("docType"),
                 .docNo = cell("docNo"),
                 .docState = cell("docState"),
                 .docExp = normDateOrd(cell("docExp"), order),
                 .seamanBook = cell("seamanBook"),
                 .sbExp = normDateOrd(cell("sbExp"), order),
                 .coc = cell("coc"),
                 .cocExp = normDateOrd(cell("cocExp"), order)};
    if (!hasFamily) {
      const std::vector<std::string> w = wsWords(m.given);
      if (w.size() >= 2) {
        const bool firstCaps = toUpper(w.front()) == w.front() && toUpper(w.back()) != w.back();
        if (surnameFirst || firstCaps) {
          m.family = w.front();
          m.given = joined(std::vector<std::string>(w.begin() + 1, w.end()), " ");
        } else {
          m.family = w.back();
          m.given = joined(std::vector<std::string>(w.begin(), w.end() - 1), " ");
        }
      }
    }
    if (m.family.empty() && m.given.empty()) continue;
    if (m.docType.empty() && !m.docNo.empty()) m.docType = "Passport";
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<Cert> certsFromCols(const std::vector<SrcCol>& cols, const Rows& rows,
                                std::string_view order) {
  std::vector<Cert> out;
  for (const auto& row : rows) {
    const auto cell = [&](std::string_view f) { return colCell(cols, row, f); };
    Cert c{.name = cell("name"),
           .number = cell("number"),
           .issuer = cell("issuer"),
           .issued = normDateOrd(cell("issued"), order),
           .survey = cell("survey")};
    if (c.name.empty()) continue;
    applyExpiry(c, cell("expires"), order);
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace brinmar
