# Fuzz targets for the readers of outside input. Each tests/**/fuzz/fuzzers.cmake names its targets
# with vantrel_add_fuzzer; the same entry is built two ways:
#   - VANTREL_FUZZ=ON (clang only, build-fuzz, scripts/fuzz): a libFuzzer program NAME with the
#     address and undefined-behaviour sanitizers, compiled from the listed sources alone;
#   - otherwise: a test program NAME_corpus_tests that replays the committed corpus through the entry,
#     so every corpus file (seeds and the inputs of fixed crashes) stays a regression test.
# A fuzzers.cmake is included, not added as a folder, so the areas' own folder walk never sees it.

# vantrel_add_fuzzer(NAME SOURCES... [LIBS ...] [TESTS ...] CORPUS DIR): TESTS are GoogleTest sources
# of the reader's named cases, added to the replay program only.
function(vantrel_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS;TESTS" ${ARGN})
  if(NOT F_CORPUS OR NOT IS_DIRECTORY ${F_CORPUS})
    message(FATAL_ERROR "vantrel_add_fuzzer(${name}): CORPUS names no folder")
  endif()
  if(VANTREL_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    # Undefined behaviour stops the run like a crash, with the input that caused it.
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
                                           -fno-omit-frame-pointer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_property(GLOBAL APPEND PROPERTY VANTREL_FUZZERS "${name} ${F_CORPUS}")
  else()
    # Every test links libvell (through the test support), which already has the vell/ sources: a
    # second copy in the program is two definitions of one thing (the address sanitizer stops at
    # the duplicated globals), so the replay takes them from the library.
    list(FILTER F_SOURCES EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/vell/")
    vantrel_add_test(${name}_corpus_tests SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_test.cpp ${F_SOURCES} ${F_TESTS}
                     LIBS ${F_LIBS})
    target_include_directories(${name}_corpus_tests PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${name}_corpus_tests PRIVATE FUZZ_CORPUS_DIR="${F_CORPUS}")
  endif()
endfunction()

# Includes every tests/**/fuzz/fuzzers.cmake; with VANTREL_FUZZ, writes the list scripts/fuzz runs
# (one line per fuzzer: its name and its corpus folder).
function(vantrel_add_fuzzers)
  file(GLOB_RECURSE lists ${CMAKE_SOURCE_DIR}/tests/fuzzers.cmake)
  list(FILTER lists INCLUDE REGEX "/fuzz/fuzzers\\.cmake$")
  list(SORT lists)
  foreach(list ${lists})
    include(${list})
  endforeach()
  if(VANTREL_FUZZ)
    get_property(fuzzers GLOBAL PROPERTY VANTREL_FUZZERS)
    list(JOIN fuzzers "\n" text)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "${text}\n")
  endif()
endfunction()
