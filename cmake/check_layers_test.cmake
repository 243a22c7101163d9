# The layer check's verdicts: each case puts one file with one line into a
# source tree of its own and runs check_layers.cmake on it, which must pass
# ("pass") or fail naming the fault (the text given). Run by the
# layer_check_verdicts test with -DCHECK=<check_layers.cmake> -DWORK=<folder>.
cmake_minimum_required(VERSION 3.20)

set(cases
  # Outside src/host/: C++ standard headers only, and not the host's parts.
  "pc/a.cc|#include <vector>|pass"
  "pc/a.cc|#include <chrono>|pass"
  "pc/a.cc|#include <thread>|<thread> is the host's business"
  "pc/a.cc|#include <clocale>|<clocale> is the host's business"
  "pc/a.cc|#include <cstdio>|<cstdio> is the host's business"
  "pc/a.cc|#include <fstream>|<fstream> is the host's business"
  "pc/a.h|#  include <filesystem>|<filesystem> is the host's business"
  "core/a.cc|#include <iostream>|<iostream> is the host's business"
  "core/a.cc|#include <cerrno>|<cerrno> is the host's business"
  "core/a.cc|#include <csignal>|<csignal> is the host's business"
  "pc/a.cc|#include <windows.h>|<windows.h> is no C++ standard header"
  "pc/a.cc|#include <langinfo.h>|<langinfo.h> is no C++ standard header"
  "pc/a.cc|#include <iconv.h>|<iconv.h> is no C++ standard header"
  "pc/a.cc|#include <unistd.h>|<unistd.h> is no C++ standard header"
  # The host's parts of headers that are allowed.
  "pc/a.cc|  auto home = std::getenv(\"HOME\")|the host's business"
  "pc/a.cc|  int status = system(\"ls\")|the host's business"
  "pc/a.cc|  setenv(\"A\", \"B\", 1)|the host's business"
  "pc/a.cc|  auto t = std::chrono::steady_clock::now()|the host's business"
  "pc/a.cc|  std::random_device seed|the host's business"
  "pc/a.cc|  std::this_thread::yield()|the host's business"
  "pc/a.cc|  int64_t t = files.now_ns()|pass"
  "pc/a.cc|  FileSystem& f = host_file_system()|pass"
  "pc/a.cc|  files.system(x)|pass"
  "pc/a.cc|  // no getenv(\"X\") here, only in a comment|pass"
  # src/host/: a file named for its system includes what it needs; the
  # portable ones the standard headers, the host's parts of them too.
  "host/a_posix.cc|#include <unistd.h>|pass"
  "host/a_win32.cc|#include <windows.h>|pass"
  "host/a_win32.h|#include <windows.h>|pass"
  "host/a.cc|#include <unistd.h>|<unistd.h> is no C++ standard header"
  "host/a.h|#include <windows.h>|<windows.h> is no C++ standard header"
  "host/a.cc|#include <cstdio>|pass"
  "host/a.cc|  auto v = std::getenv(\"X\")|pass"
  # Tests beside the code may include anything.
  "pc/a_test.cc|#include <thread>|pass"
  "pc/a_test.cc|#include <unistd.h>|pass"
  "pc/a_test.cc|#include \"support/scratch_dir.h\"|pass"
  # Includes between the layers.
  "core/a.cc|#include \"interpreter/interpreter.h\"|includes interpreter/, which is not core/ or below it"
  "pc/a.cc|#include \"run/options.h\"|includes run/, which is not pc/ or below it"
  "run/a.cc|#include \"interpreter/interpreter.h\"|pass"
  "pc/a.cc|#include \"support/scratch_dir.h\"|includes support/"
  "other/a.cc|#include <vector>|its folder other is no layer of the build"
)

set(mistakes "")
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 text)
  list(GET fields 2 verdict)
  math(EXPR n "${n} + 1")
  set(tree "${WORK}/case${n}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/rules.txt"
    "host:host\npc:pc;host\ninterpreter:interpreter;pc;host\ncore:core;pc;host\nrun:run;core;pc;host;interpreter\n")
  file(WRITE "${tree}/src/${file}" "${text}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DRULES=${tree}/rules.txt -P ${CHECK}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(verdict STREQUAL "pass")
    if(failed)
      list(APPEND mistakes "src/${file} '${text}': refused, expected to pass:\n${out}")
    endif()
  else()
    string(FIND "${out}" "${verdict}" at)
    if(NOT failed OR at EQUAL -1)
      list(APPEND mistakes "src/${file} '${text}': expected a failure naming \"${verdict}\", got:\n${out}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

if(mistakes)
  list(JOIN mistakes "\n" text)
  message(FATAL_ERROR "The layer check gave the wrong verdict:\n${text}")
endif()
message(STATUS "${n} verdicts of the layer check as expected")
