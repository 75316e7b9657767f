// Base64 text as bytes: the page carries its WebAssembly and its start
// image so, inside itself. The browser's own decoder reads it where there is
// one (Uint8Array.fromBase64), and a loop of the page's own elsewhere.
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
