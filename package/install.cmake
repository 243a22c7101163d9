# What `cmake --install` puts where; the Debian package of debian/ installs
# through the same rules into /usr. One layout under the install prefix: the
# two programs in bin/, the manual pages compressed, the example home in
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
# The pages get the version in their footer on the way.
find_program(KESTREL_GZIP gzip REQUIRED)
set(packaged ${CMAKE_BINARY_DIR}/package)
set(gzipped)
foreach(page kestrel.1 kestrel-command.1)
  add_custom_command(OUTPUT ${packaged}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/doc/${page} -DOUTPUT=${packaged}/${page}
            -DVERSION=${KESTREL_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/stamp_manual_page.cmake
    COMMAND ${KESTREL_GZIP} -9 -n -f ${packaged}/${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/doc/${page} ${CMAKE_SOURCE_DIR}/cmake/stamp_manual_page.cmake
    VERBATIM)
  list(APPEND gzipped ${packaged}/${page}.gz)
endforeach()
add_custom_command(OUTPUT ${packaged}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${packaged}
  COMMAND ${KESTREL_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/debian/changelog > ${packaged}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/debian/changelog
  VERBATIM)
list(APPEND gzipped ${packaged}/changelog.gz)
add_custom_target(kestrel_compressed_docs ALL DEPENDS ${gzipped})
install(FILES ${packaged}/kestrel.1.gz ${packaged}/kestrel-command.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES debian/copyright ${packaged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
