# Compile and link options shared by every target of the project.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_library(michelson_flags INTERFACE)
target_compile_options(michelson_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow
  $<$<BOOL:${MICHELSON_WERROR}>:-Werror>
  # The image must not depend on the target: fused multiply-adds would round
  # differently and change pixels.
  -ffp-contract=off)

if(MICHELSON_SANITIZE)
  target_compile_options(michelson_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(michelson_flags INTERFACE -fsanitize=address,undefined)
else()
  # Hardened as Debian builds its packages: stack protector, fortified libc
  # calls (they need optimisation), full RELRO with immediate binding, PIE.
  target_compile_options(michelson_flags INTERFACE
    -fstack-protector-strong
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  target_link_options(michelson_flags INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()

# Adds the sanitizer runtimes' default options to an executable.
function(michelson_executable_defaults target)
  if(MICHELSON_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
  endif()
endfunction()
