# The Windows package, a ZIP (cpack -G ZIP in a Windows build): the two
# programs, the README, the manual pages as text, the licence, and the
# example home with a Task Scheduler example beside its trays, all in one
# folder kestrel-VERSION-windows-x86_64.
install(TARGETS kestrel kestrel-command RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install(DIRECTORY examples/ DESTINATION example)
install(FILES package/windows/run-kestrel.cmd package/windows/install-task.cmd DESTINATION example)

# The manual pages as plain text, where groff is there to set them; a build
# without it makes the programs all the same.
find_program(KESTREL_GROFF groff)
if(KESTREL_GROFF)
  set(manuals)
  foreach(page kestrel kestrel-command)
    set(text ${CMAKE_BINARY_DIR}/package/${page}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
      COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
              ${KESTREL_GROFF} -man -Tutf8 -P-c -P-b -P-u -rLL=78n ${CMAKE_SOURCE_DIR}/doc/${page}.1 > ${text}
      DEPENDS ${CMAKE_SOURCE_DIR}/doc/${page}.1
      VERBATIM)
    list(APPEND manuals ${text})
  endforeach()
  add_custom_target(kestrel_text_manuals ALL DEPENDS ${manuals})
  install(FILES ${manuals} DESTINATION .)
endif()

set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME kestrel-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
