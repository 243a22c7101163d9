/*
 * Copies the argc words of argv into strings, bytes unchanged.
 */
#include "host/arguments.h"

namespace kestrel {

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace kestrel
