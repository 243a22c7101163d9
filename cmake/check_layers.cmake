# Fails the build when a file of src/ includes a header from a folder that is
# not its own or below it, or when code includes a header of the operating
# system anywhere but in a file of src/host/ named for its system
# (foo_posix.cc). Tests beside the code may include system headers, and the
# test support in tests/. Run by the layer_check target with
#   -DSOURCE_DIR=<checkout> -DRULES=<file>
# where each line of RULES reads "folder:allowed;folders" (kestrel_layer in
# the top CMakeLists.txt writes it from the libraries' link order).
cmake_minimum_required(VERSION 3.20)
file(STRINGS "${RULES}" rules)
foreach(rule IN LISTS rules)
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(SUBLIST parts 1 -1 allowed)
  string(REPLACE "/" "_" key "${folder}")
  set(allowed_${key} ${allowed})
endforeach()

# The headers through which code reaches the operating system, and the names
# of the files that may include them.
set(system_headers "^#include <(sys/[^>]*|unistd\\.h|fcntl\\.h|termios\\.h|dirent\\.h|spawn\\.h|signal\\.h|poll\\.h|time\\.h|pwd\\.h|grp\\.h|csignal|cerrno)>")

set(host_file "_(posix|win32)\\.cc$")

set(faults "")
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cc")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  string(REPLACE "/" "_" key "${folder}")
  if(NOT DEFINED allowed_${key})
    list(APPEND faults "src/${file}: its folder ${folder} is no layer of the build")
    continue()
  endif()
  set(allowed ${allowed_${key}})
  if(file MATCHES "_test\\.cc$")
    list(APPEND allowed support)
  else()
    if(NOT folder STREQUAL "host")
      set(why "only src/host/ talks to the operating system")
    elseif(NOT file MATCHES "${host_file}")
      set(why "within src/host/, only a file named for its system (foo_posix.cc) does")
    else()
      set(why "")
    endif()
    if(why)
      file(STRINGS "${SOURCE_DIR}/src/${file}" system REGEX "${system_headers}")
      foreach(line IN LISTS system)
        list(APPEND faults "src/${file}: ${line}: ${why}")
      endforeach()
    endif()
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${file}" includes REGEX "^#include \"[^\"]+/[^\"/]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"(.+)/[^\"/]+\".*" "\\1" included "${line}")
    if(NOT included IN_LIST allowed)
      list(APPEND faults "src/${file}: includes ${included}/, which is not ${folder}/ or below it")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "An include runs against the layers:\n  ${text}")
endif()
