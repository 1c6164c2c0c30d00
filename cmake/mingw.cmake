# Shared part of the Windows cross-builds: the including toolchain file sets ZORVAN_MINGW_TARGET
# (x86_64-w64-mingw32 or i686-w64-mingw32) and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)
# The win32 thread model: the plug-in starts no threads, and the DLL then needs no threading DLL.
set(CMAKE_CXX_COMPILER ${ZORVAN_MINGW_TARGET}-g++-win32)
set(CMAKE_RC_COMPILER ${ZORVAN_MINGW_TARGET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZORVAN_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
