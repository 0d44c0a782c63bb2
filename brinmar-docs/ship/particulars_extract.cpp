// Particulars extraction: one document read by its extension into rows, its kind found, and
// its rows walked into candidate values (two-column tables, "label: value" and leader lines,
// labels over their values, composite labels, sections, the load-line table, the ISSC pass).

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "fill/keys.h"
#include "fill/norm.h"
#include "forms/docx.h"
#include "forms/xlsx.h"
#include "pdf/image2pdf.h"
#include "pdf/open.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "ship/identity.h"
#include "ship/particulars.h"

namespace brinmar::docs {
namespace {

// A scan's text layer holds fewer non-blank bytes than this.
constexpr size_t kMinTextBytes = 40;
constexpr size_t kKindBytes = 3000;

#define PART_RE(name, pattern)      \
  const Regex& name() {             \
    static const Regex re(pattern); \
    return re;                      \
  }

PART_RE(cellSplitRe, R"(\t+|\s{3,}|\s+\|\s+)")
PART_RE(leaderRe, R"(\s*(?:\.{3,}|_{3,}|…+)\s*)")
PART_RE(pairRe, R"(^([^:：]{2,80}?)\s*[:：]\s*(.*)$)")
PART_RE(timeRe, R"(^\d{1,2}:\d{2})")
PART_RE(
    seasonRe,
    R"((?i)^(summer|winter|tropical|tropical fresh|fresh|fresh water|lightship|light ship|ballast|normal ballast|летн|зимн|тропич))")
PART_RE(summerRe, R"((?i)^(summer|летн))")
PART_RE(numCellRe, R"(^\(?\d{1,2}(\.\d{1,2}){0,3}[.)]?$|^[a-z][.)]$)")
PART_RE(countCellRe, R"(^\d{1,2}$)")
PART_RE(unitCellRe,
        R"((?i)^(m|mm|ft|mt|t|tonnes|lt|kw|bhp|hp|ps|kn|knots|kts|m3|m³|cbm|bbls?)\.?$)")
PART_RE(inlineRe, R"(^([\pL][\pL\s'’/().&,-]{2,60}?)\s+([\d][\d\s,.]*\d?\s*\S{0,8})$)")
PART_RE(
    sectionRe,
    R"((?i)^(section|part|раздел)\b|^(ownership and operation|insurance|classification|dimensions|tonnages|loadline information)$)")
PART_RE(numLeadRe, R"(^\s*(?:\(?\d{1,2}(?:\.\d{1,2}){0,3}[.)]?|\(?[a-hA-H][.)])\s+)")
PART_RE(naRe, R"((?i)^(n/?a|nil|none|-+|—|–|tba|tbc|tbn|not applicable|нет данных|\?)$)")
PART_RE(pandiOCRRe, R"(\b[Pp]\s*&\s*[l1|]\b)")
PART_RE(prefixRe, R"(^(M/?V|M/?T|M\.V\.|M\.T\.|MS|SS|LPG/?C|LNG/?C)\s+\S)")
PART_RE(nameKindRe, R"(particular|q88|характеристик)")
PART_RE(letterRe, R"(\pL)")
PART_RE(digitRe, R"(\d)")

#undef PART_RE

const std::vector<std::pair<std::string_view, Regex>>& partKinds() {
  static const std::vector<std::pair<std::string_view, Regex>> t = [] {
    std::vector<std::pair<std::string_view, Regex>> v;
    auto add = [&](std::string_view kind, std::string_view re) { v.emplace_back(kind, Regex(re)); };
    add("particulars",
        R"((?i)ship'?s? particulars|vessel'?s? particulars|\bq88\b|questionnaire 88|vessel particulars questionnaire|ship particulars|vessel data|ship data|судовые характеристики|характеристики судна|основные характеристики|данные судна)");
    add("issc", R"((?i)international ship security certificate)");
    add("doc", R"((?i)document of compliance)");
    add("smc", R"((?i)safety management certificate)");
    add("tonnage", R"((?i)tonnage certificate|мерительное свидетельство)");
    add("loadline", R"((?i)load ?line certificate|свидетельство о грузовой марке)");
    add("registry",
        R"((?i)certificate of (british )?regist(r|ration)|registry certificate|registration certificate|свидетельство о (праве плавания|регистрации|праве собственности))");
    add("class",
        R"((?i)certificate of class|classification certificate|class certificate|классификационное свидетельство)");
    add("se", R"((?i)safety equipment certificate|record of equipment)");
    add("insurance",
        R"((?i)certificate of entry|civil liability|bunker oil pollution|protection and indemnity|p\s*&\s*i club)");
    add("cert", R"((?i)\bcertificate\b|\bсвидетельство\b)");
    return v;
  }();
  return t;
}

const std::map<std::string_view, std::set<std::string_view>>& partHints() {
  static const std::map<std::string_view, std::set<std::string_view>> t = {
      {"registry", {"vessel.name",     "vessel.imo",         "vessel.callsign", "vessel.flag",
                    "vessel.port_reg", "vessel.official_no", "vessel.type",     "vessel.gt",
                    "vessel.nt",       "vessel.loa",         "vessel.lbp",      "vessel.breadth",
                    "vessel.depth",    "vessel.year",        "vessel.builder",  "owner.name",
                    "owner.address",   "vessel.engine",      "vessel.power",    "vessel.mmsi"}},
      {"tonnage",
       {"vessel.name", "vessel.imo", "vessel.callsign", "vessel.port_reg", "vessel.gt", "vessel.nt",
        "vessel.loa", "vessel.lbp", "vessel.breadth", "vessel.depth", "vessel.year",
        "vessel.official_no"}},
      {"loadline",
       {"vessel.name", "vessel.imo", "vessel.callsign", "vessel.port_reg", "vessel.freeboard",
        "vessel.draft_summer", "vessel.lbp", "vessel.type"}},
      {"class",
       {"vessel.name", "vessel.imo", "vessel.callsign", "vessel.class", "vessel.class_no",
        "vessel.class_notation", "vessel.builder", "vessel.year", "vessel.gt", "vessel.dwt",
        "vessel.port_reg", "vessel.flag"}},
      {"issc",
       {"vessel.name", "vessel.imo", "vessel.callsign", "vessel.port_reg", "vessel.gt",
        "vessel.type", "ism.name", "ism.imo", "isps.issc_no", "isps.issc_issuer",
        "isps.issc_issued", "isps.issc_expiry"}},
      {"doc", {"ism.name", "ism.address", "ism.imo"}},
      {"smc",
       {"vessel.name", "vessel.imo", "vessel.callsign", "vessel.port_reg", "vessel.gt",
        "vessel.type", "vessel.flag", "ism.name", "ism.address", "ism.imo"}},
      {"se",
       {"vessel.name", "vessel.imo", "vessel.callsign", "vessel.port_reg", "vessel.gt",
        "vessel.lifeboats", "vessel.liferafts", "vessel.rescue_boat", "vessel.lsa_persons"}},
      {"cert",
       {"vessel.name", "vessel.imo", "vessel.callsign", "vessel.port_reg", "vessel.flag",
        "vessel.gt", "vessel.dwt", "vessel.type", "vessel.official_no"}},
      {"insurance",
       {"vessel.name", "vessel.imo", "vessel.callsign", "vessel.port_reg", "vessel.gt", "vessel.pi",
        "owner.name", "owner.address"}},
  };
  return t;
}

const std::vector<std::pair<std::string_view, Regex>>& llColRes() {
  static const std::vector<std::pair<std::string_view, Regex>> t = [] {
    std::vector<std::pair<std::string_view, Regex>> v;
    v.emplace_back("vessel.freeboard", Regex(R"((?i)freeboard|надводн)"));
    v.emplace_back("vessel.draft_summer", Regex(R"((?i)draft|draught|осадк)"));
    v.emplace_back("vessel.dwt", Regex(R"((?i)dead ?weight|dwt|дедвейт)"));
    v.emplace_back("vessel.displacement", Regex(R"((?i)displacement|водоизмещ)"));
    return v;
  }();
  return t;
}

const std::map<std::string, std::pair<std::string, std::string>>& compositeLabels() {
  static const std::map<std::string, std::pair<std::string, std::string>> t = [] {
    std::map<std::string, std::pair<std::string, std::string>> m;
    m[normKey("flag/port of registry")] = {"vessel.flag", "vessel.port_reg"};
    m[normKey("call sign/mmsi")] = {"vessel.callsign", "vessel.mmsi"};
    m[normKey("date delivered/builder (where built)")] = {"vessel.year", "vessel.builder"};
    m[normKey("vessel's name (imo number)")] = {"vessel.name", "vessel.imo"};
    return m;
  }();
  return t;
}

const std::set<std::string_view> kMultiKeys = {"vessel.cargo_tanks", "vessel.lifeboats",
                                               "vessel.liferafts", "vessel.aux_engines"};

bool hasLetter(std::string_view s) { return letterRe().search(s); }
bool hasDigit(std::string_view s) { return digitRe().search(s); }

double round2(double c) { return std::round(c * 100) / 100; }

size_t words(std::string_view s) {
  size_t n = 0;
  bool in = false;
  for (char c : s) {
    const bool blank = c == ' ' || c == '\t';
    if (!blank && !in) ++n;
    in = !blank;
  }
  return n;
}

struct XCellT : pCellT {
  bool strong = false;
  bool value = false;
};

// A text trimmed of blanks, ":", "：", ";" and "|" at both ends, then of white space.
std::string trimValue(std::string_view s) {
  auto cut = [](std::string_view v) {
    for (bool again = true; again;) {
      again = false;
      for (std::string_view t : {" ", ":", "：", ";", "|"}) {
        if (v.starts_with(t)) {
          v.remove_prefix(t.size());
          again = true;
        }
        if (v.ends_with(t)) {
          v.remove_suffix(t.size());
          again = true;
        }
      }
    }
    return v;
  };
  return std::string(trimSpace(cut(s)));
}

bool isHeading(const pRowT& r) {
  if (r.Cells.size() != 1) return false;
  const std::string_view t = trimSpace(r.Cells[0].T);
  if (t.find(':') != std::string_view::npos) return false;
  const std::string label = partLabel(t).first;
  if (label.empty() || runeCount(label) > 60 || hasDigit(label) || !hasLetter(label)) return false;
  if (toUpper(label) == label || r.Cells[0].Bold || sectionRe().search(label)) return true;
  return numLeadRe().search(t) && words(label) < 6 && label.find('.') == std::string::npos &&
         label.find(',') == std::string::npos;
}

std::vector<XCellT> expandCells(const std::vector<pCellT>& cells) {
  std::vector<XCellT> out;
  for (const pCellT& c : cells) {
    const std::vector<std::string_view> pieces = cellSplitRe().split(c.T);
    for (size_t p = 0; p < pieces.size(); ++p) {
      const std::string_view piece = trimSpace(pieces[p]);
      if (piece.empty()) continue;
      const double x = c.X + 0.5 * double(p);
      auto add = [&](std::string_view t, double at, bool strong, bool value) {
        XCellT x2;
        x2.T = std::string(trimSpace(t));
        x2.X = at;
        x2.Conf = c.Conf;
        x2.Bold = c.Bold;
        x2.strong = strong;
        x2.value = value;
        out.push_back(std::move(x2));
      };
      if (auto m = leaderRe().find(piece); m && hasLetter(piece.substr(0, m->pos()))) {
        add(piece.substr(0, m->pos()), x, true, false);
        const std::string_view rest = trimSpace(piece.substr(m->end()));
        if (!rest.empty()) add(rest, x + 0.5, false, true);
        continue;
      }
      if (auto m = pairRe().find(piece); m && hasLetter((*m)[1]) && !timeRe().search(piece)) {
        add((*m)[1], x, true, false);
        const std::string_view rest = trimSpace((*m)[2]);
        if (!rest.empty()) add(rest, x + 0.5, false, true);
        continue;
      }
      add(piece, x, false, false);
    }
  }
  return out;
}

struct LLCol {
  std::string key;
  double x = 0;
  std::string lab;
};

std::vector<LLCol> llHeader(const std::vector<XCellT>& cells) {
  std::vector<LLCol> cols;
  for (const XCellT& c : cells) {
    if (hasDigit(c.T)) continue;
    for (const auto& [key, re] : llColRes()) {
      if (re.search(c.T)) {
        cols.push_back({std::string(key), c.X, c.T});
        break;
      }
    }
  }
  if (cols.size() < 2) cols.clear();
  return cols;
}

std::optional<std::pair<std::string, std::string>> splitComposite(std::string_view text,
                                                                  std::string_view second) {
  const std::string_view t = trimSpace(text);
  if (t.empty()) return std::nullopt;
  if (second == "vessel.imo") {
    const size_t open = t.rfind('(');
    if (open == std::string_view::npos || open == 0) return std::nullopt;
    std::string_view b = t.substr(open + 1);
    while (!b.empty() && (b.back() == ')' || b.back() == ' ')) b.remove_suffix(1);
    return std::pair{std::string(trimSpace(t.substr(0, open))), std::string(trimSpace(b))};
  }
  const size_t slash = t.find('/', 1);
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view a = trimSpace(t.substr(0, slash)), b = trimSpace(t.substr(slash + 1));
  if (a.empty() || b.empty()) return std::nullopt;
  return std::pair{std::string(a), std::string(b)};
}

struct Ctx {
  std::string file, kind;
  bool ocr = false;
  KeyOK ok;
  std::string sect;
  std::vector<PartField> out;
  std::vector<LLCol> ll;
  std::map<std::string, std::pair<std::string, int>> gen;
  // The key, value and confidence of every candidate so far: a repeat of one would only be
  // dropped again by the dedupe, so a long document of repeated rows keeps one of each.
  std::set<std::tuple<std::string, std::string, double>> seen;

