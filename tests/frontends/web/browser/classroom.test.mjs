// SPDX-License-Identifier: MIT
// The page as a classroom meets it: keys on screen for a tablet, keys typed while it loads
// or after a cancelled file chooser, a plain word where it cannot run, the screen's scale
// and name, and the browser's own Ctrl shortcuts.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import {
  browserSession, canvasDifference, openPage, siteDir, typeKeys, waitIdle,
} from './support.mjs';

const session = browserSession({ withPage: false });

// Taps the on-screen keys with these labels, one after the other, as a finger would.
async function tap(page, labels) {
  for (const label of labels.split(/\s+/).filter((l) => l)) {
    const button = await page.evaluateHandle((text) =>
      [...document.querySelectorAll('#touchkeys button')].find((b) => b.textContent === text), label);
    assert.ok(button.asElement(), `no key ${label} on screen`);
    await button.asElement().tap();
    await new Promise((r) => setTimeout(r, 30));
  }
}

test('a touch screen shows keys on screen, and they drive the program', async () => {
  const page = await session.browser.newPage();
  await page.setViewport({ width: 800, height: 1100, hasTouch: true, isMobile: true });
  await page.goto(session.site.url, { waitUntil: 'load' });
  assert.ok(await waitIdle(page, 30000));
  assert.equal(await page.$eval('#touchkeys', (e) => e.hidden), false);
  // Chorusing (Down, Enter), Simulation, A periodic at 1500 ms, B at 2000 ms, 3 s, pause.
  await tap(page, '↓ Enter Enter ↓ Enter 1 5 0 0 Enter ↓ Enter Enter');
  await new Promise((r) => setTimeout(r, 3000));
  await tap(page, 'P');
  assert.ok(await waitIdle(page, 5000));
  const keys = 'Down Enter Enter Down Enter 1 5 0 0 Enter Down Enter Enter wait:3 P';
  assert.equal(await canvasDifference(page, keys), null);
  // The focus stayed on the screen: typed keys still reach the program.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.close();
});

test('without a touch screen the keys on screen come with their button', async () => {
  const page = await openPage(session.browser, session.site.url);
  assert.equal(await page.$eval('#touchkeys', (e) => e.hidden), true);
  await page.click('#keys');
  assert.equal(await page.$eval('#touchkeys', (e) => e.hidden), false);
  assert.equal(await page.$eval('#keys', (e) => e.getAttribute('aria-pressed')), 'true');
  const labels = await page.$$eval('#touchkeys button', (bs) => bs.map((b) => b.textContent));
  for (const label of ['←', '↑', '↓', '→', 'Enter', 'Esc', 'Tab', 'F1', 'F5', 'PgUp', 'PgDn',
    'Space', 'S', 'P', 'R', '1', '2', '0', '9', '.']) {
    assert.ok(labels.includes(label), `no key ${label}`);
  }
  await page.click('#touchkeys button');  // Esc on the desktop does nothing
  await typeKeys(page, 'C');  // the keyboard still types into the screen
  assert.ok(await waitIdle(page, 5000));
  assert.equal(await canvasDifference(page, 'Esc C'), null);
  await page.close();
});

// Holds chorvox.wasm back for `ms`, so that the page is seen while it loads.
async function slowProgram(page, ms) {
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().endsWith('chorvox.wasm')) {
      setTimeout(() => request.continue(), ms);
    } else {
      request.continue();
    }
  });
}

test('keys typed while the page loads are played once the program runs', async () => {
  const page = await session.browser.newPage();
  await slowProgram(page, 1500);
  await page.goto(session.site.url, { waitUntil: 'domcontentloaded' });
  assert.match(await page.$eval('#notice', (e) => e.textContent), /Loading CHORVOX/);
  assert.equal(await page.$eval('#notice', (e) => e.hidden), false);
  await typeKeys(page, 'C Down');
  assert.ok(await waitIdle(page, 30000));
  assert.equal(await page.$eval('#notice', (e) => e.hidden), true);
  assert.equal(await page.evaluate(() => window.chorvoxPage.state.earlyKeys), 2);
  assert.equal(await canvasDifference(page, 'C Down'), null);
  await page.close();
});

