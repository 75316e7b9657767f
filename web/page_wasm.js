// Decodes the page's WebAssembly and starts compiling it as soon as the
// parser has read it, so that the compiler works beside the parsing of the
// scripts that follow. It lies in the page as base64, so that nothing is
// fetched, not even from a data: address, which a strict school server's
// content policy might refuse. The page's script takes the compiled module
// from window.michelsonWasm, a promise that fails where the browser has no
// WebAssembly or the page's policy forbids it.
import { base64Bytes } from './page_base64.js';

window.michelsonWasm = (() => {
  if (typeof WebAssembly !== 'object') {
    return Promise.reject(new Error('no WebAssembly'));
  }
  try {
    return WebAssembly.compile(base64Bytes(document.getElementById('module-wasm').textContent));
  } catch (error) {
    return Promise.reject(error);
  }
})();
// Handled where it is used; a rejection not yet awaited says nothing.
window.michelsonWasm.catch(() => {});
