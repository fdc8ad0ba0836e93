# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (POSIX thread
# model). Tests run under Wine: CMake puts the emulator in front of every test
# command that runs a target.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEICHENWERT_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEICHENWERT_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEICHENWERT_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEICHENWERT_MINGW_TARGET}-windres)

# Libraries, headers and packages only from the MinGW target folder, so that the
# host's GoogleTest is never picked up; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZEICHENWERT_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Wine prefix lives in the build directory unless ZEICHENWERT_WINEPREFIX names one.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh --prefix=${CMAKE_BINARY_DIR}/wineprefix)
