// The words of this process's command line in the program's own text:
// argv as it is on POSIX hosts; on Windows the command line read as UTF-16
// and split as the C runtime splits it, each word in UTF-8, so a name in
// any script reaches the program whole whatever the system's code page.
#pragma once

#include <string>
#include <vector>

namespace kestrel {

std::vector<std::string> program_arguments(int argc, char** argv);

// Pointers to the words, ended by a null pointer, for code that takes argv.
std::vector<char*> argument_pointers(std::vector<std::string>& words);

}  // namespace kestrel
