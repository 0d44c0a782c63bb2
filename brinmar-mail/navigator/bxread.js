// Readers of the files an officer gives the planner: the text of PDF, Word, Excel, PowerPoint,
// text, Markdown, CSV, HTML and RTF files and of ZIP archives of these (3 levels deep at most),
// the findings of a company policy, and the values of a ship particulars sheet. Touches no
// page element; runs in the page and under node.
//
// readFile(name, bytes, libs) -> Promise<{text, lines, skipped}>
//   bytes: Uint8Array; libs: {JSZip, pdfjs} (in the page the globals JSZip and pdfjsLib when
//   not given). lines: the file's lines, table rows as their cells joined by " | "; text: the
//   lines joined by "\n"; skipped: [{name, why}] members of an archive that were not read.
//   Archives and office packages are checked on their declared sizes before anything is
//   unpacked (at most 50 MiB unpacked and 3,000 entries in all, nested archives included), and
//   unpacking stops where an entry outgrows its declared size. Rejects with an Error whose
//   message the page shows after "Could not open this file: ".
// policy(text) -> [{key, area, value, unit, sentence}]
//   key: "ukc" (percent of the effective draught), "ukcMinM" (m), "xtd" (NM), "air" (m),
//   "cpa" (NM), "fix" (position-fixing interval, min) or "master" (when to call the Master;
//   value null); area: "open", "coastal", "confined", "port" or "all"; sentence: at most 260
//   characters.
// particulars(lines) -> {field: {value, others, line, warn?}}
//   one entry per field found (FIELD_LABELS at the end: the fields and their labels): value a
//   number in the field's unit (m, t, kn), or a text (name, imo, callsign, mmsi, flag, type);
//   others: up to three other values seen; line: the text of the line the value was read from.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make();
  else root.BXRead = make();
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const MAX_BYTES = 50 * 1024 * 1024;
  const MAX_ENTRIES = 3000;
  const MAX_DEPTH = 3;

  const extOf = (name) => {
    const m = /\.([a-z0-9]+)$/i.exec(String(name || ''));
    return m ? m[1].toLowerCase() : '';
  };
  const KIND = {
    pdf: 'pdf', docx: 'docx', docm: 'docx', dotx: 'docx', xlsx: 'xlsx', xlsm: 'xlsx', xltx: 'xlsx', pptx: 'pptx',
    pptm: 'pptx', ppsx: 'pptx', txt: 'text', text: 'text', log: 'text', md: 'md', markdown: 'md', csv: 'csv',
    tsv: 'csv', htm: 'html', html: 'html', xhtml: 'html', rtf: 'rtf', zip: 'zip',
  };
  const OLD_OFFICE = new Set(['doc', 'xls', 'ppt', 'dot', 'xlt', 'pps']);

  // ---- text decoding

  function decodeText(bytes) {
    const b = bytes;
    if (b.length >= 2 && b[0] === 0xff && b[1] === 0xfe) return new TextDecoder('utf-16le').decode(b.subarray(2));
    if (b.length >= 2 && b[0] === 0xfe && b[1] === 0xff) return new TextDecoder('utf-16be').decode(b.subarray(2));
    try {
      return new TextDecoder('utf-8', {fatal: true, ignoreBOM: false}).decode(b);
    } catch (e) {
      return new TextDecoder('windows-1252').decode(b);
    }
  }

  const NAMED = {
    amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ', ndash: '–', mdash: '—', deg: '°', plusmn: '±',
    frac12: '½', frac14: '¼', frac34: '¾', copy: '©', reg: '®', hellip: '…', rsquo: '’', lsquo: '‘', ldquo: '“',
    rdquo: '”', bull: '•', middot: '·', times: '×', euro: '€', laquo: '«', raquo: '»', prime: '′', Prime: '″',
    sup2: '²', sup3: '³', micro: 'µ', shy: '',
  };
  function entities(s) {
    return s.replace(/&(#x[0-9a-f]+|#\d+|[a-z][a-z0-9]*);/gi, (all, e) => {
      if (e[0] === '#') {
        const n = e[1] === 'x' || e[1] === 'X' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
        return n > 0 && n <= 0x10ffff && !(n >= 0xd800 && n <= 0xdfff) ? String.fromCodePoint(n) : '';
      }
      return Object.prototype.hasOwnProperty.call(NAMED, e) ? NAMED[e] : all;
    });
  }

  const clean = (s) => s.replace(/[\s\u00a0\u200b]+/g, ' ').trim();
  // Non-empty lines; a row's cells (empty ones dropped) joined by " | ".
  const rowLine = (cells) => cells.map(clean).filter(Boolean).join(' | ');

  // ---- XML and HTML as a stream of tags and texts

  function* tokens(xml) {
    // linear on any input: a tag stops at the next "<" (else that "<" is text), an open comment
    // or CDATA runs to the end
    const re = /<!--[\s\S]*?(?:-->|$)|<!\[CDATA\[([\s\S]*?)(?:\]\]>|$)|<([/?!]?)([A-Za-z_][\w:.-]*)?([^<>]*)>|([^<]+|<)/g;
    let m;
    while ((m = re.exec(xml))) {
      if (m[1] !== undefined) yield {text: m[1]};
      else if (m[5] !== undefined) yield {text: entities(m[5])};
      else if (m[3] && !m[2]) yield {open: m[3].toLowerCase(), attrs: m[4], self: /\/\s*$/.test(m[4])};
      else if (m[3] && m[2] === '/') yield {close: m[3].toLowerCase()};
    }
  }
  const local = (tag) => tag.slice(tag.indexOf(':') + 1);
  const attr = (attrs, name) => {
    const m = new RegExp('(?:^|\\s)' + name + '\\s*=\\s*("([^"]*)"|\'([^\']*)\')').exec(attrs || '');
    return m ? entities(m[2] !== undefined ? m[2] : m[3]) : null;
  };

  // Paragraphs and table rows of WordprocessingML or DrawingML: `para` and `text` are the local
  // names of the paragraph and text elements; `tab`/`br` give a space and a line break.
  function ooxmlLines(xml, para, text) {
    const lines = [];
    let cur = null;  // text of the paragraph being read
    const rows = [];  // open table rows: {cells, cell}
    let inText = false;
    const flush = () => {
      if (cur === null) return;
      const row = rows[rows.length - 1];
      if (row && row.cell !== null) row.cell += (row.cell ? ' ' : '') + cur;
      else if (clean(cur)) lines.push(clean(cur));
      cur = null;
    };
    for (const t of tokens(xml)) {
      if (t.text !== undefined) {
        if (inText && cur !== null) cur += t.text;
        continue;
      }
      const name = local(t.open || t.close);
      if (t.open) {
        if (name === para) {
          flush();
          cur = '';
        } else if (name === text) {
          inText = !t.self;
        } else if ((name === 'tab' || name === 'br' || name === 'cr') && cur !== null) {
          if (name === 'tab') cur += ' ';
          else {
            flush();
            cur = '';
          }
        } else if (name === 'tr') {
          flush();
          rows.push({cells: [], cell: null});
        } else if (name === 'tc' && rows.length) {
          flush();
          rows[rows.length - 1].cell = '';
        }
        if (t.self && name === para) flush();
      } else {
        if (name === text) inText = false;
        else if (name === para) flush();
        else if (name === 'tc' && rows.length) {
          flush();
          const row = rows[rows.length - 1];
          row.cells.push(row.cell || '');
          row.cell = null;
        } else if (name === 'tr' && rows.length) {
          flush();
          const row = rows.pop();
          const line = rowLine(row.cells);
          const outer = rows[rows.length - 1];
          if (outer && outer.cell !== null) outer.cell += (outer.cell ? ' ' : '') + line;
          else if (line) lines.push(line);
        }
      }
    }
    flush();
    return lines;
  }

  const BLOCK = new Set(['p', 'div', 'br', 'li', 'ul', 'ol', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'table', 'tr',
    'section', 'article', 'header', 'footer', 'blockquote', 'pre', 'dt', 'dd', 'dl', 'hr', 'title', 'caption']);

  function htmlLines(html) {
    const src = html.replace(/<(script|style|noscript|template)\b[\s\S]*?<\/\1\s*>/gi, ' ');
    const lines = [];
    let cur = '';
    let row = null;
    let cell = null;
    const flush = () => {
      if (cell !== null) return;
      if (clean(cur)) lines.push(clean(cur));
      cur = '';
    };
    // a row ends at its </tr>, or at the next row or the table's end when the tag is left out
    const endRow = () => {
      if (!row) return;
      if (cell !== null) row.push(cell);
      cell = null;
      const line = rowLine(row);
      if (line) lines.push(line);
      row = null;
    };
    for (const t of tokens(src)) {
      if (t.text !== undefined) {
        if (cell !== null) cell += t.text;
        else cur += t.text;
        continue;
      }
      const name = t.open || t.close;
      if (name === 'tr') {
        endRow();
        if (t.open) {
          flush();
          row = [];
        }
      } else if ((name === 'td' || name === 'th') && row) {
        if (cell !== null) row.push(cell);
        cell = t.open ? '' : null;
      } else if (name === 'table' && t.close) {
        endRow();
      } else if (BLOCK.has(name)) {
        if (cell !== null) cell += ' ';
        else flush();
      }
    }
    endRow();
    flush();
    return lines;
  }

  // ---- RTF

  const SKIP_DEST = new Set(['fonttbl', 'colortbl', 'stylesheet', 'info', 'pict', 'object', 'header', 'footer',
    'headerl', 'headerr', 'footerl', 'footerr', 'listtable', 'listoverridetable', 'revtbl', 'rsidtbl', 'xmlnstbl',
    'generator', 'themedata', 'colorschememapping', 'datastore', 'latentstyles', 'fldinst']);

  function rtfLines(src) {
    if (!/^\s*\{\\rtf/.test(src)) throw new Error('This RTF file is damaged');
    const lines = [];
    let cur = '';
    let row = [];
    let cp = 'windows-1252';
    let bytes = [];
    const stack = [];
    let st = {skip: false, uc: 1};
    let pendingSkip = 0;
    const put = (s) => {
      if (st.skip) return;
      if (bytes.length) {
        try {
          cur += new TextDecoder(cp).decode(new Uint8Array(bytes));
        } catch (e) {
          cur += new TextDecoder('windows-1252').decode(new Uint8Array(bytes));
        }
        bytes = [];
      }
      cur += s;
    };
    const endLine = () => {
      put('');
      if (clean(cur)) lines.push(clean(cur));
      cur = '';
    };
    const re = /\\([a-z]{1,32})(-?\d{1,10})? ?|\\'([0-9a-f]{2})|\\([^a-z])|([{}])|([^\\{}\r\n]+)|[\r\n]+/gi;
    let m;
    while ((m = re.exec(src))) {
      if (m[3] !== undefined) {
        if (pendingSkip > 0) pendingSkip--;
        else if (!st.skip) bytes.push(parseInt(m[3], 16));
        continue;
      }
      if (m[5] === '{') {
        put('');
        stack.push(st);
        st = {...st};
        pendingSkip = 0;
        continue;
      }
      if (m[5] === '}') {
        put('');
        st = stack.pop() || {skip: false, uc: 1};
        pendingSkip = 0;
        continue;
      }
      if (m[6] !== undefined) {
        let s = m[6];
        if (pendingSkip > 0) {
          const n = Math.min(pendingSkip, s.length);
          s = s.slice(n);
          pendingSkip -= n;
        }
        put(s);
        continue;
      }
      if (m[4] !== undefined) {
        const c = m[4];
        if (c === '*') st.skip = true;
        else if (c === '\\' || c === '{' || c === '}') put(c);
        else if (c === '~') put(' ');
        else if (c === '-' || c === '_') put(c === '_' ? '-' : '');
        else if (c === '\n' || c === '\r') endLine();
        continue;
      }
      if (m[1] === undefined) continue;
      const word = m[1];
      const n = m[2] !== undefined ? Number(m[2]) : null;
      if (SKIP_DEST.has(word)) st.skip = true;
      else if (word === 'ansicpg' && n) cp = n === 65001 ? 'utf-8' : 'windows-' + n;
      else if (word === 'uc' && n !== null) st.uc = n;
      else if (word === 'u' && n !== null) {
        put(String.fromCharCode(n < 0 ? n + 65536 : n));
        pendingSkip = st.uc;
      } else if (word === 'par' || word === 'line' || word === 'sect' || word === 'page') endLine();
      else if (word === 'tab') put(' ');
      else if (word === 'cell') {
        put('');
        row.push(cur);
        cur = '';
      } else if (word === 'row') {
        put('');
        if (clean(cur)) row.push(cur);
        cur = '';
        const line = rowLine(row);
        if (line) lines.push(line);
        row = [];
      } else if (word === 'emdash') put('—');
      else if (word === 'endash') put('–');
      else if (word === 'bullet') put('•');
      else if (word === 'lquote' || word === 'rquote') put("'");
      else if (word === 'ldblquote' || word === 'rdblquote') put('"');
    }
    endLine();
    if (row.length) {
      const line = rowLine(row);
      if (line) lines.push(line);
    }
    return lines;
  }

  // ---- CSV and Markdown

  function csvLines(text) {
    const first = text.split(/\r?\n/, 1)[0] || '';
    const count = (c) => first.split(c).length;
    const sep = ['\t', ';', ','].reduce((a, c) => (count(c) > count(a) ? c : a), ',');
    const lines = [];
    let row = [];
    let cell = '';
    let q = false;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (q) {
        if (c === '"' && text[i + 1] === '"') {
          cell += '"';
          i++;
        } else if (c === '"') q = false;
        else cell += c;
      } else if (c === '"' && !cell) q = true;
      else if (c === sep) {
        row.push(cell);
        cell = '';
      } else if (c === '\n' || c === '\r') {
        if (c === '\r' && text[i + 1] === '\n') i++;
        row.push(cell);
        const line = rowLine(row);
        if (line) lines.push(line);
        row = [];
        cell = '';
      } else cell += c;
    }
    row.push(cell);
    const line = rowLine(row);
    if (line) lines.push(line);
    return lines;
  }

  function mdLines(text) {
    const out = [];
    for (let s of text.split(/\r?\n/)) {
      if (/^\s*\|?\s*:?-{3,}:?\s*(\|\s*:?-{3,}:?\s*)*\|?\s*$/.test(s) || /^\s*([-*_])(\s*\1){2,}\s*$/.test(s)) continue;
      if (/^\s*\|.*\|\s*$/.test(s)) s = s.trim().slice(1, -1).split('|').map(clean).filter(Boolean).join(' | ');
      s = s.replace(/^\s{0,3}#{1,6}\s+/, '').replace(/^\s*>\s?/, '').replace(/!?\[([^\]]*)\]\([^)]*\)/g, '$1')
        .replace(/(\*\*|__|`)/g, '').replace(/(^|\s)[*_]([^*_]+)[*_](?=\s|$|[.,;:])/g, '$1$2');
      if (clean(s)) out.push(clean(s));
    }
    return out;
  }

  const textLines = (text) => text.split(/\r\n|\r|\n/).map(clean).filter(Boolean);

  // ---- ZIP: declared sizes from the central directory, then bounded unpacking

  const tooBig = () => new Error('This archive is too large to read: more than 50 MiB unpacked or ' +
    MAX_ENTRIES.toLocaleString('en-US') + ' entries');

  // The entries the central directory declares: [{name, size, dir}]; throws on a damaged one.
  function zipDirectory(b) {
    const dv = new DataView(b.buffer, b.byteOffset, b.byteLength);
    const u16 = (o) => dv.getUint16(o, true);
    const u32 = (o) => dv.getUint32(o, true);
    const damaged = () => new Error('This ZIP archive is damaged');
    let eocd = -1;
    for (let o = b.length - 22; o >= Math.max(0, b.length - 22 - 65535); o--) {
      if (u32(o) === 0x06054b50) {
        eocd = o;
        break;
      }
    }
    if (eocd < 0) throw damaged();
    let count = u16(eocd + 10);
    let off = u32(eocd + 16);
    if (count === 0xffff || off === 0xffffffff) {
      const loc = eocd - 20;
      if (loc < 0 || u32(loc) !== 0x07064b50) throw damaged();
      const z = Number(dv.getBigUint64(loc + 8, true));
      if (z + 56 > b.length || u32(z) !== 0x06064b50) throw damaged();
      count = Number(dv.getBigUint64(z + 32, true));
      off = Number(dv.getBigUint64(z + 48, true));
    }
    if (count > MAX_ENTRIES) throw tooBig();
    const out = [];
    for (let i = 0; i < count; i++) {
      if (off + 46 > b.length || u32(off) !== 0x02014b50) throw damaged();
      let size = u32(off + 24);
      const nlen = u16(off + 28);
      const xlen = u16(off + 30);
      const clen = u16(off + 32);
      if (off + 46 + nlen + xlen > b.length) throw damaged();
      const name = new TextDecoder().decode(b.subarray(off + 46, off + 46 + nlen));
      if (size === 0xffffffff) {
        for (let x = off + 46 + nlen; x + 4 <= off + 46 + nlen + xlen;) {
          const id = u16(x);
          const len = u16(x + 2);
          if (id === 1 && len >= 8) {
            size = Number(dv.getBigUint64(x + 4, true));
            break;
          }
          x += 4 + len;
        }
      }
      out.push({name, size, dir: name.endsWith('/')});
      off += 46 + nlen + xlen + clen;
    }
    return out;
  }

  // The running totals of one readFile call: entries and bytes declared and unpacked.
  class Budget {
    constructor() {
      this.entries = 0;
      this.bytes = 0;
    }
    declare(list) {
      this.entries += list.length;
      this.bytes += list.reduce((a, e) => a + e.size, 0);
      if (this.entries > MAX_ENTRIES || this.bytes > MAX_BYTES) throw tooBig();
    }
  }

  // An archive checked on its declared sizes and opened: unpack(name) gives an entry's bytes,
  // stopping when it grows past its declared size.
  async function openZip(bytes, JSZip, budget) {
    if (!JSZip) throw new Error('The ZIP reader is not available');
    const list = zipDirectory(bytes);
    budget.declare(list);
    let zip = null;
    try {
      zip = await JSZip.loadAsync(bytes);
    } catch (e) {
      throw new Error('This ZIP archive is damaged');
    }
    const sizes = new Map(list.map((e) => [e.name, e.size]));
    // the size JSZip read from the same directory; by name from ours when it has none
    const declared = (f) => (f._data && typeof f._data.uncompressedSize === 'number' ? f._data.uncompressedSize :
      sizes.has(f.name) ? sizes.get(f.name) : 0);
    const unpack = (name) => new Promise((resolve, reject) => {
      const f = zip.file(name);
      if (!f) return reject(new Error('This ZIP archive is damaged: ' + name + ' cannot be found'));
      const limit = declared(f);
      const parts = [];
      let got = 0;
      let done = false;
      const s = f.internalStream('uint8array');
      s.on('data', (chunk) => {
        if (done) return;
        got += chunk.length;
        if (got > limit) {
          done = true;
          s.pause();
          reject(new Error('This ZIP archive is damaged: ' + name + ' is larger than it declares'));
          return;
        }
        parts.push(chunk);
      });
      s.on('error', (e) => {
        if (!done) {
          done = true;
          reject(new Error('This ZIP archive is damaged: ' + (e && e.message ? e.message : name)));
        }
      });
      s.on('end', () => {
        if (done) return;
        done = true;
        const out = new Uint8Array(got);
        let o = 0;
        for (const p of parts) {
          out.set(p, o);
          o += p.length;
        }
        resolve(out);
      });
      s.resume();
    });
    return {names: Object.keys(zip.files).filter((n) => !zip.files[n].dir), unpack};
  }

  // ---- office packages

  const byNumber = (a, b) => (Number(/(\d+)\.xml$/.exec(a)?.[1]) || 0) - (Number(/(\d+)\.xml$/.exec(b)?.[1]) || 0);
  const xmlOf = async (pkg, name) => {
    const b = await pkg.unpack(name);
    return b ? new TextDecoder().decode(b) : null;
  };

  async function docxLines(pkg) {
    const main = await xmlOf(pkg, 'word/document.xml');
    if (main === null) throw new Error('This Word file has no document part');
    return ooxmlLines(main, 'p', 't');
  }

  async function pptxLines(pkg) {
    const slides = pkg.names.filter((n) => /^ppt\/slides\/slide\d+\.xml$/.test(n)).sort(byNumber);
    if (!slides.length) throw new Error('This PowerPoint file has no slides');
    const lines = [];
    for (const s of slides) lines.push(...ooxmlLines(await xmlOf(pkg, s), 'p', 't'));
    return lines;
  }

  async function xlsxLines(pkg) {
    const wb = await xmlOf(pkg, 'xl/workbook.xml');
    if (wb === null) throw new Error('This Excel file has no workbook part');
    const shared = [];
    const ss = await xmlOf(pkg, 'xl/sharedStrings.xml');
    if (ss !== null) {
      let cur = null;
      let inT = false;
      let inRph = false;
      for (const t of tokens(ss)) {
        if (t.text !== undefined) {
          if (inT && !inRph && cur !== null) cur += t.text;
          continue;
        }
        const name = local(t.open || t.close);
        if (name === 'si') {
          if (t.open && !t.self) cur = '';
          else {
            shared.push(cur || '');
            cur = null;
          }
        } else if (name === 't') inT = !!t.open && !t.self;
        else if (name === 'rph') inRph = !!t.open && !t.self;
      }
    }
    // sheets in the workbook's order through its relationships
    const rels = {};
    const relXml = await xmlOf(pkg, 'xl/_rels/workbook.xml.rels');
    for (const t of tokens(relXml || '')) {
      if (t.open && local(t.open) === 'relationship') rels[attr(t.attrs, 'Id')] = attr(t.attrs, 'Target');
    }
    const sheets = [];
    for (const t of tokens(wb)) {
      if (!t.open || local(t.open) !== 'sheet') continue;
      const target = rels[attr(t.attrs, 'r:id')];
      if (!target) continue;
      const path = target.startsWith('/') ? target.slice(1) : 'xl/' + target.replace(/^\.\//, '');
      if (pkg.names.includes(path)) sheets.push(path);
    }
    if (!sheets.length) sheets.push(...pkg.names.filter((n) => /^xl\/worksheets\/sheet\d+\.xml$/.test(n)).sort(byNumber));
    const lines = [];
    const colOf = (ref) => {
      const m = /^([A-Z]+)/.exec(ref || '');
      if (!m) return -1;
      let c = 0;
      for (const ch of m[1]) c = c * 26 + ch.charCodeAt(0) - 64;
      return c - 1;
    };
    for (const s of sheets) {
      const xml = await xmlOf(pkg, s);
      let row = null;
      let cell = null;
      let inV = false;
      for (const t of tokens(xml || '')) {
        if (t.text !== undefined) {
          if (inV && cell) cell.v += t.text;
          continue;
        }
        const name = local(t.open || t.close);
        if (name === 'row') {
          if (t.open && !t.self) row = [];
          else if (row) {
            const line = rowLine(row.sort((a, b) => a.c - b.c).map((x) => x.text));
            if (line) lines.push(line);
            row = null;
          }
        } else if (name === 'c' && row) {
          if (t.open) {
            cell = {c: colOf(attr(t.attrs, 'r')), type: attr(t.attrs, 't') || 'n', v: ''};
            if (cell.c < 0) cell.c = row.length ? row[row.length - 1].c + 1 : 0;
          }
          if (t.close || t.self) {
            if (cell) {
              const text = cell.type === 's' ? shared[Number(cell.v)] || '' :
                cell.type === 'b' ? (cell.v === '1' ? 'TRUE' : 'FALSE') : cell.v;
              row.push({c: cell.c, text});
            }
            cell = null;
          }
        } else if ((name === 'v' || name === 't') && cell) inV = !!t.open && !t.self;
      }
    }
    return lines;
  }

  // ---- PDF

  async function pdfLines(bytes, pdfjs) {
    if (!pdfjs) throw new Error('The PDF reader is not available');
    let doc = null;
    try {
      // no font programs compiled to code from a document
      doc = await pdfjs.getDocument({data: new Uint8Array(bytes), isEvalSupported: false, disableFontFace: true, verbosity: 0})
        .promise;
    } catch (e) {
      if (e && e.name === 'PasswordException') throw new Error('This PDF is protected by a password');
      throw new Error('This PDF file is damaged' + (e && e.message ? ' (' + e.message + ')' : ''));
    }
    const lines = [];
    try {
      for (let p = 1; p <= doc.numPages; p++) {
        const page = await doc.getPage(p);
        const tc = await page.getTextContent();
        const items = tc.items.filter((i) => i.str && /\S/.test(i.str)).map((i) => ({
          s: i.str, x: i.transform[4], y: i.transform[5], w: i.width || 0, h: Math.abs(i.transform[3]) || i.height || 10,
        }));
        items.sort((a, b) => b.y - a.y || a.x - b.x);
        const rows = [];
        for (const it of items) {
          const r = rows[rows.length - 1];
          if (r && Math.abs(r.y - it.y) <= Math.max(2, 0.4 * it.h)) r.items.push(it);
          else rows.push({y: it.y, items: [it]});
        }
        for (const r of rows) {
          r.items.sort((a, b) => a.x - b.x);
          let s = '';
          let end = null;
          for (const it of r.items) {
            if (end !== null) {
              const gap = it.x - end;
              s += gap > 1.5 * it.h ? ' | ' : gap > 0.15 * it.h && !/\s$/.test(s) ? ' ' : '';
            }
            s += it.s;
            end = it.x + it.w;
          }
          if (clean(s)) lines.push(clean(s));
        }
        page.cleanup();
      }
    } finally {
      doc.destroy();
    }
    return lines;
  }

  // ---- one file

  const sniff = (b) => {
    const head = String.fromCharCode(...b.subarray(0, 8));
    if (head.startsWith('%PDF')) return 'pdf';
    if (head.startsWith('PK\x03\x04') || head.startsWith('PK\x05\x06')) return 'zip';
    if (head.startsWith('{\\rtf')) return 'rtf';
    if (b[0] === 0xd0 && b[1] === 0xcf && b[2] === 0x11 && b[3] === 0xe0) return 'ole';
    return null;
  };

  async function packageKind(pkg) {
    if (pkg.names.includes('word/document.xml')) return 'docx';
    if (pkg.names.includes('xl/workbook.xml')) return 'xlsx';
    if (pkg.names.some((n) => /^ppt\/slides\/slide\d+\.xml$/.test(n))) return 'pptx';
    return 'zip';
  }

  async function readOne(name, bytes, libs, budget, depth, skipped) {
    const ext = extOf(name);
    const magic = sniff(bytes);
    let kind = KIND[ext] || null;
    if (magic === 'ole' || OLD_OFFICE.has(ext)) {
      throw new Error('Old binary Office files cannot be read: save ' + name + ' as .docx, .xlsx or .pptx');
    }
    if (magic === 'pdf') kind = 'pdf';
    else if (magic === 'zip' && !['docx', 'xlsx', 'pptx', 'zip'].includes(kind)) kind = 'zip';
    else if (magic === 'rtf') kind = 'rtf';
    if (!kind) {
      if (bytes.subarray(0, 4096).includes(0)) throw new Error('This file type cannot be read: ' + name);
      kind = 'text';
    }
    if (kind === 'pdf') return pdfLines(bytes, libs.pdfjs);
    if (kind === 'text') return textLines(decodeText(bytes));
    if (kind === 'md') return mdLines(decodeText(bytes));
    if (kind === 'csv') return csvLines(decodeText(bytes));
    if (kind === 'html') return htmlLines(decodeText(bytes));
    if (kind === 'rtf') return rtfLines(decodeText(bytes));
    if (magic !== 'zip') {
      throw new Error('This file is not a ' + (kind === 'zip' ? 'ZIP archive' : 'valid ' + ext.toUpperCase() + ' file'));
    }
    const pkg = await openZip(bytes, libs.JSZip, budget);
    const real = await packageKind(pkg);
    if (real === 'docx') return docxLines(pkg);
    if (real === 'xlsx') return xlsxLines(pkg);
    if (real === 'pptx') return pptxLines(pkg);
    if (kind !== 'zip') throw new Error('This file is not a valid ' + ext.toUpperCase() + ' file');
    // an archive of files
    const lines = [];
    for (const n of pkg.names) {
      const base = n.split('/').pop();
      if (!base || base.startsWith('.') || n.startsWith('__MACOSX/')) continue;
      const e = extOf(base);
      if (!KIND[e]) {
        skipped.push({name: n, why: 'not a readable file type'});
        continue;
      }
      if (KIND[e] === 'zip' && depth >= MAX_DEPTH) {
        skipped.push({name: n, why: 'archives more than ' + MAX_DEPTH + ' levels deep are not read'});
        continue;
      }
      try {
        const b = await pkg.unpack(n);
        lines.push(...await readOne(n, b, libs, budget, KIND[e] === 'zip' ? depth + 1 : depth, skipped));
      } catch (err) {
        if (/too large to read/.test(err.message)) throw err;
        skipped.push({name: n, why: err.message});
      }
    }
    return lines;
  }

  async function readFile(name, bytes, libs) {
    const g = typeof self !== 'undefined' ? self : {};
    const L = {JSZip: (libs && libs.JSZip) || g.JSZip, pdfjs: (libs && libs.pdfjs) || g.pdfjsLib};
    const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const skipped = [];
    const lines = await readOne(String(name || ''), b, L, new Budget(), 1, skipped);
    if (!lines.length && skipped.length) {
      throw new Error('No readable file in this archive (' + skipped[0].name + ': ' + skipped[0].why + ')');
    }
    if (!lines.length) throw new Error('No text found in this file');
    return {text: lines.join('\n'), lines, skipped};
  }

  // ---- company policy

  const AREA_WORDS = [
    ['port', /\b(?:ports?(?!\s*(?:side|and starboard|xtd))|harbou?rs?|berths?|berthing|pilotage|pilot waters|anchorages?|docks?|terminals?|alongside|mooring)\b/gi],
    ['confined', /\b(?:confined|restricted|narrow|channels?|canals?|rivers?|fairways?|straits?|shallow)\b/gi],
    ['coastal', /\b(?:coastal|coasts?|inshore|near[- ]?shore|landfall)\b/gi],
    ['open', /\b(?:open[- ](?:sea|seas|water|waters|ocean)|oceans?|oceanic|deep[- ]sea|offshore|high seas)\b/gi],
  ];
  const KEY_WORDS = [
    ['ukc', /under[- ]?keel|\bU\.?K\.?C\b/gi],
    ['xtd', /cross[- ]?track|\bXT[DEL]\b|\bcorridors?\b/gi],
    ['air', /\bair[- ]?(?:draught|draft|clearance|gap)\b|\bbridge clearance\b|\boverhead clearance\b/gi],
    ['cpa', /\bCPA\b|closest point of approach/gi],
    ['fix', /position[- ]?fix|\bfixing\b|\bfix(?:es|ed)?\b[^.]{0,30}\bpositions?\b|\bpositions?\b[^.]{0,30}\b(?:fixed|plotted)\b|\binterval between fixes\b/gi],
  ];
  const MASTER = /\b(?:call|inform|notify|advise|summon|wake)\s+the\s+master\b|\bmaster\s+(?:is to|shall|must|should|will|is)\s+(?:be\s+)?(?:called|informed|notified|advised)\b/i;
  const UNIT = /(\d+(?:[.,]\d+)?)\s*(%|per\s?cent\b|percent\b|nautical\s+miles?\b|n\.\s?m\.?|nmi\b|nm\b|miles?\b|cables?\b|cbls?\b|minutes?\b|mins?\b|metres?\b|meters?\b|mtrs?\b|m\b)/gi;

  const mentions = (s, list) => {
    const out = [];
    for (const [id, re] of list) {
      re.lastIndex = 0;
      let m;
      while ((m = re.exec(s))) out.push({id, at: m.index});
    }
    return out.sort((a, b) => a.at - b.at);
  };
  // The mention nearest before position i, else the first after it.
  const nearest = (list, i) => {
    let before = null;
    for (const x of list) if (x.at <= i) before = x;
    return before || list.find((x) => x.at > i) || null;
  };

  const ABBR = /\b(?:e\.g|i\.e|approx|min|max|no|incl|ref|fig|para|abt|approx|cf|viz|vs|etc)\.$/i;

  function sentences(text) {
    // lines rejoin where a sentence runs on (next line starts in lower case, a digit or "(")
    const paras = [];
    let cur = '';
    for (const raw of String(text || '').split(/\r\n|\r|\n/)) {
      const line = clean(raw);
      if (!line) {
        if (cur) paras.push(cur);
        cur = '';
        continue;
      }
      if (cur && !/[.!?:;]$/.test(cur) && /^[a-z0-9(]/.test(line)) cur += ' ' + line;
      else {
        if (cur) paras.push(cur);
        cur = line;
      }
    }
    if (cur) paras.push(cur);
    const out = [];
    for (const p of paras) {
      let start = 0;
      const re = /[.!?](?=\s+[^a-z\s])/g;
      let m;
      while ((m = re.exec(p))) {
        const piece = p.slice(start, m.index + 1);
        if (ABBR.test(piece)) continue;
        out.push(piece.trim());
        start = m.index + 1;
      }
      out.push(p.slice(start).trim());
    }
    return out.filter((s) => s.length >= 13 && s.length <= 899);
  }

  const round3 = (v) => Math.round(v * 1000) / 1000;

  function policy(text) {
    const found = [];
    const seen = new Set();
    const add = (key, area, value, unit, sentence) => {
      const id = key + '|' + area + '|' + (value === null ? sentence : value);
      if (seen.has(id)) return;
      seen.add(id);
      found.push({key, area, value, unit, sentence: sentence.length > 260 ? sentence.slice(0, 259) + '…' : sentence});
    };
    for (const s of sentences(text)) {
      if (MASTER.test(s)) add('master', 'all', null, '', s);
      const keys = mentions(s, KEY_WORDS);
      if (!keys.length) continue;
      const areas = mentions(s, AREA_WORDS);
      const nums = [];
      UNIT.lastIndex = 0;
      let m;
      while ((m = UNIT.exec(s))) {
        const v = Number(m[1].replace(',', '.'));
        const u = m[2].toLowerCase().replace(/\s+/g, '');
        let kind = null;
        let nm = null;
        if (u === '%' || u.startsWith('per')) kind = 'pct';
        else if (u.startsWith('min')) kind = 'min';
        else if (u.startsWith('cab') || u.startsWith('cbl')) {
          kind = 'nm';
          nm = v / 10;
        } else if (u === 'm' || u.startsWith('met') || u.startsWith('mtr')) {
          kind = 'm';
          nm = v / 1852;
        } else {
          kind = 'nm';
          nm = v;
        }
        const a = nearest(areas, m.index);
        const k = keys.length > 1 ? nearest(keys, m.index).id : keys[0].id;
        nums.push({v, kind, nm, area: a ? a.id : 'all', key: k});
      }
      const has = (key) => keys.some((k) => k.id === key);
      const mine = (key) => nums.filter((n) => n.key === key);
      if (has('ukc')) {
        const pcts = mine('ukc').filter((n) => n.kind === 'pct' && n.v > 0 && n.v <= 100);
        for (const n of pcts) add('ukc', n.area, n.v, '%', s);
        const minWords = /\bminimum\b|\bmin\.|\bnot less than\b|\bno less than\b|\bat least\b/i.test(s);
        if (!pcts.length || minWords) {
          for (const n of mine('ukc')) if (n.kind === 'm' && n.v > 0 && n.v < 30) add('ukcMinM', n.area, n.v, 'm', s);
        }
      }
      for (const [key, max] of [['xtd', 10], ['cpa', 10]]) {
        if (!has(key)) continue;
        for (const n of mine(key)) if (n.nm !== null && n.nm > 0 && n.nm <= max) add(key, n.area, round3(n.nm), 'NM', s);
      }
      if (has('air')) for (const n of mine('air')) if (n.kind === 'm' && n.v > 0 && n.v < 20) add('air', n.area, n.v, 'm', s);
      if (has('fix')) for (const n of mine('fix')) if (n.kind === 'min' && n.v > 0 && n.v <= 240) add('fix', n.area, n.v, 'min', s);
    }
    return found;
  }

  // ---- ship particulars

  // kind: text, digits (n digits), call, year, len (m; feet, mm and cm converted), t (tonnes), num
  // (plain number), fwa (m; 10 or more read as mm), kn.
  const FIELDS = [
    {f: 'name', label: /\b(?:ship|vessel)'?s?\s+name\b|\bname\s+of\s+(?:the\s+)?(?:ship|vessel)\b/i, kind: 'text', max: 60},
    {f: 'imo', label: /\bIMO(?:\s*(?:number|no\.?|nr\.?|#))?\b/i, kind: 'digits', n: 7},
    {f: 'callsign', label: /\bcall[- ]?sign\b/i, kind: 'call'},
    {f: 'mmsi', label: /\bMMSI\b/i, kind: 'digits', n: 9},
    {f: 'flag', label: /\bflag\b/i, kind: 'text', max: 60},
    {f: 'type', label: /\b(?:ship|vessel)\s+type\b|\btype\s+of\s+(?:ship|vessel)\b/i, kind: 'text', max: 60},
    {f: 'built', label: /\byear\s+(?:of\s+)?built\b|\byear\s+of\s+build\b|\bbuilt\b|\bdelivered\b|\bdate\s+of\s+build\b/i,
      kind: 'year', min: 1950, max: 2035},
    {f: 'loa', label: /\bLOA\b|\blength\s+over[- ]?all\b|\boverall\s+length\b/i, kind: 'len', min: 15, max: 470},
    {f: 'lbp', label: /\bL\.?B\.?P\b|\bLPP\b|\blength\s+between\s+perpendiculars\b/i, kind: 'len', min: 15, max: 460},
    {f: 'beam', label: /\bbeam\b|\bbreadth\b/i, kind: 'len', min: 4, max: 70, pref: /\bmou?lded\b/i, avoid: /\bextreme\b/i},
    {f: 'depth', label: /\bdepth\b/i, kind: 'len', min: 2, max: 45, pref: /\bmou?lded\b/i},
    {f: 'sDraft', label: /\bdraught\b|\bdraft\b/i, kind: 'len', min: 1.5, max: 25, pref: /\bsummer\b/i,
      avoid: /\bwinter\b|\btropical\b|\bfresh\b|\bballast\b|\bair\b/i},
    {f: 'dwt', label: /\bdead[- ]?weight\b|\bDWT\b/i, kind: 't', min: 100, max: 600000, pref: /\bsummer\b/i},
    {f: 'disp', label: /\bdisplacement\b/i, kind: 't', min: 200, max: 800000, pref: /\bsummer\b/i},
    {f: 'light', label: /\blight[- ]?ship\b|\blight[- ]?weight\b/i, kind: 't', min: 50, max: 200000},
    {f: 'gt', label: /\bgross\s+(?:register\s+)?tonnage\b|\bG\.?R?T\b/i, kind: 'num', min: 50, max: 300000, avoid: /\bsuez\b|\bpanama\b/i},
    {f: 'nt', label: /\bnet\s+(?:register\s+)?tonnage\b|\bN\.?R?T\b/i, kind: 'num', min: 20, max: 200000, avoid: /\bsuez\b|\bpanama\b/i},
    {f: 'tpc', label: /\bTPC\b|\btonnes?\s+per\s+(?:cm|centimet)/i, kind: 'num', min: 1, max: 250},
    {f: 'fwa', label: /\bFWA\b|\bfresh\s*water\s+allowance\b/i, kind: 'fwa', min: 0.01, max: 1},
    {f: 'keel', label: /\bkeel\s+to\s+(?:the\s+)?(?:highest|top|mast)|\bheight\b.{0,30}\babove\s+(?:the\s+)?keel\b|\bKTM\b/i,
      kind: 'len', min: 10, max: 110},
    {f: 'airBallast', label: /\bair\s*(?:draught|draft)\b/i, kind: 'len', min: 5, max: 90, pref: /\bballast\b/i},
    {f: 'bowBridge', label: /\bbow\s+to\s+bridge\b|\bbridge\s+to\s+bow\b|\bbridge\s+front\s+to\s+bow\b/i, kind: 'len', min: 5, max: 450},
    {f: 'speed', label: /\bspeed\b/i, kind: 'kn', min: 4, max: 35, pref: /\bservice\b/i,
      avoid: /\bmax(?:imum)?\b|\btrial\b|\bballast\b|\beco(?:nomic(?:al)?)?\b/i},
  ];

  // The readings of a number as written: thousands separators and decimal commas; the more
  // likely reading first.
  function readings(tok) {
    const t = tok.replace(/[\s\u00a0\u202f'’]/g, (c, i) => (/\d/.test(tok[i + 1] || '') ? '' : c)).trim();
    const dots = (t.match(/\./g) || []).length;
    const commas = (t.match(/,/g) || []).length;
    if (dots && commas) {
      const dec = t.lastIndexOf('.') > t.lastIndexOf(',') ? '.' : ',';
      const th = dec === '.' ? ',' : '.';
      return [Number(t.split(th).join('').replace(dec, '.'))];
    }
    const sep = dots ? '.' : commas ? ',' : null;
    if (!sep) return [Number(t)];
    const n = dots || commas;
    const groups = /^\d{1,3}([.,]\d{3})+$/.test(t);
    if (n > 1) return groups ? [Number(t.split(sep).join(''))] : [];
    const asDec = Number(t.replace(sep, '.'));
    const asTh = Number(t.split(sep).join(''));
    if (!groups) return [asDec];
    return sep === ',' ? [asTh, asDec] : [asDec, asTh];
  }

  const NUM = /(\d{1,3}(?:[ \u00a0\u202f,.'’]\d{3})+(?:[.,]\d+)?|\d+(?:[.,]\d+)?)\s*(feet|foot|ft\b|mm\b|cm\b|metres?\b|meters?\b|m\b|['′]|%|tonnes?\b|mt\b|t\b|knots?\b|kn\b|kts?\b)?/gi;
  const unitKind = (u) => (!u ? '' : u === '%' ? '%' : /^(t|mt|tonnes?)$/.test(u) ? 't' : /^(kn|kts?|knots?)$/.test(u) ? 'kn' : 'len');
  // the units a field's figure may carry (none always)
  const UNITS = {len: ['len'], fwa: ['len'], t: ['t'], num: ['t'], kn: ['kn'], year: []};

  // The first value in the field's range in s (or the last, from the end).
  function numberIn(s, def, last) {
    const out = [];
    NUM.lastIndex = 0;
    let m;
    while ((m = NUM.exec(s))) {
      const unit = (m[2] || '').toLowerCase();
      if (def.kind === 'year' && !/^\d{4}$/.test(m[1])) continue;
      // a figure in another unit (e.g. "TPC at 14.5 m", "10% of the draught") is not the value
      if (unit && !UNITS[def.kind].includes(unitKind(unit))) continue;
      for (let v of readings(m[1])) {
        if (!isFinite(v)) continue;
        if (def.kind === 'len' || def.kind === 'fwa') {
          if (unit.startsWith('f') || unit === "'" || unit === '′') v *= 0.3048;
          else if (unit === 'mm') v /= 1000;
          else if (unit === 'cm') v /= 100;
          else if (def.kind === 'fwa' && !unit && v >= 10) v /= 1000;
          v = Math.round(v * 1000) / 1000;
        }
        if (v >= def.min && v <= def.max) {
          out.push(v);
          break;
        }
      }
      if (out.length && !last) break;
    }
    return out.length ? out[out.length - 1] : null;
  }

  // words beside a call sign that are not one
  const NOT_CALL = new Set(['MMSI', 'FLAG', 'NAME', 'TYPE', 'CODE', 'CALL', 'SIGN', 'CALLSIGN', 'SHIP', 'VESSEL',
    'NUMBER', 'PORT', 'REGISTRY', 'RADIO', 'STATION', 'INMARSAT']);

  function valueIn(s, def, last) {
    if (def.kind === 'digits') {
      const re = new RegExp('(?<!\\d)\\d{' + def.n + '}(?!\\d)', 'g');
      const all = s.replace(/(\d)[ \u00a0](?=\d)/g, '$1').match(re);
      return all ? all[last ? all.length - 1 : 0] : null;
    }
    if (def.kind === 'call') {
      const all = s.toUpperCase().split(/[^A-Z0-9]+/).filter((w) => /^[A-Z0-9]{4,8}$/.test(w) && !NOT_CALL.has(w));
      return all.length ? all[last ? all.length - 1 : 0] : null;
    }
    if (def.kind === 'text') {
      const cells = s.split(' | ').map((c) => c.replace(/^[\s:=\-–—.|]+|[\s:=\-–—|]+$/g, '')).filter(Boolean);
      const c = cells[last ? cells.length - 1 : 0];
      return c && /\p{L}/u.test(c) && c.length <= def.max ? c : null;
    }
    return numberIn(s, def, last);
  }

  function particulars(lines) {
    const L = (lines || []).map((l) => String(l));
    const out = {};
    for (const def of FIELDS) {
      const cands = [];
      L.forEach((line, i) => {
        const m = def.label.exec(line);
        if (!m) return;
        const after = line.slice(m.index + m[0].length).replace(/^\s*\([^)]*\)/, '');
        let v = valueIn(after, def, false);
        if (v === null) v = valueIn(line.slice(0, m.index), def, true);
        const next = L[i + 1];
        if (v === null && next !== undefined && !FIELDS.some((d) => d.label.test(next))) {
          // a header row over a row of values: the cell in the label's column first
          const col = line.slice(0, m.index).split(' | ').length - 1;
          const cells = next.split(' | ');
          if (line.includes(' | ') && cells.length > col) v = valueIn(cells[col], def, false);
          if (v === null) v = valueIn(next, def, false);
        }
        if (v === null) return;
        let score = 0;
        if (def.pref && def.pref.test(line)) score += 2;
        if (def.avoid && def.avoid.test(line)) score -= 3;
        if (m.index === 0 || /(^|\|)\s*$/.test(line.slice(0, m.index))) score += 1;
        cands.push({v, score, line, i});
      });
      if (!cands.length) continue;
      cands.sort((a, b) => b.score - a.score || a.i - b.i);
      const best = cands[0];
      const others = [];
      for (const c of cands.slice(1)) if (c.v !== best.v && !others.includes(c.v) && others.length < 3) others.push(c.v);
      out[def.f] = {value: best.v, others, line: best.line};
    }
    if (out.loa && out.lbp && out.lbp.value > out.loa.value) {
      const t = out.loa;
      out.loa = out.lbp;
      out.lbp = t;
    }
    if (out.sDraft && out.depth && out.sDraft.value >= out.depth.value) {
      out.sDraft.warn = 'Draught is not less than the moulded depth: check';
    }
    return out;
  }

  // The fields in the dialog's order with their labels.
  const FIELD_LABELS = [['name', "Ship's name"], ['imo', 'IMO number'], ['callsign', 'Call sign'], ['mmsi', 'MMSI'],
    ['flag', 'Flag'], ['type', 'Ship type'], ['built', 'Year built'], ['loa', 'LOA'], ['lbp', 'LBP'],
    ['beam', 'Beam (moulded)'], ['depth', 'Depth moulded'], ['sDraft', 'Summer draught'], ['dwt', 'Deadweight (summer)'],
    ['disp', 'Displacement (summer)'], ['light', 'Lightship'], ['gt', 'Gross tonnage'], ['nt', 'Net tonnage'],
    ['tpc', 'TPC'], ['fwa', 'FWA'], ['keel', 'Keel to highest point'], ['airBallast', 'Air draught (ballast)'],
    ['bowBridge', 'Bow to bridge'], ['speed', 'Service speed']].map(([field, label]) => ({field, label}));

  return {readFile, policy, particulars, FIELD_LABELS, MAX_BYTES, MAX_ENTRIES, MAX_DEPTH};
});
