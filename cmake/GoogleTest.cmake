# GoogleTest: the host's installed package natively; for a cross build the sources
# that Debian's googletest package ships, built for the target.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
  set(ZEICHENWERT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the target")
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZEICHENWERT_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Newer GoogleTest sources name their targets GTest::... by themselves.
  foreach(name gtest_main gmock)
    if(NOT TARGET GTest::${name})
      add_library(GTest::${name} ALIAS ${name})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()

# zeichenwert_add_unit_test(NAME SOURCES... LIBS ...)
function(zeichenwert_add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main zeichenwert_settings)
  # Tests get no terminal on standard input: under Wine any terminal makes a console.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 120)
endfunction()
