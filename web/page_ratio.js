// Exact blocks of device pixels at a whole device pixel ratio, smooth at a
// fractional one; again whenever the ratio changes (zoom, or the window
// moved to another screen), when the query for the old ratio stops
// matching. From the first frame on. The query is kept, so that it lives
// as long as the page.
let ratioQuery = null;

export function followRatio(canvas) {
  const ratio = window.devicePixelRatio;
  canvas.classList.toggle('whole-ratio', Number.isInteger(ratio));
  ratioQuery = window.matchMedia(`(resolution: ${ratio}dppx)`);
  ratioQuery.addEventListener('change', () => followRatio(canvas), { once: true });
}
