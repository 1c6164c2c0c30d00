# Installs the plug-in folder into a fresh prefix, from the build folder (BUILD_DIR) or from a .deb
# (DEB), then runs the demo against the installed module rather than the build's. PLUGIN_DIR is the
# plug-in folder below the prefix; DEMO the demo program.
cmake_minimum_required(VERSION 3.20)
string(RANDOM LENGTH 8 tag)
set(prefix "${WORK_DIR}/installed-${tag}")
file(REMOVE_RECURSE "${prefix}")
if(DEB)
  execute_process(COMMAND dpkg-deb -x "${DEB}" "${prefix}" RESULT_VARIABLE rc)
  set(folder "${prefix}/usr/${PLUGIN_DIR}")
else()
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                  OUTPUT_QUIET RESULT_VARIABLE rc)
  set(folder "${prefix}/${PLUGIN_DIR}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installing into ${prefix} failed")
endif()

foreach(file ZorvanODBC.so README.md CHANGELOG.md commands.md)
  if(NOT EXISTS "${folder}/${file}")
    message(FATAL_ERROR "the plug-in folder ${folder} lacks ${file}")
  endif()
endforeach()
# Nothing but the plug-in folder: no test program or library of the build comes along.
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
foreach(file ${installed})
  if(NOT file MATCHES "(^|/)${PLUGIN_DIR}/[^/]+$")
    message(FATAL_ERROR "installed outside the plug-in folder: ${file}")
  endif()
endforeach()

execute_process(COMMAND "${DEMO}" --module "${folder}/ZorvanODBC.so"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${prefix}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "loaded ${folder}/ZorvanODBC.so; initialisation answered 1632\n"
   OR NOT out MATCHES "4 rows inserted in one execution\n" OR NOT out MATCHES "ODBC_SQLDisconnect: SQL_SUCCESS\n$")
  message(FATAL_ERROR "the demo against the installed module failed (${rc}):\n${out}${err}")
endif()
message(STATUS "the demo ran against ${folder}/ZorvanODBC.so")
