// Times every benchmark case in the preview page's own render worker, in the system's
// headless Chromium, with the page opened from file:// as a user opens it, with each
// kernel set the page's core runs. Prints one line per case and set: size, case,
// "browser-SET", ms per frame. scripts/web-bench.sh runs it beside
// the native frame timer.
//
//   node page_bench.mjs --page=build/wasm/bench/page/index.html --modules=tests/web/node_modules
//                       [--size=1920x1080] [--chromium=PATH]
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const options = Object.fromEntries(process.argv.slice(2).map((arg) => {
  const match = /^--([a-z-]+)=(.*)$/.exec(arg);
  if (!match) throw new Error(`unknown argument ${arg}`);
  return [match[1], match[2]];
}));
if (!options.page || !options.modules) {
  throw new Error('usage: page_bench.mjs --page=HTML --modules=NODE_MODULES [--size=WxH] [--chromium=PATH]');
}
const size = /^(\d+)x(\d+)$/.exec(options.size || '1920x1080');
if (!size) throw new Error(`--size wants WIDTHxHEIGHT, not ${options.size}`);
const [width, height] = [Number(size[1]), Number(size[2])];

// The page test's driver, installed by scripts/install-deps.sh beside that test.
const { chromium } = createRequire(path.join(path.resolve(options.modules), 'noop.js'))('playwright-core');

function findChromium() {
  if (options.chromium) return options.chromium;
  for (const name of ['chromium-headless-shell', 'chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no Chromium on PATH: install chromium-headless-shell or pass --chromium');
}

const browser = await chromium.launch({
  executablePath: findChromium(),
  chromiumSandbox: process.getuid?.() !== 0,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--no-first-run'],
});
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(pathToFileURL(options.page).href);
  await page.waitForFunction(() => document.body.dataset.ready === 'yes');
  const cases = await page.evaluate(([w, h]) => window.tubeoffBench(w, h), [width, height]);
  if (errors.length) throw new Error(`the page reported: ${errors.join('; ')}`);
  for (const { name, kernels, ms } of cases) console.log(`${width}x${height} ${name} browser-${kernels} ${ms.toFixed(3)}`);
  console.log(`# ${await browser.version()}`);
} finally {
  await browser.close();
}