  void add(PartField&& f) {
    if (seen.emplace(f.Key, f.V, f.Conf).second) out.push_back(std::move(f));
  }

  void emit(const std::string& key, std::string_view label, std::string_view raw,
            std::string_view hint, double score, double cellConf, int page) {
    if (!keyDef(key) || !ok(key)) return;
    std::string v = trimValue(raw);
    if (v.empty() || naRe().search(v)) return;
    if (ocr) v = pandiOCRRe().replaceAll(v, "P&I");
    const PartValue pv = partValue(key, v, hint);
    if (pv.v.empty()) return;
    double c = std::min(score, pv.conf);
    if (ocr) c = (0.45 + 0.55 * cellConf / 100) * std::min(c, 0.9);
    if (kind == "other") c *= 0.95;
    c = round2(c);
    add({.Key = key,
         .Label = std::string(label),
         .V = pv.v,
         .Raw = v,
         .Unit = pv.unit,
         .Note = pv.note,
         .File = file,
         .Page = page,
         .Conf = c,
         .DocKind = kind});
    if (key == "vessel.name" && ok("vessel.prefix")) {
      const std::string up = toUpper(v);
      if (auto m = prefixRe().find(up)) {
        std::string p;
        for (char ch : (*m)[1])
          if (ch != '/' && ch != '.') p += ch;
        add({.Key = "vessel.prefix",
             .Label = std::string(label),
             .V = p,
             .Raw = v,
             .File = file,
             .Page = page,
             .Conf = round2(std::min(c, 0.9)),
             .DocKind = kind});
      }
    }
  }

