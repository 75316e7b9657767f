// What the first frame shows of the image, run as soon as the parser has
// read the canvas, before the page's other scripts: the start image, and
// the canvas's pixels in exact blocks of the screen's where they can be.
import { followRatio } from './page_ratio.js';
import { drawStartImage } from './page_start_image.js';

const canvas = document.getElementById('fringes');
followRatio(canvas);
drawStartImage(canvas, document.getElementById('start-image').textContent);
