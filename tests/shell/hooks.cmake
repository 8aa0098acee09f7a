# The folder hooks of ExVantrel on real folders inside the object model, with VANTREL.DLL loaded by
# name (the model tests' fixture), and the walk over group save data on its own.
vantrel_add_test(hooks_tests
  SOURCES ${CMAKE_SOURCE_DIR}/tests/model/folder_fixture.cpp hooks_fixture.cpp persistence_test.cpp
          setup_test.cpp content_test.cpp standard_groups_test.cpp lifecycle_test.cpp
  LIBS vantrel_foundation)
add_dependencies(hooks_tests VANTREL)
if(VANTREL_SANITIZE)
  # ExVantrel's type information lives in VANTREL.DLL, which the tests load but do not link.
  target_compile_options(hooks_tests PRIVATE -fno-sanitize=vptr)
endif()

# The fuzz entry replayed over a small corpus of damaged inputs; with clang the real fuzzer too:
#   CXX=clang++ cmake -S . -B build-fuzz -G Ninja && ninja -C build-fuzz restore_fuzzer
#   build-fuzz/bin/restore_fuzzer tests/hooks/fuzz/corpus -max_total_time=60
vantrel_add_test(save_format_tests
  SOURCES save_format_test.cpp fuzz/restore_fuzz.cpp ${CMAKE_SOURCE_DIR}/shell/group_save_format.cpp)
target_compile_definitions(save_format_tests PRIVATE HOOKS_CORPUS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus")

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_executable(restore_fuzzer fuzz/restore_fuzz.cpp ${CMAKE_SOURCE_DIR}/shell/group_save_format.cpp)
  target_include_directories(restore_fuzzer PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(restore_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(restore_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
