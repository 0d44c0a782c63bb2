// The planner's files: the File menu (new, open, save, RTZ, CSV, the company form), the checks
// before use, printing, files dropped on the page, and the dialogs of the policy and ship
// particulars readers.
(function () {
  'use strict';
  const P = window.BXP;
  const {N, $, esc} = P;

  function download(name, data, type) {
    const url = URL.createObjectURL(new Blob([data], {type}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
  P.download = download;

  const dlg = () => $('dlg');
  function openDialog(html, onClick) {
    const d = dlg();
    d.innerHTML = html;
    d.onclick = (e) => {
      const b = e.target.closest('button[data-dlg]');
      if (!b) return;
      if (b.dataset.dlg === 'cancel') return d.close();
      onClick(b.dataset.dlg, d, b);
    };
    if (!d.open) d.showModal();
  }

  // The three checks before the route leaves the page; resolves true on "Continue".
  const CHECKS = ['I will check every leg on ECDIS with official, up-to-date ENCs, including the safety contour and no-go areas.',
    "I will check the UKC, air draught, XTD limits and turn radii against the company's policy.",
    'I will apply the latest NAVAREA / NAVTEX warnings, T&P notices and local regulations.'];
  P.confirmUse = (title) => new Promise((resolve) => {
    openDialog('<form method="dialog" aria-label="Before you use this plan"><h3>' + esc(title) + '</h3>' +
      '<p>This route was built from small-scale data. Confirm each point before continuing.</p>' +
      CHECKS.map((t, i) => '<label class="tick"><input type="checkbox" data-chk="' + i + '"> ' + esc(t) + '</label>').join('') +
      '<p class="dlg-btns"><button type="button" data-dlg="cancel">Cancel</button> <button type="button" class="primary" data-dlg="go" id="dlgGo" disabled>Continue</button></p></form>',
    (act, d) => {
      if (act !== 'go') return;
      d.close();
      resolve(true);
    });
    const d = dlg();
    d.onchange = () => { $('dlgGo').disabled = [...d.querySelectorAll('[data-chk]')].some((c) => !c.checked); };
    d.onclose = () => {
      d.onchange = null;
      d.onclose = null;
      resolve(false);
    };
  });

  const needRoute = () => {
    if (P.plan.wps.length >= 2) return true;
    P.msg('Plot or open a route first', 'bad');
    return false;
  };
  const remarksFn = (k) => P.remarksOf(k);

  // ---- open

  P.openText = (name, text) => {
    let plan;
    if (/^\s*</.test(text)) {
      const r = N.fromRTZ(text, (s) => new DOMParser().parseFromString(s, 'application/xml'));
      plan = N.blankPlan();
      plan.name = r.name;
      plan.autoName = false;
      if (r.radius != null && isFinite(r.radius)) plan.defaults.radius = r.radius;
      plan.wps = r.wps.map((w) => ({...w, lat: P.round5(w.lat), lon: P.round5(N.wrapLon(w.lon))}));
      const a = plan.wps[0];
      const b = plan.wps[plan.wps.length - 1];
      plan.from = {name: a.name || 'Start', code: '', cty: '', lat: a.lat, lon: a.lon};
      plan.to = {name: b.name || 'End', code: '', cty: '', lat: b.lat, lon: b.lon};
    } else {
      const o = N.openPlan(text);
      const bad = o.wps.findIndex((w) => !w || !Number.isFinite(w.lat) || !Number.isFinite(w.lon) || Math.abs(w.lat) > 90);
      if (bad >= 0) throw new Error('waypoint ' + (bad + 1) + ' has no valid position');
      plan = P.layOver(o);
    }
    P.plan = plan;
    P.sel = -1;
    P.fillForms();
    P.recompute();
    P.fitRoute();
    P.msg('Opened ' + name + ': ' + plan.wps.length + ' waypoints');
  };

  P.openFile = async (file) => {
    try {
      if (file.size > 16 * 1024 * 1024) throw new Error('the file is larger than 16 MB');
      P.openText(file.name, await file.text());
    } catch (e) {
      P.msg('Could not open this file: ' + e.message, 'bad');
    }
  };

  // ---- menu actions

  P.newPlan = () => {
    P.plan = N.blankPlan();
    P.sel = -1;
    P.fillForms();
    P.recompute();
    P.msg('New plan. Ctrl+Z to undo.');
  };

  P.savePlan = () => {
    const f = N.savePlan(P.plan);
    download(f.name, f.text, 'application/json');
  };

  P.exportRTZ = async () => {
    if (!needRoute() || !(await P.confirmUse('Before you load this route into the ECDIS'))) return;
    const f = N.toRTZ(P.plan);
    download(f.name, f.text, 'application/xml');
  };

  P.exportCSV = () => {
    if (!needRoute()) return;
    const f = N.toCSV(P.plan, remarksFn);
    download(f.name, f.text, 'text/csv;charset=utf-8');
  };

  P.fillForm = async () => {
    if (!needRoute() || !(await P.confirmUse('Before you fill the company form'))) return;
    $('formFile').value = '';
    $('formFile').click();
  };
  P.formPicked = async (file) => {
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const r = await BXForm.fillForm(window.JSZip, bytes, P.plan, file.name, remarksFn);
      download(r.name, r.bytes, /\.xlsm$/i.test(r.name) ? 'application/vnd.ms-excel.sheet.macroEnabled.12' :
        'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');
      P.msg('Form filled: ' + r.report);
    } catch (e) {
      const m = String(e && e.message ? e.message : e);
      P.msg(/^(Could not fill this form|No waypoint table)/.test(m) ? m : 'Could not fill this form: ' + m, 'bad');
    }
  };

  // Print: the print view of BXPrint in a frame of the page and the browser's print dialog.
  P.print = async () => {
    if (!needRoute() || !(await P.confirmUse('Before you print the passage plan'))) return;
    if (!window.BXPrint) return window.print();
    const c = P.calc;
    const html = BXPrint.html(P.plan, c.table, c.events, c.ukc, P.coarse, {hidden: P.hiddenGroups()});
    let f = $('printFrame');
    if (f) f.remove();
    f = document.createElement('iframe');
    f.id = 'printFrame';
    f.className = 'print-frame';
    f.srcdoc = html;
    f.onload = () => {
      try {
        f.contentWindow.focus();
        f.contentWindow.print();
      } catch (e) {
        P.msg('Could not open the print view: ' + e.message, 'bad');
      }
    };
    document.body.appendChild(f);
  };

  // ---- readers (BXRead)

  let pdfReady = null;
  const libs = () => {
    if (window.pdfjsLib && window.BX_PDF_WORKER && !pdfReady) {
      pdfReady = URL.createObjectURL(new Blob([window.BX_PDF_WORKER], {type: 'text/javascript'}));
      window.pdfjsLib.GlobalWorkerOptions.workerSrc = pdfReady;
    }
    return {JSZip: window.JSZip, pdfjs: window.pdfjsLib};
  };
  P.pdfLibs = libs;
  // Archive members the reader passed over, named with the reason.
  const skippedNote = (r) => (r && r.skipped && r.skipped.length ?
    ' Not read: ' + r.skipped.slice(0, 5).map((x) => x.name + ' (' + x.why + ')').join(', ') + (r.skipped.length > 5 ? ' …' : '') : '');

  const SHIP_NUM = ['loa', 'lbp', 'beam', 'depth', 'sDraft', 'dwt', 'disp', 'light', 'gt', 'nt', 'tpc', 'fwa', 'keel', 'airBallast', 'bowBridge'];
  const SHIP_LABEL = {name: "Ship's name", imo: 'IMO number', callsign: 'Call sign', mmsi: 'MMSI', flag: 'Flag', type: 'Ship type',
    built: 'Year built', loa: 'LOA', lbp: 'LBP', beam: 'Beam (moulded)', depth: 'Depth moulded', sDraft: 'Summer draught',
    dwt: 'Deadweight (summer)', disp: 'Displacement (summer)', light: 'Lightship', gt: 'Gross tonnage', nt: 'Net tonnage', tpc: 'TPC',
    fwa: 'FWA', keel: 'Keel to highest point', airBallast: 'Air draught (ballast)', bowBridge: 'Bow to bridge', speed: 'Service speed'};

  P.readShip = async (file) => {
    if (!window.BXRead) return P.msg('The ship particulars reader is not available in this version', 'bad');
    let found;
    let note = '';
    try {
      const r = await BXRead.readFile(file.name, new Uint8Array(await file.arrayBuffer()), libs());
      note = skippedNote(r);
      found = BXRead.particulars(r.lines);
    } catch (e) {
      return P.msg('Could not open this file: ' + (e && e.message ? e.message : e), 'bad');
    }
    const keys = Object.keys(SHIP_LABEL).filter((k) => found[k] && found[k].value != null && found[k].value !== '');
    if (!keys.length) return P.msg('No ship particulars found in ' + file.name + '.' + note, 'warn');
    const rows = keys.map((k) => {
      const f = found[k];
      return '<tr><td><input type="checkbox" data-use="' + k + '" checked></td><td>' + esc(SHIP_LABEL[k]) + '</td><td><b>' + esc(f.value) + '</b>' +
        (f.warn ? ' <span class="flag warn">' + esc(f.warn) + '</span>' : '') + '</td><td class="muted">' +
        esc((f.others || []).slice(0, 3).join(', ')) + '</td><td class="muted">' + esc(String(f.line || '').slice(0, 120)) + '</td></tr>';
    });
    openDialog('<h3>Ship particulars from ' + esc(file.name) + '</h3><table class="wp"><thead><tr><th></th><th>Field</th><th>Value</th>' +
      '<th>Also seen</th><th>Line</th></tr></thead><tbody>' + rows.join('') + '</tbody></table>' +
      '<p class="dlg-btns"><button type="button" data-dlg="cancel">Cancel</button> <button type="button" class="primary" data-dlg="use">Use ticked values</button></p>',
    (act, d) => {
      if (act !== 'use') return;
      const use = [...d.querySelectorAll('[data-use]')].filter((c) => c.checked).map((c) => c.dataset.use);
      d.close();
      P.change((plan) => {
        for (const k of use) {
          const v = found[k].value;
          if (SHIP_NUM.includes(k)) plan.ship[k] = Number(v);
          else plan.shipInfo[k] = v;
        }
        if (use.includes('sDraft') && !(plan.ship.dF > 0) && !(plan.ship.dA > 0)) plan.ship.dF = plan.ship.dA = Number(found.sDraft.value);
        if (use.includes('speed') && Number(found.speed.value) > 0) plan.defaults.speed = Number(found.speed.value);
        if (use.includes('name') && !plan.vessel) plan.vessel = String(found.name.value);
      });
      P.fillForms();
      P.msg('Ship particulars used: ' + use.length + (note ? '.' + note : ''));
    });
  };

  // Policy findings: each with its sentence; "Apply" sets the standard for its area or all.
  const STD_AREAS = ['open', 'coastal', 'confined', 'port'];
  P.applyFinding = (f, all) => P.change((plan) => {
    const std = plan.std;
    const areas = all || !f.area || f.area === 'all' ? STD_AREAS : [f.area];
    if (f.key === 'ukc' || f.key === 'xtd') {
      std[f.key] = std[f.key] || {};
      for (const a of areas) std[f.key][a] = Number(f.value);
    } else if (f.key === 'ukcMin' || f.key === 'ukcMinM') {
      std.ukcMinM = Number(f.value);
    } else if (f.key !== 'master') {
      std[f.key] = Number(f.value);
    }
  });
  P.readPolicy = async (files) => {
    if (!window.BXRead) return P.msg('The company policy reader is not available in this version', 'bad');
    const found = [];
    let note = '';
    for (const file of files) {
      try {
        const r = await BXRead.readFile(file.name, new Uint8Array(await file.arrayBuffer()), libs());
        note += skippedNote(r);
        for (const f of BXRead.policy(r.text)) found.push({...f, file: file.name});
      } catch (e) {
        P.msg('Could not open this file: ' + (e && e.message ? e.message : e), 'bad');
      }
    }
    P.policy = found;
    if (note) P.msg(note.trim(), 'warn');
    const out = $('policyOut');
    if (!found.length) {
      out.innerHTML = '<p class="muted">No standards found in ' + esc(files.map((f) => f.name).join(', ')) + '.</p>';
      return;
    }
    out.innerHTML = '<ul class="findings">' + found.map((f, i) => '<li><b>' + esc(f.key) + (f.area ? ' · ' + esc(f.area) : '') + ': ' +
      esc(f.value) + (f.unit ? ' ' + esc(f.unit) : '') + '</b><br><small>' + esc(String(f.sentence || '').slice(0, 260)) + '</small><br>' +
      (f.key === 'master' ? '' : '<button type="button" class="small" data-find="' + i + '">Apply' + (f.area && f.area !== 'all' ? ' to ' + esc(f.area) : '') +
      '</button> <button type="button" class="small" data-find="' + i + '" data-all="1">Apply to all areas</button>') + '</li>').join('') + '</ul>';
  };

  // Files dropped on the page: office and PDF files are read as particulars or policy, others
  // open as a plan or an RTZ route.
  P.dropped = (files) => {
    for (const file of files) {
      if (/\.(pdf|docx?|xlsx?|xlsm)$/i.test(file.name)) {
        if (window.confirm('Read ' + file.name + ' as ship particulars? OK: ship particulars · Cancel: company policy')) P.readShip(file);
        else P.readPolicy([file]);
      } else {
        P.openFile(file);
      }
    }
  };
})();
