# The toolkit as the target Fltk::fltk.
#
# Windows: FLTK 1.4, DPI-aware, static, through the CMake package that its
# own build installs (scripts/windows.sh makes it; FLTK_DIR names it).
if(WIN32)
  find_package(FLTK 1.4 CONFIG REQUIRED)
  add_library(Fltk::fltk ALIAS fltk::fltk)
  return()
endif()

# Linux: Debian's FLTK 1.3 shared library. Debian's own FLTK CMake package
# names its libraries by an unset multiarch variable, so look them up here.
find_path(FLTK_INCLUDE_DIR FL/Fl.H)
find_library(FLTK_LIBRARY NAMES fltk)
if(NOT FLTK_INCLUDE_DIR OR NOT FLTK_LIBRARY)
  message(FATAL_ERROR "FLTK 1.3 development files not found: install the package libfltk1.3-dev, "
                      "or set FLTK_INCLUDE_DIR and FLTK_LIBRARY")
endif()

file(STRINGS "${FLTK_INCLUDE_DIR}/FL/Enumerations.H" _fltk_version_lines
     REGEX "^#define FL_(MAJOR|MINOR)_VERSION")
string(REGEX REPLACE ".*FL_MAJOR_VERSION[ \t]+([0-9]+).*" "\\1" _fltk_major "${_fltk_version_lines}")
string(REGEX REPLACE ".*FL_MINOR_VERSION[ \t]+([0-9]+).*" "\\1" _fltk_minor "${_fltk_version_lines}")
if(NOT _fltk_major EQUAL 1 OR NOT _fltk_minor EQUAL 3)
  message(FATAL_ERROR "FLTK 1.3 is required, found ${_fltk_major}.${_fltk_minor}: install libfltk1.3-dev")
endif()

add_library(Fltk::fltk UNKNOWN IMPORTED)
set_target_properties(Fltk::fltk PROPERTIES
  IMPORTED_LOCATION "${FLTK_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${FLTK_INCLUDE_DIR}")

