// tubeoff mix outputs played by a decoder other than FFmpeg's command line: the system's
// headless Chromium, in a <video> element, to the end. One output of each H.264 and VP9
// kind the mix makes: encoded and copied (two parameter sets in the avcC) H.264 in MP4,
// copied H.264 in Matroska, High 10, High 4:2:2 and High 4:4:4 copied H.264, encoded and
// copied VP9 WebM (the copied clips with hidden alt-ref frames in superframes), a mix of
// three clips, and a phone clip turned upright; all with sound. For each: what the browser calls its type,
// that it plays to its end without an error with its sound decoded, its duration, and
// after each join of copied and encoded packets the picture ffmpeg decodes there.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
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

// 3 s clips with sound, a key frame every second: H.264 by one encoder's settings, or
// VP9 in two passes (which hides alt-ref frames in superframes).
function makeClip(name, picture, tone, { format = 'yuv420p', size = `${width}x${height}`, filter = 'null' } = {}) {
  const inputs = ['-f', 'lavfi', '-i', `${picture}=s=${size}:r=${fps}:d=3,${filter}`, '-f', 'lavfi', '-i',
                  `sine=f=${tone}:r=48000:d=3`, '-pix_fmt', format];
  if (!name.endsWith('.webm')) {
    ffmpeg(...inputs, '-c:v', 'libx264', '-g', `${fps}`, '-c:a', 'aac', name);
    return;
  }
  const vp9 = ['-c:v', 'libvpx-vp9', '-crf', '30', '-b:v', '0', '-g', `${fps}`, '-passlogfile', name];
  ffmpeg(...inputs, ...vp9, '-pass', '1', '-an', '-f', 'null', '-');
  ffmpeg(...inputs, ...vp9, '-pass', '2', '-c:a', 'libopus', name);
}

// An MP4's first track shown turned by -90 degrees, as phones write it: the display
// matrix in its tkhd box (16.16 and 2.30 fixed point).
function turnTrack(name) {
  const file = path.join(scratch, name);
  const bytes = fs.readFileSync(file);
  const at = bytes.indexOf('tkhd');
  if (at < 0) throw new Error(`${name} has no tkhd box`);
  const one = 1 << 16;
  [0, one, 0, -one, 0, 0, 0, 0, 1 << 30].forEach((value, i) => bytes.writeInt32BE(value, at + 44 + 4 * i));
  fs.writeFileSync(file, bytes);
}

