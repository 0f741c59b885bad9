// The contact sheet: every frame of a preview as a thumbnail in a grid, left to right
// and top to bottom, each labelled with its frame number and progress, laid out as the
// command-line preview lays its sheet out.
'use strict';

class ContactSheet {
  // layout: where the core puts everything (the worker's sheetLayout reply).
  constructor(layout) {
    this.layout = layout;
    this.thumbnail = { width: layout.thumbnailWidth, height: layout.thumbnailHeight };
    this.canvas = document.createElement('canvas');
    this.canvas.width = layout.width;
    this.canvas.height = layout.height;
    this.context = this.canvas.getContext('2d', { alpha: false });
    this.context.fillStyle = 'rgb(40, 40, 40)';
    this.context.fillRect(0, 0, this.canvas.width, this.canvas.height);
  }

  place(thumbnail, label) {
    const { gap, columns, cellWidth, cellHeight, typeHeight } = this.layout;
    const left = gap + (thumbnail.index % columns) * cellWidth;
    const top = gap + Math.floor(thumbnail.index / columns) * cellHeight;
    const pixels = new ImageData(new Uint8ClampedArray(thumbnail.rgba), thumbnail.width, thumbnail.height);
    this.context.putImageData(pixels, left, top);
    this.context.fillStyle = 'rgb(230, 230, 230)';
    this.context.font = `${typeHeight}px sans-serif`;
    this.context.textBaseline = 'top';
    this.context.fillText(label, left, top + thumbnail.height + 1);
  }

  toBlob() {
    return new Promise((resolve, reject) => {
      this.canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('could not encode the sheet'))),
                         'image/png');
    });
  }
}
