// The image at the table's start values, which the page's build computed
// with the model, drawn as soon as the parser has read the canvas: the
// first frame shows it, long before the model runs. Each distance from the
// centre has one colour, and the image is the mirror image of its upper
// left part, as the renderer draws it. The build lists each distance's
// colour once (red, green, blue and alpha bytes), in the order in which a
// reading of that part, row by row, first meets it; the part is read here
// in the same order, and its mirror images are copies.

// The pixels, one 32-bit word each in the canvas's byte order, of a side ×
// side image from its colours in that order, each a 32-bit word too.
export function startImagePixels(colours, side) {
  const pixels = new Uint32Array(side * side);
  const half = side >> 1;
  // One place for each possible distance (twice dx and twice dy squared),
  // holding one more than its colour's number, 0 until met.
  const colourOf = new Uint32Array(2 * side * side + 1);
  let met = 0;
  for (let row = 0; row <= half; ++row) {
    const twiceDy = 2 * row - side;
    const start = row * side;
    for (let column = 0; column <= half; ++column) {
      const twiceDx = 2 * column - side;
      const distance = twiceDx * twiceDx + twiceDy * twiceDy;
      if (colourOf[distance] === 0) {
        colourOf[distance] = ++met;
      }
      pixels[start + column] = colours[colourOf[distance] - 1];
    }
    // Column c repeats column side - c.
    const right = pixels.subarray(start + half + 1, start + side);
    right.set(pixels.subarray(start + 1, start + side - half));
    right.reverse();
  }
  // Row r repeats row side - r.
  for (let row = half + 1; row < side; ++row) {
    pixels.copyWithin(row * side, (side - row) * side, (side - row + 1) * side);
  }
  return pixels;
}

// Base64 text as bytes: by the browser's own decoder where there is one.
export function base64Bytes(text) {
  if (typeof Uint8Array.fromBase64 === 'function') {
    return Uint8Array.fromBase64(text);
  }
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) {
    bytes[i] = binary.charCodeAt(i);
  }
  return bytes;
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
  new Uint32Array(image.data.buffer).set(
    startImagePixels(new Uint32Array(base64Bytes(text).buffer), side));
  context.putImageData(image, 0, 0);
  canvas.hidden = false;
}
