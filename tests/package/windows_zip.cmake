# Gathers the two Windows DLLs into one archive (ZIP), from the builds WIN64_DIR and WIN32_DIR, and
# checks what it holds: each DLL exports ZorvanPack alone and needs system DLLs only.
cmake_minimum_required(VERSION 3.20)
get_filename_component(stage "${ZIP}" DIRECTORY)
set(stage "${stage}/windows-stage")
file(REMOVE_RECURSE "${stage}")
foreach(arch win64 win32)
  string(TOUPPER ${arch} ARCH)
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${${ARCH}_DIR}" --strip --prefix "${stage}/ZorvanODBC/${arch}"
                  OUTPUT_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "installing ${${ARCH}_DIR} failed")
  endif()
endforeach()
file(REMOVE "${ZIP}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip ZorvanODBC
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${stage}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "making ${ZIP} failed")
endif()

# The archive as a user unpacks it.
file(MAKE_DIRECTORY "${stage}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ZIP}" WORKING_DIRECTORY "${stage}" RESULT_VARIABLE rc)
foreach(arch win64 win32)
  string(TOUPPER ${arch} ARCH)
  set(dll "${stage}/ZorvanODBC/${arch}/ZorvanODBC.zvx")
  foreach(file README.md CHANGELOG.md commands.md)
    if(NOT EXISTS "${stage}/ZorvanODBC/${arch}/${file}")
      message(FATAL_ERROR "${ZIP} lacks ${arch}/${file}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DMODULE=${dll} -DOBJDUMP=${${ARCH}_OBJDUMP}
                          -DSYSTEM_DLLS=KERNEL32.dll,msvcrt.dll,ODBC32.dll
                          -P ${CMAKE_CURRENT_LIST_DIR}/../check_exports.cmake RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${arch}/ZorvanODBC.zvx in ${ZIP} fails its checks")
  endif()
endforeach()
file(REMOVE_RECURSE "${stage}")
message(STATUS "${ZIP} holds both DLLs, each exporting ZorvanPack alone")
