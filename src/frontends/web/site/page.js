// SPDX-License-Identifier: MIT
// The page around the program: the canvas, the keys (typed and on screen), the sound, the
// animal file, the screenshot and Restart. The program (chorvox.js and .wasm) pauses in its
// waits and is resumed from here; everything it needs is in this folder, nothing more is
// fetched.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const stage = document.getElementById('stage');
  const noticeLine = document.getElementById('notice');
  const messageLine = document.getElementById('message');
  const soundLine = document.getElementById('sound');
  const muteButton = document.getElementById('mute');
  const keysButton = document.getElementById('keys');
  const touchKeys = document.getElementById('touchkeys');
  const restartButton = document.getElementById('restart');
  const fileInput = document.getElementById('file');
  const maxUploadBytes = 1 << 20;
  const maxEarlyKeys = 64;

  // What the page and its tests can see of the program.
  const state = {
    running: false,
    waiting: false,   // the program waits for a key
    exitCode: null,
    frames: 0,
    desktopMs: null,  // when the program first waited for a key
    waitingSinceMs: null,  // when it last began to wait for one
    keyMs: null,      // when the last key was pressed
    tones: [],        // the latest tone changes: {ms, voice, hz}
    soundSwitch: false,  // the simulation's own sound switch (key S)
    muted: false,
    volume: 1,        // 0 while muted or while the page is hidden
    earlyKeys: 0,     // keys typed while the page loaded, played once the program ran
    droppedKeys: 0,   // keys typed while it loaded that could not be kept
  };

  function say(text, kind) {
    messageLine.textContent = text;
    messageLine.className = kind || '';
  }

  function notice(html) {
    noticeLine.innerHTML = html;
    noticeLine.hidden = false;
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

  // A key for the program ends the pause it is in.
  let keyWaker = null;
  function pause(ms, wakeUp) {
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
    keyWaker = wakeForKey;
    if (ms <= 0) runSoon(resume); else timer = setTimeout(resume, ms);
  }

  // --- the screen, by a whole factor whenever it fits at least once ---

  let image = null;
  function present(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      // The text screen's 400 rows are stretched to the 4:3 area: smoothed, as in the window.
      canvas.classList.toggle('text', height !== 480);
    }
    if (!image || image.width !== width || image.height !== height) {
      image = context.createImageData(width, height);
    }
    image.data.set(rgba);
    context.putImageData(image, 0, 0);
    state.frames++;
  }

  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const others = full ? 0 : document.querySelector('main').offsetHeight - stage.offsetHeight + 24;
    const width = Math.max(160, window.innerWidth - (full ? 0 : 16));
    const height = Math.max(120, window.innerHeight - others);
    // In device pixels, so that every screen pixel covers the same number of them.
    const fit = Math.min(width * ratio / 640, height * ratio / 480);
    const scale = fit >= 1 ? Math.floor(fit) : fit;
    canvas.style.width = (640 * scale / ratio) + 'px';
    canvas.style.height = (480 * scale / ratio) + 'px';
  }

  function waiting(on) {
    state.waiting = on;
    if (!on) return;
    state.waitingSinceMs = performance.now();
    if (state.desktopMs === null) state.desktopMs = state.waitingSinceMs;
  }

  // --- sound: a square wave on each of two voices, allowed by the browser after the first
  // key or click; silenced by Mute and while the page is hidden ---

  let audio = null, master = null, anchor = null;
  const voices = [];  // {oscillator, gain, hz}
  const latencyS = 0.05;
  const amplitude = 0.12;  // a voice's; both together stay below full scale

  function audioAllowed() {
    return audio !== null && audio.state === 'running';
  }

  function showSound() {
    const program = 'Simulation sound ' + (state.soundSwitch ? 'on' : 'off') + ' (key S)';
    const browser = audioAllowed() ? 'the browser plays sound'
      : (audio === null && !window.AudioContext) ? 'this browser has no sound'
      : 'the browser plays sound after a key or a click on the page';
    soundLine.textContent = program + ' · ' + browser + (state.muted ? ' · muted' : '');
    soundLine.classList.toggle('on', audioAllowed() && !state.muted);
    muteButton.textContent = state.muted ? 'Unmute' : 'Mute';
    muteButton.setAttribute('aria-pressed', state.muted ? 'true' : 'false');
  }

  function applyVolume() {
    state.volume = state.muted || document.hidden ? 0 : 1;
    if (master) master.gain.value = state.volume;
  }

  function enableSound() {
    if (!window.AudioContext) return;
    try {
      if (audio === null) {
        audio = new AudioContext();
        master = audio.createGain();
        master.connect(audio.destination);
        for (let v = 0; v < 2; ++v) {
          const oscillator = audio.createOscillator();
          oscillator.type = 'square';
          const gain = audio.createGain();
          gain.gain.value = 0;
          oscillator.connect(gain).connect(master);
          oscillator.start();
          voices.push({ oscillator, gain, hz: 0 });
        }
        applyVolume();
        audio.onstatechange = () => {
          showSound();
          if (audioAllowed()) voices.forEach((voice, v) => schedule(v, voice.hz));
        };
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

  function schedule(v, hz) {
    if (!audioAllowed() || !voices[v]) return;
    const t = audioTime();
    if (hz > 0) {
      voices[v].oscillator.frequency.setValueAtTime(hz, t);
      voices[v].gain.gain.setValueAtTime(amplitude, t);
    } else {
      voices[v].gain.gain.setValueAtTime(0, t);
    }
  }

  function tone(v, hz) {
    state.tones.push({ ms: performance.now(), voice: v, hz: hz });
    if (state.tones.length > 4000) state.tones.splice(0, 2000);
    if (voices[v]) voices[v].hz = hz;
    schedule(v, hz);
  }

  function soundSwitch(on) {
    state.soundSwitch = on;
    showSound();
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

  // Keys typed before the program first runs, played to it once it does.
  let earlyKeys = [];
  let begun = false;

  // Sends a key to the program; true when the page or the program took it (the browser's
  // own action for it is then prevented).
  function sendKey(key, code, flags, repeat) {
    if (!begun) {
      // Keys the browser keeps for itself (with Ctrl, Alt or Meta) are not held back.
      if (flags & (2 | 4 | 16)) return false;
      if (earlyKeys.length < maxEarlyKeys) {
        earlyKeys.push({ key, code, flags });
      } else {
        state.droppedKeys++;
      }
      return true;
    }
    const taken = withString(key, (k) =>
      withString(code || '', (c) => Module._chorvox_key(k, c, flags)));
    if (taken === 0) return false;
    if (taken === 2 && !repeat) toggleFullScreen();
    if (taken === 3 && !repeat) saveScreenshot();
    if (taken === 1 && keyWaker) keyWaker();
    return true;
  }

  function playEarlyKeys() {
    const keys = earlyKeys;
    earlyKeys = [];
    state.earlyKeys = keys.length;
    for (const k of keys) sendKey(k.key, k.code, k.flags, false);
    if (state.droppedKeys > 0) {
      say(state.droppedKeys + (state.droppedKeys === 1 ? ' key' : ' keys') +
        ' typed while the page loaded could not be kept; ' + keys.length + ' reached the program',
        'error');
    }
  }

  function flagsOf(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState && event.getModifierState('AltGraph') ? 8 : 0) |
      (event.metaKey ? 16 : 0);
  }

  // A form control (a button, the file chooser) takes its own keys; anywhere else the keys
  // are the program's.
  function formControlFocused() {
    const e = document.activeElement;
    return e !== null && e !== document.body && e !== canvas &&
      e.closest('button, input, select, textarea, a[href], [contenteditable="true"]') !== null;
  }

  document.addEventListener('keydown', (event) => {
    if (formControlFocused()) return;
    state.keyMs = performance.now();
    enableSound();
    if (!sendKey(event.key, event.code, flagsOf(event), event.repeat)) return;
    event.preventDefault();
    event.stopPropagation();
  });
  // A click on the page (not on one of its controls) gives the keys back to the screen.
  document.addEventListener('pointerdown', (event) => {
    enableSound();
    if (!event.target.closest('button, input, select, textarea, a[href]')) {
      canvas.focus({ preventScroll: true });
    }
  });

  // --- keys on screen, for a device without a keyboard ---

  const touchRows = [
    [['Esc', 'Escape', 'Escape'], ['Tab', 'Tab', 'Tab'], ['F1', 'F1', 'F1'], ['F5', 'F5', 'F5'],
     ['PgUp', 'PageUp', 'PageUp'], ['PgDn', 'PageDown', 'PageDown']],
    [['←', 'ArrowLeft', 'ArrowLeft', 'Left'], ['↑', 'ArrowUp', 'ArrowUp', 'Up'],
     ['↓', 'ArrowDown', 'ArrowDown', 'Down'], ['→', 'ArrowRight', 'ArrowRight', 'Right'],
     ['Enter', 'Enter', 'Enter'], ['Space', ' ', 'Space']],
    [['S', 'S', 'KeyS'], ['P', 'P', 'KeyP'], ['R', 'R', 'KeyR'], ['1', '1', 'Digit1'],
     ['2', '2', 'Digit2']],
    [['3', '3', 'Digit3'], ['4', '4', 'Digit4'], ['5', '5', 'Digit5'], ['6', '6', 'Digit6'],
     ['7', '7', 'Digit7'], ['8', '8', 'Digit8'], ['9', '9', 'Digit9'], ['0', '0', 'Digit0'],
     ['.', '.', 'Period']],
  ];
  for (const row of touchRows) {
    const line = document.createElement('div');
    for (const [label, key, code, name] of row) {
      const button = document.createElement('button');
      button.type = 'button';
      button.tabIndex = -1;
      button.textContent = label;
      button.dataset.key = key;
      button.dataset.code = code;
      if (name) button.setAttribute('aria-label', name);
      // Pressed, not clicked: the key goes at once and the focus stays where it was.
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        enableSound();
        state.keyMs = performance.now();
        sendKey(key, code, 0, false);
      });
      line.appendChild(button);
    }
    touchKeys.appendChild(line);
  }

  function showTouchKeys(on) {
    touchKeys.hidden = !on;
    keysButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    fitScreen();
  }
  const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  showTouchKeys(coarse !== null && coarse.matches);
  if (coarse && coarse.addEventListener) {
    coarse.addEventListener('change', () => showTouchKeys(coarse.matches));
  }
  keysButton.addEventListener('click', () => {
    showTouchKeys(touchKeys.hidden);
    canvas.focus({ preventScroll: true });
  });

  // --- the screenshot, with the pixels of the window's F12 ---

  function screenshotName() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return 'chorvox-' + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
      two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds()) + '.png';
  }

  function saveScreenshot() {
    const ptr = window.Module && Module.calledRun ? Module._chorvox_screenshot() : 0;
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
    canvas.focus({ preventScroll: true });
    if (file && window.Module && Module.calledRun) {
      openAnimalFile(file).catch((e) => say(file.name + ': cannot be read (' + e + ')', 'error'));
    }
  });
  // A closed chooser leaves the focus on its button: the keys go back to the screen.
  fileInput.addEventListener('cancel', () => canvas.focus({ preventScroll: true }));
  document.getElementById('shot').addEventListener('click', () => {
    saveScreenshot();
    canvas.focus({ preventScroll: true });
  });
  muteButton.addEventListener('click', () => {
    state.muted = !state.muted;
    applyVolume();
    showSound();
    canvas.focus({ preventScroll: true });
  });
  restartButton.addEventListener('click', () => {
    restartButton.hidden = true;
    say('');
    run();
    canvas.focus({ preventScroll: true });
  });
  document.addEventListener('visibilitychange', applyVolume);
  window.addEventListener('resize', fitScreen);
  document.addEventListener('fullscreenchange', fitScreen);

  // --- start and restart ---

  function run() {
    begun = true;
    state.running = true;
    state.exitCode = null;
    noticeLine.hidden = true;
    Module.ccall('chorvox_run', 'number', [], [], { async: true }).then((code) => {
      state.running = false;
      state.waiting = false;
      state.exitCode = code;
      state.soundSwitch = false;
      showSound();
      restartButton.hidden = false;
      if (code === 0) say('The program has ended. Restart starts it again.');
      restartButton.focus();
    });
    playEarlyKeys();
  }

  async function putShippedFile(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
    const bytes = new Uint8Array(await response.arrayBuffer());
    withString(name, (n) => withBytes(bytes, (ptr) => Module._chorvox_put_file(n, ptr, bytes.length)));
  }

  async function started() {
    for (const name of ['TIERE.DAT', 'CHORVOX.HLP']) {
      try {
        await putShippedFile(name);
      } catch (e) {
        say('Cannot load ' + name + ': ' + e.message, 'error');
      }
    }
    if (!formControlFocused()) canvas.focus({ preventScroll: true });
    run();
  }

  function cannotStart(html) {
    notice(html);
    state.droppedKeys += earlyKeys.length;
    earlyKeys = [];
  }

  window.chorvoxPage = {
    state: state,
    // The program waits for a key and has none left: the canvas shows what it drew.
    idle: () => state.running && state.waiting && Module._chorvox_pending_keys() === 0,
    screenshot: saveScreenshot,
  };

  fitScreen();
  showSound();
  canvas.focus({ preventScroll: true });

  // The program itself only from a web server, and only where WebAssembly runs.
  if (location.protocol === 'file:') {
    cannotStart('CHORVOX cannot start from a file opened in the browser: browsers load its ' +
      'program only from a web server. In this folder, run <code>python3 -m http.server</code> ' +
      'and open <code>http://127.0.0.1:8000/</code> (from the source tree, ' +
      '<code>./quickstart.sh web</code> builds the page and serves it).');
    return;
  }
  if (typeof WebAssembly !== 'object') {
    cannotStart('CHORVOX cannot run in this browser: it has no WebAssembly. A current ' +
      'Firefox, Chromium, Chrome, Edge or Safari runs it.');
    return;
  }
  window.Module = {
    noInitialRun: true,
    chorvoxPage: { pause, present, tone, waiting, soundSwitch },
    print: (text) => console.log(text),
    printErr: (text) => { console.error(text); say(text, 'error'); },
    onRuntimeInitialized: started,
    onAbort: (what) => cannotStart('CHORVOX could not start (' + String(what) + '). Load the ' +
      'page again; if it stays so, the files of the site are incomplete.'),
  };
  const script = document.createElement('script');
  script.src = 'chorvox.js';
  script.onerror = () => cannotStart('CHORVOX could not be loaded: chorvox.js is missing ' +
    'beside this page.');
  document.body.appendChild(script);
})();
