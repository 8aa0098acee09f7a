# Turns the readable resource sources into one C++ file with the module's resource table
# (host/ws/resource.h): cmake -DSRC=<resources dir> -DOUT=<file.cpp> -P make_resources.cmake
set(strings "")
set(entries "")
set(count 0)

# The lines of a resource source that say something: comments and blank lines are left out.
function(read_resource_lines file out)
  file(STRINGS ${file} all)
  set(kept "")
  foreach(line IN LISTS all)
    if(NOT line MATCHES "^[ \t]*#" AND NOT line MATCHES "^[ \t]*$")
      list(APPEND kept "${line}")
    endif()
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

# --- strings ---------------------------------------------------------------------------------------
read_resource_lines(${SRC}/strings.txt lines)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9]+)[ \t]+(\".*\")[ \t]*$")
    message(FATAL_ERROR "strings.txt: cannot read line: ${line}")
  endif()
  string(APPEND strings "const char str_${CMAKE_MATCH_1}[] = ${CMAKE_MATCH_2};\n")
  string(APPEND entries "    {VELL_RT_STRING, ${CMAKE_MATCH_1}, str_${CMAKE_MATCH_1}, sizeof str_${CMAKE_MATCH_1}},\n")
  math(EXPR count "${count} + 1")
endforeach()

# --- pointers: each XPM is included as it stands --------------------------------------------------
set(pointers "")
read_resource_lines(${SRC}/pointers.txt lines)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9]+)[ \t]+([A-Za-z0-9_.-]+\\.xpm)")
    message(FATAL_ERROR "pointers.txt: cannot read line: ${line}")
  endif()
  set(id ${CMAKE_MATCH_1})
  set(xpm ${SRC}/icons/${CMAKE_MATCH_2})
  file(READ ${xpm} text)
  if(NOT text MATCHES "const char\\* const ([A-Za-z0-9_]+)\\[\\]")
    message(FATAL_ERROR "${xpm}: expected 'static const char* const <name>[] = {'")
  endif()
  set(var ${CMAKE_MATCH_1})
  string(APPEND pointers "namespace ptr_${id} {\n#include \"${xpm}\"\n}\n")
  string(APPEND entries "    {VELL_RT_POINTER, ${id}, ptr_${id}::${var}, sizeof ptr_${id}::${var} / sizeof ptr_${id}::${var}[0]},\n")
  math(EXPR count "${count} + 1")
endforeach()

# --- menus -----------------------------------------------------------------------------------------
set(menus "")
set(menu "")
set(items "")
macro(close_menu)
  if(NOT menu STREQUAL "")
    string(APPEND menus "const VellMenuTemplateItem menu_${menu}_items[] = {\n${items}};\n")
    string(APPEND menus "const VellMenuTemplate menu_${menu} = {${menu}, sizeof menu_${menu}_items / sizeof menu_${menu}_items[0], menu_${menu}_items};\n")
    string(APPEND entries "    {VELL_RT_MENU, ${menu}, &menu_${menu}, sizeof menu_${menu}},\n")
    math(EXPR count "${count} + 1")
  endif()
  set(items "")
endmacro()
read_resource_lines(${SRC}/menus.txt lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^menu[ \t]+([0-9]+)[ \t]*$")
    close_menu()
    set(menu ${CMAKE_MATCH_1})
  elseif(line MATCHES "^(( )+)(item|submenu)[ \t]+([0-9]+)[ \t]+(\".*\")[ \t]*$" AND NOT menu STREQUAL "")
    string(LENGTH "${CMAKE_MATCH_1}" indent)
    math(EXPR level "${indent} / 2 - 1")
    set(style VELL_MIS_TEXT)
    if(CMAKE_MATCH_3 STREQUAL "submenu")
      set(style VELL_MIS_SUBMENU)
    endif()
    string(APPEND items "    {${level}, ${CMAKE_MATCH_4}, ${style}, ${CMAKE_MATCH_5}},\n")
  elseif(line MATCHES "^(( )+)separator[ \t]+([0-9]+)[ \t]*$" AND NOT menu STREQUAL "")
    string(LENGTH "${CMAKE_MATCH_1}" indent)
    math(EXPR level "${indent} / 2 - 1")
    string(APPEND items "    {${level}, ${CMAKE_MATCH_3}, VELL_MIS_SEPARATOR, \"\"},\n")
  else()
    message(FATAL_ERROR "menus.txt: cannot read line: ${line}")
  endif()
endforeach()
close_menu()

file(WRITE ${OUT}.tmp "// Generated from resources/ by make_resources.cmake; edit the sources there.
#include \"host/ws/resource.h\"

namespace {
${strings}
${pointers}
${menus}
const VellResource entries[] = {
${entries}};
} // namespace

extern \"C\" const VellResourceTable VellModuleResources = {VELL_RESOURCE_MAGIC, ${count}, entries};
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
