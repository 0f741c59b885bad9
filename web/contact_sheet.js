// The contact sheet: every frame of a preview as a thumbnail in a grid, left to right
// and top to bottom, each labelled with its frame number and progress, laid out as the
// command-line preview lays its sheet out.
'use strict';

class ContactSheet {
  static thumbnailBox = 192;
  static maxColumns = 10;
  static gap = 8;
  static labelHeight = 18;  // one line of 15-pixel type

  // The box scaled to the frame's proportions, each side at least one pixel.
  static thumbnailSize(frame) {
    const box = ContactSheet.thumbnailBox;
    const scaled = (side, longSide) => Math.max(1, Math.floor((side * box + Math.floor(longSide / 2)) / longSide));
    return frame.width >= frame.height ? { width: box, height: scaled(frame.height, frame.width) }
                                       : { width: scaled(frame.width, frame.height), height: box };
  }

  constructor(frameSize, frameCount) {
    const { gap, labelHeight, thumbnailBox, maxColumns } = ContactSheet;
    this.thumbnail = ContactSheet.thumbnailSize(frameSize);
    this.columns = Math.min(frameCount, maxColumns);
    this.cellWidth = Math.max(this.thumbnail.width, thumbnailBox) + gap;
    this.cellHeight = this.thumbnail.height + labelHeight + gap;
    const rows = Math.ceil(frameCount / this.columns);
    this.canvas = document.createElement('canvas');
    this.canvas.width = gap + this.columns * this.cellWidth;
    this.canvas.height = gap + rows * this.cellHeight;
    this.context = this.canvas.getContext('2d', { alpha: false });
    this.context.fillStyle = 'rgb(40, 40, 40)';
    this.context.fillRect(0, 0, this.canvas.width, this.canvas.height);
  }

  place(thumbnail, label) {
    const { gap, labelHeight } = ContactSheet;
    const left = gap + (thumbnail.index % this.columns) * this.cellWidth;
    const top = gap + Math.floor(thumbnail.index / this.columns) * this.cellHeight;
    const pixels = new ImageData(new Uint8ClampedArray(thumbnail.rgba), thumbnail.width, thumbnail.height);
    this.context.putImageData(pixels, left, top);
    this.context.fillStyle = 'rgb(230, 230, 230)';
    this.context.font = `${labelHeight - 3}px sans-serif`;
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
