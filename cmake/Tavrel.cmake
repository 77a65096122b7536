# Helpers that keep each folder's CMakeLists.txt to a call or two.
#
#   tavrel_component(fundamentals
#     SOURCES product_id.cpp traced_error.cpp
#     LINKS   tavrel_error_handling fmt::fmt)
#   tavrel_tests(fundamentals
#     SOURCES tests/product_id_test.cpp
#     LINKS   Qt5::Core)
#
# A component is the static library tavrel_<name>; its includes are rooted at src/.
# Its tests are one executable tavrel_<name>_tests, run by ctest test by test.

set(TAVREL_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)

set(TAVREL_WARNINGS -Wall -Wextra)

function(tavrel_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  set(target tavrel_${name})
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${TAVREL_SOURCE_ROOT})
    target_compile_options(${target} PRIVATE ${TAVREL_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${TAVREL_SOURCE_ROOT})
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

function(tavrel_tests name)
  if(NOT TAVREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  set(target tavrel_${name}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${TAVREL_WARNINGS})
  target_link_libraries(${target} PRIVATE tavrel_${name} ${ARG_LINKS} tavrel_test_support)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${name}."
    PROPERTIES TIMEOUT 120)
endfunction()

# A timing program of a folder, one ctest entry with the label "bench" (scripts/test.sh leaves
# those out; run them with `ctest -L bench`).
function(tavrel_benchmark name)
  if(NOT TAVREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  set(target tavrel_${name}_benchmark)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${TAVREL_WARNINGS})
  target_link_libraries(${target} PRIVATE tavrel_${name} ${ARG_LINKS} tavrel_test_support)
  add_test(NAME ${name}.benchmark COMMAND ${target})
  set_tests_properties(${name}.benchmark PROPERTIES LABELS bench TIMEOUT 600)
endfunction()

# Every folder below `dir` that has a CMakeLists.txt.
function(tavrel_add_subfolders dir)
  file(GLOB children RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(folder ${child} DIRECTORY)
    add_subdirectory(${dir}/${folder})
  endforeach()
endfunction()
