// SPDX-License-Identifier: MIT
// The page's first screen: the desktop, pixel for pixel the headless program's, on a canvas
// of the screen's own size shown at 4:3 with the keyboard focus.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, canvasDifference } from './support.mjs';

const session = browserSession();

test('the first screen is the headless program\'s for no keys', async () => {
  assert.equal(await canvasDifference(session.page, ''), null);
  assert.deepEqual(session.page.chorvoxErrors, []);
});

test('the canvas has the text screen\'s size, shown at 4:3, sharp, with the focus', async () => {
  const shown = await session.page.evaluate(() => {
    const c = document.getElementById('screen');
    const box = c.getBoundingClientRect();
    return { width: c.width, height: c.height, ratio: box.width / box.height,
      rendering: getComputedStyle(c).imageRendering, focused: document.activeElement === c };
  });
  assert.equal(shown.width, 640);
  assert.equal(shown.height, 400);
  assert.ok(Math.abs(shown.ratio - 4 / 3) < 0.01, `shown at ${shown.ratio}`);
  assert.equal(shown.rendering, 'pixelated');
  assert.ok(shown.focused);
});

test('the page loaded only its own files', async () => {
  const names = [...new Set(session.site.requests)].sort();
  assert.deepEqual(names, ['/', '/CHORVOX.HLP', '/TIERE.DAT', '/chorvox.js', '/chorvox.wasm',
    '/page.js']);
});
