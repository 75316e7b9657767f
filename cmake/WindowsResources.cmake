# The Windows program's resources: the application icon, made from the icon
# artwork's PNG sizes (icotool, from the package icoutils), and the version
# information that Explorer shows.
enable_language(RC)
find_program(ICOTOOL_EXECUTABLE icotool)
if(NOT ICOTOOL_EXECUTABLE)
  message(FATAL_ERROR "icotool not found: install the package icoutils")
endif()

function(michelson_windows_resources target)
  set(icons ${PROJECT_SOURCE_DIR}/packaging/icons)
  set(icon ${CMAKE_CURRENT_BINARY_DIR}/michelson.ico)
  # The largest size stays a PNG inside the icon, as Windows reads it.
  set(bitmaps)
  foreach(size 16 24 32 48 64 128)
    list(APPEND bitmaps ${icons}/michelson-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${icon}
    COMMAND ${ICOTOOL_EXECUTABLE} --create --output=${icon} ${bitmaps}
            --raw=${icons}/michelson-256.png
    DEPENDS ${bitmaps} ${icons}/michelson-256.png VERBATIM)

  set(MICHELSON_ICON_FILE ${icon})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/michelson.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/michelson.rc @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/michelson.rc PROPERTIES
                              OBJECT_DEPENDS ${icon})
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/michelson.rc)
endfunction()