  bool inlinePair(const XCellT& cell, int page) {
    const auto m = inlineRe().find(trimSpace(cell.T));
    if (!m) return false;
    const PartKey k = partMatch((*m)[1], sect, ok);
    if (k.key.empty() || !ok(k.key)) return false;
    const auto def = keyDef(k.key);
    if (!def || !(def->type == "num" || k.key == "vessel.imo" || k.key == "vessel.mmsi" ||
                  k.key == "vessel.year" || k.key == "vessel.official_no"))
      return false;
    const auto [label, unit] = partLabel((*m)[1]);
    const size_t before = out.size();
    emit(k.key, label, (*m)[2], unit, std::min(k.score, 0.92), cell.Conf, page);
    return out.size() > before;
  }

  void noteGeneric(std::string_view label, const std::vector<XCellT>& values, int page) {
    if (values.empty()) return;
    std::string n = normKey(label);
    if (n.empty()) return;
    gen.try_emplace(std::move(n), std::string(trimSpace(values[0].T)), page);
  }

  void extractRows(const std::vector<pRowT>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const pRowT& row = rows[i];
      if (isHeading(row)) {
        sect = partLabel(row.Cells[0].T).first;
        ll.clear();
        continue;
      }
      std::vector<XCellT> cells = expandCells(row.Cells);
      if (cells.empty()) continue;
      if (auto cols = llHeader(cells); !cols.empty()) {
        ll = std::move(cols);
        continue;
      }
      if (!ll.empty()) {
        if (cells.size() >= 2 && seasonRe().search(trimSpace(cells[0].T))) {
          if (summerRe().search(trimSpace(cells[0].T))) summerRow(cells, row.Page);
          continue;
        }
        ll.clear();
      }
      if (cells.size() >= 2 && !cells[0].strong &&
          numCellRe().search(toLower(trimSpace(cells[0].T))))
        cells.erase(cells.begin());
      const XCellT& lab = cells[0];
      const auto [label, hint] = partLabel(lab.T);
      const std::vector<XCellT> values(cells.begin() + 1, cells.end());
      if (auto it = compositeLabels().find(normKey(label));
          it != compositeLabels().end() && !values.empty()) {
        if (auto parts = splitComposite(values[0].T, it->second.second)) {
          emit(it->second.first, label, parts->first, "", 0.97, values[0].Conf, row.Page);
          emit(it->second.second, label, parts->second, "", 0.97, values[0].Conf, row.Page);
          continue;
        }
      }
      const PartKey k = partMatch(lab.T, sect, ok);
      if (k.key.empty()) {
        if (!values.empty() || !inlinePair(lab, row.Page)) noteGeneric(label, values, row.Page);
        continue;
      }
      if (values.empty()) {
        if (i + 1 < rows.size() && !isHeading(rows[i + 1]) && (lab.strong || !hasDigit(label))) {
          const std::vector<XCellT> next = expandCells(rows[i + 1].Cells);
          if (next.size() == 1 && !next[0].strong && next[0].T.find(':') == std::string::npos &&
              partMatch(next[0].T, sect, ok).key.empty()) {
            emit(k.key, label, next[0].T, hint, std::min(k.score, 0.9), next[0].Conf, row.Page);
            ++i;
          }
        }
        continue;
      }
      std::string value(trimSpace(values[0].T));
      double conf = values[0].Conf;
      if ((k.key == "vessel.engine" || k.key == "vessel.aux_engines") && values.size() >= 2 &&
          countCellRe().search(value)) {
        value += " x " + std::string(trimSpace(values[1].T));
        conf = std::min(conf, values[1].Conf);
      } else if (values.size() >= 2 && unitCellRe().search(trimSpace(values[1].T))) {
        value += " " + std::string(trimSpace(values[1].T));
        conf = std::min(conf, values[1].Conf);
      }
      emit(k.key, label, value, hint, k.score, conf, row.Page);
    }
  }

