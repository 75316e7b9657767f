// The image at the table's start values, which the page's build computed
// with the model, drawn as soon as the parser has read the canvas: the
// first frame shows it, long before the model runs. A pixel's colour
// depends only on its distance from the centre, so the square image is
// the mirror image of its upper left quarter, and that quarter is its own
// mirror image across the diagonal. The build keeps the quarter's pixels
// on and below the diagonal (column <= row), row by row, as red, green,
// blue and alpha bytes; the rest are copies.
import { base64Bytes } from './page_base64.js';

// The side × side image from that triangle, each pixel one 32-bit word in
// the canvas's byte order (signed, which keeps them small integers for the
// script engine).
export function startImagePixels(triangle, side) {
  const pixels = new Int32Array(side * side);
  const half = side >> 1;
  for (let row = 0, at = 0; row <= half; at += ++row) {
    pixels.set(triangle.subarray(at, at + row + 1), row * side);
  }
  for (let row = 0; row < half; ++row) {
    for (let column = row + 1; column <= half; ++column) {
      pixels[row * side + column] = pixels[column * side + row];
    }
  }
  // Column c repeats column side - c, and row r row side - r.
  for (let row = 0; row <= half; ++row) {
    const start = row * side;
    const right = pixels.subarray(start + half + 1, start + side);
    right.set(pixels.subarray(start + 1, start + side - half));
    right.reverse();
  }
  for (let row = half + 1; row < side; ++row) {
    pixels.copyWithin(row * side, (side - row) * side, (side - row + 1) * side);
  }
  return pixels;
}

// Drawn only where the model will draw the same: not where the address
// carries settings, which the model reads once it runs, nor where the
// browser has no WebAssembly and the page will say so instead.
export function drawStartImage(canvas, text) {
  if (window.location.hash.length > 1 || typeof WebAssembly !== 'object') {
    return;
  }
  const { width: side } = canvas;
  const context = canvas.getContext('2d');
  const image = context.createImageData(side, side);
  new Int32Array(image.data.buffer).set(
    startImagePixels(new Int32Array(base64Bytes(text).buffer), side));
  context.putImageData(image, 0, 0);
  canvas.hidden = false;
}
