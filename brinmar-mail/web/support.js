// The support channel: the "Support" button with its badge, the page's own screenshot with
// blurred areas, the request dialog with files and technical details, the upload's progress and
// result, and "My requests" with the maker's replies.

ICONS.support = 'M12 21a9 9 0 1 0-8-4.9L3 21l4.9-1A9 9 0 0 0 12 21zM9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.6.3-1 .8-1 1.5v.7M12 17h.01';

var SUP = {unread: 0, pending: 0, count: 0, addr: null, list: null, listDlg: null, toastShown: 0, busy: false};
const SUP_MAX_FILES = 10;
const SUP_MAX_BYTES = 10 * 1024 * 1024;
const SUP_JPEG_ABOVE = 1.5 * 1024 * 1024;
const SUP_SHOT_MAX_W = 1920;
const SUP_SHOT_WAIT = 8000;
// An input whose name, id or autocomplete names one of these is dotted in the screenshot.
const SUP_SECRET_RE = /key|token|secret|pass|pin/i;

// ---- header button, menu entry and badge ----

function supHeader() {
  const help = document.getElementById('btnHelp');
  if (!help || document.getElementById('btnSupport')) return;
  const btn = el('button', {type: 'button', id: 'btnSupport', class: 'tbtn sup-btn', onclick: () => supOpen()}, icon('support'), el('span', {class: 'sup-lbl'}), el('span', {class: 'sup-badge', hidden: true}));
  const wrap = help.closest('.menu-wrap') || help;
  wrap.parentNode.insertBefore(btn, wrap.nextSibling);
  const diag = document.getElementById('miDiag');
  if (diag) {
    diag.parentNode.insertBefore(el('button', {type: 'button', id: 'miSupList', role: 'menuitem', onclick: () => {
      if (typeof menusClose === 'function') menusClose();
      supListOpen();
    }}), diag.nextSibling);
  }
  supHeaderText();
}

function supHeaderText() {
  const btn = document.getElementById('btnSupport');
  if (!btn) return;
  btn.querySelector('.sup-lbl').textContent = t('sup.btn');
  const tip = [t('sup.tip')];
  if (SUP.unread) tip.push(t('sup.tipUnread', SUP.unread));
  if (SUP.pending) tip.push(t('sup.tipPending', SUP.pending));
  btn.title = tip.join('\n');
  btn.setAttribute('aria-label', t('sup.btn'));
  const badge = btn.querySelector('.sup-badge');
  badge.hidden = !SUP.unread && !SUP.pending;
  badge.textContent = SUP.unread ? String(SUP.unread) : '';
  badge.classList.toggle('dot', !SUP.unread && !!SUP.pending);
  const mi = document.getElementById('miSupList');
  if (mi) mi.textContent = t('sup.mine');
}

function supCounts(v) {
  if (!v) return;
  const grew = v.unread > SUP.unread;
  SUP.unread = v.unread || 0;
  SUP.pending = v.pending || 0;
  if (v.count !== undefined) SUP.count = v.count;
  if (typeof v.addr === 'string') SUP.addr = v.addr;
  supHeaderText();
  if (grew && !SUP.listDlg) {
    toast(t('sup.replied'), {action: {label: t('sup.open'), fn: supListOpen}});
  }
}

async function supPoll() {
  try {
    supCounts(await api('/api/support/list?light=1'));
  } catch (e) {
    // the next poll tries again
  }
}

// ---- screenshot of the page itself ----

const SUP_SKIP = new Set(['SCRIPT', 'NOSCRIPT', 'TEMPLATE', 'LINK', 'STYLE', 'META', 'TITLE', 'BASE']);
const supDataURLs = new Map();

function supSecretInput(n) {
  if (n.type === 'password') return true;
  return [n.name, n.id, n.getAttribute('autocomplete')].some((s) => s && SUP_SECRET_RE.test(s));
}

function supBox(w, h) {
  return el('div', {style: `width:${w}px;height:${h}px;background:#9fb3c8`});
}

// The clone of `src` with the values the user sees, scrolled areas shifted, canvases and frames
// as pictures; frames are drawn by `frames` (filled here, awaited by the caller).
function supClone(src, frames) {
  if (src.nodeType === 3) return document.createTextNode(src.nodeValue);
  if (src.nodeType !== 1) return null;
  const tag = src.tagName;
  if (SUP_SKIP.has(tag) || src.hasAttribute('data-noshot')) return null;
  const r = src.getBoundingClientRect();
  if (tag === 'CANVAS') {
    let url = '';
    try {
      url = src.toDataURL();
    } catch (e) {
      return supBox(r.width, r.height);
    }
    return el('img', {src: url, style: `width:${r.width}px;height:${r.height}px`});
  }
  if (tag === 'VIDEO' || tag === 'AUDIO' || tag === 'OBJECT' || tag === 'EMBED') return supBox(r.width, r.height);
  if (tag === 'IFRAME') {
    const img = el('img', {style: `width:${r.width}px;height:${r.height}px;background:#9fb3c8`});
    let doc = null;
    try {
      doc = src.contentDocument;
    } catch (e) {
      doc = null;
    }
    if (doc && doc.body && r.width > 0 && r.height > 0) {
      frames.push(supRender(doc, r.width, r.height, 1).then((c) => {
        img.src = c.toDataURL();
      }).catch(() => {}));
    }
    return img;
  }
  const c = src.cloneNode(false);
  if (tag === 'INPUT') {
    if (src.type === 'checkbox' || src.type === 'radio') {
      if (src.checked) c.setAttribute('checked', '');
      else c.removeAttribute('checked');
    } else if (src.type !== 'file') {
      const v = src.value || '';
      c.setAttribute('value', v && supSecretInput(src) ? '••••••••' : v);
    }
  } else if (tag === 'TEXTAREA') {
    c.textContent = src.value && supSecretInput(src) ? '••••••••' : src.value;
    return c;
  } else if (tag === 'SELECT') {
    for (const o of src.options) {
      const oc = o.cloneNode(true);
      if (o.selected) oc.setAttribute('selected', '');
      else oc.removeAttribute('selected');
      c.appendChild(oc);
    }
    return c;
  }
  const cs = getComputedStyle(src);
  if (cs.position === 'sticky') {
    c.style.position = 'relative';
    c.style.top = '0';
  }
  const sx = src.scrollLeft, sy = src.scrollTop;
  for (const k of src.childNodes) {
    const kc = supClone(k, frames);
    if (!kc) continue;
    if ((sx || sy) && kc.nodeType === 1) kc.style.transform = `translate(${-sx}px, ${-sy}px)`;
    c.appendChild(kc);
  }
  if (sx || sy) c.style.overflow = 'hidden';
  return c;
}

