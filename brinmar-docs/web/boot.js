// Start of the client: runs once, after every other script.
'use strict';

// A `now` page parameter: a date, or a date and time read as UTC unless it ends in "Z"; an
// explicit offset does not parse. Milliseconds, or null.
function bootNowParam(v) {
  const m = /^(\d{4}-\d{2}-\d{2})(?:[T ](\d{2}:\d{2}(?::\d{2}(?:\.\d{1,9})?)?))?(Z)?$/i.exec(v || '');
  if (!m) return null;
  const ms = Date.parse(m[1] + 'T' + (m[2] || '00:00') + 'Z');
  return Number.isFinite(ms) ? ms : null;
}

// Whether a sample-mode page should move the program's clock to the page's `now`.
function bootClockWanted(param, mock, programMs) {
  const want = bootNowParam(param);
  return !!mock && want !== null && Math.abs(want - programMs) > 59000;
}

async function boot() {
  document.documentElement.lang = L;
  if (EMBED) document.body.classList.add('embed');
  applyStatic();
  renderNav();

  if (!(await bootState())) return;

  if (bootClockWanted(QS.get('now'), BKX.mock, nowMs())) {
    try {
      await api('/api/clock', {body: {now: QS.get('now'), seed: !!BKX.demo}});
      await loadState();
    } catch (e) {
      /* the clock stays as it is */
    }
  }

  renderChrome();
  onClick('statusChip', () => go('#/diag'));
  setInterval(() => api('/api/ping').catch(() => {}), 30000);
  if (!window.location.hash) history.replaceState(null, '', '#/home');
  const first = rerender(false);
  refreshStatus(false);
  await first;
  if (QS.has('guide') && typeof guideFind === 'function' && guideFind(QS.get('guide'))) {
    guideOpen(QS.get('guide'), Math.max(1, parseInt(QS.get('step'), 10) || 1));
  }
}

boot();
