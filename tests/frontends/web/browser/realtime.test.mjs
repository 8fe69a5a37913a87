// SPDX-License-Identifier: MIT
// The simulation in real time: a periodic A of 1000 ms calls ten times in ten seconds of
// the browser's clock, and the page stays responsive meanwhile.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, typeKeys } from './support.mjs';

const session = browserSession();

test('a periodic A of 1000 ms calls 10 times in 10 s while a page timer keeps firing', async (t) => {
  // Chorusing, Simulation: A periodic at 1000 ms, B periodic at its default 2000 ms (steps of
  // 10 ms, which the step schedule keeps exactly: it counts in hundredths of a second); B
  // switched off so that only A's calls sound (each starts with a tone of 3000 Hz); sound on.
  await typeKeys(session.page, 'C S P 1 0 0 0 Enter P Enter wait:1 2 S wait:2');
  const seen = await session.page.evaluate(async () => {
    const state = window.chorvoxPage.state;
    let ticks = 0;
    const timer = setInterval(() => ++ticks, 50);
    const start = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 10000));
    const end = performance.now();
    clearInterval(timer);
    const inRun = state.tones.filter((t) => t.ms >= start && t.ms < end);
    const calls = inRun.filter((t) => t.hz === 3000);
    // How long each call's first tone sounds: one step of 10 ms.
    const firstTones = [];
    for (let i = 0; i + 1 < inRun.length; ++i) {
      if (inRun[i].hz === 3000) firstTones.push(inRun[i + 1].ms - inRun[i].ms);
    }
    return { calls: calls.length, ticks, seconds: (end - start) / 1000, firstTones,
      gaps: calls.slice(1).map((c, i) => Math.round(c.ms - calls[i].ms)) };
  });
  t.diagnostic(`calls ${seen.gaps} ms apart, first tones ${seen.firstTones.map(Math.round)} ms, ` +
    `${seen.ticks} timer ticks`);
  assert.ok(Math.abs(seen.calls - 10) <= 1, `${seen.calls} calls in ${seen.seconds} s (gaps ${seen.gaps})`);
  // 200 ticks of 50 ms are due; a page whose main thread the program held would get far fewer.
  assert.ok(seen.ticks >= 160, `the page timer fired ${seen.ticks} times of 200`);
  for (const ms of seen.firstTones) assert.ok(ms >= 8 && ms < 60, `first tones ${seen.firstTones} ms`);
  // Esc still ends the simulation at once.
  await typeKeys(session.page, 'Esc');
  assert.ok(await session.page.waitForFunction(() => window.chorvoxPage.idle(), { timeout: 5000 }));
});
