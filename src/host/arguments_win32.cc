/*
 * Splits the UTF-16 command line into UTF-8 words, and takes argv when the split fails.
 */
#include <windows.h>

#include <shellapi.h>

#include "host/arguments.h"
#include "host/names_win32.h"

namespace kestrel {

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return {argv, argv + argc};
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(win32::narrow(words[i]));
  // One LocalFree releases the array and its strings together.
  LocalFree(words);
  return out;
}

}  // namespace kestrel
