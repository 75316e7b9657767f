#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from michelson.svg
# (rsvg-convert, from the package librsvg2-bin). Run after editing the SVG and
# commit the results.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256 192 512; do
    rsvg-convert --width "$size" --height "$size" michelson.svg --output "michelson-$size.png"
done
# For the web app: full-bleed on the artwork's dark ground, the artwork in
# the middle 80 %, which a maskable icon's shape never cuts (Android, ChromeOS)
# and which an iPad's Home Screen rounds itself.
padded() {
    local size=$1 inner=$(($1 * 4 / 5)) margin=$(($1 / 10))
    rsvg-convert --width "$inner" --height "$inner" --page-width "$size" --page-height "$size" \
        --left "$margin" --top "$margin" --background-color '#0d0e12' michelson.svg --output "$2"
}
padded 512 michelson-maskable-512.png
padded 180 michelson-apple-touch-180.png
python3 png_to_header.py michelson-48.png ../../app/window_icon_pixels.h
