# The toolkit as the target Fltk::fltk, its minor version (3 or 4) as
# MICHELSON_FLTK_MINOR, and whether it tells a Wayland window's buffer scale
# as MICHELSON_FLTK_WAYLAND_BUFFER_SCALE.
#
# With FLTK_DIR: FLTK 1.4 through the CMake package that its own build
# installs. The scripts build 1.4.5 from third_party/ that way, statically:
# for Windows (DPI-aware) and for Linux (Wayland and X11, scaled).
# Whether the FLTK whose headers lie in `include_dirs` tells a window's
# Wayland buffer scale (fl_wl_buffer_scale, in FL/wayland.H of a build with
# the Wayland backend), as MICHELSON_FLTK_WAYLAND_BUFFER_SCALE.
function(_fltk_wayland_buffer_scale include_dirs)
  set(found OFF)
  foreach(dir IN LISTS include_dirs)
    if(EXISTS "${dir}/FL/wayland.H")
      file(STRINGS "${dir}/FL/wayland.H" declared REGEX "fl_wl_buffer_scale[ \t]*\\(")
      if(declared)
        set(found ON)
      endif()
    endif()
  endforeach()
  set(MICHELSON_FLTK_WAYLAND_BUFFER_SCALE ${found} PARENT_SCOPE)
endfunction()

if(FLTK_DIR OR WIN32)
  # A preset names the scripts' build; say how to make it where it is not.
  if(FLTK_DIR AND NOT EXISTS "${FLTK_DIR}/FLTKConfig.cmake")
    if(WIN32)
      set(_fltk_script "scripts/build-windows.sh")
    else()
      set(_fltk_script "scripts/run.sh or scripts/test.sh")
    endif()
    message(FATAL_ERROR "No FLTK 1.4 is installed in ${FLTK_DIR}: ${_fltk_script} builds "
                        "the FLTK of third_party/ there first (once, a few minutes). Or take the preset "
                        "\"plain\", which builds on the system's FLTK.")
  endif()
  find_package(FLTK 1.4 CONFIG REQUIRED)
  add_library(Fltk::fltk ALIAS fltk::fltk)
  set(MICHELSON_FLTK_MINOR 4)
  # Where the toolkit is installed leaves no trace in the binaries either:
  # its headers' paths are recorded as fltk/include.
  if(MICHELSON_MAP_BUILD_PATHS)
    foreach(dir IN LISTS FLTK_INCLUDE_DIRS)
      get_filename_component(_fltk_prefix "${dir}" DIRECTORY)
      target_compile_options(michelson_flags INTERFACE "-ffile-prefix-map=${_fltk_prefix}=fltk")
    endforeach()
  endif()
  _fltk_wayland_buffer_scale("${FLTK_INCLUDE_DIRS}")
  return()
endif()

# Otherwise the system's FLTK, 1.4 or 1.3, found by its header and library.
# Distributions' own FLTK CMake packages cannot be trusted: Debian 12's names
# its libraries by an unset multiarch variable, and Debian 13's declares
# fltk::fluid and fltk::options twice and names a fluid-shared that is not
# installed.

# The minor version of the FLTK 1 whose headers lie in `include_dir`, or "".
function(_fltk_minor_version include_dir out)
  set(minor "")
  if(EXISTS "${include_dir}/FL/Enumerations.H")
    file(STRINGS "${include_dir}/FL/Enumerations.H" lines
         REGEX "^#define FL_(MAJOR|MINOR)_VERSION[ \t]")
    if(lines MATCHES "FL_MAJOR_VERSION[ \t]+1[^0-9].*FL_MINOR_VERSION[ \t]+([0-9]+)")
      set(minor ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out} "${minor}" PARENT_SCOPE)
endfunction()

if(NOT FLTK_INCLUDE_DIR)
  # Where a 1.3 and a 1.4 are both installed (a distribution's and one in
  # /usr/local, say), 1.4 is taken, then the first in the search order.
  set(_fltk_found "")
  foreach(minor 4 3)
    foreach(prefix IN LISTS CMAKE_PREFIX_PATH CMAKE_SYSTEM_PREFIX_PATH)
      _fltk_minor_version("${prefix}/include" found)
      if(NOT _fltk_found AND found STREQUAL minor)
        set(_fltk_found "${prefix}/include")
      endif()
    endforeach()
  endforeach()
  if(_fltk_found)
    set(FLTK_INCLUDE_DIR "${_fltk_found}" CACHE PATH "FLTK's headers (FL/ lies in it)")
  endif()
