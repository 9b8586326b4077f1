# Cross build for Windows with MinGW-w64 (posix thread model), for the processor that the
# toolchain file including this one names: mingw-i686.cmake or mingw-x86_64.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(capi_mingw ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${capi_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${capi_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${capi_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${capi_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# ctest runs the Windows test programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
