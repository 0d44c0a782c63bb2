'use strict';
// A route timed in chromium as the screen's api() asks it: fetch with the token header (the
// browser adds its own Accept-Encoding) and the reply's text, from the call to the text in hand
// (the JSON decoding after it is not timed). ROUNDS calls after one untimed.
//   node bench/tasks_screen.js BASE TOKEN [ROUNDS=40] [PATH=/api/tasks]
// Prints "p50 …, p95 …, p99 … ms, <bytes> body bytes received, <length> characters"; run by
// bench/tasks.sh against the program it started.
const {launchChromium} = require('../e2e/browser.js');

async function main() {
  const [base, token, rounds = '40', path = '/api/tasks'] = process.argv.slice(2);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    // A small file of the same origin: the page the calls are made from. No devtools domain is
    // on: it would keep a copy of every reply.
    await page.goto(base + '/favicon.ico');
    const out = await page.evaluate(async ({token, rounds, path}) => {
      const call = async () => {
        const r = await fetch(path, {headers: {'X-BQX': token}});
        const text = await r.text();
        if (!r.ok) throw new Error(path + ': ' + r.status);
        return text.length;
      };
      await call();
      const times = [];
      let length = 0;
      for (let i = 0; i < rounds; i++) {
        const t = performance.now();
        length = await call();
        times.push(performance.now() - t);
      }
      const entries = performance.getEntriesByType('resource');
      const last = entries[entries.length - 1];
      return {times, length, wire: last ? last.encodedBodySize : 0};
    }, {token, rounds: Number(rounds), path});
    const times = out.times.sort((a, b) => a - b);
    const at = (q) => times[Math.min(times.length - 1, Math.round(q * (times.length - 1)))];
    const mid = times.length % 2 ? times[(times.length - 1) / 2] : (times[times.length / 2 - 1] + times[times.length / 2]) / 2;
    console.log(`p50 ${mid.toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, ` +
      `${out.wire} body bytes received, ${out.length} characters`);
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error('tasks_screen: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
