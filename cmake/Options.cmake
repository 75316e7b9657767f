# Every option and setting of the build, with its default: what a user, a
# packager or a test command may set with -D. docs/building.md says what
# each does.

# What is built. A plain build needs nothing but the toolkit: the tests,
# benchmarks and tools, with what they need, are built only when asked for.
option(BUILD_TESTING
       "Build the tests (GoogleTest; the window tests also X11, XTest, libpng and Xvfb)" OFF)
option(MICHELSON_BUILD_BENCHMARKS "Build the benchmarks (Google Benchmark, X11, XTest, libpng)"
       OFF)
option(MICHELSON_BUILD_TOOLS "Build the screenshot tool (X11, XTest, libpng)" OFF)

# How it is built.
option(MICHELSON_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(MICHELSON_WERROR "Treat compiler warnings as errors" OFF)
option(MICHELSON_MAP_BUILD_PATHS
       "Record source and build paths as . and build in binaries, so that they do not depend on where the tree lies"
       OFF)
set(MICHELSON_ACCESSIBILITY AUTO CACHE STRING
    "The window offered to screen readers and voice control: AUTO (on Linux where ATK's bridge is installed), ON or OFF")
set_property(CACHE MICHELSON_ACCESSIBILITY PROPERTY STRINGS AUTO ON OFF)

# Where the project is published, for its packages.
set(MICHELSON_APP_ID "org.example.Michelson" CACHE STRING
    "Reverse-DNS id of the application: names the desktop entry, the metainfo, the icons and the Wayland window")
set(MICHELSON_HOMEPAGE "https://example.org/michelson" CACHE STRING "Project homepage")
set(MICHELSON_SCREENSHOT_URL "${MICHELSON_HOMEPAGE}/screenshot.png" CACHE STRING
    "Published copy of docs/screenshot.png, for software centres")
set(MICHELSON_CONTACT "${MICHELSON_PUBLISHER} <michelson@example.org>" CACHE STRING
    "Package maintainer")

# The Windows program, its installer and its zip: where a Windows build
# writes them, and where the Linux build's tests find them to run under
# Wine (none by default).
if(WIN32)
  set(windows_packages_default ${PROJECT_BINARY_DIR}/packages)
else()
  set(windows_packages_default "")
endif()
set(MICHELSON_WINDOWS_PACKAGES "${windows_packages_default}" CACHE PATH
    "The Windows build's packages folder (scripts/build-windows.sh): written there, tested from there under Wine")

# What else the tests take.
set(MICHELSON_WEB_BUILD "" CACHE PATH
    "The build/web folder of scripts/build-web.sh, to test the page and the web app")
set(MICHELSON_GTK_FLTK_PREFIX "" CACHE PATH
    "An FLTK 1.4 installed with the toolkit's default GTK decorations, for the plain build's tests")
# The program that the window tests run: this build's, or one installed
# (a distribution's autopkgtest names /usr/bin/michelson).
set(MICHELSON_PROGRAM_UNDER_TEST "" CACHE FILEPATH
    "A program for the window and accessibility tests to run instead of this build's")
