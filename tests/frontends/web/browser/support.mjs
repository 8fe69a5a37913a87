// SPDX-License-Identifier: MIT
// What the browser tests share: a static server for the site, Debian's chromium through
// puppeteer-core, keys of the headless key script typed into the page, the canvas read
// back, and the same keys run through `chorvox headless --png` for comparison.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const siteDir = process.env.CHORVOX_WEB_SITE;
export const chorvoxBinary = process.env.CHORVOX_BINARY;
export const chromium = process.env.CHORVOX_CHROMIUM || '/usr/bin/chromium';
if (!siteDir || !chorvoxBinary) {
  throw new Error('set CHORVOX_WEB_SITE (the site folder) and CHORVOX_BINARY (the chorvox ' +
    'program); ctest sets both');
}

// --- the site on a local port ---

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.png': 'image/png',
};

export async function serveSite() {
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    const name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = path.join(siteDir, path.basename(name));
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// --- the browser ---

// Serves the site and starts the browser before a file's tests and closes both after them;
// with `withPage` one page is opened for all of the file's tests.
export function browserSession({ withPage = true } = {}) {
  const session = {};
  before(async () => {
    session.site = await serveSite();
    session.browser = await launchBrowser();
    if (withPage) session.page = await openPage(session.browser, session.site.url);
  });
  after(async () => {
    await session.browser?.close();
    await session.site?.close();
  });
  return session;
}

export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'chorvox-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--window-size=1100,900'];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, args, defaultViewport: { width: 1100, height: 900 },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

export async function openPage(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url, { waitUntil: 'load' });
  await waitIdle(page, 30000);
  page.chorvoxErrors = errors;
  return page;
}

// Until the program waits for a key with none left; false after `ms` without.
export async function waitIdle(page, ms) {
  try {
    await page.waitForFunction(() => window.chorvoxPage && window.chorvoxPage.idle(),
      { timeout: ms, polling: 20 });
    return true;
  } catch (e) {
    return false;
  }
}

// --- keys: the tokens of the headless key script ---

const keyNames = {
  enter: 'Enter', esc: 'Escape', tab: 'Tab', backspace: 'Backspace', space: ' ',
  up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight', home: 'Home',
  end: 'End', pgup: 'PageUp', pgdn: 'PageDown', insert: 'Insert', delete: 'Delete',
};
for (let n = 1; n <= 12; ++n) keyNames[`f${n}`] = `F${n}`;

// A character the US layout has no key for, typed as a keyboard with it would.
async function typeCharacter(page, ch) {
  const client = await page.createCDPSession();
  await client.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
  await client.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
  await client.detach();
}

export async function pressToken(page, token) {
  const lower = token.toLowerCase();
  if (lower === 'ctrl+left' || lower === 'ctrl+right') {
    await page.keyboard.down('Control');
    await page.keyboard.press(lower === 'ctrl+left' ? 'ArrowLeft' : 'ArrowRight');
    await page.keyboard.up('Control');
  } else if (keyNames[lower]) {
    await page.keyboard.press(keyNames[lower]);
  } else if ([...token].length === 1 && token.charCodeAt(0) < 128) {
    await page.keyboard.press(token);
  } else if ([...token].length === 1) {
    await typeCharacter(page, token);
  } else {
    throw new Error(`unknown key token ${token}`);
  }
}

// Types the tokens as the headless device delivers them: keys go straight on (the program
// takes them when it asks); `wait:S` waits until the program asks for a key or S seconds
// have passed, so that busy loops (a sweep, a cursor being drawn) are not cut short.
export async function typeKeys(page, tokens) {
  for (const token of tokens.split(/\s+/).filter((t) => t)) {
    const wait = /^wait:(.*)$/i.exec(token);
    if (wait) {
      const ms = Number(wait[1]) * 1000;
      const start = Date.now();
      await new Promise((r) => setTimeout(r, 30));
      await waitIdle(page, Math.max(ms - (Date.now() - start), 1));
    } else {
      await pressToken(page, token);
    }
  }
}

// --- images ---

export async function canvasImage(page) {
  const result = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
  });
  return { width: result.width, height: result.height, rgba: Buffer.from(result.rgba, 'base64') };
}

// 8-bit RGB or RGBA PNG, not interlaced: what `chorvox headless` and the canvas write.
export function decodePng(buffer) {
  let at = 8, width = 0, height = 0, colorType = 0;
  const idat = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unsupported PNG');
      colorType = body[9];
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const channels = colorType === 6 ? 4 : colorType === 2 ? 3 : 0;
  if (!channels) throw new Error(`unsupported PNG colour type ${colorType}`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rgba = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = (row[i] + add) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) rgba[(y * width + x) * 4 + k] = row[x * channels + k];
      rgba[(y * width + x) * 4 + 3] = channels === 4 ? row[x * channels + 3] : 255;
    }
    previous = row;
  }
  return { width, height, rgba };
}

// Where two images differ: null when they are the same size with the same colours.
export function difference(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    return `size ${actual.width}x${actual.height}, expected ${expected.width}x${expected.height}`;
  }
  let count = 0, first = null;
  for (let i = 0; i < expected.rgba.length; i += 4) {
    for (let k = 0; k < 3; ++k) {
      if (actual.rgba[i + k] !== expected.rgba[i + k]) {
        if (first === null) {
          const p = i / 4;
          first = `(${p % expected.width}, ${Math.floor(p / expected.width)}): ` +
            `${[...actual.rgba.subarray(i, i + 3)]} instead of ${[...expected.rgba.subarray(i, i + 3)]}`;
        }
        ++count;
        break;
      }
    }
  }
  return count === 0 ? null : `${count} pixels differ, the first at ${first}`;
}

// Files the page downloads go to `dir`.
export async function downloadsTo(page, dir) {
  const client = await page.createCDPSession();
  await client.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
}

export async function waitForFile(dir, pattern, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const found = fs.readdirSync(dir).filter((n) => pattern.test(n));
    if (found.length) return path.join(dir, found[0]);
    await new Promise((r) => setTimeout(r, 50));
  }
  return null;
}

// --- the headless program with the same keys and data files ---

// `animalFile`: the animal file to use instead of the site's.
export function headlessScreen(tokens, animalFile) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'chorvox-headless-'));
  try {
    for (const name of ['TIERE.DAT', 'CHORVOX.HLP']) {
      fs.copyFileSync(path.join(siteDir, name), path.join(work, name));
    }
    if (animalFile) fs.copyFileSync(animalFile, path.join(work, 'TIERE.DAT'));
    const png = path.join(work, 'screen.png');
    execFileSync(chorvoxBinary, ['headless', '--workdir', work, '--keys', tokens, '--png', png],
      { stdio: ['ignore', 'ignore', 'inherit'] });
    return decodePng(fs.readFileSync(png));
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// `chorvox animals import`: the animal file of a table.
export function importAnimals(csvFile, datFile) {
  execFileSync(chorvoxBinary, ['animals', 'import', csvFile, '-o', datFile],
    { stdio: ['ignore', 'ignore', 'inherit'] });
}

// The canvas against the headless screen for the same keys; a screen with blinking parts
// matches in its "on" phase, so the canvas is read again for up to a second.
export async function canvasDifference(page, tokens, animalFile) {
  const expected = headlessScreen(tokens, animalFile);
  let diff = null;
  for (let tries = 0; tries < 12; ++tries) {
    diff = difference(await canvasImage(page), expected);
    if (diff === null) return null;
    await new Promise((r) => setTimeout(r, 100));
  }
  return diff;
}
