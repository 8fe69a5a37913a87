// SPDX-License-Identifier: MIT
// The page's own parts: keys that the browser would take reach the program, the sound rule,
// the animal file opened from the page, the screenshot and Restart.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, test } from 'node:test';
import {
  canvasDifference, decodePng, difference, downloadsTo, headlessScreen, importAnimals,
  browserSession, openPage, typeKeys, waitForFile, waitIdle,
} from './support.mjs';

const session = browserSession({ withPage: false });
let page, scratch;
beforeEach(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'chorvox-page-'));
  page = await openPage(session.browser, session.site.url);
});
afterEach(async () => {
  await page?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

const table = [
  'number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3',
  '7,55,1800,0.4,0.01,0.05,0.07,-0.02,-0.05,0.05,-0.01,-0.006',
  '8,62,2300,0.35,0.02,0.1,0.15,-0.1,-0.12,0.12,-0.02,-0.003',
].join('\n') + '\n';

async function openAnimalFile(file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
  await chooser.accept([file]);
  await page.waitForFunction(() => document.getElementById('message').textContent !== '',
    { timeout: 10000 });
  return page.evaluate(() => {
    const m = document.getElementById('message');
    return { text: m.textContent, kind: m.className };
  });
}

// What the page did with each keydown, read after every handler had its turn.
async function recordKeys() {
  await page.evaluate(() => {
    window.keysSeen = [];
    window.addEventListener('keydown', (e) => setTimeout(() =>
      window.keysSeen.push({ key: e.key, prevented: e.defaultPrevented })), true);
    window.pageMark = 'still the same page';
  });
}

test('F1 and F5 reach the program, not the browser', async () => {
  await recordKeys();
  await typeKeys(page, 'F1');
  assert.ok(await waitIdle(page, 10000));
  assert.equal(await canvasDifference(page, 'F1'), null, 'F1 opens the program\'s help');
  assert.notEqual(difference(headlessScreen('F1'), headlessScreen('')), null);
  await typeKeys(page, 'F5');
  assert.ok(await waitIdle(page, 10000));
  assert.equal(await canvasDifference(page, 'F1 F5'), null, 'F5 closes the help');
  await typeKeys(page, 'Tab Space Up PgDn Ctrl+Left Backspace');
  await new Promise((r) => setTimeout(r, 100));
  const seen = await page.evaluate(() => ({ keys: window.keysSeen, mark: window.pageMark }));
  assert.equal(seen.mark, 'still the same page', 'F5 reloaded the page');
  for (const k of seen.keys.filter((k) => k.key !== 'Control')) {
    assert.ok(k.prevented, `the browser acted on ${k.key}`);
  }
  assert.deepEqual(seen.keys.map((k) => k.key).filter((k) => k !== 'Control'),
    ['F1', 'F5', 'Tab', ' ', 'ArrowUp', 'PageDown', 'ArrowLeft', 'Backspace']);
});

test('a character of the PC set beyond ASCII reaches the program', async () => {
  // The range dialog's number field beeps when Enter ends an entry that is no number; Enter
  // alone would take the default without a beep.
  const keys = 'B P Enter N Down Enter';
  await typeKeys(page, keys);
  assert.ok(await waitIdle(page, 10000));
  const before = await page.evaluate(() => window.chorvoxPage.state.tones.length);
  await typeKeys(page, 'ä Enter');
  await page.waitForFunction((n) => window.chorvoxPage.state.tones.slice(n).some((t) => t.hz === 1000),
    { timeout: 5000 }, before);
  assert.ok(await waitIdle(page, 10000));
  assert.equal(await canvasDifference(page, `${keys} ä Enter`), null);
});

const soundLine = () => page.$eval('#sound', (e) => e.textContent);

test('the sound line tells the program\'s switch from the browser\'s leave; Mute silences', async () => {
  assert.equal(await soundLine(), 'Simulation sound off (key S) · ' +
    'the browser plays sound after a key or a click on the page');
  // The first key lets the browser play sound; the simulation's own switch is still off.
  await typeKeys(page, 'Down');
  await page.waitForFunction(() => document.getElementById('sound').textContent ===
    'Simulation sound off (key S) · the browser plays sound', { timeout: 5000 });
  // In the simulation, S switches its sound on; the line says so, and off again after Esc.
  await typeKeys(page, 'Up C S P Enter P Enter wait:0.5 S');
  await page.waitForFunction(() => /^Simulation sound on /.test(
    document.getElementById('sound').textContent), { timeout: 5000 });
  await page.click('#mute');
  assert.equal(await soundLine(), 'Simulation sound on (key S) · the browser plays sound · muted');
  assert.equal(await page.evaluate(() => window.chorvoxPage.state.volume), 0);
  assert.equal(await page.$eval('#mute', (e) => e.getAttribute('aria-pressed')), 'true');
  // Keys go on reaching the program after a click on the button.
  await typeKeys(page, 'Esc');
  assert.ok(await waitIdle(page, 10000), 'Esc ended the simulation');
  assert.equal(await soundLine(), 'Simulation sound off (key S) · the browser plays sound · muted');
  await page.click('#mute');
  assert.equal(await soundLine(), 'Simulation sound off (key S) · the browser plays sound');
  // A hidden tab is silent until it shows again.
  const volumeWhen = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
    return window.chorvoxPage.state.volume;
  }, hidden);
  assert.equal(await volumeWhen(true), 0);
  assert.equal(await volumeWhen(false), 1);
});

