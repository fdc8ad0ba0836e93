# Shared part of the cross builds for other Linux architectures with Debian's cross
# compilers (g++-<triplet>); the file that includes it sets ZEICHENWERT_CROSS_TRIPLET,
# CMAKE_SYSTEM_PROCESSOR and ZEICHENWERT_CROSS_QEMU (and may set
# ZEICHENWERT_CROSS_MAY_RUN_NATIVELY, below). Tests run under qemu-user-static:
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

# Where the build machine's kernel may run the target's programs itself (32-bit x86
# on x86-64: ZEICHENWERT_CROSS_MAY_RUN_NATIVELY), the first configure tries a small
# static program and keeps the answer in the cache: the tests run natively if it ran
# and exited with its status, else under the emulator. Set
# ZEICHENWERT_CROSS_RUNS_NATIVELY=OFF to test under the emulator all the same. The
# configure's test compiles run nothing and need neither.
if(NOT CMAKE_IN_TRY_COMPILE)
  if(ZEICHENWERT_CROSS_MAY_RUN_NATIVELY AND NOT DEFINED CACHE{ZEICHENWERT_CROSS_RUNS_NATIVELY})
    set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/native-probe)
    file(WRITE ${probe}.cpp "int main() { return 42; }\n")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -static ${probe}.cpp -o ${probe}
                    RESULT_VARIABLE built OUTPUT_QUIET ERROR_QUIET)
    # Without a compiler the configure fails anyway, and tries again next time.
    if(built EQUAL 0)
      execute_process(COMMAND ${probe} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
      if(status STREQUAL "42")
        set(ran ON)
        message(STATUS "${CMAKE_SYSTEM_PROCESSOR} programs run natively here: the tests need no emulator")
      else()
        set(ran OFF)
        message(STATUS "${CMAKE_SYSTEM_PROCESSOR} programs do not run natively here: the tests run under "
                       "${ZEICHENWERT_CROSS_QEMU}")
      endif()
      set(ZEICHENWERT_CROSS_RUNS_NATIVELY ${ran} CACHE BOOL
          "The build machine runs the target's programs itself (tried by the first configure); else the tests run under ${ZEICHENWERT_CROSS_QEMU}")
    endif()
  endif()
  if(NOT ZEICHENWERT_CROSS_RUNS_NATIVELY)
    # By its full path: the tests start it with execv, which does not search PATH.
    find_program(ZEICHENWERT_CROSS_EMULATOR ${ZEICHENWERT_CROSS_QEMU} REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEICHENWERT_CROSS_EMULATOR})
  endif()
endif()
