// The preview page: picks pictures, drives the render worker, shows its frames.
'use strict';

const $ = (id) => document.getElementById(id);

// ---- the worker and its replies -------------------------------------------------------

const worker = new Worker(URL.createObjectURL(new Blob([tubeoffWorkerSource], { type: 'text/javascript' })));
const waiting = new Map();
let nextId = 1;
let onThumbnail = null;

function ask(type, payload = {}, transfer = []) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    worker.postMessage({ type, id, ...payload }, transfer);
  });
}

worker.onmessage = (event) => {
  const reply = event.data;
  if (reply.type === 'thumbnail') {
    if (onThumbnail) onThumbnail(reply);
    return;
  }
  const pending = waiting.get(reply.id);
  if (!pending) return;
  waiting.delete(reply.id);
  if (reply.ok) pending.resolve(reply);
  else pending.reject(new Error(reply.message));
};
worker.onerror = (event) => {
  event.preventDefault();
  showStatus(`The renderer stopped: ${event.message || 'unknown error'}. Reload the page.`, true);
};

function showStatus(text, bad = false) {
  $('status').textContent = text;
  $('status').classList.toggle('bad', bad);
}

// ---- progress values ------------------------------------------------------------------

function floatBits(value) {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value);
  return view.getUint32(0);
}

// The fewest significant digits that read back as the same 32-bit float.
function shortestText(value) {
  for (let digits = 1; digits < 9; ++digits) {
    const text = Number(value.toPrecision(digits)).toString();
    if (Math.fround(Number(text)) === value) return text;
  }
  return value.toPrecision(9);
}

function floatOfBits(bits) {
  const view = new DataView(new ArrayBuffer(4));
  view.setUint32(0, bits);
  return view.getFloat32(0);
}

// The progress of each frame of a preview, as the core computes it (from the worker).
let previewProgress = [];

// ---- showing frames -------------------------------------------------------------------

const canvas = $('frame');
const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
let spareBuffer = null;   // the last frame's pixels, handed back to the worker to refill
let rendering = false;
let wanted = null;        // progress bits asked for while a render was running
let shownBits = null;

function requestFrame(bits) {
  wanted = bits;
  if (!rendering) renderWanted();
}

async function renderWanted() {
  rendering = true;
  while (wanted !== null) {
    const bits = wanted;
    wanted = null;
    const buffer = spareBuffer;
    spareBuffer = null;
    try {
      const frame = await ask('render', { progressBits: bits, buffer }, buffer ? [buffer] : []);
      show(frame);
    } catch (error) {
      showStatus(`Render failed: ${error.message}`, true);
    }
  }
  rendering = false;
  canvas.dataset.busy = 'no';
}

function show(frame) {
  if (canvas.width !== frame.width || canvas.height !== frame.height) {
    canvas.width = frame.width;
    canvas.height = frame.height;
  }
  context.putImageData(new ImageData(new Uint8ClampedArray(frame.rgba), frame.width, frame.height), 0, 0);
  spareBuffer = frame.rgba;
  shownBits = frame.progressBits;
  canvas.dataset.progressBits = frame.progressBits.toString(16).padStart(8, '0');
  $('segment').textContent = frame.segment;
  $('render-time').textContent = `${frame.renderMs.toFixed(1)} ms`;
}

function currentProgress() { return Math.fround(Number($('progress').value)); }

function progressChanged() {
  const progress = currentProgress();
  $('progress-text').textContent = shortestText(progress);
  canvas.dataset.busy = 'yes';
  requestFrame(floatBits(progress));
}

function setProgress(value) {
  $('progress').value = String(value);
  progressChanged();
}

// ---- pictures -------------------------------------------------------------------------

const sampleNames = { a: 'built-in colour bars', b: 'built-in landscape' };

function describePictures(reply) {
  for (const slot of ['a', 'b']) {
    const picture = reply[slot];
    $(`name-${slot}`).textContent = picture.name === null
      ? `${sampleNames[slot]}, ${picture.width}×${picture.height}`
      : `${picture.name}, ${picture.width}×${picture.height}`;
  }
}

async function usePicture(slot, file) {
  $(`message-${slot}`).textContent = `reading ${file.name}…`;
  try {
    describePictures(await ask('picture', { slot, file }));
    $(`message-${slot}`).textContent = '';
    progressChanged();
  } catch (error) {
    $(`message-${slot}`).textContent = `${error.message}. The previous picture stays.`;
  }
  document.body.dataset.picturesRead = String(Number(document.body.dataset.picturesRead || 0) + 1);
}