test('an animal table with an error is refused with its first error, the animals stay', async () => {
  const bad = path.join(scratch, 'bad.csv');
  fs.writeFileSync(bad, table.replace('1800', 'abc').replace('2300', '0'));
  const shown = await openAnimalFile(bad);
  assert.equal(shown.kind, 'error');
  assert.equal(shown.text, 'bad.csv: line 2, column 3 (cycleLength): not an integer 1..32767: "abc"');
  await typeKeys(page, 'C P N');
  assert.ok(await waitIdle(page, 10000));
  assert.equal(await canvasDifference(page, 'C P N'), null, 'the shipped animal table');
});

test('an animal file that is no animal file is refused', async () => {
  const bad = path.join(scratch, 'TIERE.DAT');
  fs.writeFileSync(bad, Buffer.alloc(100, 7));
  const shown = await openAnimalFile(bad);
  assert.equal(shown.kind, 'error');
  assert.equal(shown.text, 'TIERE.DAT: 100 bytes, not whole records of 64 bytes');
});

test('an animal table is converted as `chorvox animals import` converts it', async () => {
  const csv = path.join(scratch, 'frogs.csv');
  fs.writeFileSync(csv, table);
  const dat = path.join(scratch, 'FROGS.DAT');
  importAnimals(csv, dat);
  const shown = await openAnimalFile(csv);
  assert.deepEqual(shown, { text: 'frogs.csv: 2 animals in use as TIERE.DAT', kind: 'ok' });
  await typeKeys(page, 'C P N');
  assert.ok(await waitIdle(page, 10000));
  assert.equal(await canvasDifference(page, 'C P N', dat), null, 'the table of the new animals');
  assert.notEqual(difference(headlessScreen('C P N', dat), headlessScreen('C P N')), null);
});

test('an animal file is taken as it is', async () => {
  const csv = path.join(scratch, 'frogs.csv');
  fs.writeFileSync(csv, table);
  const dat = path.join(scratch, 'FROGS.DAT');
  importAnimals(csv, dat);
  const shown = await openAnimalFile(dat);
  assert.deepEqual(shown, { text: 'FROGS.DAT: 2 animals in use as TIERE.DAT', kind: 'ok' });
  await typeKeys(page, 'C P N Enter N Down Enter');
  assert.ok(await waitIdle(page, 10000));
  assert.equal(await canvasDifference(page, 'C P N Enter N Down Enter', dat), null);
});

test('Save screenshot and F12 download the screen with the headless PNG\'s pixels', async () => {
  await downloadsTo(page, scratch);
  const keys = 'C P N Enter N Down Enter';
  await typeKeys(page, keys);
  assert.ok(await waitIdle(page, 10000));
  await page.click('#shot');
  const file = await waitForFile(scratch, /^chorvox-\d{8}-\d{6}\.png$/, 10000);
  assert.ok(file, 'no screenshot downloaded');
  const shot = decodePng(fs.readFileSync(file));
  assert.equal(difference(shot, headlessScreen(keys)), null);
  fs.rmSync(file);
  // The key works as in the window, and the canvas has the focus back after the button.
  await typeKeys(page, 'F12');
  assert.ok(await waitForFile(scratch, /^chorvox-\d{8}-\d{6}\.png$/, 10000), 'F12 saved nothing');
});

test('Restart after Quit starts the program again', async () => {
  assert.ok(await page.$eval('#restart', (b) => b.hidden));
  await typeKeys(page, 'Q');
  await page.waitForFunction(() => !window.chorvoxPage.state.running, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.chorvoxPage.state.exitCode), 0);
  assert.ok(!(await page.$eval('#restart', (b) => b.hidden)));
  await page.click('#restart');
  assert.ok(await waitIdle(page, 10000));
  assert.equal(await canvasDifference(page, ''), null, 'the desktop again');
  await typeKeys(page, 'C');
  assert.ok(await waitIdle(page, 10000));
  assert.equal(await canvasDifference(page, 'C'), null, 'and it takes keys');
});
