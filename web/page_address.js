// The address follows the settings, without a history entry for each, so
// that a copied address opens what the student sees: #a=632.8&b=543.5&m=100.
// Every change of the settings asks for a write, and all writes go through
// one throttle: at once when the last one is an interval ago, otherwise at
// the end of the interval, one for all that were asked for meanwhile. A
// write that the browser refuses (Safari allows 100 in 30 s, then throws)
// is tried again an interval later, so that the address ends on the
// settings shown.
import { followSettings } from './page_changes.js';
import { format, page } from './page_model.js';
import { draw, show } from './page_readings.js';

const ADDRESS_INTERVAL_MS = 1000;
// A plain decimal number, as a teacher would type it into the address.
// Each part can match in one way only, so a long number is read in linear
// time.
const DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

const address = { lastWrite: -Infinity, pendingWrite: null };

function writeAddress() {
  address.pendingWrite = null;
  address.lastWrite = performance.now();
  const hash = '#' + page.sliders.map((s) => (s === page.mysterySlider && page.mystery !== null
    ? `${page.controls.mystery.address_key}=${mysteryCode(page.mystery)}`
    : `${s.control.address_key}=${format(s.reading)}`)).join('&');
  if (window.location.hash !== hash) {
    try {
      window.history.replaceState(window.history.state, '', hash);
    } catch {
      requestWrite();
    }
  }
}

function requestWrite() {
  if (address.pendingWrite === null) {
    address.pendingWrite = window.setTimeout(
      writeAddress, Math.max(0, address.lastWrite + ADDRESS_INTERVAL_MS - performance.now()));
  }
}

// A mystery wavelength for source A, as a teacher's link gives it: its
// code, or the number in clear, which the address then shows as its code.
const mysteryCode = (wavelength) => page.model.UTF8ToString(
  page.model._michelson_mystery_code(wavelength));

function mysteryOf(text) {
  const { model } = page;
  if (/^[0-9a-z]{4}$/.test(text) && !DECIMAL.test(text)) {
    const found = model._michelson_mystery_from_code(...[...text].map((c) => c.charCodeAt(0)));
    return Number.isNaN(found) ? null : found;
  }
  if (DECIMAL.test(text)) {
    const found = model._michelson_mystery_wavelength(Number(text));
    return Number.isNaN(found) ? null : found;
  }
  return null;
}

// Said once in the console, where whoever made the link looks, where the
// address names a mystery wavelength that source A cannot take; the page
// opens as if the link had none.
let mysteryRefusalSaid = false;

// The readings in the address, each rounded to the step and clamped as the
// slider would; a reading not given is the start value, and anything else
// is ignored. At load and whenever the address changes.
export function applyAddress() {
  const parameters = new URLSearchParams(window.location.hash.replace(/^#/, ''));
  const { mystery } = page.controls;
  const mysteryText = (parameters.get(mystery.address_key) ?? '').trim();
  page.mystery = mysteryText === '' ? null : mysteryOf(mysteryText);
  if (mysteryText !== '' && page.mystery === null && !mysteryRefusalSaid) {
    mysteryRefusalSaid = true;
    const { minimum, maximum, unit } = page.mysterySlider.control;
    console.warn(`Michelson: ${mystery.address_key}=${mysteryText} is neither a wavelength ` +
                 `that source A can take (${minimum} to ${maximum} ${unit}) nor the code of ` +
                 'one; the page opens without it.');
  }
  for (const element of [page.mysterySlider.input, ...page.mysterySlider.buttons]) {
    element.disabled = false;
  }
  for (const slider of page.sliders) {
    const text = (parameters.get(slider.control.address_key) ?? '').trim();
    slider.reading = DECIMAL.test(text) && Number.isFinite(Number(text))
      ? page.model._michelson_slider_value(slider.index, Number(text))
      : slider.control.initial;
    show(slider);
  }
  draw();
  // A number in clear goes out of the address at once, for its code.
  if (page.mystery !== null && DECIMAL.test(mysteryText)) {
    writeAddress();
  }
}

// The address follows every change of the settings from now on, and the
// settings follow the address whenever it changes.
export function setUpAddress() {
  followSettings(requestWrite);
  window.addEventListener('hashchange', applyAddress);
}
