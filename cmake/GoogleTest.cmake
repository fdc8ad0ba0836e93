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

# zeichenwert_add_unit_test(NAME SOURCES... LIBS ... [UTF8_LOCALE_TESTS FILTER])
# On POSIX, where the locale chooses the ANSI code page, every test runs under the
# C locale, whatever the machine's; the tests that FILTER (a GoogleTest filter)
# selects run once more under C.UTF-8, named with the prefix "C.UTF-8:". Wine keeps
# the environment it was given.
function(zeichenwert_add_unit_test name)
  cmake_parse_arguments(ARG "" "UTF8_LOCALE_TESTS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main zeichenwert_settings)
  # Tests get no terminal on standard input: under Wine any terminal makes a console.
  set(locale "")
  if(NOT WIN32)
    set(locale ENVIRONMENT LC_ALL=C)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 120 ${locale})
  if(ARG_UTF8_LOCALE_TESTS AND NOT WIN32)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      TEST_PREFIX "C.UTF-8:" TEST_FILTER "${ARG_UTF8_LOCALE_TESTS}" TEST_LIST ${name}_UTF8_TESTS
      PROPERTIES TIMEOUT 120 ENVIRONMENT LC_ALL=C.UTF-8)
  endif()
endfunction()
