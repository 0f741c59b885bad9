// The page's render worker: owns the WebAssembly core and every picture in its memory,
// decodes the dropped files, and renders frames laid out as the host lays them out.
// Runs after the core's loader, which defines createTubeoffCore.
'use strict';

const kRenderers = { fast: 0, reference: 1 };

let core = null;
// The largest picture side and the samples' size, as the core's picture library has them.
// The frames of the contact sheet, as many as a preview has.
let maxSide = 0;
let sampleSize = null;
let frameSize = null;
let sheetFrames = 0;
const ready = createTubeoffCore().then((m) => {
  core = m;
  sheetFrames = core._tubeoff_preview_frames();
  maxSide = core._tubeoff_max_picture_side();
  sampleSize = { width: core._tubeoff_sample_side(0), height: core._tubeoff_sample_side(1) };
  frameSize = { ...sampleSize };
});

// One block of core memory per use, grown only when a larger picture needs it.
class CoreBlock {
  constructor() { this.pointer = 0; this.size = 0; }
  reserve(bytes) {
    if (bytes <= this.size) return true;
    const pointer = core._malloc(bytes);
    if (pointer === 0) return false;
    if (this.pointer) core._free(this.pointer);
    this.pointer = pointer;
    this.size = bytes;
    return true;
  }
  release() {
    if (this.pointer) core._free(this.pointer);
    this.pointer = 0;
    this.size = 0;
  }
  view(bytes) { return core.HEAPU8.subarray(this.pointer, this.pointer + bytes); }
}

// The user's pictures as decoded (RGB, top line first), or null for a built-in sample.
const pictures = {
  a: { rgb: new CoreBlock(), width: 0, height: 0, name: null },
  b: { rgb: new CoreBlock(), width: 0, height: 0, name: null },
};
// Frame memory of both clips at the output size, and the output frame.
const frames = { a: new CoreBlock(), b: new CoreBlock(), output: new CoreBlock(), rgba: new CoreBlock() };
const scratch = new CoreBlock();

function frameBytes(size) { return core._tubeoff_row_stride(size.width) * size.height; }

class OutOfMemory extends Error {}

function need(block, bytes, what) {
  if (!block.reserve(bytes)) {
    throw new OutOfMemory(`not enough memory for ${what}`);
  }
}

// Lays out clip `slot` at the current frame size: the user's picture, stretched when
// its size differs, or the built-in sample drawn at that size.
function buildFrame(slot) {
  const picture = pictures[slot];
  const block = frames[slot];
  const { width, height } = frameSize;
  need(block, frameBytes(frameSize), `a ${width}×${height} frame`);
  if (picture.name === null) {
    if (!core._tubeoff_draw_sample(slot === 'a' ? 0 : 1, width, height, block.pointer)) {
      throw new OutOfMemory(`not enough memory to draw the ${width}×${height} sample`);
    }
  } else if (!core._tubeoff_fit_picture(picture.rgb.pointer, picture.width, picture.height, width, height,
                                        block.pointer)) {
    throw new OutOfMemory(`not enough memory to fit ${picture.name} to ${width}×${height}`);
  }
}

function rebuildFrames() {
  frameSize = pictures.a.name === null ? { ...sampleSize } : { width: pictures.a.width, height: pictures.a.height };
  buildFrame('a');
  buildFrame('b');
  need(frames.output, frameBytes(frameSize), 'the output frame');
  need(frames.rgba, frameSize.width * frameSize.height * 4, 'the shown frame');
}

// The sides a PNG, JPEG or WebP file says it has, read from its header before anything
// is decoded; null for another or an unreadable format (the decoder then decides).
function headerSize(bytes) {
  const u32 = (i) => ((bytes[i] << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3]) >>> 0;
  const u16 = (i) => (bytes[i] << 8) | bytes[i + 1];
  const le16 = (i) => bytes[i] | (bytes[i + 1] << 8);
  const le24 = (i) => bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16);
  const text = (i, n) => String.fromCharCode(...bytes.subarray(i, i + n));
  if (bytes.length >= 24 && u32(0) === 0x89504e47 && text(12, 4) === 'IHDR') {
    return { width: u32(16), height: u32(20) };
  }
  if (bytes.length >= 30 && text(0, 4) === 'RIFF' && text(8, 4) === 'WEBP') {
    const chunk = text(12, 4);
    if (chunk === 'VP8 ') return { width: le16(26) & 0x3fff, height: le16(28) & 0x3fff };
    if (chunk === 'VP8L') {
      const bits = bytes[21] | (bytes[22] << 8) | (bytes[23] << 16) | (bytes[24] << 24);
      return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
    }
    if (chunk === 'VP8X') return { width: le24(24) + 1, height: le24(27) + 1 };
    return null;
  }
  if (bytes.length >= 4 && u16(0) === 0xffd8) {
    for (let i = 2; i + 9 < bytes.length;) {
      if (bytes[i] !== 0xff) return null;
      const marker = bytes[i + 1];
      if (marker === 0xff) { i += 1; continue; }
      const isFrameStart = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
      if (isFrameStart) return { width: u16(i + 7), height: u16(i + 5) };
      i += 2 + u16(i + 2);
    }
  }
  return null;
}

