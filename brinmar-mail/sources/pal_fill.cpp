#include "sources/pal_fill.h"

#include <fmt/format.h>

#include <cmath>
#include <mutex>

#include "core/numbers.h"
#include "core/routes.h"
#include "core/state.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "nav/navsrc.h"
#include "platform/log.h"
#include "platform/text.h"
#include "reports/report.h"
#include "sources/server_sources.h"
#include "voyage/autofill.h"

namespace brinmar {

void to_json(Json& j, const PALFillResult& r) {
  j = Json::object();
  j["ok"] = r.ok;
  if (!r.need.empty()) j["need"] = r.need;
  if (!r.logType.empty()) j["logType"] = r.logType;
  if (!r.when.empty()) j["when"] = r.when;
  j["filled"] = r.filled;
  j["kept"] = r.kept;
  j["missing"] = r.missing;
  j["values"] = r.values.is_object() ? r.values : Json::object();
  if (!r.notes.empty()) j["notes"] = r.notes;
}

namespace {

using namespace std::chrono_literals;

// Reads which log and time the daily-log page shows. Never throws.
constexpr std::string_view kReadScript = R"JS((function () {
  try {
    if (typeof window.jQuery !== 'function' || !document.querySelector('#DistanceValues_grid'))
      return JSON.stringify({ok: false, why: 'page'});
    const grid = window.jQuery('#DistanceValues_grid').data('kendoGrid');
    const ds = grid && grid.dataSource;
    const rows = ds && typeof ds.data === 'function' ? ds.data() : null;
    if (!rows || !rows.length) return JSON.stringify({ok: false, why: 'type'});
    const un = (v) => (typeof v === 'function' ? v() : v);
    let vm = null;
    const ko = typeof window.require === 'function' && window.require.defined && window.require.defined('knockout')
      ? window.require('knockout') : window.ko;
    if (ko && typeof ko.contextFor === 'function') {
      for (const el of document.querySelectorAll('[data-bind]')) {
        const c = ko.contextFor(el);
        if (!c) continue;
        for (const cand of [c.$data, c.$root].concat(c.$parents || [])) {
          if (cand && un(cand.headerData)) { vm = cand; break; }
        }
        if (vm) break;
      }
    }
    const h = vm ? un(vm.headerData) || {} : {};
    const txt = (v) => (v === undefined || v === null ? '' : String(un(v)));
    return JSON.stringify({ok: true, logType: txt(h.logtypecode), dateUTC: txt(h.dateUTC),
      logId: txt(vm ? (vm.logId !== undefined ? vm.logId : vm.LogId) : '')});
  } catch (e) {
    return JSON.stringify({ok: false, why: 'error', err: String(e && e.message || e)});
  }
})())JS";

// Writes the grids (its argument, a JSON value) into the empty editable rows of the page.
constexpr std::string_view kFillScript = R"JS(function (grids) {
  try {
    const out = {ok: true, filled: [], kept: [], missing: []};
    for (const id of Object.keys(grids)) {
      const keys = Object.keys(grids[id]);
      const grid = window.jQuery ? window.jQuery(id).data('kendoGrid') : null;
      const ds = grid && grid.dataSource;
      if (!ds || typeof ds.data !== 'function') { out.missing.push(...keys); continue; }
      const rows = ds.data();
      for (const key of keys) {
        let row = null;
        for (let i = 0; i < rows.length && !row; i++) {
          const r = rows[i];
          if (r && (r.symbol === key || r.variable === key || r.name === key)) row = r;
        }
        if (!row) { out.missing.push(key); continue; }
        if (row.isEnable === false || row.isEnable === 'N') { out.kept.push(key); continue; }
        const cur = row.paramValue;
        if (cur !== undefined && cur !== null && String(cur).trim() !== '') { out.kept.push(key); continue; }
        const v = grids[id][key];
        if (typeof row.set === 'function') {
          row.set('paramValue', v);
          if ('value' in row) row.set('value', v);
        } else {
          row.paramValue = v;
          if ('value' in row) row.value = v;
        }
        out.filled.push(key);
      }
      try { grid.refresh(); } catch (e) {}
    }
    return JSON.stringify(out);
  } catch (e) {
    return JSON.stringify({ok: false, err: String(e && e.message || e)});
  }
})JS";

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
int monthOf(std::string_view m) {
  for (int i = 0; i < 12; ++i)
    if (m == kMonths[i]) return i + 1;
  return 0;
}
bool digitsAt(std::string_view s, size_t at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}
std::optional<Time> civilUTC(int y, int mo, int d, int h, int mi, int sec) {
  if (mo < 1 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  const Time t = Time::fromCivil(y, mo, d, h, mi, sec);
  if (t.civil().day != d) return std::nullopt;
  return t;
}

// The user's name of a position record's source.
std::string srcName(const PosRec& r) {
  static const char* const kept[] = {"ais", "pms", "usb", "mail", "phone", "manual"};
  for (const char* k : kept)
    if (r.src == k) return r.src;
  if (r.src == "peer") return r.via.empty() ? "peer" : "peer:" + r.via;
  return "gpslog";
}

}  // namespace

