# Fails the build when a file of src/ breaks the layers:
# - it includes a header from a folder that is not its own or below it;
# - it includes anything but a header of the C++ standard library, unless it
#   is a file of src/host/ named for its system (foo_posix.cc, foo_win32.cc):
#   the headers of POSIX and of Windows alike are the host's alone;
# - outside src/host/, it uses the parts of the standard library that are
#   the host's business: files and streams on files (<cstdio>, <fstream>,
#   <filesystem>, <iostream>), threads and sleeps (<thread>), the locale
#   (<clocale>, <locale>), errno and signals (<cerrno>, <csignal>), the
#   calendar clock (<ctime>), the environment and the shell (getenv, setenv,
#   system), clocks that read the time (a clock's now()) and the host's
#   random device (std::random_device).
# Tests beside the code (foo_test.cc) may include what they need, and the
# test support in tests/. Run by the layer_check target with
#   -DSOURCE_DIR=<checkout> -DRULES=<file>
# where each line of RULES reads "folder:allowed;folders" (kestrel_layer in
# the top CMakeLists.txt writes it from the libraries' link order). The
# layer_check_verdicts test runs it on small files of its own.
cmake_minimum_required(VERSION 3.20)
file(STRINGS "${RULES}" rules)
foreach(rule IN LISTS rules)
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(SUBLIST parts 1 -1 allowed)
  string(REPLACE "/" "_" key "${folder}")
  set(allowed_${key} ${allowed})
endforeach()

# The standard headers portable code may include.
set(standard_headers
  algorithm any array atomic bit bitset cassert cctype cfloat charconv chrono cinttypes climits cmath compare
  complex concepts cstddef cstdint cstdlib cstring cuchar cwctype deque exception forward_list functional
  initializer_list iomanip ios iosfwd istream iterator limits list map memory memory_resource new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator set source_location span sstream stack
  stdexcept string string_view system_error tuple type_traits typeindex typeinfo unordered_map unordered_set
  utility valarray variant vector version)
# Standard headers that are the host's business.
set(host_headers cerrno clocale csetjmp csignal cstdio ctime cwchar filesystem fstream iostream locale thread
  condition_variable future mutex shared_mutex stop_token semaphore latch barrier)
# Calls into the host that standard headers allowed above still offer.
set(host_calls "(^|[^A-Za-z0-9_.>])(getenv|secure_getenv|setenv|unsetenv|putenv|system)[ ]*\\(|::now[ ]*\\(|random_device|this_thread")

set(host_file "_(posix|win32)\\.(cc|h)$")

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
  set(in_host OFF)
  if(folder STREQUAL "host")
    set(in_host ON)
  endif()
  if(file MATCHES "_test\\.cc$")
    list(APPEND allowed support)
  elseif(NOT (in_host AND file MATCHES "${host_file}"))
    file(STRINGS "${SOURCE_DIR}/src/${file}" headers REGEX "^[ ]*#[ ]*include[ ]*<")
    foreach(line IN LISTS headers)
      string(REGEX REPLACE "^[ ]*#[ ]*include[ ]*<([^>]*)>.*" "\\1" header "${line}")
      if(header IN_LIST host_headers)
        if(NOT in_host)
          list(APPEND faults "src/${file}: <${header}> is the host's business: reach it through src/host/")
        endif()
      elseif(NOT header IN_LIST standard_headers)
        list(APPEND faults
          "src/${file}: <${header}> is no C++ standard header: only a file of src/host/ named for its system includes it")
      endif()
    endforeach()
    if(NOT in_host)
      file(STRINGS "${SOURCE_DIR}/src/${file}" lines)
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "//.*$" "" code "${line}")
        if(code MATCHES "${host_calls}")
          string(STRIP "${line}" line)
          list(APPEND faults "src/${file}: ${line}: the host's business: reach it through src/host/")
        endif()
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
