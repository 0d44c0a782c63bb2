// Fills the company's passage-plan workbook (.xlsx or .xlsm) with a plan: the voyage-plan layout
// ("Waypoints BP/PP/PB", "Form", "Squat UKC", "Vsl Details") or any sheet with a waypoint table.
// Formulas are kept, cached results dropped and the workbook recalculates on opening.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make(require('./bxnav.js'));
  else root.BXForm = make(root.BXNav);
})(typeof self !== 'undefined' ? self : this, function (BXNav) {
  'use strict';

  const MAX_ROWS = 91;  // rows 6 to 96 of a Waypoints sheet
  const fail = (why) => new Error('Could not fill this form: ' + why);

  const colNum = (ref) => {
    const m = /^([A-Z]+)/.exec(ref);
    let n = 0;
    for (const ch of m ? m[1] : '') n = n * 26 + ch.charCodeAt(0) - 64;
    return n;
  };
  const colName = (n) => {
    let s = '';
    for (; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
    return s;
  };
  const unxml = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'")
    .replace(/&#(\d+);/g, (_, d) => String.fromCodePoint(Number(d))).replace(/&#x([0-9a-f]+);/gi, (_, h) => String.fromCodePoint(parseInt(h, 16)))
    .replace(/&amp;/g, '&');
  const textOf = (xml) => {
    let out = '';
    for (const m of xml.matchAll(/<t(?:\s[^>]*)?>([\s\S]*?)<\/t>/g)) out += unxml(m[1]);
    return out;
  };
  const attr = (tag, name) => {
    const m = new RegExp('\\s' + name + '="([^"]*)"').exec(tag);
    return m ? unxml(m[1]) : null;
  };

  // One worksheet's cells, edited in its XML text.
  class Sheet {
    constructor(xml, shared) {
      this.xml = xml;
      this.shared = shared;
      const m = /<sheetData\s*\/>|<sheetData>([\s\S]*?)<\/sheetData>/.exec(xml);
      if (!m) throw fail('a worksheet without cells');
      this.head = xml.slice(0, m.index);
      this.tail = xml.slice(m.index + m[0].length);
      this.rows = new Map();  // row number -> {open, cells: Map(col -> xml)}
      for (const r of (m[1] || '').matchAll(/<row\b([^>]*?)(?:\/>|>([\s\S]*?)<\/row>)/g)) {
        const n = Number(attr(r[0].slice(0, r[0].indexOf('>') + 1), 'r'));
        const cells = new Map();
        for (const c of (r[2] || '').matchAll(/<c\b[^>]*?(?:\/>|>[\s\S]*?<\/c>)/g)) cells.set(colNum(attr(c[0], 'r') || ''), c[0]);
        this.rows.set(n, {open: '<row' + r[1].replace(/\/$/, '') + '>', cells});
      }
    }

    text(ref) {
      const c = this.cell(ref);
      if (!c) return '';
      const t = attr(c.slice(0, c.indexOf('>') + 1), 't');
      if (t === 's') {
        const v = /<v>([\s\S]*?)<\/v>/.exec(c);
        return v ? this.shared[Number(v[1])] || '' : '';
      }
      if (t === 'inlineStr') return textOf(c);
      const v = /<v>([\s\S]*?)<\/v>/.exec(c);
      return v ? unxml(v[1]) : '';
    }

    cell(ref) {
      const m = /^([A-Z]+)(\d+)$/.exec(ref);
      const row = this.rows.get(Number(m[2]));
      return row ? row.cells.get(colNum(m[1])) || null : null;
    }

    // Writes a value unless the cell holds a formula: numbers as numbers, other values as inline
    // strings with their spaces, an empty value empties the cell. The cell's style stays.
    set(ref, value) {
      const m = /^([A-Z]+)(\d+)$/.exec(ref);
      const r = Number(m[2]);
      const col = colNum(m[1]);
      let row = this.rows.get(r);
      if (!row) {
        row = {open: '<row r="' + r + '">', cells: new Map()};
        this.rows.set(r, row);
      }
      const old = row.cells.get(col);
      if (old && /<f[\s>/]/.test(old)) return false;
      const s = old ? attr(old.slice(0, old.indexOf('>') + 1), 's') : null;
      const style = s !== null ? ' s="' + s + '"' : '';
      let xml;
      if (value === null || value === undefined || value === '') xml = '<c r="' + ref + '"' + style + '/>';
      else if (typeof value === 'number' && isFinite(value)) xml = '<c r="' + ref + '"' + style + '><v>' + value + '</v></c>';
      else xml = '<c r="' + ref + '"' + style + ' t="inlineStr"><is><t xml:space="preserve">' + BXNav.xmlText(value) + '</t></is></c>';
      row.cells.set(col, xml);
      return true;
    }

    // Drops every cached formula result.
    dropCached() {
      for (const row of this.rows.values()) {
        for (const [col, c] of row.cells) {
          if (!/<f[\s>/]/.test(c)) continue;
          row.cells.set(col, c.replace(/<v>[\s\S]*?<\/v>|<v\/>/g, '').replace(/^(<c\b[^>]*?)\st="[^"]*"/, '$1'));
        }
      }
    }

    toXML() {
      const rows = [...this.rows.keys()].sort((a, b) => a - b).map((n) => {
        const row = this.rows.get(n);
        const cells = [...row.cells.keys()].sort((a, b) => a - b).map((c) => row.cells.get(c)).join('');
        return row.open + cells + '</row>';
      });
      return this.head + '<sheetData>' + rows.join('') + '</sheetData>' + this.tail;
    }
  }

  const dmyhm = (ms) => new Date(ms).toISOString().slice(0, 16).replace('T', ' ');

  // Splits degrees into whole degrees and minutes (3 decimals; a zero minute as 0.00001).
  function dm(v) {
    const a = Math.abs(v);
    let deg = Math.floor(a);
    let min = Math.round((a - deg) * 60 * 1000) / 1000;
    if (min >= 60) {
      deg += 1;
      min = 0;
    }
    return {deg, min: min === 0 ? 0.00001 : min};
  }

  // fill(JSZip, bytes, plan, fileName, remarks) -> {name, bytes, report}
  async function fillForm(JSZip, bytes, plan, fileName, remarks = () => []) {
    const wps = plan.wps || [];
    if (wps.length < 2) throw fail('Plot or open a route first');
    let zip;
    try {
      zip = await JSZip.loadAsync(bytes);
    } catch (e) {
      throw fail('not a workbook (' + e.message + ')');
    }
    const read = async (name) => (zip.file(name) ? zip.file(name).async('string') : null);
    const wbXml = await read('xl/workbook.xml');
    const relsXml = await read('xl/_rels/workbook.xml.rels');
    if (!wbXml || !relsXml) throw fail('not a workbook');
    const rels = new Map();
    for (const m of relsXml.matchAll(/<Relationship\b[^>]*>/g)) rels.set(attr(m[0], 'Id'), attr(m[0], 'Target'));
    const sharedXml = await read('xl/sharedStrings.xml');
    const shared = sharedXml ? [...sharedXml.matchAll(/<si>([\s\S]*?)<\/si>/g)].map((m) => textOf(m[1])) : [];
    const sheets = [];
    for (const m of wbXml.matchAll(/<sheet\b[^>]*>/g)) {
      const id = attr(m[0], 'r:id');
      let target = rels.get(id) || '';
      target = target.startsWith('/') ? target.slice(1) : 'xl/' + target.replace(/^\.\//, '');
      const xml = await read(target);
      if (xml) sheets.push({name: attr(m[0], 'name'), path: target, sheet: new Sheet(xml, shared)});
    }
    const byName = (n) => sheets.find((s) => s.name === n);
    const d = plan.defaults || {speed: 12, xtd: 0.5, radius: 0.5};
    const L = BXNav.legs(wps, plan.etd, d.speed);
    const speedOf = (k) => L.rows[k].speed;
    let report;

    const parts = ['BP', 'PP', 'PB'].filter((p) => byName('Waypoints ' + p));
    if (parts.length) {
      const last = wps.length - 1;
      const dep = plan.pilots && Number.isInteger(plan.pilots.dep) ? plan.pilots.dep : null;
      const arr = plan.pilots && Number.isInteger(plan.pilots.arr) ? plan.pilots.arr : null;
      const ranges = {BP: dep !== null ? [0, dep] : null, PP: [dep !== null ? dep : 0, arr !== null ? arr : last],
        PB: arr !== null ? [arr, last] : null};
      const vsl = byName('Vsl Details');
      const loaded = vsl ? /^l/i.test(vsl.sheet.text('C9').trim()) : false;
      const table = [];
      if (vsl) {
        for (let r = 36; r <= 49; r++) {
          const v = Number(vsl.sheet.text((loaded ? 'C' : 'D') + r));
          if (v > 0) table.push(v);
        }
      }
      let moved = 0;
      const nearest = (v) => {
        if (!table.length) return v;
        const best = table.reduce((a, b) => (Math.abs(b - v) < Math.abs(a - v) ? b : a));
        if (best !== v) moved++;
        return best;
      };
      const lines = [];
      for (const part of parts) {
        const range = ranges[part];
        const wsheet = byName('Waypoints ' + part).sheet;
        const form = (byName('Form ' + part) || byName('Form') || {}).sheet;
        const squat = (byName('Squat UKC ' + part) || byName('Squat UKC') || {}).sheet;
        const idx = range ? Array.from({length: range[1] - range[0] + 1}, (_, i) => range[0] + i) : [];
        if (idx.length > MAX_ROWS) throw fail(`part ${part} has ${idx.length} waypoints, the sheet takes at most ${MAX_ROWS}`);
        for (let row = 6; row <= 96; row++) {
          const i = row - 6;
          const k = idx[i];
          const cols = 'ABCDEFGHIJKLTUVW'.split('');
          if (k === undefined) {
            for (const c of cols) wsheet.set(c + row, '');
            if (form) form.set('N' + row, '');
            continue;
          }
          const w = wps[k];
          const la = dm(w.lat);
          const lo = dm(BXNav.wrapLon(w.lon));
          const next = k < last && i + 1 < idx.length ? wps[k + 1] : null;
          wsheet.set('A' + row, k + 1);
          wsheet.set('B' + row, w.lat < 0 ? 'S' : 'N');
          wsheet.set('C' + row, la.deg);
          wsheet.set('D' + row, 0);
          wsheet.set('E' + row, la.min);
          wsheet.set('F' + row, '′');
          wsheet.set('G' + row, BXNav.wrapLon(w.lon) < 0 ? 'W' : 'E');
          wsheet.set('H' + row, lo.deg);
          wsheet.set('I' + row, 0);
          wsheet.set('J' + row, lo.min);
          wsheet.set('K' + row, '′');
          wsheet.set('L' + row, next ? k + 2 : '');
          wsheet.set('T' + row, w.name || 'WP' + (k + 1));
          const leg = next || {};
          wsheet.set('U' + row, leg.weather || 0);
          wsheet.set('V' + row, leg.depth > 0 ? leg.depth : '');
          wsheet.set('W' + row, leg.tide || 0);
          if (form) form.set('N' + row, next ? nearest(speedOf(k + 1)) : '');
          if (squat && next) {
            const area = next.area || 'open';
            const std = (plan.std && plan.std.ukc) || {};
            squat.set('D' + (row + 26), next.catzoc || (plan.std && plan.std.catzoc) || 'B');
            squat.set('R' + (row + 26), (std[area] != null ? std[area] : 10) / 100);
            squat.set('T' + (row + 26), area === 'confined' || area === 'port' ? 'CONFINED' : 'OPEN');
          }
        }
        if (idx.length) lines.push(`${part}: waypoints ${idx[0] + 1}-${idx[idx.length - 1] + 1}`);
      }
      if (vsl) {
        const s = vsl.sheet;
        const ship = plan.ship || {};
        const put = (ref, v) => {
          if (v !== undefined && v !== null && v !== '' && !(typeof v === 'number' && !isFinite(v))) s.set(ref, v);
        };
        put('C6', plan.vessel || '');
        put('C11', plan.from && plan.from.name);
        put('C13', dmyhm(plan.etd));
        put('C15', plan.to && plan.to.name);
        put('C17', dmyhm(L.rows[last].eta));
        put('C23', ship.lbp);
        put('C24', ship.beam);
        put('C25', ship.disp);
        put('C26', ship.dF);
        put('C28', ship.dA);
        put('C31', ship.keel);
        put('C32', ship.apDist);
      }
      report = lines.join('; ') + (table.length ? `; ${moved} leg speed(s) moved to the manoeuvring table` : '');
    } else {
      // a generic waypoint table: a header row with Latitude and Longitude in the first 40 rows
      let found = null;
      for (const s of sheets) {
        for (let r = 1; r <= 40 && !found; r++) {
          const row = s.sheet.rows.get(r);
          if (!row) continue;
          const heads = new Map();
          for (const col of row.cells.keys()) heads.set(col, s.sheet.text(colName(col) + r).trim().toLowerCase());
          const find = (re) => [...heads].find(([, t]) => re.test(t));
          const lat = find(/^lat/);
          const lon = find(/^lon/);
          if (!lat || !lon) continue;
          const pick = (re) => (find(re) || [null])[0];
          found = {s, r, cols: {lat: lat[0], lon: lon[0], no: pick(/^(wp|wpt|waypoint|no\.)/), name: pick(/^(name|position|geo)/),
            course: pick(/^course/), dist: pick(/^dist/), speed: pick(/^speed/), eta: pick(/^eta/), xtd: pick(/^xtd/),
            remarks: pick(/^(remarks|note)/)}};
        }
        if (found) break;
      }
      if (!found) throw new Error('No waypoint table found in this workbook (looked for Latitude and Longitude columns)');
      const {s, r, cols} = found;
      wps.forEach((w, k) => {
        const row = r + 1 + k;
        const put = (col, v) => {
          if (col) s.sheet.set(colName(col) + row, v);
        };
        put(cols.no, k + 1);
        put(cols.lat, BXNav.fmtLat(w.lat));
        put(cols.lon, BXNav.fmtLon(w.lon));
        put(cols.name, w.name || 'WP' + (k + 1));
        if (k) {
          put(cols.course, Math.round(L.rows[k].crs * 10) / 10);
          put(cols.dist, Math.round(L.rows[k].dist * 10) / 10);
          put(cols.speed, speedOf(k));
          put(cols.xtd, w.xtdP != null ? w.xtdP : d.xtd);
        }
        put(cols.eta, dmyhm(L.rows[k].eta) + 'Z');
        put(cols.remarks, [w.note, ...remarks(k)].filter((t) => t).join('; '));
      });
      report = `${s.name}: ${wps.length} waypoints from row ${r + 1}`;
    }

    for (const s of sheets) {
      s.sheet.dropCached();
      zip.file(s.path, s.sheet.toXML());
    }
    // recalculate on opening; no calculation chain
    let wb = wbXml;
    if (/<calcPr\b/.test(wb)) {
      wb = wb.replace(/<calcPr\b([^>]*?)\/?>/, (m, a) => '<calcPr' + a.replace(/\s(fullCalcOnLoad|forceFullCalc)="[^"]*"/g, '').replace(/\/$/, '') + ' fullCalcOnLoad="1"/>');
    } else {
      wb = wb.replace(/<\/workbook>/, '<calcPr fullCalcOnLoad="1"/></workbook>');
    }
    zip.file('xl/workbook.xml', wb);
    zip.remove('xl/calcChain.xml');
    zip.file('xl/_rels/workbook.xml.rels', relsXml.replace(/<Relationship\b[^>]*Target="[^"]*calcChain\.xml"[^>]*\/>/g, ''));
    const ct = await read('[Content_Types].xml');
    if (ct) zip.file('[Content_Types].xml', ct.replace(/<Override\b[^>]*PartName="\/xl\/calcChain\.xml"[^>]*\/>/g, ''));
    const out = await zip.generateAsync({type: 'uint8array', compression: 'DEFLATE'});
    const base = String(fileName || 'workbook.xlsx');
    const ext = /\.xlsm$/i.test(base) ? 'xlsm' : 'xlsx';
    return {name: base.replace(/\.(xlsx|xlsm)$/i, '') + ' – ' + BXNav.planFileName(plan.name) + '.' + ext, bytes: out, report};
  }

  return {fillForm, Sheet};
});
