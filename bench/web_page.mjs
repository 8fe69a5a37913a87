// SPDX-License-Identifier: MIT
// The web edition against the native program (not a test: prints what it measured).
//   node bench/web_page.mjs SITE_DIR CHORVOX_BINARY
// needs Debian's chromium and `npm ci` in tests/frontends/web/browser. Measures the time from loading
// the page to the desktop waiting for a key, a 1000-step phase sweep drawn in the page (the
// first in a page, while the browser still compiles the program's hot code, and a second one
// right after) and in `chorvox headless` (one core), and the size of the .wasm and .js.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

process.env.CHORVOX_WEB_SITE = path.resolve(process.argv[2] || 'build-web/site');
process.env.CHORVOX_BINARY = path.resolve(process.argv[3] || 'build/chorvox');
const { launchBrowser, serveSite, typeKeys, waitIdle } =
  await import('../tests/frontends/web/browser/support.mjs');
const site = process.env.CHORVOX_WEB_SITE;

// Bifurcation, Coupled Phases, A the first animal of the table (2520 ms), B the fourth
// (4000 ms), B's cycle from 0.3 to 2.0 times A's in 1000 steps; the last Enter starts the
// sweep, which ends with the cursor waiting for a key.
const toRange = 'B P Enter N Down Down Down Enter 0 . 3 Enter 2 Enter 1 0 0 0';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function nativeSweepMs() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'chorvox-bench-'));
  for (const name of ['TIERE.DAT', 'CHORVOX.HLP']) {
    fs.copyFileSync(path.join(site, name), path.join(work, name));
  }
  const run = (keys) => {
    const start = process.hrtime.bigint();
    execFileSync(process.env.CHORVOX_BINARY, ['headless', '--workdir', work, '--keys', keys]);
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  const times = [];
  for (let i = 0; i < 21; ++i) times.push(run(`${toRange} Enter`) - run(toRange));
  fs.rmSync(work, { recursive: true, force: true });
  return median(times);
}

const server = await serveSite();
const browser = await launchBrowser();
const loads = [], sweeps = [], again = [];
// From the key to the cursor waiting, on the page's own clock.
const sweepMs = (page) => page.evaluate(() => window.chorvoxPage.state.waitingSinceMs -
  window.chorvoxPage.state.keyMs);
async function sweepWith(page, key) {
  await typeKeys(page, key);
  await new Promise((r) => setTimeout(r, 20));
  await waitIdle(page, 120000);
  return sweepMs(page);
}
for (let i = 0; i < 5; ++i) {
  const page = await browser.newPage();
  await page.goto(server.url, { waitUntil: 'load' });
  await waitIdle(page, 30000);
  loads.push(await page.evaluate(() => window.chorvoxPage.state.desktopMs));
  await typeKeys(page, toRange);
  await waitIdle(page, 30000);
  sweeps.push(await sweepWith(page, 'Enter'));
  // Back to the menu and the same sweep again (the range is kept).
  await typeKeys(page, 'Esc');
  await waitIdle(page, 30000);
  again.push(await sweepWith(page, 'P'));
  await page.close();
}
await browser.close();
await server.close();

const size = (name) => fs.statSync(path.join(site, name)).size;
const wasm = size('chorvox.wasm'), js = size('chorvox.js');
console.log(`page load to the desktop:      ${median(loads).toFixed(0)} ms (median of 5)`);
const native = nativeSweepMs();
console.log(`1000-step phase sweep, page:   ${median(sweeps).toFixed(1)} ms the first, ` +
  `${median(again).toFixed(1)} ms the second (medians of 5)`);
console.log(`1000-step phase sweep, native: ${native.toFixed(1)} ms (chorvox headless, one core, median of 21)`);
console.log(`page against native:           ${(median(sweeps) / native).toFixed(1)} x the first, ` +
  `${(median(again) / native).toFixed(1)} x the second`);
console.log(`chorvox.wasm + chorvox.js:     ${wasm} + ${js} = ${((wasm + js) / 1048576).toFixed(2)} MiB`);