test('keys beyond what the page keeps while it loads are dropped with a word', async () => {
  const page = await session.browser.newPage();
  await slowProgram(page, 1500);
  await page.goto(session.site.url, { waitUntil: 'domcontentloaded' });
  for (let i = 0; i < 70; ++i) await page.keyboard.press('ArrowDown');
  assert.ok(await waitIdle(page, 30000));
  assert.equal(await page.$eval('#message', (e) => e.textContent),
    '6 keys typed while the page loaded could not be kept; 64 reached the program');
  await page.close();
});

test('where the program cannot run, the page says why', async () => {
  const cases = [
    { what: 'opened from a file', open: (page) => page.goto('file://' + path.join(siteDir, 'index.html')),
      says: /web server.*python3 -m http\.server.*quickstart\.sh web/ },
    { what: 'a browser without WebAssembly',
      open: async (page) => {
        await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
        await page.goto(session.site.url);
      },
      says: /no WebAssembly/ },
  ];
  for (const c of cases) {
    const page = await session.browser.newPage();
    await c.open(page);
    await page.waitForFunction(() => !/Loading/.test(document.getElementById('notice').textContent),
      { timeout: 5000 });
    assert.match(await page.$eval('#notice', (e) => e.textContent), c.says, c.what);
    assert.equal(await page.$eval('#notice', (e) => e.hidden), false, c.what);
    await page.close();
  }
  // Without JavaScript, the page's own words.
  const page = await session.browser.newPage();
  await page.setJavaScriptEnabled(false);
  await page.goto(session.site.url);
  assert.match(await page.evaluate(() => document.body.innerText), /allow\s+JavaScript/);
  await page.close();
});

test('keys reach the program after a cancelled file chooser and after a click on the page', async () => {
  const page = await openPage(session.browser, session.site.url);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
  await chooser.cancel();
  await typeKeys(page, 'C');
  assert.ok(await waitIdle(page, 5000));
  assert.equal(await canvasDifference(page, 'C'), null, 'after the chooser');
  await page.click('#shot');  // a button takes the focus for a moment
  await page.click('.help');  // then a click on the page, beside the screen
  await typeKeys(page, 'Down');
  assert.ok(await waitIdle(page, 5000));
  assert.equal(await canvasDifference(page, 'C Down'), null, 'after a click on the page');
  await page.close();
});

test('the screen is scaled by a whole factor when it fits, and has a name', async () => {
  const page = await openPage(session.browser, session.site.url);
  const size = () => page.$eval('#screen', (e) => [e.style.width, e.style.height]);
  for (const [width, height, expected] of [[1100, 900, ['640px', '480px']],
    [1700, 1400, ['1280px', '960px']], [2600, 1900, ['1920px', '1440px']]]) {
    await page.setViewport({ width, height });
    await page.waitForFunction((w) => document.getElementById('screen').style.width === w,
      { timeout: 5000 }, expected[0]).catch(() => {});
    assert.deepEqual(await size(), expected, `${width} x ${height}`);
  }
  // Smaller than the screen: scaled down, still 4:3.
  await page.setViewport({ width: 500, height: 700 });
  await new Promise((r) => setTimeout(r, 100));
  const [w, h] = (await size()).map((s) => parseFloat(s));
  assert.ok(w < 640 && Math.abs(w / h - 4 / 3) < 0.01, `${w} x ${h}`);
  assert.match(await page.$eval('#screen', (e) => e.getAttribute('aria-label')), /CHORVOX/);
  await page.close();
});

test('the browser keeps Ctrl+R, F, P and W; the program keeps the keys it reads', async () => {
  const page = await openPage(session.browser, session.site.url);
  const prevented = (key, code, ctrl) => page.evaluate((k, c, ctrlKey) => {
    const event = new KeyboardEvent('keydown', { key: k, code: c, ctrlKey, cancelable: true, bubbles: true });
    document.getElementById('screen').dispatchEvent(event);
    return event.defaultPrevented;
  }, key, code, ctrl);
  for (const [key, code] of [['r', 'KeyR'], ['f', 'KeyF'], ['p', 'KeyP'], ['w', 'KeyW']]) {
    assert.equal(await prevented(key, code, true), false, `Ctrl+${key}`);
  }
  assert.equal(await prevented('ArrowLeft', 'ArrowLeft', true), true, 'Ctrl+Left');
  assert.equal(await prevented('F5', 'F5', false), true, 'F5');
  assert.equal(await prevented('p', 'KeyP', false), true, 'p');
  await page.close();
});
