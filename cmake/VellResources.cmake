# vell_add_resources(TARGET DIR): compiles the readable resource sources in DIR (strings.txt,
# pointers.txt with icons/, menus.txt, dialogs.txt; see resources/make_resources.cmake) into the
# target's resource table. A program that has resources also needs ENABLE_EXPORTS, so the loader
# finds its table.
function(vell_add_resources target dir)
  file(GLOB icons ${dir}/icons/*.xpm)
  set(sources "")
  foreach(name strings.txt pointers.txt menus.txt dialogs.txt)
    if(EXISTS ${dir}/${name})
      list(APPEND sources ${dir}/${name})
    endif()
  endforeach()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DSRC=${dir} -DOUT=${generated} -P ${CMAKE_SOURCE_DIR}/resources/make_resources.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/make_resources.cmake ${sources} ${icons}
    COMMENT "Generating the resource table of ${target}")
  target_sources(${target} PRIVATE ${generated})
  # Every module exports its table under the same name, to be found by dlsym in that module; the
  # address sanitizer takes two such tables in one process (a program with resources that loads the
  # class library) for a violation of the one-definition rule. The table is constant data, read
  # through dlsym only, so it is left out of that instrumentation.
  if(VANTREL_SANITIZE)
    set_source_files_properties(${generated} PROPERTIES COMPILE_OPTIONS -fno-sanitize=address)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
