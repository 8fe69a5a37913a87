// SPDX-License-Identifier: MIT
// The simulation in real time in the page: the animals keep their tempo with sound on and
// off, frames keep coming while the sound is off, a paused screen is the headless one for
// the same keys, and the page stays responsive meanwhile.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, canvasDifference, openPage, typeKeys, waitIdle } from './support.mjs';

const session = browserSession({ withPage: false });

// Chorusing, Simulation, A periodic at `a` ms, B periodic at its default of 2000 ms.
const simulation = (a) => `C S P ${[...String(a)].join(' ')} Enter P Enter`;

// A fresh page for each test, so that each simulation starts from the desktop.
function freshPage() {
  return openPage(session.browser, session.site.url);
}

// The calls each animal has made since the call recorder was last emptied, counted as its
// ticks on the canvas (the Simulation screen's three rows: one pixel per 10 steps).
async function recorderTicks(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const at = (x, y) => [...data.subarray((y * canvas.width + x) * 4, (y * canvas.width + x) * 4 + 3)];
    const is = (p, rgb) => p[0] === rgb[0] && p[1] === rgb[1] && p[2] === rgb[2];
    const ticks = [0, 0];
    for (let row = 0; row < 3; ++row) {
      for (let x = 60; x < 580; ++x) {
        if (is(at(x, 280 + 50 * row + 17), [255, 255, 85])) ++ticks[0];
        if (is(at(x, 280 + 50 * row + 33), [85, 255, 255])) ++ticks[1];
      }
    }
    return ticks;
  });
}

// Runs the simulation for `seconds` from its start, then pauses it; what happened meanwhile.
async function runFor(page, a, seconds, soundOn) {
  await typeKeys(page, simulation(a) + (soundOn ? ' S' : ''));
  const seen = await page.evaluate(async (ms) => {
    const state = window.chorvoxPage.state;
    let ticks = 0;
    const timer = setInterval(() => ++ticks, 50);
    const start = performance.now();
    const frames = state.frames;
    await new Promise((resolve) => setTimeout(resolve, ms));
    const end = performance.now();
    clearInterval(timer);
    const tones = state.tones.filter((t) => t.ms >= start - 50 && t.ms < end);
    return {
      seconds: (end - start) / 1000, frames: state.frames - frames, ticks,
      calls: [0, 1].map((v) => tones.filter((t) => t.voice === v && t.hz === 3000).length),
      // How long each call's first pulse sounds, on its animal's own voice.
      firstTones: tones.filter((t) => t.hz === 3000).map((t) => {
        const next = tones.find((u) => u.voice === t.voice && u.ms > t.ms);
        return next ? next.ms - t.ms : 10;
      }),
    };
  }, seconds * 1000);
  await typeKeys(page, 'P');
  assert.ok(await waitIdle(page, 5000), 'the pause waits for a key');
  seen.onRecorder = await recorderTicks(page);
  return seen;
}

for (const soundOn of [false, true]) {
  test(`A of 1000 ms against B of 2000 ms, sound ${soundOn ? 'on' : 'off'}: ` +
      'A calls 10 times in 10 s, frames keep coming, the page stays responsive', async (t) => {
    const page = await freshPage();
    const seen = await runFor(page, 1000, 10, soundOn);
    t.diagnostic(`${seen.frames} frames, recorder ticks ${seen.onRecorder}, ` +
      `${seen.ticks} timer ticks, calls heard ${seen.calls}`);
    assert.ok(Math.abs(seen.onRecorder[0] - 10) <= 1, `A called ${seen.onRecorder[0]} times`);
    assert.ok(Math.abs(seen.onRecorder[1] - 5) <= 1, `B called ${seen.onRecorder[1]} times`);
    // A's call and its end every second (B's with A's): two changes a second to show.
    assert.ok(seen.frames >= 15, `${seen.frames} frames in ${seen.seconds} s`);
    // 200 ticks of 50 ms are due; a page whose main thread the program held would get far fewer.
    assert.ok(seen.ticks >= 160, `the page timer fired ${seen.ticks} times of 200`);
    if (soundOn) {
      assert.ok(Math.abs(seen.calls[0] - 10) <= 1, `A sounded ${seen.calls[0]} calls`);
      assert.ok(Math.abs(seen.calls[1] - 5) <= 1, `B sounded ${seen.calls[1]} calls`);
      // Each call's first pulse lasts one step of 10 ms, on each animal's own voice.
      for (const ms of seen.firstTones) assert.ok(ms >= 5 && ms < 40, `first pulses ${seen.firstTones} ms`);
    } else {
      assert.deepEqual(seen.calls, [0, 0]);
    }
    // Esc still ends the pause and then the simulation at once.
    await typeKeys(page, 'Esc Esc');
    assert.ok(await waitIdle(page, 5000));
    await page.close();
  });
}

test('an animal of 2520 ms calls 12 times in 30 s', async (t) => {
  const page = await freshPage();
  const seen = await runFor(page, 2520, 30, true);
  t.diagnostic(`recorder ticks ${seen.onRecorder}, calls heard ${seen.calls}`);
  assert.ok(Math.abs(seen.calls[0] - 12) <= 1, `A sounded ${seen.calls[0]} calls in 30 s`);
  assert.ok(Math.abs(seen.onRecorder[0] - 12) <= 1, `A called ${seen.onRecorder[0]} times`);
  await page.close();
});

for (const sound of ['', 'S ']) {
  test(`a paused simulation with sound ${sound ? 'on' : 'off'} shows the headless screen`, async () => {
    // Paused 5.5 s in: the last calls at 5 s (A) and 4 s (B) have turned grey, the next come
    // at 6 s, so a pause a few tenths of a second early or late shows the same screen.
    const page = await freshPage();
    const keys = `${simulation(1000)} ${sound}wait:5.5 P`;
    await typeKeys(page, keys);
    assert.ok(await waitIdle(page, 5000), 'the pause waits for a key');
    assert.equal(await canvasDifference(page, keys), null);
    assert.deepEqual(page.chorvoxErrors, []);
    await page.close();
  });
}

test('after the tab was frozen the run goes on from the clock and answers Esc at once', async () => {
  const page = await freshPage();
  await typeKeys(page, simulation(1000));
  await new Promise((r) => setTimeout(r, 500));
  // Frozen for 3 s, as browsers freeze background tabs: no catching up of 300 steps after it.
  const client = await page.createCDPSession();
  await client.send('Page.setWebLifecycleState', { state: 'frozen' });
  await new Promise((r) => setTimeout(r, 3000));
  await client.send('Page.setWebLifecycleState', { state: 'active' });
  await typeKeys(page, 'P');
  const start = Date.now();
  assert.ok(await waitIdle(page, 2000), 'P answered');
  assert.ok(Date.now() - start < 1000, `P answered after ${Date.now() - start} ms`);
  const [ticksA] = await recorderTicks(page);
  assert.ok(ticksA <= 2, `A called ${ticksA} times: the frozen seconds were run after all`);
  await typeKeys(page, 'Esc Esc');
  assert.ok(await waitIdle(page, 2000), 'Esc answered');
  await page.close();
});