endif()
if(FLTK_INCLUDE_DIR)
  _fltk_minor_version("${FLTK_INCLUDE_DIR}" _fltk_minor)
  # The library of the same installation as the headers, and only there: a
  # library found for other headers (FLTK_INCLUDE_DIR changed since) is
  # looked for again; one that was given by hand is kept.
  get_filename_component(_fltk_prefix "${FLTK_INCLUDE_DIR}" DIRECTORY)
  if(FLTK_LIBRARY AND FLTK_LIBRARY STREQUAL _MICHELSON_FLTK_LIBRARY_FOUND
     AND NOT _MICHELSON_FLTK_LIBRARY_PREFIX STREQUAL _fltk_prefix)
    unset(FLTK_LIBRARY CACHE)
  endif()
  find_library(FLTK_LIBRARY NAMES fltk
               PATHS "${_fltk_prefix}/lib/${CMAKE_LIBRARY_ARCHITECTURE}" "${_fltk_prefix}/lib"
                     "${_fltk_prefix}/lib64"
               NO_DEFAULT_PATH)
  set(_MICHELSON_FLTK_LIBRARY_FOUND "${FLTK_LIBRARY}" CACHE INTERNAL "")
  set(_MICHELSON_FLTK_LIBRARY_PREFIX "${_fltk_prefix}" CACHE INTERNAL "")
endif()
if(NOT FLTK_INCLUDE_DIR OR NOT FLTK_LIBRARY)
  message(FATAL_ERROR "FLTK's development files were not found: install the package "
                      "libfltk1.4-dev (or libfltk1.3-dev), or set FLTK_INCLUDE_DIR and "
                      "FLTK_LIBRARY, or FLTK_DIR for an FLTK 1.4 build's CMake package")
endif()
if(NOT _fltk_minor STREQUAL "3" AND NOT _fltk_minor STREQUAL "4")
  message(FATAL_ERROR "FLTK 1.3 or 1.4 is required; ${FLTK_INCLUDE_DIR} holds another version")
endif()
message(STATUS "FLTK 1.${_fltk_minor}: ${FLTK_INCLUDE_DIR}, ${FLTK_LIBRARY}")
set(MICHELSON_FLTK_MINOR ${_fltk_minor})
_fltk_wayland_buffer_scale("${FLTK_INCLUDE_DIR}")

set(_fltk_includes "${FLTK_INCLUDE_DIR}")
# A 1.4 built with Cairo includes <cairo.h> from FL/Fl.H.
if(EXISTS "${FLTK_INCLUDE_DIR}/FL/fl_config.h")
  file(STRINGS "${FLTK_INCLUDE_DIR}/FL/fl_config.h" _fltk_cairo
       REGEX "^#define FLTK_HAVE_CAIRO[ \t]+1")
  if(_fltk_cairo)
    find_path(CAIRO_INCLUDE_DIR cairo.h PATH_SUFFIXES cairo)
    if(NOT CAIRO_INCLUDE_DIR)
      message(FATAL_ERROR "This FLTK's headers need Cairo's: install the package libcairo2-dev")
    endif()
    list(APPEND _fltk_includes "${CAIRO_INCLUDE_DIR}")
  endif()
endif()

# A static library (FLTK 1.4 built from source installs one by default)
# brings none of the libraries it draws with: its installation's
# fltk-config names them, as it was built.
set(_fltk_link "")
if(FLTK_LIBRARY MATCHES "\\.a$")
  find_program(_fltk_config fltk-config PATHS "${_fltk_prefix}/bin" NO_DEFAULT_PATH NO_CACHE)
  if(NOT _fltk_config)
    message(FATAL_ERROR "${FLTK_LIBRARY} is a static library, and its installation has no "
                        "fltk-config to say what it must be linked with: give the shared "
                        "library as FLTK_LIBRARY, or FLTK_DIR for an FLTK 1.4 CMake package")
  endif()
  execute_process(COMMAND sh "${_fltk_config}" --ldstaticflags
                  OUTPUT_VARIABLE _fltk_flags OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _fltk_result)
  if(NOT _fltk_result EQUAL 0)
    message(FATAL_ERROR "${_fltk_config} --ldstaticflags failed")
  endif()
  separate_arguments(_fltk_flags UNIX_COMMAND "${_fltk_flags}")
  foreach(flag IN LISTS _fltk_flags)
    # The library itself is the imported location.
    if(NOT flag STREQUAL FLTK_LIBRARY AND NOT flag STREQUAL "-lfltk")
      list(APPEND _fltk_link "${flag}")
    endif()
  endforeach()
  message(STATUS "FLTK is static; linked with: ${_fltk_link}")
endif()

add_library(Fltk::fltk UNKNOWN IMPORTED)
set_target_properties(Fltk::fltk PROPERTIES
  IMPORTED_LOCATION "${FLTK_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${_fltk_includes}"
  INTERFACE_LINK_LIBRARIES "${_fltk_link}")