  void summerRow(const std::vector<XCellT>& cells, int page) {
    const size_t nvals = cells.size() - 1;
    for (size_t ci = 0; ci < ll.size(); ++ci) {
      const LLCol& col = ll[ci];
      const XCellT* cell = nullptr;
      if (nvals == ll.size()) {
        cell = &cells[ci + 1];
      } else {
        double best = 0;
        for (size_t j = 1; j < cells.size(); ++j) {
          const double d = std::fabs(cells[j].X - col.x);
          if (!cell || d < best) {
            cell = &cells[j];
            best = d;
          }
        }
      }
      if (cell && hasDigit(cell->T))
        emit(col.key, "Summer — " + col.lab, cell->T, "", 0.95, cell->Conf, page);
    }
  }

  void fromHint(std::string_view text) {
    if (kind != "issc") return;
    const std::string l = toLower(text);
    if (l.find("ship security") == std::string::npos && l.find("issc") == std::string::npos) return;
    static const std::vector<std::pair<std::string, std::vector<std::string>>> labels = {
        {"isps.issc_no",
         {"certificate number", "certificate no", "certificate no.", "number", "no"}},
        {"isps.issc_issuer",
         {"issued by", "issuing authority", "issued by the government of", "issued on behalf of"}},
        {"isps.issc_issued",
         {"date of issue", "issued on", "issued at", "date of issuance", "issued"}},
        {"isps.issc_expiry",
         {"valid until", "this certificate is valid until", "date of expiry", "expiry date",
          "expires", "expiry"}},
    };
    for (const auto& [key, labs] : labels) {
      if (!ok(key)) continue;
      if (std::ranges::any_of(out, [&](const PartField& f) { return f.Key == key; })) continue;
      for (const std::string& lab : labs) {
        const auto it = gen.find(normKey(lab));
        if (it == gen.end()) continue;
        const PartValue pv = partValue(key, it->second.first, "");
        if (pv.v.empty() || pv.conf <= 0) continue;
        out.push_back({.Key = key,
                       .Label = lab,
                       .V = pv.v,
                       .Raw = it->second.first,
                       .Note = "cert",
                       .File = file,
                       .Page = it->second.second,
                       .Conf = 0.9,
                       .DocKind = "issc"});
        break;
      }
    }
  }
};

std::vector<PartField> partDedupe(std::vector<PartField> in) {
  std::vector<std::string> order;
  std::map<std::string, std::vector<PartField>> by;
  for (PartField& f : in) {
    auto [it, made] = by.try_emplace(f.Key);
    if (made) order.push_back(f.Key);
    it->second.push_back(std::move(f));
  }
  std::vector<PartField> out;
  for (const std::string& key : order) {
    std::vector<PartField>& g = by[key];
    if (kMultiKeys.contains(key) && g.size() > 1) {
      PartField joined = g[0];
      for (size_t i = 1; i < g.size(); ++i) {
        const std::string lv = toLower(g[i].V);
        if (toLower(joined.V).find(lv) != std::string::npos || normKey(g[i].V) == normKey(joined.V))
          continue;
        joined.V += "; " + g[i].V;
        joined.Raw += "; " + g[i].Raw;
        joined.Conf = std::min(joined.Conf, g[i].Conf);
      }
      out.push_back(std::move(joined));
      continue;
    }
    std::stable_sort(g.begin(), g.end(),
                     [](const PartField& a, const PartField& b) { return a.Conf > b.Conf; });
    std::vector<const PartField*> kept = {&g[0]};
    for (size_t i = 1; i < g.size(); ++i) {
      if (g[i].Conf < g[0].Conf - 0.15 - 1e-9) continue;
      if (std::ranges::any_of(kept,
                              [&](const PartField* k) { return partSame(key, k->V, g[i].V); }))
        continue;
      kept.push_back(&g[i]);
    }
    for (const PartField* k : kept) out.push_back(*k);
  }
  return out;
}

std::string baseName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string extOf(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return asciiLower(name.substr(dot));
}

// The text with its invalid UTF-8 sequences left out.
std::string dropInvalid(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    const char32_t c = nextRune(s, i);
    if (c == 0xFFFD && s.substr(at, i - at) != "\xEF\xBF\xBD") continue;
    out.append(s.substr(at, i - at));
  }
  return out;
}

