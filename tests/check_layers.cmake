# The plug-in's folders keep their layers: calls flow entry -> commands -> binding -> variant ->
# hostapi, with the registry beside the bindings and errors below both, above hostapi. A file
# includes only the folders its own folder may use, and a class's members are defined in the
# folder that declares it.
# PLUGIN_DIR is the plug-in's source folder.
cmake_minimum_required(VERSION 3.20)

set(allowed_hostapi hostapi)
set(allowed_variant variant errors hostapi)
set(allowed_errors errors hostapi)
set(allowed_binding binding variant errors hostapi)
set(allowed_registry registry binding variant errors hostapi)
set(allowed_commands commands registry binding variant errors hostapi)
set(allowed_entry entry commands registry binding variant errors hostapi)

set(faults "")
file(GLOB sources RELATIVE ${PLUGIN_DIR} ${PLUGIN_DIR}/*/*.h ${PLUGIN_DIR}/*/*.cpp)

# Lines of a file as a list: the characters that CMake lists treat specially become blanks.
function(read_lines file out)
  file(READ ${PLUGIN_DIR}/${file} content)
  string(REGEX REPLACE "[][;\\]" " " content "${content}")
  string(REPLACE "\n" ";" content "${content}")
  set(${out} "${content}" PARENT_SCOPE)
endfunction()

# Every class and struct of a header, with the folder that declares it.
foreach(file ${sources})
  if(NOT file MATCHES "\\.h$")
    continue()
  endif()
  get_filename_component(folder ${file} DIRECTORY)
  read_lines(${file} lines)
  foreach(line ${lines})
    if(line MATCHES "^(class|struct) +([A-Za-z_][A-Za-z0-9_]*)( final)? *[:{]")
      set(home_${CMAKE_MATCH_2} ${folder})
    endif()
  endforeach()
endforeach()

foreach(file ${sources})
  get_filename_component(folder ${file} DIRECTORY)
  if(NOT DEFINED allowed_${folder})
    list(APPEND faults "${folder}/ is a folder the layers do not place")
    continue()
  endif()
  read_lines(${file} lines)
  foreach(line ${lines})
    if(line MATCHES "^#include \"([a-z_]+)/")
      if(NOT CMAKE_MATCH_1 IN_LIST allowed_${folder})
        list(APPEND faults "${file} includes ${CMAKE_MATCH_1}/")
      endif()
    elseif(line MATCHES "^[A-Za-z_~]")
      # A definition at file scope names Class::Member just before the line's first parenthesis.
      string(FIND "${line}" "(" paren)
      string(SUBSTRING "${line}" 0 ${paren} head)
      if(paren GREATER 0 AND head MATCHES "([A-Za-z_][A-Za-z0-9_]*)::~?[A-Za-z_][A-Za-z0-9_]* *$")
        set(class ${CMAKE_MATCH_1})
        if(DEFINED home_${class} AND NOT home_${class} STREQUAL folder)
          list(APPEND faults "${file} defines a member of ${class}, declared in ${home_${class}}/")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(REMOVE_DUPLICATES faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "the plug-in's layers do not hold:\n  ${faults}")
endif()
message(STATUS "the plug-in's layers hold")