// Frame index of file decoded by ffmpeg as R,G,B bytes.
function ffmpegFrame(file, index) {
  return run(options.ffmpeg, ['-v', 'error', '-nostdin', '-i', file, '-vf', `select=eq(n\\,${index})`, '-frames:v', '1',
                              '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
}

// The time of file's first video frame (Matroska and WebM start later by the sound
// encoder's priming).
function firstFrameTime(file) {
  const time = parseFloat(run(options.ffmpeg.replace(/ffmpeg$/, 'ffprobe'),
                              ['-v', 'error', '-select_streams', 'v:0', '-show_entries', 'frame=pts_time',
                               '-read_intervals', '%+#1', '-of', 'csv=p=0', file]).toString());
  assert.ok(Number.isFinite(time), `${file}: no first frame time`);
  return time;
}

// Each kind of output: its mix, the type the browser is asked about and its answer, its
// length, its picture size, and the frames compared with ffmpeg's decode. Two clips of
// 3 s with a 0.6 s transition: A's frames 0-59, the transition 60-74, B's from its frame
// 15. Copied: A's frames 0-49, encoded 50-84, B's copied from its key frame at 25
// (output frame 85); frames 30, 52 and 90 lie in each part. Encoded outputs: A's, the
// transition's and B's frames 30, 62 and 80.
const copiedFrames = [30, 52, 90];
const encodedFrames = [30, 62, 80];
const h264 = 'video/mp4; codecs="avc1.64000c"';
const cases = [
  { file: 'encoded.mp4', clips: ['a.mp4', 'b.mp4'], copy: 'never', type: h264, frames: encodedFrames },
  { file: 'copied.mp4', clips: ['a.mp4', 'b.mp4'], copy: 'always', type: h264, frames: copiedFrames },
  { file: 'copied.mkv', clips: ['a.mkv', 'b.mkv'], copy: 'always', type: 'video/x-matroska; codecs="avc1.64000c"',
    frames: copiedFrames },
  { file: 'high444.mp4', clips: ['a444.mp4', 'b444.mp4'], copy: 'always', type: 'video/mp4; codecs="avc1.f4000c"',
    answer: 'maybe', frames: copiedFrames },
  // A 10-bit or 4:2:2 A gives the output its format: High 10 and High 4:2:2. The browser
  // brings 10 bits to 8 its own way, 2 to 2.7 levels from ffmpeg's on average.
  { file: 'high10.mp4', clips: ['a10.mp4', 'b10.mp4'], copy: 'always', type: 'video/mp4; codecs="avc1.6e000c"',
    frames: copiedFrames, tolerance: 4 },
  { file: 'high422.mp4', clips: ['a422.mp4', 'b422.mp4'], copy: 'always', type: 'video/mp4; codecs="avc1.7a000c"',
    answer: 'maybe', frames: copiedFrames },
  { file: 'encoded.webm', clips: ['a.mp4', 'b.mp4'], copy: 'never', type: 'video/webm; codecs="vp09.00.10.08"',
    frames: encodedFrames },
  // Opus sound is encoded throughout: auto, and no clip's video said to be encoded.
  { file: 'copied.webm', clips: ['a.webm', 'b.webm'], copy: 'auto', videoCopied: true,
    type: 'video/webm; codecs="vp09.00.10.08"', frames: copiedFrames },
  // Three clips: B's frames copied from output frame 85 to its key frame at 110, the
  // second transition 120-134 encoded with them up to C's key frame at 145.
  { file: 'three.mp4', clips: ['a.mp4', 'b.mp4', 'c.mp4'], copy: 'always', type: h264, duration: 7.8,
    frames: [30, 52, 90, 112, 150] },
  // A phone clip stored 160x120 and shown turned: the output is upright, 120x160.
  { file: 'upright.mp4', clips: ['phone.mp4', 'portrait.mp4'], copy: 'auto', type: h264, size: [height, width],
    frames: encodedFrames },
];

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
    const types = { '.mp4': 'video/mp4', '.webm': 'video/webm', '.mkv': 'video/x-matroska', '.html': 'text/html' };
    const type = types[path.extname(file)] || 'application/octet-stream';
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
  makeClip('c.mp4', 'testsrc2', 660, { filter: 'vflip' });
  for (const clip of ['a', 'b']) ffmpeg('-i', `${clip}.mp4`, '-c', 'copy', `${clip}.mkv`);
  makeClip('a444.mp4', 'testsrc2', 440, { format: 'yuv444p' });
  makeClip('b444.mp4', 'testsrc', 1000, { format: 'yuv444p' });
  makeClip('a10.mp4', 'testsrc2', 440, { format: 'yuv420p10le' });
  makeClip('b10.mp4', 'testsrc', 1000, { format: 'yuv420p10le' });
  makeClip('a422.mp4', 'testsrc2', 440, { format: 'yuv422p' });
  makeClip('b422.mp4', 'testsrc', 1000, { format: 'yuv422p' });
  makeClip('a.webm', 'testsrc2', 440);
  makeClip('b.webm', 'testsrc2', 1000, { filter: 'hflip' });  // moving, so it has alt-ref frames too
  makeClip('phone.mp4', 'testsrc2', 440);
  turnTrack('phone.mp4');
  makeClip('portrait.mp4', 'testsrc', 1000, { size: `${height}x${width}` });
  for (const c of cases) {
    const mixed = spawnSync(options.tool, ['mix', ...c.clips, '-o', c.file, '--duration', '0.6', '--copy', c.copy,
                                           '--quiet'], { cwd: scratch, encoding: 'utf8' });
    assert.equal(mixed.status, 0, `${c.file}: ${mixed.stderr}`);
    if (c.videoCopied) {
      assert.match(mixed.stderr, /copy: video .*: encoded\n/, `${c.file}: ${mixed.stderr}`);
      assert.doesNotMatch(mixed.stderr, /copy: (nothing copied|video encoded throughout|clip \d+ \(.*\) is not copied)/,
                          `${c.file}: ${mixed.stderr}`);
    }
  }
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
// shown, how much sound was decoded and whether an error came up.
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
    return { outcome, duration: video.duration, shown, at: video.currentTime,
             soundBytes: video.webkitAudioDecodedByteCount };
  }, `${origin}/${file}`);
}