// At most n bytes, cut before a character that would not fit whole.
std::string_view firstBytes(std::string_view s, size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

size_t nonBlankBytes(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    if (!isUnicodeSpace(nextRune(s, i))) n += i - at;
  }
  return n;
}

std::string kindOfExt(std::string_view ext) {
  if (ext == ".pdf" || ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tif" ||
      ext == ".tiff")
    return "pdf";
  if (ext == ".csv" || ext == ".txt") return "text";
  if (ext == ".xlsx" || ext == ".xlsm") return "xlsx";
  if (ext == ".docx" || ext == ".docm") return "docx";
  if (ext == ".doc" || ext == ".xls" || ext == ".rtf") return "legacy";
  return "unknown";
}

}  // namespace

std::string partDocKind(std::string_view name, std::string_view text) {
  if (nameKindRe().search(toLower(name))) return "particulars";
  const std::string_view head = firstBytes(text, kKindBytes);
  for (const auto& [kind, re] : partKinds())
    if (re.search(head)) return std::string(kind);
  return "other";
}

std::pair<std::vector<PartField>, std::string> partFromRows(const std::vector<pRowT>& rows,
                                                            std::string_view file, bool ocr) {
  const std::string text = rowsText(rows);
  const std::string kind = partDocKind(file, text);
  KeyOK ok = partKeyOK;
  const auto& hints = partHints();
  if (auto it = hints.find(kind == "other" ? "cert" : kind); it != hints.end()) {
    const std::set<std::string_view>* allowed = &it->second;
    ok = [allowed](std::string_view key) { return allowed->contains(key) && partKeyOK(key); };
  }
  Ctx c{.file = std::string(file), .kind = kind, .ocr = ocr, .ok = std::move(ok)};
  c.extractRows(rows);
  c.fromHint(text);
  return {partDedupe(std::move(c.out)), kind};
}

