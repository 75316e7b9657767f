# Compile and link options shared by every target of the project, for GCC
# and Clang on Linux, and for MinGW-w64 on Windows.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)
# Position-independent executables for address-space layout randomisation;
# WebAssembly has no such layout, and its build takes no -fPIE or -pie.
if(NOT EMSCRIPTEN)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

add_library(michelson_flags INTERFACE)
target_compile_options(michelson_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow
  $<$<BOOL:${MICHELSON_WERROR}>:-Werror>
  # The image must not depend on the target: fused multiply-adds would round
  # differently and change pixels.
  -ffp-contract=off)

# 32-bit x86 compilers do double arithmetic on the x87 unit by default,
# which carries intermediates in 80 bits (FLT_EVAL_METHOD 2) and rounds
# some pixels differently from a build that rounds every operation to a
# double. SSE2 rounds as every other target does; every x86-64 processor has
# it, and Debian's i386 port is meant to run on those. The Debian package
# says so with its dependency on sse2-support.
check_cxx_source_compiles([[
  #if !defined(__i386__) || defined(__SSE2_MATH__)
  #error "double arithmetic is not on the x87 unit"
  #endif
  int main() { return 0; }]] MICHELSON_X87_MATHS)
if(MICHELSON_X87_MATHS)
  target_compile_options(michelson_flags INTERFACE -msse2 -mfpmath=sse)
endif()

if(MICHELSON_MAP_BUILD_PATHS)
  target_compile_options(michelson_flags INTERFACE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
  # No run path into the build tree either: the toolkit's package names its
  # library folder, which would go into the program's RUNPATH at link time.
  # Installing blanks that out but keeps its length, so the installed program
  # would still differ with the length of the toolkit's path.
  set(CMAKE_SKIP_BUILD_RPATH ON)
endif()

# The flags the user or the distribution already chose for this build type.
# Hardening is added only where they chose nothing of the kind, so it never
# lowers what they asked for.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _michelson_build_type)
set(_michelson_given_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_michelson_build_type}}")

# Adds a compile option unless the given flags already choose one of its
# family (the regular expression), and when the compiler takes it.
function(michelson_harden option family)
  if(_michelson_given_flags MATCHES "${family}")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "MICHELSON_HAS${option}" supported)
  check_cxx_compiler_flag("${option}" ${supported})
  if(${supported})
    target_compile_options(michelson_flags INTERFACE ${option})
    target_link_options(michelson_flags INTERFACE ${option})
  endif()
endfunction()

# The level of _FORTIFY_SOURCE to build with: 3 where the compiler and the C
# library support it (GCC 12 and glibc 2.34 on), otherwise 2. Sets
# MICHELSON_FORTIFY_LEVEL, and adds the definition to the optimised builds
# unless the given flags or the compiler's defaults already ask for as much.
function(michelson_fortify)
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
  check_cxx_source_compiles([[
    #include <cstdio>
    #if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
    #error "no level 3"
    #endif
    int main() { return 0; }]] MICHELSON_FORTIFY_3_SUPPORTED)
  set(level 2)
  if(MICHELSON_FORTIFY_3_SUPPORTED)
    set(level 3)
  endif()
  set(MICHELSON_FORTIFY_LEVEL ${level} PARENT_SCOPE)
  if(_michelson_given_flags MATCHES "_FORTIFY_SOURCE")
    return()
  endif()
  # Whether the compiler defines as high a level by itself (as Ubuntu's
  # does), with the given flags; cached per set of flags.
  set(CMAKE_REQUIRED_FLAGS "-O2 ${_michelson_given_flags}")
  string(MD5 flags_hash "${CMAKE_REQUIRED_FLAGS}")
  set(by_default MICHELSON_FORTIFY_${level}_BY_DEFAULT_${flags_hash})
  check_cxx_source_compiles("
    #if !defined(_FORTIFY_SOURCE) || _FORTIFY_SOURCE < ${level}
    #error \"lower\"
    #endif
    int main() { return 0; }" ${by_default})
  if(NOT ${by_default})
    # Fortified calls need optimisation: only the optimised configurations
    # get it, so that a build type without -O does not warn (or fail, with
    # warnings as errors). Quoted, the list is two options.
    target_compile_options(michelson_flags INTERFACE
      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${level}>")
  endif()
endfunction()

if(MICHELSON_SANITIZE)
  target_compile_options(michelson_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(michelson_flags INTERFACE -fsanitize=address,undefined)
elseif(EMSCRIPTEN)
  # WebAssembly: memory is bounds-checked by the engine and the code cannot
  # be written to, so the native hardening flags have no meaning there.
elseif(WIN32)
  # A Windows program: the stack protector (its runtime, libssp, is linked
  # with the program), and address-space layout randomisation with high
  # entropy and data execution prevention, which the PE header asks for.
  michelson_harden(-fstack-protector-strong "-f(no-)?stack-protector")
  target_link_options(michelson_flags INTERFACE
    -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
else()
  # Hardened as Debian builds its packages, with the full set: stack
  # protector, stack clash protection, control-flow protection (x86),
  # fortified libc calls, position-independent executable, full RELRO with
  # immediate binding.
  michelson_harden(-fstack-protector-strong "-f(no-)?stack-protector")
  michelson_harden(-fstack-clash-protection "-f(no-)?stack-clash-protection")
  michelson_harden(-fcf-protection "-f(no-)?cf-protection")
  michelson_fortify()
  target_link_options(michelson_flags INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()

# Adds the sanitizer runtimes' default options to an executable.
function(michelson_executable_defaults target)
  if(MICHELSON_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
  endif()
endfunction()
