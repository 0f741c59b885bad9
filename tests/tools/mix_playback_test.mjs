// tubeoff mix outputs played by a decoder other than FFmpeg's command line: the system's
// headless Chromium, in a <video> element, to the end. An H.264 MP4 whose clips were
// copied around an encoded span (two parameter sets in its avcC) and a VP9 WebM: the
// browser calls both "probably", plays them to their end without an error, reports
// their duration, and shows after each join of copied and encoded packets the picture
// ffmpeg decodes there.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, test } from 'node:test';

const options = Object.fromEntries(process.argv.slice(2).map((arg) => {
  const match = /^--([a-z-]+)=(.*)$/.exec(arg);
  if (!match) throw new Error(`unknown argument ${arg}`);
  return [match[1], match[2]];
}));
for (const key of ['tool', 'ffmpeg', 'scratch', 'modules']) {
  if (!options[key]) throw new Error('usage: mix_playback_test.mjs --tool=EXE --ffmpeg=EXE --scratch=DIR --modules=DIR');
}
// playwright-core as the page test installs it (scripts/install-deps.sh).
const { chromium } = createRequire(path.join(options.modules, 'package.json'))('playwright-core');

const scratch = options.scratch;
fs.rmSync(scratch, { recursive: true, force: true });
fs.mkdirSync(scratch, { recursive: true });

const width = 160;
const height = 120;
const fps = 25;

function run(program, args) {
  return execFileSync(program, args, { cwd: scratch, stdio: ['ignore', 'pipe', 'pipe'] });
}
function ffmpeg(...args) { run(options.ffmpeg, ['-v', 'error', '-nostdin', '-y', ...args]); }

// 3 s clips of one H.264 encoder's settings, a key frame every second, with AAC sound.
function makeClip(name, picture, tone) {
  ffmpeg('-f', 'lavfi', '-i', `${picture}=s=${width}x${height}:r=${fps}:d=3`, '-f', 'lavfi', '-i',
         `sine=f=${tone}:r=48000:d=3`, '-c:v', 'libx264', '-g', `${fps}`, '-pix_fmt', 'yuv420p', '-c:a', 'aac', name);
}