async function supDataURL(url) {
  if (supDataURLs.has(url)) return supDataURLs.get(url);
  const p = fetch(url).then((r) => r.blob()).then((b) => new Promise((ok) => {
    const fr = new FileReader();
    fr.onload = () => ok(fr.result);
    fr.onerror = () => ok(url);
    fr.readAsDataURL(b);
  })).catch(() => url);
  supDataURLs.set(url, p);
  return p;
}

// The text of every active style sheet with its images and fonts inlined as data URLs.
async function supStyles(doc) {
  let css = '';
  for (const sh of doc.styleSheets) {
    let rules;
    try {
      rules = sh.cssRules;
    } catch (e) {
      continue;
    }
    if (sh.disabled || !rules) continue;
    const base = sh.href || doc.baseURI;
    let text = '';
    for (const r of rules) text += r.cssText + '\n';
    const urls = new Set();
    text.replace(/url\(["']?([^"')]+)["']?\)/g, (m, u) => {
      if (!u.startsWith('data:')) urls.add(u);
      return m;
    });
    for (const u of urls) {
      const abs = new URL(u, base).href;
      const data = await supDataURL(abs);
      text = text.split(u).join(data);
    }
    css += text;
  }
  return css + '\n*{animation:none!important;transition:none!important;caret-color:transparent!important}';
}

// The document drawn onto a canvas of w × h CSS pixels at `scale`.
async function supRender(doc, w, h, scale) {
  const frames = [];
  const body = supClone(doc.body, frames);
  await Promise.all(frames);
  const css = await supStyles(doc);
  const htmlEl = doc.documentElement;
  const box = document.createElement('div');
  box.setAttribute('xmlns', 'http://www.w3.org/1999/xhtml');
  box.className = htmlEl.className;
  for (const a of htmlEl.attributes) if (a.name.startsWith('data-')) box.setAttribute(a.name, a.value);
  box.setAttribute('style', `width:${w}px;height:${h}px;overflow:hidden;position:relative`);
  // The page's root rules apply to the box: ":root[x] img" becomes ":is(:root, div.sup-root)[x] img", never a
  // bare ":root" that would match the picture's own root (and tint all of it).
  box.appendChild(el('style', {text: css.replace(/:root\b/g, ':is(:root, div.sup-root)').replace(/\bhtml\b/g, 'div.sup-root')}));
  box.classList.add('sup-root');
  if (body) box.appendChild(body);
  const xml = new XMLSerializer().serializeToString(box);
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}">` +
    `<foreignObject x="0" y="0" width="100%" height="100%">${xml}</foreignObject></svg>`;
  const img = new Image();
  img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
  await img.decode();
  const c = document.createElement('canvas');
  c.width = Math.max(1, Math.round(w * scale));
  c.height = Math.max(1, Math.round(h * scale));
  const ctx = c.getContext('2d');
  ctx.scale(scale, scale);
  ctx.drawImage(img, 0, 0, w, h);
  return c;
}