PartRead partRefused(std::string_view name, std::string_view err) {
  PartRead r;
  r.file.Name = baseName(name);
  r.file.Kind = kindOfExt(extOf(name));
  r.file.Err = std::string(err);
  return r;
}

PartRead partExtract(std::string_view name, std::string_view data) {
  PartRead r;
  r.file.Name = baseName(name);
  const std::string ext = extOf(name);
  std::vector<pRowT> rows;
  if (ext == ".pdf") {
    r.file.Kind = "pdf";
    auto pdf = openPDF(data, r.file.Name);
    if (!pdf) {
      r.file.Err = "bad_file";
      return r;
    }
    r.file.Pages = int(pdf->pages.size());
    rows = partRowsPDF(*pdf);
    if (nonBlankBytes(rowsText(rows)) < kMinTextBytes) {
      r.file.Via = "scan";
      r.file.NeedOCR = true;
      r.file.scan = std::string(data);
      return r;
    }
  } else if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tif" || ext == ".tiff") {
    r.file.Kind = "pdf";
    auto pdf = imageToPDF(data);
    if (!pdf) {
      r.file.Err = "bad_file";
      return r;
    }
    r.file.Via = "scan";
    r.file.NeedOCR = true;
    r.file.Pages = 1;
    r.file.scan = std::move(*pdf);
    return r;
  } else if (ext == ".csv" || ext == ".txt") {
    r.file.Kind = "text";
    rows = partRowsText(dropInvalid(data));
  } else if (ext == ".xlsx" || ext == ".xlsm") {
    r.file.Kind = "xlsx";
    auto book = openXLSX(std::string(data));
    if (!book) {
      r.file.Err = "bad_file";
      return r;
    }
    rows = partRowsXLSX(**book);
  } else if (ext == ".docx" || ext == ".docm") {
    r.file.Kind = "docx";
    auto doc = openDOCX(std::string(data));
    if (!doc) {
      r.file.Err = "bad_file";
      return r;
    }
    rows = partRowsDOCX(**doc);
  } else if (ext == ".doc" || ext == ".xls" || ext == ".rtf") {
    r.file.Kind = "legacy";
    r.file.Err = "legacy";
    return r;
  } else {
    r.file.Kind = "unknown";
    r.file.Err = "unsupported";
    return r;
  }
  r.file.Via = "text";
  auto [cands, kind] = partFromRows(rows, r.file.Name, false);
  r.file.DocKind = kind;
  r.file.Fields = int(cands.size());
  r.cands = std::move(cands);
  return r;
}

}  // namespace brinmar::docs
