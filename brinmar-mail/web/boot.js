// Start of the client: runs once, after every other script.
'use strict';

// A `now` page parameter read as UTC; null when it is not a valid time.
function bootNowParam(v) {
  if (!v) return null;
  const s = /z$/i.test(v) ? v : v + 'Z';
  const ms = Date.parse(s);
  return Number.isFinite(ms) ? ms : null;
}

(async function boot() {
  // The launch key stays out of the address bar, the history and copied links.
  if (QS.has('k')) {
    const u = new URL(window.location.href);
    u.searchParams.delete('k');
    history.replaceState(null, '', u.pathname + u.search + u.hash);
  }
  document.documentElement.lang = L;
  applyI18n();
  iconsFill();
  renderNav();

  if (!(await bootState())) return;

  // A frozen clock for demonstrations.
  const want = bootNowParam(QS.get('now'));
  if (want !== null && BQX.mock && Math.abs(want - (toMs(STATE.now) || 0)) > 59000) {
    try {
      await api('/api/clock', {body: {now: QS.get('now'), seed: !!BQX.demo}});
      await loadState();
    } catch (e) {
      /* the clock stays as it is */
    }
  }

  try {
    const tp = await api('/api/templates');
    STATE.tplCount = Array.isArray(tp) ? tp.length : tp && Array.isArray(tp.templates) ? tp.templates.length : 0;
  } catch (e) {
    /* no count */
  }

  api('/api/ai').then((ai) => {
    STATE.ai = ai || {};
    if (typeof sbDraw === 'function') sbDraw();
  }).catch(() => {});

  renderFrame();
  frameStart();
  if (typeof shellBoot === 'function') shellBoot();

  if (!window.location.hash && !P().setupDone) history.replaceState(null, '', '#/today');
  if (QS.has('setup')) history.replaceState(null, '', '#/setup/' + QS.get('setup'));

  await rerender(false);
  pollReminders();
  if (typeof updWatch === 'function') updWatch();

  if (QS.has('guide') && typeof guideOpen === 'function') {
    guideOpen(QS.get('guide'), Math.max(1, parseInt(QS.get('step'), 10) || 1));
  }
})();
