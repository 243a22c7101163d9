# The Windows build, cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake).
# The tests are off unless asked for: then GoogleTest is built from its
# sources (KESTREL_GOOGLETEST_SOURCE, as Debian's googletest package installs
# them) and ctest runs each unit test program once, under Wine when
# cross-building. The whole-program tests and the unit tests that need a
# POSIX host (scratch folders in POSIX paths, users, pseudo-terminals) are
# left out of this build, by name here.
if(KESTREL_TESTS STREQUAL "AUTO")
  set(KESTREL_TESTS OFF)
endif()

set(KESTREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, for the Windows tests")

# A test source needs a POSIX host when it includes a POSIX header or a test
# support header built on them (scratch folders in POSIX paths, users,
# pseudo-terminals), or sets variables with setenv. Such files are left out
# of the Windows test build, and the configure step names each one.
set(kestrel_posix_test_pattern
  "#include <(unistd|fcntl|termios|pwd|grp|dirent|spawn|poll|pty|dlfcn)\\.h>|#include <sys/|support/(unprivileged|interpreter_process|cpu_time)\\.h|[^_]setenv\\(|mkdtemp")
# Portable in their text, but cases whose expectations are POSIX ones: host
# paths in the letter case the folder keeps (Windows finds a name written in
# another case itself, and the path keeps the case written), the C library's
# error texts, the test's own file calls on host paths, record locks beside
# flock.
set(kestrel_posix_only_tests
  config/slide_tray_file_test.cc core/error_trap_test.cc rotation/select_linear_test.cc run/tray_turn_test.cc)

if(KESTREL_TESTS)
  if(NOT EXISTS ${KESTREL_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "The Windows tests need GoogleTest's sources in KESTREL_GOOGLETEST_SOURCE")
  endif()
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KESTREL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own build names its library GTest::gtest_main as well. Its
  # headers are the system's, as an installed GoogleTest's are.
  foreach(library gtest gtest_main)
    get_target_property(dirs ${library} INTERFACE_INCLUDE_DIRECTORIES)
    set_target_properties(${library} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${dirs}")
  endforeach()
  enable_testing()
endif()

# kestrel_add_test's Windows form: the portable sources only, one ctest case
# for the whole program (each start under Wine costs a second).
function(kestrel_add_windows_test name)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(sources "")
  foreach(source IN LISTS ARGN)
    file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${source} text)
    if("${folder}/${source}" IN_LIST kestrel_posix_only_tests OR text MATCHES "${kestrel_posix_test_pattern}")
      message(STATUS "Windows tests: ${folder}/${source} needs a POSIX host, left out")
    else()
      list(APPEND sources ${source})
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE kestrel_run GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(${name} PRIVATE -static)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "KESTREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
