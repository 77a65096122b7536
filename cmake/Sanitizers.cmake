# Sanitizer and fuzzer builds. Each lives in a build folder of its own.
#
#   cmake -S . -B build/sanitize -DTAVREL_SANITIZE=ON          (scripts/test.sh --sanitize)
#   cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DTAVREL_BUILD_FUZZERS=ON   (scripts/fuzz.sh)
#
# A folder declares its fuzz targets next to its tests:
#   tavrel_fuzzer(frame SOURCES fuzz/frame_fuzzer.cpp)
# (a no-op unless TAVREL_BUILD_FUZZERS is on), linked with the folder's own library.

option(TAVREL_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TAVREL_BUILD_FUZZERS "Build the libFuzzer targets (clang only; implies TAVREL_SANITIZE)" OFF)

if(TAVREL_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAVREL_BUILD_FUZZERS needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  set(TAVREL_SANITIZE ON)
  # The fuzz targets link the test support's temporary root; test targets are only configured.
  set(TAVREL_BUILD_TESTS ON)
endif()

if(TAVREL_SANITIZE)
  # Undefined behaviour stops the test that hit it instead of scrolling past as a warning.
  set(tavrel_sanitizer_flags
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${tavrel_sanitizer_flags})
  add_link_options(${tavrel_sanitizer_flags})
  if(TAVREL_BUILD_FUZZERS)
    # Coverage feedback for libFuzzer in every library; only the fuzz targets link its main().
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

if(TAVREL_BUILD_FUZZERS)
  add_custom_target(tavrel_fuzzers)
endif()

# Builds <name>_fuzzer into <build>/fuzzers/, where scripts/fuzz.sh finds it; its seed corpus is
# fuzz/<name>_corpus/ beside the source.
function(tavrel_fuzzer name)
  if(NOT TAVREL_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(target tavrel_${name}_fuzzer)
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}_fuzzer
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  target_compile_options(${target} PRIVATE ${TAVREL_WARNINGS})
  target_link_libraries(${target} PRIVATE tavrel_${folder} ${ARG_LINKS} tavrel_fuzz_support)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(tavrel_fuzzers ${target})
endfunction()
