// The detector at the centre, as the window's second window is on the
// desktop: it records the centre's brightness from the first image on,
// and its button below the window (or G) opens the panel that draws the
// trace, with buttons that copy its data, save it as a file a spreadsheet
// opens, and clear it. The model keeps the trace and lays out the graph;
// this only draws it.
import { announce } from './page_announce.js';
import { followImage } from './page_changes.js';
import { commandKey, milliseconds, page, settings } from './page_model.js';

const toggle = document.getElementById('detector');
const panel = document.getElementById('detector-panel');
const canvas = document.getElementById('trace');
let drawing = false;
let describing = null;

const text = (address) => page.model.UTF8ToString(address);
const summary = () => text(page.model._michelson_trace_summary());

// Laid out and coloured as the window's graph, by the table.
function drawTrace() {
  drawing = false;
  const { model } = page;
  const { layout } = page.controls.detector;
  const { brightness_ticks: brightnessTicks } = layout;
  const [left, top, width, height] = layout.plot;
  const bottom = top + height;
  model._michelson_trace_update();
  const context = canvas.getContext('2d');
  context.fillStyle = getComputedStyle(document.documentElement).getPropertyValue('--background');
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.fillStyle = '#fff';
  context.fillRect(left, top, width, height);
  context.font = `${layout.label_size}px sans-serif`;
  context.textBaseline = 'middle';
  const tick = layout.tick_length;
  const line = (x, y, w, h, colour) => {
    context.fillStyle = colour;
    context.fillRect(x, y, w, h);
  };
  const label = (words, x, y, align) => {
    context.fillStyle = '#000';
    context.textAlign = align;
    context.fillText(words, x, y);
  };
  for (let i = 0; i <= brightnessTicks; ++i) {
    const level = i / brightnessTicks;
    const y = bottom - Math.round(level * height);
    line(left, y, width, 1, layout.grid);
    line(left - tick, y, tick, 1, '#000');
    label(text(model._michelson_tick_label(level, 1 / brightnessTicks)), left - tick - 2, y,
          'right');
  }
  const [from, to, step] = model.HEAPF64.subarray(model._michelson_trace_axis() / 8,
                                                  model._michelson_trace_axis() / 8 + 3);
  const ticks = Math.round((to - from) / step);
  for (let i = 0; i <= ticks; ++i) {
    const value = from + i * step;
    const x = Math.min(left + Math.round(model._michelson_trace_position(value)), left + width - 1);
    line(x, top, 1, height, layout.grid);
    line(x, bottom, 1, tick, '#000');
    label(text(model._michelson_tick_label(value, step)), x, bottom + tick + 8, 'center');
  }
  label(page.controls.detector.reading_axis, left + width / 2, bottom + tick + 26, 'center');
  label(page.controls.detector.title, 4, 12, 'left');

  const bands = model.HEAPF32.subarray(model._michelson_trace_bands() / 4,
                                       model._michelson_trace_bands() / 4 + 2 * width);
  context.fillStyle = layout.trace;
  for (let c = 0; c < width; ++c) {
    const [low, high] = [bands[2 * c], bands[2 * c + 1]];
    if (low <= high) {
      const y = bottom - 1 - Math.round(high * (height - 1));
      context.fillRect(left + c, y, 1, bottom - 1 - Math.round(low * (height - 1)) - y + 1);
    }
  }
  const across = model._michelson_trace_position(settings()[2]);
  if (across >= 0 && across <= width) {
    line(left + Math.min(Math.floor(across), width - 1), top, 1, height, layout.reading);
  }
  context.strokeStyle = '#000';
  context.lineWidth = 1;
  context.strokeRect(left - 0.5, top - 0.5, width + 1, height + 1);
}

// Drawn once a frame at most, while the panel is open; its description
// follows once the image has settled, as the image's does.
function redraw() {
  if (panel.hidden) {
    return;
  }
  if (!drawing) {
    drawing = true;
    window.requestAnimationFrame(drawTrace);
  }
  window.clearTimeout(describing);
  describing = window.setTimeout(() => canvas.setAttribute('aria-description', summary()),
                                 milliseconds(page.controls.readers.image_settle_seconds));
}

function record() {
  page.model._michelson_trace_follow(...settings());
  redraw();
}

// Opened by its button, whose state the reader tells; by G, said.
function showPanel(open, byKey) {
  // A key that closes the panel from one of its buttons leaves the focus on
  // the button that opens it again, not lost with the panel.
  if (!open && panel.contains(document.activeElement)) {
    toggle.focus();
  }
  panel.hidden = !open;
  toggle.setAttribute('aria-expanded', String(open));
  const { detector } = page.controls;
  if (open) {
    drawTrace();
    canvas.setAttribute('aria-description', summary());
  }
  if (byKey) {
    announce(open ? `${detector.title}: ${summary()}` : detector.closed);
  }
}

async function copyData() {
  const data = text(page.model._michelson_trace_text(9));
  try {
    await navigator.clipboard.writeText(data);
  } catch {
    // Where the page may not write the clipboard itself (an older browser,
    // a policy), the copy command of a selection does.
    const holder = document.createElement('textarea');
    holder.value = data;
    holder.setAttribute('readonly', '');
    holder.className = 'visually-hidden';
    document.body.append(holder);
    holder.select();
    document.execCommand('copy');
    holder.remove();
    document.getElementById('trace-copy').focus();
  }
  announce(text(page.model._michelson_trace_copied()));
}

// A file with a byte order mark, which tells a spreadsheet that it is
// UTF-8.
function downloadData() {
  const data = `\ufeff${text(page.model._michelson_trace_text(59))}`;
  const address = URL.createObjectURL(new Blob([data], { type: 'text/csv;charset=utf-8' }));
  const link = document.createElement('a');
  link.href = address;
  link.download = page.controls.detector.file_name;
  document.body.append(link);
  link.click();
  link.remove();
  window.setTimeout(() => URL.revokeObjectURL(address), 60000);
  announce(text(page.model._michelson_trace_downloaded()));
}

function clearData() {
  page.model._michelson_trace_clear();
  drawTrace();
  canvas.setAttribute('aria-description', summary());
  announce(page.controls.detector.cleared);
}

export function setUpDetector() {
  followImage(record);
  toggle.addEventListener('click', () => showPanel(panel.hidden, false));
  document.getElementById('trace-copy').addEventListener('click', copyData);
  document.getElementById('trace-download').addEventListener('click', downloadData);
  document.getElementById('trace-clear').addEventListener('click', clearData);
  document.addEventListener('keydown', (event) => {
    if (commandKey(event) !== page.controls.detector.open.key) {
      return;
    }
    event.preventDefault();
    showPanel(panel.hidden, true);
  });
}
