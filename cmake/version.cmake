# The version is kept in one place, the top entry of debian/changelog, where
# the Debian package takes it from; the build takes it from there too, for
# what --version prints and the manual pages' footer. Sets KESTREL_VERSION
# to that version and KESTREL_VERSION_NUMBER to its leading numbers, which
# is what project() accepts.
set(changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
file(STRINGS ${changelog} top LIMIT_COUNT 1)
if(NOT top MATCHES "^kestrel \\(([^) ]+)\\) ")
  message(FATAL_ERROR "debian/changelog does not begin with an entry \"kestrel (VERSION) ...\"")
endif()
set(KESTREL_VERSION ${CMAKE_MATCH_1})
string(REGEX MATCH "^[0-9]+(\\.[0-9]+)*" KESTREL_VERSION_NUMBER ${KESTREL_VERSION})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})

# What --version prints, as version.h in the build's generated/ folder.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/generated/version.h @ONLY)
