'use strict';
// Filling the company's passage-plan workbook: a voyage-plan workbook and a generic table made
// here with openpyxl and saved again by LibreOffice, read back by openpyxl and LibreOffice.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const JSZip = require('jszip');
const B = require('../../brinmar-mail/navigator/bxnav.js');
const F = require('../../brinmar-mail/navigator/bxform.js');

const py = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
const have = (cmd) => {
  try {
    execFileSync('sh', ['-c', `command -v ${cmd}`]);
    return true;
  } catch (e) {
    return false;
  }
};
const ready = have('soffice') && (() => {
  try {
    execFileSync(py, ['-c', 'import openpyxl']);
    return true;
  } catch (e) {
    return false;
  }
})();

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bxform-'));
test.after(() => fs.rmSync(dir, {recursive: true, force: true}));
const soffice = (args) => execFileSync('soffice', [`-env:UserInstallation=file://${dir}/lo`, '--headless', ...args],
  {cwd: dir, stdio: 'pipe'});

// The voyage-plan workbook from its cell map, with formulas where the form computes, saved by
// LibreOffice; then a calculation chain and (for .xlsm) a macro part added as a spreadsheet
// program would have them.
function makeForms() {
  execFileSync(py, ['-c', `
import openpyxl
wb = openpyxl.Workbook()
ws = wb.active; ws.title = 'Waypoints PP'
ws['A5'] = 'WP'
for r in range(6, 97):
    ws[f'M{r}'] = f'=IF(A{r}="","",C{r}+E{r}/60)'
ws['A7'] = '=A6+1'
wb.create_sheet('Waypoints BP')
f = wb.create_sheet('Form')
for r in range(6, 97):
    f[f'O{r}'] = f'=IF(N{r}="","",N{r}*2)'
sq = wb.create_sheet('Squat UKC')
sq['A1'] = 'Squat'
v = wb.create_sheet('Vsl Details')
v['B6'] = 'Vessel'; v['C9'] = 'Loaded'
for i, s in enumerate([6, 8, 10, 12, 14]):
    v[f'C{36+i}'] = s; v[f'D{36+i}'] = s + 1
v['C40'] = '=C39+1'
g = openpyxl.Workbook()
gs = g.active; gs.title = 'Plan'
gs['A1'] = 'Passage plan'
gs.append([])
gs.append(['No.', 'Name', 'Latitude', 'Longitude', 'Course', 'Distance', 'Speed', 'ETA', 'XTD', 'Remarks'])
gs['K4'] = '=F4*2'
wb.save('vp.xlsx'); g.save('generic.xlsx')
`], {cwd: dir});
  fs.mkdirSync(path.join(dir, 'lo'), {recursive: true});
  fs.mkdirSync(path.join(dir, 'out'));
  soffice(['--convert-to', 'xlsx', '--outdir', 'out', 'vp.xlsx', 'generic.xlsx']);
  execFileSync(py, ['-c', `
import zipfile, sys
def add(src, dst, vba):
    zin = zipfile.ZipFile(src)
    zout = zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED)
    for i in zin.infolist():
        data = zin.read(i.filename)
        if i.filename == '[Content_Types].xml':
            extra = '<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>'
            if vba:
                extra += '<Override PartName="/xl/vbaProject.bin" ContentType="application/vnd.ms-office.vbaProject"/>'
            data = data.replace(b'</Types>', extra.encode() + b'</Types>')
        if i.filename == 'xl/_rels/workbook.xml.rels':
            extra = '<Relationship Id="rIdCalc" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>'
            if vba:
                extra += '<Relationship Id="rIdVba" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/>'
            data = data.replace(b'</Relationships>', extra.encode() + b'</Relationships>')
        zout.writestr(i, data)
    zout.writestr('xl/calcChain.xml', '<?xml version="1.0"?><calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="M6" i="1"/></calcChain>')
    if vba:
        zout.writestr('xl/vbaProject.bin', bytes(range(256)) * 4)
    zout.close()
add('out/vp.xlsx', 'vp-chain.xlsx', False)
add('out/vp.xlsx', 'vp-macro.xlsm', True)
`], {cwd: dir});
}