for (const slot of ['a', 'b']) {
  const input = $(`file-${slot}`);
  const zone = input.previousElementSibling;
  input.addEventListener('change', () => {
    if (input.files.length > 0) usePicture(slot, input.files[0]);
    input.value = '';
  });
  zone.addEventListener('dragover', (event) => { event.preventDefault(); zone.classList.add('over'); });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    if (event.dataTransfer.files.length > 0) usePicture(slot, event.dataTransfer.files[0]);
  });
}
// A picture dropped beside the zones would otherwise replace the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());

// ---- playing --------------------------------------------------------------------------

let playStart = null;  // time at which progress 0 would have been shown

function durationMs() {
  const seconds = Number($('duration').value);
  return Number.isFinite(seconds) && seconds > 0 ? seconds * 1000 : 2000;
}

function play() {
  let progress = Number($('progress').value);
  if (progress >= 1 && !$('loop').checked) progress = 0;
  playStart = performance.now() - progress * durationMs();
  $('play').textContent = 'Pause';
  requestAnimationFrame(tick);
}

function pause() {
  playStart = null;
  $('play').textContent = 'Play';
}

function tick(now) {
  if (playStart === null) return;
  let progress = (now - playStart) / durationMs();
  if (progress >= 1) {
    if ($('loop').checked) {
      playStart = now - (progress % 1) * durationMs();
      progress %= 1;
    } else {
      progress = 1;
      pause();
    }
  }
  setProgress(progress);
  if (playStart !== null) requestAnimationFrame(tick);
}

const togglePlay = () => (playStart === null ? play() : pause());

// One frame of a preview back or forward, landing on its exact progress.
function stepFrame(direction) {
  pause();
  const last = previewProgress.length - 1;
  if (last < 1) return;
  const index = Math.round(currentProgress() * last) + direction;
  setProgress(previewProgress[Math.min(last, Math.max(0, index))]);
}

$('play').addEventListener('click', togglePlay);
$('progress').addEventListener('input', () => { pause(); progressChanged(); });
document.addEventListener('keydown', (event) => {
  const target = event.target;
  const typing = target instanceof HTMLInputElement && target.type !== 'range' && target.type !== 'checkbox';
  if (typing || event.altKey || event.ctrlKey || event.metaKey) return;
  if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
    event.preventDefault();
    stepFrame(event.key === 'ArrowLeft' ? -1 : 1);
  } else if (event.key === ' ') {
    event.preventDefault();
    togglePlay();
  }
});

// ---- saving ---------------------------------------------------------------------------

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

$('save-frame').addEventListener('click', () => {
  const name = `tubeoff-frame-${shortestText(currentProgress())}.png`;
  canvas.toBlob((blob) => (blob ? download(blob, name) : showStatus('Could not encode the frame.', true)),
                'image/png');
});

$('save-sheet').addEventListener('click', async () => {
  $('save-sheet').disabled = true;
  const frames = previewProgress.length;
  onThumbnail = null;
  try {
    const sheet = new ContactSheet(await ask('sheetLayout'));
    onThumbnail = (thumbnail) => {
      sheet.place(thumbnail, `${thumbnail.index}   ${shortestText(previewProgress[thumbnail.index])}`);
      showStatus(`contact sheet: ${thumbnail.index + 1} of ${frames} frames`);
    };
    await ask('sheet', { thumbnail: sheet.thumbnail });
    const blob = await sheet.toBlob();
    download(blob, 'contact-sheet.png');
    showStatus('contact sheet saved');
  } catch (error) {
    showStatus(`Contact sheet failed: ${error.message}`, true);
  } finally {
    onThumbnail = null;
    $('save-sheet').disabled = false;
  }
});

// ---- test hooks -----------------------------------------------------------------------

// Digest of one case of the byte-identity sweep, rendered by this page's core.
window.tubeoffDigest = async (geometryIndex, progressBits, renderer = 'fast') =>
  (await ask('digest', { geometry: geometryIndex, progressBits, renderer })).digest;
// Milliseconds per frame of every benchmark case at width × height (scripts/web-bench.sh).
window.tubeoffBench = async (width, height) => (await ask('bench', { width, height })).cases;
// Bytes of memory the core holds, to see that scrubbing does not grow it.
window.tubeoffCoreMemory = async () => (await ask('memory')).coreBytes;

// ---- start ----------------------------------------------------------------------------

ask('start').then((reply) => {
  previewProgress = reply.previewBits.map(floatOfBits);
  describePictures(reply);
  progressChanged();
  document.body.dataset.ready = 'yes';
}).catch((error) => showStatus(`The renderer could not start: ${error.message}`, true));
