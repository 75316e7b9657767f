#!/usr/bin/env bash
# Installs the web tests' npm packages, exactly as tests/web/package-lock.json
# pins them, into the folder given (its node_modules). Again only when the
# lockfile has changed since the last installation that succeeded. The
# browsers come from Debian's packages.
set -euo pipefail
cd "$(dirname "$0")/../.."
target=$1
# npm comes with the nodejs package that some archives serve; Debian's own
# nodejs leaves it to a package of its own.
if ! command -v npm >/dev/null 2>&1; then
    . scripts/lib/package-installer.sh
    require_packages npm
fi
if ! command -v npm >/dev/null 2>&1; then
    echo "error: npm not found: install the Debian package npm (or a nodejs that brings it)" >&2
    exit 1
fi
mkdir -p "$target"
# The lockfile of the last installation that succeeded.
installed=$target/installed-package-lock.json
if cmp -s tests/web/package-lock.json "$installed" && [ -d "$target/node_modules" ]; then
    exit 0
fi
rm -f "$installed"
cp tests/web/package.json tests/web/package-lock.json tests/web/.npmrc "$target/"
# puppeteer-core downloads no browser; nothing runs at installation.
(cd "$target" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
cp tests/web/package-lock.json "$installed"