// The window's picture at most 1,920 px wide, or null after 8 s or a failure.
async function supCapture() {
  const w = window.innerWidth, h = window.innerHeight;
  const scale = Math.min(1, SUP_SHOT_MAX_W / w);
  let timer;
  const late = new Promise((ok) => {
    timer = setTimeout(() => ok(null), SUP_SHOT_WAIT);
  });
  try {
    return await Promise.race([supRender(document, w, h, scale), late]);
  } catch (e) {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

// ---- blurring and encoding ----

// The picture with every rectangle pixelated: shrunk twelve times, drawn back 6 px larger on
// every side with a 4 px blur, clipped to the rectangle.
function supBlurred(shot, rects) {
  const c = document.createElement('canvas');
  c.width = shot.width;
  c.height = shot.height;
  const ctx = c.getContext('2d');
  ctx.drawImage(shot, 0, 0);
  for (const r of rects) {
    const sw = Math.max(1, Math.round(r.w / 12)), sh = Math.max(1, Math.round(r.h / 12));
    const small = document.createElement('canvas');
    small.width = sw;
    small.height = sh;
    small.getContext('2d').drawImage(shot, r.x, r.y, r.w, r.h, 0, 0, sw, sh);
    ctx.save();
    ctx.beginPath();
    ctx.rect(r.x, r.y, r.w, r.h);
    ctx.clip();
    ctx.imageSmoothingEnabled = false;
    ctx.filter = 'blur(4px)';
    ctx.drawImage(small, 0, 0, sw, sh, r.x - 6, r.y - 6, r.w + 12, r.h + 12);
    ctx.restore();
  }
  return c;
}

function supBlob(canvas, type, q) {
  return new Promise((ok) => canvas.toBlob((b) => ok(b), type, q));
}

// PNG, or JPEG at 0.85 when the PNG is over 1.5 MiB.
async function supEncode(canvas) {
  const png = await supBlob(canvas, 'image/png');
  if (png && png.size <= SUP_JPEG_ABOVE) return png;
  return (await supBlob(canvas, 'image/jpeg', 0.85)) || png;
}

function supBlurEditor(st, done) {
  const view = document.createElement('canvas');
  const maxW = Math.min(window.innerWidth - 120, 1100), k = Math.min(1, maxW / st.shot.width);
  view.width = Math.round(st.shot.width * k);
  view.height = Math.round(st.shot.height * k);
  view.className = 'sup-blur-canvas';
  let drag = null;
  const draw = () => {
    const ctx = view.getContext('2d');
    ctx.drawImage(supBlurred(st.shot, st.rects), 0, 0, view.width, view.height);
    ctx.strokeStyle = '#c2187a';
    ctx.lineWidth = 2;
    for (const r of st.rects.concat(drag ? [drag] : [])) ctx.strokeRect(r.x * k, r.y * k, r.w * k, r.h * k);
    count.textContent = t('sup.blurred', st.rects.length);
  };
  const at = (ev) => {
    const b = view.getBoundingClientRect();
    return {x: (ev.clientX - b.left) / k, y: (ev.clientY - b.top) / k};
  };
  view.addEventListener('pointerdown', (ev) => {
    const p = at(ev);
    drag = {x0: p.x, y0: p.y, x: p.x, y: p.y, w: 0, h: 0};
    view.setPointerCapture(ev.pointerId);
  });
  view.addEventListener('pointermove', (ev) => {
    if (!drag) return;
    const p = at(ev);
    Object.assign(drag, {x: Math.min(drag.x0, p.x), y: Math.min(drag.y0, p.y), w: Math.abs(p.x - drag.x0),
      h: Math.abs(p.y - drag.y0)});
    draw();
  });
  view.addEventListener('pointerup', () => {
    if (drag && drag.w > 6 && drag.h > 6) {
      st.rects.push({x: Math.round(drag.x), y: Math.round(drag.y), w: Math.round(drag.w), h: Math.round(drag.h)});
    }
    drag = null;
    draw();
  });
  const count = el('span', {class: 'muted'});
  const m = modal({title: t('sup.blur'), wide: true, onClose: done,
    body: el('div', {class: 'sup-blur'}, el('p', {class: 'muted', text: t('sup.blurHint')}), view,
      el('div', {class: 'sup-row'}, count)),
    buttons: [
      {label: t('sup.undo'), keep: true, fn: () => {
        st.rects.pop();
        draw();
      }},
      {label: t('sup.clear'), keep: true, fn: () => {
        st.rects.length = 0;
        draw();
      }},
      {label: t('sup.done'), primary: true},
    ]});
  draw();
  return m;
}

// ---- the request dialog ----

function supErrText(err) {
  if (!err) return '';
  const i = err.indexOf(': ');
  const code = i >= 0 ? err.slice(0, i) : err, detail = i >= 0 ? err.slice(i + 2) : '';
  return has('e.' + code) ? (detail ? t('e.' + code, detail) : t('e.' + code)) : err;
}

function supPageText() {
  const title = document.getElementById('pageTitle');
  const path = (location.hash || '#/').slice(1);
  const head = title && title.textContent.trim();
  return head ? path + ' — ' + head : path;
}

async function supOpen() {
  if (SUP.busy) return;
  SUP.busy = true;
  let shot = null;
  try {
    shot = await supCapture();
  } finally {
    SUP.busy = false;
  }
  const st = {type: 'problem', shot, rects: [], removed: false, blob: null, files: [], diag: null, list: null};
  supDialog(st);
}

function supDialog(st) {
  const page = supPageText();
  const text = el('textarea', {class: 'inp sup-text', id: 'supText', rows: 6, maxlength: 8000,
    'aria-label': t('sup.msg')});
  const email = el('input', {class: 'inp', id: 'supEmail', type: 'email', maxlength: 200, autocomplete: 'email'});
  const diagOn = el('input', {type: 'checkbox', id: 'supDiag', checked: true});
  const types = el('div', {class: 'sup-types', role: 'group'});
  const banner = el('div', {class: 'sup-banner', hidden: true});
  const shotBox = el('div', {class: 'sup-shot'});
  const fileList = el('ul', {class: 'sup-files'});
  const fileIn = el('input', {type: 'file', multiple: true, hidden: true});
  const sizeLine = el('div', {class: 'sup-size', id: 'supSize'});
  const note = el('p', {class: 'muted sup-note'});
  const target = el('span', {class: 'sup-target', hidden: true});
  const diagBox = el('pre', {class: 'sup-diag', hidden: true});

  const setType = (tp) => {
    st.type = tp;
    for (const b of types.children) b.setAttribute('aria-pressed', String(b.dataset.type === tp));
    text.placeholder = t('sup.ph.' + tp);
  };
  for (const tp of ['problem', 'idea', 'question']) {
    types.appendChild(el('button', {type: 'button', class: 'btn sm', dataset: {type: tp}, text: t('sup.type.' + tp),
      onclick: () => setType(tp)}));
  }
  setType(st.type);

  const shotBytes = () => (st.shot && !st.removed && st.blob ? st.blob.size : 0);
  const filesBytes = () => st.files.reduce((n, f) => n + f.size, 0);
  const diagBytes = () => (diagOn.checked && st.diag ? JSON.stringify(st.diag).length : 0);
  const sizeDraw = () => {
    const att = shotBytes() + filesBytes();
    const all = att + diagBytes() + new Blob([text.value]).size;
    sizeLine.classList.remove('warn', 'bad');
    if (att > SUP_MAX_BYTES) {
      sizeLine.classList.add('bad');
      sizeLine.textContent = t('sup.tooLarge', fmtSize(att), fmtSize(SUP_MAX_BYTES));
      return;
    }
    const limit = st.list && st.list.limitKB ? st.list.limitKB * 1024 : 0;
    if (limit && all * 1.37 > limit) {
      sizeLine.classList.add('warn');
      sizeLine.textContent = t('sup.mailBig', fmtSize(all * 1.37), fmtSize(limit));
      return;
    }
    sizeLine.textContent = t('sup.size', fmtSize(all));
  };
  const encode = async () => {
    st.blob = st.shot ? await supEncode(supBlurred(st.shot, st.rects)) : null;
    shotDraw();
    sizeDraw();
  };
  const shotDraw = () => {
    if (!st.shot) {
      put(shotBox, el('p', {class: 'muted', text: t('sup.noShot')}));
      return;
    }
    if (st.removed) {
      put(shotBox, el('span', {class: 'muted', text: t('sup.shotOff')}), ' ',
        el('button', {type: 'button', class: 'btn sm link', text: t('sup.shotBack'), onclick: () => {
          st.removed = false;
          shotDraw();
          sizeDraw();
        }}));
      return;
    }
    const thumb = el('img', {class: 'sup-thumb', alt: t('sup.shot'), src: st.blob ? URL.createObjectURL(st.blob) : '',
      onclick: () => supBlurEditor(st, encode)});
    put(shotBox, thumb, el('div', {class: 'sup-shot-side'},
      el('button', {type: 'button', class: 'btn sm', id: 'supBlur', text: t('sup.blur'), onclick: () => supBlurEditor(st, encode)}),
      el('button', {type: 'button', class: 'btn sm', id: 'supShotOff', text: t('sup.remove'), onclick: () => {
        st.removed = true;
        shotDraw();
        sizeDraw();
      }}),
      el('div', {class: 'muted', text: t('sup.blurred', st.rects.length)}),
      el('div', {class: 'muted', text: `${st.shot.width} × ${st.shot.height} · ${st.blob ? fmtSize(st.blob.size) : ''}`})));
  };
  const filesDraw = () => {
    put(fileList, st.files.map((f, i) => el('li', {}, el('span', {text: f.name + ' · ' + fmtSize(f.size)}),
      el('button', {type: 'button', class: 'btn sm link', 'aria-label': t('sup.remove'), text: '×', onclick: () => {
        st.files.splice(i, 1);
        filesDraw();
        sizeDraw();
      }}))));
  };
  const addFiles = (list) => {
    const exts = (st.list && st.list.exts) || [];
    for (const f of list) {
      const dot = f.name.lastIndexOf('.');
      const ext = dot >= 0 ? f.name.slice(dot).toLowerCase() : '';
      if (exts.length && !exts.includes(ext)) {
        toast(t('e.sup_type', f.name), {err: true});
        continue;
      }
      if (st.files.some((x) => x.name === f.name && x.size === f.size)) continue;
      if (st.files.length >= SUP_MAX_FILES) {
        toast(t('e.sup_many', SUP_MAX_FILES), {err: true});
        break;
      }
      st.files.push(f);
    }
    filesDraw();
    sizeDraw();
  };
  fileIn.addEventListener('change', () => {
    addFiles(fileIn.files);
    fileIn.value = '';
  });
  const drop = el('div', {class: 'sup-drop'}, t('sup.drop') + ' ',
    el('button', {type: 'button', class: 'btn sm link', text: t('sup.choose'), onclick: () => fileIn.click()}),
    el('div', {class: 'muted', text: t('sup.dropHint', fmtSize(SUP_MAX_BYTES))}), fileIn);
  text.addEventListener('input', sizeDraw);
  diagOn.addEventListener('change', sizeDraw);

  const loadDiag = async () => {
    try {
      st.diag = await api('/api/support/diag?page=' + encodeURIComponent(page));
    } catch (e) {
      st.diag = null;
    }
    if (!diagBox.hidden) diagBox.textContent = JSON.stringify(st.diag, null, 2);
    sizeDraw();
  };

  const body = el('div', {class: 'sup-dlg'},
    banner,
    types,
    el('label', {class: 'lbl', for: 'supText', text: t('sup.msg')}), text,
    shotBox,
    drop, fileList,
    el('label', {class: 'lbl', for: 'supEmail', text: t('sup.email')}), email,
    el('label', {class: 'sup-check'}, diagOn, ' ', t('sup.diag')),
    el('div', {class: 'muted sup-hint'}, t('sup.diagHint'), ' ',
      el('button', {type: 'button', class: 'btn sm link', id: 'supShowDiag', text: t('sup.showDiag'), onclick: () => {
        diagBox.hidden = !diagBox.hidden;
        diagBox.textContent = JSON.stringify(st.diag, null, 2);
      }})),
    diagBox,
    note, target,
    sizeLine);
  body.addEventListener('dragover', (ev) => ev.preventDefault());
  body.addEventListener('drop', (ev) => {
    ev.preventDefault();
    if (ev.dataTransfer && ev.dataTransfer.files) addFiles(ev.dataTransfer.files);
  });

  let dlg = null;
  const send = async (via) => {
    const msg = text.value.trim();
    if (!msg) {
      toast(t('e.sup_text'), {err: true});
      text.focus();
      return false;
    }
    if (email.value && !email.checkValidity()) {
      toast(t('e.sup_email'), {err: true});
      email.focus();
      return false;
    }
    if (shotBytes() + filesBytes() > SUP_MAX_BYTES) {
      toast(t('sup.tooLarge', fmtSize(shotBytes() + filesBytes()), fmtSize(SUP_MAX_BYTES)), {err: true});
      return false;
    }
    if (diagOn.checked && !st.diag) await loadDiag();
    const fd = new FormData();
    fd.append('type', st.type);
    fd.append('text', msg);
    fd.append('email', email.value.trim());
    fd.append('page', page);
    fd.append('via', via);
    fd.append('lang', L);
    if (diagOn.checked && st.diag) fd.append('diag', JSON.stringify(st.diag));
    if (st.shot && !st.removed && st.blob) {
      fd.append('screenshot', st.blob, st.blob.type === 'image/jpeg' ? 'screen.jpg' : 'screen.png');
    }
    for (const f of st.files) fd.append('files', f, f.name);
    const btns = dlg.el.querySelectorAll('.modal-foot button');
    for (const b of btns) b.disabled = true;
    let v;
    try {
      v = await api('/api/support/send', {form: fd});
    } catch (e) {
      for (const b of btns) b.disabled = false;
      toastErr(e);
      return false;
    }
    dlg.close();
    if (via === 'mail') supMailDone(v);
    else supProgress(v.item);
    supPoll();
    return true;
  };
  dlg = modal({title: t('sup.title'), wide: true, body, buttons: [
    {label: t('sup.mine'), fn: () => supListOpen()},
    {label: t('c.cancel')},
    {label: t('sup.viaMail'), fn: () => send('mail')},
    {label: t('sup.send'), primary: true, fn: () => send('direct')},
  ]});
  const foot = dlg.el.querySelector('.modal-foot');
  if (foot && foot.firstChild) foot.firstChild.id = 'supMine';
  if (foot) foot.lastChild.id = 'supSend';
  if (!st.shot) shotDraw();
  encode();
  filesDraw();
  loadDiag();
  (async () => {
    try {
      st.list = await api('/api/support/list');
    } catch (e) {
      return;
    }
    SUP.list = st.list;
    supCounts(st.list);
    if (!email.value && st.list.email) email.value = st.list.email;
    if (foot && foot.firstChild) foot.firstChild.textContent = t('sup.mine') + (st.list.count ? ` (${st.list.count})` : '');
    // A build without the support addresses says so instead of drafting or sending nowhere.
    const mailBtn = foot && foot.children[2], sendBtn = foot && foot.lastChild;
    if (mailBtn) mailBtn.disabled = !st.list.addr;
    if (sendBtn) sendBtn.disabled = st.list.direct === false;
    note.textContent = st.list.addr && st.list.direct !== false ? t('sup.ways', st.list.addr)
      : !st.list.addr && st.list.direct === false ? t('e.sup_unset')
      : !st.list.addr ? t('sup.noMail') : t('sup.noDirect');
    if (st.list.demo && st.list.target) {
      target.hidden = false;
      target.textContent = t('sup.demoTarget', st.list.target);
    }
    const withReply = (st.list.items || []).find((x) => x.unread > 0);
    if (withReply) {
      banner.hidden = false;
      put(banner, t('sup.bannerReply') + ' ' + (withReply.id || ''), ' ',
        el('button', {type: 'button', class: 'btn sm', text: t('sup.open'), onclick: () => {
          dlg.close();
          supListOpen();
        }}));
    }
    sizeDraw();
  })();
  setTimeout(() => text.focus(), 40);
}

function supMailDone(v) {
  if (typeof draftToast === 'function' && v.draft) draftToast(v.draft, 1);
  modal({title: t('sup.mailReady'), body: t('sup.mailReadyText', (SUP.list && SUP.list.addr) || ''),
    buttons: [{label: t('c.close'), primary: true}]});
}

// The upload's progress, then its result.
function supProgress(item) {
  const bar = el('div', {class: 'sup-bar'}, el('i'));
  const line = el('div', {class: 'muted sup-prog-line'});
  const box = el('div', {class: 'sup-progress'}, el('p', {text: t('sup.sending')}), bar, line);
  const dlg = modal({title: t('sup.title'), body: box, buttons: [{label: t('sup.done'), primary: true}]});
  let cur = item;
  const draw = () => {
    const done = cur.done || 0, total = cur.total || 0;
    const pct = total ? Math.round((done / total) * 100) : 0;
    bar.firstChild.style.width = Math.max(2, pct) + '%';
    line.textContent = t('sup.of', fmtSize(done), fmtSize(total)) + ' · ' + pct + ' %';
  };
  const tick = async () => {
    if (!document.body.contains(box)) return;
    if (cur.state !== 'sending') return supResult(dlg, box, cur);
    draw();
    let wait = 350;
    try {
      cur = await api('/api/support/item?id=' + encodeURIComponent(cur.localId));
    } catch (e) {
      wait = 1500;
    }
    setTimeout(tick, cur.state === 'sending' ? wait : 0);
  };
  tick();
}

function supResult(dlg, box, it) {
  const foot = dlg.el.querySelector('.modal-foot');
  if (it.state === 'sent') {
    put(box, el('h3', {class: 'sup-ok', text: t('sup.sent')}),
      el('p', {}, t('sup.number') + ': ', el('b', {class: 'sup-num', text: it.id || ''}), ' ',
        !it.demo && el('button', {type: 'button', class: 'btn sm link', text: t('sup.copy'),
          onclick: () => navigator.clipboard && navigator.clipboard.writeText(it.id)})),
      el('p', {class: 'muted', text: t('sup.sentText')}),
      it.demo && el('p', {class: 'muted sup-demo', text: t('sup.demo')}));
    return;
  }
  if (it.state === 'queued') {
    put(box, el('h3', {text: t('sup.queuedTitle')}), el('p', {class: 'muted', text: t('sup.queuedText')}));
  } else {
    put(box, el('h3', {class: 'sup-bad', text: t('sup.failedTitle')}), el('p', {text: supErrText(it.err)}));
  }
  if (foot) {
    foot.insertBefore(el('button', {type: 'button', class: 'btn', text: t('sup.viaMail'), onclick: async () => {
      try {
        const v = await api('/api/support/viamail', {body: {id: it.localId}});
        dlg.close();
        supMailDone(v);
      } catch (e) {
        toastErr(e);
      }
    }}), foot.firstChild);
  }
}

// ---- My requests ----

function supState(it) {
  if (it.state === 'sent') {
    if (it.status === 'answered') return t('sup.st.answered');
    if (it.status === 'closed') return t('sup.st.closed');
    if (it.status === 'gone') return t('sup.st.gone');
    return it.replies && it.replies.length ? t('sup.st.answered') : t('sup.st.awaiting');
  }
  return t('sup.st.' + it.state);
}

function supCard(it, redraw) {
  const lines = (it.text || '').split('\n').slice(0, 3).join('\n');
  const what = [];
  if (it.shot) what.push(t('sup.shot'));
  if (it.files && it.files.length) what.push(t('sup.nFiles', it.files.length));
  if (it.diag) what.push(t('sup.diagShort'));
  if (it.via === 'mail') what.push(t('sup.viaMailShort'));
  if (it.demo) what.push(t('sup.demo'));
  let extra = null;
  if (it.state === 'queued') {
    const next = toMs(it.nextTry) - Date.now();
    extra = el('div', {class: 'muted'}, t('sup.queuedText'),
      next > 0 && el('div', {text: t('sup.nextTry', next < 60000 ? t('sup.underMin') : t('rel.in', fmtDur(Math.round(next / 60000))))}));
  } else if (it.state === 'failed') {
    extra = el('div', {class: 'sup-bad', text: supErrText(it.err)});
  } else if (it.state === 'draft') {
    extra = el('div', {class: 'muted', text: t('sup.draftNote')});
  } else if (it.state === 'sending') {
    const pct = it.total ? Math.round(((it.done || 0) / it.total) * 100) : 0;
    extra = el('div', {class: 'sup-bar'}, el('i', {style: `width:${Math.max(2, pct)}%`}));
  }
  const act = async (path, body) => {
    try {
      await api(path, {body});
    } catch (e) {
      toastErr(e);
    }
    redraw();
  };
  const seen = it.seen || 0;
  return el('div', {class: 'sup-card', dataset: {id: it.localId, state: it.state}},
    el('div', {class: 'sup-card-head'},
      el('b', {text: t('sup.type.' + it.type)}), ' ',
      it.state !== 'draft' && el('span', {class: 'muted', text: it.id || t('sup.noNumber')}), ' ',
      el('span', {class: 'sup-state', text: supState(it)}),
      it.unread > 0 && el('span', {class: 'sup-badge', text: '+' + it.unread}),
      el('span', {class: 'muted sup-when', text: fmtDateTime(it.created)})),
    el('div', {class: 'sup-card-text', text: lines}),
    what.length > 0 && el('div', {class: 'muted', text: what.join(' · ')}),
    extra,
    (it.replies || []).map((r, i) => el('div', {class: 'sup-reply' + (i >= seen ? ' new' : '')},
      el('div', {class: 'muted', text: t('sup.replyFrom') + ' · ' + fmtDateTime(r.at)}),
      el('div', {text: r.text}))),
    el('div', {class: 'sup-card-act'},
      it.state === 'queued' && el('button', {type: 'button', class: 'btn sm', text: t('sup.sendNow'),
        onclick: () => act('/api/support/retry', {id: it.localId})}),
      (it.state === 'queued' || it.state === 'failed') && el('button', {type: 'button', class: 'btn sm',
        text: t('sup.viaMail'), onclick: async () => {
          try {
            supMailDone(await api('/api/support/viamail', {body: {id: it.localId}}));
          } catch (e) {
            toastErr(e);
          }
          redraw();
        }}),
      (it.state === 'queued' || it.state === 'failed') && el('button', {type: 'button', class: 'btn sm danger',
        text: t('sup.delete'), onclick: async () => {
          if (await confirmBox(t('sup.delete'), t('sup.deleteQ'), t('sup.delete'), true)) {
            act('/api/support/remove', {id: it.localId});
          }
        }}),
      it.id && !it.demo && el('button', {type: 'button', class: 'btn sm link', text: t('sup.copy'),
        onclick: () => navigator.clipboard && navigator.clipboard.writeText(it.id)})));
}

async function supListOpen() {
  if (SUP.listDlg) return;
  const box = el('div', {class: 'sup-list', id: 'supList'}, el('div', {class: 'spinner'}));
  let timer = null;
  const dlg = modal({title: t('sup.mine'), wide: true, body: box, onClose: () => {
    clearTimeout(timer);
    SUP.listDlg = null;
  }, buttons: [
    {label: t('sup.new'), fn: () => {
      setTimeout(supOpen, 0);
    }},
    {label: t('c.close'), primary: true},
  ]});
  SUP.listDlg = dlg;
  const draw = async () => {
    let v;
    try {
      v = await api('/api/support/list');
    } catch (e) {
      put(box, el('div', {class: 'card err', text: errText(e)}));
      return null;
    }
    SUP.list = v;
    supCounts(v);
    if (!v.items.length) put(box, el('p', {class: 'muted', text: t('sup.none')}));
    else put(box, v.items.map((it) => supCard(it, draw)));
    clearTimeout(timer);
    if (SUP.listDlg && v.items.some((x) => x.state === 'sending')) timer = setTimeout(draw, 800);
    return v;
  };
  const markRead = async (v, poll) => {
    const ids = ((v && v.items) || []).filter((x) => x.unread > 0).map((x) => x.localId);
    if (!ids.length && !poll) return;
    try {
      supCounts(await api('/api/support/read', {body: {ids, poll}}));
    } catch (e) {
      // marks come with the next opening
    }
  };
  const v = await draw();
  await markRead(v, true);
  setTimeout(async () => {
    if (!SUP.listDlg) return;
    const again = await draw();
    await markRead(again, false);
  }, 6000);
}

// ---- start ----

if (typeof document !== 'undefined' && document.getElementById) {
  document.addEventListener('DOMContentLoaded', () => {
    supHeader();
    setTimeout(() => {
      supPoll();
      setInterval(supPoll, 60000);
    }, 2500);
  });
  onLang(supHeaderText);
}

addI18n({
  'sup.btn': ['Поддержка', 'Support'],
  'sup.tip': ['Написать в поддержку Brinmar: проблема, идея или вопрос',
    'Write to Brinmar support: a problem, an idea or a question'],
  'sup.tipUnread': ['Новые ответы: {0}', 'New replies: {0}'],
  'sup.tipPending': ['Ждут связи: {0}', 'Waiting for connection: {0}'],
  'sup.replied': ['Brinmar ответил на ваш запрос', 'Brinmar replied to your request'],
  'sup.open': ['Открыть', 'Open'],
  'sup.mine': ['Мои запросы', 'My requests'],
  'sup.title': ['Поддержка Brinmar', 'Brinmar support'],
  'sup.bannerReply': ['Есть ответ Brinmar на ваш запрос', 'There is a reply from Brinmar to your request'],
  'sup.type.problem': ['Проблема', 'Problem'],
  'sup.type.idea': ['Идея', 'Idea'],
  'sup.type.question': ['Вопрос', 'Question'],
  'sup.ph.problem': ['Что не работает? Что вы делали и что ожидали?',
    'What does not work? What did you do and what did you expect?'],
  'sup.ph.idea': ['Что добавить или упростить? Как вы делаете это сейчас?',
    'What should we add or make easier? How do you do it now?'],
  'sup.ph.question': ['Ваш вопрос о программе', 'Your question about the program'],
  'sup.msg': ['Ваше сообщение', 'Your message'],
  'sup.shot': ['снимок экрана', 'screenshot'],
  'sup.noShot': ['Не удалось сделать снимок экрана — можно приложить файл.',
    'Could not take the screenshot — you can attach a file instead.'],
  'sup.blur': ['Скрыть область', 'Blur area'],
  'sup.blurHint': ['Обведите мышью то, что нельзя показывать.', 'Drag over what must not be shown.'],
  'sup.undo': ['Отменить последнее', 'Undo last'],
  'sup.clear': ['Очистить всё', 'Clear all'],
  'sup.remove': ['Убрать', 'Remove'],
  'sup.shotOff': ['Снимок экрана не приложен', 'No screenshot attached'],
  'sup.shotBack': ['Вернуть снимок', 'Restore screenshot'],
  'sup.blurred': ['Скрыто областей: {0}', 'Blurred areas: {0}'],
  'sup.drop': ['Перетащите файлы сюда', 'Drop files here'],
  'sup.choose': ['или выберите', 'or choose'],
  'sup.dropHint': ['До 10 файлов, вместе со снимком не больше {0}.', 'Up to 10 files, {0} at most with the screenshot.'],
  'sup.email': ['E-mail для ответа', 'E-mail for the reply'],
  'sup.diag': ['Приложить технические сведения', 'Add technical details'],
  'sup.diagHint': ['Версии программы и Windows, текущий экран, флаги настроек и последние 40 строк журнала. ' +
    'Адреса e-mail, номера паспортов и длинные числа скрываются; ключей и паролей там нет.',
  'The program and Windows versions, the current screen, the settings flags and the last 40 log lines. ' +
    'E-mail addresses, passport numbers and long digit strings are masked; no keys or passwords are included.'],
  'sup.showDiag': ['Показать, что именно отправляется', 'Show exactly what is sent'],
  'sup.ways': ['Запрос уходит напрямую на сайт Brinmar, а если интернета нет — ждёт связи. ' +
    'Можно отправить его и через судовую почту на {0}.',
  'The request goes straight to the Brinmar site and waits for the internet when there is none. ' +
    'You can also send it via ship e-mail to {0}.'],
  'sup.noMail': ['Отправка через судовую почту не настроена в этой программе: запрос уходит только напрямую.',
    'Sending via ship e-mail is not set up in this program: the request goes directly only.'],
  'sup.noDirect': ['Прямая отправка не настроена в этой программе: запрос можно отправить только через судовую почту.',
    'Direct sending is not set up in this program: the request can go via ship e-mail only.'],
  'sup.demoTarget': ['Отправка на (демо): {0}', 'Sending to (demo): {0}'],
  'sup.size': ['Размер: {0}', 'Size: {0}'],
  'sup.tooLarge': ['Слишком много: {0} из {1}. Уберите часть файлов.', 'Too large: {0} of {1}. Remove some files.'],
  'sup.mailBig': ['Письмо будет ≈ {0}, больше ограничения судовой почты ({1}). Уберите часть файлов или отправьте напрямую.',
    'The e-mail will be ≈ {0}, more than the ship’s mail limit ({1}). Remove some files or send directly.'],
  'sup.viaMail': ['Через судовую почту', 'Via ship e-mail'],
  'sup.send': ['Отправить', 'Send'],
  'sup.mailReady': ['Черновик письма готов', 'E-mail draft ready'],
  'sup.mailReadyText': ['Письмо на {0} со снимком и файлами открыто в почтовой программе: проверьте его и нажмите «Отправить». Ответ придёт на судовую почту.',
    'The e-mail to {0} with the screenshot and files is open in your mail program: check it and press Send. The reply comes to the ship’s e-mail.'],
  'sup.sending': ['Отправка на сайт Brinmar…', 'Sending to the Brinmar site…'],
  'sup.of': ['{0} из {1}', '{0} of {1}'],
  'sup.sent': ['Запрос отправлен', 'Request sent'],
  'sup.number': ['Номер запроса', 'Request number'],
  'sup.copy': ['Скопировать номер', 'Copy number'],
  'sup.sentText': ['Ответ Brinmar придёт на ваш e-mail (если указан) и в «Мои запросы» — программа сама проверяет ответы, когда есть интернет.',
    'Brinmar’s reply comes to your e-mail (if given) and to “My requests” — the program checks for replies by itself whenever there is internet.'],
  'sup.demo': ['демо: на самом деле не отправлено', 'demo: not really sent'],
  'sup.queuedTitle': ['Нет связи с сайтом Brinmar', 'No connection to the Brinmar site'],
  'sup.queuedText': ['Запрос сохранён на этом компьютере и уйдёт сам, когда появится интернет. Если это надолго, отправьте его через судовую почту.',
    'The request is saved on this computer and will go by itself when the internet is back. If that will take a while, send it via ship e-mail.'],
  'sup.failedTitle': ['Сервер не принял запрос', 'The server did not accept the request'],
  'sup.st.answered': ['Есть ответ', 'Answered'],
  'sup.st.closed': ['Закрыт', 'Closed'],
  'sup.st.gone': ['Не найден на сервере', 'Not found on the server'],
  'sup.st.awaiting': ['Ждёт ответа', 'Awaiting reply'],
  'sup.st.queued': ['Ждёт связи', 'Waiting for connection'],
  'sup.st.sending': ['Отправляется', 'Sending'],
  'sup.st.draft': ['Черновик в судовой почте', 'Draft in ship e-mail'],
  'sup.st.failed': ['Не принят', 'Not accepted'],
  'sup.noNumber': ['номера пока нет', 'no number yet'],
  'sup.nFiles': ['файлов: {0}', '{0} {0|file|files}'],
  'sup.diagShort': ['технические сведения', 'technical details'],
  'sup.viaMailShort': ['через судовую почту', 'via ship e-mail'],
  'sup.nextTry': ['Следующая попытка {0}', 'Next try {0}'],
  'sup.underMin': ['меньше чем через минуту', 'in under a minute'],
  'sup.draftNote': ['Ответ придёт на судовую почту.', 'The reply comes to the ship’s e-mail.'],
  'sup.replyFrom': ['Ответ Brinmar', 'Reply from Brinmar'],
  'sup.sendNow': ['Отправить сейчас', 'Send now'],
  'sup.delete': ['Удалить', 'Delete'],
  'sup.deleteQ': ['Удалить этот запрос? Он не будет отправлен.', 'Delete this request? It will not be sent.'],
  'sup.new': ['Новый запрос', 'New request'],
  'sup.done': ['Готово', 'Done'],
  'sup.none': ['Запросов пока нет. Если что-то не работает или есть идея, нажмите «Поддержка» на любом экране.',
    'No requests yet. If something does not work or you have an idea, press “Support” on any screen.'],
});
