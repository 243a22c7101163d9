/*
 * Builds a null-ended argv over the caller's strings, which must outlive it unchanged.
 */
#include "host/arguments.h"

namespace kestrel {

std::vector<char*> argument_pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace kestrel
