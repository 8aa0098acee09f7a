# The Group View's readers of outside input (tests/fuzz/fuzz.cmake).
set(dir ${CMAKE_SOURCE_DIR}/tests/view/fuzz)

# The split position and the frame position as read back from the user profile.
vantrel_add_fuzzer(profile_fuzzer
  SOURCES ${dir}/profile_fuzz.cpp ${CMAKE_SOURCE_DIR}/view/split_position.cpp ${CMAKE_SOURCE_DIR}/vell/ws/stored_pos.cpp
  TESTS ${dir}/stored_profile_test.cpp
  CORPUS ${dir}/corpus/profile)