function plan() {
  const p = B.blankPlan(Date.UTC(2026, 2, 10, 9));
  return Object.assign(p, {name: 'Rotterdam – Singapore', vessel: 'Kestrel Point',
    from: {name: 'Rotterdam'}, to: {name: 'Singapore'},
    ship: {lbp: 180, beam: 32, dF: 10, dA: 10.4},
    wps: [{lat: 51.98, lon: 4.05, name: 'Rotterdam'}, {lat: 51.5, lon: 2.0, speed: 9.1, area: 'coastal', catzoc: 'A1', depth: 25},
      {lat: 50, lon: -1.5, speed: 12.6}, {lat: 1.25, lon: 103.85, name: 'Singapore & <Co>', note: 'Pilot, berth 4'}]});
}

const readBack = (file) => JSON.parse(execFileSync(py, ['-c', `
import json, sys, zipfile, openpyxl
f = sys.argv[1]
wb = openpyxl.load_workbook(f, keep_vba=f.endswith('.xlsm'))
vals = openpyxl.load_workbook(f, data_only=True)
z = zipfile.ZipFile(f)
out = {'names': z.namelist(), 'ct': z.read('[Content_Types].xml').decode(), 'rels': z.read('xl/_rels/workbook.xml.rels').decode(),
       'wb': z.read('xl/workbook.xml').decode(), 'sheets': {}, 'cached': {}}
for ws in wb.worksheets:
    out['sheets'][ws.title] = {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}
for ws in vals.worksheets:
    out['cached'][ws.title] = {c.coordinate: c.value for row in ws.iter_rows() for c in row
        if isinstance(wb[ws.title][c.coordinate].value, str) and wb[ws.title][c.coordinate].value.startswith('=') and c.value is not None}
print(json.dumps(out, default=str))
`, file], {encoding: 'utf8'}));

test('the voyage-plan workbook: waypoint cells, formulas kept, no cached value or calculation chain', {skip: !ready}, async () => {
  makeForms();
  const p = plan();
  const out = await F.fillForm(JSZip, fs.readFileSync(path.join(dir, 'vp-chain.xlsx')), p, 'vp-chain.xlsx');
  assert.equal(out.name, 'vp-chain – Rotterdam__Singapore.xlsx');
  assert.match(out.report, /^PP: waypoints 1-4; \d+ leg speed\(s\) moved to the manoeuvring table$/);
  const f = path.join(dir, out.name);
  fs.writeFileSync(f, out.bytes);
  const r = readBack(f);
  const w = r.sheets['Waypoints PP'];
  assert.deepEqual([w.A6, w.B6, w.C6, w.D6, w.E6, w.F6, w.G6, w.H6, w.J6, w.L6, w.T6], [1, 'N', 51, 0, 58.8, '′', 'E', 4, 3, 2, 'Rotterdam']);
  assert.equal(w.A7, '=A6+1');  // a formula cell keeps its formula
  assert.equal(w.M6, '=IF(A6="","",C6+E6/60)');
  assert.deepEqual([w.A8, w.G8, w.H8, w.J8, w.T8], [3, 'W', 1, 30, 'WP3']);
  assert.equal(w.T9, 'Singapore & <Co>');
  assert.equal(w.L9, undefined);  // the last waypoint names no next one
  assert.equal(w.A10, undefined);
  assert.equal(w.V6, 25);  // the data of the leg starting here
  const form = r.sheets.Form;
  // the loaded table 6, 8, 10, 12 and C40's computed 13: 9.1 → 10, 12.6 → 13, 12 stays
  assert.deepEqual([form.N6, form.N7, form.N8, form.N9], [10, 13, 12, undefined]);
  const sq = r.sheets['Squat UKC'];
  assert.deepEqual([sq.D32, sq.R32, sq.T32, sq.T33], ['A1', 0.15, 'OPEN', 'OPEN']);
  const v = r.sheets['Vsl Details'];
  assert.deepEqual([v.C6, v.C11, v.C13, v.C15, v.C23, v.C24, v.C26, v.C28], ['Kestrel Point', 'Rotterdam', '2026-03-11 10:00', 'Singapore', 180, 32, 10, 10.4]);
  for (const [sheet, cells] of Object.entries(r.cached)) assert.deepEqual(cells, {}, sheet);
  assert.ok(!r.names.includes('xl/calcChain.xml'));
  assert.ok(!/calcChain/.test(r.ct) && !/calcChain/.test(r.rels));
  assert.match(r.wb, /<calcPr[^>]*fullCalcOnLoad="1"/);
  // LibreOffice opens and recalculates it
  soffice(['--convert-to', 'csv', '--outdir', 'csv', f]);
  const csv = fs.readFileSync(path.join(dir, 'csv', out.name.replace(/\.xlsx$/, '.csv')), 'utf8').split('\n');
  const row6 = csv[5].split(',');
  assert.deepEqual([row6[0], row6[4], row6[11], row6[12]], ['1', '58.8', '2', '51.98']);  // M6 computed again
});

