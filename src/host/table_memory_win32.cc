// Large tables on Windows: plain memory from the heap.
#include "host/table_memory.h"

#include <cstdlib>

namespace kestrel {

void* allocate_table(size_t bytes) { return std::malloc(bytes > 0 ? bytes : 1); }

void free_table(void* memory, size_t) { std::free(memory); }

}  // namespace kestrel
