#!/usr/bin/env bash
# Builds the web page with Debian's Emscripten and leaves one file in
# build/web/page/: michelson-<version>-web.html, which holds the WebAssembly,
# the script and the styles, and works from disk or from any web server. It
# also leaves build/web/site/, the same page as an installable web app that
# works offline, to copy as it is to a web server.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/package-installer.sh
require_packages "${WEB_PACKAGES[@]}"
for tool in emcmake emcc node; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "error: $tool not found: install the Debian packages ${WEB_PACKAGES[*]}" >&2
        exit 1
    fi
done

build=$PWD/build/web
# Emscripten's optimiser needs the acorn module, which Debian keeps where
# Node does not look by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

emcmake cmake -S . -B "$build/cmake" -DCMAKE_BUILD_TYPE=Release -DMICHELSON_MAP_BUILD_PATHS=ON \
    -DMICHELSON_WERROR="${MICHELSON_WERROR:-OFF}" >/dev/null
# Only this version's page: an earlier version's stays out of page/.
rm -rf "$build/cmake/web/page"
cmake --build "$build/cmake" -j "$(nproc)"
rm -rf "$build/page"
mkdir -p "$build/page"
cp "$build/cmake/web/page/"*.html "$build/page/"
rm -rf "$build/site"
cp -r "$build/cmake/web/site" "$build/site"
# The module alone, for the checks and the benchmark under Node.
mkdir -p "$build/module"
rm -f "$build/module/michelson_web.js"
cp "$build/cmake/web/michelson_web.wasm" "$build/module/"
ls -l "$build/page" "$build/site"
