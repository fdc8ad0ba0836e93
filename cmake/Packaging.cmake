# What an installation holds, and the packages built from it with CPack:
#   Linux:   bin/zeichenwert, the English manual page in share/man/man1/ and the
#            German one in share/man/de/man1/ (gzip -9n), the users' README
#            (German), LICENSE, copyright and changelog.gz in share/doc/zeichenwert/;
#            packaged as a .deb.
#   Windows: zeichenwert.exe, LICENSE and LIESMICH.txt (Windows-1252, CR LF) side by
#            side; packaged as a .zip.
# Only these files are installed: test programs have no install rule.
set(ZEICHENWERT_PACKAGING_SOURCE ${PROJECT_SOURCE_DIR}/packaging)
set(ZEICHENWERT_PACKAGING_BINARY ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${ZEICHENWERT_PACKAGING_BINARY})

# zeichenwert_gzip(SOURCE OUTPUT): OUTPUT is SOURCE compressed with "gzip -9n", which
# leaves the name and time stamp out of the header, so equal sources give equal bytes.
function(zeichenwert_gzip source output)
  get_filename_component(plain ${output} NAME_WLE)
  get_filename_component(directory ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${directory}/${plain}
    COMMAND ${ZEICHENWERT_GZIP} -9nf ${directory}/${plain}
    DEPENDS ${source}
    COMMENT "Compressing ${plain}"
    VERBATIM)
endfunction()

if(WIN32)
  # Windows readers expect CR LF and, in Notepad of older Windows, the ANSI code page.
  find_program(ZEICHENWERT_ICONV iconv REQUIRED)
  configure_file(${ZEICHENWERT_PACKAGING_SOURCE}/LIESMICH.txt.in
                 ${ZEICHENWERT_PACKAGING_BINARY}/LIESMICH.utf8.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE
                 ${ZEICHENWERT_PACKAGING_BINARY}/LICENSE @ONLY NEWLINE_STYLE CRLF)
  # iconv fails on a character that Windows-1252 lacks, and so does the build.
  add_custom_command(OUTPUT ${ZEICHENWERT_PACKAGING_BINARY}/LIESMICH.txt
    COMMAND ${ZEICHENWERT_ICONV} -f UTF-8 -t CP1252
            -o ${ZEICHENWERT_PACKAGING_BINARY}/LIESMICH.txt
            ${ZEICHENWERT_PACKAGING_BINARY}/LIESMICH.utf8.txt
    DEPENDS ${ZEICHENWERT_PACKAGING_BINARY}/LIESMICH.utf8.txt
    COMMENT "Converting LIESMICH.txt to Windows-1252"
    VERBATIM)
  add_custom_target(zeichenwert_docs ALL DEPENDS ${ZEICHENWERT_PACKAGING_BINARY}/LIESMICH.txt)

  install(TARGETS zeichenwert RUNTIME DESTINATION .)
  install(FILES ${ZEICHENWERT_PACKAGING_BINARY}/LIESMICH.txt
                ${ZEICHENWERT_PACKAGING_BINARY}/LICENSE
          DESTINATION .)
