// SPDX-License-Identifier: MIT
// Runs one browser test file with node's test runner, or reports it skipped (exit code 77)
// when the web edition's site or the browser driver is missing.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.CHORVOX_WEB_SITE || '';
const missing = [];
if (!fs.existsSync(path.join(site, 'chorvox.wasm'))) {
  missing.push(`the site in ${site || '(CHORVOX_WEB_SITE not set)'} (./quickstart.sh web-build)`);
}
if (!fs.existsSync(path.join(here, 'node_modules', 'puppeteer-core'))) {
  missing.push(`puppeteer-core (npm ci in ${here})`);
}
if (missing.length) {
  console.log(`skipped, missing: ${missing.join("; ")}`);
  process.exit(77);
}
const run = spawnSync(process.execPath, ['--test', '--test-reporter=spec', process.argv[2]],
  { stdio: 'inherit' });
process.exit(run.status === null ? 1 : run.status);
