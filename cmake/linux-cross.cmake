# Shared part of the cross builds for other Linux architectures with Debian's cross
# compilers (g++-<triplet>); the file that includes it sets ZEICHENWERT_CROSS_TRIPLET,
# CMAKE_SYSTEM_PROCESSOR and ZEICHENWERT_CROSS_QEMU. Tests run under qemu-user-static:
# CMake puts the emulator in front of every test command that runs a target. A cross
# build is linked static unless told otherwise (ZEICHENWERT_LINK in Settings.cmake).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${ZEICHENWERT_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZEICHENWERT_CROSS_TRIPLET}-g++)

# Libraries, headers and packages only from the target's folder, so that the host's
# GoogleTest is never picked up; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZEICHENWERT_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# By its full path: the tests start it with execv, which does not search PATH.
find_program(ZEICHENWERT_CROSS_EMULATOR ${ZEICHENWERT_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEICHENWERT_CROSS_EMULATOR})