else()
  include(GNUInstallDirs)
  find_program(ZEICHENWERT_GZIP gzip REQUIRED)

  # The changelog's newest entry names the version being packaged.
  file(STRINGS ${ZEICHENWERT_PACKAGING_SOURCE}/changelog changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^zeichenwert \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the first entry must be for version "
                        "${PROJECT_VERSION}, not: ${changelog_head}")
  endif()

  # The machine-readable copyright file carries the licence text of LICENSE, so the
  # two cannot disagree: its "Copyright" line, then the text from "Permission" on,
  # each line indented by one blank and an empty line written as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n")
    message(FATAL_ERROR "LICENSE has no \"Copyright (c)\" line")
  endif()
  set(ZEICHENWERT_COPYRIGHT ${CMAKE_MATCH_1})
  string(FIND "${licence}" "Permission" permission_at)
  string(SUBSTRING "${licence}" ${permission_at} -1 licence)
  string(STRIP "${licence}" licence)
  string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REGEX REPLACE "\n" "\n " ZEICHENWERT_LICENSE_TEXT " ${licence}")
  configure_file(${ZEICHENWERT_PACKAGING_SOURCE}/copyright.in
                 ${ZEICHENWERT_PACKAGING_BINARY}/copyright @ONLY)
  # The README of the package is for users; the project's README.md is for
  # developers, with build commands and files that are not installed.
  configure_file(${ZEICHENWERT_PACKAGING_SOURCE}/README.in
                 ${ZEICHENWERT_PACKAGING_BINARY}/README @ONLY)

  # The manual pages where man looks for them by the locale: English in man1/, German
  # in de/man1/; their sources in packaging/man/ and packaging/man/de/. Their titles
  # name the version. Written with it into packaging/manual/ of the build tree and
  # compressed into packaging/man/, which holds them as they are installed
  # (zeichenwert_gzip replaces its plain copy beside the compressed one).
  set(manual_pages_gz)
  foreach(language IN ITEMS "" "de/")
    set(page ${language}man1/zeichenwert.1)
    file(MAKE_DIRECTORY ${ZEICHENWERT_PACKAGING_BINARY}/man/${language}man1)
    configure_file(${ZEICHENWERT_PACKAGING_SOURCE}/man/${language}zeichenwert.1.in
                   ${ZEICHENWERT_PACKAGING_BINARY}/manual/${page} @ONLY)
    zeichenwert_gzip(${ZEICHENWERT_PACKAGING_BINARY}/manual/${page}
                     ${ZEICHENWERT_PACKAGING_BINARY}/man/${page}.gz)
    list(APPEND manual_pages_gz ${ZEICHENWERT_PACKAGING_BINARY}/man/${page}.gz)
    install(FILES ${ZEICHENWERT_PACKAGING_BINARY}/man/${page}.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}man1)
  endforeach()
  zeichenwert_gzip(${ZEICHENWERT_PACKAGING_SOURCE}/changelog
                   ${ZEICHENWERT_PACKAGING_BINARY}/changelog.gz)
  add_custom_target(zeichenwert_docs ALL DEPENDS
    ${manual_pages_gz}
    ${ZEICHENWERT_PACKAGING_BINARY}/changelog.gz)

  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/zeichenwert)
  install(TARGETS zeichenwert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${ZEICHENWERT_PACKAGING_SOURCE}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME zeichenwert)
  install(FILES ${ZEICHENWERT_PACKAGING_BINARY}/README
                ${PROJECT_SOURCE_DIR}/LICENSE
                ${ZEICHENWERT_PACKAGING_BINARY}/copyright
                ${ZEICHENWERT_PACKAGING_BINARY}/changelog.gz
          DESTINATION ${doc_dir})
endif()

set(CPACK_PACKAGE_NAME zeichenwert)
set(CPACK_PACKAGE_VENDOR "zeichenwert-Projekt")
set(CPACK_PACKAGE_CONTACT "zeichenwert-Projekt <zeichenwert@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zeichenwert.example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "report the character code of a key or of a character in a file")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
# The same commit gives the same packages, byte for byte, whoever packs them, where and
# when: PackageDate.cmake dates them, PackageNormalise.cmake fixes what CPack leaves to
# the packer.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageDate.cmake)
set(CPACK_ZEICHENWERT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageNormalise.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "zeichenwert-Projekt <zeichenwert@example.org>")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CPACK_PACKAGE_HOMEPAGE_URL})
  # dpkg-shlibdeps derives libc6, libstdc++6 and libgcc-s1 with their versions.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A cross build is packaged for its target: Debian's name for the processor.
  if(CMAKE_CROSSCOMPILING)
    set(debian_architectures aarch64=arm64 s390x=s390x armv7l=armhf i686=i386 ppc64le=ppc64el riscv64=riscv64)
    list(FILTER debian_architectures INCLUDE REGEX "^${CMAKE_SYSTEM_PROCESSOR}=")
    if(NOT debian_architectures)
      message(FATAL_ERROR "no Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
    endif()
    string(REGEX REPLACE "^.*=" "" CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architectures})
  endif()
  # The extended description; CPack puts the summary in front of it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"zeichenwert tells the character code, the \"ASCII-Wert\", of one character:
a key pressed at its prompt, or the character at a 1-based position of a text
file. Files with a byte-order mark are read as UTF-8 or UTF-16, others in the
locale's character set (UTF-8 under a UTF-8 locale, else Windows-1252);
positions count UTF-16 code units, with CR LF after every line.

The program's messages and its help text are German; its manual page is
English and German.")
endif()

include(CPack)