Result<Time> palFormTime(std::string_view text) {
  const std::string_view s = trimSpace(text);
  int d = 0, y = 0, h = 0, mi = 0, sec = 0;
  // "05-Mar-2025 12:00"
  if (s.size() == 17 && digitsAt(s, 0, 2, d) && s[2] == '-' && s[6] == '-' &&
      digitsAt(s, 7, 4, y) && s[11] == ' ' && digitsAt(s, 12, 2, h) && s[14] == ':' &&
      digitsAt(s, 15, 2, mi))
    if (auto t = civilUTC(y, monthOf(s.substr(3, 3)), d, h, mi, 0)) return *t;
  // "Wed Mar 05 2025 12:00:00"
  if (s.size() > 23) {
    const std::string_view b = s.substr(0, 24);
    if (b[3] == ' ' && b[7] == ' ' && digitsAt(b, 8, 2, d) && b[10] == ' ' &&
        digitsAt(b, 11, 4, y) && b[15] == ' ' && digitsAt(b, 16, 2, h) && b[18] == ':' &&
        digitsAt(b, 19, 2, mi) && b[21] == ':' && digitsAt(b, 22, 2, sec))
      if (auto t = civilUTC(y, monthOf(b.substr(4, 3)), d, h, mi, sec)) return *t;
  }
  return fail("pal_fill", std::string(s));
}

std::pair<int, double> palDegMin(double deg) {
  const double a = std::fabs(deg);
  int whole = int(std::floor(a));
  double min = engRound(1, (a - whole) * 60);
  if (min >= 60) {
    min = 0;
    ++whole;
  }
  return {whole, min};
}

PALNoon palNoonValues(App& a, const Time& t, const std::optional<PALVoyage>& prev,
                      const PALWxAt& wx) {
  PALNoon out;
  std::optional<std::pair<double, double>> pos;
  std::string src;
  {
    std::lock_guard lock(a.mu);
    navData* n = navd(a);
    const std::vector<PosRec> log = n->gps->Log(t.add(-6h), t.add(6h));
    if (auto r = posAtRec(log, t, std::chrono::hours(3))) {
      pos = {r->lat, r->lon};
      src = srcName(*r);
    } else if (auto dr = drAt(a, t)) {
      pos = {dr->lat, dr->lon};
      src = "dr";
    }
  }
  if (!pos) {
    out.notes.push_back("pos_none");
    return out;
  }
  const auto [lat, lon] = *pos;
  Json dist = Json::object(), time = Json::object(), pw = Json::object();
  const auto [latD, latM] = palDegMin(lat);
  const auto [lonD, lonM] = palDegMin(lon);
  dist["Latitude Degree"] = latD;
  dist["Latitude Minutes"] = latM;
  dist["Latitude Direction"] = lat < 0 ? "S" : "N";
  dist["Longitude Degree"] = lonD;
  dist["Longitude Minutes"] = lonM;
  dist["Longitude Direction"] = lon < 0 ? "W" : "E";
  out.values["pos"] = posText(lat, lon) + " (" + src + ")";

  if (prev && prev->lat && prev->lon && !prev->logUtc.isZero() && t > prev->logUtc) {
    const double h = double((t.utc - prev->logUtc.utc).count()) / 3.6e9;
    const double d = engRound(1, rhumbNM(*prev->lat, *prev->lon, lat, lon));
    if (h > 0 && h <= 48 && d / h <= 30) {
      const double sog = engRound(1, d / h);
      double course = std::fmod(rhumbCourse(*prev->lat, *prev->lon, lat, lon), 360.0);
      if (course < 0) course += 360;
      course = engRound(0, course);
      dist["DOG_dCnt"] = d;
      dist["DTW_dCnt"] = d;
      time["Slng_dCnt"] = engRound(2, h);
      pw["SOG"] = sog;
      pw["HEAD"] = course;
      out.values["dist"] =
          fmt::format("{:.1f} NM / {:.1f} h = {:.1f} kn, {:03.0f}°", d, h, sog, course);
    }
  }

  const std::optional<PALWx> w = wx ? wx(t, lat, lon) : std::nullopt;
  if (!w) {
    out.notes.push_back("wx_none");
  } else {
    const auto put = [&](const char* key, const std::optional<double>& v, int places) {
      if (v && std::isfinite(*v)) pw[key] = engRound(places, *v);
    };
    put("Uwit", w->windKn, 0);
    put("psiwit", w->windFrom, 0);
    put("Hwv", w->waveH, 1);
    put("Twv", w->waveP, 0);
    put("psiwvt", w->waveFrom, 0);
    put("Hsl", w->swellH, 1);
    put("Tsl", w->swellP, 0);
    put("psislt", w->swellFrom, 0);
    put("Tsw", w->sst, 0);
    put("Tair", w->airT, 0);
    put("pair", w->mslp, 0);
    if (w->windKn && std::isfinite(*w->windKn)) {
      std::string text = fmt::format("wind {:.0f} kn", *w->windKn);
      if (w->windFrom && std::isfinite(*w->windFrom))
        text += fmt::format(" from {:03.0f}°", *w->windFrom);
      out.values["wx"] = text;
      out.notes.push_back("wx_forecast");
    }
  }
  out.grids["#DistanceValues_grid"] = std::move(dist);
  out.grids["#TimeValues_grid"] = std::move(time);
  out.grids["#LogBookPW-grid"] = std::move(pw);
  return out;
}

