# The date of the packages, run by cpack before each generator (CPACK_PROJECT_CONFIG_FILE,
# set in Packaging.cmake), so that the same commit gives the same bytes whoever packs it
# and when. It goes into SOURCE_DATE_EPOCH, where CPack, the MinGW-w64 strip that CPack
# runs on the Windows program (the PE header's time stamp) and PackageNormalise.cmake
# take it from. It is, in this order:
#   SOURCE_DATE_EPOCH, when the environment sets it (https://reproducible-builds.org);
#   the time of the last commit, when the source folder is a git work tree of its own;
#   the date of the newest entry of packaging/changelog, as dpkg-buildpackage takes it,
#     for a source folder without git history (an unpacked source tarball).
# Needs CPACK_ZEICHENWERT_SOURCE_DIR, the source folder.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(origin "SOURCE_DATE_EPOCH")
  set(date "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(date "")
  execute_process(COMMAND git -C ${CPACK_ZEICHENWERT_SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE git_top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_status ERROR_QUIET)
  # Inside another project's work tree, git would name that project's last commit.
  file(REAL_PATH "${CPACK_ZEICHENWERT_SOURCE_DIR}" source_dir)
  if(git_status EQUAL 0)
    file(REAL_PATH "${git_top}" git_top)
  endif()
  if(git_status EQUAL 0 AND git_top STREQUAL source_dir)
    execute_process(COMMAND git -C ${CPACK_ZEICHENWERT_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(origin "the last commit")
  endif()
  if(date STREQUAL "")
    execute_process(COMMAND dpkg-parsechangelog -l ${CPACK_ZEICHENWERT_SOURCE_DIR}/packaging/changelog
                            -S Timestamp
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "No git history and no date from packaging/changelog (${status}): "
                          "install dpkg-dev, or set SOURCE_DATE_EPOCH")
    endif()
    set(origin "packaging/changelog")
  endif()
endif()
if(NOT date MATCHES "^[0-9]+$")
  message(FATAL_ERROR "The date of the packages from ${origin} is not a number of seconds: \"${date}\"")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${date})
# string(TIMESTAMP) shows SOURCE_DATE_EPOCH, not the time of day.
string(TIMESTAMP shown "%Y-%m-%d %H:%M:%S UTC" UTC)
message(STATUS "Package date: ${date} (${shown}), from ${origin}")
