# vantrel_add_test(NAME SOURCES... [LIBS ...]): a GoogleTest program under CTest, which runs every
# case in a process of its own; each case has its own temporary VELL_HOME and Qt's offscreen
# platform (tests/support), so the program passes run whole too.
include(GoogleTest)
function(vantrel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE vantrel_test_support ${T_LIBS})
  # The environment (VELL_HOME, VELL_LIBPATH, QT_QPA_PLATFORM) is set by the test main itself.
  # Each case carries its program's name as a label: ctest -L hooks_tests runs one program's cases.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS ${name})
endfunction()

# vantrel_add_benchmark(NAME SOURCES... [LIBS ...]): a Google Benchmark program with the shared
# start-up and floor reporting of bench/support; run by bench/run, never part of ctest.
function(vantrel_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE vantrel_bench_support benchmark::benchmark_main ${B_LIBS})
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

# vantrel_module_types(TARGET): the target uses classes whose type information lives only in a module
# it loads (VANTREL.DLL), so UndefinedBehaviorSanitizer's dynamic-type check, which needs that type
# information at link time, stays off for it.
function(vantrel_module_types target)
  if(VANTREL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
  endif()
endfunction()

# vantrel_add_test_class_library(TARGET NAME SOURCES...): a class library for the tests, built by
# the class-library convention and named the way the host names modules (NAME.DLL beside the
# other libraries, found on VELL_LIBPATH).
function(vantrel_add_test_class_library target name)
  add_library(${target} MODULE ${ARGN})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE vell)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} PREFIX "" SUFFIX ".DLL")
endfunction()