// The picture the page shows at time seconds of file, as R,G,B bytes. 'seeked' can come
// before the sought frame is on screen (a loaded machine showed the previous picture), so
// the page waits for a frame presented at that time and draws until two draws agree.
async function pageFrame(file, time, [w, h]) {
  const base64 = await page.evaluate(async ({ src, time, w, h, frameLength }) => {
    const video = document.querySelector('video');
    if (!video.src.endsWith(src)) {
      video.src = src;
      await new Promise((resolve) => { video.onloadeddata = resolve; });
    }
    video.pause();
    const presented = new Promise((resolve) => {
      const check = (now, metadata) => {
        if (Math.abs(metadata.mediaTime - time) <= frameLength) resolve();
        else video.requestVideoFrameCallback(check);
      };
      video.requestVideoFrameCallback(check);
      setTimeout(resolve, 5000);
    });
    await new Promise((resolve, reject) => {
      setTimeout(() => reject(new Error(`no seek to ${time} s`)), 20000);
      video.onseeked = resolve;
      video.currentTime = time;
    });
    await presented;
    const canvas = document.querySelector('canvas');
    canvas.width = w;
    canvas.height = h;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    const draw = () => {
      context.drawImage(video, 0, 0, w, h);
      return context.getImageData(0, 0, w, h).data;
    };
    let rgba = draw();
    for (let tries = 0; tries < 20; ++tries) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      const again = draw();
      if (again.every((value, i) => value === rgba[i])) break;
      rgba = again;
    }
    let text = '';
    for (let p = 0; p < rgba.length; p += 4) text += String.fromCharCode(rgba[p], rgba[p + 1], rgba[p + 2]);
    return btoa(text);
  }, { src: `${origin}/${file}`, time, w, h, frameLength: 1 / fps });
  return Buffer.from(base64, 'base64');
}

function meanDifference(a, b) {
  assert.equal(a.length, b.length);
  let sum = 0;
  for (let i = 0; i < a.length; ++i) sum += Math.abs(a[i] - b[i]);
  return sum / a.length;
}

for (const c of cases) {
  test(`${c.file} plays to its end and shows after each join what ffmpeg decodes`, async (t) => {
    const answer = await page.evaluate((type) => document.querySelector('video').canPlayType(type), c.type);
    assert.equal(answer, c.answer || 'probably', c.type);

    const played = await playToTheEnd(c.file);
    const duration = c.duration || 5.4;
    assert.equal(played.outcome, 'ended');
    assert.ok(Math.abs(played.duration - duration) < 0.05, `duration ${played.duration}`);
    assert.ok(Math.abs(played.at - played.duration) < 0.05, `stopped at ${played.at}`);
    assert.ok(played.shown > 10, `${played.shown} frames shown`);
    assert.ok(played.soundBytes > 0, 'no sound decoded');
    assert.deepEqual(pageErrors, []);

    // The browser's own YUV conversion is 0.5 to 0.8 off on average; a frame three away
    // is 17 off in A's moving picture and 1.9 in B's nearly still one, a broken decode
    // far more.
    const start = firstFrameTime(c.file);
    const differences = [];
    for (const index of c.frames) {
      const shown = await pageFrame(c.file, start + (index + 0.5) / fps, c.size || [width, height]);
      differences.push(`${index}: ${meanDifference(shown, ffmpegFrame(c.file, index)).toFixed(2)}`);
    }
    t.diagnostic(`${c.type}: ${answer}; ${played.duration} s, ${played.shown} frames shown, ${played.soundBytes} ` +
                 `sound bytes; mean difference from ffmpeg's frame ${differences.join(', ')}`);
    for (const line of differences) {
      assert.ok(Number(line.split(': ')[1]) < (c.tolerance || 1.5), `frame ${line}`);
    }
  });
}
