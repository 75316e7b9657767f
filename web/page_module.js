// The model's WebAssembly made ready to call, for the page and for its
// build, tests and benchmarks under Node: each of its functions as
// _name, its memory as typed views (made again once the memory has grown,
// which the detector's long lessons need) and its texts. The module is a
// WASI reactor (Emscripten's standalone build): it starts by _initialize,
// grows its memory itself and only tells of it, and calls out to nothing
// else but to stop, which only a fault in the model would do.
export async function instantiateModel(module) {
  const imports = {};
  for (const { module: from, name } of WebAssembly.Module.imports(module)) {
    imports[from] ??= {};
    imports[from][name] = name === 'emscripten_notify_memory_growth' ? () => {}
      : () => { throw new Error(`the model called ${from}.${name}`); };
  }
  const { exports } = await WebAssembly.instantiate(module, imports);
  exports._initialize?.();
  const { memory } = exports;
  const views = new Map();
  const view = (Type) => {
    if (views.get(Type)?.buffer !== memory.buffer) {
      views.set(Type, new Type(memory.buffer));
    }
    return views.get(Type);
  };
  const decoder = new TextDecoder();
  const model = {
    get HEAPU8() { return view(Uint8Array); },
    get HEAPF32() { return view(Float32Array); },
    get HEAPF64() { return view(Float64Array); },
    // A text that ends with a 0 byte, in UTF-8.
    UTF8ToString(address) {
      const bytes = view(Uint8Array);
      return decoder.decode(bytes.subarray(address, bytes.indexOf(0, address)));
    },
  };
  for (const [name, value] of Object.entries(exports)) {
    if (typeof value === 'function') {
      model[`_${name}`] = value;
    }
  }
  return model;
}