// Frame index of file decoded by ffmpeg as R,G,B bytes.
function ffmpegFrame(file, index) {
  return run(options.ffmpeg, ['-v', 'error', '-nostdin', '-i', file, '-vf', `select=eq(n\\,${index})`, '-frames:v', '1',
                              '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
}

// The scratch folder over HTTP with byte ranges, as a browser fetches media.
let server;
let origin;
function serve() {
  server = http.createServer((request, response) => {
    const file = path.join(scratch, path.basename(decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const size = fs.statSync(file).size;
    const type = file.endsWith('.mp4') ? 'video/mp4' : file.endsWith('.webm') ? 'video/webm' : 'text/html';
    const range = /bytes=(\d+)-(\d*)/.exec(request.headers.range || '');
    if (range) {
      const start = Number(range[1]);
      const end = range[2] ? Number(range[2]) : size - 1;
      response.writeHead(206, { 'Content-Type': type, 'Content-Range': `bytes ${start}-${end}/${size}`,
                                'Content-Length': end - start + 1, 'Accept-Ranges': 'bytes' });
      fs.createReadStream(file, { start, end }).pipe(response);
    } else {
      response.writeHead(200, { 'Content-Type': type, 'Content-Length': size, 'Accept-Ranges': 'bytes' });
      fs.createReadStream(file).pipe(response);
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    origin = `http://127.0.0.1:${server.address().port}`;
    resolve();
  }));
}

let browser;
let page;
const pageErrors = [];

before(async () => {
  makeClip('a.mp4', 'testsrc2', 440);
  makeClip('b.mp4', 'testsrc', 1000);
  // A's 75 frames; the transition over its last 15 (frames 60-74); B from its frame 15.
  // Copied: A's frames 0-49 and B's from its key frame at 25 (output frame 85) on.
  run(options.tool, ['mix', 'a.mp4', 'b.mp4', '-o', 'copied.mp4', '--duration', '0.6', '--copy', 'always', '--quiet']);
  run(options.tool, ['mix', 'a.mp4', 'b.mp4', '-o', 'vp9.webm', '--duration', '0.6', '--quiet']);
  fs.writeFileSync(path.join(scratch, 'index.html'), '<!doctype html><video muted playsinline></video><canvas></canvas>');
  await serve();
  const asRoot = process.getuid?.() === 0;
  browser = await chromium.launch({
    executablePath: options.chromium || '/usr/bin/chromium-headless-shell',
    chromiumSandbox: !asRoot,
    args: ['--disable-gpu', '--autoplay-policy=no-user-gesture-required', '--no-first-run',
           '--disable-background-networking', '--disable-component-update'],
  });
  page = await browser.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(`${origin}/index.html`);
}, { timeout: 120000 });

after(async () => {
  await browser?.close();
  server?.close();
});

// Plays file to its end at four times the speed; the duration, how many frames were
// shown and whether an error came up.
function playToTheEnd(file) {
  return page.evaluate(async (src) => {
    const video = document.querySelector('video');
    video.src = src;
    video.playbackRate = 4;
    let shown = 0;
    const count = () => { shown += 1; video.requestVideoFrameCallback(count); };
    video.requestVideoFrameCallback(count);
    const outcome = await new Promise((resolve) => {
      setTimeout(() => resolve(`still playing at ${video.currentTime} s after 30 s`), 30000);
      video.onended = () => resolve('ended');
      video.onerror = () => resolve(`error ${video.error && video.error.code}: ${video.error && video.error.message}`);
      video.play().catch((error) => resolve(`play refused: ${error.message}`));
    });
    return { outcome, duration: video.duration, shown, at: video.currentTime };
  }, `${origin}/${file}`);
}

// The picture the page shows at output frame index, as R,G,B bytes.
async function pageFrame(file, index) {
  const base64 = await page.evaluate(async ({ src, time, w, h }) => {
    const video = document.querySelector('video');
    if (!video.src.endsWith(src)) {
      video.src = src;
      await new Promise((resolve) => { video.onloadeddata = resolve; });
    }
    video.pause();
    await new Promise((resolve, reject) => {
      setTimeout(() => reject(new Error(`no seek to ${time} s`)), 20000);
      video.onseeked = resolve;
      video.currentTime = time;
    });
    const canvas = document.querySelector('canvas');
    canvas.width = w;
    canvas.height = h;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(video, 0, 0, w, h);
    const rgba = context.getImageData(0, 0, w, h).data;
    let text = '';
    for (let p = 0; p < rgba.length; p += 4) text += String.fromCharCode(rgba[p], rgba[p + 1], rgba[p + 2]);
    return btoa(text);
  }, { src: `${origin}/${file}`, time: (index + 0.5) / fps, w: width, h: height });
  return Buffer.from(base64, 'base64');
}

function meanDifference(a, b) {
  assert.equal(a.length, b.length);
  let sum = 0;
  for (let i = 0; i < a.length; ++i) sum += Math.abs(a[i] - b[i]);
  return sum / a.length;
}

test('the browser takes H.264 and VP9 as the outputs hold them', async () => {
  const answers = await page.evaluate(() => {
    const video = document.querySelector('video');
    return [video.canPlayType('video/mp4; codecs="avc1.64000c"'), video.canPlayType('video/webm; codecs="vp09.00.10.08"')];
  });
  assert.deepEqual(answers, ['probably', 'probably']);
});

for (const file of ['copied.mp4', 'vp9.webm']) {
  test(`${file} plays to its end`, async () => {
    const played = await playToTheEnd(file);
    assert.equal(played.outcome, 'ended');
    assert.ok(Math.abs(played.duration - 5.4) < 0.05, `duration ${played.duration}`);
    assert.ok(Math.abs(played.at - played.duration) < 0.05, `stopped at ${played.at}`);
    assert.ok(played.shown > 10, `${played.shown} frames shown`);
    assert.deepEqual(pageErrors, []);
  });
}

test('after each join of copied and encoded packets the page shows what ffmpeg decodes', async () => {
  // Frame 52 lies in the encoded span (its own parameter sets), 90 in B's copied packets
  // after it, 30 in A's. The browser's own YUV conversion is 0.5 to 0.8 off on average; a
  // frame three away is 17 off in A's moving picture and 1.9 in B's nearly still one, a
  // broken decode far more.
  for (const index of [30, 52, 90]) {
    const difference = meanDifference(await pageFrame('copied.mp4', index), ffmpegFrame('copied.mp4', index));
    assert.ok(difference < 1.5, `frame ${index}: mean difference ${difference.toFixed(2)}`);
  }
});
