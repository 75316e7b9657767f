#!/usr/bin/env bash
# Builds the web page and times its cold start in Chromium, its CPU slowed
# four times, beside a bare page that only fills and draws a canvas: the
# single page, and the web app's index.html served, on a first visit and on
# a repeat visit under its service worker. An optional argument sets the
# number of rounds (9); further arguments name other pages to time in the
# same rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/package-installer.sh
require_packages "${WEB_PACKAGES[@]}" "${BROWSER_PACKAGES[@]}"

scripts/build-web.sh >/dev/null
tests/web/install_dependencies.sh build/web/test-dependencies >/dev/null
page=$(ls build/web/page/*.html)
MICHELSON_WEB_SITE=build/web/site exec node bench/page_start_benchmark.mjs "$page" \
    build/web/test-dependencies "$@"
