#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from michelson.svg
# (rsvg-convert, from the package librsvg2-bin). Run after editing the SVG and
# commit the results.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" michelson.svg --output "michelson-$size.png"
done
python3 png_to_header.py michelson-48.png ../../app/window_icon_pixels.h
