// The table-reading script of the driven browser, called with the options' JSON.
// It runs in the page's main world and in an isolated world of each frame, reads the tables,
// grids and card lists the user can see (never password, hidden or file fields), scrolls grids
// that draw only some rows, and resolves to the JSON text of its answer.
(async function (opt) {
  opt = opt || {};
  const maxRows = opt.maxRows > 0 ? opt.maxRows : 5000;
  const maxMs = opt.maxMs > 0 ? opt.maxMs : 60000;
  const t0 = Date.now();
  const late = () => Date.now() - t0 > maxMs;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const norm = (s) => String(s == null ? '' : s).replace(/[\s\u00a0]+/g, ' ').trim();
  const sigOf = (hs) => hs.map((h) => norm(h).toLowerCase()).filter((h) => h).join('|');
  const similar = (a, b) => {
    if (a === b) return true;
    const A = new Set(a.split('|').filter((x) => x)), B = new Set(b.split('|').filter((x) => x));
    if (!A.size || !B.size) return false;
    let n = 0;
    A.forEach((x) => { if (B.has(x)) n++; });
    const union = A.size + B.size - n;
    return n / union >= 0.6 || (n >= 3 && n / Math.min(A.size, B.size) >= 0.9);
  };
  const visible = (el) => !!(el.offsetWidth || el.offsetHeight || el.getClientRects().length);
  const secretRe = /(^|[^a-z])(password|passwd|pass|pwd|pin|otp|secret)([^a-z]|$)/i;
  const secretCtl = (c) => {
    const t = (c.type || '').toLowerCase();
    if (t === 'password' || t === 'hidden' || t === 'file') return true;
    return ['name', 'id', 'autocomplete'].some((a) => secretRe.test(c.getAttribute(a) || ''));
  };
  const cellText = (cell) => {
    let t = norm(cell.innerText != null ? cell.innerText : cell.textContent);
    if (t) return t;
    const vals = [];
    cell.querySelectorAll('input,select,textarea').forEach((c) => {
      if (secretCtl(c)) return;
      const type = (c.type || '').toLowerCase();
      if (type === 'checkbox' || type === 'radio') { if (c.checked) vals.push('\u2713'); return; }
      if (c.tagName === 'SELECT') { const o = c.selectedOptions && c.selectedOptions[0]; if (o) vals.push(o.text); return; }
      vals.push(c.value || '');
    });
    t = norm(vals.join(' '));
    return t || norm(cell.getAttribute('title') || '');
  };
  const classOk = (c) => /^[A-Za-z][A-Za-z0-9_-]*$/.test(c) && !/\d{3}/.test(c) &&
    !/ng-|active|hover|focus|select/i.test(c);
  const cssPath = (el) => {
    const parts = [];
    for (let e = el, n = 0; e && e.nodeType === 1 && n < 6; e = e.parentElement, n++) {
      if (e.id && !/\d{3}/.test(e.id) && !/[:.]/.test(e.id)) { parts.unshift('#' + e.id); break; }
      let p = e.tagName.toLowerCase();
      Array.from(e.classList).filter(classOk).slice(0, 2).forEach((c) => { p += '.' + c; });
      parts.unshift(p);
    }
    return parts.join(' > ');
  };

  // A collector of one candidate: header texts by column, rows by key.
  const collector = () => ({ heads: {}, rows: new Map(), seq: 0, content: false, total: 0,
    scrolled: false, truncated: false, first: null, hdrIdx: new Set() });
  const addRow = (c, key, cells) => {
    if (!Object.values(cells).some((v) => v)) return;
    if (!key) key = c.content ? 't:' + Object.keys(cells).sort((a, b) => a - b).map((k) => cells[k]).join('\u0001') : 's:' + (c.seq++);
    const old = c.rows.get(key);
    if (!old) { c.rows.set(key, cells); return; }
    for (const k in cells) if (cells[k] || !old[k]) old[k] = cells[k] || old[k] || '';
  };

  const readGrid = (g, c) => {
    g.querySelectorAll('[role=row]').forEach((row) => {
      const cells = Array.from(row.querySelectorAll('[role=columnheader],[role=rowheader],[role=gridcell],[role=cell]'))
        .filter((x) => x.closest('[role=row]') === row);
      if (!cells.length) return;
      const header = cells.some((x) => x.getAttribute('role') === 'columnheader');
      const out = {};
      cells.forEach((x, i) => {
        const ci = parseInt(x.getAttribute('aria-colindex'), 10);
        const col = ci > 0 ? ci : i + 1;
        const t = cellText(x);
        if (header) {
          const span = parseInt(x.getAttribute('aria-colspan'), 10);
          if (span > 1) { if (!c.heads[col] && t) c.heads[col] = t; } else if (t) c.heads[col] = t;
        } else out[col] = t;
      });
      if (header) { const ri = row.getAttribute('aria-rowindex'); if (ri) c.hdrIdx.add(ri); return; }
      const k = row.getAttribute('aria-rowindex') || row.getAttribute('row-id') || row.getAttribute('data-rowindex');
      addRow(c, k ? 'r:' + k : '', out);
      if (!c.first) c.first = row;
    });
    const rc = parseInt(g.getAttribute('aria-rowcount'), 10);
    if (rc > 0) c.total = rc;
  };

  // Lays rows out on columns from 1, spans and row spans filled in.
  const layout = (rows) => {
    const grid = [], carry = {};
    rows.forEach((tr) => {
      const line = [];
      let col = 1;
      const fill = () => { while (carry[col] && carry[col].left > 0) { line.push({ t: carry[col].t, col, cont: true }); carry[col].left--; col++; } };
      Array.from(tr.cells).forEach((td) => {
        fill();
        const cs = Math.min(Math.max(td.colSpan || 1, 1), 200), rs = Math.min(Math.max(td.rowSpan || 1, 1), 1000);
        const t = cellText(td);
        for (let i = 0; i < cs; i++) {
          line.push({ t, col: col + i, span: cs, first: i === 0, th: td.tagName === 'TH' });
          if (rs > 1) carry[col + i] = { t, left: rs - 1 };
        }
        col += cs;
      });
      fill();
      grid.push({ tr, line });
    });
    return grid;
  };
  const readTable = (tb, c) => {
    const own = Array.from(tb.rows).filter((r) => r.closest('table') === tb);
    let head = own.filter((r) => r.parentElement && r.parentElement.tagName === 'THEAD');
    if (!head.length) { for (const r of own) { if (r.cells.length && Array.from(r.cells).every((x) => x.tagName === 'TH')) head.push(r); else break; } }
    const body = own.filter((r) => !head.includes(r) && r.cells.length &&
      !(r.parentElement && r.parentElement.tagName === 'TFOOT'));
    const hl = layout(head);
    const width = Math.max(1, ...hl.map((x) => x.line.length));
    const names = {};
    hl.forEach(({ line }) => line.forEach((x) => {
      if (x.span >= width && width > 1) return;
      if (!x.t) return;
      const a = names[x.col] || (names[x.col] = []);
      if (a[a.length - 1] !== x.t) a.push(x.t);
    }));
    for (const k in names) c.heads[k] = names[k].join(' ');
    layout(body).forEach(({ tr, line }) => {
      const out = {};
      line.forEach((x) => { out[x.col] = x.cont || x.first ? x.t : ''; });
      const k = tr.getAttribute('data-uid') || tr.getAttribute('data-row-key') || tr.getAttribute('aria-rowindex') || tr.getAttribute('data-rowindex');
      addRow(c, k ? 'r:' + k : '', out);
      if (!c.first) c.first = tr;
    });
  };

  const scroller = (c, el) => {
    let e = c.first || el, outside = 0;
    for (; e && outside < 3; e = e.parentElement) {
      if (e === el || !el.contains(e)) outside++;
      const s = getComputedStyle(e);
      if (e.scrollHeight - e.clientHeight > 4 && /auto|scroll|overlay/.test(s.overflowY)) return e;
    }
    if (c.total && c.rows.size < c.total - 1) return document.scrollingElement;
    return null;
  };
  // A fingerprint of the drawn rows, to see a grid redraw after a scroll.
  const finger = (el) => {
    const rows = el.querySelectorAll('[role=row], tr');
    const tag = (r) => (r ? r.getAttribute('aria-rowindex') || (r.textContent || '').slice(0, 80) : '');
    const heads = Array.from(el.querySelectorAll('[role=columnheader]')).map((h) => h.getAttribute('aria-colindex') || '');
    return [rows.length, tag(rows[rows.length > 2 ? 1 : 0]), tag(rows[rows.length - 1]),
      el.querySelectorAll('[role=gridcell], [role=cell], td').length, heads.join(',')].join('|');
  };
  const redraw = async (el, before, ms) => {
    for (let w = 0; w < ms; w += 40) {
      await sleep(40);
      if (finger(el) !== before) { await sleep(80); return true; }
    }
    return false;
  };
  // The horizontal scroller of a grid that draws only some of its columns: the one with the
  // largest hidden width holding a cell with aria-colindex, while columns are still unknown.
  const hScroller = (cand) => {
    if (!cand.grid) return null;
    const cc = parseInt(cand.el.getAttribute('aria-colcount'), 10);
    if (!(cc > Object.keys(cand.c.heads).length)) return null;
    let best = null, hidden = 0;
    [cand.el].concat(Array.from(cand.el.querySelectorAll('div,section'))).forEach((e) => {
      const w = e.scrollWidth - e.clientWidth;
      if (w > 4 && w > hidden && e.clientWidth > 40 && /auto|scroll|overlay/.test(getComputedStyle(e).overflowX) &&
        e.querySelector('[aria-colindex]')) { best = e; hidden = w; }
    });
    return best;
  };
  // One sweep across the columns, the other way from the last one, reading after each redraw.
  const sweep = async (cand, hs, reread) => {
    if (!hs) return;
    const dir = cand.c.left ? -1 : 1;
    cand.c.left = !cand.c.left;
    for (let i = 0; i < 40 && !late(); i++) {
      const before = hs.scrollLeft, fp = finger(cand.el);
      hs.scrollLeft = before + dir * Math.max(40, hs.clientWidth * 0.8);
      if (Math.abs(hs.scrollLeft - before) < 1) break;
      await redraw(cand.el, fp, 300);
      reread();
    }
  };
  const dataRows = (cand) => (cand.grid
    ? Array.from(cand.el.querySelectorAll('[role=row]')).filter((r) => !r.querySelector('[role=columnheader]'))
    : Array.from(cand.el.rows).filter((r) => r.closest('table') === cand.el && !(r.parentElement && /THEAD|TFOOT/.test(r.parentElement.tagName))));
  // Whether the drawn rows span (nearly) the scroller's whole content: a plain list, not a
  // virtual grid.
  const allDrawn = (cand, sc) => {
    const rows = dataRows(cand);
    if (!rows.length) return false;
    const a = rows[0].getBoundingClientRect(), b = rows[rows.length - 1].getBoundingClientRect();
    return b.bottom - a.top >= 0.9 * sc.scrollHeight - 40;
  };
  // A plain list in a scrolling box: more rows may load at its end; read again whole after each.
  const loadMore = async (cand, sc, reread) => {
    const c = cand.c, top0 = sc.scrollTop;
    for (let i = 0; i < 200 && !late() && c.rows.size < maxRows; i++) {
      const h = sc.scrollHeight, n = dataRows(cand).length;
      sc.scrollTop = sc.scrollHeight;
      let grew = false;
      for (let w = 0; w < 1500 && !grew; w += 120) {
        await sleep(120);
        grew = sc.scrollHeight > h + 2 || dataRows(cand).length > n;
      }
      if (!grew) break;
      await sleep(150);
      c.rows = new Map();
      c.seq = 0;
      reread();
      c.scrolled = true;
    }
    sc.scrollTop = top0;
  };
  // One step down: 80 % of the box, or, when rows are drawn below the box, far enough to bring
  // the last drawn row near the top.
  const stepDown = (cand, sc) => {
    const box = sc === document.scrollingElement ? { top: 0, bottom: window.innerHeight } : sc.getBoundingClientRect();
    let bottom = -Infinity, tall = 0;
    dataRows(cand).forEach((r) => {
      const b = r.getBoundingClientRect();
      if (b.height > 0) { bottom = Math.max(bottom, b.bottom); tall = Math.max(tall, b.height); }
    });
    if (bottom > box.bottom) return Math.max(40, bottom - box.top - 2 * tall);
    return Math.max(40, sc.clientHeight * 0.8);
  };
  const scrollRead = async (cand) => {
    const c = cand.c, sc = scroller(c, cand.el), hs = hScroller(cand);
    if (!sc && !hs) return;
    const reread = () => (cand.grid ? readGrid(cand.el, c) : readTable(cand.el, c));
    if (sc && !hs && sc !== document.scrollingElement && allDrawn(cand, sc)) return loadMore(cand, sc, reread);
    const top0 = sc ? sc.scrollTop : 0;
    if (!c.content) { c.content = true; c.rows = new Map(); c.seq = 0; reread(); }
    c.scrolled = true;
    await sweep(cand, hs, reread);
    for (let step = 0; sc && step < 4000; step++) {
      if (c.rows.size >= maxRows || late()) { c.truncated = true; break; }
      const before = sc.scrollTop, h = sc.scrollHeight, fp = finger(cand.el);
      sc.scrollTop = before + stepDown(cand, sc);
      if (Math.abs(sc.scrollTop - before) <= 1) {
        let grew = false;
        for (let w = 0; w < 2500 && !grew; w += 150) { await sleep(150); grew = sc.scrollHeight > h + 2; }
        reread();
        if (!grew) break;
        continue;
      }
      if (!(await redraw(cand.el, fp, 1200))) await redraw(cand.el, fp, 1000);
      reread();
      await sweep(cand, hs, reread);
    }
    if (sc) sc.scrollTop = top0;
    if (hs) hs.scrollLeft = 0;
  };

  const build = (cand, inFrame) => {
    const c = cand.c;
    let cols = new Set(Object.keys(c.heads).map(Number));
    c.rows.forEach((r) => Object.keys(r).forEach((k) => cols.add(Number(k))));
    cols = Array.from(cols).sort((a, b) => a - b);
    const rows = Array.from(c.rows.values());
    cols = cols.filter((k) => c.heads[k] || rows.some((r) => r[k]));
    const headers = cols.map((k) => c.heads[k] || '');
    const total = c.total ? Math.max(0, c.total - c.hdrIdx.size) : 0;
    return { page: '', url: '', kind: cand.grid ? 'grid' : 'table', sel: cssPath(cand.el), sig: sigOf(headers),
      headers, rows: rows.slice(0, maxRows).map((r) => cols.map((k) => r[k] || '')), total,
      scrolled: c.scrolled, truncated: c.truncated || rows.length > maxRows, frame: inFrame, visible: !document.hidden };
  };

  const readDoc = (doc, inFrame, out) => {
    const grids = Array.from(doc.querySelectorAll('[role=grid],[role=treegrid],[role=table]'))
      .filter((g) => g.tagName !== 'TABLE' && visible(g) && !g.parentElement.closest('[role=grid],[role=treegrid],[role=table]') &&
        g.querySelector('[role=row] [role=gridcell],[role=row] [role=cell],[role=row] [role=columnheader]'));
    const cands = grids.map((el) => ({ el, grid: true, c: collector(), inFrame }));
    Array.from(doc.querySelectorAll('table')).forEach((el) => {
      if (!visible(el) || !el.rows.length || el.querySelector('table') || grids.some((g) => g.contains(el))) return;
      cands.push({ el, grid: false, c: collector(), inFrame });
    });
    cands.forEach((x) => (x.grid ? readGrid(x.el, x.c) : readTable(x.el, x.c)));
    const headOnly = cands.filter((x) => !x.c.rows.size && Object.keys(x.c.heads).length);
    cands.filter((x) => x.c.rows.size && !Object.keys(x.c.heads).length).forEach((b) => {
      let a = b.el.parentElement;
      for (let n = 0; a && n < 5; n++, a = a.parentElement) {
        const h = headOnly.find((x) => !x.used && a.contains(x.el));
        if (h) { b.c.heads = Object.assign({}, h.c.heads); h.used = true; break; }
      }
    });
    cands.filter((x) => !x.used).forEach((x) => out.push(x));
    let depth = 0;
    const frames = (d) => {
      if (++depth > 5) return;
      d.querySelectorAll('iframe,frame').forEach((f) => {
        let sub = null;
        try { sub = f.contentDocument; } catch (e) { sub = null; }
        if (sub) { readDoc(sub, true, out); frames(sub); }
      });
      depth--;
    };
    if (!inFrame) frames(doc);
  };

  // A same-origin frame is read by the top document's run.
  try { if (window.top !== window && window.top.document) return JSON.stringify({ skip: true }); } catch (e) {}

  const cands = [];
  readDoc(document, false, cands);
  if (opt.scroll !== false && !document.hidden) {
    for (const x of cands) {
      if (late()) break;
      if (opt.sig && !similar(sigOf(Object.values(x.c.heads)), opt.sig)) continue;
      try { await scrollRead(x); } catch (e) {}
    }
  }
  const tables = cands.map((x) => build(x, x.inFrame))
    .filter((t) => t.rows.length && t.headers.length >= 2);
  const login = Array.from(document.querySelectorAll('input[type=password]')).some(visible);
  let cards = false;
  if (!tables.length) {
    const groups = new Map();
    document.querySelectorAll('div,li,article,mat-card').forEach((el) => {
      const cls = (el.getAttribute('class') || '').trim();
      if (!cls || !el.parentElement || !visible(el)) return;
      const text = (el.innerText || '').trim();
      if (text.length < 15 || text.length > 800 || text.split('\n').filter((l) => l.trim()).length < 2) return;
      const key = el.tagName + ' ' + cls.split(/\s+/).sort().join(' ');
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push(el);
    });
    let best = null;
    groups.forEach((els) => {
      const top = els.filter((e) => !els.some((o) => o !== e && o.contains(e)));
      if (top.length >= 3 && (!best || top.length > best.length)) best = top;
    });
    if (best) {
      cards = true;
      const heads = [], recs = [];
      best.forEach((card) => {
        const rec = {}, seen = {};
        let split = 0;
        const put = (label, v) => {
          seen[label] = (seen[label] || 0) + 1;
          const l = seen[label] > 1 ? label + ' ' + seen[label] : label;
          if (!heads.includes(l)) heads.push(l);
          rec[l] = norm(v);
        };
        card.innerText.split('\n').map((l) => l.trim()).filter((l) => /[\p{L}\p{N}]/u.test(l)).forEach((line) => {
          const re = /([A-Za-z\u0400-\u04FF][A-Za-z\u0400-\u04FF0-9 ./()#-]{0,30}):\s+/g;
          const m = Array.from(line.matchAll(re));
          if (m.length) {
            m.forEach((x, i) => put(norm(x[1]), line.slice(x.index + x[0].length, i + 1 < m.length ? m[i + 1].index : line.length)));
            return;
          }
          line.split(/\s\|\s/).forEach((part) => {
            split++;
            const p = norm(part);
            if (/^\d[\d -]*$/.test(p)) put('No', p);
            else if (p.length < 40 && /\b(master|captain|chief|officer|engineer|mate|bosun|a\.?b\.?|o\.?s\.?|cook|steward|fitter|oiler|wiper|cadet|electrician|eto|pumpman|messman|deck|motorman)\b/i.test(p)) put('Rank', p);
            else put(split === 1 ? 'Surname Name' : 'Field ' + split, p);
          });
        });
        recs.push(rec);
      });
      if (heads.length >= 2 && (!opt.sig || similar(sigOf(heads), opt.sig)))
        tables.push({ page: '', url: '', kind: 'cards', sel: cssPath(best[0].parentElement), sig: sigOf(heads), headers: heads,
          rows: recs.slice(0, maxRows).map((r) => heads.map((h) => r[h] || '')), total: 0, scrolled: false,
          truncated: recs.length > maxRows, frame: false, visible: !document.hidden });
    }
  }
  return JSON.stringify({ skip: false, visible: !document.hidden, url: location.href, title: document.title, login, cards, tables });
})
