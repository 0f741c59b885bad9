// The preview page in the system's headless Chromium, opened from file:// as a user opens
// it: the same bytes as the native core for the whole byte-identity sweep; pictures
// loaded through the file inputs, the slider, play and the keys showing the frames the
// native tool renders; bad files reported beside their drop zone; saved frames and
// contact sheets; no console errors; scrubbing at 1920x1080 not growing memory.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

const options = Object.fromEntries(process.argv.slice(2).map((arg) => {
  const match = /^--([a-z-]+)=(.*)$/.exec(arg);
  if (!match) throw new Error(`unknown argument ${arg}`);
  return [match[1], match[2]];
}));
for (const key of ['page', 'tool', 'sweep', 'scratch']) {
  if (!options[key]) throw new Error(`usage: page_test.mjs --page=HTML --tool=EXE --sweep=EXE --scratch=DIR`);
}
for (const key of ['tool', 'sweep']) {
  if (!fs.existsSync(options[key])) {
    throw new Error(`${options[key]} is missing: build the native preset first ` +
                    '(cmake --preset native && cmake --build --preset native)');
  }
}
const scratch = options.scratch;
fs.rmSync(scratch, { recursive: true, force: true });
fs.mkdirSync(scratch, { recursive: true });

// ---- helpers --------------------------------------------------------------------------

function findChromium() {
  if (options.chromium) return options.chromium;
  if (process.env.TUBEOFF_CHROMIUM) return process.env.TUBEOFF_CHROMIUM;
  for (const name of ['chromium-headless-shell', 'chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no Chromium on PATH: install chromium-headless-shell or set TUBEOFF_CHROMIUM');
}

const floatBits = (value) => {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value);
  return view.getUint32(0);
};
const hex8 = (bits) => bits.toString(16).padStart(8, '0');

function tubeoff(...args) {
  execFileSync(options.tool, args, { stdio: ['ignore', 'ignore', 'pipe'] });
}

// The native tool's frame for pictures a and b (null for a built-in sample) at the
// float progress, as the BMP pixel array it writes: the frame memory itself.
function nativeFrame(a, b, progress) {
  const out = path.join(scratch, `native-${hex8(floatBits(progress))}.bmp`);
  tubeoff('frame', ...[a, b].filter((p) => p !== null), '--progress', progress.toPrecision(9), '-o', out);
  const bmp = fs.readFileSync(out);
  const width = bmp.readInt32LE(18);
  const height = bmp.readInt32LE(22);
  assert.ok(height > 0, 'the tool writes bottom-up frames by default');
  return { width, height, frame: bmp.subarray(bmp.readUInt32LE(10)) };
}

// First differing pixel between RGBA pixels (top line first) and frame memory, or null.
function firstDifference(rgba, width, height, frame) {
  const stride = Math.floor((3 * width + 3) / 4) * 4;
  for (let line = 0; line < height; ++line) {
    const row = (height - 1 - line) * stride;
    for (let x = 0; x < width; ++x) {
      const p = 4 * (line * width + x);
      const f = row + 3 * x;
      if (rgba[p] !== frame[f + 2] || rgba[p + 1] !== frame[f + 1] || rgba[p + 2] !== frame[f] || rgba[p + 3] !== 255) {
        return `pixel (${x}, ${line}) from the top: page ${[...rgba.subarray(p, p + 4)]}, ` +
               `native B,G,R ${[frame[f], frame[f + 1], frame[f + 2]]}`;
      }
    }
  }
  return null;
}

function assertShowsNative(shown, native, what) {
  assert.deepEqual([shown.width, shown.height], [native.width, native.height], `${what}: frame size`);
  const difference = firstDifference(shown.rgba, shown.width, shown.height, native.frame);
  assert.equal(difference, null, `${what}: the page's frame differs from the native tool's at ${difference}`);
}

const fromBase64 = (text) => new Uint8Array(Buffer.from(text, 'base64'));

