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

# Test sources (from src/) that only a POSIX host can run.
set(kestrel_posix_only_tests
  config/configuration_file_test.cc config/home_directory_test.cc config/slide_tray_file_test.cc
  core/error_trap_test.cc
  host/clock_test.cc
  # mingw-w64's getopt_long says "requires an argument" for "--help=1";
  # back in once the command line is read by the portable parser.
  host/command_line_test.cc
  interpreter/copy_test.cc interpreter/dir_test.cc interpreter/process_runner_test.cc
  interpreter/run_program_test.cc
  pc/channels_test.cc pc/drives_test.cc pc/terminal_test.cc
  present/destination_update_test.cc present/status_screen_test.cc
  rotation/select_linear_test.cc rotation/select_random_test.cc rotation/state_file_test.cc
  run/home_probe_test.cc run/run_driver_test.cc run/tray_turn_test.cc)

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
    if(NOT "${folder}/${source}" IN_LIST kestrel_posix_only_tests)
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
