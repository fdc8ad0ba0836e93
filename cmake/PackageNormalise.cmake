# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS, set in
# Packaging.cmake). CPack dates every member with SOURCE_DATE_EPOCH (PackageDate.cmake),
# yet leaves other things to the packer: the permissions that the umask gave the files
# it writes, and in a .zip also the DOS time in the local time zone, the packer's user
# and group ids and the order in which the file system lists the members. Debian's
# tools set them to fixed values:
#   .deb  dpkg-deb builds it again from its own files, dated SOURCE_DATE_EPOCH and owned
#         by root, in name order, with folders and programs 0755 and other files 0644.
#   .zip  strip-nondeterminism sorts the members and sets the date (in UTC), the ids (0)
#         and the permissions (0755 or 0644).
function(zeichenwert_tool variable name package)
  find_program(${variable} ${name})
  if(NOT ${variable})
    message(FATAL_ERROR "${name} not found: install the Debian package ${package}")
  endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    zeichenwert_tool(ZEICHENWERT_DPKG_DEB dpkg-deb dpkg)
    set(root ${CPACK_TOPLEVEL_DIRECTORY}/reproducible)
    file(REMOVE_RECURSE ${root})
    execute_process(COMMAND ${ZEICHENWERT_DPKG_DEB} --raw-extract ${package} ${root} COMMAND_ERROR_IS_FATAL ANY)
    # The permissions Debian's packages have (dh_fixperms), the date for every entry:
    # dpkg-deb gives later ones SOURCE_DATE_EPOCH, but keeps earlier ones.
    execute_process(COMMAND chmod -R u+rw,go=rX ${root} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND find ${root} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${ZEICHENWERT_DPKG_DEB} --root-owner-group -Zgzip --build ${root} ${package}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${root})
  elseif(package MATCHES "\\.zip$")
    zeichenwert_tool(ZEICHENWERT_STRIP_NONDETERMINISM strip-nondeterminism strip-nondeterminism)
    execute_process(COMMAND ${ZEICHENWERT_STRIP_NONDETERMINISM} --type zip
                            --timestamp $ENV{SOURCE_DATE_EPOCH} ${package}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
