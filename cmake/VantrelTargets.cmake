# vantrel_add_test(NAME SOURCES... [LIBS ...]): a GoogleTest program under CTest. Every test case runs
# in its own process with its own temporary VELL_HOME and Qt's offscreen platform (tests/support).
include(GoogleTest)
function(vantrel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE vantrel_test_support ${T_LIBS})
  # The environment (VELL_HOME, VELL_LIBPATH, QT_QPA_PLATFORM) is set by the test main itself.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# vantrel_add_benchmark(NAME SOURCES... [LIBS ...]): a Google Benchmark program; never part of ctest.
function(vantrel_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main ${B_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# vantrel_add_areas(): adds every folder below the current one that has a CMakeLists.txt (tests/ and
# bench/ mirror the source tree, so a new area needs no line here; folders nest, e.g. tests/vell/ws).
function(vantrel_add_areas)
  file(GLOB areas LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(area ${areas})
    get_filename_component(name ${area} NAME)
    if(IS_DIRECTORY ${area} AND NOT name STREQUAL "support" AND EXISTS ${area}/CMakeLists.txt)
      add_subdirectory(${name})
    endif()
  endforeach()
endfunction()
