// Large tables on POSIX hosts: pages mapped for the table alone and, where
// the system can, made in one call rather than one fault a page as the
// lookups first reach them in no order.
//
// Not the kernel's huge pages. On a virtual machine that hands free memory
// back to its host (free page reporting), a fresh huge page is faulted in
// page by page by the host: for a table of 32,000 names that took 8 to 9 ms
// of a run's 30, against 0.3 ms for its 192 small pages made at once. A run
// started by a timer meets such memory each time; once the pages are made,
// the lookups' address translations cost the same either way.
#include "host/table_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace kestrel {

namespace {

// Below this a table is plain memory from the heap.
constexpr size_t kMappedFrom = size_t{256} << 10;

int map_flags() {
#ifdef MAP_POPULATE
  return MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE;
#else
  return MAP_PRIVATE | MAP_ANONYMOUS;
#endif
}

}  // namespace

void* allocate_table(size_t bytes) {
  if (bytes < kMappedFrom) return std::malloc(bytes > 0 ? bytes : 1);
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, map_flags(), -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

void free_table(void* memory, size_t bytes) {
  if (bytes < kMappedFrom) return std::free(memory);
  if (memory) munmap(memory, bytes);
}

}  // namespace kestrel