let browser;
let page;
const consoleErrors = [];

// What the canvas shows, once the page has shown the frame for `bits` and is idle.
async function shownFrame(bits) {
  await page.waitForFunction((want) => {
    const canvas = document.getElementById('frame');
    return canvas.dataset.busy === 'no' && (want === null || canvas.dataset.progressBits === want);
  }, bits === null ? null : hex8(bits));
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById('frame');
    const context = canvas.getContext('2d');
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, bits: canvas.dataset.progressBits,
             rgba: window.testBase64(pixels) };
  });
  return { ...shown, rgba: fromBase64(shown.rgba) };
}

// Decodes a PNG with the browser's decoder: RGBA, top line first.
async function decodePng(bytes) {
  const decoded = await page.evaluate(async (base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([data], { type: 'image/png' }),
                                           { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, height: bitmap.height,
             rgba: window.testBase64(context.getImageData(0, 0, bitmap.width, bitmap.height).data) };
  }, Buffer.from(bytes).toString('base64'));
  return { ...decoded, rgba: fromBase64(decoded.rgba) };
}

async function setSlider(value) {
  await page.locator('#progress').fill(String(value));
  return floatBits(Math.fround(value));
}

// Runs `give`, which hands the page one picture, and waits until the page has read it.
async function pictureRead(give) {
  const count = () => page.evaluate(() => Number(document.body.dataset.picturesRead || 0));
  const before = await count();
  await give();
  await page.waitForFunction((n) => Number(document.body.dataset.picturesRead || 0) > n, before);
}

// A picture (a path, or { name, bytes }) chosen through clip `slot`'s file input.
async function choosePicture(slot, file) {
  const files = typeof file === 'string' ? file : { name: file.name, mimeType: 'image/png', buffer: file.bytes };
  await pictureRead(() => page.setInputFiles(`#file-${slot}`, files));
}

// A picture file dropped on clip `slot`'s zone.
async function dropPicture(slot, file) {
  const dataTransfer = await page.evaluateHandle(({ name, base64 }) => {
    const transfer = new DataTransfer();
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    transfer.items.add(new File([bytes], name, { type: 'image/png' }));
    return transfer;
  }, { name: path.basename(file), base64: fs.readFileSync(file).toString('base64') });
  await pictureRead(() => page.dispatchEvent(`#clip-${slot} .drop`, 'drop', { dataTransfer }));
}

// A DevTools session on the page's render worker, for its heap figures.
async function workerDevTools() {
  const cdp = await browser.newBrowserCDPSession();
  const { targetInfos } = await cdp.send('Target.getTargets');
  const target = targetInfos.find((t) => t.type === 'worker');
  assert.ok(target, 'the page runs a worker');
  const { sessionId } = await cdp.send('Target.attachToTarget', { targetId: target.targetId, flatten: false });
  const waiting = new Map();
  let nextId = 1;
  cdp.on('Target.receivedMessageFromTarget', (event) => {
    const reply = JSON.parse(event.message);
    if (waiting.has(reply.id)) waiting.get(reply.id)(reply);
  });
  return (method, params = {}) => new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, (reply) => (reply.error ? reject(new Error(reply.error.message)) : resolve(reply.result)));
    cdp.send('Target.sendMessageToTarget', { sessionId, message: JSON.stringify({ id, method, params }) });
  });
}

async function download(button) {
  const [saved] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  const file = path.join(scratch, saved.suggestedFilename());
  await saved.saveAs(file);
  return { name: saved.suggestedFilename(), bytes: fs.readFileSync(file) };
}

// ---- the browser ----------------------------------------------------------------------

