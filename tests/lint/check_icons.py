#!/usr/bin/env python3
"""Checks the generated icon files against their source artwork.

The PNG sizes of the application icon must show exactly what rsvg-convert
(package librsvg2-bin) renders from packaging/icons/michelson.svg, and the
window icon compiled into the program (app/window_icon_pixels.h) must be
exactly the 48-pixel PNG. packaging/icons/render.sh regenerates them all.
Renderers of other versions may shade edge pixels differently: the files were
made with rsvg-convert 2.54 (Debian 12), which must render them exactly;
2.60 (Debian 13) renders five edge pixels of the 16-pixel size one level
apart in a channel, so with it each channel may differ by one level. With any
other version the comparison with a fresh rendering is skipped (exit 77).

usage: check_icons.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

# The largest difference of a channel allowed for each renderer version that
# has been checked against the files.
RENDERER_TOLERANCE = {"2.54": 0, "2.60": 1}


def skip(reason, failed):
    """Skips the comparison with a fresh rendering (exit 77), or fails with
    MICHELSON_LINT_STRICT=1, so that a new renderer cannot silence it."""
    if os.environ.get("MICHELSON_LINT_STRICT") == "1":
        print(f"FAIL (MICHELSON_LINT_STRICT=1): {reason}")
        sys.exit(1)
    print(f"skipped: {reason}")
    sys.exit(1 if failed else 77)
SIZES = (16, 24, 32, 48, 64, 128, 256, 192, 512)


def renderings():
    """Each icon file with the arguments that render it: the sizes, and the
    web app's icons, full-bleed on the artwork's dark ground with the
    artwork in the middle 80 % (render.sh)."""
    for size in SIZES:
        yield f"michelson-{size}.png", ["--width", str(size), "--height", str(size)]
    for size, name in ((512, "michelson-maskable-512.png"), (180, "michelson-apple-touch-180.png")):
        inner, margin = size * 4 // 5, size // 10
        yield name, ["--width", str(inner), "--height", str(inner), "--page-width", str(size),
                     "--page-height", str(size), "--left", str(margin), "--top", str(margin),
                     "--background-color", "#0d0e12"]


def main():
    source = sys.argv[1]
    icons = os.path.join(source, "packaging", "icons")
    sys.path.insert(0, icons)
    import png_to_header  # pylint: disable=import-outside-toplevel

    failed = False
    with tempfile.TemporaryDirectory() as scratch:
        header = os.path.join(scratch, "window_icon_pixels.h")
        png_to_header.write_header(os.path.join(icons, "michelson-48.png"), header)
        with open(header, encoding="utf-8") as fresh, \
                open(os.path.join(source, "app", "window_icon_pixels.h"), encoding="utf-8") as kept:
            if fresh.read() != kept.read():
                print("FAIL: app/window_icon_pixels.h is not the 48-pixel icon: run "
                      "packaging/icons/render.sh")
                failed = True

        try:
            version_text = subprocess.run(["rsvg-convert", "--version"], check=True,
                                          capture_output=True, text=True).stdout
        except (OSError, subprocess.CalledProcessError):
            skip("rsvg-convert (package librsvg2-bin) is not installed", failed)
        version = re.search(r"\d+\.\d+(\.\d+)?", version_text).group(0)
        tolerance = RENDERER_TOLERANCE.get(".".join(version.split(".")[:2]))
        if tolerance is None:
            skip(f"rsvg-convert {version} found; the icons have been checked with versions "
                 f"{', '.join(RENDERER_TOLERANCE)}", failed)

        count = 0
        for name, arguments in renderings():
            count += 1
            rendered = os.path.join(scratch, name)
            subprocess.run(["rsvg-convert", *arguments, os.path.join(icons, "michelson.svg"),
                            "--output", rendered], check=True)
            kept = os.path.join(icons, name)
            fresh_size = png_to_header.read_rgba(rendered)
            kept_size = png_to_header.read_rgba(kept)
            if fresh_size[:2] != kept_size[:2] or any(
                    abs(a - b) > tolerance for a, b in zip(fresh_size[2], kept_size[2])):
                print(f"FAIL: {kept} differs from the artwork: run packaging/icons/render.sh")
                failed = True
    if failed:
        sys.exit(1)
    print(f"icons: {count} renderings and the window icon match michelson.svg")


if __name__ == "__main__":
    main()
