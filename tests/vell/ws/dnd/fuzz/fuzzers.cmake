# Drag and drop: what another program's drag offers, and the strings of drag items
# (tests/fuzz/fuzz.cmake).
set(dir ${CMAKE_SOURCE_DIR}/tests/vell/ws/dnd/fuzz)
find_package(Qt6 REQUIRED COMPONENTS Core)

# Type lists and rendering strings (the group drag's "EXT_GROUP", "<EXM_GROUP,EXF_GROUP>").
vantrel_add_fuzzer(drag_strings_fuzzer
  SOURCES ${dir}/drag_strings_fuzz.cpp ${CMAKE_SOURCE_DIR}/vell/ws/dnd/rendering.cpp
  CORPUS ${dir}/corpus/drag_strings)

# A dropped text/uri-list and our private type as another program offers them.
vantrel_add_fuzzer(uri_list_fuzzer
  SOURCES ${dir}/uri_list_fuzz.cpp ${CMAKE_SOURCE_DIR}/vell/ws/dnd/mime_read.cpp
  LIBS Qt6::Core
  TESTS ${dir}/dropped_files_test.cpp
  CORPUS ${dir}/corpus/uri_list)
