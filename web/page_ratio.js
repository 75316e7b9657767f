// Exact blocks of device pixels at a whole device pixel ratio, smooth at a
// fractional one; again whenever the ratio changes (zoom, or the window
// moved to another screen).
import { page } from './page_model.js';

let ratioQuery = null;

export function followRatio() {
  const ratio = window.devicePixelRatio;
  page.canvas.classList.toggle('whole-ratio', Number.isInteger(ratio));
  ratioQuery?.removeEventListener('change', followRatio);
  ratioQuery = window.matchMedia(`(resolution: ${ratio}dppx)`);
  ratioQuery.addEventListener('change', followRatio);
}
