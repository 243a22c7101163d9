# Run by `cmake --install`, the Debian package's too: writes the cron line and
# the systemd units with the path of the kestrel this install puts in place,
# straight where they go, so that a later install with another prefix writes
# its own.
# kestrel_timers_in, kestrel_bindir and kestrel_docdir come from install.cmake.

cmake_path(ABSOLUTE_PATH kestrel_bindir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
  NORMALIZE OUTPUT_VARIABLE bindir)
set(KESTREL "${bindir}/kestrel")

# install_timer(FILE FOLDER): FILE of package/timers/, less any .in, into
# FOLDER under the prefix.
function(install_timer file folder)
  cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)
  string(REGEX REPLACE "\\.in$" "" name "${file}")
  set(target "$ENV{DESTDIR}${folder}/${name}")
  message(STATUS "Installing: ${target}")
  configure_file("${kestrel_timers_in}/${file}" "${target}" @ONLY)
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} "${target}" PARENT_SCOPE)
endfunction()

foreach(folder lib/systemd/user "${kestrel_docdir}/timers")
  install_timer(kestrel.service.in "${folder}")
  install_timer(kestrel.timer "${folder}")
endforeach()
install_timer(crontab.in "${kestrel_docdir}/timers")
