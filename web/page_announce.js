// What the page says to a screen reader at once, whatever has the focus:
// the text of a live region.
const announcer = document.getElementById('announcer');
// Every other announcement ends with a no-break space, so that two equal
// ones in a row differ: screen readers drop a live region's text that
// repeats the last one (Orca 43).
let alternate = false;

export function announce(text) {
  alternate = !alternate;
  announcer.textContent = text + (alternate ? '' : '\u00a0');
}
