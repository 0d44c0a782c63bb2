// The PAL4 crew-list scan of the driven browser. It runs in the page's main world and in an
// isolated world of each frame, only reads (sends no request) and gives the JSON text of
// {origin, install, headers, people}: the document's origin, the installation name in front of
// /APIGatewayPALApp/ in the paths it loaded, the PAL4 service header values kept by the page,
// and the seafarers linked on the page and in its reachable frames (at most 500).
(function () {
  const out = { origin: '', install: '', headers: {}, people: [] };
  try {
    out.origin = location.origin && location.origin !== 'null' ? location.origin : '';
  } catch (e) { /* no origin */ }

  // Only the path counts: a host in front of /APIGatewayPALApp/ is no installation name.
  const installRe = /\/([^/]+)\/APIGatewayPALApp\//;
  const installOf = (address) => {
    try {
      const m = installRe.exec(new URL(address, location.href).pathname);
      return m ? m[1] : '';
    } catch (e) {
      return '';
    }
  };
  try {
    for (const r of performance.getEntriesByType('resource')) {
      const name = installOf(r.name);
      if (name) {
        out.install = name;
        break;
      }
    }
  } catch (e) { /* no resource timing */ }
  if (!out.install) out.install = installOf(location.href);

  const wanted = ['servicepath', 'v_id', 'v_objectid'];
  const take = (key, value) => {
    const k = String(key).toLowerCase();
    for (const w of wanted) {
      if (w in out.headers) continue;
      if (k !== w && k !== 'pal.' + w && !k.endsWith('.' + w)) continue;
      if (typeof value === 'string' && value !== '' && value.length < 400) out.headers[w] = value;
    }
  };
  for (const storage of ['sessionStorage', 'localStorage']) {
    try {
      const st = window[storage];
      for (let i = 0; i < st.length; i++) {
        const k = st.key(i);
        take(k, st.getItem(k));
      }
    } catch (e) { /* storage refused */ }
  }
  for (const w of wanted) {
    try {
      take(w, window[w]);
    } catch (e) { /* no such global */ }
  }

  const idAttrs = ['data-empid', 'data-emp-id', 'data-pempid', 'data-empno', 'data-id',
    'ng-reflect-empid'];
  const selector = 'a[href],[onclick],[ng-click],' + idAttrs.map((a) => '[' + a + ']').join(',');
  const wordNum = /(?<![A-Za-z0-9_])(\d{5,9})(?![A-Za-z0-9_])/;
  const keyNum = /(?:empid|emp_id|pempid|empno|id)[^0-9]{0,4}(\d{5,9})/i;
  const letters = /[A-Za-z\u0400-\u04FF][A-Za-z\u0400-\u04FF'.\- ]{2,}/;
  const notName = /(?<!\p{L})(view|edit|details|open|open profile|документ)(?!\p{L})/iu;
  const idOf = (el) => {
    for (const a of idAttrs) {
      const m = wordNum.exec(el.getAttribute(a) || '');
      if (m) return m[1];
    }
    for (const a of ['href', 'onclick', 'ng-click']) {
      const v = el.getAttribute(a) || '';
      if (!v) continue;
      const m = keyNum.exec(v) || wordNum.exec(v);
      return m ? m[1] : '';
    }
    return '';
  };
  const nameOf = (el) => {
    for (let n = el, level = 0; n && n.nodeType === 1 && level <= 6; n = n.parentElement, level++) {
      const text = String(n.innerText || n.textContent || '').trim();
      if (!text || text.length >= 200) continue;
      // Cells of a row come apart at tabs; line breaks and wide gaps part the rest.
      for (const raw of text.split(/\r?\n|\t|\s{2,}/)) {
        const line = raw.trim();
        if (line && letters.test(line) && !/^\d+$/.test(line) && !notName.test(line)) return line;
      }
    }
    return '';
  };
  const seen = new Set();
  const scan = (doc) => {
    for (const el of doc.querySelectorAll(selector)) {
      const id = idOf(el);
      if (!id || seen.has(id)) continue;
      const name = nameOf(el);
      seen.add(id);
      if (out.people.length < 500) out.people.push({ id: id, name: name });
    }
  };
  scan(document);
  for (const f of document.querySelectorAll('iframe')) {
    try {
      if (f.contentDocument) scan(f.contentDocument);
    } catch (e) { /* another origin's frame: its own world answers for it */ }
  }
  return JSON.stringify(out);
})()