function sideProblem(size) {
  if (size.width < 1 || size.height < 1) return `has no pixels (${size.width}×${size.height})`;
  if (size.width > maxSide || size.height > maxSide) {
    return `is ${size.width}×${size.height}; the page takes at most ${maxSide} pixels a side`;
  }
  return null;
}

// Decodes file with the browser's own decoder, without colour conversion, and keeps its
// RGB bytes as picture `slot`. A bad file changes nothing and throws a plain message.
async function loadPicture(slot, file) {
  const name = file.name || 'the file';
  const head = new Uint8Array(await file.slice(0, 65536).arrayBuffer());
  const declared = headerSize(head);
  const declaredProblem = declared && sideProblem(declared);
  if (declaredProblem) throw new Error(`${name} ${declaredProblem}`);

  let bitmap;
  try {
    bitmap = await createImageBitmap(file, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  } catch (error) {
    throw new Error(`${name} is not a picture this browser can read (PNG, JPEG or WebP), or it is damaged`);
  }
  const size = { width: bitmap.width, height: bitmap.height };
  const problem = sideProblem(size);
  if (problem) { bitmap.close(); throw new Error(`${name} ${problem}`); }

  let rgba;
  try {
    const canvas = new OffscreenCanvas(size.width, size.height);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    rgba = context.getImageData(0, 0, size.width, size.height).data;
  } catch (error) {
    throw new Error(`${name} (${size.width}×${size.height}) does not fit in the memory this page can get`);
  } finally {
    bitmap.close();
  }

  // The picture goes into core memory only once it is known to be good; the previous
  // picture stays until then, and comes back if the new frames do not fit.
  const rgbBytes = size.width * size.height * 3;
  const staged = new CoreBlock();
  if (!staged.reserve(rgbBytes) || !scratch.reserve(rgba.length)) {
    staged.release();
    throw new Error(`${name} (${size.width}×${size.height}) does not fit in the memory this page can get`);
  }
  scratch.view(rgba.length).set(rgba);
  core._tubeoff_rgba_to_rgb(scratch.pointer, size.width * size.height, staged.pointer);
  // The RGBA copy is done with; its room goes to the frames built next.
  scratch.release();

  const previous = { ...pictures[slot] };
  pictures[slot] = { rgb: staged, width: size.width, height: size.height, name };
  try {
    rebuildFrames();
  } catch (error) {
    pictures[slot] = previous;
    staged.release();
    rebuildFrames();
    throw new Error(`${name} (${size.width}×${size.height}): ${error.message}`);
  }
  previous.rgb.release();
  return size;
}

// Renders the whole frame at progressBits and returns its pixels as RGBA, top line first,
// in `buffer` when it has the right size (the page hands its spare buffer back).
function renderShown(progressBits, buffer) {
  const { width, height } = frameSize;
  const started = performance.now();
  core._tubeoff_render(frames.output.pointer, frames.a.pointer, frames.b.pointer, width, height, progressBits,
                       kRenderers.fast);
  const renderMs = performance.now() - started;
  core._tubeoff_frame_to_rgba(frames.output.pointer, width, height, frames.rgba.pointer);
  const bytes = width * height * 4;
  const out = buffer && buffer.byteLength === bytes ? buffer : new ArrayBuffer(bytes);
  new Uint8Array(out).set(frames.rgba.view(bytes));
  return { width, height, renderMs, rgba: out };
}

function segmentOf(progressBits) { return core.UTF8ToString(core._tubeoff_segment_name(progressBits)); }

// The contact sheet's thumbnails of the given size, one per frame of a preview, as RGBA.
function* sheetThumbnails(size) {
  const bytes = size.width * size.height * 4;
  need(scratch, bytes, 'a thumbnail');
  for (let i = 0; i < sheetFrames; ++i) {
    const bits = core._tubeoff_frame_progress_bits(i, sheetFrames) >>> 0;
    core._tubeoff_render(frames.output.pointer, frames.a.pointer, frames.b.pointer, frameSize.width,
                         frameSize.height, bits, kRenderers.fast);
    if (!core._tubeoff_thumbnail(frames.output.pointer, frameSize.width, frameSize.height, size.width, size.height,
                                 scratch.pointer)) {
      throw new OutOfMemory('not enough memory for the contact sheet');
    }
    yield { index: i, bits, ...size, rgba: scratch.view(bytes).slice().buffer };
  }
}

function describe(slot) {
  const p = pictures[slot];
  return p.name === null ? { name: null, width: frameSize.width, height: frameSize.height }
                         : { name: p.name, width: p.width, height: p.height };
}

const handlers = {
  async start() {
    rebuildFrames();
    // The progress of each frame of a preview, for the page's frame steps and labels.
    const previewBits = Array.from({ length: sheetFrames }, (_, k) => core._tubeoff_frame_progress_bits(k, sheetFrames) >>> 0);
    return { a: describe('a'), b: describe('b'), previewBits };
  },
  async picture({ slot, file }) {
    await loadPicture(slot, file);
    return { a: describe('a'), b: describe('b') };
  },
  async render({ progressBits, buffer }) {
    const shown = renderShown(progressBits, buffer);
    return { reply: { ...shown, progressBits, segment: segmentOf(progressBits) }, transfer: [shown.rgba] };
  },
  async sheet({ thumbnail: size }, post) {
    for (const thumbnail of sheetThumbnails(size)) post({ type: 'thumbnail', ...thumbnail }, [thumbnail.rgba]);
    return { frames: sheetFrames };
  },
  // Where the sheet of the current frame size puts everything, as the core lays it out.
  async sheetLayout() {
    const names = ['thumbnailWidth', 'thumbnailHeight', 'columns', 'cellWidth', 'cellHeight', 'width', 'height',
                   'gap', 'labelHeight', 'typeHeight'];
    const block = new CoreBlock();
    need(block, 4 * names.length, 'the sheet layout');
    core._tubeoff_sheet_layout(frameSize.width, frameSize.height, sheetFrames, block.pointer);
    const values = new Int32Array(core.HEAPU8.buffer, block.pointer, names.length);
    const layout = Object.fromEntries(names.map((name, i) => [name, values[i]]));
    block.release();
    return layout;
  },
  async digest({ geometry, progressBits, renderer }) {
    // The hook is in the core of the page's browser test, not in the page that ships.
    if (!core._tubeoff_sweep_digest) throw new Error('this page has no exactness hook');
    const pointer = core._tubeoff_sweep_digest(geometry, progressBits, kRenderers[renderer]);
    if (pointer === 0) throw new Error(`no sweep geometry ${geometry}`);
    return { digest: core.UTF8ToString(pointer) };
  },
  // The benchmark hook: ms per frame of every benchmark case at the given size, with each
  // kernel set the core runs (the last one is the page's).
  async bench({ width, height }) {
    // The hook is in the core of the benchmark's page (scripts/web-bench.sh) only.
    if (!core._tubeoff_bench_case_ms) throw new Error('this page has no benchmark hook');
    const name = (pointer) => (pointer === 0 ? null : core.UTF8ToString(pointer));
    const cases = [];
    for (let kernels = 0; name(core._tubeoff_bench_kernels_name(kernels)) !== null; ++kernels) {
      for (let index = 0; name(core._tubeoff_bench_case_name(index)) !== null; ++index) {
        const ms = core._tubeoff_bench_case_ms(index, kernels, width, height);
        if (ms < 0) throw new Error(`cannot time ${width}×${height} frames`);
        cases.push({ name: name(core._tubeoff_bench_case_name(index)),
                     kernels: name(core._tubeoff_bench_kernels_name(kernels)), ms });
      }
    }
    return { cases };
  },
  async memory() {
    return { coreBytes: core.HEAPU8.buffer.byteLength };
  },
};

// Messages are handled one at a time, in order, so a picture never changes under a render.
let queue = Promise.resolve();
self.onmessage = (event) => {
  const message = event.data;
  queue = queue.then(async () => {
    await ready;
    const post = (reply, transfer = []) => self.postMessage(reply, transfer);
    try {
      const result = await handlers[message.type](message, post);
      const reply = result && result.reply ? result.reply : result;
      post({ type: message.type, id: message.id, ok: true, ...reply }, (result && result.transfer) || []);
    } catch (error) {
      post({ type: message.type, id: message.id, ok: false, message: error.message || String(error) });
    }
  });
};