test('an .xlsm keeps its macros byte for byte; too many waypoints and no table are refused', {skip: !ready}, async () => {
  const src = fs.readFileSync(path.join(dir, 'vp-macro.xlsm'));
  const out = await F.fillForm(JSZip, src, plan(), 'vp-macro.xlsm');
  assert.equal(out.name, 'vp-macro – Rotterdam__Singapore.xlsm');
  const vba = await (await JSZip.loadAsync(out.bytes)).file('xl/vbaProject.bin').async('uint8array');
  assert.deepEqual(Buffer.from(vba), Buffer.from(await (await JSZip.loadAsync(src)).file('xl/vbaProject.bin').async('uint8array')));
  const many = plan();
  many.wps = Array.from({length: 92}, (_, k) => ({lat: 10 + k / 100, lon: 20}));
  await assert.rejects(F.fillForm(JSZip, src, many, 'vp.xlsm'),
    /^Error: Could not fill this form: part PP has 92 waypoints, the sheet takes at most 91$/);
  const bare = new JSZip();
  bare.file('[Content_Types].xml', '<Types/>');
  bare.file('xl/workbook.xml', '<workbook><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>');
  bare.file('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>');
  bare.file('xl/worksheets/sheet1.xml', '<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row></sheetData></worksheet>');
  await assert.rejects(F.fillForm(JSZip, await bare.generateAsync({type: 'uint8array'}), plan(), 'x.xlsx'),
    /No waypoint table found in this workbook \(looked for Latitude and Longitude columns\)/);
});

test('a generic table: one row per waypoint under its header', {skip: !ready}, async () => {
  const out = await F.fillForm(JSZip, fs.readFileSync(path.join(dir, 'out', 'generic.xlsx')), plan(), 'generic.xlsx', (k) => (k === 3 ? ['ETA notice 24 h'] : []));
  assert.equal(out.report, 'Plan: 4 waypoints from row 4');
  const f = path.join(dir, out.name);
  fs.writeFileSync(f, out.bytes);
  const s = readBack(f).sheets.Plan;
  assert.deepEqual([s.A4, s.B4, s.C4, s.D4, s.E4, s.G4, s.H4], [1, 'Rotterdam', '51°58.8′N', '004°03.0′E', undefined, undefined, '2026-03-11 10:00Z']);
  assert.equal(s.K4, '=F4*2');
  assert.equal(s.G5, 9.1);
  assert.equal(s.J7, 'Pilot, berth 4; ETA notice 24 h');
  assert.equal(s.C7, '01°15.0′N');
});