std::string evalFirst(srcDriver& d, const std::string& tab, const std::string& script) {
  auto r = d.Eval(tab, script, 15s);
  if (!r) return {};
  for (const std::string& s : *r)
    if (trimSpace(s).starts_with("{")) return s;
  return {};
}

Result<PALFillResult> palFill(RouteCtx& s, std::string_view step) {
  palSvc& pal = palGet();
  const PALStatus st = pal.status();
  if (st.cfg.system != "pal4" || st.cfg.base.empty()) return fail("pms_nodirect", st.cfg.system);
  auto drv = srcDriverOf(s);
  if (!drv->Available()) return fail("src_nobrowser");
  std::string tab;
  if (auto pages = drv->Pages()) {
    for (const srcPage& p : *pages)
      if (toLower(p.url).find(toLower(kPalLogPath)) != std::string::npos) {
        tab = p.id;
        break;
      }
  }
  PALFillResult out;
  if (step == "open" || tab.empty()) {
    if (!tab.empty()) {
      (void)drv->Activate(tab);
    } else if (auto t = drv->Open(st.cfg.base + std::string(kPalLogPath)); !t) {
      return std::unexpected(t.error());
    }
    out.need = "type";
    return out;
  }
  (void)drv->Activate(tab);
  const std::string text = evalFirst(*drv, tab, std::string(kReadScript));
  auto read = jsonParse(text);
  if (text.empty() || !read || !read->is_object()) {
    out.need = "login";
    return out;
  }
  if (!read->value("ok", false)) {
    const std::string why = read->value("why", "");
    if (why == "page" || why == "type") {
      out.need = why == "page" ? "login" : "type";
      return out;
    }
    return fail("pal_fill", read->value("err", ""));
  }
  out.logType = read->value("logType", "");
  const std::string date = read->value("dateUTC", "");
  auto when = palFormTime(date);
  if (!when) return fail("pal_fill", "time " + date);
  out.when = fmt::format("{} {:02d}:{:02d} UTC", formatDate(*when), when->civil().hour,
                         when->civil().minute);
  std::optional<PALVoyage> prev;
  if (std::optional<PALData> d = pal.Data()) prev = d->voyage;
  PALNoon v = palNoonValues(s.a, *when, prev, palWxOf(s.a));
  out.values = std::move(v.values);
  out.notes = std::move(v.notes);
  // The grids go as the function's argument, a JSON value: never spliced into script text.
  auto filled = drv->Call(tab, std::string(kFillScript), Json::array({v.grids}), 15s);
  auto res = filled ? jsonParse(*filled) : std::nullopt;
  if (!res || !res->is_object() || !res->value("ok", false))
    return fail("pal_fill", res && res->is_object() ? res->value("err", "") : "");
  const auto list = [&](const char* k) {
    std::vector<std::string> l;
    if (auto it = res->find(k); it != res->end() && it->is_array())
      for (const Json& x : *it)
        if (x.is_string()) l.push_back(x.get<std::string>());
    return l;
  };
  out.ok = true;
  out.filled = list("filled");
  out.kept = list("kept");
  out.missing = list("missing");
  logf("pal fill: {} log at {}: filled {}, kept {}, missing {}", out.logType, out.when,
       out.filled.size(), out.kept.size(), out.missing.size());
  return out;
}

}  // namespace brinmar
