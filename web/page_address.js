// The address follows the settings, without a history entry for each, so
// that a copied address opens what the student sees: #a=632.8&b=543.5&m=100.
// Every change of the settings asks for a write, and all writes go through
// one throttle: at once when the last one is an interval ago, otherwise at
// the end of the interval, one for all that were asked for meanwhile. A
// write that the browser refuses (Safari allows 100 in 30 s, then throws)
// is tried again an interval later, so that the address ends on the
// settings shown.
const ADDRESS_KEYS = ['a', 'b', 'm'];
const ADDRESS_INTERVAL_MS = 1000;
// A plain decimal number, as a teacher would type it into the address.
// Each part can match in one way only, so a long number is read in linear
// time.
const DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

const address = { lastWrite: -Infinity, pendingWrite: null };

function writeAddress() {
  address.pendingWrite = null;
  address.lastWrite = performance.now();
  const hash = '#' + page.sliders.map((s) => `${ADDRESS_KEYS[s.index]}=${format(s.reading)}`)
    .join('&');
  if (window.location.hash !== hash) {
    try {
      window.history.replaceState(window.history.state, '', hash);
    } catch (error) {
      settingsChanged();
    }
  }
}

function settingsChanged() {
  if (address.pendingWrite === null) {
    address.pendingWrite = window.setTimeout(
      writeAddress, Math.max(0, address.lastWrite + ADDRESS_INTERVAL_MS - performance.now()));
  }
}

// The readings in the address, each rounded to the step and clamped as the
// slider would; a reading not given is the start value, and anything else
// is ignored. At load and whenever the address changes.
function applyAddress() {
  const parameters = new URLSearchParams(window.location.hash.replace(/^#/, ''));
  for (const slider of page.sliders) {
    const text = (parameters.get(ADDRESS_KEYS[slider.index]) ?? '').trim();
    slider.reading = DECIMAL.test(text) && Number.isFinite(Number(text))
      ? page.model._michelson_slider_value(slider.index, Number(text))
      : slider.control.initial;
    show(slider);
  }
  draw();
}