before(async () => {
  const asRoot = process.getuid?.() === 0;
  browser = await chromium.launch({
    executablePath: findChromium(),
    // Chromium's sandbox cannot start as root; a user keeps it.
    chromiumSandbox: !asRoot,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--enable-precise-memory-info', '--js-flags=--expose-gc'],
  });
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 }, acceptDownloads: true });
  page = await context.newPage();
  page.on('console', (message) => { if (message.type() === 'error') consoleErrors.push(message.text()); });
  page.on('pageerror', (error) => consoleErrors.push(`uncaught: ${error.message}`));
  page.on('worker', (worker) => worker.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(`worker: ${message.text()}`);
  }));
  // Pixels come back from the page as base64 text, far smaller than a JSON array.
  await page.addInitScript(() => {
    window.testBase64 = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
  });
  await page.goto(pathToFileURL(options.page).href);
  await page.waitForFunction(() => document.body.dataset.ready === 'yes');
});

after(async () => {
  if (browser) await browser.close();
});

// ---- the checks -----------------------------------------------------------------------

describe('the preview page', () => {
  test('renders every byte-identity sweep case with the native core\'s bytes, with both renderers', async () => {
    const native = execFileSync(options.sweep, ['fast'], { encoding: 'utf8', maxBuffer: 1 << 26 })
      .trim().split('\n').map((line) => line.split(' '));
    assert.ok(native.length > 8, `the native sweep printed ${native.length} lines`);
    for (const renderer of ['fast', 'reference']) {
      const page_digests = await page.evaluate(async ({ cases, renderer }) => {
        const digests = [];
        for (const [geometry, bits] of cases) digests.push(await window.tubeoffDigest(geometry, bits, renderer));
        return digests;
      }, { cases: native.map(([g, bits]) => [Number(g), parseInt(bits, 16)]), renderer });
      const differing = native.filter(([, , digest], i) => page_digests[i] !== digest);
      assert.deepEqual(differing.slice(0, 5).map(([g, bits, digest]) => `${g} ${bits} ${digest}`), [],
                       `${renderer} renderer: ${differing.length} of ${native.length} sweep digests differ ` +
                       '(native lines shown)');
    }
  });

  test('shows the built-in pictures\' transition as the native tool renders them', async () => {
    const bits = await setSlider(0.1);
    const shown = await shownFrame(bits);
    assertShowsNative(shown, nativeFrame(null, null, Math.fround(0.1)), 'built-in pictures at 0.1');
    assert.equal(await page.textContent('#segment'), 'collapse 1');
    if (options.screenshot) await page.screenshot({ path: options.screenshot, fullPage: true });
  });

  // Clip A: the landscape at 97x61 (rows padded); clip B: the colour bars at 60x44,
  // stretched to A's size by the page as by the tool.
  const pictureA = path.join(scratch, 'a.png');
  const pictureB = path.join(scratch, 'b.png');
  let lastNative = null;

  test('shows the native tool\'s frames for pictures chosen through a file input and dropped', async () => {
    tubeoff('frame', '--size', '97x61', '--progress', '1', '-o', pictureA);
    tubeoff('frame', '--size', '60x44', '--progress', '0', '-o', pictureB);
    await choosePicture('a', pictureA);
    await dropPicture('b', pictureB);
    assert.equal(await page.textContent('#name-a'), 'a.png, 97×61');
    assert.equal(await page.textContent('#name-b'), 'b.png, 60×44');

    const cases = [[0.2, 'collapse 3'], [0.8, 'warm-up']];
    for (const [value, segment] of cases) {
      const bits = await setSlider(value);
      lastNative = nativeFrame(pictureA, pictureB, Math.fround(value));
      assertShowsNative(await shownFrame(bits), lastNative, `slider at ${value}`);
      assert.equal(await page.textContent('#segment'), segment);
    }

    // Play from 0.8 until the frame moves on, then pause: the frame left on screen is the
    // native frame of the progress it shows.
    await page.click('#play');
    await page.waitForFunction((started) => document.getElementById('frame').dataset.progressBits !== started,
                               hex8(floatBits(Math.fround(0.8))));
    await page.click('#play');
    assert.equal(await page.textContent('#play'), 'Play');
    const paused = await shownFrame(null);
    const pausedProgress = new DataView(Uint32Array.of(parseInt(paused.bits, 16)).buffer).getFloat32(0, true);
    assert.ok(pausedProgress > Math.fround(0.8), `paused at ${pausedProgress}, after the start of play`);
    lastNative = nativeFrame(pictureA, pictureB, pausedProgress);
    assertShowsNative(paused, lastNative, `paused at ${pausedProgress}`);

    // Arrow keys step one frame of a 50-frame preview, onto its exact progress.
    await page.locator('#progress').fill(String(Math.fround(30 / 49)));
    await page.focus('#progress');
    await page.keyboard.press('ArrowRight');
    lastNative = nativeFrame(pictureA, pictureB, Math.fround(31 / 49));
    assertShowsNative(await shownFrame(floatBits(Math.fround(31 / 49))), lastNative, 'frame 31 of 50');
    await page.keyboard.press('Space');
    assert.equal(await page.textContent('#play'), 'Pause');
    await page.keyboard.press('Space');
    assert.equal(await page.textContent('#play'), 'Play');
    lastNative = nativeFrame(pictureA, pictureB, Math.fround(31 / 49));
    await page.locator('#progress').fill(String(Math.fround(31 / 49)));
    assertShowsNative(await shownFrame(floatBits(Math.fround(31 / 49))), lastNative, 'back at frame 31');
  });

  test('saves the shown frame and a contact sheet whose thumbnails are the native preview\'s', async () => {
    const frame = await download('#save-frame');
    assert.match(frame.name, /^tubeoff-frame-0\.63\d*\.png$/);
    const saved = await decodePng(frame.bytes);
    assertShowsNative(saved, lastNative, 'saved frame');

    const sheet = await download('#save-sheet');
    assert.equal(sheet.name, 'contact-sheet.png');
    const pageSheet = await decodePng(sheet.bytes);
    const previewDir = path.join(scratch, 'preview');
    tubeoff('preview', pictureA, pictureB, '--frames', '50', '--no-video', '-o', previewDir);
    const toolSheet = await decodePng(fs.readFileSync(path.join(previewDir, 'contact-sheet.png')));
    assert.deepEqual([pageSheet.width, pageSheet.height], [toolSheet.width, toolSheet.height], 'sheet size');
    // The thumbnails (192x121 for a 97x61 frame) lie in the same cells with the same
    // pixels; only the label type differs.
    const [gap, thumbWidth, thumbHeight, cellWidth, columns] = [8, 192, 121, 200, 10];
    const cellHeight = (pageSheet.height - gap) / 5;
    for (const index of [0, 9, 10, 31, 49]) {
      const left = gap + (index % columns) * cellWidth;
      const top = gap + Math.floor(index / columns) * cellHeight;
      for (let y = top; y < top + thumbHeight; ++y) {
        const from = 4 * (y * pageSheet.width + left);
        const pageRow = pageSheet.rgba.subarray(from, from + 4 * thumbWidth);
        const toolRow = toolSheet.rgba.subarray(from, from + 4 * thumbWidth);
        assert.ok(Buffer.from(pageRow).equals(Buffer.from(toolRow)),
                  `thumbnail ${index}, sheet line ${y}: page and tool differ`);
      }
    }
  });

  test('reports a bad file beside its drop zone and keeps the previous picture', async () => {
    const good = fs.readFileSync(pictureA);
    // A PNG header declaring 20000x10 pixels, no data.
    const huge = Buffer.alloc(33);
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(huge, 0);
    huge.writeUInt32BE(13, 8);
    huge.write('IHDR', 12, 'latin1');
    huge.writeUInt32BE(20000, 16);
    huge.writeUInt32BE(10, 20);
    huge.set([8, 2, 0, 0, 0], 24);
    const cases = [
      { name: 'notes.png', bytes: Buffer.from('these are notes, not a picture\n'), says: /notes\.png is not a picture/ },
      { name: 'cut.png', bytes: good.subarray(0, Math.floor(good.length / 2)), says: /cut\.png .*damaged/ },
      { name: 'huge.png', bytes: huge, says: /huge\.png is 20000×10; the page takes at most 16384 pixels a side/ },
    ];
    for (const slot of ['a', 'b']) {
      for (const bad of cases) {
        const before = await page.textContent(`#name-${slot}`);
        await choosePicture(slot, bad);
        assert.match(await page.textContent(`#message-${slot}`), bad.says, `${bad.name} as clip ${slot}`);
        assert.equal(await page.textContent(`#name-${slot}`), before, `${bad.name} replaced clip ${slot}`);
        assertShowsNative(await shownFrame(null), lastNative, `after ${bad.name} as clip ${slot}`);
      }
    }
    // A good picture afterwards clears the message.
    await choosePicture('a', pictureA);
    assert.equal(await page.textContent('#message-a'), '');
  });

  test('does not grow its memory over 200 scrubs at 1920x1080', async (t) => {
    const bigA = path.join(scratch, 'a-1080.png');
    const bigB = path.join(scratch, 'b-1080.png');
    tubeoff('frame', '--size', '1920x1080', '--progress', '0', '-o', bigA);
    tubeoff('frame', '--size', '1920x1080', '--progress', '1', '-o', bigB);
    await choosePicture('a', bigA);
    await choosePicture('b', bigB);
    assert.equal(await page.textContent('#name-a'), 'a-1080.png, 1920×1080');

    const scrub = (from, count) => page.evaluate(async ({ from, count }) => {
      const slider = document.getElementById('progress');
      const canvas = document.getElementById('frame');
      const bits = (v) => { const d = new DataView(new ArrayBuffer(4)); d.setFloat32(0, v); return d.getUint32(0); };
      for (let i = from; i < from + count; ++i) {
        const value = (i % 100) / 99;
        slider.value = String(value);
        slider.dispatchEvent(new Event('input'));
        const want = bits(Math.fround(value)).toString(16).padStart(8, '0');
        while (canvas.dataset.busy !== 'no' || canvas.dataset.progressBits !== want) {
          await new Promise((resolve) => setTimeout(resolve, 1));
        }
      }
    }, { from, count });
    const inWorker = await workerDevTools();
    // Heaps after a full collection: the page's JavaScript heap, the worker's (with the
    // buffers it holds) and the core's memory.
    const measure = async () => {
      await inWorker('HeapProfiler.collectGarbage');
      const worker = await inWorker('Runtime.getHeapUsage');
      const inPage = await page.evaluate(async () => {
        window.gc();
        return { heap: performance.memory.usedJSHeapSize, core: await window.tubeoffCoreMemory() };
      });
      return { ...inPage, worker: worker.usedSize + worker.backingStorageSize };
    };

    await scrub(0, 10);
    const start = await measure();
    await scrub(10, 200);
    const end = await measure();
    // The core's memory holds both clips, the output and the shown frame (about 33 MB at
    // this size) and must not grow at all; each JavaScript heap may move by less than two
    // shown frames (2 x 8.3 MB).
    const bound = 16 * 1024 * 1024;
    t.diagnostic(`core ${start.core} -> ${end.core} bytes, page heap ${start.heap} -> ${end.heap}, ` +
                 `worker heap ${start.worker} -> ${end.worker}`);
    assert.equal(end.core, start.core, `core memory grew from ${start.core} to ${end.core} bytes`);
    assert.ok(end.heap - start.heap < bound,
              `page heap grew by ${end.heap - start.heap} bytes over 200 scrubs (bound ${bound})`);
    assert.ok(end.worker - start.worker < bound,
              `worker heap grew by ${end.worker - start.worker} bytes over 200 scrubs (bound ${bound})`);
  });

  test('logs no error to the console', () => {
    assert.deepEqual(consoleErrors, []);
  });
});
