// SPDX-License-Identifier: MIT
// The page around the program: the canvas, the keys, the sound, the animal file, the
// screenshot and Restart. The program (chorvox.js and .wasm) pauses in its waits and is
// resumed from here; everything it needs is in this folder, nothing more is fetched.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');
  const messageLine = document.getElementById('message');
  const soundLine = document.getElementById('sound');
  const restartButton = document.getElementById('restart');
  const fileInput = document.getElementById('file');
  const maxUploadBytes = 1 << 20;

  // What the page and its tests can see of the program.
  const state = {
    running: false,
    waiting: false,   // the program waits for a key
    exitCode: null,
    frames: 0,
    desktopMs: null,  // when the program first waited for a key
    waitingSinceMs: null,  // when it last began to wait for one
    keyMs: null,      // when the last key was pressed
    tones: [],        // the latest tone changes: {ms, hz}
  };

  function say(text, kind) {
    messageLine.textContent = text;
    messageLine.className = kind || '';
  }

  // --- pauses: the program hands control to the browser and is resumed later ---

  const channel = new MessageChannel();
  const soon = [];
  channel.port1.onmessage = () => {
    const resume = soon.shift();
    if (resume) resume();
  };
  // Unlike a zero timeout, a message is not held back by the browser's timer clamping.
  function runSoon(f) {
    soon.push(f);
    channel.port2.postMessage(0);
  }

  let keyWaker = null;
  function pause(ms, untilKey, wakeUp) {
    let done = false;
    let timer = null;
    const resume = () => {
      if (done) return;
      done = true;
      if (timer !== null) clearTimeout(timer);
      if (keyWaker === wakeForKey) keyWaker = null;
      wakeUp();
    };
    const wakeForKey = () => runSoon(resume);
    if (untilKey) keyWaker = wakeForKey;
    if (ms <= 0) runSoon(resume); else timer = setTimeout(resume, ms);
  }

  // --- the screen ---

  let image = null;
  function present(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    if (!image || image.width !== width || image.height !== height) {
      image = context.createImageData(width, height);
    }
    image.data.set(rgba);
    context.putImageData(image, 0, 0);
    state.frames++;
  }

  function waiting(on) {
    state.waiting = on;
    if (!on) return;
    state.waitingSinceMs = performance.now();
    if (state.desktopMs === null) state.desktopMs = state.waitingSinceMs;
  }

  // --- sound: a square wave, allowed by the browser after the first key or click ---

  let audio = null, oscillator = null, gain = null, anchor = null, pendingHz = 0;
  const latencyS = 0.05;
  const amplitude = 0.18;

  function showSound() {
    const on = audio !== null && audio.state === 'running';
    soundLine.textContent = on ? 'Sound on'
      : (audio === null && !window.AudioContext) ? 'No sound in this browser'
      : 'Sound off: press a key or click the screen to turn it on';
    soundLine.className = on ? 'on' : '';
  }

  function enableSound() {
    if (!window.AudioContext) return;
    try {
      if (audio === null) {
        audio = new AudioContext();
        oscillator = audio.createOscillator();
        oscillator.type = 'square';
        gain = audio.createGain();
        gain.gain.value = 0;
        oscillator.connect(gain).connect(audio.destination);
        oscillator.start();
        audio.onstatechange = () => { showSound(); if (audio.state === 'running') tone(pendingHz, true); };
      }
      if (audio.state !== 'running') audio.resume().catch(() => {});
    } catch (e) {
      audio = null;
    }
    showSound();
  }

  // The program's time as audio time, a fixed latency ahead, so that tones keep the lengths
  // the program gives them whatever the jitter of its timers.
  function audioTime() {
    const nowS = performance.now() / 1000;
    const mapped = anchor ? anchor.audio + (nowS - anchor.perf) : -1;
    if (!anchor || Math.abs(mapped - audio.currentTime) > 0.1) {
      anchor = { perf: nowS, audio: audio.currentTime };
    }
    return anchor.audio + (nowS - anchor.perf) + latencyS;
  }

  function tone(hz, replay) {
    if (!replay) {
      state.tones.push({ ms: performance.now(), hz: hz });
      if (state.tones.length > 4000) state.tones.splice(0, 2000);
    }
    pendingHz = hz;
    if (audio === null || audio.state !== 'running') return;
    const t = audioTime();
    if (hz > 0) {
      oscillator.frequency.setValueAtTime(hz, t);
      gain.gain.setValueAtTime(amplitude, t);
    } else {
      gain.gain.setValueAtTime(0, t);
    }
  }

  // --- strings and bytes into the program's memory ---

  function withString(text, f) {
    const size = Module.lengthBytesUTF8(text) + 1;
    const ptr = Module._malloc(size);
    try {
      Module.stringToUTF8(text, ptr, size);
      return f(ptr);
    } finally {
      Module._free(ptr);
    }
  }

  function withBytes(bytes, f) {
    const ptr = Module._malloc(Math.max(bytes.length, 1));
    try {
      Module.HEAPU8.set(bytes, ptr);
      return f(ptr);
    } finally {
      Module._free(ptr);
    }
  }

  // --- keys ---

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  canvas.addEventListener('keydown', (event) => {
    state.keyMs = performance.now();
    enableSound();
    if (!Module.calledRun) return;
    const flags = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState && event.getModifierState('AltGraph') ? 8 : 0) |
      (event.metaKey ? 16 : 0);
    const taken = withString(event.key, (key) =>
      withString(event.code || '', (code) => Module._chorvox_key(key, code, flags)));
    if (taken === 0) return;
    event.preventDefault();
    event.stopPropagation();
    if (taken === 2 && !event.repeat) toggleFullScreen();
    if (taken === 3 && !event.repeat) saveScreenshot();
    if (taken === 1 && keyWaker) keyWaker();
  });
  canvas.addEventListener('mousedown', () => { enableSound(); canvas.focus(); });

  // --- the screenshot, with the pixels of the window's F12 ---

  function screenshotName() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return 'chorvox-' + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
      two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds()) + '.png';
  }

  function saveScreenshot() {
    const ptr = Module.calledRun ? Module._chorvox_screenshot() : 0;
    if (!ptr) return;
    const width = Module._chorvox_shot_width(), height = Module._chorvox_shot_height();
    const shot = document.createElement('canvas');
    shot.width = width;
    shot.height = height;
    const shotContext = shot.getContext('2d', { alpha: false });
    const data = shotContext.createImageData(width, height);
    data.data.set(Module.HEAPU8.subarray(ptr, ptr + width * height * 4));
    shotContext.putImageData(data, 0, 0);
    const name = screenshotName();
    shot.toBlob((blob) => {
      if (!blob) { say('The screenshot could not be made', 'error'); return; }
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      say('Saved ' + name, 'ok');
    }, 'image/png');
  }

  // --- the animal file ---

  async function openAnimalFile(file) {
    const bytes = new Uint8Array(await file.slice(0, maxUploadBytes + 1).arrayBuffer());
    const animals = withString(file.name, (name) =>
      withBytes(bytes, (ptr) => Module._chorvox_open_animals(name, ptr, bytes.length)));
    say(Module.UTF8ToString(Module._chorvox_message()), animals > 0 ? 'ok' : 'error');
  }

  document.getElementById('open').addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    const file = fileInput.files[0];
    fileInput.value = '';
    canvas.focus();
    if (file && Module.calledRun) {
      openAnimalFile(file).catch((e) => say(file.name + ': cannot be read (' + e + ')', 'error'));
    }
  });
  document.getElementById('shot').addEventListener('click', () => { saveScreenshot(); canvas.focus(); });
  restartButton.addEventListener('click', () => { restartButton.hidden = true; say(''); run(); canvas.focus(); });

  // --- start and restart ---

  function run() {
    state.running = true;
    state.exitCode = null;
    Module.ccall('chorvox_run', 'number', [], [], { async: true }).then((code) => {
      state.running = false;
      state.waiting = false;
      state.exitCode = code;
      restartButton.hidden = false;
      if (code === 0) say('The program has ended. Restart starts it again.');
      restartButton.focus();
    });
  }

  async function putShippedFile(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
    const bytes = new Uint8Array(await response.arrayBuffer());
    withString(name, (n) => withBytes(bytes, (ptr) => Module._chorvox_put_file(n, ptr, bytes.length)));
  }

  async function start() {
    for (const name of ['TIERE.DAT', 'CHORVOX.HLP']) {
      try {
        await putShippedFile(name);
      } catch (e) {
        say('Cannot load ' + name + ': ' + e.message, 'error');
      }
    }
    canvas.focus();
    run();
  }

  window.chorvoxPage = {
    state: state,
    // The program waits for a key and has none left: the canvas shows what it drew.
    idle: () => state.running && state.waiting && Module._chorvox_pending_keys() === 0,
    screenshot: saveScreenshot,
  };

  window.Module = {
    noInitialRun: true,
    chorvoxPage: { pause: pause, present: present, tone: tone, waiting: waiting },
    print: (text) => console.log(text),
    printErr: (text) => { console.error(text); say(text, 'error'); },
    onRuntimeInitialized: start,
  };
  showSound();
  canvas.focus();
})();
