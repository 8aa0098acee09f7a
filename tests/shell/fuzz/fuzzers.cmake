# The class library's readers of outside input (tests/fuzz/fuzz.cmake).
set(dir ${CMAKE_SOURCE_DIR}/tests/shell/fuzz)

# The walk over group save data (a folder's attribute or saved state).
vantrel_add_fuzzer(restore_fuzzer SOURCES ${dir}/restore_fuzz.cpp ${CMAKE_SOURCE_DIR}/shell/group_save_format.cpp
  CORPUS ${dir}/corpus/restore)

# Setup strings: the host's scanner and how vellSetup reads its keywords' values.
vantrel_add_fuzzer(setup_fuzzer
  SOURCES ${dir}/setup_fuzz.cpp ${CMAKE_SOURCE_DIR}/vell/objects/setup.cpp ${CMAKE_SOURCE_DIR}/shell/setup_values.cpp
  TESTS ${dir}/setup_values_test.cpp
  CORPUS ${dir}/corpus/setup)

# The group content block: the class's answer into an asker's shared memory of any size, and the
# reader of such a block with vantrel-groups' printing of what it read.
vantrel_add_fuzzer(group_content_fuzzer
  SOURCES ${dir}/group_content_fuzz.cpp ${CMAKE_SOURCE_DIR}/shell/group_content_format.cpp
          ${CMAKE_SOURCE_DIR}/vell/sys/shm.cpp ${CMAKE_SOURCE_DIR}/tools/vantrel-groups/group_block.cpp
  LIBS rt
  CORPUS ${dir}/corpus/group_content)
