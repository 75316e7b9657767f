// Decodes the page's WebAssembly and starts compiling it as soon as the
// parser has read it, so that the compiler works beside the parsing of the
// scripts that follow. It lies in the page as base64, so that nothing is
// fetched, not even from a data: address, which a strict school server's
// content policy might refuse; the browser's own decoder reads it where
// there is one (Uint8Array.fromBase64), and a loop of the page's own
// elsewhere. The page's script takes the compiled module from
// window.michelsonWasm, a promise that fails where the browser has no
// WebAssembly or the page's policy forbids it.
window.michelsonWasm = (function () {
  'use strict';
  if (typeof WebAssembly !== 'object') {
    return Promise.reject(new Error('no WebAssembly'));
  }
  try {
    const text = document.getElementById('module-wasm').textContent;
    let bytes;
    if (typeof Uint8Array.fromBase64 === 'function') {
      bytes = Uint8Array.fromBase64(text);
    } else {
      const binary = atob(text);
      bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; ++i) {
        bytes[i] = binary.charCodeAt(i);
      }
    }
    return WebAssembly.compile(bytes);
  } catch (error) {
    return Promise.reject(error);
  }
})();
// Handled where it is used; a rejection not yet awaited says nothing.
window.michelsonWasm.catch(() => {});
