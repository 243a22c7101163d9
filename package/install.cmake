# What `cmake --install` puts where, and the Debian package `cpack -G DEB`
# builds from the same rules. Both use one layout under the install prefix:
# the two programs in bin/, the manual pages compressed, the example home in
# share/doc/kestrel/examples/ with the cron line and units beside it in
# share/doc/kestrel/timers/, the Debian copyright and changelog in
# share/doc/kestrel/, and the systemd user units in lib/systemd/user/, where
# systemd looks under /usr and /usr/local.

include(GNUInstallDirs)
install(TARGETS kestrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kestrel-command)
  install(TARGETS kestrel-command RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Manual pages and the changelog are installed gzipped at the highest level,
# without a name or time in the header, so that two builds give the same bytes.
find_program(KESTREL_GZIP gzip REQUIRED)
set(packaged ${CMAKE_BINARY_DIR}/package)
set(gzipped)
foreach(source doc/kestrel.1 doc/kestrel-command.1 package/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${packaged}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaged}
    COMMAND ${KESTREL_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/${source} > ${packaged}/${name}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND gzipped ${packaged}/${name}.gz)
endforeach()
add_custom_target(kestrel_compressed_docs ALL DEPENDS ${gzipped})
install(FILES ${packaged}/kestrel.1.gz ${packaged}/kestrel-command.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES package/copyright ${packaged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The cron line and the systemd units name the installed kestrel, so they are
# written when installing, from the prefix of that install: `cmake --install`
# with its default /usr/local, `--prefix`, or the package's /usr.
install(CODE "
  set(kestrel_timers_in \"${CMAKE_SOURCE_DIR}/package/timers\")
  set(kestrel_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(kestrel_docdir \"${CMAKE_INSTALL_DOCDIR}\")
")
install(SCRIPT package/install-timers.cmake)
# The example home holds only what a home needs; the timers go beside it.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package. The address below is a stand-in until the project has
# one of its own: whoever publishes the package sets theirs with
# -DKESTREL_MAINTAINER="Name <address>" (or DEBFULLNAME and DEBEMAIL).
if(DEFINED ENV{DEBEMAIL})
  set(maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer_default "kestrel developers <kestrel@kestrel.invalid>")
endif()
set(KESTREL_MAINTAINER "${maintainer_default}" CACHE STRING "Maintainer of the Debian package, as Name <address>")

set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_CONTACT "${KESTREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rotate files: put the next slide of each slide tray in place")
set(CPACK_PACKAGE_DESCRIPTION "\
kestrel rotates files. A slide tray names a destination file and a list of
slides, each a file with a one-line description. On every run, for each tray
named in KESTREL.CFG, kestrel picks the tray's next slide, in order or at
random, records it in the tray's state file, shows a colour status screen on
the terminal and copies the slide over the destination, waiting while
another program holds it.

Paths are DOS paths with drive letters, mapped onto host folders by the
KESTREL_DRIVES environment variable. The package ships example trays and a
systemd user timer that runs kestrel every 15 minutes.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# lintian's one warning left, shared-library-lacks-prerequisites for both
# programs: a static PIE executable has the ELF type of a shared object and
# no library dependencies, which lintian takes for a shared library linked to
# nothing. The static link is on purpose (see KESTREL_STATIC); the programs
# run with no library at all. tests/package/check-package fails on any
# lintian error, and on any warning not named in this file.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
