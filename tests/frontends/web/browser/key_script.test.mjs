// SPDX-License-Identifier: MIT
// One key script through the Chorusing menu, the Bifurcation menu and the help, typed into
// the page: after each stop the canvas is pixel for pixel what `chorvox headless --png`
// shows for the same keys.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { browserSession, canvasDifference, typeKeys, waitIdle } from './support.mjs';

// Each stop: the keys typed since the previous one, and what the screen then shows. The
// waits keep keys away from the polls of the sweep and of the cursor being drawn.
const stops = [
  ['C', 'the Chorusing menu'],
  ['P N Enter', 'B\'s oscillator dialog after A from the animal table'],
  ['N Down Enter', 'the phase coupling map of the first and second animal'],
  ['Esc', 'the Chorusing menu again'],
  ['R', 'the PRC and Poincare screen of the same pair'],
  ['Esc Esc', 'the main menu'],
  ['B P Enter N Down Enter', 'the range dialog'],
  ['Enter Enter Enter', 'the phase sweep drawn, the cursor waiting'],
  ['wait:20 Right wait:5 Right wait:5 Right', 'the cursor moved three columns'],
  ['wait:5 Enter', 'the selection\'s view'],
  ['wait:5 C', 'the other view of the selection'],
  ['wait:5 Esc', 'the Bifurcation menu'],
  ['Esc F1', 'the help of the main menu'],
  ['Tab', 'the next link selected'],
  ['Enter', 'the linked topic'],
  ['F5', 'back from the topic'],
  ['Esc', 'the main menu after the help'],
];

const session = browserSession();

test('every stop of the script shows the headless screen', async (t) => {
  let script = '';
  for (const [keys, what] of stops) {
    script = `${script} ${keys}`.trim();
    await typeKeys(session.page, keys);
    assert.ok(await waitIdle(session.page, 60000), `the program did not wait for a key at ${what}`);
    const diff = await canvasDifference(session.page, script);
    assert.equal(diff, null, `${what} (keys "${script}"): ${diff}`);
    t.diagnostic(`same as headless: ${what}`);
    // The page as the README shows it, at the swept diagram.
    if (process.env.CHORVOX_WEB_SHOTS && keys.startsWith('wait:20')) {
      fs.mkdirSync(process.env.CHORVOX_WEB_SHOTS, { recursive: true });
      await session.page.screenshot({ path: path.join(process.env.CHORVOX_WEB_SHOTS, 'web-page.png') });
    }
  }
  assert.deepEqual(session.page.chorvoxErrors, []);
});
